#include "Common/AudioEngine/Sequencer/SequencerTime.h"
#include "tests/Common/AudioEngine/Sequencer/SequencerRig.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace seqtest;

namespace {

// Onsets whose music time lies in [from, to).
std::vector<Onset> between(const std::vector<Onset>& all, MixMusicTime from, MixMusicTime to)
{
    std::vector<Onset> v;
    for (const Onset& o : all)
        if (o.time >= from && o.time < to) v.push_back(o);
    return v;
}

void expectNear(MixMusicTime got, MixMusicTime want)
{
    EXPECT_LE(std::llabs(got - want), 1) << "got " << got << ", want " << want;
}

} // namespace

TEST(SequencerPlanning, LookAheadWindowAndOneDeeperPass)
{
    Rig r;
    r.ticking = false;
    // At 120 BPM 0.4 s is 3,276 units; a pass at now = 0 plans [0, 3,276).
    EXPECT_EQ(Sequencer::ConvertTimeToBeats(120.0f, 0.4f), 3276);
    EXPECT_EQ(Sequencer::ConvertTimeToBeats(0.0f, 0.4f), 0);
    r.seq.ProcessSequencer(r.project, 0, false);
    EXPECT_EQ(r.seq.GetSubmittedTo(), 3276);
    // Not due again until the plan falls below now + look-ahead.
    r.seq.ProcessSequencer(r.project, 0, false);
    EXPECT_EQ(r.seq.GetSubmittedTo(), 3276);
    r.step();
    // A look-ahead of 0.8 s set for one pass plans one 0.8 s block; the next pass is back to 0.4 s.
    r.seq.m_fLookAhead = 0.8f;
    r.seq.ProcessSequencer(r.project, 0, false);
    EXPECT_EQ(r.seq.GetSubmittedTo(), 3276 + 6553);
    EXPECT_FLOAT_EQ(r.seq.m_fLookAhead, 0.4f);
}

TEST(SequencerPlayback, CountInClicksThenTheMetronome)
{
    for (bool metronome : {false, true}) {
        SCOPED_TRACE(metronome);
        Rig r;
        r.info.getMetronome().setMetronome(metronome);
        // Recording from stop without Link: a bar of count-in, clicked whether the metronome is on or not.
        ASSERT_TRUE(r.seq.startRecording(r.project, false));
        EXPECT_EQ(r.seq.m_nTransportState, Sequencer::kRecordingFromStop);
        r.run(0.5);
        EXPECT_TRUE(r.seq.getIsCountIn());
        EXPECT_EQ(r.count(seqmsg::kCountInOver), 0);
        r.runUntil(4096 + 2048);
        EXPECT_FALSE(r.seq.getIsCountIn());
        EXPECT_EQ(r.count(seqmsg::kCountInOver), 1);

        const auto clicks = r.onsets();
        const auto countIn = between(clicks, -16384 - 2, 0);
        ASSERT_EQ(countIn.size(), 4u);
        for (int i = 0; i < 4; ++i) expectNear(countIn[static_cast<std::size_t>(i)].time, -16384 + 4096 * i);
        // Note 72 opens the bar (the louder zone), note 60 clicks the other beats.
        EXPECT_GT(countIn[0].level, 2 * countIn[1].level);
        EXPECT_EQ(countIn[1].level, countIn[2].level);
        EXPECT_EQ(countIn[1].level, countIn[3].level);
        std::vector<SeqMessage> want = {
            {3, 72, 72, 80, false}, {3, 72, 60, 80, false}, {3, 72, 60, 80, false}, {3, 72, 60, 80, false}};
        if (metronome) want.push_back({3, 72, 72, 80, false});
        const auto reported = r.takeMessages(seqmsg::kPreviewNoteStarted);
        EXPECT_EQ(
            std::vector<SeqMessage>(reported.begin(), reported.begin() + static_cast<long>(want.size())),
            want);

        const auto music = between(clicks, -2, 8192);
        if (metronome) {
            ASSERT_EQ(music.size(), 2u);
            expectNear(music[0].time, 0);
            expectNear(music[1].time, 4096);
            EXPECT_EQ(music[0].level, countIn[0].level);
        } else {
            EXPECT_TRUE(music.empty());
        }
    }
}

