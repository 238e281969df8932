// The RtAudio module (libdrumvale-rtaudio.so): the machine's sound system behind the device interface,
// loaded by RtAudioDevice when a real device is first probed or opened (RtAudioModule.h says why).
#include "platform/audio/RtAudioModule.h"

#include <RtAudio.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <type_traits>
#include <vector>

namespace audio {

namespace {

using rtaudiomodule::Hooks;
using rtaudiomodule::System;

// ALSA's library prints every failed lookup to stderr while RtAudio probes (a machine without a sound card
// gives a dozen lines); whether a device opened is reported once, by the session, instead.
extern "C" void quietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsaProbing()
{
    // The initializer of a function-local static runs once per process, even when two threads
    // arrive together, so each probe and open may call this freely.
    static const bool once = [] {
        snd_lib_error_set_handler(quietAlsaErrors);
        return true;
    }();
    (void)once;
}

class SystemDevice;

// RtAudio's error callback carries no user data; one device is open at a time, so it finds the device here.
std::atomic<SystemDevice*> s_openDevice{nullptr};

// The module's own numbering is kept apart from RtAudio's, so a caller can choose systems without
// including RtAudio's header.
RtAudio::Api apiOf(System system)
{
    switch (system) {
    case System::Pulse:
        return RtAudio::LINUX_PULSE;
    case System::Alsa:
        return RtAudio::LINUX_ALSA;
    case System::Jack:
        return RtAudio::UNIX_JACK;
    }
    return RtAudio::UNSPECIFIED;
}

// The systems asked for that this RtAudio was built with, in the order asked.
std::vector<RtAudio::Api> apisToTry(const System* systems, int count)
{
    std::vector<RtAudio::Api> compiled;
    RtAudio::getCompiledApi(compiled);
    std::vector<RtAudio::Api> out;
    // Walking the request, not the compiled list, keeps the caller's preference: asked for Pulse,
    // Alsa, Jack with only ALSA and PulseAudio compiled in, the result is Pulse, then Alsa. An
    // empty result is allowed; probe then describes nothing and open answers kErrNoDevice.
    for (int i = 0; i < count; ++i) {
        const RtAudio::Api api = apiOf(systems[i]);
        if (std::find(compiled.begin(), compiled.end(), api) != compiled.end()) out.push_back(api);
    }
    return out;
}

// The default devices of one API, described; empty outputs when it has none.
DeviceDescription describe(RtAudio& rt, const Hooks& hooks, unsigned& outDevice, unsigned& inDevice)
{
    DeviceDescription d;
    const unsigned count = rt.getDeviceCount();
    if (count == 0) return d;
    outDevice = rt.getDefaultOutputDevice();
    inDevice = rt.getDefaultInputDevice();
    const RtAudio::DeviceInfo out = rt.getDeviceInfo(outDevice);
    // An output with fewer than two channels cannot carry the stereo stream. Returning before
    // anything is filled in leaves the outputs empty, which probe and open both read as "try the
    // next system".
    if (!out.probed || out.outputChannels < 2) return d;
    d.name = out.name;
    d.route.outputs.push_back({hooks.outputKind(out.name), out.name});
    // Device ids are indexes below the count here, so an id outside that range means there is no
    // input to ask about.
    if (inDevice < count) {
        const RtAudio::DeviceInfo in = rt.getDeviceInfo(inDevice);
        if (in.probed && in.inputChannels >= 1) {
            d.route.inputs.push_back({hooks.inputKind(in.name), in.name});
            // A mono input is still listed as a port, but hasInput needs two channels because the
            // stream is opened with kChannels on both sides. With one channel the port appears and
            // open falls back to output only.
            d.hasInput = in.inputChannels >= 2;
        }
    }
    return d;
}

class SystemDevice final : public AudioDevice
{
public:
    SystemDevice(std::vector<RtAudio::Api> apis, const Hooks& hooks) : m_apis(std::move(apis)), m_hooks(hooks)
    {}
    // RtAudio holds `this` as the callback's user data, so the stream has to end before the object
    // does.
    ~SystemDevice() override { close(); }
    SystemDevice(const SystemDevice&) = delete;
    SystemDevice& operator=(const SystemDevice&) = delete;

    DeviceDescription probe() override
    {
        // While a stream is open, the answer is the description open stored, and no second RtAudio
        // instance is made beside the running one.
        if (m_open) return m_running;
        silenceAlsaProbing();
        for (RtAudio::Api api : m_apis) {
            try {
                RtAudio rt(api);
                rt.showWarnings(false);
                unsigned outDevice = 0, inDevice = 0;
                DeviceDescription d = describe(rt, m_hooks, outDevice, inDevice);
                // The first system with a usable output wins. The RtAudio made for the question is
                // destroyed on return, and the description holds names and port kinds but no
                // stream rate or latency, which only open fills in.
                if (!d.route.outputs.empty()) return d;
            } catch (const RtAudioError&) {}
        }
        return {};
    }

