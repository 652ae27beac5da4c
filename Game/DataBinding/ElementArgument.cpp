#include "Game/DataBinding/ElementArgument.h"

#include "Game/DataBinding/BindingContext.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace Game
{
Ref<System::Object> ElementArgument::Element()
{
    Ref<QuellinEngine::Transform> parent = get_transform()->get_parent();
    Ref<BindingContext> row = parent != nullptr ? parent->GetComponentInParent<BindingContext>() : nullptr;
    return row != nullptr ? row->Model : nullptr;
}

void ElementArgument::Call()
{
    Ref<MethodBinding> binding = Target != nullptr ? Target : GetComponent<MethodBinding>();
    if (binding == nullptr)
        return;
    if (Ref<System::Object> element = Element())
        binding->set_Argument(element);
    binding->Call();
}
} // namespace Game

SCRIPT_REFLECT(Game::ElementArgument, "Game", SCRIPT_FIELD(Target), SCRIPT_METHOD(Element), SCRIPT_METHOD(Call));
