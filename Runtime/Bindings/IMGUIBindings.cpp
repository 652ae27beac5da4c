// Native halves of the immediate-mode GUI's script classes: Event, GUI, GUIUtility, GUIClip and
// the drawing calls of GUIStyle.
//
// Sections: [helpers] [Event] [GUI] (with the windows) [GUIUtility] [GUIClip] [GUIStyle] [registration]
// GUI calls work on the current GUI state (the display whose pass runs); an event's calls on the
// state of the event's own display. Events own their native record from Init until Cleanup;
// Cleanup clears the field, so a later call raises NullReferenceException "GetRef" instead of
// reading freed memory.
#include "Runtime/Bindings/RegisterInternalCalls.h"

#include <cstring>
#include <memory>
#include <string>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/IMGUI/GUI.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// ---- [helpers] ------------------------------------------------------------------------------

typedef ScriptingObjectPtr ManagedPtr;

std::u16string ToUTF16(ManagedPtr string)
{
    const ScriptingStringPtr slot = string;
    const char16_t* chars = ScriptingStringChars(&slot);
    return chars != nullptr ? std::u16string(chars, static_cast<size_t>(ScriptingStringLength(&slot)))
                            : std::u16string();
}

// A reference field of a managed object by name (the offset looked up once per class and name).
ManagedPtr ReadReferenceField(ManagedPtr object, const char* name)
{
    ScriptingClassPtr klass = ScriptingObjectGetClass(object);
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name);
    if (field == nullptr)
        return nullptr;
    ManagedPtr value = nullptr;
    std::memcpy(&value, reinterpret_cast<const char*>(object) + ScriptingFieldGetOffset(field), sizeof(value));
    return value;
}

// A script GUIContent in the native form, in one shared record; a null content warns and reads
// as the empty content.
const GUIContent& GUIContentFromManaged(ManagedPtr content)
{
    static GUIContent s_Temp;
    s_Temp.m_Text.clear();
    s_Temp.m_Tooltip.clear();
    s_Temp.m_Image = 0;
    if (content == nullptr)
    {
        LogWarningMessage("GUIContent is null. Use GUIContent.none.");
        return s_Temp;
    }
    s_Temp.m_Text = ToUTF16(ReadReferenceField(content, "m_Text"));
    s_Temp.m_Tooltip = ToUTF16(ReadReferenceField(content, "m_Tooltip"));
    if (Object* image = ScriptingObjectGetCachedPtr(ReadReferenceField(content, "m_Image")))
        s_Temp.m_Image = image->GetInstanceID();
    return s_Temp;
}

const GUIStyle& StyleOrRaise(void* style)
{
    if (style == nullptr)
        RaiseNullReferenceException("GetRef");
    return *static_cast<const GUIStyle*>(style);
}

InputEvent& EventOf(ManagedPtr self)
{
    return GetRecordOrRaise<InputEvent>(self);
}

GUIState& StateOfEvent(const InputEvent& event)
{
    return GetGUIStateForDisplay(event.displayIndex);
}

// ---- [Event] --------------------------------------------------------------------------------

void Event_Init(ManagedPtr self, int32_t displayIndex)
{
    if (self == nullptr)
        RaiseNullReferenceException("GetRef");
    ScriptingObjectSetRecordPtr(self, new InputEvent(displayIndex));
}

void Event_Cleanup(ManagedPtr self)
{
    InputEvent* event = static_cast<InputEvent*>(ScriptingObjectGetRecordPtr(self));
    if (event == nullptr)
        return;
    ScriptingObjectSetRecordPtr(self, nullptr);
    // A state still pointing at the record lets go of it first.
    if (GUIStatesExist())
        for (int32_t d = 0; d < 8; ++d)
        {
            GUIState& state = GetGUIStateForDisplay(d);
            if (state.m_Event == event)
            {
                state.m_Event = new InputEvent(d);
                state.m_OwnsEvent = true;
            }
        }
    delete event;
}

int32_t Event_get_rawType(ManagedPtr self)
{
    return EventOf(self).type;
}

int32_t Event_get_type(ManagedPtr self)
{
    const InputEvent& event = EventOf(self);
    return Event::GetType(StateOfEvent(event), event);
}

