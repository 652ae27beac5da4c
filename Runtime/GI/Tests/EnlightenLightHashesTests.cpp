// Change detection of the GI input: light hashes, the light set and its difference, the falloff
// table and the ambient environment's hash.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Camera/Lights/ForwardObjectLights.h"
#include "Runtime/Camera/Lights/Tests/LightTestUtilities.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/EnlightenLightHashes.h"
#include "Runtime/GI/Tests/GITestScene.h"
#include "Runtime/Shaders/Material.h"

TEST(EnlightenLightHashes, DirectionalLightsIgnoreTranslationOthersDoNot)
{
    LightScope s;
    Light* sun = s.Add(kLightDirectional, Vector3f(0, 0, 0), Vector3f(30, 0, 0));
    Light* lamp = s.Add(kLightPoint, Vector3f(0, 0, 0));
    const Hash128 sunBefore = ComputeLightHash(*sun);
    const Hash128 lampBefore = ComputeLightHash(*lamp);
    EXPECT_TRUE(sunBefore.IsValid());
    EXPECT_NE(sunBefore, lampBefore);

    for (Light* light : {sun, lamp})
    {
        static_cast<Transform*>(light->GetGameObject().GetTransformComponent())->SetPosition(Vector3f(10, -4, 2));
        light->OnTransformChanged();
    }
    EXPECT_EQ(sunBefore, ComputeLightHash(*sun));
    EXPECT_NE(lampBefore, ComputeLightHash(*lamp));

    static_cast<Transform*>(sun->GetGameObject().GetTransformComponent())->SetLocalEulerAngles(Vector3f(45, 0, 0));
    sun->OnTransformChanged();
    EXPECT_NE(sunBefore, ComputeLightHash(*sun));
}

TEST(EnlightenLightHashes, EverySettingTheSolverReadsChangesTheHash)
{
    LightScope s;
    Light* light = s.Add(kLightSpot, Vector3f(1, 2, 3));
    std::vector<Hash128> seen = {ComputeLightHash(*light)};
    auto expectNew = [&](const char* what) {
        const Hash128 h = ComputeLightHash(*light);
        for (const Hash128& old : seen)
            EXPECT_NE(old, h) << what;
        seen.push_back(h);
    };
    light->SetRange(7.0f);
    expectNew("range");
    light->SetSpotAngle(50.0f);
    expectNew("spot angle");
    light->SetColor(ColorRGBAf(1, 0.5f, 0.25f, 1));
    expectNew("colour");
    light->SetIntensity(2.0f);
    expectNew("intensity");
    light->SetBounceIntensity(0.0f);
    expectNew("bounce intensity");
    light->SetShadowType(1);
    expectNew("shadows");
    // The culling mask is not an input of the solver.
    light->SetCullingMask(1);
    EXPECT_EQ(seen.back(), ComputeLightHash(*light));
}

TEST(EnlightenLightHashes, CollectionTakesEnabledSceneLightsOfRealtimeModes)
{
    LightScope s;
    Light* realtime = s.Add(kLightPoint, Vector3f(0, 0, 0));
    realtime->SetLightmapping(4);
    Light* none = s.Add(kLightPoint, Vector3f(0, 0, 0));
    none->SetLightmapping(0);
    Light* mixed = s.Add(kLightPoint, Vector3f(0, 0, 0));
    mixed->SetLightmapping(1);
    Light* baked = s.Add(kLightPoint, Vector3f(0, 0, 0));
    baked->SetLightmapping(2);
    Light* disabled = s.Add(kLightPoint, Vector3f(0, 0, 0));
    disabled->SetLightmapping(4);
    disabled->SetEnabled(false);
    Light* area = s.Add(3, Vector3f(0, 0, 0));
    area->SetLightmapping(4);

    dynamic_array<Light*> lights(kMemTempAlloc);
    CollectRealtimeLights(kRealtimeLightMask, lights);
    std::vector<Light*> got(lights.begin(), lights.end());
    EXPECT_EQ((std::vector<Light*>{realtime, none}), got);
}

TEST(EnlightenLightHashes, SetDifferenceFindsAddsAndRemovesAndNothingWhenEqual)
{
    GILightSet live, wanted;
    for (uint64_t i : {5u, 1u, 3u})
        live.Add({Key(i, 0), int32_t(i)});
    for (uint64_t i : {3u, 4u, 1u})
        wanted.Add({Key(i, 0), int32_t(i)});
    dynamic_array<GILightEntry> added(kMemTempAlloc), removed(kMemTempAlloc);
    EXPECT_EQ(2u, GILightSet::Difference(live, wanted, added, removed));
    ASSERT_EQ(1u, added.size());
    ASSERT_EQ(1u, removed.size());
    EXPECT_EQ(4, added[0].instanceID);
    EXPECT_EQ(5, removed[0].instanceID);

    // Same keys in another order: equal content hashes, nothing to do.
    GILightSet again;
    for (uint64_t i : {1u, 4u, 3u})
        again.Add({Key(i, 0), int32_t(i)});
    added.clear();
    removed.clear();
    EXPECT_EQ(wanted.GetContentHash(), again.GetContentHash());
    EXPECT_EQ(0u, GILightSet::Difference(wanted, again, added, removed));
    EXPECT_TRUE(added.empty() && removed.empty());
}

