#pragma once
// The stored form of an avatar's baked constant (torvik::AvatarConstant), field by field through
// the engine's transfer kinds, the record views of the clip constant's stream form extended to
// the skeleton, pose and human records. An offset pointer is stored as its target, so stored
// data always holds every record: a null pointer is written as a default record (and given that
// record in memory) and read into a new default record of the transfer's allocator. Fixed arrays
// keep the first entries a longer stored array holds. Data of the constant's versions 1 and 2
// gains the arrays those versions lacked when read through a type tree.
//
//     TransferAvatarConstant(transfer, m_Avatar, m_AvatarSize, m_Allocator);
//
// Included by the avatar's transfer only: the bodies are templates over the transfer kinds.

#include <algorithm>
#include <new>
#include <type_traits>

#include "Runtime/Animation/MuscleClipTransfer.h"
#include "Runtime/Animation/Torvik/AvatarConstant.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"

namespace muscleclip
{
// An offset pointer whose missing target is a default-constructed record (the human's defaults
// are not zeros).
template<class R>
struct DefaultPointer
{
    TORVIK_BLOB_RECORD("OffsetPtr")
    OffsetPtr<R>* pointer;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        R scratch;
        R* target = kBuildsTree<TransferFunction> ? &scratch : pointer->Get();
        if (target == nullptr)
        {
            target = NewElements<R>(transfer, 1, alignof(R) < 8 ? 8 : alignof(R));
            pointer->Set(target);
            if (target == nullptr)
                target = &scratch; // read past, or written from, a record nothing keeps
        }
        Stream<R> data{target};
        transfer.Transfer(data, "data");
    }
};

template<class TransferFunction, class R>
void TransferDefaultPointer(TransferFunction& transfer, OffsetPtr<R>& pointer, const char* name)
{
    DefaultPointer<R> node{&pointer};
    transfer.Transfer(node, name);
}

template<>
struct Stream<torvik::Skeleton>
{
    TORVIK_BLOB_RECORD("Skeleton")
    torvik::Skeleton* record;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        torvik::Skeleton& s = *record;
        uint32_t nodeCount = s.m_Count, idCount = s.m_Count;
        TransferVector(transfer, nodeCount, s.m_Node, "m_Node");
        TransferVector(transfer, idCount, s.m_ID, "m_ID");
        // One count in memory: stored counts that disagree keep only the nodes both describe.
        if constexpr (TransferFunction::IsReading())
            s.m_Count = std::min(nodeCount, idCount);
        TransferVector(transfer, s.m_AxesCount, s.m_AxesArray, "m_AxesArray");
    }
};

template<>
struct Stream<torvik::SkeletonPose>
{
    TORVIK_BLOB_RECORD("SkeletonPose")
    torvik::SkeletonPose* record;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferVector(transfer, record->m_Count, record->m_X, "m_X");
    }
};

template<>
struct Stream<torvik::Hand>
{
    TORVIK_BLOB_RECORD("Hand")
    torvik::Hand* record;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferFixed(transfer, record->m_HandBoneIndex, "m_HandBoneIndex");
    }
};

template<>
struct Stream<torvik::Human>
{
    TORVIK_BLOB_RECORD("Human")
    torvik::Human* record;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        torvik::Human& h = *record;
        transfer.Transfer(h.m_RootX, "m_RootX");
        TransferDefaultPointer(transfer, h.m_Skeleton, "m_Skeleton");
        TransferDefaultPointer(transfer, h.m_SkeletonPose, "m_SkeletonPose");
        TransferDefaultPointer(transfer, h.m_LeftHand, "m_LeftHand");
        TransferDefaultPointer(transfer, h.m_RightHand, "m_RightHand");
        TransferVector(transfer, h.m_HandlesCount, h.m_Handles, "m_Handles");
        TransferVector(transfer, h.m_ColliderCount, h.m_ColliderArray, "m_ColliderArray");
        TransferFixed(transfer, h.m_HumanBoneIndex, "m_HumanBoneIndex");
        TransferFixed(transfer, h.m_HumanBoneMass, "m_HumanBoneMass");
        TransferFixed(transfer, h.m_ColliderIndex, "m_ColliderIndex");
        transfer.Transfer(h.m_Scale, "m_Scale");
        transfer.Transfer(h.m_ArmTwist, "m_ArmTwist");
        transfer.Transfer(h.m_ForeArmTwist, "m_ForeArmTwist");
        transfer.Transfer(h.m_UpperLegTwist, "m_UpperLegTwist");
        transfer.Transfer(h.m_LegTwist, "m_LegTwist");
        transfer.Transfer(h.m_ArmStretch, "m_ArmStretch");
        transfer.Transfer(h.m_LegStretch, "m_LegStretch");
        transfer.Transfer(h.m_FeetSpacing, "m_FeetSpacing");
        transfer.Transfer(h.m_HasLeftHand, "m_HasLeftHand");
        transfer.Transfer(h.m_HasRightHand, "m_HasRightHand");
        transfer.Transfer(h.m_HasTDoF, "m_HasTDoF");
        transfer.Align();
    }
};

