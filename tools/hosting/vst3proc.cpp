/* vst3proc - minimal offline VST3 host for testing effect plug-ins, the VST3 counterpart of lv2proc
 * and clapproc, built on the hosting code and the preset file code of Steinberg's VST3 SDK.
 *
 * It loads a .vst3 bundle through the SDK's module loader, creates the plug-in's component and
 * controller and connects them as the SDK's own hosts do (PlugProvider), and then, as a host would:
 *   - loads a preset file (-P) through the SDK's preset file reader into the component and the
 *     controller, as a host loads a preset its user picked from the list;
 *   - describes the plug-in (-D, JSON on stdout): its component class id, the preset file's
 *     class id, chunks, meta information and component state, every parameter's value and text
 *     as the controller shows it, and the component state the plug-in writes;
 *   - processes a file (-i, -o): stereo, block size of your choice (-b), a playing transport at a
 *     tempo (-T), the latency compensated (-l) as lv2proc does.
 * The host is single-threaded: its main thread is also its audio thread while processing.
 *
 * usage: vst3proc [-P PRESET.vstpreset] -D PLUGIN.vst3
 *        vst3proc [-P PRESET.vstpreset] [-b BLOCK] [-T BPM] [-l] -i IN.wav -o OUT.wav PLUGIN.vst3
 */
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/module.h"
#include "public.sdk/source/vst/hosting/plugprovider.h"
#include "public.sdk/source/vst/utility/stringconvert.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
// The input file must have exactly this many channels, and the plug-in's buses are set to stereo
// to match.
constexpr int channels = 2;
constexpr int defaultBlockSize = 512;
constexpr double defaultBpm = 120.0;

// Every failure ends the program with status 2 and a message on stderr, prefixed with the tool's
// name. Nothing is cleaned up first.
[[noreturn]] void die (const char* format, ...)
{
    va_list arguments;
    va_start (arguments, format);
    std::fprintf (stderr, "vst3proc: ");
    std::vfprintf (stderr, format, arguments);
    std::fprintf (stderr, "\n");
    va_end (arguments);
    std::exit (2);
}

// Holds the command line. blockSize and bpm keep their defaults of 512 and 120 unless -b or -T
// sets them.
struct Options
{
    std::string plugin, preset, input, output;
    bool describe = false;
    bool compensateLatency = false;
    int blockSize = defaultBlockSize;
    double bpm = defaultBpm;
};

Options parseOptions (int argc, char* argv[])
{
    Options options;
    int i = 1;
    // Takes the argument after the option and moves i onto it, so the loop's ++i then skips it. An
    // option given last on the line has no value and ends the program.
    const auto value = [&] (const char* option) -> const char*
    {
        if (i + 1 >= argc)
            die ("%s needs a value", option);
        return argv[++i];
    };

    for (; i < argc; ++i)
    {
        const std::string option = argv[i];
        // The plug-in path is the one argument without a dash, and only when it comes last;
        // anything else unknown ends the program. -b and -T go through atoi and atof, so a
        // non-number reads as 0. "-b x" then fails the block size check below, while "-T x" gives
        // a tempo of 0.
        if (option == "-P") options.preset = value ("-P");
        else if (option == "-D") options.describe = true;
        else if (option == "-i") options.input = value ("-i");
        else if (option == "-o") options.output = value ("-o");
        else if (option == "-b") options.blockSize = std::atoi (value ("-b"));
        else if (option == "-T") options.bpm = std::atof (value ("-T"));
        else if (option == "-l") options.compensateLatency = true;
        else if (i == argc - 1 && option[0] != '-') options.plugin = option;
        else die ("unknown option %s", option.c_str());
    }

    // Describing needs only the plug-in; processing also needs both files.
    if (options.plugin.empty() || (! options.describe && (options.input.empty() || options.output.empty())))
        die ("usage: vst3proc [-P PRESET] -D PLUGIN.vst3 | vst3proc [-P PRESET] [-b BLOCK] [-T BPM] [-l] -i IN.wav -o OUT.wav PLUGIN.vst3");
    if (options.blockSize < 1)
        die ("the block size must be at least 1");
    return options;
}

// ---- text for the JSON description ------------------------------------------------------------

std::string jsonString (const std::string& text)
{
    std::string quoted = "\"";
    for (const unsigned char c : text)
    {
        if (c == '"' || c == '\\')
            quoted += { '\\', (char) c };
        else if (c < 0x20)
        {
            char escaped[8];
            std::snprintf (escaped, sizeof (escaped), "\\u%04x", c);
            quoted += escaped;
        }
        else
            quoted += (char) c;
    }
    return quoted + "\"";
}