TEST(EnlightenLightHashes, RemovingManyOrFewLeavesExactlyTheOthers)
{
    // 124 hashes fit the index list on the stack; 600 do not.
    for (size_t removeCount : {size_t(3), size_t(124), size_t(125), size_t(600)})
    {
        GILightSet set, expected;
        std::vector<Hash128> removedKeys;
        for (uint64_t i = 0; i < 700; ++i)
        {
            set.Add({Key(i * 7919 % 701, i), int32_t(i)});
            if (i % 700 < removeCount)
                removedKeys.push_back(Key(i * 7919 % 701, i));
            else
                expected.Add({Key(i * 7919 % 701, i), int32_t(i)});
        }
        removedKeys.push_back(Key(99999, 0)); // absent: ignored
        set.Remove(removedKeys.data(), removedKeys.size());
        EXPECT_EQ(expected.size(), set.size()) << removeCount;
        EXPECT_EQ(expected.GetContentHash(), set.GetContentHash()) << removeCount;
    }
}

TEST(EnlightenLightHashes, FalloffTableHoldsTheNormalisedAttenuation)
{
    float table[kLightFalloffTableSize];
    table[15] = 42.0f;
    BuildLightFalloffTable(table);
    EXPECT_EQ(0.0f, table[0]);
    EXPECT_EQ(0.0f, table[1]);
    EXPECT_FLOAT_EQ(LightAttenuateNormalized(0.68138516f * 0.68138516f), table[2]);
    EXPECT_FLOAT_EQ(LightAttenuateNormalized(0.25f * 0.25f), table[8]);
    EXPECT_FLOAT_EQ(1.0f / (1.0f + 25.0f * 0.071428575f * 0.071428575f), table[14]);
    EXPECT_EQ(42.0f, table[15]);
    for (int i = 3; i < 15; ++i)
        EXPECT_GT(table[i], table[i - 1]);
}

namespace
{
struct EnvironmentFixture : testing::Test
{
    void SetUp() override
    {
        settings = static_cast<RenderSettings*>(
            Object::Produce(TypeOf<RenderSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        settings->ResetToDefaults();
    }
    void TearDown() override
    {
        DestroyObjectChecked(settings, true);
        if (material != nullptr)
            DestroyObjectChecked(material, true);
    }
    Hash128 Hash() { return ComputeEnvironmentHash(settings, &gi); }
    RenderSettings* settings = nullptr;
    Material* material = nullptr;
    GISettings gi;
};
} // namespace

TEST_F(EnvironmentFixture, DisabledRealtimeEnvironmentHashesToZero)
{
    gi.m_EnableRealtimeLightmaps = false;
    EXPECT_FALSE(Hash().IsValid());
    gi.m_EnableRealtimeLightmaps = true;
    gi.m_EnvironmentLightingMode = 1;
    gi.m_EnableBakedLightmaps = true;
    EXPECT_FALSE(Hash().IsValid());
    gi.m_EnableBakedLightmaps = false;
    EXPECT_TRUE(Hash().IsValid());
    EXPECT_FALSE(ComputeEnvironmentHash(nullptr, &gi).IsValid());
}

TEST_F(EnvironmentFixture, BlackSkyStillHashesAndColoursAndModesDiffer)
{
    settings->SetAmbientMode(3);
    settings->SetAmbientSkyColor(ColorRGBAf(0, 0, 0, 1));
    const Hash128 black = Hash();
    EXPECT_TRUE(black.IsValid());
    settings->SetAmbientSkyColor(ColorRGBAf(0.2f, 0.3f, 0.4f, 1));
    const Hash128 blue = Hash();
    EXPECT_NE(black, blue);
    settings->SetAmbientMode(1);
    const Hash128 trilight = Hash();
    EXPECT_NE(blue, trilight);
    settings->SetAmbientGroundColor(ColorRGBAf(0.9f, 0, 0, 1));
    EXPECT_NE(trilight, Hash());
    // The ground colour is not read in the flat mode.
    settings->SetAmbientMode(3);
    EXPECT_EQ(blue, Hash());
}

TEST(EnlightenLightHashes, MaterialHashIgnoresTexturesButNotPlacementsFloatsOrColours)
{
    Material* material = Material::CreateMaterial(nullptr, 0);
    ASSERT_NE(nullptr, material);
    QuellinPropertySheet& saved = material->GetSavedProperties();
    saved.GetOrAddTexEnv(FastPropertyName("_Tex")).m_Texture = PPtr<Object>(1234);
    saved.GetOrAddFloat(FastPropertyName("_Exposure")) = 1.0f;
    saved.GetOrAddColor(FastPropertyName("_Tint")) = ColorRGBAf(0.5f, 0.5f, 0.5f, 1);
    const Hash128 base = ComputeMaterialHash(material);
    EXPECT_TRUE(base.IsValid());

    saved.GetOrAddTexEnv(FastPropertyName("_Tex")).m_Texture = PPtr<Object>(5678);
    EXPECT_EQ(base, ComputeMaterialHash(material));

    saved.GetOrAddFloat(FastPropertyName("_Exposure")) = 1.5f;
    const Hash128 brighter = ComputeMaterialHash(material);
    EXPECT_NE(base, brighter);
    saved.GetOrAddColor(FastPropertyName("_Tint")) = ColorRGBAf(0.5f, 0.6f, 0.5f, 1);
    const Hash128 tinted = ComputeMaterialHash(material);
    EXPECT_NE(brighter, tinted);
    saved.GetOrAddTexEnv(FastPropertyName("_Tex")).m_Offset = Vector2f(0.5f, 0);
    EXPECT_NE(tinted, ComputeMaterialHash(material));
    EXPECT_FALSE(ComputeMaterialHash(nullptr).IsValid());
    DestroyObjectChecked(material, true);
}
