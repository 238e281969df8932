// The phone root on the headless host with the real dialog stack: the unsaved-work question asks the
// program's question and passes each answer on (a Save that cannot write counts as Cancel); the sample
// quick action selects group D and pad 0 and asks for the microphone; a quick-action start keeps the
// working copy from loading over it until the program leaves for the background.
#include "iphone/Views/RootViewController.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Views/Dialogs/DVDialogServices.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/HeadlessHost.h"

#include <gtest/gtest.h>

namespace {

struct Answers : DVUnsavedWorkDelegate
{
    std::vector<std::string> log;
    void unsavedWorkDidCancel() override { log.push_back("cancel"); }
    void unsavedWorkDidDiscard() override { log.push_back("discard"); }
    void unsavedWorkDidSave() override { log.push_back("save"); }
};

class RootViewControllerTest : public testing::Test
{
protected:
    RootViewControllerTest()
    {
        foundation::markMainThread();
        DVRootHooks hooks;
        hooks.requestRecordPermission = [this](std::function<void(bool)>) { ++permissionQuestions; };
        hooks.isContentDatabaseReady = [this] { return contentReady; };
        hooks.loadRecentProject = [this] { ++loads; };
        root = ui::make<RootViewController>(session, hooks, nullptr, [this] { return saveWorks; });
        root->view().setFrame(host.window().bounds());
        host.setRoot(root);
        DVDialogManager::Environment env;
        env.rootView = [this] { return &root->rootView(); };
        env.overlay = &overlay;
        env.isPad = false;
        manager = std::make_unique<DVDialogManager>(env);
        services = std::make_unique<DVDialogServices>(*manager);
        host.runUntilIdle();
    }
    ~RootViewControllerTest() override
    {
        root->releaseUnsaveWorkView();
        services.reset();
        manager.reset();
        host.setRoot(nullptr);
        root.reset();
        destroySessionMgr();
    }

    ui::test::HeadlessHost host{ui::DeviceProfile::named("iphone6")};
    SessionMgr& session = createSessionMgr();
    ui::Ref<RootViewController> root;
    DVDimmingOverlay overlay{[this] { return &root->rootView(); }};
    std::unique_ptr<DVDialogManager> manager;
    std::unique_ptr<DVDialogServices> services;
    int permissionQuestions = 0;
    int loads = 0;
    bool contentReady = false;
    bool saveWorks = true;
};

} // namespace

TEST_F(RootViewControllerTest, UnsavedWorkQuestionPassesEachAnswerOn)
{
    struct Case
    {
        std::size_t button; // Cancel, Discard, Save
        bool saveWorks;
        const char* answer;
    };
    for (const Case c : {Case{0, true, "cancel"}, Case{1, true, "discard"}, Case{2, true, "save"},
                         Case{2, false, "cancel"}}) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << ", save works " << c.saveWorks);
        saveWorks = c.saveWorks;
        Answers answers;
        root->showUnsavedWorkView(&answers);
        ASSERT_NE(root->unsavedWorkView(), nullptr);
        DVMessageDialogView* shown = services->viewFor(*root->unsavedWorkView());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->message(), "Save your work before opening new project?");
        host.runUntilIdle();
        host.tap(*shown->button(c.button));
        EXPECT_EQ(answers.log, std::vector<std::string>{c.answer});
        root->releaseUnsaveWorkView();
        EXPECT_EQ(root->unsavedWorkView(), nullptr);
        host.advance(1);
    }
    // Released before an answer: the question leaves the stack and nobody is called.
    Answers late;
    root->showUnsavedWorkView(&late);
    const DVUnsavedWorkDialog* question = root->unsavedWorkView();
    root->releaseUnsaveWorkView();
    EXPECT_EQ(services->viewFor(*question), nullptr);
    host.advance(1);
    EXPECT_TRUE(late.log.empty());
}

TEST_F(RootViewControllerTest, SampleRecordQuickActionSelectsGroupDPadZeroAndAsksForTheMicrophone)
{
    int overlayNotes = 0;
    const auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        kDVToolOverlayWillShow, [&](const foundation::Notification&) { ++overlayNotes; });
    session.SetSelectedGroup(0);
    session.SetGroupMode(RootViewController::kSampleRecordGroup, eGroupDataModePads);
    session.SetSelectedPad(RootViewController::kSampleRecordGroup, 5);
    const int asked = permissionQuestions;
    Answers answers;
    root->showUnsavedWorkView(&answers);

    root->pleaseOpenSampleRecord();
    EXPECT_EQ(session.GetSelectedGroup(), 3);
    EXPECT_EQ(session.GetSelectedPad(3), 0);
    EXPECT_EQ(overlayNotes, 1);
    EXPECT_EQ(permissionQuestions, asked + 1);
    EXPECT_EQ(root->unsavedWorkView(), nullptr) << "the save dialogs close";
    EXPECT_TRUE(root->startedFromQuickAction());
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(RootViewControllerTest, QuickActionStartKeepsTheWorkingCopyFromLoadingOverIt)
{
    // The content database was still rebuilding when the view loaded.
    ASSERT_EQ(loads, 0);
    root->pleaseOpenDefaultScreen();
    EXPECT_TRUE(root->startedFromQuickAction());
    contentReady = true;
    foundation::NotificationCenter::defaultCenter().post(CoreDataManager::kInitComplete);
    EXPECT_EQ(loads, 0);
    root->appDidEnterBackground();
    EXPECT_FALSE(root->startedFromQuickAction());
}
