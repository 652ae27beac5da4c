#pragma once
// Muscle space: a human bone's local rotation from its three muscle values (x the twist about the
// bone axis, y and z the two bends, each -1 .. +1 between the joint's limit angles) and back,
// through the joint axes of its skeleton node. A node without axes uses the plain form: muscles
// (x, y, z) are the rotation normalise(x, y, z, 1).
//
//     MusclesToRotation(skeleton, pose, float3(0, 0.5f, 0), node);   // pose.m_X[node].q set
//     float3 muscles = RotationToMuscles(skeleton, pose, node);       // (0, 0.5, 0) again
//
// Nothing is allocated; translations and scales of the pose are untouched.

#include <cstdint>

#include "Runtime/Animation/Torvik/Skeleton.h"

namespace torvik
{
// The angle (radians) muscle value m reaches between min (at -1) and max (at +1).
float MuscleAngle(float m, float min, float max);
// The muscle value of angle a.
float AngleMuscle(float a, float min, float max);
// The axes of a node, or null for a node without them.
const Axes* NodeAxes(const Skeleton* skeleton, int32_t node);

void MusclesToRotation(const Skeleton* skeleton, SkeletonPose* pose, const float3& muscles, int32_t node);
float3 RotationToMuscles(const Skeleton* skeleton, const SkeletonPose* pose, int32_t node);
// Turns rotation so that the node's bone axis points as it does under oldRotation.
void KeepBoneAxis(const Skeleton* skeleton, const float4& oldRotation, float4& rotation, int32_t node);
// The X axis of a rotation.
float3 QuatXAxis(const float4& q);
} // namespace torvik
