/*
 * Looks up entries in the lists of the first-generation records. The lookups follow one of two
 * policies: those that return bool copy the entry out and refuse a bad index, while those that
 * return a reference fall back to the first entry or a default one.
 */
#include "io/src/dataClasses/DVIORecords.h"

#include <cstddef>

namespace KV::DVIO {

namespace {

// Assigns out only after the index has passed, so a caller's preset value survives a refusal.
template <class T> bool copyAt(const std::vector<T>& vector, int index, T& out)
{
    if (index < 0 || static_cast<std::size_t>(index) >= vector.size()) return false;
    out = vector[static_cast<std::size_t>(index)];
    return true;
}

// The entry at the index, the first for an index outside the stored ones, a default one for none.
template <class T> const T& atOrFirst(const std::vector<T>& vector, int index)
{
    // Static because a reference to it is returned; a local would be gone by then. The other
    // results point into the vector and last only until it changes.
    static const T kEmpty{};
    if (vector.empty()) return kEmpty;
    if (index < 0 || static_cast<std::size_t>(index) >= vector.size()) return vector.front();
    return vector[static_cast<std::size_t>(index)];
}

} // namespace

bool Pattern::getEvent(int index, Event& out) const
{
    return copyAt(event, index, out);
}

bool Channel::getZone(int index, Zone& out) const
{
    return copyAt(zone, index, out);
}

const Channel& Group::getPadChannel(int index) const
{
    return atOrFirst(padchan, index);
}

bool Group::getPattern(int index, Pattern& out) const
{
    return copyAt(pattern, index, out);
}

// Answers from the same list as getPattern, so an index gives the same pattern through both.
bool Group::getUndoPattern(int index, Pattern& out) const
{
    return copyAt(pattern, index, out);
}

bool Group::getPatternInfo(int index, Pattern& out) const
{
    return copyAt(patternInfo, index, out);
}

bool Group::getEventDV(int index, Event& out) const
{
    return copyAt(eventDV, index, out);
}

bool Effects::getFXValues(int effect, float& outMix, float& outX, float& outY) const
{
    tEffect e;
    if (!copyAt(efx, effect, e)) return false;
    outMix = e.mix;
    outX = e.x;
    outY = e.y;
    return true;
}

const Group& Project::getGroup(int index) const
{
    return atOrFirst(group, index);
}

const Effects& Project::getFX(int index) const
{
    return atOrFirst(efx, index);
}

} // namespace KV::DVIO
