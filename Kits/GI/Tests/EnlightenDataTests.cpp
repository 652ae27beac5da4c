#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Kits/GI/EnlightenData.h"
#include "Kits/GI/Tests/KitTestSupport.h"

using namespace Enlighten;

namespace
{
const Geo::GeoGuid kSystem{0x1111, 0x2222};

RadSystemCore* ThreeBlockCore()
{
    RadSystemCore* core = BuildRadSystemCore(kSystem, 2, 1, 3, nullptr);
    const uint8_t one[4] = {1, 2, 3, 4}, two[2] = {5, 6}, three[3] = {7, 8, 9};
    SetBlockData(core->m_Blocks[0], 1, one, 4);
    SetBlockData(core->m_Blocks[1], 2, two, 2);
    SetBlockData(core->m_Blocks[2], 3, three, 3);
    return core;
}
} // namespace

TEST(EnlightenObjects, RadSystemCoreStreamFormIsMagicVersionHeaderAndSizedBlocks)
{
    RadSystemCore* core = ThreeBlockCore();
    const std::vector<uint8_t> bytes = WrittenBytes(*core, WriteRadSystemCore);
    FreeRadSystemCore(core);
    // Hand-assembled: magic, version 37, the 48-byte header, then {type, platform, length, bytes}.
    std::vector<uint8_t> expected = {0x74, 0x51, 0x10, 0xAD, 37, 0, 0, 0};
    const uint8_t header[48] = {0x11, 0x11, 0, 0, 0, 0, 0, 0, 0x22, 0x22, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 3};
    expected.insert(expected.end(), header, header + 48);
    const uint8_t blocks[] = {1, 0, 0, 0, 4, 0, 0, 0, 1, 2, 3, 4, 2, 0, 0, 0, 2,
                              0, 0, 0, 5, 6, 3, 0, 0, 0, 3, 0, 0, 0, 7, 8, 9};
    expected.insert(expected.end(), blocks, blocks + sizeof(blocks));
    EXPECT_EQ(bytes, expected);
}

TEST(EnlightenObjects, RadSystemCoreKeepsBlocksBySelectionAndSkipsADamagedThirdBlock)
{
    RadSystemCore* core = ThreeBlockCore();
    std::vector<uint8_t> bytes = WrittenBytes(*core, WriteRadSystemCore);
    FreeRadSystemCore(core);
    bytes[bytes.size() - 2] ^= 0xFF; // damage the third block's content, not its length

    Geo::MemoryStream stream(bytes.data(), bytes.size());
    RadSystemCore* read = ReadRadSystemCore(stream, 4);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_Header.m_SystemId, kSystem);
    EXPECT_EQ(read->m_Header.m_OutputWidth, 2);
    EXPECT_EQ(read->m_Blocks[0].m_Length, 4);
    EXPECT_EQ(std::memcmp(read->m_Blocks[0].m_Data, "\x01\x02\x03\x04", 4), 0);
    EXPECT_EQ(read->m_Blocks[1].m_Length, 2);
    EXPECT_EQ(read->m_Blocks[2].m_Data, nullptr); // skipped
    EXPECT_TRUE(stream.IsOk());
    FreeRadSystemCore(read);

    Geo::MemoryStream noSelection(bytes.data(), bytes.size());
    read = ReadRadSystemCore(noSelection, 0);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_Blocks[1].m_Data, nullptr);
    FreeRadSystemCore(read);
}

