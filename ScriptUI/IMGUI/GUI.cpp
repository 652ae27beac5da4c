#include "ScriptUI/IMGUI/GUI.h"

#include <algorithm>
#include <cmath>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Graphics.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Time.h"
#include "ScriptUI/IMGUI/Event.h"
#include "ScriptUI/IMGUI/GUILayout.h"
#include "ScriptUI/IMGUI/GUILayoutUtility.h"
#include "ScriptUI/IMGUI/GUIUtility.h"
#include "ScriptUI/IMGUI/SliderHandler.h"
#include "scriptrt/Exception.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace
{
// Hints of the managed controls: hashes of their names.
int32_t Hash(const char* name)
{
    uint32_t h = 2166136261u;
    for (const char* c = name; *c != 0; ++c)
        h = (h ^ static_cast<uint8_t>(*c)) * 16777619u;
    return static_cast<int32_t>(h);
}

void* Native(Ref<GUIStyle> style)
{
    if (style.object() == nullptr)
        scriptrt::Throw(System::ArgumentException::New("style"_s));
    return style->GetNativePointer();
}

// The style's repaint for a control with an ID (hover, press and focus from the GUI state).
void DrawControl(Ref<GUIStyle> style, Rect position, Ref<GUIContent> content, int32_t controlID, bool on)
{
    Native(style);
    style->Draw(position, content, controlID, on);
}

// What the style's flag-form draw reads, in the engine's order.
struct Internal_DrawArguments
{
    void* target;
    Rect position;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
};

void DrawWithFlags(Ref<GUIStyle> style, Rect position, Ref<GUIContent> content, bool isHover, bool isActive, bool on,
                   bool hasKeyboardFocus)
{
    Internal_DrawArguments arguments{Native(style), position, isHover, isActive, on, hasKeyboardFocus};
    SCRIPT_ICALL(
        "QuellinEngine.GUIStyle::Internal_Draw(QuellinEngine.GUIContent,QuellinEngine.Internal_DrawArguments&)",
        void(GUIContent*, Internal_DrawArguments*))
    (content.get(), &arguments);
}

Color GetColor(const char* which)
{
    Color c;
    if (which[0] == 'c' && which[1] == 'o' && which[2] == 'l')
        SCRIPT_ICALL("QuellinEngine.GUI::INTERNAL_get_color(QuellinEngine.Color&)", void(Color*))(&c);
    else if (which[0] == 'b')
        SCRIPT_ICALL("QuellinEngine.GUI::INTERNAL_get_backgroundColor(QuellinEngine.Color&)", void(Color*))(&c);
    else
        SCRIPT_ICALL("QuellinEngine.GUI::INTERNAL_get_contentColor(QuellinEngine.Color&)", void(Color*))(&c);
    return c;
}

} // namespace

Ref<scriptrt::Array<Ref<GUIContent>>> GUI::ToContents(Ref<scriptrt::Array<Ref<System::String>>> texts)
{
    const int32_t count = texts.object() != nullptr ? static_cast<int32_t>(texts->get_Length()) : 0;
    auto contents = scriptrt::Array<Ref<GUIContent>>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*contents)[i] = GUIContent::New((*texts)[i]);
    return contents;
}
GUI::Statics& GUI::S()
{
    static Statics statics;
    if (statics.s_BoxHash == 0)
    {
        statics.s_BoxHash = Hash("Box");
        statics.s_RepeatButtonHash = Hash("repeatButton");
        statics.s_ToggleHash = Hash("Toggle");
        statics.s_ButtonGridHash = Hash("ButtonGrid");
        statics.s_SliderHash = Hash("Slider");
        statics.s_ScrollviewHash = Hash("scrollView");
    }
    return statics;
}

Ref<GUISkin> GUI::get_skin()
{
    GUIUtility::CheckOnGUI();
    if (S().s_Skin.object() == nullptr)
        DoSetSkin(Ref<GUISkin>());
    return S().s_Skin;
}

void GUI::set_skin(Ref<GUISkin> value)
{
    GUIUtility::CheckOnGUI();
    DoSetSkin(value);
}

void GUI::DoSetSkin(Ref<GUISkin> newSkin)
{
    // A destroyed skin counts as none: the default skin takes its place.
    if (!QuellinEngine::Object::op_Implicit(newSkin))
        newSkin = GUIUtility::GetDefaultSkin();
    S().s_Skin = newSkin;
    if (newSkin.object() != nullptr)
        newSkin->MakeCurrent();
}

Color GUI::get_color()
{
    return GetColor("color");
}

void GUI::set_color(Color value)
{
    SCRIPT_ICALL("QuellinEngine.GUI::INTERNAL_set_color(QuellinEngine.Color&)", void(Color*))(&value);
}

Color GUI::get_backgroundColor()
{
    return GetColor("background");
}

void GUI::set_backgroundColor(Color value)
{
    SCRIPT_ICALL("QuellinEngine.GUI::INTERNAL_set_backgroundColor(QuellinEngine.Color&)", void(Color*))(&value);
}

Color GUI::get_contentColor()
{
    return GetColor("content");
}

void GUI::set_contentColor(Color value)
{
    SCRIPT_ICALL("QuellinEngine.GUI::INTERNAL_set_contentColor(QuellinEngine.Color&)", void(Color*))(&value);
}

