#pragma once
// QuellinEngine.GUILayout: the GUI's controls with automatic layout. Each measures its content in
// its style, asks the layout engine for a rectangle and runs the GUI control there; groups stack
// their controls in rows and columns, areas place a column at a fixed screen rectangle.
//
//     GUILayout::BeginArea(Rect(10, 10, 200, 300));
//     GUILayout::Label("Engine"_s);
//     GUILayout::BeginHorizontal();
//     if (GUILayout::Button("Ahead"_s)) Ahead();
//     GUILayout::FlexibleSpace();
//     m_Speed = GUILayout::HorizontalSlider(m_Speed, 0, 30, GUILayout::Options({GUILayout::Width(100)}));
//     GUILayout::EndHorizontal();
//     GUILayout::EndArea();
//
// Every call raises ArgumentException outside OnGUI; a call sequence that differs between the
// layout pass and a later pass raises it in the layout engine.
#include <cstdint>
#include <initializer_list>

#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Texture.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/GUIContent.h"
#include "ScriptUI/IMGUI/GUILayoutUtility.h"
#include "ScriptUI/IMGUI/GUIStyle.h"
#include "scriptrt/Array.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;

// The window function of a layout window: sets up the window's layout tree (its rectangle, the
// options and the style in a layout pass), then runs the caller's function.
class LayoutWindowWrapper : public System::Object
{
    SCRIPT_CLASS(LayoutWindowWrapper, System::Object);

public:
    void ctor(Ref<GUI::WindowFunction> f, Rect rect, LayoutOptions layoutOptions, Ref<GUIStyle> windowStyle);
    void DoWindow(int32_t windowID);

    Ref<GUI::WindowFunction> func;
    Rect screenRect;
    LayoutOptions options;
    Ref<GUIStyle> style;
};

class GUILayout : public System::Object
{
    SCRIPT_CLASS(GUILayout, System::Object);

public:
    // An option array from a list (a C++ convenience for the script's params arrays).
    static LayoutOptions Options(std::initializer_list<Ref<GUILayoutOption>> options);

    static void Label(Ref<System::String> text, LayoutOptions options = nullptr);
    static void Label(Ref<GUIContent> content, LayoutOptions options = nullptr);
    static void Label(Ref<System::String> text, Ref<GUIStyle> style, LayoutOptions options = nullptr);
    static void DoLabel(Ref<GUIContent> content, Ref<GUIStyle> style, LayoutOptions options);
    static void Box(Ref<Texture> image, LayoutOptions options = nullptr);
    static void Box(Ref<System::String> text, LayoutOptions options = nullptr);
    static void Box(Ref<System::String> text, Ref<GUIStyle> style, LayoutOptions options = nullptr);
    static void DoBox(Ref<GUIContent> content, Ref<GUIStyle> style, LayoutOptions options);
    static bool Button(Ref<System::String> text, LayoutOptions options = nullptr);
    static bool Button(Ref<System::String> text, Ref<GUIStyle> style, LayoutOptions options = nullptr);
    static bool DoButton(Ref<GUIContent> content, Ref<GUIStyle> style, LayoutOptions options);
    // Text fields measured with their text (and, while focused, the input method's composition)
    // and edited by the GUI's fields; each returns the text after this event.
    static Ref<System::String> TextField(Ref<System::String> text, LayoutOptions options = nullptr);
    static Ref<System::String> TextField(Ref<System::String> text, Ref<GUIStyle> style,
                                         LayoutOptions options = nullptr);
    static Ref<System::String> TextArea(Ref<System::String> text, LayoutOptions options = nullptr);
    static Ref<System::String> TextArea(Ref<System::String> text, Ref<GUIStyle> style, LayoutOptions options = nullptr);
    static Ref<System::String> PasswordField(Ref<System::String> password, char16_t maskChar,
                                             LayoutOptions options = nullptr);
    // A maxLength of -1 is no limit.
    static Ref<System::String> DoTextField(Ref<System::String> text, int32_t maxLength, bool multiline,
                                           Ref<GUIStyle> style, LayoutOptions options,
                                           Ref<System::String> secureText = nullptr, char16_t maskChar = 0);
    static bool Toggle(bool value, Ref<System::String> text, LayoutOptions options = nullptr);
    static bool DoToggle(bool value, Ref<GUIContent> content, Ref<GUIStyle> style, LayoutOptions options);
    static int32_t Toolbar(int32_t selected, Ref<scriptrt::Array<Ref<System::String>>> texts,
                           LayoutOptions options = nullptr);
    static int32_t Toolbar(int32_t selected, Ref<scriptrt::Array<Ref<System::String>>> texts, Ref<GUIStyle> style,
                           LayoutOptions options = nullptr);
    // A row of one width per content (the widest), segments styled "<style>left", "mid" and
    // "right" when the skin has them; returns the new selection.
    static int32_t Toolbar(int32_t selected, Ref<scriptrt::Array<Ref<GUIContent>>> contents, Ref<GUIStyle> style,
                           LayoutOptions options);
    static float HorizontalSlider(float value, float leftValue, float rightValue, LayoutOptions options = nullptr);
    static float DoHorizontalSlider(float value, float leftValue, float rightValue, Ref<GUIStyle> slider,
                                    Ref<GUIStyle> thumb, LayoutOptions options);
    static float HorizontalScrollbar(float value, float size, float leftValue, float rightValue,
                                     LayoutOptions options = nullptr);
    static float HorizontalScrollbar(float value, float size, float leftValue, float rightValue, Ref<GUIStyle> style,
                                     LayoutOptions options = nullptr);

