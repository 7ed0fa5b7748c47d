/* clapproc - minimal offline CLAP host for testing effect plug-ins, the CLAP counterpart of lv2proc.
 *
 * It loads a .clap through its entry point and plug-in factory and, as a host would:
 *   - describes the plug-in (-D): the descriptor, the audio and note ports and the audio-ports
 *     configurations, every parameter's info, value and value texts, and the latency and tail
 *     after activating at each rate given with -r (each activation noting whether the plug-in
 *     asked for a restart or reported a new latency, and how deep activations nested); with -N it activates the plug-in again from inside the
 *     host's latency callback, as some hosts do (Qtractor 0.9.31), and a plug-in that answers by
 *     telling the host again, and so on, fails the run instead of exhausting the stack;
 *   - processes a file: block size of your choice (-b) or random sizes 1..B (-R SEED); parameters
 *     set before activation (-p, -v); automation (-a) as parameter events on a fixed grid of the
 *     timeline (-e), which with random blocks fall in the middle of blocks; a transport with a
 *     tempo (-T); the latency compensated (-l) as lv2proc does; the state loaded before
 *     activation (-s), with how often the plug-in then asked the host to read the parameters'
 *     values again, and saved after processing (-S);
 *   - opens the editor (-G SECONDS) embedded in an X11 window of its own, runs the plug-in's
 *     timers and file descriptors for that long and writes what the window shows (-P FILE.ppm);
 *   - lists the presets the plug-in's preset discovery declares (-L), as a host's preset browser
 *     indexes them: the file types and locations each provider declares, the presets inside the
 *     plug-in, and every file of a declared type in a declared folder (not its sub-folders);
 *   - before describing or processing: selects an audio-ports configuration by name (-C), loads a
 *     preset through the preset-load extension (-k LOAD_KEY from the plug-in, -f FILE from a file),
 *     after the state (-s) and before the values (-p, -v). A preset the plug-in reports it could
 *     not load ends the run with its message.
 * The host is single-threaded: its main thread is also its audio thread while processing, and it
 * says so through the thread-check extension. After every activation it runs what the plug-in
 * queued for the main thread (its callbacks and a round of its timers) and restarts it when it asks.
 * Anything the plug-in logs as misbehaviour (its own or the host's) is printed and makes the run fail.
 *
 * usage: clapproc [-b BLOCK] [-R SEED] [-l] [-p NAME=VALUE]... [-v NAME=TEXT]...
 *                 [-a NAME=FROM:TO]... [-e SPACING] [-T BPM] [-s STATE] [-S STATE]
 *                 [-C CONFIG] [-k LOAD_KEY | -f FILE] -i IN.wav [-o OUT.wav] PLUGIN.clap
 *        clapproc -D [-N] [-r RATE]... [-q NAME=VALUE]... [-p NAME=VALUE]... [-C CONFIG]
 *                 [-k LOAD_KEY | -f FILE] PLUGIN.clap                          (JSON on stdout)
 *        clapproc -G SECONDS [-P OUT.ppm] PLUGIN.clap
 *        clapproc -L PLUGIN.clap                                               (JSON on stdout)
 * NAME is a parameter's name as the plug-in gives it, or its numeric id. -p takes the parameter's
 * CLAP value (what a host stores and automates); -v and -a take the parameter's own units as text,
 * turned into values by the plug-in (text_to_value), as when a user types a value. -a moves the
 * value linearly from FROM to TO over the input, in single precision as tollovane-render's
 * --automate does, and sends it every SPACING samples (default 512) from the second grid point on.
 * -q adds a CLAP value of a parameter at which -D prints its text, and what that text reads back as.
 */
#define _POSIX_C_SOURCE 200809L
#include <clap/clap.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <math.h>
#include <poll.h>
#include <sndfile.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>

#define MAX_ITEMS 64
#define MAX_EVENTS 4096
/* Activations inside activations, counting the outermost: deeper than this, the plug-in and the
   host are calling each other without end. */
#define MAX_ACTIVATION_DEPTH 16

static int die(const char* fmt, ...)
{
  va_list ap; va_start(ap, fmt);
  fprintf(stderr, "clapproc: ");
  vfprintf(stderr, fmt, ap);
  va_end(ap);
  exit(2);
}

/* ------------------------------------------------------------------------------------------------
 * The host side: what the plug-in may ask of the host, and what it told the host. */

static bool in_audio_thread;
static bool reactivate_on_latency_change;
static int activation_depth, deepest_activation;
static int misbehaviours;
static int restart_requests, callback_requests, latency_changes, flush_requests, dirty_marks, value_rescans;
/* Requests to rescan the values made while the state was loading (-s). */
static int rescans_after_state_load;
static int resize_requests;

typedef struct { clap_id id; uint32_t period_ms; double due; } Timer;
static Timer timers[MAX_ITEMS];
static int n_timers;
static clap_id next_timer_id = 1;

typedef struct { int fd; clap_posix_fd_flags_t flags; } WatchedFd;
static WatchedFd fds[MAX_ITEMS];
static int n_fds;

