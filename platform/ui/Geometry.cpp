/*
 * Computes rectangles and affine maps as new values, leaving the operands untouched. The rectangle
 * operations read edges through minX() to maxY() or standardise first, so a negative width or
 * height gives the same answer as its positive twin. In a chain of transforms the receiver acts
 * first and the argument second.
 */
#include "platform/ui/Geometry.h"

#include <algorithm>

namespace ui {

Rect Rect::insetBy(double dx, double dy) const
{
    // An inset larger than half the size is not clamped: width 10 with dx 6 gives width -2.
    const Rect s = standardized();
    return {s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx, s.size.height - 2 * dy};
}

Rect Rect::inset(const EdgeInsets& in) const
{
    const Rect s = standardized();
    return {s.origin.x + in.left, s.origin.y + in.top, s.size.width - in.left - in.right,
            s.size.height - in.top - in.bottom};
}

Rect Rect::unionWith(const Rect& other) const
{
    // Skipping empty operands stops a default Rect from dragging the union to the origin.
    if (other.isEmpty()) return standardized();
    if (isEmpty()) return other.standardized();
    const double x0 = std::min(minX(), other.minX());
    const double y0 = std::min(minY(), other.minY());
    return {x0, y0, std::max(maxX(), other.maxX()) - x0, std::max(maxY(), other.maxY()) - y0};
}

Rect Rect::intersection(const Rect& other) const
{
    const double x0 = std::max(minX(), other.minX());
    const double y0 = std::max(minY(), other.minY());
    const double x1 = std::min(maxX(), other.maxX());
    const double y1 = std::min(maxY(), other.maxY());
    // Rectangles that merely share an edge do not overlap: 0 to 10 and 10 to 20 give x1 equal to
    // x0.
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Rect::intersects(const Rect& other) const
{
    return !intersection(other).isEmpty();
}

bool Rect::contains(Point p) const
{
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& other) const
{
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
           other.maxY() <= maxY();
}

Rect Rect::integral() const
{
    const double x0 = std::floor(minX());
    const double y0 = std::floor(minY());
    return {x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0};
}

AffineTransform AffineTransform::rotation(double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::concat(const AffineTransform& t) const
{
    return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
            c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::inverted() const
{
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) return *this;
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The translation is carried through the inverted linear part and negated, so that applying
    // both maps in turn returns the starting point.
    return {ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

Rect AffineTransform::apply(const Rect& r) const
{
    const Rect s = r.standardized();
    // All four corners are needed because a turn can make any of them the extreme: width 10,
    // height 20 at the origin, turned by a quarter, spans x -20 to 0 and y 0 to 10.
    const Point p[4] = {apply(s.origin), apply(Point{s.maxX(), s.minY()}), apply(Point{s.minX(), s.maxY()}),
                        apply(Point{s.maxX(), s.maxY()})};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Point& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace ui
