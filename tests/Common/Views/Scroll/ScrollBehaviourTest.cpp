// The kinetic scroller: coasting with its cap and brakes, the pull back from past the ends, snapping to
// items, the rubber band (never against the finger), timed scrolls in whole points, the delegate's veto,
// and its default-mode timer pausing while the run loop tracks.
#include "Common/Views/Scroll/ScrollBehaviour.h"

#include "platform/ui/HeadlessHost.h"

#include <gtest/gtest.h>

#include <string>

using namespace ui;

namespace {

struct Recorder : ScrollBehaviourDelegate
{
    std::string ends;
    int scrolls = 0;
    bool refuse = false;
    std::optional<bool> canScrollFromOffset(ScrollBehaviour&, Point, Point) override
    {
        return refuse ? std::optional<bool>(false) : std::nullopt;
    }
    void scrollBehaviourDidScroll(ScrollBehaviour&) override { ++scrolls; }
    void scrollingEnded(ScrollBehaviour&, std::int32_t status) override { ends += std::to_string(status); }
};

struct Wheel
{
    test::HeadlessHost host;
    Ref<ScrollView> view = make<ScrollView>(Rect(0, 0, 60, 200));
    std::shared_ptr<ScrollBehaviour> scroller;
    Recorder rec;

    explicit Wheel(double contentHeight = 10000)
    {
        view->setScrollEnabled(false);
        scroller = ScrollBehaviour::create(view, {60, contentHeight}, {60, 200});
        scroller->delegate = &rec;
    }
    ~Wheel() { scroller->stop(); }

    // Ticks until idle; returns the number of ticks.
    int settle(int limit = 1000)
    {
        int n = 0;
        while (scroller->getIsAnimating() && n < limit) {
            scroller->runLoop();
            ++n;
        }
        return n;
    }
};

} // namespace

TEST(ScrollBehaviour, CoastingPullBackAndSnapping)
{
    const struct
    {
        const char* name;
        double start;
        float speed;
        double item; // 0: no snapping
        int ticks;   // moving ticks plus the one that finds the rest
        double rest;
    } cases[] = {
        {"fling capped at 60, braked by 0.9", 1000, 100, 0, 40, 1531},
        {"50 past the bottom, no speed", 9800 + 50, 0, 0, 23, 9800},
        {"snap forward from the half", 87, 0, 58, 30, 116},
        {"snap back below the half", 86, 0, 58, 29, 58},
        {"on an item already", 116, 0, 58, 1, 116},
    };
    for (const auto& c : cases) {
        Wheel w;
        if (c.item > 0) w.scroller->setSizeSubView({60, c.item});
        w.scroller->setCurrentOffset({0, c.start});
        w.scroller->startScrollWithPos({0, 0});
        w.scroller->endScrollWithSpeedY(-c.speed);
        if (c.name[0] == '5') {
            w.scroller->runLoop();
            EXPECT_NEAR(w.scroller->getContentOffsetY(), 9850 - 6.25, 1e-3) << "first pull-back step";
        }
        const int ticks = w.settle() + (c.name[0] == '5' ? 1 : 0);
        EXPECT_EQ(ticks, c.ticks) << c.name;
        EXPECT_NEAR(w.scroller->getContentOffsetY(), c.rest, 0.5) << c.name;
        EXPECT_EQ(w.rec.ends, "1") << c.name;
    }
}

TEST(ScrollBehaviour, DragFollowsTheFingerWithARubberBandThatNeverReverses)
{
    Wheel w;
    w.scroller->startScrollWithPos({0, 100});
    w.scroller->scrollWithPos({0, 150}); // plain drag: content follows 50 up to offset -50
    EXPECT_EQ(w.scroller->getContentOffsetY(), -50);
    // Past the top every step moves by (1 - |n| / 360) of the travel, and never against the finger.
    double last = -50;
    double lastStep = 1e9;
    for (int i = 0; i < 400; ++i) {
        const double finger = 150 + 40.0 * (i + 1);
        w.scroller->scrollWithPos({0, finger});
        const double o = w.scroller->getContentOffsetY();
        const double step = last - o;
        EXPECT_GT(step, 0) << "step " << i;
        EXPECT_LE(step, lastStep + 1e-3) << "step " << i;
        last = o;
        lastStep = step;
    }
    EXPECT_LT(last, -360); // far past the band's length and still following
    // A refusing delegate turns the drag into coasting with that step's speed.
    Wheel r;
    r.scroller->setCurrentOffset({0, 500});
    r.rec.refuse = true;
    r.scroller->startScrollWithPos({0, 100});
    r.scroller->scrollWithPos({0, 80});
    EXPECT_EQ(r.scroller->getContentOffsetY(), 500);
    EXPECT_EQ(r.scroller->state(), ScrollBehaviour::Coasting);
    EXPECT_EQ(r.scroller->deltaY(), -20);
}

TEST(ScrollBehaviour, TimedScrollsAndJumps)
{
    Wheel w;
    w.scroller->setContentOffsetY(90, true);
    EXPECT_EQ(w.scroller->state(), ScrollBehaviour::Animating);
    w.scroller->startScrollWithPos({0, 0}); // ignored while animating
    w.scroller->scrollWithPos({0, -500});
    for (int i = 0; i < 30; ++i) {
        w.scroller->runLoop();
        const double o = w.scroller->getContentOffsetY();
        EXPECT_EQ(o, std::floor(o)) << "whole points";
    }
    EXPECT_EQ(w.scroller->getContentOffsetY(), 90);
    EXPECT_EQ(w.rec.ends, "");
    w.scroller->runLoop();
    EXPECT_EQ(w.rec.ends, "0");
    EXPECT_FALSE(w.scroller->getIsAnimating());
    // To the present offset: nothing, no end message. A jump: at once, end 0.
    w.scroller->setContentOffsetY(90, true);
    w.scroller->setContentOffsetY(90, false);
    EXPECT_EQ(w.rec.ends, "0");
    w.scroller->setContentOffsetY(40, false);
    EXPECT_EQ(w.scroller->getContentOffsetY(), 40);
    EXPECT_EQ(w.rec.ends, "00");
    w.scroller->setAnimationDuration(0.3f);
    w.scroller->setContentOffsetY(70, true);
    EXPECT_EQ(w.settle(), 16);
}

TEST(ScrollBehaviour, ItsTimerTicksEvery20msAndPausesWhileTracking)
{
    Wheel w;
    w.scroller->setCurrentOffset({0, 1000});
    w.scroller->startScrollWithPos({0, 0});
    w.scroller->endScrollWithSpeedY(-10);
    foundation::RunLoop::main().beginTracking();
    w.host.advance(0.1);
    EXPECT_EQ(w.scroller->getContentOffsetY(), 1000);
    foundation::RunLoop::main().endTracking();
    w.host.advance(0.02 * 3 + 0.001);
    EXPECT_GT(w.scroller->getContentOffsetY(), 1000);
    w.host.advance(2);
    EXPECT_EQ(w.rec.ends, "1");
}
