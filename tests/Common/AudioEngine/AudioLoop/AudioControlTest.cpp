#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "tests/Common/AudioEngine/AudioLoop/EngineFixture.h"

#include <gtest/gtest.h>

#include "tests/support/LogCapture.h"
#include "tests/support/RealtimeGuard.h"

#include <algorithm>
#include <thread>

using namespace enginetest;

namespace {

// A control with one pad (channel 0) playing a steady level, so the first non-silent output frame shows
// where a note was placed.
struct Rig
{
    AudioEngine engine{16};
    AudioControl control{engine};
    OfflineRenderer renderer{control};
    Sample dc = makeSample(200000, [](std::size_t) { return static_cast<std::int16_t>(1000); });
    std::vector<AudioEngine::tSampleData> zones{zoneOf(dc)};

    Rig()
    {
        for (int c : {0, 1, engine::kMetronomeChannel}) {
            engine.setChannelSample(c, &zones);
            engine.setChannelOneshot(c, false);
        }
    }

    std::vector<tStereo16bit> render(std::int64_t frames, int block)
    {
        std::vector<tStereo16bit> out;
        renderer.render(out, frames, block);
        return out;
    }

    std::vector<AudioControlUIEvent> events()
    {
        std::vector<AudioControlUIEvent> v;
        control.GetEventMessages(v);
        return v;
    }
};

AudioCntrlNoteOnParams note(MixMusicTime time, int channel = 0, int id = 7, MixMusicTime length = 0,
                            bool live = false)
{
    AudioCntrlNoteOnParams p;
    p.time = time;
    p.length = length;
    p.channel = channel;
    p.note = 60;
    p.velocity = 127;
    p.noteId = id;
    p.live = live;
    return p;
}

int firstSound(const std::vector<tStereo16bit>& out)
{
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i].left != 0 || out[i].right != 0) return static_cast<int>(i);
    return -1;
}

int countKind(const std::vector<AudioControlUIEvent>& v, int kind)
{
    int n = 0;
    for (const auto& e : v) n += e.kind == kind;
    return n;
}

} // namespace

TEST(AudioControlPlacement, NoteLandsAtTheFrameTheMapGives)
{
    // At 120 BPM one beat is 22,050 frames.
    struct Case
    {
        MixMusicTime time;
        int block;
        int expectedFrame;
    };
    for (auto c : {
             Case{0, 256, 0},         // first frame of a buffer
             Case{4096, 256, 22050},  // frame 34 of buffer 86
             Case{4096, 225, 22050},  // due exactly at a buffer's end: the next buffer's first frame
             Case{2048, 1024, 11025}, // frame 785 of buffer 10
             Case{1, 256, 5},         // 5.38 frames: frame 5 of the first buffer
             Case{4095, 256, 22044},  // 22,044.6 frames: frame 28 of buffer 86
             Case{4095, 5, 22044},    // the last frame of a buffer whose end time is truncated to 4,095
         }) {
        SCOPED_TRACE(c.time.Get());
        SCOPED_TRACE(c.block);
        Rig rig;
        rig.control.SetNoteOn(note(c.time));
        const auto out = rig.render(30000, c.block);
        EXPECT_EQ(firstSound(out), c.expectedFrame);
        const auto ev = rig.events();
        ASSERT_EQ(countKind(ev, engine::uievent::kNoteStarted), 1);
        EXPECT_EQ(ev[0].id, 7);
        EXPECT_EQ(ev[0].time, c.time);
    }
}

TEST(AudioControlPlacement, NoteOffByIdBeforePlacementSilencesTheNote)
{
    Rig rig;
    rig.control.SetNoteOn(note(8192, 0, 42));
    rig.render(1024, 256);
    rig.control.SetNoteOff(42u, 100);
    const auto out = rig.render(60000, 256);
    EXPECT_EQ(firstSound(out), -1);
    EXPECT_TRUE(rig.events().empty());
}

