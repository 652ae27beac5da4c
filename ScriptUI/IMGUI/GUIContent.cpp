#include "ScriptUI/IMGUI/GUIContent.h"

#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace
{
Ref<System::String> Empty()
{
    return System::String::S().Empty;
}
Ref<GUIContent>& Made(Ref<GUIContent>& slot)
{
    if (slot.object() == nullptr)
        slot = GUIContent::New();
    return slot;
}
} // namespace

GUIContent::Statics& GUIContent::S()
{
    static Statics statics;
    return statics;
}

void GUIContent::ctor()
{
    m_Text = Empty();
    m_Tooltip = Empty();
}

void GUIContent::ctor(Ref<System::String> text)
{
    ctor(text, Ref<Texture>(), Empty());
}

void GUIContent::ctor(Ref<Texture> image)
{
    ctor(Empty(), image, Empty());
}

void GUIContent::ctor(Ref<System::String> text, Ref<Texture> image)
{
    ctor(text, image, Empty());
}

void GUIContent::ctor(Ref<System::String> text, Ref<System::String> tooltip)
{
    ctor(text, Ref<Texture>(), tooltip);
}

void GUIContent::ctor(Ref<System::String> text, Ref<Texture> image, Ref<System::String> tooltip)
{
    scriptrt::RunBaseConstructors<GUIContent>(this);
    m_Text = text;
    m_Image = image;
    m_Tooltip = tooltip;
}

void GUIContent::ctor(Ref<GUIContent> src)
{
    scriptrt::RunBaseConstructors<GUIContent>(this);
    m_Text = src->m_Text;
    m_Image = src->m_Image;
    m_Tooltip = src->m_Tooltip;
}

Ref<GUIContent> GUIContent::get_none()
{
    return Made(S().none);
}

Ref<GUIContent> GUIContent::Temp(Ref<System::String> text)
{
    Ref<GUIContent> c = Made(S().s_Text);
    c->m_Text = text;
    c->m_Tooltip = Empty();
    return c;
}

Ref<GUIContent> GUIContent::Temp(Ref<System::String> text, Ref<System::String> tooltip)
{
    Ref<GUIContent> c = Made(S().s_Text);
    c->m_Text = text;
    c->m_Tooltip = tooltip;
    return c;
}

Ref<GUIContent> GUIContent::Temp(Ref<Texture> image)
{
    Ref<GUIContent> c = Made(S().s_Image);
    c->m_Image = image;
    c->m_Tooltip = Empty();
    return c;
}

Ref<GUIContent> GUIContent::Temp(Ref<System::String> text, Ref<Texture> image)
{
    Ref<GUIContent> c = Made(S().s_TextImage);
    c->m_Text = text;
    c->m_Image = image;
    c->m_Tooltip = Empty();
    return c;
}

void GUIContent::ClearStaticCache()
{
    Statics& s = S();
    for (Ref<GUIContent>* slot : {&s.s_Text, &s.s_Image, &s.s_TextImage})
        if (slot->object() != nullptr)
        {
            (*slot)->m_Text = Empty();
            (*slot)->m_Image = Ref<Texture>();
            (*slot)->m_Tooltip = Empty();
        }
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::GUIContent, "QuellinEngine", SCRIPT_FIELD(m_Text), SCRIPT_FIELD(m_Image),
               SCRIPT_FIELD(m_Tooltip), SCRIPT_STATIC_FIELD(none), SCRIPT_STATIC_FIELD(s_Text),
               SCRIPT_STATIC_FIELD(s_Image), SCRIPT_STATIC_FIELD(s_TextImage), SCRIPT_CTOR(),
               SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<QuellinEngine::Texture>)),
               SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<System::String>, scriptrt::Ref<QuellinEngine::Texture>)),
               SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<System::String>, scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<System::String>, scriptrt::Ref<QuellinEngine::Texture>,
                                            scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<QuellinEngine::GUIContent>)), SCRIPT_PROPERTY(none),
               SCRIPT_PROPERTY(text), SCRIPT_PROPERTY(image), SCRIPT_PROPERTY(tooltip),
               SCRIPT_METHOD(ClearStaticCache));
