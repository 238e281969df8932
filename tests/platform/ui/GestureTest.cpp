// Gesture recognisers on the headless host with injected touches: the long-press threshold, the double-tap
// window, pan translation and velocity, pinch scale, and the competition between recognisers and views
// (cancels-touches-in-view, delegates).
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/UiConstants.h"

#include <gtest/gtest.h>

#include <string>

using namespace ui;

namespace {

// The switch has no default, so a compiler can warn when a state is added; a value outside the
// enumeration falls through to "?".
const char* stateName(GestureState s)
{
    switch (s) {
    case GestureState::Possible:
        return "possible";
    case GestureState::Began:
        return "began";
    case GestureState::Changed:
        return "changed";
    case GestureState::Ended:
        return "ended";
    case GestureState::Cancelled:
        return "cancelled";
    case GestureState::Failed:
        return "failed";
    }
    return "?";
}

// Records the touch calls a view receives.
struct TouchLog : View
{
    // One letter per call in order of arrival, whatever the number of touches in the set. The
    // overrides do not call the base class.
    std::string log;
    using View::View;
    void touchesBegan(const TouchSet&, const Event&) override { log += "b"; }
    void touchesMoved(const TouchSet&, const Event&) override { log += "m"; }
    void touchesEnded(const TouchSet&, const Event&) override { log += "e"; }
    void touchesCancelled(const TouchSet&, const Event&) override { log += "c"; }
};

// A fresh host with one touch-sensitive pad covering 100 to 300 on both axes. Tests build a new
// stage for each case so that no touch, clock time or recogniser state carries over. The pad
// accepts several touches because the pinch test puts two fingers on it.
struct GestureStage
{
    test::HeadlessHost host;
    Ref<ViewController> vc = make<ViewController>();
    Ref<TouchLog> pad = make<TouchLog>(Rect(100, 100, 200, 200));

    GestureStage()
    {
        pad->setMultipleTouchEnabled(true);
        vc->view().addSubview(pad);
        host.setRoot(vc);
        host.runUntilIdle();
    }

    // Attaches a recogniser to the pad and writes its state to the log each time its action fires,
    // separated by spaces, as in "began ended". The action holds a reference to the log, so the
    // log must be alive whenever the recogniser reports.
    template <class R> Ref<R> add(std::string& log)
    {
        auto r = make<R>();
        r->addAction([&log](GestureRecognizer& g) {
            log += std::string(log.empty() ? "" : " ") + stateName(g.state());
        });
        pad->addGestureRecognizer(r);
        return r;
    }
};

} // namespace

TEST(Gestures, LongPressNeedsItsFullDuration)
{
    const struct
    {
        double hold;
        double minimum;
        const char* expected;
    } cases[] = {
        {0.29, 0.3, ""},           {0.3, 0.3, "began ended"},     {0.09, 0.1, ""},
        {0.1, 0.1, "began ended"}, {0.002, 0.001, "began ended"},
    };
    // The minimum is inclusive: holding 0.3 of 0.3 is recognised and 0.29 is not. One lift then
    // ends the gesture, so both states appear in the log.
    for (const auto& c : cases) {
        GestureStage s;
        std::string log;
        auto lp = s.add<LongPressGestureRecognizer>(log);
        lp->minimumPressDuration = c.minimum;
        // touchDown returns the finger's id, which later moves and the lift must pass back.
        const int f = s.host.touchDown({200, 200});
        s.host.advance(c.hold);
        s.host.up(f);
        s.host.runUntilIdle();
        EXPECT_EQ(log, c.expected) << c.hold << " of " << c.minimum;
        // The view lost the touch only when the press was recognised.
        EXPECT_EQ(s.pad->log, log.empty() ? "be" : "bc") << c.hold;
    }
    // Moving beyond the allowable movement before the duration fails it.
    GestureStage s;
    std::string log;
    auto lp = s.add<LongPressGestureRecognizer>(log);
    lp->minimumPressDuration = 0.3;
    const int f = s.host.touchDown({200, 200});
    s.host.advance(0.1);
    // The slip happens at 0.1 s and the finger then stays down for 0.5 s more, well past the 0.3 s
    // minimum. An empty log therefore shows that the failure is final for this touch.
    s.host.move(f, {200, 200 + lp->allowableMovement + 1});
    s.host.advance(0.5);
    s.host.up(f);
    EXPECT_EQ(log, "");
}

