#pragma once
// AssetBundle: the manifest object every asset bundle carries (class 142): the objects to load
// together (the preload table), the assets that can be asked for by path (the container), the
// main asset, a compatibility stamp, the bundle's name, its dependencies and whether it holds
// scenes. This is its stored record and the two lookups rebuilt from the container after every
// transfer; loading and registering bundles belong to the bundle manager.
//
//     const AssetBundle& bundle = ...;
//     auto range = bundle.m_ShortNameIndex.equal_range("Button");   // by file name, stored order
//     const AssetInfo* info = bundle.FindAssetInfo(instanceID);      // first container entry
//
// Records of the first layout (a container of plain references) are converted on a type-tree
// read. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/EngineString.h"

// An asset of the container: its preload set is `preloadSize` entries of the preload table from
// `preloadIndex` on.
struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumSerializedSize() { return 20; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

class ArchiveStorageReader;

class AssetBundle : public NamedObject
{
    QUELLIN_OBJECT_CLASS(AssetBundle, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Keys ordered byte-wise (unsigned), equal keys in the order they were inserted.
    typedef std::multimap<std::string, AssetInfo> AssetMap;

    AssetBundle(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AssetBundle() override;

    // The text after the last '/', less the extension (from the last '.' after that '/').
    static std::string GetShortName(const std::string& path);
    // The first container entry naming the asset; null for none (and for the null asset).
    const AssetInfo* FindAssetInfo(int32_t instanceID) const;
    // The asset's preload objects (its entry's range of the preload table), appended in table
    // order; false, with nothing appended, for an unknown asset or a range outside the table.
    bool GetPreloadObjects(int32_t assetInstanceID, dynamic_array<int32_t>& out) const;
    // "archive:/" followed by the mount folder of an archive whose first node has that name.
    static EngineString GetCABName(const char* firstNodeName);

    dynamic_array<PPtr<Object>> m_PreloadTable;
    AssetMap m_Container;
    AssetInfo m_MainAsset;
    uint32_t m_RuntimeCompatibility = 1;
    EngineString m_AssetBundleName;
    std::vector<EngineString> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle = false;

    // The opened archive that holds the bundle's files (one reference, released with the
    // bundle); null once the bundle is unloaded. Never stored.
    ArchiveStorageReader* m_ArchiveStorage = nullptr;
    // The folder that holds the bundle's "__data" (a memory folder unless cached); freed by
    // Unload. Never stored.
    EngineString m_DataPath;
    bool m_DataPathCached = false;

    // Unregisters the bundle, closes its serialized files (destroying the objects loaded from
    // them when asked), destroys the bundle object, unmounts and releases its archive and frees
    // its data folder. Main thread.
    static void Unload(AssetBundle* bundle, bool unloadObjects);

    // Rebuilt from the container after every transfer; never stored.
    AssetMap m_ShortNameIndex;
    std::unordered_map<int32_t, const AssetInfo*> m_AssetIndex;

private:
    void RebuildIndexes();
    template<class TransferFunction>
    void TransferContainer(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferFirstLayout(TransferFunction& transfer);
};

void RegisterClass_AssetBundle();
