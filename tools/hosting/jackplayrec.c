/* jackplayrec - plays a stereo file into a JACK client's inputs and records its outputs, sample
 * aligned, for testing an application that runs as a JACK client.
 *
 * Two clients of its own: "playrec-player" feeds TARGET:in_1 and TARGET:in_2, "playrec-recorder"
 * listens to TARGET:out_1 and TARGET:out_2. The graph player -> TARGET -> recorder has no loop, so
 * JACK runs all three in every cycle, in that order. Playback starts at the first frame of a cycle
 * once the connections have settled, and the recording holds the target's outputs from that same
 * frame on: recorded frame n is what the target put out while it was given played frame n, so a
 * target with a latency of L frames puts played frame n out at recorded frame n + L. Recording
 * goes on for TAIL frames after the file's end.
 *
 * Prints one line of JSON: the frame time playback started at, the period, the sample rate, the
 * frames played and recorded, and the xruns the server reported while it ran (any of them may have
 * dropped or repeated audio).
 *
 * usage: jackplayrec -i IN.wav -o OUT.wav [-c TARGET] [-t TAIL] [-s SETTLE_MS] [-w TIMEOUT_S]
 * The server is the one JACK_DEFAULT_SERVER names, or the default one.
 */
#define _POSIX_C_SOURCE 200809L
#include <jack/jack.h>
#include <sndfile.h>

#include <stdarg.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define CHANNELS 2
/* No start frame chosen yet. */
#define NOT_STARTED (-1)

static int die(const char* fmt, ...)
{
  va_list ap; va_start(ap, fmt);
  fprintf(stderr, "jackplayrec: ");
  vfprintf(stderr, fmt, ap);
  fprintf(stderr, "\n");
  va_end(ap);
  exit(2);
}

static jack_client_t* player;
static jack_client_t* recorder;
static jack_port_t* play_ports[CHANNELS];
static jack_port_t* record_ports[CHANNELS];

static float* played;        /* interleaved */
static float* recorded;      /* interleaved */
static int64_t play_frames, record_frames;

static atomic_bool armed;                  /* set by the main thread once the connections settled */
static atomic_llong start_frame = NOT_STARTED; /* chosen by the player's first armed cycle */
static atomic_bool finished;
static atomic_int xruns;

static int play(jack_nframes_t nframes, void* arg)
{
  (void)arg;
  const int64_t cycle_start = jack_last_frame_time(player);
  if (atomic_load(&armed) && atomic_load(&start_frame) == NOT_STARTED)
    atomic_store(&start_frame, cycle_start);

  const int64_t start = atomic_load(&start_frame);
  for (int c = 0; c < CHANNELS; ++c) {
    float* out = jack_port_get_buffer(play_ports[c], nframes);
    for (jack_nframes_t k = 0; k < nframes; ++k) {
      const int64_t n = cycle_start + k - start;
      out[k] = start != NOT_STARTED && n >= 0 && n < play_frames ? played[n * CHANNELS + c] : 0.0f;
    }
  }
  return 0;
}

static int record(jack_nframes_t nframes, void* arg)
{
  (void)arg;
  const int64_t start = atomic_load(&start_frame);
  if (start == NOT_STARTED || atomic_load(&finished))
    return 0;

  const int64_t cycle_start = jack_last_frame_time(recorder);
  for (int c = 0; c < CHANNELS; ++c) {
    const float* in = jack_port_get_buffer(record_ports[c], nframes);
    for (jack_nframes_t k = 0; k < nframes; ++k) {
      const int64_t n = cycle_start + k - start;
      if (n >= 0 && n < record_frames)
        recorded[n * CHANNELS + c] = in[k];
    }
  }
  if (cycle_start + nframes - start >= record_frames)
    atomic_store(&finished, true);
  return 0;
}

static int count_xrun(void* arg)
{
  (void)arg;
  atomic_fetch_add(&xruns, 1);
  return 0;
}

static jack_client_t* open_client(const char* name, JackProcessCallback callback)
{
  jack_status_t status;
  jack_client_t* client = jack_client_open(name, JackNoStartServer | JackUseExactName, &status);
  if (client == NULL)
    die("cannot open the JACK client %s (status 0x%x): is the server running?", name, (unsigned)status);
  jack_set_process_callback(client, callback, NULL);
  jack_set_xrun_callback(client, count_xrun, NULL);
  return client;
}

