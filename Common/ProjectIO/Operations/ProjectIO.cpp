/*
 * Loads, saves, unloads and sizes the project in use, and prepares the user folders and engine
 * channels at start-up. Reading and writing documents is left to the session; the code here resets
 * the ProjectInfo around those calls and decides which file is read or written. Before a read it
 * notes whether the content library was available, and saveTmpProject refuses to write while that
 * note says it was not. Unloading runs from the project down through effects and groups to the
 * single channels, steered by member flags that the unload variants switch for one call. The last
 * functions work on project files on disk without loading them into the project in use.
 */
#include "Common/ProjectIO/Operations/ProjectIO.h"

#include "Common/AudioEngine/ChannelClasses/EffectInfo.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannelController.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/AudioEngine/PatternClasses/ProjectRunTimeData.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/SoundBrowser/DVFactoryBrowserState.h"
#include "Common/ProjectIO/DVAlertService.h"
#include "Common/ProjectIO/FileHelper.h"
#include "Common/ProjectIO/FileRW/DocumentPaths.h"
#include "Common/ProjectIO/FileRW/Importer.h"
#include "Common/ProjectIO/FileRW/ImporterDV2.h"
#include "Common/ProjectIO/FileRW/UnreadChannels.h"
#include "Common/ProjectIO/WorkTemporaries.h"
#include "Common/Utils/LibraryFileNames.h"
#include "io/src/utils/XmlArchive.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/UserDefaults.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Set while the project in use was read without the content library: its samples could not be found, so
// it holds none of them, and an autosave would write the working copy back without its sample references.
std::atomic<bool> g_readWithoutContent{false};

// Whether the content library, through which documents find their samples, is open and indexed.
bool contentAvailable()
{
    // Both conditions are needed: a manager that reports ready but has no store still counts as
    // unavailable.
    const CoreDataManager& content = CoreDataManager::sharedInstance();
    return content.isReady() && content.store() != nullptr;
}

// Notes, before a project is read, whether it is read without the content library.
void noteContentBeforeRead()
{
    // Each read decides afresh, so a later load with the library present lifts the hold on the
    // working copy. The flag belongs to the process, not to one ProjectIO, so an instance that did
    // not do the reading sees it too.
    const bool without = !contentAvailable();
    g_readWithoutContent = without;
    if (without)
        foundation::logMessage("The content library is unavailable: the project is read without its samples, "
                               "and the working copy is not saved over until it is read again with them");
}

constexpr float kBlankGroupVolume = 0.5137126f; // the gain at slider position 0.75

// Judges by the extension alone and opens nothing. A newer document that still carries an old
// extension is therefore taken for the first generation until correctDVAL2ProjectExtensions has
// renamed it.
bool isFirstGenerationProject(const std::string& path)
{
    const ConstStrings& s = ConstStrings::sharedString();
    const std::string ext = foundation::pathExtension(path);
    return ext == s.ProjectPathExt() || ext == s.projectPathExt();
}

} // namespace

// Null arguments fall back to the shared ProjectInfo and the global session. The session pointer
// is taken once, here: an instance built while the global one is still null keeps null, which is
// why the methods test m_session before using it.
ProjectIO::ProjectIO(ProjectInfo* info, SessionMgr* session)
    : m_info(info != nullptr ? *info : ProjectInfo::get()),
      m_session(session != nullptr ? session : g_sessionMgr)
{}

