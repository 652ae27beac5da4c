#pragma once
// QuellinEngine.GUI: the immediate-mode controls at given rectangles, drawn in the skin's styles
// (or one given), and the GUI's tint colours, enabled and changed flags, matrix and groups. Each
// control runs once per event inside OnGUI: it draws on repaint and answers on input.
//
//     void OnGUI()
//     {
//         GUI::Box(Rect(10, 10, 200, 120), "Fleet"_s);
//         if (GUI::Button(Rect(20, 40, 80, 24), "Fire"_s)) Fire();
//         m_Sonar = GUI::Toggle(Rect(20, 70, 120, 20), m_Sonar, "Sonar"_s);
//     }
//
// Every control raises ArgumentException outside OnGUI.
#include <cstdint>

#include "ScriptAPI/Color.h"
#include "ScriptUI/IMGUI/GUIStyle.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Texture.h"
#include "ScriptUI/IMGUI/GUIContent.h"
#include "ScriptUI/IMGUI/GUISkin.h"
#include "ScriptUI/IMGUI/TextEditor.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/DateTime.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;

struct ScaleMode
{
    enum : int32_t
    {
        StretchToFill = 0,
        ScaleAndCrop = 1,
        ScaleToFit = 2,
    };
};

// One scroll view's state, kept per control ID: what BeginScrollView found and a scroll position
// the wheel set, which the next BeginScrollView returns (`apply`).
class ScrollViewState : public System::Object
{
    SCRIPT_CLASS(ScrollViewState, System::Object);

public:
    void ctor() {}
    Rect position;
    Rect visibleRect;
    Rect viewRect;
    Vector2 scrollPosition;
    bool apply = false;
};

// GUI.WindowFunction: draws a window's contents; given the window's ID. A combined delegate runs
// its parts in order.
SCRIPT_DELEGATE(WindowFunction, "QuellinEngine", void(int32_t));

class GUI : public System::Object
{
    SCRIPT_CLASS(GUI, System::Object);

public:
    using WindowFunction = QuellinEngine::WindowFunction;
    struct Statics
    {
        Ref<GUISkin> s_Skin;
        float s_RepeatButtonTime = 0.0f;
        int32_t s_BoxHash = 0;
        int32_t s_RepeatButtonHash = 0;
        int32_t s_ToggleHash = 0;
        int32_t s_ButtonGridHash = 0;
        int32_t s_SliderHash = 0;
        int32_t s_ScrollviewHash = 0;
        // Repeating scrollbar buttons and page scrolling: when the next step may come, the
        // arrow button that repeats, and the side of the thumb a trough press started on.
        System::DateTime nextScrollStepTime;
        int32_t scrollControlID = 0;
        int32_t scrollTroughSide = 0;
        float scrollStepSize = 10.0f;
        // The text field that owns the on-screen keyboard; -1 for none.
        int32_t hotTextField = -1;
        // The open scroll views, innermost last.
        Ref<System::Collections::Generic::List<Ref<ScrollViewState>>> scrollViewStates;
    };
    static Statics& S();

    static Ref<GUISkin> get_skin();
    // Null selects the default skin.
    static void set_skin(Ref<GUISkin> value);
    // The skin in use and the current skin: `newSkin`, or the default one for null or destroyed.
    static void DoSetSkin(Ref<GUISkin> newSkin);
    static Color get_color();
    static void set_color(Color value);
    static Color get_backgroundColor();
    static void set_backgroundColor(Color value);
    static Color get_contentColor();
    static void set_contentColor(Color value);
    static bool get_changed();
    static void set_changed(bool value);
    static bool get_enabled();
    static void set_enabled(bool value);
    static Matrix4x4 get_matrix();
    static void set_matrix(Matrix4x4 value);
    // The tooltip of the control with keyboard focus.
    static void set_tooltip(Ref<System::String> value);

    static void Label(Rect position, Ref<System::String> text);
    static void Label(Rect position, Ref<Texture> image);
    static void Label(Rect position, Ref<GUIContent> content);
    static void Label(Rect position, Ref<System::String> text, Ref<GUIStyle> style);
    static void Label(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style);

