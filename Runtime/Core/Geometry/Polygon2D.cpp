#include "Runtime/Core/Geometry/Polygon2D.h"

#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"

Polygon2D::Polygon2D() : m_Paths(kMemDynamicArray)
{
    m_Paths.emplace_back(kMemDynamicArray);
    Path& square = m_Paths[0];
    square.reserve(4);
    square.push_back(Vector2f(-1.0f, -1.0f));
    square.push_back(Vector2f(-1.0f, 1.0f));
    square.push_back(Vector2f(1.0f, 1.0f));
    square.push_back(Vector2f(1.0f, -1.0f));
}

Polygon2D::~Polygon2D()
{
    Clear();
}

void Polygon2D::Clear()
{
    while (!m_Paths.empty())
        m_Paths.pop_back();
}

int Polygon2D::GetTotalPointCount() const
{
    size_t total = 0;
    for (const Path& path : m_Paths)
        total += path.size();
    return static_cast<int>(total);
}

void Polygon2D::SetPathCount(int count)
{
    if (count < 0)
    {
        LogErrorMessage("Failed setting path count. The count must not be negative.");
        return;
    }
    while (static_cast<int>(m_Paths.size()) > count)
        m_Paths.pop_back();
    m_Paths.reserve(count);
    while (static_cast<int>(m_Paths.size()) < count)
        m_Paths.emplace_back(kMemDynamicArray);
}

void Polygon2D::SetPath(int index, const Path& points)
{
    if (index < 0)
    {
        LogErrorMessage("Failed setting path. Index is out of bounds.");
        return;
    }
    if (index == 0 && m_Paths.empty())
        SetPathCount(1);
    if (index >= static_cast<int>(m_Paths.size()))
    {
        LogErrorMessage("Failed setting path. Index is out of bounds.");
        return;
    }
    Path& path = m_Paths[index];
    if (&path != &points)
        path.assign(points.begin(), points.end());
}

void Polygon2D::SetRegularPolygon(int pointCount, const Vector2f& scale, const Vector2f& centre)
{
    if (pointCount < 0)
    {
        LogErrorMessage("Failed setting a regular polygon. The point count must not be negative.");
        return;
    }
    Clear();
    SetPathCount(1);
    Path& path = m_Paths[0];
    path.resize_initialized(pointCount, Vector2f(0.0f, 0.0f));
    if (pointCount == 0)
        return;
    const float step = 6.2831855f / static_cast<float>(pointCount);
    float angle = 0.0f;
    for (int k = 0; k < pointCount; ++k)
    {
        path[k] = Vector2f(centre.x + scale.x * std::sin(angle), centre.y + scale.y * std::cos(angle));
        angle += step;
    }
}

bool Polygon2D::GenerateFromSprite(SpriteOutlineSource& sprite, const Vector2f& offset, int alphaTolerance,
                                   bool holeDetection, float detail)
{
    Clear();
    const bool result = sprite.GenerateOutline(alphaTolerance, holeDetection, m_Paths, 0, detail);
    if (offset.x != 0.0f || offset.y != 0.0f)
    {
        for (Path& path : m_Paths)
            for (Vector2f& point : path)
                point += offset;
    }
    return result;
}

void Polygon2D::ReplaceNonFinitePoints()
{
    for (Path& path : m_Paths)
    {
        for (Vector2f& point : path)
        {
            if (!std::isfinite(point.x) || !std::isfinite(point.y))
                point = Vector2f(0.0f, 0.0f);
        }
    }
}
