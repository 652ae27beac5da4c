// The deferred shading loop, its light pass and its reflections: the decisions as tables, then
// whole frames on the OpenGL ES device.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/RenderLoops/DeferredLightPass.h"
#include "Runtime/RenderLoops/DeferredReflections.h"
#include "Runtime/RenderLoops/DeferredShadingRenderLoop.h"
#include "Runtime/RenderLoops/ForwardShadows.h"
#include "Runtime/Textures/RenderTexturePool.h"
#include "Runtime/RenderLoops/Tests/DrawnScene.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Core/Utilities/LogOnce.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
SharedLightData* NewLight()
{
    return new (LabeledNew(sizeof(SharedLightData), kMemTempAlloc, 16, __FILE__, __LINE__))
        SharedLightData(kMemTempAlloc);
}

// ---- Layers and stencil ----------------------------------------------------------------------

TEST(DeferredLightPass, LayerStencilMapGivesTheFirstFourExcludedLayersABit)
{
    int32_t map[kLayerStencilMapSize];
    BuildLayerStencilMap(map, 0);
    EXPECT_EQ(0, map[kLayerStencilMapMask]);
    EXPECT_EQ(0, map[kLayerStencilMapCount]);
    for (int32_t layer = 0; layer < 32; ++layer)
        EXPECT_EQ(-1, map[1 + layer]) << layer;

    const uint32_t mask = (1u << 0) | (1u << 3) | (1u << 5) | (1u << 8) | (1u << 9);
    BuildLayerStencilMap(map, mask);
    EXPECT_EQ(int32_t(mask), map[kLayerStencilMapMask]);
    EXPECT_EQ(5, map[kLayerStencilMapCount]);
    EXPECT_EQ(3, map[1 + 0]);
    EXPECT_EQ(2, map[1 + 3]);
    EXPECT_EQ(1, map[1 + 5]);
    EXPECT_EQ(0, map[1 + 8]);
    EXPECT_EQ(-1, map[1 + 9]) << "a fifth excluded layer gets no stencil bit";
    EXPECT_EQ(-1, map[1 + 1]);

    // A light excluding layers 3 and 9: only layer 3 has a bit to test.
    EXPECT_EQ(1u << 2, ComputeExcludedLayerBits(~((1u << 3) | (1u << 9)), map));
    EXPECT_EQ(0u, ComputeExcludedLayerBits(0xFFFFFFFFu, map)) << "a full mask excludes nothing";
}

TEST(DeferredShadingRenderLoop, LayerMaskIsWhatSomeLightExcludes)
{
    ActiveLights lights;
    EXPECT_EQ(0u, ComputeDeferredLayerMask(lights)) << "no lights: no layer";
    lights.Add().cullingMask = 0xFFFFFFFFu;
    lights.Add().cullingMask = ~(1u << 4);
    lights.Add().cullingMask = 0; // lights nothing: not counted
    EXPECT_EQ(1u << 4, ComputeDeferredLayerMask(lights));
    for (ActiveLight& light : lights.lights)
        light.light = nullptr;
}

TEST(DeferredShadingRenderLoop, GBufferStencilReference)
{
    struct Case
    {
        bool baked, within;
        int32_t layerBit;
        uint32_t want;
    };
    const Case cases[] = {
        {true, true, -1, 0x80},  {false, true, -1, 0xC0}, {true, false, -1, 0xA0},
        {false, false, 2, 0xE4}, {true, true, 0, 0x81},   {true, true, 7, 0x80},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, GBufferStencilReference(c.baked, c.within, c.layerBit))
            << c.baked << c.within << " bit " << c.layerBit;
}

// ---- Lights -----------------------------------------------------------------------------------

TEST(DeferredLightPass, RenderModeAndPasses)
{
    SharedLightData* light = NewLight();
    struct Case
    {
        int32_t type, bakedIndex, lightmapping, mode;
    };
    const Case cases[] = {{kLightArea, -1, 1, 2},
                          {kLightPoint, -1, 1, 0},
                          {kLightPoint, 3, 1, 1},
                          {kLightSpot, 3, 2, 2},
                          {kLightDirectional, 0, 0, 2}};
    for (const Case& c : cases)
    {
        light->m_Type = c.type;
        light->m_BakedIndex = c.bakedIndex;
        light->m_Lightmapping = c.lightmapping;
        EXPECT_EQ(c.mode, GetDeferredLightRenderMode(*light)) << c.type << " " << c.bakedIndex;
    }
    light->Release(kMemTempAlloc);

    const DeferredLightPasses realtime = GetDeferredLightPasses(0);
    EXPECT_EQ(1, realtime.count);
    EXPECT_EQ(0x80u, realtime.references[0]);
    const DeferredLightPasses bakedOnly = GetDeferredLightPasses(1);
    EXPECT_EQ(1, bakedOnly.count);
    EXPECT_EQ(0xC0u, bakedOnly.references[0]);
    EXPECT_EQ(0xC0u, bakedOnly.readBase);
    // Mode 2 draws twice with the same stencil test; the references select the two object kinds.
    const DeferredLightPasses mixed = GetDeferredLightPasses(2);
    ASSERT_EQ(2, mixed.count);
    EXPECT_EQ(0xC0u, mixed.references[0]);
    EXPECT_EQ(0x80u, mixed.references[1]);
    const GfxStencilState first = MakeLightPassStencil(0, mixed.readBase, false);
    const GfxStencilState second = MakeLightPassStencil(0, mixed.readBase, false);
    EXPECT_EQ(0, std::memcmp(&first, &second, sizeof(first)));
    EXPECT_EQ(0x80, first.readMask);
}

