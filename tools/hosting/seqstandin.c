/* A stand-in for the ALSA sequencer, loaded into a host with LD_PRELOAD where the machine has no
 * /dev/snd/seq (a container, a CI runner): a host whose engine will not start without a sequencer
 * client (Qtractor) then starts, with no MIDI device to see. It implements the libasound snd_seq_*
 * calls such a host makes, over a client of its own that no event ever reaches:
 * - one client (id 128) with the ports the host creates, and no other client or port;
 * - one queue whose tick position follows the monotonic clock from its start, at the tempo and
 *   resolution the host set;
 * - events sent are dropped; none ever arrives (the poll descriptor is a pipe nobody writes to);
 * - subscriptions to other clients' ports fail, as for a device that is not there.
 * The rest of libasound (MIDI event encoding, timers) stays the real one.
 * Set TOLLOVANE_SEQ_STANDIN_LOG to a file name to log, one line each, the calls that set the client
 * up: opening it, its name, its ports, its queue and the subscriptions asked for. */
#define _GNU_SOURCE
#include <alsa/asoundlib.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

/* The client id is fixed at 128 and reported for every handle. MAX_PORTS bounds the port table and
   NAME_SIZE every stored name, so longer names are cut to 63 bytes plus the terminator. The
   defaults of 500000 µs per beat and 96 ticks per beat make a fresh queue count 192 ticks a
   second. */
enum { CLIENT_ID = 128, MAX_PORTS = 64, NAME_SIZE = 64, DEFAULT_PPQ = 96, DEFAULT_TEMPO_US = 500000 };

/* The opaque libasound info types get bodies here that hold only what this file's accessors read
   or write. The host sizes them through the _sizeof functions below, so their layout is whatever
   these definitions say. */
struct _snd_seq_client_info {
    int client;
    char name[NAME_SIZE];
};

struct _snd_seq_port_info {
    int client;
    int port;
    unsigned capability;
    char name[NAME_SIZE];
    int timestamping;
    int timestamp_real;
    int timestamp_queue;
};

struct _snd_seq_port_subscribe {
    snd_seq_addr_t sender;
    snd_seq_addr_t dest;
};

struct _snd_seq_query_subscribe {
    snd_seq_addr_t root;
    snd_seq_addr_t addr;
    int type;
    int index;
};

struct _snd_seq_queue_status {
    snd_seq_tick_time_t tick;
};

struct _snd_seq_queue_tempo {
    unsigned tempo_us;
    int ppq;
    unsigned skew;
    unsigned skew_base;
};

struct _snd_seq_queue_timer {
    int type;
    snd_timer_id_t *id;
};

struct _snd_seq_remove_events {
    unsigned condition;
    int queue;
    int channel;
    int tag;
};

/* There is one of these per open handle: snd_seq_open allocates it and snd_seq_close frees it, and
   the handle the host holds points to it. */
struct stand_in {
    char name[NAME_SIZE];
    /* Both ends of a pipe. Only the read end is ever handed out, for poll, and nothing writes to
       the other end. */
    int pipe_fds[2];
    /* The first port_count entries are the live ports, in no particular order, and their port
       numbers are distinct. */
    struct _snd_seq_port_info ports[MAX_PORTS];
    int port_count;
    struct _snd_seq_queue_tempo tempo;
    /* The single queue is number 0. Every queue call except alloc rejects any other number, or a
       queue that is not allocated. */
    int queue_allocated;
    int queue_running;
    double queue_started_at;      /* seconds, monotonic clock */
    double queue_ticks_at_start;  /* ticks already counted when the queue was last started */
};

/* The host only ever holds our own handle: every snd_seq_* call it makes lands here. */
static struct stand_in *as_stand_in(snd_seq_t *handle) { return (struct stand_in *)handle; }

/* Logs nothing unless the variable is set. The file is opened in append mode on the first call and
   kept in a static for the rest of the process. If the open fails, each later call tries again.
   Each line is flushed at once, so the file holds it even if the host exits without closing it. */
