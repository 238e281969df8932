/*
 * Both conversions measure a span from the pin, scale it by the tempo and add it to the other pin,
 * so times before the pin give negative spans.
 */
#include "Common/AudioEngine/GeneralClasses/MixBeatMap.h"

#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"

namespace {
constexpr float kMapRate = static_cast<float>(engine::kEngineSampleRate);
}

MixSamplePos MixBeatMap::ConvertMusicTimeToPos(MixMusicTime time) const noexcept
{
    const MixMusicTime span = time - m_pinMusicTime;
    return m_pinSamplePos + span.ConvertToSamPos(m_bpm, kMapRate);
}

MixMusicTime MixBeatMap::ConvertPosToMusicTime(MixSamplePos pos) const noexcept
{
    const MixSamplePos span = pos - m_pinSamplePos;
    return m_pinMusicTime + span.ConvertToMusicTime(m_bpm, kMapRate);
}

MixBeatMap MixBeatMap::CreateIntersectingMap(float bpm, MixSamplePos pos) const noexcept
{
    // The pinned music time stays and the pinned frame moves. From a pin at 0/0 and 60 bpm, frame
    // 44,100 is one beat; at 120 bpm that beat lasts 22,050 frames, so the new pin is frame
    // 22,050.
    const MixMusicTime d = MixSamplePos(pos - m_pinSamplePos).ConvertToMusicTime(m_bpm, kMapRate);
    const MixSamplePos s = d.ConvertToSamPos(bpm, kMapRate);
    return MixBeatMap(pos - s, m_pinMusicTime, bpm);
}