namespace
{
struct KindCase
{
    const char* name;
    std::function<std::vector<uint8_t>()> write;
    std::function<bool(Geo::IGeoStream&)> readsObject; // frees what it read
};

std::vector<KindCase> AllKinds()
{
    const InputCluster clusters[2] = {{{0, 0, 0}, {0, 1, 0}, 1, 0}, {{1, 0, 0}, {0, 1, 0}, 1, 0}};
    const Geo::GeoGuid materials[2] = {{1, 1}, {2, 2}};
    const int32_t map[4] = {0, 0, 1, -1};
    const uint8_t visibility[5] = {9, 8, 7, 6, 5};
    return {
        {"ReadInputWorkspace",
         [=] {
             InputWorkspace* o = BuildInputWorkspace(kSystem, clusters, 2);
             auto b = WrittenBytes(*o, WriteInputWorkspace);
             FreeInputWorkspace(o);
             return b;
         },
         [](Geo::IGeoStream& s) {
             InputWorkspace* o = ReadInputWorkspace(s, ~0u);
             const bool ok = o != nullptr && GetNumberOfClusters(o) == 2;
             FreeInputWorkspace(o);
             return ok;
         }},
        {"ReadRadSystemCore",
         [] {
             RadSystemCore* o = ThreeBlockCore();
             auto b = WrittenBytes(*o, WriteRadSystemCore);
             FreeRadSystemCore(o);
             return b;
         },
         [](Geo::IGeoStream& s) {
             RadSystemCore* o = ReadRadSystemCore(s, 4);
             FreeRadSystemCore(o);
             return o != nullptr;
         }},
        {"ReadRadProbeSetCore",
         [] {
             RadProbeSetCore* o = BuildRadProbeSetCore(kSystem, 7);
             const uint8_t data[3] = {1, 2, 3};
             SetBlockData(o->m_Blocks[4], 5, data, 3);
             auto b = WrittenBytes(*o, WriteRadProbeSetCore);
             FreeRadProbeSetCore(o);
             return b;
         },
         [](Geo::IGeoStream& s) {
             RadProbeSetCore* o = ReadRadProbeSetCore(s, ~0u);
             const bool ok = o != nullptr && GetNumProbes(o) == 7 && o->m_Blocks[4].m_Length == 3;
             FreeRadProbeSetCore(o);
             return ok;
         }},
        {"ReadClusterAlbedoWorkspaceMaterialData",
         [=] {
             ClusterAlbedoWorkspaceMaterialData* o =
                 BuildClusterAlbedoWorkspaceMaterialData(kSystem, 2, 2, map, materials, 2);
             auto b = WrittenBytes(*o, WriteClusterAlbedoWorkspaceMaterialData);
             FreeClusterAlbedoWorkspaceMaterialData(o);
             return b;
         },
         [](Geo::IGeoStream& s) {
             ClusterAlbedoWorkspaceMaterialData* o = ReadClusterAlbedoWorkspaceMaterialData(s);
             FreeClusterAlbedoWorkspaceMaterialData(o);
             return o != nullptr;
         }},
        {"ReadVisibilityData",
         [=] {
             PrecomputedVisibilityData* o = BuildVisibilityData(visibility, 5);
             auto b = WrittenBytes(*o, WriteVisibilityData);
             FreeVisibilityData(o);
             return b;
         },
         [](Geo::IGeoStream& s) {
             PrecomputedVisibilityData* o = ReadVisibilityData(s);
             const bool ok = o != nullptr && o->m_Block.m_Length == 5;
             FreeVisibilityData(o);
             return ok;
         }},
    };
}
} // namespace

TEST(EnlightenObjects, EveryKindRoundTripsAndEveryTruncationGivesNullWithTheCorruptDataMessage)
{
    for (const KindCase& kind : AllKinds())
    {
        SCOPED_TRACE(kind.name);
        const std::vector<uint8_t> bytes = kind.write();
        {
            Geo::MemoryStream whole(bytes.data(), bytes.size());
            EXPECT_TRUE(kind.readsObject(whole));
        }
        for (size_t cut = 0; cut < bytes.size(); ++cut)
        {
            KitMessages messages;
            Geo::MemoryStream truncated(bytes.data(), cut);
            EXPECT_FALSE(kind.readsObject(truncated)) << cut;
            ASSERT_EQ(messages.lines().size(), 1u) << cut;
            EXPECT_EQ(messages.lines()[0], std::string(kind.name) + " failed : corrupt data") << cut;
        }
    }
}

TEST(EnlightenObjects, WrongMagicIsReportedWrongVersionIsSilentAndHugeLengthsAreRefused)
{
    RadSystemCore* core = ThreeBlockCore();
    std::vector<uint8_t> bytes = WrittenBytes(*core, WriteRadSystemCore);
    FreeRadSystemCore(core);
    {
        std::vector<uint8_t> badMagic = bytes;
        badMagic[0] ^= 1;
        KitMessages messages;
        Geo::MemoryStream stream(badMagic.data(), badMagic.size());
        EXPECT_EQ(ReadRadSystemCore(stream, 4), nullptr);
        EXPECT_EQ(messages.lines(), std::vector<std::string>{"ReadRadSystemCore failed : invalid data format"});
    }
    {
        std::vector<uint8_t> badVersion = bytes;
        badVersion[4] = 36;
        KitMessages messages;
        Geo::MemoryStream stream(badVersion.data(), badVersion.size());
        EXPECT_EQ(ReadRadSystemCore(stream, 4), nullptr);
        EXPECT_TRUE(messages.lines().empty());
    }
    for (int32_t length : {-1, 0x7FFFFFFF})
    {
        std::vector<uint8_t> badLength = bytes;
        std::memcpy(&badLength[8 + 48 + 4], &length, 4);
        KitMessages messages;
        Geo::MemoryStream stream(badLength.data(), badLength.size());
        EXPECT_EQ(ReadRadSystemCore(stream, 4), nullptr) << length;
        EXPECT_EQ(messages.lines().size(), 1u);
    }
    // A visibility length of 0 or less is no object, without a message.
    const int32_t empty[1] = {0};
    KitMessages messages;
    Geo::MemoryStream stream(empty, 4);
    EXPECT_EQ(ReadVisibilityData(stream), nullptr);
    EXPECT_TRUE(messages.lines().empty());
}

