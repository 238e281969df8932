#pragma once
// The input/output unit the engine plays through: it opens the session's device in the one stream format
// of the audio path and turns every device period into slices of at most 1,024 frames. Within each slice
// the input callback runs first (it fetches the slice's input with renderInput), then the render callback,
// on the same thread, with a time stamp for the slice's first frame.
//
// Set-up, start and stop: main thread. Callbacks and renderInput: render thread.
#include "platform/audio/AudioDevice.h"

#include <atomic>
#include <cstdint>

namespace audio {

class AudioSession;

inline constexpr std::uint32_t kFormatFlagIsSignedInteger = 1u << 2;
inline constexpr std::uint32_t kFormatFlagIsPacked = 1u << 3;

struct StreamFormat
{
    double mSampleRate = 44100.0;
    std::uint32_t mFormatFlags = kFormatFlagIsSignedInteger | kFormatFlagIsPacked;
    std::uint32_t mBytesPerPacket = kBytesPerFrame;
    std::uint32_t mFramesPerPacket = 1;
    std::uint32_t mBytesPerFrame = kBytesPerFrame;
    std::uint32_t mChannelsPerFrame = kChannels;
    std::uint32_t mBitsPerChannel = 16;
    bool operator==(const StreamFormat&) const = default;
};

struct AudioBuffer
{
    std::uint32_t mNumberChannels = 0;
    std::uint32_t mDataByteSize = 0;
    void* mData = nullptr;
};

struct AudioBufferList
{
    std::uint32_t mNumberBuffers = 0;
    AudioBuffer mBuffers[1];
};

using RenderActionFlags = std::uint32_t;
inline constexpr RenderActionFlags kRenderOutputIsSilence = 1u << 4;

// bus 1 is the input, bus 0 the output. The input callback gets no buffer list (null data).
using RenderCallback = Status (*)(void* context, RenderActionFlags* flags, const AudioTimeStamp& timeStamp,
                                  std::uint32_t bus, std::uint32_t frames, AudioBufferList* data) noexcept;

class IOUnit final : private DeviceCallback
{
public:
    static constexpr std::uint32_t kMaxSliceFrames = 1024;

    explicit IOUnit(AudioSession& session);
    ~IOUnit() override;
    IOUnit(const IOUnit&) = delete;
    IOUnit& operator=(const IOUnit&) = delete;

    // The settings below may change only while the unit is not initialised.
    Status setInputEnabled(bool enabled);
    Status setStreamFormat(const StreamFormat& format);
    Status setInputCallback(RenderCallback callback, void* context);
    Status setRenderCallback(RenderCallback callback, void* context);
    // The unit never allocates input buffers itself: the input callback brings its own.
    Status setShouldAllocateBuffer(bool allocate);

    // Opens the session's device at the format's rate and the session's preferred period.
    Status initialize();
    Status uninitialize();
    Status start();
    Status stop();
    bool isInitialized() const { return m_bInitialized; }
    bool isRunning() const;
    bool inputEnabled() const { return m_bInputEnabled; }
    const StreamFormat& streamFormat() const { return m_format; }

    // Copies the current slice's input (silence without an input) into the list's first buffer, which
    // must hold `frames` frames. render thread
    Status renderInput(const AudioTimeStamp& timeStamp, std::uint32_t frames, AudioBufferList* data) noexcept;

private:
    void devicePeriod(const AudioTimeStamp& timeStamp, const std::int16_t* input, std::int16_t* output,
                      unsigned frames) noexcept override;
    void deviceLost() noexcept override;

    AudioSession& m_session;
    StreamFormat m_format;
    bool m_bInputEnabled = false;
    bool m_bInitialized = false;
    RenderCallback m_inputCallback = nullptr;
    void* m_pInputContext = nullptr;
    RenderCallback m_renderCallback = nullptr;
    void* m_pRenderContext = nullptr;
    double m_dTicksPerFrame = 0.0;
    // The slice the input callback may fetch (render thread).
    const std::int16_t* m_pSliceInput = nullptr;
    std::uint32_t m_uSliceFrames = 0;
};

} // namespace audio
