#include "ScriptUI/IMGUI/GUIStyleState.h"

#include "ScriptAPI/BaseFinalizer.h"
#include "ScriptUI/IMGUI/GUIStyle.h"
#include "ScriptAPI/Texture2D.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void GUIStyleState::ctor()
{
    Init();
}

void GUIStyleState::ctor(Ref<GUIStyle> sourceStyle, void* source)
{
    scriptrt::RunBaseConstructors<GUIStyleState>(this);
    m_SourceStyle = sourceStyle;
    nativeState = source;
}

void GUIStyleState::Finalize()
{
    BaseFinalizer base{this};
    if (m_SourceStyle.object() == nullptr)
        Cleanup();
}

void GUIStyleState::Init()
{
    SCRIPT_ICALL("QuellinEngine.GUIStyleState::Init()", void(GUIStyleState*))(this);
}

void GUIStyleState::Cleanup()
{
    SCRIPT_ICALL("QuellinEngine.GUIStyleState::Cleanup()", void(GUIStyleState*))(this);
}

void GUIStyleState::set_textColor(Color value)
{
    INTERNAL_set_textColor(value);
}

void GUIStyleState::INTERNAL_set_textColor(Color& value)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyleState::INTERNAL_set_textColor(QuellinEngine.Color&)",
                 void(GUIStyleState*, Color*))
    (this, &value);
}
Ref<Texture2D> GUIStyleState::get_background()
{
    return Ref<Texture2D>(
        SCRIPT_ICALL("QuellinEngine.GUIStyleState::GetBackgroundInternal()", Texture2D * (GUIStyleState*))(this));
}

Ref<Texture2D> GUIStyleState::GetBackgroundInternalFromDeserialization()
{
    return Ref<Texture2D>(SCRIPT_ICALL("QuellinEngine.GUIStyleState::GetBackgroundInternalFromDeserialization()",
                                       Texture2D * (GUIStyleState*))(this));
}

void GUIStyleState::set_background(Ref<Texture2D> value)
{
    SCRIPT_ICALL("QuellinEngine.GUIStyleState::SetBackgroundInternal(QuellinEngine.Texture2D)",
                 void(GUIStyleState*, Texture2D*))
    (this, value.get());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::GUIStyleState, "QuellinEngine", SCRIPT_PRIVATE_FIELD(nativeState),
               SCRIPT_PRIVATE_FIELD(m_SourceStyle), SCRIPT_CTOR(), SCRIPT_METHOD(Init), SCRIPT_METHOD(Cleanup),
               SCRIPT_PROPERTY(textColor), SCRIPT_PROPERTY(background),
               SCRIPT_METHOD(GetBackgroundInternalFromDeserialization), SCRIPT_METHOD(INTERNAL_set_textColor),
               SCRIPT_FINALIZER());