static double now(void)
{
  struct timespec t; clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

static void host_log(const clap_host_t* h, clap_log_severity severity, const char* msg)
{
  (void)h;
  static const char* names[] = {"debug", "info", "warning", "error", "fatal", "host misbehaving", "plugin misbehaving"};
  const bool misbehaving = severity == CLAP_LOG_HOST_MISBEHAVING || severity == CLAP_LOG_PLUGIN_MISBEHAVING;
  if (misbehaving) misbehaviours++;
  fprintf(stderr, "plug-in log (%s): %s\n", severity >= 0 && severity <= 6 ? names[severity] : "?", msg);
}

static bool host_is_main_thread(const clap_host_t* h) { (void)h; return !in_audio_thread; }
static bool host_is_audio_thread(const clap_host_t* h) { (void)h; return in_audio_thread; }

static void reactivate_from_latency_callback(void);
static void host_latency_changed(const clap_host_t* h)
{
  (void)h;
  latency_changes++;
  if (reactivate_on_latency_change && activation_depth > 0) reactivate_from_latency_callback();
}
static void host_tail_changed(const clap_host_t* h) { (void)h; }
static void host_mark_dirty(const clap_host_t* h) { (void)h; dirty_marks++; }

static void host_params_rescan(const clap_host_t* h, clap_param_rescan_flags flags)
{
  (void)h;
  if (flags & CLAP_PARAM_RESCAN_VALUES) value_rescans++;
}
static void host_params_clear(const clap_host_t* h, clap_id id, clap_param_clear_flags flags)
{
  (void)h; (void)id; (void)flags;
}
static void host_params_request_flush(const clap_host_t* h) { (void)h; flush_requests++; }

static bool host_ports_rescan_supported(const clap_host_t* h, uint32_t flag) { (void)h; (void)flag; return false; }
static void host_ports_rescan(const clap_host_t* h, uint32_t flags) { (void)h; (void)flags; }

static bool host_register_timer(const clap_host_t* h, uint32_t period_ms, clap_id* id)
{
  (void)h;
  if (n_timers == MAX_ITEMS) return false;
  timers[n_timers] = (Timer){next_timer_id++, period_ms ? period_ms : 1, now() + period_ms * 1e-3};
  *id = timers[n_timers++].id;
  return true;
}

static bool host_unregister_timer(const clap_host_t* h, clap_id id)
{
  (void)h;
  for (int i = 0; i < n_timers; ++i)
    if (timers[i].id == id) { timers[i] = timers[--n_timers]; return true; }
  return false;
}

static bool host_register_fd(const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
{
  (void)h;
  if (n_fds == MAX_ITEMS) return false;
  fds[n_fds++] = (WatchedFd){fd, flags};
  return true;
}

static bool host_modify_fd(const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
{
  (void)h;
  for (int i = 0; i < n_fds; ++i)
    if (fds[i].fd == fd) { fds[i].flags = flags; return true; }
  return false;
}

static bool host_unregister_fd(const clap_host_t* h, int fd)
{
  (void)h;
  for (int i = 0; i < n_fds; ++i)
    if (fds[i].fd == fd) { fds[i] = fds[--n_fds]; return true; }
  return false;
}

/* What the plug-in said of the last preset the host asked it to load. */
static int presets_loaded;
static char preset_error[1024];

static void host_preset_loaded(const clap_host_t* h, uint32_t kind, const char* location, const char* load_key)
{
  (void)h; (void)kind; (void)location; (void)load_key;
  presets_loaded++;
}

static void host_preset_error(const clap_host_t* h, uint32_t kind, const char* location, const char* load_key,
                              int32_t os_error, const char* msg)
{
  (void)h; (void)kind; (void)location; (void)load_key;
  snprintf(preset_error, sizeof preset_error, "%s (os error %d)", msg ? msg : "", os_error);
}

static void host_gui_resize_hints_changed(const clap_host_t* h) { (void)h; }
static bool host_gui_request_resize(const clap_host_t* h, uint32_t w, uint32_t hgt)
{
  (void)h; (void)w; (void)hgt;
  resize_requests++;
  return false;
}
static bool host_gui_request_show(const clap_host_t* h) { (void)h; return false; }
static bool host_gui_request_hide(const clap_host_t* h) { (void)h; return false; }
static void host_gui_closed(const clap_host_t* h, bool destroyed) { (void)h; (void)destroyed; }

static const clap_host_log_t host_log_ext = {host_log};
static const clap_host_thread_check_t host_thread_check_ext = {host_is_main_thread, host_is_audio_thread};
static const clap_host_latency_t host_latency_ext = {host_latency_changed};
static const clap_host_tail_t host_tail_ext = {host_tail_changed};
static const clap_host_state_t host_state_ext = {host_mark_dirty};
static const clap_host_params_t host_params_ext = {host_params_rescan, host_params_clear, host_params_request_flush};
static const clap_host_audio_ports_t host_ports_ext = {host_ports_rescan_supported, host_ports_rescan};
static const clap_host_timer_support_t host_timer_ext = {host_register_timer, host_unregister_timer};
static const clap_host_posix_fd_support_t host_fd_ext = {host_register_fd, host_modify_fd, host_unregister_fd};
static const clap_host_gui_t host_gui_ext = {host_gui_resize_hints_changed, host_gui_request_resize,
                                             host_gui_request_show, host_gui_request_hide, host_gui_closed};
static const clap_host_preset_load_t host_preset_load_ext = {host_preset_error, host_preset_loaded};

static const void* host_get_extension(const clap_host_t* h, const char* id)
{
  (void)h;
  if (!strcmp(id, CLAP_EXT_LOG)) return &host_log_ext;
  if (!strcmp(id, CLAP_EXT_THREAD_CHECK)) return &host_thread_check_ext;
  if (!strcmp(id, CLAP_EXT_LATENCY)) return &host_latency_ext;
  if (!strcmp(id, CLAP_EXT_TAIL)) return &host_tail_ext;
  if (!strcmp(id, CLAP_EXT_STATE)) return &host_state_ext;
  if (!strcmp(id, CLAP_EXT_PARAMS)) return &host_params_ext;
  if (!strcmp(id, CLAP_EXT_AUDIO_PORTS)) return &host_ports_ext;
  if (!strcmp(id, CLAP_EXT_TIMER_SUPPORT)) return &host_timer_ext;
  if (!strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT)) return &host_fd_ext;
  if (!strcmp(id, CLAP_EXT_GUI)) return &host_gui_ext;
  if (!strcmp(id, CLAP_EXT_PRESET_LOAD)) return &host_preset_load_ext;
  return NULL;
}

static void host_request_restart(const clap_host_t* h) { (void)h; restart_requests++; }
static void host_request_process(const clap_host_t* h) { (void)h; }
static void host_request_callback(const clap_host_t* h) { (void)h; callback_requests++; }

static const clap_host_t host = {CLAP_VERSION, NULL, "clapproc", "Tollovane tests", "", "1.0",
                                 host_get_extension, host_request_restart, host_request_process,
                                 host_request_callback};

/* ------------------------------------------------------------------------------------------------
 * The plug-in and its extensions. */

typedef struct {
  const clap_plugin_entry_t* entry;
  const clap_plugin_t* plugin;
  const clap_plugin_params_t* params;
  const clap_plugin_state_t* state;
  const clap_plugin_latency_t* latency;
  const clap_plugin_tail_t* tail;
  const clap_plugin_audio_ports_t* ports;
  const clap_plugin_note_ports_t* note_ports;
  const clap_plugin_gui_t* gui;
  const clap_plugin_render_t* render;
  const clap_plugin_timer_support_t* timer;
  const clap_plugin_posix_fd_support_t* fd;
  const clap_plugin_audio_ports_config_t* configs;
  const clap_plugin_preset_load_t* preset_load;
} Plugin;

static const clap_plugin_entry_t* open_entry(const char* path)
{
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) die("cannot load %s: %s\n", path, dlerror());
  const clap_plugin_entry_t* entry = dlsym(library, "clap_entry");
  if (!entry) die("%s has no clap_entry\n", path);
  if (!clap_version_is_compatible(entry->clap_version)) die("%s speaks an incompatible CLAP version\n", path);
  if (!entry->init(path)) die("clap_entry.init failed\n");
  return entry;
}

static Plugin load(const clap_plugin_entry_t* entry)
{
  Plugin p;
  memset(&p, 0, sizeof p);
  p.entry = entry;
  const clap_plugin_factory_t* factory = p.entry->get_factory(CLAP_PLUGIN_FACTORY_ID);
  if (!factory) die("no plug-in factory\n");
  const uint32_t count = factory->get_plugin_count(factory);
  if (count != 1) die("the factory offers %u plug-ins, not one\n", count);
  const clap_plugin_descriptor_t* desc = factory->get_plugin_descriptor(factory, 0);
  if (!desc) die("no descriptor\n");
  p.plugin = factory->create_plugin(factory, &host, desc->id);
  if (!p.plugin) die("create_plugin(%s) failed\n", desc->id);
  if (!p.plugin->init(p.plugin)) die("plugin.init failed\n");
#define EXT(field, id) p.field = p.plugin->get_extension(p.plugin, id)
  EXT(params, CLAP_EXT_PARAMS); EXT(state, CLAP_EXT_STATE); EXT(latency, CLAP_EXT_LATENCY);
  EXT(tail, CLAP_EXT_TAIL); EXT(ports, CLAP_EXT_AUDIO_PORTS); EXT(note_ports, CLAP_EXT_NOTE_PORTS);
  EXT(gui, CLAP_EXT_GUI); EXT(render, CLAP_EXT_RENDER); EXT(timer, CLAP_EXT_TIMER_SUPPORT);
  EXT(fd, CLAP_EXT_POSIX_FD_SUPPORT); EXT(configs, CLAP_EXT_AUDIO_PORTS_CONFIG); EXT(preset_load, CLAP_EXT_PRESET_LOAD);
#undef EXT
  if (!p.params || !p.ports) die("the plug-in lacks the params or audio-ports extension\n");
  return p;
}

static void unload(Plugin* p)
{
  p->plugin->destroy(p->plugin);
  p->entry->deinit();
}

/* What the plug-in asked to run on the main thread. */
static void run_main_thread_callbacks(const Plugin* p)
{
  while (callback_requests > 0) {
    callback_requests = 0;
    p->plugin->on_main_thread(p->plugin);
  }
}

/* One call of each of the plug-in's timers, as a host's idle loop would make. */
static void run_timers_once(const Plugin* p)
{
  for (int i = 0; i < n_timers && p->timer; ++i) p->timer->on_timer(p->plugin, timers[i].id);
}

/* The activation under way, which the latency callback repeats with -N. */
static struct { const Plugin* p; double rate; uint32_t min_frames, max_frames; } activating;

static void call_activate(const Plugin* p, double rate, uint32_t min_frames, uint32_t max_frames)
{
  if (activation_depth == MAX_ACTIVATION_DEPTH)
    die("activate() nested %d deep: the plug-in and the host keep calling each other\n", MAX_ACTIVATION_DEPTH);
  activating.p = p; activating.rate = rate; activating.min_frames = min_frames; activating.max_frames = max_frames;
  if (++activation_depth > deepest_activation) deepest_activation = activation_depth;
  const bool activated = p->plugin->activate(p->plugin, rate, min_frames, max_frames);
  --activation_depth;
  if (!activated) die("activate(%g) failed\n", rate);
}

static void reactivate_from_latency_callback(void)
{
  call_activate(activating.p, activating.rate, activating.min_frames, activating.max_frames);
}

/* Activates as a host does, then runs what the plug-in queued until it settles; a restart it asks
   for (to announce a new latency) is carried out at once. */
static void activate(const Plugin* p, double rate, uint32_t min_frames, uint32_t max_frames)
{
  restart_requests = 0;
  call_activate(p, rate, min_frames, max_frames);
  for (int restarts = 0;;) {
    run_main_thread_callbacks(p);
    run_timers_once(p);
    run_main_thread_callbacks(p);
    if (restart_requests == restarts) return;
    if (restarts >= 4) die("the plug-in asks for a restart after every restart\n");
    restarts = restart_requests;
    p->plugin->deactivate(p->plugin);
    call_activate(p, rate, min_frames, max_frames);
  }
}

/* ------------------------------------------------------------------------------------------------
 * Events: the input list of a block, in time order, and the output list. */

typedef struct {
  const clap_event_header_t* items[MAX_EVENTS];
  uint32_t n;
} EventList;

static uint32_t list_size(const clap_input_events_t* l) { return ((const EventList*)l->ctx)->n; }
static const clap_event_header_t* list_get(const clap_input_events_t* l, uint32_t i)
{
  const EventList* e = l->ctx;
  return i < e->n ? e->items[i] : NULL;
}

/* What the plug-in sends the host (parameter changes from its editor) is accepted and dropped. */
static bool out_push(const clap_output_events_t* l, const clap_event_header_t* e)
{
  (void)l; (void)e;
  return true;
}
static const clap_output_events_t out_events = {NULL, out_push};

static clap_event_param_value_t param_event(const clap_param_info_t* info, uint32_t time, double value)
{
  clap_event_param_value_t e;
  memset(&e, 0, sizeof e);
  e.header = (clap_event_header_t){sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  e.param_id = info->id;
  e.cookie = info->cookie;
  e.note_id = -1; e.port_index = -1; e.channel = -1; e.key = -1;
  e.value = value;
  return e;
}

/* ------------------------------------------------------------------------------------------------
 * Parameters. */

typedef struct { clap_param_info_t info[MAX_ITEMS]; uint32_t n; } ParamTable;

static ParamTable read_params(const Plugin* p)
{
  ParamTable t;
  memset(&t, 0, sizeof t);
  t.n = p->params->count(p->plugin);
  if (t.n > MAX_ITEMS) die("%u parameters: more than this host keeps\n", t.n);
  for (uint32_t i = 0; i < t.n; ++i)
    if (!p->params->get_info(p->plugin, i, &t.info[i])) die("params.get_info(%u) failed\n", i);
  return t;
}

/* A parameter is named by its name, in any case, or by its numeric id. */
static bool names_param(const clap_param_info_t* info, const char* name)
{
  char* end;
  const unsigned long id = strtoul(name, &end, 10);
  return !strcasecmp(info->name, name) || (*end == 0 && info->id == id);
}

static const clap_param_info_t* find_param(const ParamTable* t, const char* name)
{
  for (uint32_t i = 0; i < t->n; ++i)
    if (names_param(&t->info[i], name)) return &t->info[i];
  die("no parameter named '%s'\n", name);
  return NULL;
}

static double text_value(const Plugin* p, const clap_param_info_t* info, const char* text)
{
  double v;
  if (!p->params->text_to_value(p->plugin, info->id, text, &v)) die("text_to_value(%s, '%s') failed\n", info->name, text);
  return v;
}

/* "NAME=REST": the parameter and what follows the '='. */
static const clap_param_info_t* split_setting(const ParamTable* t, char* setting, char** rest)
{
  char* eq = strchr(setting, '=');
  if (!eq) die("'%s' is not NAME=VALUE\n", setting);
  *eq = 0;
  *rest = eq + 1;
  return find_param(t, setting);
}

/* Values set before activation, through params.flush as a host does while the plug-in is inactive. */
static void flush_values(const Plugin* p, const clap_event_param_value_t* values, uint32_t n)
{
  static EventList list;
  list.n = 0;
  for (uint32_t i = 0; i < n; ++i) list.items[list.n++] = &values[i].header;
  const clap_input_events_t in = {&list, list_size, list_get};
  p->params->flush(p->plugin, &in, &out_events);
}

/* ------------------------------------------------------------------------------------------------
 * State through the plug-in's streams. */

typedef struct { unsigned char* data; size_t size, pos; } Bytes;

static int64_t read_bytes(const clap_istream_t* s, void* buffer, uint64_t size)
{
  Bytes* b = s->ctx;
  size_t n = b->size - b->pos < size ? b->size - b->pos : (size_t)size;
  memcpy(buffer, b->data + b->pos, n);
  b->pos += n;
  return (int64_t)n;
}

static int64_t write_bytes(const clap_ostream_t* s, const void* buffer, uint64_t size)
{
  Bytes* b = s->ctx;
  b->data = realloc(b->data, b->size + size);
  memcpy(b->data + b->size, buffer, size);
  b->size += size;
  return (int64_t)size;
}

static void load_state(const Plugin* p, const char* path)
{
  FILE* f = fopen(path, "rb");
  if (!f) die("cannot read %s\n", path);
  Bytes b = {NULL, 0, 0};
  unsigned char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) {
    b.data = realloc(b.data, b.size + n);
    memcpy(b.data + b.size, chunk, n);
    b.size += n;
  }
  fclose(f);
  const clap_istream_t in = {&b, read_bytes};
  value_rescans = 0;
  if (!p->state || !p->state->load(p->plugin, &in)) die("state.load(%s) failed\n", path);
  rescans_after_state_load = value_rescans;
  free(b.data);
}

static void save_state(const Plugin* p, const char* path)
{
  Bytes b = {NULL, 0, 0};
  const clap_ostream_t out = {&b, write_bytes};
  if (!p->state || !p->state->save(p->plugin, &out)) die("state.save failed\n");
  FILE* f = fopen(path, "wb");
  if (!f || fwrite(b.data, 1, b.size, f) != b.size || fclose(f) != 0) die("cannot write %s\n", path);
  free(b.data);
}

/* ------------------------------------------------------------------------------------------------
 * Port configurations and presets, chosen while the plug-in is inactive. */

static void select_config(const Plugin* p, const char* name)
{
  if (!p->configs) die("the plug-in offers no audio-ports configurations\n");
  const uint32_t n = p->configs->count(p->plugin);
  for (uint32_t i = 0; i < n; ++i) {
    clap_audio_ports_config_t config;
    if (!p->configs->get(p->plugin, i, &config)) die("audio_ports_config.get(%u) failed\n", i);
    if (strcasecmp(config.name, name)) continue;
    if (!p->configs->select(p->plugin, config.id)) die("audio_ports_config.select(%s) failed\n", name);
    return;
  }
  die("no audio-ports configuration named '%s'\n", name);
}

/* As a host's preset browser loads what the preset discovery showed it: the plug-in must load it
   and tell the host so, once. */
static void load_preset(const Plugin* p, uint32_t kind, const char* location, const char* load_key)
{
  if (!p->preset_load) die("the plug-in has no preset-load extension\n");
  presets_loaded = 0;
  preset_error[0] = 0;
  const bool loaded = p->preset_load->from_location(p->plugin, kind, location, load_key);
  run_main_thread_callbacks(p);
  if (!loaded) die("the plug-in could not load the preset: %s\n", preset_error[0] ? preset_error : "no reason given");
  if (preset_error[0]) die("the plug-in loaded the preset and reported an error: %s\n", preset_error);
  if (presets_loaded != 1) die("the plug-in loaded the preset and told the host so %d times\n", presets_loaded);
}

/* ------------------------------------------------------------------------------------------------
 * Describing the plug-in, as JSON. */

static void json_string(const char* s)
{
  putchar('"');
  for (; *s; ++s) {
    if (*s == '"' || *s == '\\') printf("\\%c", *s);
    else if ((unsigned char)*s < 0x20) printf("\\u%04x", *s);
    else putchar(*s);
  }
  putchar('"');
}

static void describe_ports(const Plugin* p, bool input)
{
  const uint32_t n = p->ports->count(p->plugin, input);
  printf("[");
  for (uint32_t i = 0; i < n; ++i) {
    clap_audio_port_info_t info;
    if (!p->ports->get(p->plugin, i, input, &info)) die("audio_ports.get(%u) failed\n", i);
    printf("%s{\"id\": %u, \"name\": ", i ? ", " : "", info.id);
    json_string(info.name);
    printf(", \"channel_count\": %u, \"port_type\": ", info.channel_count);
    json_string(info.port_type ? info.port_type : "");
    printf(", \"main\": %s, \"flags\": %u, \"in_place_pair\": %u}", info.flags & CLAP_AUDIO_PORT_IS_MAIN ? "true" : "false",
           info.flags, info.in_place_pair);
  }
  printf("]");
}

static void describe_main_port(bool present, uint32_t channels, const char* type)
{
  if (!present) { printf("null"); return; }
  printf("{\"channel_count\": %u, \"port_type\": ", channels);
  json_string(type ? type : "");
  printf("}");
}

static void describe_configs(const Plugin* p)
{
  const uint32_t n = p->configs ? p->configs->count(p->plugin) : 0;
  printf("[");
  for (uint32_t i = 0; i < n; ++i) {
    clap_audio_ports_config_t c;
    if (!p->configs->get(p->plugin, i, &c)) die("audio_ports_config.get(%u) failed\n", i);
    printf("%s{\"id\": %u, \"name\": ", i ? ", " : "", c.id);
    json_string(c.name);
    printf(", \"inputs\": %u, \"outputs\": %u, \"main_input\": ", c.input_port_count, c.output_port_count);
    describe_main_port(c.has_main_input, c.main_input_channel_count, c.main_input_port_type);
    printf(", \"main_output\": ");
    describe_main_port(c.has_main_output, c.main_output_channel_count, c.main_output_port_type);
    printf("}");
  }
  printf("]");
}

static void describe(const Plugin* p, const double* rates, int n_rates, char* const* queries, int n_queries)
{
  const clap_plugin_descriptor_t* d = p->plugin->desc;
  printf("{\"clap_version\": \"%u.%u.%u\",\n \"descriptor\": {\"id\": ", d->clap_version.major, d->clap_version.minor,
         d->clap_version.revision);
  json_string(d->id);
  const char* fields[][2] = {{"name", d->name}, {"vendor", d->vendor}, {"url", d->url}, {"manual_url", d->manual_url},
                             {"support_url", d->support_url}, {"version", d->version}, {"description", d->description}};
  for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
    printf(", \"%s\": ", fields[i][0]);
    json_string(fields[i][1] ? fields[i][1] : "");
  }
  printf(", \"features\": [");
  for (int i = 0; d->features && d->features[i]; ++i) { fputs(i ? ", " : "", stdout); json_string(d->features[i]); }
  printf("]},\n \"extensions\": {\"state\": %s, \"latency\": %s, \"tail\": %s, \"gui\": %s, \"render\": %s},\n",
         p->state ? "true" : "false", p->latency ? "true" : "false", p->tail ? "true" : "false",
         p->gui ? "true" : "false", p->render ? "true" : "false");
  printf(" \"audio_inputs\": "); describe_ports(p, true);
  printf(",\n \"audio_outputs\": "); describe_ports(p, false);
  printf(",\n \"audio_ports_configs\": "); describe_configs(p);
  printf(",\n \"note_ports\": [%u, %u],\n", p->note_ports ? p->note_ports->count(p->plugin, true) : 0,
         p->note_ports ? p->note_ports->count(p->plugin, false) : 0);
  if (p->gui)
    printf(" \"gui_apis\": {\"x11\": %s, \"x11_floating\": %s},\n",
           p->gui->is_api_supported(p->plugin, CLAP_WINDOW_API_X11, false) ? "true" : "false",
           p->gui->is_api_supported(p->plugin, CLAP_WINDOW_API_X11, true) ? "true" : "false");

  const ParamTable t = read_params(p);
  printf(" \"params\": [");
  for (uint32_t i = 0; i < t.n; ++i) {
    const clap_param_info_t* info = &t.info[i];
    double value = NAN;
    if (!p->params->get_value(p->plugin, info->id, &value)) die("params.get_value(%s) failed\n", info->name);
    printf("%s\n  {\"id\": %u, \"name\": ", i ? "," : "", info->id);
    json_string(info->name);
    printf(", \"module\": ");
    json_string(info->module);
    printf(", \"flags\": %u, \"min\": %.17g, \"max\": %.17g, \"default\": %.17g, \"value\": %.17g, \"texts\": [",
           info->flags, info->min_value, info->max_value, info->default_value, value);
    int shown = 0;
    for (int q = 0; q < n_queries; ++q) {
      const char* eq = strchr(queries[q], '=');
      char name[CLAP_NAME_SIZE];
      snprintf(name, sizeof name, "%.*s", eq ? (int)(eq - queries[q]) : 0, queries[q]);
      if (!eq || !names_param(info, name)) continue;
      const double query = atof(eq + 1);
      char text[256] = "";
      if (!p->params->value_to_text(p->plugin, info->id, query, text, sizeof text)) die("value_to_text failed\n");
      double back = NAN;
      const bool parsed = p->params->text_to_value(p->plugin, info->id, text, &back);
      printf("%s{\"value\": %.17g, \"text\": ", shown++ ? ", " : "", query);
      json_string(text);
      if (parsed) printf(", \"parsed\": %.17g}", back);
      else printf(", \"parsed\": null}");
    }
    printf("]}");
  }
  printf("],\n \"activations\": [");
  for (int r = 0; r < n_rates; ++r) {
    latency_changes = deepest_activation = 0;
    activate(p, rates[r], 1, 512);
    const int restarts = restart_requests;
    const uint32_t latency = p->latency ? p->latency->get(p->plugin) : 0;
    const uint32_t tail = p->tail ? p->tail->get(p->plugin) : 0;
    p->plugin->deactivate(p->plugin);
    printf("%s\n  {\"rate\": %g, \"latency\": %u, \"tail\": %u, \"restart_requested\": %s, \"latency_changed\": %d, "
           "\"nested_activations\": %d}",
           r ? "," : "", rates[r], latency, tail, restarts ? "true" : "false", latency_changes, deepest_activation - 1);
  }
  printf("]}\n");
}

