/*
 * Holds fixed tables of scales, chords and chord sets with their display names, and answers
 * lookups into them by plain integer index. Tables that describe the same thing are parallel: a
 * row number means the same scale or chord in the name table and in the number tables, so a row
 * added, removed or moved in one has to change in the others too. Lookups check the index first
 * and give an empty result or an offset of 0 when it is out of range. The vector tables are filled
 * during static initialisation, so static initialisers in other source files must not call the
 * lookups that read them.
 */
#include "dsp/music/DVScaleChordDefinitions.h"

namespace {

// The index is the number of semitones above C, and black keys are spelled as sharps only.
constexpr std::array<std::string_view, 12> kRootNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                         "F#", "G",  "G#", "A",  "A#", "B"};
// Row order is shared with s_aScaleDiatonic and s_aScaleIncrements. The array size is fixed at 15:
// an extra name does not compile, but a dropped one silently leaves an empty name at the end.
constexpr std::array<std::string_view, 15> kScaleNames = {"Off (Chromatic)",
                                                          "Major",
                                                          "Minor",
                                                          "Harmonic Minor",
                                                          "Major Pentatonic",
                                                          "Minor Pentatonic",
                                                          "Blues",
                                                          "Japanese",
                                                          "Freygish",
                                                          "Gypsy",
                                                          "Flamenco",
                                                          "Altered",
                                                          "Whole Tone",
                                                          "Half-Whole Diminished",
                                                          "Whole-Half Diminished"};
// Same order as s_aChordSemitones; getChordTypeName() reaches a row by subtracting
// DVChordTypeChromaticFirst.
constexpr std::array<std::string_view, 15> kChromaticChordNames = {
    "Octave",     "Perfect 4",  "Perfect 5",  "Major",      "Minor",     "Suspended 4", "Major 7", "Minor 7",
    "Dominant 7", "Dominant 9", "Minor 7 b5", "Diminished", "Augmented", "Quartal",     "Trichord"};
// Same order as s_aChordDiatonicIntervals. The digits count scale degrees from 1 while that table
// counts steps from 0, so "1 - 3 - 5" stands beside {0, 2, 4}.
constexpr std::array<std::string_view, 7> kScaleChordNames = {
    "Octave", "1 - 3", "1 - 5", "1 - 3 - 5", "1 - 4 - 5", "1 - 3 - 5 - 7", "1 - 4 - 7"};
// One name per set, in the order shared by s_aChordSets and s_aChordSetBassNotes.
constexpr std::array<std::string_view, 16> kChordSetNames = {
    "Major 1", "Major 2", "Major 3", "Major 4", "Major 5", "Major 6", "Major 7", "Major 8",
    "Minor 1", "Minor 2", "Minor 3", "Minor 4", "Minor 5", "Minor 6", "Minor 7", "Minor 8"};
constexpr std::array<std::string_view, 3> kChordModeNames = {"Off", "Harmonizer", "Chord Set"};

// Works for both the std::array and the std::vector tables, since it asks the table for its size.
// An unscoped enum value converts to the int index by itself.
template <typename Table> bool inTable(int index, const Table& table)
{
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // value.
    return index >= 0 && static_cast<std::size_t>(index) < table.size();
}

} // namespace

// clang-format off
const std::vector<std::vector<int>> DVScaleChordDefinitions::s_aScaleDiatonic = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, // 0 "Off (Chromatic)"
    {0, 2, 4, 5, 7, 9, 11}, // 1 "Major"
    {0, 2, 3, 5, 7, 8, 10}, // 2 "Minor"
    {0, 2, 3, 5, 7, 8, 11}, // 3 "Harmonic Minor"
    {0, 2, 4, 7, 9}, // 4 "Major Pentatonic"
    {0, 3, 5, 7, 10}, // 5 "Minor Pentatonic"
    {0, 3, 5, 6, 7, 10}, // 6 "Blues"
    {0, 2, 3, 7, 8}, // 7 "Japanese"
    {0, 1, 4, 5, 7, 8, 10}, // 8 "Freygish"
    {0, 2, 3, 6, 7, 8, 11}, // 9 "Gypsy"
    {0, 1, 4, 5, 7, 8, 11}, // 10 "Flamenco"
    {0, 1, 3, 4, 6, 8, 10}, // 11 "Altered"
    {0, 2, 4, 6, 8, 10}, // 12 "Whole Tone"
    {0, 1, 3, 4, 6, 7, 9, 10}, // 13 "Half-Whole Diminished"
    {0, 2, 3, 5, 6, 8, 9, 11}, // 14 "Whole-Half Diminished"
};

