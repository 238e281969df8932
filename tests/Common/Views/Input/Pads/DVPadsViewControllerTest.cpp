/*
 * Drives the pads page on a headless host with simulated fingers and checks what comes out:
 * notifications, channel and undo state, frames, alpha values and rendered pictures. A touch goes
 * through the host to the page, which acts on the session and the channels at once, while sound
 * and redrawing need time to pass. Time moves in two ways: pump() renders audio, ticks the session
 * and advances the host, whereas advancing the host alone moves gestures, timers and animations
 * without rendering. The session, the edit state and the notification center are shared by the
 * whole process, so the fixture resets them around each run and has to build and tear down in a
 * fixed order.
 */
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/MixMusicTime.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Services/Analytics/Analytics.h"
#include "Common/Services/Analytics/AnalyticsSink.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/Input/Pads/DVNoteRepeatWidgetHelper.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiConstants.h"
#include "tests/support/OneSceneSession.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the page told the rest of the program, in order: the notification and its pad (-1 for none).
struct Posted
{
    std::string name;
    int pad = -1;
    // Memberwise equality lets a test compare whole vectors of notifications, order included, and
    // lets std::count look for one exact pair of name and pad.
    bool operator==(const Posted&) const = default;
};

// The test framework prints mismatching values through this operator; it sits in the namespace of
// Posted so that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const Posted& p)
{
    return os << p.name << "(" << p.pad << ")";
}

// The pads page of group A on the headless host over the application's session and the offline renderer:
// pads 0 to 11 loaded, 12 to 15 empty; pattern 0 of one bar selected in the one scene.
struct PadsPage : testing::Test
{
    std::unique_ptr<foundation::UserDefaults> defaults;
    std::unique_ptr<ui::test::HeadlessHost> host;
    std::shared_ptr<ui::ViewController> screen;
    std::shared_ptr<DVPadsViewController> page;
    // Built on the session's m_audioControl, so it is created after the session and released
    // before it.
    std::unique_ptr<OfflineRenderer> renderer;
    // One render cycle of 441 frames, which is 10 ms at 44100 frames per second and matches the
    // 0.01 s that pump() advances the host.
    std::vector<tStereo16bit> out = std::vector<tStereo16bit>(441);
    // Not owned here: start() takes the address of the shared session and stop() destroys it
    // through destroySessionMgr(), so the pointer is good only between the two.
    SessionMgr* session = nullptr;
    // Filled by the observer in start(). Neither start() nor stop() empties it, so a test clears
    // it before checking a later phase.
    std::vector<Posted> posted;

    void SetUp() override { start("ipad"); }
    // Takes the device profile as an argument so that a test can call stop() and start() again to
    // repeat its checks on another screen.
    void start(const std::string& profile)
    {
        dvtest::resetLiveSetup(defaults, "pads-page");
        // The edit state outlives a single test; an erase, mute or step mode left on would change
        // what a touch does.
        DVPatternEditState::shared().reset();
        session = &dvtest::createSessionWithOneScene();
        session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), 1);
        GroupInfo* info = ProjectInfo::get().getGroup(0);
        info->setChannelGroupMode(eGroupDataModePads);
        // Marking the channels as loaded is enough for the page to treat them as playable; pads 12
        // to 15 keep the state the new session gave them.
        for (int pad = 0; pad < 12; ++pad) channel(pad).setLoadState(MidiChannel::kLoaded);
        renderer = std::make_unique<OfflineRenderer>(session->m_audioControl);

        host = std::make_unique<ui::test::HeadlessHost>(ui::DeviceProfile::named(profile));
        screen = std::make_shared<ui::ViewController>();
        host->setRoot(screen);
        page = std::make_shared<DVPadsViewController>();
        page->setGroupIndex(0);
        screen->addChild(page);
        const ui::Size size = host->profile().screen;
        // The page is a square as wide as the shorter screen edge, resting on the bottom. A screen
        // of 300 by 500 would give a side of 300 and a top at y 200.
        const double side = std::min(size.width, size.height);
        page->view().setFrame({0, size.height - side, side, side});
        screen->view().addSubview(page->viewRef());
        page->activateView();
        // Work queued by the activation is finished before the observer below is added, so what
        // setup posts does not end up in the recorded list.
        host->runUntilIdle();
        foundation::NotificationCenter::defaultCenter().addObserver(
            "",
            [this](const foundation::Notification& note) {
                // A search for the prefix limited to position 0, so this is a "starts with" test;
                // notifications with other names are dropped.
                if (note.name.rfind("DV", 0) != 0) return;
                const foundation::Value& pad = note.userInfo.get("padIndex");
                // A notification without an integer pad index is stored with -1, the value the
                // expected lists use for it.
                posted.push_back({note.name, static_cast<int>(pad.integerOr(-1))});
            },
            this);
    }
    void stop()
    {
        // The observer goes first because its callback captures this fixture and the teardown
        // below may still post.
        foundation::NotificationCenter::defaultCenter().removeObserver(this);
        page->deactivateView();
        host.reset();
        page.reset();
        screen.reset();
        // The renderer works on the session's audio control, so it has to be gone before
        // destroySessionMgr() runs at the end.
        renderer.reset();
        DVPatternEditState::shared().reset();
        destroySessionMgr();
    }
    // A test that restarts the fixture leaves its last start() open, and that one is closed here.
    void TearDown() override { stop(); }

    MidiChannel& channel(int pad) { return *ProjectInfo::get().getGroup(0)->getMidiChannel(pad); }
    // The pad must be 0 to 15: outside that range padButtonForIndex() returns null, which is
    // dereferenced here without a check.
    ui::Point at(int pad) { return host->center(*page->padButtonForIndex(pad)); }
    // The engine as the application runs it: 10 ms of sound, the session's tick, the main run loop.
    void pump(double seconds)
    {
        // Adding 0.5 rounds to the nearest cycle instead of cutting off. For example 0.29 * 100 is
        // slightly below 29 in floating point and would otherwise lose a cycle.
        for (int i = 0; i < static_cast<int>(seconds * 100 + 0.5); ++i) {
            // Sound is rendered before the session ticks and the host advances, so both see the
            // note state this cycle produced.
            renderer->renderCycle(out.data(), 441);
            session->RunLoop();
            host->advance(0.01);
        }
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> list;
        for (const Posted& p : posted) list.push_back(p.name);
        return list;
    }
    int count(const std::string& name, int pad)
    {
        // Name and pad both have to match, so passing -1 counts the notifications that carried no
        // pad.
        return static_cast<int>(std::count(posted.begin(), posted.end(), Posted{name, pad}));
    }
    // The newest step has the index count minus one, so at least one undo step must exist.
    std::string lastUndo() { return session->GetUndoText(session->GetUndoCount() - 1); }
    // Writes straight into the selected pattern, past the page, so neither a touch nor a
    // notification is involved. The grid test below puts step 6 at 6 * 240 ticks, so tick 960 is
    // step 4 and the length of 120 is half a step.
    void addNote(int pad, int tick)
    {
        PatternEvent e(true);
        e.m_nChannel = pad;
        e.m_nNote = channel(pad).getNote();
        e.m_nVelocity = 100;
        e.m_nLengthTicks = 120;
        session->GetProjectData().AddEventToPattern(SelectedPattern(0, 0), tick, e);
    }
    // Tests give pressure as a fraction from 0 to 1; the host expects it on the scale of
    // ui::kMaximumPossibleForce.
    double force(double p) { return p * ui::kMaximumPossibleForce; }
};

} // namespace

