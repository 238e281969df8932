// The device delegates on the headless host: the device profile picks the delegate; the tablet's lock
// hook reaches its root; the phone's quick action asks through its root; and the phone's store slides in
// and out over the root view with its details screens, the preview player always on the top screen.
#include "Common/Additional/UIDevice+Platform.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/PatternClasses/SceneList.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Main/AppDelegatePad.h"
#include "Common/Main/AppDelegatePhone.h"
#include "Common/Main/DeviceAppDelegate.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Services/SoundPacks/SoundPackSettings.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVDialogServices.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/SdlHost.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace {

constexpr double kSlide = AppDelegatePhone::kStoreSlideSeconds;

// The real delegate over an idle session: the engine's start, the audio session, the working copy and
// the microphone are left out or recorded.
template <class Device> class Quiet : public Device
{
public:
    using Device::Device;
    int permissionQuestions = 0;
    int loads = 0;
    // Whether the content database is ready (a test that starts during a rebuild clears it first).
    bool contentReady = true;
    // Whether the unsaved-work question's Save stores the open project in place without writing it.
    bool savesInPlace = false;
    bool startSystem() override { return true; }
    void requestRecordPermission(std::function<void(bool)> done) override
    {
        ++permissionQuestions;
        if (done) done(true);
    }

protected:
    bool isContentDatabaseReady() const override { return contentReady; }
    void loadWorkingCopy() override { ++loads; }
    bool saveWorkingCopy() override { return true; }
    bool saveOpenProject() override { return savesInPlace || Device::saveOpenProject(); }
    void startAudioSession(bool) override {}
    void stopAudioSession(bool) override {}
    void updateAudioRoute() override {}
    void closeApplication() override {}
};

template <class Device> class Launched
{
public:
    // `contentReady` false: the content database is still being rebuilt when the delegate launches.
    explicit Launched(const char* profile, bool contentReady = true) : host(ui::DeviceProfile::named(profile))
    {
        foundation::markMainThread();
        // The store screens ask the shared pack manager for the catalogue: keep that request on this
        // machine (nothing listens there, so it fails at once).
        foundation::UserDefaults::standard().setString(kContentServerURLKey, "http://127.0.0.1:9");
        ui::Application::shared().reset();
        delegate = std::make_unique<Quiet<Device>>(session, host.window(), content);
        delegate->contentReady = contentReady;
        ui::Application::shared().setDelegate(delegate.get());
        ui::Application::shared().launch();
        host.runUntilIdle();
    }
    ~Launched()
    {
        host.advance(1);
        ui::Application::shared().reset();
        delegate.reset();
        destroySessionMgr();
    }

    ui::test::HeadlessHost host;
    SessionMgr& session = createSessionMgr();
    ui::Ref<ui::ViewController> content = ui::make<ui::ViewController>();
    std::unique_ptr<Quiet<Device>> delegate;
};

DVExpansionStoreItemPtr pack(const std::string& id)
{
    auto item = std::make_shared<DVExpansionStoreItem>();
    item->productID = id;
    return item;
}

DVExpansionStoreItemPtr bundle(const std::string& id)
{
    auto item = pack(id);
    item->bundleMembers = {id + ".a", id + ".b"};
    return item;
}

bool onRoot(AppDelegatePhone& d, ui::ViewController* screen)
{
    return screen != nullptr && screen->view().superview() == d.phoneRootView();
}

} // namespace

TEST(DeviceAppDelegates, TheProfilePicksTheDelegateAndItsRootHoldsTheContent)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        SCOPED_TRACE(profile);
        ui::test::HeadlessHost host(ui::DeviceProfile::named(profile));
        SessionMgr& session = createSessionMgr();
        const bool phone = std::string(profile) == "iphone6";
        const auto made = makeDeviceAppDelegate(session, host.window(), ui::make<ui::ViewController>());
        EXPECT_EQ(dynamic_cast<AppDelegatePhone*>(made.get()) != nullptr, phone);
        EXPECT_EQ(dynamic_cast<AppDelegatePad*>(made.get()) != nullptr, !phone);
        destroySessionMgr();
    }

    Launched<AppDelegatePad> pad("ipad");
    DVRootViewController* root = pad.delegate->rootViewController();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(pad.host.window().rootViewController(), root);
    EXPECT_EQ(root->view().frame(), pad.host.window().bounds());
    EXPECT_EQ(pad.content->view().superview(), &root->view());
    EXPECT_EQ(pad.delegate->permissionQuestions, 1);
    EXPECT_EQ(pad.delegate->loads, 1);
    pad.delegate->lockUI(true);
    EXPECT_TRUE(root->isAppLocked());
    pad.delegate->lockUI(false);
    EXPECT_FALSE(root->isAppLocked());
}

