/*
 * Checks the per-group keys settings and the mapping of notes onto a scale. ProjectRunTimeData
 * stores arpeggiator, scale, chord, mute and pressure values for groups 0 to 3 and answers
 * out-of-range groups with neutral values. MixNoteMap changes a note in place and returns whether
 * the result is a valid MIDI note. It offers two mappings: one moves by scale degrees after
 * snapping to the nearest, the other only shifts an off-scale note onto the scale.
 */
#include "Common/AudioEngine/PatternClasses/MixNoteMap.h"
#include "Common/AudioEngine/PatternClasses/ProjectRunTimeData.h"

#include <array>
#include <gtest/gtest.h>

TEST(ProjectRunTimeData, DefaultsAndNeutralValuesOutOfRange)
{
    ProjectRunTimeData d;
    EXPECT_TRUE(d.m_bQuantizeRecording);
    EXPECT_EQ(d.m_fSwing, 0.f);
    for (int g = 0; g < 4; ++g) {
        EXPECT_TRUE(d.GetArpEnabled(g));
        EXPECT_EQ(d.GetArpRate(g), 4);
        EXPECT_EQ(d.GetArpMode(g), DVArpModeUp);
        EXPECT_EQ(d.GetArpOctaves(g), 1);
        EXPECT_EQ(d.GetScaleType(g), DVScaleTypeChromatic);
        EXPECT_EQ(d.GetActiveChordMode(g), DVChordModeOff);
        // The hundreds tell the chord families apart: 200 for the harmonizer on the chromatic
        // scale, 300 for the harmonizer on other scales, 400 for chord sets.
        EXPECT_EQ(d.GetChordType(g, DVScaleTypeChromatic, DVChordModeHarmonizer), 200);
        EXPECT_EQ(d.GetChordType(g, DVScaleTypeMajor, DVChordModeHarmonizer), 300);
        EXPECT_EQ(d.GetChordType(g, DVScaleTypeMajor, DVChordModeChordSet), 400);
    }
    // Writes to groups that don't exist must be dropped without touching memory outside the four
    // entries.
    d.SetArpRate(7, 16);
    d.SetArpEnabled(-1, false);
    EXPECT_EQ(d.GetArpRate(7), 4);
    EXPECT_EQ(d.GetArpOctaves(-1), 1);
    // The neutral value is not always the default: a valid group starts with its arpeggiator
    // enabled, an invalid one reads as disabled.
    EXPECT_FALSE(d.GetArpEnabled(4));
    EXPECT_EQ(d.GetArpMode(4), 0);
    EXPECT_EQ(d.GetActiveChordType(4), 0);
    d.SetGroupMuteState(2, eGroupMuteStateUser);
    d.SetPressureMode(1, DVPressureModeRepeatRate);
    EXPECT_EQ(d.GetGroupMuteState(2), eGroupMuteStateUser);
    EXPECT_EQ(d.GetPressureMode(1), DVPressureModeRepeatRate);
    EXPECT_EQ(d.GetGroupMuteState(9), eGroupMuteStateNone);
}

TEST(ProjectRunTimeData, ChordTypesPerFamily)
{
    ProjectRunTimeData d;
    // Each group remembers one chord type per family, so these calls fill three separate places
    // and don't overwrite each other. The second is written under scale 3 but read back below
    // under minor, since non-chromatic scales share one entry.
    d.SetChordType(0, DVScaleTypeChromatic, DVChordModeHarmonizer, static_cast<DVChordTypeEnum>(205));
    d.SetChordType(0, static_cast<DVScaleTypeEnum>(3), DVChordModeHarmonizer,
                   static_cast<DVChordTypeEnum>(304));
    d.SetChordType(0, DVScaleTypeMajor, DVChordModeChordSet, static_cast<DVChordTypeEnum>(411));
    d.SetChordType(0, DVScaleTypeMajor, DVChordModeOff, static_cast<DVChordTypeEnum>(412)); // stores nothing

    d.SetActiveChordMode(0, DVChordModeHarmonizer);
    // The active type is looked up from the current scale and mode; the scale is still the default
    // chromatic one, hence 205.
    EXPECT_EQ(d.GetActiveChordType(0), 205);
    d.SetScaleType(0, DVScaleTypeMinor); // switching the scale brings back the scale family's type
    EXPECT_EQ(d.GetActiveChordType(0), 304);
    d.SetActiveChordMode(0, DVChordModeChordSet);
    // Still 411, which also shows that the call with the mode off changed no stored type.
    EXPECT_EQ(d.GetActiveChordType(0), 411);
    d.SetActiveChordMode(0, DVChordModeOff);
    EXPECT_EQ(d.GetActiveChordType(0), 0);

    // Type 0 stores the family's first value.
    d.SetChordType(0, DVScaleTypeChromatic, DVChordModeHarmonizer, DVChordTypeNone);
    d.SetChordType(0, static_cast<DVScaleTypeEnum>(3), DVChordModeHarmonizer, DVChordTypeNone);
    // Chord sets ignore the scale: this chromatic call resets the entry stored earlier under major
    // and read below under blues.
    d.SetChordType(0, DVScaleTypeChromatic, DVChordModeChordSet, DVChordTypeNone);
    EXPECT_EQ(d.GetChordType(0, DVScaleTypeChromatic, DVChordModeHarmonizer), 200);
    EXPECT_EQ(d.GetChordType(0, DVScaleTypeBlues, DVChordModeHarmonizer), 300);
    EXPECT_EQ(d.GetChordType(0, DVScaleTypeBlues, DVChordModeChordSet), 400);
    EXPECT_EQ(d.GetChordType(1, DVScaleTypeBlues, DVChordModeHarmonizer), 300) << "other groups untouched";
}

