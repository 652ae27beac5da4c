#pragma once
// Animation playables: the Director's playables (kind 0) that produce a pose. A tree of clip,
// mixer, layer mixer and pose playables is evaluated by its owner (the Animator) with the
// evaluation constant it holds, into an AnimationOutput:
//
//     AllocateMemoryTree(root, constant);                  // before the first evaluation
//     AnimationEvaluationOutput out{output};
//     AnimationPlayable::ClearOutput(constant, input, out);
//     root->Evaluate(constant, input, out);
//     AnimationPlayable::FinishOutput(constant, input, out);   // defaults where nothing wrote
//     ...
//     root->DestroyTree();
//
// Every walk over a playable's inputs passes through playables of another kind: from an input it
// follows their input 0 down to the next animation playable (GetAnimationInput).
// Evaluate and the collectors run in the owner's jobs, one tree per job: they write only their own
// output, their own fields and temporaries.

#include "Runtime/Animation/Torvik/AvatarEvaluation.h"
#include "Runtime/Animation/Torvik/AvatarRecords.h"
#include "Runtime/Animation/Torvik/Memory.h"
#include "Runtime/Director/Playable.h"

#include <cstdint>
#include <vector>

class AnimationClip;
class Object;
class AnimationPlayable;

// One clip the owner bound: the curves its bindings use and where each curve goes.
struct AnimationClipBindingEntry
{
    const AnimationClip* clip = nullptr;
    uint32_t curveCount = 0;
    torvik::ClipBindings bindings;
};

// What an owner fixes for every evaluation of its tree.
struct AnimatorEvaluationConstant
{
    const torvik::ValueArrayConstant* valueArrayConstant = nullptr;
    const torvik::ValueArray* defaultValues = nullptr;
    const torvik::AvatarConstant* avatarConstant = nullptr;
    // Three value slots (position, rotation, scale; -1 unbound) per avatar skeleton node.
    const int32_t* skeletonIndexMap = nullptr;
    const AnimationClipBindingEntry* clipBindings = nullptr;
    int32_t clipBindingCount = 0;
    int32_t gravityWeightIndex = -1;
    uint32_t objectReferenceStride = sizeof(int32_t);
    bool allConstantSkipped = false;
    bool genericRootMotion = false;
    bool humanoid = false;
    bool skipSecondPose = false;
    bool accumulateCycles = false;

    bool NeedsMotion() const { return genericRootMotion || humanoid; }
    const AnimationClipBindingEntry* FindClipBinding(const AnimationClip* clip) const;
};

struct AnimationEvaluationInput
{
    const torvik::AvatarInput* avatarInput = nullptr;
    bool additive = false;
    const torvik::HumanPoseMask* humanMask = nullptr;
    const torvik::ValueArray* previousLayerValues = nullptr;
};

struct AnimationEvaluationOutput
{
    torvik::AnimationOutput* output = nullptr;
    uint8_t flags = 0;
};

// The state a clip playable reports to the owner's event firing.
struct AnimatorStateInfoRecord
{
    int32_t fullPathHash = 0;
    int32_t nameHash = 0;
    int32_t shortNameHash = 0;
    float normalizedTime = 0.0f;
    float length = 0.0f;
    float speed = 1.0f;
    float speedMultiplier = 1.0f;
    int32_t tagHash = 0;
    bool loop = false;
};

struct AnimationClipEventInfo
{
    const AnimationClip* clip = nullptr;
    float time = 0.0f;
    float previousTime = 0.0f;
    AnimatorStateInfoRecord state;
    int32_t clipInstanceID = 0;
    float weight = 0.0f;
    float direction = 1.0f;
};

// The transition of the state a clip plays, as the state machine last wrote it.
struct AnimationClipTransitionState
{
    float m_TransitionStartTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    bool m_FixedTransition = false;
};

class AnimationPlayable : public Playable
{
public:
    AnimationPlayable();
    ~AnimationPlayable() override;

    bool SetInputConnection(Playable* input, int32_t index) override;
    ScriptClass* GetScriptClass() const override;
    bool IsOfType(ScriptClass* klass) const override;

    virtual void AllocateMemory(const AnimatorEvaluationConstant&) { m_MemoryReady = true; }
    virtual void Evaluate(const AnimatorEvaluationConstant& constant, const AnimationEvaluationInput& input,
                          AnimationEvaluationOutput& output);
    virtual const char* GetTypeName() const { return "AnimationPlayable"; }
    virtual void CollectClips(std::vector<const AnimationClip*>& clips) const;
    virtual void PrepareOutputs(const AnimatorEvaluationConstant& constant, torvik::AnimationOutput* output);
    virtual void CollectClipInfos(std::vector<AnimationClipEventInfo>& infos, float weight);
    virtual void CollectControllerPlayables(std::vector<AnimationPlayable*>& playables);
    virtual void DestroyBehaviours();
    virtual void ReleaseMemory();
    virtual void RegisterUser(void* user);
    virtual bool BindingsChanged() const;
    virtual bool HasRootMotion() const;
    virtual bool CreateBehaviours(void* animator);
    virtual Object* GetAsset() const { return nullptr; }
    virtual void SetStateMessageFlags(int32_t) {}
    // The inputs' trees first, then this playable.
    void DestroyTree();

    // The animation playable reached from input i through playables of other kinds, or null.
    AnimationPlayable* GetAnimationInput(int32_t index) const;

    static void ConnectInput(AnimationPlayable* source, AnimationPlayable* target, int32_t sourcePort,
                             int32_t targetInput);
    static void DisconnectInput(AnimationPlayable* playable, int32_t input);
    // Every value mask flag off; motion and poses reset when the constant needs them.
    static void ClearOutput(const AnimatorEvaluationConstant& constant, const AnimationEvaluationInput& input,
                            AnimationEvaluationOutput& output);
    // Defaults into every value nothing wrote (the mask ends inverted); the motion's velocities
    // back to per-second values.
    static void FinishOutput(const AnimatorEvaluationConstant& constant, const AnimationEvaluationInput& input,
                             AnimationEvaluationOutput& output);

    bool IsMemoryReady() const { return m_MemoryReady; }
    bool NeedsPoseRefresh() const { return m_PoseRefreshNeeded; }
    bool NeedsMemoryRefresh() const { return m_MemoryRefreshNeeded; }
    void SetCapturePose(bool capture) { m_CapturePose = capture; }
    // An owner of this subtree (the controller playable) asks its root to refresh poses or memory.
    void RequestRefresh(bool pose, bool memory)
    {
        m_PoseRefreshNeeded = m_PoseRefreshNeeded || pose;
        m_MemoryRefreshNeeded = m_MemoryRefreshNeeded || memory;
    }
    void ClearBindingsChanged() { m_BindingsChanged = false; }

protected:
    // The animation module's script class of that name, through the scripting layer's hook.
    static ScriptClass* AnimationClassNamed(const char* name);
    const char* m_ScriptClassName = "AnimationPlayable";

    bool m_BindingsChanged = false;
    torvik::memory::TorvikAllocator m_Allocator;
    bool m_MemoryReady = false;
    bool m_PoseRefreshNeeded = false;
    bool m_MemoryRefreshNeeded = false;
    bool m_CapturePose = false;
};

// AllocateMemory on the playable, then on each animation input's tree, depth first.
void AllocateMemoryTree(AnimationPlayable* playable, const AnimatorEvaluationConstant& constant);
// The inputs' trees, then the playable's Release.
void ReleaseTree(AnimationPlayable* playable);
