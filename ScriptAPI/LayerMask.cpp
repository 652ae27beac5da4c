#include "ScriptAPI/LayerMask.h"

#include "scriptrt/Exception.h"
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

int32_t LayerMask::GetMask(scriptrt::Ref<scriptrt::Array<scriptrt::Ref<System::String>>> layerNames)
{
    if (!layerNames.object())
        scriptrt::Throw(System::ArgumentNullException::New("layerNames"_s));
    int32_t mask = 0;
    for (const scriptrt::Ref<System::String>& name : *layerNames)
    {
        const int32_t layer = NameToLayer(name);
        if (layer != -1)
            mask |= int32_t(1u << (layer & 31));
    }
    return mask;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::LayerMask, "QuellinEngine", SCRIPT_FIELD(m_Mask), SCRIPT_PROPERTY(value),
               SCRIPT_METHOD(LayerToName), SCRIPT_METHOD(NameToLayer), SCRIPT_METHOD(GetMask), SCRIPT_SERIALIZABLE);
static_assert(sizeof(QuellinEngine::LayerMask) == 4, "LayerMask keeps the engine's layout");
