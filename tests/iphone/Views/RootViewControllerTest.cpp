// The phone root on the headless host with the real dialog stack: the unsaved-work question asks the
// program's question and passes each answer on (a Save that cannot go in place asks for a name); one overlay
// panel at a time in its frame on each phone; the mixer and performance screens; the screens the quick
// actions open.
#include "iphone/Views/RootViewController.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/Dispatcher/BaseDispatcher.h"
#include "Common/Services/SoundPacks/StoreKitInterface.h"
#include "Common/Utils/ToolTipManager/DVToolTipItem.h"
#include "Common/Utils/ToolTipManager/DVToolTipManager.h"
#include "Common/Views/Controls/DVNotificonView.h"
#include "Common/Views/Dialogs/DVDialogServices.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ScrollView.h"
#include "tests/support/PhoneFrames.h"
#include "tests/support/TestAppShell.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <sstream>

namespace RootViewControllerTesttest {

namespace {

// Drives a phone root through taps, direct calls and posted notifications, then reads back which
// panel, screen and session state resulted. The fixture builds a watched root on a test shell,
// gives it a headless window and a live dialog manager, and leaves it waiting for content. Tests
// that tap the toolbars first call finishRebuild so the splash is gone, while tests that call the
// root directly may just set contentReady. The shell's flags and counters are shared with the
// tests by reference, so a test sets a condition there and counts the effects there. A second
// suite repeats the size checks on several phones and also writes pictures.
struct Answers : DVUnsavedWorkDelegate
{
    // Answers in order of arrival. The tests compare the whole vector, so an answer delivered
    // twice fails just as a wrong one does.
    std::vector<std::string> log;
    void unsavedWorkDidCancel() override { log.push_back("cancel"); }
    void unsavedWorkDidDiscard() override { log.push_back("discard"); }
    void unsavedWorkDidSave() override { log.push_back("save"); }
};

// Lets code that goes through ui::Application find the root's view. The view is looked up on each
// call, and a null root gives a null view, so the delegate can exist before the root does.
struct PhoneApp : ui::ApplicationDelegate
{
    RootViewController* root = nullptr;
    ui::Window* window() const override { return nullptr; }
    ui::View* phoneRootView() const override { return root ? &root->rootView() : nullptr; }
};

// The root's own performance view, watched: what the root asks of it.
struct WatchedMainView : MainView
{
    using MainView::MainView;
    // Counts the requests to let go of held notes. Tests compare the count before and after a
    // step, since earlier steps also add to it.
    int releases = 0;
    // The last arguments given to openPatternEdit, not the state of the view. A test may therefore
    // reset them by hand to see whether a new request arrives.
    bool patternEditOpen = false;
    bool patternEditAnimated = false;
    void resetNotesOnCurrentInputView() override
    {
        // Counted first and then passed on, so the real view still does its work under the watch.
        ++releases;
        MainView::resetNotesOnCurrentInputView();
    }
    void openPatternEdit(bool open, bool animated) override
    {
        patternEditOpen = open;
        patternEditAnimated = animated;
        MainView::openPatternEdit(open, animated);
    }
};

struct WatchedRoot : RootViewController
{
    using RootViewController::RootViewController;
    // Does not own the view: the Ref returned by makeMainView does. It stays null until the root
    // asks for its main view.
    WatchedMainView* watched = nullptr;
    // The root obtains its performance view through this factory method, which is what lets the
    // test put the watched kind in its place.
    ui::Ref<MainView> makeMainView() override
    {
        auto main = ui::make<WatchedMainView>(shell(), this);
        watched = main.get();
        return main;
    }
};

// Shared set-up for the tests here. The constructor wires the root into the host, the application
// and the dialog manager; the destructor undoes this in an order that keeps users alive no longer
// than what they use.
class RootViewControllerTest : public testing::Test
{
protected:
    // The host is the first member, so the device profile is given to it before the session, shell
    // and root are made. Tests that don't choose a phone run on iphone6.
    explicit RootViewControllerTest(const char* device = "iphone6") : host(ui::DeviceProfile::named(device))
    {
        foundation::markMainThread();
        // Set before the root is made, so the root starts with its content not ready and shows the
        // splash.
        contentReady = false;
        // The block reads saveWorks when a save is tried, not now, so a test can change the
        // outcome after the root is built.
        makeRoot([this] { return saveWorks; });
        root->view().setFrame(host.window().bounds());
        host.setRoot(root);
        // The delegate needs the root before it is registered in the next line, or a lookup of the
        // phone root view would give null.
        app.root = root.get();
        ui::Application::shared().setDelegate(&app);
        DVDialogManager::Environment env;
        // Looks the root up at each call instead of holding a view, so it follows a root replaced
        // by makeRoot.
        env.rootView = [this] { return &root->rootView(); };
        env.overlay = &overlay;
        env.isPad = false;
        manager = std::make_unique<DVDialogManager>(env);
        // Holds on to the manager it is given here, which is why the destructor resets it before
        // the manager.
        services = std::make_unique<DVDialogServices>(*manager);
        host.runUntilIdle();
    }
    // A fresh root on the test's shell, whose screen moves it carries out.
    void makeRoot(std::function<bool()> saveOpenProject)
    {
        // Kept under its own type because root is a Ref to the base class, which has no watched
        // field.
        auto made = ui::make<WatchedRoot>(session, shell, nullptr, std::move(saveOpenProject));
        root = made;
        shell.root = root.get();
        // Captures the fixture and not the root, so a screen move asked of the shell goes to
        // whichever root is current.
        shell.moveRoot = [this](DVScreen s, bool animated) { root->moveToScreen(s, animated); };
        (void)root->view();
        // Read last: watched is null until the root has called makeMainView.
        main = made->watched;
    }
    ~RootViewControllerTest() override
    {
        // An open question may still point at a test's Answers and has a view in the dialog stack,
        // so it is taken down while the dialog services still exist.
        root->releaseUnsaveWorkView();
        // The application holds a plain pointer to app, a member of this fixture, and must let go
        // of it before the fixture is destroyed.
        ui::Application::shared().setDelegate(nullptr);
        services.reset();
        manager.reset();
        // The host lets go of the root before the fixture's own Ref is dropped, and the session
        // goes after both because the root was built on it.
        host.setRoot(nullptr);
        root.reset();
        destroySessionMgr();
    }

