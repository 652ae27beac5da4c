// The forward loop end to end on the OpenGL ES device (Mesa, surfaceless): scenes written as
// sources, built by the content builder with the project's shaders, loaded and drawn by the
// player's frame with the render loops the engine start-up installed, and read back.
#include "Runtime/RenderLoops/Tests/DrawnScene.h"

#include <set>

#include "Runtime/Camera/ImageFilters/ImageFilters.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/Shadows/LightShadowCache.h"
#include "Runtime/Camera/Shadows/ShadowCulling.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/RenderLoops/ForwardShadows.h"
#include "Runtime/Textures/RenderTexturePool.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SharedRendererScene.h"

namespace
{
using namespace DrawnSceneSupport;

class ForwardDrawn : public DrawnScene
{
protected:
    // "materials/Sea": the game's water shader in one flat colour, without reflection.
    void WriteSea()
    {
        WriteText(folder / "Content" / "materials" / "Sea.json",
                  R"({"m_Shader": "@asset:shaders/Water", "m_SavedProperties": {"m_Colors": {
                      "_WaterColor": [0.1, 0.3, 0.6, 1], "_HorizonColor": [0.1, 0.3, 0.6, 1]},
                      "m_Floats": {"_ReflectionStrength": 0}}})");
    }
};

// A white lit cube facing the camera, a sun shining along +z (straight onto the face the camera
// sees) and a red point light close to the face's right half.
TEST_F(ForwardDrawn, LitCubeTakesTheSunAndAPointLightThroughTheAdditivePass)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(R"({
 "managers": {"RenderSettings": {"m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.1, "g": 0.1, "b": 0.1, "a": 1}}},
 "objects": [
  {"name": "Eye", "position": [0, 0, -3],
   "components": [{"class": "Camera", "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Sun", "components": [{"class": "Light", "m_Type": 1, "m_Intensity": 0.6,
                                   "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}}]},
  {"name": "Lamp", "position": [0.45, 0, -0.8],
   "components": [{"class": "Light", "m_Type": 2, "m_Range": 1.5, "m_Intensity": 1,
                   "m_Color": {"r": 1, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Cube", "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"]}]}
]})");
    if (HasFatalFailure())
        return;
    const std::vector<uint8_t> lit = Frame();
    const uint8_t* corner = At(lit, 1, 1);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 6) << "the background is the camera's black";
    // The face's left part: sun and ambient, grey (no red light reaches it much).
    const uint8_t* left = At(lit, kWidth / 2 - 8, kHeight / 2);
    EXPECT_GT(left[1], 80);
    // The face's right part, near the lamp: the additive pass added red.
    const uint8_t* right = At(lit, kWidth / 2 + 8, kHeight / 2);
    EXPECT_GT(int(right[0]), int(right[1]) + 30) << "red " << int(right[0]) << " green " << int(right[1]);
    EXPECT_NEAR(left[1], right[1], 6) << "the sun lights the whole face alike";

    // Without the lamp the face is grey throughout.
    GameObject* lamp = Named("Lamp");
    ASSERT_NE(nullptr, lamp);
    lamp->QueryComponent<Light>()->SetEnabled(false);
    const std::vector<uint8_t> sunOnly = Frame();
    const uint8_t* plain = At(sunOnly, kWidth / 2 + 8, kHeight / 2);
    EXPECT_NEAR(plain[0], plain[1], 3);
    EXPECT_NEAR(plain[1], right[1], 6);
}

// The device goes and a new one (on a new context) takes its place while the scene stays loaded:
// the meshes, materials and shaders made for the first device draw the same lit frame on the
// second.
// What the deferred loops' partial viewports are held to.
TEST_F(ForwardDrawn, APartialViewportDrawsItsObjectsIntoItsRectangle)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    ExpectLitCubesInPartialViewports(1, [] { return true; });
}

// A partial viewport's own textures and the sun's screen-space mask, read under each fragment:
// what the deferred loops' partial viewports are held to as well.
TEST_F(ForwardDrawn, APartialViewportReadsItsDepthTextureUnderEachFragment)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    ExpectCameraTexturesUnderPartialViewports(1, false);
}

TEST_F(ForwardDrawn, APartialViewportReadsItsDepthNormalsTextureUnderEachFragment)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    ExpectCameraTexturesUnderPartialViewports(1, true);
}

TEST_F(ForwardDrawn, APartialViewportReadsItsSunsScreenSpaceShadowsUnderEachFragment)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    ExpectCascadedShadowsUnderPartialViewports(1, [] { return true; });
}

TEST_F(ForwardDrawn, ASecondDeviceDrawsTheLoadedSceneLikeTheFirst)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(R"({
 "managers": {"RenderSettings": {"m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.1, "g": 0.1, "b": 0.1, "a": 1}}},
 "objects": [
  {"name": "Eye", "position": [0, 0, -3],
   "components": [{"class": "Camera", "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Sun", "components": [{"class": "Light", "m_Type": 1, "m_Intensity": 0.6,
                                   "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}}]},
  {"name": "Lamp", "position": [0.45, 0, -0.8],
   "components": [{"class": "Light", "m_Type": 2, "m_Range": 1.5, "m_Intensity": 1,
                   "m_Color": {"r": 1, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Cube", "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"]}]},
  {"name": "Screen", "position": [-1.2, 0, 0], "scale": [0.5, 0.5, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/Plane"]}]}
]})");
    if (HasFatalFailure())
        return;
    const std::vector<uint8_t> first = Frame();
    const uint8_t* face = At(first, kWidth / 2 - 8, kHeight / 2);
    ASSERT_GT(face[1], 80) << "the first device lights the cube";

    StopDevice();
    ASSERT_TRUE(StartDevice());
    const std::vector<uint8_t> second = Frame();
    int differing = 0;
    for (size_t i = 0; i < first.size(); ++i)
        differing += std::abs(int(first[i]) - int(second[i])) > 2 ? 1 : 0;
    EXPECT_EQ(0, differing) << "centre " << int(At(second, kWidth / 2, kHeight / 2)[1]) << " was "
                            << int(At(first, kWidth / 2, kHeight / 2)[1]);
}

// Two half-transparent quads over an opaque white plane: red farther, blue nearer. Drawn back to
// front, the overlap is blue over (red over white).
TEST_F(ForwardDrawn, TransparentQuadsBlendBackToFront)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(R"({"objects": [
  {"name": "Eye", "position": [0, 0, -3],
   "components": [{"class": "Camera", "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Blue", "position": [0.15, 0, 0.5], "scale": [1, 1, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/BlueGlass"]}]},
  {"name": "Red", "position": [-0.15, 0, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/RedGlass"]}]},
  {"name": "Plane", "position": [0, 0, 2], "scale": [8, 8, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/Plane"]}]}
]})");
    if (HasFatalFailure())
        return;
    const std::vector<uint8_t> pixels = Frame();
    const uint8_t* overlap = At(pixels, kWidth / 2, kHeight / 2);
    EXPECT_NEAR(128, overlap[0], 3);
    EXPECT_NEAR(64, overlap[1], 3);
    EXPECT_NEAR(191, overlap[2], 3);
    const uint8_t* plane = At(pixels, 2, 2);
    EXPECT_NEAR(255, plane[0], 2);
    EXPECT_NEAR(255, plane[1], 2);
    EXPECT_NEAR(255, plane[2], 2);
}
// A camera that asks for a depth texture: a lit cube fills it, a full-screen quad shows it. The
// depth pass takes opaque slots with a shadow-caster pass only, one item per such slot.
TEST_F(ForwardDrawn, CameraDepthTextureHoldsTheOpaqueObjects)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(R"({"objects": [
  {"name": "Eye", "position": [0, 0, -3],
   "components": [{"class": "Camera", "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Cube", "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
     {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White", "@asset:materials/Plane",
                                               "@asset:materials/RedGlass", "@asset:materials/White"]}]},
  {"name": "Screen", "position": [0, 0, -2.5], "scale": [4, 4, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/ShowDepth"]}]}
]})");
    if (HasFatalFailure())
        return;
    GameObject* eye = Named("Eye");
    ASSERT_NE(nullptr, eye);
    Camera* camera = eye->QueryComponent<Camera>();
    camera->SetDepthTextureMode(Camera::kDepthTexture);
    {
        // The items: the two lit slots of the cube; the unlit slot has no shadow caster, the glass
        // is transparent, the screen quad's shader neither.
        CullResults results;
        Camera::CullStandalone(*camera, results);
        RenderNodeQueue& queue = results.GetOrCreateRenderNodes();
        dynamic_array<DepthItem> items(kMemTempAlloc);
        BuildDepthItems(queue, camera->GetWorldToCameraMatrix(), ReplacementShader(), items);
        ASSERT_EQ(2u, items.size());
        EXPECT_EQ(0, items[0].materialSlot);
        EXPECT_EQ(3, items[1].materialSlot);
        EXPECT_EQ(items[0].nodeIndex, items[1].nodeIndex);
    }
    const std::vector<uint8_t> pixels = Frame();
    const uint8_t* centre = At(pixels, kWidth / 2, kHeight / 2);
    const uint8_t* corner = At(pixels, 2, 2);
    EXPECT_GT(corner[0], 250) << "nothing drawn there: the far depth";
    EXPECT_LT(centre[0], 250) << "the cube's depth";
    EXPECT_GT(centre[0], 100);
}
std::vector<std::string> s_Drawn;
void RecordNodeDraw(const RenderNodeQueue& queue, uint32_t nodeIndex, void*, int32_t)
{
    s_Drawn.push_back(queue.GetNode(nodeIndex).renderer != nullptr ? "node" : "?");
    const int32_t id = queue.GetNode(nodeIndex).instanceID;
    if (Object* renderer = Object::IDToPointer(id))
        if (GameObject* go = static_cast<Component*>(renderer)->GetGameObjectPtr())
            s_Drawn.back() = go->GetName();
}
void RecordCustomDraw(const RenderNodeQueue&, uint32_t, void*)
{
    s_Drawn.push_back("custom");
}

// A node that draws itself at queue 2000 comes between the objects of queues 1000 and 3000; the
// transparent list draws no shadows and leftovers of a deferred loop never batch dynamically.
TEST_F(ForwardDrawn, CustomDrawNodesTakeTheirPlaceByQueue)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(R"({"objects": [
  {"name": "Eye", "position": [0, 0, -3], "components": [{"class": "Camera", "m_ClearFlags": 2}]},
  {"name": "Glass", "position": [0, 0, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/RedGlass"]}]},
  {"name": "Back", "position": [0, 0, 2],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/Background"]}]}
]})");
    if (HasFatalFailure())
        return;
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    CullResults results;
    Camera::CullStandalone(*camera, results);
    RenderNodeQueue& queue = results.GetOrCreateRenderNodes();
    ASSERT_EQ(2u, queue.GetNodeCount());
    for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
        queue.GetNode(i).drawOne = &RecordNodeDraw;
    RenderLoopContext context;
    context.camera = camera;
    context.nodeQueue = &queue;
    context.worldToCamera = camera->GetWorldToCameraMatrix();
    context.cameraPosition = camera->GetPosition();
    BuildRenderObjectLists(context, ReplacementShader());
    ASSERT_EQ(1u, context.opaqueObjects.size());
    EXPECT_EQ(1000, context.opaqueObjects[0].queue);
    ASSERT_EQ(1u, context.transparentObjects.size());
    dynamic_array<CustomDrawNode> custom(kMemTempAlloc);
    custom.push_back({0, 2000, &RecordCustomDraw});
    s_Drawn.clear();
    const ForwardLoopStats opaque =
        RenderCameraForward(context, context.opaqueObjects, results, true, false, false, 0, &custom);
    const ForwardLoopStats transparent =
        RenderCameraForward(context, context.transparentObjects, results, false, false, false, 0, &custom);
    EXPECT_EQ((std::vector<std::string>{"Back", "custom", "Glass"}), s_Drawn);
    EXPECT_TRUE(opaque.dynamicBatching);
    EXPECT_FALSE(transparent.shadows);
    const ForwardLoopStats leftovers =
        RenderCameraForward(context, context.opaqueObjects, results, true, true, false, 128, nullptr);
    EXPECT_FALSE(leftovers.dynamicBatching);
    context.nodeQueue = nullptr;
    device->EndFrame();
}

// The sun's command buffers run around its shadow map: before it, one sets a global value and
// takes a temporary (back in the pool after the camera's render); after it, one clears the active
// target, which is the finished shadow map, to depth 0 (nearer than every receiver): the whole
// floor falls in shadow.
TEST_F(ForwardDrawn, LightCommandBuffersRunBeforeAndAfterTheShadowMap)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(kSunCubeAndFloor);
    if (HasFatalFailure())
        return;
    GetQualitySettingsPtr()->SetShadowDistance(10.0f);
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    const int32_t sun = Named("Sun")->QueryComponent<Light>()->GetInstanceID();
    RenderingCommandBuffer* before = RenderingCommandBuffer::Create("Before shadows");
    before->SetGlobalFloat(FastPropertyName("_BeforeShadowsProbe"), 2.0f);
    before->AcquireTemporaryTexture(FastPropertyName("_Scratch"), 16, 16, 0, 0, 0, 0, 1);
    RenderingCommandBuffer* after = RenderingCommandBuffer::Create("After shadows");
    after->ClearTarget(kGfxClearDepth, Vector4f(0, 0, 0, 0), 0.0f, 0);
    RenderingCommandBufferEvents& events = GetOrCreateLightEvents(sun);
    events.Add(kLightEventBeforeShadowMap, before);

    const Vector3f shadowPoint = camera->WorldToScreenPoint(Vector3f(0.8f - 2.0f * 0.57735f, 0, 2));
    const Vector3f litPoint = camera->WorldToScreenPoint(Vector3f(-1.8f, 1.2f, 2));
    const int32_t taken = GetRenderTextureTempManager().GetTakenCount();
    const std::vector<uint8_t> first = Frame();
    EXPECT_EQ(taken, GetRenderTextureTempManager().GetTakenCount()) << "light temporaries are released";
    const int lit = At(first, int(litPoint.x), int(litPoint.y))[1];
    EXPECT_GT(lit, 120);
    EXPECT_LT(int(At(first, int(shadowPoint.x), int(shadowPoint.y))[1]), lit / 3);
    const ShaderPropertySheet& globals = GetGlobalShaderState()->properties;
    const int32_t probe =
        globals.FindProperty(FastPropertyName("_BeforeShadowsProbe"), ShaderPropertySheet::kFloatType);
    ASSERT_GE(probe, 0);
    EXPECT_FLOAT_EQ(2.0f, globals.GetFloat(probe));

    events.Add(kLightEventAfterShadowMap, after);
    const std::vector<uint8_t> second = Frame();
    EXPECT_LT(int(At(second, int(litPoint.x), int(litPoint.y))[1]), lit / 3);
    before->Release(kMemRenderer);
    after->Release(kMemRenderer);

    // The light gone, its buffers go with it.
    DestroyObjectChecked(Named("Sun"), true);
    EXPECT_EQ(nullptr, FindLightEvents(sun));
}

// Two cameras in one frame each draw their own map of the sun; each camera's cache keeps its map
// only during its render, and every map is back in the pool after the frame.
TEST_F(ForwardDrawn, TwoCamerasDrawTheirOwnShadowMapsAndKeepNoneAfterTheirRender)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    std::string scene = kSunCubeAndFloor;
    const std::string eye = R"({"name": "Eye", "position": [0, 0, -3],)";
    const size_t at = scene.find(eye);
    ASSERT_NE(std::string::npos, at);
    scene.insert(at, R"({"name": "Second", "position": [0.5, 0, -3.5],
   "components": [{"class": "Camera", "m_ClearFlags": 3, "m_Depth": 1,
                   "m_NormalizedViewPortRect": {"x": 0.5, "y": 0, "width": 0.5, "height": 1}}]},
  )");
    BuildAndLoad(scene);
    if (HasFatalFailure())
        return;
    GetQualitySettingsPtr()->SetShadowDistance(10.0f);
    Camera* first = Named("Eye")->QueryComponent<Camera>();
    Camera* second = Named("Second")->QueryComponent<Camera>();
    ASSERT_NE(nullptr, second);
    const int32_t taken = GetRenderTextureTempManager().GetTakenCount();
    const int64_t drawn = ForwardShadows::GetDrawnMapCount();
    Frame();
    EXPECT_EQ(2, ForwardShadows::GetDrawnMapCount() - drawn) << "one map per camera";
    EXPECT_EQ(0, first->GetLightShadowCache().GetCount());
    EXPECT_EQ(0, second->GetLightShadowCache().GetCount());
    EXPECT_EQ(taken, GetRenderTextureTempManager().GetTakenCount()) << "every map is back in the pool";
}

// The cache owns its maps: a light inserted twice keeps one entry (its old map back in the pool),
// Clear hands every map back and drops the lights' references.
TEST_F(ForwardDrawn, LightShadowCacheOwnsItsMapsUntilCleared)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(kSunCubeAndFloor);
    if (HasFatalFailure())
        return;
    SharedLightData* sun = Named("Sun")->QueryComponent<Light>()->GetSharedLightData();
    RenderTexturePool& pool = GetRenderTextureTempManager();
    const int32_t taken = pool.GetTakenCount();
    LightShadowCache cache;
    RenderTexture* a = pool.GetTemporary(64, 64, 0, kRTFormatARGB32, 0, 1, 0, 1);
    RenderTexture* b = pool.GetTemporary(64, 64, 0, kRTFormatARGB32, 0, 1, 0, 1);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(nullptr, cache.Find(sun));
    cache.Insert(sun, a).width = 64;
    ASSERT_NE(nullptr, cache.Find(sun));
    EXPECT_EQ(a, cache.Find(sun)->map);
    EXPECT_EQ(64, cache.Find(sun)->width);
    cache.Insert(sun, b);
    EXPECT_EQ(1, cache.GetCount());
    EXPECT_EQ(b, cache.Find(sun)->map);
    EXPECT_EQ(taken + 1, pool.GetTakenCount()) << "the replaced map is back in the pool";
    cache.Clear();
    EXPECT_EQ(0, cache.GetCount());
    EXPECT_EQ(nullptr, cache.Find(sun));
    EXPECT_EQ(taken, pool.GetTakenCount());
}

// A light without a map (or the end of a light's receivers) leaves no shadow keyword on.
TEST_F(ForwardDrawn, ALightWithoutAMapClearsEveryShadowKeyword)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    GlobalShaderState state;
    for (int32_t k = kShadowKeywordDepth; k <= kShadowKeywordSingleCascade; ++k)
        state.keywords.Enable(k);
    ForwardShadows shadows;
    shadows.SetForwardShadowParameters(nullptr, GetGfxDevice(), state);
    for (int32_t k = kShadowKeywordDepth; k <= kShadowKeywordSingleCascade; ++k)
        EXPECT_FALSE(state.keywords.IsEnabled(k)) << "keyword " << k;
}

// The cube's shadow darkens the floor to one side of it; every shadow map goes back to the pool after
// the frame; with the light's shadows off the same spot is lit.
TEST_F(ForwardDrawn, SunCastsTheCubeShadowOntoTheFloor)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(kSunCubeAndFloor);
    if (HasFatalFailure())
        return;
    QualitySettings* quality = GetQualitySettingsPtr();
    ASSERT_NE(nullptr, quality);
    quality->SetShadowDistance(10.0f);
    ASSERT_GT(quality->GetCurrent().shadows, 0);
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    // The cube's middle seen along the sun lands on the floor 2 x tan(30) to the left.
    const Vector3f shadowPoint = camera->WorldToScreenPoint(Vector3f(0.8f - 2.0f * 0.57735f, 0, 2));
    const Vector3f litPoint = camera->WorldToScreenPoint(Vector3f(-1.8f, 1.2f, 2));
    const int32_t taken = GetRenderTextureTempManager().GetTakenCount();
    int lit = 0;
    // Stable fit, then close fit (the map fitted to the cube).
    for (int32_t projection : {1, 0})
    {
        quality->m_QualitySettings[size_t(quality->GetCurrentIndex())].shadowProjection = projection;
        const std::vector<uint8_t> shadowed = Frame();
        EXPECT_EQ(taken, GetRenderTextureTempManager().GetTakenCount()) << "shadow maps are released";
        const int dark = At(shadowed, int(shadowPoint.x), int(shadowPoint.y))[1];
        lit = At(shadowed, int(litPoint.x), int(litPoint.y))[1];
        EXPECT_GT(lit, 120);
        EXPECT_LT(dark, lit / 3) << "projection " << projection << " shadow " << dark << " lit " << lit;
    }

    Named("Sun")->QueryComponent<Light>()->SetShadowType(0);
    const std::vector<uint8_t> unshadowed = Frame();
    EXPECT_NEAR(int(At(unshadowed, int(shadowPoint.x), int(shadowPoint.y))[1]), lit, 6);
}
// Receivers fade their shadows around the centre the frame hands them: the camera with the close
// fit, the stable fit's receiver sphere (ahead of the camera, smaller) with the stable fit, the
// fade distance of "_LightShadowData" following it.
TEST_F(ForwardDrawn, ShadowsFadeAroundTheCentreOfTheProjectionsFit)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(kSunCubeAndFloor);
    if (HasFatalFailure())
        return;
    QualitySettings* quality = GetQualitySettingsPtr();
    ASSERT_NE(nullptr, quality);
    quality->SetShadowDistance(10.0f);
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    const float strength = Named("Sun")->QueryComponent<Light>()->GetSharedLightData()->m_Shadows.m_Strength;
    for (int32_t projection : {0, 1})
    {
        SCOPED_TRACE(projection);
        quality->m_QualitySettings[size_t(quality->GetCurrentIndex())].shadowProjection = projection;
        GetGfxDevice().GetBuiltinParamValues().vectors[59] = Vector4f(-7, -7, -7, -7);
        Frame();
        const ShadowFadeCenter expected = GetShadowFadeCenter(*camera);
        const Vector4f& written = GetGfxDevice().GetBuiltinParamValues().vectors[59];
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(expected.centerAndType[i], written[i], 1e-4f) << i;
        // The camera at (0, 0, -3) looks along +z; the stable fit moves the centre ahead of it.
        EXPECT_NEAR(projection == 1 ? -3.0f + 10.0f * 0.4f * (2.0f / 3.0f) : -3.0f, written.z, 1e-3f);
        EXPECT_EQ(projection == 1 ? 1.0f : 0.0f, written.w);
        const Vector4f fade = CalculateShadowFadeParams(camera->GetFar(), strength, 10.0f, expected.fadeDistance);
        // The floor, drawn last, read the sun's values.
        const Vector4f& shadowData = GetGfxDevice().GetBuiltinParamValues().vectors[49];
        EXPECT_NEAR(fade.z, shadowData.z, 1e-4f);
        EXPECT_NEAR(fade.w, shadowData.w, 1e-4f);
    }
}
// Billboards among a map's casters turn to the light's views; the camera's billboard values are
// back once the maps are drawn, for the billboards the camera itself draws.
TEST_F(ForwardDrawn, ShadowMapsGiveTheCameraItsBillboardValuesBack)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(kSunCubeAndFloor);
    if (HasFatalFailure())
        return;
    GetQualitySettingsPtr()->SetShadowDistance(10.0f);
    int32_t index = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("quellin_BillboardCameraParams", index));
    const int64_t maps = ForwardShadows::GetDrawnMapCount();
    Frame();
    ASSERT_LT(maps, ForwardShadows::GetDrawnMapCount()) << "the sun's map was drawn";
    const Vector4f params = GetGfxDevice().GetBuiltinParamValues().vectors[index];
    // The camera sits at (0, 0, -3).
    EXPECT_NEAR(0.0f, params.x, 1e-4f);
    EXPECT_NEAR(0.0f, params.y, 1e-4f);
    EXPECT_NEAR(-3.0f, params.z, 1e-4f);
}
// An image filter that copies its source to its destination.
void CopyImage(Object*, Object* source, Object* destination)
{
    Graphics::Blit(*GetGlobalShaderState(), static_cast<RenderTexture*>(source),
                   static_cast<RenderTexture*>(destination));
}

// With cascades on the graphics tier the sun's shadow reaches the floor through the screen-space
// mask (drawn from the camera's depth texture, both returned to the pool after the frame). Without
// a screen-space shader in the graphics settings the light renders unshadowed and the message
// comes once, however many frames ask. A camera with an image filter draws into the filter's
// temporary: the shadow maps, drawn in between, send it back there, not to the back buffer (which
// the filter's copy would cover with the temporary's empty pixels).
TEST_F(ForwardDrawn, CascadedSunShadowsGoThroughTheScreenSpaceMask)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(kSunCubeAndFloor);
    if (HasFatalFailure())
        return;
    ReleaseScreenSpaceShadowMaterial();
    GetQualitySettingsPtr()->SetShadowDistance(10.0f);
    GraphicsSettings& graphics = GetGraphicsSettings();
    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        graphics.GetTierSettings(tier).useCascadedShadowMaps = true;
    ASSERT_FALSE(graphics.GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader.IsNull());
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    const Vector3f shadowPoint = camera->WorldToScreenPoint(Vector3f(0.8f - 2.0f * 0.57735f, 0, 2));
    const Vector3f litPoint = camera->WorldToScreenPoint(Vector3f(-1.8f, 1.2f, 2));
    const int32_t taken = GetRenderTextureTempManager().GetTakenCount();
    const char* kMessage = "Screenspace cascaded shadow map support is disabled in graphics settings";
    {
        LogRecorder log;
        const std::vector<uint8_t> masked = Frame();
        EXPECT_EQ(0u, log.Count(kMessage));
        EXPECT_EQ(taken, GetRenderTextureTempManager().GetTakenCount()) << "map, mask and depth are released";
        const uint8_t* lit = At(masked, int(litPoint.x), int(litPoint.y));
        EXPECT_GT(int(lit[1]), 120);
        EXPECT_LT(int(At(masked, int(shadowPoint.x), int(shadowPoint.y))[1]), int(lit[1]) / 3);

        const ImageFilter copy = {camera, &CopyImage, false, false};
        GetOrCreateImageFilters(*camera).AddImageFilter(copy);
        const std::vector<uint8_t> filtered = Frame();
        GetOrCreateImageFilters(*camera).RemoveImageFilter(copy);
        EXPECT_NEAR(int(At(filtered, int(litPoint.x), int(litPoint.y))[1]), int(lit[1]), 6) << "through the filter";
        EXPECT_NEAR(int(At(filtered, int(shadowPoint.x), int(shadowPoint.y))[1]),
                    int(At(masked, int(shadowPoint.x), int(shadowPoint.y))[1]), 6);
    }

    graphics.GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader = ShaderPPtr();
    LogRecorder log;
    Frame();
    const std::vector<uint8_t> second = Frame();
    EXPECT_EQ(1u, log.Count(kLogTypeWarning, kMessage));
    EXPECT_EQ(taken, GetRenderTextureTempManager().GetTakenCount());
    EXPECT_NEAR(int(At(second, int(shadowPoint.x), int(shadowPoint.y))[1]),
                int(At(second, int(litPoint.x), int(litPoint.y))[1]), 12)
        << "unshadowed";
    ReleaseScreenSpaceShadowMaterial();
}
// The sun's command buffers of the screen-space mask events run around the mask with the mask
// as the active target: one after it clears the mask to 0, and the whole floor falls in shadow.
TEST_F(ForwardDrawn, LightCommandBuffersRunAroundTheScreenSpaceMask)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(kSunCubeAndFloor);
    if (HasFatalFailure())
        return;
    ReleaseScreenSpaceShadowMaterial();
    GetQualitySettingsPtr()->SetShadowDistance(10.0f);
    GraphicsSettings& graphics = GetGraphicsSettings();
    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        graphics.GetTierSettings(tier).useCascadedShadowMaps = true;
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    const int32_t sun = Named("Sun")->QueryComponent<Light>()->GetInstanceID();
    const Vector3f litPoint = camera->WorldToScreenPoint(Vector3f(-1.8f, 1.2f, 2));
    RenderingCommandBuffer* before = RenderingCommandBuffer::Create("Before the mask");
    before->SetGlobalFloat(FastPropertyName("_BeforeMaskProbe"), 3.0f);
    RenderingCommandBuffer* after = RenderingCommandBuffer::Create("After the mask");
    after->ClearTarget(kGfxClearColor, Vector4f(0, 0, 0, 0), 1.0f, 0);
    RenderingCommandBufferEvents& events = GetOrCreateLightEvents(sun);
    events.Add(kLightEventBeforeScreenspaceMask, before);

    const std::vector<uint8_t> first = Frame();
    const int lit = At(first, int(litPoint.x), int(litPoint.y))[1];
    EXPECT_GT(lit, 120);
    const ShaderPropertySheet& globals = GetGlobalShaderState()->properties;
    const int32_t probe = globals.FindProperty(FastPropertyName("_BeforeMaskProbe"), ShaderPropertySheet::kFloatType);
    ASSERT_GE(probe, 0);
    EXPECT_FLOAT_EQ(3.0f, globals.GetFloat(probe));

    events.Add(kLightEventAfterScreenspaceMask, after);
    const std::vector<uint8_t> second = Frame();
    EXPECT_LT(int(At(second, int(litPoint.x), int(litPoint.y))[1]), lit / 3);
    before->Release(kMemRenderer);
    after->Release(kMemRenderer);
    DestroyObjectChecked(Named("Sun"), true);
    ReleaseScreenSpaceShadowMaterial();
}
// The water takes the sun's cascaded shadows from the screen-space mask (its own depth is in the
// camera's depth texture): the cube's shadow darkens the water floor, the rest keeps its colour.
TEST_F(ForwardDrawn, TheWaterTakesTheSunsCascadedShadows)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    WriteSea();
    std::string scene = kSunCubeAndFloor;
    const size_t floor = scene.rfind("materials/White");
    ASSERT_NE(floor, std::string::npos);
    scene.replace(floor, std::string("materials/White").size(), "materials/Sea");
    BuildAndLoad(scene);
    if (HasFatalFailure())
        return;
    ReleaseScreenSpaceShadowMaterial();
    GetQualitySettingsPtr()->SetShadowDistance(10.0f);
    GraphicsSettings& graphics = GetGraphicsSettings();
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    const Vector3f shadowPoint = camera->WorldToScreenPoint(Vector3f(0.8f - 2.0f * 0.57735f, 0, 2));
    const Vector3f litPoint = camera->WorldToScreenPoint(Vector3f(-1.8f, 1.2f, 2));
    for (bool cascades : {false, true})
    {
        SCOPED_TRACE(cascades ? "cascades" : "no cascades");
        for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
            graphics.GetTierSettings(tier).useCascadedShadowMaps = cascades;
        const std::vector<uint8_t> frame = Frame();
        const uint8_t* lit = At(frame, int(litPoint.x), int(litPoint.y));
        const uint8_t* shadowed = At(frame, int(shadowPoint.x), int(shadowPoint.y));
        EXPECT_NEAR(int(lit[2]), 153, 4) << "the water's own blue where the sun reaches";
        // Without the mask the water has no shadow lookup of its own.
        EXPECT_NEAR(int(shadowed[2]), cascades ? int(153 * 0.55f) : 153, 5);
    }
    ReleaseScreenSpaceShadowMaterial();
}
// The render settings' fog over a lit surface and the water, each ten units away: off it leaves
// their colours; linear, exponential and squared exponential fog blend them into the fog colour by
// the share of the distance's visibility (the same share for all three settings here).
TEST_F(ForwardDrawn, FogBlendsLitAndWaterSurfacesIntoTheFogColourByDistance)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    WriteSea();
    BuildAndLoad(R"({
 "managers": {"RenderSettings": {"m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.6, "g": 0.6, "b": 0.6, "a": 1}}},
 "objects": [
  {"name": "Eye", "components": [{"class": "Camera", "m_ClearFlags": 2,
                                  "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Wall", "position": [-2, 0, 10], "scale": [3, 3, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"]}]},
  {"name": "Water", "position": [2, 0, 10], "scale": [3, 3, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/Sea"]}]}
]})");
    if (HasFatalFailure())
        return;
    RenderSettings* settings = GetRenderSettings();
    ASSERT_NE(nullptr, settings);
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    const Vector3f points[2] = {Vector3f(-2, 0, 10), Vector3f(2, 0, 10)};
    const float distance = Magnitude(points[0]);
    const float fog[3] = {0.9f, 0.2f, 0.1f};
    settings->SetFogColor(ColorRGBAf(fog[0], fog[1], fog[2], 1));

    settings->SetUseFog(false);
    const std::vector<uint8_t> clear = Frame();
    int plain[2][3];
    for (int i = 0; i < 2; ++i)
    {
        const Vector3f screen = camera->WorldToScreenPoint(points[i]);
        for (int c = 0; c < 3; ++c)
            plain[i][c] = At(clear, int(screen.x), int(screen.y))[c];
    }
    EXPECT_GT(plain[0][1], 60) << "the wall in the ambient light";
    EXPECT_GT(plain[1][2], plain[1][0] + 60) << "the water's blue";

    // Visible share 0.6 at the distance: linear from 2 to 2 + (d - 2) / 0.4; exp(-density x d) and
    // exp(-(density x d)^2).
    const float visible = 0.6f;
    struct Case
    {
        int32_t mode;
        float density;
        float start, end;
    };
    const Case cases[] = {
        {RenderSettings::kFogLinear, 0, 2, 2 + (distance - 2) / (1 - visible)},
        {RenderSettings::kFogExp, -std::log(visible) / distance, 0, 0},
        {RenderSettings::kFogExp2, std::sqrt(-std::log(visible)) / distance, 0, 0},
    };
    settings->SetUseFog(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE("fog mode " + std::to_string(c.mode));
        settings->SetFogMode(c.mode);
        settings->SetFogDensity(c.density);
        settings->SetLinearFogRange(c.start, c.end);
        const std::vector<uint8_t> fogged = Frame();
        for (int i = 0; i < 2; ++i)
        {
            const Vector3f screen = camera->WorldToScreenPoint(points[i]);
            const uint8_t* p = At(fogged, int(screen.x), int(screen.y));
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(int(p[ch]), fog[ch] * 255 * (1 - visible) + plain[i][ch] * visible, 4)
                    << (i == 0 ? "wall" : "water") << " channel " << ch;
        }
    }
    settings->SetUseFog(false);
}

// ManyObjectsScene: the chunked passes read back byte for byte like one chunk, and no scene or
// record of the render survives it.
TEST_F(ForwardDrawn, ChunkedPassesReadBackLikeOneChunk)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(ManyObjectsScene());
    if (HasFatalFailure())
        return;
    Frame(); // the first frame's one-time work out of the way
    const int32_t scenesBefore = SharedRendererScene::GetLiveCount();
    const int32_t recordsBefore = GfxDeviceAsyncCommand::GetLiveRecordCount();
    SetRenderLoopChunking(kRenderLoopChunkSingle);
    const std::vector<uint8_t> single = Frame();
    SetRenderLoopChunking(kRenderLoopChunkByWorkers, 3);
    const std::vector<uint8_t> chunked = Frame();
    EXPECT_EQ(scenesBefore, SharedRendererScene::GetLiveCount()) << "no render's scene outlives it";
    EXPECT_EQ(recordsBefore, GfxDeviceAsyncCommand::GetLiveRecordCount())
        << "every loop, pass and chunk record of the frames went, once";

    // The passes of that scene really split: three chunks each.
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    {
        CullResults results;
        Camera::CullStandalone(*camera, results);
        RenderLoopContext context;
        SharedRendererScene& scene = results.GetOrCreateSharedScene();
        scene.AddRef();
        context.scene = &scene;
        context.camera = camera;
        context.nodeQueue = &scene.renderNodes;
        context.worldToCamera = camera->GetWorldToCameraMatrix();
        context.cameraPosition = camera->GetPosition();
        BuildRenderObjectLists(context, ReplacementShader());
        const ForwardLoopStats opaque =
            RenderCameraForward(context, context.opaqueObjects, results, true, false, false, 0, nullptr);
        const ForwardLoopStats transparent =
            RenderCameraForward(context, context.transparentObjects, results, false, false, false, 0, nullptr);
        EXPECT_GE(opaque.passEntries, 500u);
        EXPECT_EQ(3u, opaque.chunks);
        EXPECT_EQ(3u, transparent.chunks);
        EXPECT_EQ(1, context.GetRefCount()) << "the loops and chunks gave their references back";
        SetRenderLoopChunking(kRenderLoopChunkSingle);
        EXPECT_EQ(1u,
                  RenderCameraForward(context, context.opaqueObjects, results, true, false, false, 0, nullptr).chunks);
        device->EndFrame();
    }
    SetRenderLoopChunking(kRenderLoopChunkByWorkers);

    size_t lit = 0;
    for (size_t i = 0; i < single.size(); i += 4)
        lit += single[i] + single[i + 1] + single[i + 2] > 30 ? 1 : 0;
    EXPECT_GT(lit, single.size() / 8) << "the objects cover the frame";
    ASSERT_EQ(single.size(), chunked.size());
    size_t differing = 0;
    for (size_t i = 0; i < single.size(); ++i)
        differing += single[i] != chunked[i] ? 1 : 0;
    EXPECT_EQ(0u, differing) << "bytes that differ between one chunk and three";
}

// The camera's depth texture of 500 cubes, shown on a screen quad: drawn in two chunks it reads
// back like one.
TEST_F(ForwardDrawn, ChunkedDepthPassReadsBackLikeOneChunk)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    std::string scene = ManyObjectsScene();
    scene.erase(scene.rfind("\n]}"));
    scene += R"(,
  {"name": "Screen", "position": [0, 0, -2.5], "scale": [4, 4, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/ShowDepth"]}]}
]})";
    BuildAndLoad(scene);
    if (HasFatalFailure())
        return;
    Named("Eye")->QueryComponent<Camera>()->SetDepthTextureMode(Camera::kDepthTexture);
    Frame();
    dynamic_array<DepthPassChunkRange> chunks(kMemTempAlloc);
    ComputeDepthPassChunks(500, true, 3, chunks);
    EXPECT_EQ(2u, chunks.size()) << "500 items make two chunks on three workers";
    SetRenderLoopChunking(kRenderLoopChunkSingle);
    const std::vector<uint8_t> single = Frame();
    SetRenderLoopChunking(kRenderLoopChunkByWorkers, 3);
    const std::vector<uint8_t> chunked = Frame();
    SetRenderLoopChunking(kRenderLoopChunkByWorkers);
    std::set<uint8_t> depths;
    for (size_t i = 0; i < single.size(); i += 4)
        depths.insert(single[i]);
    EXPECT_GT(depths.size(), 2u) << "the cubes' depths and the far plane, not one flat value";
    size_t differing = 0;
    for (size_t i = 0; i < single.size(); ++i)
        differing += single[i] != chunked[i] ? 1 : 0;
    EXPECT_EQ(0u, differing) << "bytes that differ between one chunk and two";
}
} // namespace

// Motion vectors of a camera that asks for them: between two frames one cube moves right, one
// stays, one moves but asks for no motion; a full-screen quad shows the vectors.
TEST_F(ForwardDrawn, MotionVectorsShowWhatMovedSinceTheLastFrame)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    BuildAndLoad(R"({"objects": [
  {"name": "Eye", "position": [0, 0, -3],
   "components": [{"class": "Camera", "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}}]},
  {"name": "Moved", "position": [-0.8, 0.5, 0], "scale": [0.6, 0.6, 0.6],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"]}]},
  {"name": "Still", "position": [0.8, 0.5, 0], "scale": [0.6, 0.6, 0.6],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"]}]},
  {"name": "NoMotion", "position": [0, -0.7, 0], "scale": [0.6, 0.6, 0.6],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"], "m_MotionVectors": 2}]},
  {"name": "Screen", "position": [0, 0, -2.5], "scale": [4, 4, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/ShowMotion"]}]}
]})");
    if (HasFatalFailure())
        return;
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    camera->SetDepthTextureMode(Camera::kDepthTexture | Camera::kMotionVectors);
    Frame();
    for (const char* name : {"Moved", "NoMotion"})
    {
        Transform* transform = Named(name)->QueryComponent<Transform>();
        transform->SetPosition(transform->GetPosition() + Vector3f(0.2f, 0, 0));
    }
    const std::vector<uint8_t> pixels = Frame();
    // The moved cube's front face (2.7 units away, 60-degree view): 0.2 units are 0.064 of the
    // screen's width, shown as 0.5 + 4 x 0.064 = 0.757 (193) in red; no vertical motion.
    const int32_t movedX = int32_t(kWidth * (0.5f + (-0.6f / 2.7f) / (2.0f * 0.57735f)));
    const int32_t upperY = int32_t(kHeight * (0.5f + (0.5f / 2.7f) / (2.0f * 0.57735f)));
    const uint8_t* moved = At(pixels, movedX, upperY);
    EXPECT_NEAR(193, moved[0], 8) << "x " << movedX << " y " << upperY;
    EXPECT_NEAR(128, moved[1], 3);
    const int32_t stillX = int32_t(kWidth * (0.5f + (0.8f / 2.7f) / (2.0f * 0.57735f)));
    const uint8_t* still = At(pixels, stillX, upperY);
    EXPECT_NEAR(128, still[0], 3) << "a still object and a still camera: no motion";
    const int32_t lowerY = int32_t(kHeight * (0.5f + (-0.7f / 2.7f) / (2.0f * 0.57735f)));
    const uint8_t* noMotion = At(pixels, kWidth / 2 + 2, lowerY);
    EXPECT_NEAR(128, noMotion[0], 3) << "moved, but asked for no motion";
    EXPECT_NEAR(128, At(pixels, 2, 2)[0], 3) << "the background";
}

// A camera on the upper half of a render texture: the screen reading its motion vectors under each
// fragment (the camera's corner taken off its position) shows the moved cube's motion at the cube
// and none at the still cube or the background.
TEST_F(ForwardDrawn, APartialViewportOfATargetTextureReadsItsMotionVectorsUnderEachFragment)
{
    if (!StartDevice())
        GTEST_SKIP() << "no surfaceless Mesa context";
    WriteText(folder / "Content" / "art" / "View.rendertexture.json",
              R"({"m_Width": 64, "m_Height": 64, "m_ColorFormat": 0, "m_DepthFormat": 2})");
    BuildAndLoad(R"({"objects": [
  {"name": "Eye", "position": [0, 0, -3],
   "components": [{"class": "Camera", "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1},
                   "m_TargetTexture": "@asset:art/View",
                   "m_NormalizedViewPortRect": {"x": 0, "y": 0.5, "width": 1, "height": 0.5}}]},
  {"name": "Moved", "position": [-0.8, 0, 0], "scale": [0.6, 0.6, 0.6],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"]}]},
  {"name": "Still", "position": [0.8, 0, 0], "scale": [0.6, 0.6, 0.6],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestCube"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/White"]}]},
  {"name": "Screen", "position": [0, 0, -2.5], "scale": [4, 4, 1],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/TestQuad"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/ShowMotion"]}]}
]})");
    if (HasFatalFailure())
        return;
    Camera* camera = Named("Eye")->QueryComponent<Camera>();
    camera->SetDepthTextureMode(Camera::kDepthTexture | Camera::kMotionVectors);
    RenderTexture* view = dynamic_cast<RenderTexture*>(Object::IDToPointer(camera->GetTargetTexture()));
    ASSERT_NE(nullptr, view);
    Frame();
    Transform* moved = Named("Moved")->QueryComponent<Transform>();
    moved->SetPosition(moved->GetPosition() + Vector3f(0.2f, 0, 0));
    Frame();
    RenderTexture::SetActive(view, 0, -1, 0, 0);
    std::vector<uint8_t> pixels(size_t(kWidth * kHeight * 4));
    ImageReference image(kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, pixels.data());
    ASSERT_TRUE(device->ReadbackImage(image, 0, 0, kWidth, kHeight, 0, 0));
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    // Both cubes' front faces, where they stand now.
    const Vector3f movedPoint = camera->WorldToScreenPoint(Vector3f(-0.6f, 0, -0.3f));
    const Vector3f stillPoint = camera->WorldToScreenPoint(Vector3f(0.8f, 0, -0.3f));
    ASSERT_GE(int(movedPoint.y), kHeight / 2);
    const uint8_t* movedPixel = At(pixels, int(movedPoint.x), int(movedPoint.y));
    const uint8_t* stillPixel = At(pixels, int(stillPoint.x), int(stillPoint.y));
    EXPECT_GT(int(movedPixel[0]), 128 + 30) << "the moved cube moved right";
    EXPECT_NEAR(128, movedPixel[1], 3) << "and not up or down";
    EXPECT_NEAR(128, stillPixel[0], 3) << "a still object and a still camera: no motion";
    EXPECT_NEAR(128, At(pixels, 2, kHeight - 3)[0], 3) << "the background";
}
