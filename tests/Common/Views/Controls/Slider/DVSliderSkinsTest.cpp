// The slider skins: the line slider's zero mark, the level-meter slider's meter placement and the settings
// it keeps across builds, and the disabled effect slider.
#include "Common/Views/Controls/Slider/DVFXSlider.h"
#include "Common/Views/Controls/Slider/DVLevelMeterSlider.h"
#include "Common/Views/Controls/Slider/DVLineSlider.h"
#include "Common/Views/Controls/Slider/DVThresholdSlider.h"

#include "platform/ui/HeadlessHost.h"
#include "platform/ui/ViewController.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;

namespace {

// An owner whose model holds a percentage, as the sample editor's and mixer's owners do.
struct Owner : DVSliderDelegate
{
    int type = 3;
    bool vertical = false;
    std::vector<double> proposals;
    // Records the raw proposal, then rounds it to whole hundredths, clamps it and sets it back, so
    // the slider shows the stored value and not the finger's. A proposal of 0.604 becomes
    // round(60.4) = 60 and is shown as 0.6; 1.3 is shown as 1.
    void sliderValueChangedShouldAnimate(DVSlider& slider, double value, bool animate) override
    {
        proposals.push_back(value);
        slider.setValue(std::clamp(std::round(value * 100), 0.0, 100.0) / 100, animate);
    }
    bool isVerticalSlider(DVSlider&) override { return vertical; }
    std::optional<int> typeForSlider(DVSlider&) override { return type; }
};

struct Page
{
    test::HeadlessHost host;
    Ref<ViewController> vc = make<ViewController>();
    explicit Page(const char* profile = "ipad") : host(DeviceProfile::named(profile))
    {
        vc->view().setBackgroundColor(Color{0.13, 0.13, 0.14, 1});
        host.setRoot(vc);
    }
    // Wires a slider to the page but leaves the build to the caller, who must call
    // prepareSlider(). That gap lets a test hand over settings before any subview exists. The
    // slider is given the owner's address, so the owner has to stay in place while the slider is
    // used.
    template <class S> Ref<S> add(Owner& owner, Rect frame)
    {
        auto slider = make<S>(frame);
        slider->setFaderMetrics(DVSlider::faderMetricsFor(host.profile()));
        slider->setDelegate(&owner);
        vc->view().addSubview(slider);
        return slider;
    }
};

} // namespace

// The line joins two thumb-centre positions, that of the zero mark and that of the value. With the
// mark at 0.5 (15 + 100 = 115) and the value at 0.25 (15 + 50 = 65) it spans 65 to 115.
TEST(DVLineSlider, TheLineRunsFromTheZeroMarkToTheThumb)
{
    // 230 wide with a 30-point thumb: 200 points of travel, thumb centre at 15 + position.
    const struct
    {
        std::optional<float> zeroBase;
        double value, minX, maxX;
    } cases[] = {
        {0.5f, 0.25, 65, 115},         // from the middle leftwards
        {0.5f, 0.75, 115, 165},        // rightwards
        {std::nullopt, 0.75, 15, 165}, // never set: from the thumb's centre at value 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value);
        Page page;
        Owner owner;
        owner.vertical = true; // the line slider is horizontal whatever the owner says
        auto slider = page.add<DVLineSlider>(owner, {20, 20, 230, 40});
        slider->prepareSlider();
        // The row without a zero mark skips the setter altogether, so it exercises the slider's
        // own default and not a mark set to 0.
        if (c.zeroBase) slider->setZeroBase(*c.zeroBase);
        slider->setValue(c.value);
        const Rect line = slider->lineImage()->frame();
        EXPECT_DOUBLE_EQ(line.minX(), c.minX);
        EXPECT_DOUBLE_EQ(line.maxX(), c.maxX);
        // The thumb sits at the end of the line away from the zero mark: the left end when the
        // value is below the mark, otherwise the right. The 0.5 here repeats the mark used in the
        // table and must change with it.
        EXPECT_DOUBLE_EQ(slider->sliderImageView()->frame().center().x,
                         c.zeroBase && c.value < 0.5 ? c.minX : c.maxX);
    }
    Page page;
    Owner owner;
    auto slider = page.add<DVLineSlider>(owner, {20, 20, 230, 40});
    slider->prepareSlider();
    slider->setZeroBase(0.5f);
    slider->setValue(0.5);
    // With the value on the mark both ends meet at 115. The check accepts anything under a point,
    // not strictly zero.
    EXPECT_LT(slider->lineImage()->frame().width(), 1);
    // The line lies above the track and under the thumb.
    const auto& subs = slider->subviews();
    // Position in the subview list, where later views are drawn on top. A view missing from the
    // list gets the list's size, so a line that was never added would fail the second comparison
    // below.
    auto index = [&](const View* v) {
        return std::find_if(subs.begin(), subs.end(), [v](const Ref<View>& s) { return s.get() == v; }) -
               subs.begin();
    };
    EXPECT_LT(index(slider->scaleImageView().get()), index(slider->lineImage().get()));
    EXPECT_LT(index(slider->lineImage().get()), index(slider->sliderImageView().get()));
}