// Turns the project in use into a blank one. With m_bShouldClearChannelsWhileUnloading false, the
// effect slots, kits, panning and channel samples stay, while names, swing, mutes, group volumes
// and sampling histories are still reset.
void ProjectIO::unloadProject()
{
    // Must be read before the path is emptied below: reinitMidiChannel uses it to decide whether
    // the recordings of a project that never had a path are deleted.
    m_bWasProjectSaved = !m_info.getProjectPath().empty();
    // The next project starts the factory browsers afresh for every group and channel.
    DVFactoryBrowserState::clearAll();
    m_info.setProjectName({});
    m_info.setProjectPath({});
    m_info.setArtistText({});
    if (m_session != nullptr) m_session->SetSwing(0.0f);
    if (m_bShouldClearChannelsWhileUnloading)
        for (int i = 0; i < ProjectInfo::kEffectCount; ++i)
            if (EffectInfo* slot = m_info.getEffect(i)) reinitFX(*slot);
    for (int g = 0; g < ProjectInfo::kGroupCount; ++g) reinitGroup(*m_info.getGroup(g), g);
    if (m_bShouldClearChannelsWhileUnloading) unreadchannels::forgetAll();
    // Comes after the groups were reset, since samples the channels still held until then would
    // not count as unused.
    m_info.deleteUnusedSamples();
    // The edited marks are cleared last, so that nothing flagged during the resets above makes the
    // blank project look changed.
    m_info.setHasSomethingChangedInProject(false);
    if (m_session != nullptr) m_session->SetCurrentProjectEdited(false);
}

// Forgets the project's name and path but leaves what the channels play. The flag also keeps
// reinitMidiChannel from deleting session recordings, which the surviving channels may still use.
// It has to be true again afterwards, or the next ordinary unload would leave its channels filled.
void ProjectIO::unloadProjectWithoutUnloadingChannels()
{
    m_bShouldClearChannelsWhileUnloading = false;
    unloadProject();
    m_bShouldClearChannelsWhileUnloading = true;
    if (m_session != nullptr) m_session->ClearCurrentProject();
}

void ProjectIO::unloadProjectWithoutDeletingStreams()
{
    m_bShouldDeleteStreamWhileUnloading = false;
    unloadProject();
    m_bShouldDeleteStreamWhileUnloading = true;
}

// Selects no effect and puts the stored mix and both position values of every effect number from 0
// to kFXCount - 1 back to their defaults.
void ProjectIO::reinitFX(EffectInfo& slot)
{
    slot.setCurrentFX(Audio::kFXNone);
    // Every effect the slot stores, offered or not: a reverb hidden now must not carry into the next project.
    for (int n = 0; n < Audio::kFXCount; ++n) {
        const auto fx = static_cast<Audio::eFX>(n);
        slot.setFXValues(fx, EffectInfo::defaultMix(fx), EffectInfo::kDefaultX, EffectInfo::kDefaultY);
    }
}

// Resets the channels from 0 up to and including kKeysIndex, then the group's own settings. Mute
// and volume are reset in every kind of unload, the kit and routing only when the channels are
// cleared as well.
void ProjectIO::reinitGroup(GroupInfo& group, int n)
{
    for (int i = 0; i <= GroupInfo::kKeysIndex; ++i) reinitMidiChannel(*group.getMidiChannel(i));
    if (m_bShouldClearChannelsWhileUnloading) {
        group.setKit(nullptr);
        group.setOriginal(true);
    }
    group.setMute(false);
    group.setVolume(kBlankGroupVolume);
    if (m_bShouldClearChannelsWhileUnloading) {
        group.setPanning(0.5f);
        // Group 0 starts with only FX1 open and group 1 with only FX2 open; for n = 2 both
        // comparisons are true, so that group and those after it start with both muted.
        group.setMuteFX1(n != 0);
        group.setMuteFX2(n != 1);
    }
}

void ProjectIO::deleteSessionRecording(const std::string& relativePath) const
{
    // Only recordings this program made, only in the unsaved-recordings folder of the user content root:
    // a path from a document never deletes anything else (and never anything of the first generation).
    const ConstStrings& strings = ConstStrings::sharedString();
    // The closing slash makes the prefix test below match the folder itself and not a sibling
    // whose name merely begins the same way: for a folder "Rec", "Rec/a.wav" passes and
    // "Rec2/a.wav" does not.
    const std::string folder = strings.unsavedRecordingsPath() + "/";
    if (!documentpaths::isSafeRelativePath(relativePath) || relativePath.rfind(folder, 0) != 0 ||
        !FileHelper::isSessionRecording(relativePath))
        return;
    std::error_code ec;
    const fs::path file = fs::path(strings.userContentPath()) / relativePath;
    // symlink_status does not follow links, so a link in this folder is left alone, as are
    // directories and names that no longer exist.
    if (fs::symlink_status(file, ec).type() != fs::file_type::regular) return;
    fs::remove(file, ec);
}

