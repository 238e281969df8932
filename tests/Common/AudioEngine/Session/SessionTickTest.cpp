#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/Sequencer/Sequencer.h"
#include "Common/AudioIO/StreamEngine.h"
#include "Common/Consts/ConstStrings.h"
#include "tests/Common/AudioEngine/Sequencer/SequencerRig.h"
#include "tests/Common/AudioEngine/Session/SessionFixture.h"
#include "tests/support/RealtimeGuard.h"
#include "tests/support/ToneWav.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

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

// A song whose second group plays a recorded take, read from its WAV file by the stream engine: the render
// pulls the take from the disk buffers without allocating or locking, and it sounds where its region
// plays and nowhere else.
TEST_F(SessionTickTest, ARecordedAudioRegionSoundsWhereItPlaysAndTheRenderNeitherAllocatesNorLocks)
{
    constexpr int kGroup = 1;
    const std::string take = "User Library/Audio Tracks/guard-take.wav";
    const std::filesystem::path file =
        std::filesystem::path(ConstStrings::sharedString().userContentPath()) / take;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << dvtest::toneWavBytes(44100, 2, 4 * 44100);

    ProjectData& song = session->GetProjectData();
    song.SetGroupMode(kGroup, eGroupDataModeRecorder);
    GroupStreamZone zone;
    zone.m_filePath = take;
    ASSERT_TRUE(song.SetGroupZones(kGroup, {zone}));
    session->GetSequencer()->SetZonesFromProject(song); // as loading a project does: opens and primes
    session->RefreshChannelSetup();
    // The stream engine's own thread loads the primed blocks, which cover more than the region plays; once
    // they are in, what the render hears does not depend on how fast that thread runs.
    std::uint32_t stream = 0;
    MixSamplePos offset;
    ASSERT_TRUE(
        session->GetSequencer()->GetZonePlayer(kGroup).GetStreamIDAndOffsetForNoteNum(0, stream, offset));
    std::vector<float> left(22050), right(22050);
    bool loaded = false;
    for (int i = 0; i < 2000 && !loaded; ++i) {
        loaded = g_streamEngine.PullSamples(stream, 0, 22050, left.data(), right.data());
        if (!loaded) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(loaded) << "the stream engine did not load the take's first blocks within 10 s";

    // The one-bar pattern plays the take on its third beat only.
    constexpr std::int64_t kBeat = 4096, kBar = 4 * kBeat, kRegionStart = 2 * kBeat, kRegionEnd = 3 * kBeat;
    const SelectedPattern pattern(kGroup, 0);
    song.SetPatternLength(pattern, 1);
    PatternEvent region(true);
    region.m_nChannel = kGroup * 18 + 17;
    region.m_nNote = 0;
    region.m_nVelocity = 100;
    region.m_tStart = kRegionStart;
    region.m_tLength = kRegionEnd - kRegionStart;
    region.m_nLengthTicks = 960;
    ASSERT_TRUE(song.AddEventToPattern(pattern, 2 * 960, region));

    session->StartPlaying();
    OfflineRenderer renderer(session->m_audioControl);
    constexpr int kFrames = 441;
    std::vector<tStereo16bit> out(kFrames);
    // A bar at 120 bpm is 88,200 frames: 200 cycles. The first pass grows every buffer; the second is
    // measured.
    constexpr int kCyclesPerBar = 200;
    struct Cycle
    {
        std::int64_t from; // music time within the bar where the cycle starts
        int peak;
    };
    std::vector<Cycle> heard;
    heard.reserve(kCyclesPerBar + 2);
    std::size_t renderAllocations = 0, renderLocks = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) dvtest::resetRealtimeViolations();
        for (int i = 0; i < kCyclesPerBar; ++i) {
            const std::int64_t from = session->m_audioControl.GetAbsoluteMusicTime().Get();
            const dvtest::RealtimeCounts before = dvtest::realtimeViolations();
            {
                dvtest::RealtimeScope renderThread;
                renderer.renderCycle(out.data(), kFrames);
            }
            const dvtest::RealtimeCounts after = dvtest::realtimeViolations();
            renderAllocations += after.allocations + after.frees - before.allocations - before.frees;
            renderLocks += after.locks - before.locks;
            int peak = 0;
            for (const tStereo16bit& frame : out)
                peak = std::max({peak, std::abs(frame.left), std::abs(frame.right)});
            if (pass == 1) heard.push_back({from % kBar, peak});
            session->RunLoop();
        }
        if (pass == 0) renderAllocations = renderLocks = 0;
    }
    session->StopPlaying();

    EXPECT_EQ(renderAllocations, 0u) << "the render allocates nothing while it streams the take";
    EXPECT_EQ(renderLocks, 0u) << "the render takes no lock while it streams the take";
    const std::int64_t cycleTime = kBeat * kFrames / 22050 + 1;
    int inside = 0;
    for (const Cycle& c : heard) {
        SCOPED_TRACE(c.from);
        if (c.from >= kRegionStart && c.from + cycleTime <= kRegionEnd) {
            ++inside;
            EXPECT_GT(c.peak, 1000) << "the take sounds while its region plays";
        } else if (c.from + cycleTime <= kRegionStart || c.from >= kRegionEnd) {
            EXPECT_EQ(c.peak, 0) << "nothing sounds outside the region";
        }
    }
    EXPECT_GE(inside, 45) << "the measured pass covered the region";
}
