// The keys page on the headless host with the application's session: the scale and chord panel opened,
// scrolled and closed from the header, the octave kept per group in its keys channel, channel resets of
// other groups, chord modes switching mono and legato off, the key lights' scale states, loaded state and
// colour, and the fixture pages with the panel closed and open.
#include "Common/Views/Input/Keys/DVKeysScrollViewController.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Services/FeatureDiscovery/DVFeature.h"
#include "Common/Services/FeatureDiscovery/DVFeatureIDs.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/Store/DVExpansionStoreDetails.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/OneSceneSession.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Test programs compile as one unit: this file's names stay its own.
namespace keyspagetest {

using namespace ui;

namespace {

// The index of the channel, within a group, that holds the keys' octave, notes, mono and legato.
constexpr int kKeys = 16;
constexpr double kTopBar = 64; // what the device screen shows above the input pages

// The keys pages of groups A and B (both in keys mode, A selected), A's on screen.
struct KeysPage : testing::Test
{
    std::unique_ptr<foundation::UserDefaults> defaults;
    std::unique_ptr<test::HeadlessHost> host;
    Ref<ViewController> screen;
    Ref<DVKeysScrollViewController> page;
    Ref<DVKeysScrollViewController> pageB;
    // Only borrowed: stop() destroys the session through destroySessionMgr, and the next start()
    // sets this pointer again.
    SessionMgr* session = nullptr;
    int monoPosts = 0;

    void SetUp() override { start("ipad"); }
    void start(const std::string& profile)
    {
        dvtest::resetLiveSetup(defaults, "keys-page");
        host = std::make_unique<test::HeadlessHost>(DeviceProfile::named(profile));
        session = &dvtest::createSessionWithOneScene(true);
        // Both groups are put in keys mode before their pages are made, and group A is selected,
        // because some updates reach only the selected group's page.
        for (int g : {0, 1}) session->SetGroupMode(g, eGroupDataModeKeys);
        session->SetSelectedGroup(0);
        // Marks group A's channel as loaded without loading a sound, so that its key lights start
        // in the loaded state.
        keys(0)->setLoadState(MidiChannel::kLoaded);
        foundation::NotificationCenter::defaultCenter().addObserver(
            kMonoDidChange, [this](const auto&) { ++monoPosts; }, this);

        screen = make<ViewController>();
        screen->view().setBackgroundColor(Color::fromWhite(0.1));
        host->setRoot(screen);
        const Size size = host->profile().screen;
        page = makePage(0);
        page->view().setFrame({0, kTopBar, size.width, size.height - kTopBar});
        screen->view().addSubview(page->viewRef());
        // Page B is a child of the screen, but its view is not added to it. Tests that look at its
        // header or lights call view() on it first.
        pageB = makePage(1);
        // The two activation calls come in this order, the same one used when a test leaves the
        // page and returns to it.
        page->willActivateView();
        page->activateView();
        host->runUntilIdle();
    }
    Ref<DVKeysScrollViewController> makePage(int group)
    {
        auto p = make<DVKeysScrollViewController>(DVKeysScrollViewController::layoutNameForDevice());
        // The group is set before the page joins the screen and before its view is asked for, so
        // the view can start with the settings of its own group.
        p->setGroupIndex(group);
        screen->addChild(p);
        return p;
    }
    void stop()
    {
        // The page is deactivated while the host and the session still exist. The session goes
        // last, after the pages and the observer that refer to it are gone.
        page->deactivateView();
        host.reset();
        page.reset();
        pageB.reset();
        screen.reset();
        foundation::NotificationCenter::defaultCenter().removeObserver(this);
        destroySessionMgr();
    }
    void TearDown() override { stop(); }