    static void Box(Rect position, Ref<System::String> text);
    static void Box(Rect position, Ref<GUIContent> content);
    static void Box(Rect position, Ref<System::String> text, Ref<GUIStyle> style);
    static void Box(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style);

    static bool Button(Rect position, Ref<System::String> text);
    static bool Button(Rect position, Ref<Texture> image);
    static bool Button(Rect position, Ref<GUIContent> content);
    static bool Button(Rect position, Ref<System::String> text, Ref<GUIStyle> style);
    static bool Button(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style);

    // True while it is held, on every repaint and on the press itself.
    static bool RepeatButton(Rect position, Ref<System::String> text);
    static bool RepeatButton(Rect position, Ref<GUIContent> content);
    static bool RepeatButton(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style);

    static bool Toggle(Rect position, bool value, Ref<System::String> text);
    static bool Toggle(Rect position, bool value, Ref<GUIContent> content);
    static bool Toggle(Rect position, bool value, Ref<System::String> text, Ref<GUIStyle> style);
    static bool Toggle(Rect position, bool value, Ref<GUIContent> content, Ref<GUIStyle> style);

    // A row of buttons; the selected one drawn "on". Returns the selected index.
    static int32_t Toolbar(Rect position, int32_t selected, Ref<scriptrt::Array<Ref<System::String>>> texts);
    static int32_t Toolbar(Rect position, int32_t selected, Ref<scriptrt::Array<Ref<GUIContent>>> contents);
    static int32_t Toolbar(Rect position, int32_t selected, Ref<scriptrt::Array<Ref<GUIContent>>> contents,
                           Ref<GUIStyle> style);
    // Buttons in rows of `xCount`.
    static int32_t SelectionGrid(Rect position, int32_t selected, Ref<scriptrt::Array<Ref<System::String>>> texts,
                                 int32_t xCount);
    static int32_t SelectionGrid(Rect position, int32_t selected, Ref<scriptrt::Array<Ref<GUIContent>>> contents,
                                 int32_t xCount, Ref<GUIStyle> style);

