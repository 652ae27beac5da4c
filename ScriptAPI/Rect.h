#pragma once
// QuellinEngine.Rect: x, y (minimum corner), width, height as float32, laid out as the engine's
// Rectf. Width and height may be negative; only OrderMinMax and Overlaps(…, true) normalise, and a
// rect with a negative side contains no point. `==` is exact.
//
//     Rect r(0, 0, 10, 10);
//     r.Contains(Vector2(9.99f, 0));   // true; (10, 0) is outside (max edges are open)
//     r.set_xMin(2);                   // keeps xMax: (2, 0, 8, 10)
#include <cstdint>

#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct Rect
{
    SCRIPT_STRUCT(Rect);
    float m_XMin, m_YMin, m_Width, m_Height;

    Rect() = default;
    Rect(float x, float y, float width, float height) : m_XMin(x), m_YMin(y), m_Width(width), m_Height(height) {}
    Rect(Vector2 position, Vector2 size) : m_XMin(position.x), m_YMin(position.y), m_Width(size.x), m_Height(size.y) {}
    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax);

    float get_x() const { return m_XMin; }
    void set_x(float value) { m_XMin = value; }
    float get_y() const { return m_YMin; }
    void set_y(float value) { m_YMin = value; }
    float get_width() const { return m_Width; }
    void set_width(float value) { m_Width = value; }
    float get_height() const { return m_Height; }
    void set_height(float value) { m_Height = value; }
    float get_xMin() const { return m_XMin; }
    void set_xMin(float value);
    float get_yMin() const { return m_YMin; }
    void set_yMin(float value);
    float get_xMax() const { return m_Width + m_XMin; }
    void set_xMax(float value) { m_Width = value - m_XMin; }
    float get_yMax() const { return m_Height + m_YMin; }
    void set_yMax(float value) { m_Height = value - m_YMin; }
    Vector2 get_position() const { return Vector2(m_XMin, m_YMin); }
    Vector2 get_size() const { return Vector2(m_Width, m_Height); }
    Vector2 get_center() const { return Vector2(m_XMin + m_Width * 0.5f, m_YMin + m_Height * 0.5f); }
    Vector2 get_min() const { return Vector2(get_xMin(), get_yMin()); }
    Vector2 get_max() const { return Vector2(get_xMax(), get_yMax()); }

    // Min edges closed, max edges open.
    bool Contains(Vector2 point) const;
    bool Contains(Vector3 point) const;
    static Rect OrderMinMax(Rect rect);
    // Strict on every edge: touching rects do not overlap.
    bool Overlaps(Rect other) const;
    bool Overlaps(Rect other, bool allowInverse) const;

    friend bool operator==(Rect a, Rect b);
    friend bool operator!=(Rect a, Rect b) { return !(a == b); }
};
} // namespace QuellinEngine
