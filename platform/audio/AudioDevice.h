#pragma once
// The sound device as the audio layer sees it: a duplex (or output-only) stream of interleaved 16-bit
// stereo frames, one period at a time, with the ports its description names. Two kinds exist: the machine's
// sound system through RtAudio, and a null device (stepped by a test, or clocked by a thread of its own).
#include "platform/link/HostTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace audio {

// 0 for success, otherwise a four-character code (as the audio unit reports them) or a negative error.
using Status = std::int32_t;

constexpr Status fourCharCode(const char (&s)[5])
{
    return static_cast<Status>((static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
                               (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
                               (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])));
}

inline constexpr Status kNoErr = 0;
inline constexpr Status kErrParam = -50;
inline constexpr Status kErrNoDevice = fourCharCode("nodv");      // no device could be opened
inline constexpr Status kErrFormat = fourCharCode("fmt?");        // a stream format the unit cannot run
inline constexpr Status kErrUninitialized = fourCharCode("uini"); // the unit is not initialised
inline constexpr Status kErrCannotStart = fourCharCode("!sta");   // the device refused to start
inline constexpr Status kErrNoHost = fourCharCode("nhst");        // no inter-app host is connected

// The only frame format of the audio path: 44,100 Hz (or the session's rate), signed 16-bit, 2 channels,
// interleaved and packed.
inline constexpr unsigned kChannels = 2;
inline constexpr unsigned kBytesPerFrame = 4;

enum class PortKind {
    BuiltInMic,
    HeadsetMic,
    LineIn,
    USBAudio,
    BuiltInSpeaker,
    BuiltInReceiver,
    Headphones,
    LineOut,
    HDMI,
    BluetoothA2DP,
    BluetoothLE,
    BluetoothHFP,
    NetworkOutput, // a network sink: a wireless speaker or display that streams the sound
    Other,
};

struct PortDescription
{
    PortKind kind = PortKind::Other;
    std::string name;
    bool operator==(const PortDescription&) const = default;
};

struct RouteDescription
{
    std::vector<PortDescription> inputs;
    std::vector<PortDescription> outputs;
    bool operator==(const RouteDescription&) const = default;
};

// What a device offers before it is opened (and, once open, what it really runs).
struct DeviceDescription
{
    std::string name;
    RouteDescription route;
    bool hasInput = false;
    double sampleRate = 44100.0;       // once open: the running rate
    unsigned periodFrames = 0;         // once open: the running period
    double outputLatencySeconds = 0.0; // from the device's own report
};

struct DeviceConfig
{
    double sampleRate = 44100.0;
    unsigned periodFrames = 256;
    bool input = false;
};

// Receives the device's periods. The device calls devicePeriod on its render thread; deviceLost on any
// thread, also the render thread, so it must only raise a flag.
class DeviceCallback
{
public:
    virtual ~DeviceCallback() = default;
    // `input` holds `frames` interleaved stereo frames (null when the stream has no input); `output`
    // receives as many. The time stamp's host time is the raw monotonic clock at the period's start.
    // render thread
    virtual void devicePeriod(const AudioTimeStamp& timeStamp, const std::int16_t* input,
                              std::int16_t* output, unsigned frames) noexcept = 0;
    // The stream stopped by itself (device unplugged, sound server gone). any thread
    virtual void deviceLost() noexcept = 0;
};

// Main thread, except where a method says otherwise.
class AudioDevice
{
public:
    virtual ~AudioDevice() = default;
    // What opening would give: ports, input availability, latency. Cheap enough to call on route checks.
    virtual DeviceDescription probe() = 0;
    virtual Status open(const DeviceConfig& config, DeviceCallback& callback) = 0;
    virtual Status start() = 0;
    virtual Status stop() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool isRunning() const = 0;
    // Valid while open.
    virtual DeviceDescription description() const = 0;
    // The null device answers true: the program and the tests run without sound hardware on it.
    virtual bool isNull() const { return false; }
};

} // namespace audio
