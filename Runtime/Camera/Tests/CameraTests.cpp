// Camera: defaults, the consistency repair, matrices, targets, copying, the stored form.
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

class CameraTestAccess
{
public:
    static void SetRendering(Camera& camera, bool on) { camera.m_IsRendering = on; }
    static void SetNear(Camera& camera, float value) { camera.m_NearClip = value; }
    static void SetFar(Camera& camera, float value) { camera.m_FarClip = value; }
};

namespace
{
struct CameraObject
{
    explicit CameraObject(float depth = 0) : go(MakeCameraObject("Camera", &camera, depth)) {}
    ~CameraObject() { DestroyObject(go); }
    GameObject* go;
    Camera* camera;
};

TEST(Camera, ANewCameraHasTheDocumentedDefaults)
{
    CameraObject c;
    const Camera& cam = *c.camera;
    struct Row
    {
        const char* what;
        double got, want;
    };
    const Row rows[] = {
        {"clear flags", double(cam.GetClearFlags()), 1},
        {"background r", cam.GetBackgroundColor().r, 49.0 / 255},
        {"background g", cam.GetBackgroundColor().g, 77.0 / 255},
        {"background b", cam.GetBackgroundColor().b, 121.0 / 255},
        {"background a", cam.GetBackgroundColor().a, 0},
        {"rect x", cam.GetNormalizedViewportRect().x, 0},
        {"rect width", cam.GetNormalizedViewportRect().width, 1},
        {"rect height", cam.GetNormalizedViewportRect().height, 1},
        {"near", cam.GetNear(), 0.3},
        {"far", cam.GetFar(), 1000},
        {"fov", cam.GetFov(), 60},
        {"orthographic size", cam.GetOrthographicSize(), 5},
        {"depth", cam.GetDepth(), 0},
        {"culling mask", double(cam.GetCullingMask()), double(0xFFFFFFFFu)},
        {"event mask", double(cam.GetEventMask()), double(0xFFFFFFFFu)},
        {"rendering path", double(cam.GetRenderingPathSetting()), -1},
        {"target eye", double(cam.GetTargetEye()), 3},
        {"occlusion culling", double(cam.GetOcclusionCulling()), 1},
        {"stereo separation", cam.GetStereoSeparation(), 0.022},
        {"stereo convergence", cam.GetStereoConvergence(), 10},
        {"orthographic", double(cam.GetOrthographic()), 0},
        {"HDR", double(cam.GetHDR()), 0},
        {"target display", double(cam.GetTargetDisplay()), 0},
    };
    for (const Row& row : rows)
        EXPECT_NEAR(row.want, row.got, 1e-6) << row.what;
}

TEST(Camera, CheckConsistencyRepairsOutOfRangeValues)
{
    struct Case
    {
        bool orthographic;
        float nearPlane, farPlane;
        int32_t path;
        float wantNear, wantFar;
        int32_t wantPath;
    };
    const Case cases[] = {
        {false, 0.001f, 1000, -1, 0.01f, 1000, -1}, // perspective near below 0.01
        {true, -5, 1000, 0, -5, 1000, 0},           // orthographic cameras keep any near plane
        {false, 0.01f, 0.005f, 1, 0.01f, 0.02f, 1}, // far at least near + 0.01
        {false, 0.3f, 1000, 9, 0.3f, 1000, 3},      // path clamped to -1..3
        {false, 0.3f, 1000, -7, 0.3f, 1000, -1},
    };
    for (const Case& c : cases)
    {
        CameraObject o;
        o.camera->SetOrthographic(c.orthographic);
        CameraTestAccess::SetNear(*o.camera, c.nearPlane);
        CameraTestAccess::SetFar(*o.camera, c.farPlane);
        o.camera->SetRenderingPath(c.path);
        o.camera->CheckConsistency();
        EXPECT_FLOAT_EQ(c.wantNear, o.camera->GetNear());
        EXPECT_FLOAT_EQ(c.wantFar, o.camera->GetFar());
        EXPECT_EQ(c.wantPath, o.camera->GetRenderingPathSetting());
    }
}

TEST(Camera, RenderingPathKeepsTheDeferredPathsWhenTheDeviceCan)
{
    struct Case
    {
        int32_t path;
        bool deferredCaps;
        int32_t targets;
        bool orthographic;
        int32_t want;
    };
    const Case cases[] = {
        {0, true, 4, false, 0},
        {1, true, 4, false, 1},
        {3, true, 4, false, 3},
        {3, true, 8, false, 3},
        {3, true, 2, false, 1},
        {3, false, 4, false, 1},
        {3, true, 4, true, 1},
        // The light pre-pass draws into one colour target at a time.
        {2, true, 4, false, 2},
        {2, true, 1, false, 2},
        {2, false, 4, false, 1},
        {2, true, 4, true, 1},
    };
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedDeferred = caps.supportsDeferredLighting;
    const int32_t savedTargets = caps.maxMRTs;
    for (const Case& c : cases)
    {
        caps.supportsDeferredLighting = c.deferredCaps;
        caps.maxMRTs = c.targets;
        CameraObject o;
        o.camera->SetOrthographic(c.orthographic);
        o.camera->SetRenderingPath(c.path);
        EXPECT_EQ(c.want, o.camera->GetRenderingPath()) << "path " << c.path << " caps " << c.deferredCaps
                                                        << " targets " << c.targets << " ortho " << c.orthographic;
        EXPECT_EQ(c.path, o.camera->GetRenderingPathSetting());
    }
    caps.supportsDeferredLighting = savedDeferred;
    caps.maxMRTs = savedTargets;
}

TEST(Camera, SetProjectionMatrixKeepsTheNonJitteredProjectionOnlyForUnjitteredMatrices)
{
    CameraObject o;
    Matrix4x4f plain;
    plain.SetPerspective(50, 1.5f, 0.5f, 200);
    o.camera->SetProjectionMatrix(plain);
    Matrix4x4f expected = plain;
    expected.AdjustDepthRange(o.camera->GetProjectionNear(), 0.5f, o.camera->GetFar());
    EXPECT_TRUE(o.camera->GetNonJitteredProjectionMatrix(0.5f).CompareApproximately(expected, 1e-5f));

    Matrix4x4f jittered = plain;
    jittered.Get(2, 0) = 0.01f;
    o.camera->SetProjectionMatrix(jittered);
    EXPECT_TRUE(o.camera->GetProjectionMatrix() == jittered);
    // The non-jittered projection is still the plain one.
    EXPECT_FLOAT_EQ(0.0f, o.camera->GetNonJitteredProjectionMatrix(0.5f).Get(2, 0));
}

TEST(Camera, TheProjectionNearAndFarOfACustomDiagonalProjectionComeFromTheMatrix)
{
    CameraObject o;
    Matrix4x4f custom;
    custom.SetPerspective(60, 1, 2, 50);
    o.camera->SetProjectionMatrix(custom);
    EXPECT_NEAR(2.0f, o.camera->GetProjectionNear(), 1e-4f);
    EXPECT_NEAR(50.0f, o.camera->GetProjectionFar(), 1e-2f);
    // While implicit the fields answer.
    o.camera->ResetProjectionMatrix();
    EXPECT_FLOAT_EQ(0.3f, o.camera->GetProjectionNear());
}

TEST(Camera, ASavedMatricesStateRestoresMatricesAndFlags)
{
    CameraObject o;
    Camera::MatricesState saved;
    o.camera->GetMatricesState(saved);
    Matrix4x4f custom;
    custom.SetOrtho(-1, 1, -1, 1, 0.1f, 10);
    o.camera->SetProjectionMatrix(custom);
    o.camera->SetWorldToCameraMatrix(custom);
    o.camera->SetMatricesState(saved);
    // Implicit again: the projection follows the fields once more.
    o.camera->SetFov(90);
    EXPECT_NEAR(1.0f, o.camera->GetProjectionMatrix().Get(1, 1), 1e-5f);
    EXPECT_FALSE(o.camera->GetWorldToCameraMatrix() == custom);
}

TEST(Camera, TheImplicitMatricesFollowTheTransform)
{
    ScreenScope screen;
    CameraObject o;
    Transform* t = static_cast<Transform*>(o.go->GetTransformComponent());
    t->SetPosition(Vector3f(0, 0, -10));
    const Vector3f inView = o.camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0, 0, 0));
    // The camera looks along its -z: a point ahead has negative camera-space z.
    EXPECT_NEAR(-10.0f, inView.z, 1e-5f);
    t->SetPosition(Vector3f(0, 0, -20));
    EXPECT_NEAR(-20.0f, o.camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0, 0, 0)).z, 1e-5f);
}

