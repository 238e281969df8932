// The application delegate on a real (idle) session: leaving for the background saves the working copy
// inside a background task that quitting waits for, returning posts its notifications in order, the
// free-memory run purges on the main thread and answers whether the memory is free, pattern-edit modes post
// only on change.
#include "Common/Main/BaseAppDelegate.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/HeadlessHost.h"

#include <gtest/gtest.h>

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
};

class BaseAppDelegateTest : public testing::Test
{
protected:
    BaseAppDelegateTest()
    {
        foundation::markMainThread();
        ui::Application::shared().reset();
        session = &createSessionMgr();
        delegate = std::make_unique<ProbeDelegate>(*session);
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
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"DVAppWillGoBackground", "audio off"}));
    EXPECT_TRUE(delegate->backgroundSavePending());
    EXPECT_EQ(app.backgroundTaskCount(), 1u);
    host.runUntilIdle();
    EXPECT_EQ(delegate->log,
              (std::vector<std::string>{"DVAppWillGoBackground", "audio off", "save", "voices off"}));
    EXPECT_FALSE(delegate->backgroundSavePending());
    EXPECT_EQ(app.backgroundTaskCount(), 0u);

    delegate->log.clear();
    app.becomeActive();
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"DVDrumvale1MigrationFinished", "audio on",
                                                       "DVAppWillGoForeground", "DVAppWillGoForeground"}));
    EXPECT_TRUE(delegate->isAppActive());
}

TEST_F(BaseAppDelegateTest, QuittingRightAfterLeavingStillSaves)
{
    ui::Application& app = ui::Application::shared();
    app.becomeActive();
    delegate->log.clear();
    app.terminate(2.0);
    const auto& log = delegate->log;
    EXPECT_NE(std::find(log.begin(), log.end(), "save"), log.end());
    EXPECT_EQ(app.backgroundTaskCount(), 0u);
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
    std::thread worker([&] { answer = delegate->freeMemoryMB(50); });
    while (!answer) foundation::RunLoop::main().runOnce();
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
    EXPECT_EQ(delegate->log,
              (std::vector<std::string>{"DVPatternStepModeDidActivate", "DVPatternEditDidActivate",
                                        "DVPatternEditDidDeactivate"}));
}

TEST_F(BaseAppDelegateTest, UrlsRouteToMigrationOrAreDropped)
{
    ui::Application& app = ui::Application::shared();
    delegate->log.clear();
    EXPECT_TRUE(app.handleIncomingURL("Drumvale2://migrate"));
    EXPECT_TRUE(app.handleIncomingURL("Drumvale2://x?other=1")); // answered, but nothing happens
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"DVDrumvale1MigrationFinished"}));
}