    ui::test::HeadlessHost host;
    PhoneApp app;
    // Declaration order counts from here on: the session is made before the shell that takes it,
    // and the shell before the references further down that bind to its fields.
    SessionMgr& session = createSessionMgr();
    dvtest::TestAppShell shell{session};
    ui::Ref<RootViewController> root;
    // Borrowed from the current root and set by makeRoot; it is valid for as long as that root
    // keeps its main view.
    WatchedMainView* main = nullptr;
    // Declared after root, which its block reads when called, so a root made later in the
    // constructor body is still found.
    DVDimmingOverlay overlay{[this] { return &root->rootView(); }};
    std::unique_ptr<DVDialogManager> manager;
    std::unique_ptr<DVDialogServices> services;
    // This and the other references to shell fields are aliases, not copies. Writing contentReady
    // changes what the shell reports, and reading loads or permissionQuestions gives the shell's
    // running count.
    int& permissionQuestions = shell.permissionQuestions;
    int& loads = shell.loads;
    bool& contentReady = shell.contentReady;
    // What the root's save-in-place block returns. False stands for a project that cannot be saved
    // without asking for a name.
    bool saveWorks = true;
    int& releases() { return main->releases; }
    // The content database finishes its rebuild and the splash goes.
    void finishRebuild()
    {
        // Set before the post, so that an observer of the notification which asks the shell
        // already finds the content ready.
        contentReady = true;
        foundation::NotificationCenter::defaultCenter().post(CoreDataManager::kInitComplete);
        // The splash stays for a minimum time even when the rebuild is over. A tenth of a second
        // past that minimum uncovers the toolbars for taps.
        host.advance(RootViewController::kSplashMinimum + 0.1);
    }
    bool& microphoneGranted = shell.permissionGranted;
    int& newThings = shell.newThings;
    int& routingToggles = shell.routingToggles;
};

// Opens a panel through the root's own entry point for it, so the tests can loop over panels by
// value. The panel is showing when this returns.
void open(RootViewController& root, DVPhonePanel p)
{
    switch (p) {
    case DVPhonePanel::Menu:
        root.didOpenMenu();
        break;
    case DVPhonePanel::Tempo:
        root.didOpenBPM();
        break;
    case DVPhonePanel::NoteRepeat:
        root.didOpenNoteRepeat();
        break;
    case DVPhonePanel::Velocity:
        root.didOpenVelocity();
        break;
    case DVPhonePanel::SampleEdit:
        root.didOpenSampleEdit();
        break;
    case DVPhonePanel::SoundBrowser:
        root.didOpenSoundBrowser();
        // The browser is shown when its ready signal arrives, not when it is asked for. Posting
        // the signal here spares the caller from waiting for it.
        foundation::NotificationCenter::defaultCenter().post(kDVSoundBrowserReadyToDisplay);
        break;
    }
}

// The panels the loops run over. With six of them the nested loops in the overlay test cover 36
// pairs, a panel over itself included.
constexpr DVPhonePanel kPanels[] = {DVPhonePanel::Menu,       DVPhonePanel::Tempo,
                                    DVPhonePanel::NoteRepeat, DVPhonePanel::Velocity,
                                    DVPhonePanel::SampleEdit, DVPhonePanel::SoundBrowser};

// The lifetime rule the overlay test expects: these three controllers are released once another
// panel takes their place, while tempo, note repeat and the sound browser are kept as the same
// object.
bool dropsWhenHidden(DVPhonePanel p)
{
    return p == DVPhonePanel::Menu || p == DVPhonePanel::Velocity || p == DVPhonePanel::SampleEdit;
}

// Rectangles are compared as text. The stream's default six significant digits hide tiny rounding
// differences, for example 100.0000001 prints as 100, and a failed check shows readable numbers.
std::string str(const ui::Rect& r)
{
    std::ostringstream o;
    o << r.x() << "," << r.y() << "," << r.width() << "," << r.height();
    return o.str();
}

} // namespace

TEST_F(RootViewControllerTest, UnsavedWorkQuestionPassesEachAnswerOn)
{
    struct Case
    {
        std::size_t button; // Cancel, Discard, Save
        bool saveWorks;
        const char* answer;
    };
    // The last two cases press the same button and differ only in whether the save works. A failed
    // save followed by a cancelled name dialog must reach the delegate as "cancel", not as "save".
    for (const Case c : {Case{0, true, "cancel"}, Case{1, true, "discard"}, Case{2, true, "save"},
                         Case{2, false, "cancel"}}) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << ", save works " << c.saveWorks);
        saveWorks = c.saveWorks;
        // The root is given the address of this local, so the question is released below before
        // the loop body ends and the local with it.
        Answers answers;
        root->showUnsavedWorkView(&answers);
        ASSERT_NE(root->unsavedWorkView(), nullptr);
        // The root holds the question, the dialog stack holds its view. The services map one to
        // the other, which gives the test the buttons a user would see.
        DVMessageDialogView* shown = services->viewFor(*root->unsavedWorkView());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->message(), "Save your work before opening new project?");
        host.runUntilIdle();
        host.tap(*shown->button(c.button));
        if (c.button == 2 && !c.saveWorks) {
            // Not saved in place: the name is asked for first, and its cancel is the answer.
            EXPECT_TRUE(answers.log.empty());
            ASSERT_NE(root->saveProjectDialog(), nullptr);
            root->saveProjectDialog()->saveFileView()->clickCancel();
            host.runUntilIdle();
            EXPECT_EQ(root->saveProjectDialog(), nullptr);
        }
        // Exactly one entry is expected, so an answer sent both by the question and by the name
        // dialog would fail here.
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
    contentReady = true;
    int overlayNotes = 0;
    const auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        kDVToolOverlayWillShow, [&](const foundation::Notification&) { ++overlayNotes; });
    // The starting state is wrong on purpose: another group, the target group in recorder mode and
    // pad 5 selected. Each expectation below then needs a real change and cannot pass by default.
    session.SetSelectedGroup(0);
    session.SetGroupMode(RootViewController::kSampleRecordGroup, eGroupDataModeRecorder);
    session.SetSelectedPad(RootViewController::kSampleRecordGroup, 5);
    // Only the difference matters, since the shell's counter may not start from zero at this
    // point.
    const int asked = permissionQuestions;
    Answers answers;
    // A question is left open so that the quick action has something to close.
    root->showUnsavedWorkView(&answers);

    root->pleaseOpenSampleRecord();
    EXPECT_EQ(session.GetSelectedGroup(), 3);
    EXPECT_EQ(session.GetSelectedPad(3), 0);
    EXPECT_EQ(session.GetGroupMode(3), eGroupDataModePads);
    DVPhonePanel shown{};
    ASSERT_TRUE(root->currentPanel(shown));
    EXPECT_EQ(shown, DVPhonePanel::SampleEdit);
    EXPECT_TRUE(root->bottomToolbar().samplingButton().isSelected());
    // One notice for the whole action: changing the group, mode and pad must not announce the
    // overlay again.
    EXPECT_EQ(overlayNotes, 1);
    EXPECT_EQ(permissionQuestions, asked + 1);
    EXPECT_EQ(root->unsavedWorkView(), nullptr) << "the save dialogs close";
    EXPECT_TRUE(root->startedFromQuickAction());
    // The block writes to a local of this test through a reference, so it is unregistered before
    // that local ends.
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(RootViewControllerTest, EachPanelOverEachOtherShowsAloneAndKeepsOrDropsTheOneBelow)
{
    // The flag alone is enough here because panels are opened by direct calls; no tap has to get
    // past the splash.
    contentReady = true;
    for (const DVPhonePanel under : kPanels) {
        for (const DVPhonePanel over : kPanels) {
            SCOPED_TRACE(testing::Message() << "panel " << int(over) << " over " << int(under));
            open(*root, under);
            ASSERT_TRUE(root->hasPanel(under));
            // The address is kept to tell a panel that survived from one that was dropped and made
            // anew.
            const ui::ViewController* below = &root->panel(under);
            // Read after the lower panel has opened, so that the difference below belongs to the
            // upper one alone. Tempo over Menu must add 1, NoteRepeat over Menu must add 0.
            const int released = releases();
            open(*root, over);
            DVPhonePanel shown{};
            ASSERT_TRUE(root->currentPanel(shown));
            EXPECT_EQ(shown, over);
            // The overlay view holds a single child. A panel left behind would sit under the new
            // one and show up here as a second subview.
            ASSERT_EQ(root->overlayView().subviews().size(), 1u);
            EXPECT_EQ(root->overlayView().subviews()[0].get(), &root->panel(over).view());
            EXPECT_FALSE(root->overlayView().isHidden());
            // The note-repeat settings sit over the pads the notes are held on; any other panel covers them.
            EXPECT_EQ(releases() - released, over == DVPhonePanel::NoteRepeat ? 0 : 1);
            // For a panel opened over itself there is no covered panel to keep or drop, so the
            // pair says nothing about lifetime.
            if (under != over) {
                const bool kept = root->hasPanel(under) && &root->panel(under) == below;
                EXPECT_EQ(kept, !dropsWhenHidden(under));
            }
            // Ends the pair with an empty overlay, so the next pair starts from the same place
            // even though kept panels stay in memory.
            root->hideCurrentOverlayViewController();
            EXPECT_EQ(root->currentlyPresentedOverlayViewController(), nullptr);
            EXPECT_TRUE(root->overlayView().isHidden());
            EXPECT_TRUE(root->overlayView().subviews().empty());
        }
    }
}