/* ------------------------------------------------------------------------------------------------
 * Preset discovery, as a host's preset browser indexes the presets. */

#define MAX_PRESETS 256

typedef clap_preset_discovery_indexer_t Indexer;
typedef clap_preset_discovery_metadata_receiver_t Receiver;

typedef struct { char *name, *description, *extension; } FileType;
typedef struct { char *name, *location; uint32_t flags, kind; } Location;
typedef struct {
  char *location, *name, *load_key, *plugin_ids[4];
  int n_plugin_ids;
  uint32_t kind;
} FoundPreset;
typedef struct { char *location, *message; int32_t os_error; } FoundError;

static struct {
  FileType types[MAX_ITEMS];
  Location locations[MAX_ITEMS];
  FoundPreset presets[MAX_PRESETS];
  FoundError errors[MAX_PRESETS];
  int n_types, n_locations, n_presets, n_errors, files_read;
  uint32_t reading_kind;
  const char* reading_location;
} found;

static char* copy(const char* s) { return s ? strdup(s) : NULL; }

static bool indexer_declare_filetype(const Indexer* i, const clap_preset_discovery_filetype_t* t)
{
  (void)i;
  if (found.n_types == MAX_ITEMS) return false;
  found.types[found.n_types++] = (FileType){copy(t->name), copy(t->description), copy(t->file_extension)};
  return true;
}