void ProjectIO::reinitMidiChannel(MidiChannel& c)
{
    SamplingHistory& history = c.getSamplingHistory();
    // Recordings are deleted only when the project had no path and the channels are being cleared.
    // A project with a path may refer to them from its document, and channels that are kept may
    // still play them.
    if (!m_bWasProjectSaved && m_bShouldClearChannelsWhileUnloading && history.getSamplingCount() > 0) {
        const std::string current = c.getRelativePath();
        bool playedOne = false;
        for (const std::string& entry : history.getSamplingHistory()) {
            playedOne = playedOne || entry == current;
            deleteSessionRecording(entry);
        }
        if (playedOne) c.clearChannel(true);
    }
    c.setMute(false);
    c.clearNoteFlags();
    // The history may be emptied only now, because the loop above reads from it the names of the
    // files to delete.
    history.clearSamplingHistory();
    if (m_bShouldClearChannelsWhileUnloading) c.clearChannel(true);
}

// Returns true only when the working copy itself was loaded. False covers both a null session,
// where nothing is loaded, and the fallback to the demo project.
bool ProjectIO::loadTmpProject()
{
    const std::string workingCopy = ConstStrings::sharedString().tmpProjectFileName();
    if (m_session == nullptr) return false;
    std::error_code missing;
    // Has to precede both possible reads below, so the hold on autosaving also applies when the
    // demo was read without the library.
    noteContentBeforeRead();
    // On a first start there is no working copy yet: go straight to the demo, without a failed read.
    if (fs::exists(workingCopy, missing) && m_session->LoadProjectV2(workingCopy, true)) {
        // The working copy's recordings were made by this program in an earlier run.
        for (int g = 0; g < ProjectInfo::kGroupCount; ++g)
            for (int i = 0; i <= GroupInfo::kKeysIndex; ++i)
                for (const std::string& entry :
                     m_info.getGroup(g)->getMidiChannel(i)->getSamplingHistory().getSamplingHistory())
                    FileHelper::noteSessionRecording(entry);
        return true;
    }
    std::error_code ec;
    // Reached with the file present only if reading it failed; on a first start the check is false
    // and nothing is renamed.
    if (fs::exists(workingCopy, ec)) {
        // Keep the unreadable file out of the next autosave's way; nothing the user made is lost.
        const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
        // The seconds since the epoch keep copies from separate failures apart, for example
        // ".unreadable-1700000000" and ".unreadable-1700000060".
        const std::string aside = workingCopy + ".unreadable-" + std::to_string(stamp);
        fs::rename(workingCopy, aside, ec);
        // Remembered only after a successful rename, so the alert never names a copy that was not
        // made.
        if (!ec) m_movedAside = aside;
        foundation::logMessage("The working copy could not be read; kept as %s", aside.c_str());
    }
    m_session->LoadProjectV2(std::string(kDemoProject), false);
    m_session->SetLoopMode(false);
    return false;
}

// Works on the instance that ran loadTmpProject, since the path is kept in a member. That member
// is not cleared here, so a second call raises the alert again.
void ProjectIO::alertIfWorkingCopyMovedAside() const
{
    if (m_movedAside.empty()) return;
    DVAlertService::raise("Warning",
                          "The last working copy could not be read. It was kept as " + m_movedAside +
                              " and the demo project was opened.",
                          "OK");
}

