// The slider against owners whose models clamp and convert: the value shown is what the model holds, the
// thumb travels in both orientations, drags propose (with fine tune far from the track), a double tap
// proposes the reset value, builds happen once per frame, and the fader track snaps to its artwork.
#include "Common/Views/Controls/Slider/DVSlider.h"

#include "platform/ui/HeadlessHost.h"
#include "platform/ui/ViewController.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace ui;

namespace {

// An owner with a model: a gain in 0..100 whole steps. It clamps, rounds and sets the slider back from the
// model, as every owner does; `echo` off stands for an owner that ignores proposals.
struct SliderOwner : DVSliderDelegate
{
    int type = 3;
    bool vertical = false;
    bool echo = true;
    int gain = 0;
    // Each proposal as it arrived, before rounding and clamping, with its animate flag.
    std::vector<std::pair<double, bool>> proposals;
    // The thumb of the owner's own types (not 1 to 3).
    Ref<Image> customThumb = Image::named("VerticalLevelSlider");

    // Notes the proposal and updates the model even when `echo` is off; only the call back into
    // the slider is skipped. A value of 0.754 becomes gain 75 and returns as 0.75. Setting the
    // value from inside this call must not lead to another proposal, which the double-tap test
    // checks by counting.
    void sliderValueChangedShouldAnimate(DVSlider& slider, double value, bool animate) override
    {
        proposals.emplace_back(value, animate);
        gain = std::clamp(static_cast<int>(std::lround(value * 100)), 0, 100);
        if (echo) slider.setValue(gain / 100.0, animate);
    }
    bool isVerticalSlider(DVSlider&) override { return vertical; }
    std::optional<int> typeForSlider(DVSlider&) override { return type; }
    Ref<Image> sliderImage(DVSlider&) override { return customThumb; }
};

// A host with one slider, already built when the constructor returns. The owner's type and
// orientation therefore have to be set before the Stage is made, and the owner must outlive its
// use.
struct Stage
{
    test::HeadlessHost host;
    Ref<ViewController> vc = make<ViewController>();
    Ref<DVSlider> slider;

    Stage(SliderOwner& owner, Rect frame, const char* profile = "ipad") : host(DeviceProfile::named(profile))
    {
        slider = make<DVSlider>(frame);
        slider->setFaderMetrics(DVSlider::faderMetricsFor(host.profile()));
        slider->setDelegate(&owner);
        vc->view().addSubview(slider);
        host.setRoot(vc);
        // Comes last because the build depends on the metrics and on the delegate's answers about
        // type and orientation.
        slider->prepareSlider();
    }
    // The thumb's centre in window points.
    Point thumb() const { return slider->convert(slider->sliderImageView()->frame().center(), nullptr); }
    // Distance of the thumb's leading edge from the start of its travel. Vertical sliders subtract
    // the thumb's offset so that the top of the travel reads 0. There the value grows upwards: 1
    // is at position 0 and 0 is at 200.
    double axisPosition() const
    {
        const Rect f = slider->sliderImageView()->frame();
        return slider->isVertical() ? f.y() - slider->sliderYOffset() : f.x();
    }
};

} // namespace

TEST(DVSlider, ValueAndThumbPositionInBothOrientations)
{
    // Thumbs are 30 points along the axis, so 230 points give 200 points of travel.
    const struct
    {
        int type;
        bool vertical;
        // The value passed in, the value kept and the thumb's place. On a vertical slider the
        // place is (1 - value) × 200, so 0.25 gives 150. Values outside 0 to 1 are clamped by the
        // slider itself, since setValue() is called here without the owner taking part.
        double set, shown, position;
    } cases[] = {
        {3, false, 0.25, 0.25, 50}, {3, false, 1.5, 1, 200}, {3, false, -0.2, 0, 0},
        {1, true, 1, 1, 0},         {1, true, 0, 0, 200},    {1, true, 0.25, 0.25, 150},
        {1, true, 1.5, 1, 0},       {1, true, -0.2, 0, 200}, {7, false, 0.5, 0.5, 100},
        {7, true, 0.75, 0.75, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " set " << c.set);
        SliderOwner owner;
        owner.type = c.type;
        owner.vertical = c.vertical;
        Stage s(owner, c.vertical ? Rect{100, 100, 40, 230} : Rect{100, 100, 230, 40});
        // The positions in the table hold only for this travel, so a different length ends the
        // test at once.
        ASSERT_EQ(s.slider->maxLength(), 200);
        s.slider->setValue(c.set);
        EXPECT_DOUBLE_EQ(s.slider->value(), c.shown);
        EXPECT_DOUBLE_EQ(s.axisPosition(), c.position);
    }
}

