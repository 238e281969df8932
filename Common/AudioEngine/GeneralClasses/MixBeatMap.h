#pragma once

#include "Common/AudioEngine/GeneralClasses/MixMusicTime.h"

// A linear tempo map: the pinned music time falls on the pinned frame and time runs at the tempo from
// there in both directions. Conversions always use 44,100 frames per second, whatever the device rate.
// A plain value; any thread.
class MixBeatMap
{
public:
    MixBeatMap() noexcept = default;
    MixBeatMap(MixSamplePos pinPos, MixMusicTime pinTime, float bpm) noexcept
        : m_pinSamplePos(pinPos), m_pinMusicTime(pinTime), m_bpm(bpm)
    {}

    void SetPinSamplePos(MixSamplePos pos) noexcept { m_pinSamplePos = pos; }
    void SetPinMusicTime(MixMusicTime time) noexcept { m_pinMusicTime = time; }
    void SetBpm(float bpm) noexcept { m_bpm = bpm; }
    MixSamplePos GetPinSamplePos() const noexcept { return m_pinSamplePos; }
    MixMusicTime GetPinMusicTime() const noexcept { return m_pinMusicTime; }
    float GetBpm() const noexcept { return m_bpm; }

    MixSamplePos ConvertMusicTimeToPos(MixMusicTime time) const noexcept;
    MixMusicTime ConvertPosToMusicTime(MixSamplePos pos) const noexcept;
    // The map of the new tempo that gives the same music time at frame pos as this map, so a tempo
    // change bends the slope there without making music time jump.
    MixBeatMap CreateIntersectingMap(float bpm, MixSamplePos pos) const noexcept;

    bool operator==(const MixBeatMap&) const = default;

private:
    MixSamplePos m_pinSamplePos;
    MixMusicTime m_pinMusicTime;
    float m_bpm = 120.0f;
};
