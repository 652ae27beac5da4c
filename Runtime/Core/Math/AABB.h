#pragma once
// AABB: an axis-aligned box as centre and extents (half sizes, never negative for a valid box);
// it spans m_Center - m_Extent to m_Center + m_Extent on each axis.

#include "Runtime/Core/Math/Vector3.h"

class MinMaxAABB;

class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    // Serialized as "AABB": "m_Center", "m_Extent".
    static const char* GetTypeString() { return "AABB"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }

    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}
    explicit AABB(const MinMaxAABB& box) { FromMinMaxAABB(box); }

    Vector3f& GetCenter() { return m_Center; }
    Vector3f& GetExtent() { return m_Extent; }
    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    void SetCenterAndExtent(const Vector3f& center, const Vector3f& extent)
    {
        m_Center = center;
        m_Extent = extent;
    }

    void FromMinMaxAABB(const MinMaxAABB& box);
    // Grows the box to hold the point.
    void Encapsulate(const Vector3f& point);
    // Corner i takes +extent on x, y, z when bit 0, 1, 2 of i is set: 0 (-,-,-), 1 (+,-,-) ... 7 (+,+,+).
    void GetCorners(Vector3f outCorners[8]) const;
    // The closed box: points on its faces are inside.
    bool Contains(const Vector3f& point) const;

    bool operator==(const AABB& o) const { return m_Center == o.m_Center && m_Extent == o.m_Extent; }
    bool operator!=(const AABB& o) const { return !(*this == o); }

    static constexpr AABB zero() { return AABB(Vector3f::zero(), Vector3f::zero()); }
};