TEST(DVLevelMeterSlider, PlacesTheMeterAndKeepsItsSettings)
{
    Page page;
    Owner owner;
    owner.type = 1;
    owner.vertical = true;
    auto slider = page.add<DVLevelMeterSlider>(owner, {20, 20, 40, 300});
    // Given before the first layout.
    slider->setActiveLineOffset(14);
    // There is no meter yet, so the slider has to remember these settings and pass them to the
    // meter that prepareSlider() builds.
    slider->setLevelMeterGlow(4);
    slider->setSmoothingEnabled(true);
    slider->setClipIndicatorEnabled(true);
    slider->prepareSlider();
    // Holding a reference keeps this meter alive after the rebuild below, where it is asked
    // whether it still polls.
    const Ref<DVLevelMeter> meter = slider->levelMeter();
    ASSERT_TRUE(meter);
    // The offset is taken off both ends: 300 - 2 × 14 = 272, starting 14 points below the top of
    // the track.
    EXPECT_EQ(meter->frame().height(), 272);
    EXPECT_EQ(meter->frame().y(), slider->scaleImageView()->frame().y() + 14);
    EXPECT_EQ(meter->glow(), 4);
    EXPECT_TRUE(meter->isSmoothingEnabled());
    EXPECT_TRUE(meter->isClipIndicatorEnabled());
    EXPECT_TRUE(meter->isVertical());
    // The level is not shown linearly: 0.0625 is 0.5 to the fourth power, and the meter is
    // expected to stand at 0.5.
    slider->setLevelMeterValue(0.0625);
    EXPECT_DOUBLE_EQ(meter->value(), 0.5);

    // A negative offset after a positive one is stored, not applied; the next build uses it.
    slider->setActiveLineOffset(-3);
    EXPECT_EQ(meter->frame().height(), 272);
    // Sets the old meter polling, so that the rebuild has something to stop.
    meter->startWithGroup(1);
    // A changed frame is what makes the next prepareSlider() build again.
    slider->setFrame({20, 20, 40, 320});
    slider->prepareSlider();
    EXPECT_FALSE(meter->isPolling()) << "the old meter still polls";
    EXPECT_NE(slider->levelMeter(), meter);
    // The stored offset of -3 now lengthens the meter by 3 points at both ends: 320 + 2 × 3 = 326.
    EXPECT_EQ(slider->levelMeter()->frame().height(), 326);
    EXPECT_EQ(slider->levelMeter()->glow(), 4);
    EXPECT_EQ(slider->sliderImageView().get(), slider->subviews().back().get()) << "the thumb is not on top";

    // A fader: the meter sits in the track with the fader's background.
    Owner fader;
    fader.type = 2;
    fader.vertical = true;
    auto strip = page.add<DVLevelMeterSlider>(fader, {100, 20, 60, 300});
    strip->setGroupIndex(2);
    strip->prepareSlider();
    // Half the height the track leaves free in the 300-point frame, rounded to a whole point. A
    // track 276 high would give 12.
    const double f = std::round((300 - strip->scaleImageView()->frame().height()) / 2);
    EXPECT_EQ(strip->levelMeter()->frame().origin, Point(0, f));
    EXPECT_TRUE(strip->levelMeter()->levelBackground()->image());
}

