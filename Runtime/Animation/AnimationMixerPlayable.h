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

    // Evaluates input `index` of a mix into the output; false when there is nothing to evaluate
    // (the input is then left out of the sum).
    using EvaluateInputFunction = bool (*)(void* context, int32_t index, AnimationEvaluationOutput& output);
    // The mix of `count` inputs with these weights (each above 0) as Evaluate makes it, each input
    // evaluated by the function: an owner that knows what is behind the mixer's inputs (the
    // controller playable) mixes them without walking the connections.
    void Mix(const AnimatorEvaluationConstant& constant, const AnimationEvaluationInput& input,
             AnimationEvaluationOutput& output, const float* weights, int32_t count,
             EvaluateInputFunction evaluateInput, void* context);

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
    // What layer `layer` evaluates with: the layer's additive flag and human mask, and the values
    // the first layer last wrote.
    AnimationEvaluationInput LayerInput(int32_t layer, const AnimationEvaluationInput& input) const;
    // After the only layer wrote the output: its masks applied and the layer's output kept, as
    // Evaluate does with one input.
    void FinishSingleLayer(const AnimatorEvaluationConstant& constant, AnimationEvaluationOutput& output);
    int32_t GetLayerCount() const { return static_cast<int32_t>(m_LayerInfo.size()); }
    void SetTrackPerLayerOutputs(bool track) { m_TrackPerLayerOutputs = track; }
    // The output a layer last wrote (null when not tracked or not allocated).
    const torvik::AnimationOutput* GetLayerOutput(int32_t index) const
    {
        return index < static_cast<int32_t>(m_LayerOutputs.size()) ? m_LayerOutputs[index] : nullptr;
    }

private:
    void FreeLayerOutputs();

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
