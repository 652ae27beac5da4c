#pragma once
// The per-Animator records of an avatar's evaluation: the frame's input, the memory carried from
// frame to frame, the workspace poses of the human skeleton, and the outputs of the playables
// and of the avatar. Each is a plain record made through the caller's allocator; a create
// function's destroy function frees the parts first and the record last (null accepted).
//
//     AvatarOutput* output = CreateAvatarOutput(constant, false, alloc);
//     InitializeEvaluationOutput(output, true, valueConstant, alloc);
//     ...
//     ReleaseEvaluationOutput(output, alloc);
//     DestroyAvatarOutput(output, alloc);

#include <cstdint>

#include "Runtime/Animation/Torvik/AvatarConstant.h"
#include "Runtime/Animation/Torvik/HumanPoseTypes.h"

namespace torvik
{
struct MotionOutput;
struct ValueArray;
struct ValueArrayConstant;
struct ValueArrayMask;

struct AvatarInput
{
    float m_DeltaTime = 0;
    int32_t m_TargetIndex = -1; // -1: no matching target
    float m_TargetTime = 1;
    float m_FeetPivotFactor = 1;
    uint8_t m_StabilizeFeet = 0;
    uint8_t m_SkipSecondHumanPose = 0;
    uint8_t m_LinearVelocityBlending = 0;
    uint8_t m_FootIK = 0; // written by each evaluation
};

struct alignas(16) AvatarMemory
{
    xform m_AvatarX;   // the avatar root in world space
    xform m_LeftFootX; // the foot goals of the previous frame
    xform m_RightFootX;
    float3 m_Pivot;
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true; // only frames of delta time 0 so far
    bool m_SkeletonPoseOutputReady = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_AvatarX);
        TRANSFER(m_LeftFootX);
        TRANSFER(m_RightFootX);
        TRANSFER(m_Pivot);
        TRANSFER(m_PivotWeight);
        TRANSFER(m_FirstEval);
        TRANSFER(m_SkeletonPoseOutputReady);
    }
    TORVIK_BLOB_RECORD("AvatarMemory")
};

struct alignas(16) AvatarWorkspace
{
    SkeletonPose* m_BodySkeletonPoseLocal = nullptr;
    SkeletonPose* m_BodySkeletonPoseGlobal = nullptr;
    SkeletonPose* m_BodySkeletonPoseScratch = nullptr;
    xform m_AvatarX; // the root moved by this frame's motion
    uint8_t m_ComputeHints = 0;
    uint8_t m_HumanPosePending = 0;
    uint8_t m_WritePending = 0;
};

// The output of one evaluation: values and their mask, the motion, and the human poses.
struct AnimationOutput
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValueMask = nullptr;
    MotionOutput* m_Motion = nullptr;
    HumanPose* m_HumanPoseA = nullptr;
    HumanPose* m_HumanPoseB = nullptr;
};

// The avatar's own output: the same head, then the skeleton poses, then the human poses (B is
// the main pose, A the second).
struct AvatarOutput
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValueMask = nullptr;
    MotionOutput* m_Motion = nullptr;
    SkeletonPose* m_SkeletonPose = nullptr;
    SkeletonMatrixPose* m_MatrixPose = nullptr;
    HumanPose* m_HumanPoseA = nullptr;
    HumanPose* m_HumanPoseB = nullptr;
    uint8_t m_Flag = 0;
};

AvatarInput* CreateAvatarInput(memory::Allocator& alloc);
AvatarMemory* CreateAvatarMemory(memory::Allocator& alloc);
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant* constant, memory::Allocator& alloc);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& alloc);
// humanOnly: only the skeleton pose, and only for a humanoid (an Animator that keeps its
// transform hierarchy).
AvatarOutput* CreateAvatarOutput(const AvatarConstant* constant, bool humanOnly, memory::Allocator& alloc);
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& alloc);

void InitializeEvaluationOutput(AvatarOutput* output, bool withMotion, const ValueArrayConstant* constant,
                                memory::Allocator& alloc);
void InitializeEvaluationOutput(AnimationOutput* output, bool withMotion, const ValueArrayConstant* constant,
                                memory::Allocator& alloc);
void ReleaseEvaluationOutput(AvatarOutput* output, memory::Allocator& alloc);
void ReleaseEvaluationOutput(AnimationOutput* output, memory::Allocator& alloc);

AnimationOutput* CreateAnimationOutput(const ValueArrayConstant* constant, bool rootMotion, bool humanoid,
                                       bool skipSecondPose, memory::Allocator& alloc);
void DestroyAnimationOutput(AnimationOutput* output, memory::Allocator& alloc);
void CopyAnimationOutput(const AnimationOutput* source, AnimationOutput* destination, bool rootMotion, bool humanoid,
                         const HumanPoseMask& mask);
void CopyMotionOutput(MotionOutput* destination, const MotionOutput* source, bool rootMotion, bool humanoid,
                      const HumanPoseMask& mask);
} // namespace torvik