std::string hex (const char* data, size_t size)
{
    // Two lowercase digits per byte, high half first, so the bytes 0x3a 0x07 become "3a07". An
    // empty range gives an empty string.
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i)
    {
        const auto byte = (unsigned char) data[i];
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::string classIdText (const FUID& id)
{
    // The zeroed buffer holds the 32-character text plus its terminator.
    char8 text[33] = {};
    id.toString (text);
    return text;
}

// ---- the plug-in ------------------------------------------------------------------------------

struct Plugin
{
    // Members are destroyed in reverse order of declaration, so the module holding the loaded
    // library is released after everything created from it.
    VST3::Hosting::Module::Ptr module;
    IPtr<Vst::PlugProvider> provider;
    IPtr<Vst::IComponent> component;
    IPtr<Vst::IEditController> controller;
    // Queried from the component; it is empty when the component has no audio processor interface.
    FUnknownPtr<Vst::IAudioProcessor> processor;
    // The class id of the effect picked, handed to the preset reader together with the component
    // and controller.
    FUID classId;
};

Plugin load (const std::string& path)
{
    // Picks the first class in the factory whose category is audio effect and ignores any further
    // effects in the bundle. If that class fails to initialize, or lacks a controller or
    // processor, the program ends rather than trying the next one.
    Plugin plugin;
    std::string error;
    plugin.module = VST3::Hosting::Module::create (path, error);
    if (! plugin.module)
        die ("cannot load %s: %s", path.c_str(), error.c_str());

    const auto factory = plugin.module->getFactory();
    for (const auto& info : factory.classInfos())
    {
        if (info.category() != kVstAudioEffectClass)
            continue;

        plugin.provider = owned (new Vst::PlugProvider (factory, info, true));
        if (! plugin.provider->initialize())
            die ("cannot create %s's component and controller", info.name().c_str());

        plugin.component = plugin.provider->getComponentPtr();
        plugin.controller = plugin.provider->getControllerPtr();
        plugin.processor = FUnknownPtr<Vst::IAudioProcessor> (plugin.component);
        plugin.classId = FUID::fromTUID (info.ID().data());
        if (! plugin.controller || ! plugin.processor)
            die ("%s has no controller or no audio processor", info.name().c_str());
        return plugin;
    }

    // Reached only when no class is an audio effect. die does not return, so the function needs no
    // return here.
    die ("%s holds no audio effect", path.c_str());
}

// ---- the preset file --------------------------------------------------------------------------

IPtr<MemoryStream> readPresetFile (const std::string& path)
{
    // The whole file is read into memory so it can be read more than once: loaded into the
    // plug-in, then described from its own offsets. The stream is left at its start.
    std::ifstream file (path, std::ios::binary);
    if (! file)
        die ("cannot read %s", path.c_str());

    // The extra parentheses keep the first argument from being parsed as a function declaration.
    std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    auto stream = owned (new MemoryStream());
    stream->write (bytes.data(), (int32) bytes.size(), nullptr);
    stream->seek (0, IBStream::kIBSeekSet, nullptr);
    return stream;
}

// The preset file as the SDK reads it: class id, chunks, meta information, the component's chunk.
std::string describePresetFile (MemoryStream& stream)
{
    // Rewinds first, because loading the preset has already read the stream.
    stream.seek (0, IBStream::kIBSeekSet, nullptr);
    Vst::PresetFile file (&stream);
    if (! file.readChunkList())
        die ("the preset file's chunk list does not read");

    std::string chunks;
    for (int32 i = 0; i < file.getEntryCount(); ++i)
    {
        const auto& entry = file.at (i);
        // The chunk id is copied with its full array size rather than read up to a terminator.
        chunks += std::string (i > 0 ? ", " : "") + "{\"id\": " + jsonString (std::string (entry.id, sizeof (entry.id)))
                  + ", \"size\": " + std::to_string (entry.size) + "}";
    }

    std::string metaInfo;
    int32 metaInfoSize = 0;
    // The first call, with no buffer, only asks for the size; a second call reads the text into a
    // buffer of that size. A preset without meta information leaves the text empty.
    if (file.readMetaInfo (nullptr, metaInfoSize) && metaInfoSize > 0)
    {
        metaInfo.resize ((size_t) metaInfoSize);
        if (! file.readMetaInfo (metaInfo.data(), metaInfoSize))
            die ("the preset file's meta information does not read");
    }

    std::string componentState;
    // The component's chunk is taken straight from the stream's bytes at the entry's offset,
    // without moving the stream. A file without that chunk gives an empty string.
    if (const auto* entry = file.getEntry (Vst::kComponentState))
        componentState = hex (stream.getData() + entry->offset, (size_t) entry->size);

    return "{\"classId\": " + jsonString (classIdText (file.getClassID())) + ", \"chunks\": [" + chunks
           + "], \"metaInfo\": " + jsonString (metaInfo) + ", \"componentState\": " + jsonString (componentState) + "}";
}

void loadPreset (Plugin& plugin, MemoryStream& stream)
{
    stream.seek (0, IBStream::kIBSeekSet, nullptr);
    // The stream is rewound and passed with the class id, component and controller, so the preset
    // reaches both halves of the plug-in. A false result ends the program.
    if (! Vst::PresetFile::loadPreset (&stream, plugin.classId, plugin.component, plugin.controller))
        die ("the plug-in does not load the preset (or the preset is for another plug-in)");
}

// ---- what the plug-in shows -------------------------------------------------------------------

std::string describeParameters (Vst::IEditController& controller)
{
    std::string parameters;
    // Parameters are walked by index, but their values and text are asked for by the id that
    // getParameterInfo supplies.
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller.getParameterInfo (i, info) != kResultOk)
            die ("parameter %d has no info", i);

        const auto value = controller.getParamNormalized (info.id);
        Vst::String128 text {};
        // The text is the controller's own formatting of the current value. Its result is not
        // checked; when it writes nothing, the zeroed buffer gives an empty text.
        controller.getParamStringByValue (info.id, value, text);
        char number[32];
        // Nine significant digits, so 0.5 prints as 0.5 and one third as 0.333333333.
        std::snprintf (number, sizeof (number), "%.9g", value);
        parameters += std::string (i > 0 ? ", " : "") + "{\"id\": " + std::to_string (info.id) + ", \"title\": "
                      + jsonString (Vst::StringConvert::convert (info.title)) + ", \"normalised\": " + number
                      + ", \"text\": " + jsonString (Vst::StringConvert::convert (text)) + "}";
    }
    return "[" + parameters + "]";
}