// A pad's press and release, as the sequencer sends them (live, no id, stamped with the render side's
// time), both reaching the render side before a block has placed the note: a quick tap, a controller's
// short hit, a block that came late. The note sounds and reports its start and its end, which is what
// a recording takes the note from.
TEST(AudioControlPlacement, PressAndReleaseInOneBlockStillSoundAndReport)
{
    struct Case
    {
        const char* what;
        MixMusicTime pressedAt, releasedAt;
        MixMusicTime expectedLength;
    };
    for (const Case c : {
             Case{"released at the press's time", 3000, 3000, 1},
             Case{"released later, before a block ran", 3000, 3100, 100},
             Case{"pressed and released at music time 0", 0, 0, 1},
         }) {
        SCOPED_TRACE(c.what);
        Rig rig;
        if (c.pressedAt > 0) rig.render(c.pressedAt.ConvertToSamPos(120.0f, 44100.0f), 1);
        rig.events();
        AudioCntrlNoteOnParams p = note(c.pressedAt, 0, -1, 0, true);
        rig.control.SetNoteOn(p);
        p.time = c.releasedAt;
        rig.control.SetNoteOff(p);
        const auto out = rig.render(4096, 256);
        EXPECT_EQ(firstSound(out), 0) << "the note sounds in the first block";
        const auto ev = rig.events();
        ASSERT_EQ(ev.size(), 2u);
        EXPECT_EQ(ev[0].kind, engine::uievent::kNoteStarted);
        EXPECT_EQ(ev[1].kind, engine::uievent::kNoteEnded);
        EXPECT_TRUE(ev[1].live);
        EXPECT_EQ(ev[1].time, c.pressedAt);
        EXPECT_EQ(ev[1].length, c.expectedLength);
        rig.render(4096, 256);
        EXPECT_EQ(rig.engine.getNumVoicesActive(-1), 0) << "the note ended";
    }
}

TEST(AudioControlPlacement, NoteWithLengthSendsOnAndOffAndStops)
{
    Rig rig;
    rig.control.SetNoteOn(note(0, 0, 3, 4096));
    rig.render(30000, 256);
    const auto ev = rig.events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].kind, engine::uievent::kNoteStarted);
    EXPECT_EQ(ev[1].kind, engine::uievent::kNoteEnded);
    EXPECT_EQ(ev[1].length, 4096);
    rig.render(4000, 256);
    EXPECT_EQ(rig.engine.getNumVoicesActive(-1), 0);
}

TEST(AudioControlMute, MutedChannelReportsButStaysSilentAndMutingCutsOnce)
{
    Rig rig;
    rig.control.MuteChannel(0, true);
    rig.control.SetNoteOn(note(0, 0, 1, 2048));
    auto out = rig.render(20000, 256);
    EXPECT_EQ(firstSound(out), -1);
    auto ev = rig.events();
    EXPECT_EQ(countKind(ev, engine::uievent::kNoteStarted), 1);
    EXPECT_EQ(countKind(ev, engine::uievent::kNoteEnded), 1);

    rig.control.MuteChannel(0, false);
    rig.control.SetNoteOn(note(rig.control.GetAbsoluteMusicTime() + 10, 0, 2));
    out = rig.render(2048, 256);
    EXPECT_NE(firstSound(out), -1);
    rig.control.MuteChannel(0, true);
    rig.render(4096, 256);
    EXPECT_EQ(rig.engine.getNumVoicesActive(-1), 0) << "muting a sounding note cuts it";
}

TEST(AudioControlErase, NoteInTheEraseListOnlyReportsErased)
{
    Rig rig;
    AudioCntrlNoteOnParams p = note(1000);
    rig.control.StartNoteErase(p);
    rig.control.SetNoteOn(p);
    const auto out = rig.render(8000, 256);
    EXPECT_EQ(firstSound(out), -1);
    const auto ev = rig.events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].kind, engine::uievent::kNoteErased);
    EXPECT_EQ(ev[0].id, 7);
    rig.control.EndNoteErase(p);
    rig.control.SetNoteOn(note(rig.control.GetAbsoluteMusicTime() + 1));
    EXPECT_NE(firstSound(rig.render(2048, 256)), -1);
}

