// The velocity bars on the offscreen host: the height-to-velocity mapping and back, the line frames, and
// the live bar's held, flashed and moved lines.
#include "Common/Views/Input/Velocity/DVVelocityBarView.h"

#include "platform/ui/HeadlessHost.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// A bar whose touch area is `touchHeight` points high (the bar adds 29 for its title strip).
template <class Bar> Ref<Bar> barOnScreen(test::HeadlessHost& host, double touchHeight)
{
    auto root = make<ViewController>();
    host.setRoot(root);
    auto bar = make<Bar>(Rect(20, 20, 80, touchHeight + 29));
    root->view().addSubview(bar);
    bar->setColor(Color::from255(240, 120, 40));
    // Callers measure the touch area as soon as they get the bar, so pending layout has to finish
    // first.
    host.runUntilIdle();
    return bar;
}

} // namespace

TEST(VelocityBarView, MapsHeightToVelocityAndBack)
{
    test::HeadlessHost host(DeviceProfile::named("ipad"));
    auto bar = barOnScreen<DVVelocityBarView>(host, 254);
    ASSERT_EQ(bar->touchArea().bounds().height(), 254);

    // Velocity falls from top to bottom over the span between a 10-point margin at each end, 234
    // points here. At 127 the finger is 117 points above the lower margin, 117 / 234 * 127 = 63.5,
    // which rounds up to 64; at 127.5 the result is 63.2, so 63. Heights inside a margin or
    // outside the bar, such as 5 or 400, clamp to the nearer end.
    const struct
    {
        double y;
        int velocity;
    } heights[] = {{10, 127}, {127, 64}, {244, 0}, {5, 127}, {250, 0}, {-40, 127}, {400, 0}, {127.5, 63}};
    for (const auto& c : heights) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(bar->velocityForYPos(c.y), c.velocity);
    }

    // The way back clamps velocities outside 0 to 127, so 200 lands on 10 just as 127 does. One
    // velocity step is 234 / 127, about 1.84 points, and the height is not rounded.
    const struct
    {
        int velocity;
        double y;
    } velocities[] = {{127, 10}, {0, 244}, {200, 10}, {-5, 244}, {127 - 1, 10 + 234.0 / 127}};
    for (const auto& c : velocities) {
        SCOPED_TRACE(c.velocity);
        EXPECT_DOUBLE_EQ(bar->yCoordInTouchArea(c.velocity), c.y);
    }
    // Every velocity survives the trip to a height and back.
    for (int v = 0; v <= 127; ++v) EXPECT_EQ(bar->velocityForYPos(bar->yCoordInTouchArea(v)), v);
}

// At a touch height of 20 or less the two margins meet or cross, and no span is left to divide by.
// The cases all fit a split at half the height, with the midpoint counted as upper: 10 of 20 gives
// 127, while 10 of 10 gives 0.
TEST(VelocityBarView, ATouchAreaWithoutRoomForItsMarginsGivesTheNearerEnd)
{
    test::HeadlessHost host(DeviceProfile::named("ipad"));
    const struct
    {
        double touchHeight, y;
        int velocity;
    } cases[] = {
        {20, 10, 127}, // nothing between the margins: 0 / 0 without the guard
        {20, 9, 127},  {20, 11, 0}, {10, 10, 0}, {0, 0, 127}, {0, 30, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.touchHeight << " " << c.y);
        auto bar = barOnScreen<DVVelocityBarView>(host, c.touchHeight);
        EXPECT_EQ(bar->velocityForYPos(c.y), c.velocity);
    }
}

TEST(VelocityBarView, LinesSpanTheTouchAreaAndTheIndicatorMarksTheDisplayedVelocity)
{
    test::HeadlessHost host(DeviceProfile::named("ipad"));
    auto bar = barOnScreen<DVVelocityBarView>(host, 254);
    const double lineHeight = bar->velocityIndicator().image()->size().height;
    ASSERT_GT(lineHeight, 0);
    // A line is centred on its velocity's height, with its top edge rounded to a whole point. It
    // overhangs the 80-point bar by 9 on each side, hence 98 wide.
    const Rect top = bar->lineFrameForVeclocity(127);
    EXPECT_EQ(top, Rect(-9, std::round(10 - lineHeight / 2), 80 + 18, lineHeight));
    EXPECT_EQ(bar->lineFrameForVeclocity(0).minY(), std::round(244 - lineHeight / 2));

    EXPECT_TRUE(bar->velocityIndicator().isHidden());
    bar->setShouldDisplayVelocity(true);
    bar->setDisplayVelocity(100);
    EXPECT_FALSE(bar->velocityIndicator().isHidden());
    EXPECT_EQ(bar->velocityIndicator().frame(), bar->lineFrameForVeclocity(100));
    bar->setTitle("Default");
    EXPECT_EQ(bar->title(), "Default");
}

TEST(VelocityLiveBarView, HoldsFlashesAndMovesItsLines)
{
    test::HeadlessHost host(DeviceProfile::named("ipad"));
    auto bar = barOnScreen<DVVelocityLiveBarView>(host, 254);
    bar->setMaxEvents(40);
    bar->setColor(Color::from255(240, 120, 40)); // lines made after a colour get the image with the next one
    ASSERT_EQ(bar->maxEvents(), 40);
    ImageView* first = bar->line(0);
    bar->setMaxEvents(40);
    EXPECT_EQ(bar->line(0), first) << "the same count keeps the lines";
    for (int i = 0; i < 40; ++i) {
        ASSERT_NE(bar->line(i), nullptr);
        EXPECT_EQ(bar->line(i)->alpha(), 0);
        EXPECT_TRUE(bar->line(i)->image());
    }
    EXPECT_EQ(bar->line(40), nullptr);

    bar->displayLine(3, 90);
    EXPECT_EQ(bar->line(3)->alpha(), 1);
    EXPECT_EQ(bar->line(3)->frame(), bar->lineFrameForVeclocity(90));
    bar->changeLine(3, 20);
    EXPECT_EQ(bar->line(3)->frame(), bar->lineFrameForVeclocity(20));
    host.advance(1);
    // The presentation alpha is what shows on screen during an animation, while alpha is the value
    // the line is heading for. Reading it after a second proves that no fade is running.
    EXPECT_EQ(bar->line(3)->presentationAlpha(), 1) << "a held line stays until told otherwise";

    bar->flashLine(4, 64);
    EXPECT_EQ(bar->line(4)->frame(), bar->lineFrameForVeclocity(64));
    host.advance(0.3);
    const double halfway = bar->line(4)->presentationAlpha();
    // The bounds are wide so that they ask for a fade under way, not for a particular curve.
    EXPECT_GT(halfway, 0.2);
    EXPECT_LT(halfway, 0.8);
    // A second flash restarts the fade from full strength.
    bar->flashLine(4, 70);
    // At 0.02 s into the new fade the line must be stronger than it was at 0.3 s into the first; a
    // fade that simply ran on would be weaker by now.
    host.advance(0.02);
    EXPECT_GT(bar->line(4)->presentationAlpha(), halfway);
    host.flushAnimations();
    EXPECT_EQ(bar->line(4)->presentationAlpha(), 0);
    EXPECT_EQ(bar->line(4)->frame(), bar->lineFrameForVeclocity(70));

    bar->hideLineAnimated(3);
    host.flushAnimations();
    EXPECT_EQ(bar->line(3)->presentationAlpha(), 0);
}
