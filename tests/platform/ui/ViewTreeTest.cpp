// Views: geometry and coordinate conversion with transforms, hit testing rules, tree order, layout passes
// and the appearance calls controllers get when their views enter and leave the window.
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ui;

namespace {

void expectNear(Point got, Point want)
{
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
}

} // namespace

TEST(ViewGeometry, FrameCentreAndConversionHonourTransforms)
{
    auto root = make<View>(Rect{0, 0, 400, 400});
    auto a = make<View>(Rect{100, 50, 200, 100});
    auto b = make<View>(Rect{10, 20, 40, 30});
    root->addSubview(a);
    a->addSubview(b);
    EXPECT_EQ(a->center(), (Point{200, 100}));
    expectNear(b->convert(Point{0, 0}, nullptr), {110, 70});
    expectNear(root->convert(Point{110, 70}, b.get()), {0, 0});

    // A quarter turn about a's centre: a's local (0, 0) (its top-left) goes to the top-right of the turned
    // box.
    a->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
    const Rect f = a->frame();
    EXPECT_NEAR(f.width(), 100, 1e-9);
    EXPECT_NEAR(f.height(), 200, 1e-9);
    expectNear(a->convert(Point{0, 0}, nullptr), {250, 0});
    expectNear(a->convertFrom(Point{250, 0}, nullptr), {0, 0});
    // Round trip between siblings' subtrees.
    auto c = make<View>(Rect{300, 300, 50, 50});
    c->setTransform(AffineTransform::scaling(2, 2));
    root->addSubview(c);
    const Point p = b->convert(Point{3, 4}, c.get());
    expectNear(c->convert(p, b.get()), {3, 4});

    // setFrame keeps bounds origin and moves the centre.
    auto d = make<View>(Rect{0, 0, 10, 10});
    d->setFrame({5, 6, 20, 30});
    EXPECT_EQ(d->bounds(), (Rect{0, 0, 20, 30}));
    EXPECT_EQ(d->center(), (Point{15, 21}));

    // A frame set on a view turned a quarter either way swaps the sides of its bounds, never negative.
    for (const double turn : {std::numbers::pi / 2, -std::numbers::pi / 2}) {
        auto e = make<View>();
        e->setTransform(AffineTransform::rotation(turn));
        e->setFrame({0, 0, 90, 1024});
        EXPECT_NEAR(e->bounds().width(), 1024, 1e-9);
        EXPECT_NEAR(e->bounds().height(), 90, 1e-9);
        EXPECT_NEAR(e->frame().width(), 90, 1e-9);
    }
}