bool GUI::get_changed()
{
    return SCRIPT_ICALL("QuellinEngine.GUI::get_changed()", bool())();
}

void GUI::set_changed(bool value)
{
    SCRIPT_ICALL("QuellinEngine.GUI::set_changed(System.Boolean)", void(bool))(value);
}

bool GUI::get_enabled()
{
    return SCRIPT_ICALL("QuellinEngine.GUI::get_enabled()", bool())();
}

void GUI::set_enabled(bool value)
{
    SCRIPT_ICALL("QuellinEngine.GUI::set_enabled(System.Boolean)", void(bool))(value);
}

Matrix4x4 GUI::get_matrix()
{
    Matrix4x4 m;
    SCRIPT_ICALL("QuellinEngine.GUIClip::INTERNAL_CALL_GetMatrix(QuellinEngine.Matrix4x4&)", void(Matrix4x4*))(&m);
    return m;
}

void GUI::set_matrix(Matrix4x4 value)
{
    SCRIPT_ICALL("QuellinEngine.GUIClip::INTERNAL_CALL_SetMatrix(QuellinEngine.Matrix4x4&)", void(Matrix4x4*))
    (&value);
}

void GUI::set_tooltip(Ref<System::String> value)
{
    SCRIPT_ICALL("QuellinEngine.GUI::Internal_SetTooltip(System.String)", void(System::String*))(value.get());
}

// ---- Labels and boxes ----------------------------------------------------------------------

void GUI::Label(Rect position, Ref<System::String> text)
{
    Label(position, GUIContent::Temp(text), get_skin()->get_label());
}

void GUI::Label(Rect position, Ref<Texture> image)
{
    Label(position, GUIContent::Temp(image), get_skin()->get_label());
}

void GUI::Label(Rect position, Ref<GUIContent> content)
{
    Label(position, content, get_skin()->get_label());
}

void GUI::Label(Rect position, Ref<System::String> text, Ref<GUIStyle> style)
{
    Label(position, GUIContent::Temp(text), style);
}

void GUI::Label(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    DoLabel(position, content, Native(style));
}

void GUI::Box(Rect position, Ref<System::String> text)
{
    Box(position, GUIContent::Temp(text), get_skin()->get_box());
}

void GUI::Box(Rect position, Ref<GUIContent> content)
{
    Box(position, content, get_skin()->get_box());
}

void GUI::Box(Rect position, Ref<System::String> text, Ref<GUIStyle> style)
{
    Box(position, GUIContent::Temp(text), style);
}

void GUI::Box(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(S().s_BoxHash, FocusType::Passive);
    if (Event::get_current()->get_type() == EventType::Repaint)
        DrawControl(style, position, content, id, false);
}

// ---- Buttons and toggles -------------------------------------------------------------------

bool GUI::Button(Rect position, Ref<System::String> text)
{
    return Button(position, GUIContent::Temp(text), get_skin()->get_button());
}

bool GUI::Button(Rect position, Ref<Texture> image)
{
    return Button(position, GUIContent::Temp(image), get_skin()->get_button());
}

bool GUI::Button(Rect position, Ref<GUIContent> content)
{
    return Button(position, content, get_skin()->get_button());
}

bool GUI::Button(Rect position, Ref<System::String> text, Ref<GUIStyle> style)
{
    return Button(position, GUIContent::Temp(text), style);
}

bool GUI::Button(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    return DoButton(position, content, Native(style));
}

bool GUI::RepeatButton(Rect position, Ref<System::String> text)
{
    return RepeatButton(position, GUIContent::Temp(text), get_skin()->get_button());
}

bool GUI::RepeatButton(Rect position, Ref<GUIContent> content)
{
    return RepeatButton(position, content, get_skin()->get_button());
}

bool GUI::RepeatButton(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    return DoRepeatButton(position, content, style, FocusType::Passive);
}

bool GUI::DoRepeatButton(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style, int32_t focus)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(S().s_RepeatButtonHash, focus, position);
    Ref<Event> e = Event::get_current();
    switch (e->GetTypeForControl(id))
    {
        case EventType::MouseDown:
            if (position.Contains(e->get_mousePosition()))
            {
                GUIUtility::set_hotControl(id);
                e->Use();
            }
            return false;
        case EventType::MouseUp:
            if (GUIUtility::get_hotControl() == id)
            {
                GUIUtility::set_hotControl(0);
                e->Use();
                return position.Contains(e->get_mousePosition());
            }
            return false;
        case EventType::Repaint:
            DrawControl(style, position, content, id, false);
            // Held down with the pointer over it: true on every repaint.
            return id == GUIUtility::get_hotControl() && position.Contains(e->get_mousePosition());
        default: return false;
    }
}

bool GUI::Toggle(Rect position, bool value, Ref<System::String> text)
{
    return Toggle(position, value, GUIContent::Temp(text), get_skin()->get_toggle());
}

bool GUI::Toggle(Rect position, bool value, Ref<GUIContent> content)
{
    return Toggle(position, value, content, get_skin()->get_toggle());
}

bool GUI::Toggle(Rect position, bool value, Ref<System::String> text, Ref<GUIStyle> style)
{
    return Toggle(position, value, GUIContent::Temp(text), style);
}

