#pragma once
// Plays an audio file from disk, as the sample editors' previews drive it: open, set the position and the
// volume, play, stop. The file is decoded whole into memory when it is opened (previews are at most a few
// seconds of a sound), and the sound device plays it from its render thread, which neither allocates nor
// locks: the position, volume and playing flag are atomics. Playing stops by itself at the file's end.
// Main thread, except devicePeriod.
#include "platform/audio/AudioDevice.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace media {

class LocalFilePlayer final : private audio::DeviceCallback
{
public:
    // The device is opened by open() and runs only while playing; without one, the machine's sound
    // device (a clocked null device when none opens).
    explicit LocalFilePlayer(std::unique_ptr<audio::AudioDevice> device = nullptr);
    ~LocalFilePlayer() override;
    LocalFilePlayer(const LocalFilePlayer&) = delete;
    LocalFilePlayer& operator=(const LocalFilePlayer&) = delete;

    // Reads the whole file as 16-bit stereo at its own rate; false when it cannot be read or is empty.
    bool open(const std::string& path);
    void setCurrentTime(double seconds);
    double currentTime() const;
    double duration() const;
    void setVolume(float volume) { m_volume.store(volume); }
    float volume() const { return m_volume.load(); }
    bool play();
    void stop();
    bool isPlaying() const { return m_playing.load(); }
    audio::AudioDevice* device() const { return m_device.get(); }

private:
    void devicePeriod(const AudioTimeStamp& timeStamp, const std::int16_t* input, std::int16_t* output,
                      unsigned frames) noexcept override;
    void deviceLost() noexcept override { m_playing.store(false); }

    std::unique_ptr<audio::AudioDevice> m_device;
    bool m_deviceOpen = false;
    double m_rate = 44100.0;
    std::vector<std::int16_t> m_frames; // interleaved stereo, fixed while the device may read it
    std::atomic<std::uint64_t> m_position{0};
    std::atomic<float> m_volume{1.0f};
    std::atomic<bool> m_playing{false};
};

} // namespace media