TEST(ProjectRunTimeData, MissingPacksCompareWholeNames)
{
    ProjectRunTimeData d;
    d.AddMissingExpansionPacks("Deep House Kit");
    EXPECT_TRUE(d.IsMissingExpansionPack("Deep House Kit"));
    // A prefix of a stored name must not match, or a pack would be reported missing because of
    // another one.
    EXPECT_FALSE(d.IsMissingExpansionPack("Deep House"));
    d.ClearMissingExpansionPacks();
    EXPECT_FALSE(d.IsMissingExpansionPack("Deep House Kit"));
}

TEST(MixNoteMap, MapsByScaleDegrees)
{
    MixNoteMap map;
    int n = 64;
    EXPECT_TRUE(map.MapNote(n, 3)) << "no scale yet: unchanged";
    EXPECT_EQ(n, 64);

    map.SetScaleType(DVScaleTypeMajor);
    // The list ends with 12, the root an octave up, so notes above the last degree have an upper
    // neighbour to snap to.
    EXPECT_EQ(map.GetDegrees(), (std::vector<int>{0, 2, 4, 5, 7, 9, 11, 12}));
    struct Case
    {
        int note, steps, want;
    };
    // The note first snaps to the nearest degree, ties going up, then moves by whole degrees
    // across octaves. For 64 by 2, E is degree index 2, index 4 is 7 half steps above C, giving
    // 67. Seven steps make one octave, so 60 by -7 gives 48.
    for (auto c : std::to_array<Case>({{64, 2, 67},
                                       {71, 1, 72},
                                       {66, 0, 67}, // F# lies exactly between F and G and goes up
                                       {61, 0, 62}, // C# is nearer to D? equal: goes up
                                       {60, -1, 59},
                                       {60, -7, 48},
                                       {72, 7, 84},
                                       {70, 0, 71}})) { // A# between A and B: up
        SCOPED_TRACE(testing::Message() << c.note << " by " << c.steps);
        int note = c.note;
        EXPECT_TRUE(map.MapNote(note, c.steps));
        EXPECT_EQ(note, c.want);
    }
    int high = 125;
    // 125 is an F; three degrees up is B at 131. The note is still written when the call returns
    // false, so callers must check the result before using it.
    EXPECT_FALSE(map.MapNote(high, 3));
    EXPECT_GE(high, 128);

    // Pentatonic: the closing 12 is the upper neighbour of the last degree.
    map.SetScaleType(DVScaleTypeMajorPentatonic);
    n = 71;
    // 71 is 11 above the root: two away from degree 9 but one away from 12, so it goes up to 72.
    map.MapNote(n, 0);
    EXPECT_EQ(n, 72);

    // Outside the table: no degrees, notes unchanged.
    map.SetScaleType(static_cast<DVScaleTypeEnum>(15));
    EXPECT_TRUE(map.GetDegrees().empty());
    n = 61;
    EXPECT_TRUE(map.MapNote(n, 2));
    EXPECT_EQ(n, 61);
}

TEST(MixNoteMap, SnapsHalfStepsOntoTheScale)
{
    MixNoteMap map;
    map.SetScaleType(DVScaleTypeChromatic);
    for (int note = 0; note < 128; ++note) {
        int n = note;
        EXPECT_TRUE(map.MapNoteForHalfSteps(n));
        EXPECT_EQ(n, note);
    }
    map.SetScaleType(DVScaleTypeBlues);
    map.SetRootKey(62); // D
    map.SetBaseNote(62);
    // With the root at 62, 66 is 4 above it and drops to 3, giving 65. Relative note 2 goes down
    // to 0 although 3 is closer, so this mapping does not pick the nearest degree as MapNote does.
    int n = 66; // relative note 4 moves down one
    EXPECT_TRUE(map.MapNoteForHalfSteps(n));
    EXPECT_EQ(n, 65);
    n = 64; // relative note 2 moves down two, to the root
    map.MapNoteForHalfSteps(n);
    EXPECT_EQ(n, 62);
    map.SetScaleType(DVScaleTypeMajorPentatonic);
    map.SetRootKey(60);
    // 127 is the highest valid note: (127 - 60) % 12 = 7 needs no shift, so the result stays in
    // range.
    n = 127; // relative note 7 is in the scale
    EXPECT_TRUE(map.MapNoteForHalfSteps(n));
    n = 71 + 48 + 1; // 120 is C: in the scale
    EXPECT_TRUE(map.MapNoteForHalfSteps(n));
    // (119 - 60) % 12 = 11, one below the next root.
    n = 119; // B moves up to C
    EXPECT_TRUE(map.MapNoteForHalfSteps(n));
    EXPECT_EQ(n, 120);
}
