#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "tests/Common/AudioEngine/Sequencer/SequencerRig.h"
#include "tests/Common/AudioEngine/Session/SessionFixture.h"
#include "tests/support/RealtimeGuard.h"

using sessiontest::SessionFixture;

class SessionTickTest : public SessionFixture
{
protected:
    void TearDown() override
    {
        AudioEngine::get().setChannelSample(0, nullptr);
        SessionFixture::TearDown();
    }
};

// Once a loaded song plays, the 0.01 s tick (what the engine hands back, the sequencer's planning, its
// messages, the pool and the delayed reports) runs without allocating and takes only its known locks; the
// render between ticks takes none.
TEST_F(SessionTickTest, ATickOverAPlayingSongDoesNotAllocate)
{
    static std::vector<std::int16_t> level(200000, 600);
    static std::vector<AudioEngine::tSampleData> zones;
    if (zones.empty()) zones.push_back(seqtest::Rig::zone(level, 0, 127));
    AudioEngine::get().setChannelSample(0, &zones);

    ProjectData& song = session->GetProjectData();
    for (int g = 0; g < 4; ++g) {
        const SelectedPattern pattern(g, 0);
        song.SetPatternLength(pattern, 1);
        for (int step = 0; step < 16; ++step) {
            PatternEvent e(true);
            e.m_nChannel = g * 18 + step % 16;
            e.m_nNote = 60;
            e.m_nVelocity = 100;
            e.m_tStart = step * 1024;
            e.m_tLength = 512;
            e.m_nLengthTicks = 120;
            ASSERT_TRUE(song.AddEventToPattern(pattern, step * 240, e));
        }
    }
    session->SendExpPackLoadAnalytics("Pack/Kits/Later.dvlgrp", 1, 0); // waiting, not due
    session->StartPlaying();
    OfflineRenderer renderer(session->m_audioControl);
    std::vector<tStereo16bit> out(441);
    const auto cycle = [&] {
        {
            dvtest::RealtimeScope renderThread;
            renderer.renderCycle(out.data(), 441);
        }
        session->RunLoop();
    };
    for (int i = 0; i < 300; ++i) cycle(); // 1.5 passes of the one-bar loop: every buffer has grown

    dvtest::resetRealtimeViolations();
    bool sounded = false;
    std::size_t renderLocks = 0;
    constexpr int kTicks = 300;
    for (int i = 0; i < kTicks; ++i) {
        const std::size_t before = dvtest::realtimeViolations().locks;
        {
            dvtest::RealtimeScope renderThread;
            renderer.renderCycle(out.data(), 441);
        }
        renderLocks += dvtest::realtimeViolations().locks - before;
        for (const tStereo16bit& frame : out) sounded = sounded || frame.left != 0;
        dvtest::RealtimeScope tick;
        session->RunLoop();
    }
    const dvtest::RealtimeCounts counts = dvtest::realtimeViolations();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(renderLocks, 0u) << "the render takes no lock";
    // The tick's main-thread locks, shared with sample loaders: the voice engine's command backlog each
    // tick, the sample pool at its purge once a second; a lock per note or voice would be far more.
    EXPECT_LE(counts.locks - renderLocks, static_cast<std::size_t>(kTicks + kTicks / 10));
    EXPECT_TRUE(sounded);
    EXPECT_GT(session->GetCurrMusicTime(), 2 * 16384); // the one-bar loop wrapped while measured
    session->StopPlaying();
}
