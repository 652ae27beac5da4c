#pragma once
// What the bounds query of Intersection.h needs of a renderer: its cached transform
// information (local bounds and world matrix), the stale mark on it and the transform it is
// rendered with. The renderer component implements it.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"

class RendererBoundsSource
{
public:
    virtual ~RendererBoundsSource() = default;

    virtual bool IsTransformInfoDirty() const = 0;
    virtual void ClearTransformInfoDirty() = 0;
    // Recomputes the cached local bounds and world matrix.
    virtual void UpdateTransformInfo() = 0;
    virtual const AABB& GetCachedLocalAABB() const = 0;
    virtual const Matrix4x4f& GetCachedWorldMatrix() const = 0;
    // World-to-local matrix of its own transform, or of its static batch root.
    virtual Matrix4x4f GetRenderingTransformWorldToLocal() const = 0;
};
