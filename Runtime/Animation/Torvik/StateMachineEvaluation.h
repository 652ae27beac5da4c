#pragma once
// One frame of one state machine: advance the playing state, look for a transition, run it, and
// express the result on the playable tree the controller playable built for the state machine.
// The tree is reached through StateMachineTree, so the core stays below the playables: per motion
// set a state machine mixer with input 0 the current state's mixer, 1 the next state's, 2 the
// interruption pose; a state mixer has N clip inputs (N the workspace's node count) and a pose.
//
//     EvaluateStateMachine(machine, input, output, memory, workspace, tree);

#include <cstdint>

#include "Runtime/Animation/Torvik/StateMachineTransitions.h"

namespace torvik
{
// What a state sets on a clip input of its mixer for the clip's playback.
struct StateClipPlayback
{
    float speed = 1;
    bool mirror = false;
    float cycleOffset = 0;
    uint32_t nameHash = 0, pathHash = 0, fullPathHash = 0, tagHash = 0;
    bool loop = false;
};

// And for its time in this frame.
struct StateClipTiming
{
    float time = 0;         // seconds into the clip
    float previousTime = 0; // seconds
    bool footIK = false;
    bool writeDefaults = false;
    int32_t timeJumpState = 0; // the controller's first-evaluation state
    const StateMachineMemory* memory = nullptr;
    float normalizedTime = 0; // of the state
    float stateDuration = 0;
    float stateSpeed = 1;
    float speedMultiplier = 1;
};

class StateMachineTree
{
public:
    enum Slot : uint32_t
    {
        kCurrent = 0, // the state mixer at input 0 of the state machine mixer
        kNext = 1,
    };

    virtual void SetMachineInputWeight(uint32_t motionSet, uint32_t input, float weight) = 0;
    // Moves the interruption pose to input 0 and the current state's mixer to input 2.
    virtual void StartInterruption(uint32_t motionSet) = 0;
    // The pose at input 0 takes the pose the tree had.
    virtual void CaptureInterruptionPose(uint32_t motionSet) = 0;
    // After a finished transition: interrupted, the inputs rotate (0 takes 1, 1 takes 2, 2 takes
    // 0); otherwise inputs 0 and 1 swap and the old current mixer, now at 1, drops its clips and
    // their weights (its pose input keeps its state).
    virtual void FinishTransition(uint32_t motionSet, bool interrupted) = 0;

    // Whether the state mixer has an input (clip or pose) of non-zero weight.
    virtual bool HasActiveInput(uint32_t motionSet, Slot slot) const = 0;
    virtual float GetClipWeight(uint32_t motionSet, Slot slot, uint32_t input) const = 0;
    virtual void SetClipWeight(uint32_t motionSet, Slot slot, uint32_t input, float weight) = 0;
    // The length of the input's clip in seconds; below 0 when it has none.
    virtual float GetClipLength(uint32_t motionSet, Slot slot, uint32_t input) const = 0;
    // Gives the input the clip of this clip-list index (-1: no clip); a missing list entry leaves
    // the input as it is, and a clip override replaces the clip.
    virtual void AssignClip(uint32_t motionSet, Slot slot, uint32_t input, int32_t clipIndex) = 0;
    virtual int32_t GetMessageFlags(uint32_t motionSet, Slot slot, uint32_t input) const = 0;
    virtual void SetMessageFlags(uint32_t motionSet, Slot slot, uint32_t input, int32_t flags) = 0;
    virtual void SetClipPlayback(uint32_t motionSet, Slot slot, uint32_t input, const StateClipPlayback& playback) = 0;
    virtual void SetClipTiming(uint32_t motionSet, Slot slot, uint32_t input, const StateClipTiming& timing) = 0;
    virtual void SetPoseWeight(uint32_t motionSet, Slot slot, float weight) = 0;
    virtual void CapturePose(uint32_t motionSet, Slot slot) = 0;

protected:
    ~StateMachineTree() = default;
};

void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace,
                          StateMachineTree& tree);
} // namespace torvik
