#pragma once
// A vector path in points: contours of lines and cubic curves, independent of any drawing context, so a
// shape can be built once and filled, stroked or clipped to many times.
#include "platform/ui/Geometry.h"

#include <vector>

namespace ui {

// Which corners of a rounded rectangle are rounded.
enum RectCorner : unsigned {
    kCornerTopLeft = 1,
    kCornerTopRight = 2,
    kCornerBottomLeft = 4,
    kCornerBottomRight = 8,
    kAllCorners = 15,
};

enum class FillRule { NonZero, EvenOdd };

class Path
{
public:
    enum class Op { Move, Line, Curve, Close };
    struct Element
    {
        Op op;
        Point p[3]; // Move/Line: p[0]; Curve: control 1, control 2, end
    };

    // Distance of a quarter-circle's Bézier control points from the ends, as a fraction of the radius.
    static constexpr double kKappa = 0.5522847498;

    static Path rect(const Rect& r);
    static Path roundedRect(const Rect& r, double radius, unsigned corners = kAllCorners);
    static Path oval(const Rect& r);
    // The ring between two concentric circles, built as two contours of opposite direction.
    static Path ring(Point center, double innerRadius, double outerRadius);

    void moveTo(Point p);
    void lineTo(Point p);
    void curveTo(Point c1, Point c2, Point end);
    void close();

    // Clockwise contours (on a y-down screen) starting at the top-left corner.
    void addRect(const Rect& r);
    // The radius is clamped to half the shorter side.
    void addRoundedRect(const Rect& r, double radius, unsigned corners = kAllCorners);
    void addOval(const Rect& r);
    // A circular arc from angle `start` to `end` (radians, +x toward +y); joined to the current point
    // by a line, or starting a contour when there is none.
    void addArc(Point center, double radius, double start, double end, bool clockwise);
    void append(const Path& other);

    // The same contours run in the opposite direction.
    Path reversed() const;
    Path transformed(const AffineTransform& t) const;

    // The box of every point and control point; an empty Rect for an empty path.
    Rect bounds() const;
    bool isEmpty() const { return m_elements.empty(); }
    const std::vector<Element>& elements() const { return m_elements; }

    FillRule fillRule = FillRule::NonZero;

private:
    std::vector<Element> m_elements;
    Point m_current;
    Point m_start;
    bool m_hasCurrent = false;
};

} // namespace ui
