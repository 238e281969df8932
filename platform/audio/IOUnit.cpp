/*
 * Runs the session's device and feeds its periods to two callbacks. The settings are fixed before
 * initialize, which opens the device with this unit as its callback; start and stop then pass
 * through to the device. Each period is cut into slices, and the slice's input pointer and length
 * are kept in members so that renderInput can serve the input callback during that slice.
 * uninitialize closes the device and unlocks the settings.
 */
#include "platform/audio/IOUnit.h"

#include "platform/audio/AudioSession.h"

#include <algorithm>
#include <cstring>

namespace audio {

IOUnit::IOUnit(AudioSession& session) : m_session(session) {}

IOUnit::~IOUnit()
{
    // The device was opened with a reference to this unit, so it is closed before the unit goes
    // away.
    uninitialize();
}

Status IOUnit::setInputEnabled(bool enabled)
{
    if (m_bInitialized) return kErrParam;
    m_bInputEnabled = enabled;
    return kNoErr;
}

Status IOUnit::setStreamFormat(const StreamFormat& format)
{
    if (m_bInitialized) return kErrParam;
    // The audio path has one format: signed 16-bit interleaved stereo, packed.
    const StreamFormat wanted{format.mSampleRate};
    // wanted differs from the defaults only in its rate, so the comparison checks every other
    // field. A NaN rate fails too, since it never equals itself.
    if (format != wanted || !(format.mSampleRate >= 8000.0 && format.mSampleRate <= 192000.0))
        return kErrFormat;
    m_format = format;
    return kNoErr;
}

Status IOUnit::setInputCallback(RenderCallback callback, void* context)
{
    if (m_bInitialized) return kErrParam;
    m_inputCallback = callback;
    m_pInputContext = context;
    return kNoErr;
}

Status IOUnit::setRenderCallback(RenderCallback callback, void* context)
{
    if (m_bInitialized) return kErrParam;
    m_renderCallback = callback;
    m_pRenderContext = context;
    return kNoErr;
}

Status IOUnit::setShouldAllocateBuffer(bool allocate)
{
    return allocate ? kErrParam : kNoErr;
}

Status IOUnit::initialize()
{
    if (m_bInitialized) return kNoErr;
    DeviceConfig config;
    config.sampleRate = m_format.mSampleRate;
    config.periodFrames = m_session.preferredPeriodFrames();
    config.input = m_bInputEnabled;
    const Status status = m_session.openDevice(config, *this);
    if (status != kNoErr) return status;
    // openDevice may have replaced the session's device, so the device is looked up only now.
    const DeviceDescription running = m_session.device().description();
    // Time stamps follow the rate the device really runs at, which may differ from the requested
    // one; the latter serves only when no positive rate is reported.
    m_dTicksPerFrame =
        hosttime::ticksPerSecond() / (running.sampleRate > 0.0 ? running.sampleRate : config.sampleRate);
    m_bInitialized = true;
    return kNoErr;
}

Status IOUnit::uninitialize()
{
    if (!m_bInitialized) return kNoErr;
    m_session.device().close();
    m_bInitialized = false;
    return kNoErr;
}

Status IOUnit::start()
{
    if (!m_bInitialized) return kErrUninitialized;
    return m_session.device().start();
}

Status IOUnit::stop()
{
    // Stopping an uninitialised unit succeeds, whereas starting one is an error.
    if (!m_bInitialized) return kNoErr;
    return m_session.device().stop();
}

bool IOUnit::isRunning() const
{
    return m_bInitialized && m_session.device().isRunning();
}

Status IOUnit::renderInput(const AudioTimeStamp&, std::uint32_t frames, AudioBufferList* data) noexcept
{
    if (data == nullptr || data->mNumberBuffers < 1 || data->mBuffers[0].mData == nullptr) return kErrParam;
    // A slice is fetched whole, never in part; the buffer may be larger than needed. 1,024 frames
    // take 4,096 bytes.
    if (frames != m_uSliceFrames || data->mBuffers[0].mDataByteSize < frames * kBytesPerFrame)
        return kErrParam;
    if (m_pSliceInput != nullptr)
        std::memcpy(data->mBuffers[0].mData, m_pSliceInput, frames * kBytesPerFrame);
    else
        std::memset(data->mBuffers[0].mData, 0, frames * kBytesPerFrame);
    return kNoErr;
}

void IOUnit::devicePeriod(const AudioTimeStamp& timeStamp, const std::int16_t* input, std::int16_t* output,
                          unsigned frames) noexcept
{
    // A period of 2,500 frames becomes slices of 1,024, 1,024 and 452 at offsets 0, 1024 and 2048.
    for (unsigned offset = 0; offset < frames;) {
        const std::uint32_t n = std::min<std::uint32_t>(frames - offset, kMaxSliceFrames);
        AudioTimeStamp ts = timeStamp;
        ts.mSampleTime += offset;
        // Computed from the period's start each time, so rounding does not add up over the slices.
        ts.mHostTime += static_cast<std::uint64_t>(static_cast<double>(offset) * m_dTicksPerFrame);
        std::int16_t* out = output + static_cast<std::size_t>(offset) * kChannels;
        m_pSliceInput = input != nullptr && m_bInputEnabled
                            ? input + static_cast<std::size_t>(offset) * kChannels
                            : nullptr;
        m_uSliceFrames = n;
        RenderActionFlags flags = 0;
        if (m_bInputEnabled && m_inputCallback != nullptr)
            m_inputCallback(m_pInputContext, &flags, ts, 1, n, nullptr);
        AudioBufferList list;
        list.mNumberBuffers = 1;
        list.mBuffers[0] = {kChannels, n * kBytesPerFrame, out};
        // Cleared so that flags set by the input callback do not reach the render callback.
        flags = 0;
        // Without a callback, or when it fails, this slice alone turns silent; the others keep
        // their sound.
        if (m_renderCallback == nullptr ||
            m_renderCallback(m_pRenderContext, &flags, ts, 0, n, &list) != kNoErr)
            std::memset(out, 0, n * kBytesPerFrame);
        offset += n;
    }
    // Nothing may point into the device's input buffer once the period is over.
    m_pSliceInput = nullptr;
}

void IOUnit::deviceLost() noexcept
{
    m_session.deviceLost();
}

} // namespace audio