bool GUI::Toggle(Rect position, bool value, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(S().s_ToggleHash, FocusType::Keyboard, position);
    return DoToggle(position, id, value, content, Native(style));
}

// ---- Toolbars and grids --------------------------------------------------------------------

int32_t GUI::Toolbar(Rect position, int32_t selected, Ref<scriptrt::Array<Ref<System::String>>> texts)
{
    return Toolbar(position, selected, ToContents(texts), get_skin()->get_button());
}

int32_t GUI::Toolbar(Rect position, int32_t selected, Ref<scriptrt::Array<Ref<GUIContent>>> contents)
{
    return Toolbar(position, selected, contents, get_skin()->get_button());
}

int32_t GUI::Toolbar(Rect position, int32_t selected, Ref<scriptrt::Array<Ref<GUIContent>>> contents,
                     Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    const int32_t count = contents.object() != nullptr ? static_cast<int32_t>(contents->get_Length()) : 0;
    return DoButtonGrid(position, selected, contents, count, style, style, style, style);
}

int32_t GUI::SelectionGrid(Rect position, int32_t selected, Ref<scriptrt::Array<Ref<System::String>>> texts,
                           int32_t xCount)
{
    return SelectionGrid(position, selected, ToContents(texts), xCount, get_skin()->get_button());
}

int32_t GUI::SelectionGrid(Rect position, int32_t selected, Ref<scriptrt::Array<Ref<GUIContent>>> contents,
                           int32_t xCount, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    return DoButtonGrid(position, selected, contents, xCount, style, style, style, style);
}

int32_t GUI::DoButtonGrid(Rect position, int32_t selected, Ref<scriptrt::Array<Ref<GUIContent>>> contents,
                          int32_t xCount, Ref<GUIStyle> style, Ref<GUIStyle> firstStyle, Ref<GUIStyle> midStyle,
                          Ref<GUIStyle> lastStyle)
{
    const int32_t count = contents.object() != nullptr ? static_cast<int32_t>(contents->get_Length()) : 0;
    if (count == 0 || xCount <= 0)
        return selected;
    const int32_t id = GUIUtility::GetControlID(S().s_ButtonGridHash, FocusType::Passive, position);
    const int32_t rows = (count + xCount - 1) / xCount;
    // Neighbouring buttons are apart by the larger of their facing margins.
    const float spacingX =
        static_cast<float>(std::max(style->get_margin()->get_left(), style->get_margin()->get_right()));
    const float spacingY =
        static_cast<float>(std::max(style->get_margin()->get_top(), style->get_margin()->get_bottom()));
    const float width = (position.get_width() - spacingX * (xCount - 1)) / xCount;
    const float height = (position.get_height() - spacingY * (rows - 1)) / rows;
    auto cell = [&](int32_t i) {
        return Rect(std::floor(position.get_x() + (i % xCount) * (width + spacingX)),
                    std::floor(position.get_y() + (i / xCount) * (height + spacingY)), std::floor(width),
                    std::floor(height));
    };
    // The element under the point, or the nearest one for a point outside them all.
    auto pick = [&](Vector2 p) {
        int32_t best = 0;
        float bestDistance = 1e30f;
        for (int32_t i = 0; i < count; ++i)
        {
            const Rect r = cell(i);
            const float dx = std::max(std::max(r.get_xMin() - p.x, p.x - r.get_xMax()), 0.0f);
            const float dy = std::max(std::max(r.get_yMin() - p.y, p.y - r.get_yMax()), 0.0f);
            const float d = dx * dx + dy * dy;
            if (d < bestDistance)
            {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    };
    Ref<Event> e = Event::get_current();
    switch (e->GetTypeForControl(id))
    {
        case EventType::MouseDown:
            if (position.Contains(e->get_mousePosition()))
                for (int32_t i = 0; i < count; ++i)
                    if (cell(i).Contains(e->get_mousePosition()))
                    {
                        GUIUtility::set_hotControl(id);
                        e->Use();
                        break;
                    }
            break;
        case EventType::MouseDrag:
            if (GUIUtility::get_hotControl() == id)
                e->Use();
            break;
        case EventType::MouseUp:
            if (GUIUtility::get_hotControl() == id)
            {
                GUIUtility::set_hotControl(0);
                e->Use();
                set_changed(true);
                return pick(e->get_mousePosition());
            }
            break;
        case EventType::Repaint:
            for (int32_t i = 0; i < count; ++i)
            {
                Ref<GUIStyle> s = count == 1 ? style : (i == 0 ? firstStyle : (i == count - 1 ? lastStyle : midStyle));
                // Each element draws with the grid's ID: hover and press show on the element under
                // the pointer while the grid is hot or nothing is.
                const Rect r = cell(i);
                const bool inside = r.Contains(e->get_mousePosition());
                const int32_t hot = GUIUtility::get_hotControl();
                DrawWithFlags(s, r, (*contents)[i], inside && (hot == 0 || hot == id), inside && hot == id,
                              i == selected, false);
            }
            break;
        default: break;
    }
    return selected;
}

// ---- Textures and groups -------------------------------------------------------------------

void GUI::DrawTexture(Rect position, Ref<Texture> image)
{
    DrawTexture(position, image, ScaleMode::StretchToFill, true, 0.0f);
}

void GUI::DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode)
{
    DrawTexture(position, image, scaleMode, true, 0.0f);
}

void GUI::DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode, bool alphaBlend)
{
    DrawTexture(position, image, scaleMode, alphaBlend, 0.0f);
}

