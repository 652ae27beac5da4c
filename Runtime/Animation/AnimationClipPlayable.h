#pragma once
// AnimationClipPlayable: samples one AnimationClip at its own clock into an evaluation output,
// with the clip's root motion, loop blending and additive reference; the clip's length is its
// duration. Script may not change its inputs.
//
//     AnimationClipPlayable* clip = new AnimationClipPlayable;
//     AnimationPlayable::SetAnimationClip(clip, walk);    // duration := the clip's range stop
//     clip->SetTime(0.25);                                // seconds
//     clip->AllocateMemory(constant);
//     clip->Evaluate(constant, input, output);

#include "Runtime/Animation/AnimationPlayable.h"

namespace torvik
{
struct ClipMemory;
struct ClipOutput;
struct ClipMuscleConstant;
} // namespace torvik

class AnimationClipPlayable : public AnimationPlayable
{
public:
    AnimationClipPlayable();
    ~AnimationClipPlayable() override;

    void PrepareFrame(const FrameData& frame) override;
    // The duration comes from the clip: logs a warning and keeps it.
    void SetDuration(double duration) override;
    void SetTime(double time) override;
    // Both clock readings at once (seconds), as a state machine computes them.
    void SetTimes(float time, float previousTime)
    {
        m_Time = time;
        m_PreviousTime = previousTime;
    }
    double GetTime() const override { return m_Time; }
    void Release() override;

    void AllocateMemory(const AnimatorEvaluationConstant& constant) override;
    void Evaluate(const AnimatorEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  AnimationEvaluationOutput& output) override;
    void CollectClips(std::vector<const AnimationClip*>& clips) const override;
    void CollectClipInfos(std::vector<AnimationClipEventInfo>& infos, float weight) override;
    void ReleaseMemory() override { Release(); }
    Object* GetAsset() const override;
    void SetStateMessageFlags(int32_t flags) override { m_StateMessageFlags = flags; }

    // Stores the clip (null allowed) and takes its range stop as the duration.
    static void SetAnimationClip(AnimationClipPlayable* playable, AnimationClip* clip);
    AnimationClip* GetAnimationClip() const { return m_Clip; }

    float GetPreviousTime() const { return m_PreviousTime; }
    int32_t GetTimeJumpState() const { return m_TimeJumpState; }
    int32_t GetStateMessageFlags() const { return m_StateMessageFlags; }
    void SetSpeed(float speed) { m_Speed = speed; }
    void SetPlaybackSpeed(float speed) { m_PlaybackSpeed = speed; }
    void SetCycleOffset(float offset) { m_CycleOffset = offset; }
    void SetMirror(bool mirror) { m_Mirror = mirror; }
    void SetWriteDefaults(bool writeDefaults) { m_WriteDefaults = writeDefaults; }
    void SetFootIK(bool footIK) { m_FootIK = footIK; }
    void SetStateInfo(const AnimatorStateInfoRecord& info) { m_StateInfo = info; }
    const AnimatorStateInfoRecord& GetStateInfo() const { return m_StateInfo; }
    void SetTransitionState(const AnimationClipTransitionState* state) { m_TransitionState = state; }

private:
    struct Memory
    {
        const torvik::ClipMuscleConstant* muscleConstant = nullptr;
        const AnimationClipBindingEntry* binding = nullptr;
        torvik::ClipMemory* clipMemory = nullptr;
        // The clip's samples of the current time, kept from one evaluation to the next: every
        // evaluation writes the curves it reads.
        torvik::ClipOutput* sample = nullptr;
    };
    // The root-motion bone keeps its global placement while its chain moves by x.
    static void CorrectRootMotionBone(const AnimatorEvaluationConstant& constant, torvik::ValueArray* values,
                                      const torvik::xform& x);

    Memory m_Memory;
    const AnimationClip* m_AllocatedClip = nullptr;
    const torvik::ClipMuscleConstant* m_AllocatedMuscleConstant = nullptr;
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;
    bool m_WriteDefaults = true;
    int32_t m_TimeJumpState = 0;
    int32_t m_StateMessageFlags = 128;
    const AnimationClipTransitionState* m_TransitionState = nullptr;
    AnimatorStateInfoRecord m_StateInfo;
    AnimationClip* m_Clip = nullptr;
    float m_PlaybackSpeed = 1.0f;
    bool m_FootIK = true;
    int32_t m_LastUpdateId = 0;
};