void Event_set_type(ManagedPtr self, int32_t type)
{
    EventOf(self).type = type;
}

int32_t Event_GetTypeForControl(ManagedPtr self, int32_t controlID)
{
    const InputEvent& event = EventOf(self);
    return Event::GetTypeForControl(StateOfEvent(event), event, controlID);
}

void Event_SetMousePosition(ManagedPtr self, const Vector2f* position)
{
    EventOf(self).mousePosition = *position;
}

void Event_GetMousePosition(ManagedPtr self, Vector2f* out)
{
    *out = EventOf(self).mousePosition;
}

void Event_GetMouseDelta(ManagedPtr self, Vector2f* out)
{
    *out = EventOf(self).delta;
}

int32_t Event_get_button(ManagedPtr self)
{
    return EventOf(self).button;
}

int32_t Event_get_modifiers(ManagedPtr self)
{
    return EventOf(self).modifiers;
}

void Event_set_modifiers(ManagedPtr self, int32_t value)
{
    EventOf(self).modifiers = value;
}

int32_t Event_get_clickCount(ManagedPtr self)
{
    return EventOf(self).clickCount;
}

uint16_t Event_get_character(ManagedPtr self)
{
    return EventOf(self).character;
}

void Event_set_character(ManagedPtr self, uint16_t value)
{
    EventOf(self).character = value;
}

ManagedPtr Event_get_commandName(ManagedPtr self)
{
    return ScriptingStringNew(EventOf(self).commandName.c_str());
}

int32_t Event_get_keyCode(ManagedPtr self)
{
    return EventOf(self).keyCode;
}

void Event_set_keyCode(ManagedPtr self, int32_t value)
{
    EventOf(self).keyCode = static_cast<uint16_t>(value);
}

void Event_SetNativeEvent(ManagedPtr self, void* ptr)
{
    InputEvent& event = EventOf(self);
    Event::SetNativeEvent(StateOfEvent(event), static_cast<InputEvent*>(ptr));
}

void Event_set_displayIndex(ManagedPtr self, int32_t value)
{
    EventOf(self).displayIndex = value;
}

void Event_Use(ManagedPtr self)
{
    EventOf(self).type = InputEvent::kUsed;
}

bool Event_PopEvent(ManagedPtr outEvent)
{
    InputEvent& event = EventOf(outEvent);
    return Event::PopEvent(event);
}

// ---- [GUI] ----------------------------------------------------------------------------------

void GUI_GetColor(ColorRGBAf* out)
{
    *out = GetGUIState().m_Color;
}
void GUI_SetColor(const ColorRGBAf* value)
{
    GetGUIState().m_Color = *value;
}
void GUI_GetBackgroundColor(ColorRGBAf* out)
{
    *out = GetGUIState().m_BackgroundColor;
}
void GUI_SetBackgroundColor(const ColorRGBAf* value)
{
    GetGUIState().m_BackgroundColor = *value;
}
void GUI_GetContentColor(ColorRGBAf* out)
{
    *out = GetGUIState().m_ContentColor;
}
void GUI_SetContentColor(const ColorRGBAf* value)
{
    GetGUIState().m_ContentColor = *value;
}

bool GUI_get_changed()
{
    return GetGUIState().m_Changed != 0;
}
void GUI_set_changed(bool value)
{
    GetGUIState().m_Changed = value ? 1 : 0;
}
bool GUI_get_enabled()
{
    return GetGUIState().m_Enabled != 0;
}
void GUI_set_enabled(bool value)
{
    GetGUIState().m_Enabled = value ? 1 : 0;
}

void GUI_SetTooltip(ManagedPtr text)
{
    GetGUIState().m_Tooltip = std::make_unique<std::u16string>(ToUTF16(text));
}

void GUI_DoLabel(const Rectf* rect, ManagedPtr content, void* style)
{
    GUI::DoLabel(GetGUIState(), *rect, GUIContentFromManaged(content), StyleOrRaise(style));
}

bool GUI_DoButton(const Rectf* rect, ManagedPtr content, void* style)
{
    return GUI::DoButton(GetGUIState(), *rect, GUIContentFromManaged(content), StyleOrRaise(style));
}

