// The keyboard on the headless host against the application's session: which key a finger takes, what a
// finger, a glissando and two fingers send to the sequencer, erasing a note's events (also when erase mode
// or the octave changes while the key is held), live velocity notes, the selected key, and the keys and
// lights that mirror the sounding notes and the running light.
#include "Common/Views/Input/Keys/DVKeysViewController.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Services/FeatureDiscovery/DVFeature.h"
#include "Common/Services/FeatureDiscovery/DVFeatureIDs.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiConstants.h"
#include "tests/support/OneSceneSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace ui;

namespace {

// Group A is group 0, so 16 is also the session-wide channel number. Each group takes 18 numbers,
// so the same channel of the next group is 18 + 16 = 34.
constexpr int kKeys = 16; // the keys channel of group A

// The keyboard of group A (keys mode, a sound on its keys channel) on the headless host.
struct Keyboard : testing::Test
{
    std::unique_ptr<foundation::UserDefaults> defaults;
    std::unique_ptr<test::HeadlessHost> host;
    Ref<ViewController> screen;
    Ref<DVKeysViewController> keys;
    // Neither pointer owns anything: the session lives until destroySessionMgr() in stop(), and
    // the channel belongs to the session's project, so both are unusable after that.
    SessionMgr* session = nullptr;
    MidiChannel* channel = nullptr;
    // Names of the press and unpress notifications in order of arrival. It keeps growing through a
    // test, so table-driven tests clear it before each case.
    std::vector<std::string> posted;

    void SetUp() override { start("ipad"); }
    void start(const std::string& profile)
    {
        // The order matters: the saved settings are reset before the session is created, and the
        // session, its group mode and a loaded channel stand ready before the keyboard is built
        // and activated. Without a loaded sound the channel would not even erase, as the last test
        // shows.
        dvtest::resetLiveSetup(defaults, "keyboard");
        host = std::make_unique<test::HeadlessHost>(DeviceProfile::named(profile));
        session = &dvtest::createSessionWithOneScene(true); // bound as the program does at start
        session->SetGroupMode(0, eGroupDataModeKeys);
        session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), 1);
        GroupInfo* group = ProjectInfo::get().getGroup(0);
        channel = group->getMidiChannel(kKeys);
        channel->setLoadState(MidiChannel::kLoaded);
        auto& centre = foundation::NotificationCenter::defaultCenter();
        // Both observers are registered under this fixture's address, so a single
        // removeObserver(this) in stop() takes them away before the vector they write to is gone.
        for (const char* name : {kKeyDidPress, kKeyDidUnpress})
            centre.addObserver(
                name, [this](const foundation::Notification& note) { posted.push_back(note.name); }, this);

        screen = make<ViewController>();
        host->setRoot(screen);
        keys = make<DVKeysViewController>(DVKeysViewController::layoutNameFor(host->profile()));
        screen->addChild(keys);
        const Size size = host->profile().screen;
        // The keyboard starts 80 points below the top of the screen. The tests rely on this:
        // touches at y 82 and 85 fall inside its view, 2 and 5 points from the top edge, where
        // there is no key.
        keys->view().setFrame({0, 80, size.width, size.height - 80});
        screen->view().addSubview(keys->viewRef());
        keys->setGroupIndex(0);
        keys->reInitView();
        keys->activateView();
        keys->centerKeysVertically();
        host->runUntilIdle();
    }
    void stop()
    {
        // The keyboard is deactivated and its run loop stopped while the host and the views still
        // exist. The session goes last, because the keyboard works on it until then, and the
        // shared edit state is reset so that erase mode cannot leak into the next test.
        keys->deactivateView();
        keys->stopRunLoop();
        host.reset();
        keys.reset();
        screen.reset();
        foundation::NotificationCenter::defaultCenter().removeObserver(this);
        DVPatternEditState::shared().reset();
        destroySessionMgr();
    }
    void TearDown() override { stop(); }

    // A point in a key's frame, relative to its size, in window coordinates.
    Point on(int key, double fx = 0.5, double fy = 0.5)
    {
        // A frame is given in the superview's coordinates, so the conversion starts from the
        // superview and not from the key itself. Tests that want a white key mostly pass 0.85 for
        // fy, low on the key and clear of the black keys, which win where the two overlap.
        const Rect f = keys->keyButton(key)->frame();
        return keys->keyButton(key)->superview()->convert(
            Point{f.x() + f.width() * fx, f.y() + f.height() * fy}, nullptr);
    }
    std::vector<int> held()
    {
        // Reads the notes held by the arpeggiator of group 0, where the keyboard sends its
        // presses. They come in the player's own order, so a test that expects several notes sorts
        // them first.
        std::vector<int> notes;
        for (const ArpNote& note : session->GetSequencer()->GetArpPlayer(0).GetHeldNotes())
            notes.push_back(note.m_nNote);
        return notes;
    }
    void tick(int n = 1)
    {
        // Advances one timer interval at a time, so that each tick is a separate step of the
        // host's clock. The running light test counts on one light per tick.
        for (int i = 0; i < n; ++i) host->advance(DVKeysViewController::kTimerInterval);
    }
    std::vector<int> litLights(const DVKeyglow& strip)
    {
        // The result holds positions within one strip, 0 to 11, not key numbers: key 13 shows as
        // light 1 of the upper strip.
        std::vector<int> lit;
        for (int i = 0; i < DVKeyglow::kLightCount; ++i)
            if (strip.lightAtIndex(i)->isPlaying()) lit.push_back(i);
        return lit;
    }
};

