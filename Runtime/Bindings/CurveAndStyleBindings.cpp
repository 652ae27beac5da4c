// Native halves of the curve, gradient, rect offset and GUI style script classes.
//
// Sections: [helpers] [AnimationCurve] [Gradient] [RectOffset] [GUIStyleState] [GUIStyle]
// [registration]
// Each script object owns its record from Init until Cleanup; Cleanup frees the record and clears
// the field, so a second Cleanup (explicit, then from the finaliser) frees nothing. Every other
// call on an object without a record raises NullReferenceException "GetRef".
#include "Runtime/Bindings/RegisterInternalCalls.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"

namespace
{
// ---- [helpers] ------------------------------------------------------------------------------

typedef ScriptingObjectPtr ManagedPtr;

// The record address in the object's first field (null for a null object).
template<class T>
T* GetNativeRecord(ManagedPtr self)
{
    return static_cast<T*>(ScriptingObjectGetRecordPtr(self));
}

// Stores a new record in a live object; a null object raises before anything is allocated.
template<class T>
void InitRecord(ManagedPtr self)
{
    if (self == nullptr)
        RaiseNullReferenceException("GetRef");
    ScriptingObjectSetRecordPtr(self, new T());
}

// Frees the record once: the field is cleared, so the finaliser's clean-up after an explicit one
// finds nothing to free.
template<class T>
void CleanupRecord(ManagedPtr self)
{
    T* record = GetNativeRecord<T>(self);
    if (record == nullptr)
        return;
    ScriptingObjectSetRecordPtr(self, nullptr);
    delete record;
}

void CheckIndex(int32_t index, int32_t count)
{
    if (index < 0 || index >= count)
        RaiseIndexOutOfRangeException("Index %d is outside 0 to %d", index, count - 1);
}

// ---- [AnimationCurve] -------------------------------------------------------------------------

void AnimationCurve_Init(ManagedPtr self, ManagedPtr keys)
{
    InitRecord<AnimationCurve>(self);
    AnimationCurve& curve = GetRecordOrRaise<AnimationCurve>(self);
    const int64_t count = ScriptingArrayLengthSafe(keys);
    if (count > 0)
    {
        const Keyframe* first = static_cast<const Keyframe*>(ScriptingArrayElementPtr(keys, 0, sizeof(Keyframe)));
        curve.Assign(first, first + count);
    }
    curve.RemoveInvalidKeys();
    curve.Sort();
}

void AnimationCurve_Cleanup(ManagedPtr self)
{
    CleanupRecord<AnimationCurve>(self);
}

float AnimationCurve_Evaluate(ManagedPtr self, float time)
{
    return GetRecordOrRaise<AnimationCurve>(self).Evaluate(time);
}

int32_t AnimationCurve_AddKey(ManagedPtr self, float time, float value)
{
    return GetRecordOrRaise<AnimationCurve>(self).AddKeyAutoTangents(time, value);
}

int32_t AnimationCurve_AddKey_Internal(ManagedPtr self, const Keyframe* key)
{
    const Keyframe copy = *key;
    return GetRecordOrRaise<AnimationCurve>(self).AddKey(copy);
}

int32_t AnimationCurve_get_length(ManagedPtr self)
{
    return GetRecordOrRaise<AnimationCurve>(self).GetKeyCount();
}

void AnimationCurve_GetKey_Internal(ManagedPtr self, int32_t index, Keyframe* key)
{
    const AnimationCurve& curve = GetRecordOrRaise<AnimationCurve>(self);
    if (index < 0 || index >= curve.GetKeyCount())
        RaiseIndexOutOfRangeException("GetKey");
    *key = curve.GetKey(index);
}

ManagedPtr AnimationCurve_GetKeys(ManagedPtr self)
{
    const AnimationCurve& curve = GetRecordOrRaise<AnimationCurve>(self);
    const int count = curve.GetKeyCount();
    ScriptingClassPtr keyframeClass = GetCommonScriptingClasses().keyframe;
    if (keyframeClass == nullptr)
    {
        LogErrorMessage("AnimationCurve.GetKeys: the script class QuellinEngine.Keyframe is not loaded.");
        return nullptr;
    }
    ScriptingArrayPtr array = ScriptingArrayNew(keyframeClass, sizeof(Keyframe), count);
    if (array == nullptr)
        return nullptr;
    if (count > 0)
        std::memcpy(ScriptingArrayElementPtr(array, 0, sizeof(Keyframe)), curve.GetKeys().data(),
                    sizeof(Keyframe) * size_t(count));
    return array;
}

void AnimationCurve_set_preWrapMode(ManagedPtr self, int32_t mode)
{
    GetRecordOrRaise<AnimationCurve>(self).SetPreInfinity(mode);
}

void AnimationCurve_set_postWrapMode(ManagedPtr self, int32_t mode)
{
    GetRecordOrRaise<AnimationCurve>(self).SetPostInfinity(mode);
}

// ---- [Gradient] -------------------------------------------------------------------------------

void Gradient_Init(ManagedPtr self)
{
    InitRecord<Gradient>(self);
}

void Gradient_Cleanup(ManagedPtr self)
{
    CleanupRecord<Gradient>(self);
}

// ---- [RectOffset] -----------------------------------------------------------------------------

void RectOffset_Init(ManagedPtr self)
{
    InitRecord<RectOffset>(self);
}

void RectOffset_Cleanup(ManagedPtr self)
{
    CleanupRecord<RectOffset>(self);
}

int32_t RectOffset_get_left(ManagedPtr self)
{
    return GetRecordOrRaise<RectOffset>(self).m_Left;
}
void RectOffset_set_left(ManagedPtr self, int32_t value)
{
    GetRecordOrRaise<RectOffset>(self).m_Left = value;
}
int32_t RectOffset_get_right(ManagedPtr self)
{
    return GetRecordOrRaise<RectOffset>(self).m_Right;
}
void RectOffset_set_right(ManagedPtr self, int32_t value)
{
    GetRecordOrRaise<RectOffset>(self).m_Right = value;
}
int32_t RectOffset_get_top(ManagedPtr self)
{
    return GetRecordOrRaise<RectOffset>(self).m_Top;
}
void RectOffset_set_top(ManagedPtr self, int32_t value)
{
    GetRecordOrRaise<RectOffset>(self).m_Top = value;
}
int32_t RectOffset_get_bottom(ManagedPtr self)
{
    return GetRecordOrRaise<RectOffset>(self).m_Bottom;
}
void RectOffset_set_bottom(ManagedPtr self, int32_t value)
{
    GetRecordOrRaise<RectOffset>(self).m_Bottom = value;
}
int32_t RectOffset_get_horizontal(ManagedPtr self)
{
    return GetRecordOrRaise<RectOffset>(self).GetHorizontal();
}
int32_t RectOffset_get_vertical(ManagedPtr self)
{
    return GetRecordOrRaise<RectOffset>(self).GetVertical();
}

void RectOffset_Add(ManagedPtr self, const Rectf* rect, Rectf* result)
{
    *result = GetRecordOrRaise<RectOffset>(self).Add(*rect);
}

void RectOffset_Remove(ManagedPtr self, const Rectf* rect, Rectf* result)
{
    *result = GetRecordOrRaise<RectOffset>(self).Remove(*rect);
}

// ---- [GUIStyleState] --------------------------------------------------------------------------

void GUIStyleState_Init(ManagedPtr self)
{
    InitRecord<GUIStyleState>(self);
}

void GUIStyleState_Cleanup(ManagedPtr self)
{
    CleanupRecord<GUIStyleState>(self);
}

void GUIStyleState_set_textColor(ManagedPtr self, const ColorRGBAf* color)
{
    GetRecordOrRaise<GUIStyleState>(self).m_TextColor = *color;
}

// ---- [GUIStyle] -------------------------------------------------------------------------------

void GUIStyle_Init(ManagedPtr self)
{
    InitRecord<GUIStyle>(self);
}

void GUIStyle_InitCopy(ManagedPtr self, ManagedPtr other)
{
    if (self == nullptr)
        RaiseNullReferenceException("GetRef");
    // Checked before anything is allocated, so a raise leaks nothing.
    const GUIStyle& source = GetRecordOrRaise<GUIStyle>(other);
    ScriptingObjectSetRecordPtr(self, new GUIStyle(source));
}

void GUIStyle_Cleanup(ManagedPtr self)
{
    CleanupRecord<GUIStyle>(self);
}

ManagedPtr GUIStyle_get_name(ManagedPtr self)
{
    const EngineString& name = GetRecordOrRaise<GUIStyle>(self).m_Name;
    return ScriptingStringNewLength(name.data(), name.size());
}

void GUIStyle_set_name(ManagedPtr self, ManagedPtr value)
{
    GUIStyle& style = GetRecordOrRaise<GUIStyle>(self);
    style.m_Name = ScriptingStringToEngineString(value);
}

void GUIStyle_GetStyleStatePtr(ManagedPtr self, int32_t index, void** result)
{
    GUIStyle& style = GetRecordOrRaise<GUIStyle>(self);
    CheckIndex(index, GUIStyle::kStateCount);
    *result = &style.GetState(index);
}

void GUIStyle_AssignStyleState(ManagedPtr self, int32_t index, void* source)
{
    GUIStyle& style = GetRecordOrRaise<GUIStyle>(self);
    CheckIndex(index, GUIStyle::kStateCount);
    if (source == nullptr)
        RaiseNullReferenceException("GetRef");
    style.GetState(index) = *static_cast<const GUIStyleState*>(source);
}

void GUIStyle_GetRectOffsetPtr(ManagedPtr self, int32_t index, void** result)
{
    GUIStyle& style = GetRecordOrRaise<GUIStyle>(self);
    CheckIndex(index, GUIStyle::kOffsetCount);
    *result = &style.GetOffset(index);
}

void GUIStyle_AssignRectOffset(ManagedPtr self, int32_t index, void* source)
{
    GUIStyle& style = GetRecordOrRaise<GUIStyle>(self);
    CheckIndex(index, GUIStyle::kOffsetCount);
    if (source == nullptr)
        RaiseNullReferenceException("GetRef");
    style.GetOffset(index) = *static_cast<const RectOffset*>(source);
}

// The simple properties: a getter and a setter per record field.
template<class T, T GUIStyle::*Field>
T GUIStyle_Get(ManagedPtr self)
{
    return GetRecordOrRaise<GUIStyle>(self).*Field;
}

template<class T, T GUIStyle::*Field>
void GUIStyle_Set(ManagedPtr self, T value)
{
    GetRecordOrRaise<GUIStyle>(self).*Field = value;
}

template<Vector2f GUIStyle::*Field>
void GUIStyle_GetVector(ManagedPtr self, Vector2f* value)
{
    *value = GetRecordOrRaise<GUIStyle>(self).*Field;
}

template<Vector2f GUIStyle::*Field>
void GUIStyle_SetVector(ManagedPtr self, const Vector2f* value)
{
    GetRecordOrRaise<GUIStyle>(self).*Field = *value;
}

template<class T, T GUIStyle::*Field>
void RegisterStyleProperty(const char* getter, const char* setter)
{
    RegisterInternalCall(getter, &GUIStyle_Get<T, Field>);
    RegisterInternalCall(setter, &GUIStyle_Set<T, Field>);
}
} // namespace

