#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Shaders/GlobalShaderState.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Tests/Support/LogRecorder.h"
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

// ---- built-in feature materials ---------------------------------------------------------------

namespace
{
// A shader whose one sub-shader has `passes` passes (built against the fake program factory).
Shader* ShaderWithPasses(int passes)
{
    std::vector<SerializedPass> list;
    for (int i = 0; i < passes; ++i)
        list.push_back(FakePass("P"));
    return MakeShader(ShaderForm("Custom/Feature", {}, list));
}

// The shader fixtures' device and program factory for the scope; the environment's device,
// device hooks and program creator come back afterwards.
struct FixtureDevice
{
    GfxDevice* device = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    GfxDevice* real = GetRealGfxDevicePointer();
    GfxDeviceHooks hooks = GetGfxDeviceHooks();
    GpuProgramCreator creator = GetGpuProgramCreator(4) != nullptr ? *GetGpuProgramCreator(4) : GpuProgramCreator();
    std::unique_ptr<ShaderDeviceScope> scope = std::make_unique<ShaderDeviceScope>();
    ~FixtureDevice()
    {
        scope.reset();
        SetGfxDevice(device);
        // Without a real device of its own the pointer named the main device.
        SetRealGfxDevice(real != device ? real : nullptr);
        GetGfxDeviceHooks() = hooks;
        RegisterGpuProgramCreator(4, creator);
    }
};
} // namespace

TEST(GraphicsSettings, CustomRenderPathShaderMakesOneMaterialAndChecksPasses)
{
    FixtureDevice device;
    Shader* onePass = ShaderWithPasses(1);
    Shader* twoPasses = ShaderWithPasses(2);
    Shader* otherTwo = ShaderWithPasses(2);
    ASSERT_NE(onePass->GetRuntimeShader(), nullptr);
    ASSERT_EQ(twoPasses->GetRuntimeShader()->subShaders.size(), 1u);
    const char* kMessage = "This custom render path shader needs to have at least 2 passes.";

    BuiltinShaderSettings entry;
    PPtr<Material> slot;
    // No shader: nothing happens.
    CheckCustomRenderPathShader(entry, slot, 2);
    EXPECT_TRUE(slot.IsNull());

    // Too few passes: one error per call, and no material.
    entry.m_Shader = ShaderPPtr(onePass->GetInstanceID());
    {
        LogRecorder log;
        CheckCustomRenderPathShader(entry, slot, 2);
        CheckCustomRenderPathShader(entry, slot, 2);
        EXPECT_EQ(log.Count(kLogTypeError, kMessage), 2u);
        EXPECT_TRUE(slot.IsNull());
    }

    // Enough passes: one material, made once and kept.
    entry.m_Shader = ShaderPPtr(twoPasses->GetInstanceID());
    CheckCustomRenderPathShader(entry, slot, 2);
    Material* made = slot;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetShaderPPtr().GetInstanceID(), twoPasses->GetInstanceID());
    EXPECT_EQ(made->GetHideFlags(), 61u);
    CheckCustomRenderPathShader(entry, slot, 2);
    EXPECT_EQ(static_cast<Material*>(slot), made);

    // Another shader: the same material switches to it; a shader with too few passes then keeps it.
    entry.m_Shader = ShaderPPtr(otherTwo->GetInstanceID());
    CheckCustomRenderPathShader(entry, slot, 2);
    EXPECT_EQ(static_cast<Material*>(slot), made);
    EXPECT_EQ(made->GetShaderPPtr().GetInstanceID(), otherTwo->GetInstanceID());
    entry.m_Shader = ShaderPPtr(onePass->GetInstanceID());
    {
        LogRecorder log;
        CheckCustomRenderPathShader(entry, slot, 2);
        EXPECT_EQ(log.Count(kLogTypeError, kMessage), 1u);
    }
    EXPECT_EQ(made->GetShaderPPtr().GetInstanceID(), otherTwo->GetInstanceID());

    // A destroyed material leaves an empty slot: the next use makes a new one.
    Object::Destroy(made);
    entry.m_Shader = ShaderPPtr(twoPasses->GetInstanceID());
    CheckCustomRenderPathShader(entry, slot, 2);
    ASSERT_NE(static_cast<Material*>(slot), nullptr);
    Object::Destroy(static_cast<Material*>(slot));
    for (Shader* shader : {onePass, twoPasses, otherTwo})
        Object::Destroy(shader);
}

