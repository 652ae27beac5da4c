#pragma once
// A controller asset for the controller playable's tests: it hands out a constant the test built
// (or none), the clips, behaviours, index table, overrides and set bindings the test gives it; and
// a receiver of the Animator's move message.

#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/Torvik/Controller.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Core/Math/Vector3.h"

// A component receiving "OnAnimatorMove" (as a script with that method does): it counts the calls
// and keeps its Animator's delta position of the last one.
class TestAnimatorMoveReceiver : public Component
{
    QUELLIN_OBJECT_CLASS(TestAnimatorMoveReceiver, Component)
public:
    TestAnimatorMoveReceiver(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}
    static void InitializeClass();
    uint32_t GetSupportedMessages() override { return 64; }

    int32_t moves = 0;
    Vector3f lastDelta = Vector3f(0, 0, 0);
};

class TestAnimatorController : public RuntimeAnimatorController
{
    QUELLIN_OBJECT_CLASS(TestAnimatorController, RuntimeAnimatorController)
    DECLARE_OBJECT_SERIALIZE()
public:
    TestAnimatorController(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}

    const torvik::ControllerConstant* GetConstant(bool create) override
    {
        if (create)
            ++builtOnDemand;
        return constant;
    }
    const AnimationSetBindings* GetAnimationSetBindings() override { return bindings; }
    std::vector<PPtr<AnimationClip>> GetAnimationClips() const override { return clips; }
    const std::vector<PPtr<Object>>& GetBehaviours() const override { return behaviours; }
    const StateMachineBehaviourIndexTable& GetBehaviourIndexTable() const override { return table; }
    bool CanRunInJob() const override { return runsInJob; }
    const std::vector<AnimationClipOverride>& GetClipOverrides() const override { return overrides; }

    const torvik::ControllerConstant* constant = nullptr;
    AnimationSetBindings* bindings = nullptr;
    std::vector<PPtr<AnimationClip>> clips;
    std::vector<PPtr<Object>> behaviours;
    StateMachineBehaviourIndexTable table;
    std::vector<AnimationClipOverride> overrides;
    bool runsInJob = true;
    int builtOnDemand = 0;
};

// A clip whose baked constant runs from 0 to length seconds, with no curves.
AnimationClip* NewTimedClip(const char* name, float length);