TEST(SequencerPlayback, ClicksOnlyWhilePlayingWithTheMetronomeOn)
{
    struct Case
    {
        bool metronome;
        bool play;
        int clicks; // in the first 1.5 s (three beats)
    };
    for (auto c : std::to_array<Case>({{false, true, 0}, {true, false, 0}, {true, true, 3}})) {
        SCOPED_TRACE(testing::Message() << c.metronome << c.play);
        Rig r;
        r.info.getMetronome().setMetronome(c.metronome);
        if (c.play) r.seq.startPlaying(r.project, false, false);
        r.run(1.45);
        EXPECT_EQ(static_cast<int>(r.onsets().size()), c.clicks);
        EXPECT_EQ(r.count(seqmsg::kTransport), c.play ? 1 : 0);
    }
}

TEST(SequencerPlayback, LoopPassMovesTheSceneStartAndReportsRecordedNotes)
{
    Rig r;
    const SelectedPattern pattern(0, 0);
    r.addNote(0, 0);
    r.project.SetPatternLength(pattern, 2);
    r.seq.startPlaying(r.project, false, false);
    r.runUntil(20000);
    // Punch in and play one note in the first pass.
    ASSERT_TRUE(r.seq.startRecording(r.project, false));
    EXPECT_EQ(r.seq.m_nTransportState, Sequencer::kRecordingPunchIn);
    AudioCntrlNoteOnParams played;
    played.time = r.seq.GetCurrMusicTime() + 1000;
    played.length = 512;
    played.channel = 1;
    played.note = 60;
    played.velocity = 90;
    played.live = true;
    r.control.SetNoteOn(played);

    // The plan crosses the loop end before the audio does: the next pass of the scene starts at 32,768.
    r.runUntil(32768 - 6600);
    EXPECT_EQ(r.seq.m_playingScene.m_tStartTime, 0);
    r.runUntil(32768 - 100);
    EXPECT_EQ(r.seq.m_playingScene.m_tStartTime, 32768);
    EXPECT_EQ(r.seq.m_selectedScene.m_tStartTime, 0);
    EXPECT_EQ(r.count(seqmsg::kLoopPassNotes), 0);
    r.runUntil(32768 + 500);
    EXPECT_EQ(r.seq.m_selectedScene.m_tStartTime, 32768);
    EXPECT_EQ(r.count(seqmsg::kSceneChanged), 0); // same scene
    EXPECT_EQ(r.count(seqmsg::kLoopPassNotes), 1);
    EXPECT_TRUE(r.seq.WereNewNotesRecorded());

    // The pattern's note sounds at the start of both passes; the recorded note plays in the second.
    const auto all = r.onsets();
    const auto second = between(all, 32768 - 2, 32768 + 400);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].level, between(all, -2, 400).at(0).level);
    r.runUntil(played.time + 32768 + 200);
    EXPECT_EQ(between(r.onsets(), played.time + 32768 - 2, played.time + 32768 + 2).size(), 1u);
}

namespace {

// Two one-bar scenes: A plays pad 0 and B pad 1, both at the start of their bar; A's pattern may last
// longer.
struct TwoScenes
{
    Rig r;
    int a, b;
    explicit TwoScenes(int barsOfA)
    {
        r.addNote(0, 0);
        r.project.SetPatternLength(SelectedPattern(0, 0), barsOfA);
        r.project.SetGroupPatternExists(SelectedPattern(0, 1), true);
        r.addNote(1, 0, 1024, 100, SelectedPattern(0, 1));
        r.project.SetPatternLength(SelectedPattern(0, 1), 1);
        SceneItem item;
        item.m_aPatterns = {1, 0, 0, 0};
        r.project.GetSceneList().AddSceneAtEnd(item);
        a = r.project.GetSceneList().GetSceneIDForPos(0);
        b = r.project.GetSceneList().GetSceneIDForPos(1);
    }
    int levelOfPad(int pad) const { return between(r.onsets(), pad == 0 ? -2 : 0, 400).at(0).level; }
};

} // namespace

