#pragma once
// InputCaretMaterialFix: placed on (or next to) an input field, it gives the field's caret the
// UI's default material with the plain white texture one frame after it starts, once the field
// has made its caret object. It runs once.
//
//     nameField->get_gameObject()->AddComponent<InputCaretMaterialFix>();   // finds the field itself
//
// The caret is the direct child of the field named after the field's object with the caret
// suffix; without the field, that child or its canvas renderer it does nothing.
#include "ScriptUI/EventSystems/UIComponentBase.h"
#include "scriptrt/Coroutine.h"

namespace QuellinEngine::UI
{
class InputField;
}

namespace Game
{
using scriptrt::Ref;

class InputCaretMaterialFix : public QuellinEngine::EventSystems::UIComponentBase
{
    SCRIPT_CLASS(InputCaretMaterialFix, QuellinEngine::EventSystems::UIComponentBase);

public:
    // The field whose caret is fixed; looked up on the same object when unset.
    Ref<QuellinEngine::UI::InputField> inputField;

    // Starts FixAfterAFrame.
    void Start() override;
    Ref<System::Collections::IEnumerator> FixAfterAFrame();
};
} // namespace Game