TEST(DeferredLightPass, VolumeShapeAndDepthTest)
{
    struct Shape
    {
        int32_t type;
        float height;
        bool asQuad;
        LightVolumeShape want;
    };
    const Shape shapes[] = {
        {kLightPoint, 0.25f, false, kLightVolumeIcosahedron}, {kLightPoint, 0.2501f, false, kLightVolumeIcosphere},
        {kLightPoint, 0.9f, true, kLightVolumeQuad},          {kLightSpot, 0.1f, false, kLightVolumePyramid},
        {kLightDirectional, 1.0f, false, kLightVolumeQuad},   {kLightArea, 0.5f, false, kLightVolumeQuad},
    };
    for (const Shape& s : shapes)
        EXPECT_EQ(s.want, ChooseLightVolumeShape(s.type, s.height, s.asQuad)) << s.type << " " << s.height;
    EXPECT_TRUE(DrawLightAsQuad(kLightDirectional, false, false));
    EXPECT_TRUE(DrawLightAsQuad(kLightPoint, true, true));
    EXPECT_FALSE(DrawLightAsQuad(kLightPoint, true, false));

    struct Raster
    {
        int32_t type;
        bool nearPlane, farPlane;
        int32_t cull;
        uint8_t depth;
        bool marks;
    };
    const Raster rasters[] = {
        // Only the near plane: back faces, greater test, never marked.
        {kLightPoint, true, false, 1, kGfxCompareGreater, false},
        {kLightSpot, true, false, 1, kGfxCompareGreater, false},
        {kLightPoint, false, false, 2, kGfxCompareLessEqual, true},
        {kLightPoint, false, true, 2, kGfxCompareLessEqual, false},
        {kLightPoint, true, true, 2, kGfxCompareLessEqual, false},
        {kLightDirectional, true, false, 2, kGfxCompareLessEqual, false},
    };
    for (const Raster& r : rasters)
    {
        const LightVolumeRaster got = GetLightVolumeRaster(r.type, r.nearPlane, r.farPlane);
        EXPECT_EQ(r.cull, got.cullMode) << r.type << r.nearPlane << r.farPlane;
        EXPECT_EQ(r.depth, got.depthFunc) << r.type << r.nearPlane << r.farPlane;
        EXPECT_EQ(r.marks, LightNeedsVolumeMarking(r.type, 0, r.nearPlane, r.farPlane));
    }
    EXPECT_FALSE(LightNeedsVolumeMarking(kLightPoint, 2, false, false)) << "only render mode 0 marks";
}

TEST(DeferredLightPass, MarkingStencil)
{
    const GfxStencilState all = MakeVolumeMarkingStencil(0);
    EXPECT_EQ(kGfxCompareAlways, all.stencilFuncFront) << "g = 0 marks with always";
    EXPECT_EQ(kGfxCompareAlways, all.stencilFuncBack);
    EXPECT_EQ(kGfxStencilInvert, all.stencilZFailOpFront);
    EXPECT_EQ(kGfxStencilKeep, all.stencilPassOpFront);
    EXPECT_EQ(0x10, all.writeMask);
    EXPECT_EQ(kGfxCompareNotEqual, MakeVolumeMarkingStencil(0x5).stencilFuncFront);

    const GfxStencilState marked = MakeLightPassStencil(0x2, 0x80, true);
    EXPECT_EQ(0x92, marked.readMask);
    EXPECT_EQ(0x10, marked.writeMask);
    EXPECT_EQ(kGfxStencilZero, marked.stencilPassOpBack);
    EXPECT_EQ(kGfxStencilZero, marked.stencilFailOpFront);
    EXPECT_EQ(0x90u, LightPassStencilReference(0x80, true));
    const GfxStencilState plain = MakeLightPassStencil(0x2, 0x80, false);
    EXPECT_EQ(0x82, plain.readMask);
    EXPECT_EQ(0xFF, plain.writeMask);
    EXPECT_EQ(kGfxStencilKeep, plain.stencilPassOpFront);

    // Marking beyond the back faces: the same test and masks, inverting where the depth test
    // passes; the lighting draw then asks for the mark clear.
    for (const uint32_t layers : {0u, 0x5u})
    {
        const GfxStencilState between = MakeVolumeMarkingStencil(layers);
        const GfxStencilState beyond = MakeBeyondVolumeStencil(layers);
        EXPECT_EQ(between.stencilEnable, beyond.stencilEnable);
        EXPECT_EQ(between.readMask, beyond.readMask);
        EXPECT_EQ(between.writeMask, beyond.writeMask);
        EXPECT_EQ(between.stencilFuncFront, beyond.stencilFuncFront);
        EXPECT_EQ(between.stencilFuncBack, beyond.stencilFuncBack);
        EXPECT_EQ(kGfxStencilInvert, beyond.stencilPassOpBack);
        EXPECT_EQ(kGfxStencilKeep, beyond.stencilZFailOpBack);
        EXPECT_EQ(kGfxStencilKeep, beyond.stencilFailOpBack);
    }
    EXPECT_EQ(0x80u, BeyondVolumeLightReference(0x80, 0));
    EXPECT_EQ(0xC0u, BeyondVolumeLightReference(0xC0, 0));
    EXPECT_EQ(0xA0u, BeyondVolumeLightReference(0x80, 0x30)) << "the device's bits, never the mark";
}

