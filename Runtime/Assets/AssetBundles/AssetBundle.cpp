#include "Runtime/Assets/AssetBundles/AssetBundle.h"

#include <utility>

#include "Runtime/Core/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(AssetBundle, 142, "")

AssetBundle::AssetBundle(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_PreloadTable(kMemDynamicArray)
{
}

AssetBundle::~AssetBundle()
{
    if (m_ArchiveStorage)
        m_ArchiveStorage->Release(kMemFile);
}

std::string AssetBundle::GetShortName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    const size_t end = dot != std::string::npos && dot >= start ? dot : path.size();
    return path.substr(start, end - start);
}

bool AssetBundle::GetPreloadObjects(int32_t assetInstanceID, dynamic_array<int32_t>& out) const
{
    const AssetInfo* info = FindAssetInfo(assetInstanceID);
    if (info == nullptr)
        return false;
    // Stored values: a range outside the table is refused rather than read.
    const int64_t first = info->preloadIndex;
    const int64_t size = info->preloadSize;
    if (first < 0 || size < 0 || first + size > static_cast<int64_t>(m_PreloadTable.size()))
        return false;
    for (int64_t i = first; i < first + size; ++i)
        out.push_back(m_PreloadTable[static_cast<size_t>(i)].GetInstanceID());
    return true;
}

const AssetInfo* AssetBundle::FindAssetInfo(int32_t instanceID) const
{
    const auto found = m_AssetIndex.find(instanceID);
    return found != m_AssetIndex.end() ? found->second : nullptr;
}

void AssetBundle::RebuildIndexes()
{
    m_ShortNameIndex.clear();
    m_AssetIndex.clear();
    for (const AssetMap::value_type& entry : m_Container)
    {
        // A multimap insert goes after the equal keys: stored order is kept.
        m_ShortNameIndex.insert(AssetMap::value_type(GetShortName(entry.first), entry.second));
        const int32_t id = entry.second.asset.GetInstanceID();
        // 0 and -1 are the lookup's empty and deleted markers: such assets cannot be found.
        if (id != 0 && id != -1)
            m_AssetIndex.emplace(id, &entry.second); // keeps the first entry
    }
}

template<class TransferFunction>
void AssetBundle::TransferContainer(TransferFunction& transfer)
{
    // Stored as a "map" of pairs in container order; held as a multimap (equal keys allowed).
    std::vector<std::pair<std::string, AssetInfo>> stored;
    if constexpr (!TransferFunction::IsReading())
        stored.assign(m_Container.begin(), m_Container.end());
    transfer.TransferWithTypeString(stored, "m_Container", "map");
    if constexpr (TransferFunction::IsReading())
    {
        if (!transfer.DidReadLastProperty())
            return;
        m_Container.clear();
        for (std::pair<std::string, AssetInfo>& entry : stored)
            m_Container.insert(m_Container.end(), AssetMap::value_type(std::move(entry.first), entry.second));
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        size_t i = 0;
        for (AssetMap::value_type& entry : m_Container)
            entry.second.asset = stored[i++].second.asset;
    }
}

template<class TransferFunction>
void AssetBundle::TransferFirstLayout(TransferFunction& transfer)
{
    // The first layout named plain references; everything but the container and the main asset
    // keeps its value.
    std::vector<std::pair<std::string, PPtr<Object>>> stored;
    transfer.TransferWithTypeString(stored, "m_Container", "map");
    PPtr<Object> mainAsset;
    transfer.Transfer(mainAsset, "m_MainAsset");
    m_Container.clear();
    for (std::pair<std::string, PPtr<Object>>& entry : stored)
    {
        AssetInfo info;
        info.asset = entry.second;
        m_Container.insert(m_Container.end(), AssetMap::value_type(std::move(entry.first), info));
    }
    m_MainAsset = AssetInfo();
    m_MainAsset.asset = mainAsset;
}

template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    if constexpr (TransferFunction::IsReading())
    {
        // Data that lacks the stamp is of no known compatibility.
        m_RuntimeCompatibility = 0;
        if (transfer.IsOldVersion(1))
        {
            TransferFirstLayout(transfer);
            RebuildIndexes();
            return;
        }
    }
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    TransferContainer(transfer);
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    if (!transfer.IsOldVersion(2))
        transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
    transfer.Transfer(m_AssetBundleName, "m_AssetBundleName");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
    transfer.Align();
    RebuildIndexes();
}

IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)
