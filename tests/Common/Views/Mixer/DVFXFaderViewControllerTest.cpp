// The group fader strip on the offscreen host with the application's session: the fader law and its round
// trip, the send and mute buttons against the live sound setup, the meter's 8 s stop, the send-only view,
// the large tablet's fader; and the fixture pages of the mixer's controls (both effect panels, four strips,
// the effect list) on the tablet and a phone.
#include "Common/Views/Mixer/DVFXFaderViewController.h"

#include "Common/AudioIO/AudioHelper.h"
#include "Common/Views/Mixer/DVFXSelection.h"
#include "Common/Views/Mixer/DVFXViewController.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/Common/Views/Mixer/MixerSession.h"
#include "tests/support/FixturePage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace ui;
using mixertest::MixerSession;

namespace {

// Keeps every argument the strip hands to its delegate, in call order, so a test can count the
// reports as well as read them.
struct MixerScreen : DVFXFaderDelegate
{
    std::vector<bool> muteChanges;
    void muteDidChange(bool changed) override { muteChanges.push_back(changed); }
};

// Builds the strip of one group at that group's place in the row: group 2 starts two strip widths
// from the left. The host runs until idle before refresh, so the strip has been laid out when the
// group's values are put on its controls. The owner may be null.
Ref<DVFXFaderViewController> addStrip(test::HeadlessHost& host, ViewController& root, int group,
                                      MixerScreen* owner)
{
    auto strip = make<DVFXFaderViewController>(DVFXFaderViewController::kLayoutName, group);
    strip->setDelegate(owner);
    const double w = strip->view().frame().width();
    strip->view().setFrame({{w * group, 0}, strip->view().frame().size});
    root.view().addSubview(strip->viewRef());
    host.runUntilIdle();
    strip->refresh();
    return strip;
}

// A fader without a level meter counts as not polling. The meter is fetched anew on each call
// because a layout can replace it.
bool polling(DVFXFaderViewController& strip)
{
    return strip.fader()->levelMeter() && strip.fader()->levelMeter()->isPolling();
}

} // namespace

class DVFXFaderViewControllerTest : public MixerSession
{};