TEST(DeviceAppDelegates, PhoneQuickActionAsksThroughItsRootAndCancelLeavesTheProject)
{
    Launched<AppDelegatePhone> phone("iphone6");
    ASSERT_NE(phone.delegate->rootViewController(), nullptr);
    EXPECT_EQ(phone.delegate->phoneRootView(), &phone.delegate->rootViewController()->rootView());
    // An edit: the project has unsaved changes.
    phone.session.CaptureUndoPoint("Edit", 0);
    ASSERT_TRUE(phone.session.HasCurrentProjectChanged());
    const auto undoPosition = phone.session.GetCurrentUndoPos();

    std::vector<bool> completions;
    ui::Application::shared().performShortcut({"org.drumvale.Drumvale.newprojectshortcut", "New project"},
                                              [&](bool done) { completions.push_back(done); });
    const DVUnsavedWorkDialog* question = phone.delegate->rootViewController()->unsavedWorkView();
    ASSERT_NE(question, nullptr);
    DVMessageDialogView* shown = phone.delegate->dialogServices().viewFor(*question);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->message(), "Save your work before opening new project?");
    phone.host.advance(1);
    phone.host.tap(*shown->button(0));
    EXPECT_EQ(completions, std::vector<bool>{false});
    EXPECT_EQ(phone.delegate->rootViewController()->unsavedWorkView(), nullptr);
    EXPECT_EQ(phone.session.GetCurrentUndoPos(), undoPosition);
    EXPECT_TRUE(phone.session.HasCurrentProjectChanged());
}

// The question's Save on a project that is not one of the user library (here a factory project) never
// writes it under its name, which would replace the user's own project of that name: the name is asked
// for, as on the tablet, and cancelling that leaves everything as it was.
TEST(DeviceAppDelegates, PhoneSaveOfAFactoryProjectAsksForANameInsteadOfReplacingTheUsersProject)
{
    Launched<AppDelegatePhone> phone("iphone6");
    const ConstStrings& s = ConstStrings::sharedString();
    const std::string mine = s.userProjectPath() + "/Club - Breathless.dvlprj";
    std::filesystem::create_directories(s.userProjectPath());
    std::ofstream(mine) << "the user's own";
    ProjectInfo::get().setProjectName("Club - Breathless");
    ProjectInfo::get().setProjectPath("Drumvale 2 Library/Projects/Club - Breathless.dvlprj");
    phone.session.CaptureUndoPoint("Edit", 0);
    ASSERT_TRUE(phone.session.HasCurrentProjectChanged());

    std::vector<bool> completions;
    ui::Application::shared().performShortcut({"org.drumvale.Drumvale.newprojectshortcut", "New project"},
                                              [&](bool done) { completions.push_back(done); });
    RootViewController* root = phone.delegate->rootViewController();
    ASSERT_NE(root->unsavedWorkView(), nullptr);
    DVMessageDialogView* shown = phone.delegate->dialogServices().viewFor(*root->unsavedWorkView());
    ASSERT_NE(shown, nullptr);
    phone.host.advance(1);
    phone.host.tap(*shown->button(2)); // Save
    phone.host.runUntilIdle();

    std::ifstream in(mine);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own");
    ASSERT_NE(root->saveProjectDialog(), nullptr) << "the name is asked for";
    EXPECT_EQ(root->saveProjectDialog()->saveFileView()->textField().text(), "Club - Breathless");
    EXPECT_TRUE(completions.empty()) << "nothing goes on before the answer";
    root->saveProjectDialog()->saveFileView()->clickCancel();
    phone.host.runUntilIdle();
    EXPECT_EQ(root->saveProjectDialog(), nullptr);
    EXPECT_EQ(completions, std::vector<bool>{false});
    EXPECT_TRUE(phone.session.HasCurrentProjectChanged());
    std::filesystem::remove(mine);
}

