// The level meter: the fast-rise, slow-fall blend, the fourth-root curve, the clip light and its hold, the
// one poll timer, and a real render: while a pad of group 2 plays, group 2's meter rises and the others stay
// dark. The ruler draws its ticks.
#include "Common/Views/Controls/Slider/DVLevelMeter.h"

#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/ViewController.h"
#include "tests/Common/AudioEngine/AudioLoop/EngineFixture.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace ui;

// Follows the bar through a rise, a fall and the point where it hides, and then through glow mode,
// which leaves out the blend.
TEST(DVLevelMeter, RisesFastFallsSlowly)
{
    test::HeadlessHost host;
    auto meter = make<DVLevelMeter>(Rect{0, 0, 27, 200});
    meter->setIsVertical(true);
    // A rise covers 0.7 of the remaining distance at each update: 0.7, then 0.7 + 0.7 * 0.3 =
    // 0.91, then 0.973.
    for (const float want : {0.7f, 0.91f, 0.973f}) {
        meter->setValue(1);
        EXPECT_NEAR(meter->smoothedLevel(), want, 1e-6);
    }
    // The bar is the smoothed level of the full height, from the bottom.
    EXPECT_FALSE(meter->levelImage()->isHidden());
    // The height is cut to whole points, 194.6 to 194. The bar grows upwards, so its lower edge
    // stays at 200.
    EXPECT_EQ(meter->levelImage()->frame().height(), std::trunc(200 * 0.973f));
    EXPECT_EQ(meter->levelImage()->frame().maxY(), 200);
    // The gap shrinks to 0.3 of itself each time, so 60 updates are enough for the float to reach
    // exactly 1. The figures for the fall need that start.
    for (int i = 0; i < 60; ++i) meter->setValue(1);
    ASSERT_EQ(meter->smoothedLevel(), 1.0f);
    // A fall keeps 0.9 of the level at each update, much slower than the rise.
    for (const float want : {0.9f, 0.81f, 0.729f}) {
        meter->setValue(0);
        EXPECT_NEAR(meter->smoothedLevel(), want, 1e-6);
    }
    // Out of range counts as the end; a smoothed bar hides once it is 0.01 points or shorter.
    meter->setValue(-1);
    EXPECT_EQ(meter->value(), 0);
    int updates = 0;
    // From 0.729 the bar takes roughly ninety updates to shrink from about 146 points to 0.01. The
    // limit of 200 ends the loop if it never hides.
    while (!meter->levelImage()->isHidden() && updates < 200) {
        meter->setValue(0);
        ++updates;
    }
    EXPECT_LT(updates, 200);
    EXPECT_LE(200 * meter->smoothedLevel(), 0.01f);
    meter->setValue(2);
    EXPECT_EQ(meter->value(), 1);
    // Glow mode draws the value as it comes, g points beyond both ends, and hides at 0 at once.
    meter->setGlow(5);
    meter->setValue(0.5);
    // Half of 200 is a bar from 100 to 200, and the glow of 5 at both ends makes it start at 95
    // and be 110 high.
    EXPECT_EQ(meter->levelImage()->frame(), Rect(0, 95, meter->levelImage()->frame().width(), 110));
    meter->setValue(0);
    EXPECT_TRUE(meter->levelImage()->isHidden());
}

TEST(DVLevelMeter, ClipLightAtTheThresholdAndHeldForTenUpdates)
{
    test::HeadlessHost host;
    const struct
    {
        bool smoothing;
        // With setIsSmoothingEnabled the stored value is the fourth root of the input, which is
        // also what the clip light is judged by: 0.85 becomes about 0.9602 and lights it, 0.849
        // about 0.9599 and does not. Without it the input is stored as it is. The blend of rise
        // and fall works without this switch.
        double input, stored;
        bool lit;
    } cases[] = {
        {false, 0.961, 0.961, true},
        {false, 0.959, 0.959, false},
        {true, 0.85, std::pow(0.85, 0.25), true},
        {true, 0.849, std::pow(0.849, 0.25), false},
        {true, 0.0625, 0.5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input << (c.smoothing ? " smoothed" : ""));
        auto meter = make<DVLevelMeter>(Rect{0, 0, 27, 200});
        meter->setIsVertical(true);
        meter->setIsSmoothingEnabled(c.smoothing);
        meter->setIsClipIndicatorEnabled(true);
        meter->setValue(c.input);
        EXPECT_NEAR(meter->value(), c.stored, 1e-12);
        EXPECT_EQ(meter->isClipLightOn(), c.lit);
    }
    auto meter = make<DVLevelMeter>(Rect{0, 0, 27, 200});
    meter->setIsClipIndicatorEnabled(true);
    meter->setValue(1);
    // The hold is counted in updates and not in time: ten quiet values keep the light on and the
    // eleventh puts it out.
    for (int update = 1; update <= 10; ++update) {
        meter->setValue(0.2);
        EXPECT_TRUE(meter->isClipLightOn()) << "update " << update;
    }
    meter->setValue(0.2);
    EXPECT_FALSE(meter->isClipLightOn()) << "still on after the 11th update";
    meter->setValue(0.2);
    EXPECT_FALSE(meter->isClipLightOn());
    // A new peak lights it again after the hold has run out.
    meter->setValue(0.99);
    EXPECT_TRUE(meter->isClipLightOn());
    // With the clip logic off the light keeps its last state.
    meter->setIsClipIndicatorEnabled(false);
    for (int update = 0; update < 20; ++update) meter->setValue(0);
    EXPECT_TRUE(meter->isClipLightOn());
}

