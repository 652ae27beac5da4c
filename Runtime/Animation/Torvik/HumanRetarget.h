#pragma once
// Humanoid retargeting: a muscle-space pose onto a human skeleton of its own proportions, and the
// pass that shares each limb's twist between its segments. For a humanoid the evaluation runs
// RetargetToSkeleton, the inverse kinematics (HumanIK.h), then DistributeLimbTwists.
//
//     RetargetToSkeleton(human, pose, nullptr, avatarX, working, local, global);
//     // local: the human skeleton's local pose; working: root and goals in the avatar's space
//
// The local, global and scratch poses are poses of human.m_Skeleton owned by the caller; nothing
// is allocated. A reference bone without axes counts as identity pre- and post-rotation with
// length 0.

#include "Runtime/Animation/Torvik/AvatarConstant.h"
#include "Runtime/Animation/Torvik/HumanPoseTypes.h"

namespace torvik
{
// The muscle feeding component c (0 twist, 1 and 2 the bends) of a human bone, -1 for none.
int32_t HumanBoneMuscle(int32_t bone, int32_t component);
// The bone of translation offset i and the bone in whose frame it is expressed.
int32_t TranslationDoFReferenceBone(int32_t index);

void RetargetToSkeleton(const Human& human, const HumanPose& pose, const HumanPose* secondPose, const xform& x,
                        HumanPose& working, SkeletonPose& local, SkeletonPose& global);
xform ComputeBodyCentre(const Human& human, const SkeletonPose& global);
void ApplyTranslationDoF(const Human& human, const HumanPose& working, SkeletonPose& local, SkeletonPose& global);
void DistributeLimbTwists(const Human& human, SkeletonPose& local, SkeletonPose& scratch);
void DistributeTwist(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int32_t parentBone,
                     int32_t childBone, float weight);

// The post-rotation of a node's axes, the identity without axes.
float4 NodePostQ(const Skeleton* skeleton, int32_t node);
} // namespace torvik
