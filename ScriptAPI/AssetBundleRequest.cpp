#include "ScriptAPI/AssetBundleRequest.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<QuellinEngine::Object> AssetBundleRequest::get_asset()
{
    return SCRIPT_ICALL("QuellinEngine.AssetBundleRequest::get_asset()",
                        Ref<QuellinEngine::Object>(AssetBundleRequest*))(this);
}

Ref<scriptrt::Array<Ref<QuellinEngine::Object>>> AssetBundleRequest::get_allAssets()
{
    return SCRIPT_ICALL("QuellinEngine.AssetBundleRequest::get_allAssets()",
                        Ref<scriptrt::Array<Ref<QuellinEngine::Object>>>(AssetBundleRequest*))(this);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::AssetBundleRequest, "QuellinEngine", SCRIPT_CTOR(), SCRIPT_PROPERTY(asset),
               SCRIPT_PROPERTY(allAssets));