namespace avatarconstant
{
// The arrays that data of versions 1 and 2 did not store, built as the runtime constant builds
// them, from the transfer's allocator.
inline void ConvertOldVersion(TransferBase& transfer, torvik::AvatarConstant& c, bool version1, bool version2)
{
    using namespace torvik;
    memory::Allocator* alloc = transfer.GetAnimationAllocator();
    const Skeleton* avatar = c.m_AvatarSkeleton.Get();
    if (alloc == nullptr || avatar == nullptr)
        return;
    if (version1 && c.m_RootMotionBoneIndex != -1)
    {
        Skeleton* skeleton = CreateSkeleton(int32_t(avatar->m_Count), int32_t(avatar->m_AxesCount), *alloc);
        if (skeleton != nullptr && skeleton->m_Count == avatar->m_Count && skeleton->m_AxesCount == avatar->m_AxesCount)
        {
            SkeletonCopy(avatar, skeleton);
            c.m_RootMotionSkeleton = skeleton;
            if (SkeletonPose* pose = CreateSkeletonPose(skeleton, *alloc))
            {
                if (const SkeletonPose* source = c.m_AvatarSkeletonPose.Get())
                    SkeletonPoseCopy(source, pose);
                c.m_RootMotionSkeletonPose = pose;
            }
            int32_t* index = NewElements<int32_t>(transfer, avatar->m_Count);
            for (uint32_t i = 0; index != nullptr && i < avatar->m_Count; ++i)
                index[i] = int32_t(i);
            c.m_RootMotionSkeletonIndexArray = index;
            c.m_RootMotionSkeletonIndexCount = index != nullptr ? avatar->m_Count : 0;
        }
    }
    const Human* human = c.m_Human.Get();
    if (version2 && c.isHuman())
    {
        const Skeleton* humanSkeleton = human->m_Skeleton.Get();
        int32_t* reverse = NewElements<int32_t>(transfer, avatar->m_Count);
        if (reverse != nullptr && c.m_HumanSkeletonIndexCount == humanSkeleton->m_Count)
        {
            // Only indices that lie inside the avatar skeleton are followed.
            bool inRange = true;
            for (uint32_t i = 0; i < humanSkeleton->m_Count; ++i)
                inRange = inRange && c.m_HumanSkeletonIndexArray[i] >= -1 &&
                          c.m_HumanSkeletonIndexArray[i] < int32_t(avatar->m_Count);
            if (inRange)
            {
                SkeletonBuildReverseIndexArray(reverse, c.m_HumanSkeletonIndexArray.Get(), humanSkeleton, avatar);
                c.m_HumanSkeletonReverseIndexArray = reverse;
                c.m_HumanSkeletonReverseIndexCount = avatar->m_Count;
            }
        }
    }
}
} // namespace avatarconstant

template<>
struct Stream<torvik::AvatarConstant>
{
    TORVIK_BLOB_RECORD("AvatarConstant")
    torvik::AvatarConstant* record;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        torvik::AvatarConstant& c = *record;
        transfer.SetVersion(3);
        TransferDefaultPointer(transfer, c.m_AvatarSkeleton, "m_AvatarSkeleton");
        TransferDefaultPointer(transfer, c.m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
        TransferDefaultPointer(transfer, c.m_DefaultPose, "m_DefaultPose");
        TransferVector(transfer, c.m_SkeletonNameIDCount, c.m_SkeletonNameIDArray, "m_SkeletonNameIDArray");
        TransferDefaultPointer(transfer, c.m_Human, "m_Human");
        TransferVector(transfer, c.m_HumanSkeletonIndexCount, c.m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray");
        TransferVector(transfer, c.m_HumanSkeletonReverseIndexCount, c.m_HumanSkeletonReverseIndexArray,
                       "m_HumanSkeletonReverseIndexArray");
        transfer.Transfer(c.m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        transfer.Transfer(c.m_RootMotionBoneX, "m_RootMotionBoneX");
        TransferDefaultPointer(transfer, c.m_RootMotionSkeleton, "m_RootMotionSkeleton");
        TransferDefaultPointer(transfer, c.m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
        TransferVector(transfer, c.m_RootMotionSkeletonIndexCount, c.m_RootMotionSkeletonIndexArray,
                       "m_RootMotionSkeletonIndexArray");
        if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
            avatarconstant::ConvertOldVersion(transfer, c, transfer.IsVersionSmallerOrEqual(1),
                                              transfer.IsVersionSmallerOrEqual(2));
    }
};

// "m_AvatarSize" then "m_Avatar"; the transfer's allocator must be the chain. A read into an
// avatar without a constant reserves the stored size first (bounded by what the stream could
// hold) so the parts land in one block. The reference remapping skips both: the constant holds
// no references.
template<class TransferFunction>
void TransferAvatarConstant(TransferFunction& transfer, torvik::AvatarConstant*& constant, uint32_t& size,
                            memory::ChainedAllocator& chain)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(size, "m_AvatarSize");
    if constexpr (kBuildsTree<TransferFunction>)
    {
        torvik::AvatarConstant description;
        Stream<torvik::AvatarConstant> node{&description};
        transfer.Transfer(node, "m_Avatar");
        return;
    }
    else
    {
        if (constant == nullptr && TransferFunction::IsReading())
        {
            // In memory the parts take at most about four times their stored bytes.
            uint64_t reserve = size;
            if constexpr (requires { transfer.GetCachedReader().GetRemainingBytes(); })
                reserve =
                    std::min<uint64_t>(reserve, 4 * uint64_t(transfer.GetCachedReader().GetRemainingBytes()) + 4096);
            else
                reserve = std::min<uint64_t>(reserve, 1u << 20);
            chain.Reserve(reserve);
        }
        if (constant == nullptr)
        {
            void* storage = chain.Allocate(sizeof(torvik::AvatarConstant), 16);
            constant = storage != nullptr ? new (storage) torvik::AvatarConstant() : nullptr;
        }
        torvik::AvatarConstant scratch;
        memory::Allocator* allocator = transfer.GetAnimationAllocator();
        if (constant == nullptr)
            transfer.SetAnimationAllocator(nullptr);
        Stream<torvik::AvatarConstant> node{constant != nullptr ? constant : &scratch};
        transfer.Transfer(node, "m_Avatar");
        transfer.SetAnimationAllocator(allocator);
    }
}
} // namespace muscleclip