bool GUI::CalculateScaledTextureRects(Rect position, int32_t scaleMode, float imageAspect, Rect& outScreenRect,
                                      Rect& outSourceRect)
{
    const float destAspect = position.get_width() / position.get_height();
    outScreenRect = position;
    outSourceRect = Rect(0, 0, 1, 1);
    switch (scaleMode)
    {
        case ScaleMode::StretchToFill: return true;
        case ScaleMode::ScaleAndCrop:
            if (destAspect > imageAspect)
            {
                const float stretch = imageAspect / destAspect;
                outSourceRect = Rect(0, (1 - stretch) * 0.5f, 1, stretch);
            }
            else
            {
                const float stretch = destAspect / imageAspect;
                outSourceRect = Rect(0.5f - stretch * 0.5f, 0, stretch, 1);
            }
            return true;
        case ScaleMode::ScaleToFit:
            if (destAspect > imageAspect)
            {
                const float stretch = imageAspect / destAspect;
                outScreenRect = Rect(position.get_xMin() + position.get_width() * (1 - stretch) * 0.5f,
                                     position.get_yMin(), stretch * position.get_width(), position.get_height());
            }
            else
            {
                const float stretch = destAspect / imageAspect;
                outScreenRect =
                    Rect(position.get_xMin(), position.get_yMin() + position.get_height() * (1 - stretch) * 0.5f,
                         position.get_width(), stretch * position.get_height());
            }
            return true;
        default: return false;
    }
}

void GUI::DrawTexture(Rect position, Ref<Texture> image, int32_t scaleMode, bool alphaBlend, float imageAspect)
{
    GUIUtility::CheckOnGUI();
    if (Event::get_current()->get_type() != EventType::Repaint)
        return;
    if (image.object() == nullptr)
    {
        Debug::LogWarning("null texture passed to GUI.DrawTexture"_s);
        return;
    }
    if (imageAspect == 0.0f)
        imageAspect = static_cast<float>(image->get_width()) / static_cast<float>(image->get_height());
    Ref<Material> material =
        Ref<Material>(alphaBlend ? SCRIPT_ICALL("QuellinEngine.GUI::get_blendMaterial()", Material * ())()
                                 : SCRIPT_ICALL("QuellinEngine.GUI::get_blitMaterial()", Material * ())());
    Rect screen, source;
    CalculateScaledTextureRects(position, scaleMode, imageAspect, screen, source);
    const Color tint = get_color();
    Graphics::DrawTexture(screen, image, source, 0, 0, 0, 0, tint, material);
}

void GUI::BeginGroup(Rect position)
{
    BeginGroup(position, GUIContent::get_none(), GUIStyle::get_none());
}

void GUI::BeginGroup(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(Hash("BeginGroup"), FocusType::Passive);
    if (Event::get_current()->get_type() == EventType::Repaint &&
        (content.object() != GUIContent::get_none().object() || style.object() != GUIStyle::get_none().object()))
        DrawControl(style, position, content, id, false);
    Vector2 zero(0, 0);
    bool reset = false;
    SCRIPT_ICALL("QuellinEngine.GUIClip::INTERNAL_CALL_Push(QuellinEngine.Rect&,QuellinEngine.Vector2&,"
                 "QuellinEngine.Vector2&,System.Boolean)",
                 void(Rect*, Vector2*, Vector2*, bool))
    (&position, &zero, &zero, reset);
}

void GUI::EndGroup()
{
    GUIUtility::CheckOnGUI();
    SCRIPT_ICALL("QuellinEngine.GUIClip::Pop()", void())();
}

// ---- Sliders and scrollbars ---------------------------------------------------------------

float GUI::Slider(Rect position, float value, float size, float start, float end, Ref<GUIStyle> slider,
                  Ref<GUIStyle> thumb, bool horizontal, int32_t id)
{
    GUIUtility::CheckOnGUI();
    if (id == 0)
        id = GUIUtility::GetControlID(S().s_SliderHash, FocusType::Passive, position);
    return SliderHandler(position, value, size, start, end, slider, thumb, horizontal, id).Handle();
}

float GUI::HorizontalSlider(Rect position, float value, float leftValue, float rightValue)
{
    Ref<GUISkin> skin = get_skin();
    return HorizontalSlider(position, value, leftValue, rightValue, skin->get_horizontalSlider(),
                            skin->get_horizontalSliderThumb());
}

float GUI::HorizontalSlider(Rect position, float value, float leftValue, float rightValue, Ref<GUIStyle> slider,
                            Ref<GUIStyle> thumb)
{
    return Slider(position, value, 0.0f, leftValue, rightValue, slider, thumb, true, 0);
}

float GUI::VerticalSlider(Rect position, float value, float topValue, float bottomValue)
{
    Ref<GUISkin> skin = get_skin();
    return VerticalSlider(position, value, topValue, bottomValue, skin->get_verticalSlider(),
                          skin->get_verticalSliderThumb());
}

float GUI::VerticalSlider(Rect position, float value, float topValue, float bottomValue, Ref<GUIStyle> slider,
                          Ref<GUIStyle> thumb)
{
    return Slider(position, value, 0.0f, topValue, bottomValue, slider, thumb, false, 0);
}

