#pragma once
// QuellinEngine.Animator: the component that plays an animator controller. Scripts drive it by
// named parameters, read back a layer's current state, weigh its layers and switch root motion.
// A misspelt or mistyped parameter name is reported as a warning by the native side (getters then
// answer 0 or false); nothing is raised.
//
//     Ref<Animator> animator = GetComponent<Animator>();
//     animator->SetFloat(S("Speed"), 2.5f);
//     animator->SetTrigger(S("Jump"));
//     if (animator->GetCurrentAnimatorStateInfo(0).IsName(S("Base Layer.Run"))) ...
//
// The name hash (StringToHash) is the CRC-32 of the name's UTF-8 bytes; 0 for null or empty.
#include <cstdint>

#include "ScriptAPI/AnimatorStateInfo.h"
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/RuntimeAnimatorController.h"

namespace QuellinEngine
{
class Animator : public Behaviour
{
    SCRIPT_CLASS(Animator, Behaviour);

public:
    static int32_t StringToHash(Ref<System::String> name);

    float GetFloat(Ref<System::String> name) { return GetFloatString(name); }
    void SetFloat(Ref<System::String> name, float value) { SetFloatString(name, value); }
    bool GetBool(Ref<System::String> name) { return GetBoolString(name); }
    void SetBool(Ref<System::String> name, bool value) { SetBoolString(name, value); }
    int32_t GetInteger(Ref<System::String> name) { return GetIntegerString(name); }
    void SetInteger(Ref<System::String> name, int32_t value) { SetIntegerString(name, value); }
    void SetTrigger(Ref<System::String> name) { SetTriggerString(name); }
    void ResetTrigger(Ref<System::String> name) { ResetTriggerString(name); }

    float GetFloatString(Ref<System::String> name);
    void SetFloatString(Ref<System::String> name, float value);
    bool GetBoolString(Ref<System::String> name);
    void SetBoolString(Ref<System::String> name, bool value);
    int32_t GetIntegerString(Ref<System::String> name);
    void SetIntegerString(Ref<System::String> name, int32_t value);
    void SetTriggerString(Ref<System::String> name);
    void ResetTriggerString(Ref<System::String> name);

    bool get_applyRootMotion();
    void set_applyRootMotion(bool value);
    float GetLayerWeight(int32_t layerIndex);
    void SetLayerWeight(int32_t layerIndex, float weight);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layerIndex);
    Ref<RuntimeAnimatorController> get_runtimeAnimatorController();
};

// A transition of an animator layer: its name hashes, progress and kind.
struct AnimatorTransitionInfo
{
    SCRIPT_STRUCT(AnimatorTransitionInfo);

    // True when the name's hash is the transition's name hash or, failing that, its full-path hash.
    bool IsName(Ref<System::String> name) const;
    bool IsUserName(Ref<System::String> name) const;
    int32_t get_fullPathHash() const { return m_FullPath; }
    int32_t get_nameHash() const { return m_Name; }
    int32_t get_userNameHash() const { return m_UserName; }
    float get_normalizedTime() const { return m_NormalizedTime; }
    bool get_anyState() const { return m_AnyState; }
    bool get_entry() const { return (m_TransitionType & 2) != 0; }
    bool get_exit() const { return (m_TransitionType & 4) != 0; }

    int32_t m_FullPath = 0;
    int32_t m_UserName = 0;
    int32_t m_Name = 0;
    float m_NormalizedTime = 0;
    bool m_AnyState = false;
    int32_t m_TransitionType = 0;
};

// The clip that fired an event, with its weight in the blend.
struct AnimatorClipInfo
{
    SCRIPT_STRUCT(AnimatorClipInfo);

    int32_t get_clipInstanceID() const { return m_ClipInstanceID; }
    float get_weight() const { return m_Weight; }

    int32_t m_ClipInstanceID = 0;
    float m_Weight = 0;
};
} // namespace QuellinEngine