bool GUI_DoToggle(const Rectf* rect, int32_t id, bool value, ManagedPtr content, void* style)
{
    return GUI::DoToggle(GetGUIState(), *rect, id, value, GUIContentFromManaged(content), StyleOrRaise(style));
}

bool GUI_get_usePageScrollbars()
{
    return GUI::UsePageScrollbars();
}

// The player draws its GUI every frame: nothing to ask for.
void GUI_InternalRepaintEditorWindow()
{
}

ManagedPtr GUI_get_blendMaterial()
{
    return GetOrCreateScriptingWrapper(GetGUIBlendMaterial());
}

ManagedPtr GUI_get_blitMaterial()
{
    return GetOrCreateScriptingWrapper(GetGUIBlitMaterial());
}

void GUI_SetNextControlName(ManagedPtr name)
{
    GetGUIState().SetNextControlName(ScriptingStringArgument(name).c_str());
}

ManagedPtr GUI_GetNameOfFocusedControl()
{
    return ScriptingStringNew(GetGUIState().GetNameOfFocusedControl().c_str());
}

void GUI_FocusControl(ManagedPtr name)
{
    GetGUIState().FocusControl(ScriptingStringArgument(name).c_str());
}

// The native record of a script GUIStyle (null for a null style).
const GUIStyle* NativeStyleOf(ManagedPtr style)
{
    return style != nullptr ? static_cast<const GUIStyle*>(static_cast<void*>(ReadReferenceField(style, "nativeStyle")))
                            : nullptr;
}

void GUI_DoWindow(int32_t id, const Rectf* clientRect, ManagedPtr function, ManagedPtr content, ManagedPtr style,
                  ManagedPtr skin, bool forceRect, Rectf* out)
{
    const GUIContent& title = GUIContentFromManaged(content);
    *out = IMGUI::DoWindow(GetGUIState(), id, *clientRect, function, title, style, NativeStyleOf(style), skin,
                           forceRect, false);
}

void GUI_DoModalWindow(int32_t id, const Rectf* clientRect, ManagedPtr function, ManagedPtr content, ManagedPtr style,
                       ManagedPtr skin, Rectf* out)
{
    const GUIContent& title = GUIContentFromManaged(content);
    *out =
        IMGUI::DoWindow(GetGUIState(), id, *clientRect, function, title, style, NativeStyleOf(style), skin, true, true);
}

void GUI_DragWindow(const Rectf* rect)
{
    GUI::DragWindow(GetGUIState(), *rect);
}

void GUI_BringWindowToFront(int32_t id)
{
    GUI::BringWindowToFront(GetGUIState(), id);
}

void GUI_BringWindowToBack(int32_t id)
{
    GUI::BringWindowToBack(GetGUIState(), id);
}

void GUI_FocusWindow(int32_t id)
{
    GUI::FocusWindow(GetGUIState(), id);
}

void GUILayoutUtility_GetWindowRect(int32_t id, Rectf* out)
{
    *out = GUILayoutUtility::GetWindowRect(GetGUIState(), id);
}

void GUILayoutUtility_MoveWindow(int32_t id, const Rectf* rect)
{
    GUILayoutUtility::MoveWindow(GetGUIState(), id, *rect);
}

// ---- [GUIUtility] ---------------------------------------------------------------------------

// The skin slot's script object: the GUISkin instance of the built-in resources' skin asset.
ManagedPtr GUIUtility_Internal_GetDefaultSkin(int32_t skinMode)
{
    CodeBehaviour* skin = AsCodeBehaviour(GetGUIDefaultSkin(skinMode));
    return skin != nullptr ? skin->GetInstance() : nullptr;
}

float GUIUtility_GetPixelsPerPoint()
{
    return GetGUIState().m_PixelsPerPoint;
}

int32_t GUIUtility_GetControlID(int32_t hint, int32_t focus)
{
    return GUIUtility::GetControlID(GetGUIState(), hint, focus);
}

int32_t GUIUtility_GetNextControlID2(int32_t hint, int32_t focus, const Rectf* rect)
{
    return GUIUtility::GetControlID(GetGUIState(), hint, focus, rect);
}