static bool indexer_declare_location(const Indexer* i, const clap_preset_discovery_location_t* l)
{
  (void)i;
  if (found.n_locations == MAX_ITEMS) return false;
  found.locations[found.n_locations++] = (Location){copy(l->name), copy(l->location), l->flags, l->kind};
  return true;
}

static bool indexer_declare_soundpack(const Indexer* i, const clap_preset_discovery_soundpack_t* s)
{
  (void)i; (void)s;
  return true;
}

static const void* indexer_get_extension(const Indexer* i, const char* id)
{
  (void)i; (void)id;
  return NULL;
}

static void receiver_on_error(const Receiver* r, int32_t os_error, const char* message)
{
  (void)r;
  if (found.n_errors < MAX_PRESETS)
    found.errors[found.n_errors++] = (FoundError){copy(found.reading_location), copy(message), os_error};
}

static bool receiver_begin_preset(const Receiver* r, const char* name, const char* key)
{
  (void)r;
  if (found.n_presets == MAX_PRESETS) return false;
  found.presets[found.n_presets++] =
    (FoundPreset){copy(found.reading_location), copy(name), copy(key), {NULL}, 0, found.reading_kind};
  return true;
}

static void receiver_add_plugin_id(const Receiver* r, const clap_universal_plugin_id_t* id)
{
  (void)r;
  if (found.n_presets == 0) die("add_plugin_id before begin_preset\n");
  FoundPreset* preset = &found.presets[found.n_presets - 1];
  if (preset->n_plugin_ids == 4) return;
  char text[512];
  snprintf(text, sizeof text, "%s:%s", id->abi, id->id);
  preset->plugin_ids[preset->n_plugin_ids++] = copy(text);
}