// For each scale, the column is a note's distance in semitones above the root and the entry is
// what to add to land on a scale note. Notes of the scale hold 0, and
// getNoteStatesForScaleAndRoot() relies on that to tell members from the rest. In "Major", column
// 6 holds 1 and moves to 7. A result may be 12, the next root: "Major Pentatonic" moves 11 up by
// 1. The target is not always the nearest note: "Blues" sends 2 down to 0 although 3 is closer.
const std::vector<std::array<int, 12>> DVScaleChordDefinitions::s_aScaleIncrements = {
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, // 0
    {{0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0}}, // 1
    {{0, -1, 0, 0, -1, 0, 1, 0, 0, -1, 0, -1}}, // 2
    {{0, -1, 0, 0, -1, 0, 1, 0, 0, -1, 1, 0}}, // 3
    {{0, -1, 0, -1, 0, -1, 1, 0, -1, 0, -1, 1}}, // 4
    {{0, -1, 1, 0, 1, 0, -1, 0, -1, 1, 0, 1}}, // 5
    {{0, -1, -2, 0, -1, 0, 0, 0, -1, 1, 0, 1}}, // 6
    {{0, 1, 0, 0, -1, 2, 1, 0, 0, -1, 2, 1}}, // 7
    {{0, 0, -1, 1, 0, 0, 1, 0, 0, -1, 0, -1}}, // 8
    {{0, 1, 0, 0, -1, 1, 0, 0, 0, -1, 1, 0}}, // 9
    {{0, 0, -1, 1, 0, 0, 1, 0, 0, -1, 1, 0}}, // 10
    {{0, 0, -1, 0, 0, 1, 0, 1, 0, 1, 0, 1}}, // 11
    {{0, -1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}}, // 12
    {{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, -1}}, // 13
    {{0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 1, 0}}, // 14
};

// Semitones above the chord's root, which is the leading 0. Values may pass the octave: the 14 in
// "Dominant 9" is 12 + 2.
const std::vector<std::vector<int>> DVScaleChordDefinitions::s_aChordSemitones = {
    {0, 12}, // 200 "Octave"
    {0, 5}, // 201 "Perfect 4"
    {0, 7}, // 202 "Perfect 5"
    {0, 4, 7}, // 203 "Major"
    {0, 3, 7}, // 204 "Minor"
    {0, 5, 7}, // 205 "Suspended 4"
    {0, 4, 7, 11}, // 206 "Major 7"
    {0, 3, 7, 10}, // 207 "Minor 7"
    {0, 4, 7, 10}, // 208 "Dominant 7"
    {0, 4, 7, 10, 14}, // 209 "Dominant 9"
    {0, 3, 6, 10}, // 210 "Minor 7 b5"
    {0, 3, 6, 9}, // 211 "Diminished"
    {0, 4, 8}, // 212 "Augmented"
    {0, 5, 10, 15}, // 213 "Quartal"
    {0, 5, 11}, // 214 "Trichord"
};

// Steps along a scale, not semitones, so the same row sounds different in each scale. Taking {0,
// 2, 4} as positions in s_aScaleDiatonic gives 0, 4, 7 for "Major" and 0, 3, 7 for "Minor". Seven
// steps make an octave only in a scale of seven notes.
const std::vector<std::vector<int>> DVScaleChordDefinitions::s_aChordDiatonicIntervals = {
    {0, 7}, // 300 "Octave"
    {0, 2}, // 301 "1 - 3"
    {0, 4}, // 302 "1 - 5"
    {0, 2, 4}, // 303 "1 - 3 - 5"
    {0, 3, 4}, // 304 "1 - 4 - 5"
    {0, 2, 4, 6}, // 305 "1 - 3 - 5 - 7"
    {0, 3, 6}, // 306 "1 - 4 - 7"
};

