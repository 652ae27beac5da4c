#include "ScriptAPI/Animator.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
int32_t Animator::StringToHash(Ref<System::String> name)
{
    return SCRIPT_ICALL("QuellinEngine.Animator::StringToHash(System.String)", int32_t(System::String*))(name.get());
}

float Animator::GetFloatString(Ref<System::String> name)
{
    return SCRIPT_ICALL("QuellinEngine.Animator::GetFloatString(System.String)",
                        float(Animator*, System::String*))(this, name.get());
}
void Animator::SetFloatString(Ref<System::String> name, float value)
{
    SCRIPT_ICALL("QuellinEngine.Animator::SetFloatString(System.String,System.Single)",
                 void(Animator*, System::String*, float))
    (this, name.get(), value);
}
bool Animator::GetBoolString(Ref<System::String> name)
{
    return SCRIPT_ICALL("QuellinEngine.Animator::GetBoolString(System.String)",
                        bool(Animator*, System::String*))(this, name.get());
}
void Animator::SetBoolString(Ref<System::String> name, bool value)
{
    SCRIPT_ICALL("QuellinEngine.Animator::SetBoolString(System.String,System.Boolean)",
                 void(Animator*, System::String*, bool))
    (this, name.get(), value);
}
int32_t Animator::GetIntegerString(Ref<System::String> name)
{
    return SCRIPT_ICALL("QuellinEngine.Animator::GetIntegerString(System.String)",
                        int32_t(Animator*, System::String*))(this, name.get());
}
void Animator::SetIntegerString(Ref<System::String> name, int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.Animator::SetIntegerString(System.String,System.Int32)",
                 void(Animator*, System::String*, int32_t))
    (this, name.get(), value);
}
void Animator::SetTriggerString(Ref<System::String> name)
{
    SCRIPT_ICALL("QuellinEngine.Animator::SetTriggerString(System.String)", void(Animator*, System::String*))
    (this, name.get());
}
void Animator::ResetTriggerString(Ref<System::String> name)
{
    SCRIPT_ICALL("QuellinEngine.Animator::ResetTriggerString(System.String)", void(Animator*, System::String*))
    (this, name.get());
}
bool Animator::get_applyRootMotion()
{
    return SCRIPT_ICALL("QuellinEngine.Animator::get_applyRootMotion()", bool(Animator*))(this);
}
void Animator::set_applyRootMotion(bool value)
{
    SCRIPT_ICALL("QuellinEngine.Animator::set_applyRootMotion(System.Boolean)", void(Animator*, bool))(this, value);
}
float Animator::GetLayerWeight(int32_t layerIndex)
{
    return SCRIPT_ICALL("QuellinEngine.Animator::GetLayerWeight(System.Int32)", float(Animator*, int32_t))(this,
                                                                                                           layerIndex);
}
void Animator::SetLayerWeight(int32_t layerIndex, float weight)
{
    SCRIPT_ICALL("QuellinEngine.Animator::SetLayerWeight(System.Int32,System.Single)", void(Animator*, int32_t, float))
    (this, layerIndex, weight);
}
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layerIndex)
{
    return SCRIPT_ICALL("QuellinEngine.Animator::GetCurrentAnimatorStateInfo(System.Int32)",
                        AnimatorStateInfo(Animator*, int32_t))(this, layerIndex);
}
Ref<RuntimeAnimatorController> Animator::get_runtimeAnimatorController()
{
    return SCRIPT_ICALL("QuellinEngine.Animator::get_runtimeAnimatorController()",
                        RuntimeAnimatorController * (Animator*))(this);
}

bool AnimatorTransitionInfo::IsName(Ref<System::String> name) const
{
    const int32_t hash = Animator::StringToHash(name);
    return hash == m_Name || hash == m_FullPath;
}
bool AnimatorTransitionInfo::IsUserName(Ref<System::String> name) const
{
    return Animator::StringToHash(name) == m_UserName;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Animator, "QuellinEngine", SCRIPT_METHOD(StringToHash), SCRIPT_METHOD(GetFloat),
               SCRIPT_METHOD(SetFloat), SCRIPT_METHOD(GetBool), SCRIPT_METHOD(SetBool), SCRIPT_METHOD(GetInteger),
               SCRIPT_METHOD(SetInteger), SCRIPT_METHOD(SetTrigger), SCRIPT_METHOD(ResetTrigger),
               SCRIPT_METHOD(GetFloatString), SCRIPT_METHOD(SetFloatString), SCRIPT_METHOD(GetBoolString),
               SCRIPT_METHOD(SetBoolString), SCRIPT_METHOD(GetIntegerString), SCRIPT_METHOD(SetIntegerString),
               SCRIPT_METHOD(SetTriggerString), SCRIPT_METHOD(ResetTriggerString), SCRIPT_PROPERTY(applyRootMotion),
               SCRIPT_METHOD(GetLayerWeight), SCRIPT_METHOD(SetLayerWeight), SCRIPT_METHOD(GetCurrentAnimatorStateInfo),
               SCRIPT_PROPERTY(runtimeAnimatorController));
SCRIPT_REFLECT(QuellinEngine::AnimatorTransitionInfo, "QuellinEngine", SCRIPT_FIELD(m_FullPath),
               SCRIPT_FIELD(m_UserName), SCRIPT_FIELD(m_Name), SCRIPT_FIELD(m_NormalizedTime), SCRIPT_FIELD(m_AnyState),
               SCRIPT_FIELD(m_TransitionType), SCRIPT_METHOD(IsName), SCRIPT_METHOD(IsUserName),
               SCRIPT_PROPERTY(fullPathHash), SCRIPT_PROPERTY(nameHash), SCRIPT_PROPERTY(userNameHash),
               SCRIPT_PROPERTY(normalizedTime), SCRIPT_PROPERTY(anyState), SCRIPT_PROPERTY(entry),
               SCRIPT_PROPERTY(exit));
SCRIPT_REFLECT(QuellinEngine::AnimatorClipInfo, "QuellinEngine", SCRIPT_FIELD(m_ClipInstanceID), SCRIPT_FIELD(m_Weight),
               SCRIPT_PROPERTY(clipInstanceID), SCRIPT_PROPERTY(weight));
