// Internal calls of QuellinEngine.AssetBundle: starting a bundle load from a file or from bytes,
// asking a loaded bundle for assets, and unloading it. Each call that starts something hands
// the script a handle carrying one reference to the native operation.
#include <algorithm>
#include <cctype>
#include <string>

#include "Runtime/Assets/AssetBundles/AssetBundle.h"
#include "Runtime/Assets/AssetBundles/AssetBundleLoadFromAsyncOperation.h"
#include "Runtime/Assets/AssetBundles/AssetBundleRequest.h"
#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"

namespace
{
// The handle of `klass` over `operation`, taking over the caller's reference; null (the
// reference dropped) when the script class is missing.
ScriptingObjectPtr HandleOver(ScriptingClassPtr klass, AsyncOperation* operation, const char* className)
{
    ScriptingObjectPtr handle = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (handle == nullptr)
    {
        operation->Release();
        LogErrorMessage(
            (std::string("AssetBundle: the script class QuellinEngine.") + className + " is not loaded.").c_str());
        return nullptr;
    }
    ScriptingObjectSetRecordPtr(handle, operation);
    return handle;
}

// Queues a load whose bundle data is ready, or logs why it is not; the handle is done either way
// once the load has failed.
ScriptingObjectPtr StartLoad(AssetBundleLoadFromAsyncOperation* load, bool ready)
{
    if (ready)
        GetPreloadManager().AddToQueue(load);
    else
        load->LogResult();
    load->Release(); // the constructor's reference; the handle keeps the creator's
    return HandleOver(GetCommonScriptingClasses().assetBundleCreateRequest, load, "AssetBundleCreateRequest");
}

ScriptingObjectPtr AssetBundle_LoadFromFileAsync(ScriptingStringPtr path, uint32_t crc)
{
    const EngineString file = ScriptingStringArgument(path);
    auto* load = new AssetBundleLoadFromAsyncOperation(file.c_str());
    load->SetExpectedCrc(crc);
    const int opened = file.empty() ? -1 : load->OpenArchive(file.c_str(), 0);
    // A checksum failure has set its own result, which stays the first.
    if (opened > 0)
        load->SetResult(4, (std::string("Unable to read header from archive file: ") + file.c_str()).c_str());
    else if (opened < 0)
        load->SetResult(8, (std::string("Unable to open archive file: ") + file.c_str()).c_str());
    return StartLoad(load, opened == 0);
}

ScriptingObjectPtr AssetBundle_LoadFromMemoryAsync(ScriptingArrayPtr binary, uint32_t crc)
{
    if (binary == nullptr)
        RaiseNullReferenceException("%s", "binary");
    auto* load = new AssetBundleLoadFromStreamAsyncOperation("memory");
    load->SetExpectedCrc(crc);
    const int64_t length = ScriptingArrayLength(binary);
    bool fed = length > 0 && load->FeedData(ScriptingArrayElementPtr(binary, 0, 1), static_cast<uint64_t>(length));
    fed = fed && load->FinishData();
    if (!fed)
        load->SetResult(4, "The AssetBundle data is not a bundle.");
    return StartLoad(load, fed);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

ScriptingClassPtr RequestedClassOrRaise(ScriptingTypeObjectPtr type)
{
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromTypeObject(type) : nullptr;
    if (klass == nullptr)
        RaiseNullReferenceException("%s", "(null)");
    return klass;
}

// A request for the bundle's assets that `accept` picks by container path, each with the rest of
// its preload set, queued for the preload manager.
template<class Accept>
ScriptingObjectPtr RequestAssets(ScriptingObjectPtr self, ScriptingTypeObjectPtr type, Accept accept)
{
    AssetBundle& bundle = GetNativeOrRaise<AssetBundle>(self);
    ScriptingClassPtr klass = RequestedClassOrRaise(type);
    auto* request = new AssetBundleRequest(bundle.GetInstanceID(), const_cast<void*>(static_cast<const void*>(klass)));
    dynamic_array<int32_t> taken(kMemTempAlloc);
    for (const auto& [path, info] : bundle.m_Container)
    {
        const int32_t asset = info.asset.GetInstanceID();
        if (asset == 0 || !accept(path) || std::find(taken.begin(), taken.end(), asset) != taken.end())
            continue;
        taken.push_back(asset);
        request->AddObject(asset);
        dynamic_array<int32_t> preload(kMemTempAlloc);
        if (bundle.GetPreloadObjects(asset, preload))
            for (int32_t held : preload)
                if (held != asset)
                    request->AddHeldObject(held);
    }
    GetPreloadManager().AddToQueue(request);
    return HandleOver(GetCommonScriptingClasses().assetBundleRequest, request, "AssetBundleRequest");
}

ScriptingObjectPtr AssetBundle_LoadAssetAsync(ScriptingObjectPtr self, ScriptingStringPtr name,
                                              ScriptingTypeObjectPtr type)
{
    if (name == nullptr)
        RaiseNullReferenceException("%s", "name");
    const std::string wanted = Lower(ScriptingStringArgument(name).c_str());
    return RequestAssets(self, type, [&wanted](const std::string& path) {
        const std::string lower = Lower(path);
        return !wanted.empty() && (lower == wanted || Lower(AssetBundle::GetShortName(path)) == wanted);
    });
}

ScriptingObjectPtr AssetBundle_LoadAllAssetsAsync(ScriptingObjectPtr self, ScriptingTypeObjectPtr type)
{
    return RequestAssets(self, type, [](const std::string&) { return true; });
}

void AssetBundle_Unload(ScriptingObjectPtr self, bool unloadAllLoadedObjects)
{
    AssetBundle::Unload(&GetNativeOrRaise<AssetBundle>(self), unloadAllLoadedObjects);
}
} // namespace

void RegisterAssetBundleInternalCalls()
{
    RegisterInternalCall("QuellinEngine.AssetBundle::LoadFromFileAsync", &AssetBundle_LoadFromFileAsync);
    RegisterInternalCall("QuellinEngine.AssetBundle::LoadFromMemoryAsync", &AssetBundle_LoadFromMemoryAsync);
    RegisterInternalCall("QuellinEngine.AssetBundle::LoadAssetAsync", &AssetBundle_LoadAssetAsync);
    RegisterInternalCall("QuellinEngine.AssetBundle::LoadAllAssetsAsync", &AssetBundle_LoadAllAssetsAsync);
    RegisterInternalCall("QuellinEngine.AssetBundle::Unload", &AssetBundle_Unload);
}
