// The lights module in a started engine: which new particles carry lights, the nodes that follow
// them from a template light, what a camera's light gathering takes of them, and a playing system
// whose lights reach light culling.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Lights/Tests/LightTestUtilities.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"
#include "Runtime/ParticleModules/LightsModule.h"
#include "Runtime/ParticleModules/ParticleLightNode.h"
#include "Runtime/ParticleModules/Tests/MotionTestParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"

namespace
{
// A camera at the origin looking along +z: 60 degrees, square, near 0.3, far 1000.
LightCullingParameters ForwardView()
{
    LightCullingParameters p;
    Matrix4x4f projection, flip;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    flip.SetScale(Vector3f(1, 1, -1));
    MultiplyMatrices4x4(projection, flip, p.worldToClip[0]);
    p.worldToClip[1] = p.worldToClip[0];
    ExtractProjectionPlanes(p.worldToClip[0], p.cullingPlanes);
    p.cullingPlaneCount = 6;
    p.position = Vector3f(0, 0, 0);
    p.forward = Vector3f(0, 0, 1);
    p.nearDistance = p.nearClip = 0.3f;
    p.farClip = 1000.0f;
    return p;
}

// n particles and a lights module with a template light; every particle lit.
struct LightsFixture
{
    LightsFixture(size_t n, int32_t type) : motion(n)
    {
        templateLight = lights.Add(type, Vector3f(0, 0, 0));
        templateLight->SetRange(4.0f);
        templateLight->SetIntensity(2.0f);
        templateLight->SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
        module.enabled = true;
        module.light = ParticleLightPPtr(templateLight->GetInstanceID());
        module.ratio = 1.0f;
        ParticleSystemParticles& p = motion.particles;
        p.AddLightBits();
        for (size_t i = 0; i < n; ++i)
        {
            p.lightBits.Set(i, true);
            p.size[0][i] = 1.0f;
            p.color[i] = ColorRGBA32(255, 255, 255, 255);
            p.rotation[2][i] = 0.0f;
            motion.SetPosition(i, Vector3f(float(i), 0, 20));
        }
        motion.state.simulationScale = Vector3f(1, 1, 1);
        motion.state.localToWorld.SetIdentity();
    }
    ~LightsFixture()
    {
        LightsModule::Clear(motion.state);
        module.Cleanup();
    }
    // One update: prepare, the post-simulation pass, the clear.
    void Update(bool meshSizing = false)
    {
        module.Prepare(motion.state);
        module.UpdatePostSimulation(motion.settings, motion.state, motion.particles, ParticleRenderGroup(), meshSizing);
        LightsModule::Clear(motion.state);
    }
    ParticleLightNode& Node(size_t k) { return *module.GetActiveLight(k); }

    LightScope lights;
    Light* templateLight;
    MotionTestParticles motion;
    LightsModule module;
};
} // namespace

