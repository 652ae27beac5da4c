#include "Runtime/ParticleSystem/ParticleSystemSpace.h"

#include "Runtime/Core/Math/Matrix4x4.h"

void CalculateInverseLerpOffsetScale(const Vector2f& range, float& scale, float& offset)
{
    scale = 1.0f / (range.y - range.x);
    offset = -range.x * scale;
}

bool SelectModuleSpaceTransforms(Matrix3x3f& out, Matrix3x3f& back, bool worldSimulation, bool worldModule,
                                 const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal)
{
    if (worldSimulation && !worldModule)
    {
        out = Matrix3x3f(localToWorld);
        back = Matrix3x3f(worldToLocal);
        return true;
    }
    if (!worldSimulation && worldModule)
    {
        out = Matrix3x3f(worldToLocal);
        back = Matrix3x3f(localToWorld);
        return true;
    }
    out.SetIdentity();
    back.SetIdentity();
    return false;
}

bool SelectModuleSpaceTransform(Matrix3x3f& out, bool worldSimulation, bool worldModule, const Matrix4x4f& localToWorld,
                                const Matrix4x4f& worldToLocal)
{
    Matrix3x3f back;
    return SelectModuleSpaceTransforms(out, back, worldSimulation, worldModule, localToWorld, worldToLocal);
}
