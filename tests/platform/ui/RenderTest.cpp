// The renderer: backing stores keep drawn content until invalidated, a change repaints only its dirty
// rectangle, layer style and blur views composite as they should, and a gallery page of the controls is
// written as a PNG for people to look at.
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

using namespace ui;

namespace {

// A pad that paints its colour, brighter when lit, and counts its draws.
class CountingPad : public View
{
public:
    explicit CountingPad(Color c) : m_color(c) {}
    void setLit(bool lit)
    {
        m_lit = lit;
        setNeedsDisplay();
    }
    void draw(GraphicsContext& ctx, const Rect&) override
    {
        ++draws;
        ctx.setFillColor(m_lit ? Color::white() : m_color);
        ctx.fillRect(bounds());
    }
    int draws = 0;

private:
    Color m_color;
    bool m_lit = false;
};

// Sixteen pads of different colours in four rows of four from (100, 60), `pitch` apart, each `side`
// square, added to `parent`.
std::vector<Ref<CountingPad>> padGrid(View& parent, double pitch, double side)
{
    std::vector<Ref<CountingPad>> pads;
    for (int i = 0; i < 16; ++i) {
        auto pad = make<CountingPad>(Color::fromHsb(i / 16.0, 0.8, 0.7));
        pad->setFrame({100.0 + (i % 4) * pitch, 60.0 + (i / 4) * pitch, side, side});
        parent.addSubview(pad);
        pads.push_back(pad);
    }
    return pads;
}

Ref<Image> gradientImage(Size size, Color top, Color bottom, double radius)
{
    ImageContext ic(size, false, 0);
    auto& ctx = ic.context();
    ctx.save();
    ctx.clip(Path::roundedRect({{0, 0}, size}, radius));
    ctx.drawLinearGradient(Gradient({top, bottom}), {size.width / 2, 0}, {size.width / 2, size.height},
                           GradientExtend::Both);
    ctx.restore();
    return ic.image();
}

} // namespace

TEST(Renderer, OnePadChangeRedrawsOnlyThatPad)
{
    test::HeadlessHost host;
    auto vc = make<ViewController>();
    const std::vector<Ref<CountingPad>> pads = padGrid(vc->view(), 160, 150);
    host.setRoot(vc);
    host.frame();
    for (auto& p : pads) EXPECT_EQ(p->draws, 1);
    EXPECT_FALSE(host.frame()) << "nothing changed, nothing to paint";

    auto& renderer = host.window().renderer();
    renderer.resetCounters();
    pads[5]->setLit(true);
    EXPECT_EQ(host.window().dirtyRegion().rects(), (std::vector<Rect>{pads[5]->frame()}));
    EXPECT_TRUE(host.frame());
    EXPECT_EQ(renderer.drawCount(), 1);
    EXPECT_EQ(pads[5]->draws, 2);
    EXPECT_LE(renderer.compositeCount(), 3) << "the window, the root view and the pad";
    const auto img = host.render();
    EXPECT_TRUE(uiprobe::near(img->colorAt(pads[5]->center()), Color::white()));
    EXPECT_TRUE(uiprobe::near(img->colorAt(pads[6]->center()), Color::fromHsb(6 / 16.0, 0.8, 0.7), 0.02));

    // Moving and fading reuse the backing store.
    renderer.resetCounters();
    pads[6]->setCenter({pads[6]->center().x + 5, pads[6]->center().y});
    pads[7]->setAlpha(0.5);
    host.frame();
    EXPECT_EQ(renderer.drawCount(), 0);
    // A new size draws again.
    pads[8]->setFrame({pads[8]->frame().origin, {120, 120}});
    host.frame();
    EXPECT_EQ(pads[8]->draws, 2);
}

