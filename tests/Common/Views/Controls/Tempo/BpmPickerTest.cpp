// The tempo wheel: values set in code are clamped and not reported; drags wrap a wheel with a carry or a
// borrow (100 - 1 = 099, 199 + 1 = 200); limits refuse moves below the minimum; two wheels turn at once;
// and once the wheels rest the delegate hears one value, clamped to 20..999.
#include "Common/Views/Controls/Tempo/BpmPicker.h"

#include "platform/ui/HeadlessHost.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;

namespace {

struct Heard : BpmPickerDelegate
{
    std::vector<float> values;
    void bpmPickerDidChangeValue(BpmPicker&, float value) override { values.push_back(value); }
};

struct Stage
{
    test::HeadlessHost host;
    Ref<BpmPicker> picker = make<BpmPicker>();
    Heard heard;

    explicit Stage(const char* profile = "ipad") : host(DeviceProfile::named(profile))
    {
        picker->view().setBackgroundColor(Color::fromWhite(0.1));
        picker->setDelegate(&heard);
        host.setRoot(picker);
        host.runUntilIdle();
    }
    double R() const { return picker->numberHeight(); }
    Point centre(BpmPicker::Wheel w) { return host.center(*picker->wheel(w).touch); }
    // Drags a wheel by `rows` (positive: the finger moves up, toward higher digits), slowly enough not to
    // coast far, then lets everything rest.
    void turn(BpmPicker::Wheel w, double rows)
    {
        const Point c = centre(w);
        host.drag(c, {c.x, c.y - rows * R()}, 0.8, 40);
        rest();
    }
    void rest() { host.advance(3); }
};

} // namespace

TEST(BpmPicker, ValuesSetInCodeAreClampedAndNotReported)
{
    Stage s;
    EXPECT_EQ(s.picker->minValue(), 20);
    EXPECT_EQ(s.picker->maxValue(), 999);
    EXPECT_EQ(s.picker->number(), 0); // before the host sets one
    const std::pair<int, int> cases[] = {{1000, 999}, {5, 20}, {120, 120}, {-3, 20}, {999, 999}, {307, 307}};
    for (const auto& [set, shown] : cases) {
        for (bool animated : {false, true}) {
            s.picker->setNumber(set, animated);
            s.rest();
            EXPECT_EQ(s.picker->number(), shown) << set << (animated ? " animated" : "");
        }
    }
    s.picker->setNumber(5, false);
    EXPECT_EQ(s.picker->leftNumber(), 0);
    EXPECT_EQ(s.picker->centerNumber(), 2);
    EXPECT_EQ(s.picker->rightNumber(), 0);
    EXPECT_DOUBLE_EQ(s.picker->wheel(BpmPicker::Center).sview->contentOffset().y, 2 * s.R());
    EXPECT_TRUE(s.heard.values.empty());
}

TEST(BpmPicker, WheelsWrapWithCarryAndBorrow)
{
    const struct
    {
        const char* name;
        int from;
        BpmPicker::Wheel wheel;
        double rows;
        int to;
    } cases[] = {
        {"ones below 0 borrows twice", 100, BpmPicker::Right, -1, 99},
        {"ones past 9 carries twice", 199, BpmPicker::Right, 1, 200},
        {"ones up one", 120, BpmPicker::Right, 1, 121},
        {"tens past 9 carries", 195, BpmPicker::Center, 1, 205},
        {"hundreds down to 005", 105, BpmPicker::Left, -1, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        s.picker->setNumber(c.from, false);
        s.turn(c.wheel, c.rows);
        EXPECT_EQ(s.picker->number(), c.to);
        for (BpmPicker::Wheel w : {BpmPicker::Left, BpmPicker::Center, BpmPicker::Right}) {
            const double y = s.picker->wheel(w).sview->contentOffset().y;
            // The scroller snaps a point per tick: a rest is within a point of a row.
            EXPECT_NEAR(y, std::round(y / s.R()) * s.R(), 1.0) << "wheel " << w << " rests on a row";
        }
        // One report once everything rests, within the limits.
        ASSERT_EQ(s.heard.values.size(), 1u);
        EXPECT_EQ(s.heard.values[0], static_cast<float>(std::max(20, c.to)));
    }
}

TEST(BpmPicker, TheMinimumRefusesMovesBelowIt)
{
    Stage s;
    s.picker->setNumber(20, false);
    s.turn(BpmPicker::Right, -1.5);
    EXPECT_EQ(s.picker->number(), 20);
    s.turn(BpmPicker::Center, -1.5);
    EXPECT_EQ(s.picker->number(), 20);
    s.turn(BpmPicker::Left, -1.5);
    EXPECT_EQ(s.picker->number(), 20);
    for (float v : s.heard.values) EXPECT_EQ(v, 20.f);
    // The maximum holds the other way.
    s.picker->setNumber(999, false);
    s.heard.values.clear();
    s.turn(BpmPicker::Right, 1.5);
    s.turn(BpmPicker::Left, 1.5);
    EXPECT_EQ(s.picker->number(), 999);
}

TEST(BpmPicker, TwoWheelsTurnAtOnce)
{
    Stage s;
    s.picker->setNumber(120, false);
    const Point a = s.centre(BpmPicker::Left), b = s.centre(BpmPicker::Right);
    const int fa = s.host.touchDown(a), fb = s.host.touchDown(b);
    for (int i = 1; i <= 40; ++i) {
        s.host.advance(0.02);
        s.host.move(fa, {a.x, a.y - s.R() * 2 * i / 40});
        s.host.move(fb, {b.x, b.y - s.R() * 3 * i / 40});
    }
    // Held still before lifting, so neither wheel coasts on.
    for (int i = 0; i < 5; ++i) {
        s.host.advance(0.02);
        s.host.move(fa, {a.x, a.y - s.R() * 2});
        s.host.move(fb, {b.x, b.y - s.R() * 3});
    }
    s.host.up(fa);
    s.host.up(fb);
    s.rest();
    EXPECT_EQ(s.picker->leftNumber(), 3);
    EXPECT_EQ(s.picker->rightNumber(), 3);
    EXPECT_EQ(s.picker->number(), 323);
    ASSERT_EQ(s.heard.values.size(), 1u);
    EXPECT_EQ(s.heard.values[0], 323.f);
}

TEST(BpmPicker, FixturePages)
{
    for (const char* profile : {"ipad", "iphone5"}) {
        Stage s(profile);
        s.picker->setNumber(128, false);
        s.host.runUntilIdle();
        EXPECT_TRUE(s.host.renderPNG(uiprobe::fixturePath(std::string("tempo-picker-") + profile + ".png")));
    }
}
