#include "Game/Cameras/Effects/InputCaretMaterialFix.h"

#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Core/Graphic.h"
#include "ScriptUI/EventSystems/EventInfo.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
using QuellinEngine::EventSystems::Alive;
using QuellinEngine::UI::InputField;

void InputCaretMaterialFix::Start()
{
    StartCoroutine(FixAfterAFrame());
}

Ref<System::Collections::IEnumerator> InputCaretMaterialFix::FixAfterAFrame()
{
    // The field makes its caret in its first graphic rebuild.
    co_yield nullptr;
    if (!Alive(inputField))
        inputField = GetComponent<InputField>();
    if (!Alive(inputField))
        co_return;
    Ref<QuellinEngine::Transform> fieldTransform = inputField->get_transform();
    Ref<System::String> caretName = System::String::Concat(inputField->get_gameObject()->get_name(),
                                                           System::String::FromUTF16(InputField::kCaretSuffix));
    for (int32_t i = 0; i < fieldTransform->get_childCount(); ++i)
    {
        Ref<QuellinEngine::Transform> child = fieldTransform->GetChild(i);
        if (!System::String::Equals(child->get_name(), caretName))
            continue;
        Ref<QuellinEngine::CanvasRenderer> renderer = child->GetComponent<QuellinEngine::CanvasRenderer>();
        if (Alive(renderer))
            renderer->SetMaterial(QuellinEngine::UI::Graphic::get_defaultGraphicMaterial(),
                                  QuellinEngine::Texture2D::get_whiteTexture());
        co_return;
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::InputCaretMaterialFix, "Game", SCRIPT_FIELD(inputField), SCRIPT_METHOD(Start),
               SCRIPT_METHOD(FixAfterAFrame));