static void sleep_ms(long ms)
{
  struct timespec t = { ms / 1000, (ms % 1000) * 1000000L };
  nanosleep(&t, NULL);
}

static void read_input(const char* path)
{
  SF_INFO info = {0};
  SNDFILE* f = sf_open(path, SFM_READ, &info);
  if (!f) die("cannot read %s: %s", path, sf_strerror(NULL));
  if (info.channels != CHANNELS) die("%s has %d channels, not %d", path, info.channels, CHANNELS);
  play_frames = info.frames;
  played = malloc(sizeof(float) * (size_t)(play_frames * CHANNELS));
  if (!played) die("out of memory");
  sf_readf_float(f, played, play_frames);
  sf_close(f);
}

static void write_output(const char* path, int rate)
{
  SF_INFO info = {0};
  info.samplerate = rate;
  info.channels = CHANNELS;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path, SFM_WRITE, &info);
  if (!f) die("cannot write %s: %s", path, sf_strerror(NULL));
  sf_writef_float(f, recorded, record_frames);
  sf_close(f);
}

static void connect_ports(jack_client_t* client, const char* from, const char* to)
{
  if (jack_connect(client, from, to) != 0) die("cannot connect %s to %s", from, to);
}

int main(int argc, char** argv)
{
  const char *in_path = NULL, *out_path = NULL, *target = "Tollovane";
  long tail = 0, settle_ms = 500, timeout_s = 60;
  for (int a = 1; a < argc; ++a) {
    if (a + 1 >= argc) die("%s needs a value", argv[a]);
    if (!strcmp(argv[a], "-i")) in_path = argv[++a];
    else if (!strcmp(argv[a], "-o")) out_path = argv[++a];
    else if (!strcmp(argv[a], "-c")) target = argv[++a];
    else if (!strcmp(argv[a], "-t")) tail = atol(argv[++a]);
    else if (!strcmp(argv[a], "-s")) settle_ms = atol(argv[++a]);
    else if (!strcmp(argv[a], "-w")) timeout_s = atol(argv[++a]);
    else die("unknown option %s", argv[a]);
  }
  if (!in_path || !out_path)
    die("usage: jackplayrec -i IN.wav -o OUT.wav [-c TARGET] [-t TAIL] [-s SETTLE_MS] [-w TIMEOUT_S]");

  read_input(in_path);
  record_frames = play_frames + tail;
  recorded = calloc((size_t)(record_frames * CHANNELS), sizeof(float));
  if (!recorded) die("out of memory");

  player = open_client("playrec-player", play);
  recorder = open_client("playrec-recorder", record);
  char name[64];
  for (int c = 0; c < CHANNELS; ++c) {
    snprintf(name, sizeof name, "out_%d", c + 1);
    play_ports[c] = jack_port_register(player, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    snprintf(name, sizeof name, "in_%d", c + 1);
    record_ports[c] = jack_port_register(recorder, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (!play_ports[c] || !record_ports[c]) die("cannot register ports");
  }
  if (jack_activate(player) || jack_activate(recorder)) die("cannot activate the clients");

  for (int c = 0; c < CHANNELS; ++c) {
    char target_port[128];
    snprintf(target_port, sizeof target_port, "%s:in_%d", target, c + 1);
    connect_ports(player, jack_port_name(play_ports[c]), target_port);
    snprintf(target_port, sizeof target_port, "%s:out_%d", target, c + 1);
    connect_ports(recorder, target_port, jack_port_name(record_ports[c]));
  }

  /* Let the target take in its new connections before the first played frame. */
  sleep_ms(settle_ms);
  atomic_store(&armed, true);
  for (long waited = 0; !atomic_load(&finished); waited += 10) {
    if (waited > timeout_s * 1000) die("the recording did not finish within %ld s", timeout_s);
    sleep_ms(10);
  }

  const int rate = (int)jack_get_sample_rate(player);
  const unsigned period = jack_get_buffer_size(player);
  jack_client_close(recorder);
  jack_client_close(player);
  write_output(out_path, rate);
  printf("{\"start\": %lld, \"period\": %u, \"rate\": %d, \"played\": %lld, \"recorded\": %lld, \"xruns\": %d}\n",
         (long long)atomic_load(&start_frame), period, rate, (long long)play_frames, (long long)record_frames,
         atomic_load(&xruns));
  return 0;
}
