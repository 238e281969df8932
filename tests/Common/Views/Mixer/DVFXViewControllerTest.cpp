// The effect unit's XY panel on the offscreen host with the application's session: the glide of a tap, the
// jump of a touch on the knob, the clamp at the edges, a drag that stops a glide, the unit's slot and a
// render that follow the knob, the mix round trip, the no-effect look, no values before layout, and binding
// that leaves a ringing delay and the project alone.
#include "Common/Views/Mixer/DVFXViewController.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/Common/Views/Mixer/MixerSession.h"

#include <gtest/gtest.h>

#include <cmath>

// Test programs compile as one unit: this file's names stay its own.
namespace fxpaneltest {

using namespace ui;
using mixertest::MixerSession;

namespace {

const char* const kProfiles[] = {"ipad", "iphone6"};

struct Host : DVFXControllerDelegate
{
    int opened = 0;
    void showEffectsForController(DVFXViewController&) override { ++opened; }
};

// A panel bound to a unit as the mixer screens do it: bind, enable while the unit has an effect, show.
Ref<DVFXViewController> addPanel(test::HeadlessHost& host, ViewController& root, int unitIndex, Host* owner,
                                 Point at = {0, 0})
{
    auto panel = make<DVFXViewController>();
    panel->view().setFrame({at, panel->view().frame().size});
    root.view().addSubview(panel->viewRef());
    panel->setDelegate(owner);
    EffectInfo& slot = *ProjectInfo::get().getEffect(unitIndex);
    // The binding comes first, so that the effect set below meets the unit's own. It is the one
    // the unit already has, and setting it must not select it afresh, which would cut a ringing
    // tail and mark the project as edited.
    panel->setChannelIndex(unitIndex);
    panel->setEnabled(slot.getCurrentFX() != Audio::kFXNone);
    panel->setFxIndex(slot.getCurrentFX());
    host.runUntilIdle();
    return panel;
}

// Gives the pad a 200 x 200 touch area and a 40-point knob.
void makeTwoHundredSquare(test::HeadlessHost& host, DVFXViewController& panel)
{
    const Rect p = panel.gridPlaceholderView()->frame();
    const double margin = panel.sliderYOffset();
    // The touch area is the placeholder less the margin, hence 200 + margin for the height. With a
    // 40-point knob the travel is 200 - 40 = 160 both ways, the number from which the tests'
    // expected X and Y values are worked out.
    panel.gridPlaceholderView()->setFrame({p.origin, {200, 200 + margin}});
    panel.fxSlider()->setFrame({0, 0, 40, 40});
    panel.fxSliderImageView()->setFrame({0, 0, 40, 40});
    panel.view().setNeedsLayout();
    host.runUntilIdle();
}

Point inWindow(DVFXViewController& panel, Point inArea)
{
    // A null target view means window coordinates, which is what the host's touches take.
    return panel.userInteractionView()->convert(inArea, nullptr);
}

} // namespace

class DVFXViewControllerTest : public MixerSession
{};

TEST_F(DVFXViewControllerTest, ATapGlidesTheKnobAndEveryStepReachesTheUnit)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        test::HeadlessHost host(DeviceProfile::named(profile));
        auto root = make<ViewController>();
        host.setRoot(root);
        unit(0).setCurrentFX(Audio::kFXDelay);
        unit(0).setCurrentX(0); // the knob in the top left corner
        // Y counts upwards while frames count downwards: the knob's top is 160 * (1 - Y) plus the
        // margin, so 1 puts it at the top.
        unit(0).setCurrentY(1);
        Host owner;
        auto panel = addPanel(host, *root, 0, &owner);
        makeTwoHundredSquare(host, *panel);
        ASSERT_EQ(panel->userInteractionArea(), Size(200, 200));
        ASSERT_EQ(panel->sliderMaxXValue(), 160);
        ASSERT_EQ(panel->sliderMaxYValue(), 160);
        const double m = static_cast<double>(panel->sliderYOffset());
        EXPECT_EQ(panel->fxSlider()->frame(), Rect(0, m, 40, 40));