TEST(DeferredLightPass, VolumeMatricesCoverTheLight)
{
    SharedLightData* light = NewLight();
    light->m_Type = kLightPoint;
    light->m_Range = 4.0f;
    light->localToWorld.SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f::InvertAffine(light->localToWorld, light->worldToLocal);
    const Matrix4x4f sphere = GetLightVolumeMatrix(*light, kLightVolumeIcosphere);
    const Vector3f top = sphere.MultiplyPoint3(Vector3f(0, 1, 0));
    EXPECT_NEAR(1.0f, top.x, 1e-5f);
    EXPECT_NEAR(6.0f, top.y, 1e-5f);
    EXPECT_NEAR(3.0f, top.z, 1e-5f);

    // A spot light along +z with a 90 degree cone: its pyramid's base corner sits at the range, and
    // its light matrix puts the axis at (0.5, 0.5) and the cone's edge at 1.
    light->m_Type = kLightSpot;
    light->cotanHalfSpotAngle = 1.0f;
    light->localToWorld.SetIdentity();
    light->worldToLocal.SetIdentity();
    const Vector3f corner = GetLightVolumeMatrix(*light, kLightVolumePyramid).MultiplyPoint3(Vector3f(1, 1, 1));
    EXPECT_NEAR(4.0f, corner.x, 1e-5f);
    EXPECT_NEAR(4.0f, corner.z, 1e-5f);
    const Matrix4x4f toLight = CalculateDeferredWorldToLight(*light);
    auto uv = [&](const Vector3f& p) {
        float h[4];
        for (int r = 0; r < 4; ++r)
            h[r] = toLight.Get(r, 0) * p.x + toLight.Get(r, 1) * p.y + toLight.Get(r, 2) * p.z + toLight.Get(r, 3);
        return Vector3f(h[0] / h[3], h[1] / h[3], h[3]);
    };
    const Vector3f axis = uv(Vector3f(0, 0, 2));
    EXPECT_NEAR(0.5f, axis.x, 1e-5f);
    EXPECT_NEAR(0.5f, axis.y, 1e-5f);
    EXPECT_LT(axis.z, 0.0f) << "points in front have a negative w";
    EXPECT_NEAR(1.0f, std::fabs(uv(Vector3f(2, 0, 2)).x - 0.5f) * 2.0f, 1e-5f);
    light->Release(kMemTempAlloc);
}

// ---- Order and triage -------------------------------------------------------------------------

// Objects with a sub-shader of their own draw deferred; without one and without a shader they
// have no deferred pass.
RenderObjectData TriageObject(uint32_t node, float depth, bool deferred)
{
    RenderObjectData o = {};
    o.nodeIndex = node;
    o.queue = 2000;
    o.subShader = deferred ? 0 : -1;
    o.viewDepth = depth;
    o.distanceKey = -depth * depth;
    return o;
}

RenderNode TriageNode(float z, uint32_t flags, uint16_t lightmap)
{
    RenderNode node = {};
    node.rendererData.m_WorldAABB = AABB(Vector3f(0, 0, z), Vector3f(1, 1, 1));
    node.rendererData.m_Flags = flags;
    node.rendererData.m_LightmapIndex = lightmap;
    node.rendererData.m_LightmapIndexDynamic = 0xFFFF;
    return node;
}

