#include "platform/audio/RtAudioDevice.h"

#include <RtAudio.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace audio {

namespace {

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool contains(const std::string& haystack, const char* needle)
{
    return haystack.find(needle) != std::string::npos;
}

// ALSA's library prints every failed lookup to stderr while RtAudio probes (a machine without a sound card
// gives a dozen lines); whether a device opened is reported once, by the session, instead.
extern "C" void quietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsaProbing()
{
    static const bool once = [] {
        snd_lib_error_set_handler(quietAlsaErrors);
        return true;
    }();
    (void)once;
}

// RtAudio's error callback carries no user data; one device is open at a time, so it finds the device here.
std::atomic<RtAudioDevice::Impl*> s_openDevice{nullptr};

} // namespace

struct RtAudioDevice::Impl
{
    std::vector<RtAudio::Api> apis; // the systems to try, in order
    std::unique_ptr<RtAudio> rt;
    DeviceCallback* callback = nullptr;
    DeviceDescription running;
    bool open = false;
    std::uint64_t framesRun = 0; // render thread

    static int onPeriod(void* output, void* input, unsigned frames, double, RtAudioStreamStatus,
                        void* user) noexcept
    {
        auto* self = static_cast<Impl*>(user);
        AudioTimeStamp ts;
        ts.mHostTime = hosttime::now();
        ts.mSampleTime = static_cast<double>(self->framesRun);
        self->callback->devicePeriod(ts, static_cast<const std::int16_t*>(input),
                                     static_cast<std::int16_t*>(output), frames);
        self->framesRun += frames;
        return 0;
    }

    static void onError(RtAudioError::Type type, const std::string&)
    {
        if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING) return;
        Impl* self = s_openDevice.load();
        if (self != nullptr && self->callback != nullptr) self->callback->deviceLost();
    }
};

namespace {

RtAudio::Api apiOf(RtAudioDevice::System system)
{
    switch (system) {
    case RtAudioDevice::System::Pulse:
        return RtAudio::LINUX_PULSE;
    case RtAudioDevice::System::Alsa:
        return RtAudio::LINUX_ALSA;
    case RtAudioDevice::System::Jack:
        return RtAudio::UNIX_JACK;
    }
    return RtAudio::UNSPECIFIED;
}

// The systems this RtAudio was built with, in our order: the desktop sound server first, the raw
// hardware, then JACK; or only the one chosen.
std::vector<RtAudio::Api> apisToTry(std::optional<RtAudioDevice::System> only)
{
    std::vector<RtAudio::Api> compiled;
    RtAudio::getCompiledApi(compiled);
    std::vector<RtAudio::Api> out;
    for (RtAudioDevice::System system : RtAudioDevice::kSystemOrder) {
        const RtAudio::Api api = apiOf(system);
        if ((!only || *only == system) && std::find(compiled.begin(), compiled.end(), api) != compiled.end())
            out.push_back(api);
    }
    return out;
}

} // namespace

RtAudioDevice::RtAudioDevice(std::optional<System> only) : m_impl(std::make_unique<Impl>())
{
    m_impl->apis = apisToTry(only);
}

std::optional<RtAudioDevice::System> RtAudioDevice::systemNamed(std::string_view name)
{
    const std::string n = lower(std::string(name));
    if (n == "pulse") return System::Pulse;
    if (n == "alsa") return System::Alsa;
    if (n == "jack") return System::Jack;
    return std::nullopt;
}

RtAudioDevice::~RtAudioDevice()
{
    close();
}

PortKind RtAudioDevice::outputKindFromName(const std::string& name)
{
    const std::string n = lower(name);
    if (contains(n, "bluez") || contains(n, "bluetooth") || contains(n, "a2dp"))
        return PortKind::BluetoothA2DP;
    if (contains(n, "hfp") || contains(n, "hsp")) return PortKind::BluetoothHFP;
    if (contains(n, "usb")) return PortKind::USBAudio;
    if (contains(n, "raop")) return PortKind::NetworkOutput; // PulseAudio's network audio sinks
    if (contains(n, "hdmi") || contains(n, "displayport")) return PortKind::HDMI;
    if (contains(n, "headphone") || contains(n, "headset")) return PortKind::Headphones;
    if (contains(n, "line")) return PortKind::LineOut;
    return PortKind::BuiltInSpeaker;
}

