#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Wind/WindZone.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Terrain/Wind/TreeWind.h"
#include "Runtime/Terrain/Wind/TreeWindAsset.h"

namespace
{
WindZone& MakeZone(TerrainScene& scene, int32_t mode, const Vector3f& at, float radius = 10)
{
    GameObject& go = scene.Make("Wind", at);
    WindZone* zone = static_cast<WindZone*>(AddComponentOfClass(go, 182));
    zone->SetMode(mode);
    zone->SetRadius(radius);
    zone->SetMainStrength(2);
    zone->SetTurbulence(0.5f);
    zone->SetPulseMagnitude(0);
    go.Activate();
    return *zone;
}

// Oscillator 0 runs at speed 1 + 9 s (sample k is 1 + k), every other oscillator at 2.
TreeWindParameters Oscillating()
{
    TreeWindParameters p;
    for (int32_t k = 0; k < 10; ++k)
        for (int32_t i = 0; i < 10; ++i)
            p.items[4 + 10 * k + i] = k == 0 ? float(1 + i) : 2.0f;
    return p;
}
} // namespace

TEST(WindZone, ForcesOnATreeByModeAndPlace)
{
    TerrainScene scene;
    WindZone& sphere = MakeZone(scene, WindZone::kSpherical, Vector3f(0, 0, 0), 10);
    WindZone& straight = MakeZone(scene, WindZone::kDirectional, Vector3f(50, 0, 0));
    struct Case
    {
        const char* name;
        const WindZone* zone;
        Vector3f point;
        Vector4f force;
    };
    // Inside the sphere at (6, 0, 0) with half height 0: f = 1 - 36 / 100.
    const float f = 1.0f - 36.0f / 100.0f;
    const Case cases[] = {
        {"directional: along its forward axis", &straight, Vector3f(-400, 3, 9), Vector4f(0, 0, 2, 0.5f)},
        {"spherical, inside", &sphere, Vector3f(6, 0, 0), Vector4f(2 * f, 0, 0, 0.5f * f)},
        {"spherical, on the radius", &sphere, Vector3f(0, 0, 10), Vector4f(0, 0, 0, 0)},
        {"spherical, outside", &sphere, Vector3f(30, 0, 0), Vector4f(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        const Vector4f force = ComputeWindForce(*c.zone, c.point, 0, 3.0f);
        EXPECT_NEAR(force.x, c.force.x, 1e-5f) << c.name;
        EXPECT_NEAR(force.y, c.force.y, 1e-5f) << c.name;
        EXPECT_NEAR(force.z, c.force.z, 1e-5f) << c.name;
        EXPECT_NEAR(force.w, c.force.w, 1e-5f) << c.name;
    }
    // The sum over both zones inside the sphere.
    const Vector4f sum = ComputeWindForceAt(Vector3f(6, 0, 0), 0);
    EXPECT_NEAR(sum.x, 2 * f, 1e-5f);
    EXPECT_NEAR(sum.z, 2, 1e-5f);
    // A pulse changes the strength over time: magnitude 0.5, frequency 1.
    straight.SetPulseMagnitude(0.5f);
    straight.SetPulseFrequency(1.0f);
    for (float time : {0.0f, 0.7f, 2.0f})
    {
        const float angle = time * float(M_PI);
        const float pulse = 0.5f * (std::cos(angle) + std::cos(angle * 0.375f) + std::cos(angle * 0.05f)) * 0.333f + 1;
        EXPECT_NEAR(ComputeWindForce(straight, Vector3f(0, 0, 0), 0, time).z, 2 * pulse, 1e-5f) << time;
    }
}

TEST(TreeWindState, TheFirstAdvanceMovesNoOscillator)
{
    TreeWindState wind(Oscillating());
    wind.Advance(10.0);
    for (float t : wind.m_OscillatorTimes)
        EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(wind.m_Outputs[TreeWindState::kVector], Vector4f(1, 0, 0, 0));
    // Strength 0 samples the first point of each curve; the next advance moves by it.
    wind.Advance(10.5);
    EXPECT_FLOAT_EQ(wind.m_OscillatorTimes[0], 0.5f);
    EXPECT_FLOAT_EQ(wind.m_Outputs[TreeWindState::kGlobal].x, 0.5f);
    EXPECT_FLOAT_EQ(wind.m_Outputs[TreeWindState::kGlobal].z, 1.0f / 50.0f);
}

TEST(TreeWindState, CurvesAtFullStrengthTakeTheirLastSample)
{
    TreeWindParameters p = Oscillating();
    struct Case
    {
        float s, value;
    };
    const Case cases[] = {{0, 1}, {1, 10}, {0.5f, 5.5f}, {1.0f / 9.0f, 2}, {2, 10}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(p.Curve(4, c.s), c.value) << c.s;
}

TEST(TreeWindState, DirectionChangesTakeTheirResponseTime)
{
    struct Case
    {
        const char* name;
        Vector3f target;
        double duration; // of the turn
    };
    // Response time 2.5: a reversal takes all of it, a right angle three quarters, none none.
    const Case cases[] = {
        {"reversal", Vector3f(-1, 0, 0), 2.5},
        {"right angle", Vector3f(0, 0, 1), 0.75 * 2.5},
        {"unchanged", Vector3f(1, 0, 0), 0},
    };
    for (const Case& c : cases)
    {
        TreeWindState wind{TreeWindParameters()};
        wind.Advance(4.0);
        wind.SetTarget(c.target, 0);
        EXPECT_DOUBLE_EQ(wind.m_DirectionEnd - wind.m_DirectionStart, c.duration) << c.name;
        wind.Advance(4.0 + c.duration * 0.5);
        if (c.duration > 0)
        {
            EXPECT_GT(std::fabs(wind.m_Direction.x - c.target.x) + std::fabs(wind.m_Direction.z - c.target.z), 0.01f)
                << c.name << ": still turning halfway";
        }
        wind.Advance(4.0 + c.duration);
        EXPECT_NEAR(wind.m_Direction.x, c.target.x, 1e-5f) << c.name;
        EXPECT_NEAR(wind.m_Direction.z, c.target.z, 1e-5f) << c.name;
    }
    // A new strength eases over lerp(0.5, 1, |change|) of its response time (5).
    TreeWindState wind{TreeWindParameters()};
    wind.Advance(1.0);
    wind.SetTarget(Vector3f(1, 0, 0), 1);
    EXPECT_DOUBLE_EQ(wind.m_StrengthEnd - wind.m_StrengthStart, 5.0);
    wind.Advance(3.5);
    EXPECT_FLOAT_EQ(wind.m_Strength, 0.5f);
    wind.Advance(6.0);
    EXPECT_FLOAT_EQ(wind.m_Strength, 1.0f);
}

TEST(TreeWindState, GustsOfTheSharedGeneratorRepeatTheirSequence)
{
    TreeWindParameters p;
    p.items[326] = 50; // frequent gusts
    auto run = [&] {
        GetTreeWindRandom() = TreeWindRandom();
        TreeWindState wind(p);
        std::string listing;
        char value[32];
        for (int32_t i = 0; i < 600; ++i)
        {
            wind.Advance(0.1 * i);
            if (i % 60 == 59)
            {
                std::snprintf(value, sizeof(value), "%.4f ", wind.m_Gust);
                listing += value;
            }
        }
        return listing;
    };
    // Every 60th of 600 advances, as first recorded.
    const std::string first = run();
    EXPECT_EQ(first, "0.6620 0.7482 0.6380 0.5383 0.8590 0.9201 0.9855 0.5189 0.5849 0.5439 ");
    EXPECT_EQ(run(), first);
}

TEST(TreeWindManager, ATreeInASphericalZoneHasALocalWindUntilItSettles)
{
    TerrainScene scene;
    TreeWindManager manager;
    WindZone& zone = MakeZone(scene, WindZone::kSpherical, Vector3f(0, 0, 0), 10);
    const TreeWindParameters parameters = Oscillating();
    const int asset = 0;
    manager.SetAssetParameters(&asset, &parameters);
    TreeInstanceWindTimes times;
    TreeLocalWind* local = nullptr;
    const TreeWindKey key = {Vector3f(3, 0, 4), Vector3f(1, 2, 1)};
    manager.Update(1.0f);
    TreeWindState* wind = manager.GetInstanceWind(times, local, key, &asset);
    ASSERT_NE(wind, nullptr);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(manager.GetLocalWinds().size(), 1u);
    EXPECT_FLOAT_EQ(wind->m_TargetStrength, 2.0f);
    // The zone goes: the local wind eases back to the (still) global wind and is released.
    zone.SetEnabled(false);
    for (int32_t frame = 2; frame < 40 && local != nullptr; ++frame)
    {
        manager.Update(float(frame));
        manager.GetInstanceWind(times, local, key, &asset);
    }
    EXPECT_EQ(local, nullptr);
    EXPECT_TRUE(manager.GetLocalWinds().empty());
    // Without any wind the tree's times are zeroed.
    EXPECT_EQ(manager.GetInstanceWind(times, local, key, &asset), nullptr);
    EXPECT_EQ(times.times[0], 0.0f);
}

TEST(TreeWindManager, SheetsCarryTheTreesOwnTimesAndZeroSheetsStayAsTheyAre)
{
    TreeWindState wind(Oscillating());
    wind.Advance(0);
    wind.Advance(2);
    TreeInstanceWindTimes times;
    for (int32_t k = 0; k < 10; ++k)
        times.times[k] = 100.0f + float(k);
    ShaderPropertySheet sheet(kMemTerrain);
    FillWindPropertySheet(sheet, kTreeWindMeshSheet, &wind, &times);
    auto vector = [&](const char* name) {
        const int32_t i = sheet.FindProperty(FastPropertyName(name), ShaderPropertySheet::kVectorType);
        EXPECT_GE(i, 0) << name;
        return i >= 0 ? sheet.GetVector(i) : Vector4f(0, 0, 0, 0);
    };
    struct Case
    {
        const char* name;
        int component;
        float value;
    };
    const Case cases[] = {
        {"_ST_WindGlobal", 0, 100},      {"_ST_WindBranch", 0, 101},      {"_ST_WindBranch", 2, 102},
        {"_ST_WindLeaf1Ripple", 0, 103}, {"_ST_WindLeaf1Tumble", 0, 104}, {"_ST_WindLeaf1Twitch", 2, 105},
        {"_ST_WindLeaf2Ripple", 0, 106}, {"_ST_WindLeaf2Tumble", 0, 107}, {"_ST_WindLeaf2Twitch", 2, 108},
        {"_ST_WindFrondRipple", 0, 109},
    };
    for (const Case& c : cases)
    {
        const Vector4f v = vector(c.name);
        EXPECT_FLOAT_EQ((&v.x)[c.component], c.value) << c.name;
    }
    const int32_t enabled = sheet.FindProperty(FastPropertyName("_WindEnabled"), ShaderPropertySheet::kFloatType);
    ASSERT_GE(enabled, 0);
    EXPECT_EQ(sheet.GetFloat(enabled), 1.0f);
    // Without wind every value becomes zero...
    FillWindPropertySheet(sheet, kTreeWindMeshSheet, nullptr, nullptr);
    EXPECT_EQ(sheet.GetFloat(enabled), 0.0f);
    EXPECT_EQ(vector("_ST_WindGlobal"), Vector4f(0, 0, 0, 0));
    // ...and a sheet whose hash says it is all zero is not written again.
    const uint32_t zeroHash = sheet.GetHash();
    sheet.SetFloat(FastPropertyName("_WindEnabled"), 0, 7.0f); // the hash is stale on purpose
    ASSERT_EQ(sheet.GetHash(), zeroHash);
    FillWindPropertySheet(sheet, kTreeWindMeshSheet, nullptr, nullptr);
    EXPECT_EQ(sheet.GetFloat(enabled), 7.0f);
    // Billboards carry four values; their first oscillator time travels elsewhere.
    ShaderPropertySheet billboard(kMemTerrain);
    FillWindPropertySheet(billboard, kTreeWindBillboardSheet, &wind, &times);
    const int32_t global = billboard.FindProperty(FastPropertyName("_ST_WindGlobal"), ShaderPropertySheet::kVectorType);
    ASSERT_GE(global, 0);
    EXPECT_EQ(billboard.GetVector(global).x, 0.0f);
    EXPECT_LT(billboard.FindProperty(FastPropertyName("_ST_WindBranch"), ShaderPropertySheet::kVectorType), 0);
}

TEST(TreeWindAsset, ALoadedAssetSharesItsWindWithTheManager)
{
    TreeWindManager* manager = GetTreeWindManager();
    ASSERT_NE(manager, nullptr) << "the terrain module makes the manager";
    TerrainScene scene;
    MakeZone(scene, WindZone::kDirectional, Vector3f(0, 0, 0));
    TreeWindAsset* asset =
        static_cast<TreeWindAsset*>(Object::Produce(TypeOf<TreeWindAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(asset, nullptr);
    asset->GetParameters() = Oscillating();
    asset->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    // A tree of the asset asks for its wind: the shared one, marked used, advanced at the update.
    TreeInstanceWindTimes times;
    TreeLocalWind* local = nullptr;
    const TreeWindKey key = {Vector3f(100, 0, 100), Vector3f(1, 1, 1)};
    EXPECT_EQ(manager->GetInstanceWind(times, local, key, asset), &asset->GetSharedWind());
    EXPECT_TRUE(asset->IsUsedThisFrame());
    manager->Update(manager->GetTime() + 1.0f);
    EXPECT_FALSE(asset->IsUsedThisFrame());
    EXPECT_FLOAT_EQ(asset->GetSharedWind().m_TargetStrength, 2.0f);
    // A component on a tree prefab names the asset.
    GameObject& tree = scene.Make("Tree");
    TreeWindComponent* component = static_cast<TreeWindComponent*>(AddComponentOfClass(tree, 1181));
    ASSERT_NE(component, nullptr);
    component->SetWindAsset(asset->GetInstanceID());
    EXPECT_EQ(component->GetWindAsset(), asset);
    // Gone, it no longer answers.
    Object::Destroy(asset);
    EXPECT_EQ(manager->GetInstanceWind(times, local, key, asset), nullptr);
}