    static void DrawTexture(Rect position, Ref<Texture> image);
    static void DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode);
    static void DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode, bool alphaBlend);
    static void DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode, bool alphaBlend, float imageAspect);
    // The screen and texture rectangles of an image drawn into `position` in a scale mode.
    static bool CalculateScaledTextureRects(Rect position, int32_t scaleMode, float imageAspect, Rect& outScreenRect,
                                            Rect& outSourceRect);

    // A clipping group: what is drawn until EndGroup is relative to and cut at `position`.
    static void BeginGroup(Rect position);
    static void BeginGroup(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style);
    static void EndGroup();

    // A slider (size 0) or scrollbar track with a thumb of `size` value units over [start, end]
    // (end may be below start); `id` 0 takes a new control ID. Returns the new value.
    static float Slider(Rect position, float value, float size, float start, float end, Ref<GUIStyle> slider,
                        Ref<GUIStyle> thumb, bool horizontal, int32_t id);
    static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue);
    static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue, Ref<GUIStyle> slider,
                                  Ref<GUIStyle> thumb);
    static float VerticalSlider(Rect position, float value, float topValue, float bottomValue);
    static float VerticalSlider(Rect position, float value, float topValue, float bottomValue, Ref<GUIStyle> slider,
                                Ref<GUIStyle> thumb);
    // A track, a thumb `size` long and two arrow buttons stepping `scrollStepSize`; the thumb,
    // button styles are the skin's styles named after `style` with "thumb", "leftbutton" and
    // "rightbutton" ("upbutton", "downbutton" vertically).
    static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue);
    static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                                     Ref<GUIStyle> style);
    static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue);
    static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                                   Ref<GUIStyle> style);
    static float Scroller(Rect position, float value, float size, float leftValue, float rightValue,
                          Ref<GUIStyle> slider, Ref<GUIStyle> thumb, Ref<GUIStyle> leftButton,
                          Ref<GUIStyle> rightButton, bool horizontal);
    // A held arrow button: true on the press, again after 250 ms, then every 30 ms.
    static bool ScrollerRepeatButton(int32_t scrollerID, Rect rect, Ref<GUIStyle> style);

    // A view of `viewRect` (in content coordinates) through `position`, scrolled by
    // `scrollPosition`, with scrollbars when the content does not fit or when forced. What is
    // drawn until EndScrollView is clipped to the view. Returns the new scroll position.
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect);
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                   bool alwaysShowVertical);
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                   bool alwaysShowVertical, Ref<GUIStyle> horizontalScrollbar,
                                   Ref<GUIStyle> verticalScrollbar, Ref<GUIStyle> background);
    static void EndScrollView();
    // With `handleScrollWheel`, a wheel event over the view scrolls 20 per unit and is used.
    static void EndScrollView(bool handleScrollWheel);

    static System::DateTime get_nextScrollStepTime() { return S().nextScrollStepTime; }
    static void set_nextScrollStepTime(System::DateTime value) { S().nextScrollStepTime = value; }
    // Whether trough clicks page (true) or jump the thumb to the pointer.
    static bool get_usePageScrollbars();
    // Asks the view that shows this GUI for another repaint (the player repaints every frame).
    static void InternalRepaintEditorWindow();

    // A window at `clientRect` (the stored rectangle once dragged) whose contents `func` draws
    // with the window's ID, in the skin's window style or `style`, titled with the text or
    // content. Returns the window's rectangle; (0, 0, 0, 0) with an error inside another
    // window's function.
    static Rect Window(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<System::String> text);
    static Rect Window(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<Texture> image);
    static Rect Window(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<GUIContent> content);
    static Rect Window(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<System::String> text,
                       Ref<GUIStyle> style);
    static Rect Window(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<GUIContent> content,
                       Ref<GUIStyle> style);
    // A window that takes all input while it is shown; everything else is drawn but inert. One
    // at a time: a second one logs an error.
    static Rect ModalWindow(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<System::String> text);
    static Rect ModalWindow(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<GUIContent> content);
    static Rect ModalWindow(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<System::String> text,
                            Ref<GUIStyle> style);
    static Rect ModalWindow(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<GUIContent> content,
                            Ref<GUIStyle> style);
    static Rect DoWindow(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<GUIContent> title,
                         Ref<GUIStyle> style, Ref<GUISkin> skin, bool forceRectOnLayout);
    static Rect DoModalWindow(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<GUIContent> content,
                              Ref<GUIStyle> style, Ref<GUISkin> skin);
    // The native windows' call of a window function: the window's layout tree selected (begun in
    // its style in a layout pass, fixed to width x height when forceRect is not 0), the window's
    // skin current while `func` runs, the tree laid out after a layout pass.
    static void CallWindowDelegate(Ref<WindowFunction> func, int32_t id, Ref<GUISkin> skin, int32_t forceRect,
                                   float width, float height, Ref<GUIStyle> style);
    // Inside a window function: pressing in `position` (window coordinates) and dragging moves
    // the window; the form without a rectangle drags by the whole window.
    static void DragWindow(Rect position);
    static void DragWindow();
    static void BringWindowToFront(int32_t windowID);
    static void BringWindowToBack(int32_t windowID);
    // Keyboard focus to the window (refused while another window is modal).
    static void FocusWindow(int32_t windowID);
    static void UnfocusWindow();

    // Text fields (GUITextFields.cpp). A single-line field, a multi-line area and a password
    // field showing `maskChar` for every character; each returns the text after this event. A
    // `maxLength` of -1 is no limit; longer texts are cut. On a device with an on-screen keyboard
    // a tap opens the keyboard, whose text the field shows; elsewhere the field edits in place.
    static Ref<System::String> TextField(Rect position, Ref<System::String> text);
    static Ref<System::String> TextField(Rect position, Ref<System::String> text, int32_t maxLength);
    static Ref<System::String> TextField(Rect position, Ref<System::String> text, Ref<GUIStyle> style);
    static Ref<System::String> TextField(Rect position, Ref<System::String> text, int32_t maxLength,
                                         Ref<GUIStyle> style);
    static Ref<System::String> TextArea(Rect position, Ref<System::String> text);
    static Ref<System::String> TextArea(Rect position, Ref<System::String> text, int32_t maxLength);
    static Ref<System::String> TextArea(Rect position, Ref<System::String> text, Ref<GUIStyle> style);
    static Ref<System::String> TextArea(Rect position, Ref<System::String> text, int32_t maxLength,
                                        Ref<GUIStyle> style);
    static Ref<System::String> PasswordField(Rect position, Ref<System::String> password, char16_t maskChar);
    static Ref<System::String> PasswordField(Rect position, Ref<System::String> password, char16_t maskChar,
                                             int32_t maxLength);
    static Ref<System::String> PasswordField(Rect position, Ref<System::String> password, char16_t maskChar,
                                             Ref<GUIStyle> style);
    static Ref<System::String> PasswordField(Rect position, Ref<System::String> password, char16_t maskChar,
                                             int32_t maxLength, Ref<GUIStyle> style);
    // In repaint and mouse-down events the mask repeated for each character, else the password.
    static Ref<System::String> PasswordFieldGetStrToShow(Ref<System::String> password, char16_t maskChar);
    // The field of control `id`: edits `content`'s text (cut to maxLength) with the control's
    // text editor. With `secureText` the field is a password field: the keyboard opens secure,
    // repaints show the mask and copying is refused.
    static void DoTextField(Rect position, int32_t id, Ref<GUIContent> content, bool multiline, int32_t maxLength,
                            Ref<GUIStyle> style, Ref<System::String> secureText = nullptr, char16_t maskChar = 0);
    // The first steps of DoTextField: the text cut, the control's editor found and given the
    // text (backed up), rectangle, style, line mode and ID, its focus brought up to date.
    static Ref<TextEditor> BeginTextField(Rect position, int32_t id, Ref<GUIContent> content, bool multiline,
                                          int32_t maxLength, Ref<GUIStyle> style, Ref<System::String> secureText);
    // The two ways a field handles an event: through the on-screen keyboard, or in place.
    static void HandleTextFieldEventForTouchscreen(Rect position, int32_t id, Ref<GUIContent> content, bool multiline,
                                                   int32_t maxLength, Ref<GUIStyle> style,
                                                   Ref<System::String> secureText, char16_t maskChar,
                                                   Ref<TextEditor> editor);
    static void HandleTextFieldEventForDesktop(Rect position, int32_t id, Ref<GUIContent> content, bool multiline,
                                               int32_t maxLength, Ref<GUIStyle> style, Ref<TextEditor> editor,
                                               Ref<System::String> secureText = nullptr, char16_t maskChar = 0);

    static void SetNextControlName(Ref<System::String> name);
    static Ref<System::String> GetNameOfFocusedControl();
    static void FocusControl(Ref<System::String> name);

    // A new content per text.
    static Ref<scriptrt::Array<Ref<GUIContent>>> ToContents(Ref<scriptrt::Array<Ref<System::String>>> texts);

    static void DoLabel(Rect position, Ref<GUIContent> content, void* style);
    static bool DoButton(Rect position, Ref<GUIContent> content, void* style);
    static bool DoToggle(Rect position, int32_t id, bool value, Ref<GUIContent> content, void* style);
    static bool DoRepeatButton(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style, int32_t focus);
    static int32_t DoButtonGrid(Rect position, int32_t selected, Ref<scriptrt::Array<Ref<GUIContent>>> contents,
                                int32_t xCount, Ref<GUIStyle> style, Ref<GUIStyle> firstStyle, Ref<GUIStyle> midStyle,
                                Ref<GUIStyle> lastStyle);
};
} // namespace QuellinEngine
