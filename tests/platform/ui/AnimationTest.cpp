// The animator on the headless host: the model value changes at once while the drawn value moves, the
// order and finished flags of completions (replacement, removal, zero duration, repeat, transactions),
// springs and keyframes, explicit layer animations, hit testing while animating, and display links
// that pause while the run loop tracks a finger.
#include "platform/ui/Animation.h"
#include "platform/ui/Animator.h"
#include "platform/ui/HeadlessHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace ui;

namespace {

// Puts two 100-point views under a controller on a headless host; each test builds its own copy,
// so nothing carries over between them. A test changes the views inside an animate block, steps
// the host's clock with advance, then compares the model getters with the presentation getters.
// Completions append a letter and the T or F from flag to a string, so one comparison checks both
// their order and their outcome. Work queued for the next loop turn needs runUntilIdle or advance
// before a test can expect its result.
struct Stage
{
    test::HeadlessHost host;
    Ref<ViewController> vc = make<ViewController>();
    Ref<View> a = make<View>(Rect(0, 0, 100, 100));
    Ref<View> b = make<View>(Rect(200, 0, 100, 100));

    Stage()
    {
        vc->view().addSubview(a);
        vc->view().addSubview(b);
        host.setRoot(vc);
        host.runUntilIdle();
    }
};

std::string flag(bool finished)
{
    return finished ? "T" : "F";
}

} // namespace

TEST(Animation, ModelChangesAtOnceAndPresentationMoves)
{
    Stage s;
    AnimationOptions o;
    o.duration = 1;
    o.curve = Curve::Linear;
    animate(o, [&] {
        s.a->setAlpha(0);
        s.a->setFrame({100, 50, 100, 100});
    });
    EXPECT_EQ(s.a->alpha(), 0);
    EXPECT_EQ(s.a->frame(), Rect(100, 50, 100, 100));
    EXPECT_EQ(s.a->presentationAlpha(), 1);
    // Halfway through one linear second alpha has gone from 1 to 0.5, x from 0 to 50 and y from 0
    // to 25. A sixtieth of a second moves x by about 1.7 points, so the tolerances leave room for
    // one frame of difference.
    s.host.advance(0.5);
    EXPECT_NEAR(s.a->presentationAlpha(), 0.5, 0.03);
    EXPECT_NEAR(s.a->presentationFrame().x(), 50, 2);
    EXPECT_NEAR(s.a->presentationFrame().y(), 25, 1);
    // The clock now stands at 1.1 s, past the one-second duration, so no presentation values may
    // remain and the drawn frame must equal the model exactly.
    s.host.advance(0.6);
    EXPECT_TRUE(s.a->presentation().isEmpty());
    EXPECT_EQ(s.a->presentationFrame(), Rect(100, 50, 100, 100));
}