using Notes = std::vector<int>;
using Posts = std::vector<std::string>;

} // namespace

TEST_F(Keyboard, AFingerTakesTheKeyUnderItBlackKeysFirst)
{
    const Rect container = keys->keysContainerView()->frame();
    // A point near the left edge, on the line between the two rows. One point up it meets key 12,
    // the first of the upper row; one point down it meets the lower row's light strip.
    const Point centre = keys->view().convert(
        Point{container.x() + container.width() * 0.05, container.y() + container.height() * 0.5}, nullptr);
    struct Case
    {
        const char* name;
        Point at;
        int note; // -1: nothing plays
    };
    const Rect black = keys->keyButton(1)->frame();
    // Here dx is in points from the key's left edge, so a negative value or one above the width
    // lies outside the frame. The cases bracket the reach of a black key: 1.5 points outside still
    // plays 61, 3 points outside gives the white key's 60.
    const auto beside = [&](int key, double dx) {
        const Rect f = keys->keyButton(key)->frame();
        return keys->keyButton(key)->superview()->convert(Point{f.x() + dx, f.y() + f.height() * 0.5},
                                                          nullptr);
    };
    // The keyboard starts in octave 5, so a key plays 5 * 12 plus its index: key 2 gives 62 and
    // key 13 gives 73.
    for (const Case& c : std::to_array<Case>({
             {"a white key", on(2, 0.5, 0.9), 62},
             {"a black key", on(1), 61},
             {"1 point left of a black key's frame", beside(1, -1), 61},
             {"1.5 points right of a black key's frame", beside(1, black.width() + 1.5), 61},
             {"3 points left of a black key's frame: the white key beneath", beside(1, -3), 60},
             {"the upper row's black key", on(13), 73},
             {"just above the container's centre: the upper row", {centre.x, centre.y - 1}, 72},
             {"just below the centre: the lower row's light strip, no key", {centre.x, centre.y + 1}, -1},
             {"above the keyboard", {centre.x, 85}, -1},
         })) {
        SCOPED_TRACE(c.name);
        posted.clear();
        const int finger = host->touchDown(c.at);
        EXPECT_EQ(held(), c.note == -1 ? Notes{} : Notes{c.note});
        host->up(finger);
        EXPECT_EQ(held(), Notes{});
        // A touch that finds no key stays silent at both ends: it posts no press, and lifting it
        // posts no unpress either.
        EXPECT_EQ(posted, c.note == -1 ? Posts{} : Posts({kKeyDidPress, kKeyDidUnpress}));
    }
}