TEST_F(RootViewControllerTest, ScreenMovesFollowWhatIsOpen)
{
    contentReady = true;
    std::vector<std::int64_t> announced;
    auto& center = foundation::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(kDVPhoneScreenWillChange, [&](const foundation::Notification& n) {
        // A notification without a usable screen number is logged as -1, which the comparison with
        // {0} then rejects.
        announced.push_back(n.userInfo.get(kDVPhoneNewScreenKey).integerOr(-1));
    });
    // The menu announces screen 0 but the stored screen stays the performance screen under it.
    root->didOpenMenu();
    EXPECT_EQ(announced, std::vector<std::int64_t>{0});
    EXPECT_EQ(root->currentScreen(), DVScreenPerformance);
    root->hideCurrentOverlayViewController();

    // Any panel over the mixer returns to the performance screen at once.
    for (const DVPhonePanel p : kPanels) {
        SCOPED_TRACE(testing::Message() << "panel " << int(p));
        root->didOpenMixer();
        ASSERT_EQ(root->currentScreen(), DVScreenMixer);
        // The performance screen and the mixer share one scroll view. An offset above zero means
        // the mixer is scrolled in, and zero means the pads are back.
        EXPECT_GT(root->centerView().contentOffset().y, 0);
        open(*root, p);
        EXPECT_EQ(root->currentScreen(), DVScreenPerformance);
        // Checked before time moves on, because it describes the latest move and the panel is
        // already covering the change.
        EXPECT_FALSE(root->lastMoveAnimated());
        host.advance(1);
        EXPECT_EQ(root->centerView().contentOffset().y, 0);
        root->hideCurrentOverlayViewController();
    }

    // The mixer slides in unless the menu, the tempo panel or the velocity page is over the pads.
    struct Case
    {
        bool panelOpen;
        DVPhonePanel under;
        bool animated;
    };
    // With Tempo open the mixer must appear without a slide, while over NoteRepeat it slides. In
    // the first case panelOpen is false, so its panel value is just a filler.
    for (const Case c :
         {Case{false, DVPhonePanel::Menu, true}, Case{true, DVPhonePanel::Menu, false},
          Case{true, DVPhonePanel::Tempo, false}, Case{true, DVPhonePanel::Velocity, false},
          Case{true, DVPhonePanel::NoteRepeat, true}, Case{true, DVPhonePanel::SampleEdit, true},
          Case{true, DVPhonePanel::SoundBrowser, true}}) {
        SCOPED_TRACE(testing::Message() << "panel " << c.panelOpen << " " << int(c.under));
        if (c.panelOpen) open(*root, c.under);
        root->didOpenMixer();
        // Read before didCloseMixer, whose own move would replace the answer.
        EXPECT_EQ(root->lastMoveAnimated(), c.animated);
        EXPECT_EQ(root->currentlyPresentedOverlayViewController(), nullptr) << "the mixer closes the panel";
        root->didCloseMixer();
        host.advance(1);
        EXPECT_EQ(root->currentScreen(), DVScreenPerformance);
    }
    // The screen already stored is not entered again.
    announced.clear();
    root->moveToScreen(DVScreenPerformance, true);
    EXPECT_TRUE(announced.empty());
    center.removeObserver(token);
}