TEST(DVSlider, DraggingProposesAndTheOwnerDecides)
{
    const struct
    {
        const char* name;
        // `beside` starts the drag 40 points to the right of the thumb's centre, clear of a thumb
        // that reaches 15 points either way.
        bool vertical, echo, beside;
        double along; // finger movement along the axis, points (vertical: downwards)
        // A negative lastProposal means that no proposal may arrive at all. Elsewhere the figures
        // follow from a start at 0.5 and 200 points of travel: 50 points is 0.25, hence 0.75,
        // while 400 points runs past the end and is proposed as 1 or 0.
        double lastProposal, shown;
    } cases[] = {
        {"right by 50", false, true, false, 50, 0.75, 0.75},
        {"past the right end", false, true, false, 400, 1, 1},
        {"past the left end", false, true, false, -400, 0, 0},
        {"up by 50 on a vertical", true, true, false, -50, 0.75, 0.75},
        {"past the bottom", true, true, false, 400, 0, 0},
        {"owner ignores", false, false, false, 50, 0.75, 0.5},
        {"beside the thumb", false, true, true, 50, -1, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SliderOwner owner;
        owner.type = c.vertical ? 1 : 3;
        owner.vertical = c.vertical;
        owner.echo = c.echo;
        Stage s(owner, c.vertical ? Rect{100, 100, 40, 230} : Rect{100, 100, 230, 40});
        s.slider->setValue(0.5);
        // Kept for the owner that ignores proposals. Its last proposal is still 0.75 although the
        // slider shows 0.5 throughout, so the movement is counted in full from where the drag
        // began and not from the value shown.
        const double before = s.axisPosition();
        Point from = s.thumb();
        if (c.beside) from.x += 40;
        const Point to = c.vertical ? Point{from.x, from.y + c.along} : Point{from.x + c.along, from.y};
        s.host.drag(from, to, 0.2, 4);
        if (c.lastProposal < 0) {
            EXPECT_TRUE(owner.proposals.empty());
        } else {
            ASSERT_FALSE(owner.proposals.empty());
            EXPECT_NEAR(owner.proposals.back().first, c.lastProposal, 1e-9);
            // Drag proposals ask for no animation, unlike the double tap's.
            EXPECT_FALSE(owner.proposals.back().second);
        }
        EXPECT_NEAR(s.slider->value(), c.shown, 1e-9);
        if (!c.echo) {
            EXPECT_EQ(s.axisPosition(), before) << "the slider moved without its owner";
        }
        // Holds in every case, including the drag that never took hold of the thumb: no touch
        // state may be left over.
        EXPECT_FALSE(s.slider->isTouchingThumb());
    }
}

TEST(DVSlider, FineTuneSlowsTheValueFarFromTheTrack)
{
    // A 60-point move along the track is 0.3 of the value; across the track the multiplier falls from 1 at
    // 20 points to 0.1 at 164 points.
    const struct
    {
        // Between the two limits the multiplier falls linearly. At 100 points it is 1 - 0.9 × (100
        // - 20) / (164 - 20) = 0.5, so the change is 0.3 × 0.5 = 0.15. Below 20 it stays at 1 and
        // beyond 164 at 0.1.
        double across, change;
    } cases[] = {{10, 0.3}, {20, 0.3}, {100, 0.15}, {164, 0.03}, {300, 0.03}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.across << " points across");
        SliderOwner owner;
        Stage s(owner, {100, 100, 230, 40});
        s.slider->setUseOffsetFineTune(true);
        s.slider->setValue(0.5);
        const Point p = s.thumb();
        const int finger = s.host.touchDown(p);
        // The finger first moves straight across, which changes no value, and then along the
        // track. The whole 60 points are thus counted at one distance; a diagonal move would mix
        // several multipliers.
        s.host.move(finger, {p.x, p.y + c.across});
        s.host.move(finger, {p.x + 60, p.y + c.across});
        s.host.up(finger);
        ASSERT_FALSE(owner.proposals.empty());
        EXPECT_NEAR(owner.proposals.back().first, 0.5 + c.change, 1e-9);
    }
}

TEST(DVSlider, DoubleTapProposesTheResetValueOnceWhenOn)
{
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset on" : "reset off");
        SliderOwner owner;
        Stage s(owner, {100, 100, 230, 40});
        s.slider->setValue(0.9);
        s.slider->setResetValue(0.3);
        s.slider->setUseResetToDefault(reset);
        // Beside the thumb, so no drag starts.
        const Point beside{s.thumb().x - 150, s.thumb().y};
        // Both taps happen without advancing the clock, so they count as a double tap. At value
        // 0.9 the thumb's centre is 195 points into the slider, which puts the taps at 45, still
        // inside it.
        for (int i = 0; i < 2; ++i) s.host.up(s.host.touchDown(beside));
        if (!reset) {
            EXPECT_TRUE(owner.proposals.empty());
            EXPECT_DOUBLE_EQ(s.slider->value(), 0.9);
        } else {
            // Exactly one proposal: the first tap makes none, and the owner's setValue() does not
            // come back as another.
            ASSERT_EQ(owner.proposals.size(), 1u);
            EXPECT_DOUBLE_EQ(owner.proposals[0].first, 0.3);
            EXPECT_TRUE(owner.proposals[0].second);
            // The owner passes the animate flag on, so the thumb's move has to finish before its
            // place is read: 0.3 × 200 = 60.
            s.host.flushAnimations();
            EXPECT_DOUBLE_EQ(s.slider->value(), 0.3);
            EXPECT_DOUBLE_EQ(s.axisPosition(), 60);
        }
    }
}

