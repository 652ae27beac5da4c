#include "Runtime/Assets/AssetBundles/AssetBundleManager.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "Runtime/Assets/AssetBundles/AssetBundle.h"
#include "Runtime/Assets/AssetBundles/AssetBundleRequest.h"
#include "Runtime/Assets/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"

namespace
{
StaticObjectHolder<AssetBundleManager> s_Manager(kMemManager, "AssetBundle", "AssetBundleManager", 1);

std::string Lower(const std::string& text)
{
    std::string lowered = text;
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && Lower(text.substr(0, length)) == Lower(prefix);
}

bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && Lower(text.substr(text.size() - length)) == Lower(suffix);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The scene paths a bundle provides, in container order.
std::vector<std::string> ScenePathsOf(const AssetBundle& bundle)
{
    std::vector<std::string> paths;
    if (bundle.m_IsStreamedSceneAssetBundle)
        for (const auto& entry : bundle.m_Container)
            paths.push_back(entry.first);
    return paths;
}

struct LoadRecord
{
    int32_t scriptFlag;
    int32_t fileIndex;
    int64_t localID;
    int32_t instanceID;
};
} // namespace

bool GetAssetBundleFirstNodeName(const AssetBundle& bundle, EngineString& outFirstNodeName)
{
    ArchiveStorageReader* reader = bundle.m_ArchiveStorage;
    if (reader == nullptr || !reader->IsOpen() || reader->GetNodes().empty())
        return false;
    outFirstNodeName = reader->GetNodes().front().path;
    return true;
}

AssetBundleManager& GetAssetBundleManager()
{
    return *s_Manager.Get();
}

AssetBundleManager* GetAssetBundleManagerPtr()
{
    return s_Manager.Get();
}

EngineString GetAssetBundleMountFolder(const char* firstNodeName)
{
    const std::string name = firstNodeName != nullptr ? firstNodeName : "";
    if (StartsWith(name, "CustomAssetBundle") || StartsWith(name, "CAB"))
        return EngineString((name + "/").c_str());
    if (StartsWith(name, "BuildPlayer"))
        return EngineString((AssetBundle::GetShortName(name) + "/").c_str());
    return EngineString();
}

EngineString AssetBundle::GetCABName(const char* firstNodeName)
{
    return EngineString((std::string("archive:/") + GetAssetBundleMountFolder(firstNodeName).c_str()).c_str());
}

// ---- Registration ---------------------------------------------------------------------------------

void AssetBundleManager::RegisterAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    const std::vector<std::string> scenePaths = ScenePathsOf(*bundle);
    WriteLockGuard guard(m_Lock);
    if (!bundle->m_IsStreamedSceneAssetBundle)
        m_BundlesByName[bundle->m_AssetBundleName.c_str()] = bundle;
    for (const std::string& path : scenePaths)
    {
        auto inserted = m_ScenesByPath.emplace(path, bundle);
        if (inserted.second)
        {
            m_ScenesByName[Lower(AssetBundle::GetShortName(path))] = bundle;
            continue;
        }
        LogWarningMessage(
            FormatString("Scene %s from AssetBundle %s is already registered with another "
                         "AssetBundle %s.",
                         QuoteForMessage(path, kMessageQuoteLimit, '\'').c_str(),
                         QuoteForMessage(bundle->GetName(), kMessageQuoteLimit, '\'').c_str(),
                         QuoteForMessage(inserted.first->second->GetName(), kMessageQuoteLimit, '\'').c_str()));
    }
}

void AssetBundleManager::UnregisterAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    const std::vector<std::string> scenePaths = ScenePathsOf(*bundle);
    WriteLockGuard guard(m_Lock);
    if (!bundle->m_IsStreamedSceneAssetBundle)
        m_BundlesByName.erase(bundle->m_AssetBundleName.c_str());
    for (const std::string& path : scenePaths)
    {
        auto byPath = m_ScenesByPath.find(path);
        if (byPath != m_ScenesByPath.end() && byPath->second == bundle)
            m_ScenesByPath.erase(byPath);
        auto byName = m_ScenesByName.find(Lower(AssetBundle::GetShortName(path)));
        if (byName != m_ScenesByName.end() && byName->second == bundle)
            m_ScenesByName.erase(byName);
    }
}