TEST_F(Keyboard, OneFingerAcrossThreeWhiteKeysPlaysEachInTurn)
{
    const int finger = host->touchDown(on(0, 0.5, 0.85));
    EXPECT_EQ(held(), Notes{60});
    // The move goes straight from key 0 to key 2 without a stop on the black key between them, so
    // only the keys where the finger arrives may sound.
    host->move(finger, on(2, 0.5, 0.85));
    EXPECT_EQ(held(), Notes{62});
    host->move(finger, on(4, 0.5, 0.85));
    EXPECT_EQ(held(), Notes{64});
    EXPECT_TRUE(keys->keyButton(4)->isHighlighted());
    EXPECT_FALSE(keys->keyButton(0)->isHighlighted());
    host->up(finger);
    EXPECT_EQ(held(), Notes{});
    // The strict alternation shows that a slide releases the old key before it presses the next.
    // Were the order reversed, two presses would stand side by side and two notes would overlap
    // for a moment.
    EXPECT_EQ(posted, Posts({kKeyDidPress, kKeyDidUnpress, kKeyDidPress, kKeyDidUnpress, kKeyDidPress,
                             kKeyDidUnpress}));
    // Every key plays at the channel's velocity, and the last key pressed is the selected key.
    EXPECT_EQ(session->GetSequencer()->GetArpPlayer(0).GetVelocity(), channel->getVelocity());
    EXPECT_EQ(channel->getNote(), 64);
    EXPECT_EQ(keys->selectedKeyIndex(), 4);
    // The finger is already up, so the selection has to show in the image for the normal state,
    // apart from the pressed highlight. Key 0 was selected at the start of the slide and must have
    // given its image back.
    EXPECT_EQ(keys->keyButton(4)->backgroundImageForState(kStateNormal), Image::named("whitekey3_highlight"));
    EXPECT_EQ(keys->keyButton(0)->backgroundImageForState(kStateNormal), nullptr);

    // A finger that slid off the keyboard and comes back presses the key it reaches; one that landed on no
    // key plays nothing wherever it goes.
    const int slider = host->touchDown(on(5, 0.5, 0.85));
    // Sliding into the keyless strip at the top ends note 65, yet the finger stays tracked, so
    // reaching key 7 plays 67. The stray finger below takes the same path the other way round and
    // is not tracked, because it began on no key.
    host->move(slider, {on(5).x, 82});
    EXPECT_EQ(held(), Notes{});
    host->move(slider, on(7, 0.5, 0.85));
    EXPECT_EQ(held(), Notes{67});
    host->up(slider);
    const int stray = host->touchDown({on(5).x, 82});
    host->move(stray, on(5, 0.5, 0.85));
    EXPECT_EQ(held(), Notes{});
    host->up(stray);
}

TEST_F(Keyboard, TwoFingersOnOneKeyEndTheNoteWithTheLastFinger)
{
    // Both points lie on white key 0, at 40 and 60 percent of its width, so the two touches share
    // one key and one note.
    const int first = host->touchDown(on(0, 0.4, 0.85));
    const int second = host->touchDown(on(0, 0.6, 0.85));
    EXPECT_EQ(posted, Posts({kKeyDidPress, kKeyDidPress})) << "the second finger presses the key again";
    host->up(first);
    EXPECT_EQ(held(), Notes{60}) << "lifting the first finger sends nothing";
    // Still two posts after the first lift: the unpress has to wait until no finger is left on the
    // key, or the note would be cut off under the second one.
    EXPECT_EQ(posted.size(), 2u);
    host->up(second);
    EXPECT_EQ(held(), Notes{});
    EXPECT_EQ(posted.back(), kKeyDidUnpress);
}

TEST_F(Keyboard, TheOctaveSetsTheNotesOfBothRows)
{
    struct Case
    {
        int octave, key, note;
    };
    // The note is octave * 12 + key, with keys 12 to 23 in the upper row: 8 * 12 + 23 = 119 at the
    // top and 0 at the bottom, both within the MIDI range of 0 to 127.
    for (const Case c :
         std::to_array<Case>({{8, 12, 108}, {8, 23, 119}, {8, 0, 96}, {0, 0, 0}, {0, 23, 23}, {5, 12, 72}})) {
        SCOPED_TRACE("octave " + std::to_string(c.octave) + " key " + std::to_string(c.key));
        keys->setOctave(c.octave);
        const int finger = host->touchDown(on(c.key, 0.5, 0.4));
        EXPECT_EQ(held(), Notes{c.note});
        host->up(finger);
    }
}