        // A tap in the far corner glides 120 ms: 24 ticks of the 5 ms timer, X and Y exact at the end.
        const int finger = host.touchDown(inWindow(*panel, {199, 199}));
        host.up(finger);
        EXPECT_TRUE(panel->isAnimatedMoving());
        EXPECT_EQ(panel->movingTime(), 120);
        EXPECT_EQ(panel->fxSliderImageView()->image(), Image::named("FXSlider"));
        int ticks = 0;
        float lastX = 0;
        // The limit of 40 ticks ends the loop if the glide does not; the count is then checked
        // against 120 / 5 = 24.
        while (panel->isAnimatedMoving() && ticks < 40) {
            host.advance(DVFXViewController::kGlideTickSeconds);
            ++ticks;
            EXPECT_GE(panel->xValue(), lastX) << "tick " << ticks;
            lastX = panel->xValue();
            EXPECT_EQ(unit(0).getCurrentX(), panel->xValue())
                << "tick " << ticks << " did not reach the unit";
            EXPECT_EQ(unit(0).getCurrentY(), panel->yValue()) << "tick " << ticks;
            // One tick short of the end X must not have arrived yet, so the glide really uses its
            // full time.
            if (ticks == 23) {
                EXPECT_LT(panel->xValue(), 1.0f);
            }
        }
        EXPECT_EQ(ticks, 24);
        // A knob centred on 199 would start at 179; it is held at 160, the end of the travel, so X
        // is 160 / 160 = 1 and Y, which counts upwards, is 0. The comparison is exact, so the last
        // step has to land on the target.
        EXPECT_EQ(panel->xValue(), 1.0f);
        EXPECT_EQ(panel->yValue(), 0.0f);
        EXPECT_EQ(panel->fxSlider()->frame(), Rect(160, 160 + m, 40, 40));

        // A touch on the knob jumps: the knob centres on the finger at once.
        const int onKnob = host.touchDown(inWindow(*panel, {170, 170}));
        EXPECT_FALSE(panel->isAnimatedMoving());
        EXPECT_EQ(panel->fxSliderImageView()->image(), Image::named("FXSliderActivated"));
        // The knob lay from 160 to 200, so a finger at 170 is on it. Centred there it starts at
        // 170 - 20 = 150, which makes X 150 / 160 = 0.9375.
        EXPECT_EQ(panel->fxSlider()->frame(), Rect(150, 170 + m - 20, 40, 40));
        host.up(onKnob);
        EXPECT_EQ(unit(0).getCurrentX(), 150.0f / 160.0f);

        // A drag during a glide stops it where it is; the knob then follows the finger.
        const int drag = host.touchDown(inWindow(*panel, {5, 5}));
        // This is 15 ms into the glide, which keeps it well under way when the finger moves.
        host.advance(3 * DVFXViewController::kGlideTickSeconds);
        ASSERT_TRUE(panel->isAnimatedMoving());
        host.move(drag, inWindow(*panel, {100, 100}));
        EXPECT_FALSE(panel->isAnimatedMoving());
        EXPECT_EQ(panel->fxSlider()->frame(), Rect(80, 80 + m, 40, 40));
        host.advance(10 * DVFXViewController::kGlideTickSeconds);
        EXPECT_EQ(panel->fxSlider()->frame(), Rect(80, 80 + m, 40, 40)) << "the glide went on";
        EXPECT_EQ(unit(0).getCurrentX(), 0.5f);
        EXPECT_EQ(unit(0).getCurrentY(), 0.5f);

        // Beyond the edges the knob stays against them: X and Y are 0 or 1.
        const struct
        {
            Point p;
            float x, y;
        } edges[] = {
            {{-50, -50}, 0, 1}, {{400, -50}, 1, 1},   {{-50, 400}, 0, 0},
            {{400, 400}, 1, 0}, {{100, -1}, 0.5f, 1},
        };
        for (const auto& e : edges) {
            SCOPED_TRACE(testing::Message() << e.p.x << ", " << e.p.y);
            // The finger from the drag is still down, so these are moves of one touch. For the
            // point 100, -1 the knob's left edge is 100 - 20 = 80 and X stays 0.5, while its top
            // would be -21 and is held at 0, giving Y 1.
            host.move(drag, inWindow(*panel, e.p));
            EXPECT_EQ(unit(0).getCurrentX(), e.x);
            EXPECT_EQ(unit(0).getCurrentY(), e.y);
        }
        host.up(drag);
        EXPECT_EQ(panel->fxSliderImageView()->image(), Image::named("FXSlider"));
        host.runUntilIdle();
    }
}

