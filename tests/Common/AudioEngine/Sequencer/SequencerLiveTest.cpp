#include "Common/AudioEngine/Sequencer/SequencerTime.h"
#include "tests/Common/AudioEngine/Sequencer/SequencerRig.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace seqtest;

namespace {

constexpr auto kOn = Sequencer::kSetEventPress;
constexpr auto kOff = Sequencer::kSetEventRelease;

std::vector<MixMusicTime> timesOf(const std::vector<Onset>& onsets)
{
    std::vector<MixMusicTime> v;
    for (const Onset& o : onsets) v.push_back(o.time);
    return v;
}

bool onGrid(MixMusicTime t, MixMusicTime origin, MixMusicTime grid)
{
    const std::int64_t r = ((t - origin) % grid + grid) % grid;
    return r <= 1 || r >= grid - 1;
}

} // namespace

TEST(SequencerLiveInput, ChannelsOutsideTheSetupAreRefusedAndTheMetronomeChannelPreviews)
{
    Rig r;
    r.info.getGroup(3)->setChannelGroupMode(eGroupDataModeKeys);
    for (int channel : {73, 74, -1, 1000}) EXPECT_EQ(r.seq.setEvent(kOn, channel, 60, 100), -1);
    r.run(0.2);
    EXPECT_TRUE(r.onsets().empty());
    EXPECT_TRUE(r.messages.empty());

    // Channel 72 belongs to no group: it previews, even with group 3 in keys mode.
    r.seq.setEvent(kOn, 72, 60, 100);
    r.run(0.1);
    EXPECT_EQ(r.onsets().size(), 1u);
    EXPECT_EQ(r.takeMessages(seqmsg::kPreviewNoteStarted),
              (std::vector<SeqMessage>{{3, 72, 60, 100, false}}));
    EXPECT_TRUE(r.info.getMetronomeChannel().getNoteOn());
}

TEST(SequencerLiveInput, PadNoteHeldUntilItsNoteOff)
{
    struct Case
    {
        int note, velocity;         // as pressed; -1 takes the pad's own
        int wantNote, wantVelocity; // pad 2 plays note 60, default velocity 63
    };
    for (auto c : std::to_array<Case>({{64, 100, 64, 100}, {-1, -1, 60, 63}})) {
        SCOPED_TRACE(c.note);
        Rig r;
        r.seq.setEvent(kOn, 2, c.note, c.velocity);
        r.run(0.3);
        ASSERT_NE(r.out.back().left, 0);
        EXPECT_TRUE(r.info.getGroup(0)->getMidiChannel(2)->isNoteFlagOn(c.wantNote));
        r.seq.setEvent(kOff, 2, c.note, c.velocity);
        r.run(0.1);
        EXPECT_EQ(r.out.back().left, 0);
        EXPECT_EQ(r.onsets().size(), 1u);
        EXPECT_EQ(r.takeMessages(seqmsg::kGroupNoteStarted),
                  (std::vector<SeqMessage>{{1, 2, c.wantNote, c.wantVelocity, false}}));
        EXPECT_EQ(r.takeMessages(seqmsg::kGroupNoteEnded),
                  (std::vector<SeqMessage>{{2, 2, c.wantNote, 0, false}}));
    }
}

TEST(SequencerNoteRepeat, SecondPadJoinsTheGridAndTheIntervalChangesWhileRepeating)
{
    Rig r;
    r.seq.SetArpEnabled(0, true);
    r.seq.SetArpRate(0, 16, -1);
    r.run(0.33);
    // Stopped with no repeat running: the first pad starts at once and anchors the grid.
    const MixMusicTime t0 = r.seq.GetCurrMusicTime();
    ASSERT_GT(t0 % 1024, 32); // away from a beat, where repeat hits snap onto it
    ASSERT_LT(t0 % 1024, 992);
    r.seq.setEvent(kOn, 0, 60, 100);
    EXPECT_EQ(r.seq.GetNoteRepeatDownbeat(), t0);
    r.run(0.04);
    // The second pad, about 300 units later, starts on the first pad's grid.
    r.seq.setEvent(kOn, 1, 60, 100);
    r.runUntil(t0 + 5 * 1024 + 100);
    const auto before = r.onsets();
    ASSERT_EQ(before.size(), 6u);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_LE(std::llabs(before[i].time - (t0 + 1024 * static_cast<std::int64_t>(i))), 1);
    }
    EXPECT_LT(before[0].level, before[1].level); // pad 1 joins from the second hit on
    EXPECT_EQ(before[1].level, before[2].level);

    // Rate 8 for pad 0 while it repeats: from the next hit on, every 2,048 units on the same grid.
    const std::size_t framesBefore = r.out.size();
    r.seq.SetArpRate(0, 8, 0);
    EXPECT_EQ(r.seq.GetArpRate(0, 0), 8);
    EXPECT_EQ(r.seq.GetArpRate(0, 18), 8);
    EXPECT_EQ(r.seq.GetArpRate(0, -1), 8);
    r.run(1.0);
    // Pad 1 keeps its 1,024 grid, so pad 0's hits are those where both pads start together.
    std::vector<MixMusicTime> pad0;
    for (const Onset& o : r.onsets(static_cast<std::int64_t>(framesBefore)))
        if (o.rise >= before[1].rise - 10) pad0.push_back(o.time);
    ASSERT_GE(pad0.size(), 4u);
    for (std::size_t i = 0; i < pad0.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(onGrid(pad0[i], t0, 2048));
        if (i > 0) {
            EXPECT_NEAR(static_cast<double>(pad0[i] - pad0[i - 1]), 2048.0, 1.0);
        }
    }

    // Releasing both pads ends the repeats.
    r.seq.setEvent(kOff, 0, 60, 100);
    r.seq.setEvent(kOff, 1, 60, 100);
    r.run(0.3);
    const std::size_t count = r.onsets().size();
    r.run(0.5);
    EXPECT_EQ(r.onsets().size(), count);
    EXPECT_EQ(dvtest::realtimeViolations().total(), 0u);
}