// A pass that asks for soft vegetation is off exactly while the applied quality level has it
// off; the others stay on, and SetPass applies nothing for the disabled one.
TEST(MaterialIsPassEnabled, SoftVegetationPassesFollowTheAppliedQualityLevel)
{
    FixtureDevice device;
    SerializedPass plain = FakePass("Plain");
    SerializedPass vegetation = FakePass("Vegetation");
    vegetation.m_State.m_Tags.Set("RequireOptions", "SoftVegetation");
    Shader* shader = MakeShader(ShaderForm("Custom/Vegetation", {}, {plain, vegetation}));
    ASSERT_NE(nullptr, shader->GetRuntimeShader());
    Material* material = Material::CreateMaterial(shader, 0);
    QualitySettings* quality = NewObject<QualitySettings>();
    struct Case
    {
        bool softVegetation;
        bool plainOn;
        bool vegetationOn;
    };
    for (const Case& c : {Case{false, true, false}, Case{true, true, true}})
    {
        SCOPED_TRACE(c.softVegetation);
        for (int32_t level = 0; level < quality->GetLevelCount(); ++level)
            quality->m_QualitySettings[size_t(level)].softVegetation = c.softVegetation;
        quality->SetCurrentIndex(1, false);
        EXPECT_EQ(c.plainOn, material->IsPassEnabled(0));
        EXPECT_EQ(c.vegetationOn, material->IsPassEnabled(1));
        EXPECT_TRUE(material->IsPassEnabled(7)); // no such pass: nothing to refuse
        GlobalShaderState state;
        EXPECT_EQ(c.vegetationOn, material->SetPass(1, state, 0) != nullptr);
        EXPECT_NE(nullptr, material->SetPass(0, state, 0));
    }
    Object::Destroy(quality);
    Object::Destroy(material);
    Object::Destroy(shader);
}

namespace
{
TEST(GraphicsSettings, WarmUpPreloadedShadersWarmsEachResolvedCollectionOnce)
{
    const bool ownState = GetGlobalShaderState() == nullptr;
    if (ownState)
        GlobalShaderState::Create();
    {
        FixtureDevice fixture;
        RecordingShaderDevice& device = fixture.scope->device;
        SerializedPass pass = FakePass("P", "ForwardBase");
        Shader* shader = MakeShader(ShaderForm("Test/Preloaded", {}, {pass}));
        ShaderVariantCollection* first = NewObject<ShaderVariantCollection>();
        ShaderVariantCollection* second = NewObject<ShaderVariantCollection>();
        first->Add(shader, {}, 4);
        second->Add(shader, {}, 4);
        GraphicsScope settings;
        settings->m_PreloadedShaders.push_back(ShaderVariantCollectionPPtr(first->GetInstanceID()));
        settings->m_PreloadedShaders.push_back(ShaderVariantCollectionPPtr(987654)); // resolves to nothing
        settings->m_PreloadedShaders.push_back(ShaderVariantCollectionPPtr(shader->GetInstanceID())); // no collection
        settings->m_PreloadedShaders.push_back(ShaderVariantCollectionPPtr(second->GetInstanceID()));

        EXPECT_EQ(settings->WarmUpPreloadedShaders(), 2);
        EXPECT_TRUE(first->IsWarmedUp());
        EXPECT_TRUE(second->IsWarmedUp());
        EXPECT_EQ(device.draws.size(), 2u);
        settings->WarmUpPreloadedShaders(); // each collection warms once
        EXPECT_EQ(device.draws.size(), 2u);
        Object::Destroy(first);
        Object::Destroy(second);
        Object::Destroy(shader);
    }
    if (ownState)
        GlobalShaderState::Destroy();
}
} // namespace
