#include "ScriptUI/IMGUI/GUIStyle.h"

#include <cmath>
#include <cstring>

#include "ScriptAPI/BaseFinalizer.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Font.h"
#include "ScriptAPI/Time.h"
#include "ScriptUI/IMGUI/Event.h"
#include "ScriptUI/IMGUI/GUISettings.h"
#include "ScriptUI/IMGUI/GUIUtility.h"
#include "ScriptUI/IMGUI/GUIContent.h"
#include "ScriptUI/IMGUI/GUISkin.h"
#include "scriptrt/Exception.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void GUIStyle::Draw(Rect position, Ref<GUIContent> content, int32_t controlID, bool on)
{
    if (nativeStyle == nullptr)
        scriptrt::Throw(System::NullReferenceException::New("GetRef"_s));
    SCRIPT_ICALL("QuellinEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2(System.IntPtr,QuellinEngine.Rect&,"
                 "QuellinEngine.GUIContent,System.Int32,System.Boolean)",
                 void(void*, Rect*, GUIContent*, int32_t, bool))
    (nativeStyle, &position, content.get(), controlID, on);
}

void GUIStyle::DrawPrefixLabel(Rect position, Ref<GUIContent> content, int32_t controlID)
{
    if (nativeStyle == nullptr)
        scriptrt::Throw(System::NullReferenceException::New("GetRef"_s));
    SCRIPT_ICALL("QuellinEngine.GUIStyle::INTERNAL_CALL_Internal_DrawPrefixLabel(System.IntPtr,QuellinEngine.Rect&,"
                 "QuellinEngine.GUIContent,System.Int32,System.Boolean)",
                 void(void*, Rect*, GUIContent*, int32_t, bool))
    (nativeStyle, &position, content.get(), controlID, false);
}

void GUIStyle::SetMouseTooltip(Ref<System::String> tooltip, Rect screenRect)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::INTERNAL_CALL_SetMouseTooltip(QuellinEngine.GUIStyle,System.String,"
                 "QuellinEngine.Rect&)",
                 void(GUIStyle*, System::String*, Rect*))
    (this, tooltip.get(), &screenRect);
}

Vector2 GUIStyle::CalcSize(Ref<GUIContent> content)
{
    if (nativeStyle == nullptr)
        scriptrt::Throw(System::NullReferenceException::New("GetRef"_s));
    Vector2 size;
    SCRIPT_ICALL("QuellinEngine.GUIStyle::Internal_CalcSize(System.IntPtr,QuellinEngine.GUIContent,"
                 "QuellinEngine.Vector2&)",
                 void(void*, GUIContent*, Vector2*))
    (nativeStyle, content.get(), &size);
    return size;
}

float GUIStyle::CalcHeight(Ref<GUIContent> content, float width)
{
    if (nativeStyle == nullptr)
        scriptrt::Throw(System::NullReferenceException::New("GetRef"_s));
    return SCRIPT_ICALL("QuellinEngine.GUIStyle::Internal_CalcHeight(System.IntPtr,QuellinEngine.GUIContent,"
                        "System.Single)",
                        float(void*, GUIContent*, float))(nativeStyle, content.get(), width);
}

namespace
{
// What the text-selection draw reads, in the engine's order (88 bytes, zeroed before filling).
struct Internal_DrawWithTextSelectionArguments
{
    void* target;
    Rect position;
    int32_t firstPos;
    int32_t lastPos;
    Color cursorColor;
    Color selectionColor;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
    int32_t drawSelectionAsComposition;
};
static_assert(sizeof(Internal_DrawWithTextSelectionArguments) == 88, "the engine's record");

Ref<GUISettings> CurrentSettings()
{
    Ref<GUISkin> skin = GUISkin::get_current();
    return skin.object() != nullptr ? skin->get_settings() : Ref<GUISettings>();
}
} // namespace

float GUIStyle::Internal_GetCursorFlashOffset()
{
    return SCRIPT_ICALL("QuellinEngine.GUIStyle::Internal_GetCursorFlashOffset()", float())();
}

Color GUIStyle::CursorColorNow()
{
    Ref<GUISettings> settings = CurrentSettings();
    if (settings.object() == nullptr)
        return Color(1, 1, 1, 1);
    const float speed = settings->get_cursorFlashSpeed();
    if (speed == 0.0f)
        return settings->get_cursorColor();
    const float phase = std::fmod(Time::get_realtimeSinceStartup() - Internal_GetCursorFlashOffset(), speed) / speed;
    return phase < 0.5f ? settings->get_cursorColor() : Color(0, 0, 0, 0);
}