PortKind RtAudioDevice::inputKindFromName(const std::string& name)
{
    const std::string n = lower(name);
    if (contains(n, "bluez") || contains(n, "bluetooth") || contains(n, "hfp")) return PortKind::BluetoothHFP;
    if (contains(n, "usb")) return PortKind::USBAudio;
    if (contains(n, "headset")) return PortKind::HeadsetMic;
    if (contains(n, "line")) return PortKind::LineIn;
    return PortKind::BuiltInMic;
}

namespace {

// The default devices of one API, described; empty outputs when it has none.
DeviceDescription describe(RtAudio& rt, unsigned& outDevice, unsigned& inDevice)
{
    DeviceDescription d;
    const unsigned count = rt.getDeviceCount();
    if (count == 0) return d;
    outDevice = rt.getDefaultOutputDevice();
    inDevice = rt.getDefaultInputDevice();
    const RtAudio::DeviceInfo out = rt.getDeviceInfo(outDevice);
    if (!out.probed || out.outputChannels < 2) return d;
    d.name = out.name;
    d.route.outputs.push_back({RtAudioDevice::outputKindFromName(out.name), out.name});
    if (inDevice < count) {
        const RtAudio::DeviceInfo in = rt.getDeviceInfo(inDevice);
        if (in.probed && in.inputChannels >= 1) {
            d.route.inputs.push_back({RtAudioDevice::inputKindFromName(in.name), in.name});
            d.hasInput = in.inputChannels >= 2;
        }
    }
    return d;
}

} // namespace

DeviceDescription RtAudioDevice::probe()
{
    if (m_impl->open) return m_impl->running;
    silenceAlsaProbing();
    for (RtAudio::Api api : m_impl->apis) {
        try {
            RtAudio rt(api);
            rt.showWarnings(false);
            unsigned outDevice = 0, inDevice = 0;
            DeviceDescription d = describe(rt, outDevice, inDevice);
            if (!d.route.outputs.empty()) return d;
        } catch (const RtAudioError&) {}
    }
    return {};
}

Status RtAudioDevice::open(const DeviceConfig& config, DeviceCallback& callback)
{
    if (m_impl->open) return kErrParam;
    silenceAlsaProbing();
    for (RtAudio::Api api : m_impl->apis) {
        try {
            auto rt = std::make_unique<RtAudio>(api);
            rt->showWarnings(false);
            unsigned outDevice = 0, inDevice = 0;
            DeviceDescription d = describe(*rt, outDevice, inDevice);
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
            m_impl->callback = &callback;
            s_openDevice.store(m_impl.get());
            rt->openStream(&outParams, duplex ? &inParams : nullptr, RTAUDIO_SINT16,
                           static_cast<unsigned>(config.sampleRate), &frames, &Impl::onPeriod, m_impl.get(),
                           &options, &Impl::onError);
            d.hasInput = duplex;
            if (!duplex) d.route.inputs.clear();
            d.sampleRate = rt->getStreamSampleRate();
            d.periodFrames = frames;
            const long latency = rt->getStreamLatency();
            d.outputLatencySeconds = static_cast<double>(std::max(latency, 0L) + static_cast<long>(frames)) /
                                     (d.sampleRate > 0 ? d.sampleRate : config.sampleRate);
            m_impl->running = d;
            m_impl->rt = std::move(rt);
            m_impl->open = true;
            m_impl->framesRun = 0;
            return kNoErr;
        } catch (const RtAudioError&) {
            s_openDevice.store(nullptr);
            m_impl->callback = nullptr;
        }
    }
    return kErrNoDevice;
}

Status RtAudioDevice::start()
{
    if (!m_impl->open) return kErrUninitialized;
    try {
        if (!m_impl->rt->isStreamRunning()) m_impl->rt->startStream();
        return kNoErr;
    } catch (const RtAudioError&) {
        return kErrCannotStart;
    }
}

Status RtAudioDevice::stop()
{
    if (!m_impl->open) return kNoErr;
    try {
        if (m_impl->rt->isStreamRunning()) m_impl->rt->stopStream();
    } catch (const RtAudioError&) {}
    return kNoErr;
}

void RtAudioDevice::close()
{
    if (!m_impl->open) return;
    stop();
    try {
        if (m_impl->rt->isStreamOpen()) m_impl->rt->closeStream();
    } catch (const RtAudioError&) {}
    m_impl->rt.reset();
    m_impl->open = false;
    s_openDevice.store(nullptr);
    m_impl->callback = nullptr;
}

bool RtAudioDevice::isOpen() const
{
    return m_impl->open;
}

bool RtAudioDevice::isRunning() const
{
    return m_impl->open && m_impl->rt->isStreamRunning();
}

DeviceDescription RtAudioDevice::description() const
{
    return m_impl->running;
}

} // namespace audio