// Plays one pad through the real engine, renders a little sound and lets the host's clock drive
// the meters. Time moves only through host.advance, so the number of polls is known exactly.
TEST(DVLevelMeter, PollsTheGroupThatPlaysWithOneTimerEach)
{
    using namespace enginetest;
    test::HeadlessHost host;
    AudioEngine engine{16};
    AudioControl control{engine};
    OfflineRenderer renderer{control};
    // startWithGroup is given only a group number, so the engine is registered here before a meter
    // starts.
    ProjectInfo::resetForTesting(&engine);
    // A constant level gives a steady peak, and the sample is long enough to outlast both short
    // renders.
    Sample dc = makeSample(400000, [](std::size_t) { return static_cast<std::int16_t>(20000); });
    std::vector<AudioEngine::tSampleData> zones{zoneOf(dc)};
    const int channel = engine::channelFor(2, 0);
    engine.setChannelVolume(channel, 1.0f);
    engine.setChannelVolumeGroup(channel, 1.0f);
    engine.setChannelOneshot(channel, false);
    engine.setChannelSample(channel, &zones);

    std::array<Ref<DVLevelMeter>, 4> meters;
    for (int g = 0; g < 4; ++g) {
        meters[static_cast<std::size_t>(g)] = make<DVLevelMeter>(Rect{0, 0, 27, 200});
        meters[static_cast<std::size_t>(g)]->setIsVertical(true);
    }
    // A second start only changes the group: one timer, so one update per 0.05 s.
    meters[2]->startWithGroup(0);
    meters[2]->startWithGroup(2);
    for (int g : {0, 1, 3}) meters[static_cast<std::size_t>(g)]->startWithGroup(g);

    AudioCntrlNoteOnParams note;
    note.channel = channel;
    note.note = 60;
    note.velocity = 127;
    note.noteId = 5;
    note.live = true;
    control.SetNoteOn(note);
    std::vector<tStereo16bit> out;
    out.reserve(44100);
    renderer.render(out, 2048, 256);
    const std::int32_t peak = engine.getGroupPeak(2);
    ASSERT_GT(peak, 0) << "the pad of group 2 did not sound";
    // The product is formed in float and only then widened, to keep the comparison within 1e-9.
    const double level = static_cast<double>(static_cast<float>(peak) * DVLevelMeter::kPeakScale);

    host.advance(DVLevelMeter::kPollInterval);
    EXPECT_NEAR(meters[2]->value(), level, 1e-9);
    // One poll from 0 gives 0.7 of the level. A second timer left over from startWithGroup(0)
    // would have made it 0.91.
    EXPECT_NEAR(meters[2]->smoothedLevel(), 0.7 * level, 1e-6) << "more than one update per poll";
    EXPECT_FALSE(meters[2]->levelImage()->isHidden());
    for (int g : {0, 1, 3}) {
        EXPECT_EQ(meters[static_cast<std::size_t>(g)]->value(), 0) << "group " << g;
        EXPECT_TRUE(meters[static_cast<std::size_t>(g)]->levelImage()->isHidden()) << "group " << g;
    }
    renderer.render(out, 2048, 256);
    host.advance(DVLevelMeter::kPollInterval);
    // The next poll closes more of the gap, so the level must now be above what one update gave.
    EXPECT_GT(meters[2]->smoothedLevel(), 0.7 * level + 1e-6) << "the meter stopped rising";

    // Stopped, it hides and polls no more.
    meters[2]->stop();
    EXPECT_FALSE(meters[2]->isPolling());
    EXPECT_TRUE(meters[2]->levelImage()->isHidden());
    // Stopping hides the bar but leaves the smoothed level where it was. Three more intervals
    // without a change show that no poll is still running.
    const float kept = meters[2]->smoothedLevel();
    host.advance(DVLevelMeter::kPollInterval * 3);
    EXPECT_EQ(meters[2]->smoothedLevel(), kept);
    for (auto& m : meters) m->stop();
    // Called without an engine, so that the address of this test's local one is not left behind.
    ProjectInfo::resetForTesting();
}