TEST(AudioControlPool, OverflowLosesTheCommandAndIsReportedOnTheMainThread)
{
    Rig rig;
    for (int i = 0; i < engine::kLiveCommandPoolSize + 1; ++i)
        rig.control.SetNoteOn(note(1'000'000 + i, 0, i));
    rig.render(256, 256);
    EXPECT_EQ(rig.control.GetPoolOverflowCount(), 1u);
    EXPECT_EQ(dvtest::capturedLog([&] { rig.events(); }),
              std::vector<std::string>{" ** overflowed the pool of current MIDI commands"});
}

// A flood of notes past the pool's size is reported in one line with the number lost, not a line each.
TEST(AudioControlPool, AFloodOfOverflowsIsReportedOnceWithItsCount)
{
    Rig rig;
    constexpr int kExtra = 500;
    for (int i = 0; i < engine::kLiveCommandPoolSize + kExtra; ++i)
        rig.control.SetNoteOn(note(1'000'000 + i, 0, i % 100));
    rig.render(256, 256);
    ASSERT_EQ(rig.control.GetPoolOverflowCount(), static_cast<std::uint32_t>(kExtra));
    EXPECT_EQ(
        dvtest::capturedLog([&] {
            rig.events();
            rig.events();
        }),
        std::vector<std::string>{" ** overflowed the pool of current MIDI commands (500 commands lost)"});
}

TEST(AudioControlRelease, ReleaseAllKeepsPendingMetronomeNotes)
{
    Rig rig;
    rig.control.SetNoteOn(note(8000, 0, 1));
    rig.control.SetNoteOn(note(8000, engine::kMetronomeChannel, 2));
    rig.control.ReleaseAllNotes(-1, -1);
    rig.render(60000, 512);
    const auto ev = rig.events();
    ASSERT_EQ(countKind(ev, engine::uievent::kNoteStarted), 1);
    EXPECT_EQ(ev[0].channel, engine::kMetronomeChannel);
}

TEST(AudioControlTempo, TempoChangeKeepsMusicTimeContinuous)
{
    Rig rig;
    rig.render(10000, 500);
    const MixMusicTime before = rig.control.GetAbsoluteMusicTime();
    const MixSamplePos p = rig.control.GetCurrentFramePosition();
    EXPECT_EQ(before, MixSamplePos(p).ConvertToMusicTime(120.0f, 44100.0f));
    rig.control.SetBPM(60.0f, false);
    rig.render(500, 500);
    const MixMusicTime after = rig.control.GetAbsoluteMusicTime();
    // The new tempo bends the slope at frame p without a jump.
    EXPECT_NEAR(static_cast<double>(after - before),
                static_cast<double>(MixSamplePos(500).ConvertToMusicTime(60.0f, 44100.0f)), 1.0);
}

TEST(AudioControlRepeat, SecondPressKeepsRepeatRunningUntilLastRelease)
{
    Rig rig;
    AudioCntrlNoteOnParams p = note(0, 1, 9, 1024); // a hit every sixteenth
    rig.control.StartNoteRepeat(p);
    rig.control.StartNoteRepeat(p);
    rig.render(20000, 256);
    EXPECT_TRUE(rig.control.IsRepeatRunning());
    rig.control.EndNoteRepeat(p);
    rig.render(20000, 256);
    EXPECT_TRUE(rig.control.IsRepeatRunning());
    const int hits = countKind(rig.events(), engine::uievent::kNoteStarted);
    EXPECT_GE(hits, 6);
    rig.control.EndNoteRepeat(p);
    rig.render(20000, 256);
    EXPECT_FALSE(rig.control.IsRepeatRunning());
    const auto ev = rig.events();
    EXPECT_LE(countKind(ev, engine::uievent::kNoteStarted), 1)
        << "the last release ends after the current hit";
    rig.render(5000, 256);
    EXPECT_TRUE(rig.events().empty());
}