TEST(DeferredTriage, ShadersWithoutADeferredPassAndBakedObjectsGoForward)
{
    const uint32_t receives = BaseRenderer::kReceiveShadowsBit;
    RenderNodeQueue queue(kMemTempAlloc);
    queue.GetNodeStorage().push_back(TriageNode(5, receives, 0xFFFF));   // deferred, near: receives
    queue.GetNodeStorage().push_back(TriageNode(500, receives, 0xFFFF)); // forward only, far away
    queue.GetNodeStorage().push_back(TriageNode(8, receives, 3));        // lightmapped
    queue.SetNodeCount(3);
    const RenderObjectData objects[3] = {TriageObject(0, 5, true), TriageObject(1, 500, false),
                                         TriageObject(2, 8, true)};
    const int32_t order[3] = {0, 1, 2};
    DeferredTriageInput input;
    input.queue = &queue;
    input.objects = objects;
    input.order = order;
    input.count = 3;
    input.worldToCamera.SetIdentity();
    input.shadowDistance = 20.0f;

    for (const bool mainLightBaked : {false, true})
    {
        dynamic_array<RenderObjectData> leftovers(kMemTempAlloc);
        DeferredTriageOutput output;
        output.leftovers = &leftovers;
        input.mainLightBaked = mainLightBaked;
        TriageDeferredObjects(input, output);
        ASSERT_EQ(3u, output.bytes.size());
        EXPECT_EQ(kTriageWithinShadowDistance, output.bytes[0]);
        EXPECT_EQ(0, output.bytes[1]) << "far beyond the shadow distance";
        EXPECT_EQ(mainLightBaked ? kTriageWithinShadowDistance | kTriageForward : kTriageWithinShadowDistance,
                  output.bytes[2]);
        ASSERT_EQ(mainLightBaked ? 2u : 1u, leftovers.size());
        EXPECT_EQ(1u, leftovers[0].nodeIndex) << "no deferred pass: forward, however far";
        EXPECT_EQ(mainLightBaked, output.forwardReceivers);
        ASSERT_TRUE(output.HasReceivers());
        EXPECT_FLOAT_EQ(4.0f, output.receiverBounds[2]);
        EXPECT_FLOAT_EQ(9.0f, output.receiverBounds[5]);
    }
    queue.SetNodeCount(0);
}

TEST(DeferredShadingRenderLoop, GBufferOrder)
{
    RenderNode plain = TriageNode(1, 0, 0xFFFF), batched = TriageNode(1, 0, 0xFFFF);
    batched.rendererData.m_StaticBatchSubMeshCount = 2;
    RenderObjectData near = TriageObject(0, 2, true), far = TriageObject(0, 9, true);
    EXPECT_TRUE(CompareDeferredShading(near, far, plain, plain, false)) << "nearer first";
    EXPECT_FALSE(CompareDeferredShading(far, near, plain, plain, false));
    EXPECT_TRUE(CompareDeferredShading(far, near, batched, plain, false)) << "static batches first";
    far.queue = 1000;
    EXPECT_TRUE(CompareDeferredShading(far, near, plain, plain, false)) << "queue before distance";
    near.materialID = 5;
    far.queue = 2000;
    far.materialID = 7;
    EXPECT_TRUE(CompareDeferredShading(near, far, plain, plain, false));
    EXPECT_EQ(0, CompareDeferredCommonKeys(near, near, plain, plain, true));
}

TEST(DeferredShadingRenderLoop, ShadowDistanceCountsTheBoundsAlongTheViewAxis)
{
    Matrix4x4f view;
    view.SetIdentity();
    EXPECT_TRUE(WithinShadowDistance(10, view, Vector3f(1, 1, 1), 10));
    EXPECT_TRUE(WithinShadowDistance(11, view, Vector3f(1, 1, 1), 10)) << "its back reaches in";
    EXPECT_FALSE(WithinShadowDistance(11.5f, view, Vector3f(1, 1, 1), 10));
}

// ---- Reflections ------------------------------------------------------------------------------

