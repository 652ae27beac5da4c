#pragma once
// Humanoid inverse kinematics on a retargeted human skeleton: body, neck, head and eyes turn
// toward the look-at target, then hands and feet reach their goal positions (limbs stretched a
// little near full reach, the knee or elbow turned toward its hint) and take their goal rotations,
// the hand's or foot's twist moved into the forearm or lower leg. Every step is a closed-form
// rotation; nothing is allocated.
//
//     SolveHumanIK(human, working, local, global, scratch);  // working: after RetargetToSkeleton
//
// Positions are in the space of the global pose. Weights above 1 act as 1, weights of 0 (or
// below) leave their part alone.

#include "Runtime/Animation/Torvik/AvatarConstant.h"
#include "Runtime/Animation/Torvik/HumanPoseTypes.h"

namespace torvik
{
void SolveHumanIK(const Human& human, HumanPose& pose, SkeletonPose& local, SkeletonPose& global,
                  SkeletonPose& scratch);
// The turn (vector part scaled by weight) that points the look of a joint at target: the eyes
// at eye, looking along rotate(frame, -direction).
float4 LookAtRotation(const float3& joint, const float3& eye, const float4& frame, const float3& direction,
                      const float3& target, float weight);
void StretchLimb(const Skeleton* skeleton, int32_t top, int32_t mid, int32_t end, const float3& target, float stretch,
                 SkeletonPose& local, SkeletonPose& global);
void SolveTwoBoneLimb(const Skeleton* skeleton, int32_t top, int32_t mid, int32_t end, const HumanGoal& goal,
                      float weight, SkeletonPose& local, SkeletonPose& global);
void SolveLimbHint(const Skeleton* skeleton, int32_t top, int32_t mid, int32_t end, const float3& hint, float weight,
                   SkeletonPose& local, SkeletonPose& global, float tolerance);
void SetGoalRotation(const Human& human, const float4& rotation, int32_t goal, SkeletonPose& local,
                     SkeletonPose& global, SkeletonPose& scratch);
void MoveEndTwistToMid(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int32_t midBone, int32_t endBone,
                       float toleranceDegrees);

// The look-at target moved so that the look turns at most (1 - clampWeight) x 180 degrees.
float3 ClampLookAtTarget(const float3& eye, const float4& frame, const float3& target, float clampWeight);
// (1 - w)^4 through the base-2 logarithm and power approximations.
float IKBlendPower(float w);
// Human bones of goal 0-3: top, mid and end of its limb.
void GoalLimb(int32_t goal, int32_t& top, int32_t& mid, int32_t& end);
} // namespace torvik
