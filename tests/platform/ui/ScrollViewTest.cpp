// The scroll view on the headless host: flicks that settle on pages, a wheel that settles on rows through
// its delegate, the rubber band and tracking mode while dragging (content touches cancelled, default-mode
// display links paused), and animated offsets.
#include "platform/ui/ScrollView.h"
#include "platform/ui/HeadlessHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace ui;

namespace {

struct Log : ScrollViewDelegate
{
    std::string calls;
    double row = 0; // > 0: rest on whole rows
    void scrollViewWillBeginDragging(ScrollView&) override { calls += "begin "; }
    void scrollViewWillEndDragging(ScrollView&, Point, Point& target) override
    {
        if (row > 0) target.y = std::round(target.y / row) * row;
    }
    void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) override
    {
        calls += willDecelerate ? "end+ " : "end ";
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { calls += "rest "; }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { calls += "animated "; }
};

struct Content : View
{
    std::string log;
    using View::View;
    void touchesBegan(const TouchSet&, const Event&) override { log += "b"; }
    void touchesEnded(const TouchSet&, const Event&) override { log += "e"; }
    void touchesCancelled(const TouchSet&, const Event&) override { log += "c"; }
};

struct ScrollViewStage
{
    test::HeadlessHost host;
    Ref<ViewController> vc = make<ViewController>();
    Ref<ScrollView> scroll = make<ScrollView>(Rect(0, 0, 300, 400));
    Ref<Content> content = make<Content>(Rect(0, 0, 1200, 4000));
    Log log;

    ScrollViewStage(Size contentSize)
    {
        scroll->setContentSize(contentSize);
        scroll->addSubview(content);
        scroll->delegate = &log;
        vc->view().addSubview(scroll);
        host.setRoot(vc);
        host.runUntilIdle();
    }
    ~ScrollViewStage() { scroll->delegate = nullptr; }