TEST_F(RootViewControllerTest, PatternEditOpensAnimatedOnlyFromTheNoteRepeatSettingsOrNoPanel)
{
    contentReady = true;
    struct Case
    {
        bool panelOpen;
        DVPhonePanel under;
        bool animated;
    };
    // The table differs from the mixer's: sample edit and the sound browser let the mixer slide
    // in, but pattern edit opens over them without animation.
    for (const Case c :
         {Case{false, DVPhonePanel::Menu, true}, Case{true, DVPhonePanel::NoteRepeat, true},
          Case{true, DVPhonePanel::Menu, false}, Case{true, DVPhonePanel::Tempo, false},
          Case{true, DVPhonePanel::Velocity, false}, Case{true, DVPhonePanel::SampleEdit, false},
          Case{true, DVPhonePanel::SoundBrowser, false}}) {
        SCOPED_TRACE(testing::Message() << "panel " << c.panelOpen << " " << int(c.under));
        if (c.panelOpen) open(*root, c.under);
        root->didOpenPatternEdit();
        // Reads what the root asked of its main view, recorded by the watched class, so the test
        // does not depend on how far an animation has got.
        EXPECT_TRUE(main->patternEditOpen);
        EXPECT_EQ(main->patternEditAnimated, c.animated);
        EXPECT_EQ(root->currentlyPresentedOverlayViewController(), nullptr);
        // Hiding a panel always closes an open pattern edit, without animation.
        root->hideCurrentOverlayViewController();
        EXPECT_FALSE(main->patternEditOpen);
        EXPECT_FALSE(main->patternEditAnimated);
    }
}

TEST_F(RootViewControllerTest, SoundBrowserShowsOnlyWhenAsked)
{
    contentReady = true;
    // Nobody has asked for the browser yet, so the signal must be ignored.
    foundation::NotificationCenter::defaultCenter().post(kDVSoundBrowserReadyToDisplay);
    EXPECT_EQ(root->currentlyPresentedOverlayViewController(), nullptr);
    open(*root, DVPhonePanel::SoundBrowser);
    EXPECT_NE(root->currentlyPresentedOverlayViewController(), nullptr);
    root->hideCurrentOverlayViewController();
    // The request was used up when the browser was shown. Without that rule a late signal would
    // bring back a browser the user has closed.
    foundation::NotificationCenter::defaultCenter().post(kDVSoundBrowserReadyToDisplay);
    EXPECT_EQ(root->currentlyPresentedOverlayViewController(), nullptr)
        << "a second ready signal shows nothing";
}

TEST_F(RootViewControllerTest, BottomToolbarTogglesOpenOneToolAtATime)
{
    finishRebuild();
    DVBottomToolbarIPhoneViewController& bar = root->bottomToolbar();
    struct Case
    {
        ui::Button* button;
        DVPhonePanel panel;
    };
    // The buttons are tapped one after another with no closing in between, so from the second case
    // on this also checks the change from one open tool to the next.
    for (const Case c : {Case{&bar.noteRepeatButton(), DVPhonePanel::NoteRepeat},
                         Case{&bar.velocityButton(), DVPhonePanel::Velocity},
                         Case{&bar.samplingButton(), DVPhonePanel::SampleEdit}}) {
        SCOPED_TRACE(c.button->accessibilityLabel);
        host.tap(*c.button);
        DVPhonePanel shown{};
        ASSERT_TRUE(root->currentPanel(shown));
        EXPECT_EQ(shown, c.panel);
        // Comparing addresses makes one check out of two: the tapped button is selected and the
        // other four are not.
        for (ui::Button* b : {&bar.noteRepeatButton(), &bar.velocityButton(), &bar.patternEditButton(),
                              &bar.samplingButton(), &bar.browseButton()})
            EXPECT_EQ(b->isSelected(), b == c.button) << b->accessibilityLabel;
    }
    // The sampling tool is still open from the last case, so this second tap on its button closes
    // it.
    host.tap(bar.samplingButton());
    EXPECT_EQ(root->currentlyPresentedOverlayViewController(), nullptr);
    EXPECT_FALSE(bar.samplingButton().isSelected());

    // The browser shows when it is ready, and its button is selected then. Its worker's notice may come
    // while the tap runs the main queue or only later (a later one changes nothing): the notice is posted
    // here too rather than looked for in between.
    host.tap(bar.browseButton());
    foundation::NotificationCenter::defaultCenter().post(kDVSoundBrowserReadyToDisplay);
    DVPhonePanel shown{};
    ASSERT_TRUE(root->currentPanel(shown));
    EXPECT_EQ(shown, DVPhonePanel::SoundBrowser);
    EXPECT_TRUE(bar.browseButton().isSelected());

    // Pattern edit is not an overlay: the browser closes under it.
    host.tap(bar.patternEditButton());
    EXPECT_TRUE(main->patternEditOpen);
    EXPECT_TRUE(bar.patternEditButton().isSelected());
    EXPECT_FALSE(bar.browseButton().isSelected());
    host.tap(bar.patternEditButton());
    EXPECT_FALSE(main->patternEditOpen);
}