void GUIStyle::DrawWithTextSelection(Rect position, Ref<GUIContent> content, int32_t controlID,
                                     int32_t firstSelectedCharacter, int32_t lastSelectedCharacter,
                                     bool drawSelectionAsComposition)
{
    if (nativeStyle == nullptr)
        scriptrt::Throw(System::NullReferenceException::New("GetRef"_s));
    Internal_DrawWithTextSelectionArguments arguments;
    std::memset(&arguments, 0, sizeof(arguments));
    arguments.target = nativeStyle;
    arguments.position = position;
    arguments.firstPos = firstSelectedCharacter;
    arguments.lastPos = lastSelectedCharacter;
    arguments.cursorColor = CursorColorNow();
    Ref<GUISettings> settings = CurrentSettings();
    arguments.selectionColor = settings.object() != nullptr ? settings->get_selectionColor() : Color(0.5f, 0.5f, 1, 1);
    Ref<Event> e = Event::get_current();
    arguments.isHover = e.object() != nullptr && position.Contains(e->get_mousePosition()) ? 1 : 0;
    arguments.isActive = controlID == GUIUtility::get_hotControl() ? 1 : 0;
    arguments.on = 0;
    arguments.hasKeyboardFocus = controlID == GUIUtility::get_keyboardControl() ? 1 : 0;
    arguments.drawSelectionAsComposition = drawSelectionAsComposition ? 1 : 0;
    SCRIPT_ICALL("QuellinEngine.GUIStyle::Internal_DrawWithTextSelection(QuellinEngine.GUIContent,"
                 "QuellinEngine.Internal_DrawWithTextSelectionArguments&)",
                 void(GUIContent*, Internal_DrawWithTextSelectionArguments*))
    (content.get(), &arguments);
}

void GUIStyle::DrawCursor(Rect position, Ref<GUIContent> content, int32_t, int32_t character)
{
    Ref<Event> e = Event::get_current();
    if (e.object() == nullptr || e->get_type() != EventType::Repaint)
        return;
    Color color = CursorColorNow();
    SCRIPT_ICALL("QuellinEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor(System.IntPtr,QuellinEngine.Rect&,"
                 "QuellinEngine.GUIContent,System.Int32,QuellinEngine.Color&)",
                 void(void*, Rect*, GUIContent*, int32_t, Color*))
    (nativeStyle, &position, content.get(), character, &color);
}

Vector2 GUIStyle::GetCursorPixelPosition(Rect position, Ref<GUIContent> content, int32_t cursorStringIndex)
{
    Vector2 result;
    SCRIPT_ICALL("QuellinEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition(System.IntPtr,"
                 "QuellinEngine.Rect&,QuellinEngine.GUIContent,System.Int32,QuellinEngine.Vector2&)",
                 void(void*, Rect*, GUIContent*, int32_t, Vector2*))
    (nativeStyle, &position, content.get(), cursorStringIndex, &result);
    return result;
}

int32_t GUIStyle::GetCursorStringIndex(Rect position, Ref<GUIContent> content, Vector2 cursorPixelPosition)
{
    return SCRIPT_ICALL("QuellinEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex(System.IntPtr,"
                        "QuellinEngine.Rect&,QuellinEngine.GUIContent,QuellinEngine.Vector2&)",
                        int32_t(void*, Rect*, GUIContent*, Vector2*))(nativeStyle, &position, content.get(),
                                                                      &cursorPixelPosition);
}

int32_t GUIStyle::GetNumCharactersThatFitWithinWidth(Ref<System::String> text, float width)
{
    return SCRIPT_ICALL("QuellinEngine.GUIStyle::Internal_GetNumCharactersThatFitWithinWidth(System.IntPtr,"
                        "System.String,System.Single)",
                        int32_t(void*, System::String*, float))(nativeStyle, text.get(), width);
}

GUIStyle::Statics& GUIStyle::S()
{
    static Statics statics;
    return statics;
}

void GUIStyle::ctor()
{
    Init();
}

void GUIStyle::ctor(Ref<GUIStyle> other)
{
    scriptrt::RunBaseConstructors<GUIStyle>(this);
    InitCopy(other);
}

void GUIStyle::Finalize()
{
    BaseFinalizer base{this};
    Cleanup();
}

Ref<GUIStyle> GUIStyle::get_none()
{
    if (S().none.object() == nullptr)
        S().none = GUIStyle::New();
    return S().none;
}

