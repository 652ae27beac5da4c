#pragma once
// Playables written in script. CustomAnimationPlayable holds its node's handle; the engine makes
// such objects itself and sets the handle (SetHandle) before the constructor runs, so a `new`
// from script raises InvalidOperationException. A subclass overrides the notifications to take
// part in the graph: the Director calls PrepareFrame and ProcessFrame every evaluated frame,
// OnSetTime and OnSetPlayState when the tree's time or state is set, and OnDestroy when the node
// is freed. ScriptPlayable is the base that script playables derive from.
//
//     class Wave : public ScriptPlayable {
//         void ProcessFrame(FrameData info, Ref<System::Object> playerData) override { ... }
//     };
#include <cstdint>

#include "ScriptAPI/Experimental/Director/AnimationPlayable.h"
#include "ScriptAPI/Experimental/Director/Playable.h"

namespace QuellinEngine::Experimental::Director
{
class CustomAnimationPlayable : public System::Object
{
    SCRIPT_CLASS(CustomAnimationPlayable, System::Object);

public:
    // Raises InvalidOperationException unless the engine set a valid handle first.
    void ctor();

    Playable get_handle() const { return handle; }
    void SetHandle(int32_t version, void* node);
    void Destroy() { handle.Destroy(); }
    // NullReferenceException for a null instance.
    static Playable ToPlayable(Ref<CustomAnimationPlayable> playable);
    static AnimationPlayable ToAnimationPlayable(Ref<CustomAnimationPlayable> playable);

    virtual void PrepareFrame(FrameData) {}
    virtual void ProcessFrame(FrameData, Ref<System::Object>) {}
    virtual void OnSetTime(float) {}
    virtual void OnSetPlayState(PlayState) {}
    virtual void OnDestroy() {}

    int32_t get_inputCount() const { return handle.get_inputCount(); }
    Playable GetInput(int32_t index) const { return handle.GetInput(index); }
    int32_t get_outputCount() const { return handle.get_outputCount(); }
    Playable GetOutput(int32_t index) const { return handle.GetOutput(index); }
    float GetInputWeight(int32_t index) const { return handle.GetInputWeight(index); }
    void SetInputWeight(int32_t index, float weight) { handle.SetInputWeight(index, weight); }
    PlayState get_state() const { return handle.get_state(); }
    void set_state(PlayState value) { handle.set_state(value); }
    double get_time() const { return handle.get_time(); }
    void set_time(double value) { handle.set_time(value); }
    double get_duration() const { return handle.get_duration(); }
    void set_duration(double value) { handle.set_duration(value); }

    int32_t AppendInput(Playable input) { return AnimationPlayableUtilities::AppendInput(handle, input); }
    bool ReplaceInput(Playable input, int32_t index)
    {
        return AnimationPlayableUtilities::ReplaceInput(handle, input, index);
    }
    bool ReplaceInputs(Ref<System::Collections::Generic::IEnumerable<Playable>> sources)
    {
        return AnimationPlayableUtilities::ReplaceInputs(handle, sources);
    }
    bool ClearInput(int32_t index) { return AnimationPlayableUtilities::ClearInput(handle, index); }
    bool ClearInputs() { return AnimationPlayableUtilities::ClearInputs(handle); }

private:
    Playable handle;
};

class ScriptPlayable : public CustomAnimationPlayable
{
    SCRIPT_CLASS(ScriptPlayable, CustomAnimationPlayable);
};
} // namespace QuellinEngine::Experimental::Director