bool ProjectIO::loadProject(const std::string& path)
{
    // The old project is gone before the new one is read: when the load fails, the caller is not
    // returned to the previous project.
    unloadProject();
    noteContentBeforeRead();
    bool loaded = false;
    if (m_session != nullptr) {
        if (isFirstGenerationProject(path)) {
            loaded = m_session->LoadProjectV1(path);
        } else {
            // Loop mode is switched off for projects from elsewhere and left as it is when the
            // user library's folder name occurs anywhere in the path.
            if (path.find(ConstStrings::sharedString().userLibraryFolderName()) == std::string::npos)
                m_session->SetLoopMode(false);
            loaded = m_session->LoadProjectV2(path, true);
        }
    }
    m_info.setHasSomethingChangedInProject(false);
    return loaded;
}

// Replaces the extension, or adds one where there is none. For "a/Song.abc", 10 characters long,
// the 3 of the extension and its dot are cut, leaving "a/Song" for the new extension.
std::string ProjectIO::validV2Path(const std::string& path)
{
    const std::string& ext = ConstStrings::sharedString().projectPathExtV2();
    const std::string current = foundation::pathExtension(path);
    if (current == ext) return path;
    const std::string base = current.empty() ? path : path.substr(0, path.size() - current.size() - 1);
    return base + "." + ext;
}

bool ProjectIO::saveTmpProject()
{
    // Emptied first, so a reason left by an earlier attempt cannot be reported for this one.
    m_saveFailure.clear();
    if (m_session == nullptr) {
        m_saveFailure = "no project is open";
        return false;
    }
    if (isWorkingCopyHeldBack()) {
        foundation::logMessage(
            "The working copy is not saved: the project was read without the content library");
        m_saveFailure = "the project was read without the content library, so it holds none of its samples";
        return false;
    }
    // Read before the save and put back after it, whether or not it succeeded, so the user's
    // unsaved changes still count as unsaved.
    const bool changed = m_session->IsCurrentProjectEdited();
    std::error_code ec;
    fs::create_directories(ConstStrings::sharedString().tmpProjectPath(), ec);
    const bool saved =
        m_session->SaveProjectV2(ConstStrings::sharedString().tmpProjectFileName(), eExportOptionDV2Autosave);
    // The save's own reason, kept on this thread.
    if (!saved) m_saveFailure = XmlArchive::lastSaveError();
    if (!saved && m_saveFailure.empty()) m_saveFailure = "the document could not be written";
    m_session->SetCurrentProjectEdited(changed); // an autosave is not a save
    return saved;
}

// Meaningful only after saveTmpProject returned false on this same instance; after a successful
// save the reason is empty.
std::string ProjectIO::saveFailureMessage() const
{
    return "The working copy could not be saved: " + foundation::escapedForLog(m_saveFailure);
}

bool ProjectIO::isWorkingCopyHeldBack()
{
    return g_readWithoutContent.load();
}

// The document always goes to a name with the current extension, so saving a project under a
// first-generation name writes a new file beside the old one.
bool ProjectIO::saveProject(const std::string& path)
{
    return m_session != nullptr && m_session->SaveProjectV2(validV2Path(path), eExportOptionDV2Save);
}

bool ProjectIO::saveProjectAs(const std::string& path)
{
    const bool saved = saveProject(path);
    m_info.setHasSomethingChangedInProject(false);
    return saved;
}

namespace {

// The size of a sample file named relative to the content roots (factory first), or nullopt when no root
// holds it.
std::optional<std::uint64_t> sampleFileSize(const std::string& rel)
{
    if (!documentpaths::isSafeRelativePath(rel)) return std::nullopt;
    const ConstStrings& s = ConstStrings::sharedString();
    std::vector<std::string> roots{s.factoryContentPath(), s.userContentPath()};
    if (s.appGroupUserContentPath()) roots.push_back(*s.appGroupUserContentPath());
    for (const std::string& root : roots) {
        std::error_code ec;
        const fs::path file = fs::path(root) / rel;
        if (!fs::is_regular_file(file, ec)) continue;
        const auto size = fs::file_size(file, ec);
        // A file that exists but whose size cannot be read counts as 0 bytes, not as nullopt, so
        // the caller does not log it as missing.
        return ec ? 0 : size;
    }
    return std::nullopt;
}

} // namespace

