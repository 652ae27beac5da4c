#pragma once
// QuellinEngine.GUIUtility: the GUI's shared services for scripts (control IDs, the hot and
// keyboard controls, the default skin, the OnGUI check) and the entry points the native pass
// calls around every OnGUI call: BeginGUI, EndGUI and EndGUIFromException.
//
//     int32_t id = GUIUtility::GetControlID(FocusType::Passive);
//     if (GUIUtility::get_hotControl() == id) ...
//     GUIUtility::CheckOnGUI();     // ArgumentException outside OnGUI
#include <cstdint>

#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Vector2.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace System
{
class Exception;
class Type;
} // namespace System

namespace QuellinEngine
{
using scriptrt::Ref;
class GUISkin;

struct FocusType
{
    enum : int32_t
    {
        Keyboard = 1,
        Passive = 2,
    };
};

class GUIUtility : public System::Object
{
    SCRIPT_CLASS(GUIUtility, System::Object);

public:
    struct Statics
    {
        int32_t s_SkinMode = 0;
        int32_t s_OriginalID = 0;
        bool s_SaidSkinFallback = false;
    };
    static Statics& S();

    static int32_t GetControlID(int32_t focus) { return GetControlID(0, focus); }
    static int32_t GetControlID(int32_t hint, int32_t focus);
    static int32_t GetControlID(int32_t hint, int32_t focus, Rect position);
    static int32_t get_hotControl();
    static void set_hotControl(int32_t value);
    static int32_t get_keyboardControl();
    static void set_keyboardControl(int32_t value);
    static bool get_mouseUsed();
    static void set_mouseUsed(bool value);
    static float get_pixelsPerPoint();
    // The system copy buffer text fields copy into and paste from.
    static Ref<System::String> get_systemCopyBuffer();
    static void set_systemCopyBuffer(Ref<System::String> value);
    // Set while a text field has the keyboard: the frame then leaves the key states alone.
    static void set_textFieldInput(bool value);
    // The skin of the current skin mode; for mode 0 the skin made in code when the built-in
    // resources have none.
    static Ref<GUISkin> GetDefaultSkin();
    // The skin slot of a mode: the built-in resources' skin for 0 (null without it), null for 1-2.
    static Ref<GUISkin> Internal_GetDefaultSkin(int32_t skinMode);
    static int32_t Internal_GetGUIDepth();
    static void Internal_ExitGUI();
    // The control's state object of that type (made, or replaced when of another type).
    static Ref<System::Object> GetStateObject(Ref<System::Type> type, int32_t controlID);
    // ArgumentException when called outside OnGUI.
    static void CheckOnGUI();
    // Rotations and scales of the GUI matrix about a point in the current clip's coordinates.
    static void RotateAroundPivot(float angle, Vector2 pivotPoint);
    static void ScaleAroundPivot(Vector2 scale, Vector2 pivotPoint);

    // The native pass's calls around each OnGUI call.
    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    static void EndGUI(int32_t layoutType);
    // True when the exception only ended the GUI early (nothing to report).
    static bool EndGUIFromException(Ref<System::Object> exception);
};
} // namespace QuellinEngine
