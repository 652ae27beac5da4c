#pragma once
// Helpers the particle modules share for speed ranges and for vectors given in the other space
// than the simulation's.
//
//     float scale, offset;
//     CalculateInverseLerpOffsetScale(Vector2f(2, 10), scale, offset);   // speed 2 → 0, 10 → 1
//     Matrix3x3f toSimulation;
//     if (SelectModuleSpaceTransform(toSimulation, worldSimulation, worldModule, localToWorld, worldToLocal))
//         force = toSimulation.MultiplyVector3(force);

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Vector2.h"

class Matrix4x4f;

// scale = 1 / (b - a) and offset = -a / (b - a), which map [a, b] onto [0, 1]; an empty range
// gives an infinite scale.
void CalculateInverseLerpOffsetScale(const Vector2f& range, float& scale, float& offset);

// World simulation with local module vectors: the 3x3 of localToWorld; local simulation with world
// module vectors: the 3x3 of worldToLocal; true in both cases. Otherwise identity and false.
bool SelectModuleSpaceTransform(Matrix3x3f& out, bool worldSimulation, bool worldModule, const Matrix4x4f& localToWorld,
                                const Matrix4x4f& worldToLocal);
// The same conversion in out, the opposite one in back (identity for both when none is needed).
bool SelectModuleSpaceTransforms(Matrix3x3f& out, Matrix3x3f& back, bool worldSimulation, bool worldModule,
                                 const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal);
