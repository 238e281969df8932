#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

// Scale root: the pitch class of the scale's root.
enum DVScaleRootEnum : std::int32_t {
    DVScaleRootC = 0,
    DVScaleRootCSharp = 1,
    DVScaleRootD = 2,
    DVScaleRootDSharp = 3,
    DVScaleRootE = 4,
    DVScaleRootF = 5,
    DVScaleRootFSharp = 6,
    DVScaleRootG = 7,
    DVScaleRootGSharp = 8,
    DVScaleRootA = 9,
    DVScaleRootASharp = 10,
    DVScaleRootB = 11,
};

// Scale type; 0 means no scale (chromatic).
enum DVScaleTypeEnum : std::int32_t {
    DVScaleTypeChromatic = 0,
    DVScaleTypeMajor = 1,
    DVScaleTypeMinor = 2,
    DVScaleTypeHarmonicMinor = 3,
    DVScaleTypeMajorPentatonic = 4,
    DVScaleTypeMinorPentatonic = 5,
    DVScaleTypeBlues = 6,
    DVScaleTypeJapanese = 7,
    DVScaleTypeFreygish = 8,
    DVScaleTypeGypsy = 9,
    DVScaleTypeFlamenco = 10,
    DVScaleTypeAltered = 11,
    DVScaleTypeWholeTone = 12,
    DVScaleTypeHalfWholeDiminished = 13,
    DVScaleTypeWholeHalfDiminished = 14,
    DVScaleTypeCount = 15,
};

// State of one pitch class under a scale and root.
enum DVScaleNoteState : std::int32_t {
    DVScaleNoteStateNotInScale = 0,
    DVScaleNoteStateInScale = 1,
    DVScaleNoteStateRoot = 2,
};

enum DVChordModeEnum : std::int32_t {
    DVChordModeOff = 0,
    DVChordModeHarmonizer = 1,
    DVChordModeChordSet = 2,
};

// Chord types by family: 200..214 chromatic harmonizer (mode 1, no scale), 300..306 scale harmonizer
// (mode 1 with a scale), 400..415 chord sets (mode 2). A family's index is the type minus its first value.
enum DVChordTypeEnum : std::int32_t {
    DVChordTypeNone = 0,
    DVChordTypeChromaticFirst = 200,
    DVChordTypeChromaticLast = 214,
    DVChordTypeScaleFirst = 300,
    DVChordTypeScaleLast = 306,
    DVChordTypeSetFirst = 400,
    DVChordTypeSetLast = 415,
};

// Arpeggiator note order.
enum DVArpModeEnum : std::int32_t {
    DVArpModeUp = 1,
    DVArpModeDown = 2,
    DVArpModeUpDown = 3,
    DVArpModeAsPlayed = 4,
    DVArpModeChord = 5,
};

// The music theory of the keys mode: scale degrees and snapping increments, chord shapes, harmonizer
// intervals, chord sets and their bass notes. The tables are constant after static initialisation, so any
// thread may read them; every getter returns a fresh copy (and so allocates: not for the render thread).
// An index outside a table yields an empty list, or 0 where the result is a number.
class DVScaleChordDefinitions
{
public:
    static constexpr int kScaleCount = 15;
    static constexpr int kChromaticChordCount = 15;
    static constexpr int kScaleChordCount = 7;
    static constexpr int kChordSetCount = 16;
    static constexpr int kNotesPerOctave = 12;

    static std::vector<int> getChordSemitones(int index);                   // chord type - 200
    static std::vector<int> getChordDiatonicIntervals(int index);           // chord type - 300
    static std::vector<int> getChordSetsForIndexAndNote(int set, int note); // set: chord type - 400
    static std::vector<int> getChordSetBassNotesForIndex(int set);
    static int mappedNoteOffsetForIndexAndRelativeNote(int scale, int relativeNote);
    static std::vector<int> getScaleDiatonic(int scale);
    // Appends 12 states, C to B; the list is not cleared first.
    static void getNoteStatesForScaleAndRoot(DVScaleTypeEnum scale, DVScaleRootEnum root,
                                             std::vector<DVScaleNoteState>& states);

    // Display names for the scale and chord picker; "" for a value outside the tables.
    static std::string_view getScaleRootName(int root);
    static std::string_view getScaleTypeName(int scale);
    // Narrow pickers use short names for the two diminished scales.
    static std::string_view getScaleTypeShortName(int scale);
    static std::string_view getChordModeName(int mode);
    static std::string_view getChordTypeName(int chordType); // "-" for type 0

    static const std::vector<std::vector<int>> s_aScaleDiatonic;
    static const std::vector<std::array<int, 12>> s_aScaleIncrements;
    static const std::vector<std::vector<int>> s_aChordSemitones;
    static const std::vector<std::vector<int>> s_aChordDiatonicIntervals;
    static const std::array<std::vector<std::vector<int>>, 16> s_aChordSets;
    static const std::array<std::vector<int>, 16> s_aChordSetBassNotes;
};