// Disabling replaces the value with 1 without asking the owner, and enabling again does not bring
// the old value back.
TEST(DVFXSlider, DisabledShowsAFullInactiveLineAndIgnoresTouches)
{
    Page page;
    Owner owner;
    owner.type = 1; // the effect slider is a horizontal type 3 whatever the owner says
    owner.vertical = true;
    auto slider = page.add<DVFXSlider>(owner, {20, 20, 230, 40});
    slider->prepareSlider();
    ASSERT_FALSE(slider->isVertical());
    ASSERT_EQ(slider->maxLength(), 200);
    EXPECT_FALSE(slider->scaleImageView()) << "the effect slider has no track";
    slider->setValue(0.3);
    EXPECT_EQ(slider->activeLineImageView()->frame().width(), 60);

    slider->setEnabled(false);
    EXPECT_EQ(slider->value(), 1);
    EXPECT_EQ(slider->activeLineImageView()->frame().width(), 200);
    EXPECT_EQ(slider->sliderImageView()->image(), Image::named("HorizontalPadSliderDisabled"));
    // Taken while the thumb stands at value 1. The second drag can reuse the point because the
    // value is still 1 after enabling.
    const Point thumb = slider->convert(slider->sliderImageView()->frame().center(), nullptr);
    page.host.drag(thumb, {thumb.x - 80, thumb.y}, 0.2, 4);
    EXPECT_TRUE(owner.proposals.empty());

    slider->setEnabled(true);
    EXPECT_EQ(slider->value(), 1);
    EXPECT_NE(slider->sliderImageView()->image(), Image::named("HorizontalPadSliderDisabled"));
    page.host.drag(thumb, {thumb.x - 80, thumb.y}, 0.2, 4);
    ASSERT_FALSE(owner.proposals.empty());
    // 80 of the 200 points of travel is 0.4, so the value falls from 1 to 0.6 and the line to 120.
    // The owner's rounding to hundredths makes the exact comparison possible.
    EXPECT_DOUBLE_EQ(slider->value(), 0.6);
    EXPECT_EQ(slider->activeLineImageView()->frame().width(), 120);
}

TEST(DVSliderSkins, FixturePageOnTheTabletAndAPhone)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        SCOPED_TRACE(profile);
        Page page(profile);
        // Sized once and never grown, because the sliders keep pointers to the elements and a
        // reallocation would leave them dangling.
        std::vector<Owner> owners(8);
        owners[0].type = 3;
        auto fx = page.add<DVFXSlider>(owners[0], {20, 20, 280, 40});
        fx->prepareSlider();
        fx->setValue(0.4);
        auto fxOff = page.add<DVFXSlider>(owners[1], {20, 60, 280, 40});
        fxOff->prepareSlider();
        fxOff->setEnabled(false);
        auto line = page.add<DVLineSlider>(owners[2], {20, 100, 280, 40});
        line->prepareSlider();
        line->setZeroBase(0.5f);
        line->setValue(0.25);
        auto lineOn = page.add<DVLineSlider>(owners[3], {20, 140, 280, 40});
        lineOn->prepareSlider();
        lineOn->setValue(0.7);
        owners[4].type = 3;
        auto threshold = page.add<DVThresholdSlider>(owners[4], {20, 180, 280, 40});
        threshold->prepareSlider();
        threshold->setValue(0.6);
        for (int i = 0; i < 12; ++i) threshold->setLevelMeterValue(0.45);
        owners[5].type = 2;
        owners[5].vertical = true;
        auto fader = page.add<DVLevelMeterSlider>(owners[5], {20, 240, 60, 300});
        fader->setGroupIndex(0);
        fader->setSmoothingEnabled(true);
        fader->setClipIndicatorEnabled(true);
        fader->prepareSlider();
        fader->setValue(0.7);
        // Smoothing is on for this meter, so the same level is fed repeatedly before the picture
        // is taken, not once as for the input meter below.
        for (int i = 0; i < 12; ++i) fader->setLevelMeterValue(0.97);
        owners[6].type = 1;
        owners[6].vertical = true;
        auto input = page.add<DVLevelMeterSlider>(owners[6], {110, 240, 40, 300});
        input->setActiveLineOffset(14);
        input->setLevelMeterGlow(6);
        input->prepareSlider();
        input->setValue(0.35);
        input->setLevelMeterValue(0.6);
        page.host.runUntilIdle();
        // Checks just that a picture was written; its look is left to a person. The profile in the
        // name keeps the two pages from overwriting each other.
        EXPECT_TRUE(
            page.host.renderPNG(uiprobe::fixturePath(std::string("slider-skins-") + profile + ".png")));
    }
}
