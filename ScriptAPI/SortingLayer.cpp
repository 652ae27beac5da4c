#include "ScriptAPI/SortingLayer.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
int32_t SortingLayer::GetLayerValueFromID(int32_t id)
{
    return SCRIPT_ICALL("QuellinEngine.SortingLayer::GetLayerValueFromID(System.Int32)", int32_t(int32_t))(id);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::SortingLayer, "QuellinEngine", SCRIPT_METHOD(GetLayerValueFromID));