TEST_F(DVFXViewControllerTest, TheDelayFollowsTheKnobInARender)
{
    test::HeadlessHost host(DeviceProfile::named("ipad"));
    auto root = make<ViewController>();
    host.setRoot(root);
    unit(0).setCurrentFX(Audio::kFXDelay);
    unit(0).setCurrentMix(1);
    Host owner;
    auto panel = addPanel(host, *root, 0, &owner);
    render(4096); // the engine takes the switch

    // The first echo of the click, with the knob at the bottom (no feedback) on the left and on the right.
    std::vector<std::int64_t> echoes;
    // Both points lie far outside the pad, so the clamp puts the knob in a bottom corner: X is 0
    // or 1 and Y is 0.
    for (const Point p : {Point{0, 1000}, Point{1000, 1000}}) {
        const int f = host.touchDown(inWindow(*panel, {panel->userInteractionArea().width / 2, 10}));
        // The move ends the glide begun by the touch and places the knob directly, so there is no
        // need to wait before Y is read.
        host.move(f, inWindow(*panel, p));
        host.up(f);
        ASSERT_EQ(unit(0).getCurrentY(), 0.0f);
        // Anything left over from the round before has to die away first, or it would be taken for
        // the click or its echo.
        const auto quiet = render(44100 * 4);
        ASSERT_EQ(peak(quiet, 44100 * 3), 0) << "the delay still rings before the click";
        const auto out = playClick(44100 * 3);
        const std::int64_t dry = firstSound(out, 0);
        ASSERT_GE(dry, 0) << "the click did not sound";
        // The search starts behind the click itself, with 32 frames to spare, so that the dry
        // sound is not found again as its own echo.
        const std::int64_t echo = firstSound(out, static_cast<std::size_t>(dry + kClickFrames + 32));
        EXPECT_GT(echo, 0) << "no echo at X " << unit(0).getCurrentX();
        echoes.push_back(echo - dry);
    }
    EXPECT_LT(echoes[0], echoes[1]) << "moving X to the right did not lengthen the delay";
}

TEST_F(DVFXViewControllerTest, BindingLeavesARingingDelayAndTheProjectAlone)
{
    test::HeadlessHost host(DeviceProfile::named("ipad"));
    auto root = make<ViewController>();
    host.setRoot(root);
    // The three cases share their setup and differ in the one action done while the echo rings.
    // Two must change nothing: the sound goes on and the project stays unedited. The third selects
    // the effect directly on the unit, which cuts the tail and marks the edit; without it, a check
    // that could not notice a cut tail would let the first two pass.
    const struct
    {
        const char* what;
        bool keepsTail;
    } cases[] = {
        {"bind a new panel", true},
        {"set the unit's own effect", true},
        {"select the effect in the slot again", false}, // proves the render can tell
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unit(0).setCurrentFX(Audio::kFXDelay);
        unit(0).setCurrentMix(1);
        unit(0).setCurrentX(0.2f);
        unit(0).setCurrentY(0.8f); // long feedback: the tail rings for seconds
        Ref<DVFXViewController> panel;
        if (std::string(c.what) != "bind a new panel") panel = addPanel(host, *root, 0, nullptr);
        render(44100); // the engine takes the switch; any earlier tail dies away
        ASSERT_GT(peak(playClick(8192)), 0) << "the click did not sound"; // the first echo sounds
        // The setup above has changed the unit, so the flag is cleared right before the action, to
        // leave only that action's effect in it.
        session->SetCurrentProjectEdited(false);
        ASSERT_FALSE(session->IsCurrentProjectEdited());

        if (std::string(c.what) == "bind a new panel")
            panel = addPanel(host, *root, 0, nullptr);
        else if (std::string(c.what) == "set the unit's own effect")
            panel->setFxIndex(Audio::kFXDelay);
        else
            unit(0).setCurrentFX(Audio::kFXDelay);
        const auto after = render(44100);
        // The start of the render is left out, so a sound that is just being cut off does not
        // count as a kept tail.
        EXPECT_EQ(peak(after, 2048) > 0, c.keepsTail);
        EXPECT_EQ(session->IsCurrentProjectEdited(), !c.keepsTail);
        EXPECT_EQ(unit(0).getCurrentFX(), Audio::kFXDelay);
        panel->viewRef()->removeFromSuperview();
        // Without an effect and with a long render, the tail is gone before the next case begins.
        unit(0).setCurrentFX(Audio::kFXNone);
        render(44100 * 3);
    }
}

