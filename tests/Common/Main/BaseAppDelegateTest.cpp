// The application delegate on a real (idle) session: leaving for the background saves the working copy
// inside a background task that quitting waits for, returning posts its notifications in order, the
// free-memory run purges on the main thread and answers whether the memory is free, pattern-edit modes post
// only on change.
#include "Common/Main/BaseAppDelegate.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Core/SoundBrowser/DVBrowserDataFactory.h"
#include "Common/Core/iTunesImporter/DVITunesSongViewModel.h"
#include "Common/ProjectIO/DVAlertService.h"
#include "Common/ProjectIO/DVDialogService.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Services/SoundPacks/AppStoreCacheManager.h"
#include "Common/Services/SoundPacks/SoundPackSettings.h"
#include "Common/Views/Dialogs/DVDialogServices.h"
#include "Common/Views/Projects/DVUnsavedWorkQuestions.h"
#include "Common/Views/Store/DVStoreServices.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/BoundedWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

// The session is real; the audio session, the file writes and the sample pool are recorded instead.
class ProbeDelegate : public BaseAppDelegate
{
public:
    using BaseAppDelegate::BaseAppDelegate;
    ui::Window* window() const override { return nullptr; }
    std::vector<std::string> log;
    std::thread::id purgeThread;
    // An import that ends holds on until the test lets it close.
    int importCloseRequests = 0;
    void importViewShouldClose() override { ++importCloseRequests; }
    void letImportClose() { BaseAppDelegate::importViewShouldClose(); }

protected:
    bool saveWorkingCopy() override { return log.push_back("save"), true; }
    void deleteUnusedSamples() override
    {
        purgeThread = std::this_thread::get_id();
        log.push_back("purge");
    }
    void stopAllVoices() override { log.push_back("voices off"); }
    void startAudioSession(bool) override { log.push_back("audio on"); }
    void stopAudioSession(bool) override { log.push_back("audio off"); }
    void updateAudioRoute() override { log.push_back("route"); }
    void closeApplication() override { log.push_back("close"); }
};

class BaseAppDelegateTest : public testing::Test
{
protected:
    BaseAppDelegateTest()
    {
        foundation::markMainThread();
        // Returning to the foreground refreshes the pack catalogue: keep that request on this machine
        // (nothing listens there, so it fails at once).
        foundation::UserDefaults::standard().setString(kContentServerURLKey, "http://127.0.0.1:9");
        ui::Application::shared().reset();
        session = &createSessionMgr();
        delegate = std::make_unique<ProbeDelegate>(*session, true);
        ui::Application::shared().setDelegate(delegate.get());
        token = foundation::NotificationCenter::defaultCenter().addObserver(
            "", [this](const foundation::Notification& n) {
                // The delegate's own notifications (the session's transport ones are its business).
                for (const char* prefix : {"DVApp", "DVDrumvale1", "DVPattern"})
                    if (n.name.rfind(prefix, 0) == 0) delegate->log.push_back(n.name);
            });
    }
    ~BaseAppDelegateTest() override
    {
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
        delegate.reset();
        ui::Application::shared().reset();
        destroySessionMgr();
    }

    ui::test::HeadlessHost host;
    SessionMgr* session = nullptr;
    std::unique_ptr<ProbeDelegate> delegate;
    foundation::ObserverToken token = foundation::kInvalidObserverToken;
};

} // namespace

TEST_F(BaseAppDelegateTest, BackgroundSaveRunsInATaskAndReturnPostsForegroundTwice)
{
    ui::Application& app = ui::Application::shared();
    app.becomeActive();
    delegate->log.clear();
    app.enterBackground();
    // Idle, no routing host: the stop rule holds; the save is queued after the handler returned.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{appnote::kAppWillGoBackground, "audio off"}));
    EXPECT_TRUE(delegate->backgroundSavePending());
    EXPECT_EQ(app.backgroundTaskCount(), 1u);
    host.runUntilIdle();
    EXPECT_EQ(delegate->log,
              (std::vector<std::string>{appnote::kAppWillGoBackground, "audio off", "save", "voices off"}));
    EXPECT_FALSE(delegate->backgroundSavePending());
    EXPECT_EQ(app.backgroundTaskCount(), 0u);

    delegate->log.clear();
    app.becomeActive();
    EXPECT_EQ(delegate->log, (std::vector<std::string>{appnote::kDrumvale1MigrationFinished, "audio on",
                                                       appnote::kAppWillGoForeground, "route",
                                                       appnote::kAppWillGoForeground}));
    EXPECT_TRUE(delegate->isAppActive());
}