TEST_F(Keyboard, AMutedChannelPlaysNothingButTheKeyStillShows)
{
    channel->setMute(true);
    const int finger = host->touchDown(on(2, 0.5, 0.85));
    EXPECT_EQ(held(), Notes{});
    EXPECT_EQ(posted, Posts{});
    EXPECT_TRUE(keys->keyButton(2)->isHighlighted());
    EXPECT_EQ(keys->selectedKeyIndex(), 2);
    // The key's event state follows the note and not the finger: the key is highlighted and
    // selected while its state still reads released, because the muted channel started nothing
    // that would have to be ended.
    EXPECT_EQ(keys->keyEvent(2), DVKeysViewController::kKeyReleased);
    host->up(finger);
    channel->setMute(false);
}

TEST_F(Keyboard, LiveVelocityNotesPlayOnlyOnKeysNoFingerHolds)
{
    // This finger stays down through the whole table. It keeps key 0 occupied, which is what makes
    // the first case a held key.
    const int finger = host->touchDown(on(0, 0.5, 0.85));
    DVVelocityEvent event;
    event.channel = kKeys;
    event.velocity = 120;
    struct Case
    {
        const char* name;
        int note;
        int channel;
        Notes heldAfter;
        // The finger's press leaves the player at the channel's velocity, 63. The value changes to
        // 120 only once a live note gets through, so a 63 proves that the event was turned away.
        int arpVelocity;
    };
    // The cases build on one another, so their order matters: note 62 from the third case is still
    // held in the fourth. Note 100 lies past the last key, 60 + 23 = 83, and plays although no key
    // can show it.
    for (const Case& c : std::to_array<Case>({
             {"a held key", 60, kKeys, Notes{60}, 63},
             {"another group's keys channel", 62, 18 + kKeys, Notes{60}, 63},
             {"a free key", 62, kKeys, Notes{60, 62}, 120},
             {"a note above the keyboard", 100, kKeys, Notes{60, 62, 100}, 120},
         })) {
        SCOPED_TRACE(c.name);
        event.note = c.note;
        event.channel = c.channel;
        keys->processEvent(event, true);
        Notes now = held();
        std::sort(now.begin(), now.end());
        EXPECT_EQ(now, c.heldAfter);
        EXPECT_EQ(session->GetSequencer()->GetArpPlayer(0).GetVelocity(), c.arpVelocity);
    }
    host->up(finger);
}

TEST_F(Keyboard, SoundingNotesShowOnKeysAndLights)
{
    // The notes are set on the channel directly, with no finger involved, so the keys can learn of
    // them only by reading the channel on a timer tick.
    channel->setNoteOn(true, MidiChannel::kNoTag, 62, 90, false);
    channel->setNoteOn(true, MidiChannel::kNoTag, 73, 90, false);
    channel->setNoteOn(true, MidiChannel::kNoTag, 40, 90, false); // below the keyboard
    tick();
    // Offsets from the lowest note, 60, choose the light: 62 gives key 2, light 2 of the lower
    // strip; 73 gives key 13, light 1 of the upper one. Note 40 would give -20 and has to be
    // dropped before it is used as an index.
    EXPECT_EQ(litLights(*keys->lowerOctaveKeyglow()), Notes{2});
    EXPECT_EQ(litLights(*keys->upperOctaveKeyglow()), Notes{1});
    EXPECT_TRUE(keys->keyButton(2)->isHighlighted());
    EXPECT_TRUE(keys->keyButton(13)->isHighlighted());
    EXPECT_FALSE(keys->keyButton(0)->isHighlighted());
    channel->setNoteOn(false, MidiChannel::kNoTag, 62, 0, false);
    tick();
    EXPECT_EQ(litLights(*keys->lowerOctaveKeyglow()), Notes{});
    EXPECT_FALSE(keys->keyButton(2)->isHighlighted());
    // A key a finger holds stays pressed whatever the channel says.
    const int finger = host->touchDown(on(4, 0.5, 0.85));
    channel->clearNoteFlags();
    tick();
    EXPECT_TRUE(keys->keyButton(4)->isHighlighted());
    host->up(finger);
}