AssetBundle* AssetBundleManager::FindBundleByNameLocked(const std::string& name) const
{
    auto found = m_BundlesByName.find(name);
    return found != m_BundlesByName.end() ? found->second : nullptr;
}

AssetBundle* AssetBundleManager::FindBundleByName(const char* name)
{
    ReadLockGuard guard(m_Lock);
    return FindBundleByNameLocked(name != nullptr ? name : "");
}

AssetBundle* AssetBundleManager::FindBundleForScenePath(const char* scenePath)
{
    ReadLockGuard guard(m_Lock);
    auto found = m_ScenesByPath.find(scenePath != nullptr ? scenePath : "");
    return found != m_ScenesByPath.end() ? found->second : nullptr;
}

// ---- Scenes ---------------------------------------------------------------------------------------

bool AssetBundleManager::ResolveScene(const char* scene, EngineString& outScenePath, EngineString& outLoadPath)
{
    const std::string text = scene != nullptr ? scene : "";
    ReadLockGuard guard(m_Lock);
    AssetBundle* bundle = nullptr;
    if (text.find('/') == std::string::npos)
    {
        auto found = m_ScenesByName.find(Lower(text));
        if (found != m_ScenesByName.end())
        {
            bundle = found->second;
            for (const auto& entry : bundle->m_Container)
                if (Lower(AssetBundle::GetShortName(entry.first)) == Lower(text))
                {
                    outScenePath = EngineString(entry.first.c_str());
                    break;
                }
        }
    }
    else
    {
        const std::string key = StartsWithNoCase(text, "Assets/") && EndsWithNoCase(text, ".quellin")
                                    ? text
                                    : std::string(BuildSettings::CompleteScenePath(text.c_str()).c_str());
        auto found = m_ScenesByPath.find(key);
        if (found != m_ScenesByPath.end())
        {
            bundle = found->second;
            outScenePath = EngineString(found->first.c_str());
        }
    }
    EngineString firstNode;
    if (bundle == nullptr || !GetAssetBundleFirstNodeName(*bundle, firstNode))
        return false;
    std::string loadPath = AssetBundle::GetCABName(firstNode.c_str()).c_str();
    if (loadPath.empty() || loadPath.back() != '/')
        loadPath += '/';
    loadPath += "BuildPlayer-" + AssetBundle::GetShortName(text);
    outLoadPath = EngineString(loadPath.c_str());
    return true;
}

// ---- Load order -----------------------------------------------------------------------------------

void AssetBundleManager::CollectLoadOrder(AssetBundle* bundle, const std::vector<EngineString>& dependencies,
                                          int32_t mode, dynamic_array<int32_t>& instanceIDs)
{
    // Taken once here; everything below runs under this one hold.
    ReadLockGuard guard(m_Lock);
    CollectLoadOrderLocked(bundle, dependencies, mode, instanceIDs);
}

void AssetBundleManager::PrepareAssetLoad(int32_t bundleInstanceID, int32_t mode, dynamic_array<int32_t>& instanceIDs)
{
    ReadLockGuard guard(m_Lock);
    Object* object = bundleInstanceID != 0 ? Object::IDToPointer(bundleInstanceID) : nullptr;
    if (object == nullptr || !object->IsDerivedFrom<AssetBundle>())
    {
        LogWarningMessage("Asset bundle was already unloaded.");
        return;
    }
    AssetBundle* bundle = static_cast<AssetBundle*>(object);
    CollectLoadOrderLocked(bundle, bundle->m_Dependencies, mode, instanceIDs);
}

AssetBundle* AssetBundleManager::FindBundleForAssetLocked(AssetBundle* bundle,
                                                          const std::vector<EngineString>& dependencies,
                                                          int32_t instanceID, dynamic_array<int32_t>& preload)
{
    if (bundle != nullptr && bundle->GetPreloadObjects(instanceID, preload))
        return bundle;
    for (const EngineString& name : dependencies)
    {
        AssetBundle* dependency = FindBundleByNameLocked(name.c_str());
        if (dependency != nullptr && dependency->GetPreloadObjects(instanceID, preload))
            return dependency;
    }
    return nullptr;
}