TEST(AudioControlRepeat, HitsNearABeatSnapOntoIt)
{
    Rig rig;
    // An interval of 2,040 drifts by 8 units per half beat: the hit due at 4,080 lies within 0.004 beat
    // (16.4 units) of beat 1 and snaps to 4,096.
    AudioCntrlNoteOnParams p = note(0, 1, 9, 2040);
    rig.control.StartNoteRepeat(p);
    rig.render(60000, 256);
    std::vector<MixMusicTime> times;
    for (const auto& e : rig.events())
        if (e.kind == engine::uievent::kNoteStarted) times.push_back(e.time);
    ASSERT_GE(times.size(), 3u);
    EXPECT_EQ(times[0], 0);
    EXPECT_EQ(times[1], 2040);
    EXPECT_EQ(times[2], 4096);
}

TEST(AudioControlMixdown, HandOverSilencesTheDeviceAndReportsCompletion)
{
    Rig rig;
    rig.control.SetNoteOn(note(0));
    rig.control.BeginExporting("/tmp/mix.wav", 44100);
    auto out = rig.render(1024, 256);
    EXPECT_EQ(firstSound(out), -1) << "the device output is silent while the mixdown owns the render path";
    ASSERT_TRUE(rig.control.IsMixdownHandedOver());
    std::string path;
    MixSamplePos length = 0;
    rig.control.GetExportRequest(path, length);
    EXPECT_EQ(path, "/tmp/mix.wav");
    EXPECT_EQ(length, 44100);

    // The mixdown thread drains the ring and pulls blocks; the render callback keeps away.
    std::vector<short> block(2 * 256);
    bool sounded = false;
    rig.control.MarkSubmitRangeEnd(1 << 20);
    std::thread puller([&] {
        for (int i = 0; i < 8; ++i) {
            if (!rig.control.IsReadyForPull(256)) continue;
            rig.control.PullRenderSamples(block.data(), 256);
            for (short v : block) sounded = sounded || v != 0;
        }
    });
    puller.join();
    EXPECT_TRUE(sounded);
    rig.control.MixdownFinished();
    rig.render(256, 256);
    EXPECT_FALSE(rig.control.IsMixdownHandedOver());
    EXPECT_EQ(countKind(rig.events(), engine::uievent::kRenderComplete), 1);
    EXPECT_EQ(rig.engine.getNumVoicesActive(-1), 0) << "the engine is silenced after a mixdown";
}

TEST(AudioControlLink, FollowsALocalSessionTimelineWithoutAllocating)
{
    // The session is never enabled: its timeline is local to this process.
    ABLLinkRef link = ABLLinkNew(120.0, 4.0);
    {
        Rig rig;
        rig.control.SetAbletonLinkRef(link);
        rig.control.SetNextMusicStartTime(-16384); // one bar of count-in
        std::vector<tStereo16bit> out(256);
        rig.renderer.renderCycle(out.data(), 256); // first contact outside the guard
        auto ev = rig.events();
        ASSERT_EQ(countKind(ev, engine::uievent::kBeatReset), 1);
        EXPECT_NEAR(static_cast<double>(rig.control.GetAbsoluteMusicTime()),
                    -16384.0 + 256 * 4096.0 / 22050.0, 2.0);

        dvtest::resetRealtimeViolations();
        for (int i = 0; i < 172; ++i) { // about one second
            dvtest::RealtimeScope scope;
            rig.renderer.renderCycle(out.data(), 256);
        }
        EXPECT_EQ(dvtest::realtimeViolations().total(), 0u);
        // Two beats later at 120 BPM, give or take the rounding of each buffer's start.
        EXPECT_NEAR(static_cast<double>(rig.control.GetAbsoluteMusicTime()),
                    -16384.0 + 173 * 256 * 4096.0 / 22050.0, 64.0);
        rig.control.SetAbletonLinkRef(nullptr);
    }
    ABLLinkDelete(link);
}

