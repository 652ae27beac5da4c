#pragma once
// MinMaxAABB: an axis-aligned box as minimum and maximum corner. The default-initialised box
// (Init) is empty: min +infinity, max -infinity, so the first Encapsulate sets both corners.

#include <limits>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"

class MinMaxAABB
{
public:
    Vector3f m_Min;
    Vector3f m_Max;

    MinMaxAABB() { Init(); }
    constexpr MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    void Init()
    {
        const float inf = std::numeric_limits<float>::infinity();
        m_Min = Vector3f(inf, inf, inf);
        m_Max = Vector3f(-inf, -inf, -inf);
    }

    const Vector3f& GetMin() const { return m_Min; }
    const Vector3f& GetMax() const { return m_Max; }
    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }
    Vector3f GetSize() const { return m_Max - m_Min; }

    void Encapsulate(const Vector3f& point)
    {
        m_Min = Min(m_Min, point);
        m_Max = Max(m_Max, point);
    }
    void Encapsulate(const MinMaxAABB& other)
    {
        m_Min = Min(m_Min, other.m_Min);
        m_Max = Max(m_Max, other.m_Max);
    }
    // False for the empty box of Init (or any box with min above max on an axis).
    bool IsValid() const { return m_Min.x <= m_Max.x && m_Min.y <= m_Max.y && m_Min.z <= m_Max.z; }

    bool operator==(const MinMaxAABB& o) const { return m_Min == o.m_Min && m_Max == o.m_Max; }
};
