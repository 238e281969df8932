// The range bar on the offscreen host: its placement with the grab margin, the knob that shows from 28
// points on, the disabled images, and the drag reported as offsets from where it began.
#include "Common/Views/Controls/Touch/DVInfoBarControl.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/ImageContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;

namespace {

Ref<Image> solid(Size size, Color color)
{
    ImageContext ic(size, false, 2);
    ic.context().setFillColor(color);
    ic.context().fillRect({{0, 0}, size});
    return ic.image();
}

struct BarOwner : DVInfoBarControlDelegate
{
    Ref<Image> bar = solid({10, 12.5}, {0.3, 0.3, 0.3, 1});
    Ref<Image> barOff = solid({10, 12.5}, {0.6, 0.6, 0.6, 1});
    Ref<Image> knob = solid({8.5, 10}, {1, 1, 1, 1});
    Ref<Image> knobOff = solid({8.5, 10}, {0.8, 0.8, 0.8, 1});
    std::vector<std::string> calls;
    Ref<Image> barImage() override { return bar; }
    Ref<Image> barDisabledImage() override { return barOff; }
    Ref<Image> centerImage() override { return knob; }
    Ref<Image> centerDisabledImage() override { return knobOff; }
    std::int64_t activeZoneArea() override { return 25; }
    void movingStarted() override { calls.emplace_back("started"); }
    void moveWithOffset(std::int64_t offset) override { calls.push_back(std::to_string(offset)); }
    void movingEnded() override { calls.emplace_back("ended"); }
};

} // namespace

TEST(DVInfoBarControl, PlacesTheBarWithItsMarginAndShowsTheKnobFrom28Points)
{
    test::HeadlessHost host;
    auto control = make<DVInfoBarControl>(Rect(0, 40, 10, 12));
    host.window().addSubview(control);
    EXPECT_TRUE(control->isUserInteractionEnabled());
    EXPECT_EQ(control->centerImageView()->alpha(), 0);
    BarOwner owner;
    control->setDelegate(&owner);
    EXPECT_EQ(control->barImageView()->image(), owner.bar);
    EXPECT_EQ(control->centerImageView()->image(), owner.knob);
    // Heights and widths truncated; the knob centred vertically in integer arithmetic.
    EXPECT_EQ(control->barImageView()->frame().height(), 12);
    EXPECT_EQ(control->centerImageView()->frame(), Rect(0, 1, 8, 10));

    const struct
    {
        std::int64_t width;
        bool knob;
        double knobX;
    } cases[] = {
        {27, false, 0}, {28, true, 25 + 10}, {29, true, 25 + 10}, {27, false, 0}, {120, true, 25 + 56}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        control->setBarPosition(100, c.width);
        EXPECT_EQ(control->frame(), Rect(75, 40, static_cast<double>(c.width + 50), 12));
        EXPECT_EQ(control->barImageView()->frame(), Rect(25, 0, static_cast<double>(c.width), 12));
        EXPECT_EQ(control->isCenterShown(), c.knob);
        EXPECT_EQ(control->centerImageView()->alpha(), c.knob ? 1 : 0);
        if (c.knob) {
            EXPECT_EQ(control->centerImageView()->frame().origin, Point(c.knobX, 1));
        }
    }

    control->setIsMaxSize(true);
    EXPECT_EQ(control->barImageView()->image(), owner.barOff);
    EXPECT_EQ(control->centerImageView()->image(), owner.knobOff);
    control->setIsMaxSize(false);
    EXPECT_EQ(control->barImageView()->image(), owner.bar);
    EXPECT_EQ(control->centerImageView()->image(), owner.knob);
}

TEST(DVInfoBarControl, ReportsTheDragAsOffsetsFromItsStart)
{
    test::HeadlessHost host;
    auto holder = make<View>(Rect(30, 0, 600, 200));
    host.window().addSubview(holder);
    auto control = make<DVInfoBarControl>(Rect(0, 40, 10, 12));
    holder->addSubview(control);
    BarOwner owner;
    control->setDelegate(&owner);
    control->setBarPosition(100, 60);

    control->deactivateMoving(); // no drag: nothing to end
    EXPECT_TRUE(owner.calls.empty());

    // In the grab margin left of the bar (x 80.6 in the holder, kept as 80), then right, left of the start
    // and back: each offset from 80, truncated toward zero.
    const int finger = host.touchDown({30 + 80.6, 45});
    host.move(finger, {30 + 95.9, 46});
    host.move(finger, {30 + 60.2, 46});
    host.move(finger, {30 + 79.5, 46});
    host.up(finger);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"started", "15", "-19", "0", "ended"}));

    // The owner ends a drag itself: the release that follows reports nothing more.
    owner.calls.clear();
    const int again = host.touchDown({30 + 130, 45});
    control->deactivateMoving();
    EXPECT_FALSE(control->isInteracting());
    host.move(again, {30 + 140, 45});
    host.up(again);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"started", "ended"}));

    // A cancelled drag ends too.
    owner.calls.clear();
    host.cancel(host.touchDown({30 + 130, 45}));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"started", "ended"}));
}
