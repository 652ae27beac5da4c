#include "Runtime/Camera/GraphicsSettings.h"

#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
struct GraphicsScope
{
    GraphicsScope() : settings(NewObject<GraphicsSettings>()) {}
    ~GraphicsScope() { Object::Destroy(settings); }
    GraphicsSettings* operator->() const { return settings; }
    GraphicsSettings* settings;
};

// Stored order of the eight entries, as memory indices.
const int kStoredOrder[8] = {
    GraphicsSettings::kDeferred,       GraphicsSettings::kDeferredReflections, GraphicsSettings::kScreenSpaceShadows,
    GraphicsSettings::kLegacyDeferred, GraphicsSettings::kDepthNormals,        GraphicsSettings::kMotionVectors,
    GraphicsSettings::kLightHalo,      GraphicsSettings::kLensFlare,
};

TEST(GraphicsSettings, FreshManagerDefaults)
{
    GraphicsScope fresh;
    for (int i = 0; i < GraphicsSettings::kBuiltinShaderCount; ++i)
    {
        EXPECT_EQ(fresh->m_BuiltinShaders[i].m_Mode, 1) << i;
        EXPECT_EQ(fresh->m_BuiltinShaders[i].m_Shader.GetInstanceID(), 0) << i;
    }
    EXPECT_TRUE(fresh->m_AlwaysIncludedShaders.empty());
    EXPECT_TRUE(fresh->m_PreloadedShaders.empty());
    EXPECT_EQ(fresh->GetSpritesDefaultMaterial(false), 0);
    for (int tier = 0; tier < 3; ++tier)
    {
        EXPECT_EQ(fresh->GetTierSettings(tier).renderingPath, 0);
        EXPECT_FALSE(fresh->GetTierSettings(tier).useCascadedShadowMaps);
    }
}

TEST(GraphicsSettings, BuiltinShaderTypesAndTiersFindTheirEntries)
{
    GraphicsScope settings;
    const std::pair<int, int> types[] = {
        {0, GraphicsSettings::kDeferred},       {1, GraphicsSettings::kDeferredReflections},
        {2, GraphicsSettings::kLegacyDeferred}, {3, GraphicsSettings::kScreenSpaceShadows},
        {4, GraphicsSettings::kDepthNormals},   {5, GraphicsSettings::kMotionVectors},
        {6, GraphicsSettings::kLightHalo},      {7, GraphicsSettings::kLensFlare},
        {8, GraphicsSettings::kDeferred},       {-1, GraphicsSettings::kDeferred},
    };
    for (const auto& c : types)
        EXPECT_EQ(&settings->GetBuiltinShaderSettings(c.first), &settings->m_BuiltinShaders[c.second]) << c.first;

    settings->m_SpritesDefaultMaterial = PPtr<Object>(77);
    EXPECT_EQ(settings->GetSpritesDefaultMaterial(false), 77);
    EXPECT_EQ(settings->GetSpritesDefaultMaterial(true), 0);
    EXPECT_EQ(&settings->GetTierSettings(1), &settings->m_TierSettings[1]);
    EXPECT_EQ(&settings->GetTierSettings(-4), &settings->m_TierSettings[0]);
    EXPECT_EQ(&settings->GetTierSettings(3), &settings->m_TierSettings[2]);
}

TEST(GraphicsSettings, TierWithoutIndexFollowsTheDevicesActiveTier)
{
    GraphicsScope settings;
    GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t saved = caps.activeTier;
    for (int tier = 0; tier < 3; ++tier)
    {
        caps.activeTier = tier;
        EXPECT_EQ(&settings->GetTierSettings(), &settings->m_TierSettings[tier]) << tier;
    }
    caps.activeTier = 7;
    EXPECT_EQ(&settings->GetTierSettings(), &settings->m_TierSettings[2]);
    caps.activeTier = saved;
}

