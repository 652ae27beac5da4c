#include "ScriptUI/IMGUI/GUILayout.h"

#include <algorithm>

#include "ScriptAPI/Input.h"
#include "ScriptUI/IMGUI/Event.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/GUISkin.h"
#include "ScriptUI/IMGUI/GUIUtility.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace
{
// What sliders and scrollbars measure: one line of text in their style.
Ref<GUIContent> MeasuringContent()
{
    return GUIContent::Temp("mmmm"_s);
}

// The skin's style named after `base` with a suffix, or `base` itself.
Ref<GUIStyle> Segment(Ref<GUIStyle> base, Ref<System::String> suffix)
{
    Ref<GUIStyle> found = GUI::get_skin()->FindStyle(System::String::Concat(base->get_name(), suffix));
    return found.object() != nullptr ? found : base;
}

Ref<GUILayoutOption> Option(int32_t kind, float value)
{
    return GUILayoutOption::New(kind, value);
}
} // namespace

LayoutOptions GUILayout::Options(std::initializer_list<Ref<GUILayoutOption>> options)
{
    auto array = scriptrt::Array<Ref<GUILayoutOption>>::New(static_cast<int64_t>(options.size()));
    int32_t i = 0;
    for (const Ref<GUILayoutOption>& option : options)
        (*array)[i++] = option;
    return array;
}

// ---- Content controls ------------------------------------------------------------------------

void GUILayout::Label(Ref<System::String> text, LayoutOptions options)
{
    DoLabel(GUIContent::Temp(text), GUI::get_skin()->get_label(), options);
}

void GUILayout::Label(Ref<GUIContent> content, LayoutOptions options)
{
    DoLabel(content, GUI::get_skin()->get_label(), options);
}

void GUILayout::Label(Ref<System::String> text, Ref<GUIStyle> style, LayoutOptions options)
{
    DoLabel(GUIContent::Temp(text), style, options);
}

void GUILayout::DoLabel(Ref<GUIContent> content, Ref<GUIStyle> style, LayoutOptions options)
{
    GUI::Label(GUILayoutUtility::GetRect(content, style, options), content, style);
}

void GUILayout::Box(Ref<Texture> image, LayoutOptions options)
{
    DoBox(GUIContent::Temp(image), GUI::get_skin()->get_box(), options);
}

void GUILayout::Box(Ref<System::String> text, LayoutOptions options)
{
    DoBox(GUIContent::Temp(text), GUI::get_skin()->get_box(), options);
}

void GUILayout::Box(Ref<System::String> text, Ref<GUIStyle> style, LayoutOptions options)
{
    DoBox(GUIContent::Temp(text), style, options);
}

void GUILayout::DoBox(Ref<GUIContent> content, Ref<GUIStyle> style, LayoutOptions options)
{
    GUI::Box(GUILayoutUtility::GetRect(content, style, options), content, style);
}

bool GUILayout::Button(Ref<System::String> text, LayoutOptions options)
{
    return DoButton(GUIContent::Temp(text), GUI::get_skin()->get_button(), options);
}

bool GUILayout::Button(Ref<System::String> text, Ref<GUIStyle> style, LayoutOptions options)
{
    return DoButton(GUIContent::Temp(text), style, options);
}

bool GUILayout::DoButton(Ref<GUIContent> content, Ref<GUIStyle> style, LayoutOptions options)
{
    return GUI::Button(GUILayoutUtility::GetRect(content, style, options), content, style);
}

Ref<System::String> GUILayout::TextField(Ref<System::String> text, LayoutOptions options)
{
    return DoTextField(text, -1, false, GUI::get_skin()->get_textField(), options);
}

Ref<System::String> GUILayout::TextField(Ref<System::String> text, Ref<GUIStyle> style, LayoutOptions options)
{
    return DoTextField(text, -1, false, style, options);
}

Ref<System::String> GUILayout::TextArea(Ref<System::String> text, LayoutOptions options)
{
    return DoTextField(text, -1, true, GUI::get_skin()->get_textArea(), options);
}

