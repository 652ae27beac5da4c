#pragma once
// The baked description of a character rig: the model's skeleton with its import and default
// poses and node path hashes, an optional humanoid description (Human, with hands, handles and
// body colliders), the index arrays between the human skeleton and the model's, and the
// root-motion chain. An Avatar asset reads it into its chained allocator; the stored form is in
// Runtime/Animation/AvatarConstantTransfer.h.

#include <cstdint>

#include "Runtime/Animation/Torvik/Skeleton.h"

namespace torvik
{
namespace human
{
// The 24 human bones, in the order of the fixed arrays of Human.
enum HumanBone
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
    kLastBone
};
} // namespace human

namespace hand
{
enum
{
    kBoneCount = 15, // five fingers of three phalanges, finger-major
};
}

struct Hand
{
    int32_t m_HandBoneIndex[hand::kBoneCount];

    Hand()
    {
        for (int32_t& index : m_HandBoneIndex)
            index = -1;
    }
};

struct alignas(16) Handle
{
    xform m_X;
    uint32_t m_ParentHumanIndex = 0xFFFFFFFFu;
    uint32_t m_ID = 0xFFFFFFFFu;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_X);
        TRANSFER(m_ParentHumanIndex);
        TRANSFER(m_ID);
    }
    static constexpr size_t MinimumSerializedSize() { return 48; }
    TORVIK_BLOB_RECORD("Handle")
};

// A body collider of the human description (not a physics component).
struct alignas(16) Collider
{
    xform m_X;
    uint32_t m_Type = 1;
    uint32_t m_XMotionType = 0;
    uint32_t m_YMotionType = 0;
    uint32_t m_ZMotionType = 0;
    float m_MinLimitX = 0;
    float m_MaxLimitX = 0;
    float m_MaxLimitY = 0;
    float m_MaxLimitZ = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_X);
        TRANSFER(m_Type);
        TRANSFER(m_XMotionType);
        TRANSFER(m_YMotionType);
        TRANSFER(m_ZMotionType);
        TRANSFER(m_MinLimitX);
        TRANSFER(m_MaxLimitX);
        TRANSFER(m_MaxLimitY);
        TRANSFER(m_MaxLimitZ);
    }
    static constexpr size_t MinimumSerializedSize() { return 72; }
    TORVIK_BLOB_RECORD("Collider")
};

struct alignas(16) Human
{
    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose; // reference local pose of m_Skeleton
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    uint32_t m_HandlesCount = 0;
    OffsetPtr<Handle> m_Handles;
    uint32_t m_ColliderCount = 0;
    OffsetPtr<Collider> m_ColliderArray;
    int32_t m_HumanBoneIndex[human::kLastBone]; // node of m_Skeleton per human bone, -1 unmapped
    float m_HumanBoneMass[human::kLastBone];
    int32_t m_ColliderIndex[human::kLastBone];
    float m_Scale = 1;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
    bool m_HasTDoF = false;

    Human();
    // The node of a human bone, -1 when unmapped or without a skeleton.
    int32_t BoneNode(int32_t bone) const { return m_HumanBoneIndex[bone]; }
};

// The default mass share of a human bone (the masses add up to 1).
float DefaultHumanBoneMass(int32_t bone);

struct alignas(16) AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    uint32_t m_SkeletonNameIDCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<Human> m_Human;
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray;

    // A human whose skeleton has at least one node.
    bool isHuman() const
    {
        const Human* human = m_Human.Get();
        return human != nullptr && !human->m_Skeleton.IsNull() && human->m_Skeleton->m_Count > 0;
    }
};

// Runtime construction: the given records stay the caller's; the three index arrays are derived
// (human to avatar skeleton and back with a human; the root-motion chain without one).
AvatarConstant* CreateAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose,
                                     Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const xform& rootMotionX, memory::Allocator& alloc);
// Frees only the derived arrays and the record.
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& alloc);

// Why a constant read from outside cannot be evaluated; null when it is consistent.
const char* CheckAvatarConstant(const AvatarConstant& constant);
} // namespace torvik
