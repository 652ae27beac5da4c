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
