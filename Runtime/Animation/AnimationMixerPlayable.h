#pragma once
// The combining animation playables. AnimationMixerPlayable sums its inputs by their weights,
// never normalised: a total below 1 is completed with the default values and the identity
// rotation. AnimationLayerMixerPlayable lays its inputs over each other in order, each layer
// overriding (or adding to) the ones before it under its masks. AnimationPosePlayable replays a
// pose captured from an output.
//
//     AnimationMixerPlayable* mixer = new AnimationMixerPlayable;
//     AnimationPlayable::ConnectInput(walk, mixer, 0, -1);
//     AnimationPlayable::ConnectInput(run, mixer, 0, -1);
//     Playable::SetInputWeight(mixer, 0, 0.25f);
//     AnimationLayerMixerPlayable* layers = ...;
//     layers->GetLayerInfo(1).additive = true;

#include "Runtime/Animation/AnimationPlayable.h"

namespace torvik
{
struct ValueArrayWeight;
}

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    AnimationMixerPlayable();
    ~AnimationMixerPlayable() override;

    const char* GetTypeName() const override { return "AnimationMixerPlayable"; }
    void Release() override;
    void Evaluate(const AnimatorEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  AnimationEvaluationOutput& output) override;

private:
    // The weighted path's output for one input and its weight record, kept from one evaluation to
    // the next (made again for another value constant or output shape): building them counts the
    // whole constant, which costs as much as mixing a clip.
    struct Scratch
    {
        const torvik::ValueArrayConstant* valueConstant = nullptr;
        bool rootMotion = false;
        bool humanoid = false;
        bool skipSecondPose = false;
        torvik::AnimationOutput* output = nullptr;
        torvik::ValueArrayWeight* weights = nullptr;
    };
    Scratch& ScratchFor(const AnimatorEvaluationConstant& constant);
    void FreeScratch();

    Scratch m_Scratch;
};

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    struct LayerInfo
    {
        bool rootMotion = false;
        bool additive = false;
        const torvik::ValueArrayMask* valueMask = nullptr;
        const torvik::HumanPoseMask* humanMask = nullptr;
    };

    AnimationLayerMixerPlayable();
    ~AnimationLayerMixerPlayable() override;

    bool SetInputConnection(Playable* input, int32_t index) override;
    void Release() override;
    void AllocateMemory(const AnimatorEvaluationConstant& constant) override;
    void Evaluate(const AnimatorEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  AnimationEvaluationOutput& output) override;
    void CollectClipInfos(std::vector<AnimationClipEventInfo>& infos, float weight) override;
    void ReleaseMemory() override { Release(); }

    LayerInfo& GetLayerInfo(int32_t index) { return m_LayerInfo[index]; }
    int32_t GetLayerCount() const { return static_cast<int32_t>(m_LayerInfo.size()); }
    void SetTrackPerLayerOutputs(bool track) { m_TrackPerLayerOutputs = track; }
    // The output a layer last wrote (null when not tracked or not allocated).
    const torvik::AnimationOutput* GetLayerOutput(int32_t index) const
    {
        return index < static_cast<int32_t>(m_LayerOutputs.size()) ? m_LayerOutputs[index] : nullptr;
    }

private:
    void FreeLayerOutputs();
    AnimationEvaluationInput LayerInput(int32_t layer, const AnimationEvaluationInput& input) const;

    std::vector<torvik::AnimationOutput*> m_LayerOutputs;
    std::vector<LayerInfo> m_LayerInfo;
    bool m_TrackPerLayerOutputs = true;
};

class AnimationPosePlayable : public AnimationPlayable
{
public:
    AnimationPosePlayable();
    ~AnimationPosePlayable() override;

    void Release() override;
    void AllocateMemory(const AnimatorEvaluationConstant& constant) override;
    void Evaluate(const AnimatorEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  AnimationEvaluationOutput& output) override;
    // With the capture flag set, stores the given output first.
    void PrepareOutputs(const AnimatorEvaluationConstant& constant, torvik::AnimationOutput* output) override;
    void ReleaseMemory() override;

    const torvik::AnimationOutput* GetStoredOutput() const { return m_Stored; }

private:
    torvik::AnimationOutput* m_Stored = nullptr;
    bool m_StoredRootMotion = false;
    bool m_StoredHumanoid = false;
};
