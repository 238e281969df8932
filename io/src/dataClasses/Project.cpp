/*
 * Moves project, kit and sound records between memory and XML, with one Serialize body per record
 * serving both directions: the archive decides whether an attribute is written or read. Nested
 * records get a child archive opened from the parent's, and on writing the child's element joins
 * its parent when the child closes. The lookups return copies: pads, groups and effects fall back
 * to the first entry, while events, scenes and patterns report a bad index with false.
 */
#include "io/src/dataClasses/Project.h"

#include "io/src/utils/XmlArchive.h"
#include "platform/foundation/Log.h"

#include <cstdio>

namespace KV::DVIO2 {

namespace {

template <class T> T entryOrFirst(const std::vector<T>& v, int index)
{
    // Tested first because front() on an empty vector is undefined.
    if (v.empty()) return T{};
    const auto i = static_cast<std::size_t>(index);
    // With 16 entries, 15 gives the last one, while -1 and 16 both give entry 0.
    return index >= 0 && i < v.size() ? v[i] : v.front();
}

// Copies entry index out; false when the index is out of range.
template <class T> bool copyEntry(const std::vector<T>& v, int index, T& out)
{
    if (index < 0 || static_cast<std::size_t>(index) >= v.size()) return false;
    out = v[static_cast<std::size_t>(index)];
    return true;
}

} // namespace

void KeyboardSettings::Serialize(XmlArchive& ar, int)
{
    // A default-constructed record supplies the value for an absent attribute, so the defaults are
    // kept in the member initialisers alone: a missing arprate reads as 4, a missing arpon as
    // true.
    const KeyboardSettings d;
    ar.Serialize("root", root, d.root);
    ar.Serialize("scale", scale, d.scale);
    ar.Serialize("chordmode", chordmode, d.chordmode);
    ar.Serialize("harmonizer", harmonizer, d.harmonizer);
    ar.Serialize("harmchrom", harmchrom, d.harmchrom);
    ar.Serialize("chordset", chordset, d.chordset);
    ar.Serialize("arpon", arpon, d.arpon);
    ar.Serialize("arprate", arprate, d.arprate);
    ar.Serialize("arpmode", arpmode, d.arpmode);
    ar.Serialize("arpoctaves", arpoctaves, d.arpoctaves);
    ar.Serialize("pressuremode", pressuremode, d.pressuremode);
}

void UserSettings::Serialize(XmlArchive& ar, int)
{
    const UserSettings d;
    ar.Serialize("colorindex", colorindex, d.colorindex);
    ar.Serialize("padsOriginal", padsOriginal, d.padsOriginal);
    ar.Serialize("keysOriginal", keysOriginal, d.keysOriginal);
}

void Event::Serialize(XmlArchive& ar, int)
{
    const Event t;
    ar.Serialize("ticks", ticks, t.ticks);
    ar.Serialize("channel", channel, t.channel);
    ar.Serialize("note", note, t.note);
    ar.Serialize("vel", vel, t.vel);
    ar.Serialize("duration", duration, t.duration);
}

bool Pattern::setEvent(int index, const Event& e)
{
    // An index equal to the size passes, so a pattern can be filled in order without leaving gaps:
    // with 3 events, index 3 appends and index 4 is refused.
    if (index < 0 || static_cast<std::size_t>(index) > event.size()) return false;
    if (static_cast<std::size_t>(index) == event.size())
        event.push_back(e);
    else
        event[static_cast<std::size_t>(index)] = e;
    return true;
}

bool Pattern::getEvent(int index, Event& out) const
{
    return copyEntry(event, index, out);
}

void Pattern::Serialize(XmlArchive& ar, int version)
{
    ar.Serialize("ticklength", ticklength, 0);
    ar.Serialize("bars", bars, 0);
    ar.Serialize("valid", valid, true);
    ar.SerializeVector("event", version, event);
}

void Scene::setGroupPatternIndex(int group, int pattern)
{
    if (group < 0) return;
    // New slots in between hold pattern 0, the same answer getGroupPatternIndex() gives for a
    // group past the end: setting group 2 to 5 in an empty scene leaves 0, 0, 5.
    if (static_cast<std::size_t>(group) >= grouppatidx.size())
        grouppatidx.resize(static_cast<std::size_t>(group) + 1, 0);
    grouppatidx[static_cast<std::size_t>(group)] = pattern;
}

int Scene::getGroupPatternIndex(int group) const
{
    if (group < 0 || static_cast<std::size_t>(group) >= grouppatidx.size()) return 0;
    return grouppatidx[static_cast<std::size_t>(group)];
}

void Scene::Serialize(XmlArchive& ar, int version)
{
    ar.SerializeBasicVector("grouppatidx", version, grouppatidx);
}

bool SceneBank::getScene(int index, Scene& out) const
{
    return copyEntry(scene, index, out);
}

void SceneBank::Serialize(XmlArchive& ar, int version)
{
    XmlArchive child = ar.OpenChildElement("scenelist");
    child.SerializeVector("scene", version, scene);
}

void Group::setPadChannel(const Channel& channel, int index)
{
    // Makes sure slot 0 exists, since the fallback below writes there whatever the index was.
    if (padchan.empty()) padchan.resize(kPadChannels);
    // A list shorter than 16 sends the missing slots to 0 as well: with 4 pads, index 7 lands in
    // slot 0.
    const auto slot = index >= 0 && index < kPadChannels && static_cast<std::size_t>(index) < padchan.size()
                          ? static_cast<std::size_t>(index)
                          : 0;
    padchan[slot] = channel;
    // Set after the copy, which would otherwise overwrite it; the caller's channel keeps its own
    // state.
    padchan[slot].state = 1;
}

Channel Group::getPadChannel(int index) const
{
    return entryOrFirst(padchan, index);
}

// Appends a copy and returns where it landed, 0 for the first pattern, which is the index
// getPatternInfo() takes.
int Group::setPatternInfo(const Pattern& p)
{
    pattern.push_back(p);
    return static_cast<int>(pattern.size()) - 1;
}

bool Group::getPatternInfo(int index, Pattern& out) const
{
    return copyEntry(pattern, index, out);
}

void Group::Serialize(XmlArchive& ar, int version)
{
    ar.Serialize("contenttype", contenttype, 0);
    ar.Serialize("inputmode", inputmode, 0);
    ar.Serialize("name", name, L"");
    ar.Serialize("mute", mute, false);
    ar.Serialize("mutefx1", mutefx1, false);
    ar.Serialize("mutefx2", mutefx2, false);
    // An absent volume or pan reads as 0, not as the 0.8 and 0.5 of a newly made Group.
    ar.Serialize("volume", volume, 0.0f);
    ar.Serialize("pan", pan, 0.0f);
    {
        // The braces close each child before the next is opened. Written elements are ordered by
        // when they close, so if both lived to the end of the method, usersettings would come
        // before keyboard.
        XmlArchive c = ar.OpenChildElement("keyboard");
        keyboard.Serialize(c, version);
    }
    {
        XmlArchive c = ar.OpenChildElement("usersettings");
        usersettings.Serialize(c, version);
    }
    ar.Serialize("curchannel", curchannel, 0);
    ar.SerializeVector("padchan", version, padchan);
    {
        XmlArchive c = ar.OpenChildElement("keychan");
        keychan.Serialize(c, version);
    }
    {
        XmlArchive c = ar.OpenChildElement("audiochan");
        audiochan.Serialize(c, version);
    }
    ar.Serialize("pathname", pathname, L"");
    ar.SerializeVector("pattern", version, pattern);
}

// Gives a copy, so a change to it has to be stored back, for instance with setGroup().
Group Project::getGroup(int index) const
{
    return entryOrFirst(group, index);
}

Effects Project::getFX(int index) const
{
    return entryOrFirst(efx, index);
}

void Project::setGroup(const Group& g, int pos)
{
    if (pos < 0 || pos >= PROJECT_DEF_MAX_NUM_GROUPS) {
        foundation::logMessage("pos < PROJECT_DEF_MAX_NUM_GROUPS");
        return;
    }
    // Positions skipped on the way are filled with default groups: storing at 2 in a project that
    // holds one group also creates group 1.
    if (group.size() <= static_cast<std::size_t>(pos)) group.resize(static_cast<std::size_t>(pos) + 1);
    group[static_cast<std::size_t>(pos)] = g;
}

void Project::Serialize(XmlArchive& ar, int version)
{
    XmlArchive c = ar.OpenChildElement("project");
    // Absent attributes read as 0 or empty, not as the values of a new Project: bpm becomes 0
    // instead of 100, and projname empty instead of "default".
    c.Serialize("conttype", conttype, 0);
    c.Serialize("phoneid", phoneid, L"");
    c.Serialize("projname", projname, L"");
    c.Serialize("filename", filename, L"");
    c.Serialize("artist", artist, L"");
    c.Serialize("genre", genre, L"");
    c.Serialize("bpm", bpm, 0.0f);
    c.Serialize("swing", swing, 0.0f);
    c.Serialize("threshold", threshold, 0.0f);
    c.Serialize("tssec", tssec, 0.0f);
    c.Serialize("tsmin", tsmin, 0);
    c.Serialize("curscene", curscene, 0);
    c.Serialize("curgroup", curgroup, 0);
    c.Serialize("edited", edited, false);
    c.SerializeVector("group", version, group);
    // Takes c itself, because the bank opens its own element beneath "project".
    scenelist.Serialize(c, version);
    c.SerializeVector("efx", version, efx);
}

} // namespace KV::DVIO2
