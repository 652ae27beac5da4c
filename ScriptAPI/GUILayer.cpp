#include "ScriptAPI/GUILayer.h"

#include "ScriptAPI/GUIElement.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<GUIElement> GUILayer::HitTest(Vector3 screenPosition)
{
    return Ref<GUIElement>(SCRIPT_ICALL("QuellinEngine.GUILayer::INTERNAL_CALL_HitTest(QuellinEngine.GUILayer,"
                                        "QuellinEngine.Vector3&)",
                                        GUIElement * (GUILayer*, Vector3*))(this, &screenPosition));
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::GUILayer, "QuellinEngine", SCRIPT_METHOD(HitTest));