TEST(Animation, CompletionOrderAndFinishedFlags)
{
    // The run function writes into the log and expected holds the whole string, so a missing,
    // doubled or misplaced completion fails the case.
    struct Case
    {
        const char* name;
        std::function<void(Stage&, std::string&)> run;
        const char* expected;
    };
    const Case cases[] = {
        {"end-time order, not call order",
         [](Stage& s, std::string& log) {
             animate(
                 0.5, [&] { s.a->setAlpha(0.2); }, [&](bool f) { log += "A" + flag(f); });
             animate(
                 0.2, [&] { s.b->setAlpha(0.2); }, [&](bool f) { log += "B" + flag(f); });
             s.host.advance(1);
         },
         "BTAT"},
        {"replaced animation completes unfinished, at once",
         [](Stage& s, std::string& log) {
             animate(
                 0.5, [&] { s.a->setAlpha(0.2); }, [&](bool f) { log += "A" + flag(f); });
             s.host.advance(0.1);
             animate(
                 0.5, [&] { s.a->setAlpha(0.9); }, [&](bool f) { log += "B" + flag(f); });
             // AF has to land before the bar: A is told of its replacement on the coming turn and
             // not at its planned end of 0.5 s. B runs from 0.1 s to 0.6 s and ends within the
             // next advance.
             s.host.runUntilIdle();
             log += "|";
             s.host.advance(1);
         },
         "AF|BT"},
        {"a group ends when its last animation ends; one replaced makes it unfinished",
         [](Stage& s, std::string& log) {
             animate(
                 0.5,
                 [&] {
                     s.a->setAlpha(0.2);
                     s.b->setAlpha(0.2);
                 },
                 [&](bool f) { log += "A" + flag(f); });
             s.host.advance(0.1);
             // Takes over only b's alpha from group A. B ends at 0.2 s, while A still waits for
             // a's alpha until 0.5 s and then reports F because one of its two parts was replaced.
             animate(
                 0.1, [&] { s.b->setAlpha(0.5); }, [&](bool f) { log += "B" + flag(f); });
             s.host.advance(1);
         },
         "BTAF"},
        {"removeAllAnimations",
         [](Stage& s, std::string& log) {
             animate(
                 0.5, [&] { s.a->setAlpha(0.2); }, [&](bool f) { log += "A" + flag(f); });
             s.host.advance(0.1);
             s.a->removeAllAnimations();
             s.host.runUntilIdle();
             // Once the animation is gone the drawn alpha is the model's 0.2 again, not the value
             // it had reached at 0.1 s.
             log += s.a->presentationAlpha() == 0.2 ? "model" : "drawn";
         },
         "AFmodel"},
        {"zero duration: at once, completion on the next turn",
         [](Stage& s, std::string& log) {
             animate(
                 0, [&] { s.a->setAlpha(0.3); }, [&](bool f) { log += "A" + flag(f); });
             // Read before the loop turns: the drawn value has already jumped to 0.3, while the
             // completion must still be outstanding, so "now|" comes ahead of AT.
             log += s.a->presentationAlpha() == 0.3 ? "now|" : "later|";
             s.host.runUntilIdle();
         },
         "now|AT"},
        {"repeating animations end only by removal",
         [](Stage& s, std::string& log) {
             AnimationOptions o;
             o.duration = 0.2;
             o.repeat = o.autoreverse = true;
             animate(
                 o, [&] { s.a->setAlpha(0); }, [&](bool f) { log += "A" + flag(f); });
             // Five seconds hold 25 passes of 0.2 s, and none of them may call the completion; the
             // bar is therefore the first thing in the log.
             s.host.advance(5);
             log += "|";
             s.a->removeAllAnimations();
             s.host.runUntilIdle();
         },
         "|AF"},
        {"transaction after the completions of its animations",
         [](Stage& s, std::string& log) {
             {
                 // The inner braces matter: the transaction closes when t is destroyed, before the
                 // clock moves. B then ends at 0.1 s and A at 0.3 s, and the last T in BTATT is
                 // the transaction's own.
                 Transaction t([&] { log += "T"; });
                 animate(
                     0.3, [&] { s.a->setAlpha(0.2); }, [&](bool f) { log += "A" + flag(f); });
                 animate(
                     0.1, [&] { s.b->setAlpha(0.2); }, [&](bool f) { log += "B" + flag(f); });
             }
             s.host.advance(1);
         },
         "BTATT"},
        {"empty transaction on the next turn",
         [](Stage& s, std::string& log) {
             {
                 Transaction t([&] { log += "T"; });
             }
             // The bar is written after the transaction has closed, so "|T" shows that an empty
             // one does not call back from its destructor.
             log += "|";
             s.host.runUntilIdle();
         },
         "|T"},
        {"nothing animated completes finished",
         [](Stage& s, std::string& log) {
             // The block changes nothing, so there is no animation to wait for; the completion
             // comes with T without the clock being advanced by 0.5 s.
             animate(
                 0.5, [] {}, [&](bool f) { log += "A" + flag(f); });
             s.host.runUntilIdle();
         },
         "AT"},
    };
    for (const auto& c : cases) {
        Stage s;
        std::string log;
        c.run(s, log);
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

TEST(Animation, SpringEndsAtItsTargetAndOvershootsWhenUnderdamped)
{
    const struct
    {
        double damping, velocity;
        bool overshoots;
    } cases[] = {{1.0, 0, false}, {0.5, 0, true}, {0.8, 2, true}, {1.0, 0.5, false}};
    // Samples the curve at 201 points from 0 to 1. The limit of 1.001 keeps rounding from counting
    // as an overshoot, the value at 1 must be exactly 1, and being within 0.01 at 0.98 rules out a
    // visible jump at the end.
    for (const auto& c : cases) {
        double peak = 0;
        for (int i = 0; i <= 200; ++i)
            peak = std::max(peak, springValue({c.damping, c.velocity}, 0.5, i / 200.0));
        EXPECT_EQ(peak > 1.001, c.overshoots) << c.damping << " " << c.velocity;
        EXPECT_EQ(springValue({c.damping, c.velocity}, 0.5, 1.0), 1.0);
        EXPECT_NEAR(springValue({c.damping, c.velocity}, 0.5, 0.98), 1.0, 0.01);
    }
    Stage s;
    AnimationOptions o;
    o.duration = 0.5;
    o.spring = Spring{0.5, 0};
    bool done = false;
    animate(
        o,
        [&] {
            s.a->setCenter({300, 300});
        },
        [&](bool f) { done = f; });
    double maxX = 0;
    // Forty steps of a sixtieth make about 0.67 s, enough to outlast the 0.5 s spring. The centre
    // starts at x 50, and the peak is gathered step by step because the overshoot past 300 is gone
    // again by the end.
    for (int i = 0; i < 40; ++i) {
        s.host.advance(1.0 / 60);
        maxX = std::max(maxX, s.a->presentationCenter().x);
    }
    EXPECT_GT(maxX, 300.5);
    EXPECT_TRUE(done);
    EXPECT_EQ(s.a->presentationCenter(), Point(300, 300));
}

TEST(Animation, CurvesKeyframesAndLayerAnimations)
{
    EXPECT_EQ(curveValue(Curve::Linear, 0.25), 0.25);
    EXPECT_LT(curveValue(Curve::EaseIn, 0.25), 0.25);
    EXPECT_GT(curveValue(Curve::EaseOut, 0.25), 0.25);
    EXPECT_NEAR(curveValue(Curve::EaseInOut, 0.5), 0.5, 1e-4);

    Stage s;
    bool kfDone = false;
    animateKeyframes(
        1, 0,
        [&](Keyframes& k) {
            // Start and length are fractions of the one-second total. Alpha falls from 1 to 0 by
            // 0.5 s and climbs back to 1 by 1 s, so at 0.75 s it is near 0.5.
            k.add(0, 0.5, [&] { s.a->setAlpha(0); });
            k.add(0.5, 0.5, [&] { s.a->setAlpha(1); });
        },
        [&](bool f) { kfDone = f; });
    s.host.advance(0.5);
    EXPECT_NEAR(s.a->presentationAlpha(), 0, 0.05);
    s.host.advance(0.25);
    EXPECT_NEAR(s.a->presentationAlpha(), 0.5, 0.05);
    s.host.advance(0.5);
    EXPECT_TRUE(kfDone);

    // A pulsing border: the model colour stays, the drawn one runs there and back until removed.
    s.b->layer().borderColor = Color::black();
    PropertyAnimation pulse;
    // The lookup returns an empty result for a key path it does not support, as the last check of
    // this test shows with cornerRadius, so a new path must be a supported one before it is
    // dereferenced here.
    pulse.property = *propertyForKeyPath("borderColor");
    pulse.from = animValue(Color::black());
    pulse.to = animValue(Color{1, 0, 0, 1});
    pulse.duration = 0.5;
    pulse.autoreverses = true;
    pulse.repeatCount = INFINITY;
    std::string log;
    pulse.done = [&](bool f) { log += flag(f); };
    addAnimation(*s.b, "pulse", pulse);
    // Red runs from 0 to 1 in the first half second and back to 0 in the second. The model stays
    // black throughout because addAnimation changes just what is drawn.
    s.host.advance(0.5);
    EXPECT_NEAR(s.b->presentationLayer().borderColor.red, 1, 0.05);
    s.host.advance(0.5);
    EXPECT_NEAR(s.b->presentationLayer().borderColor.red, 0, 0.05);
    EXPECT_EQ(s.b->layer().borderColor, Color::black());
    EXPECT_TRUE(hasAnimation(*s.b, "pulse"));
    // With an infinite repeat count removal is what ends the pulse, which is why its one logged
    // flag is F.
    removeAnimation(*s.b, "pulse");
    s.host.runUntilIdle();
    EXPECT_EQ(log, "F");
    EXPECT_FALSE(s.b->presentation().borderColor);
    EXPECT_FALSE(propertyForKeyPath("cornerRadius"));
}

TEST(Animation, AnimatingViewsAreSkippedByHitTestingUnlessAllowed)
{
    for (bool allow : {false, true}) {
        Stage s;
        AnimationOptions o;
        o.duration = 0.5;
        o.allowUserInteraction = allow;
        animate(o, [&] { s.a->setAlpha(0.5); });
        // Compares two booleans: with interaction allowed the hit must be view a, otherwise it
        // must be something other than a. After 0.6 s the animation is over and a is hit in both
        // cases.
        EXPECT_EQ(s.host.window().hitTest({50, 50}, nullptr) == s.a.get(), allow);
        s.host.advance(0.6);
        EXPECT_EQ(s.host.window().hitTest({50, 50}, nullptr), s.a.get());
    }
}

TEST(Animation, LayoutInsideAnAnimationAnimatesTheFramesItMakes)
{
    struct Parent : View
    {
        Ref<View> child = make<View>();
        // The child takes half of the parent's width, so its frame changes only as a result of
        // layout, never directly in the test.
        void layoutSubviews() override { child->setFrame({0, 0, bounds().width() / 2, 10}); }
    };
    Stage s;
    auto p = make<Parent>();
    p->setFrame({0, 200, 100, 100});
    p->addSubview(p->child);
    s.vc->view().addSubview(p);
    // Runs the first layout outside an animation, which gives the child its starting width of 50.
    s.host.runUntilIdle();
    AnimationOptions o;
    o.duration = 1;
    o.curve = Curve::Linear;
    animate(o, [&] {
        p->setFrame({0, 200, 300, 100});
        // Runs the layout while the block is still open, so the child's setFrame is animated too.
        // Its width goes from 50 to 150 and is near 100 after half of the linear second.
        p->layoutIfNeeded();
    });
    EXPECT_EQ(p->child->frame().width(), 150);
    s.host.advance(0.5);
    EXPECT_NEAR(p->child->presentationFrame().width(), 100, 3);
}

TEST(DisplayLink, DefaultModePausesWhileTrackingCommonModeRuns)
{
    Stage s;
    int defaults = 0, commons = 0;
    double lastStamp = -1;
    auto d = DisplayLink::create([&](DisplayLink& l) {
        ++defaults;
        lastStamp = l.timestamp();
    });
    auto c = DisplayLink::create([&](DisplayLink&) { ++commons; });
    d->add(foundation::TimerMode::Default);
    c->add(foundation::TimerMode::Common);
    // The third phase shows that the default-mode link resumes after tracking. A tenth of a second
    // holds about six frames at 60 per second, so asking for five leaves one to spare.
    const struct
    {
        bool tracking;
        bool defaultRuns;
    } phases[] = {{false, true}, {true, false}, {false, true}};
    for (const auto& ph : phases) {
        if (ph.tracking) foundation::RunLoop::main().beginTracking();
        const int d0 = defaults, c0 = commons;
        s.host.advance(0.1);
        EXPECT_EQ(defaults > d0, ph.defaultRuns);
        EXPECT_GE(commons - c0, 5);
        if (ph.tracking) foundation::RunLoop::main().endTracking();
    }
    // The last phase was not a tracking one, so the default link has just fired and its stamp lies
    // at most one frame behind the clock.
    EXPECT_NEAR(lastStamp, s.host.now(), 1.0 / 60 + 1e-9);
    d->invalidate();
    const int after = defaults;
    s.host.advance(0.1);
    EXPECT_EQ(defaults, after);
    EXPECT_FALSE(d->isValid());
    c->paused = true;
    const int cAfter = commons;
    s.host.advance(0.1);
    EXPECT_EQ(commons, cAfter);
}
