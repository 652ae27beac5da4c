#include "Runtime/Animation/TorvikAnimation.h"

#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Torvik/AvatarConstant.h"
#include "Runtime/Animation/Torvik/Skeleton.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Animation/Torvik/Controller.h"
#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/Core/Utilities/CRC32.h"

namespace
{
TorvikAnimation* s_Animation = nullptr;
}

bool TorvikAnimation::MatchSkeletonBones(Component& component, const uint32_t* hashes, int32_t count, int16_t* nodes)
{
    Animator* animator = dynamic_cast<Animator*>(&component);
    if (animator == nullptr || animator->GetHasTransformHierarchy())
        return false;
    const torvik::AvatarConstant* constant = animator->GetAvatarConstant();
    const torvik::Skeleton* skeleton = constant != nullptr ? constant->m_AvatarSkeleton.Get() : nullptr;
    if (skeleton == nullptr)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t node = torvik::FindIndexByID(skeleton, hashes[i]);
        if (node == -1)
        {
            const Avatar* avatar = animator->GetAvatar();
            LogMessage(FormatString("The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the "
                                    "Avatar is generated in optimized mode, or if the Avatar is valid for the "
                                    "attached SkinnedMeshRenderer.",
                                    avatar != nullptr ? avatar->GetName() : "NULL")
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeError, avatar != nullptr ? avatar->GetInstanceID() : 0);
            return false;
        }
        nodes[i] = int16_t(node);
    }
    return true;
}

JobFence* TorvikAnimation::GetAnimatorJobFence(Component& component)
{
    Animator* animator = dynamic_cast<Animator*>(&component);
    return animator != nullptr ? &animator->GetJobFence() : nullptr;
}

uint32_t SkinnedRootBoneNameHash(const GameObject& gameObject)
{
    const SkinnedMeshRenderer* skin = gameObject.QueryComponent<SkinnedMeshRenderer>();
    const Mesh* mesh = skin != nullptr ? skin->GetMesh() : nullptr;
    return mesh != nullptr ? mesh->GetRootBoneNameHash() : 0;
}

void ComputeSkinningPoseJob(void* userData)
{
    SkinningPoseJobData* job = static_cast<SkinningPoseJobData*>(userData);
    Animator* animator = dynamic_cast<Animator*>(job->animator);
    torvik::float4 rootRotation;
    torvik::SkeletonMatrixPose* temporary = nullptr;
    const torvik::SkeletonMatrixPose* pose =
        animator != nullptr ? animator->GetSkinningPose(job->rootIndex, rootRotation, temporary) : nullptr;
    if (pose == nullptr)
    {
        LogMessage("no animated pose. thread failure.", 0, __FILE__, __LINE__, kLogModeError, 0);
        for (int32_t i = 0; i < job->boneCount; ++i)
            job->output[i].SetIdentity();
        delete job;
        return;
    }
    auto toMatrix = [](const torvik::AffineX& x) {
        Matrix4x4f m;
        for (int c = 0; c < 4; ++c)
        {
            m.Get(0, c) = x.m_Col[c].x;
            m.Get(1, c) = x.m_Col[c].y;
            m.Get(2, c) = x.m_Col[c].z;
            m.Get(3, c) = c == 3 ? 1.0f : 0.0f;
        }
        return m;
    };
    Matrix4x4f rootInverse;
    rootInverse.SetIdentity();
    if (job->rootRelative == 0)
    {
        // (R, R * -t0): the conjugate of the root's rotation, about the root node's place.
        const torvik::float4 q = torvik::quatConj(rootRotation);
        torvik::float3 x, y, z;
        torvik::QuatToMatrixColumns(q, x, y, z);
        const torvik::float4 t = pose->m_X[uint32_t(job->rootIndex)].m_Col[3];
        const torvik::float3 moved = torvik::quatMulVec(q, torvik::float3(-t.x, -t.y, -t.z));
        const torvik::float3 columns[3] = {x, y, z};
        for (int c = 0; c < 3; ++c)
        {
            rootInverse.Get(0, c) = columns[c].x;
            rootInverse.Get(1, c) = columns[c].y;
            rootInverse.Get(2, c) = columns[c].z;
        }
        rootInverse.Get(0, 3) = moved.x;
        rootInverse.Get(1, 3) = moved.y;
        rootInverse.Get(2, 3) = moved.z;
    }
    for (int32_t i = 0; i < job->boneCount; ++i)
    {
        const Matrix4x4f bone = toMatrix(pose->m_X[job->boneIndices[i]]);
        if (job->rootRelative != 0)
        {
            job->output[i] = bone;
            continue;
        }
        Matrix4x4f relative;
        MultiplyMatrices4x4(rootInverse, bone, relative);
        if (job->bindPoses != nullptr)
            MultiplyMatrices4x4(relative, job->bindPoses[i], job->output[i]);
        else
            job->output[i] = relative;
        job->output[i].Get(3, 0) = job->output[i].Get(3, 1) = job->output[i].Get(3, 2) = 0.0f;
        job->output[i].Get(3, 3) = 1.0f;
    }
    animator->ReleaseSkinningPose(temporary);
    delete job;
}

void TorvikAnimation::RegisterCustomBinding(int32_t classID, int32_t customType, const IAnimationBinding* binding)
{
    AnimationBindingRegistry::RegisterCustomBinding(classID, customType, binding);
}

void InitializeTorvikAnimation()
{
    if (s_Animation != nullptr)
        return;
    CRC32Table();
    torvik::InitializeRootMotionBindingNames();
    torvik::RegisterControllerConstantRenames();
    AnimationBindingRegistry::Initialize();
    s_Animation = new TorvikAnimation();
    SetTorvikAnimationInterface(s_Animation);
    SetSkinningPoseJob(&ComputeSkinningPoseJob);
}

void CleanupTorvikAnimation()
{
    if (s_Animation == nullptr)
        return;
    if (GetTorvikAnimationInterface() == s_Animation)
        SetTorvikAnimationInterface(nullptr);
    if (GetSkinningPoseJob() == &ComputeSkinningPoseJob)
        SetSkinningPoseJob(nullptr);
    delete s_Animation;
    s_Animation = nullptr;
    AnimationBindingRegistry::Cleanup();
}