    // Tries each system in turn until a stream opens; a system without a usable output is skipped,
    // and one that throws gives way to the next. Members describing the open state are set only
    // after openStream has returned, so a failed attempt leaves the device closed.
    Status open(const DeviceConfig& config, DeviceCallback& callback) override
    {
        if (m_open) return kErrParam;
        silenceAlsaProbing();
        for (RtAudio::Api api : m_apis) {
            try {
                auto rt = std::make_unique<RtAudio>(api);
                rt->showWarnings(false);
                unsigned outDevice = 0, inDevice = 0;
                DeviceDescription d = describe(*rt, m_hooks, outDevice, inDevice);
                if (d.route.outputs.empty()) continue;
                RtAudio::StreamParameters outParams;
                outParams.deviceId = outDevice;
                outParams.nChannels = kChannels;
                RtAudio::StreamParameters inParams;
                inParams.deviceId = inDevice;
                inParams.nChannels = kChannels;
                const bool duplex = config.input && d.hasInput;
                RtAudio::StreamOptions options;
                options.flags = RTAUDIO_SCHEDULE_REALTIME | RTAUDIO_MINIMIZE_LATENCY;
                options.numberOfBuffers = 2;
                options.streamName = "Drumvale";
                unsigned frames = config.periodFrames;
                // Both pointers are set before openStream because the callbacks handed to it reach
                // the client through them.
                m_callback = &callback;
                s_openDevice.store(this);
                rt->openStream(&outParams, duplex ? &inParams : nullptr, RTAUDIO_SINT16,
                               static_cast<unsigned>(config.sampleRate), &frames, &onPeriod, this, &options,
                               &onError);
                d.hasInput = duplex;
                if (!duplex) d.route.inputs.clear();
                // The rate and period are taken back from RtAudio, since openStream may settle on
                // others than those asked for; it writes the period it chose into `frames`.
                d.sampleRate = rt->getStreamSampleRate();
                d.periodFrames = frames;
                const long latency = rt->getStreamLatency();
                // The delay is the stream's reported latency plus one period, in seconds. With 512
                // frames of latency, a period of 256 and 48000 Hz it is 768 / 48000 = 0.016. A
                // negative latency counts as zero, and the requested rate stands in when the
                // stream reports none, which avoids dividing by zero.
                d.outputLatencySeconds =
                    static_cast<double>(std::max(latency, 0L) + static_cast<long>(frames)) /
                    (d.sampleRate > 0 ? d.sampleRate : config.sampleRate);
                m_running = d;
                m_rt = std::move(rt);
                m_open = true;
                m_framesRun = 0;
                return kNoErr;
            } catch (const RtAudioError&) {
                // Unwinding has already destroyed this attempt's RtAudio, so the pointers can be
                // cleared before the next system is tried.
                s_openDevice.store(nullptr);
                m_callback = nullptr;
            }
        }
        return kErrNoDevice;
    }

    Status start() override
    {
        if (!m_open) return kErrUninitialized;
        try {
            // Starting a running stream is a success that does nothing.
            if (!m_rt->isStreamRunning()) m_rt->startStream();
            return kNoErr;
        } catch (const RtAudioError&) {
            return kErrCannotStart;
        }
    }

    Status stop() override
    {
        if (!m_open) return kNoErr;
        try {
            if (m_rt->isStreamRunning()) m_rt->stopStream();
        } catch (const RtAudioError&) {}
        return kNoErr;
    }

    void close() override
    {
        if (!m_open) return;
        // This must come before m_open is cleared, because stop() does nothing on a device that is
        // not open. The callback pointer goes last: onPeriod uses it without a null check, so the
        // stream has to be gone first.
        stop();
        try {
            if (m_rt->isStreamOpen()) m_rt->closeStream();
        } catch (const RtAudioError&) {}
        m_rt.reset();
        m_open = false;
        s_openDevice.store(nullptr);
        m_callback = nullptr;
    }

    bool isOpen() const override { return m_open; }
    bool isRunning() const override { return m_open && m_rt->isStreamRunning(); }
    // The description survives close(): it stays that of the last stream opened.
    DeviceDescription description() const override { return m_running; }

private:
    // Runs once per period on RtAudio's thread. The sample time is the count of frames before this
    // period, so periods of 256 are stamped 0, 256, 512. The count restarts at open, not at start,
    // and therefore carries on across a stop. Returning 0 tells RtAudio to keep the stream going;
    // an exception from the client would end the program, as the function is noexcept.
    static int onPeriod(void* output, void* input, unsigned frames, double, RtAudioStreamStatus,
                        void* user) noexcept
    {
        auto* self = static_cast<SystemDevice*>(user);
        AudioTimeStamp ts;
        ts.mHostTime = self->m_hooks.now();
        ts.mSampleTime = static_cast<double>(self->m_framesRun);
        self->m_callback->devicePeriod(ts, static_cast<const std::int16_t*>(input),
                                       static_cast<std::int16_t*>(output), frames);
        self->m_framesRun += frames;
        return 0;
    }

    static void onError(RtAudioError::Type type, const std::string&)
    {
        // Warnings leave the stream usable; every other type is passed on as a lost device.
        if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING) return;
        SystemDevice* self = s_openDevice.load();
        if (self != nullptr && self->m_callback != nullptr) self->m_callback->deviceLost();
    }

    std::vector<RtAudio::Api> m_apis; // the systems to try, in order
    const Hooks& m_hooks;
    std::unique_ptr<RtAudio> m_rt;
    DeviceCallback* m_callback = nullptr;
    DeviceDescription m_running;
    bool m_open = false;
    std::uint64_t m_framesRun = 0; // render thread
};

} // namespace

} // namespace audio

// C linkage keeps the symbol name unmangled, so it can be looked up as kCreateSymbol; the two must
// stay equal. `hooks` is dereferenced here and must not be null.
extern "C" __attribute__((visibility("default"))) audio::AudioDevice*
drumvale_rtaudio_create(const audio::rtaudiomodule::System* systems, int count,
                        const audio::rtaudiomodule::Hooks* hooks)
{
    return new audio::SystemDevice(audio::apisToTry(systems, count), *hooks);
}

// A symbol looked up by name carries no type, so this check makes a change to the signature fail
// the build unless CreateFunction changes with it.
static_assert(std::is_same_v<decltype(&drumvale_rtaudio_create), audio::rtaudiomodule::CreateFunction>);
