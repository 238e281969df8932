/*
 * Draws the hint bubble as vector shapes, in six variants that differ in the arrow's side and
 * position. The geometry is worked out once per drawing, and one path builder turns it into the
 * bubble and into copies grown or shrunk by one unit. Pairs of these paths form the thin outer and
 * inner edges around the filled body. The text goes on last, clipped to its own rectangle. The
 * named entry points all lead to the same drawing code.
 */
#include "Common/Utils/ToolTipManager/ToolTipDrawing.h"

#include "platform/ui/ImageContext.h"
#include "platform/ui/Text.h"

#include <cmath>

namespace {

const ui::Color kBodyColor{0.29, 0.29, 0.29, 1};
const ui::Color kOutlineColor{0, 0, 0, 0.856};
const ui::Color kInnerEdgeColor{0.349, 0.344, 0.344, 1};
const ui::Color kTextColor{0.831, 0.831, 0.831, 1};
constexpr double kCornerRadius = 5;

} // namespace

// Computes body, arrow and text area as if the frame began at 0, 0, and moves them by the frame's
// origin at the end. For a centred 152 x 68 bubble the body is 138 x 42 at 7, 7, and the arrow
// runs from y = 49 down to 59. The space left around the body holds the arrow, the outline and the
// shadow.
ToolTipDrawing::Geometry ToolTipDrawing::geometry(Shape shape, const ui::Rect& frame)
{
    const double w = frame.width(), h = frame.height();
    Geometry g;
    const bool top = shape == Shape::TopLeft || shape == Shape::TopCenter || shape == Shape::TopRight;
    g.arrowOnTop = top;
    if (!top) {
        g.body = {7, 7, w - 14, h - 26};
        switch (shape) {
        case Shape::Left:
            g.group = {19, h - 26, 31, 23};
            break;
        case Shape::Right:
            g.group = {w - 46, h - 26, 31, 23};
            break;
        default:
            // Adding 0.5 before the floor rounds to a whole position: w = 152 gives 60.5, which
            // becomes 61, and the tip at 61 + 15 = 76 is exactly the middle.
            g.group = {std::floor((w - 31) * 0.5 + 0.5), h - 26, 31, 23};
            break;
        }
        const double gx = g.group.x();
        // The base lies on the body's edge: the body ends at 7 + (h - 26) = h - 19. Changing one
        // without the other would part the arrow from the body or sink it in.
        g.baseLeft = {gx + 5, h - 19};
        g.baseRight = {gx + 25, h - 19};
        g.tip = {gx + 15, h - 9};
        g.text = shape == Shape::Left ? ui::Rect{20, 14, w - 40, h - 41} : ui::Rect{16, 14, w - 32, h - 41};
    } else {
        g.body = {7, 17, w - 14, h - 25.5};
        switch (shape) {
        case Shape::TopLeft:
            g.group = {21, 3, 26, 19};
            break;
        case Shape::TopRight:
            g.group = {w - 45, 3, 26, 19};
            break;
        default:
            g.group = {std::floor((w - 26) * 0.50485 + 0.5), 3, 26, 19};
            break;
        }
        const double gx = g.group.x();
        g.baseLeft = {gx + 3, 17};
        g.baseRight = {gx + 23, 17};
        g.tip = {gx + 13, 7};
        g.text = {18, 27, w - 37, h - 46.5};
    }
    // Everything is measured from the frame's top-left corner.
    const auto move = [&](ui::Point& p) { p = {p.x + frame.x(), p.y + frame.y()}; };
    g.body = g.body.offsetBy(frame.x(), frame.y());
    g.group = g.group.offsetBy(frame.x(), frame.y());
    g.text = g.text.offsetBy(frame.x(), frame.y());
    move(g.baseLeft);
    move(g.baseRight);
    move(g.tip);
    return g;
}

