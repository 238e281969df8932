#include "platform/ui/GraphicsContext.h"

#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <array>

using namespace ui;
using uiprobe::near;
using uiprobe::render;

TEST(GraphicsContext, DropShadowFallsDownAndIgnoresTheTransform)
{
    for (const double scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        const auto img = render({40, 40}, scale, [](GraphicsContext& ctx) {
            ctx.translate(5, 5); // the shadow offset is in base space: translation does not move it
            ctx.scale(1, 1);
            ctx.setShadow({0, 4}, 2, Color::black());
            ctx.setFillColor(Color::white());
            ctx.fillRect({5, 5, 20, 20});
        });
        // The face itself is white.
        EXPECT_TRUE(near(img->colorAt({20, 20}), Color::white()));
        // Below the face's bottom edge (y 30) the shadow is dark and opaque-ish; above its top edge nothing.
        const Color below = img->colorAt({20, 31.5});
        EXPECT_GT(below.alpha, 0.5);
        EXPECT_LT(below.red, 0.05);
        EXPECT_LT(img->colorAt({20, 8.5}).alpha, 0.02);
        // It softens with distance.
        EXPECT_LT(img->colorAt({20, 35.5}).alpha, below.alpha);
    }
}

TEST(GraphicsContext, InnerShadowPaintsTheUncoveredEdgeInside)
{
    struct Case
    {
        Size offset;
        Point painted;   // inside the path, not covered by the moved path
        Point unpainted; // inside and covered
    };
    for (const Case& c : std::to_array<Case>({
             {{0, 3}, {20, 11}, {20, 25}},    // moved down: a band along the top
             {{0, -3}, {20, 28.5}, {20, 14}}, // moved up: along the bottom
             {{3, 0}, {11, 20}, {25, 20}},    // moved right: along the left
         })) {
        SCOPED_TRACE(testing::Message() << c.offset.width << "," << c.offset.height);
        const auto img = render({40, 40}, 2, [&](GraphicsContext& ctx) {
            ctx.innerShadow(Path::rect({10, 10, 20, 20}), c.offset, 0, Color{1, 0, 0, 0.5});
        });
        EXPECT_TRUE(near(img->colorAt(c.painted), {1, 0, 0, 0.5}));
        EXPECT_LT(img->colorAt(c.unpainted).alpha, 0.01);
        EXPECT_LT(img->colorAt({5, 5}).alpha, 0.01); // never outside the path
        EXPECT_LT(img->colorAt({20, 35}).alpha, 0.01);
    }
}

TEST(GraphicsContext, BlendModesCompositeAsTheirFormulas)
{
    struct Case
    {
        BlendMode mode;
        Color dst, src, want;
    };
    for (const Case& c : std::to_array<Case>({
             {BlendMode::Normal, {0, 0, 1, 1}, {1, 0, 0, 0.5}, {0.5, 0, 0.5, 1}},
             {BlendMode::Multiply, {1, 1, 1, 1}, {0.2, 0.6, 1, 1}, {0.2, 0.6, 1, 1}},
             {BlendMode::Multiply, {0.5, 0.5, 0.5, 1}, {1, 0.5, 0, 1}, {0.5, 0.25, 0, 1}},
             {BlendMode::Clear, {0, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 0, 0}},
             // Source-out over an opaque destination leaves nothing.
             {BlendMode::SourceOut, {0, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 0, 0}},
         })) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        const auto img = render({10, 10}, 1, [&](GraphicsContext& ctx) {
            ctx.setFillColor(c.dst);
            ctx.fillRect({0, 0, 10, 10});
            ctx.setBlendMode(c.mode);
            ctx.setFillColor(c.src);
            ctx.fillRect({2, 2, 6, 6});
        });
        EXPECT_TRUE(near(img->pixel(5, 5), c.want, 0.02));
        if (c.mode != BlendMode::SourceOut) {
            EXPECT_TRUE(near(img->pixel(0, 0), c.dst)); // bounded by the shape
        }
    }
}

