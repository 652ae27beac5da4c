#include "Runtime/Core/Math/AABB.h"

#include "Runtime/Core/Math/MinMaxAABB.h"

void AABB::FromMinMaxAABB(const MinMaxAABB& box)
{
    m_Center = box.GetCenter();
    m_Extent = box.GetExtent();
}

void AABB::Encapsulate(const Vector3f& point)
{
    MinMaxAABB box(*this);
    box.Encapsulate(point);
    FromMinMaxAABB(box);
}

void AABB::GetCorners(Vector3f outCorners[8]) const
{
    for (int i = 0; i < 8; ++i)
    {
        outCorners[i] = Vector3f(m_Center.x + ((i & 1) ? m_Extent.x : -m_Extent.x),
                                 m_Center.y + ((i & 2) ? m_Extent.y : -m_Extent.y),
                                 m_Center.z + ((i & 4) ? m_Extent.z : -m_Extent.z));
    }
}

bool AABB::Contains(const Vector3f& point) const
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (point[axis] < m_Center[axis] - m_Extent[axis] || point[axis] > m_Center[axis] + m_Extent[axis])
            return false;
    }
    return true;
}
