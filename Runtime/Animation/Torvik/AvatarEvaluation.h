#pragma once
// The avatar steps of one Animator frame, between the playables' output and the transforms:
//
//     EvaluateBodyMotion(...);        // prepare: feet pivot and the moved root
//     AccumulateRootMotion(...);      // the root follows the motion
//     RetargetAvatarHumanPose(...);   // evaluate: human skeleton from the muscle pose, foot goals
//     EvaluateAvatarIK(...);          // hints, IK, the remembered foot goals
//     WriteAvatarSkeletonPose(...);   // the avatar skeleton from the human skeleton
//     ClearFlagUnlessZero(memory, dt);
//
// and the clip steps of a clip playable (a clip's sampled curves into a value array, its start,
// stop and reference values) with the copies between value arrays and skeleton poses. Every
// avatar step does nothing for an avatar without a human skeleton.

#include <cstdint>

#include "Runtime/Animation/Torvik/AvatarRecords.h"

namespace torvik
{
struct ClipMuscleConstant;
struct ClipOutput;
struct MotionOutput;
struct ValueArray;
struct ValueArrayMask;

// Per value of an evaluation's value constant, group by group, the clip curve feeding it (-1: the
// clip does not animate it), with the Euler order (0-5) of each rotation value and the clip's
// object-reference table (32-bit words, read with the caller's byte stride).
struct ClipBindings
{
    const int16_t* m_PositionIndex = nullptr;
    const int16_t* m_QuaternionIndex = nullptr;
    const int16_t* m_EulerIndex = nullptr;
    const uint8_t* m_EulerOrder = nullptr;
    const int16_t* m_ScaleIndex = nullptr;
    const int16_t* m_FloatIndex = nullptr;
    const int16_t* m_IntIndex = nullptr;
    const uint8_t* m_ObjectReferences = nullptr;
};

// The rotation of Euler angles in degrees in one of the six orders (0: z y x, x turned first).
float4 EulerToQuaternion(const float3& degrees, int32_t order);

void ValueArrayFromClip(const ValueArray* defaults, const ClipMuscleConstant* constant, const ClipOutput* clip,
                        const ClipBindings& bindings, uint32_t referenceStride, ValueArray* values,
                        ValueArrayMask* mask, bool unboundFlag);
void ClipDeltasToValueArrays(const ClipMuscleConstant* constant, const ClipBindings& bindings,
                             const ValueArrayMask* mask, ValueArray* start, ValueArray* stop, ValueArray* reference);

void EvaluateBodyMotion(const AvatarConstant* constant, const AvatarInput* input, AvatarMemory* memory,
                        AvatarWorkspace* workspace, AvatarOutput* output);
void RetargetAvatarHumanPose(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output,
                             AvatarMemory* memory, AvatarWorkspace* workspace, bool singleLayer);
void PlaceFootGoal(bool left, const AvatarConstant* constant, const AvatarInput* input, AvatarMemory* memory,
                   AvatarWorkspace* workspace, AvatarOutput* output);
void EvaluateAvatarIK(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output,
                      AvatarMemory* memory, AvatarWorkspace* workspace, bool computeHints);
float3 ComputeGoalHint(const Human& human, const SkeletonPose& global, int32_t goal);
void WriteAvatarSkeletonPose(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output,
                             AvatarMemory* memory, AvatarWorkspace* workspace);

// indices: three value slots (position, quaternion, scale; -1 unbound) per binding.
void SkeletonPoseToValueArray(uint32_t bindingCount, const SkeletonPose* pose, const int32_t* indices,
                              ValueArray* values);
// The chain from node up to (not including) stop, nearest the stop first; map: binding per node.
void SkeletonPoseChainToValueArray(const Skeleton* skeleton, const SkeletonPose* pose, const int32_t* indices,
                                   const int32_t* map, ValueArray* values, int32_t node, int32_t stop);
void ValueArrayToSkeletonPoseChain(const Skeleton* skeleton, const SkeletonPose* defaultPose, const ValueArray* values,
                                   const int32_t* indices, const int32_t* map, SkeletonPose* pose, int32_t node,
                                   int32_t stop);
void ClearFlagUnlessZero(AvatarMemory* memory, float deltaTime);

// Moves x by the motion's delta (scaled by a humanoid's scale and by x's own scale).
void AccumulateRootMotion(const AvatarConstant* constant, const MotionOutput* motion, xform& x);
} // namespace torvik