float GUI::HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue)
{
    return HorizontalScrollbar(position, value, size, leftValue, rightValue, get_skin()->get_horizontalScrollbar());
}

float GUI::HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                               Ref<GUIStyle> style)
{
    Ref<GUISkin> skin = get_skin();
    Ref<System::String> name = style->get_name();
    return Scroller(position, value, size, leftValue, rightValue, style,
                    skin->GetStyle(System::String::Concat(name, "thumb"_s)),
                    skin->GetStyle(System::String::Concat(name, "leftbutton"_s)),
                    skin->GetStyle(System::String::Concat(name, "rightbutton"_s)), true);
}

float GUI::VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue)
{
    return VerticalScrollbar(position, value, size, topValue, bottomValue, get_skin()->get_verticalScrollbar());
}

float GUI::VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                             Ref<GUIStyle> style)
{
    Ref<GUISkin> skin = get_skin();
    Ref<System::String> name = style->get_name();
    return Scroller(position, value, size, topValue, bottomValue, style,
                    skin->GetStyle(System::String::Concat(name, "thumb"_s)),
                    skin->GetStyle(System::String::Concat(name, "upbutton"_s)),
                    skin->GetStyle(System::String::Concat(name, "downbutton"_s)), false);
}

float GUI::Scroller(Rect position, float value, float size, float leftValue, float rightValue, Ref<GUIStyle> slider,
                    Ref<GUIStyle> thumb, Ref<GUIStyle> leftButton, Ref<GUIStyle> rightButton, bool horizontal)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(S().s_SliderHash, FocusType::Passive, position);
    Rect track, minus, plus;
    if (horizontal)
    {
        const float l = leftButton->get_fixedWidth(), r = rightButton->get_fixedWidth();
        track = Rect(position.get_x() + l, position.get_y(), position.get_width() - l - r, position.get_height());
        minus = Rect(position.get_x(), position.get_y(), l, position.get_height());
        plus = Rect(position.get_xMax() - r, position.get_y(), r, position.get_height());
    }
    else
    {
        const float t = leftButton->get_fixedHeight(), b = rightButton->get_fixedHeight();
        track = Rect(position.get_x(), position.get_y() + t, position.get_width(), position.get_height() - t - b);
        minus = Rect(position.get_x(), position.get_y(), position.get_width(), t);
        plus = Rect(position.get_x(), position.get_yMax() - b, position.get_width(), b);
    }
    value = Slider(track, value, size, leftValue, rightValue, slider, thumb, horizontal, id);
    Ref<Event> e = Event::get_current();
    const int32_t type = e->get_type();
    const float sign = leftValue < rightValue ? 1.0f : -1.0f;
    if (ScrollerRepeatButton(id, minus, leftButton))
        value -= S().scrollStepSize * sign;
    if (ScrollerRepeatButton(id, plus, rightButton))
        value += S().scrollStepSize * sign;
    if (type == EventType::MouseUp && e->get_type() == EventType::Used)
        S().scrollControlID = 0;
    const float low = leftValue < rightValue ? leftValue : rightValue;
    const float high = leftValue < rightValue ? rightValue - size : leftValue - size;
    return std::max(low, std::min(value, high));
}

bool GUI::ScrollerRepeatButton(int32_t scrollerID, Rect rect, Ref<GUIStyle> style)
{
    if (!DoRepeatButton(rect, GUIContent::get_none(), style, FocusType::Passive))
        return false;
    bool step = false;
    const System::DateTime now = System::DateTime::get_Now();
    if (S().scrollControlID != scrollerID)
    {
        S().scrollControlID = scrollerID;
        S().nextScrollStepTime = now.AddMilliseconds(250.0);
        step = true;
    }
    else if (!(now < S().nextScrollStepTime))
    {
        S().nextScrollStepTime = now.AddMilliseconds(30.0);
        step = true;
    }
    if (Event::get_current()->get_type() == EventType::Repaint)
        InternalRepaintEditorWindow();
    return step;
}

// ---- Scroll views -----------------------------------------------------------------------------