Ref<System::String> GUILayout::TextArea(Ref<System::String> text, Ref<GUIStyle> style, LayoutOptions options)
{
    return DoTextField(text, -1, true, style, options);
}

Ref<System::String> GUILayout::PasswordField(Ref<System::String> password, char16_t maskChar, LayoutOptions options)
{
    if (password.object() == nullptr)
        password = System::String::Empty();
    return DoTextField(password, -1, false, GUI::get_skin()->get_textField(), options, password, maskChar);
}

Ref<System::String> GUILayout::DoTextField(Ref<System::String> text, int32_t maxLength, bool multiline,
                                           Ref<GUIStyle> style, LayoutOptions options, Ref<System::String> secureText,
                                           char16_t maskChar)
{
    const int32_t id = GUIUtility::GetControlID(FocusType::Keyboard);
    const bool focused = GUIUtility::get_keyboardControl() == id;
    // A focused field makes room for what the input method is composing; it edits the text alone.
    Ref<GUIContent> content =
        GUIContent::Temp(focused ? System::String::Concat(text, Input::get_compositionString()) : text);
    const Rect rect = GUILayoutUtility::GetRect(content, style, options);
    if (focused)
        content = GUIContent::Temp(text);
    GUI::DoTextField(rect, id, content, multiline, maxLength, style, secureText, maskChar);
    return content->get_text();
}

bool GUILayout::Toggle(bool value, Ref<System::String> text, LayoutOptions options)
{
    return DoToggle(value, GUIContent::Temp(text), GUI::get_skin()->get_toggle(), options);
}

bool GUILayout::DoToggle(bool value, Ref<GUIContent> content, Ref<GUIStyle> style, LayoutOptions options)
{
    return GUI::Toggle(GUILayoutUtility::GetRect(content, style, options), value, content, style);
}

int32_t GUILayout::Toolbar(int32_t selected, Ref<scriptrt::Array<Ref<System::String>>> texts, LayoutOptions options)
{
    return Toolbar(selected, GUI::ToContents(texts), GUI::get_skin()->get_button(), options);
}

int32_t GUILayout::Toolbar(int32_t selected, Ref<scriptrt::Array<Ref<System::String>>> texts, Ref<GUIStyle> style,
                           LayoutOptions options)
{
    return Toolbar(selected, GUI::ToContents(texts), style, options);
}

int32_t GUILayout::Toolbar(int32_t selected, Ref<scriptrt::Array<Ref<GUIContent>>> contents, Ref<GUIStyle> style,
                           LayoutOptions options)
{
    GUIUtility::CheckOnGUI();
    const int32_t count = contents.object() != nullptr ? static_cast<int32_t>(contents->get_Length()) : 0;
    Ref<GUIStyle> current = style, next = style, last = style;
    if (count >= 2)
    {
        current = Segment(style, "left"_s);
        next = Segment(style, "mid"_s);
        last = Segment(style, "right"_s);
    }
    float margins = static_cast<float>(current->get_margin()->get_left());
    float maxWidth = 0.0f, maxHeight = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        if (i == count - 2)
        {
            current = next;
            next = last;
        }
        if (i == count - 1)
            current = last;
        const Vector2 size = current->CalcSize((*contents)[i]);
        maxWidth = std::max(maxWidth, size.x);
        maxHeight = std::max(maxHeight, size.y);
        margins +=
            i == count - 1
                ? static_cast<float>(current->get_margin()->get_right())
                : static_cast<float>(std::max(current->get_margin()->get_right(), next->get_margin()->get_left()));
    }
    const Rect rect = GUILayoutUtility::GetRect(count * maxWidth + margins, maxHeight, style, options);
    return GUI::Toolbar(rect, selected, contents, style);
}

float GUILayout::HorizontalSlider(float value, float leftValue, float rightValue, LayoutOptions options)
{
    Ref<GUISkin> skin = GUI::get_skin();
    return DoHorizontalSlider(value, leftValue, rightValue, skin->get_horizontalSlider(),
                              skin->get_horizontalSliderThumb(), options);
}

