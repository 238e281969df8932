#pragma once

#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/GeneralClasses/tStereo16bit.h"
#include "platform/link/HostTime.h"

#include <cstdint>
#include <vector>

// Drives the render callbacks without an audio device, for tests and benchmarks: each cycle calls the
// same entry points, in the same order, that the device layer calls on its render thread
// (BeginAudioCallback, UpdateLinkTiming, PullSamplesAudioCallback), with a host time that advances by
// exactly the rendered frames.
class OfflineRenderer
{
public:
    explicit OfflineRenderer(AudioControl& control, float sampleRate = 44100.0f,
                             std::uint64_t startHostTime = 1'000'000'000ull);

    // One audio cycle of n frames (1..1,024) into out, which must hold n frames. Render thread.
    void renderCycle(tStereo16bit* out, int frames) noexcept;
    // Renders total frames in cycles of bufferFrames and appends them to out. The vector is sized before
    // the first cycle, so rendering itself never allocates.
    void render(std::vector<tStereo16bit>& out, std::int64_t totalFrames, int bufferFrames);
    // Input frames offered to the next cycles (monitoring, stream recording); null for none.
    void setInput(const tStereo16bit* input) { m_pInput = input; }

    std::uint64_t hostTime() const { return m_uHostTime; }

private:
    AudioControl& m_control;
    float m_fSecondsPerFrame;
    std::uint64_t m_uHostTime;
    double m_dHostRemainder = 0.0;
    const tStereo16bit* m_pInput = nullptr;
};
