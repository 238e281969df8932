/*
 * Checks ArpPlayer, which turns held keys into note events for a time window. With the switch on,
 * a grid of steps plays through the ordered chord; with it off, held keys are reported as they are
 * and a released one leaves an end marker. The helper arpeggio builds a player with keys pressed
 * at time 0, and steps queries one window and reduces the events to start, length and note for
 * comparison. Times run 16384 units to a bar.
 */
#include "Common/AudioEngine/Sequencer/ArpPlayer.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

constexpr int kChannel = 16;

// An arpeggiator on group 0's keys channel, switched on, with keys held from time 0 on.
ArpPlayer arpeggio(DVArpModeEnum mode, int octaves, std::vector<int> keys, int rate = 4)
{
    ArpPlayer arp;
    arp.SetChannel(kChannel);
    arp.SetEnabled(true, 0);
    arp.SetArpMode(mode, 0);
    arp.SetNumOctaves(octaves, 0);
    // The rate is passed in 4096ths of an event per bar: 4 becomes 16384 and gives steps of 16384
    // / 4 = 4096 units.
    arp.SetEventsPerBar(rate * 4096, 0);
    for (int key : keys) arp.PlayNote(key, 100, 0);
    return arp;
}

struct Step
{
    MixMusicTime start;
    MixMusicTime length;
    int note;
    bool operator==(const Step&) const = default;
};

std::vector<Step> steps(ArpPlayer& arp, MixMusicTime from, MixMusicTime to)
{
    std::vector<PatternEvent> events;
    arp.GetEventsInRange(from, to, events);
    std::vector<Step> v;
    for (const PatternEvent& e : events) {
        EXPECT_TRUE(e.m_bValid);
        EXPECT_TRUE(e.m_bGenerated);
        EXPECT_EQ(e.m_nChannel, kChannel);
        v.push_back({e.m_tStart, e.m_tLength, e.m_nNote});
    }
    return v;
}

std::vector<int> notesOf(const std::vector<Step>& v)
{
    std::vector<int> n;
    for (const Step& s : v) n.push_back(s.note);
    return n;
}

} // namespace

TEST(ArpPlayerSteps, StepTablesOfTheRates)
{
    struct Case
    {
        int rate;
        MixMusicTime from, to;
        std::vector<Step> want;
    };
    // Starts come from the exact step, not from adding a rounded one: rate 24 has steps of 682.67,
    // so step 3 is at 2048 where 3 * 682 would be 2046. A step counts when its start is in the
    // window, so [100, 4200) holds only 4096, though the note begun at 0 still sounds at 100. The
    // lengths are 95 % of a step, rounded down.
    const std::vector<Case> cases = {
        {4, 0, 16384, {{0, 3891, 60}, {4096, 3891, 60}, {8192, 3891, 60}, {12288, 3891, 60}}},
        {4, 100, 4200, {{4096, 3891, 60}}},
        {24, 0, 2049, {{0, 648, 60}, {682, 648, 60}, {1365, 648, 60}, {2048, 648, 60}}},
        {16, 1000, 3072, {{1024, 972, 60}, {2048, 972, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " [" << c.from << ", " << c.to << ")");
        ArpPlayer arp = arpeggio(DVArpModeUp, 1, {60}, c.rate);
        EXPECT_EQ(steps(arp, c.from, c.to), c.want);
    }
    EXPECT_EQ(arpeggio(DVArpModeUp, 1, {60}, 24).GetStepLength(), 682);
}

TEST(ArpPlayerSteps, OrdersOfTheModes)
{
    struct Case
    {
        DVArpModeEnum mode;
        int octaves;
        std::vector<int> keys;
        std::vector<int> want; // notes of the first steps
    };
    // Up-down turns at the top without repeating that note. With two octaves, up adds the chord an
    // octave higher and down adds it an octave lower, so 64, 60 goes on with 52, 48.
    const std::vector<Case> cases = {
        {DVArpModeUp, 1, {67, 60, 64}, {60, 64, 67, 60}},
        {DVArpModeDown, 1, {60, 64, 67}, {67, 64, 60, 67}},
        {DVArpModeUpDown, 1, {60, 64, 67}, {60, 64, 67, 64, 60}},
        {DVArpModeDown, 2, {60, 64}, {64, 60, 52, 48, 64}},
        {DVArpModeUp, 2, {60, 64}, {60, 64, 72, 76, 60}},
        {DVArpModeAsPlayed, 1, {67, 60, 64}, {67, 60, 64, 67}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " octaves " << c.octaves);
        ArpPlayer arp = arpeggio(c.mode, c.octaves, c.keys);
        const auto got = steps(arp, 0, 4096 * static_cast<std::int64_t>(c.want.size()));
        EXPECT_EQ(notesOf(got), c.want);
    }
}

TEST(ArpPlayerSteps, WholeChordAlternatesOctaves)
{
    ArpPlayer arp = arpeggio(DVArpModeChord, 2, {60, 64});
    const auto got = steps(arp, 0, 4 * 4096);
    const std::vector<int> want = {60, 64, 72, 76, 60, 64, 72, 76};
    EXPECT_EQ(notesOf(got), want);
    // Both notes of the chord start together, so events 2 and 3 belong to step 1 at 4096.
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].start, static_cast<std::int64_t>(i / 2) * 4096);
}

