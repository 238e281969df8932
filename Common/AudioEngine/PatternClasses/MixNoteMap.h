#pragma once

#include "dsp/music/DVScaleChordDefinitions.h"

#include <cstdint>
#include <vector>

// Moves notes onto a scale for the arpeggiator of a keys group: snaps a pressed key to the scale and
// steps a note by scale degrees to build harmonizer chords. Main thread only.
class MixNoteMap
{
public:
    // Pitch class of the results of MapNote.
    void SetBaseNote(int note) { m_nBaseNote = note; }
    // Pitch class that relative notes are measured from.
    void SetRootKey(int note) { m_nRootKey = note; }
    void SetScaleType(DVScaleTypeEnum type);
    DVScaleTypeEnum GetScaleType() const { return m_eScaleType; }
    int GetBaseNote() const { return m_nBaseNote; }
    int GetRootKey() const { return m_nRootKey; }
    const std::vector<int>& GetDegrees() const { return m_degrees; }

    // Degrees = the scale's degrees followed by 12; left empty for a scale outside the table.
    void BuildMap();
    // Snaps the note onto the scale. True when the result is a MIDI note (below 128).
    bool MapNoteForHalfSteps(int& note) const;
    // Moves the note by a number of scale degrees (negative goes down). True when the result is below 128.
    bool MapNote(int& note, int steps) const;

private:
    DVScaleTypeEnum m_eScaleType = DVScaleTypeChromatic;
    int m_nBaseNote = 60;
    int m_nRootKey = 60;
    std::vector<int> m_degrees;
};