// Indexed by set, then by note 0 to 11, giving three or four semitone offsets. The offsets count
// from the row's own note, not from the root: note 2 of "Major 1" holds {-2, 3, 7}, which lands on
// 0, 5 and 9. A row need not contain 0, so the note itself may be absent from its chord.
const std::array<std::vector<std::vector<int>>, 16> DVScaleChordDefinitions::s_aChordSets = {{
    {{4, 7, 12}, {3, 6, 10}, {-2, 3, 7}, {-4, -1, 4}, {0, 5, 8}, {-1, 4, 6}, {-4, 3, 5}, {-5, -2, 2}, {-1, 1, 4}, {-4, 0, 5}, {-8, -3, 2}, {-9, -4, 0}}, // 400 "Major 1"
    {{0, 4, 7}, {-1, 3, 6}, {-2, 2, 5}, {-3, 1, 4}, {-4, 3, 5}, {-5, 0, 3}, {-6, -1, 1}, {-3, 0, 5}, {-4, -1, 3}, {-9, -4, 0}, {-10, -8, -3}, {-12, -7, -4}}, // 401 "Major 2"
    {{-5, 0, 4}, {-4, -1, 3}, {-5, -2, 2}, {-8, -3, -1}, {-5, -4, 0}, {-8, -5, -3}, {-11, -6, -4}, {-12, -8, -5}, {-11, -6, -4}, {-9, -7, -4}, {-10, -8, -3}, {-12, -9, -4}}, // 402 "Major 3"
    {{0, 4, 7}, {-2, 1, 6}, {-5, -2, 2}, {-6, -3, -1}, {-4, 1, 5}, {-5, -1, 4}, {-6, -1, 3}, {-7, -3, 2}, {-9, -6, 1}, {-9, -5, -2}, {-11, -8, -3}, {-14, -9, -6}}, // 403 "Major 4"
    {{4, 7, 12}, {1, 5, 8}, {-2, 3, 7}, {-3, 1, 4}, {-4, -1, 4}, {-7, -2, 2}, {-8, -4, -1}, {-10, -7, -2}, {-8, -6, -3}, {-9, -7, -4}, {-8, -5, -1}, {-9, -7, -4}}, // 404 "Major 5"
    {{-5, 0, 4}, {-6, -2, 1}, {-5, 0, 3}, {-6, -3, 1}, {-4, 1, 5}, {-3, 2, 6}, {-2, 1, 6}, {-7, -3, 0}, {-8, -3, 1}, {-7, -5, -2}, {-10, -6, -3}, {-11, -9, -4}}, // 405 "Major 6"
    {{4, 7, 12}, {1, 6, 10}, {-2, 2, 7}, {-4, 1, 4}, {-7, -4, 1}, {-5, -1, 2}, {-6, -1, 3}, {-5, -2, 2}, {-6, -3, -1}, {-7, -2, 2}, {-10, -5, 2}, {-6, -4, 3}}, // 406 "Major 7"
    {{-1, 2, 4, 7}, {0, 3, 6, 9}, {-2, 2, 3, 7}, {0, 3, 6, 9}, {-2, 2, 3, 7}, {-1, 3, 5, 9}, {-2, 1, 3, 8}, {-5, -2, 1, 5}, {-6, -4, -1, 3}, {-8, -5, -2, 2}, {-10, -6, -3, -1}, {-12, -8, -6, -3}}, // 407 "Major 8"
    {{0, 3, 7}, {-1, 2, 6}, {-2, 3, 6}, {-4, -1, 4}, {-4, -1, 3}, {-7, -2, 2}, {-8, -4, 1}, {-9, -5, -2}, {-11, -8, -3}, {-9, -4, -1}, {-10, -7, -3}, {-12, -9, -4}}, // 408 "Minor 1"
    {{-5, 0, 3}, {-6, -2, 2}, {-7, -2, 1}, {-3, 0, 4}, {-4, -1, 3}, {-7, -3, 2}, {-6, -1, 2}, {-5, -2, 1}, {-8, -5, -1}, {-9, -7, -4}, {-12, -10, -7}, {-11, -9, -6}}, // 409 "Minor 2"
    {{0, 3, 7}, {-1, 2, 7}, {-4, 1, 5}, {-5, -1, 2}, {-7, -4, 1}, {-9, -5, 0}, {-11, -6, -3}, {-7, -5, 0}, {-13, -8, -5}, {-13, -9, -6}, {-13, -10, -7}, {-13, -11, -8}}, // 410 "Minor 3"
    {{0, 3, 7}, {-3, 2, 6}, {-4, 0, 3}, {-6, -3, 2}, {-8, -4, -1}, {-10, -5, -2}, {-12, -7, -3}, {-9, -5, 0}, {-11, -6, -1}, {-12, -7, -3}, {-14, -10, -5}, {-16, -12, -8}}, // 411 "Minor 4"
    {{-5, 0, 3}, {-3, 1, 4}, {-2, 1, 3}, {-3, -1, 2}, {-4, -1, 3}, {-5, -3, 0}, {-6, -3, 1}, {-7, -2, 1}, {-9, -6, -1}, {-9, -6, -2}, {-10, -8, -3}, {-11, -6, -4}}, // 412 "Minor 5"
    {{3, 7, 12}, {4, 7, 11}, {0, 3, 8}, {0, 4, 7}, {-4, -1, 4}, {-5, 0, 3}, {-7, -4, 2}, {-8, -5, 0}, {-8, -5, 0}, {-7, -4, 2}, {-7, -3, 2}, {-6, -3, 3}}, // 413 "Minor 6"
    {{-2, 2, 3, 7}, {-1, 2, 5, 9}, {0, 3, 5, 8}, {1, 5, 7, 12}, {-1, 3, 4, 8}, {-3, -2, 2, 5}, {-4, -1, 1, 6}, {-3, 0, 4, 7}, {-5, -2, 2, 6}, {-10, -7, -4, 1}, {-8, -7, -3, 2}, {-12, -8, -6, -3}}, // 414 "Minor 7"
    {{3, 7, 9, 14}, {4, 7, 11, 13}, {3, 8, 10, 13}, {0, 4, 7, 11}, {-1, 3, 4, 8}, {-2, 1, 3, 6}, {-5, 0, 2, 4}, {-3, 1, 3, 6}, {-4, -1, 3, 6}, {-6, -2, 1, 5}, {-5, -2, 1, 5}, {-8, -4, 0, 3}}, // 415 "Minor 8"
}};

