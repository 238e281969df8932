#pragma once

#include "io/src/dataClasses/ZoneValues.h"

#include <string>
#include <vector>

class XmlArchive;

namespace KV::DVIO2 {

// One sample zone of a channel, as the document stores it.
struct Zone : ZoneValues
{
    void Serialize(XmlArchive& archive, int version);
    bool operator==(const Zone&) const = default;
};

// One pad, keys or recorded-audio channel ("padchan", "keychan", "audiochan").
struct Channel
{
    int octavestate = 8; // keys octave + 3
    std::wstring name = L"default";
    std::wstring path; // content-relative path of the instrument or sample
    bool mute = false;
    bool mutefx1 = false;
    bool mutefx2 = false;
    int note = 60;
    int velocity = 64;
    float volume = 0.8f; // slider position
    float pan = 0.5f;
    float pitch = 0.0f;
    bool oneshot = true;
    bool chokegroup = false;
    bool reverse = false;
    float glide = 0.5f;
    int voicesetting = 2; // 0 mono, 1 mono legato, 2 polyphonic
    bool arp = false;
    int colorindex = -1; // -1 follows the group colour
    int state = 0;       // 1 pad and keys channels of a project, 2 its recorded-audio channel
    int lastbrowsel = 0;
    std::vector<std::string> browserow;
    std::vector<std::string> samhist; // content-relative paths of the recordings made on the channel
    std::vector<Zone> zone;
    std::wstring audioUnitPlugin;
    int pluginPresetIndex = -1;

    bool getZone(int index, Zone& out) const;
    int setZone(const Zone& z);
    void Serialize(XmlArchive& archive, int version);
    bool operator==(const Channel&) const = default;
};

} // namespace KV::DVIO2