// Builds the outline moved outwards by `grow`, or inwards when it is negative. The corner radius
// changes by the same amount, so the gap between two such outlines stays even around the corners;
// `grow` must stay above -5 to leave a radius.
ui::Path ToolTipDrawing::bubblePath(const Geometry& g, double grow)
{
    const ui::Rect b = g.body.insetBy(-grow, -grow);
    const double r = kCornerRadius + grow;
    const double k = r * (1 - ui::Path::kKappa);
    // The arrow's slanted edges moved outwards by `grow`: where they meet the moved body edge, and the tip.
    const double halfBase = (g.baseRight.x - g.baseLeft.x) * 0.5;
    // The arrow's base is 20 wide and its height 10, so the slant is about 14.14. Growing by 1
    // moves the tip by 1.41 and each base corner by 0.41, which shifts the slanted edges by
    // exactly 1.
    const double height = std::abs(g.tip.y - g.baseLeft.y);
    const double slant = std::hypot(halfBase, height);
    const double tipShift = grow * slant / halfBase;             // along the arrow's axis
    const double baseShift = grow * (slant - height) / halfBase; // along the body edge, outwards
    const double dir = g.arrowOnTop ? -1 : 1;
    const double edgeY = g.arrowOnTop ? b.minY() : b.maxY();
    const ui::Point bl{g.baseLeft.x - baseShift, edgeY};
    const ui::Point br{g.baseRight.x + baseShift, edgeY};
    const ui::Point tip{g.tip.x, g.tip.y + dir * tipShift};

    ui::Path p;
    const double x0 = b.minX(), x1 = b.maxX(), y0 = b.minY(), y1 = b.maxY();
    // The path runs along the top, down the right side, back along the bottom and up the left. The
    // arrow's points must follow that direction: left to right on top, right to left below, or the
    // outline would cross itself.
    p.moveTo({x0 + r, y0});
    if (g.arrowOnTop) {
        p.lineTo(bl);
        p.lineTo(tip);
        p.lineTo(br);
    }
    p.lineTo({x1 - r, y0});
    p.curveTo({x1 - k, y0}, {x1, y0 + k}, {x1, y0 + r});
    p.lineTo({x1, y1 - r});
    p.curveTo({x1, y1 - k}, {x1 - k, y1}, {x1 - r, y1});
    if (!g.arrowOnTop) {
        p.lineTo(br);
        p.lineTo(tip);
        p.lineTo(bl);
    }
    p.lineTo({x0 + r, y1});
    p.curveTo({x0 + k, y1}, {x0, y1 - k}, {x0, y1 - r});
    p.lineTo({x0, y0 + r});
    p.curveTo({x0, y0 + k}, {x0 + k, y0}, {x0 + r, y0});
    p.close();
    return p;
}

void ToolTipDrawing::draw(ui::GraphicsContext& ctx, Shape shape, const ui::Rect& frame,
                          std::string_view tipText, double fontSize)
{
    const Geometry g = geometry(shape, frame);
    const ui::Path bubble = bubblePath(g, 0);

    // The bubble appended in reverse cancels the inside of the larger path, so the fill covers
    // only a ring one unit wide.
    ui::Path outline = bubblePath(g, 1);
    outline.append(bubble.reversed());
    ctx.setFillColor(kOutlineColor);
    ctx.fill(outline);

    // The saved state confines the shadow to the body; without the restore the inner edge and the
    // text would cast one too.
    ctx.save();
    ctx.setShadow({0.1, 2.1}, 7, ui::Color::black().withAlpha(0.66));
    ctx.setFillColor(kBodyColor);
    ctx.fill(bubble);
    ctx.restore();

    // The ring between the bubble and its copy shrunk by 1. It must come after the body, whose
    // fill would cover it.
    ui::Path innerEdge = bubble;
    innerEdge.append(bubblePath(g, -1).reversed());
    ctx.setFillColor(kInnerEdgeColor);
    ctx.fill(innerEdge);

    ui::TextStyle style;
    style.font = ui::Font::named("HelveticaNeue", fontSize);
    style.color = kTextColor;
    style.alignment = ui::TextAlignment::Center;
    // Measured at the width it is drawn in, so wrapped lines count towards the height used to
    // centre the text. Text taller than its area gets a negative offset (27 available and 31
    // measured give -2) and is clipped equally at top and bottom.
    const double measured = ui::boundingRectForText(tipText, style, {g.text.width(), 0}).height();
    ctx.save();
    ctx.clipToRect(g.text);
    ctx.drawText(tipText,
                 {g.text.x(), g.text.y() + (g.text.height() - measured) / 2, g.text.width(), measured},
                 style);
    ctx.restore();
}

ui::Ref<ui::Image> ToolTipDrawing::image(Shape shape, const ui::Rect& frame, std::string_view tipText,
                                         double fontSize)
{
    // The picture has only the frame's size while draw still adds the frame's origin, so the frame
    // should begin at 0, 0 for the bubble to lie fully inside.
    ui::ImageContext ic(frame.size, false);
    draw(ic.context(), shape, frame, tipText, fontSize);
    return ic.image();
}

// `name` is pasted into both function names and also selects the Shape value, so it must match an
// enumerator and the declared functions exactly.
#define DV_TOOLTIP_SHAPE(name)                                                                               \
    void ToolTipDrawing::drawPopup##name##WithMainFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,     \
                                                        std::string_view tipText, double fontSize)           \
    {                                                                                                        \
        draw(ctx, Shape::name, frame, tipText, fontSize);                                                    \
    }                                                                                                        \
    ui::Ref<ui::Image> ToolTipDrawing::imageOfPopup##name##WithMainFrame(                                    \
        const ui::Rect& frame, std::string_view tipText, double fontSize)                                    \
    {                                                                                                        \
        return image(Shape::name, frame, tipText, fontSize);                                                 \
    }

DV_TOOLTIP_SHAPE(Left)
DV_TOOLTIP_SHAPE(Right)
DV_TOOLTIP_SHAPE(Center)
DV_TOOLTIP_SHAPE(TopLeft)
DV_TOOLTIP_SHAPE(TopCenter)
DV_TOOLTIP_SHAPE(TopRight)

#undef DV_TOOLTIP_SHAPE