// ---- [registration] ---------------------------------------------------------------------------

void RegisterCurveAndStyleInternalCalls()
{

    RegisterInternalCall("QuellinEngine.AnimationCurve::Init", &AnimationCurve_Init);
    RegisterInternalCall("QuellinEngine.AnimationCurve::Cleanup", &AnimationCurve_Cleanup);
    RegisterInternalCall("QuellinEngine.AnimationCurve::Evaluate", &AnimationCurve_Evaluate);
    RegisterInternalCall("QuellinEngine.AnimationCurve::AddKey", &AnimationCurve_AddKey);
    RegisterInternalCall("QuellinEngine.AnimationCurve::INTERNAL_CALL_AddKey_Internal",
                         &AnimationCurve_AddKey_Internal);
    RegisterInternalCall("QuellinEngine.AnimationCurve::get_length", &AnimationCurve_get_length);
    RegisterInternalCall("QuellinEngine.AnimationCurve::INTERNAL_CALL_GetKey_Internal",
                         &AnimationCurve_GetKey_Internal);
    RegisterInternalCall("QuellinEngine.AnimationCurve::GetKeys", &AnimationCurve_GetKeys);
    RegisterInternalCall("QuellinEngine.AnimationCurve::set_preWrapMode", &AnimationCurve_set_preWrapMode);
    RegisterInternalCall("QuellinEngine.AnimationCurve::set_postWrapMode", &AnimationCurve_set_postWrapMode);

    RegisterInternalCall("QuellinEngine.Gradient::Init", &Gradient_Init);
    RegisterInternalCall("QuellinEngine.Gradient::Cleanup", &Gradient_Cleanup);

    RegisterInternalCall("QuellinEngine.RectOffset::Init", &RectOffset_Init);
    RegisterInternalCall("QuellinEngine.RectOffset::Cleanup", &RectOffset_Cleanup);
    RegisterInternalCall("QuellinEngine.RectOffset::get_left", &RectOffset_get_left);
    RegisterInternalCall("QuellinEngine.RectOffset::set_left", &RectOffset_set_left);
    RegisterInternalCall("QuellinEngine.RectOffset::get_right", &RectOffset_get_right);
    RegisterInternalCall("QuellinEngine.RectOffset::set_right", &RectOffset_set_right);
    RegisterInternalCall("QuellinEngine.RectOffset::get_top", &RectOffset_get_top);
    RegisterInternalCall("QuellinEngine.RectOffset::set_top", &RectOffset_set_top);
    RegisterInternalCall("QuellinEngine.RectOffset::get_bottom", &RectOffset_get_bottom);
    RegisterInternalCall("QuellinEngine.RectOffset::set_bottom", &RectOffset_set_bottom);
    RegisterInternalCall("QuellinEngine.RectOffset::get_horizontal", &RectOffset_get_horizontal);
    RegisterInternalCall("QuellinEngine.RectOffset::get_vertical", &RectOffset_get_vertical);
    RegisterInternalCall("QuellinEngine.RectOffset::INTERNAL_CALL_Add", &RectOffset_Add);
    RegisterInternalCall("QuellinEngine.RectOffset::INTERNAL_CALL_Remove", &RectOffset_Remove);

    RegisterInternalCall("QuellinEngine.GUIStyleState::Init", &GUIStyleState_Init);
    RegisterInternalCall("QuellinEngine.GUIStyleState::Cleanup", &GUIStyleState_Cleanup);
    RegisterInternalCall("QuellinEngine.GUIStyleState::INTERNAL_set_textColor", &GUIStyleState_set_textColor);

    RegisterInternalCall("QuellinEngine.GUIStyle::Init", &GUIStyle_Init);
    RegisterInternalCall("QuellinEngine.GUIStyle::InitCopy", &GUIStyle_InitCopy);
    RegisterInternalCall("QuellinEngine.GUIStyle::Cleanup", &GUIStyle_Cleanup);
    RegisterInternalCall("QuellinEngine.GUIStyle::get_name", &GUIStyle_get_name);
    RegisterInternalCall("QuellinEngine.GUIStyle::set_name", &GUIStyle_set_name);
    RegisterInternalCall("QuellinEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr", &GUIStyle_GetStyleStatePtr);
    RegisterInternalCall("QuellinEngine.GUIStyle::AssignStyleState", &GUIStyle_AssignStyleState);
    RegisterInternalCall("QuellinEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr", &GUIStyle_GetRectOffsetPtr);
    RegisterInternalCall("QuellinEngine.GUIStyle::AssignRectOffset", &GUIStyle_AssignRectOffset);

    RegisterStyleProperty<int32_t, &GUIStyle::m_ImagePosition>("QuellinEngine.GUIStyle::get_imagePosition",
                                                               "QuellinEngine.GUIStyle::set_imagePosition");
    RegisterStyleProperty<int32_t, &GUIStyle::m_Alignment>("QuellinEngine.GUIStyle::get_alignment",
                                                           "QuellinEngine.GUIStyle::set_alignment");
    RegisterStyleProperty<bool, &GUIStyle::m_WordWrap>("QuellinEngine.GUIStyle::get_wordWrap",
                                                       "QuellinEngine.GUIStyle::set_wordWrap");
    RegisterStyleProperty<int32_t, &GUIStyle::m_Clipping>("QuellinEngine.GUIStyle::get_clipping",
                                                          "QuellinEngine.GUIStyle::set_clipping");
    RegisterInternalCall("QuellinEngine.GUIStyle::INTERNAL_get_contentOffset",
                         &GUIStyle_GetVector<&GUIStyle::m_ContentOffset>);
    RegisterInternalCall("QuellinEngine.GUIStyle::INTERNAL_set_contentOffset",
                         &GUIStyle_SetVector<&GUIStyle::m_ContentOffset>);
    RegisterInternalCall("QuellinEngine.GUIStyle::INTERNAL_get_Internal_clipOffset",
                         &GUIStyle_GetVector<&GUIStyle::m_ClipOffset>);
    RegisterInternalCall("QuellinEngine.GUIStyle::INTERNAL_set_Internal_clipOffset",
                         &GUIStyle_SetVector<&GUIStyle::m_ClipOffset>);
    RegisterStyleProperty<float, &GUIStyle::m_FixedWidth>("QuellinEngine.GUIStyle::get_fixedWidth",
                                                          "QuellinEngine.GUIStyle::set_fixedWidth");
    RegisterStyleProperty<float, &GUIStyle::m_FixedHeight>("QuellinEngine.GUIStyle::get_fixedHeight",
                                                           "QuellinEngine.GUIStyle::set_fixedHeight");
    RegisterStyleProperty<bool, &GUIStyle::m_StretchWidth>("QuellinEngine.GUIStyle::get_stretchWidth",
                                                           "QuellinEngine.GUIStyle::set_stretchWidth");
    RegisterStyleProperty<bool, &GUIStyle::m_StretchHeight>("QuellinEngine.GUIStyle::get_stretchHeight",
                                                            "QuellinEngine.GUIStyle::set_stretchHeight");
    RegisterStyleProperty<int32_t, &GUIStyle::m_FontSize>("QuellinEngine.GUIStyle::get_fontSize",
                                                          "QuellinEngine.GUIStyle::set_fontSize");
    RegisterStyleProperty<int32_t, &GUIStyle::m_FontStyle>("QuellinEngine.GUIStyle::get_fontStyle",
                                                           "QuellinEngine.GUIStyle::set_fontStyle");
    RegisterStyleProperty<bool, &GUIStyle::m_RichText>("QuellinEngine.GUIStyle::get_richText",
                                                       "QuellinEngine.GUIStyle::set_richText");
}