int32_t GUIUtility_GetHotControl()
{
    return GetGUISharedState().m_HotControl;
}

void GUIUtility_SetHotControl(int32_t value)
{
    GetGUISharedState().m_HotControl = value;
}

int32_t GUIUtility_get_keyboardControl()
{
    return GetGUIState().m_KeyboardControl;
}

void GUIUtility_set_keyboardControl(int32_t value)
{
    GetGUIState().m_KeyboardControl = value;
}

int32_t GUIUtility_GetGUIDepth()
{
    return GUIStatesExist() ? GetGUIState().m_OnGUIDepth : 0;
}

void GUIUtility_ExitGUI()
{
}

bool GUIUtility_get_mouseUsed()
{
    return GetGUIState().m_MouseUsed != 0;
}

void GUIUtility_set_mouseUsed(bool value)
{
    GetGUIState().m_MouseUsed = value ? 1 : 0;
}

// ---- [GUIClip] ------------------------------------------------------------------------------

void GUIClip_Push(const Rectf* rect, const Vector2f* scrollOffset, const Vector2f* renderOffset, bool resetOffset)
{
    GUIState& state = GetGUIState();
    GUIClip::Push(state.m_Clip, state.GetEvent(), *rect, *scrollOffset, *renderOffset, resetOffset);
}

void GUIClip_Pop()
{
    GUIState& state = GetGUIState();
    GUIClip::Pop(state.m_Clip, state.GetEvent());
}

void GUIClip_Unclip(Vector2f* point)
{
    *point = GUIClip::Unclip_Vector2(GetGUIState().m_Clip, *point);
}

void GUIClip_GetMatrix(Matrix4x4f* out)
{
    *out = GUIClip::GetMatrix(GetGUIState().m_Clip);
}

void GUIClip_SetMatrix(const Matrix4x4f* matrix)
{
    GUIState& state = GetGUIState();
    GUIClip::SetMatrix(state.m_Clip, state.GetEvent(), *matrix);
}

// ---- [GUIStyle] -----------------------------------------------------------------------------

// The flag form's record, in the script side's order.
struct DrawArguments
{
    void* target;
    Rectf position;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
};

void GUIStyle_Draw(ManagedPtr content, const DrawArguments* arguments)
{
    StyleOrRaise(arguments->target)
        .Draw(GetGUIState(), arguments->position, GUIContentFromManaged(content), arguments->isHover != 0,
              arguments->isActive != 0, arguments->on != 0, arguments->hasKeyboardFocus != 0);
}

void GUIStyle_Draw2(void* style, const Rectf* rect, ManagedPtr content, int32_t controlID, bool on)
{
    GUIState& state = GetGUIState();
    if (state.GetEvent().type != InputEvent::kRepaint)
        return;
    GUI::DrawControl(state, *rect, controlID, on, GUIContentFromManaged(content), StyleOrRaise(style));
}

// The text-selection form's record, in the script side's order (88 bytes).
struct DrawWithTextSelectionArguments
{
    void* target;
    Rectf position;
    int32_t firstPos;
    int32_t lastPos;
    ColorRGBAf cursorColor;
    ColorRGBAf selectionColor;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
    int32_t drawSelectionAsComposition;
    int32_t padding;
};
static_assert(sizeof(DrawWithTextSelectionArguments) == 88, "the script side's record");

void GUIStyle_DrawWithTextSelection(ManagedPtr content, const DrawWithTextSelectionArguments* a)
{
    StyleOrRaise(a->target).DrawWithTextSelection(GetGUIState(), a->position, GUIContentFromManaged(content),
                                                  a->isHover != 0, a->isActive != 0, a->on != 0,
                                                  a->hasKeyboardFocus != 0, a->drawSelectionAsComposition != 0,
                                                  a->firstPos, a->lastPos, a->cursorColor, a->selectionColor);
}

void GUIStyle_DrawCursor(void* style, const Rectf* rect, ManagedPtr content, int32_t index, const ColorRGBAf* color)
{
    StyleOrRaise(style).DrawCursor(GetGUIState(), *rect, GUIContentFromManaged(content), index, *color);
}

float GUIStyle_GetCursorFlashOffset()
{
    return GetCursorFlashValue(GetGUIState().m_DisplayIndex);
}

