/*
 * Checks the scale and chord tables through their static lookups, mixing literal expected values
 * with rules tested over whole tables. Scales, roots and notes are passed as plain integers, so a
 * test can also step past the ends of a table and pin down what comes back there. Chords and note
 * shifts are offsets in semitones, which the tests add to a note to see where it lands. The tests
 * share no state and can run in any order.
 */
#include "dsp/music/DVScaleChordDefinitions.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <vector>

using V = std::vector<int>;
using D = DVScaleChordDefinitions;

namespace {
// Turns the note states into plain integers, so that a case can list them as numbers and also pass
// scales and roots that have no enumerator.
std::vector<int> states(int scale, int root)
{
    std::vector<DVScaleNoteState> s;
    D::getNoteStatesForScaleAndRoot(static_cast<DVScaleTypeEnum>(scale), static_cast<DVScaleRootEnum>(root),
                                    s);
    return std::vector<int>(s.begin(), s.end());
}
} // namespace

TEST(DVScaleChordDefinitions, NoteStateTable)
{
    struct Case
    {
        int scale, root;
        V want;
    };
    // Each row is indexed by semitones above C: 2 marks the root, 1 another note of the scale, 0 a
    // note outside it. Scale 1 with root 2 is D major, so index 2 holds 2 and E, F#, G, A, B and
    // C# (4, 6, 7, 9, 11, 1) hold 1.
    const std::vector<Case> cases = {
        {0, 0, {2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {1, 2, {0, 1, 2, 0, 1, 0, 1, 1, 0, 1, 0, 1}},
        {1, 14, {0, 1, 2, 0, 1, 0, 1, 1, 0, 1, 0, 1}}, // root 14 acts as D
        {1, 0, {2, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1}},
        {6, 9, {1, 0, 1, 1, 1, 0, 0, 1, 0, 2, 0, 0}},  // A blues: A C D D# E G
        {15, 4, {1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1}}, // outside the table: every note, root marked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " root " << c.root);
        EXPECT_EQ(states(c.scale, c.root), c.want);
    }
    // A root below 0 wraps round: -1 acts as 11, just as 14 acts as 2 above.
    EXPECT_EQ(states(5, -1), states(5, 11));

    std::vector<DVScaleNoteState> twice;
    D::getNoteStatesForScaleAndRoot(DVScaleTypeMajor, DVScaleRootC, twice);
    D::getNoteStatesForScaleAndRoot(DVScaleTypeMajor, DVScaleRootC, twice);
    // The lookup appends to the vector and does not clear it, so a caller that reuses one must
    // empty it first; two calls leave 2 * 12 states.
    EXPECT_EQ(twice.size(), 24u);
}

TEST(DVScaleChordDefinitions, EveryIncrementLandsOnTheScaleAndIsZeroExactlyOnDegrees)
{
    for (int scale = 0; scale < D::kScaleCount; ++scale) {
        SCOPED_TRACE(scale);
        const V degrees = D::getScaleDiatonic(scale);
        ASSERT_FALSE(degrees.empty());
        for (int r = 0; r < 12; ++r) {
            // The increment is what must be added to a note, counted from the root, to reach a
            // scale note. It may be negative.
            const int inc = D::mappedNoteOffsetForIndexAndRelativeNote(scale, r);
            const bool isDegree = std::find(degrees.begin(), degrees.end(), r) != degrees.end();
            EXPECT_EQ(inc == 0, isDegree) << "relative note " << r;
            // 12 is accepted as a landing point because it is the root one octave up, which the
            // degree list holds as 0.
            const int landed = r + inc;
            EXPECT_TRUE(landed == 12 || std::find(degrees.begin(), degrees.end(), landed) != degrees.end())
                << "relative note " << r;
        }
    }
    // The shift is not simply to the nearest degree: in scale 6, note 2 goes down to the root
    // although degree 3 is only one semitone away.
    EXPECT_EQ(D::mappedNoteOffsetForIndexAndRelativeNote(6, 2), -2);
    EXPECT_EQ(D::mappedNoteOffsetForIndexAndRelativeNote(4, 11), 1);
    // Relative notes outside 0 to 11, and scales outside the table, give a shift of 0 and so leave
    // the note as it is.
    EXPECT_EQ(D::mappedNoteOffsetForIndexAndRelativeNote(1, 12), 0);
    EXPECT_EQ(D::mappedNoteOffsetForIndexAndRelativeNote(1, -1), 0);
    EXPECT_EQ(D::mappedNoteOffsetForIndexAndRelativeNote(15, 1), 0);
    EXPECT_EQ(D::getScaleDiatonic(0), (V{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(D::getScaleDiatonic(13).size(), 8u);
    EXPECT_TRUE(D::getScaleDiatonic(15).empty());
    EXPECT_TRUE(D::getScaleDiatonic(-1).empty());
}

TEST(DVScaleChordDefinitions, ChordFamilies)
{
    // Chromatic harmonizer chords.
    EXPECT_EQ(D::getChordSemitones(9), (V{0, 4, 7, 10, 14}));
    EXPECT_EQ(D::getChordSemitones(0), (V{0, 12}));
    EXPECT_EQ(D::getChordSemitones(14), (V{0, 5, 11}));
    EXPECT_TRUE(D::getChordSemitones(15).empty());
    EXPECT_TRUE(D::getChordSemitones(-1).empty());
    for (int i = 0; i < D::kChromaticChordCount; ++i) EXPECT_EQ(D::getChordSemitones(i).front(), 0);

    // Scale harmonizer chords.
    EXPECT_EQ(D::getChordDiatonicIntervals(0), (V{0, 7}));
    EXPECT_EQ(D::getChordDiatonicIntervals(5), (V{0, 2, 4, 6}));
    EXPECT_TRUE(D::getChordDiatonicIntervals(7).empty());
    EXPECT_TRUE(D::getChordDiatonicIntervals(-1).empty());

    // Chord sets: under set 400 with root C, D sounds C F A over the bass F below.
    EXPECT_EQ(D::getChordSetsForIndexAndNote(0, 2), (V{-2, 3, 7}));
    EXPECT_EQ(D::getChordSetsForIndexAndNote(7, 0), (V{-1, 2, 4, 7}));
    EXPECT_EQ(D::getChordSetsForIndexAndNote(15, 11), (V{-8, -4, 0, 3}));
    EXPECT_TRUE(D::getChordSetsForIndexAndNote(16, 0).empty());
    EXPECT_TRUE(D::getChordSetsForIndexAndNote(0, 12).empty());
    EXPECT_TRUE(D::getChordSetsForIndexAndNote(0, -1).empty());
    EXPECT_TRUE(D::getChordSetsForIndexAndNote(-1, 0).empty());
    for (int set = 0; set < D::kChordSetCount; ++set) {
        // Sets 407, 414 and 415 hold four-note chords, the others three.
        const std::size_t size = (set == 7 || set == 14 || set == 15) ? 4u : 3u;
        for (int note = 0; note < 12; ++note) {
            const V chord = D::getChordSetsForIndexAndNote(set, note);
            EXPECT_EQ(chord.size(), size) << set << "/" << note;
            EXPECT_TRUE(std::is_sorted(chord.begin(), chord.end())) << set << "/" << note;
        }
    }

    const V bass = D::getChordSetBassNotesForIndex(0);
    ASSERT_EQ(bass.size(), 12u);
    // Bass offsets also count from the played note: D gives 2-9 = -7, the F below, and C gives
    // -12, its own octave below. The size assertion above has to come first, as this reads three
    // entries.
    EXPECT_EQ((V(bass.begin(), bass.begin() + 3)), (V{-12, -9, -9}));
    EXPECT_EQ(D::getChordSetBassNotesForIndex(15).back(), -23);
    EXPECT_TRUE(D::getChordSetBassNotesForIndex(16).empty());
    for (int set = 0; set < D::kChordSetCount; ++set)
        EXPECT_EQ(D::getChordSetBassNotesForIndex(set).front(), -12);
}

TEST(DVScaleChordDefinitions, DisplayNames)
{
    EXPECT_EQ(D::getScaleRootName(1), "C#");
    EXPECT_EQ(D::getScaleTypeName(0), "Off (Chromatic)");
    EXPECT_EQ(D::getScaleTypeName(13), "Half-Whole Diminished");
    EXPECT_EQ(D::getScaleTypeShortName(14), "Whole-Half Dim.");
    EXPECT_EQ(D::getScaleTypeShortName(1), "Major");
    EXPECT_EQ(D::getChordModeName(2), "Chord Set");
    EXPECT_EQ(D::getChordTypeName(0), "-");
    EXPECT_EQ(D::getChordTypeName(210), "Minor 7 b5");
    EXPECT_EQ(D::getChordTypeName(306), "1 - 4 - 7");
    EXPECT_EQ(D::getChordTypeName(415), "Minor 8");
    // A number without an entry gives an empty name, not a failure.
    EXPECT_EQ(D::getChordTypeName(215), "");
    EXPECT_EQ(D::getScaleTypeName(15), "");
}
