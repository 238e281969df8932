// What both device roots do when their view loads: the content fills them, the microphone is asked once
// with no answer handler, and the working copy loads exactly once, at once when the content database is
// ready, else when its rebuild ends.
#include "Common/Views/Root/DVRootBase.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/TestAppShell.h"

#include <gtest/gtest.h>

namespace {

class DVRootBaseTest : public testing::Test
{
protected:
    DVRootBaseTest() { foundation::markMainThread(); }
    ~DVRootBaseTest() override { destroySessionMgr(); }

    ui::test::HeadlessHost host;
    SessionMgr& session = createSessionMgr();
    dvtest::TestAppShell probe{session};
};

} // namespace

TEST_F(DVRootBaseTest, ContentFillsTheRootAndTheMicrophoneIsAskedOnce)
{
    const auto content = ui::make<ui::ViewController>();
    const auto root = ui::make<DVRootBase>(session, probe, content);
    root->view().setFrame(host.window().bounds());
    host.setRoot(root);
    host.runUntilIdle();
    EXPECT_EQ(content->view().superview(), &root->view());
    EXPECT_EQ(content->view().frame(), root->view().bounds());
    EXPECT_EQ(probe.permissionQuestions, 1);
    EXPECT_FALSE(probe.lastQuestionHadHandler);
}

TEST_F(DVRootBaseTest, WorkingCopyLoadsOnceWhenTheContentDatabaseIsReady)
{
    struct Case
    {
        bool readyAtLoad;
        int rebuildEnds; // CoreDataManager::kInitComplete posted after the view loaded
        int loadsExpected;
    };
    for (const Case c :
         {Case{true, 0, 1}, Case{true, 1, 1}, Case{false, 0, 0}, Case{false, 1, 1}, Case{false, 2, 1}}) {
        SCOPED_TRACE(testing::Message() << "ready " << c.readyAtLoad << ", rebuild ends " << c.rebuildEnds);
        dvtest::TestAppShell p{session};
        p.contentReady = c.readyAtLoad;
        const auto root = ui::make<DVRootBase>(session, p, nullptr);
        root->view();
        for (int i = 0; i < c.rebuildEnds; ++i) {
            p.contentReady = true;
            foundation::NotificationCenter::defaultCenter().post(CoreDataManager::kInitComplete);
        }
        EXPECT_EQ(p.loads, c.loadsExpected);
        EXPECT_EQ(root->recentProjectLoaded(), c.loadsExpected == 1);
    }
    // A root that went away before the rebuild ended is not called.
    dvtest::TestAppShell gone{session};
    gone.contentReady = false;
    ui::make<DVRootBase>(session, gone, nullptr)->view();
    foundation::NotificationCenter::defaultCenter().post(CoreDataManager::kInitComplete);
    EXPECT_EQ(gone.loads, 0);
}
