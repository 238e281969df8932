/*
 * Loads kits, instruments and samples into a group, saves a group back to a file, and looks after
 * the samples that loaded channels use. The file extension picks the reader: ImporterDV2 for the
 * current format, Importer for the older one, with the public load methods funnelling into the
 * IntoGroup variants. A change to a group's sound marks the group dirty on a sample load, and a
 * successful save clears that mark. The sound pack methods walk the loaded channels and compare
 * zone paths or sample URIs. The last part registers the session's host objects with the document,
 * browser and audio layers.
 */
#include "Common/AudioEngine/ChannelClasses/MidiChannelController.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionHosts.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/AudioEngine/Session/SessionPost.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/SoundBrowser/DVFactoryBrowserState.h"
#include "Common/ProjectIO/FileRW/ExporterDV2.h"
#include "Common/ProjectIO/FileRW/Importer.h"
#include "Common/ProjectIO/FileRW/ImporterDV2.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"

#include <filesystem>

namespace {

using sessionpost::post;

// The extension is passed without its dot, because substr(1) strips the dot from the path's own.
// The comparison is case-sensitive, and a path without an extension never matches.
bool hasExtension(const std::string& path, const std::string& extension)
{
    const std::string ext = std::filesystem::path(path).extension().string();
    return !ext.empty() && ext.substr(1) == extension;
}

// Calls f on every channel 0..17 of groups 0..3 that holds a sound.
template <typename F> void forEachLoadedChannel(F&& f)
{
    ProjectInfo& info = ProjectInfo::get();
    for (int g = 0; g < ProjectInfo::kGroupCount; ++g) {
        GroupInfo* group = info.getGroup(g);
        if (group == nullptr) continue;
        for (int c = 0; c < GroupInfo::kChannelCount; ++c) {
            MidiChannel* channel = group->getMidiChannel(c);
            // The zone count is tested right before the call, so a callback may clear the channel
            // it is given without upsetting the walk.
            if (channel != nullptr && channel->getZoneCount() > 0) f(*channel);
        }
    }
}

} // namespace

// ---- kits and sounds ----

bool SessionMgr::LoadKit(const CDKit* kit, data::Context* context)
{
    return LoadKitIntoGroup(kit, context, m_iSelectedGroup);
}

// Returns false at once for a null kit, before anything is touched. After that, GroupRefresh runs
// whether or not the import succeeded, while analytics are sent for a success alone.
bool SessionMgr::LoadKitIntoGroup(const CDKit* kit, data::Context* context, int group)
{
    if (kit == nullptr) return false;
    const bool current = hasExtension(kit->rel_path(), ConstStrings::sharedString().kitPathExtV2());
    bool loaded = false;
    if (current) {
        // The reader wants run-time data to work with. It gets a throwaway object, so the
        // session's own m_pRunTimeData isn't handed to it.
        ProjectRunTimeData scratch;
        ImporterDV2 reader(m_pProjectData.get(), &scratch);
        reader.setContext(context);
        loaded = reader.importKitFromCDObject(kit, group);
    } else {
        Importer reader;
        reader.setContext(context);
        loaded = reader.importKitFromCDObject(kit, group);
        // The pads follow the group colour.
        if (loaded)
            for (int pad = 0; pad < GroupInfo::kPadCount; ++pad) m_pProjectData->SetPadColor(group, pad, -1);
    }
    GroupRefresh();
    if (loaded) SendExpPackLoadAnalytics(kit->rel_path(), 1, group);
    return loaded;
}

bool SessionMgr::LoadKitV1(const CDKit* kit, data::Context* context)
{
    return LoadKit(kit, context);
}

bool SessionMgr::LoadKitV2(const CDKit* kit, data::Context* context)
{
    return LoadKit(kit, context);
}

// The file name is taken relative to the main bundle. The kit has no CDKit behind it, so the
// browser's selection for this group is emptied instead of pointing at a kit that was loaded
// earlier.
bool SessionMgr::LoadKitFromBundle(const std::string& fileName)
{
    const std::filesystem::path path =
        std::filesystem::path(ConstStrings::sharedString().mainBundlePath()) / fileName;
    ProjectRunTimeData scratch;
    ImporterDV2 reader(m_pProjectData.get(), &scratch);
    const bool loaded = reader.importKit(path.string(), false, m_iSelectedGroup);
    DVFactoryBrowserState::kits().setSelectionPath(std::nullopt, m_iSelectedGroup);
    GroupRefresh();
    return loaded;
}

bool SessionMgr::LoadInstrument(const CDInstrument* instrument, data::Context* context)
{
    return LoadInstrumentIntoGroup(instrument, context, m_iSelectedGroup);
}