TEST(DeferredReflections, ProbeValuesAndVolumes)
{
    DeferredReflectionProbe probe;
    probe.center = Vector3f(0, 0, 10);
    probe.halfSize = Vector3f(1, 2, 3);
    probe.position = Vector3f(0, 1, 10);
    probe.boxProjection = true;
    const DeferredReflectionValues values = GetDeferredReflectionValues(probe);
    EXPECT_FLOAT_EQ(-2.0f, values.boxMin.y);
    EXPECT_FLOAT_EQ(13.0f, values.boxMax.z);
    EXPECT_FLOAT_EQ(1.0f, values.probePosition.w);
    EXPECT_FLOAT_EQ(0.001f, values.blendDistance.w) << "blend distance 0 writes 0.001";
    probe.blendDistance = 0.5f;
    EXPECT_FLOAT_EQ(0.5f, GetDeferredReflectionValues(probe).blendDistance.w);
    const Vector3f corner = GetReflectionProbeVolumeMatrix(probe).MultiplyPoint3(Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_FLOAT_EQ(1.5f, corner.x);
    EXPECT_FLOAT_EQ(13.5f, corner.z);
    const DeferredReflectionValues defaults = GetDefaultReflectionValues();
    EXPECT_TRUE(std::isinf(defaults.boxMin.x) && defaults.boxMin.x < 0);
    EXPECT_FLOAT_EQ(1.0f, defaults.blendDistance.w);

    struct Case
    {
        float centerDepth;
        bool nearPlane, farPlane, quad, marked;
    };
    probe.blendDistance = 0.0f;
    probe.halfSize = Vector3f(1, 1, 1); // radius sqrt(3)
    const Case cases[] = {
        {10, false, false, false, true},
        {1, true, false, false, false},
        {99, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        const ReflectionVolumeMode mode = GetReflectionVolumeMode(probe, 0.3f, 100.0f, c.centerDepth);
        EXPECT_EQ(c.nearPlane, mode.crossesNear) << c.centerDepth;
        EXPECT_EQ(c.farPlane, mode.crossesFar) << c.centerDepth;
        EXPECT_EQ(c.quad, mode.asQuad) << c.centerDepth;
        EXPECT_EQ(c.marked, mode.marked) << c.centerDepth;
    }
    probe.halfSize = Vector3f(100, 100, 100);
    EXPECT_TRUE(GetReflectionVolumeMode(probe, 0.3f, 100.0f, 10).asQuad) << "past both planes: full screen";
}

TEST(DeferredReflections, OrderAndFormat)
{
    DeferredReflectionProbe small, large, important;
    small.halfSize = Vector3f(1, 1, 1);
    large.halfSize = Vector3f(5, 5, 5);
    important.halfSize = Vector3f(1, 1, 1);
    important.importance = 2;
    EXPECT_TRUE(ReflectionProbeDrawsBefore(large, small)) << "larger first";
    EXPECT_TRUE(ReflectionProbeDrawsBefore(small, important)) << "importance ascending";
    EXPECT_FALSE(ReflectionProbeDrawsBefore(important, large));

    bool formats[kRTFormatCount] = {};
    EXPECT_EQ(kRTFormatARGB32, ChooseReflectionsFormat(true, formats));
    formats[8] = true;
    EXPECT_EQ(8, ChooseReflectionsFormat(true, formats));
    formats[kRTFormatARGBHalf] = true;
    EXPECT_EQ(kRTFormatARGBHalf, ChooseReflectionsFormat(true, formats));
    EXPECT_EQ(8, ChooseReflectionsFormat(false, formats));
}
// ---- Whole frames ---------------------------------------------------------------------------

using namespace DrawnSceneSupport;

std::string DeferredScene(bool hdr, const char* target = "")
{
    return LitCubesScene(3, hdr, true, target);
}

class DeferredDrawn : public DrawnScene
{
protected:
    bool Load(const std::string& scene) { return LoadOnPath(scene, 3); }
    void TearDown() override
    {
        ReleaseDeferredShadingMaterials();
        DrawnScene::TearDown();
    }
};

TEST_F(DeferredDrawn, LightsAreAddedOnTheScreenAndUnlitObjectsDrawForward)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    if (!Load(DeferredScene(false)))
        GTEST_SKIP() << "the device keeps no deferred path";
    // The built-in shaders the passes look up by name are found, as in the player.
    ScriptMapper* mapper = GetScriptMapper();
    ASSERT_NE(nullptr, mapper);
    for (const char* name : {"Hidden/Internal-StencilWrite", "Hidden/Internal-CombineDepthNormals"})
        EXPECT_NE(nullptr, mapper->FindShader(name)) << name;
    ClearLogOnceSet();
    LogRecorder log;
    const std::vector<uint8_t> lit = Frame();
    const DeferredShadingStats& stats = GetLastDeferredShadingStats();
    ASSERT_TRUE(stats.ran);
    EXPECT_EQ(0u, log.Count("is missing"));
    EXPECT_EQ(1u, stats.gbufferObjects);
    EXPECT_EQ(4, stats.gbufferTargets);
    EXPECT_TRUE(stats.combined);
    EXPECT_EQ(0x3F0u, stats.events & 0x3F0u) << "events 4-9";
    EXPECT_EQ(2, stats.lights.lights);
    EXPECT_EQ(1, stats.lights.quads) << "the sun";
    EXPECT_EQ(0u, stats.layerMask);
    for (int32_t layer = 0; layer < 32; ++layer)
        EXPECT_EQ(-1, stats.layerStencilMap[1 + layer]);

    ExpectLitCubes(lit);
    EXPECT_FALSE(stats.stencilCleared);

    // Clearing the stencil after the lights changes nothing the objects show.
    Named("Eye")->QueryComponent<Camera>()->SetClearStencilAfterLightingPass(true);
    const std::vector<uint8_t> cleared = Frame();
    EXPECT_TRUE(GetLastDeferredShadingStats().stencilCleared);
    EXPECT_EQ(lit, cleared);
}

// The scene with a screen behind the cube that shows the camera's depth-normals texture.
std::string ShowingDepthNormals(std::string scene)
{
    const std::string screen = R"(,
  {"name": "Screen", "position": [0, 0, -2.5], "scale": [4, 4, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/ShowDepthNormals"]}]}
]})";
    scene.replace(scene.rfind("\n]}"), std::string::npos, screen);
    return scene;
}

// A camera on part of the screen: the G-buffer covers its rectangle from its own corner, and the
// combine and the depth copy put it back under the camera's pixels.
TEST_F(DeferredDrawn, APartialViewportDrawsItsObjectsIntoItsRectangle)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    ExpectLitCubesInPartialViewports(3, [] {
        const DeferredShadingStats& stats = GetLastDeferredShadingStats();
        return stats.ran && stats.combined && stats.depthCopied && stats.gbufferObjects == 1;
    });
}

TEST_F(DeferredDrawn, APartialViewportReadsItsDepthTextureUnderEachFragment)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    ExpectCameraTexturesUnderPartialViewports(3, false);
}