TEST(DVScaleView, DrawsRedTicksOnBothSidesOfTheLevel)
{
    auto ruler = make<DVScaleView>(Rect{0, 0, 60, 100});
    // The level spans x 25 to 35. A border of 2 and a gap of 3 put the left ticks from 2 to 25 - 3
    // = 22 and the right ones from 35 + 3 = 38 to 60 - 2 = 58.
    ruler->setLevelFrameBorderOffsetLevelOffsetLineCountLineThick({25, 0, 10, 100}, 2, 3, 4, 2);
    const Ref<Image> image =
        uiprobe::render({60, 100}, 1, [&](GraphicsContext& ctx) { ruler->draw(ctx, ruler->bounds()); });
    // Lines at y = 1, 25, 49, 73 (step (100 - 2) / 4 = 24), from 2 to 22 and from 38 to 58.
    for (const int y : {0, 24, 48, 72}) {
        EXPECT_TRUE(uiprobe::near(image->pixel(10, y), {1, 0, 0, 1})) << y;
        EXPECT_TRUE(uiprobe::near(image->pixel(48, y), {1, 0, 0, 1})) << y;
        EXPECT_EQ(image->pixel(30, y).alpha, 0) << "a tick crosses the level at " << y;
    }
    EXPECT_EQ(image->pixel(10, 12).alpha, 0);
    // With a count of 0 the step would be a division by zero. The ruler has to draw nothing.
    ruler->setLevelFrameBorderOffsetLevelOffsetLineCountLineThick({25, 0, 10, 100}, 2, 3, 0, 2);
    const Ref<Image> none =
        uiprobe::render({60, 100}, 1, [&](GraphicsContext& ctx) { ruler->draw(ctx, ruler->bounds()); });
    EXPECT_EQ(none->pixel(10, 0).alpha, 0);
}

TEST(DVLevelMeter, FixturePageOnTheTabletAndAPhone)
{
    // Levels in both modes, the clip light, a horizontal meter and the ruler around a meter.
    for (const char* profile : {"ipad", "iphone6"}) {
        SCOPED_TRACE(profile);
        test::HeadlessHost host(DeviceProfile::named(profile));
        auto vc = make<ViewController>();
        vc->view().setBackgroundColor(Color{0.13, 0.13, 0.14, 1});
        host.setRoot(vc);
        const double values[] = {0.05, 0.3, 0.6, 0.9, 1.0};
        for (std::size_t i = 0; i < std::size(values); ++i) {
            auto meter = make<DVLevelMeter>(Rect{20 + 40.0 * static_cast<double>(i), 40, 27, 240});
            meter->setPeakIndicatorY(DVLevelMeter::peakIndicatorY(host.profile()));
            meter->setIsVertical(true);
            meter->setIsClipIndicatorEnabled(true);
            if (i == 2) meter->setGlow(6);
            // Twelve updates settle the blend: what is missing is 0.3 to the power of 12, less
            // than a millionth of the value.
            for (int n = 0; n < 12; ++n) meter->setValue(values[i]);
            vc->view().addSubview(meter);
        }
        auto ruler = make<DVScaleView>(Rect{230, 40, 80, 240});
        auto ruled = make<DVLevelMeter>(Rect{256, 40, 27, 240});
        ruled->setIsVertical(true);
        for (int n = 0; n < 12; ++n) ruled->setValue(0.75);
        // The level frame is given in the ruler's own coordinates: the meter at x 256 lies 256 -
        // 230 = 26 inside it.
        ruler->setLevelFrameBorderOffsetLevelOffsetLineCountLineThick({26, 0, ruled->frame().width(), 240}, 4,
                                                                      3, 12, 1);
        vc->view().addSubview(ruler);
        vc->view().addSubview(ruled);
        // Not set to vertical, so this one shows the horizontal bar.
        auto flat = make<DVLevelMeter>(Rect{20, 310, 280, 12});
        flat->setFrame({20, 310, 280, 12});
        for (int n = 0; n < 12; ++n) flat->setValue(0.6);
        vc->view().addSubview(flat);
        host.runUntilIdle();
        EXPECT_TRUE(host.renderPNG(uiprobe::fixturePath(std::string("level-meter-") + profile + ".png")));
    }
}
