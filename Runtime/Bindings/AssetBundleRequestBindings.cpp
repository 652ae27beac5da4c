// Internal calls of QuellinEngine.AssetBundleCreateRequest and QuellinEngine.AssetBundleRequest.
// Both handles carry a counted native operation (AsyncOperation's record pointer).
#include <vector>

#include "Runtime/Assets/AssetBundles/AssetBundleLoadFromAsyncOperation.h"
#include "Runtime/Assets/AssetBundles/AssetBundleRequest.h"
#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"

namespace
{
AssetBundleLoadFromAsyncOperation* BundleLoadOf(ScriptingObjectPtr self)
{
    return dynamic_cast<AssetBundleLoadFromAsyncOperation*>(&GetRecordOrRaise<AsyncOperation>(self));
}

AssetBundleRequest* RequestOf(ScriptingObjectPtr self)
{
    return dynamic_cast<AssetBundleRequest*>(&GetRecordOrRaise<AsyncOperation>(self));
}

ScriptingObjectPtr AssetBundleCreateRequest_get_assetBundle(ScriptingObjectPtr self)
{
    while (!GetRecordOrRaise<AsyncOperation>(self).IsDone())
    {
        PreloadManager& preload = GetPreloadManager();
        // An operation nobody queued never completes: answer instead of spinning for ever.
        if (preload.GetQueuedCount() == 0 && preload.GetIntegratingCount() == 0)
            break;
        preload.UpdatePreloading();
    }
    AssetBundleLoadFromAsyncOperation* load = BundleLoadOf(self);
    Object* bundle = load ? Object::IDToPointer(load->GetBundleInstanceID()) : nullptr;
    return bundle ? GetOrCreateScriptingWrapper(bundle) : nullptr;
}

void AssetBundleCreateRequest_DisableCompatibilityChecks(ScriptingObjectPtr self)
{
    GetRecordOrRaise<AsyncOperation>(self);
    if (AssetBundleLoadFromAsyncOperation* load = BundleLoadOf(self))
        load->SetCompatibilityChecks(false);
}

// The object's wrapper is of the requested class or one derived from it.
bool IsOfRequestedClass(Object* object, void* requested)
{
    ScriptingClassPtr klass = static_cast<ScriptingClassPtr>(requested);
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(object);
    return wrapper != nullptr &&
           (klass == nullptr || ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass));
}

ScriptingObjectPtr AssetBundleRequest_get_asset(ScriptingObjectPtr self)
{
    GetRecordOrRaise<AsyncOperation>(self);
    AssetBundleRequest* request = RequestOf(self);
    if (!request)
        return nullptr;
    Object* found = request->GetAsset(&IsOfRequestedClass, request->GetRequestedType());
    return found ? GetOrCreateScriptingWrapper(found) : nullptr;
}

ScriptingArrayPtr AssetBundleRequest_get_allAssets(ScriptingObjectPtr self)
{
    GetRecordOrRaise<AsyncOperation>(self);
    AssetBundleRequest* request = RequestOf(self);
    dynamic_array<Object*> found(kMemTempAlloc);
    if (request)
        request->GetAllAssets(&IsOfRequestedClass, request->GetRequestedType(), found);
    return ScriptingArrayFromObjects(GetCommonScriptingClasses().object, found.data(), found.size());
}
} // namespace

void RegisterAssetBundleRequestInternalCalls()
{
    RegisterInternalCall("QuellinEngine.AssetBundleCreateRequest::get_assetBundle",
                         &AssetBundleCreateRequest_get_assetBundle);
    RegisterInternalCall("QuellinEngine.AssetBundleCreateRequest::DisableCompatibilityChecks",
                         &AssetBundleCreateRequest_DisableCompatibilityChecks);
    RegisterInternalCall("QuellinEngine.AssetBundleRequest::get_asset", &AssetBundleRequest_get_asset);
    RegisterInternalCall("QuellinEngine.AssetBundleRequest::get_allAssets", &AssetBundleRequest_get_allAssets);
}