TEST(SequencerScenes, SwitchAtTheSceneEndOrTheNextBarLine)
{
    struct Case
    {
        SeqPlayMode mode;
        int barsOfA;
        bool nextBar; // queue B for the next bar line, else put it on deck
        MixMusicTime switchAt;
    };
    for (auto c : std::to_array<Case>({{SeqPlayModeSceneList, 1, false, 16384},
                                       {SeqPlayModeSceneList, 2, false, 32768},
                                       {SeqPlayModeQueued, 2, true, 16384}})) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.barsOfA << " " << c.nextBar);
        TwoScenes s(c.barsOfA);
        Rig& r = s.r;
        r.seq.m_ePlayMode = c.mode;
        r.seq.startPlaying(r.project, false, false);
        r.run(0.2);
        if (c.nextBar)
            r.seq.setNextBarScene(s.b);
        else
            r.seq.setOnDeckScene(s.b);
        EXPECT_TRUE(r.seq.IsSceneWaiting() || !c.nextBar);
        r.runUntil(c.switchAt - 100);
        EXPECT_EQ(r.count(seqmsg::kSceneChanged), 0);
        EXPECT_EQ(r.seq.m_selectedScene.m_nSceneID, s.a);
        r.runUntil(c.switchAt + 300);
        EXPECT_EQ(r.count(seqmsg::kSceneChanged), 1);
        EXPECT_EQ(r.seq.m_selectedScene, SeqSelectedScene(s.b, c.switchAt));

        // B's pad sounds exactly at the switch, and A's last pass ended before it.
        const auto at = between(r.onsets(), c.switchAt - 2, c.switchAt + 200);
        ASSERT_EQ(at.size(), 1u);
        expectNear(at[0].time, c.switchAt);
        EXPECT_NE(at[0].level, between(r.onsets(), -2, 200).at(0).level);
    }
}

TEST(SequencerScenes, SceneListEndsWhenNothingFollows)
{
    TwoScenes s(1);
    Rig& r = s.r;
    r.seq.m_ePlayMode = SeqPlayModeSceneList;
    r.seq.startPlaying(r.project, false, false);
    r.runUntil(16384 + 4096);
    // The switch to nothing: no scene plays and nothing more sounds.
    EXPECT_EQ(r.seq.m_playingScene.m_nSceneID, -1);
    const std::size_t before = r.onsets().size();
    r.run(1.0);
    EXPECT_EQ(r.onsets().size(), before);
}

TEST(SequencerPlayback, StalledMainLoopRunsDryAndCatchesUp)
{
    Rig r;
    for (int beat = 0; beat < 4; ++beat) r.addNote(0, beat * 4096, 1024);
    r.project.SetPatternLength(SelectedPattern(0, 0), 1);
    r.seq.startPlaying(r.project, false, false);
    EXPECT_TRUE(dvtest::capturedLog([&] { r.run(1.0); }).empty());

    // The main loop stalls for 1.2 s (longer than the look-ahead) while the audio keeps running.
    r.ticking = false;
    r.run(1.2);
    r.ticking = true;
    {
        dvtest::LogCapture log;
        r.run(0.1);
        EXPECT_TRUE(log.contains(" ** sequencer ran dry"));
    }
    // Each pass plans one full block, so the plan is ahead again within a few ticks and stays ahead.
    EXPECT_GE(r.seq.GetSubmittedTo(), r.seq.GetCurrMusicTime());
    EXPECT_TRUE(dvtest::capturedLog([&] { r.run(1.0); }).empty());

    // After the catch-up every beat sounds on time again.
    const MixMusicTime now = r.seq.GetCurrMusicTime();
    const auto late = between(r.onsets(), now - 8192 - 2, now);
    ASSERT_EQ(late.size(), 2u);
    for (const Onset& o : late) expectNear(o.time, seqtime::floorTo(o.time + 2, 4096));
}

TEST(SequencerPlayback, RefreshedGroupIsNotSentTwice)
{
    Rig r;
    r.addNote(0, 0);
    r.addNote(1, 2048, 512, 100, SelectedPattern(1, 0));
    r.project.SetPatternLength(SelectedPattern(0, 0), 1);
    r.project.SetPatternLength(SelectedPattern(1, 0), 1);
    r.seq.startPlaying(r.project, false, false);
    r.run(0.1);
    // Group 0 is re-planned from 1,024 on; group 1's note at 2,048 is already planned and not sent again.
    r.seq.refreshGroupPattern(r.project, 0, 1024);
    EXPECT_EQ(r.seq.GetSubmittedTo(), 1024);
    EXPECT_EQ(r.seq.GetGroupSubmittedTo(0), 1024);
    EXPECT_GT(r.seq.GetGroupSubmittedTo(1), 2048);
    r.runUntil(4096);
    const auto second = between(r.onsets(), 2048 - 2, 2048 + 200);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(r.count(seqmsg::kGroupNoteStarted), 2);
}

