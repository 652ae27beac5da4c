#pragma once
// AssetBundleManager: the registry of loaded asset bundles. It maps bundle names, the scene paths
// of streamed-scene bundles and their scene names to bundles, answers which bundle provides a scene
// and under which file it is read, and orders the objects an asset load needs (scripts first,
// then file by file in identifier order), following the bundles' dependencies.
//
//     AssetBundleManager& bundles = GetAssetBundleManager();
//     bundles.RegisterAssetBundle(bundle);                // when the bundle object is checked
//     EngineString scenePath, loadPath;
//     if (bundles.ResolveScene("Harbour", scenePath, loadPath)) ...   // archive:/CAB-.../BuildPlayer-Harbour
//     bundles.CollectLoadOrder(nullptr, dependencies, 0, instanceIDs);
//     bundles.UnregisterAssetBundle(bundle);              // first thing an unload does
//
// One reader/writer lock guards the tables: registration (main thread) takes it exclusively,
// every query shared, and only once per call (the lock is not recursive, so the walks below a
// query take no lock of their own). A bundle provides scenes only while its archive reader is
// open and holds nodes: the first node's name gives the folder its files are mounted under.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"

class AssetBundle;
class AssetBundleRequest;
class GenericSlowGarbageCollector;

// The name of the first node of the bundle's open archive; false when the bundle has no reader,
// the reader is not open or the archive has no nodes.
bool GetAssetBundleFirstNodeName(const AssetBundle& bundle, EngineString& outFirstNodeName);

class AssetBundleManager
{
public:
    AssetBundleManager() = default;
    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

    void RegisterAssetBundle(AssetBundle* bundle);
    // Null does nothing.
    void UnregisterAssetBundle(AssetBundle* bundle);

    AssetBundle* FindBundleByName(const char* name);
    // The bundle registered for a scene path, or null (for tests and tools).
    AssetBundle* FindBundleForScenePath(const char* scenePath);

    // A scene name ("a", any case), a path without "Assets/" or extension ("Scenes/A"), or a full
    // path ("Assets/Scenes/A.quellin", exact case). On true: the registered scene path and the
    // path of the scene's file inside the bundle's archive.
    bool ResolveScene(const char* scene, EngineString& outScenePath, EngineString& outLoadPath);

    // Replaces the list by the objects to load, in load order. Mode 1 keeps only scripts.
    void CollectLoadOrder(AssetBundle* bundle, const std::vector<EngineString>& dependencies, int32_t mode,
                          dynamic_array<int32_t>& instanceIDs);
    // The same for a bundle named by instance identifier, with its own dependencies; a bundle
    // that is gone leaves the list unchanged with a warning.
    void PrepareAssetLoad(int32_t bundleInstanceID, int32_t mode, dynamic_array<int32_t>& instanceIDs);

    // The asset requests outstanding: a request enters when it is made and leaves when it goes.
    void RegisterRequest(AssetBundleRequest* request);
    void UnregisterRequest(AssetBundleRequest* request);
    // Appends, ascending and once each, every identifier a finished request holds (both its
    // lists). A finished request holds its objects by identifier alone, which no reachability
    // walk follows: the unused-asset collection takes these as roots, so the asset is still there
    // when the script reads it.
    void CollectRequestObjects(dynamic_array<int32_t>& instanceIDs);

    // For tests: hold the lock shared, as a long query does.
    ReadWriteLock& GetLockForTesting() { return m_Lock; }

private:
    void CollectLoadOrderLocked(AssetBundle* bundle, const std::vector<EngineString>& dependencies, int32_t mode,
                                dynamic_array<int32_t>& instanceIDs);
    void GatherCandidates(AssetBundle* bundle, const std::vector<EngineString>& dependencies,
                          const dynamic_array<int32_t>& instanceIDs, std::vector<int32_t>& candidates,
                          std::unordered_map<int32_t, bool>& visited);
    AssetBundle* FindBundleForAssetLocked(AssetBundle* bundle, const std::vector<EngineString>& dependencies,
                                          int32_t instanceID, dynamic_array<int32_t>& preload);
    AssetBundle* FindBundleByNameLocked(const std::string& name) const;

    ReadWriteLock m_Lock;
    std::map<std::string, AssetBundle*> m_BundlesByName; // byte-wise order, one per name
    std::unordered_map<std::string, AssetBundle*> m_ScenesByPath;
    std::unordered_map<std::string, AssetBundle*> m_ScenesByName; // keys in lower case
    std::vector<AssetBundleRequest*> m_Requests;
};

// The collection-roots callback: marks what finished asset requests hold.
void MarkAssetRequestObjects(GenericSlowGarbageCollector& collector);

// Created when the static-initialisation registry runs; null before.
AssetBundleManager& GetAssetBundleManager();
AssetBundleManager* GetAssetBundleManagerPtr();

// The folder a bundle's files are mounted under, from its archive's first node name:
// "CAB-0123" -> "CAB-0123/", "BuildPlayer-Level1.sharedAssets" -> "BuildPlayer-Level1/", else "".
EngineString GetAssetBundleMountFolder(const char* firstNodeName);