// A muted pad is pressed and released like a loaded one but stays silent and dark. An empty pad
// posts its own press notification and no unpress at all.
TEST_F(PadsPage, APressAndReleaseSendTheNotesAndNotificationsOfThePadsState)
{
    // A release also takes down the note-repeat widget of the pad.
    const std::string kWidgetShown(kDVShowNoteRepeatWidgetNotification);
    struct Case
    {
        const char* name;
        int pad;
        bool muted;
        std::vector<Posted> pressed, released;
        // Whether the channel is expected to hold a note while the finger is down; the pad's light
        // has to agree with it.
        bool sounds;
    };
    const std::vector<Case> cases = {
        {"loaded",
         5,
         false,
         {{padsnote::kCurrentNoteWillChange, -1},
          {padsnote::kCurrentNoteDidChange, 5},
          {padsnote::kNoteDidPress, 5}},
         {{kWidgetShown, -1}, {padsnote::kNoteDidUnpress, 5}},
         true},
        {"empty",
         13,
         false,
         {{padsnote::kCurrentNoteWillChange, -1},
          {padsnote::kCurrentNoteDidChange, 13},
          {padsnote::kEmptyNoteDidPress, 13}},
         {{kWidgetShown, -1}},
         false},
        {"muted",
         7,
         true,
         {{padsnote::kCurrentNoteWillChange, -1},
          {padsnote::kCurrentNoteDidChange, 7},
          {padsnote::kNoteDidPress, 7}},
         {{kWidgetShown, -1}, {padsnote::kNoteDidUnpress, 7}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        channel(c.pad).setMute(c.muted);
        // Lets the page take in the new mute state before the list is cleared, so that nothing
        // from this preparation counts as part of the press.
        pump(0.05);
        posted.clear();
        const int finger = host->touchDown(at(c.pad));
        // Compared before any time passes, so these notifications, the selection and the current
        // channel must all be in place when the touch returns.
        EXPECT_EQ(posted, c.pressed);
        EXPECT_EQ(page->currentSelectedPadIndex(), static_cast<unsigned>(c.pad));
        EXPECT_EQ(ProjectInfo::get().getGroup(0)->getCurrentChannel(), c.pad);
        pump(0.1);
        EXPECT_EQ(channel(c.pad).getNoteOn(), c.sounds);
        if (c.sounds) {
            // Pressure is not enabled in this test, and the press then gets velocity 63;
            // WithoutPressureAHardPressOnlyPlays finds the same value for a force of 0.3.
            EXPECT_EQ(channel(c.pad).getLastVelocity(), 63);
        }
        EXPECT_EQ(page->isPadLit(c.pad), c.sounds);
        posted.clear();
        host->up(finger);
        pump(0.1);
        // Compared after the pump, so a stray notification posted by a later tick would fail the
        // test as well.
        EXPECT_EQ(posted, c.released);
        EXPECT_FALSE(channel(c.pad).getNoteOn());
        EXPECT_FALSE(page->isPadLit(c.pad));
    }
}

TEST_F(PadsPage, EraseModeErasesThePadsNotesWhileHeldAndRecordsOneUndoStep)
{
    addNote(5, 960);
    // A second pad's note at the same tick shows that erasing is limited to the channel of the
    // held pad and does not clear everything the playhead passes.
    addNote(6, 960);
    session->StartPlaying();
    DVPatternEditState::shared().setEraseMode(true);
    const std::size_t undoBefore = session->GetUndoCount();
    const int finger = host->touchDown(at(5));
    // The function is fixed at touch down and stays with the pad until the finger lifts, when it
    // goes back to kNothing.
    EXPECT_EQ(page->lastEventFct(5), DVPadsViewController::kErase);
    pump(2.2); // the whole bar passes under the held pad
    host->up(finger);
    pump(0.05);
    session->StopPlaying();
    std::vector<PatternEvent> left;
    session->GetProjectData().GetPatternEvents(SelectedPattern(0, 0), left);
    // An assertion rather than an expectation, because the next line reads the first element.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].m_nChannel, 6);
    // The erase ran over many ticks while the pad was held, yet it adds a single undo step.
    EXPECT_EQ(session->GetUndoCount(), undoBefore + 1);
    EXPECT_EQ(lastUndo(), "Erase Events (Group A)");
    EXPECT_EQ(page->lastEventFct(5), DVPadsViewController::kNothing);

    // An empty pad in erase mode falls through to playing: nothing loaded, nothing sent.
    posted.clear();
    host->up(host->touchDown(at(14)));
    EXPECT_EQ(count(padsnote::kEmptyNoteDidPress, 14), 1);
    EXPECT_EQ(session->GetUndoCount(), undoBefore + 1);
}

TEST_F(PadsPage, MuteModeTogglesThePadsMuteAndTheNextTickRedrawsIt)
{
    DVPatternEditState::shared().setMuteMode(true);
    for (int pad : {2, 14}) { // loaded or not
        SCOPED_TRACE(pad);
        // touchDown() returns the finger and up() takes it, so this nesting is a complete tap.
        host->up(host->touchDown(at(pad)));
        EXPECT_TRUE(channel(pad).getMute());
        // The channel changes with the tap, but the button keeps its old look until the page's
        // timer next compares the two.
        EXPECT_FALSE(page->padButtonForIndex(pad)->isMuted());
        pump(0.03);
        EXPECT_TRUE(page->padButtonForIndex(pad)->isMuted());
        // In mute mode the tap is used up by the toggle, so even loaded pad 2 does not sound.
        EXPECT_FALSE(channel(pad).getNoteOn());
        host->up(host->touchDown(at(pad)));
        EXPECT_FALSE(channel(pad).getMute());
    }
}

TEST_F(PadsPage, DeactivatingWithHeldPadsEndsTheirNotesAndTheErase)
{
    addNote(4, 0);
    addNote(9, 0);
    // Pressed before erase mode is switched on, so this finger holds a note, while the one on pad
    // 4 comes afterwards and holds an erase. Deactivation has to end both kinds.
    const int note = host->touchDown(at(9));
    pump(0.1);
    ASSERT_TRUE(channel(9).getNoteOn());
    session->StartPlaying();
    DVPatternEditState::shared().setEraseMode(true);
    const int erase = host->touchDown(at(4));
    pump(2.1);
    // Counted after the notes have passed under the held pad but before anything lifts, so the one
    // extra step below must come from the deactivation itself.
    const std::size_t undoBefore = session->GetUndoCount();
    page->willDeactivateView();
    pump(0.1);
    EXPECT_FALSE(channel(9).getNoteOn());
    EXPECT_EQ(session->GetUndoCount(), undoBefore + 1);
    EXPECT_EQ(lastUndo(), "Erase Events (Group A)");
    EXPECT_FALSE(page->timerRunning());
    session->StopPlaying();
    // The fingers are lifted after the page has already let go of their pads, which leaves the
    // host with no open touches.
    host->up(note);
    host->up(erase);
}

TEST_F(PadsPage, ANoteBetweenTwoTicksLightsItsPadForExactlyOneTick)
{
    // The engine's tick records a note that began and ended since the page's last look.
    channel(3).setNoteOn(true, 1, channel(3).getNote(), 90, false);
    // Both calls happen before the clock moves, so a page that looked only at the current note
    // state would find it off and miss the note.
    channel(3).setNoteOn(false, 1, channel(3).getNote(), 90, false);
    std::vector<bool> lit;
    for (int tick = 0; tick < 4; ++tick) {
        host->advance(0.02);
        lit.push_back(page->isPadLit(3));
    }
    // Lit on the first look and dark on the following three: the record of the short note is used
    // up by the tick that shows it.
    EXPECT_EQ(lit, (std::vector<bool>{true, false, false, false}));
}

TEST_F(PadsPage, APreviewLightsTheCurrentPadForTheSoundsLengthUpToHalfASecond)
{
    struct Case
    {
        double seconds, lit;
    };
    // The 0.25 s sound lights the pad for its own length, while the 0.35 s sound already gets the
    // full half second.
    for (const Case c : {Case{0.25, 0.25}, Case{0.35, 0.5}}) {
        SCOPED_TRACE(c.seconds);
        page->setCurrentSelectedPadIndex(6);
        // The length is set in samples, so 0.25 s becomes 11025.
        channel(6).setRealLength(static_cast<int>(c.seconds * 44100));
        page->highlightCurrentPadOnPreview();
        EXPECT_TRUE(page->padButtonForIndex(6)->isSelected());
        // The end is bracketed by 10 ms on either side: for 0.25 s the pad is still lit at 0.24 s
        // and dark at 0.26 s.
        host->advance(c.lit - 0.01);
        EXPECT_TRUE(page->padButtonForIndex(6)->isSelected());
        host->advance(0.02);
        EXPECT_FALSE(page->padButtonForIndex(6)->isSelected());
    }
}

TEST_F(PadsPage, FingersKeepThePadTheyPressedUntilTheyLift)
{
    // A second finger on a held pad presses nothing; the first lifting releases the pad.
    int a = host->touchDown(at(5));
    int b = host->touchDown(at(5));
    EXPECT_EQ(count(padsnote::kNoteDidPress, 5), 1);
    // The second finger leaves no record of its own, which is why its lifting further down posts
    // nothing.
    EXPECT_EQ(page->padTouches().size(), 1u);
    host->up(a);
    EXPECT_EQ(count(padsnote::kNoteDidUnpress, 5), 1);
    host->up(b);
    EXPECT_EQ(count(padsnote::kNoteDidUnpress, 5), 1);

    // Sliding from pad 5 to 6 keeps 5 and never plays 6; lifting on 6 releases 5.
    posted.clear();
    a = host->touchDown(at(5));
    host->move(a, at(6));
    // The function stays with the pad where the finger went down, although the finger now lies
    // over pad 6.
    EXPECT_EQ(page->lastEventFct(5), DVPadsViewController::kNote);
    EXPECT_EQ(count(padsnote::kNoteDidPress, 6), 0);
    host->up(a);
    EXPECT_EQ(page->lastEventFct(5), DVPadsViewController::kNothing);
    EXPECT_EQ(count(padsnote::kNoteDidUnpress, 5), 1);

    // Two fingers close together across the edge of pads 5 and 6: the move of the second is taken for the
    // first (the first record within 30 points wins), so the first lifting releases pad 6; the last finger
    // lifting releases what the matching missed.
    const ui::Rect five = page->padButtonForIndex(5)->frame(), six = page->padButtonForIndex(6)->frame();
    // The two points below lie 5 inside the facing edges, so their distance is the gap plus 10.
    // The gap has to be small for the moved finger to come within 30 points of the first record.
    ASSERT_LT(six.minX() - five.maxX(), 15);
    const ui::Point origin = host->center(*page->padButtonForIndex(5));
    const ui::Point p1{origin.x + five.width() / 2 - 5, origin.y};
    // Host coordinates are built from the center of pad 5; the frames supply only widths and the
    // gap, so the parent view's offset does not matter.
    const ui::Point p2{origin.x + five.width() / 2 + (six.minX() - five.maxX()) + 5, origin.y};
    a = host->touchDown(p1);
    b = host->touchDown(p2);
    ASSERT_EQ(page->padTouches().size(), 2u);
    // With a gap of 10, the points are 20 apart and the new position is about 28.3 from p1, so pad
    // 5's record is the one that moves. Pad 6's record stays at p2, 20 from p1, and is therefore
    // the nearest when the first finger lifts there.
    host->move(b, {p2.x, p2.y + 20});
    host->up(a);
    EXPECT_EQ(page->lastEventFct(6), DVPadsViewController::kNothing) << "the nearest record was pad 6's";
    EXPECT_EQ(page->lastEventFct(5), DVPadsViewController::kNote);
    host->up(b);
    EXPECT_EQ(page->lastEventFct(5), DVPadsViewController::kNothing);
    EXPECT_TRUE(page->padTouches().empty());

    // A cancelled touch releases its pad.
    a = host->touchDown(at(3));
    host->cancel(a);
    EXPECT_EQ(page->lastEventFct(3), DVPadsViewController::kNothing);
    EXPECT_TRUE(page->padTouches().empty());
}

TEST_F(PadsPage, PressureSetsTheNoteRepeatVelocityOrRate)
{
    // Without this the page ignores force, as WithoutPressureAHardPressOnlyPlays shows.
    session->Enable3DTouch(true);
    session->SetArpEnabled(0, true);
    struct Case
    {
        double p;
        int velocity;
    };
    session->SetPressureMode(DVPressureModeVelocity);
    // The values fit 127 times the force, cut to a whole number and held to at least 1: 0.5 gives
    // 63.5 and so 63, while 0.005 gives 0.635 and is raised to 1, as is 0.
    for (const Case c : {Case{0.5, 63}, Case{0.005, 1}, Case{1.0, 127}, Case{0, 1}}) {
        SCOPED_TRACE(c.p);
        // The force comes with the touch itself, so the very first velocity already has to follow
        // it.
        const int finger = host->touchDown(at(2), {.force = force(c.p)});
        EXPECT_EQ(page->padVelocity(2), c.velocity);
        host->up(finger);
    }

    session->SetPressureMode(DVPressureModeRepeatRate);
    struct RateCase
    {
        double p;
        int rate;
    };
    // One force for each of the four rates; the exact borders between them are not checked.
    for (const RateCase c : {RateCase{0.2, 4}, RateCase{0.5, 8}, RateCase{0.7, 16}, RateCase{0.95, 32}}) {
        SCOPED_TRACE(c.p);
        posted.clear();
        const int finger = host->touchDown(at(2));
        // The finger lands without a given force and then presses, so the widget is shown once and
        // updated as the force changes.
        host->setForce(finger, force(c.p));
        EXPECT_EQ(count(std::string(kDVShowNoteRepeatWidgetNotification), -1), 1);
        EXPECT_GE(count(std::string(kDVUpdateNoteRepeatWidgetNotification), -1), 2);
        EXPECT_EQ(session->GetArpRate(0, -1), c.rate);
        host->up(finger);
    }
}

TEST_F(PadsPage, AHardPressOpensThePopupAtItsPadAfterAFifthOfASecond)
{
    session->Enable3DTouch(true);
    for (int pad : {0, 2, 13, 15}) {
        // Pads 13 and 15 start out empty, and an empty pad does not open the popup.
        channel(pad).setLoadState(MidiChannel::kLoaded);
        SCOPED_TRACE(pad);
        const int finger = host->touchDown(at(pad));
        host->advance(0.19);
        // Hard enough to open, since the blur formula further down reaches its end at 0.97, but
        // still 10 ms too early.
        host->setForce(finger, force(0.98));
        EXPECT_FALSE(page->isShortcutVisible()) << "not before 0.2 s";
        host->advance(0.02);
        // The force is sent again so that the page receives a touch event after the 0.2 s have
        // passed.
        host->setForce(finger, force(0.98));
        ASSERT_TRUE(page->isShortcutVisible());
        // The frame is measured once the opening animation has ended.
        host->flushAnimations();
        const ui::Rect f = page->padButtonForIndex(pad)->frame();
        // The popup is 152 high and keeps 2 points away: below the pad from pad 8 on, above it for
        // the lower numbers, hence 152 + 2 = 154.
        const double y = pad >= 8 ? f.maxY() + 2 : f.minY() - 154;
        // The popup is 246 wide. In the first column it starts 6 points left of the pad, in the
        // last it ends 6 points right of it (246 - 240), and in between it is centered by half its
        // width, 123.
        const double x = pad % 4 == 3 ? f.maxX() - 240 : pad % 4 == 0 ? f.minX() - 6 : f.midX() - 123;
        const ui::Rect popup = page->shortcutViewController()->view().frame();
        EXPECT_NEAR(popup.minX(), x, 0.001);
        EXPECT_NEAR(popup.minY(), y, 0.001);
        EXPECT_EQ(popup.size, ui::Size(246, 152));
        EXPECT_EQ(page->shortcutViewController()->channel(), pad);
        host->up(finger);
        ASSERT_TRUE(page->isShortcutVisible()) << "lifted over nothing: the popup stays";
        host->up(host->touchDown(at(pad == 0 ? 5 : 0)));
        EXPECT_FALSE(page->isShortcutVisible()) << "the next touch closes it";
        host->flushAnimations();
    }
}

TEST_F(PadsPage, TheShortcutGestureIsDisarmedWhereItMustNotOpen)
{
    session->Enable3DTouch(true);
    struct Case
    {
        const char* name;
        int pad;
        // Runs while the finger is already down, so the modes, the recording and the second finger
        // have to disarm a gesture that has begun.
        std::function<void()> before;
        std::function<void()> after;
    };
    // Carries the second finger from the case's before to its after; both capture it by reference,
    // so it must outlive the table.
    int other = 0;
    const std::vector<Case> cases = {
        {"empty pad", 13, [] {}, [] {}},
        {"second finger", 5, [&] { other = host->touchDown(at(9)); }, [&] { host->up(other); }},
        {"recording", 5, [&] { session->StartRecording(); }, [&] { session->StopRecording(true); }},
        {"erase mode", 5, [] { DVPatternEditState::shared().setEraseMode(true); },
         [] { DVPatternEditState::shared().setEraseMode(false); }},
        {"mute mode", 5, [] { DVPatternEditState::shared().setMuteMode(true); },
         [] { DVPatternEditState::shared().setMuteMode(false); }},
        {"step mode", 5, [] { DVPatternEditState::shared().setStepMode(true); },
         [] { DVPatternEditState::shared().setStepMode(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int finger = host->touchDown(at(c.pad));
        c.before();
        host->advance(0.3);
        // The wait of 0.3 s and this force would open the popup on a loaded pad, so each case
        // fails to open for its own reason.
        host->setForce(finger, force(0.99));
        EXPECT_FALSE(page->isShortcutVisible());
        host->up(finger);
        c.after();
        host->flushAnimations();
    }

    // On an empty pad the gesture stays off until the force falls below 0.75.
    const int finger = host->touchDown(at(14));
    host->advance(0.3);
    host->setForce(finger, force(0.99));
    EXPECT_TRUE(page->exitedShortcut());
    // A force of 0.8 is too weak to open anything but still above the limit, so easing off a
    // little does not arm the gesture again.
    host->setForce(finger, force(0.8));
    EXPECT_TRUE(page->exitedShortcut());
    host->setForce(finger, force(0.7));
    EXPECT_FALSE(page->exitedShortcut());
    host->up(finger);
}

TEST_F(PadsPage, LiftingOverAnItemRunsIt)
{
    session->Enable3DTouch(true);
    addNote(5, 0);
    // Presses long and hard enough to open the popup and returns the finger still down, so the
    // caller decides where it lifts. Animations are finished first because the item centers are
    // used as targets right afterwards.
    const auto open = [&](int pad) {
        const int finger = host->touchDown(at(pad));
        host->advance(0.25);
        host->setForce(finger, force(0.99));
        host->flushAnimations();
        return finger;
    };
    const auto over = [&](const ui::Button* button) { return host->center(*button); };
    // The controller exists before the first press opens it and is reused for every pad, so one
    // reference serves the whole test.
    DVPadsShortcutViewController& popup = *page->shortcutViewController();

    // Mute: the pad's mute flips and the popup closes.
    int finger = open(5);
    ASSERT_TRUE(page->isShortcutVisible());
    host->move(finger, over(popup.muteButton()));
    EXPECT_TRUE(popup.muteButton()->isHighlighted());
    EXPECT_FALSE(popup.stepButton()->isHighlighted());
    EXPECT_TRUE(page->padTouches().empty()) << "the popup took the finger over";
    host->up(finger);
    EXPECT_TRUE(channel(5).getMute());
    EXPECT_FALSE(page->isShortcutVisible());
    // The pad is put back and the page given a few ticks to redraw, so the next popup starts from
    // an unmuted pad.
    channel(5).setMute(false);
    pump(0.03);

    // Between two items nothing runs and the popup stays.
    finger = open(5);
    const ui::Point between{over(popup.muteButton()).x,
                            (host->center(*popup.muteButton()).y + host->center(*popup.eraseButton()).y) / 2};
    host->move(finger, between);
    host->up(finger);
    EXPECT_TRUE(page->isShortcutVisible());
    EXPECT_FALSE(channel(5).getMute());
    // An open popup would take the next touch as its closing tap, so it is dismissed here before
    // the next part opens it again.
    host->up(host->touchDown(at(0)));
    host->flushAnimations();

    // Erase: the pad's notes go with one undo step; on a pad without events no undo step at all.
    for (const int pad : {5, 6}) {
        SCOPED_TRACE(pad);
        const std::size_t undoBefore = session->GetUndoCount();
        finger = open(pad);
        ASSERT_TRUE(page->isShortcutVisible());
        // Pad 5 has the note added at the start and pad 6 has none; lifting over the disabled item
        // still closes the popup but changes nothing.
        EXPECT_EQ(popup.eraseButton()->isEnabled(), pad == 5);
        host->move(finger, over(popup.eraseButton()));
        host->up(finger);
        EXPECT_FALSE(page->isShortcutVisible());
        EXPECT_FALSE(session->AreTherePatternEventsOnChannel(pad));
        EXPECT_EQ(session->GetUndoCount(), undoBefore + (pad == 5 ? 1 : 0));
        if (pad == 5) {
            EXPECT_EQ(lastUndo(), "Erase All Notes (Group A)");
        }
        host->flushAnimations();
    }

    // Step: the application enters step mode and the page lays the grid over its pads.
    finger = open(8);
    host->move(finger, over(popup.stepButton()));
    host->up(finger);
    EXPECT_TRUE(DVPatternEditState::shared().stepMode());
    EXPECT_TRUE(page->stepMode());
    ASSERT_NE(page->padsStepViewController(), nullptr);
    EXPECT_FALSE(page->padsStepViewController()->view().isHidden());
    EXPECT_EQ(page->currentSelectedPadIndex(), 8u);
}

// The blur follows the force; released notes leave none behind.
TEST_F(PadsPage, TheBlurFollowsTheForceBetweenThreeQuartersAndTheOpeningPress)
{
    for (const char* profile : {"ipad", "iphone6plus"}) {
        SCOPED_TRACE(profile);
        // SetUp() has already started a page, so each pass first tears down the running one;
        // starting twice would leave the old observer and session in place.
        stop();
        start(profile);
        session->Enable3DTouch(true);
        const int finger = host->touchDown(at(5));
        host->advance(0.25);
        host->setForce(finger, force(0.86));
        // With 0.86, t is 0.11 / 0.22 = 0.5. The container's alpha is then 0.25 and the overlay's
        // 1 - 0.125 = 0.875, so the overlay comes in much sooner.
        const double t = (0.86f - 0.75) / 0.22;
        EXPECT_NEAR(page->effectContainerView()->alpha(), t * t, 1e-6);
        if (page->blurOverlay() != nullptr) {
            EXPECT_NEAR(page->blurOverlay()->alpha(), 1 - (1 - t) * (1 - t) * (1 - t), 1e-6);
        }
        EXPECT_EQ(page->blurOverlay() != nullptr, std::string(profile) != "ipad")
            << "the overlay is the phone's";
        // Below 0.75 the effect is gone entirely rather than held at its last value.
        host->setForce(finger, force(0.6));
        EXPECT_EQ(page->effectContainerView()->alpha(), 0);
        host->up(finger);

        // Held notes released by the page (a group switch begins) take the partial blur with them.
        const int held = host->touchDown(at(5));
        host->advance(0.25);
        host->setForce(held, force(0.86));
        // Makes sure there is a blur to remove; otherwise the zero after the reset would prove
        // nothing.
        ASSERT_GT(page->effectContainerView()->alpha(), 0);
        page->resetLiveEvents();
        EXPECT_EQ(page->effectContainerView()->alpha(), 0);
        if (page->blurOverlay() != nullptr) EXPECT_EQ(page->blurOverlay()->alpha(), 0);
        host->up(held);
    }
}

TEST_F(PadsPage, WithoutPressureAHardPressOnlyPlays)
{
    session->SetArpEnabled(0, true);
    session->SetPressureMode(DVPressureModeVelocity);
    const int finger = host->touchDown(at(5), {.force = force(0.3)});
    // Scaled by force this press would give 38 (0.3 * 127), so 63 shows that the force was not
    // used although the mode is velocity.
    EXPECT_EQ(page->padVelocity(5), 63);
    host->advance(0.3);
    host->setForce(finger, force(1.0));
    EXPECT_FALSE(page->isShortcutVisible());
    EXPECT_EQ(page->effectContainerView()->alpha(), 0);
    // The hard press leaves the note running under the finger instead of turning into a gesture.
    EXPECT_EQ(page->lastEventFct(5), DVPadsViewController::kNote);
    host->up(finger);
}

TEST_F(PadsPage, StepModeLaysTheGridOverThePadsAndGivesAnEmptyPatternOneBar)
{
    // Undoes the one bar that start() gave the pattern, so that entering step mode meets a pattern
    // of length 0.
    session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), 0);
    // The pad selected before step mode is the sound the grid will edit, which the channel of the
    // new event confirms below.
    page->setCurrentSelectedPadIndex(3);
    posted.clear();
    DVPatternEditState::shared().setStepMode(true);
    ASSERT_NE(page->padsStepViewController(), nullptr);
    EXPECT_EQ(session->GetPatternLength(SelectedPattern(0, 0)), 1);
    EXPECT_EQ(count(padsnote::kPatternStepModeShowSequencer, -1), 1);
    EXPECT_TRUE(page->padButtonForIndex(0)->isHidden());
    // The pads are covered by the grid, so the timer that refreshes them rests until they are
    // shown again.
    EXPECT_FALSE(page->timerRunning());

    // A tap on the grid adds the current pad's note on that step.
    host->up(host->touchDown(host->center(*page->padsStepViewController()->padButtonForIndex(6))));
    std::vector<PatternEvent> events;
    session->GetProjectData().GetPatternEvents(SelectedPattern(0, 0), events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_nChannel, 3);
    // Steps count from 0 and are 240 ticks long, so step 6 starts at tick 1440.
    EXPECT_EQ(engine::musicTimeToTick(events[0].m_tStart), 6 * 240);

    // The group panel's switch shows the pads again; a pad chosen there becomes the grid's sound.
    posted.clear();
    foundation::NotificationCenter::defaultCenter().post(padsnote::kPatternStepModeSwitch);
    EXPECT_TRUE(page->padsStepViewController()->view().isHidden());
    EXPECT_TRUE(page->timerRunning());
    EXPECT_EQ(count(padsnote::kPatternStepModeHideSequencer, -1), 1);
    host->up(host->touchDown(at(9)));
    EXPECT_EQ(count(padsnote::kPatternStepModePadSelected, -1), 1);
    EXPECT_TRUE(page->padButtonForIndex(9)->isSelected()) << "the selected look marks the edited sound";

    DVPatternEditState::shared().setStepMode(false);
    // Leaving step mode discards the grid controller, unlike the switch above, which only hides
    // its view.
    EXPECT_EQ(page->padsStepViewController(), nullptr);
    EXPECT_FALSE(page->padButtonForIndex(0)->isHidden());
}

TEST_F(PadsPage, OutOfRangeInputChangesNothing)
{
    page->setCurrentSelectedPadIndex(4);
    // One past the last pad. The call is ignored, not clamped to 15, so the selection stays at 4.
    page->setCurrentSelectedPadIndex(16);
    EXPECT_EQ(page->currentSelectedPadIndex(), 4u);
    EXPECT_EQ(page->padButtonForIndex(16), nullptr);
    EXPECT_EQ(page->padButtonForIndex(-1), nullptr);
    // Pad 0 serves as the witness: a page that took the foreign channel for one of its own would
    // have redrawn a button.
    const int drawsBefore = page->padButtonForIndex(0)->drawCount();
    foundation::NotificationCenter::defaultCenter().post(sessionnote::kSampleDidLoadNotification, nullptr,
                                                         foundation::Value(34)); // group 1's keys channel
    EXPECT_EQ(page->padButtonForIndex(0)->drawCount(), drawsBefore);
}

TEST_F(PadsPage, FixturePagesShowThePadsPlayingThePopupAndTheStepGrid)
{
    for (const char* profile : {"ipad", "iphone6plus"}) {
        SCOPED_TRACE(profile);
        stop();
        start(profile);
        session->Enable3DTouch(true);
        channel(1).setMute(true);
        channel(10).setMute(true);
        // Sixteen pads share eight colors, so pads 0 and 8 both get color 0 and each color shows
        // up twice.
        for (int pad = 0; pad < 16; ++pad) session->SetColorForPad(0, pad, pad % 8);
        host->runUntilIdle();
        pump(0.05);
        // Pads 2 and 6 sound.
        const int a = host->touchDown(at(2));
        const int b = host->touchDown(at(6));
        pump(0.1);
        host->runUntilIdle();
        EXPECT_TRUE(page->isPadLit(2));
        EXPECT_TRUE(
            host->renderPNG(uiprobe::fixturePath(std::string("pads-page-playing-") + profile + ".png")));
        host->up(a);
        host->up(b);
        pump(0.1);

        const int finger = host->touchDown(at(6));
        host->advance(0.25);
        host->setForce(finger, force(0.99));
        host->flushAnimations();
        // The finger rests on Mute without lifting, so the picture shows a highlighted item while
        // nothing has run yet.
        host->move(finger, host->center(*page->shortcutViewController()->muteButton()));
        host->runUntilIdle();
        EXPECT_TRUE(
            host->renderPNG(uiprobe::fixturePath(std::string("pads-page-popup-") + profile + ".png")));
        // The item under the finger at the moment of lifting is the one that runs, so passing over
        // Mute has no effect and this enters step mode.
        host->move(finger, host->center(*page->shortcutViewController()->stepButton()));
        host->up(finger);
        host->flushAnimations();
        for (int step : {0, 3, 4, 9, 14})
            host->up(host->touchDown(host->center(*page->padsStepViewController()->padButtonForIndex(step))));
        host->runUntilIdle();
        EXPECT_TRUE(
            host->renderPNG(uiprobe::fixturePath(std::string("pads-page-step-grid-") + profile + ".png")));
        // Checked after all three pictures of the profile have been drawn, so that images needed
        // by the pads, the popup and the grid are all covered.
        EXPECT_TRUE(ui::Image::missingNames().empty());
    }
}

TEST_F(PadsPage, FeatureDiscoveryStepsFollowWhatTheUserDid)
{
    // The pressure features are listed only on a device with pressure.
    session->Enable3DTouch(true);
    // The callback is stored beyond this test and reads the global session, so it checks for null
    // first; the last line of the test puts an empty environment back.
    DVFeatureManager::setSharedEnvironment(
        {[] { return g_sessionMgr != nullptr && g_sessionMgr->Has3DTouch(); }, {}});
    DVFeatureManager& features = DVFeatureManager::instance();
    struct Case
    {
        const char* name;
        std::function<void()> act;
        std::vector<std::pair<int, int>> steps; // (feature, step)
    };
    const std::vector<Case> cases = {
        {"velocity by pressure",
         [&] {
             session->SetArpEnabled(0, true);
             session->SetPressureMode(DVPressureModeVelocity);
             const int f = host->touchDown(at(2), {.force = force(0.2)});
             host->setForce(f, force(0.5));
             host->up(f);
             // Note repeat is switched off again so that the next case starts without it.
             session->SetArpEnabled(0, false);
         },
         {{14, 0}, {14, 1}}},
        {"rate by pressure",
         [&] {
             session->SetArpEnabled(0, true);
             session->SetPressureMode(DVPressureModeRepeatRate);
             const int f = host->touchDown(at(2), {.force = force(0.2)});
             host->setForce(f, force(0.5));
             host->up(f);
             session->SetArpEnabled(0, false);
         },
         {{15, 0}, {15, 1}}},
        {"the popup",
         [&] {
             const int f = host->touchDown(at(2));
             host->advance(0.25);
             host->setForce(f, force(0.99));
             host->up(f);
             // Lifting over no item leaves the popup open, so a further tap on another pad closes
             // it before the next case.
             host->up(host->touchDown(at(0)));
             host->flushAnimations();
         },
         {{13, 0}}},
        {"step mode and a pad chosen in it",
         [&] {
             DVPatternEditState::shared().setStepMode(true);
             foundation::NotificationCenter::defaultCenter().post(padsnote::kPatternStepModeSwitch);
             host->up(host->touchDown(at(4)));
             foundation::NotificationCenter::defaultCenter().post(padsnote::kPatternStepModeSwitch);
             DVPatternEditState::shared().setStepMode(false);
         },
         {{1, 0}, {2, 0}, {2, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases touch overlapping features, so progress is cleared before each. The loop below
        // then proves that the steps are still open and that the action is what completes them.
        features.resetDiscoveredFeatures();
        for (const auto& [id, step] : c.steps) {
            ASSERT_NE(features.featureForID(id), nullptr) << id;
            ASSERT_FALSE(features.featureForID(id)->stepsComplete().at(static_cast<std::size_t>(step))) << id;
        }
        c.act();
        for (const auto& [id, step] : c.steps)
            EXPECT_TRUE(features.featureForID(id)->stepsComplete().at(static_cast<std::size_t>(step)))
                << id << "," << step;
    }
    DVFeatureManager::setSharedEnvironment({});
}

TEST_F(PadsPage, ThePopupsItemsActOnItsPadAndReportWhatTheyDid)
{
    AnalyticsSink::shared().startSession("ABCDEFGHIJ0123456789");
    std::streamoff start = 0;
    {
        // Opened at its end, so the position is the current size, or 0 if the file cannot be
        // opened. Reading later starts there and skips events written by earlier runs.
        std::ifstream in(AnalyticsSink::eventsFilePath(), std::ios::ate);
        start = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    }
    DVPadsShortcutViewController& popup = *page->shortcutViewController();
    addNote(4, 0);
    popup.setChannel(4);
    EXPECT_TRUE(popup.eraseButton()->isEnabled());
    EXPECT_FALSE(popup.muteButton()->isSelected());
    popup.pressMute(); // muted: reported
    // The press closed the popup and moved it to another channel, so the pad has to be set again
    // before each action.
    popup.setChannel(4);
    EXPECT_TRUE(popup.muteButton()->isSelected());
    popup.pressMute(); // unmuted: not reported
    EXPECT_FALSE(channel(4).getMute());
    // Every action closes the popup through the page, which gives it pad 0's channel.
    EXPECT_EQ(popup.channel(), 0);
    popup.setChannel(4);
    popup.pressErase();
    EXPECT_FALSE(session->AreTherePatternEventsOnChannel(4));
    // Without a selected pattern Step first picks one for recording.
    session->m_selectedPattern = SelectedPattern(0, -1);
    popup.pressStepEdit();
    EXPECT_GE(session->m_selectedPattern.m_nPattern, 0);
    EXPECT_TRUE(DVPatternEditState::shared().stepMode());
    AnalyticsSink::shared().startSession("");

    std::vector<std::string> reported;
    std::ifstream in(AnalyticsSink::eventsFilePath());
    in.seekg(start);
    for (std::string line; std::getline(in, line);) {
        if (line.find("PADSHORTCUT") == std::string::npos) continue;
        EXPECT_NE(line.find("3DTouch"), std::string::npos) << line;
        // The names are added in the order of the lines, so the comparison below checks both which
        // actions were reported and their order; of the two Mute presses one entry is expected.
        for (const char* name : {kALPADSHORTCUTMute, kALPADSHORTCUTErase, kALPADSHORTCUTStepEdit})
            if (line.find(name) != std::string::npos) reported.emplace_back(name);
    }
    EXPECT_EQ(reported,
              (std::vector<std::string>{kALPADSHORTCUTMute, kALPADSHORTCUTErase, kALPADSHORTCUTStepEdit}));
}
