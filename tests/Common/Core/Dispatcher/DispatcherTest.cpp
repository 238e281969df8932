#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/Dispatcher/BaseDispatcher.h"
#include "Common/ProjectIO/DVAlertService.h"
#include "Common/ProjectIO/Operations/ProjectIO.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "tests/Common/Core/Dispatcher/DispatcherRig.h"
#include "tests/support/LogCapture.h"

#include <filesystem>
#include <fstream>
#include <thread>

using namespace dispatchertest;

namespace {

// Loads and saves reach the application's session, made as the program makes it, and through it the
// real reader and writer.
class Dispatcher : public DispatcherRig
{
protected:
    // Writes the session's song as a document at an absolute path, as the autosave writes it.
    void writeDocument(const std::string& path)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(projects->SaveProjectV2(path, eExportOptionDV2Autosave));
    }
    // The selected pattern one bar long, with a history entry for it.
    void oneBarPattern()
    {
        projects->GetProjectData().SetPatternLength(projects->m_selectedPattern, 1);
        projects->CaptureUndoPoint("One bar", projects->m_selectedPattern.m_nGroup);
    }
    std::string newestUndoText() const { return projects->GetUndoText(projects->GetUndoCount() - 1); }
};

} // namespace

// An absent key is the very first start: the project lists are built once; every creation leaves NO.
TEST_F(Dispatcher, FirstStartBuildsTheProjectListsOnce)
{
    ASSERT_FALSE(defaults->contains(DVDispatcher::kFirstStartKey));
    EXPECT_TRUE(make<DVDispatcherIPad>().isVeryFirstStartOfThisApp());
    EXPECT_EQ(calls, (Calls{"rebuildProjectLists", "startPackManager"}));
    EXPECT_FALSE(defaults->boolForKey(DVDispatcher::kFirstStartKey, true));
    calls.clear();
    EXPECT_FALSE(make<DVDispatcherIPhone>().isVeryFirstStartOfThisApp());
    EXPECT_EQ(calls, (Calls{"startPackManager"}));
}

// The session posts the undo and redo notices; the dispatcher adds none. Nothing left to undo or redo
// posts nothing.
TEST_F(Dispatcher, UndoAndRedoPostOnce)
{
    auto& d = make<DVDispatcherIPad>();
    oneBarPattern();
    // Back to the history's first entry: one step per entry after it.
    const int steps = static_cast<int>(projects->GetCurrentUndoPos());
    ASSERT_GE(steps, 1);
    posted.clear();
    for (int k = 0; k < steps; ++k) d.undoOperation();
    for (int k = 0; k < steps; ++k) d.redoOperation();
    EXPECT_EQ(postedCount(sessionnote::kUndoPerformed), steps);
    EXPECT_EQ(postedCount(sessionnote::kRedoPerformed), steps);
    d.redoOperation();
    EXPECT_EQ(postedCount(sessionnote::kRedoPerformed), steps) << "nothing left to redo";
    for (int k = 0; k < steps; ++k) d.undoOperation();
    d.undoOperation();
    EXPECT_EQ(postedCount(sessionnote::kUndoPerformed), 2 * steps) << "nothing left to undo";
}

// A tablet clear empties the session's selected pattern and then refreshes the left tool panel, once per
// clear, and keeps no subscription afterwards; the phone only clears. Doubling goes to the session.
TEST_F(Dispatcher, ClearRefreshesTheLeftPanelOncePerClear)
{
    auto& centre = foundation::NotificationCenter::defaultCenter();
    auto& pad = make<DVDispatcherIPad>();
    // Each refresh notes the newest history entry, so the clear is seen to come first.
    const auto noteHistory = [&] {
        if (!calls.empty() && calls.back() == "refreshLeftPanel") calls.back() += ": " + newestUndoText();
    };
    oneBarPattern();
    calls.clear();
    pad.clearOperation();
    noteHistory();
    oneBarPattern();
    pad.clearOperation();
    noteHistory();
    EXPECT_EQ(calls, (Calls{"refreshLeftPanel: Cleared a 1 bar pattern (Group A)",
                            "refreshLeftPanel: Cleared a 1 bar pattern (Group A)"}));
    EXPECT_EQ(postedCount(sessionnote::kSequencerPatternLengthDidClear), 2);
    centre.post(sessionnote::kSequencerPatternLengthDidClear);
    EXPECT_EQ(countOf(calls, "refreshLeftPanel: Cleared a 1 bar pattern (Group A)"), 2)
        << "subscribed only while the clear runs";

    auto& phone = make<DVDispatcherIPhone>();
    oneBarPattern();
    calls.clear();
    phone.clearOperation();
    EXPECT_EQ(newestUndoText(), "Cleared a 1 bar pattern (Group A)");
    oneBarPattern();
    phone.doubleOperation();
    EXPECT_EQ(newestUndoText(), "Doubled Pattern (Group A)");
    EXPECT_EQ(projects->GetProjectData().GetPatternLength(projects->m_selectedPattern), 2);
    EXPECT_TRUE(calls.empty()) << "the phone has no left panel";
}

