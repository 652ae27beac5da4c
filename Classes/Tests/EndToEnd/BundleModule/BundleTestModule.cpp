// A test module linked into a second player program for the end-to-end bundle run. Once the first
// scene has woken, it queues a load of the asset bundle file named by QUELLIN_TEST_ASSET_BUNDLE,
// and a stream load of the one named by QUELLIN_TEST_CACHED_ASSET_BUNDLE into the disk cache (or,
// when the cache has it, a load from there); when the preload manager integrates a load, every
// asset the bundle lists is loaded and its name printed ("bundle asset: <bundle>: <name>"), and
// each prefab among them is instantiated ("bundle prefab instantiated: <bundle>: <clone>"); at
// quit each bundle is unloaded with its objects ("bundle unloaded: <bundle>"). The script API has no call that starts a
// bundle load, so the module stands in for the game code that would make one.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Assets/AssetBundles/AssetBundle.h"
#include "Runtime/Assets/AssetBundles/AssetBundleLoadFromAsyncOperation.h"
#include "Runtime/Assets/AssetBundles/AssetBundleRequest.h"
#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

namespace
{
std::vector<int32_t> s_Bundles;
bool s_Queued = false;

// Lists the loaded bundle's assets as a script's request for all of them answers them.
void ReportLoad(AssetBundleLoadFromAsyncOperation& load)
{
    auto* bundle = static_cast<AssetBundle*>(Object::IDToPointer(load.GetBundleInstanceID()));
    if (load.GetResult() != 0 || bundle == nullptr)
    {
        std::printf("bundle load failed: %d %s\n", load.GetResult(), load.GetErrorText().c_str());
        std::fflush(stdout);
        return;
    }
    s_Bundles.push_back(bundle->GetInstanceID());
    auto* request = new AssetBundleRequest(bundle->GetInstanceID(), nullptr);
    for (const auto& [path, info] : bundle->m_Container)
        request->AddObject(info.asset.GetInstanceID());
    dynamic_array<Object*> assets(kMemTempAlloc);
    request->GetAllAssets(nullptr, nullptr, assets);
    for (Object* asset : assets)
        std::printf("bundle asset: %s: %s\n", bundle->m_AssetBundleName.c_str(), asset->GetName());
    for (Object* asset : assets)
        if (auto* prefab = dynamic_cast<GameObject*>(asset))
            if (Object* clone = CloneObject(*prefab))
                std::printf("bundle prefab instantiated: %s: %s\n", bundle->m_AssetBundleName.c_str(),
                            clone->GetName());
    std::fflush(stdout);
    request->Release();
}

class LoggedFileLoad : public AssetBundleLoadFromAsyncOperation
{
public:
    using AssetBundleLoadFromAsyncOperation::AssetBundleLoadFromAsyncOperation;
    void IntegrateMainThread() override
    {
        AssetBundleLoadFromAsyncOperation::IntegrateMainThread();
        ReportLoad(*this);
    }

protected:
    ~LoggedFileLoad() override = default;
};

class LoggedStreamLoad : public AssetBundleLoadFromStreamAsyncOperation
{
public:
    using AssetBundleLoadFromStreamAsyncOperation::AssetBundleLoadFromStreamAsyncOperation;
    void IntegrateMainThread() override
    {
        AssetBundleLoadFromStreamAsyncOperation::IntegrateMainThread();
        ReportLoad(*this);
    }

protected:
    ~LoggedStreamLoad() override = default;
};

void Queue(AssetBundleLoadFromAsyncOperation* load, bool ready, const char* path)
{
    if (ready)
        GetPreloadManager().AddToQueue(load);
    else
    {
        std::printf("bundle load failed: %s: %d %s\n", path, load->GetResult(), load->GetErrorText().c_str());
        std::fflush(stdout);
    }
    // The creator's reference and the one the constructor took.
    load->Release();
    load->Release();
}

// The file's bytes fed to a stream load in 4 KiB pieces, as a download would arrive, written into
// the disk cache under the file's name; a later run finds it there and opens it in place.
void QueueCachedLoad(const char* path)
{
    std::string name(path);
    name = name.substr(name.find_last_of('/') + 1);
    auto* load = new LoggedStreamLoad(path);
    if (load->OpenCached(name.c_str()))
    {
        std::printf("bundle from the cache: %s\n", name.c_str());
        Queue(load, true, path);
        return;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    load->SetCacheName(name.c_str());
    bool fed = !bytes.empty();
    for (size_t at = 0; fed && at < bytes.size(); at += 4096)
        fed = load->FeedData(bytes.data() + at, std::min<size_t>(4096, bytes.size() - at));
    fed = fed && load->FinishData();
    if (fed)
        std::printf("bundle streamed into the cache: %s\n", name.c_str());
    Queue(load, fed, path);
}

void QueueBundleLoads(int32_t, LoadedObjectLists&, int32_t)
{
    if (s_Queued)
        return;
    s_Queued = true;
    if (const char* path = std::getenv("QUELLIN_TEST_ASSET_BUNDLE"))
    {
        auto* load = new LoggedFileLoad(path);
        Queue(load, load->OpenArchive(path, 0) == 0, path);
    }
    if (const char* path = std::getenv("QUELLIN_TEST_CACHED_ASSET_BUNDLE"))
        QueueCachedLoad(path);
}

void UnloadBundles()
{
    for (int32_t id : s_Bundles)
        if (auto* bundle = static_cast<AssetBundle*>(Object::IDToPointer(id)))
        {
            const EngineString name = bundle->m_AssetBundleName;
            AssetBundle::Unload(bundle, true);
            std::printf("bundle unloaded: %s\n", name.c_str());
        }
    s_Bundles.clear();
    std::fflush(stdout);
}

const bool s_Registered = GetGlobalCallbacks().sceneLoadedAfterAwake.Register(&QueueBundleLoads) &&
                          GetGlobalCallbacks().playerQuit.Register(&UnloadBundles);
} // namespace
