// Camera rendering: the callbacks and guards around a render, and clearing by the clear flags.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Lights/ForwardObjectLights.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
// A recording device made current for the scope.
struct DeviceScope
{
    DeviceScope() : previous(IsGfxDevice() ? &GetGfxDevice() : nullptr) { SetGfxDevice(&device); }
    ~DeviceScope() { SetGfxDevice(previous); }
    ClearRecordingDevice device;
    GfxDevice* previous;
};

struct ProbedCamera
{
    ProbedCamera(const char* name, float depth = 0) : go(MakeCameraObject(name, &camera, depth))
    {
        probe = static_cast<CameraProbe*>(AddComponentOfClass(*go, 99049));
        probe->name = name;
        ProbeLog().clear();
    }
    ~ProbedCamera() { DestroyObject(go); }
    GameObject* go;
    Camera* camera;
    CameraProbe* probe;
};

TEST(CameraRender, ACameraMadeInvalidInOnPreRenderWarnsAndRendersAgainNextFrame)
{
    ScreenScope screen;
    ProbedCamera c("eye");
    int postRenders = 0;
    c.camera->AddRenderCallback([](Camera&, void* n) { ++*static_cast<int*>(n); }, &postRenders);
    bool breakIt = true;
    Rectf saved = c.camera->GetNormalizedViewportRect();
    c.probe->onMessage = [&](const char* message) {
        if (breakIt && std::string(message) == "OnPreRender")
            c.camera->SetNormalizedViewportRect(Rectf(0, 0, 0, 1));
    };
    LogRecorder log;
    GetRenderManager().RenderCameras(0, nullptr);
    EXPECT_EQ(1,
              log.Count(kLogTypeWarning, "After executing OnPreRender callback Camera is no longer valid to render."));
    EXPECT_EQ(0, postRenders);
    EXPECT_FALSE(c.camera->IsRendering());

    breakIt = false;
    c.camera->SetNormalizedViewportRect(saved);
    ProbeLog().clear();
    GetRenderManager().RenderCameras(0, nullptr);
    EXPECT_EQ(1, postRenders);
    EXPECT_EQ((std::vector<std::string>{"eye OnPreCull", "eye OnPreRender", "eye OnPostRender"}), ProbeLog());
}

TEST(CameraRender, RenderingFromInsideTheSameCamerasRenderIsRefused)
{
    ScreenScope screen;
    ProbedCamera c("eye");
    c.probe->onMessage = [&](const char* message) {
        if (std::string(message) == "OnPreRender")
            Camera::StandaloneRender(*c.camera, Camera::kRenderFlagSetRenderTarget);
    };
    LogRecorder log;
    GetRenderManager().RenderCameras(0, nullptr);
    EXPECT_EQ(1, log.Count(kLogTypeWarning, "Attempting to render from a camera that is currently rendering."));
}

TEST(CameraRender, ClearFlagsChooseWhatIsCleared)
{
    ScreenScope screen;
    DeviceScope scope;
    ProbedCamera c("eye");
    c.camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    c.camera->SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 1));
    struct Case
    {
        uint32_t clearFlags;
        bool colourOnly;
        int calls;
        uint32_t bits;
    };
    const Case cases[] = {
        {Camera::kClearSkybox, false, 1, 7},     // no skybox material: everything, background colour
        {Camera::kClearSolidColor, false, 1, 7}, // colour, depth and stencil
        {Camera::kClearDepthOnly, false, 1, 6},  // depth and stencil
        {Camera::kClearNothing, false, 0, 0},    // nothing at all
        {Camera::kClearSolidColor, true, 1, 1},  // colour only
    };
    for (const Case& k : cases)
    {
        scope.device.clears.clear();
        c.camera->SetClearFlags(k.clearFlags);
        Camera::Clear(*c.camera, k.colourOnly);
        ASSERT_EQ(size_t(k.calls), scope.device.clears.size()) << k.clearFlags;
        if (k.calls == 0)
            continue;
        EXPECT_EQ(k.bits, scope.device.clears[0].flags) << k.clearFlags;
        EXPECT_FLOAT_EQ(0.5f, scope.device.clears[0].color[1]);
        // The scissor covers the camera's half of the screen and is off afterwards.
        EXPECT_EQ((RectInt{400, 0, 400, 600}), scope.device.clears[0].scissor);
        EXPECT_FALSE(scope.device.IsScissorEnabled());
    }
}

