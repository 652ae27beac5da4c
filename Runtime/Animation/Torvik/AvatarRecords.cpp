#include "Runtime/Animation/Torvik/AvatarRecords.h"

#include <new>

#include "Runtime/Animation/Torvik/HumanPose.h"
#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/Animation/Torvik/ValueArray.h"

namespace torvik
{
namespace
{
template<class T>
T* NewRecord(memory::Allocator& alloc, uint64_t alignment)
{
    void* storage = alloc.Allocate(sizeof(T), alignment);
    return storage != nullptr ? new (storage) T() : nullptr;
}

HumanPose* NewHumanPose(memory::Allocator& alloc)
{
    HumanPose* pose = NewRecord<HumanPose>(alloc, 16);
    if (pose != nullptr)
        HumanPoseInit(*pose);
    return pose;
}

bool HasAvatarNodes(const AvatarConstant* constant)
{
    return constant != nullptr && !constant->m_AvatarSkeleton.IsNull() && constant->m_AvatarSkeleton->m_Count > 0;
}

template<class Output>
void InitializeHead(Output* output, bool withMotion, const ValueArrayConstant* constant, memory::Allocator& alloc)
{
    if (withMotion)
    {
        output->m_Motion = NewRecord<MotionOutput>(alloc, 16);
        if (output->m_Motion != nullptr)
            MotionOutputReset(*output->m_Motion);
    }
    output->m_Values = CreateValueArray(constant, alloc);
    output->m_ValueMask = CreateValueArrayMask(constant, alloc);
}

template<class Output>
void ReleaseHead(Output* output, memory::Allocator& alloc)
{
    alloc.DeallocateIfSet(output->m_Motion);
    DestroyValueArray(output->m_Values, alloc);
    DestroyValueArrayMask(output->m_ValueMask, alloc);
    output->m_Motion = nullptr;
    output->m_Values = nullptr;
    output->m_ValueMask = nullptr;
}
} // namespace

AvatarInput* CreateAvatarInput(memory::Allocator& alloc)
{
    return NewRecord<AvatarInput>(alloc, 4);
}

AvatarMemory* CreateAvatarMemory(memory::Allocator& alloc)
{
    return NewRecord<AvatarMemory>(alloc, 16);
}

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant* constant, memory::Allocator& alloc)
{
    AvatarWorkspace* workspace = NewRecord<AvatarWorkspace>(alloc, 16);
    if (workspace != nullptr && constant != nullptr && !constant->m_AvatarSkeleton.IsNull() && constant->isHuman())
    {
        const Skeleton* skeleton = constant->m_Human->m_Skeleton.Get();
        workspace->m_BodySkeletonPoseLocal = CreateSkeletonPose(skeleton, alloc);
        workspace->m_BodySkeletonPoseGlobal = CreateSkeletonPose(skeleton, alloc);
        workspace->m_BodySkeletonPoseScratch = CreateSkeletonPose(skeleton, alloc);
    }
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    DestroySkeletonPose(workspace->m_BodySkeletonPoseLocal, alloc);
    DestroySkeletonPose(workspace->m_BodySkeletonPoseGlobal, alloc);
    DestroySkeletonPose(workspace->m_BodySkeletonPoseScratch, alloc);
    alloc.Deallocate(workspace);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant* constant, bool humanOnly, memory::Allocator& alloc)
{
    AvatarOutput* output = NewRecord<AvatarOutput>(alloc, 8);
    if (output == nullptr)
        return nullptr;
    const bool human = constant != nullptr && !constant->m_Human.IsNull();
    if (!humanOnly && HasAvatarNodes(constant))
    {
        output->m_SkeletonPose = CreateSkeletonPose(constant->m_AvatarSkeleton.Get(), alloc);
        output->m_MatrixPose = CreateSkeletonMatrixPose(constant->m_AvatarSkeleton.Get(), alloc);
    }
    else if (humanOnly && human && HasAvatarNodes(constant))
    {
        output->m_SkeletonPose = CreateSkeletonPose(constant->m_AvatarSkeleton.Get(), alloc);
    }
    if (human)
    {
        output->m_HumanPoseA = NewHumanPose(alloc);
        output->m_HumanPoseB = NewHumanPose(alloc);
    }
    return output;
}

void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& alloc)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->m_Values, alloc);
    DestroyValueArrayMask(output->m_ValueMask, alloc);
    DestroySkeletonPose(output->m_SkeletonPose, alloc);
    DestroySkeletonPose(output->m_MatrixPose, alloc);
    alloc.DeallocateIfSet(output->m_Motion);
    alloc.DeallocateIfSet(output->m_HumanPoseB);
    alloc.DeallocateIfSet(output->m_HumanPoseA);
    alloc.Deallocate(output);
}

