#include "ScriptUI/IMGUI/GUISkin.h"

#include <cmath>

#include "ScriptAPI/Color.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Debug.h"
#include "ScriptUI/IMGUI/Event.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/StringLibrary.h"

namespace QuellinEngine
{
namespace
{
constexpr int32_t kPanelSize = 16;
constexpr int32_t kTextureFormatRGBA32 = 4;

// A rounded panel of 16 x 16 pixels: `fill` inside a one-pixel `rim`, corners of radius 4 cut
// out with soft edges; drawn nine-sliced with borders of 6.
Ref<Texture2D> Panel(Color32 fill, Color32 rim)
{
    Ref<Texture2D> texture = Texture2D::New(kPanelSize, kPanelSize, kTextureFormatRGBA32, false);
    auto pixels = scriptrt::Array<Color32>::New(kPanelSize * kPanelSize);
    const float radius = 4.0f;
    for (int32_t y = 0; y < kPanelSize; ++y)
        for (int32_t x = 0; x < kPanelSize; ++x)
        {
            // Distance outside the rounded rectangle's inner corner arcs.
            const float cx = std::fmax(std::fmax(radius - (x + 0.5f), (x + 0.5f) - (kPanelSize - radius)), 0.0f);
            const float cy = std::fmax(std::fmax(radius - (y + 0.5f), (y + 0.5f) - (kPanelSize - radius)), 0.0f);
            const float d = std::sqrt(cx * cx + cy * cy);
            const float coverage = std::fmin(std::fmax(radius - d, 0.0f), 1.0f);
            const bool edge = x == 0 || y == 0 || x == kPanelSize - 1 || y == kPanelSize - 1 || d > radius - 1.5f;
            Color32 c = edge ? rim : fill;
            c.a = static_cast<uint8_t>(c.a * coverage);
            (*pixels)[y * kPanelSize + x] = c;
        }
    texture->SetPixels32(pixels);
    texture->Apply();
    return texture;
}

// A toggle's image: a 14 x 14 check box at the left of a 32 x 16 image, with a check mark when
// `checked`; the rest is clear, so the box keeps its size however wide the toggle is (the left
// border covers it).
Ref<Texture2D> CheckBox(Color32 fill, Color32 rim, bool checked)
{
    constexpr int32_t kWidth = 32, kBox = 14;
    Ref<Texture2D> texture = Texture2D::New(kWidth, kPanelSize, kTextureFormatRGBA32, false);
    auto pixels = scriptrt::Array<Color32>::New(kWidth * kPanelSize);
    const int32_t top = (kPanelSize - kBox) / 2;
    for (int32_t y = 0; y < kPanelSize; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            Color32 c(0, 0, 0, 0);
            const int32_t bx = x - 1, by = y - top;
            if (bx >= 0 && bx < kBox && by >= 0 && by < kBox)
            {
                const bool corner = (bx == 0 || bx == kBox - 1) && (by == 0 || by == kBox - 1);
                const bool edge = bx == 0 || by == 0 || bx == kBox - 1 || by == kBox - 1;
                c = edge ? rim : fill;
                if (corner)
                    c.a = static_cast<uint8_t>(c.a / 3);
            }
            (*pixels)[y * kWidth + x] = c;
        }
    if (checked)
    {
        // Two strokes, rows counted from the bottom as the texture stores them.
        const int32_t mark[][2] = {{4, 8}, {5, 7}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11},
                                   {4, 7}, {5, 6}, {6, 5}, {7, 6}, {8, 7}, {9, 8}, {10, 9},  {11, 10}};
        for (const auto& p : mark)
            (*pixels)[p[1] * kWidth + p[0]] = Color32(255, 255, 255, 255);
    }
    texture->SetPixels32(pixels);
    texture->Apply();
    return texture;
}

// The names of the event types, as the warnings about missing styles give them.
const char* EventTypeName(int32_t type)
{
    static const char* const kNames[] = {"MouseDown",   "MouseUp",     "MouseMove", "MouseDrag", "KeyDown",
                                         "KeyUp",       "ScrollWheel", "Repaint",   "Layout",    "DragUpdated",
                                         "DragPerform", "Ignore",      "Used"};
    return type >= 0 && type < static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0])) ? kNames[type] : "Unknown";
}

void Offsets(Ref<RectOffset> offset, int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    offset->set_left(left);
    offset->set_right(right);
    offset->set_top(top);
    offset->set_bottom(bottom);
}
} // namespace