TEST_F(RootViewControllerTest, NoteRepeatIsOffInAudioInputModeAndBackAfterAnUndo)
{
    finishRebuild();
    DVBottomToolbarIPhoneViewController& bar = root->bottomToolbar();
    // Group D is the one that can take audio input.
    const int group = 3;
    session.SetSelectedGroup(group);
    session.SetGroupMode(group, eGroupDataModeRecorder);
    ASSERT_EQ(session.GetGroupMode(group), eGroupDataModeRecorder);
    // The root is told of the change by hand, and the toolbar takes the group's mode from the
    // session. Velocity stays enabled, which shows that the mode turns off one tool and not the
    // whole bar.
    root->groupChanged(group);
    EXPECT_FALSE(bar.noteRepeatButton().isEnabled());
    EXPECT_TRUE(bar.velocityButton().isEnabled());
    // A tap on the disabled button must not get through to the panel.
    host.tap(bar.noteRepeatButton());
    EXPECT_EQ(root->currentlyPresentedOverlayViewController(), nullptr);
    // The undo restored the pads mode.
    session.SetGroupMode(group, eGroupDataModePads);
    // No groupChanged call this time: the undo notice by itself must make the toolbar read the
    // mode again.
    foundation::NotificationCenter::defaultCenter().post(sessionnote::kUndoPerformed);
    EXPECT_TRUE(bar.noteRepeatButton().isEnabled());
}

TEST_F(RootViewControllerTest, FirstSceneAddedAtTheEndOpensPatternEditOncePerInstallation)
{
    finishRebuild();
    auto& defaults = foundation::UserDefaults::standard();
    auto& center = foundation::NotificationCenter::defaultCenter();
    struct Case
    {
        bool covered;
        bool opens;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(testing::Message() << "covered " << c.covered);
        // Without the stored key the case starts like a fresh installation. Standard defaults
        // outlive the fixture, so a value from the previous case would stop the automatic opening.
        defaults.removeObjectForKey(DVBottomToolbarIPhoneViewController::kSceneAddedEndKey);
        // Clears the recorded request and the button selection, so a true value below can come
        // only from this case's notification.
        main->patternEditOpen = false;
        root->bottomToolbar().deselectAllButtons();
        ui::Ref<ui::View> cover = ui::make<ui::View>();
        if (c.covered) {
            cover->setFrame(root->rootView().bounds());
            // The cover spans the whole root and is added last, so it lies over the toolbar button
            // and a touch there lands on the cover.
            root->rootView().addSubview(cover);
        }
        center.post(sessionnote::kSceneAddedEnd);
        EXPECT_EQ(main->patternEditOpen, c.opens);
        EXPECT_TRUE(defaults.boolForKey(DVBottomToolbarIPhoneViewController::kSceneAddedEndKey))
            << "written even when the tap was refused";
        // Removed before the second post. The stored key is then the one thing left that can keep
        // pattern edit closed, which is what the next check is about.
        cover->removeFromSuperview();
        // Later scenes added at the end do nothing here.
        main->patternEditOpen = false;
        center.post(sessionnote::kSceneAddedEnd);
        EXPECT_FALSE(main->patternEditOpen);
    }
    // Leaves the shared defaults as a later test expects them, with the first-scene key absent.
    defaults.removeObjectForKey(DVBottomToolbarIPhoneViewController::kSceneAddedEndKey);
}

TEST_F(RootViewControllerTest, TopToolbarEndsRecordingForTheMenuAndTheMixer)
{
    finishRebuild();
    DVTopToolbarIPhoneViewController& bar = root->topToolbar();
    struct Case
    {
        ui::Button* button;
        bool menuShown;
        DVScreen screen;
    };
    for (const Case c :
         {Case{&bar.menuButton(), true, DVScreenPerformance}, Case{&bar.mixButton(), false, DVScreenMixer}}) {
        SCOPED_TRACE(c.button->accessibilityLabel);
        // Recording also starts the song, so both buttons light up.
        host.tap(bar.recordButton());
        ASSERT_TRUE(session.IsRecording());
        EXPECT_TRUE(bar.recordButton().isSelected());
        EXPECT_TRUE(bar.playButton().isSelected());
        // The same tap must end the recording and open its screen. The song itself plays on, which
        // is why the play button has to be tapped at the end of the case.
        host.tap(*c.button);
        EXPECT_FALSE(session.IsRecording());
        EXPECT_TRUE(c.button->isSelected());
        DVPhonePanel shown{};
        // currentPanel returns false when nothing is shown, and then shown is not looked at. That
        // is how the mixer case, which opens no panel, gives false.
        EXPECT_EQ(root->currentPanel(shown) && shown == DVPhonePanel::Menu, c.menuShown);
        EXPECT_EQ(root->currentScreen(), c.screen);
        host.tap(*c.button);
        // The mixer leaves with a slide, so a second passes before the screen is judged.
        host.advance(1);
        EXPECT_FALSE(c.button->isSelected());
        EXPECT_EQ(root->currentScreen(), DVScreenPerformance);
        EXPECT_EQ(root->currentlyPresentedOverlayViewController(), nullptr);
        host.tap(bar.playButton());
        EXPECT_FALSE(session.IsPlaying());
        EXPECT_FALSE(bar.playButton().isSelected());
        EXPECT_FALSE(bar.recordButton().isSelected());
    }
}