// One bass offset per note, counted from the same note as the chord in s_aChordSets. For note 2 of
// set 0, -9 lands on -7, an octave below the 5 in that chord.
const std::array<std::vector<int>, 16> DVScaleChordDefinitions::s_aChordSetBassNotes = {{
    {-12, -9, -9, -20, -19, -13, -23, -17, -15, -16, -15, -28}, // 400
    {-12, -14, -17, -20, -23, -24, -18, -22, -16, -28, -27, -28}, // 401
    {-12, -16, -21, -20, -19, -24, -18, -24, -18, -23, -27, -28}, // 402
    {-12, -18, -17, -22, -11, -13, -16, -19, -25, -24, -23, -28}, // 403
    {-12, -11, -9, -15, -20, -14, -20, -26, -25, -23, -17, -23}, // 404
    {-12, -18, -12, -18, -11, -12, -14, -22, -18, -17, -29, -28}, // 405
    {-12, -18, -17, -23, -23, -13, -16, -19, -21, -26, -25, -24}, // 406
    {-12, -12, -12, -12, -12, -17, -13, -21, -16, -24, -20, -28}, // 407
    {-12, -10, -9, -20, -20, -14, -23, -21, -27, -25, -27, -28}, // 408
    {-12, -14, -16, -18, -20, -14, -25, -21, -20, -23, -26, -28}, // 409
    {-12, -17, -11, -17, -23, -24, -23, -24, -20, -21, -22, -23}, // 410
    {-12, -10, -16, -22, -20, -21, -22, -16, -18, -19, -27, -28}, // 411
    {-12, -15, -18, -17, -16, -15, -15, -26, -25, -25, -24, -23}, // 412
    {-12, -8, -16, -12, -20, -15, -23, -24, -25, -26, -15, -16}, // 413
    {-12, -17, -14, -15, -11, -12, -18, -22, -24, -26, -22, -28}, // 414
    {-12, -11, -7, -15, -11, -21, -15, -21, -23, -25, -15, -23}, // 415
}};
// clang-format on

std::vector<int> DVScaleChordDefinitions::getChordSemitones(int index)
{
    // The index is a row counted from 0, not the number in the row comments; 200 gives an empty
    // vector. A valid row is returned as a copy, which allocates.
    return inTable(index, s_aChordSemitones) ? s_aChordSemitones[static_cast<std::size_t>(index)]
                                             : std::vector<int>{};
}

// The result has to be mapped through a scale before it can be added to a note.
std::vector<int> DVScaleChordDefinitions::getChordDiatonicIntervals(int index)
{
    return inTable(index, s_aChordDiatonicIntervals)
               ? s_aChordDiatonicIntervals[static_cast<std::size_t>(index)]
               : std::vector<int>{};
}

// The note is not wrapped into the octave: 12 gives an empty chord, not the chord of note 0.
std::vector<int> DVScaleChordDefinitions::getChordSetsForIndexAndNote(int set, int note)
{
    if (!inTable(set, s_aChordSets)) return {};
    // Bound by reference so that only the one chosen chord is copied, not the whole set.
    const auto& row = s_aChordSets[static_cast<std::size_t>(set)];
    return inTable(note, row) ? row[static_cast<std::size_t>(note)] : std::vector<int>{};
}

// Returns the bass offsets for the whole set; the caller picks the entry by note and must check
// for an empty vector before indexing.
std::vector<int> DVScaleChordDefinitions::getChordSetBassNotesForIndex(int set)
{
    return inTable(set, s_aChordSetBassNotes) ? s_aChordSetBassNotes[static_cast<std::size_t>(set)]
                                              : std::vector<int>{};
}

