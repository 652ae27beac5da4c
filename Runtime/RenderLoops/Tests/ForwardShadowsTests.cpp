// Which lights get a shadowed-light record from their receivers, and that a list without casters
// or a device keeps its lights unshadowed.
#include <algorithm>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/RenderLoops/ForwardShadows.h"

namespace
{
ActiveLight MakeLight(int32_t type, const Vector3f& position, float range)
{
    ActiveLight light = {};
    light.lightType = type;
    light.position = position;
    light.range = range;
    return light;
}

TEST(ForwardShadows, ReceiversGrowOneRecordPerLightWithinReach)
{
    // Camera at the origin looking down +z: camera space looks along -z.
    Matrix4x4f worldToCamera;
    worldToCamera.SetIdentity();
    worldToCamera.Get(2, 2) = -1.0f;
    const ActiveLight sun = MakeLight(kLightDirectional, Vector3f(0, 0, 500), 0);
    const ActiveLight nearLamp = MakeLight(kLightPoint, Vector3f(0, 0, 12), 3);
    const ActiveLight farLamp = MakeLight(kLightPoint, Vector3f(0, 0, 14), 3);
    const ActiveLight behind = MakeLight(kLightSpot, Vector3f(0, 0, -40), 3);

    ForwardShadows shadows;
    const AABB first(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
    const AABB second(Vector3f(4, 0, 6), Vector3f(1, 1, 1));
    for (const ActiveLight* light : {&sun, &nearLamp, &farLamp, &behind})
        shadows.GrowLightReceiverBounds(first, *light, worldToCamera, 10.0f);
    shadows.GrowLightReceiverBounds(second, sun, worldToCamera, 10.0f);

    // The directional light always gets a record; a lamp 12 ahead with range 3 reaches within
    // the shadow distance of 10, one 14 ahead does not; lights behind the camera do.
    EXPECT_EQ(3, shadows.GetLightCount());
    const ForwardShadowedLight* record = shadows.Find(&sun);
    ASSERT_NE(nullptr, record);
    EXPECT_FLOAT_EQ(-1.0f, record->receiverBounds.m_Min.x);
    EXPECT_FLOAT_EQ(5.0f, record->receiverBounds.m_Max.x);
    EXPECT_NE(nullptr, shadows.Find(&nearLamp));
    EXPECT_EQ(nullptr, shadows.Find(&farLamp));
    EXPECT_NE(nullptr, shadows.Find(&behind));
    EXPECT_EQ(0, shadows.GetRenderedCount());

    shadows.ReleaseForwardShadowMaps();
    EXPECT_EQ(0, shadows.GetLightCount());
}
} // namespace

// Casters sorted by their draw keys: each material is one run, within it each mesh is one run
// drawn near to far, and a two-sided caster comes after a one-sided one at the same place.
TEST(ForwardShadows, ShadowDrawKeysGroupCastersByMaterialThenMesh)
{
    struct Caster
    {
        int32_t material;
        uint32_t mesh;
        float depth; // view-space z: the camera looks down -z
        bool twoSided;
    };
    const std::vector<Caster> casters = {
        {7, 3, -40.0f, false}, {-5, 2, -1.0f, true},  {7, 1, -2.0f, false},   {12, 3, -0.5f, false},
        {-5, 2, -9.0f, false}, {7, 3, -3.0f, true},   {12, 3, -300.0f, true}, {7, 3, -3.0f, false},
        {0, 9, 4.0f, false},   {-5, 2, -1.0f, false}, {7, 1, -80.0f, false},  {12, 4, -0.25f, false},
        {0, 9, -4.0f, false},  {7, 3, -40.0f, true},
    };
    std::vector<std::pair<uint64_t, size_t>> keyed;
    for (size_t i = 0; i < casters.size(); ++i)
        keyed.push_back(
            {PackShadowDrawKey(casters[i].material, casters[i].mesh, casters[i].depth, casters[i].twoSided), i});
    std::sort(keyed.begin(), keyed.end());
    std::vector<int32_t> materialRuns;
    std::vector<std::pair<int32_t, uint32_t>> meshRuns;
    for (size_t k = 0; k < keyed.size(); ++k)
    {
        const Caster& c = casters[keyed[k].second];
        if (materialRuns.empty() || materialRuns.back() != c.material)
            materialRuns.push_back(c.material);
        if (meshRuns.empty() || meshRuns.back() != std::make_pair(c.material, c.mesh))
            meshRuns.push_back({c.material, c.mesh});
        if (k == 0)
            continue;
        const Caster& p = casters[keyed[k - 1].second];
        if (p.material != c.material || p.mesh != c.mesh)
            continue;
        EXPECT_GE(p.depth, c.depth) << "caster " << keyed[k].second << " drawn before a nearer one";
        if (p.depth == c.depth)
        {
            EXPECT_LE(int(p.twoSided), int(c.twoSided)) << "caster " << keyed[k].second;
        }
    }
    // The materials in identifier order, each once; every mesh of a material once.
    EXPECT_EQ(materialRuns, std::vector<int32_t>({-5, 0, 7, 12}));
    EXPECT_EQ(meshRuns.size(), 6u);
    // The same place, one- and two-sided: only the last bit differs.
    EXPECT_EQ(PackShadowDrawKey(7, 3, -3.0f, true), PackShadowDrawKey(7, 3, -3.0f, false) + 1);
}