void GUIStyle::Init()
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::Init()", void(GUIStyle*))(this);
}

void GUIStyle::InitCopy(Ref<GUIStyle> other)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::InitCopy(QuellinEngine.GUIStyle)", void(GUIStyle*, GUIStyle*))
    (this, other.get());
}

void GUIStyle::Cleanup()
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::Cleanup()", void(GUIStyle*))(this);
}

Ref<GUIStyleState> GUIStyle::StateView(Ref<GUIStyleState>& slot, int32_t index)
{
    if (slot.object() == nullptr)
    {
        void* state = nullptr;
        INTERNAL_CALL_GetStyleStatePtr(Ref<GUIStyle>(this), index, state);
        slot = GUIStyleState::New(Ref<GUIStyle>(this), state);
    }
    return slot;
}

Ref<RectOffset> GUIStyle::OffsetView(Ref<RectOffset>& slot, int32_t index)
{
    if (slot.object() == nullptr)
    {
        void* offset = nullptr;
        INTERNAL_CALL_GetRectOffsetPtr(Ref<GUIStyle>(this), index, offset);
        slot = RectOffset::New(Ref<System::Object>(this), offset);
    }
    return slot;
}

Ref<System::String> GUIStyle::get_name()
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.GUIStyle::get_name()", System::String * (GUIStyle*))(this));
}

void GUIStyle::set_name(Ref<System::String> value)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::set_name(System.String)", void(GUIStyle*, System::String*))
    (this, value.get());
}

void GUIStyle::INTERNAL_CALL_GetStyleStatePtr(Ref<GUIStyle> self, int32_t index, void*& result)
{
    SCRIPT_ICALL(
        "QuellinEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr(QuellinEngine.GUIStyle,System.Int32,System.IntPtr&)",
        void(GUIStyle*, int32_t, void**))
    (self.get(), index, &result);
}

void GUIStyle::INTERNAL_CALL_GetRectOffsetPtr(Ref<GUIStyle> self, int32_t index, void*& result)
{
    SCRIPT_ICALL(
        "QuellinEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr(QuellinEngine.GUIStyle,System.Int32,System.IntPtr&)",
        void(GUIStyle*, int32_t, void**))
    (self.get(), index, &result);
}

void GUIStyle::AssignStyleState(int32_t index, void* source)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::AssignStyleState(System.Int32,System.IntPtr)",
                 void(GUIStyle*, int32_t, void*))
    (this, index, source);
}

void GUIStyle::AssignRectOffset(int32_t index, void* source)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::AssignRectOffset(System.Int32,System.IntPtr)",
                 void(GUIStyle*, int32_t, void*))
    (this, index, source);
}

float GUIStyle::get_lineHeight()
{
    return std::nearbyint(Internal_GetLineHeight(nativeStyle));
}

float GUIStyle::Internal_GetLineHeight(void* target)
{
    return SCRIPT_ICALL("QuellinEngine.GUIStyle::Internal_GetLineHeight(System.IntPtr)", float(void*))(target);
}

int32_t GUIStyle::get_alignment()
{
    return SCRIPT_ICALL("QuellinEngine.GUIStyle::get_alignment()", int32_t(GUIStyle*))(this);
}

void GUIStyle::set_alignment(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::set_alignment(QuellinEngine.TextAnchor)", void(GUIStyle*, int32_t))
    (this, value);
}

int32_t GUIStyle::get_imagePosition()
{
    return SCRIPT_ICALL("QuellinEngine.GUIStyle::get_imagePosition()", int32_t(GUIStyle*))(this);
}

void GUIStyle::set_imagePosition(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::set_imagePosition(QuellinEngine.ImagePosition)", void(GUIStyle*, int32_t))
    (this, value);
}

int32_t GUIStyle::get_clipping()
{
    return SCRIPT_ICALL("QuellinEngine.GUIStyle::get_clipping()", int32_t(GUIStyle*))(this);
}

void GUIStyle::set_clipping(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::set_clipping(QuellinEngine.TextClipping)", void(GUIStyle*, int32_t))
    (this, value);
}

bool GUIStyle::get_wordWrap()
{
    return SCRIPT_ICALL("QuellinEngine.GUIStyle::get_wordWrap()", bool(GUIStyle*))(this);
}

void GUIStyle::set_wordWrap(bool value)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::set_wordWrap(System.Boolean)", void(GUIStyle*, bool))(this, value);
}

Vector2 GUIStyle::get_contentOffset()
{
    Vector2 value{};
    INTERNAL_get_contentOffset(value);
    return value;
}

