#pragma once

#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/PatternClasses/ProjectData.h"

namespace benchsong {

inline constexpr int kBars = 32;
inline constexpr int kNotesPerPattern = 2000;

// The large song the engine benchmarks share: one scene, 4 groups x 4 patterns of 32 bars, each with
// 2,000 notes spread evenly over its pads.
inline void fillSong(ProjectData& project)
{
    for (int g = 0; g < engine::kGroupCount; ++g) {
        for (int p = 0; p < engine::kPatternsPerGroup; ++p) {
            const SelectedPattern pattern(g, p);
            project.SetGroupPatternExists(pattern, true);
            for (int i = 0; i < kNotesPerPattern; ++i) {
                const int tick = static_cast<int>(static_cast<std::int64_t>(i) * kBars *
                                                  engine::kTicksPerBar / kNotesPerPattern);
                PatternEvent e(true);
                e.m_nChannel = engine::channelFor(g, i % engine::kPadsPerGroup);
                e.m_nNote = 60;
                e.m_nVelocity = 100;
                e.m_nLengthTicks = 120;
                project.AddEventToPattern(pattern, tick, e);
            }
            project.SetPatternLength(pattern, kBars);
        }
    }
    project.GetSceneList().AddSceneAtEnd(SceneItem());
}

} // namespace benchsong
