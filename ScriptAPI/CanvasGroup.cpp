#include "ScriptAPI/CanvasGroup.h"

#include "ScriptAPI/Camera.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
float CanvasGroup::get_alpha()
{
    return SCRIPT_ICALL("QuellinEngine.CanvasGroup::get_alpha()", float(CanvasGroup*))(this);
}
void CanvasGroup::set_alpha(float value)
{
    SCRIPT_ICALL("QuellinEngine.CanvasGroup::set_alpha(System.Single)", void(CanvasGroup*, float))(this, value);
}
bool CanvasGroup::get_interactable()
{
    return SCRIPT_ICALL("QuellinEngine.CanvasGroup::get_interactable()", bool(CanvasGroup*))(this);
}
bool CanvasGroup::get_blocksRaycasts()
{
    return SCRIPT_ICALL("QuellinEngine.CanvasGroup::get_blocksRaycasts()", bool(CanvasGroup*))(this);
}
void CanvasGroup::set_blocksRaycasts(bool value)
{
    SCRIPT_ICALL("QuellinEngine.CanvasGroup::set_blocksRaycasts(System.Boolean)", void(CanvasGroup*, bool))
    (this, value);
}
bool CanvasGroup::get_ignoreParentGroups()
{
    return SCRIPT_ICALL("QuellinEngine.CanvasGroup::get_ignoreParentGroups()", bool(CanvasGroup*))(this);
}
bool CanvasGroup::AcceptsRaycast(Vector2, Ref<Camera>)
{
    return get_blocksRaycasts();
}
bool CanvasGroup::AcceptsRaycastAt(Vector2 screenPoint, Ref<Camera> eventCamera)
{
    return AcceptsRaycast(screenPoint, eventCamera);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::IRaycastLocationFilter, "QuellinEngine", SCRIPT_METHOD(AcceptsRaycastAt));
SCRIPT_REFLECT(QuellinEngine::CanvasGroup, "QuellinEngine", SCRIPT_IMPLEMENTS(QuellinEngine::IRaycastLocationFilter),
               SCRIPT_PROPERTY(alpha), SCRIPT_PROPERTY(interactable), SCRIPT_PROPERTY(blocksRaycasts),
               SCRIPT_PROPERTY(ignoreParentGroups), SCRIPT_METHOD(AcceptsRaycast), SCRIPT_METHOD(AcceptsRaycastAt));