float GUILayout::DoHorizontalSlider(float value, float leftValue, float rightValue, Ref<GUIStyle> slider,
                                    Ref<GUIStyle> thumb, LayoutOptions options)
{
    const Rect rect = GUILayoutUtility::GetRect(MeasuringContent(), slider, options);
    return GUI::HorizontalSlider(rect, value, leftValue, rightValue, slider, thumb);
}

float GUILayout::HorizontalScrollbar(float value, float size, float leftValue, float rightValue, LayoutOptions options)
{
    return HorizontalScrollbar(value, size, leftValue, rightValue, GUI::get_skin()->get_horizontalScrollbar(), options);
}

float GUILayout::HorizontalScrollbar(float value, float size, float leftValue, float rightValue, Ref<GUIStyle> style,
                                     LayoutOptions options)
{
    const Rect rect = GUILayoutUtility::GetRect(MeasuringContent(), style, options);
    return GUI::HorizontalScrollbar(rect, value, size, leftValue, rightValue, style);
}

// ---- Spaces, groups and areas ----------------------------------------------------------------

void GUILayout::Space(float pixels)
{
    GUIUtility::CheckOnGUI();
    if (GUILayoutUtility::S().current->topLevel->isVertical)
        GUILayoutUtility::GetRect(0, pixels, GUILayoutUtility::get_spaceStyle(), Options({Height(pixels)}));
    else
        GUILayoutUtility::GetRect(pixels, 0, GUILayoutUtility::get_spaceStyle(), Options({Width(pixels)}));
}

void GUILayout::FlexibleSpace()
{
    GUIUtility::CheckOnGUI();
    // Weight 10000 against the 1 of ordinary stretching entries: almost all the extra room.
    Ref<GUILayoutOption> option =
        GUILayoutUtility::S().current->topLevel->isVertical ? ExpandHeight(true) : ExpandWidth(true);
    option->value = 10000.0f;
    GUILayoutUtility::GetRect(0, 0, GUILayoutUtility::get_spaceStyle(), Options({option}));
}

Ref<GUILayoutGroup> GUILayout::BeginGroup(Ref<GUIContent> content, Ref<GUIStyle> style, LayoutOptions options,
                                          bool vertical)
{
    GUIUtility::CheckOnGUI();
    Ref<GUILayoutGroup> group = GUILayoutUtility::BeginLayoutGroup(style, options, !vertical);
    group->isVertical = vertical;
    if (style.object() != GUIStyle::get_none().object() || content.object() != GUIContent::get_none().object())
        GUI::Box(group->rect, content, style);
    return group;
}

void GUILayout::BeginHorizontal(LayoutOptions options)
{
    BeginGroup(GUIContent::get_none(), GUIStyle::get_none(), options, false);
}

void GUILayout::BeginHorizontal(Ref<GUIStyle> style, LayoutOptions options)
{
    BeginGroup(GUIContent::get_none(), style, options, false);
}

void GUILayout::BeginHorizontal(Ref<GUIContent> content, Ref<GUIStyle> style, LayoutOptions options)
{
    BeginGroup(content, style, options, false);
}

void GUILayout::EndHorizontal()
{
    GUILayoutUtility::EndLayoutGroup();
}

void GUILayout::BeginVertical(LayoutOptions options)
{
    BeginGroup(GUIContent::get_none(), GUIStyle::get_none(), options, true);
}

void GUILayout::BeginVertical(Ref<GUIStyle> style, LayoutOptions options)
{
    BeginGroup(GUIContent::get_none(), style, options, true);
}

void GUILayout::BeginVertical(Ref<GUIContent> content, Ref<GUIStyle> style, LayoutOptions options)
{
    BeginGroup(content, style, options, true);
}

void GUILayout::EndVertical()
{
    GUILayoutUtility::EndLayoutGroup();
}

void GUILayout::BeginArea(Rect screenRect)
{
    BeginArea(screenRect, GUIContent::get_none(), GUIStyle::get_none());
}