// Each return to the foreground refreshes the pack catalogue; when the defaults ask for it, the cache
// folder is emptied first and the request is cleared, so it happens once.
TEST_F(BaseAppDelegateTest, ReturningToTheForegroundRefreshesThePackCatalogue)
{
    auto& defaults = foundation::UserDefaults::standard();
    const std::string cache = SoundPackFolders::standard().appStoreCache;
    const std::string stale = cache + "/stale-catalogue.plist";
    ui::Application& app = ui::Application::shared();
    app.becomeActive();
    for (const bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "reset asked for" : "plain refresh");
        foundation::createDirectories(cache);
        foundation::writeFileAtomically(stale, std::string("old"));
        defaults.setBool(AppStoreCacheManager::kShouldDeleteKey, reset);
        app.enterBackground();
        host.runUntilIdle();
        app.becomeActive();
        foundation::dispatch::globalQueue().waitUntilIdle();
        host.runUntilIdle();
        EXPECT_FALSE(defaults.boolForKey(AppStoreCacheManager::kShouldDeleteKey));
        EXPECT_EQ(std::filesystem::exists(stale), !reset);
        EXPECT_TRUE(std::filesystem::is_directory(cache));
    }
}

TEST_F(BaseAppDelegateTest, QuittingRightAfterLeavingStillSaves)
{
    ui::Application& app = ui::Application::shared();
    app.becomeActive();
    delegate->log.clear();
    app.terminate(2.0);
    const auto& log = delegate->log;
    const auto save = std::find(log.begin(), log.end(), "save");
    EXPECT_NE(save, log.end());
    // The dispatcher closes the application last: engine, working copy, content database.
    EXPECT_EQ(std::find(save, log.end(), "close"), log.end() - 1);
    EXPECT_EQ(app.backgroundTaskCount(), 0u);
}

TEST_F(BaseAppDelegateTest, MemoryWarningLeavesUndoStatsThenPurgesAndSaves)
{
    const std::filesystem::path stats =
        std::filesystem::path(foundation::documentsPath()) / "LastCrashUndoStats.txt";
    std::filesystem::create_directories(stats.parent_path());
    std::filesystem::remove(stats);
    delegate->log.clear();
    ui::Application::shared().receiveMemoryWarning();
    EXPECT_TRUE(std::filesystem::exists(stats));
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"purge", "save"}));
}

TEST_F(BaseAppDelegateTest, OwnsTheDialogStackItsServicesAndTheHintManager)
{
    // The code below the screens asks its questions and raises its alerts through the delegate's dialogs
    // (the kit loader's question through the kit-saving one).
    EXPECT_EQ(DVDialogService::shared(), &delegate->unsavedWorkQuestions());
    EXPECT_EQ(DVAlertService::shared(), &delegate->dialogServices());
    EXPECT_FALSE(delegate->dialogManager().isSomeDialogVisible());
    EXPECT_FALSE(delegate->isShowingToolTip());
    delegate->setToolTipParentView(ui::make<ui::View>(ui::Rect{0, 0, 320, 480}));
    EXPECT_FALSE(delegate->isShowingToolTip());
    delegate.reset();
    EXPECT_EQ(DVDialogService::shared(), nullptr);
}

TEST_F(BaseAppDelegateTest, TheStoreAsksTheLoadedProjectAboutItsPacks)
{
    session->SetExpansionsMissing({"com.drumvale.expansion.keys"});
    const DVStoreServices& store = DVStoreServices::shared();
    EXPECT_TRUE(store.isMissing("com.drumvale.expansion.keys"));
    EXPECT_FALSE(store.isMissing("com.drumvale.drums"));
    EXPECT_FALSE(store.isInUse("Nothing Loaded From Here"));
    delegate.reset();
    EXPECT_FALSE(store.isMissing("com.drumvale.expansion.keys")) << "the hooks go with the delegate";
}

// The sound browser's media-library source has its model, one for every category, once the delegate exists.
TEST_F(BaseAppDelegateTest, TheMediaLibraryBrowserIsRegistered)
{
    DVBrowserDataFactory::setMediaLibraryModelClass(std::nullopt);
    delegate = std::make_unique<ProbeDelegate>(*session, true);
    ui::Application::shared().setDelegate(delegate.get());
    for (const int category :
         {DVBrowserItemCategorySample, DVBrowserItemCategoryKit, DVBrowserItemCategoryInstrument}) {
        SCOPED_TRACE(category);
        const auto kind =
            DVBrowserDataFactory::viewModelClassForCategory(category, DVBrowserItemTypeMediaLibrary);
        ASSERT_TRUE(kind.has_value());
        const auto model = kind->make();
        EXPECT_NE(dynamic_cast<DVITunesSongViewModel*>(model.get()), nullptr);
        EXPECT_TRUE(kind->isKind(*model));
    }
}

