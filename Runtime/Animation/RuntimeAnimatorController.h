#pragma once
// RuntimeAnimatorController (class 93, abstract): the base of the controller assets an Animator
// plays through an AnimatorControllerPlayable. A controller hands out its baked constant, the
// bindings of its clips, its state machine behaviours with the table that finds them by state and
// layer, and the clips that replace others; it keeps a list of users (playables and animators),
// which it tells when it changed ("OnDidModifyAnimatorController").
//
//     const torvik::ControllerConstant* constant = controller->GetConstant(true);
//     MotionUserNode node;                 // the same user links a motion keeps
//     controller->RegisterUser(node);
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Motion.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace torvik
{
struct ControllerConstant;
}
class AnimationClip;
struct AnimationSetBindings;

// The behaviours of one state (or sub-state machine, by its path hash) on one layer: positions
// [first, first + count) of the index array.
struct StateMachineBehaviourIndexEntry
{
    DECLARE_SERIALIZE_NO_PPTR(StateMachineBehaviourIndexEntry)
    uint32_t hash = 0;
    int32_t layerIndex = 0;
    uint32_t first = 0;
    uint32_t count = 0;

    bool operator<(const StateMachineBehaviourIndexEntry& other) const
    {
        return hash != other.hash ? hash < other.hash : layerIndex < other.layerIndex;
    }
};

// Entries sorted by hash, then layer; indices into the controller's behaviour list.
struct StateMachineBehaviourIndexTable
{
    DECLARE_SERIALIZE_NO_PPTR(StateMachineBehaviourIndexTable)
    std::vector<StateMachineBehaviourIndexEntry> entries;
    std::vector<uint32_t> indices;

    // The entry of the key, or null (bisection).
    const StateMachineBehaviourIndexEntry* Find(uint32_t hash, int32_t layerIndex) const;
};

template<class TransferFunction>
void StateMachineBehaviourIndexEntry::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(hash, "m_Hash");
    transfer.Transfer(layerIndex, "m_LayerIndex");
    transfer.Transfer(first, "m_First");
    transfer.Transfer(count, "m_Count");
}

template<class TransferFunction>
void StateMachineBehaviourIndexTable::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(entries, "m_Entries");
    transfer.Transfer(indices, "m_Indices");
}

// A clip of the controller and the clip that plays in its place.
struct AnimationClipOverride
{
    int32_t originalInstanceID = 0;
    PPtr<AnimationClip> replacement;
};

class RuntimeAnimatorController : public NamedObject
{
    QUELLIN_OBJECT_CLASS(RuntimeAnimatorController, NamedObject)
public:
    RuntimeAnimatorController(MemLabelIdentifier label, ObjectCreationMode mode);
    ~RuntimeAnimatorController() override;

    // Detaches every user.
    void CleanupBeforeDestroy() override;

    // create: the constant may be built on demand; otherwise only the current one is answered.
    virtual const torvik::ControllerConstant* GetConstant(bool create) = 0;
    // The bindings of the controller's clips: the clip list and the parameter-to-curve map.
    virtual const AnimationSetBindings* GetAnimationSetBindings() = 0;
    virtual std::vector<PPtr<AnimationClip>> GetAnimationClips() const = 0;
    virtual const std::vector<PPtr<Object>>& GetBehaviours() const = 0;
    virtual const StateMachineBehaviourIndexTable& GetBehaviourIndexTable() const = 0;
    virtual bool CanRunInJob() const = 0;
    virtual const std::vector<AnimationClipOverride>& GetClipOverrides() const = 0;

    // Links the node into the user list (leaving any list it was in).
    void RegisterUser(MotionUserNode& node);
    // Passes the message to every user, in the order they registered; a user may unlink itself.
    void NotifyUsers(const char* message);
    bool HasUsers() const { return m_Users.IsLinked(); }

private:
    MotionUserNode m_Users; // the list head
};

void RegisterClass_RuntimeAnimatorController();