TEST_F(RootViewControllerTest, AudioInputRecordingWaitsForTheMicrophone)
{
    finishRebuild();
    DVTopToolbarIPhoneViewController& bar = root->topToolbar();
    // Group D is the one that can take audio input.
    session.SetSelectedGroup(3);
    session.SetGroupMode(3, eGroupDataModeRecorder);
    ASSERT_EQ(session.GetGroupMode(3), eGroupDataModeRecorder);
    // Refusal comes first on purpose: it leaves the recorder stopped, so the same tap in the
    // second case starts a recording instead of ending one.
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(testing::Message() << "granted " << granted);
        microphoneGranted = granted;
        host.tap(bar.recordButton());
        EXPECT_EQ(session.IsRecording(), granted);
        EXPECT_EQ(bar.recordButton().isSelected(), granted);
        EXPECT_EQ(bar.playButton().isSelected(), granted);
    }
    // Stopping the song while recording clears both buttons.
    host.tap(bar.playButton());
    EXPECT_FALSE(session.IsRecording());
    EXPECT_FALSE(bar.recordButton().isSelected());
    EXPECT_FALSE(bar.playButton().isSelected());
}

TEST_F(RootViewControllerTest, TopToolbarShowsTheTempoAndTheBadge)
{
    finishRebuild();
    DVTopToolbarIPhoneViewController& bar = root->topToolbar();
    struct Tempo
    {
        float bpm;
        const char* shown;
    };
    // 119.6 and 120.4 must both read 120. Cutting off the fraction would turn the first into 119,
    // and rounding up would turn the second into 121.
    for (const Tempo t : {Tempo{119.6f, "120"}, Tempo{120.4f, "120"}, Tempo{90.f, "90"}}) {
        session.SetBpm(t.bpm, false);
        bar.refreshBPMLabel();
        EXPECT_EQ(bar.bpmLabel().text(), t.shown);
    }
    for (const int count : {3, 0}) {
        newThings = count;
        // The notice carries no number, so the toolbar has to ask for it. The count is therefore
        // set before the post.
        foundation::NotificationCenter::defaultCenter().post(kDVNewContentChanged);
        EXPECT_EQ(bar.notificon().isHidden(), count == 0) << count;
    }
    // The tempo button opens the tempo panel and closes it again.
    host.tap(bar.bpmButton());
    DVPhonePanel shown{};
    ASSERT_TRUE(root->currentPanel(shown));
    EXPECT_EQ(shown, DVPhonePanel::Tempo);
    host.tap(bar.bpmButton());
    EXPECT_EQ(root->currentlyPresentedOverlayViewController(), nullptr);
}

// Opening or closing the tempo panel takes the step-mode hint away.
TEST_F(RootViewControllerTest, TheTempoButtonCancelsTheStepModeHint)
{
    finishRebuild();
    std::vector<std::string> cancelled;
    const auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        DVToolTipManager::kToolTipEventNotification, [&](const foundation::Notification& n) {
            const foundation::Value* cancel = n.userInfo.find(DVToolTipManager::kEventCancelKey);
            const foundation::Value* name = n.userInfo.find(DVToolTipManager::kEventNameKey);
            // Tooltip events of other kinds use the same notification. Only those with a true
            // cancel flag and a name are logged.
            if (cancel != nullptr && cancel->boolOr(false) && name != nullptr)
                cancelled.push_back(name->stringOr(""));
        });
    host.tap(root->topToolbar().bpmButton());
    // The first tap opens the panel and the second closes it, and each must send its own cancel,
    // hence two equal entries below.
    host.tap(root->topToolbar().bpmButton());
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(cancelled, (std::vector<std::string>{tooltipevent::kStepMode, tooltipevent::kStepMode}));
}

TEST_F(RootViewControllerTest, HostTransportStartsOrStopsOnlyWhatDiffers)
{
    finishRebuild();
    // Plays the part of a host app announcing its transport state. Waiting for idle lets work
    // queued by the observers finish before the checks.
    const auto report = [&](bool playing) {
        foundation::Dictionary info;
        info.set(BaseDispatcher::kInterAppPlayingKey, playing);
        foundation::NotificationCenter::defaultCenter().post(BaseDispatcher::kInterAppTransportChanged,
                                                             nullptr, {}, std::move(info));
        host.runUntilIdle();
    };
    struct Case
    {
        bool reported;
        bool playing;
        int toggles;
    };
    // The cases run in sequence from a stopped song, each starting where the last one ended.
    // Playing is reported twice and stopped twice: the first report of each pair toggles once, the
    // repeat toggles nothing.
    for (const Case c :
         {Case{true, true, 1}, Case{true, true, 0}, Case{false, false, 1}, Case{false, false, 0}}) {
        SCOPED_TRACE(testing::Message() << "reported " << c.reported);
        // Taken before the report so that toggles from earlier cases don't count.
        const int before = routingToggles;
        report(c.reported);
        EXPECT_EQ(session.IsPlaying(), c.playing);
        EXPECT_EQ(root->topToolbar().playButton().isSelected(), c.playing);
        EXPECT_EQ(routingToggles - before, c.toggles);
    }
}

TEST_F(RootViewControllerTest, SplashStaysAtLeastItsMinimumAndFillsNoFaster)
{
    struct Case
    {
        double rebuildSeconds;
        bool shownWhenDone;
    };
    // The two rebuilds lie on either side of the splash's minimum. After 1 second the splash must
    // outlast the rebuild; after 10 seconds it must go as soon as the rebuild ends.
    for (const Case c : {Case{1, true}, Case{10, false}}) {
        SCOPED_TRACE(testing::Message() << "rebuild " << c.rebuildSeconds << " s");
        // The second case uses the same root, whose content the first case marked ready.
        contentReady = false;
        foundation::NotificationCenter::defaultCenter().post(CoreDataManager::kInitStarted);
        ASSERT_TRUE(root->isSplashShown());
        foundation::Dictionary info;
        // Full progress is reported at once, so any limit on the bar comes from the splash's own
        // timing.
        info.set("progress", 1.0);
        foundation::NotificationCenter::defaultCenter().post(CoreDataManager::kInitProgress, nullptr, {},
                                                             std::move(info));
        host.advance(c.rebuildSeconds);
        // The bar may fill no faster than elapsed time over the minimum, with 0.02 allowed for the
        // frame step. The check bites in the 1 second case; after 10 seconds the bound is above 1.
        EXPECT_LE(root->splashProgress(), c.rebuildSeconds / RootViewController::kSplashMinimum + 0.02);
        contentReady = true;
        foundation::NotificationCenter::defaultCenter().post(CoreDataManager::kInitComplete);
        EXPECT_EQ(root->isSplashShown(), c.shownWhenDone);
        // In the 1 second case this brings the time since the start to a tenth of a second short
        // of the minimum, and the 0.2 below carries it a tenth past. The splash has to vanish
        // between the two.
        host.advance(RootViewController::kSplashMinimum - c.rebuildSeconds - 0.1);
        EXPECT_EQ(root->isSplashShown(), c.shownWhenDone);
        host.advance(0.2);
        EXPECT_FALSE(root->isSplashShown());
    }
}

