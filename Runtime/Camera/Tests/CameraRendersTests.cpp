// Camera renders outside the per-frame loop: standalone renders putting the device back, cubemap
// renders (messages, face masks, the camera's settings around the faces, the pixels that land in
// each face) and stereo renders through a recording VR device.
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/CameraRenders.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ImageFilters/Tests/BlitDeviceTest.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/ShaderTagMap.h"
#include "Runtime/Textures/Cubemap.h"

namespace
{
using namespace blittests;

// What the render loop saw of each render.
struct LoopCall
{
    int32_t renderingPath;
    float fov;
    float aspect;
    Matrix4x4f worldToCamera;
    Shader* replacement;
    int32_t tagIndex;
};
std::vector<LoopCall> s_Loop;

void RecordAndClear(Camera& camera, CullResults& results)
{
    s_Loop.push_back({camera.GetRenderingPathSetting(), camera.GetFov(), camera.GetAspect(),
                      camera.GetWorldToCameraMatrix(), results.replacementShader, results.replacementTagIndex});
    Camera::Clear(camera, false);
}

class CameraRendersOnDevice : public BlitDeviceTest
{
protected:
    void SetUp() override
    {
        BlitDeviceTest::SetUp();
        if (device == nullptr)
            return;
        s_Loop.clear();
        RenderLoopHooks loop;
        loop.runRenderLoop = &RecordAndClear;
        SetRenderLoopHooks(loop);
        go = MakeCameraObject("Eye", &camera, 0);
        owned.insert(owned.begin(), go);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 1, 0, 1));
    }
    void TearDown() override
    {
        SetRenderLoopHooks(RenderLoopHooks());
        BlitDeviceTest::TearDown();
    }
    RenderTexture* CubeTarget()
    {
        RenderTexture* texture = NewObject<RenderTexture>();
        texture->SetWidth(kSize);
        texture->SetHeight(kSize);
        texture->SetDimension(kTexDimCube);
        texture->SetDepthFormat(0);
        texture->AwakeAfterLoad(0);
        EXPECT_TRUE(texture->Create());
        owned.push_back(texture);
        return texture;
    }
    std::vector<uint8_t> ReadFace(RenderTexture* texture, int32_t face)
    {
        RenderTexture::SetActive(texture, 0, face, 0, 0);
        std::vector<uint8_t> pixels(size_t(kSize * kSize * 4));
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }

    ScreenScope screen{kSize, kSize};
    GameObject* go = nullptr;
    Camera* camera = nullptr;
};

TEST_F(CameraRendersOnDevice, AStandaloneRenderPutsTheDeviceBack)
{
    RenderTexture* target = Target();
    RenderTexture* elsewhere = Target();
    camera->SetTargetTexture(target->GetInstanceID());
    Camera* other = CurrentCamera();
    Fill(target, kBlack, kBlack);

    RenderTexture::SetActive(elsewhere, 0, -1, 0, 0);
    device->SetViewport({1, 2, 3, 4});
    device->SetScissorRect({2, 2, 5, 5});
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1, 2, 3));
    device->SetViewMatrix(view);
    Camera::StandaloneRender(*camera, Camera::kRenderFlagSetRenderTarget);
    ASSERT_EQ(s_Loop.size(), 1u);
    EXPECT_EQ(At(Read(target), 4, 4)[1], 255); // the camera drew into its target
    RenderTexture::SetActive(elsewhere, 0, -1, 0, 0);

    // Another run, checking the state straight after it.
    RenderTexture::SetActive(elsewhere, 0, -1, 0, 0);
    device->SetViewport({1, 2, 3, 4});
    device->SetScissorRect({2, 2, 5, 5});
    device->SetViewMatrix(view);
    Camera::StandaloneRender(*camera, Camera::kRenderFlagSetRenderTarget);
    EXPECT_EQ(RenderTexture::GetActive(0), elsewhere);
    EXPECT_EQ(device->GetViewport(), (RectInt{1, 2, 3, 4}));
    EXPECT_TRUE(device->IsScissorEnabled());
    EXPECT_EQ(device->GetScissorRect(), (RectInt{2, 2, 5, 5}));
    EXPECT_FLOAT_EQ(device->GetViewMatrix().Get(2, 3), 3.0f);
    EXPECT_EQ(GetRenderManagerPtr()->GetCurrentCamera(), other);
    device->DisableScissor();

    // Told not to restore, the camera stays current and its target stays bound.
    Camera::StandaloneRender(*camera, Camera::kRenderFlagSetRenderTarget | Camera::kRenderFlagDontRestoreRenderState);
    EXPECT_EQ(GetRenderManagerPtr()->GetCurrentCamera(), camera);
    EXPECT_EQ(RenderTexture::GetActive(0), target);
    camera->SetTargetTexture(0);
}