struct FakeTextures
{
    static int releases;
    static void Install()
    {
        releases = 0;
        CameraTargetTextures textures;
        textures.getSize = [](int32_t id, int32_t& w, int32_t& h) {
            w = 256;
            h = 128;
            return id != 0;
        };
        textures.releaseSurfaces = [](int32_t) { ++releases; };
        SetCameraTargetTextures(textures);
    }
    ~FakeTextures() { SetCameraTargetTextures(CameraTargetTextures()); }
};
int FakeTextures::releases = 0;

TEST(Camera, ATargetTextureMovesAnEnabledCameraToTheOffscreenList)
{
    FakeTextures scope;
    FakeTextures::Install();
    CameraObject o;
    RenderManager& manager = GetRenderManager();
    const int32_t id = o.camera->GetInstanceID();
    auto contains = [id](const RenderManager::CameraList& list) {
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    EXPECT_TRUE(contains(manager.GetOnscreenCameras()));
    o.camera->SetTargetTexture(4242);
    EXPECT_FALSE(contains(manager.GetOnscreenCameras()));
    EXPECT_TRUE(contains(manager.GetOffscreenCameras()));
    // Its pixel rectangle is the texture's.
    EXPECT_EQ(256, o.camera->GetScreenViewportRectInt().width);
    EXPECT_FLOAT_EQ(2.0f, o.camera->GetAspect());
    o.camera->SetTargetTexture(0);
    EXPECT_TRUE(contains(manager.GetOnscreenCameras()));
}

TEST(Camera, DestroyingACameraReleasesItsTargetsSurfacesNotTheTexture)
{
    FakeTextures scope;
    FakeTextures::Install();
    GameObject* holder = CreateGameObjectWithTransform("Texture stand-in");
    const int32_t textureID = holder->GetInstanceID();
    {
        CameraObject o;
        o.camera->SetTargetTexture(textureID);
    }
    EXPECT_EQ(1, FakeTextures::releases);
    EXPECT_EQ(holder, Object::IDToPointer(textureID));
    DestroyObject(holder);
}

TEST(Camera, CopyFromCopiesSettingsButNoGuardsOrCallbacks)
{
    CameraObject a, b;
    a.camera->SetFov(35);
    a.camera->SetClearFlags(Camera::kClearSolidColor);
    a.camera->SetBackgroundColor(ColorRGBAf(1, 0, 0, 1));
    a.camera->SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 1));
    a.camera->SetCullingMask(0x10);
    static_cast<Transform*>(a.go->GetTransformComponent())->SetPosition(Vector3f(3, 4, 5));
    int calls = 0;
    a.camera->AddRenderCallback([](Camera&, void* data) { ++*static_cast<int*>(data); }, &calls);
    CameraTestAccess::SetRendering(*a.camera, true);

    b.camera->CopyFrom(*a.camera);
    CameraTestAccess::SetRendering(*a.camera, false);
    EXPECT_FLOAT_EQ(35, b.camera->GetFov());
    EXPECT_EQ(uint32_t(Camera::kClearSolidColor), b.camera->GetClearFlags());
    EXPECT_FLOAT_EQ(1.0f, b.camera->GetBackgroundColor().r);
    EXPECT_FLOAT_EQ(0.5f, b.camera->GetNormalizedViewportRect().x);
    EXPECT_EQ(0x10u, b.camera->GetCullingMask());
    EXPECT_FLOAT_EQ(3.0f, b.camera->GetPosition().x);
    EXPECT_FALSE(b.camera->IsRendering());
    // The render callbacks stay the source's own: removing the copy's finds none.
    b.camera->RemoveRenderCallback([](Camera&, void*) {}, nullptr);
    EXPECT_EQ(0, calls);
}