bool Linear()
{
    return true;
}

TEST(CameraRender, InLinearSpaceTheBackgroundIsClearedLinearised)
{
    ScreenScope screen;
    DeviceScope scope;
    ProbedCamera c("eye");
    c.camera->SetClearFlags(Camera::kClearSolidColor);
    c.camera->SetBackgroundColor(ColorRGBAf(0.5f, 0.02f, 1.0f, 0.5f));
    SetActiveColorSpaceIsLinearFunction(&Linear);
    Camera::Clear(*c.camera, false);
    SetActiveColorSpaceIsLinearFunction(nullptr);
    ASSERT_EQ(1u, scope.device.clears.size());
    EXPECT_NEAR(0.214f, scope.device.clears[0].color[0], 0.001f);
    EXPECT_NEAR(0.02f / 12.92f, scope.device.clears[0].color[1], 1e-6f);
    EXPECT_FLOAT_EQ(1.0f, scope.device.clears[0].color[2]);
    EXPECT_FLOAT_EQ(0.5f, scope.device.clears[0].color[3]); // alpha as it is
}

TEST(CameraRender, APartialClearOnADeviceThatCannotClearViewportsNeedsTheQuad)
{
    DeviceScope scope;
    scope.device.SetViewport(RectInt{0, 0, 10, 10});
    GraphicsHelper::ClearCapabilities caps;
    caps.clearsRespectViewport = false;
    GraphicsHelper::SetClearCapabilities(caps);
    static uint32_t s_QuadFlags = 0;
    GraphicsHelper::SetClearQuadFunction([](uint32_t flags, const float*) { s_QuadFlags = flags; });
    const float black[4] = {0, 0, 0, 0};
    GraphicsHelper::Clear(3, black, 1.0f, 0);
    GraphicsHelper::SetClearQuadFunction(nullptr);
    GraphicsHelper::SetClearCapabilities(GraphicsHelper::ClearCapabilities());
    EXPECT_TRUE(scope.device.clears.empty());
    EXPECT_EQ(3u, s_QuadFlags);
}
} // namespace

// Billboard nodes read the camera's billboard values and keyword; the camera set-up must write
// them for every camera, or billboards keep whatever the last writer left (none, at start-up).
TEST(CameraRender, SetupWritesTheBillboardCameraValuesForTheQualityLevel)
{
    ScreenScope screen;
    DeviceScope scope;
    const bool ownState = GetGlobalShaderState() == nullptr;
    GlobalShaderState::Create();
    ProbedCamera c("eye");
    QualitySettings* quality = GetQualitySettingsPtr();
    const int bit = ShaderKeywordMap::Create("BILLBOARD_FACE_CAMERA_POS");
    struct Case
    {
        Vector3f position;
        bool faceCameraPosition;
    };
    for (const Case& k : {Case{Vector3f(1, 2, 3), true}, Case{Vector3f(-4, 5, 6), false}})
    {
        if (quality != nullptr && !quality->m_QualitySettings.empty())
            const_cast<QualitySetting&>(quality->GetCurrent()).billboardsFaceCameraPosition = k.faceCameraPosition;
        const bool expectedKeyword = quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition;
        CameraRenderMatrices matrices;
        matrices.worldToCamera.SetScale(Vector3f(1, 1, -1)); // looking down +z
        matrices.projection.SetIdentity();
        matrices.position = k.position;
        Camera::SetupRender(*c.camera, matrices, 0);
        const Vector4f params = GetBuiltinVector(scope.device, "quellin_BillboardCameraParams");
        EXPECT_EQ(k.position.x, params.x);
        EXPECT_EQ(k.position.y, params.y);
        EXPECT_EQ(k.position.z, params.z);
        EXPECT_NEAR(3.0f * 3.14159265f / 2.0f, params.w, 1e-5f);
        EXPECT_NEAR(1.0f, GetBuiltinVector(scope.device, "quellin_BillboardTangent").x, 1e-6f);
        EXPECT_NEAR(-1.0f, GetBuiltinVector(scope.device, "quellin_BillboardNormal").z, 1e-6f);
        EXPECT_EQ(expectedKeyword, GetGlobalShaderState()->keywords.IsEnabled(bit));
    }
    if (ownState)
        GlobalShaderState::Destroy();
}