bool SessionMgr::LoadInstrumentIntoGroup(const CDInstrument* instrument, data::Context* context, int group)
{
    if (instrument == nullptr) return false;
    const bool current = hasExtension(instrument->rel_path(), ConstStrings::sharedString().soundPathExtV2());
    // With a chord mode active the group has to sound several notes at once, so the reader is told
    // that the instrument must be polyphonic.
    const bool poly = m_pRunTimeData->GetActiveChordMode(group) != DVChordModeOff;
    // Both generations of reader take the same settings.
    const auto import = [&](auto& reader) {
        reader.setInstrumentMustBePoly(poly);
        reader.setRetainSelectedNote(true);
        reader.setContext(context);
        return reader.importSoundFromCDObject(instrument, group);
    };
    bool loaded = false;
    if (current) {
        ProjectRunTimeData scratch;
        ImporterDV2 reader(m_pProjectData.get(), &scratch);
        loaded = import(reader);
    } else {
        Importer reader;
        loaded = import(reader);
    }
    GroupRefresh();
    if (loaded) SendExpPackLoadAnalytics(instrument->rel_path(), 2, group);
    return loaded;
}

bool SessionMgr::LoadInstrumentV1(const CDInstrument* instrument, data::Context* context)
{
    return LoadInstrument(instrument, context);
}

bool SessionMgr::LoadInstrumentV2(const CDInstrument* instrument, data::Context* context)
{
    return LoadInstrument(instrument, context);
}

bool SessionMgr::LoadSample(const CDSample* sample)
{
    return LoadSampleIntoGroup(sample, m_iSelectedGroup);
}

bool SessionMgr::LoadSampleIntoGroup(const CDSample* sample, int group)
{
    post(sessionnote::kSampleWillLoadNotification);
    GroupInfo* setup = ProjectInfo::get().getGroup(group);
    MidiChannel* channel = setup != nullptr ? setup->getMidiChannel(-1) : nullptr;
    if (channel == nullptr || sample == nullptr) return false;
    MidiChannelController controller(channel);
    // If the audio can't be set, the method leaves before the original flag and the dirty level
    // are changed, and no did-load notification follows the will-load one.
    if (!controller.setAudioData(sample)) return false;
    setup->setOriginal(false);
    m_pProjectData->SetGroupPatchDirty(group, GroupDirtyLevelNewSound);
    // The number is copied out so that the queued block holds a plain int. It runs later on the
    // main queue, when the channel pointer might no longer be valid.
    const int number = channel->getChannelNumber();
    foundation::dispatch::mainQueue().async([number] {
        foundation::NotificationCenter::defaultCenter().post(sessionnote::kSampleDidLoadNotification, nullptr,
                                                             foundation::Value(number));
    });
    return true;
}

bool SessionMgr::SaveKitV2(const std::string& path)
{
    return SaveGroupDocument(path, true);
}

bool SessionMgr::SaveInstrumentV2(const std::string& path)
{
    return SaveGroupDocument(path, false);
}

bool SessionMgr::SaveGroupDocument(const std::string& path, bool kit)
{
    const int group = m_iSelectedGroup;
    // The writer works from a copy of the project and empty run-time data, so exporting can't
    // alter the live session.
    const ProjectData song(*m_pProjectData);
    const ProjectRunTimeData scratch;
    bool saved = false;
    {
        ExporterDV2 writer(&song, &scratch);
        saved = kit ? writer.exportKitToFile(path, group) : writer.exportInstrumentToFile(path, group);
    }
    // A failed save leaves the dirty level as it was, so the unsaved change is still reported by
    // HasCurrentGroupChanged.
    if (saved) m_pProjectData->SetGroupPatchDirty(group, GroupDirtyLevelNone);
    if (GroupInfo* setup = ProjectInfo::get().getGroup(group)) setup->setOriginal(true);
    return saved;
}

void SessionMgr::SetCurrentGroupChanged(GroupDirtyLevel level)
{
    m_pProjectData->SetGroupPatchDirty(m_iSelectedGroup, level);
}

GroupDirtyLevel SessionMgr::HasCurrentGroupChanged() const
{
    return m_pProjectData->GetGroupPatchDirty(m_iSelectedGroup);
}

// ---- sound packs ----

void SessionMgr::ReloadEmptyProjectSounds()
{
    const ConstStrings& names = ConstStrings::sharedString();
    const std::string& path = m_strCurrentProjectPath;
    ProjectRunTimeData scratchRuntime;
    // Two spellings of the older project extension are accepted, since hasExtension is
    // case-sensitive. For such files the reader is given a scratch project, while the current
    // format is read against the live one.
    if (hasExtension(path, names.projectPathExt()) || hasExtension(path, names.ProjectPathExt())) {
        ProjectData scratch;
        Importer reader(&scratch, &scratchRuntime);
        reader.importMissingProjectSoundDataFromFile(path);
    } else {
        ImporterDV2 reader(m_pProjectData.get(), &scratchRuntime);
        reader.importMissingProjectSoundDataFromFile(path);
    }
    post(sessionnote::kGroupButtonColorChange);
}