TEST_F(DVFXFaderViewControllerTest, TheFaderSetsTheGroupVolumeAndShowsItConvertedBack)
{
    test::HeadlessHost host(DeviceProfile::named("ipad"));
    auto root = make<ViewController>();
    host.setRoot(root);
    auto strip = addStrip(host, *root, 2, nullptr);
    GroupInfo& group = *ProjectInfo::get().getGroup(2);
    // The three points lie on gain = (0.1^(1 - position) - 0.1) / 0.9. Position 1 gives 0.9 / 0.9
    // = 1, position 0 gives 0, and the middle gives (0.3162 - 0.1) / 0.9, about 0.24, so half the
    // travel is roughly a quarter of full gain.
    const struct
    {
        double position;
        float gain;
    } cases[] = {
        {1.0, 1.0f},
        {0.0, 0.0f},
        {0.5, static_cast<float>((std::sqrt(0.1) - 0.1) / 0.9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        strip->fader()->delegate()->sliderValueChangedShouldAnimate(*strip->fader(), c.position, false);
        EXPECT_NEAR(group.getVolume(), c.gain, 1e-6);
        // The fader has to show the stored gain converted back, not the position it was given.
        // That is why this comparison is exact while the next one allows a small error.
        EXPECT_EQ(strip->fader()->value(), AudioHelper::convertVolumeToSlider(group.getVolume()));
        EXPECT_NEAR(strip->fader()->value(), c.position, 1e-6);
    }

    // A finger dragging the thumb past the top gives full gain.
    group.setVolume(0.2f);
    // Moves the thumb to the new gain before its centre is read; otherwise the drag would start
    // from where the last case left it.
    strip->refresh();
    const Point thumb = host.center(*strip->fader()->sliderImageView());
    host.drag(thumb, {thumb.x, thumb.y - 800}, 0.2);
    EXPECT_EQ(group.getVolume(), 1.0f);
    EXPECT_EQ(strip->fader()->value(), 1.0);
}

TEST_F(DVFXFaderViewControllerTest, SendsAndMuteActOnTheGroup)
{
    test::HeadlessHost host(DeviceProfile::named("iphone6"));
    auto root = make<ViewController>();
    host.setRoot(root);
    MixerScreen screen;
    auto strip = addStrip(host, *root, 1, &screen);
    GroupInfo& group = *ProjectInfo::get().getGroup(1);
    // Pairs each button with the getter of the flag it changes, so one loop covers both sends and
    // a mix-up of FX1 and FX2 would fail. A send is on while its flag is false.
    const struct
    {
        const char* name;
        Button* button;
        bool (GroupInfo::*muted)() const;
    } sends[] = {{"FX1", strip->fx1Button(), &GroupInfo::getMuteFX1},
                 {"FX2", strip->fx2Button(), &GroupInfo::getMuteFX2}};
    for (const auto& s : sends) {
        SCOPED_TRACE(s.name);
        Button& button = *s.button;
        EXPECT_EQ(button.accessibilityLabel, std::string(s.name) + " B");
        EXPECT_TRUE(button.isSelected()) << "the send starts on";
        host.tap(button);
        EXPECT_TRUE((group.*s.muted)());
        EXPECT_FALSE(button.isSelected());
        host.tap(button);
        EXPECT_FALSE((group.*s.muted)());
        EXPECT_TRUE(button.isSelected());
    }
    EXPECT_TRUE(screen.muteChanges.empty());

    host.tap("Mute B");
    EXPECT_TRUE(session->GetGroupMute(1));
    EXPECT_TRUE(strip->muteButton()->isSelected());
    host.tap("Mute B");
    EXPECT_FALSE(session->GetGroupMute(1));
    EXPECT_FALSE(strip->muteButton()->isSelected());
    // Muting and unmuting both report true, so the argument tells that the mute was changed and
    // not which state it is in now.
    EXPECT_EQ(screen.muteChanges, (std::vector<bool>{true, true}));

    // refresh shows what others changed.
    group.setMuteFX2(true);
    // Neither change goes through the strip, so its buttons show the old state until refresh reads
    // the group and the session again. FX1 was left on and must stay lit.
    session->SetGroupMute(1, true);
    strip->refresh();
    EXPECT_TRUE(strip->fx1Button()->isSelected());
    EXPECT_FALSE(strip->fx2Button()->isSelected());
    EXPECT_TRUE(strip->muteButton()->isSelected());
}

TEST_F(DVFXFaderViewControllerTest, TheMeterStopsEightSecondsAfterTheStripStops)
{
    test::HeadlessHost host(DeviceProfile::named("ipad"));
    auto root = make<ViewController>();
    host.setRoot(root);
    auto strip = addStrip(host, *root, 0, nullptr);
    EXPECT_FALSE(polling(*strip));

    strip->startLoop();
    EXPECT_TRUE(polling(*strip));
    // Stopped and restarted within 8 s: the meter never stops.
    strip->stopLoop();
    EXPECT_FALSE(strip->isStarted());
    host.advance(5);
    EXPECT_TRUE(polling(*strip));
    strip->startLoop();
    EXPECT_FALSE(strip->isStopPending());
    // The cancelled stop would have fallen due 3 s into these 10 s, so a timer left behind by the
    // restart would show up here.
    host.advance(10);
    EXPECT_TRUE(polling(*strip));

    // A second stop keeps the first one's time.
    strip->stopLoop();
    host.advance(5);
    // Counted from the first stop, 5 s and 2.9 s make 7.9 s and the meter still runs; another 0.2
    // s makes 8.1 s and it has stopped. Had the second stop begun the delay again, the meter would
    // run until 13 s.
    strip->stopLoop();
    host.advance(2.9);
    EXPECT_TRUE(polling(*strip));
    host.advance(0.2);
    EXPECT_FALSE(polling(*strip));
    EXPECT_FALSE(strip->isStopPending());

    // A rebuilt fader's meter polls again while the strip is started.
    strip->startLoop();
    auto* oldMeter = strip->fader()->levelMeter().get();
    // The first layout keeps the frame as it is, so the rebuild further down can be put down to
    // the new height and not to layout as such.
    strip->view().setNeedsLayout();
    host.runUntilIdle();
    EXPECT_EQ(strip->fader()->levelMeter().get(), oldMeter) << "an unchanged frame rebuilt the fader";
    const Rect f = strip->view().frame();
    strip->view().setFrame({f.origin, {f.width(), f.height() - 40}});
    strip->view().setNeedsLayout();
    host.runUntilIdle();
    ASSERT_NE(strip->fader()->levelMeter().get(), oldMeter) << "the fader was not rebuilt";
    // The new meter has had no startLoop call of its own; it polls because the strip is still
    // started.
    EXPECT_TRUE(polling(*strip));
    strip->stopFaderRunLoop();
}

// Hiding the controls and starting the strip are separate states: hiding ends the polling at once,
// without the 8 s, but leaves isStarted as it was.
TEST_F(DVFXFaderViewControllerTest, OnlyTheSendButtonsShowWhileTheEffectPanelsDo)
{
    test::HeadlessHost host(DeviceProfile::named("iphone5"));
    auto root = make<ViewController>();
    host.setRoot(root);
    auto strip = addStrip(host, *root, 3, nullptr);
    strip->startLoop();
    strip->hideControlsExceptFXButtons(true);
    EXPECT_FALSE(polling(*strip));
    EXPECT_TRUE(strip->isStarted());
    // The casts give the braced list one element type, since the fader and the button come as
    // pointers to their own classes.
    for (View* v : {static_cast<View*>(strip->fader()), static_cast<View*>(strip->muteButton()),
                    strip->fullBackground()})
        EXPECT_TRUE(v->isHidden());
    EXPECT_FALSE(strip->fxBackground()->isHidden());
    EXPECT_FALSE(strip->fx1Button()->isHidden());
    EXPECT_FALSE(strip->fx2Button()->isHidden());

    strip->stopLoop();
    // The strip was stopped while its controls were hidden, yet showing them again starts the
    // meter. No time is advanced in between, so the check sees the state right after the switch.
    strip->hideControlsExceptFXButtons(false);
    EXPECT_TRUE(polling(*strip)) << "back on the faders, the meters run until the next stop";
    for (View* v : {static_cast<View*>(strip->fader()), static_cast<View*>(strip->muteButton()),
                    strip->fullBackground()})
        EXPECT_FALSE(v->isHidden());
    EXPECT_TRUE(strip->fxBackground()->isHidden());
    strip->stopFaderRunLoop();
}

TEST_F(DVFXFaderViewControllerTest, TheLargeTabletWidensTheFader)
{
    for (const char* profile : {"ipad", "ipadpro"}) {
        SCOPED_TRACE(profile);
        test::HeadlessHost host(DeviceProfile::named(profile));
        const bool pro = std::string(profile) == "ipadpro";
        auto root = make<ViewController>();
        host.setRoot(root);
        auto strip = addStrip(host, *root, 0, nullptr);
        const Rect fader = strip->fader()->frame();
        const double w = strip->view().bounds().width();
        EXPECT_EQ(strip->faderTopConstraint().constant(), pro ? 15 : 12);
        EXPECT_EQ(strip->faderBottomConstraint().constant(), pro ? 18 : 14);
        EXPECT_EQ(fader.minY(), strip->fx2Button()->frame().maxY() + strip->faderTopConstraint().constant());
        EXPECT_EQ(fader.maxY(),
                  strip->muteButton()->frame().minY() - strip->faderBottomConstraint().constant());
        if (pro) {
            // The 96 points are 84 with 6 added on each side, so the fader stays centred. In a
            // strip 100 wide it would start at (100 - 84) / 2 - 6 = 2 and end at 98.
            EXPECT_EQ(fader.width(), 96);
            EXPECT_EQ(fader.minX(), (w - 84) / 2 - 6) << "6 points left of where the layout puts it";
        }
    }
}

TEST_F(DVFXFaderViewControllerTest, TheFaderTakesItsDevicesTrackLevelLineAndClipLight)
{
    using Track = DVSlider::FaderMetrics::Track;
    // Track and level line vary independently: the iphone4s shares the stretched track with the
    // ipad but has the phones' line. The clip light follows the split between tablets and phones.
    const struct
    {
        const char* profile;
        Track track;
        bool phoneLine;
        double clipLightY;
    } cases[] = {{"ipad", Track::Stretched, false, -3},
                 {"ipadpro", Track::LargeTablet, false, -3},
                 {"iphone4s", Track::Stretched, true, 2},
                 {"iphone6", Track::TallPhone, true, 2},
                 {"iphone6plus", Track::TallPhone, true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        test::HeadlessHost host(DeviceProfile::named(c.profile));
        auto root = make<ViewController>();
        host.setRoot(root);
        auto strip = addStrip(host, *root, 1, nullptr);
        const DVSlider::FaderMetrics& m = strip->fader()->faderMetrics();
        EXPECT_EQ(m.track, c.track);
        EXPECT_EQ(m.phoneLevelLine, c.phoneLine);
        EXPECT_EQ(m.travelsWholeControl, std::string(c.profile) == "ipad");
        EXPECT_EQ(m.screenWidth, host.profile().screen.width);
        ASSERT_NE(strip->fader()->levelMeter(), nullptr);
        EXPECT_EQ(strip->fader()->levelMeter()->peakIndicator()->frame().y(), c.clipLightY);
    }
}

namespace {

// Gives the effect list its rows and one checked row for the picture. Closing and picking do
// nothing because the list is only drawn here, not tapped.
struct EffectList : DVFXSelectionDelegate
{
    std::vector<std::string> names;
    std::int64_t selected = 1;
    void shouldCloseFXSelection(DVFXSelection&) override {}
    void didSelectFxAtIndex(std::int64_t) override {}
    std::vector<std::string> fxListForSelection(DVFXSelection&) override { return names; }
    std::int64_t selectedFxIndex() override { return selected; }
};

} // namespace

TEST_F(DVFXFaderViewControllerTest, FixturePage)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        SCOPED_TRACE(profile);
        test::HeadlessHost host(DeviceProfile::named(profile));
        auto root = make<ViewController>();
        host.setRoot(root);
        std::vector<uiprobe::PageCell> cells;

        // Both effect panels, each with an effect (its knob moved) and with none.
        const Audio::eFX effects[2] = {Audio::kFXDelay, Audio::kFXLowPass};
        // The round without effects comes second, so both units are left on none when the loop
        // ends; that is why unit 0 is given its delay again afterwards.
        for (const bool on : {true, false}) {
            for (int u = 0; u < 2; ++u) {
                unit(u).setCurrentFX(on ? effects[u] : Audio::kFXNone);
                unit(u).setCurrentX(u == 0 ? 0.3f : 0.8f);
                unit(u).setCurrentY(u == 0 ? 0.7f : 0.2f);
                unit(u).setCurrentMix(0.6f);
                auto panel = make<DVFXViewController>();
                root->view().addSubview(panel->viewRef());
                // The panel is bound to its unit first, so that the enabling and the effect that
                // follow apply to that unit.
                panel->setChannelIndex(u);
                panel->setEnabled(unit(u).getCurrentFX() != Audio::kFXNone);
                panel->setFxIndex(unit(u).getCurrentFX());
                host.runUntilIdle();
                // The knob has room to move only once the pad is laid out, so a positive range
                // shows that the picture is not taken too early.
                EXPECT_GT(panel->sliderMaxXValue(), 0);
                cells.push_back(
                    {"FX" + std::to_string(u + 1) + ": " + unit(u).entry(unit(u).getCurrentFX()).name,
                     host.render(panel->view())});
                panel->viewRef()->removeFromSuperview();
            }
        }
        unit(0).setCurrentFX(Audio::kFXDelay);

        // Four strips: group B muted with its FX2 send off, C lower, the meters showing levels.
        ProjectInfo::get().getGroup(1)->setMuteFX2(true);
        session->SetGroupMute(1, true);
        ProjectInfo::get().getGroup(2)->setVolume(0.3f);
        // The rack starts with a provisional size and gets its real one after the loop, when the
        // strips' widths have been added up; the height is the last strip's.
        auto rack = make<View>(Rect(0, 0, 10, 10));
        root->view().addSubview(rack);
        std::array<Ref<DVFXFaderViewController>, 4> strips;
        double x = 0, h = 0;
        for (int g = 0; g < 4; ++g) {
            auto strip = make<DVFXFaderViewController>(DVFXFaderViewController::kLayoutName, g);
            strip->view().setFrame({{x, 0}, strip->view().frame().size});
            x += strip->view().frame().width();
            h = strip->view().frame().height();
            rack->addSubview(strip->viewRef());
            strips[static_cast<std::size_t>(g)] = strip;
        }
        rack->setFrame({0, 0, x, h});
        host.runUntilIdle();
        for (int g = 0; g < 4; ++g) {
            auto& strip = *strips[static_cast<std::size_t>(g)];
            strip.refresh();
            // Levels of 0.2, 0.4, 0.6 and 0.8 from A to D, so the four meters can be told apart.
            strip.fader()->setLevelMeterValue(0.2 + 0.2 * g);
        }
        host.runUntilIdle();
        cells.push_back({"four strips", host.render(*rack)});
        strips[1]->hideControlsExceptFXButtons(true);
        strips[3]->hideControlsExceptFXButtons(true);
        host.runUntilIdle();
        cells.push_back({"B and D: sends only", host.render(*rack)});
        // Ends the meters' loops before the strips are dropped at the end of the round.
        for (auto& s : strips) s->stopFaderRunLoop();
        rack->removeFromSuperview();

        // The effect list of FX1.
        EffectList list;
        // The names are taken in index order, so a row's number equals its effect's number.
        for (int fx = 0; fx < unit(0).getFXCount(); ++fx)
            list.names.push_back(unit(0).entry(Audio::eFX(fx)).name);
        auto selection = make<DVFXSelection>();
        selection->setFxTitle("FX1 SELECT");
        root->view().addSubview(selection->viewRef());
        selection->setDelegate(&list);
        host.runUntilIdle();
        cells.push_back({"effect list", host.render(selection->view())});

        // An empty result fails the test. The name carries the profile, as in
        // mixer_controls_ipad.png, so the two rounds do not overwrite each other's page.
        EXPECT_FALSE(uiprobe::writeFixturePage(std::string("mixer_controls_") + profile + ".png",
                                               std::string("Mixer controls, ") + profile, cells, 4)
                         .empty());
    }
}