static void receiver_ignore_text(const Receiver* r, const char* s) { (void)r; (void)s; }
static void receiver_ignore_flags(const Receiver* r, uint32_t f) { (void)r; (void)f; }
static void receiver_ignore_times(const Receiver* r, clap_timestamp c, clap_timestamp m)
{
  (void)r; (void)c; (void)m;
}
static void receiver_ignore_info(const Receiver* r, const char* k, const char* v)
{
  (void)r; (void)k; (void)v;
}

static const Receiver receiver = {
  NULL, receiver_on_error, receiver_begin_preset, receiver_add_plugin_id, receiver_ignore_text,
  receiver_ignore_flags, receiver_ignore_text, receiver_ignore_text, receiver_ignore_times, receiver_ignore_text,
  receiver_ignore_info};

static bool has_declared_type(const char* file_name)
{
  const char* dot = strrchr(file_name, '.');
  for (int t = 0; t < found.n_types; ++t) {
    const char* extension = found.types[t].extension;
    if (!extension || !*extension || (dot && !strcmp(dot + 1, extension))) return true;
  }
  return false;
}

static void read_metadata(const clap_preset_discovery_provider_t* provider, uint32_t kind, const char* location)
{
  found.reading_kind = kind;
  found.reading_location = location;
  found.files_read += kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE;
  const int errors_before = found.n_errors;
  if (!provider->get_metadata(provider, kind, location, &receiver) && found.n_errors == errors_before)
    receiver_on_error(&receiver, 0, "get_metadata failed without saying why");
}

static int by_name(const void* a, const void* b) { return strcmp(*(char* const*)a, *(char* const*)b); }

/* The files of a declared type directly in a folder, in name order; a missing folder has none. A
   location may also be a single file. */
static void crawl_folder(const clap_preset_discovery_provider_t* provider, const char* folder)
{
  DIR* dir = opendir(folder);
  if (!dir) {
    if (errno == ENOTDIR) read_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, folder);
    return;
  }
  char* paths[MAX_PRESETS];
  int n = 0;
  for (struct dirent* e; (e = readdir(dir)) && n < MAX_PRESETS;) {
    if (e->d_name[0] == '.' || !has_declared_type(e->d_name)) continue;
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", folder, e->d_name);
    paths[n++] = copy(path);
  }
  closedir(dir);
  qsort(paths, (size_t)n, sizeof paths[0], by_name);
  for (int i = 0; i < n; ++i) {
    read_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, paths[i]);
    free(paths[i]);
  }
}

static void json_string_or_null(const char* s)
{
  if (s) json_string(s); else printf("null");
}

static void print_discovery(const clap_preset_discovery_factory_t* factory)
{
  printf("{\"providers\": [");
  for (uint32_t i = 0; i < factory->count(factory); ++i) {
    const clap_preset_discovery_provider_descriptor_t* d = factory->get_descriptor(factory, i);
    printf("%s{\"id\": ", i ? ", " : "");
    json_string(d->id);
    printf(", \"name\": ");
    json_string(d->name);
    printf(", \"vendor\": ");
    json_string_or_null(d->vendor);
    printf("}");
  }
  printf("],\n \"filetypes\": [");
  for (int i = 0; i < found.n_types; ++i) {
    printf("%s{\"name\": ", i ? ", " : "");
    json_string(found.types[i].name);
    printf(", \"extension\": ");
    json_string_or_null(found.types[i].extension);
    printf("}");
  }
  printf("],\n \"locations\": [");
  for (int i = 0; i < found.n_locations; ++i) {
    printf("%s\n  {\"name\": ", i ? "," : "");
    json_string(found.locations[i].name);
    const Location* l = &found.locations[i];
    printf(", \"kind\": \"%s\", \"flags\": %u, \"location\": ",
           l->kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN ? "plugin" : "file", l->flags);
    json_string_or_null(found.locations[i].location);
    printf("}");
  }
  printf("],\n \"presets\": [");
  for (int i = 0; i < found.n_presets; ++i) {
    const FoundPreset* preset = &found.presets[i];
    printf("%s\n  {\"kind\": \"%s\", \"location\": ", i ? "," : "",
           preset->kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN ? "plugin" : "file");
    json_string_or_null(preset->location);
    printf(", \"name\": ");
    json_string_or_null(preset->name);
    printf(", \"load_key\": ");
    json_string_or_null(preset->load_key);
    printf(", \"plugin_ids\": [");
    for (int k = 0; k < preset->n_plugin_ids; ++k) { fputs(k ? ", " : "", stdout); json_string(preset->plugin_ids[k]); }
    printf("]}");
  }
  printf("],\n \"errors\": [");
  for (int i = 0; i < found.n_errors; ++i) {
    printf("%s\n  {\"location\": ", i ? "," : "");
    json_string_or_null(found.errors[i].location);
    printf(", \"os_error\": %d, \"message\": ", found.errors[i].os_error);
    json_string_or_null(found.errors[i].message);
    printf("}");
  }
  printf("],\n \"files_read\": %d}\n", found.files_read);
}

