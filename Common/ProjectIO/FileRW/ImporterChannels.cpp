// The channel side of the first-generation reader: channels through the steps of today's reader, kits and
// sounds into the selected group, and the partial project reads around pack installs and deletions.
#include "Common/ProjectIO/FileRW/Importer.h"

#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/ProjectIO/FileRW/ImporterDV2.h"
#include "io/src/dataClasses/Channel.h"
#include "io/src/dataClasses/DVIORecords.h"
#include "platform/foundation/Log.h"

namespace {

// The channel as a channel of today's documents: the same fields, no reverse flag, no colour. A channel
// stored before paths were kept has an empty path, and the library reference comes from its first zone.
KV::DVIO2::Channel secondGeneration(const KV::DVIO::Channel& c)
{
    KV::DVIO2::Channel out;
    out.octavestate = c.octavestate;
    out.name = c.name;
    out.path = c.path;
    out.mute = c.mute;
    out.mutefx1 = c.mutefx1;
    out.mutefx2 = c.mutefx2;
    out.note = c.note;
    out.velocity = c.velocity;
    out.volume = c.volume;
    out.pan = c.pan;
    out.pitch = c.pitch;
    out.oneshot = c.oneshot;
    out.chokegroup = c.chokegroup;
    out.glide = c.glide;
    out.voicesetting = c.voicesetting;
    out.arp = c.arp;
    out.browserow = c.browserow;
    out.samhist = c.samhist;
    for (const KV::DVIO::Zone& z : c.zone) {
        KV::DVIO2::Zone zone;
        // Only the ZoneValues part is copied; whatever the newer zone type adds beyond it keeps
        // its default.
        static_cast<KV::ZoneValues&>(zone) = z;
        out.zone.push_back(std::move(zone));
    }
    return out;
}

} // namespace

// Converts the channel, lets a temporary ImporterDV2 load it, and returns that reader's result. A
// channel without zones therefore counts as success, while one zone that cannot be loaded makes
// the whole channel fail.
bool Importer::importMidi(const KV::DVIO::Channel& channel, MidiChannel& m)
{
    // A reader of its own per channel: its estimated length starts at 0 for every channel.
    ImporterDV2 steps(m_projectData, m_runtimeData, &m_info, &m_session);
    steps.setContext(context());
    steps.setInstrumentMustBePoly(m_bInstrumentMustBePoly);
    steps.setRetainSelectedNote(m_bRetainSelectedNote);
    const bool loaded = steps.importMidi(secondGeneration(channel), m);
    // The temporary reader's recorder is gone once this method returns, and its own notice is
    // raised only by importProject, which is not called here. Missing packs are therefore copied
    // over now, if this reader has a recorder to take them.
    if (m_recorder) {
        for (const std::string& id : steps.recorder().missingIds()) m_recorder->recordMissingExpansionId(id);
        for (const std::string& title : steps.recorder().missingTitles())
            m_recorder->recordMissingExpansionTitle(title);
    }
    return loaded;
}

// False means only that the file was not found. A file that is found but cannot be read as a
// project gives true and changes nothing. Groups in another mode than recorder are passed over, so
// their mode and zones in the song model stay as they are.
bool Importer::parseGroupInfoFromFile(const std::string& path)
{
    const auto file = findProjectFile(path, true);
    if (!file) return false;
    KV::DVIO::Project project;
    if (!readProject(*file, project)) return true;
    const int groups = std::min<int>(static_cast<int>(project.group.size()), ProjectInfo::kGroupCount);
    for (int g = 0; g < groups; ++g) {
        const KV::DVIO::Group& group = project.getGroup(g);
        if (group.inputmode != eGroupDataModeRecorder) continue;
        m_projectData->SetGroupMode(g, eGroupDataModeRecorder);
        importStream(group.audiochan, firstPatternBars(group), g);
    }
    return true;
}

bool Importer::importMissingProjectSoundDataFromFile(const std::string& path)
{
    KV::DVIO::Project project;
    if (!findAndReadProject(path, project)) return false;
    const int groups = std::min<int>(static_cast<int>(project.group.size()), ProjectInfo::kGroupCount);
    for (int g = 0; g < groups; ++g) {
        m_iCurrentComputingGroup = g;
        const KV::DVIO::Group& group = project.getGroup(g);
        GroupInfo& setup = *m_info.getGroup(g);
        // The bound is inclusive: the indexes below kKeysIndex are pads and kKeysIndex itself is
        // the keys channel, which the document stores apart from the pads.
        for (int j = 0; j <= GroupInfo::kKeysIndex; ++j) {
            MidiChannel& m = *setup.getMidiChannel(j);
            if (m.getLoadState() != MidiChannel::kEmpty) continue;
            // The result is dropped on purpose of the loop: a channel whose samples are still
            // missing must not keep the later ones from loading, so true means that the project
            // was read, not that each channel was filled.
            importMidi(j == GroupInfo::kKeysIndex ? group.keychan : group.getPadChannel(j), m);
        }
    }
    m_iCurrentComputingGroup = -1;
    return true;
}

// Loads into the group currently selected in the live setup; the number passed in is ignored. The
// result is true when at least one pad imported without failure, and a pad without zones counts as
// such.
bool Importer::importKitFromCDObject(const CDKit* kit, int)
{
    KV::DVIO::Group record;
    std::string error;
    // The null test has to come first, since the read takes its path from the kit.
    const bool read =
        kit != nullptr && KV::DVIO::serializeFromFile(record, kit->absolutePath().c_str(), error);
    bool loaded = false;
    if (read) {
        const int g = m_info.getCurrentGroup();
        GroupInfo& setup = *m_info.getGroup(g);
        setup.setKit(kit);
        setup.setOriginal(eGroupDataModePads, true); // a kit is the group's pads, whatever mode it is in
        m_iCurrentComputingGroup = g;
        // importMidi stands to the left of the "or" so that it runs for each pad; the other way
        // round, the first success would skip the remaining pads.
        for (int i = 0; i < GroupInfo::kPadCount; ++i)
            loaded = importMidi(record.getPadChannel(i), *setup.getMidiChannel(i)) || loaded;
        // The remainder keeps the sign of a negative number, so -3 stays negative here and is
        // dropped by the test below, leaving the group's current channel unchanged.
        const int current = record.curchannel % engine::kChannelsPerGroup;
        if (current >= 0 && current < GroupInfo::kPadCount) setup.setCurrentChannel(current);
    }
    m_info.deleteUnusedSamples(); // in every case
    return loaded;
}

bool Importer::importSoundFromCDObject(const CDInstrument* instrument, int)
{
    if (instrument == nullptr) return false;
    KV::DVIO::Channel record;
    std::string error;
    if (!KV::DVIO::serializeFromFile(record, instrument->absolutePath().c_str(), error)) {
        foundation::logMessage("Can not serialize from file: %s", instrument->rel_path().c_str());
        return false;
    }
    const int g = m_info.getCurrentGroup();
    GroupInfo& setup = *m_info.getGroup(g);
    m_iCurrentComputingGroup = g;
    MidiChannel& keys = *setup.getMidiChannel(GroupInfo::kKeysIndex);
    const bool loaded = importMidi(record, keys);
    // Must follow importMidi, which sets both references from its own lookup. The instrument is
    // assigned even when loading failed, so the group still names the sound that was asked for.
    keys.setInstrument(instrument);
    keys.setSample(nullptr);
    setup.setOriginal(eGroupDataModeKeys, true);
    return loaded;
}