namespace
{
// Reserves the IDs a scrollbar takes (its track and two arrow buttons), so the controls after a
// hidden one keep theirs.
void ReserveScrollbarIDs()
{
    GUIUtility::GetControlID(GUI::S().s_SliderHash, FocusType::Passive);
    GUIUtility::GetControlID(GUI::S().s_RepeatButtonHash, FocusType::Passive);
    GUIUtility::GetControlID(GUI::S().s_RepeatButtonHash, FocusType::Passive);
}

Ref<System::Collections::Generic::List<Ref<ScrollViewState>>> ScrollViewStates()
{
    Ref<System::Collections::Generic::List<Ref<ScrollViewState>>>& list = GUI::S().scrollViewStates;
    if (list.object() == nullptr)
        list = System::Collections::Generic::List<Ref<ScrollViewState>>::New();
    return list;
}

// Round half to even, as the clip's scroll offsets are.
float Nearest(float value)
{
    return std::nearbyint(value);
}
} // namespace

Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect)
{
    return BeginScrollView(position, scrollPosition, viewRect, false, false);
}

Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                             bool alwaysShowVertical)
{
    Ref<GUISkin> skin = get_skin();
    return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                           skin->get_horizontalScrollbar(), skin->get_verticalScrollbar(), skin->get_scrollView());
}

Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                             bool alwaysShowVertical, Ref<GUIStyle> horizontalScrollbar,
                             Ref<GUIStyle> verticalScrollbar, Ref<GUIStyle> background)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(S().s_ScrollviewHash, FocusType::Passive);
    Ref<System::Type> type(scriptrt::ClassGetTypeObject(scriptrt::ClassOf<ScrollViewState>()));
    Ref<ScrollViewState> state = scriptrt::Cast<ScrollViewState>(GUIUtility::GetStateObject(type, id));
    if (state->apply)
    {
        scrollPosition = state->scrollPosition;
        state->apply = false;
    }
    state->position = position;
    state->scrollPosition = scrollPosition;
    state->viewRect = viewRect;
    state->visibleRect = Rect(viewRect.get_x(), viewRect.get_y(), position.get_width(), position.get_height());
    ScrollViewStates()->Add(state);
    Rect screen = position;
    Ref<Event> e = Event::get_current();
    const int32_t eventType = e->get_type();
    if (eventType == EventType::Layout)
    {
        ReserveScrollbarIDs();
        ReserveScrollbarIDs();
    }
    else if (eventType != EventType::Used)
    {
        const Ref<GUIStyle> none = GUIStyle::get_none();
        bool needH = alwaysShowHorizontal || viewRect.get_width() > screen.get_width();
        auto showHorizontal = [&]() {
            Rect visible = state->visibleRect;
            visible.set_height(position.get_height() - horizontalScrollbar->get_fixedHeight() +
                               horizontalScrollbar->get_margin()->get_top());
            state->visibleRect = visible;
            screen.set_height(screen.get_height() - horizontalScrollbar->get_fixedHeight() -
                              horizontalScrollbar->get_margin()->get_top());
        };
        if (needH)
            showHorizontal();
        const bool needV = alwaysShowVertical || viewRect.get_height() > screen.get_height();
        if (needV)
        {
            Rect visible = state->visibleRect;
            visible.set_width(position.get_width() - verticalScrollbar->get_fixedWidth() +
                              verticalScrollbar->get_margin()->get_left());
            state->visibleRect = visible;
            screen.set_width(screen.get_width() - verticalScrollbar->get_fixedWidth() -
                             verticalScrollbar->get_margin()->get_left());
            if (!needH && viewRect.get_width() > screen.get_width())
            {
                needH = true;
                showHorizontal();
            }
        }
        if (eventType == EventType::Repaint && background.object() != none.object())
            DrawWithFlags(background, position, GUIContent::get_none(), position.Contains(e->get_mousePosition()),
                          false, needH && needV, false);
        if (needH && horizontalScrollbar.object() != none.object())
            scrollPosition.x =
                HorizontalScrollbar(Rect(position.get_x(), position.get_yMax() - horizontalScrollbar->get_fixedHeight(),
                                         screen.get_width(), horizontalScrollbar->get_fixedHeight()),
                                    scrollPosition.x, std::min(screen.get_width(), viewRect.get_width()), 0,
                                    viewRect.get_width(), horizontalScrollbar);
        else
        {
            ReserveScrollbarIDs();
            scrollPosition.x =
                horizontalScrollbar.object() == none.object()
                    ? std::clamp(scrollPosition.x, 0.0f, std::max(viewRect.get_width() - screen.get_width(), 0.0f))
                    : 0.0f;
        }
        if (needV && verticalScrollbar.object() != none.object())
            scrollPosition.y =
                VerticalScrollbar(Rect(screen.get_xMax() + verticalScrollbar->get_margin()->get_left(), screen.get_y(),
                                       verticalScrollbar->get_fixedWidth(), screen.get_height()),
                                  scrollPosition.y, std::min(screen.get_height(), viewRect.get_height()), 0,
                                  viewRect.get_height(), verticalScrollbar);
        else
        {
            ReserveScrollbarIDs();
            scrollPosition.y =
                verticalScrollbar.object() == none.object()
                    ? std::clamp(scrollPosition.y, 0.0f, std::max(viewRect.get_height() - screen.get_height(), 0.0f))
                    : 0.0f;
        }
    }
    Vector2 offset(Nearest(-scrollPosition.x - viewRect.get_x()), Nearest(-scrollPosition.y - viewRect.get_y()));
    Vector2 zero(0, 0);
    SCRIPT_ICALL("QuellinEngine.GUIClip::INTERNAL_CALL_Push(QuellinEngine.Rect&,QuellinEngine.Vector2&,"
                 "QuellinEngine.Vector2&,System.Boolean)",
                 void(Rect*, Vector2*, Vector2*, bool))
    (&screen, &offset, &zero, false);
    return scrollPosition;
}

void GUI::EndScrollView()
{
    EndScrollView(true);
}