TEST_F(RootViewControllerTest, PressureFollowsTheDevicesForceTouch)
{
    // The current profile is shared by the whole process, so a copy is kept and put back at the
    // end.
    const ui::DeviceProfile phone = ui::DeviceProfile::current();
    for (const bool force : {true, false}) {
        ui::DeviceProfile p = phone;
        p.forceTouch = force;
        ui::DeviceProfile::setCurrent(p);
        // Called by hand after the profile changes, in place of the system's callback for changed
        // traits.
        root->traitCollectionDidChange();
        EXPECT_EQ(session.Has3DTouch(), force);
    }
    ui::DeviceProfile::setCurrent(phone);
}

// A phone's frames (tests/support/PhoneFrames.h) and what else differs between the phones.
struct Frames
{
    // Selects the host's profile and the expected frames, and also names the test and its
    // pictures, so one string ties the four together.
    const char* device;
    // How far down the note-repeat settings sit inside their overlay frame; the other panels are
    // expected at 0.
    double noteRepeatOffset;
    const char* tempoLayoutSuffix; // the tempo picker's layout is its name and this
    const dvtest::PhoneFrames& frames() const { return dvtest::phoneFrames(device); }
};

// Googletest finds this by argument type and prints the device name in failures, where it would
// otherwise dump the struct's bytes.
void PrintTo(const Frames& f, std::ostream* os)
{
    *os << f.device;
}

class RootFramesTest : public RootViewControllerTest, public testing::WithParamInterface<Frames>
{
protected:
    // GetParam is static and set before the fixture is created, so it can already be used while
    // the base class is being built.
    RootFramesTest() : RootViewControllerTest(GetParam().device) {}
};

TEST_P(RootFramesTest, OverlayRectanglesAndPanelFrames)
{
    finishRebuild();
    const dvtest::PhoneFrames& f = GetParam().frames();
    // The rectangles are checked on their own first. If a panel frame below fails as well, this
    // tells a wrong rectangle from a panel that picked the wrong one.
    EXPECT_EQ(str(root->rectExcludingTopToolbar()), str(f.top));
    EXPECT_EQ(str(root->rectExcludingBottomToolbar()), str(f.bottom));
    EXPECT_EQ(str(root->rectExcludingBothToolbars()), str(f.both));
    EXPECT_EQ(str(root->rectExcludingBothToolbarsAndTimeline()), str(f.timeline));
    EXPECT_EQ(str(root->rectExcludingBothToolbarsAndHiddenTimeline()), str(f.hiddenTimeline));
    EXPECT_EQ(str(root->rectShortBottomOverlay()), str(f.shortBottom));
    struct Case
    {
        DVPhonePanel panel;
        ui::Rect frame;
    };
    // Which rectangle each panel must take. On iphone6, for example, note repeat fills shortBottom
    // and its view starts 3 points down inside it.
    for (const Case c :
         {Case{DVPhonePanel::Menu, f.both}, Case{DVPhonePanel::Tempo, f.top},
          Case{DVPhonePanel::NoteRepeat, f.shortBottom}, Case{DVPhonePanel::Velocity, f.hiddenTimeline},
          Case{DVPhonePanel::SampleEdit, f.bottom}, Case{DVPhonePanel::SoundBrowser, f.bottom}}) {
        SCOPED_TRACE(testing::Message() << "panel " << int(c.panel));
        open(*root, c.panel);
        EXPECT_EQ(str(root->overlayView().frame()), str(c.frame));
        const double offset = c.panel == DVPhonePanel::NoteRepeat ? GetParam().noteRepeatOffset : 0;
        EXPECT_EQ(root->panel(c.panel).view().frame().y(), offset);
        root->hideCurrentOverlayViewController();
    }
    // The velocity page over the pads, the toolbars around it.
    host.tap(root->bottomToolbar().velocityButton());
    // A plain fill for the picture; no expectation reads it.
    root->panel(DVPhonePanel::Velocity).view().setBackgroundColor(ui::Color::from255(60, 90, 140));
    host.runUntilIdle();
    ASSERT_TRUE(
        host.renderPNG(uiprobe::fixturePath(std::string("iphone-root-velocity-") + f.device + ".png")));
}

