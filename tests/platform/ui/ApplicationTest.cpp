// The application object: the order of life-cycle calls and notifications from every state, URLs in and
// out, quick actions, the idle timer and background tasks that quitting waits for.
#include "platform/ui/Application.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/HeadlessHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;

namespace {

// Records what the shared application tells its delegate, as short words in a log owned by the
// fixture. The fixture's notification observers write to the same log with a "post " prefix, so
// the order of calls and notifications can be read from one list. Tests drive the application
// through launch, activation, background and termination, then compare the log, or calls() where
// notifications do not matter. Because the application object is shared, it is reset before and
// after each test.
struct RecordingDelegate : ApplicationDelegate
{
    std::vector<std::string>* log;
    std::vector<std::string> urls;
    // The answer openURL gives back to the application; a test sets it to false to play a delegate
    // that refuses.
    bool answerUrls = true;

    explicit RecordingDelegate(std::vector<std::string>* l) : log(l) {}
    Window* window() const override { return nullptr; }
    // The comma operator logs the call first and then yields true as the result.
    bool didFinishLaunching(Application&) override { return note("launch"), true; }
    void didBecomeActive(Application&) override { note("active"); }
    void willResignActive(Application&) override { note("resign"); }
    void didEnterBackground(Application&) override { note("background"); }
    void willEnterForeground(Application&) override { note("foreground"); }
    void willTerminate(Application&) override { note("terminate"); }
    void didReceiveMemoryWarning(Application&) override { note("memory"); }
    bool openURL(Application&, const std::string& url) override
    {
        urls.push_back(url);
        return answerUrls;
    }
    void note(const char* what) { log->push_back(what); }
};

// Every test starts from a fresh, registered application and leaves none behind.
class ApplicationTest : public testing::Test
{
protected:
    ApplicationTest() : delegate(&log)
    {
        Application::shared().reset();
        Application::shared().setDelegate(&delegate);
        // All five observers are registered under this fixture's address, which lets the
        // destructor drop them with one call. Their lambdas capture the fixture, so they must not
        // outlive it.
        auto& centre = foundation::NotificationCenter::defaultCenter();
        for (std::string_view name :
             {kApplicationDidBecomeActiveNotification, kApplicationWillResignActiveNotification,
              kApplicationDidEnterBackgroundNotification, kApplicationWillEnterForegroundNotification,
              kApplicationWillTerminateNotification})
            centre.addObserver(
                std::string(name),
                [this](const foundation::Notification& n) { log.push_back("post " + n.name); }, this);
    }
    ~ApplicationTest() override
    {
        // Runs while log and delegate still exist. Afterwards neither the notification centre nor
        // the shared application points into the fixture.
        foundation::NotificationCenter::defaultCenter().removeObserver(this);
        Application::shared().setDelegate(nullptr);
        Application::shared().reset();
    }
    // Leaves out the notifications. Searching backwards from position 0 can match only at the very
    // start, so rfind serves as a starts-with test: "foreground" is kept, "post UIApplication..."
    // is dropped.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> out;
        for (const auto& l : log)
            if (l.rfind("post ", 0) != 0) out.push_back(l);
        return out;
    }

    test::HeadlessHost host;
    // Declared ahead of delegate, which is constructed with its address.
    std::vector<std::string> log;
    RecordingDelegate delegate;
};

using Steps = std::vector<std::string>;

} // namespace

TEST_F(ApplicationTest, LifeCycleGoesThroughTheStatesInBetween)
{
    struct Case
    {
        const char* name;
        // Plain function pointers are enough here because the lambdas in the table capture
        // nothing.
        void (*setup)(Application&);
        void (*act)(Application&);
        Steps want;
        ApplicationState end;
    };
    const auto toActive = [](Application& a) { a.becomeActive(); };
    const auto toBackground = [](Application& a) { a.enterBackground(); };
    const Case cases[] = {
        {"background -> active", toBackground, toActive, {"foreground", "active"}, ApplicationState::Active},
        {"active -> background",
         toActive,
         toBackground,
         {"resign", "background"},
         ApplicationState::Background},
        {"active -> active", toActive, toActive, {}, ApplicationState::Active},
        {"background -> foreground",
         toBackground,
         [](Application& a) { a.enterForeground(); },
         {"foreground"},
         ApplicationState::Inactive},
        {"inactive -> resign",
         [](Application&) {},
         [](Application& a) { a.resignActive(); },
         {},
         ApplicationState::Inactive},
        {"active -> terminate",
         toActive,
         [](Application& a) { a.terminate(0); },
         {"resign", "background", "terminate"},
         ApplicationState::Background},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Application& app = Application::shared();
        // Each case begins with a reset and a launch, so a case that ended in termination cannot
        // affect one added after it. A launch alone leaves the application inactive, which is the
        // state the case with the empty setup relies on.
        app.reset();
        app.launch();
        c.setup(app);
        // Drops the entries made by the launch and the setup, so the comparison sees the calls of
        // the act step alone.
        log.clear();
        c.act(app);
        EXPECT_EQ(calls(), c.want);
        EXPECT_EQ(app.state(), c.end);
    }
}

