#pragma once
// QuellinEngine.AssetBundleRequest: the handle of a request for assets of a loaded bundle.
// `asset` is the first loaded object of the requested type (or a type derived from it),
// `allAssets` every such object; reading either before the request is done completes it.
//
//     co_yield request;
//     Ref<QuellinEngine::Object> flag = request->get_asset();
#include "ScriptAPI/AsyncOperation.h"
#include "ScriptAPI/Object.h"

namespace QuellinEngine
{
class AssetBundleRequest : public AsyncOperation
{
    SCRIPT_CLASS(AssetBundleRequest, AsyncOperation);

public:
    void ctor() {}
    Ref<QuellinEngine::Object> get_asset();
    Ref<scriptrt::Array<Ref<QuellinEngine::Object>>> get_allAssets();
};
} // namespace QuellinEngine