void GUI::EndScrollView(bool handleScrollWheel)
{
    GUIUtility::CheckOnGUI();
    Ref<System::Collections::Generic::List<Ref<ScrollViewState>>> states = ScrollViewStates();
    const int32_t count = states->get_Count();
    if (count == 0)
        scriptrt::Throw(System::InvalidOperationException::New("EndScrollView without BeginScrollView"_s));
    Ref<ScrollViewState> state = states->get_Item(count - 1);
    SCRIPT_ICALL("QuellinEngine.GUIClip::Pop()", void())();
    states->RemoveAt(count - 1);
    Ref<Event> e = Event::get_current();
    if (handleScrollWheel && e->get_type() == EventType::ScrollWheel &&
        state->position.Contains(e->get_mousePosition()))
    {
        const Vector2 delta = e->get_delta();
        Vector2 p = state->scrollPosition;
        p.x = std::clamp(p.x + delta.x * 20.0f, 0.0f,
                         std::max(state->viewRect.get_width() - state->visibleRect.get_width(), 0.0f));
        p.y = std::clamp(p.y + delta.y * 20.0f, 0.0f,
                         std::max(state->viewRect.get_height() - state->visibleRect.get_height(), 0.0f));
        state->scrollPosition = p;
        state->apply = true;
        e->Use();
    }
}

bool GUI::get_usePageScrollbars()
{
    return SCRIPT_ICALL("QuellinEngine.GUI::get_usePageScrollbars()", bool())();
}

void GUI::InternalRepaintEditorWindow()
{
    SCRIPT_ICALL("QuellinEngine.GUI::InternalRepaintEditorWindow()", void())();
}

// ---- Windows ----------------------------------------------------------------------------------

Rect GUI::Window(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<System::String> text)
{
    GUIUtility::CheckOnGUI();
    return DoWindow(id, clientRect, func, GUIContent::Temp(text), get_skin()->get_window(), get_skin(), true);
}

Rect GUI::Window(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<Texture> image)
{
    GUIUtility::CheckOnGUI();
    return DoWindow(id, clientRect, func, GUIContent::Temp(image), get_skin()->get_window(), get_skin(), true);
}

Rect GUI::Window(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<GUIContent> content)
{
    GUIUtility::CheckOnGUI();
    return DoWindow(id, clientRect, func, content, get_skin()->get_window(), get_skin(), true);
}

Rect GUI::Window(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<System::String> text, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    return DoWindow(id, clientRect, func, GUIContent::Temp(text), style, get_skin(), true);
}

Rect GUI::Window(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    return DoWindow(id, clientRect, func, content, style, get_skin(), true);
}

Rect GUI::ModalWindow(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<System::String> text)
{
    GUIUtility::CheckOnGUI();
    return DoModalWindow(id, clientRect, func, GUIContent::Temp(text), get_skin()->get_window(), get_skin());
}

Rect GUI::ModalWindow(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<GUIContent> content)
{
    GUIUtility::CheckOnGUI();
    return DoModalWindow(id, clientRect, func, content, get_skin()->get_window(), get_skin());
}

Rect GUI::ModalWindow(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<System::String> text,
                      Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    return DoModalWindow(id, clientRect, func, GUIContent::Temp(text), style, get_skin());
}

Rect GUI::ModalWindow(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<GUIContent> content,
                      Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    return DoModalWindow(id, clientRect, func, content, style, get_skin());
}

Rect GUI::DoWindow(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<GUIContent> title, Ref<GUIStyle> style,
                   Ref<GUISkin> skin, bool forceRectOnLayout)
{
    Rect result;
    SCRIPT_ICALL("QuellinEngine.GUI::INTERNAL_CALL_DoWindow(System.Int32,QuellinEngine.Rect&,"
                 "QuellinEngine.GUI/WindowFunction,QuellinEngine.GUIContent,QuellinEngine.GUIStyle,"
                 "QuellinEngine.GUISkin,System.Boolean,QuellinEngine.Rect&)",
                 void(int32_t, Rect*, WindowFunction*, GUIContent*, GUIStyle*, GUISkin*, bool, Rect*))
    (id, &clientRect, func.get(), title.get(), style.get(), skin.get(), forceRectOnLayout, &result);
    return result;
}

Rect GUI::DoModalWindow(int32_t id, Rect clientRect, Ref<WindowFunction> func, Ref<GUIContent> content,
                        Ref<GUIStyle> style, Ref<GUISkin> skin)
{
    Rect result;
    SCRIPT_ICALL("QuellinEngine.GUI::INTERNAL_CALL_DoModalWindow(System.Int32,QuellinEngine.Rect&,"
                 "QuellinEngine.GUI/WindowFunction,QuellinEngine.GUIContent,QuellinEngine.GUIStyle,"
                 "QuellinEngine.GUISkin,QuellinEngine.Rect&)",
                 void(int32_t, Rect*, WindowFunction*, GUIContent*, GUIStyle*, GUISkin*, Rect*))
    (id, &clientRect, func.get(), content.get(), style.get(), skin.get(), &result);
    return result;
}

void GUI::CallWindowDelegate(Ref<WindowFunction> func, int32_t id, Ref<GUISkin> skin, int32_t forceRect, float width,
                             float height, Ref<GUIStyle> style)
{
    GUILayoutUtility::SelectIDList(id, true);
    Ref<GUISkin> previous = get_skin();
    const bool layout = Event::get_current()->get_type() == EventType::Layout;
    if (layout)
    {
        LayoutOptions options;
        if (forceRect != 0)
            options = GUILayout::Options({GUILayout::Width(width), GUILayout::Height(height)});
        GUILayoutUtility::BeginWindow(id, style, options);
    }
    else
        GUILayoutUtility::BeginWindow(id, GUIStyle::get_none(), nullptr);
    set_skin(skin);
    func->Invoke(id);
    if (layout)
        GUILayoutUtility::Layout();
    set_skin(previous);
}

