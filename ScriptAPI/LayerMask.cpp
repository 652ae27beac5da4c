#include "ScriptAPI/LayerMask.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
scriptrt::Ref<System::String> LayerMask::LayerToName(int32_t layer)
{
    return scriptrt::Ref<System::String>(
        SCRIPT_ICALL("QuellinEngine.LayerMask::LayerToName(System.Int32)", System::String * (int32_t))(layer));
}

int32_t LayerMask::NameToLayer(scriptrt::Ref<System::String> layerName)
{
    return SCRIPT_ICALL("QuellinEngine.LayerMask::NameToLayer(System.String)",
                        int32_t(System::String*))(layerName.get());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::LayerMask, "QuellinEngine", SCRIPT_FIELD(m_Mask), SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::LayerMask) == 4, "LayerMask keeps the engine's layout");
