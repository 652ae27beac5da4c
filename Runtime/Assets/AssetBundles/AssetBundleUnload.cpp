// AssetBundle::Unload: the inverse of a bundle load.
#include "Runtime/Assets/AssetBundles/AssetBundle.h"
#include "Runtime/Assets/AssetBundles/AssetBundleManager.h"
#include "Runtime/Assets/Caching/Caching.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Files/FileSystem/AssetBundleFileSystem.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"

void AssetBundle::Unload(AssetBundle* bundle, bool unloadObjects)
{
    if (!bundle)
        return;
    ArchiveStorageReader* reader = bundle->m_ArchiveStorage;
    if (!reader)
    {
        LogErrorMessage("Resource file has already been unloaded.");
        return;
    }
    GetAssetBundleManager().UnregisterAssetBundle(bundle);

    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    const ArchiveStorageNodes& nodes = reader->GetNodes();
    const std::string root = nodes.empty() ? std::string() : AssetBundle::GetCABName(nodes[0].path.c_str()).c_str();
    const int32_t bundleID = bundle->GetInstanceID();
    for (const ArchiveStorageNode& node : nodes)
    {
        if (!(node.flags & kArchiveNodeSerializedFile) || !manager)
            continue;
        const std::string path = root + node.path.c_str();
        if (unloadObjects)
        {
            dynamic_array<int64_t> localIDs(kMemTempAlloc);
            manager->ListObjectsInFile(path.c_str(), localIDs);
            for (int64_t localID : localIDs)
            {
                const int32_t id = manager->InstanceIDForPathAndLocalID(path.c_str(), localID);
                if (id == bundleID)
                    continue;
                if (Object* object = Object::IDToPointer(id))
                    Object::Destroy(object);
            }
        }
        manager->UnloadStream(path.c_str(), true);
    }

    const EngineString dataPath = bundle->m_DataPath;
    const bool cached = bundle->m_DataPathCached;
    bundle->m_ArchiveStorage = nullptr;
    bundle->m_DataPath = EngineString();
    Object::Destroy(bundle);

    if (AssetBundleFileSystem* bundles = AssetBundleFileSystem::Get())
        bundles->Remove(reader);
    reader->Release(kMemFile);
    if (!dataPath.empty() && cached)
        if (CachingManager* caching = GetCachingManagerPtr())
            Caching::UnmarkInUse(*caching->GetCaches(), dataPath.c_str());
    if (!dataPath.empty() && !cached)
        if (FileSystem* files = GetFileSystem())
        {
            files->DeleteEntry(dataPath.c_str(), true);
            files->ReleaseMemoryFileSystem();
        }
}
