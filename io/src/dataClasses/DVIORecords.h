#pragma once

#include "io/src/dataClasses/ZoneValues.h"

#include <climits>
#include <string>
#include <vector>

// The file records of first-generation projects, kits and sounds. They are only ever read: each record's
// `serialize` reads its fields in archive order, the fields a stored class version lacks keeping their
// defaults. Plain copyable values; main thread.
namespace KV::DVIO {

class PortableTextInputArchive;

struct Event
{
    static constexpr unsigned kClassVersion = 1;

    int ticks = 0;
    int channel = 0;
    int note = 60;
    int vel = 64;
    int duration = 0;
    // The patterns an event-list event belongs to. An event stored without a range belongs to every
    // pattern, so no note of such a file is dropped.
    int firstPattern = 0;
    int lastPattern = INT_MAX;

    template <class Archive> void serialize(Archive& archive, unsigned version);
    bool operator==(const Event&) const = default;
};

struct Pattern
{
    static constexpr unsigned kClassVersion = 0;

    int ticklength = 0;
    int bars = 0;
    std::wstring label = L"undo";
    float unusedFloat = 0.0f;
    unsigned int unusedCount = 0;
    std::vector<Event> event;

    bool getEvent(int index, Event& out) const;
    template <class Archive> void serialize(Archive& archive, unsigned version);
    bool operator==(const Pattern&) const = default;
};

struct Zone : ZoneValues
{
    static constexpr unsigned kClassVersion = 0;

    template <class Archive> void serialize(Archive& archive, unsigned version);
    bool operator==(const Zone&) const = default;
};

struct Channel
{
    static constexpr unsigned kClassVersion = 2;

    int octavestate = 8;
    std::wstring name = L"default";
    std::wstring path; // since version 2
    bool mute = false;
    bool mutefx1 = false;
    bool mutefx2 = false;
    int note = 60;
    int velocity = 64;
    float volume = 0.8f;
    float pan = 0.5f;
    float pitch = 0.0f;
    bool oneshot = true;
    bool chokegroup = false;
    float glide = 0.5f;
    int voicesetting = 2;
    bool arp = false;
    int unused1 = 0;
    int unused2 = 0;
    std::vector<std::string> browserow;
    std::vector<std::string> samhist; // since version 1
    std::vector<Zone> zone;

    bool getZone(int index, Zone& out) const;
    template <class Archive> void serialize(Archive& archive, unsigned version);
    bool operator==(const Channel&) const = default;
};

struct Group
{
    static constexpr unsigned kClassVersion = 1;

    int contenttype = 0;
    int inputmode = 0;
    std::wstring name = L"default";
    bool mute = false;
    bool mutefx1 = false;
    bool mutefx2 = false;
    float volume = 0.8f;
    float pan = 0.5f;
    int unused1 = -1;
    std::vector<Pattern> pattern;
    int curchannel = 0;
    std::vector<Channel> padchan;
    Channel keychan;
    Channel audiochan;
    // Since version 1:
    std::wstring pathname;
    bool eventList = false;
    std::vector<Event> eventDV;
    int currentPattern = 0;
    int unused2 = 0;
    std::vector<Pattern> patternInfo;

    // The pad channel at the index; an index outside the stored ones gives the first, and a group without
    // pad channels gives an empty channel.
    const Channel& getPadChannel(int index) const;
    bool getPattern(int index, Pattern& out) const;
    bool getUndoPattern(int index, Pattern& out) const;
    bool getPatternInfo(int index, Pattern& out) const;
    bool getEventDV(int index, Event& out) const;
    template <class Archive> void serialize(Archive& archive, unsigned version);
    bool operator==(const Group&) const = default;
};

struct Effects
{
    static constexpr unsigned kClassVersion = 0;
    static constexpr int kCount = 8;

    struct tEffect
    {
        static constexpr unsigned kClassVersion = 0;
        float mix = 1.0f;
        float x = 0.5f;
        float y = 0.5f;
        template <class Archive> void serialize(Archive& archive, unsigned version);
        bool operator==(const tEffect&) const = default;
    };

    int curfx = 0;
    std::vector<tEffect> efx = std::vector<tEffect>(kCount);
    // The parameter blocks of delay, chorus, flanger, lo-fi and the three filters, in archive order. Read
    // past, never used: the engine derives every parameter from (mix, x, y).
    float delay[9] = {4.4995f, 30.000002f, 50.0f, 0.0f, 0.0f, 50.0f, 0.0f, 0.0f, 0.0f};
    float chorus[3] = {100.0f, 43.9f, 50.0f};
    float flanger[5] = {8.0f, 50.0f, 100.0f, 100.0f, 100.0f};
    bool flangerInvert = false;
    float flangerFeedback = 0.0f;
    float lofi[5] = {100.0f, 100.0f, 100.0f, 22.05f, 6.0f};
    float lowpass[3] = {50.0f, 25.3f, 0.0f};
    float bandpass[3] = {50.0f, 25.3f, 0.0f};
    float highpass[3] = {50.0f, 25.3f, 0.0f};

    // The (mix, x, y) of the effect; false, with the outputs untouched, for an effect the record lacks.
    bool getFXValues(int effect, float& mix, float& x, float& y) const;
    template <class Archive> void serialize(Archive& archive, unsigned version);
    bool operator==(const Effects&) const = default;
};

struct Project
{
    static constexpr unsigned kClassVersion = 0;

    int conttype = 0;
    std::wstring phoneid;
    std::wstring projname = L"default";
    std::wstring filename = L"none";
    std::wstring artist = L"none";
    std::wstring genre = L"none";
    float bpm = 100.0f;
    float swing = 0.0f;
    float threshold = 0.8f;
    float tssec = 0.0f;
    unsigned int tsmin = 0;
    int curscene = 0;
    int curgroup = 0;
    std::vector<Group> group;
    std::vector<Effects> efx;

    // The record at the index; an index outside the stored ones gives the first, and a project without
    // any gives a default record.
    const Group& getGroup(int index) const;
    const Effects& getFX(int index) const;
    template <class Archive> void serialize(Archive& archive, unsigned version);
    bool operator==(const Project&) const = default;
};

// Reads a project (Project), kit (Group) or sound (Channel) file into `record`. False with `error` set to
// "Can't open file" when the file cannot be opened, or to the archive's message when it cannot be read;
// `record` is then left as it was. Main thread.
template <class Record> bool serializeFromFile(Record& record, const char* path, std::string& error);
// The same on bytes already in memory.
template <class Record> bool serializeFromBytes(Record& record, const std::string& bytes, std::string& error);

} // namespace KV::DVIO