static void log_call(const char *format, ...)
{
    static FILE *log;
    const char *path = getenv("TOLLOVANE_SEQ_STANDIN_LOG");
    if (!path)
        return;
    if (!log && !(log = fopen(path, "a")))
        return;
    va_list args;
    va_start(args, format);
    vfprintf(log, format, args);
    va_end(args);
    fputc('\n', log);
    fflush(log);
}

/* The monotonic clock does not jump when the wall clock is set, so queue positions derived from it
   only move forward. */
static double now_seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* Derives the position from the time since the queue was last (re)started, at 1e6 / tempo_us * ppq
   * skew ticks a second. With the defaults that is 1e6 / 500000 = 2 beats a second, times 96,
   giving 192 ticks. So 1.5 s after a start from 0 the position is 288. A stopped queue stays where
   it stopped. */
static double queue_ticks(const struct stand_in *s)
{
    if (!s->queue_running)
        return s->queue_ticks_at_start;
    /* A zero skew base counts as no skew, and 0x10000 / 0x10000 also gives 1.0. */
    const double skew = s->tempo.skew_base ? (double)s->tempo.skew / s->tempo.skew_base : 1.0;
    const double ticks_per_second = 1e6 / s->tempo.tempo_us * s->tempo.ppq * skew;
    return s->queue_ticks_at_start + (now_seconds() - s->queue_started_at) * ticks_per_second;
}

/* A linear search over the live entries, by port number rather than by index. Returns NULL when
   there is no such port. */
static struct _snd_seq_port_info *find_port(struct stand_in *s, int port)
{
    for (int i = 0; i < s->port_count; ++i)
        if (s->ports[i].port == port)
            return &s->ports[i];
    return NULL;
}

/* Cuts to NAME_SIZE - 1 bytes and always terminates. A NULL name is stored as empty. */
static void copy_name(char *to, const char *from)
{
    snprintf(to, NAME_SIZE, "%s", from ? from : "");
}

/* --- the client ------------------------------------------------------------------------------ */