// A render inside another (a sky reflection drawn while the battle camera renders) sets the
// camera depth textures of its own; the outer render's come back afterwards. Many values stand
// before them in the global sheet, so a texture's byte offset is far from its property index.
int32_t GlobalTextureID(const char* name)
{
    const ShaderPropertySheet& sheet = GetGlobalShaderState()->properties;
    const int32_t index = sheet.FindProperty(FastPropertyName(name), ShaderPropertySheet::kTextureType);
    return index < 0 ? -1 : sheet.GetTextureRecord(index).textureID;
}

void SetDepthTextures(TextureID depth, TextureID normals)
{
    ShaderPropertySheet& sheet = GetGlobalShaderState()->properties;
    sheet.SetTextureID(FastPropertyName("_CameraDepthTexture"), depth, kTexDim2D, 0);
    sheet.SetTextureID(FastPropertyName("_CameraDepthNormalsTexture"), normals, kTexDim2D, 0);
}

TEST_F(CameraRendersOnDevice, AStandaloneRenderGivesBackTheCameraDepthTextures)
{
    ShaderPropertySheet& sheet = GetGlobalShaderState()->properties;
    for (int i = 0; i < 48; ++i)
        sheet.SetVector(FastPropertyName(("_SavedStateValue" + std::to_string(i)).c_str()), Vector4f(float(i), 0, 0, 0),
                        0);
    SetDepthTextures(77, 78);
    RenderLoopHooks loop;
    loop.runRenderLoop = [](Camera& camera, CullResults&) {
        SetDepthTextures(99, 98);
        Camera::Clear(camera, false);
    };
    SetRenderLoopHooks(loop);
    Camera::StandaloneRender(*camera, 0);
    EXPECT_EQ(GlobalTextureID("_CameraDepthTexture"), 77);
    EXPECT_EQ(GlobalTextureID("_CameraDepthNormalsTexture"), 78);

    // Told not to restore, the render's own stay.
    Camera::StandaloneRender(*camera, Camera::kRenderFlagDontRestoreRenderState);
    EXPECT_EQ(GlobalTextureID("_CameraDepthTexture"), 99);
    EXPECT_EQ(GlobalTextureID("_CameraDepthNormalsTexture"), 98);
}

TEST_F(CameraRendersOnDevice, AReplacementShaderAndItsTagReachTheRender)
{
    Camera::StandaloneRender(*camera, 0, copyShader, "RenderType");
    Camera::StandaloneRender(*camera, 0, copyShader, "");
    Camera::StandaloneRender(*camera, 0);
    ASSERT_EQ(s_Loop.size(), 3u);
    EXPECT_EQ(s_Loop[0].replacement, copyShader);
    EXPECT_EQ(s_Loop[0].tagIndex, ShaderTagMap::GetOrCreate("RenderType"));
    EXPECT_EQ(s_Loop[1].replacement, copyShader);
    EXPECT_EQ(s_Loop[1].tagIndex, -1);
    EXPECT_EQ(s_Loop[2].replacement, nullptr);
}

TEST_F(CameraRendersOnDevice, CubemapRendersRefuseTexturesTheyCannotFill)
{
    Cubemap* locked = NewObject<Cubemap>();
    owned.push_back(locked);
    ASSERT_TRUE(locked->InitTexture(kSize, kSize, 4, 0, 6, -1, 0));
    locked->SetIsReadable(false);
    Cubemap* compressed = NewObject<Cubemap>();
    owned.push_back(compressed);
    ASSERT_TRUE(compressed->InitTexture(kSize, kSize, 10, 0, 6, -1, 0)); // DXT1
    RenderTexture* flat = Target();
    struct Case
    {
        Texture* texture;
        const char* message;
    };
    const Case cases[] = {
        {locked, "Unable to render to cubemap, make sure it's marked as'Readable'"},
        {compressed, "Unsupported cubemap format - needs to be RGBA32, ARGB32 or RGB24"},
        {flat, "Render texture must be a cubemap"},
        {nullptr, "A valid Cubemap texture or render texture must be provided"},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        EXPECT_FALSE(Camera::RenderToCubemap(*camera, c.texture, 63)) << c.message;
        EXPECT_EQ(log.Count(kLogTypeError, c.message), 1u) << c.message;
    }
    EXPECT_TRUE(s_Loop.empty());

    // Without cube render targets on the device: false and nothing logged.
    RenderTexture* cube = CubeTarget();
    GetGraphicsCaps().supportsRenderToCubemap = false;
    LogRecorder log;
    EXPECT_FALSE(Camera::RenderToCubemap(*camera, cube, 63));
    GetGraphicsCaps().supportsRenderToCubemap = true;
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    EXPECT_TRUE(s_Loop.empty());
}