// Adds up zone by zone: two zones playing the same file count it twice, unlike the export estimate
// below. A sample that cannot be found is logged and adds nothing.
std::uint64_t ProjectIO::getChannelSizeInBytes(const MidiChannel& channel)
{
    std::uint64_t total = 0;
    for (int i = 0; i < channel.getZoneCount(); ++i) {
        const std::string rel = channel.getZone(i)->getRelativePath();
        if (const auto size = sampleFileSize(rel))
            total += *size;
        else
            foundation::logMessage("Can not find file: %s", rel.c_str());
    }
    return total;
}

double ProjectIO::getEstimatedResampleSizeInMB() const
{
    // The zip holds the document once and every used sample once, however many pads share it; the
    // working copy stands for the document the export saves.
    std::error_code ec;
    std::uint64_t total = 0;
    const auto document = fs::file_size(ConstStrings::sharedString().tmpProjectFileName(), ec);
    if (!ec) total += document;
    std::set<std::string> counted;
    for (int g = 0; g < ProjectInfo::kGroupCount; ++g) {
        GroupInfo& group = *m_info.getGroup(g);
        for (int c = 0; c <= GroupInfo::kKeysIndex; ++c) {
            const MidiChannel& channel = *group.getMidiChannel(c);
            for (int z = 0; z < channel.getZoneCount(); ++z) {
                const std::string rel = channel.getZone(z)->getRelativePath();
                // insert reports false in second for a path already counted. With a document of
                // 500,000 bytes and three pads sharing one sample of 1,000,000 bytes, the result
                // is 1.5, not 3.5.
                if (rel.empty() || !counted.insert(rel).second) continue;
                total += sampleFileSize(rel).value_or(0);
            }
        }
    }
    // Megabytes are decimal here, 1,000,000 bytes each.
    return double(total) / 1e6;
}

double ProjectIO::projectSizeWithAudioInMB(bool audio, bool samples)
{
    ProjectIO io;
    double size = 0.0;
    if (audio) size += io.getCurrentProjectSizeInMB();
    if (samples) size += io.getEstimatedResampleSizeInMB();
    return size;
}

bool ProjectIO::initMetronome()
{
    MidiChannel& metronome = m_info.getMetronomeChannel();
    MidiChannelController loader(&metronome);
    const bool loaded = loader.setAudioDataFromFile(ConstStrings::sharedString().metronomeFileName());
    // Set whether or not the file loaded; the return value tells only of the load.
    metronome.setVolume(1.0f);
    return loaded;
}

void ProjectIO::initDrumvaleOnStartUp()
{
    createUserFolderOnFirstStartUp();
    // Mixdowns, exports, imports and saves that were killed left their temporaries behind.
    worktemporaries::clearTemporariesOfEndedProcesses();
    m_info.bindEngineChannels(); // group indexes, channel numbers 0..72 and the effect slot numbers
    if (m_session != nullptr) {
        m_session->SetGroupMode(0, eGroupDataModePads);
        m_session->SetGroupMode(1, eGroupDataModeKeys);
        m_session->SetGroupMode(2, eGroupDataModePads);
        m_session->SetGroupMode(3, eGroupDataModeRecorder);
    }
}

void ProjectIO::createUserFolderOnFirstStartUp()
{
    const ConstStrings& s = ConstStrings::sharedString();
    std::error_code ec;
    // create_directories accepts a folder that already exists, so running this on every start is
    // harmless. Errors land in the shared ec and do not stop the remaining folders from being
    // made.
    const auto make = [&ec](const fs::path& p) { fs::create_directories(p, ec); };
    if (!fs::exists(s.iTunesCachePath(), ec)) make(s.iTunesCachePath());
    const fs::path user = s.userContentPath();
    make(user);
    make(s.v2UserSamplePath());
    make(s.userKitPath());
    make(s.userSoundPath());
    make(s.userProjectPath());
    make(s.tmpProjectPath());
    make(s.appStoreFolderPath());
    make(s.appStoreCache());
    make(user / s.unsavedRecordingsPath());
    make(user / s.userRecordingTracksPath());
    // Gives both factory libraries the same four subfolders below the user content root, eight
    // folders in all.
    for (const std::string& library : {s.factoryLibraryFolderName(), s.factoryLibrary2FolderName()})
        for (const std::string& folder :
             {s.sampleFolderName(), s.soundFolderName(), s.kitFolderName(), s.projectFolderName()})
            make(user / library / folder);
}