void GUIStyle_GetCursorPixelPosition(void* style, const Rectf* rect, ManagedPtr content, int32_t index, Vector2f* out)
{
    const float ppp = GUIStatesExist() ? GetGUIState().m_PixelsPerPoint : 1.0f;
    *out = StyleOrRaise(style).GetCursorPixelPosition(*rect, GUIContentFromManaged(content), index, ppp);
}

int32_t GUIStyle_GetCursorStringIndex(void* style, const Rectf* rect, ManagedPtr content, const Vector2f* point)
{
    const float ppp = GUIStatesExist() ? GetGUIState().m_PixelsPerPoint : 1.0f;
    return StyleOrRaise(style).GetCursorStringIndex(*rect, GUIContentFromManaged(content), *point, ppp);
}

int32_t GUIStyle_GetNumCharactersThatFitWithinWidth(void* style, ManagedPtr text, float width)
{
    const GUIStyle& native = StyleOrRaise(style);
    return native.GetNumCharactersThatFitWithinWidth(ToUTF16(text), width);
}

ManagedPtr GUIUtility_get_systemCopyBuffer()
{
    const std::string& text = GetSystemCopyBuffer();
    return ScriptingStringNewLength(text.data(), text.size());
}

void GUIUtility_set_systemCopyBuffer(ManagedPtr text)
{
    SetSystemCopyBuffer(std::string(ScriptingStringArgument(text).c_str()));
}

float GUIStyle_GetLineHeight(void* style)
{
    return StyleOrRaise(style).GetLineHeight();
}

void GUIStyle_CalcSize(void* style, ManagedPtr content, Vector2f* out)
{
    *out = StyleOrRaise(style).CalcSize(GUIContentFromManaged(content));
}

void GUIStyle_CalcSizeWithConstraints(void* style, ManagedPtr content, const Vector2f* constraints, Vector2f* out)
{
    *out = StyleOrRaise(style).CalcSizeWithConstraints(GUIContentFromManaged(content), constraints->x, constraints->y);
}

void GUIStyle_CalcMinMaxWidth(void* style, ManagedPtr content, float* minWidth, float* maxWidth)
{
    StyleOrRaise(style).CalcMinMaxWidth(GUIContentFromManaged(content), *minWidth, *maxWidth);
}

float GUIStyle_CalcHeight(void* style, ManagedPtr content, float width)
{
    return StyleOrRaise(style).CalcHeight(GUIContentFromManaged(content), width);
}

// The style's own font when it resolves (no fallback).
ManagedPtr GUIStyle_GetFontInternal(ManagedPtr self)
{
    const GUIStyle& style = StyleOrRaise(const_cast<GUIStyle*>(NativeStyleOf(self)));
    Object* font = ResolvePPtrInstanceID(style.m_Font.GetInstanceID());
    return font != nullptr ? GetOrCreateScriptingWrapper(font) : nullptr;
}

// The style's own font, set by the script (null for none: the default font then).
void GUIStyle_SetFontInternal(ManagedPtr self, ManagedPtr font)
{
    GUIStyle& style = const_cast<GUIStyle&>(StyleOrRaise(const_cast<GUIStyle*>(NativeStyleOf(self))));
    Object* native = ScriptingObjectGetCachedPtr(font);
    style.m_Font = PPtr<Object>(native != nullptr ? native->GetInstanceID() : 0);
}

ManagedPtr GUIStyleState_GetBackground(ManagedPtr self)
{
    const GUIStyleState& state = GetRecordOrRaise<GUIStyleState>(self);
    Object* texture = ResolvePPtrInstanceID(state.m_Background.GetInstanceID());
    return texture != nullptr ? GetOrCreateScriptingWrapper(texture) : nullptr;
}

void GUIStyle_DrawPrefixLabel(void* style, const Rectf* rect, ManagedPtr content, int32_t controlID, bool on)
{
    GUI::DrawPrefixLabel(GetGUIState(), *rect, controlID, on, GUIContentFromManaged(content), StyleOrRaise(style));
}

void GUIStyle_SetMouseTooltip(ManagedPtr /*style*/, ManagedPtr tooltip, const Rectf* rect)
{
    GUI::SetMouseTooltip(GetGUIState(), ToUTF16(tooltip), *rect);
}