TEST(Gestures, DoubleTapWindow)
{
    const struct
    {
        double gap; // from the first lift to the second touch
        double dx;  // distance of the second tap
        const char* doubleLog;
    } cases[] = {
        {0.1, 0, "ended"},
        {kDoubleTapInterval - 0.01, 0, "ended"},
        {kDoubleTapInterval + 0.01, 0, ""},
        {0.1, kDoubleTapMaximumDistance + 5, ""},
    };
    // Each tap is held for 0.05 s, and the gap is counted from the first lift. The two middle
    // cases sit 0.01 s on either side of the interval limit, and the last is quick enough but
    // lands too far away.
    for (const auto& c : cases) {
        GestureStage s;
        std::string log;
        auto dt = s.add<TapGestureRecognizer>(log);
        dt->numberOfTapsRequired = 2;
        int f = s.host.touchDown({150, 150});
        s.host.advance(0.05);
        s.host.up(f);
        s.host.advance(c.gap);
        f = s.host.touchDown({150 + c.dx, 150});
        s.host.advance(0.05);
        s.host.up(f);
        // Leaves time for a late recognition to reach the log before it is checked.
        s.host.advance(0.5);
        EXPECT_EQ(log, c.doubleLog) << c.gap << " " << c.dx;
    }
    // A single tap, and a tap that slides too far.
    for (double slide : {0.0, kTapMaximumMovement + 1}) {
        GestureStage s;
        std::string log;
        s.add<TapGestureRecognizer>(log);
        const int f = s.host.touchDown({150, 150});
        s.host.move(f, {150 + slide, 150});
        s.host.up(f);
        EXPECT_EQ(log, slide == 0 ? "ended" : "") << slide;
    }
}

TEST(Gestures, PanTranslationVelocityAndDisabling)
{
    GestureStage s;
    std::string log;
    auto pan = s.add<PanGestureRecognizer>(log);
    Point translation, velocity;
    // A second action beside the logging one; both run on each report. It copies the values while
    // the gesture is live, so the checks below see those of the latest report.
    pan->addAction([&](GestureRecognizer&) {
        translation = pan->translationInView(s.pad.get());
        velocity = pan->velocityInView(s.pad.get());
    });
    const int f = s.host.touchDown({150, 150});
    s.host.advance(0.1);
    // One point short of the slop, so the pan has not begun and the view still receives the move.
    s.host.move(f, {150 + kPanSlop - 1, 150});
    EXPECT_EQ(log, "");
    s.host.advance(0.1);
    s.host.move(f, {170, 150});
    s.host.advance(0.1);
    s.host.move(f, {200, 160});
    EXPECT_EQ(log, "began changed");
    // Translation counts from where the finger landed, (150, 150), not from where the pan was
    // recognised, so the slop is included.
    EXPECT_EQ(translation, Point(50, 10));
    // The last step alone sets the velocity: 30 and 10 points in 0.1 s give 300 and 100 points per
    // second.
    EXPECT_NEAR(velocity.x, 300, 1e-6);
    EXPECT_NEAR(velocity.y, 100, 1e-6);
    EXPECT_EQ(s.pad->log, "bmc"); // the view lost the touch when the pan began
    // Resetting the translation moves its origin to the current finger position, so the next step
    // from 200 to 210 reads as 10 and not 60.
    pan->setTranslation({0, 0}, s.pad.get());
    s.host.advance(0.1);
    s.host.move(f, {210, 160});
    EXPECT_EQ(translation, Point(10, 0));
    // Disabling a recogniser in the middle of a gesture cancels it and reports that at once,
    // before the finger lifts.
    pan->setEnabled(false);
    EXPECT_EQ(log, "began changed changed cancelled");
    s.host.up(f);
    EXPECT_EQ(pan->state(), GestureState::Possible);
}

