#pragma once
// QuellinEngine.AnimationCurve: a script handle on a native animation curve, which it owns from
// construction until its finaliser runs. Its one field is the native curve's address; engine code
// that copies curves (script field serialization) reads and writes the curve through it.
//
//     Ref<AnimationCurve> curve = AnimationCurve::New(keys);   // keys copied, bad ones dropped, sorted
//     curve->AddKey(2.0f, 1.0f);
//     float v = curve->Evaluate(0.5f);
//     Ref<scriptrt::Array<Keyframe>> copy = curve->get_keys();
//
// Calls on a curve whose native curve is gone raise NullReferenceException "GetRef".
#include <cstdint>

#include "ScriptAPI/Keyframe.h"
#include "scriptrt/Array.h"
#include "scriptrt/Enum.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
using scriptrt::Ref;

// How a curve (or an animation) goes on outside its keys. Once and Clamp are one mode.
enum class WrapMode : int32_t
{
    Default = 0,
    Once = 1,
    Clamp = 1,
    Loop = 2,
    PingPong = 4,
    ClampForever = 8,
};
SCRIPT_ENUM(WrapMode, "QuellinEngine", Default, Once, Clamp, Loop, PingPong, ClampForever);

class AnimationCurve : public System::Object
{
    SCRIPT_CLASS(AnimationCurve, System::Object);

public:
    // No keys.
    void ctor();
    void ctor(Ref<scriptrt::Array<Keyframe>> keys);
    // Frees the native curve, then runs the base finaliser in every case.
    void Finalize() override;

    float Evaluate(float time);
    // A new array with a copy of every key.
    Ref<scriptrt::Array<Keyframe>> get_keys() { return GetKeys(); }
    Ref<scriptrt::Array<Keyframe>> GetKeys();
    // The index of the new key, or -1 (nothing added) when a key has exactly that time. This form
    // smooths the tangents of the new key and its neighbours; the other keeps the key as given.
    int32_t AddKey(float time, float value);
    int32_t AddKey(Keyframe key);
    // IndexOutOfRangeException "GetKey" outside 0 … length - 1.
    Keyframe get_Item(int32_t index);
    int32_t get_length();
    // How the curve goes on before its first key and after its last.
    void set_preWrapMode(WrapMode mode);
    void set_postWrapMode(WrapMode mode);

    // A straight line between two keys.
    static Ref<AnimationCurve> Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // Flat tangents at both keys.
    static Ref<AnimationCurve> EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

    static int32_t INTERNAL_CALL_AddKey_Internal(Ref<AnimationCurve> self, Keyframe& key);
    static void INTERNAL_CALL_GetKey_Internal(Ref<AnimationCurve> self, int32_t index, Keyframe& key);

private:
    void Init(Ref<scriptrt::Array<Keyframe>> keys);
    void Cleanup();

    void* m_Ptr;
};
} // namespace QuellinEngine