TEST_F(CameraRendersOnDevice, FacesOfTheMaskRenderAlongTheWorldAxesAndTheCameraIsGivenBack)
{
    RenderTexture* cube = CubeTarget();
    for (int32_t face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(cube, 0, face, 0, 0);
        device->SetViewport({0, 0, kSize, kSize});
        device->Clear(1, kRed, 1.0f, 0);
    }
    go->QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    camera->SetRenderingPath(3); // deferred
    camera->SetFov(40);
    RenderTexture* target = Target();
    camera->SetTargetTexture(target->GetInstanceID());
    const float aspect = camera->GetAspect();

    // Mask 0 succeeds without rendering anything.
    EXPECT_TRUE(Camera::RenderToCubemap(*camera, cube, 0));
    EXPECT_TRUE(s_Loop.empty());

    EXPECT_TRUE(Camera::RenderToCubemap(*camera, cube, (1 << 2) | (1 << 5)));
    ASSERT_EQ(s_Loop.size(), 2u);
    const int32_t faces[2] = {2, 5};
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(s_Loop[i].renderingPath, 1);
        EXPECT_FLOAT_EQ(s_Loop[i].fov, 90.0f);
        EXPECT_FLOAT_EQ(s_Loop[i].aspect, 1.0f);
        Matrix4x4f toCentre, expected;
        toCentre.SetTranslate(Vector3f(-1, -2, -3));
        MultiplyMatrices4x4(CubemapFaceRotation(faces[i]), toCentre, expected);
        for (int e = 0; e < 16; ++e)
            EXPECT_NEAR(s_Loop[i].worldToCamera.m_Data[e], expected.m_Data[e], 1e-5f) << faces[i];
    }
    for (int32_t face = 0; face < 6; ++face)
    {
        const std::vector<uint8_t> pixels = ReadFace(cube, face);
        const uint8_t* pixel = At(pixels, 7, 7);
        const bool rendered = face == 2 || face == 5;
        EXPECT_EQ(pixel[1], rendered ? 255 : 0) << face;
        EXPECT_EQ(pixel[0], rendered ? 0 : 255) << face;
    }
    EXPECT_EQ(camera->GetRenderingPathSetting(), 3);
    EXPECT_FLOAT_EQ(camera->GetFov(), 40.0f);
    EXPECT_FLOAT_EQ(camera->GetAspect(), aspect);
    EXPECT_EQ(camera->GetTargetTexture(), target->GetInstanceID());
    // The view follows the Transform again.
    Matrix4x4f view = camera->GetWorldToCameraMatrix();
    EXPECT_NEAR(view.Get(0, 3), -1.0f, 1e-5f);
    EXPECT_EQ(GetRenderTextureTempManager().GetTakenCount(), 0);
    camera->SetTargetTexture(0);
}

TEST_F(CameraRendersOnDevice, ACubemapTextureReadsEveryFaceBack)
{
    Cubemap* cubemap = NewObject<Cubemap>();
    owned.push_back(cubemap);
    ASSERT_TRUE(cubemap->InitTexture(kSize, kSize, 4, 0, 6, -1, 0));
    EXPECT_TRUE(Camera::RenderToCubemap(*camera, cubemap, 63));
    EXPECT_EQ(s_Loop.size(), 6u);
    for (int32_t face = 0; face < 6; ++face)
    {
        ColorRGBA32 colors[4];
        ASSERT_TRUE(cubemap->GetPixelsForMip(0, 0, 2, 2, 0, colors, face));
        EXPECT_EQ(colors[3].g, 255) << face;
        EXPECT_EQ(colors[3].r, 0) << face;
    }
}

// A VR device that records the calls of a stereo render and moves the camera's viewport per eye.
class RecordingVRDevice : public IVRDevice, public CameraStereoDevice
{
public:
    bool GetEnabled() const override { return true; }
    Matrix4x4f GetEyeViewMatrix(Camera&, int32_t eye) override
    {
        Matrix4x4f m;
        m.SetTranslate(Vector3f(eye == 0 ? 0.5f : -0.5f, 0, 0));
        return m;
    }
    Matrix4x4f GetEyeProjection(Camera& camera, int32_t) override { return camera.GetProjectionMatrix(); }
    void GetCombinedCulling(Camera&, Matrix4x4f& view, Matrix4x4f& projection, float& distance) override
    {
        calls.push_back("combined");
        view.SetIdentity();
        projection.SetIdentity();
        distance = 0;
    }
    void BeginStereo(Camera&, bool single) override { calls.push_back(single ? "begin single" : "begin"); }
    void BeginEye(Camera& camera, int32_t eye, uint32_t) override
    {
        calls.push_back("eye " + std::to_string(eye));
        camera.SetNormalizedViewportRect(Rectf(0.5f * float(eye), 0, 0.5f, 1));
    }
    void EndEye(Camera&, int32_t eye) override { calls.push_back("end eye " + std::to_string(eye)); }
    void EndStereo(Camera&) override { calls.push_back("end"); }
    bool CullsEyesTogether() const override { return together; }
    void AfterEyeCleared(Camera&) override { calls.push_back("cleared"); }
    std::vector<std::string> calls;
    bool together = true;
};

