#pragma once
// QuellinEngine.AssetBundleCreateRequest: the handle of an asset-bundle load. Yield it from a
// coroutine to resume once the bundle is loaded, or read `assetBundle`, which finishes the
// load on the spot:
//
//     co_yield request;
//     Ref<QuellinEngine::Object> bundle = request->get_assetBundle();   // null when it failed
//
// AssetBundle::LoadFromFileAsync and LoadFromMemoryAsync make these handles.
#include "ScriptAPI/AsyncOperation.h"
#include "ScriptAPI/Object.h"

namespace QuellinEngine
{
class AssetBundleCreateRequest : public AsyncOperation
{
    SCRIPT_CLASS(AssetBundleCreateRequest, AsyncOperation);

public:
    void ctor() {}
    // Blocks the main thread while the preload manager completes the load.
    Ref<QuellinEngine::Object> get_assetBundle();
    // Loads the bundle even when its classes or stamp do not match this player.
    void DisableCompatibilityChecks();
};
} // namespace QuellinEngine
