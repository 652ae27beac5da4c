#include "Runtime/Assets/AssetBundles/AssetBundle.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Tests/AssetsTestSupport.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializeTransfer.h"

// Records of the earlier layouts, written by their own transfer and read as "AssetBundle".
class StoredBundleFixture : public NamedObject
{
    QUELLIN_OBJECT_CLASS(StoredBundleFixture, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    StoredBundleFixture(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static inline int layout = 1;
    // Layout 1.
    std::vector<std::pair<std::string, PPtr<Object>>> plainContainer;
    PPtr<Object> plainMain;
    // Layout 2 (no compatibility stamp).
    dynamic_array<PPtr<Object>> preload;
    std::vector<std::pair<std::string, AssetInfo>> container;
    AssetInfo main;
    EngineString name;
    std::vector<EngineString> dependencies;
    bool scenes = false;
};

IMPLEMENT_OBJECT_CLASS(StoredBundleFixture, 99142, "")

template<class TransferFunction>
void StoredBundleFixture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(layout);
    if (layout == 1)
    {
        transfer.TransferWithTypeString(plainContainer, "m_Container", "map");
        transfer.Transfer(plainMain, "m_MainAsset");
        return;
    }
    transfer.Transfer(preload, "m_PreloadTable");
    transfer.TransferWithTypeString(container, "m_Container", "map");
    transfer.Transfer(main, "m_MainAsset");
    transfer.Transfer(name, "m_AssetBundleName");
    transfer.Transfer(dependencies, "m_Dependencies");
    transfer.Transfer(scenes, "m_IsStreamedSceneAssetBundle");
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(StoredBundleFixture)

void RegisterAssetBundleFixtureClasses()
{
    RegisterClass_StoredBundleFixture();
}

namespace
{
struct BundleScope
{
    BundleScope() : bundle(NewObject<AssetBundle>()) {}
    ~BundleScope() { Object::Destroy(bundle); }
    AssetBundle* operator->() const { return bundle; }
    AssetBundle* bundle;
};

AssetInfo Info(int32_t index, int32_t size, int32_t asset)
{
    AssetInfo info;
    info.preloadIndex = index;
    info.preloadSize = size;
    info.asset = PPtr<Object>(asset);
    return info;
}

// The fixture's bytes and its tree, renamed to the bundle's class with the layout's version.
std::pair<TypeTree, std::vector<uint8_t>> StoredRecord(StoredBundleFixture& fixture, int layout)
{
    StoredBundleFixture::layout = layout;
    TypeTree tree = TreeOf(fixture);
    tree.SetTypeName(tree.Root(), "AssetBundle");
    return {tree, WriteBytes(fixture)};
}

TEST(AssetBundle, RecordStreamsInBothByteOrders)
{
    const std::string bundleName = "characters/heroes_and_foes.pak";
    ASSERT_EQ(bundleName.size(), 30u);
    BundleScope source;
    source->m_PreloadTable = {PPtr<Object>(40), PPtr<Object>(42)};
    source->m_Container.insert({"b/Button.prefab", Info(0, 2, 40)});
    source->m_Container.insert({"a/c", Info(1, 1, 42)});
    source->m_MainAsset = Info(0, 1, 40);
    source->m_RuntimeCompatibility = 7;
    source->m_AssetBundleName = bundleName.c_str();
    source->m_Dependencies = {"core"};
    source->m_IsStreamedSceneAssetBundle = true;

    for (bool bigEndian : {false, true})
    {
        StoredBytes g(bigEndian);
        g.Str("");                                 // name of the object
        g.I32(2).Ref(40).Ref(42);                  // preload table, no padding
        g.I32(2).Str("a/c").I32(1).I32(1).Ref(42); // container in key order
        g.Str("b/Button.prefab").I32(0).I32(2).Ref(40);
        g.I32(0).I32(1).Ref(40); // main asset
        g.U32(7);
        g.I32(30);
        for (char c : bundleName)
            g.U8(static_cast<uint8_t>(c));
        g.U8(0).U8(0); // 30 bytes and 2 of padding
        g.I32(1).Str("core");
        g.Bool(true).Align();
        if (!bigEndian)
        {
            EXPECT_EQ(FirstDifference(WriteBytes(*source.bundle), g.bytes), -1);
            continue;
        }
        BundleScope read;
        ASSERT_TRUE(ReadBytes(*read.bundle, g.bytes, true));
        EXPECT_EQ(read->m_RuntimeCompatibility, 7u);
        EXPECT_EQ(read->m_AssetBundleName, bundleName.c_str());
        ASSERT_EQ(read->m_Container.size(), 2u);
        EXPECT_EQ(read->m_Container.begin()->first, "a/c");
        EXPECT_EQ(read->m_Container.begin()->second.asset.GetInstanceID(), 42);
        EXPECT_EQ(read->m_PreloadTable[1].GetInstanceID(), 42);
        EXPECT_EQ(FirstDifference(WriteBytes(*read.bundle), WriteBytes(*source.bundle)), -1);
    }
}

TEST(AssetBundle, EarlierLayoutsThroughTypeTreeReads)
{
    BundleScope fresh;
    EXPECT_EQ(fresh->m_RuntimeCompatibility, 1u);

    // Layout 2: every field but the stamp, which ends as 0.
    StoredBundleFixture* fixture = NewObject<StoredBundleFixture>();
    fixture->preload = {PPtr<Object>(8)};
    fixture->container = {{"x/Hull.mesh", Info(0, 1, 8)}};
    fixture->main = Info(0, 1, 8);
    fixture->name = "ships";
    fixture->dependencies = {"a", "b"};
    fixture->scenes = true;
    {
        auto [tree, bytes] = StoredRecord(*fixture, 2);
        BundleScope read;
        ASSERT_TRUE(ReadThroughTree(*read.bundle, tree, bytes));
        EXPECT_EQ(read->m_RuntimeCompatibility, 0u);
        EXPECT_EQ(read->m_PreloadTable.size(), 1u);
        EXPECT_EQ(read->m_MainAsset.asset.GetInstanceID(), 8);
        EXPECT_EQ(read->m_AssetBundleName, "ships");
        EXPECT_EQ(read->m_Dependencies.size(), 2u);
        EXPECT_TRUE(read->m_IsStreamedSceneAssetBundle);
        EXPECT_NE(read->FindAssetInfo(8), nullptr);
    }

    // Layout 1: plain references become {0, 0, asset}; the other fields keep their values.
    fixture->plainContainer = {{"a/x", PPtr<Object>(11)}, {"b/y", PPtr<Object>(12)}};
    fixture->plainMain = PPtr<Object>(13);
    for (bool withContainer : {true, false})
    {
        SCOPED_TRACE(withContainer ? "with container" : "without container");
        auto [tree, bytes] = StoredRecord(*fixture, 1);
        if (!withContainer)
            tree.SetName(tree.Root().FindByPath("m_Container"), "m_Elsewhere");
        BundleScope read;
        read->m_PreloadTable = {PPtr<Object>(5)};
        read->m_Container.insert({"old", Info(3, 3, 3)});
        read->m_AssetBundleName = "kept";
        read->m_Dependencies = {"dep"};
        read->m_IsStreamedSceneAssetBundle = true;
        ASSERT_TRUE(ReadThroughTree(*read.bundle, tree, bytes));
        EXPECT_EQ(read->m_MainAsset.asset.GetInstanceID(), 13);
        EXPECT_EQ(read->m_MainAsset.preloadIndex, 0);
        EXPECT_EQ(read->m_MainAsset.preloadSize, 0);
        if (withContainer)
        {
            ASSERT_EQ(read->m_Container.size(), 2u);
            int32_t expected = 11;
            for (const auto& entry : read->m_Container)
            {
                EXPECT_EQ(entry.second.preloadIndex, 0);
                EXPECT_EQ(entry.second.preloadSize, 0);
                EXPECT_EQ(entry.second.asset.GetInstanceID(), expected++);
            }
        }
        else
        {
            EXPECT_TRUE(read->m_Container.empty());
        }
        EXPECT_EQ(read->m_PreloadTable.size(), 1u);
        EXPECT_EQ(read->m_AssetBundleName, "kept");
        EXPECT_EQ(read->m_Dependencies.size(), 1u);
        EXPECT_TRUE(read->m_IsStreamedSceneAssetBundle);
        EXPECT_EQ(read->m_RuntimeCompatibility, 0u);
    }
    Object::Destroy(fixture);
}

TEST(AssetBundle, IndexesKeepStoredOrderAndTheFirstEntry)
{
    const std::pair<const char*, const char*> shortNames[] = {
        {"assets/ui/Button.prefab", "Button"},
        {"a.b/c", "c"},
        {"dir/archive.tar.gz", "archive.tar"},
        {"plain", "plain"},
        {"dir/", ""},
        {".hidden", ""},
    };
    for (const auto& c : shortNames)
        EXPECT_EQ(AssetBundle::GetShortName(c.first), c.second) << c.first;

    // Two entries with one key, the same asset under two keys, and a null asset, read back from
    // a written record so that the indexes are the ones a transfer builds.
    BundleScope source;
    source->m_Container.insert({"k/dup.a", Info(0, 1, 20)});
    source->m_Container.insert({"k/dup.a", Info(1, 1, 21)});
    source->m_Container.insert({"z/other.b", Info(2, 1, 20)});
    source->m_Container.insert({"m/dup.c", Info(3, 1, 22)});
    source->m_Container.insert({"n/none", Info(4, 1, 0)});
    {
        BundleScope read;
        const std::vector<uint8_t> bytes = WriteBytes(*source.bundle);
        ASSERT_TRUE(ReadBytes(*read.bundle, bytes, false));
        std::vector<int32_t> containerOrder;
        for (const auto& entry : read->m_Container)
            containerOrder.push_back(entry.second.preloadIndex);
        EXPECT_EQ(containerOrder, (std::vector<int32_t>{0, 1, 3, 4, 2}));
        std::vector<int32_t> dupOrder;
        auto range = read->m_ShortNameIndex.equal_range("dup");
        for (auto it = range.first; it != range.second; ++it)
            dupOrder.push_back(it->second.preloadIndex);
        EXPECT_EQ(dupOrder, (std::vector<int32_t>{0, 1, 3}));
        ASSERT_NE(read->FindAssetInfo(20), nullptr);
        EXPECT_EQ(read->FindAssetInfo(20)->preloadIndex, 0); // "k/dup.a" comes before "z/other.b"
        EXPECT_EQ(read->FindAssetInfo(0), nullptr);
        EXPECT_EQ(read->FindAssetInfo(99), nullptr);
        // The index points into the container.
        EXPECT_EQ(read->FindAssetInfo(22), &read->m_Container.find("m/dup.c")->second);
    }
}

TEST(AssetBundle, Hash128BytesAreTheSameInEitherByteOrder)
{
    std::vector<uint8_t> bytes(16);
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(0xA0 + i);
    Hash128 hashes[2];
    for (int swap = 0; swap < 2; ++swap)
    {
        MemoryCacheReader source(bytes.data(), bytes.size());
        if (swap)
        {
            BinaryReadTransfer<true> transfer;
            transfer.SetupRead(source, 0, bytes.size(), 0, kMemTempAlloc);
            transfer.Transfer(hashes[swap], "m_Hash");
        }
        else
        {
            BinaryReadTransfer<false> transfer;
            transfer.SetupRead(source, 0, bytes.size(), 0, kMemTempAlloc);
            transfer.Transfer(hashes[swap], "m_Hash");
        }
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(hashes[1].u64)[0], 0xA0); // bytes[0] is the lowest address
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(hashes[1].u64)[15], 0xAF);
}
} // namespace
