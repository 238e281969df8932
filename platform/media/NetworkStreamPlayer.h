#pragma once
// Plays an audio file from an http(s) address while it downloads: libcurl fetches it on one thread
// (kept in memory: previews are short), FFmpeg decodes it on another into a ring of 44.1 kHz stereo
// frames, and the sound device plays the ring from its render thread, which neither allocates nor locks.
// The decoding thread also watches the ring and tells the observer, on the main run loop, when the buffer
// ran empty, when enough is buffered and when the track played to its end. Main thread.
#include "platform/audio/AudioDevice.h"
#include "platform/media/StreamPlayer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace media {

class NetworkStreamPlayer final : public StreamPlayer, private audio::DeviceCallback
{
public:
    // Seconds that must be decoded ahead before playback is likely to keep up (unless all of it is).
    static constexpr double kPrerollSeconds = 1.0;
    static constexpr double kRingSeconds = 4.0;
    // A preview larger than this is refused (the stream fails) rather than filling memory.
    static constexpr std::size_t kMaxStreamBytes = 64u << 20;

    // Starts downloading and decoding at once; the device is opened here and runs only while playing.
    NetworkStreamPlayer(std::string url, Observer observer, std::unique_ptr<audio::AudioDevice> device);
    ~NetworkStreamPlayer() override;
    NetworkStreamPlayer(const NetworkStreamPlayer&) = delete;
    NetworkStreamPlayer& operator=(const NetworkStreamPlayer&) = delete;

    // The machine's sound device, or a clocked null device when none opens.
    static std::unique_ptr<audio::AudioDevice> defaultDevice();
    // A factory for the preview player that plays through defaultDevice().
    static StreamPlayerFactory factory();

    void play() override;
    void pause() override;
    void seekToZero() override;
    float rate() const override { return m_playing.load() ? 1.0f : 0.0f; }
    double currentTime() const override;
    double duration() const override { return m_duration.load(); }
    bool hasError() const override { return m_error.load(); }
    bool isPlaybackBufferEmpty() const override { return m_bufferEmpty.load(); }
    bool isPlaybackLikelyToKeepUp() const override { return m_likelyToKeepUp.load(); }
    // Any thread: how many bytes of the file have arrived so far.
    std::size_t bytesDownloaded() const;

private:
    void devicePeriod(const AudioTimeStamp& timeStamp, const std::int16_t* input, std::int16_t* output,
                      unsigned frames) noexcept override;
    void deviceLost() noexcept override {}

    void download();                                                  // download thread
    void decode();                                                    // decoding thread
    int readBytes(std::uint8_t* buffer, int size);                    // decoding thread
    bool pushFrames(const std::int16_t* samples, std::size_t frames); // decoding thread
    void watch();        // decoding thread: publishes the buffer's state
    void startDecoder(); // main thread
    void stopDecoder();  // main thread
    std::size_t ringFrames() const;
    void notify(std::function<void()> Observer::*which); // any thread: runs it on the main run loop

    const std::string m_url;
    Observer m_observer;
    std::unique_ptr<audio::AudioDevice> m_device;
    bool m_deviceOpen = false;
    double m_rate = 44100.0;
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);

    // The download: bytes so far, guarded by m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::uint8_t> m_bytes;
    bool m_downloadDone = false;
    bool m_downloadFailed = false;
    std::atomic<bool> m_cancelDownload{false};
    std::thread m_downloader;

    // The decoder: its read position in m_bytes, and its stop flag.
    std::size_t m_readPos = 0;
    std::atomic<bool> m_stopDecoder{false};
    std::atomic<bool> m_decodeDone{false};
    std::thread m_decoder;

    // The ring: written by the decoder, read by the render thread.
    std::vector<std::int16_t> m_ring; // stereo frames
    std::atomic<std::uint64_t> m_written{0};
    std::atomic<std::uint64_t> m_read{0};
    std::atomic<std::uint64_t> m_framesPlayed{0};

    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_error{false};
    std::atomic<bool> m_bufferEmpty{true}; // nothing has arrived yet
    std::atomic<bool> m_likelyToKeepUp{false};
    std::atomic<bool> m_ended{false};
    std::atomic<double> m_duration{0.0};
};

} // namespace media