TEST(EnlightenAlbedo, BuffersAverageTheirClustersAndDynamicMaterialsOverrideEmission)
{
    const InputCluster clusters[2] = {};
    InputWorkspace* workspace = BuildInputWorkspace(kSystem, clusters, 2);
    const Geo::GeoGuid materials[2] = {{1, 1}, {2, 2}};
    const int32_t map[4] = {0, 0, 1, -1};
    ClusterAlbedoWorkspaceMaterialData* data =
        BuildClusterAlbedoWorkspaceMaterialData(kSystem, 2, 2, map, materials, 2);
    std::vector<uint8_t> dynamicMemory(CalcDynamicMaterialWorkspaceSize(data) + 16);
    std::vector<uint8_t> albedoMemory(CalcAlbedoBufferSize(workspace)),
        emissiveMemory(CalcEmissiveBufferSize(workspace));
    DynamicMaterialWorkspace* dynamic = CreateDynamicMaterialWorkspace(data, dynamicMemory.data());
    AlbedoBuffer* albedo = CreateAlbedoBuffer(workspace, albedoMemory.data());
    EmissiveBuffer* emissive = CreateEmissiveBuffer(workspace, emissiveMemory.data());
    ASSERT_EQ(GetNumClusters(albedo), 2);

    // Texels: cluster 0 gets 255 and 51 (average 0.6), cluster 1 one texel, the uncovered one none.
    const uint8_t texels[16] = {255, 0, 0, 255, 51, 0, 0, 255, 0, 255, 0, 255, 9, 9, 9, 255};
    ASSERT_TRUE(InitialiseAlbedoBufferFromTexture(workspace, data, dynamic, texels, 2, 2, 8, albedo));
    EXPECT_NEAR(GetClusterAlbedo(albedo, 0)[0], 0.6f, 1e-5f);
    EXPECT_NEAR(GetClusterAlbedo(albedo, 1)[1], 1.0f, 1e-5f);
    EXPECT_FALSE(InitialiseAlbedoBufferFromTexture(workspace, data, dynamic, texels, 1, 4, 4, albedo));

    ASSERT_TRUE(InitialiseEmissiveBufferFromTexture(workspace, data, dynamic, texels, 2, 2, 8, 97.0f, emissive));
    EXPECT_NEAR(GetClusterEmission(emissive, 1)[1], 97.0f, 1e-3f);

    std::vector<uint8_t> lookup(CalcMaterialGuidsLookupWorkspaceSize(data));
    const Geo::GeoGuid any = Geo::GeoGuid::Invalid();
    const float red[4] = {2, 0, 0, 1};
    EXPECT_FALSE(SetMaterialEmissiveColour(data, dynamic, lookup.data(), materials[1], any, any, red));
    ASSERT_TRUE(InitialiseMaterialEmissiveAsDynamic(data, dynamic, lookup.data(), materials[1], any, any));
    ASSERT_TRUE(SetMaterialEmissiveColour(data, dynamic, lookup.data(), materials[1], any, any, red));
    ASSERT_TRUE(UpdateEmissiveBuffer(data, dynamic, emissive));
    EXPECT_EQ(GetClusterEmission(emissive, 1)[0], 2.0f);
    EXPECT_NEAR(GetClusterEmission(emissive, 0)[0], 0.6f * 97.0f, 1e-3f);
    float colour[4];
    EXPECT_TRUE(GetMaterialEmissiveColour(data, dynamic, materials[1], colour));
    EXPECT_FALSE(GetMaterialEmissiveColour(data, dynamic, materials[0], colour));

    FreeClusterAlbedoWorkspaceMaterialData(data);
    FreeInputWorkspace(workspace);
}

TEST(EnlightenQueries, TextureSizesOfTheCore)
{
    RadSystemCore* core = BuildRadSystemCore(kSystem, 9, 4, 0, nullptr);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(GetTextureSize(core, kTextureOutput, w, h));
    EXPECT_EQ(w, 9);
    EXPECT_EQ(h, 4);
    ASSERT_TRUE(GetTextureSize(core, kTextureAlbedo, w, h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    EXPECT_FALSE(GetTextureSize(core, 2, w, h));
    EXPECT_FALSE(GetTextureSize(nullptr, kTextureOutput, w, h));
    FreeRadSystemCore(core);
}
