#pragma once
// AnimatorControllerPlayable: plays an animator controller. Below itself it builds a tree that
// mirrors the controller (a layer mixer with one state machine mixer per layer; each with the
// current state's mixer, the next state's mixer and an interruption pose; each state mixer with
// as many clip playables as the state machine's largest blend tree has nodes, and a pose), and
// every frame it runs the controller's state machines over that tree: weights, clips and clip
// times follow the states, transitions and blend trees. It owns the controller's runtime data
// (parameters, layer weights, state machine memories) and the controller's behaviour instances,
// and answers the parameter, layer and state queries of the Animator's script API.
//
//     AnimatorControllerPlayable* playable = new AnimatorControllerPlayable;
//     playable->SetController(controller);      // runtime data and tree
//     playable->SetFloat(speedHash, 0.5f);      // 1: done
//     playable->RunStateMachines(1.0f / 30);    // or PrepareFrame while playing
//     ...
//     ReleaseTree(playable); playable->DestroyTree();
//
// Parameter results are bit sets: 1 done, 2 another type, 4 no such parameter, 8 no controller
// memory, 16 driven by a curve of the controller (setters only). Main thread, except Update, which
// the Director may run in a job when the controller allows it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/StateMachineBehaviourMessages.h"
#include "Runtime/Animation/Torvik/Controller.h"
#include "Runtime/Animation/Torvik/StateMachineTransitions.h"

class AnimationClip;
class AnimationLayerMixerPlayable;
class AnimationMixerPlayable;
class RuntimeAnimatorController;

enum AnimatorParameterResult : int32_t
{
    kParameterDone = 1,
    kParameterTypeMismatch = 2,
    kParameterMissing = 4,
    kParameterNoMemory = 8,
    kParameterCurveDriven = 16,
};