    // `pixels` of room along the current group, no margins.
    static void Space(float pixels);
    // All the room the group has left (shared with the other flexible spaces).
    static void FlexibleSpace();
    static void BeginHorizontal(LayoutOptions options = nullptr);
    static void BeginHorizontal(Ref<GUIStyle> style, LayoutOptions options = nullptr);
    static void BeginHorizontal(Ref<GUIContent> content, Ref<GUIStyle> style, LayoutOptions options = nullptr);
    static void EndHorizontal();
    static void BeginVertical(LayoutOptions options = nullptr);
    static void BeginVertical(Ref<GUIStyle> style, LayoutOptions options = nullptr);
    static void BeginVertical(Ref<GUIContent> content, Ref<GUIStyle> style, LayoutOptions options = nullptr);
    static void EndVertical();
    // A column at exactly `screenRect`, its contents drawn relative to it.
    static void BeginArea(Rect screenRect);
    static void BeginArea(Rect screenRect, Ref<GUIStyle> style);
    static void BeginArea(Rect screenRect, Ref<GUIContent> content, Ref<GUIStyle> style);
    static void EndArea();

    // A laid-out scroll view: its contents are measured at full size and shown through the view
    // with scrollbars where they do not fit. Returns the new scroll position.
    static Vector2 BeginScrollView(Vector2 scrollPosition, LayoutOptions options = nullptr);
    // Scrollbar styles from the skin: "<style>VerticalScrollbar", "<style>HorizontalScrollbar".
    static Vector2 BeginScrollView(Vector2 scrollPosition, Ref<GUIStyle> style, LayoutOptions options = nullptr);
    static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   Ref<GUIStyle> horizontalScrollbar, Ref<GUIStyle> verticalScrollbar,
                                   Ref<GUIStyle> background, LayoutOptions options);
    static void EndScrollView(bool handleScrollWheel = true);

    // A window whose contents are laid out: sized to them (within the options) at the window's
    // place, starting at `screenRect`. Returns the window's rectangle.
    static Rect Window(int32_t id, Rect screenRect, Ref<GUI::WindowFunction> func, Ref<System::String> text,
                       LayoutOptions options = nullptr);
    static Rect Window(int32_t id, Rect screenRect, Ref<GUI::WindowFunction> func, Ref<GUIContent> content,
                       LayoutOptions options = nullptr);
    static Rect Window(int32_t id, Rect screenRect, Ref<GUI::WindowFunction> func, Ref<System::String> text,
                       Ref<GUIStyle> style, LayoutOptions options = nullptr);
    static Rect DoWindow(int32_t id, Rect screenRect, Ref<GUI::WindowFunction> func, Ref<GUIContent> content,
                         Ref<GUIStyle> style, LayoutOptions options);

    static Ref<GUILayoutOption> Width(float width);
    static Ref<GUILayoutOption> Height(float height);
    static Ref<GUILayoutOption> MinWidth(float minWidth);
    static Ref<GUILayoutOption> MaxWidth(float maxWidth);
    static Ref<GUILayoutOption> MinHeight(float minHeight);
    static Ref<GUILayoutOption> MaxHeight(float maxHeight);
    static Ref<GUILayoutOption> ExpandWidth(bool expand);
    static Ref<GUILayoutOption> ExpandHeight(bool expand);

private:
    static Ref<GUILayoutGroup> BeginGroup(Ref<GUIContent> content, Ref<GUIStyle> style, LayoutOptions options,
                                          bool vertical);
};
} // namespace QuellinEngine