TEST_F(BaseAppDelegateTest, FreeMemoryPurgesOnTheMainThreadAndAnswersWhetherEnoughIsFree)
{
    double free = 100;
    delegate->setFreeMemoryReader([&] { return free; });
    EXPECT_TRUE(delegate->freeMemoryMB(50));
    EXPECT_EQ(delegate->purgeThread, std::this_thread::get_id());
    EXPECT_FALSE(delegate->freeMemoryMB(500)) << "the memory is not free after the purge";

    // From the export's thread: the purge still runs on the main thread, which the test pumps.
    std::optional<bool> answer;
    std::atomic<bool> answered{false};
    std::thread worker([&] {
        answer = delegate->freeMemoryMB(50);
        answered = true;
    });
    const bool inTime =
        dvtest::spinUntil([&] { return answered.load(); }, [] { foundation::RunLoop::main().runOnce(); });
    if (!inTime) {
        // The worker still waits for the main thread, on this test's stack: nothing sensible can follow.
        ADD_FAILURE() << "the export's thread got no answer from the main thread";
        std::abort();
    }
    worker.join();
    EXPECT_TRUE(*answer);
    EXPECT_EQ(delegate->purgeThread, std::this_thread::get_id());
}

TEST_F(BaseAppDelegateTest, PatternEditModesPostOnlyOnChange)
{
    delegate->log.clear();
    delegate->setPatternEditEraseMode(false);
    delegate->setPatternEditStepMode(true);
    delegate->setPatternEditStepMode(true);
    delegate->setPatternEditMuteMode(true);
    delegate->setPatternEditMuteMode(false);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{sessionnote::kPatternStepModeDidActivate,
                                                       appnote::kPatternEditDidActivate,
                                                       appnote::kPatternEditDidDeactivate}));
    // The input pages read the modes below the shell.
    EXPECT_TRUE(DVPatternEditState::shared().stepMode());
    EXPECT_FALSE(DVPatternEditState::shared().muteMode());
}

TEST_F(BaseAppDelegateTest, UrlsRouteToMigrationOrAreDropped)
{
    ui::Application& app = ui::Application::shared();
    delegate->log.clear();
    EXPECT_TRUE(app.handleIncomingURL("Drumvale2://migrate"));
    EXPECT_TRUE(app.handleIncomingURL("Drumvale2://x?other=1")); // answered, but nothing happens
    EXPECT_EQ(delegate->log, (std::vector<std::string>{appnote::kDrumvale1MigrationFinished}));
}

TEST_F(BaseAppDelegateTest, EachActivationLooksForAnImportUnlessOneRuns)
{
    // The sandbox's file-sharing folder is empty: each import that starts ends at once.
    ui::Application& app = ui::Application::shared();
    app.becomeActive();
    const DVImportViewController* first = delegate->importView();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->delegate(), delegate.get());
    EXPECT_EQ(delegate->importCloseRequests, 1);

    app.resignActive();
    app.becomeActive();
    EXPECT_EQ(delegate->importView(), first);
    EXPECT_EQ(delegate->importCloseRequests, 1) << "no second import while one lives";

    delegate->letImportClose();
    EXPECT_EQ(delegate->importView(), nullptr);
    app.resignActive();
    app.becomeActive();
    EXPECT_NE(delegate->importView(), nullptr);
    EXPECT_EQ(delegate->importCloseRequests, 2);
}

TEST_F(BaseAppDelegateTest, TheEnginesFeatureStepsReachTheSharedManager)
{
    DVFeatureManager& features = DVFeatureManager::instance();
    features.resetDiscoveredFeatures();
    ASSERT_NE(features.featureForID(12), nullptr);
    ASSERT_FALSE(features.featureForID(12)->anyStepsComplete());

    // The arpeggiator's setters report their step through the session's handler.
    session->SetArpNumOctaves(0, 2);
    EXPECT_TRUE(features.featureForID(12)->stepsComplete().at(0));

    // The pressure features are listed by the engine's answer.
    const auto listed = [&](int id) {
        const auto& list = features.undiscoveredFeatures();
        return std::any_of(list.begin(), list.end(), [id](const DVFeature* f) { return f->ID() == id; });
    };
    for (const bool pressure : {true, false}) {
        session->Enable3DTouch(pressure);
        features.resetDiscoveredFeatures();
        EXPECT_EQ(listed(14), pressure);
    }
}