void GUILayout::BeginArea(Rect screenRect, Ref<GUIStyle> style)
{
    BeginArea(screenRect, GUIContent::get_none(), style);
}

void GUILayout::BeginArea(Rect screenRect, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    Ref<GUILayoutGroup> group = GUILayoutUtility::BeginLayoutArea(style);
    if (Event::get_current()->get_type() == EventType::Layout)
    {
        // Exactly the given size at the given place: the free-group layout clamps to min = max.
        group->resetCoords = true;
        group->minWidth = group->maxWidth = screenRect.get_width();
        group->minHeight = group->maxHeight = screenRect.get_height();
        Rect r = group->rect;
        r.set_xMin(screenRect.get_xMin());
        r.set_yMin(screenRect.get_yMin());
        group->rect = r;
    }
    GUI::BeginGroup(group->rect, content, style);
}

void GUILayout::EndArea()
{
    GUIUtility::CheckOnGUI();
    // Also in a used event: the area's group and clip were opened then too, and must close.
    GUILayoutUtility::EndLayoutGroup();
    GUI::EndGroup();
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, LayoutOptions options)
{
    Ref<GUISkin> skin = GUI::get_skin();
    return BeginScrollView(scrollPosition, false, false, skin->get_horizontalScrollbar(), skin->get_verticalScrollbar(),
                           skin->get_scrollView(), options);
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, Ref<GUIStyle> style, LayoutOptions options)
{
    Ref<GUISkin> skin = GUI::get_skin();
    Ref<GUIStyle> vertical = skin->FindStyle(System::String::Concat(style->get_name(), "VerticalScrollbar"_s));
    if (vertical.object() == nullptr)
        vertical = skin->get_verticalScrollbar();
    Ref<GUIStyle> horizontal = skin->FindStyle(System::String::Concat(style->get_name(), "HorizontalScrollbar"_s));
    if (horizontal.object() == nullptr)
        horizontal = skin->get_horizontalScrollbar();
    return BeginScrollView(scrollPosition, false, false, horizontal, vertical, style, options);
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   Ref<GUIStyle> horizontalScrollbar, Ref<GUIStyle> verticalScrollbar,
                                   Ref<GUIStyle> background, LayoutOptions options)
{
    GUIUtility::CheckOnGUI();
    Ref<GUIScrollGroup> group = GUILayoutUtility::BeginScrollGroup(background);
    if (Event::get_current()->get_type() == EventType::Layout)
    {
        group->resetCoords = true;
        group->isVertical = true;
        group->stretchWidth = 1;
        group->stretchHeight = 1;
        group->verticalScrollbar = verticalScrollbar;
        group->horizontalScrollbar = horizontalScrollbar;
        group->needsVerticalScrollbar = alwaysShowVertical;
        group->needsHorizontalScrollbar = alwaysShowHorizontal;
        group->ApplyOptions(options);
    }
    return GUI::BeginScrollView(group->rect, scrollPosition, Rect(0, 0, group->clientWidth, group->clientHeight),
                                alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar,
                                background);
}

void GUILayout::EndScrollView(bool handleScrollWheel)
{
    GUILayoutUtility::EndLayoutGroup();
    GUI::EndScrollView(handleScrollWheel);
}

// ---- Options ---------------------------------------------------------------------------------

Ref<GUILayoutOption> GUILayout::Width(float width)
{
    return Option(GUILayoutOption::fixedWidth, width);
}

Ref<GUILayoutOption> GUILayout::Height(float height)
{
    return Option(GUILayoutOption::fixedHeight, height);
}

Ref<GUILayoutOption> GUILayout::MinWidth(float minWidth)
{
    return Option(GUILayoutOption::minWidth, minWidth);
}

Ref<GUILayoutOption> GUILayout::MaxWidth(float maxWidth)
{
    return Option(GUILayoutOption::maxWidth, maxWidth);
}