TEST(LightsModule, StartPicksTheLitParticles)
{
    struct Case
    {
        const char* name;
        bool randomDistribution;
        float ratio;
        std::vector<size_t> emissions;
        std::vector<size_t> expectedLit; // overall indices
        bool stepsGenerator;
    };
    const Case cases[] = {
        {"by chance, ratio 1: all", true, 1.0f, {4}, {0, 1, 2, 3}, true},
        {"by chance, ratio 0: none, no draw", true, 0.0f, {4}, {}, false},
        {"evenly, 0.5: every second", false, 0.5f, {6}, {1, 3, 5}, false},
        {"evenly, 0.25 over two emissions", false, 0.25f, {3, 5}, {3, 7}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionTestParticles motion(0);
        ParticleSystemParticles& p = motion.particles;
        p.AddLightBits();
        LightsModule module;
        module.enabled = true;
        module.ratio = c.ratio;
        module.randomDistribution = c.randomDistribution;
        module.InitSeed(12u);
        const Xorshift128 before = module.random;
        size_t count = 0;
        for (size_t emitted : c.emissions)
        {
            p.Reserve(32);
            p.ResizeArrays(count + emitted);
            module.Start(p, count, emitted);
            count += emitted;
        }
        std::vector<size_t> lit;
        for (size_t i = 0; i < count; ++i)
            if (p.lightBits.Get(i))
                lit.push_back(i);
        EXPECT_EQ(lit, c.expectedLit);
        Xorshift128 after = module.random, copy = before;
        EXPECT_EQ(after.Get() != copy.Get(), c.stepsGenerator);
    }
}

TEST(LightsModule, NodesFollowTheirParticles)
{
    struct Case
    {
        const char* name;
        int32_t type;
        Vector3f velocity;
        Vector3f expectedForward; // the light's z axis
    };
    const Case cases[] = {
        {"spot at rest looks along +x", kLightSpot, Vector3f(0, 0, 0), Vector3f(1, 0, 0)},
        {"spot along its motion", kLightSpot, Vector3f(0, 0, -3), Vector3f(0, 0, -1)},
        {"spot straight up takes the second up vector", kLightSpot, Vector3f(0, 5, 0), Vector3f(0, 1, 0)},
        {"point lights do not turn", kLightPoint, Vector3f(0, 5, 0), Vector3f(0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LightsFixture f(1, c.type);
        f.motion.SetVelocity(0, c.velocity);
        f.Update();
        ASSERT_EQ(f.module.GetActiveLightCount(), 1u);
        const ParticleLightNode& node = f.Node(0);
        ExpectNearVector(node.localToWorld.GetPosition(), Vector3f(0, 0, 20), 1e-5f);
        ExpectNearVector(node.GetForward(), c.expectedForward, 1e-5f);
        Matrix4x4f product;
        MultiplyMatrices4x4(node.localToWorld, node.worldToLocal, product);
        ExpectNearVector(product.MultiplyPoint3(Vector3f(1, 2, 3)), Vector3f(1, 2, 3), 1e-4f);
        EXPECT_EQ(node.m_Type, c.type);
    }
}

TEST(LightsModule, ColourIntensityAndRangeFromTheParticle)
{
    struct Case
    {
        const char* name;
        bool color, intensity, range, sizes3D, meshSizing;
        Vector3f scale;
        ColorRGBAf expectedColor;
        float expectedIntensity, expectedRange;
    };
    const ColorRGBAf tint(1.0f, 0.5f, 0.25f, 1.0f);
    const float particleAlpha = 51.0f / 255.0f;
    const Case cases[] = {
        {"nothing from the particle", false, false, false, false, false, Vector3f(1, 1, 1), tint, 2.0f, 4.0f},
        {"intensity only: the template colour, intensity x alpha", false, true, false, false, false, Vector3f(1, 1, 1),
         tint, 2.0f * particleAlpha, 4.0f},
        {"colour", true, false, false, false, false, Vector3f(1, 1, 1),
         ColorRGBAf(1.0f, 0.0f, 102.0f / 255.0f, particleAlpha), 2.0f, 4.0f},
        {"range by size x", false, false, true, false, false, Vector3f(1, 1, 1), tint, 2.0f, 8.0f},
        {"range by sqrt(x y) with 3D sizes", false, false, true, true, false, Vector3f(1, 1, 1), tint, 2.0f,
         4.0f * std::sqrt(2.0f * 8.0f)},
        {"range by cbrt(x y z) for meshes", false, false, true, true, true, Vector3f(1, 1, 1), tint, 2.0f,
         4.0f * std::cbrt(2.0f * 8.0f * 4.0f)},
        {"a system scaled by 2", false, false, false, false, false, Vector3f(2, 2, 2), tint, 2.0f, 8.0f},
        {"a zero scale axis", false, false, false, false, false, Vector3f(2, 0, 2), tint, 2.0f, 4.0f * 1e-5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LightsFixture f(1, kLightPoint);
        f.module.color = c.color;
        f.module.intensity = c.intensity;
        f.module.range = c.range;
        ParticleSystemParticles& p = f.motion.particles;
        p.color[0] = ColorRGBA32(255, 0, 102, 51);
        p.size[0][0] = 2.0f;
        if (c.sizes3D)
        {
            p.Add3DSize();
            p.size[1][0] = 8.0f;
            p.size[2][0] = 4.0f;
        }
        f.motion.state.simulationScale = c.scale;
        f.Update(c.meshSizing);
        ASSERT_EQ(f.module.GetActiveLightCount(), 1u);
        const ParticleLightNode& node = f.Node(0);
        EXPECT_NEAR(node.m_Color.r, c.expectedColor.r, 1e-6f);
        EXPECT_NEAR(node.m_Color.g, c.expectedColor.g, 1e-6f);
        EXPECT_NEAR(node.m_Color.b, c.expectedColor.b, 1e-6f);
        EXPECT_NEAR(node.m_Color.a, c.expectedColor.a, 1e-6f);
        EXPECT_NEAR(node.m_Intensity, c.expectedIntensity, 1e-5f);
        EXPECT_NEAR(node.m_Range, c.expectedRange, 1e-4f * c.expectedRange);
    }
}

TEST(LightsModule, NodesArePooledAndFollowATemplateChange)
{
    LightsFixture f(3, kLightSpot);
    f.Update();
    ASSERT_EQ(f.module.GetActiveLightCount(), 3u);
    ParticleLightNode* last = &f.Node(2);
    // The next update takes the nodes back from the end of the pool: the last particle's node
    // serves the first particle.
    f.motion.particles.lightBits.Set(1, false);
    f.Update();
    ASSERT_EQ(f.module.GetActiveLightCount(), 2u);
    EXPECT_EQ(&f.Node(0), last);
    EXPECT_EQ(f.module.GetSpareLightCount(), 1u);
    // Another template: the nodes come back with its settings.
    Light* other = f.lights.Add(kLightPoint, Vector3f(0, 0, 0));
    other->SetRange(9.0f);
    other->SetSpotAngle(50.0f);
    f.module.light = ParticleLightPPtr(other->GetInstanceID());
    f.Update();
    ASSERT_EQ(f.module.GetActiveLightCount(), 2u);
    EXPECT_EQ(f.Node(0).m_Type, kLightPoint);
    EXPECT_EQ(f.Node(0).m_Range, 9.0f);
    EXPECT_EQ(f.Node(0).m_SpotAngle, 50.0f);
    EXPECT_EQ(f.module.GetActiveLightCount() + f.module.GetSpareLightCount(), 3u) << "no node made";
    // Without a template no node is active; the pool stays.
    f.module.light = ParticleLightPPtr(0);
    f.Update();
    EXPECT_EQ(f.module.GetActiveLightCount(), 0u);
    EXPECT_EQ(f.module.GetSpareLightCount(), 3u);
}

TEST(LightsModule, SubmitLightsTakesTheLowestParticlesUpToMaxLights)
{
    struct Case
    {
        const char* name;
        int32_t type;
        int32_t maxLights;
        int32_t gatheredType;
        size_t expected;
    };
    const Case cases[] = {
        {"two", kLightPoint, 2, kLightPoint, 2},
        {"0: no limit", kLightPoint, 0, kLightPoint, 5},
        {"another light type", kLightPoint, 2, kLightSpot, 0},
        {"area templates never", kLightArea, 0, kLightArea, 0},
    };
    const LightCullingParameters parameters = ForwardView();
    const CameraDepthRecord depth = GetCameraDepthRecord(parameters);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LightsFixture f(6, c.type);
        // Particle 1 is behind the camera and out of sight.
        f.motion.SetPosition(1, Vector3f(0, 0, -50));
        f.module.maxLights = c.maxLights;
        f.Update();
        ASSERT_EQ(f.module.GetActiveLightCount(), 6u) << "every lit particle has a node";
        ActiveLights active;
        int64_t counter = 0;
        f.module.SubmitLights(depth, parameters, active, counter, c.gatheredType);
        ASSERT_EQ(active.size(), c.expected);
        EXPECT_EQ(counter, int64_t(c.expected));
        const size_t visibleOrder[5] = {0, 2, 3, 4, 5};
        for (size_t k = 0; k < active.size(); ++k)
        {
            EXPECT_EQ(active.lights[k].light, &f.Node(visibleOrder[k]));
            EXPECT_EQ(active.lights[k].light->GetRefCount(), 2) << "the list holds one";
        }
        active.Clear();
        EXPECT_EQ(f.Node(0).GetRefCount(), 1);
    }
}

TEST(LightsModule, ACameraListKeepsANodeThePoolReleased)
{
    const LightCullingParameters parameters = ForwardView();
    ActiveLights active;
    {
        LightsFixture f(1, kLightPoint);
        f.Update();
        int64_t counter = 0;
        f.module.SubmitLights(GetCameraDepthRecord(parameters), parameters, active, counter, kLightPoint);
        ASSERT_EQ(active.size(), 1u);
    }
    // The module and its pool are gone; the list's reference still holds the node.
    EXPECT_EQ(active.lights[0].light->GetRefCount(), 1);
    EXPECT_EQ(active.lights[0].light->m_Range, 4.0f);
    active.Clear();
}

TEST(LightsModule, APlayingSystemsLightsReachLightCulling)
{
    LightScope lights;
    Light* spot = lights.Add(kLightSpot, Vector3f(0, 0, 0));
    spot->SetRange(3.0f);
    spot->SetSpotAngle(40.0f);
    ParticleSystem* system = CreateTestSystem("Lit", 9u);
    system->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 15));
    system->GetEmissionModule().rateOverTime.SetConstantScalar(300.0f);
    system->GetInitialModule().startSpeed.SetConstantScalar(1.0f);
    LightsModule& module = system->GetLightsModule();
    module.enabled = true;
    module.ratio = 1.0f;
    module.maxLights = 0;
    module.light = ParticleLightPPtr(spot->GetInstanceID());
    system->Play(false);
    system->UpdateNow(0, 0.1f);
    ASSERT_EQ(system->GetParticleCount(), 30u);
    EXPECT_EQ(system->GetState().templateLightData, nullptr) << "the template is held only for the update";
    // The particles of the last step's emission get their nodes in the next update.
    system->GetEmissionModule().rateOverTime.SetConstantScalar(0.0f);
    system->UpdateNow(0, 0.01f);
    ASSERT_EQ(module.GetActiveLightCount(), 30u);
    // The renderer's bounds decide whether the camera lists the system.
    SetParticleRendererBounds(*FindParticleSystemRenderer(system->GetGameObject()), Matrix4x4f::identity,
                              Vector3f(0, 0, 15), Vector3f(5, 5, 5));

    LightCullingParameters parameters = ForwardView();
    ActiveLights active;
    dynamic_array<ShadowedLight> shadowed(kMemTempAlloc);
    CullLights(parameters, active, shadowed, false);
    // The culled spot lights are the nodes a plain test over the same nodes keeps, in order.
    std::vector<const SharedLightData*> expected;
    for (size_t k = 0; k < module.GetActiveLightCount(); ++k)
    {
        ParticleLightNode* node = module.GetActiveLight(k);
        node->Precalc();
        const float radius = node->m_Range * node->invCosHalfSpotAngle;
        if (DistanceBehindPlanes(node->GetWorldPosition(), parameters.cullingPlanes, 6) >= radius)
            continue;
        Rectf rects[2];
        int32_t eyes = 0;
        CalculateLightScreenRects(parameters, *node, rects, eyes);
        if (eyes != 0)
            expected.push_back(node);
    }
    std::vector<const SharedLightData*> spots;
    for (size_t k = 0; k < active.size(); ++k)
        if (active.lights[k].lightType == kLightSpot && active.lights[k].light != spot->GetSharedLightData())
            spots.push_back(active.lights[k].light);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(spots, expected);
    EXPECT_EQ(active.visibleSpotCount, int64_t(expected.size()) + 1) << "the template itself is a light too";

    // A renderer out of view lists no lights.
    active.Clear();
    SetParticleRendererBounds(*FindParticleSystemRenderer(system->GetGameObject()), Matrix4x4f::identity,
                              Vector3f(0, 0, -100), Vector3f(5, 5, 5));
    CullLights(parameters, active, shadowed, false);
    EXPECT_EQ(active.visibleSpotCount, 1);
    active.Clear();
    DestroyTestSystem(system);
}

TEST(LightsModule, ALitWallTakesTheParticleLightsAPlainTestSelects)
{
    // 30 spot lights a little before a wall at z = 20, most facing it, every fourth facing away.
    LightsFixture f(30, kLightSpot);
    f.templateLight->SetRange(3.0f);
    f.templateLight->SetSpotAngle(60.0f);
    f.module.maxLights = 0;
    for (size_t i = 0; i < 30; ++i)
    {
        f.motion.SetPosition(i, Vector3f(float(i % 6) * 1.6f - 4.0f, float(i / 6) * 1.6f - 3.2f, 18.5f));
        f.motion.SetVelocity(i, Vector3f(0.1f * float(i % 3), 0, i % 4 == 3 ? -1.0f : 1.0f));
        f.motion.particles.color[i] = ColorRGBA32(uint8_t(80 + 5 * i), 200, 255, 255);
    }
    f.Update();
    const LightCullingParameters parameters = ForwardView();
    ActiveLights active;
    int64_t counter = 0;
    f.module.SubmitLights(GetCameraDepthRecord(parameters), parameters, active, counter, kLightSpot);
    ASSERT_EQ(counter, 30);
    active.visibleSpotCount = counter;

    RenderNodeQueue queue(kMemTempAlloc);
    queue.GetNodeStorage().resize_initialized(1, RenderNode());
    queue.SetNodeCount(1);
    RenderNode& wall = queue.GetNode(0);
    wall = RenderNode();
    wall.rendererData.m_WorldMatrix.SetIdentity();
    const AABB bounds(Vector3f(0, 0, 20), Vector3f(6, 6, 0.01f));
    wall.rendererData.m_WorldAABB = wall.rendererData.m_LocalAABB = bounds;
    wall.rendererData.m_LightmapIndex = wall.rendererData.m_LightmapIndexDynamic = 0xFFFF;
    ForwardLightLists lists;
    ScheduleForwardLightLists(1, queue, active, nullptr, lists);
    lists.Wait();

    // The plain selection: every spot whose cone (and the cone's bounds) meets the wall's box,
    // the brightest by distance first.
    std::vector<RankedLight> expected;
    for (size_t l = 0; l < active.size(); ++l)
    {
        const ActiveLight& record = active.lights[l];
        const SharedLightData& light = *record.light;
        if (!IntersectAABBAABB(bounds, AABB(record.boundsCenter, record.boundsExtents)))
            continue;
        Matrix4x4f projection, flip, flipped, cone;
        projection.SetPerspectiveCotan(light.cotanHalfSpotAngle, std::max(light.m_Range * 0.00001f, 0.0001f),
                                       light.m_Range);
        flip.SetScale(Vector3f(1, 1, -1));
        MultiplyMatrices4x4(projection, flip, flipped);
        MultiplyMatrices4x4(flipped, light.worldToLocal, cone);
        Plane planes[6];
        ExtractProjectionPlanes(cone, planes);
        if (!IntersectAABBFrustum(bounds, planes))
            continue;
        const Vector3f d = bounds.m_Center - record.position;
        const float rank = record.luminance / (1.0f + 25.0f * Dot(d, d) / (record.range * record.range));
        expected.push_back({uint32_t(l), rank});
    }
    std::sort(expected.begin(), expected.end(),
              [](const RankedLight& a, const RankedLight& b) { return a.rank > b.rank; });
    ASSERT_FALSE(expected.empty());
    EXPECT_LT(expected.size(), 30u) << "the lights facing away miss the wall";
    ASSERT_EQ(lists.End(0) - lists.Begin(0), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
    {
        const RankedLight& got = lists.candidates[lists.Begin(0) + k];
        EXPECT_EQ(active.lights[got.activeIndex].light, active.lights[expected[k].activeIndex].light) << k;
        EXPECT_FLOAT_EQ(got.rank, expected[k].rank);
    }
    active.Clear();
}

TEST(LightsModule, NodesGetAnIdentityAndTheirOwnCommandBuffersOnTheMainThread)
{
    int32_t nodeID = 0;
    {
        LightsFixture f(2, kLightPoint);
        RenderingCommandBuffer* glow = RenderingCommandBuffer::Create("Glow");
        GetOrCreateLightEvents(f.templateLight->GetInstanceID()).Add(kLightEventAfterShadowMap, glow);
        glow->Release(kMemRenderer);
        f.Update();
        ASSERT_EQ(f.module.GetActiveLightCount(), 2u);
        EXPECT_FALSE(f.Node(0).HasIdentity()) << "not inside the update, which may run on a job thread";
        f.module.FinishNodes();
        ASSERT_TRUE(f.Node(0).HasIdentity());
        nodeID = f.Node(0).ownerInstanceID;
        EXPECT_NE(nodeID, f.Node(1).ownerInstanceID);
        EXPECT_NE(nodeID, f.templateLight->GetInstanceID());
        const RenderingCommandBufferEvents* events = FindLightEvents(nodeID);
        ASSERT_NE(events, nullptr);
        ASSERT_EQ(events->GetBuffers(kLightEventAfterShadowMap).size(), 1u);
        const RenderingCommandBuffer* copy = events->GetBuffers(kLightEventAfterShadowMap)[0];
        EXPECT_NE(copy, glow) << "a copy of its own";
        EXPECT_STREQ(copy->GetName(), "Glow");
        EXPECT_TRUE(events->GetBuffers(kLightEventBeforeShadowMap).empty());
        // A later update keeps the identity of a reused node.
        f.Update();
        f.module.FinishNodes();
        EXPECT_TRUE(f.Node(0).HasIdentity());
        ForgetLightEvents(f.templateLight->GetInstanceID());
    }
    EXPECT_EQ(FindLightEvents(nodeID), nullptr) << "the copies go with the node";
}