TEST(AudioControlRepeat, ReleaseOfEveryChannelEndsAllRepeats)
{
    Rig rig;
    rig.control.StartNoteRepeat(note(0, 0, 1, 1024));
    rig.control.StartNoteRepeat(note(0, 1, 2, 1024));
    rig.render(10000, 256);
    EXPECT_TRUE(rig.control.IsRepeatRunning());
    AudioCntrlNoteOnParams all = note(0, -1);
    rig.control.EndNoteRepeat(all);
    rig.render(20000, 256);
    EXPECT_FALSE(rig.control.IsRepeatRunning());
}

TEST(AudioControlMute, MutedGroupKeepsVoicesRunningSilently)
{
    Rig rig;
    rig.control.MuteGroup(0, true);
    rig.control.SetNoteOn(note(0));
    auto out = rig.render(2048, 256);
    EXPECT_EQ(firstSound(out), -1);
    EXPECT_EQ(rig.engine.getNumVoicesActive(-1), 1);
    rig.control.MuteGroup(0, false);
    out = rig.render(256, 256);
    EXPECT_EQ(firstSound(out), 0);
}

TEST(AudioControlMonitor, MonitoredInputTakesTheGroupAudioChannelGains)
{
    Rig rig;
    rig.engine.setMonitorGroup(2);
    rig.engine.setMonitor(true);
    std::vector<tStereo16bit> input(256, tStereo16bit{3000, 3000});
    rig.renderer.setInput(input.data());
    auto out = rig.render(4096, 256);
    EXPECT_GT(out[4000].left, 0);
    EXPECT_EQ(out[4000].left, out[4000].right) << "centre pan";
    rig.engine.setMonitor(false);
    out = rig.render(256, 256);
    EXPECT_EQ(firstSound(out), -1);
}

TEST(AudioControlMixdown, EachBlockTakesUpThePlanOnlyAsFarAsItNeeds)
{
    // Three planned windows wait in the ring before the first block is pulled, as when the main thread
    // has run ahead. The second ends the first window's held note. Taken up before the note has started,
    // that end would drop the note; taken up when the blocks reach it, it ends the note at its time. What
    // the mixdown renders must not depend on how far ahead the plan was.
    Rig rig;
    rig.control.BeginExporting("/tmp/mix.wav", 44100);
    std::vector<tStereo16bit> device(256);
    rig.renderer.renderCycle(device.data(), 256);
    ASSERT_TRUE(rig.control.IsMixdownHandedOver());
    rig.control.StopPlayback();
    rig.control.SetNextMusicStartTime(0);
    rig.control.SetNoteOn(note(0, 0, 7)); // held: no length
    rig.control.MarkSubmitRangeEnd(4096); // a beat: 22,050 frames at 120 BPM
    rig.control.StartPlayback();
    rig.control.SetNoteOff(7, 8192); // the end, two beats in: frame 44,100, in block 172
    rig.control.MarkSubmitRangeEnd(8192);
    rig.control.MarkSubmitRangeEnd(12288);

    std::vector<short> block(2 * 256);
    std::vector<bool> sounding;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(rig.control.IsReadyForPull(256)) << "block " << i;
        rig.control.PullRenderSamples(block.data(), 256);
        sounding.push_back(std::any_of(block.begin(), block.end(), [](short v) { return v != 0; }));
    }
    EXPECT_TRUE(sounding[0]) << "the held note starts with the first block";
    EXPECT_TRUE(sounding[171]) << "and is held up to its end";
    EXPECT_FALSE(sounding[199]) << "the second window's note-off ended it";
    int more = 0;
    while (more < 100 && rig.control.IsReadyForPull(256)) {
        rig.control.PullRenderSamples(block.data(), 256);
        ++more;
    }
    EXPECT_EQ(200 + more, 258) << "blocks up to the third window's end (frame 66,150), and not one more";
    rig.control.MixdownFinished();
    rig.render(256, 256);
}

