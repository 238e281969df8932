// What screen tests drive through the headless host: a tap by accessibility label, a long press held for
// a time, a pinch between two fingers, flushing the animations that end, and the background/foreground
// life cycle.
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace ui;

namespace {

// A host with an iPhone 6 profile and an empty root controller. Members are built in order, so the
// host exists before the controller, and the constructor body then joins them. Views from add()
// take their frame in the root view's coordinates.
struct Page
{
    test::HeadlessHost host{DeviceProfile::named("iphone6")};
    Ref<ViewController> root = make<ViewController>();
    Page() { host.setRoot(root); }
    Ref<View> add(Rect frame)
    {
        auto v = make<View>(frame);
        root->view().addSubview(v);
        return v;
    }
};

// Notes the life-cycle calls as words, in order. The window pointer is borrowed from the host and
// must be set before the application asks for it.
struct LifeCycleLog : ApplicationDelegate
{
    Window* w = nullptr;
    std::vector<std::string> calls;
    Window* window() const override { return w; }
    void didBecomeActive(Application&) override { calls.push_back("active"); }
    void willResignActive(Application&) override { calls.push_back("resign"); }
    void didEnterBackground(Application&) override { calls.push_back("background"); }
    void willEnterForeground(Application&) override { calls.push_back("foreground"); }
};

} // namespace

TEST(HeadlessHost, TapsByLabelAndHoldsLongPressesForTheirTime)
{
    Page page;
    auto play = make<Button>(Rect{20, 20, 80, 44});
    play->setTitle("Play", kStateNormal);
    play->accessibilityLabel = "Play";
    int plays = 0;
    play->addTarget([&](Control&, const Event*) { ++plays; }, kTouchUpInside);
    page.root->view().addSubview(play);
    page.host.tap("Play");
    EXPECT_EQ(plays, 1);
    // A label that no view carries is an error, so a mistyped label fails the test instead of
    // tapping nothing.
    EXPECT_THROW(page.host.tap("Stop"), std::runtime_error);

    auto pad = page.add({20, 100, 100, 100});
    auto press = make<LongPressGestureRecognizer>();
    press->minimumPressDuration = 0.3;
    std::vector<GestureState> states;
    press->addAction([&](GestureRecognizer& g) { states.push_back(g.state()); });
    pad->addGestureRecognizer(press);
    struct Case
    {
        double held;
        std::vector<GestureState> states;
    };
    // The held times lie 0.05 s on either side of the 0.3 s minimum. One recogniser serves both
    // cases, so the recorded states are cleared before each.
    for (const Case& c : {Case{0.25, {}}, Case{0.35, {GestureState::Began, GestureState::Ended}}}) {
        SCOPED_TRACE(c.held);
        states.clear();
        page.host.longPress(*pad, c.held);
        EXPECT_EQ(states, c.states);
    }
}

TEST(HeadlessHost, PinchesFromOneScaleToAnother)
{
    Page page;
    auto wave = page.add({0, 200, 375, 200});
    wave->setMultipleTouchEnabled(true);
    auto pinch = make<PinchGestureRecognizer>();
    double lastScale = 0;
    bool ended = false;
    pinch->addAction([&](GestureRecognizer& g) {
        // Scale is taken only from Changed reports, the last of which carries the final finger
        // distance.
        if (g.state() == GestureState::Changed) lastScale = pinch->scale;
        if (g.state() == GestureState::Ended) ended = true;
    });
    wave->addGestureRecognizer(pinch);
    page.host.pinch(*wave, 1.0, 2.0);
    EXPECT_NEAR(lastScale, 2.0, 0.01);
    EXPECT_TRUE(ended);
    // The recogniser sees the ratio of the two arguments and starts afresh for each pinch: 1.0 /
    // 2.0 = 0.5.
    page.host.pinch(*wave, 2.0, 1.0);
    EXPECT_NEAR(lastScale, 0.5, 0.01);
}

TEST(HeadlessHost, FlushRunsFiniteAnimationsToTheirEndButNotRepeatingOnes)
{
    Page page;
    auto panel = page.add({0, 0, 100, 100});
    auto blink = page.add({0, 100, 10, 10});
    panel->setAlpha(0);
    std::vector<bool> finished;
    animate(
        2.0, [&] { panel->setAlpha(1); }, [&](bool f) { finished.push_back(f); });
    AnimationOptions forever;
    forever.duration = 0.5;
    // An animation that repeats has no end to wait for, so flushing must leave it running and
    // still return.
    forever.repeat = forever.autoreverse = true;
    animate(forever, [&] { blink->setAlpha(0.2); });
    const double start = page.host.now();
    page.host.flushAnimations();
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(panel->alpha(), 1);
    // The host's clock has to cover the whole 2 s animation, with at most 0.2 s of overshoot.
    EXPECT_GE(page.host.now() - start, 2.0);
    EXPECT_LT(page.host.now() - start, 2.2);
    EXPECT_TRUE(Animator::shared().isAnimating(*blink)) << "a repeating animation goes on";
}

TEST(HeadlessHost, GoesToTheBackgroundAndComesBack)
{
    Page page;
    LifeCycleLog log;
    log.w = &page.host.window();
    Application& app = Application::shared();
    app.setDelegate(&log);
    app.becomeActive();
    // Drops what becoming active recorded, so the log holds only the trip to the background and
    // back.
    log.calls.clear();
    page.host.enterBackground();
    EXPECT_EQ(app.state(), ApplicationState::Background);
    page.host.enterForeground();
    EXPECT_EQ(app.state(), ApplicationState::Active);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"resign", "background", "foreground", "active"}));
    // The shared application outlives this test, while the delegate is a local object; detaching
    // it avoids a dangling pointer.
    app.setDelegate(nullptr);
}

TEST(HeadlessHostDeathTest, TheInterfaceRefusesWorkFromAnotherThread)
{
    // The threadsafe style runs the test binary again for the child process instead of only
    // forking, which suits a statement that starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The host and view are made inside the statement, so they exist only in the child that dies.
    // The last argument is a pattern matched against what the child writes to standard error.
    EXPECT_DEATH(
        {
            test::HeadlessHost host;
            auto view = make<View>(Rect{0, 0, 10, 10});
            std::thread([&] { view->setNeedsLayout(); }).join();
        },
        "View::setNeedsLayout called off the main thread");
}