TEST_F(DeferredDrawn, APartialViewportReadsItsDepthNormalsTextureUnderEachFragment)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    ExpectCameraTexturesUnderPartialViewports(3, true);
}

// The light buffer starts at the viewport's corner, as the sun's screen-space mask does: the
// lights read the mask under their own pixels, not the camera target's.
TEST_F(DeferredDrawn, APartialViewportReadsItsSunsScreenSpaceShadowsUnderEachFragment)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    ExpectCascadedShadowsUnderPartialViewports(3, [] { return GetLastDeferredShadingStats().ran; });
}

// A deferred camera asking for depth and normals combines them from the G-buffer: the cube's face
// towards the camera reads as a normal facing the camera, near; where nothing was drawn, the far
// plane facing the camera.
TEST_F(DeferredDrawn, DepthNormalsComeFromTheGBuffer)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    std::string scene = ShowingDepthNormals(DeferredScene(false));
    if (!Load(scene))
        GTEST_SKIP() << "the device keeps no deferred path";
    Named("Eye")->QueryComponent<Camera>()->SetDepthTextureMode(Camera::kDepthNormalsTexture);
    const std::vector<uint8_t> pixels = Frame();
    ASSERT_TRUE(GetLastDeferredShadingStats().ran);
    const uint8_t* face = At(pixels, kWidth / 2, kHeight / 2);
    EXPECT_NEAR(128, face[0], 6) << "the normal faces the camera";
    EXPECT_NEAR(128, face[1], 6);
    EXPECT_LT(face[2], 200) << "near: the coarse depth is small";
    const uint8_t* corner = At(pixels, kWidth - 2, kHeight - 2);
    EXPECT_NEAR(128, corner[0], 2) << "nothing drawn: the background value";
    EXPECT_NEAR(128, corner[1], 2);
    EXPECT_GT(corner[2], 250);
}

// The depth a deferred camera draws itself (no depth texture before the loop) takes the objects
// drawn forward (DrawnScene::ExpectForwardObjectsInTheLoopsDepth).
TEST_F(DeferredDrawn, ForwardObjectsJoinTheDepthTheLoopDrawsItself)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    ExpectForwardObjectsInTheLoopsDepth(3, [] {
        EXPECT_TRUE(GetLastDeferredShadingStats().ran);
        return GetLastDeferredShadingStats().fallbackDepthDraws;
    });
}

// The light pass draws the sun's map from the job its entry holds, right before the sun, and the
// objects a deferred camera draws forward afterwards receive the shadow from that map: one map a
// frame, not one per pass, and none kept after the render.
TEST_F(DeferredDrawn, ForwardLeftoversReuseTheMapTheLightPassDrew)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    std::string scene = LitCubesScene(3, false, true);
    const std::string plane = "@asset:materials/Plane";
    scene.replace(scene.find(plane), plane.size(), "@asset:materials/ForwardLit");
    extraSources = {{"shaders/ForwardLit.velmar", kForwardLitShader},
                    {"materials/ForwardLit.json", DrawnSceneSupport::Material("ForwardLit", 1, 1, 1, 1)}};
    if (!Load(scene))
        GTEST_SKIP() << "the device keeps no deferred path";
    GetQualitySettingsPtr()->SetShadowDistance(10.0f);
    Named("Sun")->QueryComponent<Light>()->SetShadowType(1);
    Named("Flat")->QueryComponent<MeshRenderer>()->SetReceiveShadows(true);
    Frame();
    const int32_t taken = GetRenderTextureTempManager().GetTakenCount();
    for (int frame = 0; frame < 2; ++frame)
    {
        const int64_t drawn = ForwardShadows::GetDrawnMapCount();
        Frame();
        ASSERT_TRUE(GetLastDeferredShadingStats().ran);
        EXPECT_EQ(1, GetLastDeferredShadingStats().lights.shadowed) << "the light pass used the map";
        EXPECT_EQ(1, GetLastDeferredShadingStats().lights.shadowMapsDrawn) << "drawn in the pass, before its light";
        EXPECT_EQ(1, ForwardShadows::GetDrawnMapCount() - drawn) << "frame " << frame;
        EXPECT_EQ(taken, GetRenderTextureTempManager().GetTakenCount()) << "the map is back in the pool";
    }
}