TEST_F(DVFXViewControllerTest, SettingADifferentEffectSelectsIt)
{
    test::HeadlessHost host(DeviceProfile::named("ipad"));
    auto root = make<ViewController>();
    host.setRoot(root);
    Host owner;
    auto panel = addPanel(host, *root, 1, &owner);
    EXPECT_EQ(panel->fxTitleLabel()->text(), "No Effect");
    // The unit holds another effect, so unlike a plain binding this goes through to the unit and
    // counts as an edit.
    panel->setFxIndex(Audio::kFXLowPass);
    panel->setEnabled(true);
    EXPECT_EQ(unit(1).getCurrentFX(), Audio::kFXLowPass);
    EXPECT_TRUE(session->IsCurrentProjectEdited());
    EXPECT_EQ(panel->fxTitleLabel()->text(), "Filter LP");
    EXPECT_EQ(panel->xEffectLabel()->text(), "Cutoff");
    EXPECT_EQ(panel->yEffectLabel()->text(), "Resonance");
    // X runs centred under the pad, Y upwards at x 17 beside it.
    const Rect x = panel->xEffectLabel()->frame();
    const Rect y = panel->yEffectLabel()->frame();
    // Rounded down to a whole point: a label 41 wide in a view 200 wide would start at 79 rather
    // than 79.5.
    EXPECT_EQ(x.minX(), std::floor((panel->view().bounds().width() - x.width()) / 2));
    EXPECT_EQ(y.minX(), DVFXViewController::kYLabelX);
    EXPECT_EQ(y.width(), 18);
    EXPECT_GT(y.height(), 40);
    EXPECT_LT(y.maxX(), panel->gridPlaceholderView()->frame().minX());
    host.tap("Select Effect");
    EXPECT_EQ(owner.opened, 1);
}

TEST_F(DVFXViewControllerTest, TheMixRoundTripShowsTheStoredValue)
{
    test::HeadlessHost host(DeviceProfile::named("iphone6"));
    auto root = make<ViewController>();
    host.setRoot(root);
    unit(0).setCurrentFX(Audio::kFXChorus);
    auto panel = addPanel(host, *root, 0, nullptr);
    // 0.37 has no exact float value, so the slider has to show the stored float widened again and
    // not the double it was given. 0 and 1 come through unchanged.
    for (const double v : {0.0, 0.37, 1.0}) {
        SCOPED_TRACE(v);
        panel->mixSlider()->delegate()->sliderValueChangedShouldAnimate(*panel->mixSlider(), v, false);
        EXPECT_EQ(unit(0).getCurrentMix(), static_cast<float>(v));
        EXPECT_EQ(panel->mixSlider()->value(), static_cast<double>(static_cast<float>(v)));
    }
}