// A quick action during a rebuild of the content database is held by the delegate's one queue: the
// working copy loads first, then the question its unsaved work asks, and only then does the action run.
TEST(DeviceAppDelegates, PhoneQuickActionDuringARebuildRunsAfterTheWorkingCopyAndItsQuestion)
{
    struct Case
    {
        bool unsaved;
        int button; // -1: no question; else Cancel, Discard, Save
        bool runs;
    };
    for (const Case c :
         {Case{false, -1, true}, Case{true, 0, false}, Case{true, 1, true}, Case{true, 2, true}}) {
        SCOPED_TRACE(testing::Message() << "unsaved " << c.unsaved << ", button " << c.button);
        Launched<AppDelegatePhone> phone("iphone6", false);
        RootViewController& root = *phone.delegate->rootViewController();
        phone.delegate->savesInPlace = true;
        phone.session.SetSelectedGroup(0);
        // The song has three scenes and, when asked so, unsaved work; emptied, it keeps one scene.
        SceneList& scenes = phone.session.GetProjectData().GetSceneList();
        while (scenes.GetNumberOfScenes() < 3) scenes.AddSceneAtEnd(SceneItem());
        phone.session.SetCurrentProjectEdited(c.unsaved);
        const auto emptied = [&] { return scenes.GetNumberOfScenes() == 1; };

        std::vector<bool> completions;
        ui::Application::shared().performShortcut(
            {"org.drumvale.Drumvale.recordsampleshortcut", "Record sample"},
            [&](bool done) { completions.push_back(done); });
        phone.host.runUntilIdle();
        DVPhonePanel shownPanel{};
        EXPECT_FALSE(root.currentPanel(shownPanel)) << "nothing runs during the rebuild";
        EXPECT_EQ(root.unsavedWorkView(), nullptr) << "nor is anything asked";
        EXPECT_TRUE(completions.empty());
        EXPECT_EQ(phone.delegate->loads, 0);

        phone.delegate->contentReady = true;
        foundation::NotificationCenter::defaultCenter().post(CoreDataManager::kInitComplete);
        EXPECT_EQ(phone.delegate->loads, 1) << "the working copy loads first";
        if (c.button >= 0) {
            ASSERT_NE(root.unsavedWorkView(), nullptr);
            EXPECT_FALSE(emptied());
            DVMessageDialogView* shown = phone.delegate->dialogServices().viewFor(*root.unsavedWorkView());
            ASSERT_NE(shown, nullptr);
            phone.host.advance(1);
            phone.host.tap(*shown->button(static_cast<std::size_t>(c.button)));
            phone.host.runUntilIdle();
        }
        EXPECT_EQ(root.unsavedWorkView(), nullptr);
        EXPECT_EQ(completions, std::vector<bool>{c.runs});
        EXPECT_EQ(emptied(), c.runs);
        EXPECT_EQ(root.currentPanel(shownPanel), c.runs);
        if (c.runs) {
            EXPECT_EQ(shownPanel, DVPhonePanel::SampleEdit);
            EXPECT_EQ(phone.session.GetSelectedGroup(), RootViewController::kSampleRecordGroup);
        } else {
            EXPECT_EQ(phone.session.GetSelectedGroup(), 0);
        }
        EXPECT_EQ(root.startedFromQuickAction(), c.runs);
    }
}

TEST(DeviceAppDelegates, PhoneQuickActionCompletesItsFeatureStep)
{
    Launched<AppDelegatePhone> phone("iphone6");
    DVFeatureManager& features = DVFeatureManager::instance();
    features.resetDiscoveredFeatures();
    ASSERT_FALSE(phone.session.HasCurrentProjectChanged());
    ASSERT_FALSE(features.featureWasDiscoveredForID(16));

    std::vector<bool> completions;
    ui::Application::shared().performShortcut({"org.drumvale.Drumvale.recordsampleshortcut", "Record sample"},
                                              [&](bool done) { completions.push_back(done); });
    phone.host.runUntilIdle();
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_TRUE(features.featureWasDiscoveredForID(16));
}