void AssetBundleManager::GatherCandidates(AssetBundle* bundle, const std::vector<EngineString>& dependencies,
                                          const dynamic_array<int32_t>& instanceIDs, std::vector<int32_t>& candidates,
                                          std::unordered_map<int32_t, bool>& visited)
{
    dynamic_array<int32_t> preload(kMemTempAlloc);
    for (int32_t instanceID : instanceIDs)
    {
        if (!visited.emplace(instanceID, true).second)
            continue;
        candidates.push_back(instanceID);
        LockObjectCreation();
        const bool inMemory = Object::IDToPointer(instanceID) != nullptr;
        UnlockObjectCreation();
        if (inMemory)
            continue;
        preload.clear();
        if (AssetBundle* holder = FindBundleForAssetLocked(bundle, dependencies, instanceID, preload))
            GatherCandidates(holder, holder->m_Dependencies, preload, candidates, visited);
    }
}

void AssetBundleManager::CollectLoadOrderLocked(AssetBundle* bundle, const std::vector<EngineString>& dependencies,
                                                int32_t mode, dynamic_array<int32_t>& instanceIDs)
{
    if (instanceIDs.empty())
        return;
    std::vector<int32_t> candidates;
    if (dependencies.empty())
    {
        candidates.assign(instanceIDs.begin(), instanceIDs.end());
    }
    else
    {
        std::unordered_map<int32_t, bool> visited;
        GatherCandidates(bundle, dependencies, instanceIDs, candidates, visited);
    }

    const RTTI* script = TypeManager::GetPtr() ? TypeManager::Get().ClassNameToRTTI("CodeScript", false) : nullptr;
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    std::vector<LoadRecord> records;
    records.reserve(candidates.size());
    if (manager != nullptr)
        manager->Lock();
    for (int32_t instanceID : candidates)
    {
        const RTTI* type = manager != nullptr ? manager->GetObjectType(instanceID) : nullptr;
        const bool isScript = type != nullptr && script != nullptr && RTTI::IsDerivedFrom(type, script);
        if (mode == 1 && !isScript)
            continue;
        LoadRecord record = {isScript ? -1 : 0, 0, 0, instanceID};
        int32_t fileIndex = 0;
        int64_t localID = 0;
        if (manager != nullptr && manager->InstanceIDToFileAndLocalID(instanceID, fileIndex, localID))
        {
            record.fileIndex = fileIndex;
            record.localID = localID;
        }
        records.push_back(record);
    }
    if (manager != nullptr)
        manager->Unlock();

    std::sort(records.begin(), records.end(), [](const LoadRecord& a, const LoadRecord& b) {
        return std::tie(a.scriptFlag, a.fileIndex, a.localID) < std::tie(b.scriptFlag, b.fileIndex, b.localID);
    });
    instanceIDs.clear();
    for (const LoadRecord& record : records)
        instanceIDs.push_back(record.instanceID);
}

void AssetBundleManager::RegisterRequest(AssetBundleRequest* request)
{
    if (request == nullptr)
        return;
    WriteLockGuard guard(m_Lock);
    m_Requests.push_back(request);
}

void AssetBundleManager::UnregisterRequest(AssetBundleRequest* request)
{
    WriteLockGuard guard(m_Lock);
    m_Requests.erase(std::remove(m_Requests.begin(), m_Requests.end(), request), m_Requests.end());
}

void AssetBundleManager::CollectRequestObjects(dynamic_array<int32_t>& instanceIDs)
{
    std::vector<int32_t> held;
    {
        ReadLockGuard guard(m_Lock);
        for (AssetBundleRequest* request : m_Requests)
        {
            if (!request->IsDone())
                continue;
            held.insert(held.end(), request->GetObjectList().begin(), request->GetObjectList().end());
            held.insert(held.end(), request->GetHeldList().begin(), request->GetHeldList().end());
        }
    }
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    for (int32_t id : held)
        instanceIDs.push_back(id);
}

void MarkAssetRequestObjects(GenericSlowGarbageCollector& collector)
{
    AssetBundleManager* bundles = GetAssetBundleManagerPtr();
    if (bundles == nullptr)
        return;
    dynamic_array<int32_t> held(kMemTempAlloc);
    bundles->CollectRequestObjects(held);
    for (int32_t id : held)
        if (id != 0)
            collector.MarkInstanceID(id);
}