// A meter polled at an unchanged level sets its bar's frame again: that repaints nothing, scaled or not,
// and a frame that differs by a fraction of a point still repaints.
TEST(Renderer, AFrameSetAgainToItselfRepaintsNothing)
{
    test::HeadlessHost host;
    auto vc = make<ViewController>();
    auto bar = make<CountingPad>(Color::fromHsb(0.1, 0.8, 0.7));
    auto scaled = make<CountingPad>(Color::fromHsb(0.5, 0.8, 0.7));
    bar->setFrame({40, 300, 12, 80});
    scaled->setFrame({200, 300, 80, 12});
    scaled->setTransform(AffineTransform::scaling(2, 0.5));
    vc->view().addSubview(bar);
    vc->view().addSubview(scaled);
    host.setRoot(vc);
    host.frame();
    ASSERT_FALSE(host.frame());
    for (View* v : {static_cast<View*>(bar.get()), static_cast<View*>(scaled.get())}) {
        v->setFrame(v->frame());
        EXPECT_FALSE(host.window().needsFrame()) << "the same frame repainted";
    }
    bar->setFrame({40, 300.5, 12, 80});
    EXPECT_TRUE(host.window().needsFrame());
    host.frame();
    EXPECT_EQ(bar->frame(), (Rect{40, 300.5, 12, 80}));
    EXPECT_EQ(bar->draws, 1) << "a move draws nothing again";
}