void GUIStyleState_SetBackground(ManagedPtr self, ManagedPtr texture)
{
    GUIStyleState& state = GetRecordOrRaise<GUIStyleState>(self);
    Object* native = ScriptingObjectGetCachedPtr(texture);
    state.m_Background = PPtr<Object>(native != nullptr ? native->GetInstanceID() : 0);
}

// The platform's cursor flash cycle in seconds (shown half of it): this platform has no
// setting of its own, so the usual blink of one second on, one off.
float GUISettings_GetCursorFlashSpeed()
{
    return 2.0f;
}

void GUIStyle_SetDefaultFont(ManagedPtr font)
{
    Object* native = ScriptingObjectGetCachedPtr(font);
    SetGUIDefaultFont(native != nullptr ? native->GetInstanceID() : 0);
}
} // namespace

// ---- [registration] ---------------------------------------------------------------------------

void RegisterIMGUIInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Event::Init", &Event_Init);
    RegisterInternalCall("QuellinEngine.Event::Cleanup", &Event_Cleanup);
    RegisterInternalCall("QuellinEngine.Event::get_rawType", &Event_get_rawType);
    RegisterInternalCall("QuellinEngine.Event::get_type", &Event_get_type);
    RegisterInternalCall("QuellinEngine.Event::set_type", &Event_set_type);
    RegisterInternalCall("QuellinEngine.Event::GetTypeForControl", &Event_GetTypeForControl);
    RegisterInternalCall("QuellinEngine.Event::INTERNAL_CALL_Internal_SetMousePosition", &Event_SetMousePosition);
    RegisterInternalCall("QuellinEngine.Event::Internal_GetMousePosition", &Event_GetMousePosition);
    RegisterInternalCall("QuellinEngine.Event::Internal_GetMouseDelta", &Event_GetMouseDelta);
    RegisterInternalCall("QuellinEngine.Event::get_button", &Event_get_button);
    RegisterInternalCall("QuellinEngine.Event::get_modifiers", &Event_get_modifiers);
    RegisterInternalCall("QuellinEngine.Event::set_modifiers", &Event_set_modifiers);
    RegisterInternalCall("QuellinEngine.Event::get_clickCount", &Event_get_clickCount);
    RegisterInternalCall("QuellinEngine.Event::get_character", &Event_get_character);
    RegisterInternalCall("QuellinEngine.Event::set_character", &Event_set_character);
    RegisterInternalCall("QuellinEngine.Event::get_commandName", &Event_get_commandName);
    RegisterInternalCall("QuellinEngine.Event::get_keyCode", &Event_get_keyCode);
    RegisterInternalCall("QuellinEngine.Event::set_keyCode", &Event_set_keyCode);
    RegisterInternalCall("QuellinEngine.Event::Internal_SetNativeEvent", &Event_SetNativeEvent);
    RegisterInternalCall("QuellinEngine.Event::set_displayIndex", &Event_set_displayIndex);
    RegisterInternalCall("QuellinEngine.Event::Internal_Use", &Event_Use);
    RegisterInternalCall("QuellinEngine.Event::PopEvent", &Event_PopEvent);

    RegisterInternalCall("QuellinEngine.GUI::INTERNAL_get_color", &GUI_GetColor);
    RegisterInternalCall("QuellinEngine.GUI::INTERNAL_set_color", &GUI_SetColor);
    RegisterInternalCall("QuellinEngine.GUI::INTERNAL_get_backgroundColor", &GUI_GetBackgroundColor);
    RegisterInternalCall("QuellinEngine.GUI::INTERNAL_set_backgroundColor", &GUI_SetBackgroundColor);
    RegisterInternalCall("QuellinEngine.GUI::INTERNAL_get_contentColor", &GUI_GetContentColor);
    RegisterInternalCall("QuellinEngine.GUI::INTERNAL_set_contentColor", &GUI_SetContentColor);
    RegisterInternalCall("QuellinEngine.GUI::get_changed", &GUI_get_changed);
    RegisterInternalCall("QuellinEngine.GUI::set_changed", &GUI_set_changed);
    RegisterInternalCall("QuellinEngine.GUI::get_enabled", &GUI_get_enabled);
    RegisterInternalCall("QuellinEngine.GUI::set_enabled", &GUI_set_enabled);
    RegisterInternalCall("QuellinEngine.GUI::Internal_SetTooltip", &GUI_SetTooltip);
    RegisterInternalCall("QuellinEngine.GUI::INTERNAL_CALL_DoLabel", &GUI_DoLabel);
    RegisterInternalCall("QuellinEngine.GUI::INTERNAL_CALL_DoButton", &GUI_DoButton);
    RegisterInternalCall("QuellinEngine.GUI::INTERNAL_CALL_DoToggle", &GUI_DoToggle);
    RegisterInternalCall("QuellinEngine.GUI::get_blendMaterial", &GUI_get_blendMaterial);
    RegisterInternalCall("QuellinEngine.GUI::get_usePageScrollbars", &GUI_get_usePageScrollbars);
    RegisterInternalCall("QuellinEngine.GUI::InternalRepaintEditorWindow", &GUI_InternalRepaintEditorWindow);
    RegisterInternalCall("QuellinEngine.GUI::get_blitMaterial", &GUI_get_blitMaterial);
    RegisterInternalCall("QuellinEngine.GUI::SetNextControlName", &GUI_SetNextControlName);
    RegisterInternalCall("QuellinEngine.GUI::GetNameOfFocusedControl", &GUI_GetNameOfFocusedControl);
    RegisterInternalCall("QuellinEngine.GUI::FocusControl", &GUI_FocusControl);
    RegisterInternalCall("QuellinEngine.GUI::INTERNAL_CALL_DoWindow", &GUI_DoWindow);
    RegisterInternalCall("QuellinEngine.GUI::INTERNAL_CALL_DoModalWindow", &GUI_DoModalWindow);
    RegisterInternalCall("QuellinEngine.GUI::INTERNAL_CALL_DragWindow", &GUI_DragWindow);
    RegisterInternalCall("QuellinEngine.GUI::BringWindowToFront", &GUI_BringWindowToFront);
    RegisterInternalCall("QuellinEngine.GUI::BringWindowToBack", &GUI_BringWindowToBack);
    RegisterInternalCall("QuellinEngine.GUI::FocusWindow", &GUI_FocusWindow);
    RegisterInternalCall("QuellinEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect",
                         &GUILayoutUtility_GetWindowRect);
    RegisterInternalCall("QuellinEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow",
                         &GUILayoutUtility_MoveWindow);

    RegisterInternalCall("QuellinEngine.GUIUtility::Internal_GetPixelsPerPoint", &GUIUtility_GetPixelsPerPoint);
    RegisterInternalCall("QuellinEngine.GUIUtility::GetControlID", &GUIUtility_GetControlID);
    RegisterInternalCall("QuellinEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2",
                         &GUIUtility_GetNextControlID2);
    RegisterInternalCall("QuellinEngine.GUIUtility::Internal_GetHotControl", &GUIUtility_GetHotControl);
    RegisterInternalCall("QuellinEngine.GUIUtility::Internal_SetHotControl", &GUIUtility_SetHotControl);
    RegisterInternalCall("QuellinEngine.GUIUtility::get_keyboardControl", &GUIUtility_get_keyboardControl);
    RegisterInternalCall("QuellinEngine.GUIUtility::set_keyboardControl", &GUIUtility_set_keyboardControl);
    RegisterInternalCall("QuellinEngine.GUIUtility::Internal_GetGUIDepth", &GUIUtility_GetGUIDepth);
    RegisterInternalCall("QuellinEngine.GUIUtility::Internal_GetDefaultSkin", &GUIUtility_Internal_GetDefaultSkin);
    RegisterInternalCall("QuellinEngine.GUIUtility::Internal_ExitGUI", &GUIUtility_ExitGUI);
    RegisterInternalCall("QuellinEngine.GUIUtility::get_mouseUsed", &GUIUtility_get_mouseUsed);
    RegisterInternalCall("QuellinEngine.GUIUtility::set_mouseUsed", &GUIUtility_set_mouseUsed);

    RegisterInternalCall("QuellinEngine.GUIClip::INTERNAL_CALL_Push", &GUIClip_Push);
    RegisterInternalCall("QuellinEngine.GUIClip::Pop", &GUIClip_Pop);
    RegisterInternalCall("QuellinEngine.GUIClip::INTERNAL_CALL_Unclip_Vector2", &GUIClip_Unclip);
    RegisterInternalCall("QuellinEngine.GUIClip::INTERNAL_CALL_GetMatrix", &GUIClip_GetMatrix);
    RegisterInternalCall("QuellinEngine.GUIClip::INTERNAL_CALL_SetMatrix", &GUIClip_SetMatrix);

    RegisterInternalCall("QuellinEngine.GUIStyle::Internal_Draw", &GUIStyle_Draw);
    RegisterInternalCall("QuellinEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", &GUIStyle_Draw2);
    RegisterInternalCall("QuellinEngine.GUIStyle::Internal_GetLineHeight", &GUIStyle_GetLineHeight);
    RegisterInternalCall("QuellinEngine.GUIStyle::Internal_CalcSize", &GUIStyle_CalcSize);
    RegisterInternalCall("QuellinEngine.GUIStyle::Internal_CalcHeight", &GUIStyle_CalcHeight);
    RegisterInternalCall("QuellinEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints",
                         &GUIStyle_CalcSizeWithConstraints);
    RegisterInternalCall("QuellinEngine.GUIStyle::Internal_CalcMinMaxWidth", &GUIStyle_CalcMinMaxWidth);
    RegisterInternalCall("QuellinEngine.GUIStyle::SetDefaultFont", &GUIStyle_SetDefaultFont);
    RegisterInternalCall("QuellinEngine.GUIStyle::GetFontInternal", &GUIStyle_GetFontInternal);
    // Both threads resolve the font through the same instance table.
    RegisterInternalCall("QuellinEngine.GUIStyle::GetFontInternalDuringLoadingThread", &GUIStyle_GetFontInternal);
    RegisterInternalCall("QuellinEngine.GUIStyle::SetFontInternal", &GUIStyle_SetFontInternal);
    RegisterInternalCall("QuellinEngine.GUIStyle::INTERNAL_CALL_Internal_DrawPrefixLabel", &GUIStyle_DrawPrefixLabel);
    RegisterInternalCall("QuellinEngine.GUIStyle::INTERNAL_CALL_SetMouseTooltip", &GUIStyle_SetMouseTooltip);
    RegisterInternalCall("QuellinEngine.GUIStyle::Internal_GetCursorFlashOffset", &GUIStyle_GetCursorFlashOffset);
    RegisterInternalCall("QuellinEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor", &GUIStyle_DrawCursor);
    RegisterInternalCall("QuellinEngine.GUIStyle::Internal_DrawWithTextSelection", &GUIStyle_DrawWithTextSelection);
    RegisterInternalCall("QuellinEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition",
                         &GUIStyle_GetCursorPixelPosition);
    RegisterInternalCall("QuellinEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex",
                         &GUIStyle_GetCursorStringIndex);
    RegisterInternalCall("QuellinEngine.GUIStyle::Internal_GetNumCharactersThatFitWithinWidth",
                         &GUIStyle_GetNumCharactersThatFitWithinWidth);
    RegisterInternalCall("QuellinEngine.GUIUtility::get_systemCopyBuffer", &GUIUtility_get_systemCopyBuffer);
    RegisterInternalCall("QuellinEngine.GUIUtility::set_systemCopyBuffer", &GUIUtility_set_systemCopyBuffer);
    RegisterInternalCall("QuellinEngine.GUIStyleState::SetBackgroundInternal", &GUIStyleState_SetBackground);
    RegisterInternalCall("QuellinEngine.GUIStyleState::GetBackgroundInternal", &GUIStyleState_GetBackground);
    RegisterInternalCall("QuellinEngine.GUIStyleState::GetBackgroundInternalFromDeserialization",
                         &GUIStyleState_GetBackground);
    RegisterInternalCall("QuellinEngine.GUISettings::Internal_GetCursorFlashSpeed", &GUISettings_GetCursorFlashSpeed);
}