GUISkin::Statics& GUISkin::S()
{
    static Statics statics;
    return statics;
}

void GUISkin::ctor()
{
    m_Settings = GUISettings::New();
    m_Styles = Ref<StyleTable>();
    ScriptableObject::ctor();
    m_CustomStyles = StyleArray::New(1);
}

void GUISkin::set_font(Ref<Font> value)
{
    m_Font = value;
    if (Object::op_Equality(S().current, Ref<Object>(this)))
        GUIStyle::SetDefaultFont(m_Font);
    Apply();
}

void GUISkin::Apply()
{
    if (m_CustomStyles.object() == nullptr)
        Debug::Log("The skin's custom style array is null: it has no custom styles"_s);
    BuildStyleCache();
}

void GUISkin::BuildStyleCache()
{
    // The built-in styles under the names every skin uses, in table order.
    static const struct
    {
        Ref<GUIStyle> GUISkin::*field;
        const char* name;
    } kBuiltins[] = {{&GUISkin::m_box, "box"},
                     {&GUISkin::m_button, "button"},
                     {&GUISkin::m_toggle, "toggle"},
                     {&GUISkin::m_label, "label"},
                     {&GUISkin::m_window, "window"},
                     {&GUISkin::m_textField, "textField"},
                     {&GUISkin::m_textArea, "textArea"},
                     {&GUISkin::m_horizontalSlider, "horizontalSlider"},
                     {&GUISkin::m_horizontalSliderThumb, "horizontalSliderThumb"},
                     {&GUISkin::m_verticalSlider, "verticalSlider"},
                     {&GUISkin::m_verticalSliderThumb, "verticalSliderThumb"},
                     {&GUISkin::m_horizontalScrollbar, "horizontalScrollbar"},
                     {&GUISkin::m_horizontalScrollbarThumb, "horizontalScrollbarThumb"},
                     {&GUISkin::m_horizontalScrollbarLeftButton, "horizontalScrollbarLeftButton"},
                     {&GUISkin::m_horizontalScrollbarRightButton, "horizontalScrollbarRightButton"},
                     {&GUISkin::m_verticalScrollbar, "verticalScrollbar"},
                     {&GUISkin::m_verticalScrollbarThumb, "verticalScrollbarThumb"},
                     {&GUISkin::m_verticalScrollbarUpButton, "verticalScrollbarUpButton"},
                     {&GUISkin::m_verticalScrollbarDownButton, "verticalScrollbarDownButton"},
                     {&GUISkin::m_scrollView, "scrollView"}};
    for (const auto& builtin : kBuiltins)
        if ((this->*builtin.field).object() == nullptr)
            this->*builtin.field = GUIStyle::New();
    m_Styles = StyleTable::New(Ref<System::Collections::Generic::IEqualityComparer<Ref<System::String>>>(
        System::StringComparer::get_OrdinalIgnoreCase()));
    for (const auto& builtin : kBuiltins)
    {
        Ref<System::String> name = System::String::FromUTF8(builtin.name);
        m_Styles->set_Item(name, this->*builtin.field);
        (this->*builtin.field)->set_name(name);
    }
    if (m_CustomStyles.object() != nullptr)
        for (int32_t i = 0; i < m_CustomStyles->get_Length(); ++i)
        {
            Ref<GUIStyle> style = (*m_CustomStyles)[i];
            if (style.object() != nullptr)
                m_Styles->set_Item(style->get_name(), style);
        }
    Ref<GUIStyle> error = get_error();
    error->set_stretchHeight(true);
    error->get_normal()->set_textColor(Color(1, 0, 0, 1));
}

Ref<GUIStyle> GUISkin::FindStyle(Ref<System::String> styleName)
{
    if (!Object::op_Implicit(Ref<Object>(this)))
    {
        Debug::LogError("The GUI skin has been destroyed: its styles are gone"_s);
        return Ref<GUIStyle>();
    }
    if (m_Styles.object() == nullptr)
        BuildStyleCache();
    Ref<GUIStyle> style;
    if (styleName.object() != nullptr)
        m_Styles->TryGetValue(styleName, style);
    return style;
}

