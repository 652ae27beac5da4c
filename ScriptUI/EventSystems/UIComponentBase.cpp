#include "ScriptUI/EventSystems/UIComponentBase.h"

#include "scriptrt/Reflect.h"

namespace QuellinEngine::EventSystems
{
bool UIComponentBase::IsActive()
{
    return get_isActiveAndEnabled();
}

bool UIComponentBase::WasDestroyed()
{
    return !Object::ScriptIsAlive(this);
}
} // namespace QuellinEngine::EventSystems

SCRIPT_REFLECT(QuellinEngine::EventSystems::UIComponentBase, "QuellinEngine.EventSystems", SCRIPT_METHOD(IsActive),
               SCRIPT_METHOD(WasDestroyed));