// The working copy loads once the content database is ready. Loaded, refused while the database rebuilds,
// or replaced by the demo, the screens show what is open now; an unreadable working copy kept aside is
// reported to the user. A failed load of a chosen project leaves the screens as they are. The tablet's
// unload shows an untitled project, the phone's reloads its main view.
TEST_F(Dispatcher, LoadsOfTheWorkingCopyAlwaysRefreshTheScreens)
{
    struct RecordingAlerts : DVAlertService
    {
        RecordingAlerts() { DVAlertService::setShared(this); }
        ~RecordingAlerts() override { DVAlertService::setShared(nullptr); }
        std::vector<std::string> shown;
        void showAlert(const std::string& title, const std::string& message, const std::string&) override
        {
            shown.push_back(title + ": " + message);
        }
    } alerts;
    auto& pad = make<DVDispatcherIPad>();
    databaseReady = false;
    calls.clear();
    EXPECT_FALSE(pad.loadRecentProject());
    EXPECT_EQ(calls, (Calls{"processLoadingNewProject"}));
    EXPECT_TRUE(projects->GetCurrentProjectPath().empty()) << "nothing was read";

    databaseReady = true;
    // A working copy from an earlier run (without one, a first start goes to the demo song instead).
    const std::string workingCopy = ConstStrings::sharedString().tmpProjectFileName();
    writeDocument(workingCopy);
    calls.clear();
    EXPECT_TRUE(pad.loadRecentProject());
    EXPECT_EQ(calls, (Calls{"processLoadingNewProject"}));
    EXPECT_TRUE(alerts.shown.empty());

    std::ofstream(workingCopy) << "saved"; // no longer a document
    calls.clear();
    EXPECT_FALSE(pad.loadRecentProject()) << "the working copy was unreadable";
    EXPECT_EQ(calls, (Calls{"processLoadingNewProject"}));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_NE(alerts.shown[0].find("Warning: The last working copy could not be read. It was kept as " +
                                   workingCopy + ".unreadable-"),
              std::string::npos)
        << alerts.shown[0];
    calls.clear();
    EXPECT_FALSE(pad.loadProject("User Library/Projects/Beat.dvlprj"));
    EXPECT_TRUE(calls.empty());
    writeDocument(ConstStrings::sharedString().userContentPath() + "/User Library/Projects/Beat.dvlprj");
    EXPECT_TRUE(pad.loadProject("User Library/Projects/Beat.dvlprj"));
    pad.unloadProjectWithoutUnloadingChannels();
    EXPECT_EQ(calls, (Calls{"processLoadingNewProject", "StopAllVoices", "processUnloadingProject"}));

    auto& phone = make<DVDispatcherIPhone>();
    calls.clear();
    phone.unloadProjectWithoutUnloadingChannels();
    phone.unloadProjectAndUnloadChannels();
    noteEngine();
    EXPECT_EQ(calls, (Calls{"StopAllVoices", "processLoadingNewProject", "StopAllVoices"}));
}

// A typed name becomes one file in the projects folder; anything that could leave it, hide the file or
// carry control characters is refused before anything is written.
TEST_F(Dispatcher, SaveProjectByNameAcceptsPlainNamesOnly)
{
    auto& d = make<DVDispatcherIPad>();
    struct Case
    {
        std::string name;
        bool accepted;
    };
    for (const Case& c : std::vector<Case>{
             {"Beat", true},
             {"My Song 2", true},
             {"Tëst – ünicode", true},
             {"a..b", true},
             {"v1.2 final", true},
             {"", false},
             {".", false},
             {"..", false},
             {"../Beat", false},
             {"../../outside", false},
             {"Beats/Beat", false},
             {"/etc/passwd", false},
             {"a\\b", false},
             {".hidden", false},
             {"tab\there", false},
             {"line\nbreak", false},
             {std::string("nul\0x", 5), false},
             {"del\x7f", false},
         }) {
        SCOPED_TRACE(c.name);
        const std::string before = projects->GetCurrentProjectPath();
        bool saved = false;
        dvtest::capturedLog([&] { saved = d.saveProjectByName(c.name); });
        EXPECT_EQ(saved, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(projects->GetCurrentProjectPath(), before) << "nothing was saved";
            continue;
        }
        ASSERT_EQ(projects->GetCurrentProjectPath(), "User Library/Projects/" + c.name + ".dvlprj");
        EXPECT_TRUE(
            std::filesystem::exists(std::filesystem::path(ConstStrings::sharedString().userContentPath()) /
                                    "User Library/Projects" / (c.name + ".dvlprj")));
        const auto path = projectPathForName(c.name);
        ASSERT_TRUE(path.has_value());
        const std::filesystem::path full =
            std::filesystem::path(ConstStrings::sharedString().userContentPath()) / *path;
        EXPECT_EQ(full.parent_path().filename(), "Projects");
        EXPECT_EQ(full.filename(), c.name + ".dvlprj");
    }
}