TEST(AudioControlMixdown, DeviceInputStaysOutOfTheMixdown)
{
    // Monitoring is on and the device keeps delivering input while the mixdown thread renders: that
    // input must not reach the engine the mixdown thread owns.
    Rig rig;
    rig.engine.setMonitorGroup(0);
    rig.engine.setMonitor(true);
    std::vector<tStereo16bit> input(256, tStereo16bit{3000, 3000});
    rig.renderer.setInput(input.data());
    rig.control.BeginExporting("/tmp/mix.wav", 44100);
    rig.control.MarkSubmitRangeEnd(1 << 20);
    std::vector<tStereo16bit> device(256);
    rig.renderer.renderCycle(device.data(), 256);
    ASSERT_TRUE(rig.control.IsMixdownHandedOver());

    std::vector<short> block(2 * 256);
    bool sounded = false;
    for (int i = 0; i < 8; ++i) {
        rig.renderer.renderCycle(device.data(), 256); // the device's cycle, with its input
        ASSERT_TRUE(rig.control.IsReadyForPull(256));
        rig.control.PullRenderSamples(block.data(), 256);
        for (short v : block) sounded = sounded || v != 0;
    }
    EXPECT_FALSE(sounded);
    rig.control.MixdownFinished();
    rig.render(256, 256);
}

TEST(AudioControlRepeat, PressBeyondTheRepeatListIsLostRatherThanStuck)
{
    Rig rig;
    // One more repeat than the list holds, each on its own channel and note.
    for (int i = 0; i <= engine::kRepeatListCapacity; ++i) {
        AudioCntrlNoteOnParams p = note(0, i % 72, i + 1, 1024);
        p.note = 30 + i;
        rig.control.StartNoteRepeat(p);
    }
    rig.render(2048, 256);
    std::vector<int> ids;
    for (const auto& e : rig.events())
        if (e.kind == engine::uievent::kNoteStarted) ids.push_back(e.id);
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(engine::kRepeatListCapacity));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), engine::kRepeatListCapacity + 1), 0);
    // Releasing every press ends every repeat that started.
    for (int i = 0; i <= engine::kRepeatListCapacity; ++i) {
        AudioCntrlNoteOnParams p = note(0, i % 72, i + 1, 1024);
        p.note = 30 + i;
        rig.control.EndNoteRepeat(p);
    }
    rig.render(20000, 256);
    EXPECT_FALSE(rig.control.IsRepeatRunning());
}

