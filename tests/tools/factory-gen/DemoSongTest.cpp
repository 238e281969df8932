/*
 * Checks that the demo song loads completely and that it plays at a sensible level without
 * allocating or locking in the render cycle. Playback alternates one guarded cycle of 441 frames
 * with one run-loop tick, filling a single buffer that levelOf then measures, whole and in sixths.
 * Each test builds its own DemoSession on its own defaults file.
 */
#include "tests/support/LogCapture.h"
#include "tests/support/RealtimeGuard.h"
#include "tests/tools/factory-gen/DemoSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// DRUMVALE_ROOT is set by the test program's main before the tests run.
std::string defaultsPath(const char* name)
{
    return (std::filesystem::path(std::getenv("DRUMVALE_ROOT")) / name).string();
}

// Level of a stretch of the mixdown, in dBFS of its RMS, and its share of samples at full scale.
struct Level
{
    double rmsDb = -200.0;
    double peak = 0.0;
    double clipped = 0.0;
};

// Renders the song for `seconds` as the program plays it, each render cycle under the real-time guard.
void render(demosession::DemoSession& demo, std::vector<tStereo16bit>& out, double seconds)
{
    // Rounded to whole 0.01 s ticks: 92.903 s gives 9290 ticks, or 4096890 frames.
    const auto ticks = static_cast<std::size_t>(seconds * 100.0 + 0.5);
    // Sized up front, outside the guard, so the cycles write into memory that neither grows nor
    // moves.
    out.resize(ticks * demosession::DemoSession::kFramesPerTick);
    for (std::size_t i = 0; i < ticks; ++i) {
        {
            // The scope closes before runTick, whose main-thread work is not held to the render
            // thread's rules.
            dvtest::RealtimeScope renderThread;
            demo.renderCycle(out.data() + i * demosession::DemoSession::kFramesPerTick);
        }
        demo.runTick();
    }
}

// Measures frames from `from` up to but not including `to`, both channels together. The range must
// not be empty, since its sample count is the divisor.
Level levelOf(const std::vector<tStereo16bit>& out, std::size_t from, std::size_t to)
{
    double sum = 0.0, peak = 0.0;
    std::size_t clipped = 0;
    for (std::size_t i = from; i < to; ++i)
        for (int s : {out[i].left, out[i].right}) {
            const double v = s / 32768.0;
            sum += v * v;
            peak = std::max(peak, std::fabs(v));
            clipped += s >= 32767 || s <= -32767;
        }
    const double n = 2.0 * static_cast<double>(to - from);
    // The floor of 1e-20 keeps the logarithm finite, so silence reads -200 dB. A steady 16384 is
    // 0.5, its mean square 0.25, hence about -6 dB.
    return {10.0 * std::log10(std::max(sum / n, 1e-20)), peak, static_cast<double>(clipped) / n};
}

TEST(DemoSong, LoadsEveryGroupWithoutAMissingSample)
{
    demosession::DemoSession demo(defaultsPath("demo-load.plist"));
    bool loaded = false;
    const auto log = dvtest::capturedLog([&] { loaded = demo.load(); });
    ASSERT_TRUE(loaded);
    // The message is evaluated only on failure, so front() is never called on an empty log.
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_TRUE(demo.missingPacks().empty());

    ProjectData& song = demo.session().GetProjectData();
    EXPECT_EQ(song.GetBpm(), 124.0f);
    EXPECT_EQ(song.GetSceneList().GetNumberOfScenes(), 6);
    EXPECT_NEAR(demo.songSeconds(), 48 * 4 * 60.0 / 124.0, 1e-6);
    EXPECT_EQ(ProjectInfo::get().getProjectName(), "Club - Breathless");
    const eGroupDataMode modes[] = {eGroupDataModePads, eGroupDataModeKeys, eGroupDataModeKeys,
                                    eGroupDataModeKeys};
    for (int g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(song.GetGroupMode(g), modes[g]);
        GroupInfo& group = *ProjectInfo::get().getGroup(g);
        // Group 0 has a channel for each pad to check; the others play through their one keys
        // channel.
        if (g == 0) {
            for (int pad = 0; pad < GroupInfo::kPadCount; ++pad)
                EXPECT_EQ(group.getMidiChannel(pad)->getLoadState(), MidiChannel::kLoaded) << pad;
        } else {
            EXPECT_EQ(group.getMidiChannel(GroupInfo::kKeysIndex)->getLoadState(), MidiChannel::kLoaded);
        }
        int notes = 0;
        for (int p = 0; p < 4; ++p) {
            PatternData pattern;
            // A pattern that cannot be fetched adds nothing, so the 16 notes may come from any of
            // the four.
            if (song.GetPattern(SelectedPattern(g, p), pattern)) notes += pattern.GetEventCount();
        }
        EXPECT_GE(notes, 16) << "every group plays a part";
    }
}

// The whole song through the session on the offline renderer: every scene sounds, the mix leaves
// headroom, nothing on the render path allocates or locks.
TEST(DemoSong, PlaysThroughItsScenesAtAHealthyLevel)
{
    demosession::DemoSession demo(defaultsPath("demo-play.plist"));
    ASSERT_TRUE(demo.load());
    demo.play();
    std::vector<tStereo16bit> out;
    // Cleared after loading and starting, so the total read below covers the render cycles alone.
    dvtest::resetRealtimeViolations();
    render(demo, out, demo.songSeconds());
    EXPECT_EQ(dvtest::realtimeViolations().total(), 0u);

    const Level whole = levelOf(out, 0, out.size());
    EXPECT_GT(whole.rmsDb, -22.0);
    EXPECT_LT(whole.rmsDb, -10.0) << "headroom for the mix";
    EXPECT_GT(whole.peak, 0.5);
    EXPECT_LT(whole.clipped, 0.001) << "full-scale samples";
    // Equal sixths stand in for the six scenes, which fits scenes of equal length: 48 bars / 6 = 8
    // bars, or 682815 frames.
    const std::size_t scene = out.size() / 6;
    for (std::size_t s = 0; s < 6; ++s) {
        SCOPED_TRACE(s);
        const Level part = levelOf(out, s * scene, (s + 1) * scene);
        // Looser than the -22 dB asked of the whole song, so a quiet scene passes but a silent
        // one, at -200 dB, fails.
        EXPECT_GT(part.rmsDb, -28.0);
        EXPECT_LT(part.clipped, 0.001);
    }
}

} // namespace