TEST(ArpPlayerSteps, WindowBeforeTheOriginStaysInsideTheWindow)
{
    // Step 0 of the arpeggio lies at 8,192; a window from 0 holds steps -2 and -1 as well, which wrap
    // their chord position only.
    ArpPlayer arp;
    arp.SetChannel(kChannel);
    arp.SetEnabled(true, 0);
    for (int key : {60, 64, 67}) arp.PlayNote(key, 90, 8192);
    // The presses set the origin, and the chord position is the step number modulo 3: step -2
    // gives position 1, which is 64, and step -1 gives 2, which is 67.
    ASSERT_EQ(arp.GetSequenceOrigin(), 8192);
    const auto got = steps(arp, 0, 16384);
    const std::vector<Step> want = {{0, 3891, 64}, {4096, 3891, 67}, {8192, 3891, 60}, {12288, 3891, 64}};
    EXPECT_EQ(got, want);
}

TEST(ArpPlayerChords, HeldKeysWithTheSwitchOff)
{
    ArpPlayer arp;
    arp.SetChannel(kChannel);
    arp.PlayNote(60, 77, 500);
    std::vector<PatternEvent> events;
    MixMusicTime to = 1000;
    arp.GetEventsInRange(0, to, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].m_bValid);
    EXPECT_EQ(events[0].m_nNote, 60);
    EXPECT_EQ(events[0].m_nVelocity, 77);
    EXPECT_EQ(events[0].m_tStart, 500);
    // The length is 0 while the key is held, as its end is not known yet.
    EXPECT_EQ(events[0].m_tLength, 0);

    // Releasing it leaves one end marker, given once.
    arp.StopNote(60, 700);
    events.clear();
    arp.GetEventsInRange(0, to, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].m_bValid);
    EXPECT_EQ(events[0].m_nNote, 60);
    EXPECT_EQ(events[0].m_nChannel, kChannel);
    events.clear();
    EXPECT_FALSE(arp.GetEventsInRange(0, to, events));
}

TEST(ArpPlayerChords, ShapesMergeSharedNotesAndDropNotesAbove127)
{
    // Chord 201 (a fourth) on 55 and 60 shares 60: kept once, with the later press.
    ArpPlayer arp;
    // The chord shape works without the arpeggiator switch. 201 adds the note 5 above each key: 55
    // gives 55 and 60, and 60 gives 60 and 65.
    arp.SetChordType(static_cast<DVChordTypeEnum>(201), 0);
    arp.PlayNote(55, 90, 0);
    arp.PlayNote(60, 100, 100);
    const auto& chord = arp.GetChordNotes();
    ASSERT_EQ(chord.size(), 3u);
    EXPECT_EQ(chord[0].m_nNote, 55);
    EXPECT_EQ(chord[1].m_nNote, 60);
    EXPECT_EQ(chord[1].m_tTime, 100);
    EXPECT_EQ(chord[1].m_nVelocity, 100);
    EXPECT_EQ(chord[2].m_nNote, 65);

    // 125 + 5 is no MIDI note: only 125 sounds.
    ArpPlayer high;
    high.SetChordType(static_cast<DVChordTypeEnum>(201), 0);
    high.PlayNote(125, 90, 0);
    std::vector<PatternEvent> events;
    MixMusicTime to = 10;
    high.GetEventsInRange(0, to, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_nNote, 125);
}

TEST(ArpPlayerChords, ChangingTheModeContinuesAfterTheLastNote)
{
    // Up through C E G, planned a bar ahead. While G sounds (9,000) the mode turns to down: the next step
    // (12,288) continues below G with E, then C.
    ArpPlayer arp = arpeggio(DVArpModeUp, 1, {60, 64, 67});
    EXPECT_EQ(notesOf(steps(arp, 0, 16384)), (std::vector<int>{60, 64, 67, 60}));
    arp.SetArpMode(DVArpModeDown, 9000);
    // The origin moves from 0 to the start of the sounding G. In the downward order 67, 64, 60
    // that is position 0, so the steps at 12288 and 16384 are 64 and 60. The 60 that the first
    // query planned for 12288 is replaced.
    EXPECT_EQ(arp.GetSequenceOrigin(), 8192);
    EXPECT_EQ(notesOf(steps(arp, 12288, 20480)), (std::vector<int>{64, 60}));
}