void GUI::DragWindow(Rect position)
{
    SCRIPT_ICALL("QuellinEngine.GUI::INTERNAL_CALL_DragWindow(QuellinEngine.Rect&)", void(Rect*))(&position);
}

void GUI::DragWindow()
{
    DragWindow(Rect(0, 0, 10000, 10000));
}

void GUI::BringWindowToFront(int32_t windowID)
{
    SCRIPT_ICALL("QuellinEngine.GUI::BringWindowToFront(System.Int32)", void(int32_t))(windowID);
}

void GUI::BringWindowToBack(int32_t windowID)
{
    SCRIPT_ICALL("QuellinEngine.GUI::BringWindowToBack(System.Int32)", void(int32_t))(windowID);
}

void GUI::FocusWindow(int32_t windowID)
{
    SCRIPT_ICALL("QuellinEngine.GUI::FocusWindow(System.Int32)", void(int32_t))(windowID);
}

void GUI::UnfocusWindow()
{
    FocusWindow(-1);
}

void GUI::SetNextControlName(Ref<System::String> name)
{
    SCRIPT_ICALL("QuellinEngine.GUI::SetNextControlName(System.String)", void(System::String*))(name.get());
}

Ref<System::String> GUI::GetNameOfFocusedControl()
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.GUI::GetNameOfFocusedControl()", System::String * ())());
}

void GUI::FocusControl(Ref<System::String> name)
{
    SCRIPT_ICALL("QuellinEngine.GUI::FocusControl(System.String)", void(System::String*))(name.get());
}

void GUI::DoLabel(Rect position, Ref<GUIContent> content, void* style)
{
    SCRIPT_ICALL("QuellinEngine.GUI::INTERNAL_CALL_DoLabel(QuellinEngine.Rect&,QuellinEngine.GUIContent,System.IntPtr)",
                 void(Rect*, GUIContent*, void*))
    (&position, content.get(), style);
}

bool GUI::DoButton(Rect position, Ref<GUIContent> content, void* style)
{
    return SCRIPT_ICALL(
        "QuellinEngine.GUI::INTERNAL_CALL_DoButton(QuellinEngine.Rect&,QuellinEngine.GUIContent,System.IntPtr)",
        bool(Rect*, GUIContent*, void*))(&position, content.get(), style);
}

bool GUI::DoToggle(Rect position, int32_t id, bool value, Ref<GUIContent> content, void* style)
{
    return SCRIPT_ICALL("QuellinEngine.GUI::INTERNAL_CALL_DoToggle(QuellinEngine.Rect&,System.Int32,System.Boolean,"
                        "QuellinEngine.GUIContent,System.IntPtr)",
                        bool(Rect*, int32_t, bool, GUIContent*, void*))(&position, id, value, content.get(), style);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::GUI, "QuellinEngine", SCRIPT_STATIC_FIELD(s_Skin),
               SCRIPT_STATIC_FIELD(s_RepeatButtonTime), SCRIPT_STATIC_FIELD(s_BoxHash),
               SCRIPT_STATIC_FIELD(s_RepeatButtonHash), SCRIPT_STATIC_FIELD(s_ToggleHash),
               SCRIPT_STATIC_FIELD(s_ButtonGridHash), SCRIPT_STATIC_FIELD(s_SliderHash),
               SCRIPT_STATIC_FIELD(s_ScrollviewHash), SCRIPT_STATIC_FIELD(scrollControlID),
               SCRIPT_STATIC_FIELD(scrollTroughSide), SCRIPT_STATIC_FIELD(scrollStepSize),
               SCRIPT_STATIC_FIELD(scrollViewStates), SCRIPT_STATIC_FIELD(hotTextField),
               SCRIPT_PROPERTY(usePageScrollbars), SCRIPT_METHOD(PasswordFieldGetStrToShow), SCRIPT_METHOD(DoTextField),
               SCRIPT_METHOD(InternalRepaintEditorWindow), SCRIPT_PROPERTY(skin), SCRIPT_PROPERTY(color),
               SCRIPT_PROPERTY(backgroundColor), SCRIPT_PROPERTY(contentColor), SCRIPT_PROPERTY(changed),
               SCRIPT_PROPERTY(enabled), SCRIPT_PROPERTY(matrix), SCRIPT_PROPERTY(tooltip), SCRIPT_METHOD(EndGroup),
               SCRIPT_METHOD(SetNextControlName), SCRIPT_METHOD(GetNameOfFocusedControl), SCRIPT_METHOD(FocusControl),
               SCRIPT_METHOD(CallWindowDelegate), SCRIPT_METHOD(BringWindowToFront), SCRIPT_METHOD(BringWindowToBack),
               SCRIPT_METHOD(FocusWindow), SCRIPT_METHOD(UnfocusWindow));
SCRIPT_REFLECT(QuellinEngine::ScrollViewState, "QuellinEngine", SCRIPT_FIELD(position), SCRIPT_FIELD(visibleRect),
               SCRIPT_FIELD(viewRect), SCRIPT_FIELD(scrollPosition), SCRIPT_FIELD(apply), SCRIPT_CTOR());
