#pragma once

#include "io/src/dataClasses/Channel.h"
#include "io/src/dataClasses/Effects.h"

#include <string>
#include <vector>

class XmlArchive;

// The file records of project, kit and sound documents: plain values that serialise themselves through
// XmlArchive, attributes in file order. A record's owner opens its element, except Project and SceneBank,
// which open their own.
namespace KV::DVIO2 {

inline constexpr int PROJECT_DEF_MAX_NUM_GROUPS = 4;

struct KeyboardSettings
{
    int root = 0; // keys octave x 12 + scale root
    int scale = 0;
    int chordmode = 0;
    int harmonizer = 0; // chord type - 300
    int harmchrom = 0;  // chord type - 200
    int chordset = 0;   // chord type - 400
    bool arpon = true;
    int arprate = 4;
    int arpmode = 1;
    int arpoctaves = 1;
    int pressuremode = 0;

    void Serialize(XmlArchive& archive, int version);
    bool operator==(const KeyboardSettings&) const = default;
};

struct UserSettings
{
    int colorindex = 0;
    bool padsOriginal = true;
    bool keysOriginal = true;

    void Serialize(XmlArchive& archive, int version);
    bool operator==(const UserSettings&) const = default;
};

// One note. The default values are the reading template.
struct Event
{
    int ticks = 0;
    int channel = 0;
    int note = 60;
    int vel = 64;
    int duration = 0;

    void Serialize(XmlArchive& archive, int version);
    bool operator==(const Event&) const = default;
};

struct Pattern
{
    int ticklength = 0;
    int bars = 0;
    bool valid = true;
    std::vector<Event> event;

    // Overwrites event index, appends at the end; false past the end.
    bool setEvent(int index, const Event& e);
    bool getEvent(int index, Event& out) const;
    void Serialize(XmlArchive& archive, int version);
    bool operator==(const Pattern&) const = default;
};

struct Scene
{
    std::vector<int> grouppatidx; // pattern index per group

    void setGroupPatternIndex(int group, int pattern);
    int getGroupPatternIndex(int group) const;
    void Serialize(XmlArchive& archive, int version);
    bool operator==(const Scene&) const = default;
};

struct SceneBank
{
    std::vector<Scene> scene;

    void addScene(const Scene& s) { scene.push_back(s); }
    bool getScene(int index, Scene& out) const;
    int getSceneCount() const { return static_cast<int>(scene.size()); }
    void Serialize(XmlArchive& archive, int version);
    bool operator==(const SceneBank&) const = default;
};

// A group of a project ("group"), or the whole of a kit or sound document ("document").
struct Group
{
    static constexpr int kPadChannels = 16;

    int contenttype = 0;
    int inputmode = 0; // 0 pads, 1 keys, 2 recorder
    std::wstring name = L"default";
    std::wstring pathname; // content-relative path of the kit
    bool mute = false;
    bool mutefx1 = false;
    bool mutefx2 = false;
    float volume = 0.8f; // slider position
    float pan = 0.5f;
    KeyboardSettings keyboard;
    std::vector<Pattern> pattern;
    UserSettings usersettings;
    int curchannel = 0; // group x 18 + index
    std::vector<Channel> padchan = std::vector<Channel>(kPadChannels);
    Channel keychan;
    Channel audiochan;

    // Copies into pad slot index (16 or more: slot 0) and marks the copy as a project channel.
    void setPadChannel(const Channel& channel, int index);
    // Pad index; an index past the last gives the first, and a group without pads a default channel.
    Channel getPadChannel(int index) const;
    int setPatternInfo(const Pattern& p);
    bool getPatternInfo(int index, Pattern& out) const;
    void Serialize(XmlArchive& archive, int version);
    bool operator==(const Group&) const = default;
};

struct Project
{
    int conttype = 0;
    std::wstring phoneid;
    std::wstring projname = L"default";
    std::wstring filename;
    std::wstring artist;
    std::wstring genre;
    float bpm = 100.0f;
    float swing = 0.0f;
    float threshold = 0.8f;
    float tssec = 0.0f;
    unsigned int tsmin = 0;
    int curscene = 0; // 0 quantising on, 1 off
    int curgroup = 0;
    std::vector<Group> group = std::vector<Group>(PROJECT_DEF_MAX_NUM_GROUPS);
    std::vector<Effects> efx = std::vector<Effects>(2);
    SceneBank scenelist;
    bool edited = false;

    // An index past the last gives the first; a document without any gives a default record.
    Group getGroup(int index) const;
    Effects getFX(int index) const;
    // Positions 0..3; anything else is a programming error and is ignored.
    void setGroup(const Group& g, int pos);
    void Serialize(XmlArchive& archive, int version);
    bool operator==(const Project&) const = default;
};

} // namespace KV::DVIO2