// The objects drawn forward join the depth-normals the loop combined from its G-buffer, tested
// against the loop's depth: the forward-lit cube reads as a normal facing the camera, also when it
// is in that depth already (the camera's own depth texture, drawn with its shadow-caster pass).
TEST_F(DeferredDrawn, ForwardObjectsJoinTheDepthNormals)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    std::string scene = ShowingDepthNormals(DeferredScene(false));
    const std::string plane = "@asset:materials/Plane";
    scene.replace(scene.find(plane), plane.size(), "@asset:materials/ForwardLit");
    extraSources = {{"shaders/ForwardLit.velmar", kForwardLitShader},
                    {"materials/ForwardLit.json", DrawnSceneSupport::Material("ForwardLit", 1, 1, 1, 1)}};
    if (!Load(scene))
        GTEST_SKIP() << "the device keeps no deferred path";
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    const Vector3f flatPoint = camera->WorldToScreenPoint(Vector3f(-1.3f, 0, 0));
    for (uint32_t mode :
         {uint32_t(Camera::kDepthNormalsTexture), uint32_t(Camera::kDepthNormalsTexture | Camera::kDepthTexture)})
    {
        camera->SetDepthTextureMode(mode);
        const std::vector<uint8_t> pixels = Frame();
        ASSERT_TRUE(GetLastDeferredShadingStats().ran);
        EXPECT_EQ(1u, GetLastForwardDepthNormalsDraws()) << "mode " << mode;
        const uint8_t* flat = At(pixels, int(flatPoint.x), int(flatPoint.y));
        EXPECT_NEAR(128, flat[0], 6) << "mode " << mode << ": the normal faces the camera";
        EXPECT_NEAR(128, flat[1], 6) << "mode " << mode;
        EXPECT_LT(flat[2], 200) << "mode " << mode << ": near, not the background";
        const uint8_t* face = At(pixels, kWidth / 2, kHeight / 2);
        EXPECT_NEAR(128, face[0], 6) << "mode " << mode << ": the deferred cube keeps its normal";
        const uint8_t* corner = At(pixels, kWidth - 2, kHeight - 2);
        EXPECT_GT(corner[2], 250) << "mode " << mode << ": nothing drawn";
    }
}

TEST_F(DeferredDrawn, WithoutTheDeferredShaderTheOpaqueObjectsAreNotDrawn)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    if (!Load(DeferredScene(false)))
        GTEST_SKIP() << "the device keeps no deferred path";
    GetGraphicsSettings().GetBuiltinShaderSettings(kBuiltinShaderDeferredShading).m_Shader = ShaderPPtr();
    ReleaseDeferredShadingMaterials();
    ClearLogOnceSet();
    LogRecorder log;
    Frame();
    const std::vector<uint8_t> second = Frame();
    EXPECT_FALSE(GetLastDeferredShadingStats().ran);
    EXPECT_EQ(1u, log.Count(kLogTypeError, "no deferred shading shader")) << "one line, not one per frame";
    const uint8_t* center = At(second, kWidth / 2, kHeight / 2);
    EXPECT_LT(center[0] + center[1] + center[2], 6) << "nothing drawn and nothing handed back";
    const uint8_t* flat = At(second, 4, kHeight / 2);
    EXPECT_LT(flat[0] + flat[1] + flat[2], 6);
}

// The light pass's fast ways (volumes marked beyond their back faces only; lights that cannot be
// shadowed on the variant without the shadow lookup) draw the same pixels as the plain ways.
TEST_F(DeferredDrawn, FastLightPassDrawsThePlainLightPassPixels)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    if (!Load(ManyLightsScene(3)))
        GTEST_SKIP() << "the device keeps no deferred path";
    const std::vector<uint8_t> drawn = Frame();
    const DeferredLightPassStats lights = GetLastDeferredShadingStats().lights;
    EXPECT_EQ(9, lights.lights);
    EXPECT_GE(lights.marked, 5);
    EXPECT_EQ(0, lights.skipped);
    ExpectPlainLightPassPixels(drawn, [] { return GetLastDeferredShadingStats().lights.marked; });
}

TEST_F(DeferredDrawn, AnHDRTargetTextureIsTheLightBuffer)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    const fs::path art = folder / "Content" / "art";
    WriteText(art / "View.rendertexture.json",
              R"({"m_Width": 64, "m_Height": 64, "m_ColorFormat": 2, "m_DepthFormat": 2})");
    if (!Load(DeferredScene(true, R"(, "m_TargetTexture": "@asset:art/View")")))
        GTEST_SKIP() << "the device keeps no deferred path";
    Frame();
    const DeferredShadingStats& stats = GetLastDeferredShadingStats();
    ASSERT_TRUE(stats.ran);
    EXPECT_TRUE(stats.hdr);
    EXPECT_TRUE(stats.lightsIntoTarget);
    EXPECT_FALSE(stats.ownDepth);
    EXPECT_EQ(3, stats.gbufferTargets) << "the target takes the light buffer's place";
    EXPECT_FALSE(stats.combined);
    EXPECT_EQ(0x300u, stats.events & 0x300u) << "events 8 and 9 without a combine";
    EXPECT_EQ(uint32_t(kGfxClearAll), stats.clearFlags);

    // Clearing nothing keeps the target's depth and stencil: only the G-buffer colours clear.
    Named("Eye")->QueryComponent<Camera>()->SetClearFlags(Camera::kClearNothing);
    Frame();
    EXPECT_EQ(uint32_t(kGfxClearColor), GetLastDeferredShadingStats().clearFlags);
}