TEST(SequencerPlayback, StopEndsEveryVoiceAndReportsTheTransport)
{
    Rig r;
    r.addNote(0, 0, 16384);
    r.project.SetPatternLength(SelectedPattern(0, 0), 1);
    r.seq.startPlaying(r.project, false, false);
    r.run(0.5);
    ASSERT_NE(r.out.back().left, 0);
    r.seq.stopPlaying(r.project);
    r.run(0.05);
    EXPECT_EQ(r.out.back().left, 0);
    EXPECT_EQ(r.takeMessages(seqmsg::kTransport),
              (std::vector<SeqMessage>{{7, 0, 0, 0, true}, {7, 0, 0, 0, false}}));
    EXPECT_EQ(dvtest::realtimeViolations().total(), 0u);
}

TEST(SequencerMixdown, SongMixdownPlaysTheScenesInTurnAndReportsItsEnd)
{
    TwoScenes s(1);
    Rig& r = s.r;
    const std::string path = std::string(std::getenv("DRUMVALE_ROOT")) + "/mixdown.wav";
    r.seq.BeginExporting(r.project, path, false);
    EXPECT_EQ(r.seq.m_ePlayMode, SeqPlayModeMixdownSong);
    EXPECT_EQ(r.seq.m_playingScene, SeqSelectedScene(s.a, 0));
    EXPECT_EQ(r.seq.GetOnDeckScene().m_nSceneID, s.b);
    r.step(); // the render thread hands the engine over
    ASSERT_TRUE(r.control.IsMixdownHandedOver());
    std::string requested;
    MixSamplePos total = 0;
    r.control.GetExportRequest(requested, total);
    EXPECT_EQ(requested, path);
    EXPECT_EQ(total, 2 * 88200); // two one-bar scenes at 120 BPM

    // The mixdown thread pulls blocks as far as the sequencer has planned; the sequencer keeps planning on
    // its ticks.
    r.out.clear();
    std::vector<short> block(2 * engine::kMixdownBlockFrames);
    while (static_cast<MixSamplePos>(r.out.size()) < total) {
        if (!r.control.IsReadyForPull(engine::kMixdownBlockFrames)) {
            r.loop.runFor(0.01);
            continue;
        }
        r.control.PullRenderSamples(block.data(), engine::kMixdownBlockFrames);
        for (int i = 0; i < engine::kMixdownBlockFrames; ++i)
            r.out.push_back(
                {block[static_cast<std::size_t>(2 * i)], block[static_cast<std::size_t>(2 * i + 1)]});
    }
    // Scene A's pad at the start, scene B's pad one bar later.
    const auto starts = r.onsets();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_LE(starts[0].frame, 1);
    EXPECT_LE(std::llabs(starts[1].frame - 88200), 6);
    EXPECT_NE(starts[0].level, starts[1].level);
    EXPECT_EQ(r.seq.m_playingScene.m_nSceneID, -1); // the song is over

    r.control.MixdownFinished();
    r.step();
    r.step();
    EXPECT_EQ(r.count(seqmsg::kMixdownFinished), 1);
    EXPECT_EQ(r.seq.m_ePlayMode, SeqPlayModeLoop);
}

TEST(SequencerScenes, SelectingASceneKeepsThePhase)
{
    TwoScenes s(1);
    Rig& r = s.r;
    r.seq.startPlaying(r.project, false, false);
    r.runUntil(16384 + 5000);
    const MixMusicTime now = r.seq.GetCurrMusicTime();
    struct Case
    {
        int bars;
        MixMusicTime start;
    };
    // Bars 1 continues at the same place in the bar; 2 in a two-bar cycle from the old start; 0 restarts.
    for (auto c : std::to_array<Case>({{1, 16384}, {2, 0}, {0, now}})) {
        SCOPED_TRACE(c.bars);
        r.seq.m_selectedScene = SeqSelectedScene(s.a, 0);
        r.seq.setSelectedScene(s.b, c.bars);
        EXPECT_EQ(r.seq.m_selectedScene, SeqSelectedScene(s.b, c.start));
        EXPECT_EQ(r.seq.m_playingScene, r.seq.m_selectedScene);
        MixMusicTime position = -1;
        EXPECT_TRUE(r.seq.GetScenePlaybackPos(position, s.b));
        EXPECT_EQ(position, now - c.start);
        EXPECT_FALSE(r.seq.GetScenePlaybackPos(position, s.a));
    }
    // A start left far behind moves on by whole scene lengths.
    r.seq.m_playingScene.m_tStartTime = -3 * 16384;
    r.seq.recalculateSceneStartTime(r.project);
    EXPECT_EQ(r.seq.m_playingScene.m_tStartTime, 16384);
}