/* Every provider the factory offers: its declarations, then the presets in each declared location. */
static void list_presets(const clap_plugin_entry_t* entry)
{
  const clap_preset_discovery_factory_t* factory = entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID);
  if (!factory) die("no preset-discovery factory\n");
  static const Indexer indexer = {
    CLAP_VERSION_INIT, "clapproc", "Tollovane tests", NULL, "1.0", NULL,
    indexer_declare_filetype, indexer_declare_location, indexer_declare_soundpack, indexer_get_extension};
  for (uint32_t i = 0; i < factory->count(factory); ++i) {
    const clap_preset_discovery_provider_descriptor_t* d = factory->get_descriptor(factory, i);
    if (!d) die("no descriptor for preset provider %u\n", i);
    const clap_preset_discovery_provider_t* provider = factory->create(factory, &indexer, d->id);
    if (!provider) die("the factory did not create the preset provider %s\n", d->id);
    const int first_location = found.n_locations;
    if (!provider->init(provider)) die("the preset provider %s failed to initialise\n", d->id);
    for (int l = first_location; l < found.n_locations; ++l) {
      if (found.locations[l].kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
        read_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, NULL);
      else if (found.locations[l].location)
        crawl_folder(provider, found.locations[l].location);
    }
    provider->destroy(provider);
  }
  print_discovery(factory);
}

/* ------------------------------------------------------------------------------------------------
 * The editor in an X11 window of our own. */

static Display* host_display;

static void dispatch_for(const Plugin* p, Display* display, double seconds, int* timer_calls)
{
  const double end = now() + seconds;
  while (now() < end) {
    struct pollfd polled[MAX_ITEMS + 1];
    int n = 0;
    for (int i = 0; i < n_fds; ++i)
      polled[n++] = (struct pollfd){fds[i].fd, (short)((fds[i].flags & CLAP_POSIX_FD_READ ? POLLIN : 0) |
                                                       (fds[i].flags & CLAP_POSIX_FD_WRITE ? POLLOUT : 0)), 0};
    polled[n++] = (struct pollfd){ConnectionNumber(display), POLLIN, 0};
    double due = end;
    for (int i = 0; i < n_timers; ++i) if (timers[i].due < due) due = timers[i].due;
    const int wait_ms = due > now() ? (int)((due - now()) * 1000.0) + 1 : 0;
    if (poll(polled, (nfds_t)n, wait_ms) < 0) die("poll failed\n");

    for (int i = 0; i < n - 1; ++i)
      if (polled[i].revents) {
        clap_posix_fd_flags_t flags = (polled[i].revents & POLLIN ? CLAP_POSIX_FD_READ : 0) |
                                      (polled[i].revents & POLLOUT ? CLAP_POSIX_FD_WRITE : 0) |
                                      (polled[i].revents & (POLLERR | POLLHUP) ? CLAP_POSIX_FD_ERROR : 0);
        if (p->fd) p->fd->on_fd(p->plugin, polled[i].fd, flags);
      }
    while (XPending(display)) { XEvent e; XNextEvent(display, &e); }
    const double t = now();
    for (int i = 0; i < n_timers; ++i)
      if (timers[i].due <= t) {
        timers[i].due = t + timers[i].period_ms * 1e-3;
        p->timer->on_timer(p->plugin, timers[i].id);
        ++*timer_calls;
      }
    run_main_thread_callbacks(p);
  }
}

