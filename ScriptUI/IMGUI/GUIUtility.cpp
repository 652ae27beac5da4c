#include "ScriptUI/IMGUI/GUIUtility.h"

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/Event.h"
#include "ScriptUI/IMGUI/GUIContent.h"
#include "ScriptUI/IMGUI/GUILayoutUtility.h"
#include "ScriptUI/IMGUI/GUISkin.h"
#include "ScriptUI/IMGUI/GUIStateObjectCache.h"
#include "scriptrt/Exception.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace
{
// Local to absolute coordinates of the current clip.
Vector2 Unclip(Vector2 point)
{
    SCRIPT_ICALL("QuellinEngine.GUIClip::INTERNAL_CALL_Unclip_Vector2(QuellinEngine.Vector2&)", void(Vector2*))
    (&point);
    return point;
}
} // namespace

GUIUtility::Statics& GUIUtility::S()
{
    static Statics statics;
    return statics;
}

int32_t GUIUtility::GetControlID(int32_t hint, int32_t focus)
{
    return SCRIPT_ICALL("QuellinEngine.GUIUtility::GetControlID(System.Int32,QuellinEngine.FocusType)",
                        int32_t(int32_t, int32_t))(hint, focus);
}

int32_t GUIUtility::GetControlID(int32_t hint, int32_t focus, Rect position)
{
    return SCRIPT_ICALL("QuellinEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2(System.Int32,"
                        "QuellinEngine.FocusType,QuellinEngine.Rect&)",
                        int32_t(int32_t, int32_t, Rect*))(hint, focus, &position);
}

int32_t GUIUtility::get_hotControl()
{
    return SCRIPT_ICALL("QuellinEngine.GUIUtility::Internal_GetHotControl()", int32_t())();
}

void GUIUtility::set_hotControl(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.GUIUtility::Internal_SetHotControl(System.Int32)", void(int32_t))(value);
}

int32_t GUIUtility::get_keyboardControl()
{
    return SCRIPT_ICALL("QuellinEngine.GUIUtility::get_keyboardControl()", int32_t())();
}

void GUIUtility::set_keyboardControl(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.GUIUtility::set_keyboardControl(System.Int32)", void(int32_t))(value);
}

bool GUIUtility::get_mouseUsed()
{
    return SCRIPT_ICALL("QuellinEngine.GUIUtility::get_mouseUsed()", bool())();
}

void GUIUtility::set_mouseUsed(bool value)
{
    SCRIPT_ICALL("QuellinEngine.GUIUtility::set_mouseUsed(System.Boolean)", void(bool))(value);
}

Ref<System::String> GUIUtility::get_systemCopyBuffer()
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.GUIUtility::get_systemCopyBuffer()", System::String * ())());
}

void GUIUtility::set_systemCopyBuffer(Ref<System::String> value)
{
    SCRIPT_ICALL("QuellinEngine.GUIUtility::set_systemCopyBuffer(System.String)", void(System::String*))(value.get());
}

void GUIUtility::set_textFieldInput(bool value)
{
    SCRIPT_ICALL("QuellinEngine.GUIUtility::set_textFieldInput(System.Boolean)", void(bool))(value);
}

float GUIUtility::get_pixelsPerPoint()
{
    return SCRIPT_ICALL("QuellinEngine.GUIUtility::Internal_GetPixelsPerPoint()", float())();
}

Ref<GUISkin> GUIUtility::GetDefaultSkin()
{
    // Without the built-in resources' skin (an older build's resources, a test without them) the
    // skin made in code stands in for mode 0, said once.
    Ref<GUISkin> skin = Internal_GetDefaultSkin(S().s_SkinMode);
    if (skin.object() != nullptr || S().s_SkinMode != 0)
        return skin;
    if (!S().s_SaidSkinFallback)
    {
        S().s_SaidSkinFallback = true;
        Debug::Log("The built-in resources have no GUI skin: using the skin made in code"_s);
    }
    return GUISkin::GetBuiltinSkin();
}

Ref<GUISkin> GUIUtility::Internal_GetDefaultSkin(int32_t skinMode)
{
    // Mode 0 is the game's skin, "GameSkin/GameSkin.guiskin" of the built-in resources; the
    // other modes have none in a player.
    return Ref<GUISkin>(
        SCRIPT_ICALL("QuellinEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)", GUISkin * (int32_t))(skinMode));
}