// On part of an HDR target the G-buffer cannot take the target as its light buffer (the target's
// pixels do not start at the buffers' corner): the loop brings its own light buffer, depth and
// stencil, combines and copies its depth into the camera's rectangle. The light buffer is an HDR
// one: a sun of 12 on the face reads 12 in the target as it does with the target as the light
// buffer (an 8-bit exp2(-light) buffer runs out at 8 and gives about 20).
TEST_F(DeferredDrawn, APartialViewportOfAnHDRTargetCombinesAnHDRLightBufferOfItsOwn)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    const fs::path art = folder / "Content" / "art";
    WriteText(art / "View.rendertexture.json",
              R"({"m_Width": 64, "m_Height": 64, "m_ColorFormat": 2, "m_DepthFormat": 2})");
    if (!Load(DeferredScene(true, R"(, "m_TargetTexture": "@asset:art/View")")))
        GTEST_SKIP() << "the device keeps no deferred path";
    Light* sun = Named("Sun")->QueryComponent<Light>();
    sun->SetIntensity(8.0f);
    sun->SetColor(ColorRGBAf(1.5f, 1.5f, 1.5f, 1));
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    RenderTexture* view = dynamic_cast<RenderTexture*>(Object::IDToPointer(camera->GetTargetTexture()));
    ASSERT_NE(nullptr, view);
    // The target's red at the left half of the lit face (the lamp lights the right half).
    const auto faceRed = [&] {
        const Vector3f face = camera->WorldToScreenPoint(Vector3f(-0.25f, 0, -0.5f));
        RenderTexture::SetActive(view, 0, -1, 0, 0);
        std::vector<float> pixels(size_t(kWidth * kHeight * 4));
        ImageReference image(kWidth, kHeight, kWidth * 16, kTexFormatRGBAFloat, pixels.data());
        EXPECT_TRUE(device->ReadbackImage(image, 0, 0, kWidth, kHeight, 0, 0));
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        return pixels[size_t((int(face.y) * kWidth + int(face.x)) * 4)];
    };
    Frame();
    ASSERT_TRUE(GetLastDeferredShadingStats().lightsIntoTarget);
    const float whole = faceRed();
    EXPECT_GT(whole, 11.0f) << "the sun and the ambient light, unclipped";

    camera->SetNormalizedViewportRect(Rectf(0, 0.5f, 1, 0.5f));
    Frame();
    const DeferredShadingStats& stats = GetLastDeferredShadingStats();
    ASSERT_TRUE(stats.ran);
    EXPECT_TRUE(stats.hdr);
    EXPECT_FALSE(stats.lightsIntoTarget);
    EXPECT_TRUE(stats.ownDepth);
    EXPECT_EQ(4, stats.gbufferTargets);
    EXPECT_TRUE(stats.combined);
    EXPECT_TRUE(stats.depthCopied);
    EXPECT_EQ(1u, stats.gbufferObjects);
    EXPECT_NEAR(whole, faceRed(), 0.02f) << "the same light as with the target for a light buffer";
}

// The G-buffer of 500 cubes drawn in three chunks reads back like one chunk (the lights, the
// combine and the forward glass on top of it).
TEST_F(DeferredDrawn, ChunkedGBufferReadsBackLikeOneChunk)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    if (!Load(ManyObjectsScene(3)))
        GTEST_SKIP() << "the device keeps no deferred path";
    Frame();
    SetRenderLoopChunking(kRenderLoopChunkSingle);
    const std::vector<uint8_t> single = Frame();
    EXPECT_EQ(1u, GetLastDeferredShadingStats().gbufferChunks);
    SetRenderLoopChunking(kRenderLoopChunkByWorkers, 3);
    const std::vector<uint8_t> chunked = Frame();
    const DeferredShadingStats stats = GetLastDeferredShadingStats();
    SetRenderLoopChunking(kRenderLoopChunkByWorkers);
    EXPECT_EQ(3u, stats.gbufferChunks);
    EXPECT_EQ(500u, stats.gbufferObjects) << "every cube once, whatever the chunks";
    ASSERT_EQ(single.size(), chunked.size());
    size_t differing = 0;
    for (size_t i = 0; i < single.size(); ++i)
        differing += single[i] != chunked[i] ? 1 : 0;
    EXPECT_EQ(0u, differing) << "bytes that differ between one chunk and three";
}

// The loop, its G-buffer chunks, the light pass's record, the depth and forward passes and the
// shared scene of a frame all go with it, each once (a second release would free a freed record,
// a missing one leave it counted).
TEST_F(DeferredDrawn, NoRecordOrSceneOfAFrameOutlivesIt)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    if (!Load(ManyObjectsScene(3)))
        GTEST_SKIP() << "the device keeps no deferred path";
    Frame();
    SetRenderLoopChunking(kRenderLoopChunkByWorkers, 3);
    const int32_t records = GfxDeviceAsyncCommand::GetLiveRecordCount();
    const int32_t scenes = SharedRendererScene::GetLiveCount();
    Frame();
    const DeferredShadingStats stats = GetLastDeferredShadingStats();
    SetRenderLoopChunking(kRenderLoopChunkByWorkers);
    EXPECT_EQ(3u, stats.gbufferChunks);
    EXPECT_GT(stats.lights.lights, 0) << "the light pass's command drew";
    EXPECT_EQ(records, GfxDeviceAsyncCommand::GetLiveRecordCount());
    EXPECT_EQ(scenes, SharedRendererScene::GetLiveCount());
}
} // namespace