    // Drags in steps of 1/60 s, then holds still for `hold` seconds (speed 0) before lifting.
    void drag(Point from, Point to, double seconds, double hold = 0)
    {
        const int f = host.touchDown(from);
        const int steps = std::max(1, int(seconds * 60));
        for (int i = 1; i <= steps; ++i) {
            host.advance(seconds / steps);
            const double t = double(i) / steps;
            host.move(f, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        }
        if (hold > 0) {
            host.advance(hold);
            host.move(f, to);
        }
        host.up(f);
    }
};

} // namespace

TEST(ScrollView, AFlickSettlesOnAPage)
{
    const struct
    {
        double dx, seconds;
        int page;
    } cases[] = {
        {-100, 1.0, 0},  // slow, less than half a page: back
        {-200, 1.0, 1},  // slow, past half: next
        {-60, 0.05, 1},  // fast flick: next page though little moved
        {60, 0.05, 0},   // a flick the other way at the first page stays there
        {-290, 0.05, 1}, // one page per flick
    };
    for (const auto& c : cases) {
        ScrollViewStage s({1200, 400});
        s.scroll->pagingEnabled = true;
        s.drag({150, 200}, {150 + c.dx, 200}, c.seconds);
        s.host.advance(2);
        EXPECT_EQ(s.scroll->contentOffset(), Point(c.page * 300.0, 0)) << c.dx << " in " << c.seconds;
        EXPECT_FALSE(s.scroll->isDecelerating());
        EXPECT_FALSE(foundation::RunLoop::main().isTracking());
    }
}

TEST(ScrollView, AWheelSettlesOnTheNearestRowThroughItsDelegate)
{
    const double row = 40;
    const struct
    {
        double rowsPast; // where the drag leaves the content at rest
        int row;
    } cases[] = {{2.6, 3}, {2.4, 2}, {0.6, 1}, {0.3, 0}};
    for (const auto& c : cases) {
        ScrollViewStage s({300, 4000});
        s.log.row = row;
        s.drag({150, 300}, {150, 300 - c.rowsPast * row}, 0.5, 0.2);
        EXPECT_NEAR(s.scroll->contentOffset().y, c.rowsPast * row, 1e-9) << "finger still: no coasting";
        s.host.advance(2);
        EXPECT_EQ(s.scroll->contentOffset().y, c.row * row) << c.rowsPast;
        EXPECT_EQ(s.log.calls, "begin end+ rest ") << c.rowsPast;
    }
    // A flick coasts with the deceleration rate: the distance is speed / (-1000 ln rate).
    ScrollViewStage s({300, 40000});
    s.drag({150, 300}, {150, 200}, 0.25);
    s.host.advance(5);
    EXPECT_NEAR(s.scroll->contentOffset().y, 100 + 400 / (-1000 * std::log(kDecelerationNormal)), 1);
}

TEST(ScrollView, DraggingTracksCancelsContentTouchesAndRubberBands)
{
    ScrollViewStage s({300, 4000});
    int defaults = 0;
    auto link = DisplayLink::create([&](DisplayLink&) { ++defaults; });
    link->add(foundation::TimerMode::Default);
    const int f = s.host.touchDown({150, 100});
    EXPECT_EQ(s.content->log, "b");
    s.host.advance(0.1);
    s.host.move(f, {150, 150});
    EXPECT_EQ(s.content->log, "bc");
    EXPECT_TRUE(s.scroll->isDragging());
    EXPECT_TRUE(foundation::RunLoop::main().isTracking());
    const int before = defaults;
    s.host.advance(0.2);
    s.host.move(f, {150, 200});
    EXPECT_EQ(defaults, before);
    EXPECT_EQ(s.scroll->contentOffset().y, -100 * kScrollRubberBand);
    s.host.up(f);
    EXPECT_TRUE(s.scroll->isDecelerating());
    s.host.advance(2);
    EXPECT_EQ(s.scroll->contentOffset().y, 0);
    EXPECT_FALSE(foundation::RunLoop::main().isTracking());
    s.host.advance(0.1);
    EXPECT_GT(defaults, before);
    link->invalidate();

    // Without bouncing the content stops at its ends.
    s.scroll->bounces = false;
    s.drag({150, 100}, {150, 300}, 0.5, 0.1);
    EXPECT_EQ(s.scroll->contentOffset().y, 0);
}

TEST(ScrollView, AnimatedOffsets)
{
    ScrollViewStage s({300, 4000});
    s.scroll->setContentOffset({0, 300}, true);
    EXPECT_EQ(s.scroll->contentOffset(), Point(0, 300));
    EXPECT_EQ(s.scroll->presentationBounds().y(), 0);
    s.host.advance(kScrollAnimationDuration / 2);
    EXPECT_GT(s.scroll->presentationBounds().y(), 0);
    EXPECT_LT(s.scroll->presentationBounds().y(), 300);
    s.host.advance(kScrollAnimationDuration);
    EXPECT_EQ(s.scroll->presentationBounds().y(), 300);
    EXPECT_EQ(s.log.calls, "animated ");
    s.scroll->setContentOffset({0, 100}, false);
    EXPECT_EQ(s.scroll->presentationBounds().y(), 100);
    EXPECT_EQ(s.scroll->maximumOffset(), Point(0, 3600));
}

TEST(ScrollView, DelayedContentTouchesAndIndicators)
{
    struct Case
    {
        double holdBeforeMove; // seconds the finger rests before it drags (< 0: a tap)
        const char* contentLog;
    };
    // Within the delay a drag takes the touch unseen; after it the content saw the beginning and gets the
    // cancel; a quick tap gets its beginning at the lift.
    for (auto c : std::to_array<Case>({{0.1, ""}, {kContentTouchDelay + 0.05, "bc"}, {-1, "be"}})) {
        SCOPED_TRACE(c.holdBeforeMove);
        ScrollViewStage s({300, 4000});
        s.scroll->delaysContentTouches = true;
        const int f = s.host.touchDown({150, 300});
        EXPECT_EQ(s.content->log, "");
        if (c.holdBeforeMove < 0) {
            s.host.advance(0.05);
            s.host.up(f);
        } else {
            s.host.advance(c.holdBeforeMove);
            s.host.move(f, {150, 250});
            s.host.move(f, {150, 200});
            s.host.up(f);
        }
        EXPECT_EQ(s.content->log, c.contentLog);
    }

    ScrollViewStage s({600, 4000});
    EXPECT_EQ(s.scroll->verticalIndicator(), nullptr) << "made when first shown";
    s.drag({150, 300}, {150, 100}, 0.2);
    View* bar = s.scroll->verticalIndicator();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->alpha(), 1);
    EXPECT_EQ(s.scroll->subviews().back().get(), bar) << "in front of the content";
    const Rect b = s.scroll->bounds();
    EXPECT_NEAR(bar->frame().height(),
                (400 - 2 * kScrollIndicatorInset - kScrollIndicatorThickness) * 400 / 4000, 1e-9);
    EXPECT_GT(bar->frame().y(), b.y() + kScrollIndicatorInset) << "moved down with the offset";
    EXPECT_EQ(bar->frame().maxX(), b.maxX() - kScrollIndicatorInset);
    EXPECT_NE(s.scroll->horizontalIndicator(), nullptr);
    s.host.advance(5);
    EXPECT_EQ(bar->alpha(), 0) << "faded once the content rests";
    s.scroll->flashScrollIndicators();
    EXPECT_EQ(bar->alpha(), 1);
    s.host.advance(kScrollIndicatorLinger + kScrollIndicatorFade + 0.1);
    EXPECT_EQ(bar->alpha(), 0);
}