TEST(Camera, SettingMotionVectorsWithoutDepthWarnsAndAddsDepth)
{
    CameraObject o;
    LogRecorder log;
    o.camera->SetDepthTextureMode(Camera::kMotionVectors);
    EXPECT_EQ(uint32_t(Camera::kMotionVectors | Camera::kDepthTexture), o.camera->GetDepthTextureMode());
    EXPECT_EQ(1, log.Count(kLogTypeWarning, "Motion vectors require depth texture."));
}

// Cameras without a game object: a stored component names its owner, and these records must not
// reach a live one.
struct FreeCamera
{
    FreeCamera() : camera(NewObject<Camera>()) {}
    ~FreeCamera() { Object::Destroy(camera); }
    Camera* camera;
};

TEST(Camera, TheStoredFormRoundTripsAndOldPathsAreRepairedOnLoad)
{
    FreeCamera o;
    o.camera->SetFov(42);
    o.camera->SetOrthographic(true);
    o.camera->SetDepth(3);
    o.camera->SetCullingMask(0x5);
    o.camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    o.camera->SetRenderingPath(9);
    const std::vector<uint8_t> bytes = WriteBytes(*o.camera);
    FreeCamera copy;
    ASSERT_TRUE(ReadBytes(*copy.camera, bytes, false));
    copy.camera->CheckConsistency();
    EXPECT_FLOAT_EQ(42, copy.camera->GetFov());
    EXPECT_TRUE(copy.camera->GetOrthographic());
    EXPECT_FLOAT_EQ(3, copy.camera->GetDepth());
    EXPECT_EQ(0x5u, copy.camera->GetCullingMask());
    EXPECT_FLOAT_EQ(0.75f, copy.camera->GetBackgroundColor().b);
    EXPECT_EQ(3, copy.camera->GetRenderingPathSetting());
}

TEST(Camera, DamagedStoredCamerasAreRefusedNeverTrusted)
{
    FreeCamera o;
    const std::vector<uint8_t> bytes = WriteBytes(*o.camera);
    LogRecorder log;
    const DamagedReads reads = ReadDamagedRecords(o.camera->GetType(), bytes, TreeOf(*o.camera));
    EXPECT_GE(reads.binaryReads, bytes.size());
    EXPECT_EQ(reads.binaryRefused, reads.binaryReads);
    EXPECT_GE(log.Count(kLogTypeError, "is corrupted!"), reads.binaryRefused);
}
} // namespace
