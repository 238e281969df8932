/*
 * Pins the value types of the UI layer with small literal inputs: rectangles, affine transforms,
 * colours, paths and index paths. Each test builds its own values and shares no state with the
 * others, so they can run in any order. Results of trigonometry and hue arithmetic round, and are
 * compared with a small tolerance.
 */
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Path.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <numbers>
#include <unordered_set>

using namespace ui;

TEST(Geometry, RectOperations)
{
    const Rect a{0, 0, 10, 10};
    EXPECT_EQ(Rect(-5, 10, 5, -10).standardized(), Rect(-5, 0, 5, 10));
    EXPECT_EQ(a.insetBy(2, 3), Rect(2, 3, 6, 4));
    // The insets go top, left, bottom, right: x becomes 2, y 1, width 10 - 2 - 4 = 4 and height 10
    // - 1 - 3 = 6.
    EXPECT_EQ(a.inset({1, 2, 3, 4}), Rect(2, 1, 4, 6));
    EXPECT_EQ(a.unionWith({20, 20, 5, 5}), Rect(0, 0, 25, 25));
    EXPECT_EQ(a.unionWith({}), a);
    EXPECT_EQ(a.intersection({5, 5, 10, 10}), Rect(5, 5, 5, 5));
    EXPECT_TRUE(a.intersection({10, 0, 5, 5}).isEmpty());
    EXPECT_TRUE(a.contains(Point{0, 0}));
    // The far edges lie outside, so x = 10 is not contained; in the same way, rectangles that only
    // share an edge have an empty intersection.
    EXPECT_FALSE(a.contains(Point{10, 5}));
    // Rounds outwards: x spans 0.5 to 1.7 and y 0.2 to 1.2, and both widen to 0 to 2.
    EXPECT_EQ(Rect(0.5, 0.2, 1.2, 1).integral(), Rect(0, 0, 2, 2));
    EXPECT_DOUBLE_EQ(Rect(2, 4, 6, 8).midX(), 5);
    EXPECT_DOUBLE_EQ(Rect(2, 4, 6, 8).maxY(), 12);
}

TEST(Geometry, TransformsComposeAndInvert)
{
    const AffineTransform t =
        AffineTransform::identity().translated(10, 20).rotated(std::numbers::pi / 2).scaled(2, 3);
    const Point p{1, 1};
    const Point q = t.apply(p);
    // Scale first, then rotate a quarter turn (x -> y), then translate.
    EXPECT_NEAR(q.x, 10 - 3, 1e-12);
    EXPECT_NEAR(q.y, 20 + 2, 1e-12);
    const Point back = t.inverted().apply(q);
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 1, 1e-12);
    // Scaling x by 0 has no inverse, and inverted() then hands back the transform unchanged.
    EXPECT_EQ(AffineTransform::scaling(0, 1).inverted(), AffineTransform::scaling(0, 1));
    // A transformed rectangle is the box around its turned corners: x' = -y runs from -2 to 0 and
    // y' = x from 0 to 4.
    const Rect r = AffineTransform::rotation(std::numbers::pi / 2).apply(Rect{0, 0, 4, 2});
    EXPECT_NEAR(r.x(), -2, 1e-12);
    EXPECT_NEAR(r.width(), 2, 1e-12);
    EXPECT_NEAR(r.height(), 4, 1e-12);
}

TEST(Color, HsbRoundTripsAndReadsBack)
{
    struct Case
    {
        Color rgb;
        Hsba hsb;
    };
    // In the last case the channels spread over 0.8 - 0.2 = 0.6, so saturation is 0.6 / 0.8 = 0.75
    // and hue (4 + (0.2 - 0.4) / 0.6) / 6 = 0.6111. Grey has no spread, and its hue is 0 by
    // convention.
    for (const Case& c : std::to_array<Case>({
             {{1, 0, 0, 1}, {0, 1, 1, 1}},
             {{0, 1, 0, 0.5}, {1.0 / 3, 1, 1, 0.5}},
             {{0, 0, 1, 1}, {2.0 / 3, 1, 1, 1}},
             {{0.5, 0.5, 0.5, 1}, {0, 0, 0.5, 1}},
             {{1, 0.5, 0, 1}, {1.0 / 12, 1, 1, 1}},
             {{0.2, 0.4, 0.8, 1}, {0.6111111111, 0.75, 0.8, 1}},
         })) {
        SCOPED_TRACE(testing::Message() << c.rgb.red << "," << c.rgb.green << "," << c.rgb.blue);
        const Hsba h = c.rgb.hsba();
        EXPECT_NEAR(h.hue, c.hsb.hue, 1e-9);
        EXPECT_NEAR(h.saturation, c.hsb.saturation, 1e-9);
        EXPECT_NEAR(h.brightness, c.hsb.brightness, 1e-9);
        EXPECT_DOUBLE_EQ(h.alpha, c.hsb.alpha);
        const Color back = Color::fromHsb(h.hue, h.saturation, h.brightness, h.alpha);
        EXPECT_NEAR(back.red, c.rgb.red, 1e-9);
        EXPECT_NEAR(back.green, c.rgb.green, 1e-9);
        EXPECT_NEAR(back.blue, c.rgb.blue, 1e-9);
    }
    // A NaN channel gives the default Hsba, so it does not spread into the result.
    EXPECT_EQ(Color({std::numeric_limits<double>::quiet_NaN(), 0, 0, 1}).hsba(), Hsba{});
    EXPECT_EQ(Color::from255(255, 0, 51, 0.5), Color(1, 0, 0.2, 0.5));
}

TEST(Path, ShapesHaveTheirBoundsAndReverse)
{
    EXPECT_EQ(Path::roundedRect({1, 2, 30, 20}, 4).bounds(), Rect(1, 2, 30, 20));
    EXPECT_EQ(Path::oval({0, 0, 10, 6}).bounds(), Rect(0, 0, 10, 6));
    EXPECT_EQ(Path::ring({15, 15}, 13, 14.8).bounds().width(), 29.6);
    EXPECT_TRUE(Path().bounds().isEmpty());
    // A reversed contour visits the same points backwards.
    Path tri;
    tri.moveTo({0, 0});
    tri.lineTo({10, 0});
    tri.curveTo({10, 5}, {5, 10}, {0, 10});
    tri.close();
    // The reverse starts at the old end point: move to (0, 10), curve to (10, 0) with its control
    // points swapped, line to (0, 0), close.
    const Path rev = tri.reversed();
    ASSERT_EQ(rev.elements().size(), 4u);
    EXPECT_EQ(rev.elements()[0].p[0], Point(0, 10));
    EXPECT_EQ(rev.elements()[1].op, Path::Op::Curve);
    EXPECT_EQ(rev.elements()[1].p[0], Point(5, 10));
    EXPECT_EQ(rev.elements()[1].p[2], Point(10, 0));
    EXPECT_EQ(rev.elements()[2].p[0], Point(0, 0));
    EXPECT_EQ(rev.elements()[3].op, Path::Op::Close);
}

TEST(IndexPath, OrdersBySectionThenRowAndHashes)
{
    EXPECT_LT((IndexPath{0, 9}), (IndexPath{1, 0}));
    EXPECT_LT((IndexPath{1, 2}), (IndexPath{1, 3}));
    EXPECT_EQ((IndexPath{2, 5}), (IndexPath{2, 5}));
    std::unordered_set<IndexPath> seen{{0, 1}, {1, 0}, {0, 1}, {-1, 3}};
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen.contains({1, 0}));
}
