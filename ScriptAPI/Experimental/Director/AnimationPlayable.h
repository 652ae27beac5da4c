#pragma once
// The animation playables as script sees them: value types holding one Playable handle.
// AnimationPlayable edits its inputs (append, replace, clear); the clip, mixer and layer mixer
// types have no Create (animation trees are built by the engine) and exist so that casts and type
// tests can name them. AnimationPlayableUtilities offers the input edits on a plain handle.
//
//     AnimationPlayable node = ...;               // a handle the engine made
//     int32_t index = node.AppendInput(clip);     // the new input's index
//     node.ReplaceInputs(sources);                // inputs beyond the sources end empty, weight 0
//     node.ClearInputs();
#include <cstdint>

#include "ScriptAPI/Experimental/Director/Playable.h"
#include "scriptrt/Collections.h"

namespace QuellinEngine::Experimental::Director
{
// The input edits shared by AnimationPlayable, CustomAnimationPlayable and the static class.
class AnimationPlayableUtilities : public System::Object
{
    SCRIPT_CLASS(AnimationPlayableUtilities, System::Object);

public:
    // InvalidOperationException when the connection is refused.
    static int32_t AppendInput(Playable target, Playable input);
    static bool ReplaceInput(Playable target, Playable input, int32_t index);
    // True when any source was connected.
    static bool ReplaceInputs(Playable target, Ref<System::Collections::Generic::IEnumerable<Playable>> sources);
    static bool ClearInput(Playable target, int32_t index);
    static bool ClearInputs(Playable target);
};

struct AnimationPlayable
{
    SCRIPT_STRUCT(AnimationPlayable);
    Playable handle;

    Playable get_handle() const { return handle; }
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
    bool IsValid() const { return handle.IsValid(); }
    int32_t get_inputCount() const { return handle.get_inputCount(); }
    Playable GetInput(int32_t index) const { return handle.GetInput(index); }
    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const { return handle.GetHashCode(); }
};

struct AnimatorControllerPlayable
{
    SCRIPT_STRUCT(AnimatorControllerPlayable);
    Playable handle;

    Playable get_handle() const { return handle; }
    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const { return handle.GetHashCode(); }
};

struct AnimationClipPlayable
{
    SCRIPT_STRUCT(AnimationClipPlayable);
    Playable handle;

    Playable get_handle() const { return handle; }
};

struct AnimationMixerPlayable
{
    SCRIPT_STRUCT(AnimationMixerPlayable);
    Playable handle;

    Playable get_handle() const { return handle; }
};

struct AnimationLayerMixerPlayable
{
    SCRIPT_STRUCT(AnimationLayerMixerPlayable);
    Playable handle;

    Playable get_handle() const { return handle; }
};
} // namespace QuellinEngine::Experimental::Director
