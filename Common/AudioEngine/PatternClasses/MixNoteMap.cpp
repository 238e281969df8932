/*
 * Snaps notes to a scale and moves them by scale degrees, using the degree list that BuildMap
 * makes when the scale type is set. Until then the list is empty and MapNote leaves notes
 * unchanged, while MapNoteForHalfSteps asks the scale table directly.
 */
#include "Common/AudioEngine/PatternClasses/MixNoteMap.h"

void MixNoteMap::SetScaleType(DVScaleTypeEnum type)
{
    m_eScaleType = type;
    BuildMap();
}

void MixNoteMap::BuildMap()
{
    m_degrees = DVScaleChordDefinitions::getScaleDiatonic(m_eScaleType);
    if (!m_degrees.empty()) m_degrees.push_back(12);
}

bool MixNoteMap::MapNoteForHalfSteps(int& note) const
{
    int rel = (note - m_nRootKey % 12) % 12;
    if (rel < 0) rel += 12;
    note += DVScaleChordDefinitions::mappedNoteOffsetForIndexAndRelativeNote(m_eScaleType, rel);
    return static_cast<unsigned>(note) < 128u;
}

bool MixNoteMap::MapNote(int& note, int steps) const
{
    if (m_degrees.size() < 2) return true;
    const int rel = note - m_nRootKey % 12;
    int octave = rel / 12;
    const int pc = rel % 12;
    const int p = pc < 0 ? pc + 12 : pc;

    // Degree index of p: an exact degree, else the nearer of the two degrees around it (upper on a tie).
    // The closing 12 serves as the upper neighbour of the last degree.
    const int e = static_cast<int>(m_degrees.size()) - 1;
    int index = 0;
    for (int i = 0; i < e; ++i) {
        const int lo = m_degrees[static_cast<std::size_t>(i)];
        const int hi = m_degrees[static_cast<std::size_t>(i + 1)];
        if (lo == p) {
            index = i;
            break;
        }
        if (lo < p && p < hi) {
            index = (hi - p <= p - lo) ? i + 1 : i;
            break;
        }
    }

    // With degrees 0, 2, 4, 5, 7, 9, 11, 12 and both keys 60, note 64 is degree index 2 in octave
    // 5; two steps up give index 4, so 60 + 7 = 67.
    int a = index + steps;
    while (a < 0) {
        a += e;
        --octave;
    }
    while (a >= e) {
        a -= e;
        ++octave;
    }
    int result = m_nBaseNote % 12 + octave * 12 + m_degrees[static_cast<std::size_t>(a)];
    // Division truncates toward zero, so a note below the root's pitch class got octave 0, one too
    // high; the extra octave comes off here unless the result would fall below 0.
    if (pc < 0 && result - 12 >= 0) result -= 12;
    note = result;
    return static_cast<unsigned>(result) < 128u;
}