std::string componentState (Vst::IComponent& component)
{
    // Writes the component's state into a fresh stream and returns all of it as hex. After -P,
    // this is the state the preset left.
    auto stream = owned (new MemoryStream());
    if (component.getState (stream) != kResultOk)
        die ("the component writes no state");
    return hex (stream->getData(), (size_t) stream->getSize());
}

// ---- processing -------------------------------------------------------------------------------

void activate (Plugin& plugin, double sampleRate, int blockSize)
{
    // Real-time mode, 32-bit float samples, the largest block the processing loop passes, and the
    // input's sample rate. setupProcessing comes first, then the buses, and setActive last.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
    if (plugin.processor->setupProcessing (setup) != kResultOk)
        die ("the plug-in refuses %g Hz with blocks of %d", sampleRate, blockSize);

    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    // Asks for one stereo input bus and one stereo output bus, then switches on the first audio
    // bus of each direction. Only setupProcessing and setActive have their results checked.
    plugin.processor->setBusArrangements (&stereo, 1, &stereo, 1);
    plugin.component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    plugin.component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    if (plugin.component->setActive (true) != kResultOk)
        die ("the plug-in does not activate");
}

void deactivate (Plugin& plugin)
{
    plugin.component->setActive (false);
}

struct Audio
{
    // Samples are interleaved, left then right for each frame, so the vector holds frames * 2
    // floats.
    std::vector<float> interleaved;
    sf_count_t frames = 0;
    int sampleRate = 0;
};

