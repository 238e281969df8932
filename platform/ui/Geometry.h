#pragma once
// Points, sizes, rectangles, edge insets and affine transforms of the interface layer. Units are points,
// y grows downward. Rectangles with negative sizes are standardised by the operations that read edges.
#include <cmath>

namespace ui {

struct Point
{
    double x = 0;
    double y = 0;

    // Spelled out so that Point(x, y) also compiles where parenthesised aggregate initialisation does not.
    constexpr Point() = default;
    constexpr Point(double x_, double y_) : x(x_), y(y_) {}

    bool operator==(const Point&) const = default;
};

struct Size
{
    double width = 0;
    double height = 0;

    constexpr Size() = default;
    constexpr Size(double width_, double height_) : width(width_), height(height_) {}

    bool operator==(const Size&) const = default;
};

struct EdgeInsets
{
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    bool operator==(const EdgeInsets&) const = default;
};

struct Rect
{
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}

    bool operator==(const Rect&) const = default;

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }

    // Edges of the standardised rectangle.
    double minX() const { return std::fmin(origin.x, origin.x + size.width); }
    double maxX() const { return std::fmax(origin.x, origin.x + size.width); }
    double minY() const { return std::fmin(origin.y, origin.y + size.height); }
    double maxY() const { return std::fmax(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width * 0.5; }
    double midY() const { return origin.y + size.height * 0.5; }
    Point center() const { return {midX(), midY()}; }

    // True when the standardised width or height is zero.
    bool isEmpty() const { return size.width == 0 || size.height == 0; }
    Rect standardized() const { return {minX(), minY(), maxX() - minX(), maxY() - minY()}; }
    // Each edge moved inwards by dx or dy (negative values grow the rectangle).
    Rect insetBy(double dx, double dy) const;
    Rect inset(const EdgeInsets& in) const;
    Rect offsetBy(double dx, double dy) const
    {
        return {origin.x + dx, origin.y + dy, size.width, size.height};
    }
    // The smallest rectangle holding both; an empty operand does not count.
    Rect unionWith(const Rect& other) const;
    // The common part; an empty Rect at the origin when they do not overlap.
    Rect intersection(const Rect& other) const;
    bool intersects(const Rect& other) const;
    // Half-open: the minimum edges are inside, the maximum edges are not.
    bool contains(Point p) const;
    bool contains(const Rect& other) const;
    // Edges rounded outwards to whole points.
    Rect integral() const;
};

// A 2-D affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform
{
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    bool operator==(const AffineTransform&) const = default;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Angle in radians; positive turns from +x toward +y (clockwise on a y-down screen).
    static AffineTransform rotation(double angle);

    bool isIdentity() const { return *this == AffineTransform{}; }
    // This transform followed by `then`.
    AffineTransform concat(const AffineTransform& then) const;
    // Applied before this transform, as the drawing context composes them.
    AffineTransform translated(double x, double y) const { return translation(x, y).concat(*this); }
    AffineTransform scaled(double sx, double sy) const { return scaling(sx, sy).concat(*this); }
    AffineTransform rotated(double angle) const { return rotation(angle).concat(*this); }
    // The inverse; a singular transform is returned unchanged.
    AffineTransform inverted() const;
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Size apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // The bounding box of the transformed rectangle.
    Rect apply(const Rect& r) const;
};

} // namespace ui