Ref<GUILayoutOption> GUILayout::MinHeight(float minHeight)
{
    return Option(GUILayoutOption::minHeight, minHeight);
}

Ref<GUILayoutOption> GUILayout::MaxHeight(float maxHeight)
{
    return Option(GUILayoutOption::maxHeight, maxHeight);
}

Ref<GUILayoutOption> GUILayout::ExpandWidth(bool expand)
{
    return Option(GUILayoutOption::stretchWidth, expand ? 1.0f : 0.0f);
}

// ---- Windows ----------------------------------------------------------------------------------

void LayoutWindowWrapper::ctor(Ref<GUI::WindowFunction> f, Rect rect, LayoutOptions layoutOptions,
                               Ref<GUIStyle> windowStyle)
{
    func = f;
    screenRect = rect;
    options = layoutOptions;
    style = windowStyle;
}

void LayoutWindowWrapper::DoWindow(int32_t windowID)
{
    Ref<GUILayoutGroup> group = GUILayoutUtility::S().current->topLevel;
    if (Event::get_current()->get_type() == EventType::Layout)
    {
        group->resetCoords = true;
        group->rect = screenRect;
        if (options.object() != nullptr)
            group->ApplyOptions(options);
        group->isWindow = true;
        group->windowID = windowID;
        group->set_style(style);
    }
    else
        group->ResetCursor();
    if (func.object() != nullptr)
        func->Invoke(windowID);
}

Rect GUILayout::Window(int32_t id, Rect screenRect, Ref<GUI::WindowFunction> func, Ref<System::String> text,
                       LayoutOptions options)
{
    return DoWindow(id, screenRect, func, GUIContent::Temp(text), GUI::get_skin()->get_window(), options);
}

Rect GUILayout::Window(int32_t id, Rect screenRect, Ref<GUI::WindowFunction> func, Ref<GUIContent> content,
                       LayoutOptions options)
{
    return DoWindow(id, screenRect, func, content, GUI::get_skin()->get_window(), options);
}

Rect GUILayout::Window(int32_t id, Rect screenRect, Ref<GUI::WindowFunction> func, Ref<System::String> text,
                       Ref<GUIStyle> style, LayoutOptions options)
{
    return DoWindow(id, screenRect, func, GUIContent::Temp(text), style, options);
}

Rect GUILayout::DoWindow(int32_t id, Rect screenRect, Ref<GUI::WindowFunction> func, Ref<GUIContent> content,
                         Ref<GUIStyle> style, LayoutOptions options)
{
    GUIUtility::CheckOnGUI();
    Ref<LayoutWindowWrapper> wrapper = LayoutWindowWrapper::New(func, screenRect, options, style);
    Ref<GUI::WindowFunction> call = scriptrt::Bind<&LayoutWindowWrapper::DoWindow>(wrapper.get());
    return GUI::Window(id, screenRect, call, content, style);
}

Ref<GUILayoutOption> GUILayout::ExpandHeight(bool expand)
{
    return Option(GUILayoutOption::stretchHeight, expand ? 1.0f : 0.0f);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::GUILayout, "QuellinEngine", SCRIPT_METHOD(Space), SCRIPT_METHOD(FlexibleSpace),
               SCRIPT_METHOD(EndHorizontal), SCRIPT_METHOD(EndVertical), SCRIPT_METHOD(EndArea),
               SCRIPT_METHOD(EndScrollView), SCRIPT_METHOD(Width), SCRIPT_METHOD(Height), SCRIPT_METHOD(MinWidth),
               SCRIPT_METHOD(MaxWidth), SCRIPT_METHOD(MinHeight), SCRIPT_METHOD(MaxHeight), SCRIPT_METHOD(ExpandWidth),
               SCRIPT_METHOD(ExpandHeight));
SCRIPT_REFLECT(QuellinEngine::LayoutWindowWrapper, "QuellinEngine", SCRIPT_FIELD(func), SCRIPT_FIELD(screenRect),
               SCRIPT_FIELD(options), SCRIPT_FIELD(style), SCRIPT_METHOD(DoWindow));
