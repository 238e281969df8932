/*
 * Builds a path as a flat list of move, line, curve and close elements, and derives reversed,
 * transformed and measured results from that list. The shape builders go through moveTo, lineTo,
 * curveTo and close, which also keep the current point and the contour's start up to date. Drawing
 * without a current point first adds a Move, so a path built this way begins with one, and
 * reversed depends on that to split it into contours.
 */
#include "platform/ui/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

Path Path::rect(const Rect& r)
{
    Path p;
    p.addRect(r);
    return p;
}

Path Path::roundedRect(const Rect& r, double radius, unsigned corners)
{
    Path p;
    p.addRoundedRect(r, radius, corners);
    return p;
}

Path Path::oval(const Rect& r)
{
    Path p;
    p.addOval(r);
    return p;
}

Path Path::ring(Point center, double innerRadius, double outerRadius)
{
    // The inner circle runs the other way so that the default NonZero rule leaves a hole: inside
    // it the windings add up to 1 - 1 = 0, while between the circles only the outer one counts.
    Path p = oval({center.x - outerRadius, center.y - outerRadius, 2 * outerRadius, 2 * outerRadius});
    p.append(
        oval({center.x - innerRadius, center.y - innerRadius, 2 * innerRadius, 2 * innerRadius}).reversed());
    return p;
}

void Path::moveTo(Point p)
{
    m_elements.push_back({Op::Move, {p, {}, {}}});
    m_current = m_start = p;
    m_hasCurrent = true;
}

void Path::lineTo(Point p)
{
    if (!m_hasCurrent) return moveTo(p);
    m_elements.push_back({Op::Line, {p, {}, {}}});
    m_current = p;
}

void Path::curveTo(Point c1, Point c2, Point end)
{
    // With no current point the curve starts at its own first control point.
    if (!m_hasCurrent) moveTo(c1);
    m_elements.push_back({Op::Curve, {c1, c2, end}});
    m_current = end;
}

void Path::close()
{
    if (!m_hasCurrent) return;
    m_elements.push_back({Op::Close, {}});
    m_current = m_start;
}

void Path::addRect(const Rect& r)
{
    const Rect s = r.standardized();
    moveTo(s.origin);
    lineTo({s.maxX(), s.minY()});
    lineTo({s.maxX(), s.maxY()});
    lineTo({s.minX(), s.maxY()});
    close();
}

void Path::addRoundedRect(const Rect& r, double radius, unsigned corners)
{
    const Rect s = r.standardized();
    // A 100 by 40 rectangle asked for radius 30 gets 20, so two rounded corners on the short side
    // meet without overlapping.
    const double rad = std::clamp(radius, 0.0, std::min(s.width(), s.height()) * 0.5);
    if (rad <= 0 || corners == 0) return addRect(s);
    // Distance from the sharp corner to each control point, where kKappa measures from the arc's
    // ends. Radius 10 gives about 4.48.
    const double k = rad * (1 - kKappa);
    const double x0 = s.minX(), x1 = s.maxX(), y0 = s.minY(), y1 = s.maxY();
    // A square corner gets radius 0: the lines on both sides then run right up to it and its curve
    // is skipped.
    const double tl = (corners & kCornerTopLeft) ? rad : 0;
    const double tr = (corners & kCornerTopRight) ? rad : 0;
    const double br = (corners & kCornerBottomRight) ? rad : 0;
    const double bl = (corners & kCornerBottomLeft) ? rad : 0;
    moveTo({x0 + tl, y0});
    lineTo({x1 - tr, y0});
    if (tr > 0) curveTo({x1 - k, y0}, {x1, y0 + k}, {x1, y0 + tr});
    lineTo({x1, y1 - br});
    if (br > 0) curveTo({x1, y1 - k}, {x1 - k, y1}, {x1 - br, y1});
    lineTo({x0 + bl, y1});
    if (bl > 0) curveTo({x0 + k, y1}, {x0, y1 - k}, {x0, y1 - bl});
    lineTo({x0, y0 + tl});
    if (tl > 0) curveTo({x0, y0 + k}, {x0 + k, y0}, {x0 + tl, y0});
    close();
}

void Path::addOval(const Rect& r)
{
    const Rect s = r.standardized();
    const double rx = s.width() * 0.5, ry = s.height() * 0.5;
    const double cx = s.midX(), cy = s.midY();
    const double kx = rx * kKappa, ky = ry * kKappa;
    // Four quarter curves from the rightmost point, going by way of the bottom, which is clockwise
    // on a y-down screen like the rectangles.
    moveTo({cx + rx, cy});
    curveTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
    curveTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
    curveTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
    curveTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
    close();
}