bool SessionMgr::DoesPathStartWith(const std::string& path, const std::string& prefix)
{
    // A pack folder "Pack" is no prefix of "Pack2/...": the prefix must end at a path-component boundary.
    auto startsAt = [&](std::size_t offset) {
        if (path.compare(offset, prefix.size(), prefix) != 0) return false;
        const std::size_t end = offset + prefix.size();
        // With prefix "Pack", the path "Pack/a.wav" matches because a slash follows, "Pack"
        // matches because it ends there, and "Pack2/a.wav" doesn't. A prefix that already ends in
        // a slash brings its own boundary.
        return end == path.size() || path[end] == '/' || (!prefix.empty() && prefix.back() == '/');
    };
    if (prefix.empty()) return false;
    if (startsAt(0)) return true;
    // Lets "/Pack/a.wav" match the prefix "Pack". The test for an empty path comes first, as both
    // path[0] and a comparison from offset 1 need at least one character.
    return !path.empty() && path[0] == '/' && startsAt(1);
}

bool SessionMgr::IsExpansionInUse(const std::string& folder) const
{
    bool inUse = false;
    forEachLoadedChannel([&](MidiChannel& channel) {
        // The flag is part of the loop condition because the walk over channels can't be broken
        // off: without it, a later zone from elsewhere would overwrite a match with false.
        for (int z = 0; z < channel.getZoneCount() && !inUse; ++z)
            inUse = DoesPathStartWith(channel.getZone(z)->getRelativePath(), folder);
    });
    return inUse;
}

void SessionMgr::UnloadDeletedSamples(const std::string& folder)
{
    forEachLoadedChannel([&](MidiChannel& channel) {
        for (int z = 0; z < channel.getZoneCount(); ++z) {
            if (!DoesPathStartWith(channel.getZone(z)->getRelativePath(), folder)) continue;
            channel.clearChannel(true);
            // Leaves the lambda, not the method, so the walk goes on with the next channel. One
            // matching zone clears the whole channel, and its zones must not be read after that.
            return;
        }
    });
    post(sessionnote::kGroupButtonColorChange);
}

void SessionMgr::RemoveSampleIDURLFromCurrProject(const std::string& uri)
{
    // An empty URI would match any loaded channel whose own URI is empty, and clear it.
    if (uri.empty()) return;
    bool cleared = false;
    forEachLoadedChannel([&](MidiChannel& channel) {
        if (channel.getSampleURI() != uri) return;
        channel.clearChannel(true);
        cleared = true;
    });
    if (cleared) post(sessionnote::kGroupButtonColorChange);
}

// Meant to be called once per tick. The counter goes up on each call, and the call that brings it
// to kPoolPurgeTicks resets it and purges.
void SessionMgr::PurgeSamplePool()
{
    // Released samples are freed by a purge. Once a second is enough to keep quick reloads from running
    // out of slots, and leaves a loader that has taken a slot ample time to fill it before a purge could
    // give an unfilled slot back.
    if (++m_iTicksSincePoolPurge < kPoolPurgeTicks) return;
    m_iTicksSincePoolPurge = 0;
    ProjectInfo::get().deleteUnusedSamples();
}

// ---- the session's hosts ----

void SessionMgr::InstallSessionHosts()
{
    // Existing hosts are reused, so this can be called again after the audio unit is attached, to
    // register the remote host that was skipped the first time.
    if (m_hosts == nullptr) m_hosts = std::make_unique<Hosts>(*this);
    setDocumentSession(&m_hosts->documents);
    setBrowserSession(&m_hosts->browser);
    // The audio unit is reached only once the session is attached to it (Initialize).
    if (m_bAttachedToAudioUnit) RemoteIO::get().setHost(&m_hosts->remoteIO);
}

void SessionMgr::UninstallSessionHosts()
{
    if (m_hosts == nullptr) return;
    // Another session may have registered its own hosts in the meantime, so the document and
    // browser registrations are withdrawn only if they still point here.
    if (&documentSession() == &m_hosts->documents) setDocumentSession(nullptr);
    if (browserSession() == &m_hosts->browser) setBrowserSession(nullptr);
    if (m_bAttachedToAudioUnit) RemoteIO::get().setHost(nullptr);
    // The registrations are raw pointers into m_hosts, so the object goes last, after they have
    // been withdrawn.
    m_hosts.reset();
}