    // Looks the channel up on every call instead of keeping a pointer, because stop() and start()
    // replace the session in the middle of a test.
    static MidiChannel* keys(int group) { return ProjectInfo::get().getGroup(group)->getMidiChannel(kKeys); }
    // The keyboard's top edge shows the panel's position: it equals the header's height when
    // closed and lies one travel distance lower when open.
    double keyboardTop() const { return page->keysView()->view().frame().y(); }
    double headerHeight() const { return page->headerView()->preferredHeight(); }
    // The notes that group A's arpeggiator player holds, in its own order; an empty list means
    // that every key has been released.
    std::vector<int> held()
    {
        std::vector<int> notes;
        for (const ArpNote& note : session->GetSequencer()->GetArpPlayer(0).GetHeldNotes())
            notes.push_back(note.m_nNote);
        return notes;
    }
    static std::vector<int> states(const DVKeyglow& strip)
    {
        std::vector<int> s;
        for (int i = 0; i < DVKeyglow::kLightCount; ++i) s.push_back(strip.lightAtIndex(i)->scaleState());
        return s;
    }
    // Adds up the drawings of all the lights, so one redraw of the whole strip raises the total by
    // kLightCount.
    static int draws(const DVKeyglow& strip)
    {
        int total = 0;
        for (int i = 0; i < DVKeyglow::kLightCount; ++i) total += strip.lightAtIndex(i)->drawCount();
        return total;
    }
};

} // namespace

TEST_F(KeysPage, TheHeaderOpensScrollsAndClosesThePanel)
{
    EXPECT_EQ(keyboardTop(), headerHeight());
    const double travel = page->verticalTravelDistance();
    EXPECT_DOUBLE_EQ(travel, page->keysView()->view().frame().height() * 0.5);
    // The picker has its place directly below the header even while the panel is closed. Opening
    // moves the keyboard down by the picker's height, which is half of its own.
    EXPECT_EQ(page->scaleChordPicker()->view().frame(),
              Rect(0, headerHeight(), page->view().bounds().width(), travel));

    host->tap("Scale");
    host->flushAnimations();
    EXPECT_TRUE(page->scaleChordViewIsOpen());
    EXPECT_DOUBLE_EQ(keyboardTop(), headerHeight() + travel);
    // Remembers where the scale page lies in the picker, to show further down that the chord page
    // lies to its right.
    const double scalePage = page->scaleChordPicker()->scrollView->contentOffset().x;
    EXPECT_TRUE(page->headerView()->dividerLine()->isHidden());

    host->tap("Chord");
    // Stops part of the way through the switch, where a panel that closed and opened again would
    // be caught.
    host->advance(0.1);
    EXPECT_TRUE(page->scaleChordViewIsOpen()) << "switching pages keeps the panel open";
    host->flushAnimations();
    EXPECT_GT(page->scaleChordPicker()->scrollView->contentOffset().x, scalePage);
    EXPECT_DOUBLE_EQ(keyboardTop(), headerHeight() + travel);

    // The chord page is now the open one, so a second tap on its button closes the panel instead
    // of switching.
    host->tap("Chord");
    host->flushAnimations();
    EXPECT_FALSE(page->scaleChordViewIsOpen());
    EXPECT_EQ(keyboardTop(), headerHeight());
    EXPECT_FALSE(page->headerView()->dividerLine()->isHidden());

    // A screen change closes the panel.
    host->tap("Scale");
    host->flushAnimations();
    foundation::NotificationCenter::defaultCenter().post(kDVScreenWillChange);
    host->flushAnimations();
    EXPECT_FALSE(page->scaleChordViewIsOpen());
    EXPECT_EQ(keyboardTop(), headerHeight());

    // Leaving the page closes the panel.
    host->tap("Scale");
    host->flushAnimations();
    // The announcement alone has to close the panel, without waiting for deactivateView, and it
    // must take the editing ring off the button as well.
    page->willDeactivateView();
    host->flushAnimations();
    EXPECT_FALSE(page->scaleChordViewIsOpen());
    EXPECT_FALSE(page->headerView()->scaleButton()->modeEditing());
}

TEST_F(KeysPage, TheOctaveIsKeptPerGroupAndReleasesHeldKeysBeforeItChanges)
{
    // Key 0 at the starting octave 5 plays note 5 * 12 = 60. The finger stays down while the
    // octave changes.
    const int finger = host->touchDown(host->center(*page->keysView()->keyButton(0)));
    EXPECT_EQ(held(), std::vector<int>{60});
    host->tap("Octave Up");
    EXPECT_EQ(held(), std::vector<int>{}) << "the held note ends with the old octave";
    // Lifting the finger after the change must not leave a note held, although the key under it
    // now stands for a different note.
    host->up(finger);
    EXPECT_EQ(held(), std::vector<int>{});
    host->tap("Octave Up");
    EXPECT_EQ(keys(0)->getOctave(), 7);
    EXPECT_EQ(keys(1)->getOctave(), 5) << "group B keeps its own octave";
    EXPECT_EQ(page->keysView()->octave(), 7);

    // Leaving the page stops the keyboard's timer but leaves the octave in the channel, and the
    // return below reads it back into both the header and the keyboard.
    page->willDeactivateView();
    page->deactivateView();
    EXPECT_EQ(keys(0)->getOctave(), 7);
    EXPECT_FALSE(page->keysView()->timerRunning());
    page->willActivateView();
    page->activateView();
    EXPECT_EQ(page->headerView()->octave()->currentOctave(), 7);
    EXPECT_EQ(page->keysView()->octave(), 7);
    EXPECT_TRUE(page->keysView()->timerRunning());
    // Key 12 is the first key of the second octave, so at octave 7 it plays 7 * 12 + 12 = 96.
    host->up(host->touchDown(host->center(*page->keysView()->keyButton(12))));
    EXPECT_EQ(page->keysView()->selectedKeyIndex(), 12);
    EXPECT_EQ(keys(0)->getNote(), 96);
}

TEST_F(KeysPage, AChannelResetReachesOnlyThePageOfItsGroup)
{
    host->tap("Octave Up");
    // The octave is set before page B's view is asked for, so the check after it shows that the
    // page takes its first value from the channel.
    keys(1)->setOctave(3);
    pageB->view();
    ASSERT_EQ(pageB->headerView()->octave()->currentOctave(), 3);
    // Resetting group B puts its octave from 3 back to 5. Page A stands at 6, a value that is
    // neither of these, so a reset reaching the wrong page would show.
    keys(1)->setDefaultValues(true);
    EXPECT_EQ(page->headerView()->octave()->currentOctave(), 6) << "group A's page is left alone";
    EXPECT_EQ(keys(0)->getOctave(), 6);
    EXPECT_EQ(pageB->headerView()->octave()->currentOctave(), 5) << "group B's page reads B's reset octave";
    keys(0)->setDefaultValues(true);
    EXPECT_EQ(page->headerView()->octave()->currentOctave(), 5);
}

TEST_F(KeysPage, AChordModeSwitchesMonoAndLegatoOff)
{
    struct Case
    {
        const char* name;
        int chordType;
        bool monoAfter;
    };
    for (const Case& c : std::to_array<Case>({{"a chord set", 203, false}, {"chord mode off", 0, true}})) {
        SCOPED_TRACE(c.name);
        keys(0)->setMono(true);
        keys(0)->setLegato(true);
        // Switching mono and legato on may post by itself, so the count starts again just before
        // the call under test.
        monoPosts = 0;
        page->chordModeDidChange(c.chordType);
        EXPECT_EQ(keys(0)->getMono(), c.monoAfter);
        EXPECT_EQ(keys(0)->getLegato(), c.monoAfter);
        // One notification is expected in both cases, even when the chord mode goes off and mono
        // stays as it was.
        EXPECT_EQ(monoPosts, 1);
        EXPECT_EQ(page->headerView()->chordButton()->modeActive(), c.chordType != 0);
    }
}

TEST_F(KeysPage, TheLightsShowTheGroupsScaleLoadedStateAndColour)
{
    DVKeyglow& lower = *page->keysView()->lowerOctaveKeyglow();
    DVKeyglow& upper = *page->keysView()->upperOctaveKeyglow();
    session->SetScale(0, static_cast<DVScaleTypeEnum>(1));
    session->SetRootKey(0, DVScaleRootD);
    struct Case
    {
        const char* name;
        DVChordModeEnum chordMode;
        std::vector<int> states;
    };
    // In the first row D major marks D as the root. In the second the session still holds that
    // scale, but the chord set takes precedence and the lights show C as root with every note in
    // the scale.
    for (const Case& c : std::to_array<Case>({
             {"major in D", DVChordModeOff, {0, 1, 2, 0, 1, 0, 1, 1, 0, 1, 0, 1}},
             {"a chord set: C the root, all in the scale",
              DVChordModeChordSet,
              {2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
         })) {
        SCOPED_TRACE(c.name);
        session->SetChordMode(0, c.chordMode);
        page->updateKeyglow();
        EXPECT_EQ(states(lower), c.states);
        EXPECT_EQ(states(upper), c.states);
        EXPECT_TRUE(lower.instrumentIsLoaded());
        EXPECT_EQ(lower.color(), session->GetGroupColor(0));
    }
    // The page is told by the notification, so changing the load state is followed by a post
    // before the lights are checked.
    keys(0)->setLoadState(MidiChannel::kEmpty);
    foundation::NotificationCenter::defaultCenter().post(sessionnote::kSampleDidLoadNotification);
    EXPECT_FALSE(lower.instrumentIsLoaded()) << "grey without a sound";

    // A colour change redraws the selected group's page once per light; another group's page not at all.
    pageB->view();
    const int before = draws(lower);
    const int beforeB = draws(*pageB->keysView()->lowerOctaveKeyglow());
    // The post names no group. Each page has to compare its own group with the selected one, and
    // here that is group A.
    foundation::NotificationCenter::defaultCenter().post(sessionnote::kGroupButtonColorChange);
    EXPECT_EQ(draws(lower) - before, DVKeyglow::kLightCount);
    EXPECT_EQ(draws(*pageB->keysView()->lowerOctaveKeyglow()), beforeB);
}

TEST_F(KeysPage, FixturePagesShowThePageClosedAndWithThePanelOpen)
{
    for (const char* profile : {"ipad", "ipadpro", "iphone6plus"}) {
        SCOPED_TRACE(profile);
        stop();
        start(profile);
        session->SetScale(0, static_cast<DVScaleTypeEnum>(1));
        session->SetRootKey(0, DVScaleRootD);
        page->updateScaleChordButtonState();
        // With key 0 at note 60, notes 64 and 79 are keys 4 and 19, so each of the two octaves on
        // the page shows one sounding key.
        keys(0)->setNoteOn(true, MidiChannel::kNoTag, 64, 100, false);
        keys(0)->setNoteOn(true, MidiChannel::kNoTag, 79, 100, false);
        host->advance(0.05);
        host->runUntilIdle();
        // The test checks only that the picture could be written; it compares no pixels.
        EXPECT_TRUE(host->renderPNG(
            uiprobe::fixturePath(std::string("DVKeysScrollViewController-") + profile + "-closed.png")));
        host->tap("Scale");
        host->flushAnimations();
        host->runUntilIdle();
        EXPECT_TRUE(host->renderPNG(
            uiprobe::fixturePath(std::string("DVKeysScrollViewController-") + profile + "-open.png")));
        // Everything the page shows lies on the screen.
        const Rect screenBounds = host->profile().bounds();
        // These are the first and last keys of both octaves. Converting to null gives screen
        // coordinates, and the left and right edges are what is checked.
        for (int key : {0, 11, 12, 23}) {
            const Rect f = page->keysView()->keyButton(key)->convert(
                page->keysView()->keyButton(key)->bounds(), nullptr);
            EXPECT_GE(f.x(), screenBounds.x()) << key;
            EXPECT_LE(f.maxX(), screenBounds.maxX()) << key;
        }
        host->tap("Scale");
        host->flushAnimations();
    }
}

TEST_F(KeysPage, TheHeaderButtonsShowWhetherAScaleOrAChordModeIsOn)
{
    DVFeatureManager& features = DVFeatureManager::instance();
    // Starts with no discovered features, so the step of the scale feature can be seen to stay
    // open for scale 0 and to complete for scale 3.
    features.resetDiscoveredFeatures();
    page->scaleTypeDidChange(0);
    EXPECT_FALSE(page->headerView()->scaleButton()->isSelected());
    EXPECT_FALSE(features.featureForID(dvfeature::kScale)->stepsComplete().at(0));
    page->scaleTypeDidChange(3);
    EXPECT_TRUE(page->headerView()->scaleButton()->isSelected());
    EXPECT_TRUE(features.featureForID(dvfeature::kScale)->stepsComplete().at(0));

    // The page reads both from the group's settings when it becomes active.
    session->SetScale(0, static_cast<DVScaleTypeEnum>(0));
    session->SetChordMode(0, DVChordModeHarmonizer);
    page->deactivateView();
    page->activateView();
    EXPECT_FALSE(page->headerView()->scaleButton()->isSelected());
    EXPECT_TRUE(page->headerView()->chordButton()->isSelected());
}

} // namespace keyspagetest