// A blur over the pads, faded out (or hidden) until the pads page's shortcut shows it, repaints nothing when
// a pad under it lights; shown, it takes in the change below it, and the frame repaints all it covers.
TEST(Renderer, AnInvisibleBlurOverThePadsLeavesALitPadItsOwnRectangle)
{
    test::HeadlessHost host;
    auto vc = make<ViewController>();
    const std::vector<Ref<CountingPad>> pads = padGrid(vc->view(), 110, 100);
    const Rect grid{100, 60, 430, 430}; // under half the window: not a full repaint
    auto container = make<View>(grid);
    auto blur = make<BlurView>(container->bounds());
    container->addSubview(blur);
    vc->view().addSubview(container);
    host.setRoot(vc);
    struct Case
    {
        const char* what;
        double alpha;
        bool hidden;
        std::vector<Rect> repainted;
    };
    const Case cases[] = {
        {"faded out", 0.0, false, {pads[5]->frame()}},
        {"hidden", 1.0, true, {pads[5]->frame()}},
        {"shown", 1.0, false, {grid}},
        {"half shown", 0.5, false, {grid}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        container->setAlpha(c.alpha);
        container->setHidden(c.hidden);
        host.frame();
        pads[5]->setLit(true);
        ASSERT_TRUE(host.frame());
        EXPECT_EQ(host.window().lastFrameRects(), c.repainted);
    }
}

// The window keeps its own list of the views that draw straight onto the screen: a blur taken out of the
// tree, or dropped with its container, widens no repaint any more; put back, it does again; and a blur that
// meets only what another one added is taken in too, whichever comes first in the tree.
TEST(Renderer, ABlurWidensTheRepaintOnlyWhileItIsInTheWindow)
{
    test::HeadlessHost host;
    auto vc = make<ViewController>();
    const std::vector<Ref<CountingPad>> pads = padGrid(vc->view(), 110, 100);
    const Rect grid{100, 60, 430, 430};
    const Rect beside{520, 60, 100, 100}; // meets the grid's blur, not the lit pad
    auto container = make<View>(grid);
    auto blur = make<BlurView>(container->bounds());
    container->addSubview(blur);
    vc->view().addSubview(container);
    host.setRoot(vc);
    std::weak_ptr<View> dropped;
    struct Step
    {
        const char* what;
        std::function<void()> change;
        std::vector<Rect> repainted;
    };
    const Step steps[] = {
        {"in the window", [] {}, {grid}},
        {"taken out of the tree", [&] { blur->removeFromSuperview(); }, {pads[5]->frame()}},
        {"put back", [&] { container->addSubview(blur); }, {grid}},
        {"a second blur in front, meeting only the first",
         [&] { vc->view().addSubview(make<BlurView>(beside)); },
         {grid.unionWith(beside)}},
        {"the second one behind the pads",
         [&] {
             auto second = vc->view().subviews().back();
             vc->view().insertSubview(second, 0);
         },
         {grid.unionWith(beside)}},
        {"the first one's container dropped",
         [&] {
             container->removeFromSuperview();
             dropped = container;
             blur.reset();
             container.reset();
         },
         {pads[5]->frame()}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        host.frame();
        pads[5]->setLit(true);
        ASSERT_TRUE(host.frame());
        EXPECT_EQ(host.window().lastFrameRects(), step.repainted);
        pads[5]->setLit(false);
        host.frame();
    }
    EXPECT_TRUE(dropped.expired());
}

// Screens set their labels' colours and styles on every tick: a value the label already has leaves its
// pixels alone, and a new one draws it again.
TEST(Renderer, ALabelGivenTheValuesItHasDrawsNothing)
{
    test::HeadlessHost host;
    auto vc = make<ViewController>();
    auto label = make<OutlinedLabel>(Rect{40, 40, 120, 30});
    label->setText("4");
    label->setTextColor(Color::white());
    label->setStrokeColor(Color::black());
    label->setStrokeSize(2);
    label->setShadowColor(Color::black());
    vc->view().addSubview(label);
    host.setRoot(vc);
    host.frame();
    auto& renderer = host.window().renderer();
    const std::vector<std::pair<const char*, std::function<void(OutlinedLabel&, bool)>>> setters = {
        {"text", [](OutlinedLabel& l, bool change) { l.setText(change ? "5" : l.text()); }},
        {"colour", [](OutlinedLabel& l,
                      bool change) { l.setTextColor(change ? Color::from255(200, 30, 30) : l.textColor()); }},
        {"alignment",
         [](OutlinedLabel& l, bool change) {
             l.setTextAlignment(change ? TextAlignment::Right : l.textStyle().alignment);
         }},
        {"lines",
         [](OutlinedLabel& l, bool change) { l.setNumberOfLines(change ? 2 : l.textStyle().numberOfLines); }},
        {"stroke colour",
         [](OutlinedLabel& l, bool change) {
             l.setStrokeColor(change ? Color::from255(30, 30, 200) : l.strokeColor());
         }},
        {"stroke size", [](OutlinedLabel& l, bool change) { l.setStrokeSize(change ? 3 : l.strokeSize()); }},
        {"shadow colour",
         [](OutlinedLabel& l, bool change) {
             l.setShadowColor(change ? std::optional<Color>(Color::from255(30, 30, 200)) : l.shadowColor());
         }},
    };
    for (const auto& [what, set] : setters) {
        SCOPED_TRACE(what);
        renderer.resetCounters();
        set(*label, false);
        EXPECT_FALSE(host.frame()) << "the same value drew the label again";
        set(*label, true);
        EXPECT_TRUE(host.frame());
        EXPECT_EQ(renderer.drawCount(), 1);
    }
}

TEST(Renderer, LayerStyleAndBlurView)
{
    test::HeadlessHost host;
    auto vc = make<ViewController>();
    vc->view().setBackgroundColor(Color::black());
    auto card = make<View>(Rect{100, 100, 200, 100});
    card->setBackgroundColor(Color::from255(200, 40, 40));
    card->layer().cornerRadius = 20;
    card->layer().borderWidth = 4;
    card->layer().borderColor = Color::white();
    card->layer().shadowColor = Color::white();
    card->layer().shadowOpacity = 1;
    card->layer().shadowOffset = {0, 10};
    card->layer().shadowRadius = 2;
    card->layerChanged();
    vc->view().addSubview(card);
    // Stripes of white on black; the blur over the left half greys them.
    auto stripes = make<View>(Rect{400, 100, 200, 200});
    for (int i = 0; i < 50; i += 2) {
        auto s = make<View>(Rect{i * 4.0, 0, 4, 200});
        s->setBackgroundColor(Color::white());
        stripes->addSubview(s);
    }
    vc->view().addSubview(stripes);
    auto blur = make<BlurView>(Rect{400, 100, 100, 200});
    vc->view().addSubview(blur);
    host.setRoot(vc);
    const auto img = host.render();
    EXPECT_TRUE(uiprobe::near(img->colorAt({200, 150}), Color::from255(200, 40, 40)));
    EXPECT_TRUE(uiprobe::near(img->colorAt({200, 101}), Color::white())) << "border";
    EXPECT_TRUE(uiprobe::near(img->colorAt({101, 101}), Color::black(), 0.05)) << "rounded corner is clear";
    EXPECT_GT(img->colorAt({200, 205}).red, 0.5) << "shadow falls below";
    // Under the blur: neither black nor white but grey, lightened; beside it the stripes stay sharp.
    for (double x : {405.0, 433.0, 455.0}) {
        const Color c = img->colorAt({x, 200});
        EXPECT_GT(c.red, 0.35) << x;
        EXPECT_LT(c.red, 0.95) << x;
    }
    EXPECT_TRUE(uiprobe::near(img->colorAt({505, 200}), Color::white()));
    EXPECT_TRUE(uiprobe::near(img->colorAt({509, 200}), Color::black()));

    // Faded to half, the blur lies half over the sharp stripes.
    blur->setAlpha(0.5);
    const auto half = host.render();
    EXPECT_GT(half->colorAt({409, 200}).red, 0.6) << "white stripe, half covered";
    EXPECT_LT(half->colorAt({405, 200}).red, 0.45) << "black stripe, half covered";
    EXPECT_GT(half->colorAt({405, 200}).red, 0.1);
    blur->setAlpha(1);

    // A change under the blur view repaints all of it.
    for (int i = 10; i < 16; ++i) stripes->subviews()[i]->setBackgroundColor(Color::from255(0, 0, 255));
    host.frame();
    const Color after = host.render()->colorAt({490, 200});
    EXPECT_GT(after.blue, after.red);
}

TEST(Gallery, ControlsPage)
{
    test::HeadlessHost host(DeviceProfile::named("ipad"));
    auto vc = make<ViewController>();
    View& root = vc->view();
    root.setBackgroundColor(Color::from255(38, 40, 46));

    auto title = make<Label>(Rect{40, 30, 600, 40});
    title->setFont(Font::named("HelveticaNeue-Bold", 21));
    title->setTextColor(Color::white());
    title->setText("CONTROLS", 2.1);
    root.addSubview(title);

    const Color colours[] = {Color::from255(230, 70, 60), Color::from255(250, 170, 40),
                             Color::from255(70, 190, 110), Color::from255(60, 140, 230)};
    const char* names[] = {"Normal", "Highlighted", "Selected", "Disabled"};
    for (int i = 0; i < 4; ++i) {
        auto b = make<Button>(Rect{40.0 + i * 170, 90, 150, 60});
        b->setBackgroundImage(gradientImage({150, 60}, Color::fromWhite(0.35), Color::fromWhite(0.2), 8),
                              kStateNormal);
        b->setBackgroundImage(gradientImage({150, 60}, colours[i], colours[i].withAlpha(0.6), 8),
                              kStateHighlighted);
        b->setBackgroundImage(gradientImage({150, 60}, colours[i], Color::fromWhite(0.2), 8), kStateSelected);
        b->setTitle(std::string(names[i]), kStateNormal);
        b->setTitleColor(Color::fromWhite(1, 0.4), kStateDisabled);
        b->setTitleFont(Font::named("HelveticaNeue-Medium", 16));
        b->accessibilityLabel = names[i];
        if (i == 1) b->setHighlighted(true);
        if (i == 2) b->setSelected(true);
        if (i == 3) b->setEnabled(false);
        root.addSubview(b);
    }

    auto outlined = make<OutlinedLabel>(Rect{40, 170, 300, 50});
    outlined->setFont(Font::named("HelveticaNeue-Bold", 21));
    outlined->setText("OUTLINED", 0.7);
    outlined->setTextColor(colours[2]);
    outlined->setStrokeColor(
        Color{0.2 * colours[2].red, 0.2 * colours[2].green, 0.2 * colours[2].blue, 0.85});
    outlined->setStrokeSize(1);
    outlined->setShadowColor(colours[2]);
    outlined->setShadowBlur(17);
    root.addSubview(outlined);

    auto wrapped = make<Label>(Rect{380, 170, 300, 50});
    wrapped->setFont(Font::named("HelveticaNeue-Light", 14));
    wrapped->setTextColor(Color::fromWhite(0.85));
    wrapped->setNumberOfLines(2);
    wrapped->setLineBreakMode(LineBreakMode::WordWrap);
    wrapped->setText("A label of two lines that wraps its words at the width it has.");
    root.addSubview(wrapped);

    auto tinted = make<ImageView>(
        gradientImage({60, 60}, Color::white(), Color::white(), 30)->withTemplateTint(colours[3]));
    tinted->setFrame({40, 240, 60, 60});
    tinted->setTintColor(colours[3]);
    root.addSubview(tinted);

    auto slider = make<Slider>(Rect{130, 255, 300, 30});
    slider->setValue(0.6);
    root.addSubview(slider);
    auto progress = make<ProgressView>(Rect{460, 266, 220, 8});
    progress->setProgress(0.35);
    root.addSubview(progress);
    auto spinner = make<ActivityIndicatorView>(Rect{710, 250, 40, 40});
    spinner->startAnimating();
    root.addSubview(spinner);

    auto card = make<View>(Rect{40, 330, 300, 160});
    for (int i = 0; i < 6; ++i) {
        auto bar = make<View>(Rect{i * 50.0, 0, 25, 160});
        bar->setBackgroundColor(colours[i % 4]);
        card->addSubview(bar);
    }
    root.addSubview(card);
    auto blur = make<BlurView>(Rect{40, 380, 300, 60});
    root.addSubview(blur);
    auto blurLabel = make<Label>(Rect{40, 380, 300, 60});
    blurLabel->setText("Blur view");
    blurLabel->setTextAlignment(TextAlignment::Center);
    root.addSubview(blurLabel);

    auto styled = make<View>(Rect{380, 330, 200, 160});
    styled->setBackgroundColor(Color::from255(90, 60, 160));
    styled->layer().cornerRadius = 16;
    styled->layer().borderWidth = 3;
    styled->layer().borderColor = colours[1];
    styled->layer().shadowColor = Color::black();
    styled->layer().shadowOpacity = 0.8;
    styled->layer().shadowOffset = {0, 6};
    styled->layer().shadowRadius = 6;
    styled->layerChanged();
    root.addSubview(styled);

    host.setRoot(vc);
    host.advance(0.25); // the spinner turns
    EXPECT_GT(spinner->step(), 0);
    const std::string path = uiprobe::fixturePath("controls-gallery.png");
    ASSERT_TRUE(host.renderPNG(path));
    const auto img = host.render();
    EXPECT_EQ(img->pixelWidth(), 2048);
    EXPECT_EQ(img->pixelHeight(), 1536);
    // Highlighted and selected buttons show their colours at the top; the normal one is grey.
    EXPECT_GT(img->colorAt({40 + 170 + 75, 93}).red, 0.8);
    EXPECT_GT(img->colorAt({40 + 340 + 75, 93}).green, 0.6);
    const Color normal = img->colorAt({40 + 75, 93});
    EXPECT_NEAR(normal.red, normal.blue, 0.02);
}

// A redrawn bitmap is drawn over in place only when nobody else holds it: a held image keeps its pixels,
// and a recycled one starts clear, not with the old drawing showing where the new one leaves gaps.
TEST(ImageContext, RecyclesOnlyABitmapNobodyElseHolds)
{
    const Size size{4, 4};
    auto paint = [&](Ref<Image> recycle, Color c, Rect r) {
        ImageContext ic(size, false, 2, std::move(recycle));
        ic.context().setFillColor(c);
        ic.context().fillRect(r);
        return ic.takeImage();
    };
    const Rect whole{{0, 0}, size};
    Ref<Image> red = paint(nullptr, Color{1, 0, 0, 1}, whole);
    const Ref<Image> held = red;
    Ref<Image> blue = paint(std::move(red), Color{0, 0, 1, 1}, whole);
    EXPECT_NE(blue, held);
    EXPECT_TRUE(uiprobe::near(held->pixel(1, 1), Color{1, 0, 0, 1}));
    EXPECT_TRUE(uiprobe::near(blue->pixel(1, 1), Color{0, 0, 1, 1}));

    const Image* bitmap = blue.get();
    const Ref<Image> corner = paint(std::move(blue), Color{0, 1, 0, 1}, {0, 0, 1, 1});
    EXPECT_EQ(corner.get(), bitmap);
    EXPECT_TRUE(uiprobe::near(corner->pixel(0, 0), Color{0, 1, 0, 1}));
    EXPECT_TRUE(uiprobe::near(corner->pixel(6, 6), Color::clear()));
}

// A removed view leaves no trace behind, whether the window's background repaints the whole dirty
// rectangle (opaque) or only shows through (translucent, so the old pixels must be cleared first).
TEST(Renderer, RemovedViewLeavesNoTraceUnderOpaqueOrTranslucentWindow)
{
    const struct
    {
        Color window;
        Color expected;
    } cases[] = {{Color::black(), Color::black()},
                 {Color::black().withAlpha(0.5), Color::black().withAlpha(0.5)}};
    for (const auto& c : cases) {
        test::HeadlessHost host;
        host.window().setBackgroundColor(c.window);
        auto vc = make<ViewController>();
        auto pad = make<CountingPad>(Color::fromHsb(0, 1, 1));
        pad->setFrame({100.25, 60.5, 150, 150});
        vc->view().addSubview(pad);
        host.setRoot(vc);
        host.frame();
        const Point centre = pad->center();
        pad->removeFromSuperview();
        host.frame();
        EXPECT_TRUE(uiprobe::near(host.render()->colorAt(centre), c.expected));
    }
}

// A view that moves under an animation is drawn on whole device pixels: in flight its pixels are those it
// shows at rest, shifted by whole pixels to the device pixel nearest to where the animation has it. A pad
// that moves itself lands on the grid (its edges sharp); a pad that a scroll view's offset moves keeps its
// own place between pixels (the edge it blends at rest, shifted). At rest nothing changes.
TEST(Renderer, ViewsInFlightLandOnWholeDevicePixels)
{
    enum class Move { Centre, ScrollOffset };
    for (const Move move : {Move::Centre, Move::ScrollOffset}) {
        SCOPED_TRACE(move == Move::Centre ? "centre" : "scroll offset");
        test::HeadlessHost host;
        const double scale = host.profile().scale;
        const int row = int(175 * scale);
        auto vc = make<ViewController>();
        auto scroll = make<ScrollView>(Rect{0, 0, 1024, 700});
        scroll->setContentSize({4096, 700});
        auto pad = make<CountingPad>(Color::white());
        pad->setFrame({100.25, 100, 150, 150});
        scroll->addSubview(pad);
        vc->view().addSubview(scroll);
        host.setRoot(vc);
        // The columns of the pad's middle row that are neither the background nor the pad.
        const auto blended = [&] {
            const auto img = host.render();
            std::vector<int> columns;
            for (int x = 0; x < img->pixelWidth(); ++x) {
                const Color c = img->pixel(x, row);
                if (!uiprobe::near(c, Color::black()) && !uiprobe::near(c, Color::white()))
                    columns.push_back(x);
            }
            return columns;
        };
        EXPECT_EQ(blended(), (std::vector<int>{int(100.25 * scale), int(250.25 * scale)})) << "at rest";
        const auto rest = host.render();

        AnimationOptions options;
        options.duration = 1;
        animate(options, [&] {
            if (move == Move::Centre)
                pad->setCenter({pad->center().x + 300, pad->center().y});
            else
                scroll->setContentOffset({-300, 0});
        });
        host.advance(0.37);
        const double moved = move == Move::Centre ? pad->presentationFrame().minX() - 100.25
                                                  : -scroll->presentationBounds().x();
        const double shift = moved * scale;
        ASSERT_GT(std::abs(shift - std::round(shift)), 0.05) << "the test wants a move between pixels";
        const int whole = int(std::round(shift));
        if (move == Move::Centre) {
            EXPECT_EQ(blended(), std::vector<int>{}) << "moved by " << moved;
            const int column = int(std::round((100.25 + moved) * scale));
            const auto img = host.render();
            EXPECT_TRUE(uiprobe::near(img->pixel(column - 1, row), Color::black()));
            EXPECT_TRUE(uiprobe::near(img->pixel(column, row), Color::white()));
        } else {
            const auto img = host.render();
            for (int x = whole; x < img->pixelWidth(); ++x)
                ASSERT_TRUE(uiprobe::near(img->pixel(x, row), rest->pixel(x - whole, row), 0.002))
                    << "column " << x << ", moved by " << moved;
        }

        host.flushAnimations();
        EXPECT_EQ(blended(), (std::vector<int>{int(400.25 * scale), int(550.25 * scale)})) << "at rest again";
    }
}
