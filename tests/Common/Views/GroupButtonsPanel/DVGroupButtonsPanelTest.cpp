// The group buttons panel against the application's session on the headless host, under a test owner:
// switching (asked, refused, the look-ahead filled first), the long press of the mode selector, the flash
// tick of the other groups, stop, the step-mode bar selector following the pattern, and fixture pages of
// its faces.
#include "Common/Views/GroupButtonsPanel/DVGroupButtonsPanelViewController.h"

#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/Common/Views/GroupButtonsPanel/PanelSession.h"
#include "tests/support/FixturePage.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ui;

namespace {

// The owner: switches the session's group when it agrees, and logs every call in order.
struct Owner : DVGroupButtonsPanelDelegate
{
    SessionMgr* session = nullptr;
    bool agree = true;
    std::vector<std::string> log;
    // One sample per ask, so a test can tell what the sequencer's look-ahead held at the moment
    // the panel asked; it stays empty when the panel never asks.
    std::vector<float> lookAheadAtAsk;
    // The look-ahead is read before the selection changes, so the sample shows what the panel left
    // there and not an effect of the switch. A refusal leaves the session untouched.
    bool groupViewTryToCallGroup(DVGroupButtonsPanelViewController&, int group, int previous) override
    {
        log.push_back("try " + std::to_string(group) + " " + std::to_string(previous));
        lookAheadAtAsk.push_back(session->GetSequencer()->m_fLookAhead);
        if (agree) session->SetSelectedGroup(group);
        return agree;
    }
    void groupDidPress(int group, int previous) override
    {
        log.push_back("press " + std::to_string(group) + " " + std::to_string(previous));
    }
    void groupStartModeSelectAnimation(int group) override
    {
        log.push_back("start " + std::to_string(group));
    }
    void groupStopModeSelectAnimation() override { log.push_back("stop"); }
};

using Log = std::vector<std::string>;
// A marker planted in the look-ahead before a tap. If the owner still reads exactly this value
// when asked, nothing has written to it since.
constexpr float kUnfilled = 0.0123f;

// start() and stop() form a pair that a test may repeat to change device: SetUp has already
// started the tablet, so such a test calls stop() first, and TearDown stops whatever was started
// last.
struct Panel : testing::Test
{
    std::unique_ptr<foundation::UserDefaults> defaults;
    std::unique_ptr<test::HeadlessHost> host;
    Ref<ViewController> screen;
    Ref<DVGroupButtonsPanelViewController> panel;
    SessionMgr* session = nullptr;
    Owner owner;
    std::vector<std::string> posted;

    void SetUp() override { start("ipad"); }
    void start(const std::string& profile)
    {
        host = std::make_unique<test::HeadlessHost>(DeviceProfile::named(profile));
        session = &paneltest::startSession(defaults, "group-panel");
        owner.session = session;
        screen = make<ViewController>();
        host->setRoot(screen);
        panel = make<DVGroupButtonsPanelViewController>();
        panel->setDelegate(&owner);
        screen->addChild(panel);
        const Size size = host->profile().screen;
        // Docks the panel along the bottom edge at full screen width, keeping the height it gave
        // itself: a panel 100 high on a screen 1024 high would start at y 924.
        panel->view().setFrame(
            {0, size.height - panel->view().frame().height(), size.width, panel->view().frame().height()});
        screen->view().addSubview(panel->viewRef());
        panel->autoRefresh();
        auto& centre = foundation::NotificationCenter::defaultCenter();
        // Both observers are registered under the fixture's address, which lets stop() drop them
        // with one call. They capture the fixture, so they must not outlive it.
        for (const char* name :
             {groupbuttonsnote::kPatternEditClose, groupbuttonsnote::kPatternStepModeSwitch})
            centre.addObserver(
                name, [this](const foundation::Notification& n) { posted.push_back(n.name); }, this);
        host->runUntilIdle();
    }
    // Observers go first, so nothing posted during the shutdown reaches the log. The panel is
    // stopped while its host and session still exist, and the session ends last, after the panel
    // built on it is let go. A second call without a start() between would go through the emptied
    // panel reference.
    void stop()
    {
        foundation::NotificationCenter::defaultCenter().removeObserver(this);
        panel->stop();
        host.reset();
        panel.reset();
        screen.reset();
        paneltest::stopSession();
    }
    void TearDown() override { stop(); }