// While the content database is rebuilt the splash covers the screen: its image a square of the screen's
// longer side, centred, and its three lines, in the wide phones' fonts on the 375- and 414-point phones.
// The fonts are the layout's own, so the layout check and its fixture pages, which build the layout and lay
// nothing out, show them too.
TEST_P(RootFramesTest, TheSplashShowsASquareImageAndItsLines)
{
    // finishRebuild is not called in this test, so the splash shown since the constructor is still
    // up.
    ASSERT_TRUE(root->isSplashShown());
    host.runUntilIdle();
    // Gives the host a frame to lay the splash out before its image frame is read.
    host.frame();
    const ui::Rect b = root->view().bounds();
    // The expected image below is a square of the screen's height, which is the longer side only
    // in portrait.
    ASSERT_LT(b.width(), b.height());
    // The square is wider than the screen, so its left edge is negative: on a 375 by 667 screen x
    // is (375 - 667) / 2 = -146 and both sides are 667.
    EXPECT_EQ(root->splashImageView().frame(),
              (ui::Rect{(b.width() - b.height()) / 2, 0, b.height(), b.height()}));
    EXPECT_TRUE(root->splashImageView().image());
    // A second controller is built from the layout and never placed in the host. Its fonts can
    // come only from building the layout, not from a later layout pass.
    const ui::Ref<ui::ViewController> built = ui::layouts().instantiate(RootViewController::kLayoutName);
    built->setView(ui::make<ui::View>(b));
    ui::layouts().buildController(RootViewController::kLayoutName, *built);
    // The layout must produce this class; a cast to a reference throws if it does not.
    const auto& layoutOnly = dynamic_cast<const RootViewController&>(*built);
    // Among the phones this suite runs on, iphone4s is the only narrow one.
    const bool wide = std::string(GetParam().device) != "iphone4s";
    const double size = wide ? 16 : RootViewController::kSplashFontSize;
    for (const auto& [line, font] : {std::pair{1, "HelveticaNeue-Light"}, std::pair{2, "HelveticaNeue-Light"},
                                     std::pair{3, "HelveticaNeue-Medium"}}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(root->splashLine(line).text().empty());
        EXPECT_FALSE(root->splashLine(line).isHidden());
        EXPECT_EQ(root->splashLine(line).font(), ui::Font::named(font, size));
        EXPECT_EQ(layoutOnly.splashLine(line).font(), ui::Font::named(font, size)) << "the layout alone";
    }
    ASSERT_TRUE(host.renderPNG(
        uiprobe::fixturePath(std::string("iphone-root-splash-") + GetParam().device + ".png")));
}

// The mixer slides in over the pads and out again; on the 480-point phone it also grows 17 points, its tab
// bar along the screen's edge. The group buttons stay where they are, whole above the mixer, which lies
// whole below them down to the screen's edge. Everything is back after it leaves.
TEST_P(RootFramesTest, TheMixerShowsWholeUnderTheGroupButtons)
{
    finishRebuild();
    const bool shortPhone = std::string(GetParam().device) == "iphone4s";
    ui::View& buttons = root->mainViewController().groupButtonsPanelView().view();
    ui::View& mixer = root->mixerView().view();
    // The resting positions, taken before the mixer opens. They serve twice: to show what stays
    // put while it is open and that all of it is restored afterwards.
    const ui::Point centre = buttons.center();
    const ui::Rect mixerFrame = mixer.frame();
    root->didOpenMixer();
    host.advance(1);
    ASSERT_EQ(root->currentScreen(), DVScreenMixer);
    EXPECT_EQ(buttons.center(), centre);
    // The top edge keeps its place within the parent view, so the extra 17 points on the short
    // phone are added at the bottom.
    EXPECT_EQ(mixer.frame().minY(), mixerFrame.minY());
    EXPECT_EQ(mixer.frame().height(), mixerFrame.height() + (shortPhone ? 17 : 0));
    const ui::Rect screen = root->rootView().bounds();
    // Both views are converted to the root's coordinates. Their own frames are relative to their
    // parents and could not be compared with each other or with the screen.
    const ui::Rect shownButtons = buttons.convert(buttons.bounds(), &root->rootView());
    const ui::Rect shownMixer = mixer.convert(mixer.bounds(), &root->rootView());
    // The upper limit for the buttons: they may not slide under the top toolbar.
    EXPECT_GE(shownButtons.minY(), DVTopToolbarIPhoneViewController::height(ui::DeviceProfile::current()));
    EXPECT_LE(shownButtons.maxY(), shownMixer.minY()) << "the buttons' bar lies over the strips' sends";
    EXPECT_EQ(shownMixer.maxY(), screen.maxY()) << "the tab bar lies along the screen's edge";
    ASSERT_TRUE(
        host.renderPNG(uiprobe::fixturePath(std::string("iphone-root-mixer-") + GetParam().device + ".png")));
    root->didCloseMixer();
    host.advance(1);
    // Repeated after closing, because the growth on the short phone must be undone or it would add
    // up with each visit.
    EXPECT_EQ(buttons.center(), centre);
    EXPECT_EQ(mixer.frame(), mixerFrame);
}

// The profile the root was built for answers its size questions, whichever device is current later (the
// layout check builds every device's layouts in one process): another device made current changes none of
// its rectangles, nor the tempo picker it makes.
TEST_P(RootFramesTest, SizesFollowTheProfileTheRootWasBuiltFor)
{
    finishRebuild();
    const dvtest::PhoneFrames& f = GetParam().frames();
    // The profile the host set for this phone, kept so that it can be put back.
    const ui::DeviceProfile built = ui::DeviceProfile::current();
    // Includes a tablet and both smaller and larger phones, so a rectangle computed from the
    // current device would come out wrong for at least one of them.
    for (const char* other : {"ipad", "iphone4s", "iphone5", "iphone6plus"}) {
        SCOPED_TRACE(other);
        ui::DeviceProfile::setCurrent(ui::DeviceProfile::named(other));
        EXPECT_EQ(str(root->rectExcludingBothToolbarsAndHiddenTimeline()), str(f.hiddenTimeline));
        EXPECT_EQ(str(root->rectShortBottomOverlay()), str(f.shortBottom));
    }
    // The picker must not exist yet. It is made on the first request, and one made earlier would
    // not show which profile decides at that moment.
    EXPECT_FALSE(root->hasPanel(DVPhonePanel::Tempo));
    // The loop leaves iphone6plus current. The iphone4s run tells the most here, since its
    // expected suffix differs from that of the current device.
    EXPECT_EQ(root->panel(DVPhonePanel::Tempo).layoutName(),
              std::string(DVTempoViewController::kLayoutName) + GetParam().tempoLayoutSuffix);
    ui::DeviceProfile::setCurrent(built);
}

// The device becomes part of the test's name, so the strings have to stay distinct and free of
// characters googletest rejects, such as spaces and dashes.
INSTANTIATE_TEST_SUITE_P(Phones, RootFramesTest,
                         testing::Values(Frames{"iphone4s", 0, ""}, Frames{"iphone6", 3, "6"},
                                         Frames{"iphone6plus", 3, "6"}),
                         [](const testing::TestParamInfo<Frames>& i) { return std::string(i.param.device); });

} // namespace RootViewControllerTesttest