TEST(GraphicsContext, TransparencyLayerCompositesAsOneImage)
{
    const auto draw = [](bool layered) {
        return render({20, 10}, 1, [&](GraphicsContext& ctx) {
            ctx.setAlpha(0.5);
            if (layered) ctx.beginTransparencyLayer();
            ctx.setFillColor(Color::black());
            ctx.fillRect({0, 0, 15, 10});
            ctx.fillRect({5, 0, 15, 10});
            if (layered) ctx.endTransparencyLayer();
        });
    };
    // Without a layer the overlap builds up; with one the whole group is at alpha 0.5.
    EXPECT_NEAR(draw(false)->pixel(10, 5).alpha, 0.75, 0.01);
    EXPECT_NEAR(draw(true)->pixel(10, 5).alpha, 0.5, 0.01);
    EXPECT_NEAR(draw(true)->pixel(2, 5).alpha, 0.5, 0.01);
}

TEST(GraphicsContext, GradientsExtendOnlyWhenAsked)
{
    const Gradient g({Color{1, 0, 0, 1}, Color{0, 0, 1, 1}}, {0, 1});
    struct Case
    {
        GradientExtend extend;
        bool radial;
        Point probe;
        Color want;
    };
    for (const Case& c : std::to_array<Case>({
             {GradientExtend::Both, true, {50, 50}, {1, 0, 0, 1}}, // inside the start circle: first stop
             {GradientExtend::Both, true, {95, 50}, {0, 0, 1, 1}}, // past the end circle: last stop
             {GradientExtend::None, true, {95, 50}, {0, 0, 0, 0}},
             {GradientExtend::None, true, {50, 50}, {0, 0, 0, 0}},
             {GradientExtend::None, false, {50, 5}, {0, 0, 0, 0}}, // before a linear gradient's start
             {GradientExtend::None, false, {50, 95}, {0, 0, 0, 0}},
             {GradientExtend::None, false, {50, 50}, {0.5, 0, 0.5, 1}},
         })) {
        SCOPED_TRACE(testing::Message() << c.radial << " " << c.probe.x << "," << c.probe.y);
        const auto img = render({100, 100}, 1, [&](GraphicsContext& ctx) {
            if (c.radial)
                ctx.drawRadialGradient(g, {50, 50}, 10, {50, 50}, 40, c.extend);
            else
                ctx.drawLinearGradient(g, {50, 10}, {50, 90}, c.extend);
        });
        EXPECT_TRUE(near(img->colorAt(c.probe), c.want, 0.03));
    }
}

TEST(GraphicsContext, ClipsToPathsAndImageMasks)
{
    // A mask whose left half is opaque and right half clear.
    const auto mask = render({10, 10}, 1, [](GraphicsContext& ctx) {
        ctx.setFillColor(Color::white());
        ctx.fillRect({0, 0, 5, 10});
    });
    const auto img = render({20, 20}, 2, [&](GraphicsContext& ctx) {
        ctx.save();
        ctx.clipToMask({0, 0, 20, 20}, *mask, MaskMode::Alpha);
        ctx.setFillColor({0, 1, 0, 1});
        ctx.fillRect({0, 0, 20, 20});
        ctx.restore();
        ctx.save();
        Path ring = Path::ring({15, 10}, 2, 4);
        ctx.clip(ring);
        ctx.setFillColor({1, 0, 0, 1});
        ctx.fillRect({0, 0, 20, 20});
        ctx.restore();
    });
    EXPECT_TRUE(near(img->colorAt({2, 2}), {0, 1, 0, 1}));
    EXPECT_LT(img->colorAt({18, 2}).alpha, 0.01);
    EXPECT_TRUE(near(img->colorAt({18, 10}), {1, 0, 0, 1})); // on the ring
    EXPECT_LT(img->colorAt({15.25, 10.25}).alpha, 0.01);     // the ring's hole stays clear
}

TEST(GraphicsContext, ClearRectIgnoresShadowAndAlpha)
{
    const auto img = render({10, 10}, 2, [](GraphicsContext& ctx) {
        ctx.setFillColor(Color::white());
        ctx.fillRect({0, 0, 10, 10});
        ctx.setAlpha(0.2);
        ctx.setShadow({0, 1}, 1, Color::black());
        ctx.clearRect({2, 2, 4, 4});
    });
    EXPECT_LT(img->colorAt({4, 4}).alpha, 0.01);
    EXPECT_TRUE(near(img->colorAt({8, 8}), Color::white()));
}