    DVGroupButton& button(int group) { return *panel->buttonAtIndex(group); }
    // The tests pass the pad number for a pads group, and 16 for a group in keys mode.
    MidiChannel& channel(int group, int index)
    {
        return *ProjectInfo::get().getGroup(group)->getMidiChannel(index);
    }
    // Pad numbers map to notes from 36 up, so pad 1 sounds note 37. release() has to use the same
    // sum, or the note-off would name a different note.
    void hit(int group, int pad) { channel(group, pad).setNoteOn(true, 1, 36 + pad, 100, false); }
    void release(int group, int pad) { channel(group, pad).setNoteOn(false, 1, 36 + pad, 0, false); }
    bool lit(int group) { return button(group).flashState() == 1; }
    // Advances the host by one timer interval, so the flash can be followed step by step. The
    // panel must have been started for this to have an effect.
    void tick() { host->advance(DVGroupButtonsPanelViewController::kTimerInterval); }
};

} // namespace

TEST_F(Panel, ATouchAsksTheOwnerOnlyForAnotherGroupAndAlwaysReportsThePress)
{
    struct Case
    {
        const char* name;
        int tapped;
        bool agree;
        Log log;
        int selected;
    };
    const Case cases[] = {
        {"the selected group", 0, true, {"press 0 0"}, 0},
        {"a refused switch keeps the old selection", 2, false, {"try 2 0", "press 2 0"}, 0},
        {"an agreed switch", 1, true, {"try 1 0", "press 1 0"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Session and panel are both put back to group A, since a case may leave another group
        // selected. The logs are cleared only afterwards, so the reset cannot show up in them.
        session->SetSelectedGroup(0);
        panel->activateButtonAtIndex(0);
        owner.log.clear();
        owner.lookAheadAtAsk.clear();
        owner.agree = c.agree;
        session->GetSequencer()->m_fLookAhead = kUnfilled;
        host->tap(button(c.tapped));
        EXPECT_EQ(owner.log, c.log);
        EXPECT_EQ(panel->activeGroupIndex(), c.selected);
        for (int g = 0; g < 4; ++g) EXPECT_EQ(button(g).groupButtonSelected(), g == c.selected) << g;
        // For the selected group there is no sample and the loop does nothing; the log comparison
        // above is what proves whether the panel asked.
        for (float seen : owner.lookAheadAtAsk)
            EXPECT_NE(seen, kUnfilled) << "the look-ahead is filled first";
    }
}

TEST_F(Panel, ALongPressPressesThenStartsTheModeSelectorAndLiftingStopsIt)
{
    struct Case
    {
        const char* name;
        int group;
        Log log;
    };
    const Case cases[] = {
        {"another group", 2, {"try 2 0", "press 2 0", "start 2", "stop"}},
        {"the selected group", 0, {"press 0 0", "start 0", "stop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session->SetSelectedGroup(0);
        panel->activateButtonAtIndex(0);
        owner.log.clear();
        // A hold of 0.3 s is well past the 0.1 s minimum checked below, so the gesture begins
        // before the finger lifts. The expected logs hold a single press: the hold must not report
        // it a second time.
        host->longPress(button(c.group), 0.3);
        host->runUntilIdle();
        EXPECT_EQ(owner.log, c.log);
    }
    EXPECT_DOUBLE_EQ(panel->longPressGesture(1)->minimumPressDuration, 0.1);
}

TEST_F(Panel, TheTickFlashesAnotherPadsGroupOnEveryHit)
{
    panel->start();
    // Group B (pads) sounds while A stays selected. Each step: what happens before the tick, and whether
    // B's button is lit after it.
    struct Step
    {
        const char* what;
        // A plain function pointer, which only lambdas without captures convert to; that is why
        // the fixture is passed in as an argument.
        void (*before)(Panel&);
        bool lit;
    };
    const auto none = [](Panel&) {};
    // The expectations fit a comparison of the sounding pads, without freshly hit ones, against
    // the last stored set. Pad 0 is hit: tick one sees nothing, tick two stores {0}, tick three
    // matches and lights. Hitting it again empties the set for one tick but leaves {0} stored, so
    // the light returns at once. With {0, 1} stored, a new hit on pad 1 leaves {0}, which differs
    // and is stored; the next tick stores {0, 1} again, and the third matches.
    const Step steps[] = {
        {"a hit: the first tick leaves the new note out", [](Panel& p) { p.hit(1, 0); }, false},
        {"the set is stored", none, false},
        {"the same set again lights", none, true},
        {"it stays lit while the pad sounds", none, true},
        {"a new hit on the pad sounding alone darkens one tick", [](Panel& p) { p.hit(1, 0); }, false},
        {"lit again", none, true},
        {"a second pad joins: left out, the first pad alone still matches", [](Panel& p) { p.hit(1, 1); },
         true},
        {"the larger set is stored", none, false},
        {"lit with both", none, true},
        {"a new hit while the other pad sounds darkens two ticks", [](Panel& p) { p.hit(1, 1); }, false},
        {"second dark tick", none, false},
        {"lit once more", none, true},
        {"silence darkens",
         [](Panel& p) {
             // Each pad was hit twice in the steps above, so each is released twice.
             p.release(1, 0);
             p.release(1, 0);
             p.release(1, 1);
             p.release(1, 1);
         },
         false},
    };
    // The steps share one running panel and build on the notes and stored set left by those
    // before, so their order matters.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.before(*this);
        tick();
        EXPECT_EQ(lit(1), s.lit);
    }
}

TEST_F(Panel, MutedAndSelectedGroupsNeverFlashAndTheSelectedGroupsFlagIsLeftToItsPage)
{
    panel->start();
    session->SetGroupMute(2, true);
    for (int i = 0; i < 4; ++i) {
        hit(0, 3);
        hit(2, 3);
        tick();
        EXPECT_FALSE(lit(0));
        EXPECT_FALSE(lit(2));
    }
    EXPECT_EQ(button(2).groupButtonState(), DVGroupButton::kGroupMuted);
    // Still set after the tick that followed the last hit, so the panel's tick has not used it up.
    EXPECT_TRUE(channel(0, 3).getShouldNoteBeFlashed())
        << "only the pads page reads the selected group's flag";
}

TEST_F(Panel, AKeysGroupLightsWhileTheSameNotesSoundAndStopDarkensEveryButton)
{
    session->SetGroupMode(3, eGroupDataModeKeys);
    panel->autoRefresh();
    panel->start();
    channel(3, 16).setNoteOn(true, 1, 60, 100, false);
    // Pad 5 with its own note, 36 + 5 = 41, started together with the key so both groups are
    // measured over the same ticks. The key is stored on tick one and matches on tick two; the pad
    // needs one tick more.
    channel(1, 5).setNoteOn(true, 1, 41, 100, false);
    std::vector<bool> keys, pads;
    for (int i = 0; i < 3; ++i) {
        tick();
        keys.push_back(lit(3));
        pads.push_back(lit(1));
    }
    EXPECT_EQ(keys, (std::vector<bool>{false, true, true})) << "keys have no first-tick flag";
    EXPECT_EQ(pads, (std::vector<bool>{false, false, true}));
    // No note has been released, so the buttons go dark because of the stop and not because of
    // silence.
    panel->stop();
    EXPECT_FALSE(lit(1));
    EXPECT_FALSE(lit(3));
    EXPECT_FALSE(panel->isStarted());
}

TEST_F(Panel, AShorterPatternMovesTheBarSelectorWithoutClosingTheMenu)
{
    // The session counts bars from 0 and the selector from 1, so focus bar 3 shows as bar 4.
    session->SetStepEditFocusBar(3);
    panel->updateStepModeBarSelector();
    ASSERT_EQ(panel->stepModeBarSelector()->currentBar(), 4);
    // Forgets anything posted during the setup, so the empty check below speaks only for the
    // change of length.
    posted.clear();
    // No refresh is requested after this: the selector has to follow by itself. Bar 4 no longer
    // exists in a pattern of two bars, so the focus falls back to the last one, index 1, shown as
    // bar 2.
    session->SetPatternLength(SelectedPattern(0, 0), 2);
    EXPECT_EQ(panel->stepModeBarSelector()->currentBar(), 2);
    EXPECT_EQ(panel->stepModeBarSelector()->totalBars(), 2);
    EXPECT_EQ(session->GetStepEditFocusBar(), 1);
    EXPECT_TRUE(posted.empty());
    // An arrow does close it.
    panel->stepModeBarSelector()->decreasePressed();
    EXPECT_EQ(session->GetStepEditFocusBar(), 0);
    EXPECT_EQ(posted, (std::vector<std::string>{groupbuttonsnote::kPatternEditClose}));
}

TEST_F(Panel, StepModeReplacesTheButtonsAndDoneLeavesIt)
{
    DVPatternEditState::shared().setStepMode(true);
    EXPECT_FALSE(panel->stepModeView()->isHidden());
    EXPECT_TRUE(button(0).isHidden());
    // The order is part of the expectation: the switch is announced before the menu is closed.
    host->tap("Step Mode Switch");
    EXPECT_EQ(posted, (std::vector<std::string>{groupbuttonsnote::kPatternStepModeSwitch,
                                                groupbuttonsnote::kPatternEditClose}));
    host->tap("Done");
    // Done must end the shared mode itself, not merely hide the panel's step view.
    EXPECT_FALSE(DVPatternEditState::shared().stepMode());
    EXPECT_TRUE(panel->stepModeView()->isHidden());
    EXPECT_FALSE(button(0).isHidden());
}

TEST_F(Panel, ThePhonesEditOverlayNamesWhatAPressDoesAndStopEndsTheModes)
{
    struct Case
    {
        const char* name;
        bool keys, erase;
        const char* text;
    };
    const Case cases[] = {
        {"pads, erase", false, true, "Press Pad to Erase Sequence"},
        {"pads, mute", false, false, "Press Pad to Mute Sequence"},
        {"keys", true, true, "Press Key to Erase Sequence"},
    };
    stop();
    start("iphone5");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session->SetGroupMode(0, c.keys ? eGroupDataModeKeys : eGroupDataModePads);
        // Turns on just one of the two modes, while the checks after Stop expect both to be off in
        // every case.
        c.erase ? DVPatternEditState::shared().setEraseMode(true)
                : DVPatternEditState::shared().setMuteMode(true);
        EXPECT_FALSE(panel->overlayView()->isHidden());
        EXPECT_TRUE(button(0).isHidden());
        EXPECT_EQ(panel->overlayText()->text(), c.text);
        host->tap("Stop");
        EXPECT_FALSE(DVPatternEditState::shared().eraseMode());
        EXPECT_FALSE(DVPatternEditState::shared().muteMode());
        EXPECT_TRUE(panel->overlayView()->isHidden());
        EXPECT_FALSE(button(0).isHidden());
    }
    stop();
    start("ipad");
    DVPatternEditState::shared().setEraseMode(true);
    EXPECT_TRUE(panel->overlayView()->isHidden()) << "the tablet has no overlay";
}

namespace {

// The panel's four faces on a profile, written as one fixture page.
void writeFaces(Panel& t, const std::string& profile)
{
    std::vector<uiprobe::PageCell> cells;
    // Lets pending work finish before rendering, so a picture shows a settled face.
    const auto shot = [&](const char* label) {
        t.host->runUntilIdle();
        cells.push_back({label, t.host->render(t.panel->view())});
    };
    shot("normal, A selected");
    t.panel->start();
    t.hit(1, 0);
    t.session->SetGroupMode(2, eGroupDataModeKeys);
    t.panel->autoRefresh();
    t.channel(2, 16).setNoteOn(true, 1, 60, 100, false);
    // Three ticks are what a pads group needs to light after a hit; the keys group lights on the
    // second and stays lit, so both are caught flashing in one picture.
    for (int i = 0; i < 3; ++i) t.tick();
    shot("B and C flashing");
    // B is muted while its pad still sounds and D while silent, so the picture shows both kinds.
    // The faces build on each other and have to be taken in this order.
    t.session->SetGroupMute(1, true);
    t.session->SetGroupMute(3, true);
    t.tick();
    shot("B and D muted");
    DVPatternEditState::shared().setStepMode(true);
    // The panel is the only child of this screen, so the pad selection is posted by hand, with pad
    // 0 as a 64-bit integer.
    foundation::NotificationCenter::defaultCenter().post(padsnote::kPatternStepModePadSelected, nullptr,
                                                         foundation::Value(std::int64_t{0}));
    shot("step mode");
    EXPECT_FALSE(uiprobe::writeFixturePage("group-buttons-panel-" + profile + ".png",
                                           "Group buttons panel, " + profile, cells, 1)
                     .empty());
}

} // namespace

TEST_F(Panel, FixturePagesOfTheFaces)
{
    for (const char* profile : {"ipad", "iphone4s"}) {
        SCOPED_TRACE(profile);
        stop();
        start(profile);
        writeFaces(*this, profile);
        // The buttons must stay within the panel's width on the narrow phone as well as on the
        // tablet.
        for (int g = 0; g < 4; ++g) {
            const Rect f = button(g).frame();
            EXPECT_GE(f.x(), 0);
            EXPECT_LE(f.x() + f.width(), panel->view().bounds().width());
        }
    }
}