EXPORT int snd_seq_open(snd_seq_t **handle, const char *name, int streams, int mode)
{
    log_call("snd_seq_open %s streams=%d mode=%d", name, streams, mode);
    /* calloc zeroes the state: no ports, no queue allocated, and the queue stopped at tick 0. */
    struct stand_in *s = calloc(1, sizeof *s);
    if (!s)
        return -ENOMEM;
    /* The pipe is nonblocking, so a read on the poll descriptor returns at once instead of
       hanging. Close-on-exec keeps it out of programs the host starts. A failure comes back as a
       negative errno, the way libasound reports errors. */
    if (pipe2(s->pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        free(s);
        return -errno;
    }
    copy_name(s->name, "Client-128");
    /* Default tempo: 120 beats a minute, 96 ticks a beat, skew 1. */
    s->tempo = (struct _snd_seq_queue_tempo){DEFAULT_TEMPO_US, DEFAULT_PPQ, 0x10000, 0x10000};
    *handle = (snd_seq_t *)s;
    return 0;
}

/* Releases the pipe and the state, so the handle must not be used afterwards. */
EXPORT int snd_seq_close(snd_seq_t *handle)
{
    log_call("snd_seq_close");
    struct stand_in *s = as_stand_in(handle);
    close(s->pipe_fds[0]);
    close(s->pipe_fds[1]);
    free(s);
    return 0;
}

/* Every handle reports the same id, whatever it points to. */
EXPORT int snd_seq_client_id(snd_seq_t *handle)
{
    (void)handle;
    return CLIENT_ID;
}

EXPORT int snd_seq_set_client_name(snd_seq_t *handle, const char *name)
{
    log_call("snd_seq_set_client_name %s", name);
    copy_name(as_stand_in(handle)->name, name);
    return 0;
}

/* Always one descriptor, whatever events are asked for, matching what snd_seq_poll_descriptors
   fills in. */
EXPORT int snd_seq_poll_descriptors_count(snd_seq_t *handle, short events)
{
    (void)handle;
    (void)events;
    return 1;
}

/* Hands out the pipe's read end with the events asked for. Nothing is ever written to the pipe, so
   a poll on it returns only by timeout or because of other descriptors. With no room, nothing is
   filled in and 0 is returned. */
EXPORT int snd_seq_poll_descriptors(snd_seq_t *handle, struct pollfd *pfds, unsigned int space, short events)
{
    if (space < 1)
        return 0;
    pfds[0] = (struct pollfd){.fd = as_stand_in(handle)->pipe_fds[0], .events = events, .revents = 0};
    return 1;
}

/* --- clients and ports ------------------------------------------------------------------------ */

EXPORT size_t snd_seq_client_info_sizeof(void) { return sizeof(struct _snd_seq_client_info); }
EXPORT int snd_seq_client_info_get_client(const snd_seq_client_info_t *info) { return info->client; }
EXPORT const char *snd_seq_client_info_get_name(snd_seq_client_info_t *info) { return info->name; }
EXPORT void snd_seq_client_info_set_client(snd_seq_client_info_t *info, int client) { info->client = client; }

/* Only this client exists; any other id fails with -ENOENT. */
EXPORT int snd_seq_get_any_client_info(snd_seq_t *handle, int client, snd_seq_client_info_t *info)
{
    if (client != CLIENT_ID)
        return -ENOENT;
    info->client = CLIENT_ID;
    copy_name(info->name, as_stand_in(handle)->name);
    return 0;
}

/* Listing other clients: there are none (the host skips its own). */
EXPORT int snd_seq_query_next_client(snd_seq_t *handle, snd_seq_client_info_t *info)
{
    (void)handle;
    (void)info;
    return -ENOENT;
}

/* No other client's ports are listed either, so a scan for MIDI devices finds none. */
EXPORT int snd_seq_query_next_port(snd_seq_t *handle, snd_seq_port_info_t *info)
{
    (void)handle;
    (void)info;
    return -ENOENT;
}

EXPORT size_t snd_seq_port_info_sizeof(void) { return sizeof(struct _snd_seq_port_info); }
EXPORT unsigned int snd_seq_port_info_get_capability(const snd_seq_port_info_t *info) { return info->capability; }
EXPORT const char *snd_seq_port_info_get_name(const snd_seq_port_info_t *info) { return info->name; }
EXPORT int snd_seq_port_info_get_port(const snd_seq_port_info_t *info) { return info->port; }
EXPORT void snd_seq_port_info_set_client(snd_seq_port_info_t *info, int client) { info->client = client; }
EXPORT void snd_seq_port_info_set_port(snd_seq_port_info_t *info, int port) { info->port = port; }
EXPORT void snd_seq_port_info_set_timestamp_queue(snd_seq_port_info_t *info, int queue) { info->timestamp_queue = queue; }
EXPORT void snd_seq_port_info_set_timestamp_real(snd_seq_port_info_t *info, int realtime) { info->timestamp_real = realtime; }
EXPORT void snd_seq_port_info_set_timestamping(snd_seq_port_info_t *info, int enable) { info->timestamping = enable; }

/* A new port takes the lowest free number. For example, with ports 0, 1 and 2 and port 1 deleted,
   the next port created is 1. The table holds at most MAX_PORTS entries, so the 65th port fails
   with -ENOMEM. On success the number is the return value. */
EXPORT int snd_seq_create_simple_port(snd_seq_t *handle, const char *name, unsigned int caps, unsigned int type)
{
    struct stand_in *s = as_stand_in(handle);
    log_call("snd_seq_create_simple_port %s caps=%#x type=%#x", name, caps, type);
    if (s->port_count == MAX_PORTS)
        return -ENOMEM;
    int port = 0;
    /* This ends within MAX_PORTS steps, since fewer than MAX_PORTS numbers are taken at this
       point. */
    while (find_port(s, port))
        ++port;
    struct _snd_seq_port_info *p = &s->ports[s->port_count++];
    *p = (struct _snd_seq_port_info){.client = CLIENT_ID, .port = port, .capability = caps};
    copy_name(p->name, name);
    return port;
}

/* The last entry moves into the freed slot, keeping the live entries packed at the front. Deleting
   the last entry copies it onto itself and just shrinks the count. */
EXPORT int snd_seq_delete_simple_port(snd_seq_t *handle, int port)
{
    struct stand_in *s = as_stand_in(handle);
    struct _snd_seq_port_info *p = find_port(s, port);
    if (!p)
        return -ENOENT;
    *p = s->ports[--s->port_count];
    return 0;
}

/* Copies the whole stored entry into the caller's info, name and timestamp settings included. */
EXPORT int snd_seq_get_port_info(snd_seq_t *handle, int port, snd_seq_port_info_t *info)
{
    const struct _snd_seq_port_info *p = find_port(as_stand_in(handle), port);
    if (!p)
        return -ENOENT;
    *info = *p;
    return 0;
}

/* Ports of other clients never exist. */
EXPORT int snd_seq_get_any_port_info(snd_seq_t *handle, int client, int port, snd_seq_port_info_t *info)
{
    if (client != CLIENT_ID)
        return -ENOENT;
    return snd_seq_get_port_info(handle, port, info);
}

/* The caller's info replaces the stored entry, but client and port are put back. That way the
   entry keeps its number and find_port still finds it under the number asked for. */
EXPORT int snd_seq_set_port_info(snd_seq_t *handle, int port, snd_seq_port_info_t *info)
{
    struct _snd_seq_port_info *p = find_port(as_stand_in(handle), port);
    if (!p)
        return -ENOENT;
    *p = *info;
    p->client = CLIENT_ID;
    p->port = port;
    return 0;
}

/* --- subscriptions: every other client is missing, so there are none -------------------------- */

EXPORT size_t snd_seq_port_subscribe_sizeof(void) { return sizeof(struct _snd_seq_port_subscribe); }
EXPORT void snd_seq_port_subscribe_set_sender(snd_seq_port_subscribe_t *info, const snd_seq_addr_t *addr) { info->sender = *addr; }
EXPORT void snd_seq_port_subscribe_set_dest(snd_seq_port_subscribe_t *info, const snd_seq_addr_t *addr) { info->dest = *addr; }

EXPORT int snd_seq_subscribe_port(snd_seq_t *handle, snd_seq_port_subscribe_t *sub)
{
    (void)handle;
    /* Every subscription fails, even one between this client's own ports. The request is only
       logged, so the log shows which connections the host tried. */
    log_call("snd_seq_subscribe_port %d:%d -> %d:%d", sub->sender.client, sub->sender.port, sub->dest.client,
             sub->dest.port);
    return -ENOENT;
}

/* Nothing was ever subscribed, so there is nothing to remove. */
EXPORT int snd_seq_unsubscribe_port(snd_seq_t *handle, snd_seq_port_subscribe_t *sub)
{
    (void)handle;
    (void)sub;
    return -ENOENT;
}

EXPORT size_t snd_seq_query_subscribe_sizeof(void) { return sizeof(struct _snd_seq_query_subscribe); }
EXPORT const snd_seq_addr_t *snd_seq_query_subscribe_get_addr(const snd_seq_query_subscribe_t *info) { return &info->addr; }
EXPORT int snd_seq_query_subscribe_get_index(const snd_seq_query_subscribe_t *info) { return info->index; }
EXPORT void snd_seq_query_subscribe_set_index(snd_seq_query_subscribe_t *info, int index) { info->index = index; }
EXPORT void snd_seq_query_subscribe_set_root(snd_seq_query_subscribe_t *info, const snd_seq_addr_t *addr) { info->root = *addr; }
EXPORT void snd_seq_query_subscribe_set_type(snd_seq_query_subscribe_t *info, snd_seq_query_subs_type_t type) { info->type = (int)type; }

/* No port has subscribers, so every index reports -ENOENT. */
EXPORT int snd_seq_query_port_subscribers(snd_seq_t *handle, snd_seq_query_subscribe_t *subs)
{
    (void)handle;
    (void)subs;
    return -ENOENT;
}

/* --- the queue --------------------------------------------------------------------------------- */

EXPORT int snd_seq_alloc_queue(snd_seq_t *handle)
{
    /* There is one queue, numbered 0, which is the return value. A second allocation while it is
       held fails with -EBUSY. */
    log_call("snd_seq_alloc_queue");
    struct stand_in *s = as_stand_in(handle);
    if (s->queue_allocated)
        return -EBUSY;
    s->queue_allocated = 1;
    return 0;
}

/* Only queue 0, and only while it is allocated. Freeing neither stops nor rewinds it, so a queue
   allocated again keeps its last tempo, position and running state. */
EXPORT int snd_seq_free_queue(snd_seq_t *handle, int q)
{
    struct stand_in *s = as_stand_in(handle);
    if (q != 0 || !s->queue_allocated)
        return -EINVAL;
    s->queue_allocated = 0;
    return 0;
}

EXPORT int snd_seq_control_queue(snd_seq_t *handle, int q, int type, int value, snd_seq_event_t *ev)
{
    (void)ev;
    /* Only the transport events below change anything. Every other type is accepted and ignored,
       and ev is never read. */
    log_call("snd_seq_control_queue %d type=%d value=%d", q, type, value);
    struct stand_in *s = as_stand_in(handle);
    if (q != 0 || !s->queue_allocated)
        return -EINVAL;
    switch (type) {
    case SND_SEQ_EVENT_START:
        /* START rewinds to tick 0 and counts from now. */
        s->queue_ticks_at_start = 0.0;
        s->queue_running = 1;
        s->queue_started_at = now_seconds();
        break;
    /* CONTINUE resumes from the stopped position: the ticks kept by STOP stay as the base and the
       clock restarts. A queue stopped at 288 therefore continues from 288. */
    case SND_SEQ_EVENT_CONTINUE:
        s->queue_running = 1;
        s->queue_started_at = now_seconds();
        break;
    /* STOP folds the ticks counted so far into the base before clearing the flag, so queue_ticks
       then returns that position unchanged. */
    case SND_SEQ_EVENT_STOP:
        s->queue_ticks_at_start = queue_ticks(s);
        s->queue_running = 0;
        break;
    /* SETPOS_TICK moves the position without starting or stopping the queue. A running queue
       counts on from the new tick, and a stopped one stays at it. */
    case SND_SEQ_EVENT_SETPOS_TICK:
        s->queue_ticks_at_start = value;
        s->queue_started_at = now_seconds();
        break;
    default:
        break;
    }
    return 0;
}

EXPORT size_t snd_seq_queue_status_sizeof(void) { return sizeof(struct _snd_seq_queue_status); }
EXPORT snd_seq_tick_time_t snd_seq_queue_status_get_tick_time(const snd_seq_queue_status_t *info) { return info->tick; }

EXPORT int snd_seq_get_queue_status(snd_seq_t *handle, int q, snd_seq_queue_status_t *status)
{
    struct stand_in *s = as_stand_in(handle);
    if (q != 0 || !s->queue_allocated)
        return -EINVAL;
    /* The fractional tick is dropped, so 288.9 reads as 288. */
    status->tick = (snd_seq_tick_time_t)queue_ticks(s);
    return 0;
}

EXPORT size_t snd_seq_queue_tempo_sizeof(void) { return sizeof(struct _snd_seq_queue_tempo); }
EXPORT unsigned int snd_seq_queue_tempo_get_skew(const snd_seq_queue_tempo_t *info) { return info->skew; }
EXPORT unsigned int snd_seq_queue_tempo_get_skew_base(const snd_seq_queue_tempo_t *info) { return info->skew_base; }
EXPORT void snd_seq_queue_tempo_set_ppq(snd_seq_queue_tempo_t *info, int ppq) { info->ppq = ppq; }
EXPORT void snd_seq_queue_tempo_set_skew(snd_seq_queue_tempo_t *info, unsigned int skew) { info->skew = skew; }
EXPORT void snd_seq_queue_tempo_set_tempo(snd_seq_queue_tempo_t *info, unsigned int tempo) { info->tempo_us = tempo; }

EXPORT int snd_seq_get_queue_tempo(snd_seq_t *handle, int q, snd_seq_queue_tempo_t *tempo)
{
    struct stand_in *s = as_stand_in(handle);
    if (q != 0 || !s->queue_allocated)
        return -EINVAL;
    *tempo = s->tempo;
    return 0;
}

EXPORT int snd_seq_set_queue_tempo(snd_seq_t *handle, int q, snd_seq_queue_tempo_t *tempo)
{
    struct stand_in *s = as_stand_in(handle);
    /* tempo_us and ppq are checked because queue_ticks divides by the one and multiplies by the
       other. A zero tempo would make the tick rate infinite. */
    if (q != 0 || !s->queue_allocated || tempo->tempo_us == 0 || tempo->ppq <= 0)
        return -EINVAL;
    /* Keep the position the queue has reached at the old tempo. */
    const double ticks = queue_ticks(s);
    /* The clock restarts with the tempo change, so later ticks build at the new rate from the
       position reached. At the defaults, 192 ticks are reached after 1 s; at 250000 µs per beat
       the queue then counts 384 ticks a second. */
    s->queue_ticks_at_start = ticks;
    s->queue_started_at = now_seconds();
    s->tempo = *tempo;
    /* A zero skew base is replaced by skew 1 (0x10000 over 0x10000), overriding whatever skew came
       with it. */
    if (s->tempo.skew_base == 0)
        s->tempo.skew = s->tempo.skew_base = 0x10000;
    return 0;
}

EXPORT size_t snd_seq_queue_timer_sizeof(void) { return sizeof(struct _snd_seq_queue_timer); }
EXPORT void snd_seq_queue_timer_set_type(snd_seq_queue_timer_t *info, snd_seq_queue_timer_type_t type) { info->type = (int)type; }
EXPORT void snd_seq_queue_timer_set_id(snd_seq_queue_timer_t *info, const snd_timer_id_t *id) { (void)info; (void)id; }

EXPORT int snd_seq_set_queue_timer(snd_seq_t *handle, int q, snd_seq_queue_timer_t *timer)
{
    (void)timer;
    struct stand_in *s = as_stand_in(handle);
    /* The timer choice is accepted and ignored; time always comes from the monotonic clock. */
    return q == 0 && s->queue_allocated ? 0 : -EINVAL;
}

/* --- events: sent ones are dropped, and none arrives ------------------------------------------ */

EXPORT int snd_seq_event_output(snd_seq_t *handle, snd_seq_event_t *ev) { (void)handle; (void)ev; return 0; }
/* Output of every kind succeeds and goes nowhere; the event is neither read nor freed. */
EXPORT int snd_seq_event_output_direct(snd_seq_t *handle, snd_seq_event_t *ev) { (void)handle; (void)ev; return 0; }
EXPORT int snd_seq_drain_output(snd_seq_t *handle) { (void)handle; return 0; }
EXPORT int snd_seq_drop_output(snd_seq_t *handle) { (void)handle; return 0; }
EXPORT int snd_seq_drop_input(snd_seq_t *handle) { (void)handle; return 0; }
EXPORT int snd_seq_free_event(snd_seq_event_t *ev) { (void)ev; return 0; }
/* No input is ever pending. */
EXPORT int snd_seq_event_input_pending(snd_seq_t *handle, int fetch_sequencer) { (void)handle; (void)fetch_sequencer; return 0; }

/* Reports no event, as a nonblocking read with nothing queued does, and sets the host's pointer to
   NULL. */
EXPORT int snd_seq_event_input(snd_seq_t *handle, snd_seq_event_t **ev)
{
    (void)handle;
    *ev = NULL;
    return -EAGAIN;
}

EXPORT size_t snd_seq_remove_events_sizeof(void) { return sizeof(struct _snd_seq_remove_events); }
EXPORT void snd_seq_remove_events_set_channel(snd_seq_remove_events_t *info, int channel) { info->channel = channel; }
EXPORT void snd_seq_remove_events_set_condition(snd_seq_remove_events_t *info, unsigned int flags) { info->condition = flags; }
EXPORT void snd_seq_remove_events_set_queue(snd_seq_remove_events_t *info, int queue) { info->queue = queue; }
EXPORT void snd_seq_remove_events_set_tag(snd_seq_remove_events_t *info, int tag) { info->tag = tag; }
EXPORT void snd_seq_remove_events_set_time(snd_seq_remove_events_t *info, const snd_seq_timestamp_t *time) { (void)info; (void)time; }
/* Removal succeeds with nothing to remove, and the time setter above stores nothing. */
EXPORT int snd_seq_remove_events(snd_seq_t *handle, snd_seq_remove_events_t *info) { (void)handle; (void)info; return 0; }