bool ProjectIO::hasMigratedUserData()
{
    const ConstStrings& s = ConstStrings::sharedString();
    std::error_code ec;
    // The path is optional: without one the answer is false, and the test also guards the
    // dereference that follows.
    return s.appGroupUserContentPath() &&
           fs::is_directory(fs::path(*s.appGroupUserContentPath()) / s.userLibraryFolderName(), ec);
}

// Looks only at the first four bytes, which must be "<?xm", the start of an XML declaration. A
// shorter file or one that cannot be opened is not valid.
bool ProjectIO::isValidV2File(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char head[4] = {};
    const bool read = std::fread(head, 1, sizeof head, f) == sizeof head;
    std::fclose(f);
    return read && head[0] == '<' && head[1] == '?' && head[2] == 'x' && head[3] == 'm';
}

std::optional<std::vector<std::string>>
ProjectIO::correctDVAL2ProjectExtensions(foundation::UserDefaults* defaults)
{
    foundation::UserDefaults& d = defaults != nullptr ? *defaults : foundation::UserDefaults::standard();
    // nullopt means the correction already ran earlier, while an empty list means it ran now and
    // renamed nothing.
    if (d.contains(kCorrectedExtensionsKey)) return std::nullopt;
    const ConstStrings& s = ConstStrings::sharedString();
    // The files are collected first and renamed afterwards, because it is unspecified whether a
    // directory iterator sees changes made to the folder while it is walking it.
    std::vector<fs::path> candidates;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(s.userProjectPath(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string ext = foundation::pathExtension(it->path().string());
        if ((ext == s.ProjectPathExt() || ext == s.projectPathExt()) && it->is_regular_file(ec) &&
            isValidV2File(it->path().string()))
            candidates.push_back(it->path());
    }
    std::vector<std::string> names;
    for (const fs::path& file : candidates) {
        // The next name the folder does not have ("Song 1.dvlprj" beside "Song.dvlprj"), cut when the longer
        // extension takes it past what the file system allows. A folder whose names cannot be checked, or
        // a rename refused, leaves the project as it is, and it is not told as recovered.
        const std::string folder = file.parent_path().string();
        const libraryfilenames::FreeName free =
            libraryfilenames::freeName(folder, file.stem().string() + "." + s.projectPathExtV2());
        const fs::path target = fs::path(folder) / free.name;
        if (free) fs::rename(file, target, ec);
        if (!free || ec) {
            foundation::logMessage("%s keeps its extension: %s", file.c_str(),
                                   free ? ec.message().c_str() : std::strerror(free.error));
            continue;
        }
        // Taken from the target, not the old file, so a project that had to become "Song 1" is
        // reported under the name it now has.
        names.push_back(target.stem().string());
    }
    // Set even when some files kept their extension, so the folder is walked once and not at every
    // start.
    d.setBool(kCorrectedExtensionsKey, true);
    return names;
}

// Parses into local objects instead of the project in use, so it can be asked about any project
// file while another one is open.
std::vector<std::string> ProjectIO::recordingNamesInProject(const std::string& absolutePath)
{
    ProjectData data;
    ProjectRunTimeData runtime;
    // std::filesystem returns the extension with its dot, unlike foundation::pathExtension, hence
    // the "." put in front for the comparison.
    if (fs::path(absolutePath).extension() == "." + ConstStrings::sharedString().projectPathExtV2())
        ImporterDV2(&data, &runtime).parseGroupInfoFromFile(absolutePath);
    else
        Importer(&data, &runtime).parseGroupInfoFromFile(absolutePath);
    std::vector<std::string> names;
    data.GetStreamAudioFileNames(names);
    return names;
}