/* The 8 bits of a pixel under a channel's mask. */
static unsigned char channel(unsigned long pixel, unsigned long mask)
{
  int shift = 0;
  while (mask && !(mask & 1)) { mask >>= 1; ++shift; }
  return (unsigned char)(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
}

static void write_window(Display* display, Window window, uint32_t w, uint32_t h, const char* path)
{
  XImage* image = XGetImage(display, window, 0, 0, w, h, AllPlanes, ZPixmap);
  if (!image) die("cannot read the window's pixels\n");
  FILE* f = fopen(path, "wb");
  if (!f) die("cannot write %s\n", path);
  fprintf(f, "P6\n%u %u\n255\n", w, h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const unsigned long pixel = XGetPixel(image, (int)x, (int)y);
      const unsigned char rgb[3] = {channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                                    channel(pixel, image->blue_mask)};
      fwrite(rgb, 1, 3, f);
    }
  if (fclose(f) != 0) die("cannot write %s\n", path);
  XDestroyImage(image);
}

/* X errors are printed, not fatal as by default: the host's window system does not end with a
   request the plug-in got wrong. */
static int x_errors;
static int on_x_error(Display* display, XErrorEvent* e)
{
  char text[256];
  XGetErrorText(display, e->error_code, text, sizeof text);
  fprintf(stderr, "X error on %s connection: %s (request %d.%d, resource 0x%lx)\n",
          display == host_display ? "the host's" : "the plug-in's", text, e->request_code, e->minor_code, e->resourceid);
  x_errors++;
  return 0;
}

static void open_editor(const Plugin* p, double seconds, const char* picture)
{
  if (!p->gui) die("the plug-in has no gui extension\n");
  if (!p->timer) die("the plug-in's editor needs timer-support, which it lacks\n");
  if (!p->gui->is_api_supported(p->plugin, CLAP_WINDOW_API_X11, false)) die("no embedded X11 editor\n");
  Display* display = host_display = XOpenDisplay(NULL);
  if (!display) die("no X display\n");
  XSetErrorHandler(on_x_error);
  /* A desktop's window manager and toolkits create these long before a plug-in runs; JUCE looks
     them up without creating them, and on a bare X server would send requests naming no atom. */
  char* desktop_atoms[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_CHANGE_STATE", "WM_STATE",
                           "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                           "_NET_WM_STATE_HIDDEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS"};
  Atom interned[sizeof desktop_atoms / sizeof desktop_atoms[0]];
  XInternAtoms(display, desktop_atoms, (int)(sizeof desktop_atoms / sizeof desktop_atoms[0]), False, interned);

  if (!p->gui->create(p->plugin, CLAP_WINDOW_API_X11, false)) die("gui.create failed\n");
  p->gui->set_scale(p->plugin, 1.0);
  uint32_t w = 0, h = 0;
  if (!p->gui->get_size(p->plugin, &w, &h) || w == 0 || h == 0) die("gui.get_size failed\n");
  const bool resizable = p->gui->can_resize(p->plugin);

  Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, w, h, 0, 0, 0);
  XStoreName(display, parent, "clapproc");
  XMapWindow(display, parent);
  XSync(display, False);
  const clap_window_t window = {CLAP_WINDOW_API_X11, {.x11 = parent}};
  if (!p->gui->set_parent(p->plugin, &window)) die("gui.set_parent failed\n");
  if (!p->gui->show(p->plugin)) die("gui.show failed\n");

  int timer_calls = 0;
  dispatch_for(p, display, seconds, &timer_calls);

  Window root, up, *children = NULL;
  unsigned int n_children = 0;
  XQueryTree(display, parent, &root, &up, &children, &n_children);
  if (children) XFree(children);
  if (picture) write_window(display, parent, w, h, picture);

  printf("editor      %ux%u, %s, embedded: %u child window%s\n", w, h, resizable ? "resizable" : "fixed size",
         n_children, n_children == 1 ? "" : "s");
  printf("dispatch    %d timer calls, %d file descriptors, %d resize requests, %d X errors\n", timer_calls, n_fds,
         resize_requests, x_errors);

  p->gui->hide(p->plugin);
  p->gui->destroy(p->plugin);
  int ignored = 0;
  dispatch_for(p, display, 0.1, &ignored);
  XDestroyWindow(display, parent);
  XCloseDisplay(display);
}

/* ------------------------------------------------------------------------------------------------
 * Processing a file. */

typedef struct {
  int block, spacing, n_rates, n_queries, n_set, n_typed, n_ramps;
  unsigned seed;
  bool compensate, describe_only, list_presets;
  double bpm, editor_seconds, rates[MAX_ITEMS];
  const char *in_path, *out_path, *path, *state_in, *state_out, *picture, *config, *preset_key, *preset_file;
  char *set[MAX_ITEMS], *typed[MAX_ITEMS], *ramps[MAX_ITEMS], *queries[MAX_ITEMS];
} Options;

static Options parse_options(int argc, char** argv)
{
  Options o;
  memset(&o, 0, sizeof o);
  o.block = o.spacing = 512;
  o.editor_seconds = -1;
  for (int a = 1; a < argc; ++a) {
    const bool more = a + 1 < argc;
    if (!strcmp(argv[a], "-b") && more) o.block = atoi(argv[++a]);
    else if (!strcmp(argv[a], "-R") && more) o.seed = (unsigned)atoi(argv[++a]);
    else if (!strcmp(argv[a], "-l")) o.compensate = true;
    else if (!strcmp(argv[a], "-p") && more && o.n_set < MAX_ITEMS) o.set[o.n_set++] = argv[++a];
    else if (!strcmp(argv[a], "-v") && more && o.n_typed < MAX_ITEMS) o.typed[o.n_typed++] = argv[++a];
    else if (!strcmp(argv[a], "-a") && more && o.n_ramps < MAX_ITEMS) o.ramps[o.n_ramps++] = argv[++a];
    else if (!strcmp(argv[a], "-e") && more) o.spacing = atoi(argv[++a]);
    else if (!strcmp(argv[a], "-T") && more) o.bpm = atof(argv[++a]);
    else if (!strcmp(argv[a], "-s") && more) o.state_in = argv[++a];
    else if (!strcmp(argv[a], "-S") && more) o.state_out = argv[++a];
    else if (!strcmp(argv[a], "-i") && more) o.in_path = argv[++a];
    else if (!strcmp(argv[a], "-o") && more) o.out_path = argv[++a];
    else if (!strcmp(argv[a], "-D")) o.describe_only = true;
    else if (!strcmp(argv[a], "-N")) reactivate_on_latency_change = true;
    else if (!strcmp(argv[a], "-r") && more && o.n_rates < MAX_ITEMS) o.rates[o.n_rates++] = atof(argv[++a]);
    else if (!strcmp(argv[a], "-q") && more && o.n_queries < MAX_ITEMS) o.queries[o.n_queries++] = argv[++a];
    else if (!strcmp(argv[a], "-G") && more) o.editor_seconds = atof(argv[++a]);
    else if (!strcmp(argv[a], "-P") && more) o.picture = argv[++a];
    else if (!strcmp(argv[a], "-C") && more) o.config = argv[++a];
    else if (!strcmp(argv[a], "-k") && more) o.preset_key = argv[++a];
    else if (!strcmp(argv[a], "-f") && more) o.preset_file = argv[++a];
    else if (!strcmp(argv[a], "-L")) o.list_presets = true;
    else if (argv[a][0] != '-' && a == argc - 1) o.path = argv[a];
    else die("bad argument '%s' (see the header of clapproc.c)\n", argv[a]);
  }
  const bool needs_input = !o.describe_only && !o.list_presets && o.editor_seconds < 0;
  if (!o.path || o.block < 1 || o.spacing < 1 || (needs_input && !o.in_path) || (o.preset_key && o.preset_file))
    die("usage: see the header of clapproc.c\n");
  return o;
}

/* A parameter moved linearly across the input, and its CLAP value at every grid point. */
typedef struct { const clap_param_info_t* info; float from, to; double* values; } Ramp;

/* The ramp's value at a position, as tollovane-render's --automate computes it. */
static float ramp_value(const Ramp* r, long position, long length)
{
  const double proportion = length > 0 ? fmin(1.0, (double)position / (double)length) : 0.0;
  return r->from + (r->to - r->from) * (float)proportion;
}

/* A value in the parameter's own units, as the plug-in reads it typed. */
static double typed_value(const Plugin* p, const clap_param_info_t* info, float value)
{
  char text[64];
  snprintf(text, sizeof text, "%.9g", value);
  return text_value(p, info, text);
}

/* -p, -v and where each ramp starts, set while the plug-in is inactive. */
static void set_values_before_activation(const Plugin* p, const ParamTable* params, const Options* o, Ramp* ramps)
{
  clap_event_param_value_t values[3 * MAX_ITEMS];
  uint32_t n = 0;
  for (int k = 0; k < o->n_set; ++k) {
    char* value;
    const clap_param_info_t* info = split_setting(params, o->set[k], &value);
    values[n++] = param_event(info, 0, atof(value));
  }
  for (int k = 0; k < o->n_typed; ++k) {
    char* text;
    const clap_param_info_t* info = split_setting(params, o->typed[k], &text);
    values[n++] = param_event(info, 0, text_value(p, info, text));
  }
  for (int k = 0; k < o->n_ramps; ++k) {
    char* range;
    ramps[k].info = split_setting(params, o->ramps[k], &range);
    char* colon = strchr(range, ':');
    if (!colon) die("-a wants NAME=FROM:TO\n");
    ramps[k].from = (float)atof(range);
    ramps[k].to = (float)atof(colon + 1);
    values[n++] = param_event(ramps[k].info, 0, typed_value(p, ramps[k].info, ramps[k].from));
  }
  flush_values(p, values, n);
}

/* What a host sets up while the plug-in is inactive, in this order: the port configuration, the
   state, a preset, and the values on top. */
static void set_up_before_activation(const Plugin* p, const ParamTable* params, const Options* o, Ramp* ramps)
{
  if (o->config) select_config(p, o->config);
  if (o->state_in) load_state(p, o->state_in);
  if (o->preset_key) load_preset(p, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, NULL, o->preset_key);
  if (o->preset_file) load_preset(p, CLAP_PRESET_DISCOVERY_LOCATION_FILE, o->preset_file, NULL);
  set_values_before_activation(p, params, o, ramps);
}

/* Every ramp's value at every grid point up to `end`, turned into CLAP values before processing,
   on the main thread. */
static void fill_ramp_values(const Plugin* p, Ramp* ramps, int n_ramps, long spacing, long end, long length)
{
  const long n_points = end / spacing + 1;
  for (int k = 0; k < n_ramps; ++k) {
    ramps[k].values = malloc(sizeof(double) * (size_t)n_points);
    for (long g = 0; g < n_points; ++g)
      ramps[k].values[g] = typed_value(p, ramps[k].info, ramp_value(&ramps[k], g * spacing, length));
  }
}

/* The events of the block [pos, pos + n): the ramps' values at the grid points inside it, from the
   second grid point on (the first was set before activation). */
static uint32_t fill_block_events(EventList* list, clap_event_param_value_t* storage, const Ramp* ramps, int n_ramps,
                                  long spacing, long pos, int n)
{
  list->n = 0;
  const long first = (pos + spacing - 1) / spacing;
  for (long g = first > 0 ? first : 1; g * spacing < pos + n; ++g)
    for (int k = 0; k < n_ramps; ++k) {
      if (list->n == MAX_EVENTS) die("too many events in one block\n");
      storage[list->n] = param_event(ramps[k].info, (uint32_t)(g * spacing - pos), ramps[k].values[g]);
      list->items[list->n] = &storage[list->n].header;
      list->n++;
    }
  return list->n;
}

static clap_event_transport_t transport_at(double bpm, long position, double rate)
{
  clap_event_transport_t t;
  memset(&t, 0, sizeof t);
  t.header = (clap_event_header_t){sizeof t, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
  t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE |
            CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING;
  const double seconds = position / rate, beats = seconds * bpm / 60.0;
  t.song_pos_beats = (clap_beattime)llround(beats * CLAP_BEATTIME_FACTOR);
  t.song_pos_seconds = (clap_sectime)llround(seconds * CLAP_SECTIME_FACTOR);
  t.tempo = bpm;
  t.tsig_num = 4;
  t.tsig_denom = 4;
  t.bar_number = (int32_t)(beats / 4.0);
  t.bar_start = (clap_beattime)llround(t.bar_number * 4.0 * CLAP_BEATTIME_FACTOR);
  return t;
}

static void process_file(const Plugin* p, const Options* o)
{
  SF_INFO fi;
  memset(&fi, 0, sizeof fi);
  SNDFILE* inf = sf_open(o->in_path, SFM_READ, &fi);
  if (!inf) die("cannot open %s: %s\n", o->in_path, sf_strerror(NULL));
  const int nch = fi.channels;
  const long N = (long)fi.frames;
  const double rate = fi.samplerate;
  float* inter = malloc(sizeof(float) * (size_t)N * (size_t)nch);
  if (sf_readf_float(inf, inter, N) != N) die("short read\n");
  sf_close(inf);

  const ParamTable params = read_params(p);
  Ramp ramps[MAX_ITEMS];
  set_up_before_activation(p, &params, o, ramps);

  /* the main input and output, each channel of the file to the input channel of its number */
  clap_audio_port_info_t port_in, port_out;
  if (p->ports->count(p->plugin, true) != 1 || p->ports->count(p->plugin, false) != 1 ||
      !p->ports->get(p->plugin, 0, true, &port_in) || !p->ports->get(p->plugin, 0, false, &port_out))
    die("the plug-in does not have one audio input and one audio output\n");
  const uint32_t n_in = port_in.channel_count, n_out = port_out.channel_count;

  if (p->render) p->render->set(p->plugin, CLAP_RENDER_OFFLINE);
  const int block = o->block;
  activate(p, rate, o->seed ? 1 : (uint32_t)block, (uint32_t)block);
  const long latency = p->latency ? (long)p->latency->get(p->plugin) : 0;
  /* without -l: process exactly N frames; with -l: keep going with silence until N frames are
     written after dropping `latency` frames, the last block no longer than that */
  const long discard_total = o->compensate ? latency : 0, end = N + discard_total;
  fill_ramp_values(p, ramps, o->n_ramps, o->spacing, end, N);

  float** ibuf = malloc(sizeof(float*) * n_in);
  float** obuf = malloc(sizeof(float*) * n_out);
  for (uint32_t c = 0; c < n_in; ++c) ibuf[c] = calloc((size_t)block, sizeof(float));
  for (uint32_t c = 0; c < n_out; ++c) obuf[c] = calloc((size_t)block, sizeof(float));
  clap_audio_buffer_t audio_in = {ibuf, NULL, n_in, 0, 0}, audio_out = {obuf, NULL, n_out, 0, 0};
  static clap_event_param_value_t events[MAX_EVENTS];
  static EventList list;
  const clap_input_events_t in_events = {&list, list_size, list_get};

  SNDFILE* outf = NULL;
  if (o->out_path) {
    SF_INFO fo = {0, fi.samplerate, (int)n_out, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, 0};
    if (!(outf = sf_open(o->out_path, SFM_WRITE, &fo))) die("cannot write %s\n", o->out_path);
  }
  float* oi = malloc(sizeof(float) * (size_t)block * n_out);

  in_audio_thread = true;
  if (!p->plugin->start_processing(p->plugin)) die("start_processing failed\n");
  srand(o->seed);
  long pos = 0, written = 0, discard = discard_total, runs = 0, sent = 0;
  while (pos < end) {
    int n = o->seed ? 1 + rand() % block : block;
    if (pos + n > end) n = (int)(end - pos);
    for (uint32_t c = 0; c < n_in; ++c)
      for (int f = 0; f < n; ++f) ibuf[c][f] = pos + f < N ? inter[(pos + f) * nch + (long)c % nch] : 0.f;
    sent += fill_block_events(&list, events, ramps, o->n_ramps, o->spacing, pos, n);

    const clap_event_transport_t transport = transport_at(o->bpm, pos, rate);
    const clap_process_t process = {pos, (uint32_t)n, o->bpm > 0 ? &transport : NULL, &audio_in, &audio_out, 1, 1,
                                    &in_events, &out_events};
    if (p->plugin->process(p->plugin, &process) == CLAP_PROCESS_ERROR) die("process failed\n");
    runs++;

    const long skip = discard > n ? n : discard;
    discard -= skip;
    const long keep = n - skip;
    if (outf && keep > 0) {
      for (long f = 0; f < keep; ++f)
        for (uint32_t c = 0; c < n_out; ++c) oi[f * n_out + c] = obuf[c][skip + f];
      sf_writef_float(outf, oi, keep);
    }
    written += keep;
    pos += n;
  }
  p->plugin->stop_processing(p->plugin);
  in_audio_thread = false;
  p->plugin->deactivate(p->plugin);
  run_main_thread_callbacks(p);
  if (outf) sf_close(outf);
  if (o->state_out) save_state(p, o->state_out);

  printf("plugin      %s (%s)\n", p->plugin->desc->name, p->plugin->desc->id);
  printf("audio       %u in -> %u out ch, %.0f Hz, block %s%d, %ld process() calls, %ld parameter events\n",
         n_in, n_out, rate, o->seed ? "random 1.." : "", block, runs, sent);
  printf("latency     %ld frames (%s), %ld frames written\n", latency,
         o->compensate ? "compensated" : "NOT compensated: output is delayed by it", written);
  if (o->bpm > 0) printf("transport   playing at %g BPM\n", o->bpm);
  if (o->state_in)
    printf("state       loaded; the host was asked to rescan the values %d times\n", rescans_after_state_load);
  if (o->preset_key || o->preset_file)
    printf("preset      %s loaded, and the host told\n", o->preset_key ? o->preset_key : o->preset_file);
}

int main(int argc, char** argv)
{
  const Options o = parse_options(argc, argv);
  const clap_plugin_entry_t* entry = open_entry(o.path);
  if (o.list_presets) {
    /* as a host indexes presets: without an instance of the plug-in */
    list_presets(entry);
    entry->deinit();
    return 0;
  }
  Plugin p = load(entry);
  if (o.describe_only) {
    const ParamTable params = read_params(&p);
    Ramp ramps[MAX_ITEMS];
    set_up_before_activation(&p, &params, &o, ramps);
    describe(&p, o.rates, o.n_rates, o.queries, o.n_queries);
  }
  else if (o.editor_seconds >= 0) open_editor(&p, o.editor_seconds, o.picture);
  else process_file(&p, &o);
  unload(&p);
  if (misbehaviours) die("the plug-in logged %d misbehaviour%s\n", misbehaviours, misbehaviours == 1 ? "" : "s");
  return 0;
}
