#include "Runtime/Animation/Torvik/AvatarConstant.h"

#include <cstring>
#include <new>

namespace torvik
{
namespace
{
const float kDefaultMass[human::kLastBone] = {12,   10, 10, 4,    4,    0.8f, 0.8f, 2.5f, 24,   1, 4, 0.5f,
                                              0.5f, 2,  2,  1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0, 0, 0};
const float kDefaultMassSum = 82.5f;

int32_t* NewIndexArray(memory::Allocator& alloc, uint32_t count)
{
    if (count == 0)
        return nullptr;
    int32_t* entries = static_cast<int32_t*>(alloc.Allocate(sizeof(int32_t) * uint64_t(count), 4));
    if (entries != nullptr)
        std::memset(entries, 0, sizeof(int32_t) * count);
    return entries;
}

bool SkeletonIsValid(const Skeleton* skeleton)
{
    if (skeleton == nullptr)
        return true;
    if (skeleton->m_Count > 0 && (skeleton->m_Node.IsNull() || skeleton->m_ID.IsNull()))
        return false;
    if (skeleton->m_AxesCount > 0 && skeleton->m_AxesArray.IsNull())
        return false;
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
    {
        const Node& node = skeleton->m_Node[i];
        if (i == 0 ? node.m_ParentId != -1 : (node.m_ParentId < -1 || node.m_ParentId >= int32_t(i)))
            return false;
        if (node.m_AxesId < -1 || node.m_AxesId >= int32_t(skeleton->m_AxesCount))
            return false;
    }
    return true;
}

uint32_t NodeCount(const Skeleton* skeleton)
{
    return skeleton != nullptr ? skeleton->m_Count : 0;
}

bool PoseFits(const SkeletonPose* pose, const Skeleton* skeleton)
{
    if (pose == nullptr)
        return NodeCount(skeleton) == 0;
    return pose->m_Count == NodeCount(skeleton) && (pose->m_Count == 0 || !pose->m_X.IsNull());
}

bool IndicesBelow(const int32_t* entries, uint32_t count, uint32_t limit)
{
    if (count > 0 && entries == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i] < -1 || (entries[i] != -1 && uint32_t(entries[i]) >= limit))
            return false;
    return true;
}
} // namespace

Human::Human()
{
    for (int i = 0; i < human::kLastBone; ++i)
    {
        m_HumanBoneIndex[i] = -1;
        m_ColliderIndex[i] = -1;
        m_HumanBoneMass[i] = DefaultHumanBoneMass(i);
    }
}

float DefaultHumanBoneMass(int32_t bone)
{
    return kDefaultMass[bone] / kDefaultMassSum;
}

AvatarConstant* CreateAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose,
                                     Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const xform& rootMotionX, memory::Allocator& alloc)
{
    AvatarConstant* constant = static_cast<AvatarConstant*>(alloc.Allocate(sizeof(AvatarConstant), 16));
    if (constant == nullptr)
        return nullptr;
    new (constant) AvatarConstant();
    constant->m_AvatarSkeleton = skeleton;
    constant->m_AvatarSkeletonPose = skeletonPose;
    constant->m_DefaultPose = defaultPose;
    constant->m_Human = human;
    constant->m_RootMotionSkeleton = rootMotionSkeleton;
    constant->m_RootMotionBoneIndex = rootMotionBoneIndex;
    constant->m_RootMotionBoneX = rootMotionX;
    if (human != nullptr && skeleton != nullptr && !human->m_Skeleton.IsNull())
    {
        const Skeleton* humanSkeleton = human->m_Skeleton.Get();
        if (int32_t* index = NewIndexArray(alloc, humanSkeleton->m_Count))
        {
            SkeletonBuildIndexArray(index, humanSkeleton, skeleton);
            constant->m_HumanSkeletonIndexArray = index;
            constant->m_HumanSkeletonIndexCount = humanSkeleton->m_Count;
            if (int32_t* reverse = NewIndexArray(alloc, skeleton->m_Count))
            {
                SkeletonBuildReverseIndexArray(reverse, index, humanSkeleton, skeleton);
                constant->m_HumanSkeletonReverseIndexArray = reverse;
                constant->m_HumanSkeletonReverseIndexCount = skeleton->m_Count;
            }
        }
    }
    else if (human == nullptr && rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr && skeleton != nullptr)
    {
        if (int32_t* index = NewIndexArray(alloc, rootMotionSkeleton->m_Count))
        {
            SkeletonBuildIndexArray(index, rootMotionSkeleton, skeleton);
            constant->m_RootMotionSkeletonIndexArray = index;
            constant->m_RootMotionSkeletonIndexCount = rootMotionSkeleton->m_Count;
        }
    }
    return constant;
}

