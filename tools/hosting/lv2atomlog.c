/* An LV2 binary that stands in for another plug-in's and logs the atom messages a host exchanges
 * with it: every event on its atom input before each run, and on its atom output after it, as one
 * line each with the frame, the URIs by name and the values with their atom types. It shows what a
 * host sends (patch:Get, patch:Set and the value's type) and what it is answered.
 *
 * A bundle that uses it is a copy of the plug-in's bundle whose manifest names this library as the
 * plug-in's binary (the editor keeps the plug-in's own). The environment names the real binary
 * (LV2_ATOM_LOG_PLUGIN) and the log file (LV2_ATOM_LOG, default stderr). The handle the host gets is
 * the real plug-in's, so an editor that reaches into the instance (instance-access) still works. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#define EXPORT __attribute__((visibility("default")))

enum { MAX_INSTANCES = 16, MAX_PORTS = 64 };

struct instance {
    LV2_Handle handle;
    const LV2_Atom_Sequence *ports[MAX_PORTS];
    LV2_URID_Unmap *unmap;
    LV2_URID atom_sequence;
};

static const LV2_Descriptor *real;
static LV2_Descriptor wrapper;
static struct instance instances[MAX_INSTANCES];
static FILE *log_file;
static uint32_t input_port = UINT32_MAX, output_port = UINT32_MAX;

static struct instance *find(LV2_Handle handle)
{
    for (int i = 0; i < MAX_INSTANCES; ++i)
        if (instances[i].handle == handle)
            return &instances[i];
    return NULL;
}

static const char *name_of(const struct instance *in, LV2_URID urid)
{
    const char *uri = in->unmap ? in->unmap->unmap(in->unmap->handle, urid) : NULL;
    if (!uri)
        return "?";
    /* The short name after the last '#' or '/' keeps lines readable; plug-in URIs stay whole. */
    const char *hash = strrchr(uri, '#');
    return hash ? hash + 1 : uri;
}

static void print_atom(const struct instance *in, const LV2_Atom *atom);

static void print_object(const struct instance *in, const LV2_Atom_Object *object)
{
    fprintf(log_file, "%s{", name_of(in, object->body.otype));
    LV2_ATOM_OBJECT_FOREACH (object, property) {
        fprintf(log_file, " %s=", name_of(in, property->key));
        print_atom(in, &property->value);
    }
    fprintf(log_file, " }");
}

static void print_atom(const struct instance *in, const LV2_Atom *atom)
{
    const char *type = name_of(in, atom->type);
    const void *body = atom + 1;
    if (!strcmp(type, "Float"))
        fprintf(log_file, "%g(Float)", *(const float *)body);
    else if (!strcmp(type, "Double"))
        fprintf(log_file, "%g(Double)", *(const double *)body);
    else if (!strcmp(type, "Int"))
        fprintf(log_file, "%" PRId32 "(Int)", *(const int32_t *)body);
    else if (!strcmp(type, "Long"))
        fprintf(log_file, "%" PRId64 "(Long)", *(const int64_t *)body);
    else if (!strcmp(type, "Bool"))
        fprintf(log_file, "%s(Bool)", *(const int32_t *)body ? "true" : "false");
    else if (!strcmp(type, "URID"))
        fprintf(log_file, "<%s>", name_of(in, *(const LV2_URID *)body));
    else if (!strcmp(type, "String") || !strcmp(type, "Path") || !strcmp(type, "URI"))
        fprintf(log_file, "\"%.*s\"(%s)", (int)atom->size, (const char *)body, type);
    else if (!strcmp(type, "Object") || !strcmp(type, "Blank") || !strcmp(type, "Resource"))
        print_object(in, (const LV2_Atom_Object *)atom);
    else
        fprintf(log_file, "(%s, %" PRIu32 " bytes)", type, atom->size);
}

