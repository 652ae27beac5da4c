#include "ScriptAPI/AssetBundleCreateRequest.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<QuellinEngine::Object> AssetBundleCreateRequest::get_assetBundle()
{
    return SCRIPT_ICALL("QuellinEngine.AssetBundleCreateRequest::get_assetBundle()",
                        Ref<QuellinEngine::Object>(AssetBundleCreateRequest*))(this);
}

void AssetBundleCreateRequest::DisableCompatibilityChecks()
{
    SCRIPT_ICALL("QuellinEngine.AssetBundleCreateRequest::DisableCompatibilityChecks()",
                 void(AssetBundleCreateRequest*))
    (this);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::AssetBundleCreateRequest, "QuellinEngine", SCRIPT_CTOR(), SCRIPT_PROPERTY(assetBundle),
               SCRIPT_METHOD(DisableCompatibilityChecks));