struct EyeRender
{
    float viewX;
    bool culled;
    bool stereo;
};
std::vector<EyeRender> s_Eyes;

void RecordEye(Camera& camera, CullResults& results, const CameraRenderMatrices& matrices, uint32_t)
{
    s_Eyes.push_back({matrices.worldToCamera.Get(0, 3), results.IsCulled(), camera.IsRenderingStereo()});
}

struct VRScope
{
    explicit VRScope(IVRDevice* device) : previous(GetVRDeviceInterface()) { SetVRDeviceInterface(device); }
    ~VRScope() { SetVRDeviceInterface(previous); }
    IVRDevice* previous;
};

void ClearAndRecordEye(Camera& camera, CullResults& results, const CameraRenderMatrices& matrices, uint32_t flags)
{
    Camera::Clear(camera, false);
    RecordEye(camera, results, matrices, flags);
}

TEST_F(CameraRendersOnDevice, EachEyeIsMaskedAfterItsClearAndADeviceCanAskForACullPerEye)
{
    RecordingVRDevice vr;
    VRScope scope(&vr);
    camera->SetTargetTexture(Target()->GetInstanceID());
    camera->SetTargetEye(3);
    struct Case
    {
        bool together;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {true, {"begin single", "combined", "eye 0", "cleared", "end eye 0", "eye 1", "cleared", "end eye 1", "end"}},
        {false, {"begin", "eye 0", "cleared", "end eye 0", "eye 1", "cleared", "end eye 1", "end"}},
    };
    for (const Case& c : cases)
    {
        vr.together = c.together;
        vr.calls.clear();
        s_Eyes.clear();
        Camera::StereoRender(*camera, 0, 5, &ClearAndRecordEye);
        EXPECT_EQ(vr.calls, c.calls) << c.together;
        ASSERT_EQ(s_Eyes.size(), 2u);
        EXPECT_TRUE(s_Eyes[0].culled && s_Eyes[1].culled);
    }
    // A clear outside a stereo render masks nothing.
    vr.calls.clear();
    Camera::Clear(*camera, false);
    EXPECT_TRUE(vr.calls.empty());
}

TEST_F(CameraRendersOnDevice, StereoRendersFollowTheTargetEyes)
{
    s_Eyes.clear();
    // Without a VR device nothing happens.
    Camera::StereoRender(*camera, 0, 0, &RecordEye);
    EXPECT_TRUE(s_Eyes.empty());
    EXPECT_FALSE(camera->IsRenderingStereo());

    RecordingVRDevice vr;
    VRScope scope(&vr);
    const Rectf viewport(0.1f, 0.2f, 0.7f, 0.6f);
    camera->SetNormalizedViewportRect(viewport);
    RenderTexture* target = Target();
    camera->SetTargetTexture(target->GetInstanceID());
    struct Case
    {
        int32_t targetEye;
        std::vector<std::string> calls;
        std::vector<float> viewX;
    };
    const Case cases[] = {
        {2, {"begin", "eye 1", "end eye 1", "end"}, {-0.5f}},
        {1, {"begin", "eye 0", "end eye 0", "end"}, {0.5f}},
        {3, {"begin single", "combined", "eye 0", "end eye 0", "eye 1", "end eye 1", "end"}, {0.5f, -0.5f}},
    };
    for (const Case& c : cases)
    {
        vr.calls.clear();
        s_Eyes.clear();
        camera->SetTargetEye(c.targetEye);
        Camera::StereoRender(*camera, 0, 5, &RecordEye);
        EXPECT_EQ(vr.calls, c.calls) << c.targetEye;
        ASSERT_EQ(s_Eyes.size(), c.viewX.size()) << c.targetEye;
        for (size_t i = 0; i < s_Eyes.size(); ++i)
        {
            EXPECT_FLOAT_EQ(s_Eyes[i].viewX, c.viewX[i]) << c.targetEye;
            EXPECT_TRUE(s_Eyes[i].culled);
            EXPECT_TRUE(s_Eyes[i].stereo);
        }
        // The camera ends on the back buffer with its own viewport and matrices.
        EXPECT_EQ(camera->GetTargetTexture(), 0) << c.targetEye;
        EXPECT_EQ(camera->GetNormalizedViewportRect(), viewport);
        EXPECT_TRUE(camera->HasOwnProjection());
        EXPECT_FALSE(camera->IsRenderingStereo());
    }
}
} // namespace
