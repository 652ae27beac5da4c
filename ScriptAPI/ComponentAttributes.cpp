#include "ScriptAPI/ComponentAttributes.h"

#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void ComponentMenuPathAttribute::ctor(scriptrt::Ref<System::String> path, int32_t menuOrder)
{
    scriptrt::RunBaseConstructors(this);
    menuPath = path;
    order = menuOrder;
}

void ContextCommandAttribute::ctor(scriptrt::Ref<System::String> name, bool validator, int32_t commandPriority)
{
    scriptrt::RunBaseConstructors(this);
    itemName = name;
    isValidator = validator;
    priority = commandPriority;
}

void SingleComponentAttribute::ctor()
{
    scriptrt::RunBaseConstructors(this);
}
} // namespace QuellinEngine

using scriptrt::Ref;

SCRIPT_REFLECT(QuellinEngine::ComponentMenuPathAttribute, "QuellinEngine", SCRIPT_FIELD(menuPath), SCRIPT_FIELD(order),
               SCRIPT_METHOD_SIG(ctor, void(Ref<System::String>)),
               SCRIPT_METHOD_SIG(ctor, void(Ref<System::String>, int32_t)));
SCRIPT_REFLECT(QuellinEngine::ContextCommandAttribute, "QuellinEngine", SCRIPT_FIELD(itemName),
               SCRIPT_FIELD(isValidator), SCRIPT_FIELD(priority), SCRIPT_METHOD_SIG(ctor, void(Ref<System::String>)),
               SCRIPT_METHOD_SIG(ctor, void(Ref<System::String>, bool)),
               SCRIPT_METHOD_SIG(ctor, void(Ref<System::String>, bool, int32_t)));
SCRIPT_REFLECT(QuellinEngine::SingleComponentAttribute, "QuellinEngine", SCRIPT_METHOD(ctor));
