#include "ScriptAPI/Rect.h"

#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Rect Rect::MinMaxRect(float xmin, float ymin, float xmax, float ymax)
{
    return Rect(xmin, ymin, xmax - xmin, ymax - ymin);
}

void Rect::set_xMin(float value)
{
    const float xMax = get_xMax();
    m_XMin = value;
    m_Width = xMax - m_XMin;
}

void Rect::set_yMin(float value)
{
    const float yMax = get_yMax();
    m_YMin = value;
    m_Height = yMax - m_YMin;
}

bool Rect::Contains(Vector2 point) const
{
    return point.x >= get_xMin() && point.x < get_xMax() && point.y >= get_yMin() && point.y < get_yMax();
}

bool Rect::Contains(Vector3 point) const
{
    return point.x >= get_xMin() && point.x < get_xMax() && point.y >= get_yMin() && point.y < get_yMax();
}

Rect Rect::OrderMinMax(Rect rect)
{
    const float xMax = rect.m_XMin + rect.m_Width;
    if (rect.m_XMin > xMax)
    {
        rect.m_Width = rect.m_XMin - xMax;
        rect.m_XMin = xMax;
    }
    const float yMax = rect.m_YMin + rect.m_Height;
    if (rect.m_YMin > yMax)
    {
        rect.m_Height = rect.m_YMin - yMax;
        rect.m_YMin = yMax;
    }
    return rect;
}

bool Rect::Overlaps(Rect other) const
{
    return other.get_xMax() > get_xMin() && other.get_xMin() < get_xMax() && other.get_yMax() > get_yMin() &&
           other.get_yMin() < get_yMax();
}

bool Rect::Overlaps(Rect other, bool allowInverse) const
{
    Rect self = *this;
    if (allowInverse)
    {
        self = OrderMinMax(self);
        other = OrderMinMax(other);
    }
    return self.Overlaps(other);
}

bool operator==(Rect a, Rect b)
{
    return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
}
} // namespace QuellinEngine

using QuellinEngine::Rect;
SCRIPT_REFLECT(QuellinEngine::Rect, "QuellinEngine", SCRIPT_FIELD(m_XMin), SCRIPT_FIELD(m_YMin), SCRIPT_FIELD(m_Width),
               SCRIPT_FIELD(m_Height), SCRIPT_METHOD(MinMaxRect), SCRIPT_PROPERTY(x), SCRIPT_PROPERTY(y),
               SCRIPT_PROPERTY(width), SCRIPT_PROPERTY(height), SCRIPT_PROPERTY(xMin), SCRIPT_PROPERTY(yMin),
               SCRIPT_PROPERTY(xMax), SCRIPT_PROPERTY(yMax), SCRIPT_PROPERTY(position), SCRIPT_PROPERTY(size),
               SCRIPT_PROPERTY(center), SCRIPT_PROPERTY(min), SCRIPT_PROPERTY(max),
               SCRIPT_METHOD_SIG(Contains, bool(QuellinEngine::Vector2)),
               SCRIPT_METHOD_SIG(Contains, bool(QuellinEngine::Vector3)), SCRIPT_METHOD(OrderMinMax),
               SCRIPT_METHOD_SIG(Overlaps, bool(Rect)), SCRIPT_METHOD_SIG(Overlaps, bool(Rect, bool)),
               SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::Rect) == 16, "Rect keeps the engine's layout");