TEST(Gestures, PinchScaleWithTwoFingers)
{
    GestureStage s;
    std::string log;
    auto pinch = s.add<PinchGestureRecognizer>(log);
    double scale = 0;
    pinch->addAction([&](GestureRecognizer&) { scale = pinch->scale; });
    const int a = s.host.touchDown({150, 200});
    const int b = s.host.touchDown({250, 200});
    EXPECT_EQ(pinch->numberOfTouches(), 2u);
    // The distance grows only from 100 to 105, too little to begin a pinch.
    s.host.move(b, {255, 200});
    EXPECT_EQ(log, "");
    s.host.move(a, {100, 200});
    s.host.move(b, {300, 200});
    EXPECT_EQ(log, "began changed");
    // The scale is the current distance over the one at touch-down: (300 - 100) / (250 - 150) = 2.
    EXPECT_DOUBLE_EQ(scale, 2.0);
    // The location is the midpoint of the two fingers. With a null view it is not in the pad's
    // coordinates, where it would be (100, 100).
    EXPECT_EQ(pinch->locationInView(nullptr), Point(200, 200));
    s.host.up(b);
    s.host.up(a);
    EXPECT_EQ(log, "began changed ended");
    // After the end the recogniser goes back to scale 1, so a result has to be read from within
    // the action.
    EXPECT_EQ(pinch->scale, 1);
}

TEST(Gestures, CompetitionAndDelegates)
{
    struct Together : GestureRecognizerDelegate
    {
        bool simultaneous = false;
        bool receive = true;
        bool shouldReceiveTouch(GestureRecognizer&, const Touch&) override { return receive; }
        bool shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) override
        {
            return simultaneous;
        }
    };
    const struct
    {
        bool simultaneous, receive, cancels;
        const char* panLog;
        const char* pressLog;
        const char* viewLog;
    } cases[] = {
        {false, true, true, "began changed ended", "", "bc"},
        {true, true, true, "began changed ended", "began changed ended", "bc"},
        {false, true, false, "began changed ended", "", "bmme"},
        {false, false, true, "", "began changed ended", "bmc"},
    };
    // By default the first recogniser to begin shuts out the other, so the press stays silent once
    // the pan starts. A pan refused the touch by its delegate leaves the field to the press, and
    // the view sees the first move before it is cancelled.
    for (const auto& c : cases) {
        GestureStage s;
        Together delegate;
        delegate.simultaneous = c.simultaneous;
        delegate.receive = c.receive;
        std::string panLog, pressLog;
        auto pan = s.add<PanGestureRecognizer>(panLog);
        auto press = s.add<LongPressGestureRecognizer>(pressLog);
        // Without this the 50 point slide would fail the press in every case and hide the
        // competition.
        press->allowableMovement = 1000;
        // The delegate sits on the pan alone; its consent is enough for both gestures to run, as
        // the second case expects.
        pan->delegate = &delegate;
        pan->cancelsTouchesInView = c.cancels;
        const int f = s.host.touchDown({150, 150});
        s.host.advance(0.1);
        s.host.move(f, {200, 150}); // the pan begins
        s.host.advance(0.6);        // the press begins unless the pan took the touch
        s.host.move(f, {220, 150});
        s.host.up(f);
        EXPECT_EQ(panLog, c.panLog) << c.simultaneous << c.receive << c.cancels;
        EXPECT_EQ(pressLog, c.pressLog) << c.simultaneous << c.receive << c.cancels;
        EXPECT_EQ(s.pad->log, c.viewLog) << c.simultaneous << c.receive << c.cancels;
    }
}
