// The animated switch: taps flip it, drags decide on release at the middle, every change of state (also
// one made in code) sends value changed once, the knob glides at 40 units a second, and a disabled switch
// shows its disabled look and ignores touches. The mover snaps to its end.
#include "Common/Views/Controls/Switch/DVAnimatedSwitch.h"
#include "Common/Views/Controls/Switch/DVAcceleratedMover.h"

#include "platform/ui/HeadlessHost.h"
#include "platform/ui/ViewController.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace ui;

namespace {

struct Stage
{
    test::HeadlessHost host;
    Ref<ViewController> vc = make<ViewController>();
    Ref<DVAnimatedSwitch> sw = make<DVAnimatedSwitch>(Rect{100, 100, 52, 26});
    int changes = 0;

    explicit Stage(const char* profile = "ipad") : host(DeviceProfile::named(profile))
    {
        vc->view().addSubview(sw);
        host.setRoot(vc);
        sw->addTarget([this](Control&, const Event*) { ++changes; }, kValueChanged);
        host.runUntilIdle();
    }
    // The window point that drags the knob to position t.
    Point at(double t) const { return sw->convert(Point{sw->dotPadding() + sw->travel() * t, 13}, nullptr); }
    void settle() { host.advance(0.2); }
};

} // namespace

TEST(DVAnimatedSwitch, TapsAndDragsDecideTheState)
{
    const struct
    {
        const char* name;
        bool startOn;
        double from, to;
        bool on;
        int changes;
    } cases[] = {
        {"tap on an off switch", false, 0.1, 0.1, true, 1},
        {"tap on an on switch", true, 0.9, 0.9, false, 1},
        {"drag off to 0.6", false, 0.0, 0.6, true, 1},
        {"drag off to 0.4", false, 0.0, 0.4, false, 0},
        {"drag on to 0.7", true, 1.0, 0.7, true, 0},
        {"drag on to 0.3", true, 1.0, 0.3, false, 1},
        // Within a quarter of the travel from where the knob stood, a drag is a tap wherever it ends.
        {"drag within a quarter is a tap", false, 0.05, 0.2, true, 1},
        {"drag within a quarter from on is a tap", true, 0.95, 0.8, false, 1},
        {"drag just past a quarter", false, 0.0, 0.3, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        s.sw->setOn(c.startOn);
        s.settle();
        s.changes = 0;
        s.host.drag(s.at(c.from), s.at(c.to), 0.1, 4);
        EXPECT_EQ(s.sw->isOn(), c.on);
        EXPECT_EQ(s.changes, c.changes);
        s.settle();
        EXPECT_FALSE(s.sw->isGliding());
        EXPECT_DOUBLE_EQ(s.sw->knobPosition(), c.on ? 1 : 0);
        const double ringX = s.sw->switchSliderCircle()->frame().x();
        EXPECT_DOUBLE_EQ(ringX, 2 + (c.on ? s.sw->travel() : 0));
    }
}

TEST(DVAnimatedSwitch, GlidesAtFortyUnitsASecondAndReportsChangesInCode)
{
    Stage s;
    s.sw->setOn(true, true);
    EXPECT_EQ(s.changes, 1) << "a change in code sends value changed";
    s.sw->setOn(true, true);
    EXPECT_EQ(s.changes, 1) << "no change, no event";
    // The first frame (1/60 s) has the knob part of the way; it rests at the end within 50 ms.
    s.host.advance(0.02);
    EXPECT_GT(s.sw->knobPosition(), 0.2);
    EXPECT_LT(s.sw->knobPosition(), 1);
    s.host.advance(0.03);
    EXPECT_DOUBLE_EQ(s.sw->knobPosition(), 1);
    EXPECT_FALSE(s.sw->isGliding());
    // The on look follows the knob.
    EXPECT_NE(s.sw->switchSliderCircle()->image(), Image::named("SwitchSliderCircle"));
    s.sw->setOn(false);
    EXPECT_EQ(s.changes, 2);
    s.host.runUntilIdle();
    EXPECT_EQ(s.sw->switchSliderCircle()->image(), Image::named("SwitchSliderCircle"));
}

TEST(DVAnimatedSwitch, DisabledShowsItsLookAndIgnoresTouches)
{
    Stage s;
    s.sw->setOn(true);
    s.sw->setEnabled(false);
    s.host.runUntilIdle();
    EXPECT_EQ(s.sw->switchBackground()->image(), Image::named("SwitchBackgroundDisabled"));
    EXPECT_EQ(s.sw->switchSliderCircle()->image(), Image::named("SwitchSliderCircleDisabled"));
    EXPECT_EQ(s.sw->switchSliderCenter()->image(), Image::named("SwitchSliderDotDisabled"));
    s.changes = 0;
    s.host.drag(s.at(1), s.at(0), 0.1, 4);
    s.host.tap(*s.sw);
    s.settle();
    EXPECT_TRUE(s.sw->isOn());
    EXPECT_EQ(s.changes, 0);
    EXPECT_DOUBLE_EQ(s.sw->knobPosition(), 1);
    s.sw->setEnabled(true);
    s.host.runUntilIdle();
    EXPECT_EQ(s.sw->switchBackground()->image(), Image::named("SwitchBackground"));
}

TEST(DVAcceleratedMover, RunsAtTopSpeedAndSnapsToTheEnd)
{
    DVAcceleratedMover mover(std::numeric_limits<double>::max(), 40);
    mover.moveTo(0);
    EXPECT_FALSE(mover.isMoving()) << "a move to where it stands";
    mover.moveTo(1);
    EXPECT_TRUE(mover.isMoving());
    EXPECT_DOUBLE_EQ(mover.getUpdatedPositionForTime(0.01), 0.4);
    EXPECT_DOUBLE_EQ(mover.getUpdatedPositionForTime(0.02), 1);
    EXPECT_FALSE(mover.isMoving());
    // A gentle mover overshoots, brakes, comes back and snaps when it passes the end again.
    DVAcceleratedMover gentle(10, 40);
    gentle.moveTo(1);
    double position = 0;
    int steps = 0;
    while (gentle.isMoving() && steps < 1000) {
        position = gentle.getUpdatedPositionForTime(0.05);
        ++steps;
    }
    EXPECT_LT(steps, 1000);
    EXPECT_DOUBLE_EQ(position, 1);
}

TEST(DVAnimatedSwitch, FixturePageOnTheTabletAndAPhone)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        SCOPED_TRACE(profile);
        test::HeadlessHost host(DeviceProfile::named(profile));
        auto vc = make<ViewController>();
        vc->view().setBackgroundColor(Color{0.13, 0.13, 0.14, 1});
        host.setRoot(vc);
        const struct
        {
            bool on, enabled;
            int tint;
        } shown[] = {{false, true, 0}, {true, true, 0},   {true, true, 1},
                     {true, true, 2},  {false, false, 0}, {true, false, 0}};
        for (std::size_t i = 0; i < std::size(shown); ++i) {
            auto sw = make<DVAnimatedSwitch>(
                Rect{20 + 70.0 * static_cast<double>(i % 3), 30 + 50.0 * static_cast<double>(i / 3), 52, 26});
            sw->setTintType(shown[i].tint);
            sw->setOn(shown[i].on);
            sw->setEnabled(shown[i].enabled);
            vc->view().addSubview(sw);
        }
        host.runUntilIdle();
        EXPECT_TRUE(host.renderPNG(uiprobe::fixturePath(std::string("animated-switch-") + profile + ".png")));
    }
}