TEST_F(Keyboard, TheRunningLightWalksOnceAroundTheOctave)
{
    struct Case
    {
        const char* name;
        DVChordModeEnum chordMode;
        DVScaleRootEnum root;
        int direction;
        // With the chord set on, the walk starts at light 0 whatever the root is. Otherwise it
        // starts one step past the root in the direction of travel: D is light 2, so upwards it
        // begins at 3; C is light 0, so downwards it wraps to 11.
        int first, second;
    };
    for (const Case& c : std::to_array<Case>({
             {"chord set, down", DVChordModeChordSet, DVScaleRootD, -1, 0, 11},
             {"chord set, up", DVChordModeChordSet, DVScaleRootD, 1, 0, 1},
             {"root D, up", DVChordModeOff, DVScaleRootD, 1, 3, 4},
             {"root C, down", DVChordModeOff, DVScaleRootC, -1, 11, 10},
         })) {
        SCOPED_TRACE(c.name);
        session->SetChordMode(0, c.chordMode);
        session->SetRootKey(0, c.root);
        // Only the sign of the argument counts: 3 and -3 still move the light by one position per
        // tick.
        keys->animateKeyglowInDirection(c.direction * 3);
        tick();
        EXPECT_EQ(litLights(*keys->lowerOctaveKeyglow()), Notes{c.first});
        EXPECT_EQ(litLights(*keys->upperOctaveKeyglow()), Notes{c.first});
        tick();
        EXPECT_EQ(litLights(*keys->lowerOctaveKeyglow()), Notes{c.second});
        // One tick for the first light, one for the second and these ten make twelve, a full
        // octave. The thirteenth tick below darkens the strip and sets the direction back to 0,
        // which leaves the keyboard ready for the next case.
        tick(10);
        EXPECT_EQ(litLights(*keys->lowerOctaveKeyglow()).size(), 1u) << "twelve ticks show one light each";
        tick();
        EXPECT_EQ(litLights(*keys->lowerOctaveKeyglow()), Notes{});
        EXPECT_EQ(keys->animateKeyglowDirection(), 0);
    }
}

TEST_F(Keyboard, AKeyPressMarksTheDiscoveryStepsOfWhatIsOn)
{
    DVFeatureManager& features = DVFeatureManager::instance();
    // The feature manager is shared by the whole program, so steps completed by an earlier test
    // would otherwise count here.
    features.resetDiscoveredFeatures();
    session->SetScale(0, static_cast<DVScaleTypeEnum>(1));
    host->up(host->touchDown(on(0, 0.5, 0.85)));
    ASSERT_NE(features.featureForID(dvfeature::kScale), nullptr);
    EXPECT_TRUE(features.featureForID(dvfeature::kScale)->stepsComplete().at(1));
    ASSERT_NE(features.featureForID(dvfeature::kChords), nullptr);
    // Chord mode was never switched on in this test, so the same key press has to leave the chord
    // step open.
    EXPECT_FALSE(features.featureForID(dvfeature::kChords)->stepsComplete().at(1));
}

// The keys read no touch force: a key pressed with pressure, on a device that has it or not, discovers
// nothing of pressure playing (a pad pressed in that mode does).
TEST_F(Keyboard, AKeyPressedWithPressureDiscoversNothingOfPressurePlaying)
{
    DVFeatureManager& features = DVFeatureManager::instance();
    const auto discovered = [&] {
        const auto* feature = features.featureForID(dvfeature::kNoteRepeatByPressure);
        return feature != nullptr && feature->stepsComplete().at(0);
    };
    struct Case
    {
        bool device;
        double force;
        bool discovered;
    };
    // Only the last case has both a capable device and real force, the combination that could set
    // off a discovery. The first two each lack one of them.
    for (const Case c : {Case{false, 0.5, false}, Case{true, 0, false}, Case{true, 0.5, false}}) {
        SCOPED_TRACE(testing::Message() << c.device << " " << c.force);
        features.resetDiscoveredFeatures();
        session->Enable3DTouch(c.device);
        // The force is given as a share of the largest possible value, so 0.5 is a touch at half
        // of the full pressure.
        host->up(host->touchDown(on(0, 0.5, 0.85), {.force = c.force * ui::kMaximumPossibleForce}));
        EXPECT_EQ(discovered(), c.discovered);
    }
    session->Enable3DTouch(false);
}

