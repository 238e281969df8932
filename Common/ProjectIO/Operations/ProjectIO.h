#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class EffectInfo;
class GroupInfo;
class MidiChannel;
class ProjectInfo;
class SessionMgr;

namespace foundation {
class UserDefaults;
}

// Loads, saves, autosaves and unloads projects for the shell and the menus, brings the live sound setup
// back to a blank state between projects, deletes the recordings of a project that was never saved, and
// prepares the folders at start-up. One instance per request. Main thread.
class ProjectIO
{
public:
    static constexpr std::string_view kDemoProject = "Drumvale 2 Library/Projects/Club - Breathless.dvlprj";
    static constexpr std::string_view kCorrectedExtensionsKey = "CorrectedExtensions";

    // The live setup defaults to ProjectInfo::get() and the session to the application's (g_sessionMgr);
    // without a session, loads and saves answer false and the session's part of the rest is left out.
    explicit ProjectIO(ProjectInfo* info = nullptr, SessionMgr* session = nullptr);

    void unloadProject();
    void unloadProjectWithoutUnloadingChannels();
    void unloadProjectWithoutDeletingStreams();
    void reinitFX(EffectInfo& slot);
    void reinitGroup(GroupInfo& group, int number);
    void reinitMidiChannel(MidiChannel& channel);

    // The working copy; when it cannot be read it is moved aside (so the next autosave cannot overwrite
    // it) and the demo project is loaded instead, answering false.
    bool loadTmpProject();
    bool loadProject(const std::string& path);
    static std::string validV2Path(const std::string& path);
    bool saveTmpProject();
    // Why this object's last saveTmpProject failed, in words for the user ("cannot write …: No space left
    // on device"); "" after one that succeeded.
    const std::string& saveFailure() const { return m_saveFailure; }
    // "The working copy could not be saved: " and saveFailure, escaped as a log line is (a path in the
    // cause may hold a line break): the one wording of that failure wherever it is told.
    std::string saveFailureMessage() const;
    bool saveProject(const std::string& path);
    bool saveProjectAs(const std::string& path);

    double getCurrentProjectSizeInMB() const { return 0.0; }
    // What a zip of the project for the desktop product takes: the working copy of the document plus
    // every sample the project uses, each counted once. Main thread.
    double getEstimatedResampleSizeInMB() const;
    // The current project's size estimate for the export screens' disk-space checks: the project size
    // when `audio` (still 0: the audio export estimates its own render), plus the zip estimate when
    // `samples`. Main thread.
    static double projectSizeWithAudioInMB(bool audio, bool samples);
    static std::uint64_t getChannelSizeInBytes(const MidiChannel& channel);

    bool initMetronome();
    void initDrumvaleOnStartUp();
    static void createUserFolderOnFirstStartUp();
    bool wasProjectSaved() const { return m_bWasProjectSaved; }

    static bool hasMigratedUserData();
    // The recorded-audio names a project document holds (as written: relative to its root's audio-tracks
    // folder, unchecked), read with the reader of its extension; empty when it cannot be read.
    static std::vector<std::string> recordingNamesInProject(const std::string& absolutePath);
    static bool isValidV2File(const std::string& path);
    // Names of the projects given the "dvlprj" extension, or nothing when this already ran.
    static std::optional<std::vector<std::string>>
    correctDVAL2ProjectExtensions(foundation::UserDefaults* defaults = nullptr);

    // True while the project in use was read without the content library (not open, or still indexing):
    // it holds none of its samples, so saveTmpProject refuses to write the working copy over with it.
    static bool isWorkingCopyHeldBack();

    // Where an unreadable working copy was moved, for the caller to tell the user; empty when none.
    const std::string& movedAsidePath() const { return m_movedAside; }
    // Tells the user, through the alert service, where an unreadable working copy was kept; nothing when
    // loadTmpProject moved none aside.
    void alertIfWorkingCopyMovedAside() const;

private:
    void deleteSessionRecording(const std::string& relativePath) const;

    ProjectInfo& m_info;
    SessionMgr* m_session;
    std::string m_saveFailure;
    bool m_bWasProjectSaved = false;
    bool m_bShouldDeleteStreamWhileUnloading = true;
    bool m_bShouldClearChannelsWhileUnloading = true;
    std::string m_movedAside;
};