Ref<GUIStyle> GUISkin::GetStyle(Ref<System::String> styleName)
{
    Ref<GUIStyle> style = FindStyle(styleName);
    if (style.object() != nullptr)
        return style;
    Ref<Event> current = Event::get_current();
    Ref<System::String> eventType =
        System::String::FromUTF8(current.object() != nullptr ? EventTypeName(current->get_type()) : "none");
    Debug::LogWarning(System::String::Format("Unable to find style '{0}' in skin '{1}', event type {2}"_s, styleName,
                                             get_name(), eventType));
    return get_error();
}

Ref<GUIStyle> GUISkin::get_error()
{
    Statics& s = S();
    if (s.error.object() == nullptr)
        s.error = GUIStyle::New();
    return s.error;
}

void GUISkin::MakeCurrent()
{
    S().current = Ref<GUISkin>(this);
    GUIStyle::SetDefaultFont(m_Font);
}

Ref<System::Collections::IEnumerator> GUISkin::GetEnumerator()
{
    if (m_Styles.object() == nullptr)
        BuildStyleCache();
    return m_Styles->get_Values()->GetBoxedEnumerator();
}

Ref<GUISkin> GUISkin::GetBuiltinSkin()
{
    Statics& s = S();
    if (s.builtin.object() != nullptr)
        return s.builtin;
    Ref<GUISkin> skin = ScriptableObject::CreateInstance<GUISkin>();
    if (skin.object() == nullptr)
        return skin;
    skin->set_name("BuiltinSkin"_s);
    if (skin->m_Styles.object() == nullptr)
        skin->BuildStyleCache();
    const Color32 white(255, 255, 255, 255);
    const Color32 grey(230, 230, 230, 255);
    Ref<Texture2D> box = Panel(Color32(40, 44, 52, 200), Color32(120, 128, 140, 220));
    Ref<Texture2D> button = Panel(Color32(62, 68, 80, 255), Color32(140, 150, 165, 255));
    Ref<Texture2D> hover = Panel(Color32(82, 90, 106, 255), Color32(180, 190, 205, 255));
    Ref<Texture2D> active = Panel(Color32(36, 40, 48, 255), Color32(200, 210, 225, 255));
    Ref<Texture2D> toggle = CheckBox(Color32(30, 33, 40, 255), Color32(150, 160, 175, 255), false);
    Ref<Texture2D> toggleHover = CheckBox(Color32(48, 53, 64, 255), Color32(190, 200, 215, 255), false);
    Ref<Texture2D> toggleOn = CheckBox(Color32(30, 33, 40, 255), Color32(150, 160, 175, 255), true);
    Ref<Texture2D> toggleOnHover = CheckBox(Color32(48, 53, 64, 255), Color32(190, 200, 215, 255), true);
    skin->m_Images = scriptrt::Array<Ref<Texture2D>>::New(12);
    int32_t i = 0;
    for (Ref<Texture2D> t : {box, button, hover, active, toggle, toggleHover, toggleOn, toggleOnHover})
        (*skin->m_Images)[i++] = t;

    Ref<GUIStyle> b = skin->m_box;
    b->get_normal()->set_background(box);
    b->get_normal()->set_textColor(Color(grey));
    Offsets(b->get_border(), 6, 6, 6, 6);
    Offsets(b->get_padding(), 4, 4, 4, 4);
    Offsets(b->get_margin(), 4, 4, 4, 4);
    b->set_alignment(1);

    Ref<GUIStyle> l = skin->m_label;
    l->get_normal()->set_textColor(Color(grey));
    Offsets(l->get_padding(), 2, 2, 3, 3);
    Offsets(l->get_margin(), 4, 4, 4, 4);
    l->set_wordWrap(true);
    l->set_clipping(1);

    Ref<GUIStyle> bt = skin->m_button;
    bt->get_normal()->set_background(button);
    bt->get_hover()->set_background(hover);
    bt->get_active()->set_background(active);
    bt->get_focused()->set_background(hover);
    bt->get_onNormal()->set_background(active);
    bt->get_onHover()->set_background(active);
    bt->get_onActive()->set_background(button);
    for (Ref<GUIStyleState> state : {bt->get_normal(), bt->get_hover(), bt->get_active(), bt->get_focused(),
                                     bt->get_onNormal(), bt->get_onHover(), bt->get_onActive(), bt->get_onFocused()})
        state->set_textColor(Color(white));
    Offsets(bt->get_border(), 6, 6, 6, 6);
    Offsets(bt->get_padding(), 6, 6, 3, 3);
    Offsets(bt->get_margin(), 4, 4, 4, 4);
    bt->set_alignment(4);
    bt->set_clipping(1);

    Ref<GUIStyle> t = skin->m_toggle;
    t->set_alignment(3);
    t->get_normal()->set_background(toggle);
    t->get_hover()->set_background(toggleHover);
    t->get_active()->set_background(toggleHover);
    t->get_onNormal()->set_background(toggleOn);
    t->get_onHover()->set_background(toggleOnHover);
    t->get_onActive()->set_background(toggleOnHover);
    for (Ref<GUIStyleState> state :
         {t->get_normal(), t->get_hover(), t->get_active(), t->get_onNormal(), t->get_onHover(), t->get_onActive()})
        state->set_textColor(Color(grey));
    // The check box sits in the left border and keeps its size; the text starts after it.
    Offsets(t->get_border(), 16, 15, 8, 7);
    Offsets(t->get_overflow(), 0, 0, 0, 0);
    Offsets(t->get_padding(), 20, 0, 2, 2);
    Offsets(t->get_margin(), 4, 4, 4, 4);
    t->set_fixedWidth(0);
    t->set_clipping(1);
    // Sliders: a thin rounded trough, a button-like thumb.
    Ref<Texture2D> trough = Panel(Color32(24, 27, 33, 220), Color32(100, 108, 120, 220));
    (*skin->m_Images)[8] = trough;
    for (Ref<GUIStyle> track :
         {skin->m_horizontalSlider, skin->m_verticalSlider, skin->m_horizontalScrollbar, skin->m_verticalScrollbar})
    {
        track->get_normal()->set_background(trough);
        Offsets(track->get_border(), 5, 5, 5, 5);
        Offsets(track->get_margin(), 4, 4, 4, 4);
    }
    skin->m_horizontalSlider->set_fixedHeight(12);
    skin->m_verticalSlider->set_fixedWidth(12);
    skin->m_horizontalScrollbar->set_fixedHeight(15);
    Offsets(skin->m_horizontalScrollbar->get_margin(), 4, 4, 1, 4);
    skin->m_verticalScrollbar->set_fixedWidth(15);
    Offsets(skin->m_verticalScrollbar->get_margin(), 1, 4, 4, 4);
    for (Ref<GUIStyle> thumb : {skin->m_horizontalSliderThumb, skin->m_verticalSliderThumb,
                                skin->m_horizontalScrollbarThumb, skin->m_verticalScrollbarThumb})
    {
        thumb->get_normal()->set_background(button);
        thumb->get_hover()->set_background(hover);
        thumb->get_active()->set_background(active);
        Offsets(thumb->get_border(), 5, 5, 5, 5);
    }
    skin->m_horizontalSliderThumb->set_fixedWidth(12);
    skin->m_horizontalSliderThumb->set_fixedHeight(12);
    skin->m_verticalSliderThumb->set_fixedWidth(12);
    skin->m_verticalSliderThumb->set_fixedHeight(12);
    // Scrollbar thumbs are as long as their page, at least their padding.
    skin->m_horizontalScrollbarThumb->set_fixedHeight(15);
    Offsets(skin->m_horizontalScrollbarThumb->get_padding(), 6, 6, 0, 0);
    skin->m_verticalScrollbarThumb->set_fixedWidth(15);
    Offsets(skin->m_verticalScrollbarThumb->get_padding(), 0, 0, 6, 6);
    // Text fields: a dark well, its rim lighter under the pointer and bright while typing in it.
    Ref<Texture2D> field = Panel(Color32(24, 27, 33, 255), Color32(100, 108, 120, 255));
    Ref<Texture2D> fieldHover = Panel(Color32(28, 31, 38, 255), Color32(150, 160, 175, 255));
    Ref<Texture2D> fieldOn = Panel(Color32(28, 31, 38, 255), Color32(200, 210, 225, 255));
    (*skin->m_Images)[9] = field;
    (*skin->m_Images)[10] = fieldHover;
    (*skin->m_Images)[11] = fieldOn;
    for (Ref<GUIStyle> text : {skin->m_textField, skin->m_textArea})
    {
        text->get_normal()->set_background(field);
        text->get_hover()->set_background(fieldHover);
        text->get_focused()->set_background(fieldOn);
        text->get_onNormal()->set_background(fieldOn);
        for (Ref<GUIStyleState> state :
             {text->get_normal(), text->get_hover(), text->get_active(), text->get_focused(), text->get_onNormal()})
            state->set_textColor(Color(white));
        Offsets(text->get_border(), 5, 5, 5, 5);
        Offsets(text->get_padding(), 4, 4, 3, 3);
        Offsets(text->get_margin(), 4, 4, 4, 4);
        text->set_clipping(1);
    }
    skin->m_textArea->set_wordWrap(true);
    // Windows: a box with the title in its top padding.
    Ref<GUIStyle> w = skin->m_window;
    w->get_normal()->set_background(box);
    w->get_onNormal()->set_background(box);
    w->get_normal()->set_textColor(Color(white));
    w->get_onNormal()->set_textColor(Color(white));
    Offsets(w->get_border(), 6, 6, 6, 6);
    Offsets(w->get_padding(), 6, 6, 20, 6);
    Offsets(w->get_margin(), 0, 0, 0, 0);
    w->set_alignment(1);
    w->set_contentOffset(Vector2(0, -17));
    w->set_stretchWidth(true);
    s.builtin = skin;
    return skin;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::GUISkin, "QuellinEngine", SCRIPT_FIELD(m_Font), SCRIPT_FIELD(m_box),
               SCRIPT_FIELD(m_label), SCRIPT_FIELD(m_button), SCRIPT_FIELD(m_toggle), SCRIPT_FIELD(m_textField),
               SCRIPT_FIELD(m_textArea), SCRIPT_FIELD(m_horizontalSlider), SCRIPT_FIELD(m_horizontalSliderThumb),
               SCRIPT_FIELD(m_verticalSlider), SCRIPT_FIELD(m_verticalSliderThumb), SCRIPT_FIELD(m_horizontalScrollbar),
               SCRIPT_FIELD(m_horizontalScrollbarThumb), SCRIPT_FIELD(m_horizontalScrollbarLeftButton),
               SCRIPT_FIELD(m_horizontalScrollbarRightButton), SCRIPT_FIELD(m_verticalScrollbar),
               SCRIPT_FIELD(m_verticalScrollbarThumb), SCRIPT_FIELD(m_verticalScrollbarUpButton),
               SCRIPT_FIELD(m_verticalScrollbarDownButton), SCRIPT_FIELD(m_scrollView), SCRIPT_FIELD(m_window),
               SCRIPT_FIELD(m_CustomStyles), SCRIPT_FIELD(m_Images), SCRIPT_FIELD(m_Settings, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(m_Styles, SCRIPT_NONSERIALIZED), SCRIPT_STATIC_FIELD(builtin), SCRIPT_STATIC_FIELD(error),
               SCRIPT_STATIC_FIELD(current), SCRIPT_CTOR(), SCRIPT_METHOD(GetBuiltinSkin), SCRIPT_PROPERTY(font),
               SCRIPT_PROPERTY(box), SCRIPT_PROPERTY(label), SCRIPT_PROPERTY(button), SCRIPT_PROPERTY(toggle),
               SCRIPT_PROPERTY(textField), SCRIPT_PROPERTY(textArea), SCRIPT_PROPERTY(horizontalSlider),
               SCRIPT_PROPERTY(horizontalSliderThumb), SCRIPT_PROPERTY(verticalSlider),
               SCRIPT_PROPERTY(verticalSliderThumb), SCRIPT_PROPERTY(horizontalScrollbar),
               SCRIPT_PROPERTY(horizontalScrollbarThumb), SCRIPT_PROPERTY(horizontalScrollbarLeftButton),
               SCRIPT_PROPERTY(horizontalScrollbarRightButton), SCRIPT_PROPERTY(verticalScrollbar),
               SCRIPT_PROPERTY(verticalScrollbarThumb), SCRIPT_PROPERTY(verticalScrollbarUpButton),
               SCRIPT_PROPERTY(verticalScrollbarDownButton), SCRIPT_PROPERTY(scrollView), SCRIPT_PROPERTY(window),
               SCRIPT_PROPERTY(customStyles), SCRIPT_PROPERTY(settings), SCRIPT_PROPERTY(error),
               SCRIPT_PROPERTY(current), SCRIPT_METHOD(OnEnable), SCRIPT_METHOD(Apply), SCRIPT_METHOD(BuildStyleCache),
               SCRIPT_METHOD(FindStyle), SCRIPT_METHOD(GetStyle), SCRIPT_METHOD(MakeCurrent),
               SCRIPT_METHOD(GetEnumerator));