void Path::addArc(Point c, double radius, double start, double end, bool clockwise)
{
    // Clockwise on a y-down screen means increasing angles.
    double sweep = end - start;
    const double turn = 2 * std::numbers::pi;
    // Brings the sweep to the sign of the chosen direction and to one full turn at most. Clockwise
    // from 0 to -π/2 becomes -π/2 + 2π = 3π/2, the long way round.
    if (clockwise) {
        while (sweep < 0) sweep += turn;
        sweep = std::min(sweep, turn);
    } else {
        while (sweep > 0) sweep -= turn;
        sweep = std::max(sweep, -turn);
    }
    const Point first{c.x + radius * std::cos(start), c.y + radius * std::sin(start)};
    if (m_hasCurrent)
        lineTo(first);
    else
        moveTo(first);
    // One curve covers at most a quarter turn. The small subtraction stops rounding noise just
    // above a whole number from adding a segment, and the minimum of 1 keeps the division below
    // valid for an empty sweep.
    const int segments =
        std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const double step = sweep / segments;
    // Control point distance for a unit circle; a quarter turn gives 4/3 · tan(π/8) ≈ 0.5523, the
    // same as kKappa. It is negative for a negative step, which points the controls along the
    // direction of travel.
    const double h = 4.0 / 3.0 * std::tan(step / 4);
    double a = start;
    for (int i = 0; i < segments; ++i) {
        const double b = a + step;
        const Point p0{c.x + radius * std::cos(a), c.y + radius * std::sin(a)};
        const Point p1{c.x + radius * std::cos(b), c.y + radius * std::sin(b)};
        curveTo({p0.x - h * radius * std::sin(a), p0.y + h * radius * std::cos(a)},
                {p1.x + h * radius * std::sin(b), p1.y - h * radius * std::cos(b)}, p1);
        a = b;
    }
}

void Path::append(const Path& other)
{
    // The fill rule of this path stays; the other path's rule is not taken over.
    m_elements.insert(m_elements.end(), other.m_elements.begin(), other.m_elements.end());
    m_current = other.m_current;
    m_start = other.m_start;
    m_hasCurrent = m_hasCurrent || other.m_hasCurrent;
}

Path Path::reversed() const
{
    Path out;
    out.fillRule = fillRule;
    std::size_t i = 0;
    while (i < m_elements.size()) {
        // One contour: a Move, its segments, and an optional Close.
        std::size_t end = i + 1;
        while (end < m_elements.size() && m_elements[end].op != Op::Move) ++end;
        const bool closed = m_elements[end - 1].op == Op::Close;
        const std::size_t last = closed ? end - 1 : end;
        // Points where each segment ends, starting with the contour's start.
        std::vector<Point> ends{m_elements[i].p[0]};
        for (std::size_t j = i + 1; j < last; ++j)
            ends.push_back(m_elements[j].op == Op::Curve ? m_elements[j].p[2] : m_elements[j].p[0]);
        out.moveTo(ends.back());
        for (std::size_t j = last - 1; j > i; --j) {
            const Element& e = m_elements[j];
            // The point where element j began is where its reversed copy ends. Move A, Line B,
            // Line C, Close gives ends A, B, C and comes out as Move C, Line B, Line A, Close.
            // Curves also swap their two control points.
            const Point to = ends[j - i - 1];
            if (e.op == Op::Curve)
                out.curveTo(e.p[1], e.p[0], to);
            else
                out.lineTo(to);
        }
        if (closed) out.close();
        i = end;
    }
    return out;
}

Path Path::transformed(const AffineTransform& t) const
{
    Path out = *this;
    for (Element& e : out.m_elements)
        for (Point& p : e.p) p = t.apply(p);
    // The pen state moves along with the elements, so drawing can go on from the transformed
    // position.
    out.m_current = t.apply(m_current);
    out.m_start = t.apply(m_start);
    return out;
}

Rect Path::bounds() const
{
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const Element& e : m_elements) {
        // Counts only the slots the operation uses, since the unused ones would stretch the box.
        const int n = e.op == Op::Curve ? 3 : (e.op == Op::Close ? 0 : 1);
        for (int k = 0; k < n; ++k) {
            const Point& p = e.p[k];
            // The first point seeds the box, so it does not reach back to the origin: points (50,
            // 50) and (60, 70) give a 10 by 20 box at (50, 50).
            if (!any) {
                x0 = x1 = p.x;
                y0 = y1 = p.y;
                any = true;
            }
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
    }
    return any ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

} // namespace ui