void GUIStyle::set_contentOffset(Vector2 value)
{
    INTERNAL_set_contentOffset(value);
}

void GUIStyle::INTERNAL_get_contentOffset(Vector2& value)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::INTERNAL_get_contentOffset(QuellinEngine.Vector2&)",
                 void(GUIStyle*, Vector2*))
    (this, &value);
}

void GUIStyle::INTERNAL_set_contentOffset(Vector2& value)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::INTERNAL_set_contentOffset(QuellinEngine.Vector2&)",
                 void(GUIStyle*, Vector2*))
    (this, &value);
}

Vector2 GUIStyle::get_Internal_clipOffset()
{
    Vector2 value{};
    INTERNAL_get_Internal_clipOffset(value);
    return value;
}

void GUIStyle::set_Internal_clipOffset(Vector2 value)
{
    INTERNAL_set_Internal_clipOffset(value);
}

void GUIStyle::INTERNAL_get_Internal_clipOffset(Vector2& value)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::INTERNAL_get_Internal_clipOffset(QuellinEngine.Vector2&)",
                 void(GUIStyle*, Vector2*))
    (this, &value);
}

void GUIStyle::INTERNAL_set_Internal_clipOffset(Vector2& value)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::INTERNAL_set_Internal_clipOffset(QuellinEngine.Vector2&)",
                 void(GUIStyle*, Vector2*))
    (this, &value);
}

float GUIStyle::get_fixedWidth()
{
    return SCRIPT_ICALL("QuellinEngine.GUIStyle::get_fixedWidth()", float(GUIStyle*))(this);
}

void GUIStyle::set_fixedWidth(float value)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::set_fixedWidth(System.Single)", void(GUIStyle*, float))(this, value);
}

float GUIStyle::get_fixedHeight()
{
    return SCRIPT_ICALL("QuellinEngine.GUIStyle::get_fixedHeight()", float(GUIStyle*))(this);
}

void GUIStyle::set_fixedHeight(float value)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::set_fixedHeight(System.Single)", void(GUIStyle*, float))(this, value);
}

bool GUIStyle::get_stretchWidth()
{
    return SCRIPT_ICALL("QuellinEngine.GUIStyle::get_stretchWidth()", bool(GUIStyle*))(this);
}

void GUIStyle::set_stretchWidth(bool value)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::set_stretchWidth(System.Boolean)", void(GUIStyle*, bool))(this, value);
}

bool GUIStyle::get_stretchHeight()
{
    return SCRIPT_ICALL("QuellinEngine.GUIStyle::get_stretchHeight()", bool(GUIStyle*))(this);
}

void GUIStyle::set_stretchHeight(bool value)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::set_stretchHeight(System.Boolean)", void(GUIStyle*, bool))(this, value);
}

int32_t GUIStyle::get_fontSize()
{
    return SCRIPT_ICALL("QuellinEngine.GUIStyle::get_fontSize()", int32_t(GUIStyle*))(this);
}

void GUIStyle::set_fontSize(int32_t value)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::set_fontSize(System.Int32)", void(GUIStyle*, int32_t))(this, value);
}

FontStyle GUIStyle::get_fontStyle()
{
    return FontStyle(SCRIPT_ICALL("QuellinEngine.GUIStyle::get_fontStyle()", int32_t(GUIStyle*))(this));
}

void GUIStyle::set_fontStyle(FontStyle value)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::set_fontStyle(QuellinEngine.FontStyle)", void(GUIStyle*, int32_t))
    (this, int32_t(value));
}

Ref<Font> GUIStyle::get_font()
{
    return Ref<Font>(SCRIPT_ICALL("QuellinEngine.GUIStyle::GetFontInternal()", Font * (GUIStyle*))(this));
}

void GUIStyle::set_font(Ref<Font> value)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::SetFontInternal(QuellinEngine.Font)", void(GUIStyle*, Font*))
    (this, static_cast<Font*>(value.object()));
}

Ref<Font> GUIStyle::GetFontInternalDuringLoadingThread()
{
    return Ref<Font>(
        SCRIPT_ICALL("QuellinEngine.GUIStyle::GetFontInternalDuringLoadingThread()", Font * (GUIStyle*))(this));
}

bool GUIStyle::get_richText()
{
    return SCRIPT_ICALL("QuellinEngine.GUIStyle::get_richText()", bool(GUIStyle*))(this);
}

void GUIStyle::set_richText(bool value)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::set_richText(System.Boolean)", void(GUIStyle*, bool))(this, value);
}