// The caller first reduces the note to its distance above the root. A return of 0 means "leave the
// note alone", whether it is in the scale or an argument is out of range.
int DVScaleChordDefinitions::mappedNoteOffsetForIndexAndRelativeNote(int scale, int relativeNote)
{
    if (!inTable(scale, s_aScaleIncrements) || relativeNote < 0 || relativeNote >= kNotesPerOctave) return 0;
    return s_aScaleIncrements[static_cast<std::size_t>(scale)][static_cast<std::size_t>(relativeNote)];
}

// An unknown scale gives an empty vector, unlike scale 0, which gives all twelve notes.
std::vector<int> DVScaleChordDefinitions::getScaleDiatonic(int scale)
{
    return inTable(scale, s_aScaleDiatonic) ? s_aScaleDiatonic[static_cast<std::size_t>(scale)]
                                            : std::vector<int>{};
}

// Appends one state per note, starting from C whatever the root is, and does not clear the vector;
// a caller reusing one must empty it first.
void DVScaleChordDefinitions::getNoteStatesForScaleAndRoot(DVScaleTypeEnum scale, DVScaleRootEnum root,
                                                           std::vector<DVScaleNoteState>& states)
{
    // All zeros reads as "every note in the scale", so an unknown scale behaves like row 0.
    static constexpr std::array<int, 12> kNoScale{};
    const std::array<int, 12>& row =
        inTable(scale, s_aScaleIncrements) ? s_aScaleIncrements[static_cast<std::size_t>(scale)] : kNoScale;
    // The remainder of a negative number is negative in C++, so the octave is added and the
    // remainder taken again: a root of -1 becomes 11.
    const int rr = ((static_cast<int>(root) % kNotesPerOctave) + kNotesPerOctave) % kNotesPerOctave;
    for (int n = 0; n < kNotesPerOctave; ++n) {
        // Distance of note n above the root. With root D (2) in "Major", C gives -2, then 10,
        // whose entry is 1: not in the scale. C# gives 11, whose entry is 0: in the scale.
        const int r = ((n - rr) % kNotesPerOctave + kNotesPerOctave) % kNotesPerOctave;
        if (r == 0)
            states.push_back(DVScaleNoteStateRoot);
        else if (row[static_cast<std::size_t>(r)] == 0)
            states.push_back(DVScaleNoteStateInScale);
        else
            states.push_back(DVScaleNoteStateNotInScale);
    }
}

// The view points at a string literal and stays valid for the whole run. For an unknown root it is
// empty and its data() is null.
std::string_view DVScaleChordDefinitions::getScaleRootName(int root)
{
    return inTable(root, kRootNames) ? kRootNames[static_cast<std::size_t>(root)] : std::string_view{};
}

std::string_view DVScaleChordDefinitions::getScaleTypeName(int scale)
{
    return inTable(scale, kScaleNames) ? kScaleNames[static_cast<std::size_t>(scale)] : std::string_view{};
}

// Only the two longest names are shortened; others, unknown scales included, get the result of
// getScaleTypeName().
std::string_view DVScaleChordDefinitions::getScaleTypeShortName(int scale)
{
    if (scale == DVScaleTypeHalfWholeDiminished) return "Half-Whole Dim.";
    if (scale == DVScaleTypeWholeHalfDiminished) return "Whole-Half Dim.";
    return getScaleTypeName(scale);
}

std::string_view DVScaleChordDefinitions::getChordModeName(int mode)
{
    return inTable(mode, kChordModeNames) ? kChordModeNames[static_cast<std::size_t>(mode)]
                                          : std::string_view{};
}

// Chord types share one number space, with a block for each of the three name tables. The first
// block that matches wins, so the blocks must not overlap; a value in none of them gives an empty
// name.
std::string_view DVScaleChordDefinitions::getChordTypeName(int chordType)
{
    if (chordType == DVChordTypeNone) return "-";
    if (inTable(chordType - DVChordTypeChromaticFirst, kChromaticChordNames))
        return kChromaticChordNames[static_cast<std::size_t>(chordType - DVChordTypeChromaticFirst)];
    // DVChordTypeScaleFirst + 3 becomes row 3, "1 - 3 - 5". A type below the block's start gives a
    // negative difference, which inTable() rejects.
    if (inTable(chordType - DVChordTypeScaleFirst, kScaleChordNames))
        return kScaleChordNames[static_cast<std::size_t>(chordType - DVChordTypeScaleFirst)];
    if (inTable(chordType - DVChordTypeSetFirst, kChordSetNames))
        return kChordSetNames[static_cast<std::size_t>(chordType - DVChordTypeSetFirst)];
    return {};
}
