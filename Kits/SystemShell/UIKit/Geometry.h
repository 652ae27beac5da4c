#pragma once
// Points, sizes, rectangles and 2-D affine transforms of the interface (points, not pixels).
//
//     plat::AffineTransform t = plat::AffineTransform::rotation(M_PI / 2);
//     plat::AffineTransform u = t.inverted().concat(plat::AffineTransform::rotation(M_PI));
//     float degrees = t.angleDegrees();   // 90
//
// concat follows the interface's convention: a.concat(b) applies a first, then b.

#include <cmath>

namespace plat
{
struct Size
{
    double width = 0;
    double height = 0;
    bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    bool operator!=(const Size& o) const { return !(*this == o); }
};

struct Rect
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    Size size() const { return {width, height}; }
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

struct AffineTransform
{
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform rotation(double radians)
    {
        const double s = std::sin(radians), co = std::cos(radians);
        return {co, s, -s, co, 0, 0};
    }
    // this, then other.
    AffineTransform concat(const AffineTransform& o) const
    {
        return {a * o.a + b * o.c, a * o.b + b * o.d,          c * o.a + d * o.c,
                c * o.b + d * o.d, tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
    }
    AffineTransform inverted() const
    {
        const double det = a * d - b * c;
        if (det == 0)
            return *this;
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    bool operator==(const AffineTransform& o) const
    {
        return a == o.a && b == o.b && c == o.c && d == o.d && tx == o.tx && ty == o.ty;
    }
};
} // namespace plat