TEST(ViewHitTesting, SkipsHiddenTransparentAndInertViewsAndHonoursTransforms)
{
    struct Case
    {
        const char* what;
        std::function<void(View& front)> setup;
        bool frontHit;
    };
    const Case cases[] = {
        {"plain", [](View&) {}, true},
        {"hidden", [](View& v) { v.setHidden(true); }, false},
        {"alpha below 0.01", [](View& v) { v.setAlpha(0.009); }, false},
        {"alpha exactly 0.01", [](View& v) { v.setAlpha(0.01); }, true},
        {"no user interaction", [](View& v) { v.setUserInteractionEnabled(false); }, false},
        {"never hit", [](View& v) { v.setHitMode(HitMode::Never); }, false},
        {"pass-through", [](View& v) { v.setHitMode(HitMode::PassThrough); }, false},
        {"moved away by a transform", [](View& v) { v.setTransform(AffineTransform::translation(100, 0)); },
         false},
        {"scaled down by a transform", [](View& v) { v.setTransform(AffineTransform::scaling(0.2, 0.2)); },
         false},
        {"sent to back", [](View& v) { v.superview()->sendSubviewToBack(v); }, false},
        {"z-position below", [](View& v) { v.layer().zPosition = -1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = make<View>(Rect{0, 0, 200, 200});
        auto back = make<View>(Rect{0, 0, 100, 100});
        auto front = make<View>(Rect{0, 0, 100, 100});
        root->addSubview(back);
        root->addSubview(front);
        c.setup(*front);
        // Probe near the corner: a 0.2 scale about the centre leaves (10, 10) outside.
        View* hit = root->hitTest({10, 10}, nullptr);
        EXPECT_EQ(hit, c.frontHit ? front.get() : back.get());
    }

    // A pass-through container still lets its subviews be hit; the transform of a rotated parent is honoured.
    auto root = make<View>(Rect{0, 0, 300, 300});
    auto container = make<View>(Rect{100, 100, 100, 50});
    container->setHitMode(HitMode::PassThrough);
    auto child = make<View>(Rect{0, 0, 20, 20});
    root->addSubview(container);
    container->addSubview(child);
    container->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
    const Point childCentre = child->convert(Point{10, 10}, nullptr);
    EXPECT_EQ(root->hitTest(childCentre, nullptr), child.get());
    EXPECT_EQ(root->hitTest(container->convert(Point{80, 40}, nullptr), nullptr), root.get());
}

TEST(ViewTree, OrderMovesAndTagsAndAccessibilityLabels)
{
    auto root = make<View>(Rect{0, 0, 100, 100});
    auto a = make<View>(), b = make<View>(), c = make<View>();
    a->tag = 1;
    b->tag = 2;
    c->accessibilityLabel = "Pad 3";
    root->addSubview(a);
    root->addSubview(b);
    root->insertSubview(c, *a, Order::Below);
    EXPECT_EQ(root->subviews(), (std::vector<Ref<View>>{c, a, b}));
    root->bringSubviewToFront(*c);
    EXPECT_EQ(root->subviews(), (std::vector<Ref<View>>{a, b, c}));
    root->insertSubview(b, *a, Order::Below);
    EXPECT_EQ(root->subviews(), (std::vector<Ref<View>>{b, a, c}));
    EXPECT_EQ(root->viewWithTag(2), b.get());
    EXPECT_EQ(root->viewWithAccessibilityLabel("Pad 3"), c.get());
    // Moving to another parent removes it from the first; a view taken out and kept stays alive.
    a->addSubview(c);
    EXPECT_EQ(root->subviews().size(), 2u);
    EXPECT_EQ(c->superview(), a.get());
    c->removeFromSuperview();
    EXPECT_EQ(c->superview(), nullptr);
    EXPECT_EQ(c->accessibilityLabel, "Pad 3");
}

namespace {

struct LoggingController : ViewController
{
    LoggingController(std::string n, std::vector<std::string>& sink) : name(std::move(n)), log(sink) {}
    void viewDidLoad() override { log.push_back(name + " didLoad"); }
    void viewWillAppear(bool) override { log.push_back(name + " willAppear"); }
    void viewDidAppear(bool) override { log.push_back(name + " didAppear"); }
    void viewWillDisappear(bool) override { log.push_back(name + " willDisappear"); }
    void viewDidDisappear(bool) override { log.push_back(name + " didDisappear"); }
    void viewWillLayoutSubviews() override { log.push_back(name + " willLayout"); }
    void viewDidLayoutSubviews() override { log.push_back(name + " didLayout"); }
    std::string name;
    std::vector<std::string>& log;
};

} // namespace

TEST(ViewControllerLifeCycle, LazyLoadAppearanceInTreeOrderAndLayoutCalls)
{
    std::vector<std::string> log; // outlives the host, whose end makes the controllers disappear
    test::HeadlessHost host(DeviceProfile::named("iphone6"));
    auto root = make<LoggingController>("root", log);
    auto child = make<LoggingController>("child", log);
    EXPECT_FALSE(root->isViewLoaded());
    root->addChild(child);
    root->view().addSubview(child->viewRef());
    EXPECT_TRUE(root->isViewLoaded());
    EXPECT_EQ(root->view().bounds().size, (Size{375, 667}));
    host.setRoot(root);
    host.frame();
    const std::vector<std::string> shown = {
        "root didLoad",    "child didLoad",   "root willAppear", "child willAppear", "root didAppear",
        "child didAppear", "root willLayout", "root didLayout",  "child willLayout", "child didLayout"};
    EXPECT_EQ(log, shown);

    // Presenting full screen covers the window, so the presenter's tree disappears until the dismissal;
    // dismissing takes the view away and runs the completion later.
    log.clear();
    auto modal = make<LoggingController>("modal", log);
    bool presented = false, dismissed = false;
    root->present(modal, Presentation::FullScreen, false, [&] { presented = true; });
    EXPECT_EQ(root->presentedViewController(), modal.get());
    EXPECT_EQ(modal->view().frame(), host.window().bounds());
    host.runUntilIdle();
    EXPECT_TRUE(presented);
    modal->dismiss(false, [&] { dismissed = true; });
    EXPECT_EQ(root->presentedViewController(), nullptr);
    host.runUntilIdle();
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(log, (std::vector<std::string>{"modal didLoad", "root willDisappear", "child willDisappear",
                                             "modal willAppear", "modal didAppear", "root didDisappear",
                                             "child didDisappear", "modal willLayout", "modal didLayout",
                                             "modal willDisappear", "root willAppear", "child willAppear",
                                             "modal didDisappear", "root didAppear", "child didAppear"}));

    // Taking the child's view out calls the disappearance pair once.
    log.clear();
    child->view().removeFromSuperview();
    child->view().removeFromSuperview();
    EXPECT_EQ(log, (std::vector<std::string>{"child willDisappear", "child didDisappear"}));
}

TEST(ViewLayout, AutoresizingFollowsTheSuperviewsSize)
{
    struct Case
    {
        unsigned mask;
        Rect want;
    };
    const Case cases[] = {
        {kResizeNone, {10, 10, 20, 20}},
        {kFlexibleWidth, {10, 10, 120, 20}},
        {kFlexibleLeftMargin, {110, 10, 20, 20}},
        {kFlexibleLeftMargin | kFlexibleRightMargin, {60, 10, 20, 20}},
        {kFlexibleHeight | kFlexibleTopMargin, {10, 35, 20, 45}},
    };
    for (const Case& c : cases) {
        auto parent = make<View>(Rect{0, 0, 100, 100});
        auto v = make<View>(Rect{10, 10, 20, 20});
        v->setAutoresizingMask(c.mask);
        parent->addSubview(v);
        parent->setFrame({0, 0, 200, 150});
        EXPECT_EQ(v->frame(), c.want) << c.mask;
    }
}

namespace {

struct TouchLoggingController : ViewController
{
    void touchesBegan(const TouchSet& t, const Event&) override
    {
        log.push_back("controller began " + std::to_string(t.size()));
    }
    void touchesEnded(const TouchSet&, const Event&) override { log.push_back("controller ended"); }
    std::vector<std::string> log;
};

struct TouchLoggingView : View
{
    using View::View;
    void touchesBegan(const TouchSet& t, const Event& e) override
    {
        log.push_back("parent began at " + std::to_string(int(t.front()->locationIn(this).x)));
        View::touchesBegan(t, e); // on to the controller
    }
    std::vector<std::string> log;
};

} // namespace

TEST(ResponderChain, TouchesTravelFromTheHitViewToItsControllerAndSuperview)
{
    test::HeadlessHost host;
    auto outer = make<TouchLoggingController>();
    auto inner = make<TouchLoggingController>();
    auto parent = make<TouchLoggingView>(Rect{100, 100, 300, 300});
    outer->view().addSubview(parent);
    parent->addSubview(inner->viewRef());
    inner->view().setFrame({50, 50, 100, 100});
    auto leaf = make<View>(Rect{10, 10, 20, 20}); // a plain view passes its touches on
    inner->view().addSubview(leaf);
    host.setRoot(outer);

    // On the leaf: leaf -> inner's root view -> inner controller (which keeps them).
    const int f = host.touchDown({165, 165});
    host.up(f);
    EXPECT_EQ(inner->log, (std::vector<std::string>{"controller began 1", "controller ended"}));
    EXPECT_TRUE(parent->log.empty());
    // On the parent: it logs, then its superview (outer's root view) hands them to the outer controller.
    const int g = host.touchDown({120, 380});
    host.up(g);
    EXPECT_EQ(parent->log, (std::vector<std::string>{"parent began at 20"}));
    EXPECT_EQ(outer->log, (std::vector<std::string>{"controller began 1", "controller ended"}));
    // A second finger on a view without multiple touch is not delivered to it.
    const int a = host.touchDown({165, 165});
    const int b = host.touchDown({168, 168});
    host.up(b);
    host.up(a);
    EXPECT_EQ(inner->log.size(), 4u);
}