static void log_sequence(const struct instance *in, const char *direction, const LV2_Atom_Sequence *sequence)
{
    if (!sequence || sequence->atom.type != in->atom_sequence)
        return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    LV2_ATOM_SEQUENCE_FOREACH (sequence, event) {
        fprintf(log_file, "%ld.%03ld %s @%" PRId64 " ", (long)now.tv_sec, now.tv_nsec / 1000000, direction,
                event->time.frames);
        print_atom(in, &event->body);
        fputc('\n', log_file);
    }
    fflush(log_file);
}

static LV2_Handle instantiate(const LV2_Descriptor *descriptor, double rate, const char *bundle,
                              const LV2_Feature *const *features)
{
    (void)descriptor;
    LV2_Handle handle = real->instantiate(real, rate, bundle, features);
    if (!handle)
        return NULL;
    struct instance *in = find(NULL);
    if (!in)
        return handle;
    memset(in, 0, sizeof *in);
    in->handle = handle;
    LV2_URID_Map *map = NULL;
    for (int i = 0; features && features[i]; ++i) {
        if (!strcmp(features[i]->URI, LV2_URID__unmap))
            in->unmap = features[i]->data;
        if (!strcmp(features[i]->URI, LV2_URID__map))
            map = features[i]->data;
    }
    if (map)
        in->atom_sequence = map->map(map->handle, LV2_ATOM__Sequence);
    fprintf(log_file, "instantiate at %g Hz\n", rate);
    fflush(log_file);
    return handle;
}

static void connect_port(LV2_Handle handle, uint32_t port, void *data)
{
    struct instance *in = find(handle);
    if (in && port < MAX_PORTS)
        in->ports[port] = data;
    if (port == input_port || port == output_port) {
        fprintf(log_file, "connect port %" PRIu32 " to %p\n", port, data);
        fflush(log_file);
    }
    real->connect_port(handle, port, data);
}

static void run(LV2_Handle handle, uint32_t frames)
{
    struct instance *in = find(handle);
    if (in && input_port < MAX_PORTS)
        log_sequence(in, "host->plugin", in->ports[input_port]);
    real->run(handle, frames);
    if (in && output_port < MAX_PORTS)
        log_sequence(in, "plugin->host", in->ports[output_port]);
}

static void activate(LV2_Handle handle)
{
    fprintf(log_file, "activate\n");
    fflush(log_file);
    if (real->activate)
        real->activate(handle);
}

static void deactivate(LV2_Handle handle)
{
    fprintf(log_file, "deactivate\n");
    fflush(log_file);
    if (real->deactivate)
        real->deactivate(handle);
}

static void cleanup(LV2_Handle handle)
{
    struct instance *in = find(handle);
    if (in)
        in->handle = NULL;
    real->cleanup(handle);
}

static const void *extension_data(const char *uri)
{
    return real->extension_data ? real->extension_data(uri) : NULL;
}

static uint32_t port_from_environment(const char *name, uint32_t fallback)
{
    const char *text = getenv(name);
    return text ? (uint32_t)strtoul(text, NULL, 10) : fallback;
}

EXPORT const LV2_Descriptor *lv2_descriptor(uint32_t index)
{
    if (index != 0)
        return NULL;
    if (!real) {
        const char *path = getenv("LV2_ATOM_LOG_PLUGIN");
        void *library = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : NULL;
        LV2_Descriptor_Function function = NULL;
        /* POSIX's way to take a function from dlsym without converting an object pointer */
        if (library)
            *(void **)&function = dlsym(library, "lv2_descriptor");
        if (!function || !(real = function(0))) {
            fprintf(stderr, "lv2atomlog: cannot load the plug-in named by LV2_ATOM_LOG_PLUGIN (%s)\n",
                    path ? dlerror() : "not set");
            return NULL;
        }
        const char *log_path = getenv("LV2_ATOM_LOG");
        log_file = log_path ? fopen(log_path, "a") : NULL;
        if (!log_file)
            log_file = stderr;
        input_port = port_from_environment("LV2_ATOM_LOG_INPUT", 4);
        output_port = port_from_environment("LV2_ATOM_LOG_OUTPUT", 5);
        wrapper = (LV2_Descriptor){real->URI, instantiate, connect_port, activate, run, deactivate, cleanup,
                                   extension_data};
    }
    return &wrapper;
}