// An interruption that ends, or a reset of the media services, rebuilds the audio session; one that
// begins changes nothing. From another thread, the rebuild waits for the main loop.
TEST_F(Dispatcher, InterruptionEndAndMediaResetRebuildTheSession)
{
    make<DVDispatcherIPhone>();
    auto& centre = foundation::NotificationCenter::defaultCenter();
    auto interruption = [&](int type) {
        foundation::Dictionary info;
        info.set(audio::kInterruptionTypeKey, static_cast<std::int64_t>(type));
        centre.post(audio::kInterruptionNotification, nullptr, {}, info);
    };
    auto lines = dvtest::capturedLog([&] { interruption(1); });
    EXPECT_TRUE(lines.empty());
    lines = dvtest::capturedLog([&] { interruption(0); });
    EXPECT_EQ(lines, (Calls{"Initialize audio session with 44100Hz"}));
    lines = dvtest::capturedLog([&] { centre.post(audio::kMediaServicesResetNotification); });
    EXPECT_EQ(lines, (Calls{"Initialize audio session with 44100Hz"}));
    EXPECT_TRUE(rio->isSessionRunning());

    lines = dvtest::capturedLog([&] {
        std::thread([&] { interruption(0); }).join();
        EXPECT_TRUE(rio->isSessionRunning());
    });
    EXPECT_TRUE(lines.empty()) << "not on the delivering thread";
    lines = dvtest::capturedLog([] { drainMainQueue(); });
    EXPECT_EQ(lines, (Calls{"Initialize audio session with 44100Hz"}));
}

// An installed pack brings the open project's missing sounds (the session then tells the group buttons
// their colours); a removed one changes nothing.
TEST_F(Dispatcher, InstalledPackReloadsMissingSounds)
{
    make<DVDispatcherIPad>();
    calls.clear();
    posted.clear();
    auto& centre = foundation::NotificationCenter::defaultCenter();
    centre.post(kDVExpansionInstallationStateChanged, nullptr, {},
                foundation::Dictionary{{"Installed", false}});
    EXPECT_EQ(postedCount(sessionnote::kGroupButtonColorChange), 0);
    centre.post(kDVExpansionInstallationStateChanged, nullptr, {},
                foundation::Dictionary{{"Installed", true}});
    EXPECT_EQ(postedCount(sessionnote::kGroupButtonColorChange), 1);
    EXPECT_TRUE(calls.empty());
}

// Quitting stops the transport and the device audio, stops the pack manager, writes the working copy,
// and closes the content database and the folder scanner, in that order.
TEST_F(Dispatcher, CloseAppStopsEverythingInOrder)
{
    auto& d = make<DVDispatcherIPad>();
    setTransport(true, false);
    calls.clear();
    d.closeApp();
    EXPECT_EQ(calls,
              (Calls{"StopPlaying", "stopPackManager", "closeContentDatabase", "releaseFolderScanner"}));
    EXPECT_FALSE(rio->isSessionRunning());
    EXPECT_FALSE(rio->isInitialized());
    EXPECT_FALSE(device->isOpen());
}

// The host's transport reaches the screens on the main loop; a host without a transport reports nothing.
TEST_F(Dispatcher, HostTransportIsPostedOnTheMainLoop)
{
    DispatcherServices s = services();
    s.hostTransport = [] { return std::optional<HostTransportState>(); };
    DVDispatcherIPad silent(s);
    silent.updateInterAppTransport();
    drainMainQueue();
    EXPECT_EQ(postedCount(BaseDispatcher::kInterAppTransportChanged), 0);

    s.hostTransport = [] { return std::optional<HostTransportState>(HostTransportState{true, false}); };
    DVDispatcherIPad playing(s);
    foundation::Dictionary info;
    const auto observer = foundation::NotificationCenter::defaultCenter().addObserver(
        BaseDispatcher::kInterAppTransportChanged,
        [&](const foundation::Notification& n) { info = n.userInfo; }, &info);
    std::thread([&] { playing.updateInterAppTransport(); }).join();
    EXPECT_EQ(postedCount(BaseDispatcher::kInterAppTransportChanged), 0);
    drainMainQueue();
    EXPECT_EQ(postedCount(BaseDispatcher::kInterAppTransportChanged), 1);
    EXPECT_EQ(info.getBool(BaseDispatcher::kInterAppPlayingKey), true);
    EXPECT_EQ(info.getBool(BaseDispatcher::kInterAppRecordingKey), false);
    foundation::NotificationCenter::defaultCenter().removeObserver(observer);
}
