#pragma once
// AnimatorController: the controller asset. It stores the baked controller constant (layers,
// state machines, states, transitions, blend trees, the parameter constant and its defaults) as
// one block of bytes holding the records' stream form, read into offset-pointer records in the
// asset's own chained allocator, the table from name hashes
// back to names, the clips its blend trees play, its state machine behaviours (scriptable
// objects) and the table that finds them by state and layer.
//
//     AnimatorController* soldier = ...;                    // "@asset:controllers/Soldier"
//     animatorControllerPlayable->SetController(soldier);
//
// A stored constant that does not hold together (an index of a state, destination, blend tree
// child, clip, layer, motion set or parameter out of range) is logged once with the controller's
// name and not used: GetConstant then answers none. After loading, the users hear
// "OnDidModifyAnimatorController". Main thread only (loading: the loading thread).

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/Torvik/Memory.h"
#include "Runtime/Core/Strings/EngineString.h"

class AnimatorController : public RuntimeAnimatorController
{
    QUELLIN_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::map<uint32_t, EngineString> TOSMap;

    AnimatorController(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AnimatorController() override;

    static void InitializeClass();
    void AwakeAfterLoad(int32_t mode) override;

    const torvik::ControllerConstant* GetConstant(bool create) override;
    // Built once from the clips, the layer count and the parameters, with a value mask per layer
    // that has a skeleton mask.
    const AnimationSetBindings* GetAnimationSetBindings() override;
    std::vector<PPtr<AnimationClip>> GetAnimationClips() const override { return m_AnimationClips; }
    const std::vector<PPtr<Object>>& GetBehaviours() const override { return m_StateMachineBehaviours; }
    const StateMachineBehaviourIndexTable& GetBehaviourIndexTable() const override { return m_BehaviourIndexTable; }
    // A controller with behaviours sends sub-state machine messages while it prepares a frame,
    // which must happen on the main thread.
    bool CanRunInJob() const override { return m_StateMachineBehaviours.empty(); }
    // No override asset exists: always empty.
    const std::vector<AnimationClipOverride>& GetClipOverrides() const override;

    // Takes a constant made in the controller's allocator (GetAllocator) and its byte size; the
    // clips, behaviours and table go with it (used by the content builder and tests).
    void SetConstant(torvik::ControllerConstant* constant, uint32_t size);
    torvik::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    uint32_t GetControllerSize() const { return m_ControllerSize; }
    std::vector<PPtr<AnimationClip>>& GetAnimationClipList() { return m_AnimationClips; }
    std::vector<PPtr<Object>>& GetBehaviourList() { return m_StateMachineBehaviours; }
    StateMachineBehaviourIndexTable& GetBehaviourTable() { return m_BehaviourIndexTable; }
    const TOSMap& GetTOS() const { return m_TOS; }
    TOSMap& GetTOS() { return m_TOS; }
    // Checks the constant against the clip list; an error is logged and the constant dropped.
    void Validate();

private:
    void FreeBindings();

    torvik::memory::ChainedAllocator m_Allocator;
    torvik::ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    bool m_Valid = false;
    TOSMap m_TOS;
    std::vector<PPtr<AnimationClip>> m_AnimationClips;
    std::vector<PPtr<Object>> m_StateMachineBehaviours;
    StateMachineBehaviourIndexTable m_BehaviourIndexTable;
    torvik::memory::TorvikAllocator m_BindingAllocator;
    AnimationSetBindings* m_Bindings = nullptr;
};

void RegisterClass_AnimatorController();