TEST(SequencerNoteRepeat, RatesPerPadAndGroup)
{
    Rig r;
    r.seq.SetArpRate(0, 8, 21); // pad index 3 of group 1's channel numbering
    EXPECT_EQ(r.seq.GetArpRate(0, 3), 8);
    EXPECT_EQ(r.seq.GetArpRate(0, 21), 8);
    EXPECT_EQ(r.seq.GetArpRate(5, -1), 0);
    EXPECT_EQ(r.seq.GetArpRate(-1, 3), 0);
    EXPECT_EQ(r.seq.GetArpRate(1, -1), 4); // untouched group: the default 4 per bar
    r.seq.SetArpRate(7, 16, 0);            // no such group: nothing changes
    EXPECT_EQ(r.seq.GetArpRate(0, 0), 0);
}

TEST(SequencerKeys, ChordsWhileHeldAndArpeggiosOnTheStepGrid)
{
    {
        SCOPED_TRACE("switch off: the chord sounds while the key is held");
        Rig r;
        r.info.getGroup(0)->setChannelGroupMode(eGroupDataModeKeys);
        r.seq.SetChordType(0, static_cast<DVChordTypeEnum>(203)); // major
        r.seq.setEvent(kOn, 16, 60, 100);
        r.run(0.3);
        auto on = r.takeMessages(seqmsg::kGroupNoteStarted);
        ASSERT_EQ(on.size(), 3u);
        EXPECT_EQ((std::vector<int>{on[0].m_nWord1, on[1].m_nWord1, on[2].m_nWord1}),
                  (std::vector<int>{60, 64, 67}));
        ASSERT_NE(r.out.back().left, 0);
        r.seq.setEvent(kOff, 16, 60, 100);
        r.run(0.1);
        EXPECT_EQ(r.out.back().left, 0);
        EXPECT_EQ(r.takeMessages(seqmsg::kGroupNoteEnded).size(), 3u);
    }
    {
        SCOPED_TRACE("switch on while playing: one note per step from the next step on");
        Rig r;
        r.info.getGroup(0)->setChannelGroupMode(eGroupDataModeKeys);
        r.seq.SetArpEnabled(0, true);
        r.seq.SetArpRate(0, 16, -1);
        r.seq.startPlaying(r.project, false, false);
        r.runUntil(5000);
        const MixMusicTime pressed = r.seq.GetCurrMusicTime();
        r.seq.setEvent(kOn, 16, 60, 100);
        r.seq.setEvent(kOn, 16, 67, 100);
        r.runUntil(pressed + 6000);
        r.seq.setEvent(kOff, 16, 60, 100);
        r.seq.setEvent(kOff, 16, 67, 100);
        const auto times = timesOf(r.onsets());
        ASSERT_GE(times.size(), 5u);
        EXPECT_NEAR(static_cast<double>(times[0]), static_cast<double>(seqtime::ceilTo(pressed, 1024)), 1.0);
        for (MixMusicTime t : times) EXPECT_TRUE(onGrid(t, 0, 1024)) << t;
        for (std::size_t i = 1; i < times.size(); ++i)
            EXPECT_NEAR(static_cast<double>(times[i] - times[i - 1]), 1024.0, 1.0);
        // The second key joins the arpeggio after the note already planned for the first step (60), so
        // the up order continues with 67.
        const auto notes = r.takeMessages(seqmsg::kGroupNoteStarted);
        ASSERT_GE(notes.size(), 5u);
        for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(notes[i].m_nWord1, i % 2 == 0 ? 67 : 60);
        EXPECT_EQ(dvtest::realtimeViolations().total(), 0u);
    }
}