void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    alloc.DeallocateIfSet(constant->m_HumanSkeletonIndexArray.Get());
    alloc.DeallocateIfSet(constant->m_HumanSkeletonReverseIndexArray.Get());
    alloc.DeallocateIfSet(constant->m_RootMotionSkeletonIndexArray.Get());
    alloc.Deallocate(constant);
}

const char* CheckAvatarConstant(const AvatarConstant& c)
{
    const Skeleton* avatar = c.m_AvatarSkeleton.Get();
    const Skeleton* rootMotion = c.m_RootMotionSkeleton.Get();
    const uint32_t avatarNodes = NodeCount(avatar);
    if (!SkeletonIsValid(avatar) || !SkeletonIsValid(rootMotion))
        return "a skeleton's parents or axes are out of order";
    if (!PoseFits(c.m_AvatarSkeletonPose.Get(), avatar) || !PoseFits(c.m_DefaultPose.Get(), avatar) ||
        !PoseFits(c.m_RootMotionSkeletonPose.Get(), rootMotion))
        return "a pose does not match its skeleton";
    if (c.m_RootMotionBoneIndex < -1 ||
        (c.m_RootMotionBoneIndex != -1 && uint32_t(c.m_RootMotionBoneIndex) >= avatarNodes))
        return "the root-motion bone is out of range";
    if (c.m_RootMotionSkeletonIndexCount > NodeCount(rootMotion) ||
        !IndicesBelow(c.m_RootMotionSkeletonIndexArray.Get(), c.m_RootMotionSkeletonIndexCount, avatarNodes))
        return "the root-motion index array is out of range";
    const Human* human = c.m_Human.Get();
    const Skeleton* humanSkeleton = human != nullptr ? human->m_Skeleton.Get() : nullptr;
    const uint32_t humanNodes = NodeCount(humanSkeleton);
    if (!SkeletonIsValid(humanSkeleton))
        return "the human skeleton's parents or axes are out of order";
    if (c.m_HumanSkeletonIndexCount > humanNodes ||
        !IndicesBelow(c.m_HumanSkeletonIndexArray.Get(), c.m_HumanSkeletonIndexCount, avatarNodes))
        return "the human index array is out of range";
    if (c.m_HumanSkeletonReverseIndexCount > avatarNodes ||
        !IndicesBelow(c.m_HumanSkeletonReverseIndexArray.Get(), c.m_HumanSkeletonReverseIndexCount, humanNodes))
        return "the reverse human index array is out of range";
    if (human == nullptr)
        return nullptr;
    if (!PoseFits(human->m_SkeletonPose.Get(), humanSkeleton))
        return "the human pose does not match its skeleton";
    if (!IndicesBelow(human->m_HumanBoneIndex, human::kLastBone, humanNodes))
        return "a human bone index is out of range";
    if (!IndicesBelow(human->m_ColliderIndex, human::kLastBone, human->m_ColliderCount))
        return "a collider index is out of range";
    for (const Hand* hand : {human->m_LeftHand.Get(), human->m_RightHand.Get()})
        if (hand != nullptr && !IndicesBelow(hand->m_HandBoneIndex, hand::kBoneCount, humanNodes))
            return "a finger bone index is out of range";
    if (humanNodes > 0 && human->m_HumanBoneIndex[human::kHips] == -1)
        return "the human has no hips";
    return nullptr;
}
} // namespace torvik
