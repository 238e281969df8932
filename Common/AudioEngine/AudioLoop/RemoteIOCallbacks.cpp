// The two device callbacks of RemoteIO: render thread only. Nothing here allocates, locks, logs or calls
// the session; what needs the main thread is raised as a flag for serviceMainThread.
#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/AudioLoop/SamplerEngine.h"
#include "platform/foundation/RunLoop.h"
#include "platform/routing/RoutingController.h"

#include <cstring>

namespace {

bool isSilent(const audio::AudioBufferList& data) noexcept
{
    for (std::uint32_t b = 0; b < data.mNumberBuffers; ++b) {
        const auto* s = static_cast<const std::int16_t*>(data.mBuffers[b].mData);
        if (s == nullptr) continue;
        const std::size_t n = data.mBuffers[b].mDataByteSize / sizeof(std::int16_t);
        std::int16_t any = 0;
        for (std::size_t i = 0; i < n; ++i) any = static_cast<std::int16_t>(any | s[i]);
        if (any != 0) return false;
    }
    return true;
}

} // namespace

audio::Status RemoteIO::recordingCallback(void* context, audio::RenderActionFlags*,
                                          const AudioTimeStamp& timeStamp, std::uint32_t,
                                          std::uint32_t frames, audio::AudioBufferList*) noexcept
{
    return static_cast<RemoteIO*>(context)->onInput(timeStamp, frames);
}

audio::Status RemoteIO::playbackCallback(void* context, audio::RenderActionFlags* flags,
                                         const AudioTimeStamp& timeStamp, std::uint32_t, std::uint32_t frames,
                                         audio::AudioBufferList* data) noexcept
{
    return static_cast<RemoteIO*>(context)->onRender(flags, timeStamp, frames, data);
}

audio::Status RemoteIO::onInput(const AudioTimeStamp& timeStamp, std::uint32_t frames) noexcept
{
    AudioControl* control = m_pAudioControl.load(std::memory_order_acquire);
    if (control != nullptr) control->BeginAudioCallback(timeStamp, frames, m_fSecondsPerFrame);
    if (!m_bCaptureInput.load(std::memory_order_relaxed)) return audio::kNoErr;
    if (frames > m_capture.size()) frames = static_cast<std::uint32_t>(m_capture.size());
    m_iCaptureFrames.store(static_cast<int>(frames), std::memory_order_relaxed);

    audio::AudioBufferList list;
    list.mNumberBuffers = 1;
    list.mBuffers[0] = {audio::kChannels, frames * audio::kBytesPerFrame, m_capture.data()};
    const audio::Status status = m_unit->renderInput(timeStamp, frames, &list);
    if (status != audio::kNoErr) m_failedInputStatus.store(status, std::memory_order_relaxed);

    const SamplerEngine::eSamplerMode mode = m_sampler.getMode();
    bool gateOpen = false;
    if (mode == SamplerEngine::kModeRecorderGate)
        gateOpen = m_sampler.samplerProcess(m_capture.data(), frames);
    if (control != nullptr) control->PushSamples(m_capture.data(), static_cast<int>(frames), gateOpen);
    if (mode != SamplerEngine::kModeOff && mode != SamplerEngine::kModeRecorderGate)
        m_sampler.samplerProcess(m_capture.data(), frames);
    // Captured input is looked at on the main thread (input meters, the sampler's notices, which the
    // service tick posts): it keeps the main loop from resting, even while the output stays silent.
    foundation::RunLoop::main().markActive();
    return audio::kNoErr;
}

audio::Status RemoteIO::onRender(audio::RenderActionFlags* flags, const AudioTimeStamp& timeStamp,
                                 std::uint32_t frames, audio::AudioBufferList* data) noexcept
{
    AudioControl* control = m_pAudioControl.load(std::memory_order_acquire);
    if (control != nullptr) {
        if (!m_bHasInput.load(std::memory_order_relaxed))
            control->BeginAudioCallback(timeStamp, frames, m_fSecondsPerFrame);
        control->UpdateLinkTiming(timeStamp, frames, m_fSecondsPerFrame);
    }
    if (static_cast<int>(frames) > m_iPreferredFrames.load(std::memory_order_relaxed) &&
        bufferLengthChangeTriesCount < kMaxBufferLengthChangeTries) {
        m_bBufferDurationRequest.store(true, std::memory_order_relaxed);
        foundation::RunLoop::main().markActive(); // the service tick asks again
    }

    for (std::uint32_t b = 0; b < data->mNumberBuffers; ++b) {
        audio::AudioBuffer& buffer = data->mBuffers[b];
        if (control != nullptr)
            control->PullSamplesAudioCallback(static_cast<tStereo16bit*>(buffer.mData),
                                              static_cast<int>(frames));
        else
            std::memset(buffer.mData, 0, buffer.mDataByteSize);
    }
    routing::SenderPort* port = m_pSenderPort.load(std::memory_order_acquire);
    if (port != nullptr) {
        port->send(static_cast<const std::int16_t*>(data->mBuffers[0].mData), frames, timeStamp);
        if (port->isMuted()) {
            for (std::uint32_t b = 0; b < data->mNumberBuffers; ++b)
                std::memset(data->mBuffers[b].mData, 0, data->mBuffers[b].mDataByteSize);
            if (flags != nullptr) *flags |= audio::kRenderOutputIsSilence;
        }
    }
    // The main thread's polls of meters and reports run while the engine sounds or reports, and rest
    // (waking nobody) while it renders silence with nothing to say. Lock-free, no system call unless the
    // main loop rests.
    if ((control != nullptr && control->HasWaitingEvents()) || !isSilent(*data))
        foundation::RunLoop::main().markActive();
    return audio::kNoErr;
}