Audio readInput (const std::string& path)
{
    SF_INFO info {};
    // Any format libsndfile reads is accepted as long as it has two channels, and the samples come
    // in as floats.
    SNDFILE* file = sf_open (path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        die ("cannot read %s: %s", path.c_str(), sf_strerror (nullptr));
    if (info.channels != channels)
        die ("%s has %d channels, not %d", path.c_str(), info.channels, channels);

    Audio audio;
    audio.frames = info.frames;
    audio.sampleRate = info.samplerate;
    audio.interleaved.resize ((size_t) (info.frames * channels));
    sf_readf_float (file, audio.interleaved.data(), info.frames);
    sf_close (file);
    return audio;
}

void writeOutput (const std::string& path, const Audio& audio)
{
    // Written as 32-bit float WAV at the input's sample rate.
    SF_INFO info {};
    info.samplerate = audio.sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open (path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        die ("cannot write %s: %s", path.c_str(), sf_strerror (nullptr));
    sf_writef_float (file, audio.interleaved.data(), audio.frames);
    sf_close (file);
}

// Plays the input through the plug-in in blocks of the given size and returns as many frames as
// the input has; with the latency compensated, the output starts that many frames later and the
// input is followed by silence to fill it.
Audio process (Plugin& plugin, const Audio& input, const Options& options)
{
    // The latency is read once before processing starts and sets how many extra frames are played.
    // Without -l it is 0.
    const auto latency = options.compensateLatency ? (sf_count_t) plugin.processor->getLatencySamples() : 0;
    if (plugin.processor->setProcessing (true) != kResultOk)
        die ("the plug-in does not start processing");

    // One buffer per channel, a full block long; the last block may use fewer frames.
    std::vector<std::vector<float>> in (channels, std::vector<float> ((size_t) options.blockSize));
    std::vector<std::vector<float>> out (channels, std::vector<float> ((size_t) options.blockSize));
    float* inPointers[channels] = { in[0].data(), in[1].data() };
    float* outPointers[channels] = { out[0].data(), out[1].data() };

    Vst::AudioBusBuffers inBus {};
    inBus.numChannels = channels;
    inBus.channelBuffers32 = inPointers;
    Vst::AudioBusBuffers outBus {};
    outBus.numChannels = channels;
    outBus.channelBuffers32 = outPointers;

    Vst::ProcessContext context {};
    // The transport plays at the given tempo in 4/4 throughout; only the position changes from
    // block to block.
    context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kTimeSigValid;
    context.sampleRate = input.sampleRate;
    context.tempo = options.bpm;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;

    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.processContext = &context;

    Audio output;
    output.sampleRate = input.sampleRate;
    output.frames = input.frames;
    output.interleaved.assign (input.interleaved.size(), 0.0f);

    // With compensation the loop runs latency frames past the end of the input. For example, 1000
    // frames with a latency of 100 and blocks of 512 give blocks of 512, 512 and 76 frames, 1100
    // in all.
    for (sf_count_t done = 0; done < input.frames + latency; done += options.blockSize)
    {
        const auto frames = (int32) std::min<sf_count_t> (options.blockSize, input.frames + latency - done);
        // Frames past the end of the input are fed as silence, which pushes the delayed tail out
        // of the plug-in.
        for (int c = 0; c < channels; ++c)
            for (int32 k = 0; k < frames; ++k)
                in[(size_t) c][(size_t) k] = done + k < input.frames ? input.interleaved[(size_t) ((done + k) * channels + c)] : 0.0f;

        data.numSamples = frames;
        // The position in samples from the start of the file, so the plug-in sees a continuous
        // transport.
        context.projectTimeSamples = done;
        if (plugin.processor->process (data) != kResultOk)
            die ("the plug-in failed to process a block");

        // Output frame done + k lands at done + k - latency, so the first latency frames are
        // dropped and the rest shift forward. Anything beyond the input's length is dropped as
        // well, leaving exactly as many frames as the input has.
        for (int c = 0; c < channels; ++c)
            for (int32 k = 0; k < frames; ++k)
                if (const auto at = done + k - latency; at >= 0 && at < output.frames)
                    output.interleaved[(size_t) (at * channels + c)] = out[(size_t) c][(size_t) k];
    }

    plugin.processor->setProcessing (false);
    // Printed on stdout after processing, read again from the plug-in, whether or not it was
    // compensated.
    std::printf ("latency %lld frames (%s)\n", (long long) plugin.processor->getLatencySamples(),
                 options.compensateLatency ? "compensated" : "NOT compensated: output is delayed by it");
    return output;
}
} // namespace

int main (int argc, char* argv[])
{
    // The host context is set before the plug-in is loaded, so the plug-in is created under it. A
    // preset is loaded before either mode runs, so both the description and the processing see it.
    const auto options = parseOptions (argc, argv);

    auto host = owned (new Vst::HostApplication());
    Vst::PluginContextFactory::instance().setPluginContext (host);
    auto plugin = load (options.plugin);

    IPtr<MemoryStream> preset;
    if (! options.preset.empty())
    {
        preset = readPresetFile (options.preset);
        loadPreset (plugin, *preset);
    }

    if (options.describe)
    {
        std::printf ("{\"classId\": %s,\n \"preset\": %s,\n \"parameters\": %s,\n \"componentState\": %s}\n",
                     jsonString (classIdText (plugin.classId)).c_str(), preset ? describePresetFile (*preset).c_str() : "null",
                     describeParameters (*plugin.controller).c_str(), jsonString (componentState (*plugin.component)).c_str());
        // Describing ends here, and the plug-in is never activated.
        return 0;
    }

    const auto input = readInput (options.input);
    // Activation waits until the input is read, since the setup needs its sample rate. The output
    // is written before the plug-in is deactivated.
    activate (plugin, input.sampleRate, options.blockSize);
    writeOutput (options.output, process (plugin, input, options));
    deactivate (plugin);
    return 0;
}