TEST(DeviceAppDelegates, StoreSlidesInOnceAndItsFinishHandlerRunsWhenInPlace)
{
    Launched<AppDelegatePhone> phone("iphone6");
    AppDelegatePhone& d = *phone.delegate;
    const ui::Rect inPlace = d.phoneRootView()->bounds();
    int first = 0, second = 0;
    d.loadAppStoreWithOnFinishHandler([&] { ++first; });
    d.loadAppStoreWithOnFinishHandler([&] { ++second; });
    ASSERT_TRUE(d.isInAppStore());
    EXPECT_TRUE(onRoot(d, d.storeController()));
    EXPECT_EQ(d.storeController()->delegate(), &d);
    EXPECT_EQ(d.phoneRootView()->subviews().back(), d.storeController()->viewRef());
    phone.host.advance(kSlide / 2);
    EXPECT_EQ(first, 0);
    phone.host.advance(kSlide);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(d.storeController()->view().frame(), inPlace);

    // Closed and opened again through the alert's answer: the same store screen, no handler.
    DVExpansionStoreViewController* store = d.storeController();
    d.closeAppStore();
    EXPECT_TRUE(d.isInAppStore()) << "until the slide-out ends";
    phone.host.advance(kSlide + 0.05);
    EXPECT_FALSE(d.isInAppStore());
    EXPECT_FALSE(onRoot(d, store));
    {
        // The alert's OK, answered to the delegate, opens the store again.
        const auto alert =
            DVAlertView::initWithOneButton("OK", "A sound pack is missing.", "Info", &d, &d.dialogManager());
        alert->show();
        phone.host.advance(1);
        phone.host.tap(*alert->alertView()->okButton());
    }
    EXPECT_EQ(d.storeController(), store);
    phone.host.advance(kSlide + 0.05);
    EXPECT_TRUE(onRoot(d, store));
    EXPECT_EQ(store->view().frame(), inPlace);

    // A slide-out cut short by closing at once and opening again leaves the store that is open now.
    d.closeAppStoreAnimated(true);
    d.closeAppStoreAnimated(false);
    d.loadAppStoreWithOnFinishHandler(nullptr);
    phone.host.advance(2 * kSlide);
    EXPECT_TRUE(d.isInAppStore());
    EXPECT_TRUE(onRoot(d, store));
}

TEST(DeviceAppDelegates, DetailsOfOneKindOpenOnceAndThePlayerStaysOnTop)
{
    Launched<AppDelegatePhone> phone("iphone6");
    AppDelegatePhone& d = *phone.delegate;
    d.loadAppStoreWithOnFinishHandler(nullptr);
    phone.host.advance(kSlide + 0.05);

    // A second entry of a kind already shown does nothing.
    struct Case
    {
        DVExpansionStoreItemPtr first, second;
        bool isBundle;
    };
    for (const Case& c : {Case{pack("p1"), pack("p2"), false}, Case{bundle("b1"), bundle("b2"), true}}) {
        SCOPED_TRACE(c.first->productID);
        d.didSelectExpansionItem(c.first, false);
        DVExpansionStoreDetails* shown = c.isBundle ? d.bundleController() : d.detailsController();
        ASSERT_NE(shown, nullptr);
        d.didSelectExpansionItem(c.second, true);
        EXPECT_EQ(c.isBundle ? d.bundleController() : d.detailsController(), shown);
        EXPECT_EQ(shown->expansionStoreItem(), c.first);
        EXPECT_EQ(shown->delegate(), &d);
        phone.host.advance(kSlide + 0.05);
        EXPECT_EQ(shown->view().frame(), d.phoneRootView()->bounds());
        d.expansionStoreDetailsShouldClose();
        phone.host.advance(kSlide + 0.05);
        EXPECT_EQ(d.detailsController(), nullptr);
        EXPECT_EQ(d.bundleController(), nullptr);
    }

    // A bundle, then one of its packs on top: the top screen plays; closing the pack gives it back.
    d.didSelectExpansionItem(bundle("b"), true);
    DVExpansionStoreDetails* bundleScreen = d.bundleController();
    EXPECT_TRUE(bundleScreen->playbackEnabled());
    d.didSelectExpansionItem(pack("b.a"), true);
    DVExpansionStoreDetails* packScreen = d.detailsController();
    EXPECT_TRUE(packScreen->playbackEnabled());
    EXPECT_FALSE(bundleScreen->playbackEnabled());
    phone.host.advance(kSlide + 0.05);
    d.expansionStoreDetailsShouldClose();
    EXPECT_TRUE(bundleScreen->playbackEnabled());
    EXPECT_FALSE(packScreen->playbackEnabled());
    EXPECT_EQ(d.detailsController(), packScreen) << "released when its slide ends";
    phone.host.advance(kSlide + 0.05);
    EXPECT_EQ(d.detailsController(), nullptr);
    d.expansionStoreDetailsShouldClose();
    EXPECT_FALSE(bundleScreen->playbackEnabled());
    phone.host.advance(kSlide + 0.05);
    EXPECT_EQ(d.bundleController(), nullptr);
}

