#include "ScriptAPI/AnimationCurve.h"

#include "ScriptAPI/BaseFinalizer.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void AnimationCurve::ctor()
{
    Init(nullptr);
}

void AnimationCurve::ctor(Ref<scriptrt::Array<Keyframe>> keys)
{
    scriptrt::RunBaseConstructors<AnimationCurve>(this);
    Init(keys);
}

void AnimationCurve::Finalize()
{
    BaseFinalizer base{this};
    Cleanup();
}

void AnimationCurve::Init(Ref<scriptrt::Array<Keyframe>> keys)
{
    SCRIPT_ICALL("QuellinEngine.AnimationCurve::Init(QuellinEngine.Keyframe[])",
                 void(AnimationCurve*, scriptrt::Array<Keyframe>*))
    (this, keys.get());
}

void AnimationCurve::Cleanup()
{
    SCRIPT_ICALL("QuellinEngine.AnimationCurve::Cleanup()", void(AnimationCurve*))(this);
}

float AnimationCurve::Evaluate(float time)
{
    return SCRIPT_ICALL("QuellinEngine.AnimationCurve::Evaluate(System.Single)", float(AnimationCurve*, float))(this,
                                                                                                                time);
}

Ref<scriptrt::Array<Keyframe>> AnimationCurve::GetKeys()
{
    return Ref<scriptrt::Array<Keyframe>>(
        SCRIPT_ICALL("QuellinEngine.AnimationCurve::GetKeys()", scriptrt::Array<Keyframe> * (AnimationCurve*))(this));
}

int32_t AnimationCurve::AddKey(float time, float value)
{
    return SCRIPT_ICALL("QuellinEngine.AnimationCurve::AddKey(System.Single,System.Single)",
                        int32_t(AnimationCurve*, float, float))(this, time, value);
}

int32_t AnimationCurve::AddKey(Keyframe key)
{
    return INTERNAL_CALL_AddKey_Internal(Ref<AnimationCurve>(this), key);
}

int32_t AnimationCurve::INTERNAL_CALL_AddKey_Internal(Ref<AnimationCurve> self, Keyframe& key)
{
    return SCRIPT_ICALL("QuellinEngine.AnimationCurve::INTERNAL_CALL_AddKey_Internal(QuellinEngine.AnimationCurve,"
                        "QuellinEngine.Keyframe&)",
                        int32_t(AnimationCurve*, Keyframe*))(self.get(), &key);
}

Keyframe AnimationCurve::get_Item(int32_t index)
{
    Keyframe key{};
    INTERNAL_CALL_GetKey_Internal(Ref<AnimationCurve>(this), index, key);
    return key;
}

void AnimationCurve::INTERNAL_CALL_GetKey_Internal(Ref<AnimationCurve> self, int32_t index, Keyframe& key)
{
    SCRIPT_ICALL(
        "QuellinEngine.AnimationCurve::INTERNAL_CALL_GetKey_Internal(QuellinEngine.AnimationCurve,System.Int32,"
        "QuellinEngine.Keyframe&)",
        void(AnimationCurve*, int32_t, Keyframe*))
    (self.get(), index, &key);
}

int32_t AnimationCurve::get_length()
{
    return SCRIPT_ICALL("QuellinEngine.AnimationCurve::get_length()", int32_t(AnimationCurve*))(this);
}

void AnimationCurve::set_preWrapMode(WrapMode mode)
{
    SCRIPT_ICALL("QuellinEngine.AnimationCurve::set_preWrapMode(QuellinEngine.WrapMode)",
                 void(AnimationCurve*, int32_t))
    (this, int32_t(mode));
}

void AnimationCurve::set_postWrapMode(WrapMode mode)
{
    SCRIPT_ICALL("QuellinEngine.AnimationCurve::set_postWrapMode(QuellinEngine.WrapMode)",
                 void(AnimationCurve*, int32_t))
    (this, int32_t(mode));
}

Ref<AnimationCurve> AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    const float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    Ref<scriptrt::Array<Keyframe>> keys = scriptrt::Array<Keyframe>::New(2);
    (*keys)[0] = Keyframe{timeStart, valueStart, 0.0f, slope};
    (*keys)[1] = Keyframe{timeEnd, valueEnd, slope, 0.0f};
    return AnimationCurve::New(keys);
}

Ref<AnimationCurve> AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    Ref<scriptrt::Array<Keyframe>> keys = scriptrt::Array<Keyframe>::New(2);
    (*keys)[0] = Keyframe{timeStart, valueStart, 0.0f, 0.0f};
    (*keys)[1] = Keyframe{timeEnd, valueEnd, 0.0f, 0.0f};
    return AnimationCurve::New(keys);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::AnimationCurve, "QuellinEngine", SCRIPT_PRIVATE_FIELD(m_Ptr), SCRIPT_CTOR(),
               SCRIPT_METHOD(Init), SCRIPT_METHOD(Cleanup), SCRIPT_METHOD(Evaluate), SCRIPT_PROPERTY(keys),
               SCRIPT_METHOD(GetKeys), SCRIPT_METHOD_SIG(AddKey, int32_t(float, float)),
               SCRIPT_METHOD_SIG(AddKey, int32_t(QuellinEngine::Keyframe)), SCRIPT_PROPERTY(Item),
               SCRIPT_PROPERTY(length), SCRIPT_PROPERTY(preWrapMode), SCRIPT_PROPERTY(postWrapMode),
               SCRIPT_METHOD(Linear), SCRIPT_METHOD(EaseInOut), SCRIPT_METHOD(INTERNAL_CALL_AddKey_Internal),
               SCRIPT_METHOD(INTERNAL_CALL_GetKey_Internal), SCRIPT_FINALIZER());
