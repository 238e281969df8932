/*
 * Moves channels and their sample zones to and from XML attributes, and gives access to a
 * channel's zones by index. One list of calls serves both reading and writing, so each attribute
 * has its name and default in a single place. The last argument of such a call is what a missing
 * attribute reads as, and the two record types choose it differently.
 */
#include "io/src/dataClasses/Channel.h"

#include "io/src/utils/XmlArchive.h"

namespace KV::DVIO2 {

void Zone::Serialize(XmlArchive& ar, int)
{
    // A fresh zone supplies the defaults, so a missing attribute gets its construction value
    // whatever the zone held before. It has to live through all the calls, since some take
    // pointers into its strings.
    const Zone t; // the template
    ar.Serialize("name", name, t.name.c_str());
    ar.Serialize("filename", filename, t.filename.c_str());
    ar.Serialize("samrate", samrate, t.samrate);
    ar.Serialize("frames", frames, t.frames);
    ar.Serialize("start", start, t.start);
    ar.Serialize("end", end, t.end);
    ar.Serialize("loopstart", loopstart, t.loopstart);
    ar.Serialize("loopend", loopend, t.loopend);
    ar.Serialize("attack", attack, t.attack);
    ar.Serialize("decay", decay, t.decay);
    ar.Serialize("rootkey", rootkey, t.rootkey);
    ar.Serialize("highkey", highkey, t.highkey);
    ar.Serialize("lowkey", lowkey, t.lowkey);
    ar.Serialize("highvel", highvel, t.highvel);
    ar.Serialize("lowvel", lowvel, t.lowvel);
    ar.Serialize("pan", pan, t.pan);
    ar.Serialize("tune", tune, t.tune);
    ar.Serialize("vol", vol, t.vol);
}

// Hands out a copy, so changing it leaves the channel alone. On a bad index out keeps its value.
bool Channel::getZone(int index, Zone& out) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= zone.size()) return false;
    out = zone[static_cast<std::size_t>(index)];
    return true;
}

// Appends and replaces nothing: with two zones stored, the new one gets index 2, which getZone
// then accepts.
int Channel::setZone(const Zone& z)
{
    zone.push_back(z);
    return static_cast<int>(zone.size()) - 1;
}

void Channel::Serialize(XmlArchive& ar, int version)
{
    // Most attributes read with the value the channel already holds as their default.
    ar.Serialize("octavestate", octavestate, octavestate);
    // The three texts and two numbers up to colorindex do not keep the held value: a missing name
    // becomes empty, not the constructed "default", and a missing number becomes -1.
    ar.Serialize("name", name, L"");
    ar.Serialize("path", path, L"");
    ar.Serialize("audioUnitPlugin", audioUnitPlugin, L"");
    ar.Serialize("pluginPresetIndex", pluginPresetIndex, -1);
    ar.Serialize("colorindex", colorindex, -1);
    ar.Serialize("mute", mute, mute);
    ar.Serialize("mutefx1", mutefx1, mutefx1);
    ar.Serialize("mutefx2", mutefx2, mutefx2);
    ar.Serialize("note", note, note);
    ar.Serialize("velocity", velocity, velocity);
    ar.Serialize("volume", volume, volume);
    ar.Serialize("pan", pan, pan);
    ar.Serialize("pitch", pitch, pitch);
    ar.Serialize("oneshot", oneshot, oneshot);
    ar.Serialize("chokegroup", chokegroup, chokegroup);
    ar.Serialize("glide", glide, glide);
    ar.Serialize("voicesetting", voicesetting, voicesetting);
    ar.Serialize("arp", arp, arp);
    ar.Serialize("reverse", reverse, reverse);
    ar.Serialize("state", state, state);
    ar.Serialize("lastbrowsel", lastbrowsel, lastbrowsel);
    ar.SerializeBasicVector("browserow", version, browserow);
    ar.SerializeBasicVector("samhist", version, samhist);
    ar.SerializeVector("zone", version, zone);
}

} // namespace KV::DVIO2