void InitializeEvaluationOutput(AvatarOutput* output, bool withMotion, const ValueArrayConstant* constant,
                                memory::Allocator& alloc)
{
    InitializeHead(output, withMotion, constant, alloc);
}

void InitializeEvaluationOutput(AnimationOutput* output, bool withMotion, const ValueArrayConstant* constant,
                                memory::Allocator& alloc)
{
    InitializeHead(output, withMotion, constant, alloc);
}

void ReleaseEvaluationOutput(AvatarOutput* output, memory::Allocator& alloc)
{
    ReleaseHead(output, alloc);
}

void ReleaseEvaluationOutput(AnimationOutput* output, memory::Allocator& alloc)
{
    ReleaseHead(output, alloc);
}

AnimationOutput* CreateAnimationOutput(const ValueArrayConstant* constant, bool rootMotion, bool humanoid,
                                       bool skipSecondPose, memory::Allocator& alloc)
{
    AnimationOutput* output = NewRecord<AnimationOutput>(alloc, 8);
    if (output == nullptr)
        return nullptr;
    InitializeHead(output, rootMotion || humanoid, constant, alloc);
    if (humanoid)
    {
        output->m_HumanPoseA = NewHumanPose(alloc);
        if (!skipSecondPose)
            output->m_HumanPoseB = NewHumanPose(alloc);
    }
    return output;
}

void DestroyAnimationOutput(AnimationOutput* output, memory::Allocator& alloc)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->m_Values, alloc);
    DestroyValueArrayMask(output->m_ValueMask, alloc);
    alloc.DeallocateIfSet(output->m_Motion);
    alloc.DeallocateIfSet(output->m_HumanPoseA);
    alloc.DeallocateIfSet(output->m_HumanPoseB);
    alloc.Deallocate(output);
}

void CopyAnimationOutput(const AnimationOutput* source, AnimationOutput* destination, bool rootMotion, bool humanoid,
                         const HumanPoseMask& mask)
{
    if (source->m_Values != nullptr && destination->m_Values != nullptr)
        ValueArrayCopy(source->m_Values, destination->m_Values);
    if (source->m_ValueMask != nullptr && destination->m_ValueMask != nullptr)
        CopyValueArrayMask(destination->m_ValueMask, source->m_ValueMask);
    if (source->m_Motion != nullptr && destination->m_Motion != nullptr)
        CopyMotionOutput(destination->m_Motion, source->m_Motion, rootMotion, humanoid, mask);
    if (humanoid)
    {
        if (source->m_HumanPoseA != nullptr && destination->m_HumanPoseA != nullptr)
            HumanPoseCopyMasked(*destination->m_HumanPoseA, *source->m_HumanPoseA, mask);
        if (source->m_HumanPoseB != nullptr && destination->m_HumanPoseB != nullptr)
            HumanPoseCopyMasked(*destination->m_HumanPoseB, *source->m_HumanPoseB, mask);
    }
}

void CopyMotionOutput(MotionOutput* destination, const MotionOutput* source, bool rootMotion, bool humanoid,
                      const HumanPoseMask& mask)
{
    if (!rootMotion && !humanoid)
        return;
    const bool root = mask.test(HumanPoseMask::kRootBit);
    if (rootMotion || root)
    {
        destination->velocity = source->velocity;
        destination->angularVelocity = source->angularVelocity;
        destination->gravityWeight = source->gravityWeight;
        destination->rootX = source->rootX;
        destination->motionX = source->motionX;
        destination->motionStartX = source->motionStartX;
        destination->motionStopX = source->motionStopX;
    }
    if (!humanoid)
        return;
    if (root)
        destination->targetX = source->targetX;
    if (mask.test(HumanPoseMask::kLeftFootBit))
    {
        destination->leftFootX = source->leftFootX;
        destination->leftFootSpeedT = source->leftFootSpeedT;
        destination->leftFootSpeedQ = source->leftFootSpeedQ;
    }
    if (mask.test(HumanPoseMask::kRightFootBit))
    {
        destination->rightFootX = source->rightFootX;
        destination->rightFootSpeedT = source->rightFootSpeedT;
        destination->rightFootSpeedQ = source->rightFootSpeedQ;
    }
    destination->pivotWeight = source->pivotWeight;
}
} // namespace torvik
