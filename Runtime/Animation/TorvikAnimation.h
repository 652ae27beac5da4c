#pragma once
// TorvikAnimation: the animation module's interface object, through which renderers, lights,
// particles and scripts reach the animation system without depending on it. It lives in the
// module slot (GetTorvikAnimationInterface) from the engine start-up, which creates it before the
// classes make their binding registrations, to the shutdown.
//
//     if (IAnimation* animation = GetTorvikAnimationInterface())
//         animation->RegisterCustomBinding(108, 25, &s_LightBinding);
//
// Main thread only.

#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

class TorvikAnimation : public IAnimation
{
public:
    // False for an Animator that keeps its transforms, or without an avatar skeleton; a hash
    // missing from the skeleton stops the search there (later nodes keep their values) and is
    // logged with the avatar's name.
    bool MatchSkeletonBones(Component& animator, const uint32_t* hashes, int32_t count, int16_t* nodes) override;
    void RegisterCustomBinding(int32_t classID, int32_t customType, const IAnimationBinding* binding) override;
    JobFence* GetAnimatorJobFence(Component& animator) override;
};

class GameObject;
// The root-bone name hash of the mesh of the object's skinned mesh renderer; 0 without one.
uint32_t SkinnedRootBoneNameHash(const GameObject& gameObject);

// The skinned meshes' bone-matrix job over an Animator's pose (SkinningPoseJobData): matrices
// relative to the root node times the bind poses, or the global ones; identity without a pose.
void ComputeSkinningPoseJob(void* data);

// Creates the object, the binding registry and the CRC-32 table and fills the slot; the shutdown
// empties the slot and frees both. Repeated calls do nothing.
void InitializeTorvikAnimation();
void CleanupTorvikAnimation();