TEST(DVSlider, BuildsOncePerFrameAndKeepsTheValue)
{
    SliderOwner owner;
    Stage s(owner, {100, 100, 230, 40});
    s.slider->setValue(0.5);
    const ImageView* thumb = s.slider->sliderImageView().get();
    // Preparing again with an unchanged frame must keep the existing views; the thumb's identity
    // shows whether it did.
    s.slider->prepareSlider();
    EXPECT_EQ(s.slider->sliderImageView().get(), thumb) << "the same frame rebuilt";
    s.slider->setFrame({100, 100, 330, 40});
    s.slider->prepareSlider();
    EXPECT_NE(s.slider->sliderImageView().get(), thumb);
    // The rebuild measures the travel afresh, 330 - 30 = 300, and puts the thumb back from the
    // kept value: 0.5 × 300 = 150.
    EXPECT_EQ(s.slider->maxLength(), 300);
    EXPECT_DOUBLE_EQ(s.slider->value(), 0.5);
    EXPECT_DOUBLE_EQ(s.axisPosition(), 150);
    EXPECT_EQ(s.slider->subviews().size(), 2u) << "the old track and thumb stay behind";
}

// Types 1 and 2 get a thumb only when vertical and type 3 only when horizontal. Type 7 takes its
// image from the owner and works both ways. In the wrong orientation the image view still exists
// but holds no image, which is why the image is tested and not the view.
TEST(DVSlider, ATypeInTheWrongOrientationHasNoThumb)
{
    const struct
    {
        int type;
        bool vertical, thumb;
    } cases[] = {{1, false, false}, {2, false, false}, {3, true, false}, {1, true, true},
                 {2, true, true},   {3, false, true},  {7, true, true},  {7, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.vertical ? " vertical" : " horizontal"));
        SliderOwner owner;
        owner.type = c.type;
        owner.vertical = c.vertical;
        Stage s(owner, c.vertical ? Rect{0, 0, 60, 300} : Rect{0, 0, 300, 60});
        EXPECT_EQ(s.slider->sliderImageView()->image() != nullptr, c.thumb);
    }
}

TEST(DVSlider, DisabledIgnoresTouchesAndShowsTheDisabledThumb)
{
    SliderOwner owner;
    Stage s(owner, {100, 100, 230, 40});
    s.slider->setValue(0.5);
    const Ref<Image> enabledThumb = s.slider->sliderImageView()->image();
    s.slider->setEnabled(false);
    EXPECT_EQ(s.slider->sliderImageView()->image(), Image::named("HorizontalPadSliderDisabled"));
    // The drag starts on the thumb's centre, where an enabled slider would respond, so the absence
    // of proposals is due to the disabled state.
    s.host.drag(s.thumb(), {s.thumb().x + 50, s.thumb().y}, 0.2, 4);
    EXPECT_TRUE(owner.proposals.empty());
    s.slider->setEnabled(true);
    EXPECT_NE(s.slider->sliderImageView()->image(), Image::named("HorizontalPadSliderDisabled"));
}