TEST_F(ApplicationTest, EachCallIsFollowedByItsNotification)
{
    Application& app = Application::shared();
    app.launch();
    // Starting from the background makes a single becomeActive pass through the inactive state,
    // which gives two calls and two notifications whose interleaving can be checked.
    app.enterBackground();
    log.clear();
    app.becomeActive();
    EXPECT_EQ(log, (Steps{"foreground", "post UIApplicationWillEnterForegroundNotification", "active",
                          "post UIApplicationDidBecomeActiveNotification"}));
}

TEST_F(ApplicationTest, TerminationWaitsForBackgroundTasksAndExpiresTheRest)
{
    Application& app = Application::shared();
    app.launch();
    app.becomeActive();
    bool savedExpired = false, slowExpired = false;
    // A save queued on the main loop, as the background handler does, ends its task before the wait is over.
    const BackgroundTaskId save = app.beginBackgroundTask([&] { savedExpired = true; });
    // Due after 0.5 s, well inside the 2 s that terminate is given. It can fire only if terminate
    // keeps the main loop running while it waits.
    foundation::RunLoop::main().performAfterDelay(
        0.5, [&] { app.endBackgroundTask(save); }, foundation::TimerMode::Common);
    // The id is thrown away, so nothing can end this task. It must still be open when the 2 s are
    // up and have its expiry handler called, after which the count is 0.
    app.beginBackgroundTask([&] { slowExpired = true; });
    app.terminate(2.0);
    EXPECT_TRUE(app.isTerminated());
    EXPECT_FALSE(savedExpired);
    EXPECT_TRUE(slowExpired);
    EXPECT_EQ(app.backgroundTaskCount(), 0u);
    log.clear();
    app.becomeActive();
    EXPECT_TRUE(log.empty()) << "nothing happens after termination";
}

TEST_F(ApplicationTest, UrlsOfOwnSchemesGoToTheDelegateOthersToTheOpener)
{
    Application& app = Application::shared();
    // The capital letter is deliberate: the URL below has its scheme in lower case and must still
    // count as the application's own.
    app.setOwnSchemes({"Drumvale2", "drumvale2-soundcloud"});
    std::vector<std::string> opened;
    // Stands in for the system's opener, so the test starts no outside program and can see which
    // URLs were passed on.
    app.setExternalOpener([&](const std::string& u) { return opened.push_back(u), true; });

    // True means the URL was accepted. The delegate sees it only after the loop has turned, hence
    // the check on both sides of runUntilIdle.
    EXPECT_TRUE(app.openURL("drumvale2://migrate"));
    EXPECT_TRUE(delegate.urls.empty()) << "delivered on the next loop turn, as from outside";
    host.runUntilIdle();
    EXPECT_EQ(delegate.urls, (Steps{"drumvale2://migrate"}));

    EXPECT_TRUE(app.openURL("https://example.com/help"));
    EXPECT_EQ(opened, (Steps{"https://example.com/help"}));
    EXPECT_FALSE(app.canOpenURL("no scheme at all"));
    EXPECT_FALSE(app.openURL("no scheme at all"));
    // A scheme nobody on this machine claims (the sandbox has no desktop entries for it).
    EXPECT_FALSE(app.canOpenURL("drumvale-unknown-scheme://x"));

    delegate.answerUrls = false;
    EXPECT_FALSE(app.handleIncomingURL("elsewhere://x"));
}

TEST_F(ApplicationTest, QuickActionCompletionGetsTheDelegatesAnswerAndIdleHookSeesChanges)
{
    Application& app = Application::shared();
    std::optional<bool> answer;
    app.performShortcut({"x.newprojectshortcut", ""}, [&](bool ok) { answer = ok; });
    // No loop turn comes before this, so the completion has to run inside performShortcut. The
    // assertion also guards the dereference below.
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(*answer) << "the default delegate carries out nothing";

    std::vector<bool> hook;
    app.setIdleTimerHook([&](bool d) { hook.push_back(d); });
    // The hook reports changes, not calls: setting true twice and then false gives just true,
    // false.
    app.setIdleTimerDisabled(true);
    app.setIdleTimerDisabled(true);
    app.setIdleTimerDisabled(false);
    EXPECT_EQ(hook, (std::vector<bool>{true, false}));
}
