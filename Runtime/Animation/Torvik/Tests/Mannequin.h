#pragma once
// A 16-node humanoid rig for the core's tests and benchmarks: a root, then 15 mapped human bones
// (hips, spine, head, both legs and arms; no chest, neck, shoulders or fingers), knees and elbows
// slightly bent. Its avatar skeleton is its human skeleton; axes are set up the way the content
// builder sets them: post-rotation the shortest turn from +X to the first child, pre-rotation the
// rig's (identity) local rotation times it, limits of 40 degrees, swing after twist.

#include <cmath>
#include <cstring>

#include "Runtime/Animation/Torvik/AvatarConstant.h"
#include "Runtime/Animation/Torvik/HumanRetarget.h"
#include "Runtime/Core/Utilities/CRC32.h"

namespace torvik_test
{
struct MannequinNode
{
    const char* path;
    int32_t parent;
    float x, y, z;
    int32_t bone;
};

constexpr float kMannequinLimit = 0.6981317f; // 40 degrees

inline const MannequinNode* MannequinNodes()
{
    using namespace torvik::human;
    static const MannequinNode nodes[] = {
        {"", -1, 0, 0, 0, -1},
        {"Hips", 0, 0, 1, 0, kHips},
        {"Hips/LeftUpperLeg", 1, -0.1f, -0.05f, 0, kLeftUpperLeg},
        {"Hips/LeftUpperLeg/LeftLowerLeg", 2, 0, -0.45f, 0.02f, kLeftLowerLeg},
        {"Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot", 3, 0, -0.45f, -0.02f, kLeftFoot},
        {"Hips/RightUpperLeg", 1, 0.1f, -0.05f, 0, kRightUpperLeg},
        {"Hips/RightUpperLeg/RightLowerLeg", 5, 0, -0.45f, 0.02f, kRightLowerLeg},
        {"Hips/RightUpperLeg/RightLowerLeg/RightFoot", 6, 0, -0.45f, -0.02f, kRightFoot},
        {"Hips/Spine", 1, 0, 0.2f, 0, kSpine},
        {"Hips/Spine/Head", 8, 0, 0.5f, 0, kHead},
        {"Hips/Spine/LeftUpperArm", 8, -0.2f, 0.3f, 0, kLeftUpperArm},
        {"Hips/Spine/LeftUpperArm/LeftLowerArm", 10, -0.3f, 0, 0, kLeftLowerArm},
        {"Hips/Spine/LeftUpperArm/LeftLowerArm/LeftHand", 11, -0.27f, 0, 0.05f, kLeftHand},
        {"Hips/Spine/RightUpperArm", 8, 0.2f, 0.3f, 0, kRightUpperArm},
        {"Hips/Spine/RightUpperArm/RightLowerArm", 13, 0.3f, 0, 0, kRightLowerArm},
        {"Hips/Spine/RightUpperArm/RightLowerArm/RightHand", 14, 0.27f, 0, 0.05f, kRightHand},
    };
    return nodes;
}
constexpr int32_t kMannequinNodeCount = 16;

struct Mannequin
{
    torvik::memory::ChainedAllocator chain{4096};
    torvik::Skeleton* skeleton = nullptr;
    torvik::SkeletonPose* pose = nullptr;
    torvik::SkeletonPose* defaultPose = nullptr;
    torvik::Human* human = nullptr;
    torvik::AvatarConstant* constant = nullptr;

    Mannequin()
    {
        using namespace torvik;
        const MannequinNode* nodes = MannequinNodes();
        skeleton = CreateSkeleton(kMannequinNodeCount, kMannequinNodeCount - 1, chain);
        pose = CreateSkeletonPose(skeleton, chain);
        defaultPose = CreateSkeletonPose(skeleton, chain);
        for (int32_t i = 0; i < kMannequinNodeCount; ++i)
        {
            skeleton->m_Node[i].m_ParentId = nodes[i].parent;
            skeleton->m_ID[i] = CRC32(nodes[i].path, std::strlen(nodes[i].path));
            pose->m_X[i].t = float3(nodes[i].x, nodes[i].y, nodes[i].z);
        }
        SkeletonPoseCopy(pose, defaultPose);
        for (int32_t i = 1; i < kMannequinNodeCount; ++i)
        {
            Axes& axes = skeleton->m_AxesArray[i - 1];
            skeleton->m_Node[i].m_AxesId = i - 1;
            int32_t child = -1;
            for (int32_t c = i + 1; c < kMannequinNodeCount && child == -1; ++c)
                if (nodes[c].parent == i)
                    child = c;
            axes.m_PostQ = child != -1 ? QuatFromTo(float3(1, 0, 0), pose->m_X[child].t) : quatIdentity();
            axes.m_PreQ = quatMul(pose->m_X[i].q, axes.m_PostQ);
            axes.m_Sgn = float3(1, 1, 1);
            axes.m_Limit.m_Min = float3(-kMannequinLimit, -kMannequinLimit, -kMannequinLimit);
            axes.m_Limit.m_Max = float3(kMannequinLimit, kMannequinLimit, kMannequinLimit);
            axes.m_Length = child != -1 ? length(pose->m_X[child].t) : 0.0f;
            axes.m_Type = 1;
        }
        human = new (chain.Allocate(sizeof(Human), 16)) Human();
        human->m_Skeleton = skeleton;
        human->m_SkeletonPose = pose;
        for (int32_t i = 0; i < kMannequinNodeCount; ++i)
            if (nodes[i].bone != -1)
                human->m_HumanBoneIndex[nodes[i].bone] = i;
        SkeletonPose* global = CreateSkeletonPose(skeleton, chain);
        SkeletonPoseComputeGlobal(skeleton, pose, global);
        human->m_RootX = ComputeBodyCentre(*human, *global);
        constant = CreateAvatarConstant(skeleton, pose, defaultPose, human, nullptr, -1, xform(), chain);
    }

    int32_t Node(int32_t bone) const { return human->m_HumanBoneIndex[bone]; }
    torvik::SkeletonPose* NewPose() { return torvik::CreateSkeletonPose(skeleton, chain); }
};
} // namespace torvik_test