namespace {

// Plays `batches` rounds of `perBatch` notes of 16 music-time units each, every `liveEvery`-th of them live
// (played, the others planned), without the main thread looking at the reports; the rendering is checked
// for allocations, locks and I/O. Then the main thread takes the reports, a block between looks.
std::vector<AudioControlUIEvent> playWithoutLooking(Rig& rig, int batches, int perBatch, int liveEvery,
                                                    int& liveNotes)
{
    std::vector<tStereo16bit> out(256);
    liveNotes = 0;
    int id = 0;
    dvtest::resetRealtimeViolations();
    for (int b = 0; b < batches; ++b) {
        const MixMusicTime start = rig.control.GetAbsoluteMusicTime() + 64;
        for (int i = 0; i < perBatch; ++i, ++id) {
            const bool live = id % liveEvery == 0;
            liveNotes += live;
            rig.control.SetNoteOn(note(start + i * 8, live ? 1 : 0, id, 16, live));
        }
        // Each round's notes (at most 256, 8 units apart) all end within 48 blocks.
        for (int k = 0; k < 48; ++k) {
            dvtest::RealtimeScope scope;
            rig.renderer.renderCycle(out.data(), 256);
        }
    }
    EXPECT_EQ(dvtest::realtimeViolations().total(), 0u);
    std::vector<AudioControlUIEvent> all;
    for (int k = 0; k < 20; ++k) {
        rig.control.GetEventMessages(all);
        rig.renderer.renderCycle(out.data(), 256);
    }
    rig.control.GetEventMessages(all);
    return all;
}

std::vector<AudioControlUIEvent> liveEnds(const std::vector<AudioControlUIEvent>& v)
{
    std::vector<AudioControlUIEvent> ends;
    for (const auto& e : v)
        if (e.kind == engine::uievent::kNoteEnded && e.live) ends.push_back(e);
    return ends;
}

// The note ids of the reports, in the order they came.
std::vector<int> idsOf(const std::vector<AudioControlUIEvent>& v)
{
    std::vector<int> ids;
    for (const auto& e : v) ids.push_back(e.id);
    return ids;
}

// The played notes' ends as a main thread that keeps up sees them: it looks after every block.
std::vector<int> endsSeenByALookingMainThread(int batches, int perBatch, int liveEvery)
{
    Rig rig;
    std::vector<tStereo16bit> out(256);
    std::vector<AudioControlUIEvent> all;
    int id = 0;
    for (int b = 0; b < batches; ++b) {
        const MixMusicTime start = rig.control.GetAbsoluteMusicTime() + 64;
        for (int i = 0; i < perBatch; ++i, ++id)
            rig.control.SetNoteOn(
                note(start + i * 8, id % liveEvery == 0 ? 1 : 0, id, 16, id % liveEvery == 0));
        for (int k = 0; k < 48; ++k) {
            rig.renderer.renderCycle(out.data(), 256);
            rig.control.GetEventMessages(all);
        }
    }
    return idsOf(liveEnds(all));
}

} // namespace

// Far more reports than the event ring holds, while the main thread is busy elsewhere: the reports that
// only light pads give way, and the end of every played note, which a recording takes it from, arrives,
// in the order the notes were played. Nothing is said about lights that stayed as they were.
TEST(AudioControlReports, NoPlayedNoteIsLostWhileTheMainThreadIsBusy)
{
    Rig rig;
    int live = 0;
    std::vector<AudioControlUIEvent> reports;
    const auto log = dvtest::capturedLog([&] { reports = playWithoutLooking(rig, 30, 100, 50, live); });
    ASSERT_EQ(live, 60);
    EXPECT_EQ(idsOf(liveEnds(reports)), endsSeenByALookingMainThread(30, 100, 50));
    EXPECT_GT(reports.size(), static_cast<std::size_t>(engine::kMixQueueCapacity));
    EXPECT_LT(reports.size(), 2u * 3000u) << "pad lights gave way";
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(rig.control.GetPoolOverflowCount(), 0u);
}

// Only when played notes alone outnumber the ring and the backlog are any lost: then the main thread says
// how many, and those that arrive keep their order.
TEST(AudioControlReports, PlayedNotesPastTheBacklogAreCountedAndTold)
{
    Rig rig;
    int live = 0;
    std::vector<AudioControlUIEvent> reports;
    const auto log = dvtest::capturedLog([&] { reports = playWithoutLooking(rig, 30, 200, 1, live); });
    ASSERT_EQ(live, 6000);
    const auto ends = idsOf(liveEnds(reports));
    EXPECT_GE(ends.size(), static_cast<std::size_t>(engine::kEventBacklogCapacity / 2));
    EXPECT_LT(ends.size(), 6000u);
    const auto all = endsSeenByALookingMainThread(30, 200, 1);
    ASSERT_EQ(all.size(), 6000u);
    // Those that arrive are the looking main thread's, in its order, with some left out.
    std::size_t at = 0;
    for (int id : all)
        if (at < ends.size() && ends[at] == id) ++at;
    EXPECT_EQ(at, ends.size()) << "those that arrive keep their order";
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0],
              " ** the audio thread's reports overflowed (" + std::to_string(6000 - ends.size()) + " lost)");
}