// A manager whose eight entries carry distinct modes and shaders, two list entries each and
// distinct tier records.
void FillDistinct(GraphicsSettings& settings)
{
    for (int i = 0; i < GraphicsSettings::kBuiltinShaderCount; ++i)
    {
        settings.m_BuiltinShaders[i].m_Mode = 10 + i;
        settings.m_BuiltinShaders[i].m_Shader = ShaderPPtr(100 + i);
    }
    settings.m_AlwaysIncludedShaders.push_back(ShaderPPtr(200));
    settings.m_AlwaysIncludedShaders.push_back(ShaderPPtr(202));
    settings.m_PreloadedShaders.push_back(ShaderVariantCollectionPPtr(300));
    settings.m_SpritesDefaultMaterial = PPtr<Object>(400);
    settings.m_TierSettings[0] = {1, true};
    settings.m_TierSettings[1] = {2, false};
    settings.m_TierSettings[2] = {3, true};
}

std::vector<uint8_t> DistinctRecord(bool bigEndian)
{
    StoredBytes g(bigEndian);
    for (int entry : kStoredOrder)
        g.I32(10 + entry).Ref(100 + entry);
    g.I32(2).Ref(200).Ref(202);
    g.I32(1).Ref(300);
    g.Ref(400);
    g.I32(1).Bool(true).Align(); // a tier takes 8 bytes
    g.I32(2).Bool(false).Align();
    g.I32(3).Bool(true).Align();
    return g.bytes;
}

TEST(GraphicsSettings, DistinctModesRoundTripAcrossTheMemoryAndStoredOrder)
{
    GraphicsScope source;
    FillDistinct(*source.settings);
    const std::vector<uint8_t> little = DistinctRecord(false);
    EXPECT_EQ(FirstDifference(WriteBytes(*source.settings), little), -1);
    // Eight entries, two lists, the material and three tiers of 8 bytes.
    EXPECT_EQ(little.size(), 8u * 16 + (4 + 2 * 12) + (4 + 12) + 12 + 3 * 8);

    for (bool swapped : {false, true})
    {
        GraphicsScope read;
        ASSERT_TRUE(ReadBytes(*read.settings, DistinctRecord(swapped), swapped));
        for (int i = 0; i < GraphicsSettings::kBuiltinShaderCount; ++i)
        {
            EXPECT_EQ(read->m_BuiltinShaders[i].m_Mode, 10 + i) << i;
            EXPECT_EQ(read->m_BuiltinShaders[i].m_Shader.GetInstanceID(), 100 + i) << i;
        }
        EXPECT_EQ(read->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Mode,
                  10 + GraphicsSettings::kDepthNormals);
        EXPECT_EQ(read->GetTierSettings(2).renderingPath, 3);
        EXPECT_TRUE(read->GetTierSettings(2).useCascadedShadowMaps);
        EXPECT_EQ(FirstDifference(WriteBytes(*read.settings), little), -1);
    }

    // The stored tree names the types the engine's shader and material classes will have.
    TypeTree tree = TreeOf(*source.settings);
    EXPECT_STREQ(tree.Root().FindByPath("m_DepthNormals.m_Shader").TypeName(), "PPtr<Shader>");
    EXPECT_STREQ(tree.Root().FindByPath("m_PreloadedShaders.Array.data").TypeName(), "PPtr<ShaderVariantCollection>");
    EXPECT_STREQ(tree.Root().FindByPath("m_SpritesDefaultMaterial").TypeName(), "PPtr<Material>");
    EXPECT_EQ(tree.Root().FindByPath("m_TierSettings_Tier2").GetNode().m_ByteSize, 5);
}

TEST(GraphicsSettings, ResetAfterALoadRestoresOnlyModesAndTiers)
{
    GraphicsScope settings;
    ASSERT_TRUE(ReadBytes(*settings.settings, DistinctRecord(false), false));
    settings->ResetToDefaults();
    for (int i = 0; i < GraphicsSettings::kBuiltinShaderCount; ++i)
    {
        EXPECT_EQ(settings->m_BuiltinShaders[i].m_Mode, 1) << i;
        EXPECT_EQ(settings->m_BuiltinShaders[i].m_Shader.GetInstanceID(), 100 + i) << i;
    }
    EXPECT_EQ(settings->m_AlwaysIncludedShaders.size(), 2u);
    EXPECT_EQ(settings->m_PreloadedShaders.size(), 1u);
    EXPECT_EQ(settings->GetSpritesDefaultMaterial(false), 400);
    for (int tier = 0; tier < 3; ++tier)
    {
        EXPECT_EQ(settings->GetTierSettings(tier).renderingPath, 0);
        EXPECT_FALSE(settings->GetTierSettings(tier).useCascadedShadowMaps);
    }
}
} // namespace
