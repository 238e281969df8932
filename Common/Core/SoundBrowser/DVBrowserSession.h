#pragma once
// What the sound browser and its loaders need of the session facade: the engine loads of a kit, an
// instrument or a sample into a target group, the selected group's changed level, and removing a deleted
// user sample from the project. The session implements it and installs itself with setBrowserSession;
// without one nothing can be loaded (loads report failure) and deletions clear no channel.

#include <string>

namespace data {
class Context;
}
class AudioEngine;
class CDInstrument;
class CDKit;
class CDSample;
class GroupInfo;
class ProjectInfo;

class IBrowserSession
{
public:
    virtual ~IBrowserSession() = default;

    // Engine loads, on a loader's background queue, with the row read in that queue's own context. The
    // target group is passed explicitly: it need not be the selected group. A kit goes to the group's 16
    // pads, an instrument or sample to the group's current channel. True when loaded.
    virtual bool LoadKit(CDKit* kit, data::Context& context, GroupInfo& target) = 0;
    virtual bool LoadInstrument(CDInstrument* instrument, data::Context& context, GroupInfo& target) = 0;
    virtual bool LoadSample(CDSample* sample, data::Context& context, GroupInfo& target) = 0;

    // The selected group's changed level (0: unchanged since its kit was loaded or saved). Main thread.
    virtual int HasCurrentGroupChanged() const = 0;
    virtual void SetCurrentGroupChanged(int level) = 0;
    // Clears every channel of the project whose sample is the row with that object URI. Main thread.
    virtual void RemoveSampleIDURLFromCurrProject(const std::string& uri) = 0;

    // The live setup the loads play on.
    virtual AudioEngine& Engine();
    virtual ProjectInfo& Project();
};

// The installed session, or null (not owned). Main thread.
IBrowserSession* browserSession();
void setBrowserSession(IBrowserSession* session);