class AnimatorControllerPlayable : public AnimationPlayable,
                                   public IStateMachineBehaviourSender,
                                   private torvik::StateMachineMessageSender
{
public:
    AnimatorControllerPlayable();
    ~AnimatorControllerPlayable() override;

    bool CanRunInJob() const override;
    void PrepareFrame(const FrameData& frame) override;
    void SetPlayState(int32_t state) override { m_OwnPlayState = state; }
    int32_t GetPlayState() const override { return m_OwnPlayState; }
    void Release() override;

    const char* GetTypeName() const override { return "AnimatorControllerPlayable"; }
    void AllocateMemory(const AnimatorEvaluationConstant&) override { m_MemoryReady = true; }
    void Evaluate(const AnimatorEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  AnimationEvaluationOutput& output) override;
    void CollectClips(std::vector<const AnimationClip*>& clips) const override;
    void PrepareOutputs(const AnimatorEvaluationConstant& constant, torvik::AnimationOutput* output) override;
    void CollectControllerPlayables(std::vector<AnimationPlayable*>& playables) override;
    void DestroyBehaviours() override;
    void ReleaseMemory() override;
    // user: a MotionUserNode, linked into the controller's user list.
    void RegisterUser(void* user) override;
    bool CreateBehaviours(void* animator) override;
    Object* GetAsset() const override;

    int32_t GetFloat(uint32_t id, float& out) const;
    int32_t SetFloat(uint32_t id, float value);
    int32_t GetInteger(uint32_t id, int32_t& out) const;
    int32_t SetInteger(uint32_t id, int32_t value);
    int32_t GetBool(uint32_t id, bool& out) const;
    int32_t SetBool(uint32_t id, bool value);
    int32_t ResetTrigger(uint32_t id) { return SetBool(id, false); }
    int32_t SetTrigger(uint32_t id) { return SetBool(id, true); }

    // The sender's four operations.
    bool IsValid() const override { return m_Runtime.memory != nullptr; }
    bool HasBehaviours() const override { return !m_BehaviourInstances.empty(); }
    const std::vector<int32_t>& GetBehaviourInstances() const override { return m_BehaviourInstances; }
    const StateMachineBehaviourIndexTable* GetBehaviourIndexTable() const override;

    void SetController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetController() const { return m_Controller; }
    bool ValidateLayerIndex(int32_t index) const;
    // An invalid index answers 1 for layer 0, else 0.
    float GetLayerWeight(int32_t index) const;
    bool SetLayerWeight(int32_t index, float weight);
    bool IsInTransition(int32_t layer) const;
    // which: 0 the current state, 1 the next state (in a transition), 2 the exit state.
    bool GetStateInfo(int32_t layer, int32_t which, AnimatorStateInfoRecord& out) const;
    bool FillStateInfo(int32_t layer, int32_t stateIndex, AnimatorStateInfoRecord& out) const;
    int32_t LayerCount() const;
    void NoteFirstEvaluationApplied();

    // The memory as one block of the allocator (nothing without memory or when it is one already).
    void SaveMemory(torvik::memory::Allocator& alloc);
    // A recorded block back in place, marked as in playback.
    void RestoreMemory(const void* blob, size_t size, torvik::memory::Allocator& alloc);
    size_t GetMemoryBlobSize() const { return m_Runtime.memoryBlobSize; }

    // One frame of every state machine over the tree; dt in seconds.
    void RunStateMachines(float dt);
    // forced: the Animator's own update (it sets the first-evaluation state itself).
    void Update(float dt, bool forced);

    const torvik::ControllerConstant* GetConstant() const { return m_Runtime.constant; }
    const torvik::ControllerMemory* GetControllerMemory() const { return m_Runtime.memory; }
    torvik::ControllerMemory* GetControllerMemory() { return m_Runtime.memory; }
    const torvik::ControllerWorkspace* GetControllerWorkspace() const { return m_Runtime.workspace; }
    torvik::ControllerInput* GetControllerInput() { return m_Runtime.input; }
    AnimationLayerMixerPlayable* GetLayerMixer() const { return m_LayerMixer; }
    // The state machine mixer of a state machine's motion set (null when none).
    AnimationMixerPlayable* GetStateMachineMixer(uint32_t stateMachine, uint32_t motionSet) const;
    const StateMachineBehaviourSenderRecord& GetSenderRecord() const { return m_Sender; }
    // On (the default), the common tree of one layer of clips is evaluated without walking it;
    // off, every evaluation walks the tree node by node (the two give the same pose).
    void SetDirectEvaluation(bool direct) { m_DirectEvaluation = direct; }

private:
    class MachineTree;
    friend class MachineTree;

    struct Runtime
    {
        const torvik::ControllerConstant* constant = nullptr;
        torvik::ControllerInput* input = nullptr;
        torvik::ControllerMemory* memory = nullptr;
        torvik::ControllerWorkspace* workspace = nullptr;
        size_t memoryBlobSize = 0; // the memory is one block of this size; 0: made of parts
        torvik::memory::Allocator* blobAllocator = nullptr;
    };

    // The state machine's messages to the behaviours of sub-state machines.
    void SendStateMachineMessage(uint32_t fullPathHash, int32_t layerIndex, bool enter) override;

    // Evaluates the common tree directly (see SetDirectEvaluation); false, with nothing written,
    // when the tree is another.
    bool EvaluateDirect(const AnimatorEvaluationConstant& constant, const AnimationEvaluationInput& input,
                        AnimationEvaluationOutput& output);
    void Rebuild();
    void FreeRuntime();
    void FreeMemory();
    void BuildTree();
    void CheckController();
    // The controller's clip list and overrides, as the state machines read them.
    void RefreshClips();
    // The parameter's value slot; a result code other than 1 when there is none.
    int32_t LookupParameter(uint32_t id, int32_t& index) const;
    bool IsCurveDriven(int32_t parameterIndex) const;

    RuntimeAnimatorController* m_Controller = nullptr;
    Runtime m_Runtime;
    std::vector<int32_t> m_BehaviourInstances;
    StateMachineBehaviourSenderRecord m_Sender;
    // A state machine mixer and the state mixers at its three inputs as the evaluation moves them
    // (null where the interruption pose stands), so the tree interface never searches for them.
    struct MachineNode
    {
        AnimationMixerPlayable* machine = nullptr;
        AnimationMixerPlayable* slots[3] = {nullptr, nullptr, nullptr};
    };
    std::vector<std::vector<MachineNode>> m_MixerTable; // [state machine][motion set]
    AnimationLayerMixerPlayable* m_LayerMixer = nullptr;
    std::vector<AnimationClip*> m_Clips;
    std::vector<const torvik::ClipMuscleConstant*> m_ClipConstants;
    std::vector<torvik::ClipOverridePair> m_ClipOverrides;
    std::vector<AnimationClipTransitionState> m_TransitionStates; // per state machine
    int32_t m_OwnPlayState = kPlayStatePlaying;
    bool m_DirectEvaluation = true;
};

// The most weighted clips of one state the direct evaluation mixes; a state with more is walked.
constexpr int32_t kMaxDirectClips = 16;