// A key held in erase mode erases its note's recorded events instead of playing; the erase ends with the
// key (the channel counts the key up again), however erase mode or the octave changed while it was held.
TEST_F(Keyboard, AKeyHeldInEraseModeErasesItsNoteUntilItIsReleased)
{
    struct Case
    {
        const char* name;
        // The lambdas in the table capture nothing and so convert to a plain function pointer.
        // That is why the fixture and the finger are passed in.
        void (*release)(Keyboard&, int finger);
    };
    for (const Case& c : std::to_array<Case>({
             {"lifted in erase mode", [](Keyboard&k, int finger) { k.host->up(finger); }},
             {"erase mode switched off before lifting",
              [](Keyboard&k, int finger) {
                  // The release has to go by the state the key was pressed in and not by the
                  // current mode. Otherwise it would end a note that never played and leave the
                  // erase running.
                  DVPatternEditState::shared().setEraseMode(false);
                  k.host->up(finger);
              }},
             // The page releases held keys after the octave has changed: the key's note now lies outside
             // the keyboard.
             {"released after an octave change",
              [](Keyboard&k, int finger) {
                  // In octave 7 the keyboard begins at 84, so note 60 would be key -24. The erase
                  // can only be ended through the note remembered at the press, not by working it
                  // out again from the key.
                  k.keys->setOctave(7);
                  // Ends the erase while the finger is still down. The lift that follows must not
                  // count the key up a second time.
                  k.keys->resetKeyEvents();
                  k.host->up(finger);
                  // Back to the starting octave, since the press at the end of each case expects
                  // key 0 to play 60 again.
                  k.keys->setOctave(5);
              }},
             {"released by a group mode change", [](Keyboard&k, int) { k.keys->resetKeyEvents(); }},
             {"a second finger on the key, both lifted",
              [](Keyboard&k, int finger) {
                  const int second = k.host->touchDown(k.on(0, 0.6, 0.85));
                  k.host->up(finger);
                  EXPECT_TRUE(k.keys->isErasingNote(60)) << "a finger still holds the key";
                  k.host->up(second);
              }},
         })) {
        SCOPED_TRACE(c.name);
        DVPatternEditState::shared().setEraseMode(true);
        // Each case ends with a normal press that posts notifications, and these must not count
        // against the next case.
        posted.clear();
        const int finger = host->touchDown(on(0, 0.5, 0.85));
        EXPECT_TRUE(keys->isErasingNote(60));
        EXPECT_EQ(keys->keyEvent(0), DVKeysViewController::kKeyErasing);
        // The channel counts an erasing key as pressed although nothing sounds. The count has to
        // return to 0 on every way out, or the channel would go on believing that a key is down.
        EXPECT_EQ(channel->getPressCounter(), 1);
        EXPECT_EQ(held(), Notes{}) << "nothing plays";

        c.release(*this, finger);
        // Erase mode is switched off only after the release, so that each case lets go of the key
        // in the mode it has chosen. For the group mode case the finger is still down here, and
        // the key must nevertheless be free to play again.
        DVPatternEditState::shared().setEraseMode(false);
        EXPECT_FALSE(keys->isErasingNote(60));
        EXPECT_EQ(keys->keyEvent(0), DVKeysViewController::kKeyReleased);
        EXPECT_EQ(channel->getPressCounter(), 0);
        EXPECT_EQ(posted, Posts{}) << "erasing posts no key notifications";
        // The next press plays again.
        const int again = host->touchDown(on(0, 0.5, 0.85));
        EXPECT_EQ(held(), Notes{60});
        host->up(again);
    }
}

TEST_F(Keyboard, EraseModeNeedsASoundButNotAnUnmutedChannel)
{
    DVPatternEditState::shared().setEraseMode(true);
    struct Case
    {
        const char* name;
        int loadState;
        bool muted;
        bool erasing;
    };
    // With no sound loaded the press neither erases nor counts. A mute stops playing only: the
    // recorded events are still there to be erased, so the muted channel erases note 62.
    for (const Case& c : std::to_array<Case>({{"no sound", MidiChannel::kEmpty, false, false},
                                              {"muted", MidiChannel::kLoaded, true, true}})) {
        SCOPED_TRACE(c.name);
        channel->setLoadState(c.loadState);
        channel->setMute(c.muted);
        const int finger = host->touchDown(on(2, 0.5, 0.85));
        EXPECT_EQ(keys->isErasingNote(62), c.erasing);
        EXPECT_EQ(held(), Notes{});
        host->up(finger);
        EXPECT_FALSE(keys->isErasingNote(62));
        EXPECT_EQ(channel->getPressCounter(), 0);
    }
    channel->setMute(false);
    channel->setLoadState(MidiChannel::kLoaded);
}
