#pragma once
// Avatar (class 90): the asset that carries a character rig, the baked torvik::AvatarConstant (the
// model's skeleton, its poses and path hashes, an optional humanoid description) and "m_TOS", the
// table from each node's path hash back to its path. Animators refer to an avatar and build
// their evaluation records from its constant; they register as its owners and hear
// "OnDidModifyAvatar" after it loads and before it goes away.
//
//     Avatar* avatar = ...;                                  // loaded
//     if (const torvik::AvatarConstant* constant = avatar->GetConstant())
//         bool humanoid = avatar->IsHuman();
//
// A stored constant that does not hold together (parents after children, indices outside their
// skeletons, poses shorter than their skeletons) is logged once with the avatar's name and not
// kept: the avatar then has no constant. Main thread only (loading: the loading thread).

#include <cstdint>
#include <map>

#include "Runtime/Animation/Torvik/Memory.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/EngineString.h"

namespace torvik
{
struct AvatarConstant;
}
class Component;

class Avatar : public NamedObject
{
    QUELLIN_OBJECT_CLASS(Avatar, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::map<uint32_t, EngineString> TOSMap;

    Avatar(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Avatar() override;

    // Registers the constant's old field names and builds the bone and muscle name lists.
    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    // Rebuilds the human index array when its count no longer matches the human skeleton.
    void CheckConsistency() override;

    // Null before a constant was read (or when the stored one was refused).
    const torvik::AvatarConstant* GetConstant() const { return m_Avatar; }
    torvik::AvatarConstant* GetConstant() { return m_Avatar; }
    // A constant with a human whose skeleton has at least one node.
    bool IsHuman() const;
    // Takes a constant made in the avatar's allocator (GetAllocator) and its byte size.
    void SetConstant(torvik::AvatarConstant* constant, uint32_t size);
    torvik::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    uint32_t GetAvatarSize() const { return m_AvatarSize; }
    const TOSMap& GetTOS() const { return m_TOS; }
    TOSMap& GetTOS() { return m_TOS; }

    // The objects told "OnDidModifyAvatar" (the Animators using the avatar); an owner is listed
    // once.
    void AddOwner(Component& owner);
    void RemoveOwner(Component& owner);
    size_t GetOwnerCount() const { return m_Owners.size(); }

private:
    void NotifyOwners();
    void Validate();

    torvik::memory::ChainedAllocator m_Allocator;
    torvik::AvatarConstant* m_Avatar = nullptr;
    TOSMap m_TOS;
    uint32_t m_AvatarSize = 0;
    dynamic_array<int32_t> m_Owners; // instance identifiers, in the order they registered
};

// The 92 muscle names (52 body muscles, then 20 per hand) and 54 bone names (24 body bones, then
// 15 per hand), built when the class registers; null past the end or before registration.
enum
{
    kAvatarMuscleNameCount = 92,
    kAvatarBoneNameCount = 54,
};
const char* GetAvatarMuscleName(int32_t index);
const char* GetAvatarBoneName(int32_t index);

// The constant's old field names for the type-tree reader: "m_Skeleton" and "m_SkeletonPose" of
// an "AvatarConstant" read as "m_AvatarSkeleton" and "m_AvatarSkeletonPose". Called by the class
// registration.
void RegisterAvatarConstantRenames();

void RegisterClass_Avatar();
