#pragma once
// The machine's sound system through RtAudio: PulseAudio (and PipeWire through it) first, then ALSA, then
// JACK; one duplex stream (output-only when there is no input) of 16-bit interleaved stereo. Port kinds
// are read from the device names (Bluetooth, USB, HDMI, headphones; otherwise the built-in ones).
#include "platform/audio/AudioDevice.h"

#include <atomic>
#include <memory>

namespace audio {

class RtAudioDevice final : public AudioDevice
{
public:
    RtAudioDevice();
    ~RtAudioDevice() override;
    RtAudioDevice(const RtAudioDevice&) = delete;
    RtAudioDevice& operator=(const RtAudioDevice&) = delete;

    DeviceDescription probe() override;
    Status open(const DeviceConfig& config, DeviceCallback& callback) override;
    Status start() override;
    Status stop() override;
    void close() override;
    bool isOpen() const override;
    bool isRunning() const override;
    DeviceDescription description() const override;

    // The port kind a device name suggests. any thread
    static PortKind outputKindFromName(const std::string& name);
    static PortKind inputKindFromName(const std::string& name);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace audio