TEST(DeviceAppDelegates, ClosingTheStoreSlidesOutEveryDetailsScreen)
{
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        Launched<AppDelegatePhone> phone("iphone6");
        AppDelegatePhone& d = *phone.delegate;
        d.loadAppStoreWithOnFinishHandler(nullptr);
        d.didSelectExpansionItem(bundle("b"), true);
        d.didSelectExpansionItem(pack("b.a"), true);
        phone.host.advance(kSlide + 0.05);
        DVExpansionStoreViewController* store = d.storeController();

        d.closeAppStoreAnimated(animated);
        // The store goes at once without animation; details screens always slide.
        EXPECT_EQ(d.isInAppStore(), animated);
        EXPECT_EQ(onRoot(d, store), animated);
        EXPECT_TRUE(onRoot(d, d.detailsController()));
        EXPECT_TRUE(onRoot(d, d.bundleController()));
        EXPECT_FALSE(d.detailsController()->playbackEnabled());
        EXPECT_FALSE(d.bundleController()->playbackEnabled());
        phone.host.advance(kSlide / 2);
        EXPECT_NE(d.detailsController(), nullptr);
        phone.host.advance(kSlide);
        EXPECT_EQ(d.detailsController(), nullptr);
        EXPECT_EQ(d.bundleController(), nullptr);
        EXPECT_FALSE(d.isInAppStore());
        EXPECT_FALSE(onRoot(d, store));
        EXPECT_EQ(d.phoneRootView()->subviews().back(), phone.content->viewRef());
        // Closing a closed store does nothing.
        d.closeAppStoreAnimated(true);
        EXPECT_FALSE(d.isInAppStore());
    }
}

// The program's start: the device setting picks the window's profile (the tablet by default, a phone's
// screen when it names a phone), and on SDL's offscreen driver the window of that size shows the device's
// root screen and nothing over it.
TEST(DeviceAppDelegates, TheWindowStartsIntoTheRootScreenOfTheDeviceSetting)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    const ui::DeviceProfile saved = ui::DeviceProfile::current();
    const struct
    {
        const char* machine;
        const char* profile;
        bool phone;
    } cases[] = {{"", "ipad", false},
                 {"iPad6,7", "ipadpro", false},
                 {"iPhone7,2", "iphone6", true},
                 {"iPhone7,1", "iphone6plus", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        ui::DeviceProfile::setCurrent(ui::DeviceProfile::named("ipad"));
        UIDevicePlatform::setMachineName(c.machine);
        const ui::DeviceProfile& profile = deviceSettingProfile();
        EXPECT_EQ(profile.name, c.profile);
        ui::DeviceProfile::setCurrent(profile);
        ui::SdlHost host(profile, {});
        std::string error;
        ASSERT_TRUE(host.open(&error)) << error;
        SessionMgr& session = createSessionMgr();
        ui::Application::shared().reset();
        std::unique_ptr<BaseAppDelegate> delegate;
        if (c.phone)
            delegate = std::make_unique<Quiet<AppDelegatePhone>>(session, host.window(), nullptr);
        else
            delegate = std::make_unique<Quiet<AppDelegatePad>>(session, host.window(), nullptr);
        ui::Application::shared().setDelegate(delegate.get());
        ui::Application::shared().launch();
        host.present();
        ui::ViewController* root = host.window().rootViewController();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(dynamic_cast<RootViewController*>(root) != nullptr, c.phone);
        EXPECT_EQ(dynamic_cast<DVRootViewController*>(root) != nullptr, !c.phone);
        EXPECT_EQ(dynamic_cast<DVRootBase*>(root)->content(), nullptr);
        EXPECT_EQ(host.window().bounds().size, profile.screen);
        EXPECT_EQ(root->view().frame(), host.window().bounds());
        ui::Application::shared().reset();
        delegate.reset();
        destroySessionMgr();
    }
    UIDevicePlatform::setMachineName("");
    ui::DeviceProfile::setCurrent(saved);
}