Ref<GUIStyle> GUIStyle::op_Implicit(Ref<System::String> str)
{
    Ref<GUISkin> skin = GUISkin::get_current();
    if (!QuellinEngine::Object::op_Implicit(skin))
    {
        Debug::LogError("A GUI style was asked for by name with no current GUI skin: named styles are found "
                        "from OnGUI, once a skin is in use"_s);
        return GUISkin::get_error();
    }
    return skin->GetStyle(str);
}

void GUIStyle::SetDefaultFont(Ref<Font> font)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyle::SetDefaultFont(QuellinEngine.Font)", void(Font*))
    (static_cast<Font*>(font.object()));
}

Ref<System::String> GUIStyle::ToString()
{
    return System::String::Format("GUIStyle '{0}'"_s, get_name());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::GUIStyle, "QuellinEngine", SCRIPT_PRIVATE_FIELD(nativeStyle),
               SCRIPT_PRIVATE_FIELD(m_Normal), SCRIPT_PRIVATE_FIELD(m_Hover), SCRIPT_PRIVATE_FIELD(m_Active),
               SCRIPT_PRIVATE_FIELD(m_Focused), SCRIPT_PRIVATE_FIELD(m_OnNormal), SCRIPT_PRIVATE_FIELD(m_OnHover),
               SCRIPT_PRIVATE_FIELD(m_OnActive), SCRIPT_PRIVATE_FIELD(m_OnFocused), SCRIPT_PRIVATE_FIELD(m_Border),
               SCRIPT_PRIVATE_FIELD(m_Padding), SCRIPT_PRIVATE_FIELD(m_Margin), SCRIPT_PRIVATE_FIELD(m_Overflow),
               SCRIPT_STATIC_FIELD(none), SCRIPT_CTOR(), SCRIPT_METHOD(Init), SCRIPT_METHOD(InitCopy),
               SCRIPT_METHOD(Cleanup), SCRIPT_PROPERTY(none), SCRIPT_METHOD(op_Implicit), SCRIPT_METHOD(SetDefaultFont),
               SCRIPT_PROPERTY(name), SCRIPT_PROPERTY(lineHeight), SCRIPT_PROPERTY(alignment),
               SCRIPT_PROPERTY(imagePosition), SCRIPT_PROPERTY(clipping), SCRIPT_PROPERTY(normal),
               SCRIPT_PROPERTY(hover), SCRIPT_PROPERTY(active), SCRIPT_PROPERTY(focused), SCRIPT_PROPERTY(onNormal),
               SCRIPT_PROPERTY(onHover), SCRIPT_PROPERTY(onActive), SCRIPT_PROPERTY(onFocused), SCRIPT_PROPERTY(border),
               SCRIPT_PROPERTY(margin), SCRIPT_PROPERTY(padding), SCRIPT_PROPERTY(overflow), SCRIPT_PROPERTY(wordWrap),
               SCRIPT_PROPERTY(contentOffset), SCRIPT_PROPERTY(clipOffset), SCRIPT_PROPERTY(Internal_clipOffset),
               SCRIPT_PROPERTY(fixedWidth), SCRIPT_PROPERTY(fixedHeight), SCRIPT_PROPERTY(stretchWidth),
               SCRIPT_PROPERTY(stretchHeight), SCRIPT_PROPERTY(fontSize), SCRIPT_PROPERTY(fontStyle),
               SCRIPT_PROPERTY(richText), SCRIPT_PROPERTY(font), SCRIPT_METHOD(GetFontInternalDuringLoadingThread),
               SCRIPT_METHOD(DrawPrefixLabel), SCRIPT_METHOD(SetMouseTooltip), SCRIPT_METHOD(ToString),
               SCRIPT_METHOD(CalcHeight), SCRIPT_METHOD(DrawWithTextSelection), SCRIPT_METHOD(DrawCursor),
               SCRIPT_METHOD(GetCursorPixelPosition), SCRIPT_METHOD(GetCursorStringIndex),
               SCRIPT_METHOD(GetNumCharactersThatFitWithinWidth), SCRIPT_METHOD(Internal_GetCursorFlashOffset),
               SCRIPT_METHOD(INTERNAL_CALL_GetStyleStatePtr), SCRIPT_METHOD(INTERNAL_CALL_GetRectOffsetPtr),
               SCRIPT_METHOD(AssignStyleState), SCRIPT_METHOD(AssignRectOffset), SCRIPT_FINALIZER());