TEST_F(DVFXViewControllerTest, TheNoEffectLookAndTheUnboundPanel)
{
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        test::HeadlessHost host(DeviceProfile::named(profile));
        const bool pad = std::string(profile) == "ipad";
        auto root = make<ViewController>();
        host.setRoot(root);
        unit(0).setCurrentFX(Audio::kFXDelay);
        unit(1).setCurrentFX(Audio::kFXNone);
        auto on = addPanel(host, *root, 0, nullptr);
        auto off = addPanel(host, *root, 1, nullptr);
        auto unbound = make<DVFXViewController>();
        root->view().addSubview(unbound->viewRef());
        host.runUntilIdle();

        // Greys are given on a 0 to 255 scale and divided below. knobShown stands for more than
        // the knob: the title colour, both axis labels and the mix slider follow it too. The
        // unbound panel is expected to look like one without an effect, except that it has no
        // badge image.
        const struct
        {
            const char* name;
            DVFXViewController* panel;
            const char* badge;
            double badgeAlpha;
            const char* arrow;
            double gridBg, gridLines;
            bool knobShown;
        } cases[] = {
            {"delay", on.get(), "FX1NumberBkg", 1, "FXSelectionArrow", pad ? 35.0 : 43.0, pad ? 58.0 : 68.0,
             true},
            {"no effect", off.get(), "FX2NumberDisabledBkg", 0.5, "FXSelectionArrowDisabled",
             pad ? 48.0 : 58.0, pad ? 58.0 : 66.0, false},
            {"unbound", unbound.get(), nullptr, 0.5, "FXSelectionArrowDisabled", pad ? 48.0 : 58.0,
             pad ? 58.0 : 66.0, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            DVFXViewController& p = *c.panel;
            EXPECT_EQ(p.fxNumberImageView()->image(), c.badge ? Image::named(c.badge) : nullptr);
            EXPECT_EQ(p.fxNumberImageView()->alpha(), c.badgeAlpha);
            EXPECT_EQ(p.fxSelectionArrow()->image(), Image::named(c.arrow));
            EXPECT_EQ(p.gridBg()->bgColor(), Color::fromWhite(c.gridBg / 255.0));
            EXPECT_EQ(p.gridBg()->gridColor(), Color::fromWhite(c.gridLines / 255.0));
            EXPECT_EQ(p.fxTitleLabel()->textColor(), c.knobShown
                                                         ? UIColorDVAdditional::textFXEnabledColor()
                                                         : UIColorDVAdditional::textFXDisabledColor());
            EXPECT_EQ(p.fxSlider()->isHidden(), !c.knobShown);
            EXPECT_EQ(p.xEffectLabel()->isHidden(), !c.knobShown);
            EXPECT_EQ(p.yEffectLabel()->isHidden(), !c.knobShown);
            EXPECT_EQ(p.mixSlider()->enabled(), c.knobShown);
            if (!c.knobShown) {
                EXPECT_EQ(p.mixSlider()->value(), 1) << "not the full inactive line";
            }
        }

        // The unbound panel writes nothing, whatever the finger does.
        unit(0).setCurrentX(0.25f);
        // Both units are given a known value, so a write to either one would show.
        unit(1).setCurrentX(0.25f);
        const int f = host.touchDown(inWindow(*unbound, {10, 10}));
        host.move(f, inWindow(*unbound, {150, 100}));
        host.up(f);
        // Longer than a 120 ms glide, so a step written late would be caught as well.
        host.advance(0.3);
        EXPECT_EQ(unit(0).getCurrentX(), 0.25f);
        EXPECT_EQ(unit(1).getCurrentX(), 0.25f);
    }
}

TEST_F(DVFXViewControllerTest, NoValuesBeforeTheTouchAreaOutgrowsTheKnob)
{
    test::HeadlessHost host(DeviceProfile::named("ipad"));
    auto root = make<ViewController>();
    host.setRoot(root);
    unit(0).setCurrentFX(Audio::kFXFlanger);
    unit(0).setCurrentX(0.3f);
    unit(0).setCurrentY(0.6f);
    auto panel = addPanel(host, *root, 0, nullptr);
    const double m = static_cast<double>(panel->sliderYOffset());
    // Three pads without travel. The first leaves a touch area of 40 x 40, exactly the knob's
    // size, so the travel is 0; in the second the area is 10 points narrower than the knob, and in
    // the third it is too low. Dividing by such a travel would give NaN, infinite or wrong-signed
    // values.
    for (const Size pad : {Size{40, 40 + m}, Size{30, 200}, Size{200, 30}}) {
        SCOPED_TRACE(testing::Message() << pad.width << " x " << pad.height);
        panel->gridPlaceholderView()->setFrame({panel->gridPlaceholderView()->frame().origin, pad});
        panel->fxSlider()->setFrame({0, 0, 40, 40});
        panel->view().setNeedsLayout();
        host.runUntilIdle();
        // The knob is placed and the touch handlers are called directly, with a start, a move and
        // an end, so each way to set a value is tried even where the small pad might not be hit by
        // a host touch.
        panel->setSliderToFrame({3, 5, 40, 40});
        panel->userInteractionTouchBeganAtPoin(panel->userInteractionView(), {1, 1});
        panel->userInteractionTouchMovedToPoin(panel->userInteractionView(), {20, 20});
        panel->userInteractionTouchEndedAtPoinWithAcceleration(panel->userInteractionView(), {25, 25}, 0);
        host.advance(0.2);
        EXPECT_EQ(unit(0).getCurrentX(), 0.3f);
        EXPECT_EQ(unit(0).getCurrentY(), 0.6f);
        EXPECT_FALSE(std::isnan(panel->xValue()) || std::isnan(panel->yValue()));
    }
}

} // namespace fxpaneltest