int32_t GUIUtility::Internal_GetGUIDepth()
{
    return SCRIPT_ICALL("QuellinEngine.GUIUtility::Internal_GetGUIDepth()", int32_t())();
}

void GUIUtility::Internal_ExitGUI()
{
    SCRIPT_ICALL("QuellinEngine.GUIUtility::Internal_ExitGUI()", void())();
}

Ref<System::Object> GUIUtility::GetStateObject(Ref<System::Type> type, int32_t controlID)
{
    return GUIStateObjectCache::GetStateObject(type, controlID);
}

void GUIUtility::CheckOnGUI()
{
    if (Internal_GetGUIDepth() <= 0)
        scriptrt::Throw(System::ArgumentException::New("You can only call GUI functions from inside OnGUI."_s));
}

void GUIUtility::RotateAroundPivot(float angle, Vector2 pivotPoint)
{
    const Matrix4x4 m = GUI::get_matrix();
    GUI::set_matrix(Matrix4x4::get_identity());
    const Vector2 p = Unclip(pivotPoint);
    const Vector3 position(p.x, p.y, 0.0f);
    const Matrix4x4 r = Matrix4x4::TRS(position, Quaternion::Euler(0.0f, 0.0f, angle), Vector3(1, 1, 1)) *
                        Matrix4x4::TRS(Vector3(-p.x, -p.y, 0.0f), Quaternion::get_identity(), Vector3(1, 1, 1));
    GUI::set_matrix(r * m);
}

void GUIUtility::ScaleAroundPivot(Vector2 scale, Vector2 pivotPoint)
{
    const Matrix4x4 m = GUI::get_matrix();
    const Vector2 p = Unclip(pivotPoint);
    const Matrix4x4 r =
        Matrix4x4::TRS(Vector3(p.x, p.y, 0.0f), Quaternion::get_identity(), Vector3(scale.x, scale.y, 1.0f)) *
        Matrix4x4::TRS(Vector3(-p.x, -p.y, 0.0f), Quaternion::get_identity(), Vector3(1, 1, 1));
    GUI::set_matrix(r * m);
}

void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    S().s_SkinMode = skinMode;
    S().s_OriginalID = instanceID;
    GUI::set_skin(Ref<GUISkin>());
    if (useGUILayout != 0)
    {
        GUILayoutUtility::SelectIDList(instanceID, false);
        GUILayoutUtility::Begin(instanceID);
    }
    GUI::set_changed(false);
}

void GUIUtility::EndGUI(int32_t layoutType)
{
    // The exit hook runs whatever happens before it; an error continues to the caller after.
    struct ExitGUI
    {
        ~ExitGUI() { Internal_ExitGUI(); }
    } exitGUI;
    if (Event::get_current()->get_type() == EventType::Layout && layoutType == 1)
        GUILayoutUtility::Layout();
    GUILayoutUtility::SelectIDList(S().s_OriginalID, false);
    GUIContent::ClearStaticCache();
}

bool GUIUtility::EndGUIFromException(Ref<System::Object> exception)
{
    // Nothing here ends the GUI early by an exception of its own: every exception is reported.
    (void)exception;
    return false;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::GUIUtility, "QuellinEngine", SCRIPT_STATIC_FIELD(s_SkinMode),
               SCRIPT_STATIC_FIELD(s_OriginalID), SCRIPT_METHOD_SIG(GetControlID, int32_t(int32_t, int32_t)),
               SCRIPT_PROPERTY(hotControl), SCRIPT_PROPERTY(keyboardControl), SCRIPT_PROPERTY(mouseUsed),
               SCRIPT_PROPERTY(pixelsPerPoint), SCRIPT_PROPERTY(systemCopyBuffer), SCRIPT_PROPERTY(textFieldInput),
               SCRIPT_METHOD(GetDefaultSkin), SCRIPT_METHOD(GetStateObject), SCRIPT_METHOD(Internal_GetDefaultSkin),
               SCRIPT_METHOD(Internal_GetGUIDepth), SCRIPT_METHOD(Internal_ExitGUI), SCRIPT_METHOD(CheckOnGUI),
               SCRIPT_METHOD(RotateAroundPivot), SCRIPT_METHOD(ScaleAroundPivot), SCRIPT_METHOD(BeginGUI),
               SCRIPT_METHOD(EndGUI), SCRIPT_METHOD(EndGUIFromException));