TEST(DVSlider, FaderTrackSnapsToTheArtworkPeriod)
{
    const struct
    {
        // On the phone the height is 30 plus whole periods of 13, the nearest to t: 205 gives 30 +
        // 13 × 13 = 199 and 210 gives 30 + 14 × 13 = 212. The offset is half the difference, cut
        // towards zero, so (205 - 199) / 2 = 3. On the 320-point width the height comes out one
        // point larger, at 213.
        double t, width;
        std::int64_t height;
        double y;
    } phone[] = {{200, 375, 199, 0},
                 {205, 375, 199, 3},
                 {210, 375, 212, -1},
                 {210, 320, 213, -1},
                 {210, 414, 212, -1}};
    for (const auto& c : phone) {
        const FaderTrackSnap snap = faderTrackOnTallPhone(c.t, c.width);
        EXPECT_EQ(snap.height, c.height) << c.t << " on " << c.width;
        EXPECT_EQ(snap.yOffset, c.y) << c.t << " on " << c.width;
        // The 320-point width is exempt because its extra point takes it off the period: 213 - 30
        // = 183 is not a multiple of 13.
        EXPECT_EQ((snap.height - 30) % 13 == 0 || c.width == 320, true) << c.t;
    }
    const struct
    {
        // Here too the offset centres the snapped track, but half points are rounded down: (400 -
        // 395) / 2 gives 2 and (500 - 505) / 2 gives -3. The thumb is shifted by the same amount
        // as the track.
        double t;
        std::int64_t height;
        double y;
    } tablet[] = {{400, 395, 2}, {500, 505, -3}, {800, 794, 3}};
    for (const auto& c : tablet) {
        const FaderTrackSnap snap = faderTrackOnLargeTablet(c.t);
        EXPECT_EQ(snap.height, c.height) << c.t;
        EXPECT_EQ(snap.yOffset, c.y) << c.t;
        EXPECT_EQ(snap.thumbYOffset, c.y) << c.t;
    }
    // Built on the devices: the track and the travel follow the snapped height.
    for (const char* profile : {"iphone6", "ipadpro"}) {
        SCOPED_TRACE(profile);
        SliderOwner owner;
        owner.type = 2;
        owner.vertical = true;
        Stage s(owner, {20, 20, 60, 300}, profile);
        const Rect track = s.slider->scaleImageView()->frame();
        // The thumb is 54 high: t = 18 - 6 = 12, T = 300 - 24 + 1 = 277.
        const FaderTrackSnap snap = std::string(profile) == "iphone6" ? faderTrackOnTallPhone(277, 375)
                                                                      : faderTrackOnLargeTablet(277);
        // The expected figures come from the snap functions themselves, so this part checks that
        // the built slider uses the right one for its device. The numbers are covered by the
        // tables above.
        EXPECT_EQ(track.height(), static_cast<double>(snap.height));
        EXPECT_EQ(track.y(), 12 + snap.yOffset);
        // The travel is shorter than the track by 30 points on the phone and by 38 on the tablet.
        EXPECT_EQ(s.slider->maxLength(), snap.height - (std::string(profile) == "iphone6" ? 30 : 38));
        s.slider->setValue(1);
        // Value 1 is the top of the travel, so only the snap's thumb offset remains in the thumb's
        // y.
        EXPECT_EQ(s.slider->sliderImageView()->frame().y(), snap.thumbYOffset);
    }
}

TEST(DVSlider, FixturePageOnTheTabletAndAPhone)
{
    // Every type in its orientation, disabled, tinted and at a few values, for a person to look at.
    for (const char* profile : {"ipad", "ipadpro", "iphone6"}) {
        SCOPED_TRACE(profile);
        test::HeadlessHost host(DeviceProfile::named(profile));
        auto vc = make<ViewController>();
        vc->view().setBackgroundColor(Color{0.13, 0.13, 0.14, 1});
        host.setRoot(vc);
        const struct
        {
            int type;
            bool vertical, enabled, tint;
            double value;
            Rect frame;
        } shown[] = {
            {3, false, true, false, 0.0, {20, 30, 280, 40}},
            {3, false, true, true, 0.4, {20, 80, 280, 40}},
            {3, false, true, false, 1.0, {20, 130, 280, 40}},
            {3, false, false, false, 0.6, {20, 180, 280, 40}},
            {1, true, true, false, 0.0, {20, 240, 40, 300}},
            {1, true, true, false, 0.7, {70, 240, 40, 300}},
            {2, true, true, false, 0.25, {130, 240, 60, 300}},
            {2, true, true, false, 0.9, {200, 240, 60, 300}},
        };
        // Made at full size before the loop, because each slider is given the address of its
        // element and the vector must not move them.
        std::vector<SliderOwner> owners(std::size(shown));
        std::vector<Ref<DVSlider>> sliders;
        for (std::size_t i = 0; i < std::size(shown); ++i) {
            owners[i].type = shown[i].type;
            owners[i].vertical = shown[i].vertical;
            auto slider = make<DVSlider>(shown[i].frame);
            slider->setFaderMetrics(DVSlider::faderMetricsFor(host.profile()));
            slider->setDelegate(&owners[i]);
            slider->setIsTintable(shown[i].tint);
            vc->view().addSubview(slider);
            slider->prepareSlider();
            slider->setValue(shown[i].value);
            // Disabled after the value is set. The disabled row is meant to be seen at 0.6, since
            // this slider, unlike the effect slider, does not jump to 1.
            slider->setEnabled(shown[i].enabled);
            // A missing image would mean that a row pairs a type with the wrong orientation, and
            // the page would show a slider without a thumb.
            ASSERT_TRUE(slider->sliderImageView()->image());
            sliders.push_back(slider);
        }
        host.runUntilIdle();
        EXPECT_TRUE(host.renderPNG(uiprobe::fixturePath(std::string("slider-") + profile + ".png")));
    }
}
