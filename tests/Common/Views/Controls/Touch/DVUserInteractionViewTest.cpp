// The touch-tracking view on the offscreen host: what its owner hears of one finger, and the release speed
// from the last four stored positions, with the touches stamped by the host's manual clock.
#include "Common/Views/Controls/Touch/DVUserInteractionView.h"
#include "platform/ui/HeadlessHost.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

using namespace ui;

namespace {

// Each callback goes through add, so calls and points grow in step and share an index. The
// optional cancel callback is left out on purpose: the cancel test uses this type as the owner
// that does not implement it.
struct Recorder : DVUserInteractionViewDelegate
{
    std::vector<std::string> calls;
    std::vector<Point> points;
    // A value no case expects, so a speed check fails if the ended callback never arrived.
    float speed = -12345;
    void userInteractionTouchBeganAtPoin(DVUserInteractionView*, Point p) override { add("began", p); }
    void userInteractionTouchMovedToPoin(DVUserInteractionView*, Point p) override { add("moved", p); }
    void userInteractionTouchEndedAtPoinWithAcceleration(DVUserInteractionView*, Point p, float a) override
    {
        add("ended", p);
        speed = a;
    }
    void add(const char* what, Point p)
    {
        calls.emplace_back(what);
        points.push_back(p);
    }
};

struct CancelRecorder : Recorder
{
    void userInteractionTouchCancelledAtPoin(DVUserInteractionView*, Point p) override
    {
        add("cancelled", p);
    }
};

} // namespace

TEST(DVUserInteractionView, ReportsOneFingerInItsOwnCoordinates)
{
    test::HeadlessHost host;
    auto view = make<DVUserInteractionView>(Rect(100, 50, 300, 200));
    host.window().addSubview(view);
    CancelRecorder rec;
    view->setDelegate(&rec);
    const int finger = host.touchDown({110, 60});
    const int second = host.touchDown({300, 200}); // a second finger while one is tracked is ignored
    host.move(finger, {150, 80});
    // The ignored finger lifts first. If the view listened to it, an extra "ended" at (200, 150)
    // would show up ahead of the tracked finger's own.
    host.up(second);
    host.up(finger);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"began", "moved", "ended"}));
    // The view's origin is (100, 50), so the window point (110, 60) is reported as (10, 10) and
    // (150, 80) as (50, 30). The lift happens where the last move ended, hence the repeated point.
    EXPECT_EQ(rec.points, (std::vector<Point>{{10, 10}, {50, 30}, {50, 30}}));
    EXPECT_FALSE(view->isInteracting());

    rec.calls.clear();
    rec.points.clear();
    const int third = host.touchDown({120, 70});
    host.cancel(third);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"began", "cancelled"}));
    EXPECT_EQ(rec.points.back(), Point(20, 20));

    // An owner without the optional cancel hears nothing of a cancel, and the next touch is tracked anew.
    Recorder plain;
    view->setDelegate(&plain);
    host.cancel(host.touchDown({120, 70}));
    EXPECT_EQ(plain.calls, (std::vector<std::string>{"began"}));
    host.up(host.touchDown({130, 70}));
    EXPECT_EQ(plain.calls, (std::vector<std::string>{"began", "began", "ended"}));
}

TEST(DVUserInteractionView, ReleaseSpeedFromTheLastFourPoints)
{
    // The expected speed is the distance from the first to the last of the four newest x values,
    // divided by the three steps between them: 50 to 60 in 0.03 s gives about 333, and a leftward
    // flick keeps its minus sign. Fewer than four points, 9.5 points of travel, or 12 points
    // spread over 1.5 s give exactly 0. With equal timestamps the elapsed time is zero, and the
    // answer must be 0 and not an infinity.
    const struct
    {
        const char* name;
        std::vector<double> xs; // the touch down, then the moves
        double step;            // seconds between them
        float speed;
    } cases[] = {
        {"four points over 10 points", {50, 53, 57, 60}, 0.01, 10 / 0.03f},
        {"four points over 9.5 points", {50, 53, 57, 59.5}, 0.01, 0},
        {"three points", {50, 90, 130}, 0.01, 0},
        {"flick to the left", {300, 280, 260, 240}, 0.02, -60 / 0.06f},
        {"only the last four count", {0, 100, 110, 120, 130}, 0.01, 30 / 0.03f},
        {"ring wraps twice", {0, 10, 20, 30, 40, 50, 60, 70, 95}, 0.01, 45 / 0.03f},
        {"slow drag", {50, 54, 58, 62}, 0.5, 0},
        {"equal timestamps", {50, 80, 110, 140}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::HeadlessHost host;
        auto view = make<DVUserInteractionView>(Rect(0, 0, 400, 200));
        host.window().addSubview(view);
        Recorder rec;
        view->setDelegate(&rec);
        const int finger = host.touchDown({c.xs[0], 100});
        for (std::size_t i = 1; i < c.xs.size(); ++i) {
            host.advance(c.step);
            host.move(finger, {c.xs[i], 100});
        }
        // The lift is stamped one step after the last move, yet the divisors in the table stay at
        // three steps, so the time of the lift must not enter the speed either.
        host.advance(c.step);
        host.up(finger); // where the finger lifts is not stored
        ASSERT_EQ(rec.calls.back(), "ended");
        // The tolerance is relative, so for the cases that expect 0 it is 0 as well and the speed
        // has to match exactly.
        EXPECT_NEAR(rec.speed, c.speed, std::abs(c.speed) * 1e-4);
        EXPECT_TRUE(std::isfinite(rec.speed));
    }
}

TEST(DVUserInteractionView, SeveralTouchesEndingTogetherReportNoSpeed)
{
    test::HeadlessHost host;
    auto view = make<DVUserInteractionView>(Rect(0, 0, 400, 200));
    host.window().addSubview(view);
    Recorder rec;
    view->setDelegate(&rec);
    // Two fingers that lift in one event: the window host hands them over together.
    Touch a, b;
    a.attach(&host.window(), view);
    b.attach(&host.window(), view);
    Event event;
    a.apply({TouchPhase::Began, {50, 100}, 1.0, 0});
    b.apply({TouchPhase::Began, {60, 120}, 1.0, 0});
    // Both touches arrive in one call, but only one "began" is expected below, at the first
    // finger's point.
    view->touchesBegan({&a, &b}, event);
    for (int i = 1; i <= 3; ++i) {
        a.apply({TouchPhase::Moved, {50.0 + 40 * i, 100}, 1.0 + 0.01 * i, 0});
        view->touchesMoved({&a}, event);
    }
    // The down at 50 and the moves to 90, 130 and 170 make four points: 120 in 0.03 s. Checking
    // this before the lift proves that the 0 reported afterwards comes from two touches ending
    // together and not from too short a history.
    EXPECT_FLOAT_EQ(view->acceleration(), 120 / 0.03f);
    a.apply({TouchPhase::Ended, {170, 100}, 1.04, 0});
    b.apply({TouchPhase::Ended, {60, 120}, 1.04, 0});
    view->touchesEnded({&a, &b}, event);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"began", "moved", "moved", "moved", "ended"}));
    EXPECT_EQ(rec.points.back(), Point(170, 100));
    EXPECT_EQ(rec.speed, 0);
    EXPECT_FALSE(view->isInteracting());
}
