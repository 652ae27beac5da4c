// Super-sized screen captures on the OpenGL ES device (Mesa, surfaceless): cameras clearing flat
// rectangles, as the CameraClears render scene does, captured plainly and at twice the size; the
// cameras' sub-pixel projections per sample, what is put back afterwards, and a failed sample read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/Player/RenderFrame.h"
#include "Runtime/Player/ScreenCapture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/MesaGlesDevice.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/LogRecorder.h"
#include "Tools/ImageDiff/ImageDiff.h"

namespace fs = std::filesystem;

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.graphicsDevice = false;
    return options;
}
const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

// The device whose reads of the frame can be made to fail after a number of good ones.
class ReadFailingDevice : public GfxDeviceGLES
{
public:
    int goodReadsLeft = -1; // -1: every read works
    bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32) override
    {
        if (goodReadsLeft == 0)
            return false;
        if (goodReadsLeft > 0)
            --goodReadsLeft;
        return GfxDeviceGLES::CaptureScreenshot(left, bottom, width, height, rgba32);
    }
};

struct SeenRender
{
    int32_t camera;
    Matrix4x4f projection;
    float mipBias;
    int32_t anisoMin, anisoMax;
};
std::vector<SeenRender> s_Seen;
Texture2D* s_MipMapped = nullptr;
// Set: this camera (a symmetric perspective) clears to a colour naming the sample it draws (red
// for the right column of samples, green for the upper row), so the woven image shows where
// each sample went.
int32_t s_MarkingCamera = 0;

// The render loop's place: the camera clears, and what the capture set for it is noted.
void ClearAndRecord(Camera& camera, CullResults&)
{
    if (camera.GetInstanceID() == s_MarkingCamera)
    {
        const Matrix4x4f& projection = camera.GetProjectionMatrix();
        camera.SetBackgroundColor(ColorRGBAf(projection.Get(0, 2) >= 0.0f ? 1.0f : 0.0f,
                                             projection.Get(1, 2) >= 0.0f ? 1.0f : 0.0f, 0.5f, 1));
    }
    Camera::Clear(camera, false);
    SeenRender seen = {camera.GetInstanceID(), camera.GetProjectionMatrix(), 0, 0, 0};
    seen.mipBias = s_MipMapped != nullptr ? s_MipMapped->GetSettings().m_MipBias : 0.0f;
    Texture::GetGlobalAnisoLimits(seen.anisoMin, seen.anisoMax);
    s_Seen.push_back(seen);
}

struct CameraState
{
    Rectf viewport;
    Matrix4x4f projection;
    bool ownProjection;
};

class SuperSizedCapture : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!mesa.Open(kGlesLevelES3, std::make_unique<ReadFailingDevice>()))
            GTEST_SKIP() << "no surfaceless Mesa context";
        ASSERT_NE(mesa.device, nullptr);
        device = static_cast<ReadFailingDevice*>(mesa.device.get());
        // A framebuffer of our own stands for the back buffer: there is no window.
        GlesApi& api = device->GetApi();
        colorBuffer = api.CreateRenderbuffer(1, api.translate.GetRenderTextureFormatRow(0, false), kWidth, kHeight);
        depthBuffer = api.CreateRenderbuffer(1, api.translate.GetDepthFormatRow(2), kWidth, kHeight);
        framebuffer = api.CreateFramebuffer();
        api.BindFramebuffer(0, framebuffer);
        api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
        api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        ASSERT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), api.gl.glCheckFramebufferStatus(GL_FRAMEBUFFER));
        device->SetBackBufferWithFramebuffer(framebuffer, kWidth, kHeight);
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = kWidth;
            h = kHeight;
        };
        SetCameraHooks(hooks);
        RenderLoopHooks loop;
        loop.runRenderLoop = &ClearAndRecord;
        SetRenderLoopHooks(loop);

        folder = fs::temp_directory_path() / ("quellin-supersize-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        MakeScene();
    }
    void TearDown() override
    {
        ShutdownScreenCapture();
        for (GameObject* go : objects)
            DestroyObjectChecked(go, true);
        objects.clear();
        for (Texture2D* texture : {s_MipMapped, plainTexture})
            if (texture != nullptr)
                Object::Destroy(texture);
        s_MipMapped = plainTexture = nullptr;
        s_Seen.clear();
        s_MarkingCamera = 0;
        SetRenderLoopHooks(RenderLoopHooks());
        SetCameraHooks(CameraHooks());
        fs::remove_all(folder);
        if (device == nullptr)
            return;
        GlesApi& api = device->GetApi();
        api.DeleteFramebuffer(framebuffer, {0, api.GetCurrentContextHandle()});
        api.DeleteRenderbuffer(colorBuffer);
        api.DeleteRenderbuffer(depthBuffer);
        mesa.Close();
    }

    // A grey screen, three flat rectangles (one seen by an orthographic camera, one by a camera
    // given a projection of its own) and a fourth over their corners; two textures.
    void MakeScene()
    {
        struct Entry
        {
            const char* name;
            Rectf rect;
            ColorRGBAf color;
            bool orthographic;
            bool givenProjection;
        };
        const Entry entries[] = {
            {"Back", Rectf(0, 0, 1, 1), ColorRGBAf(0.1f, 0.1f, 0.1f, 1), false, false},
            {"TopLeft", Rectf(0.125f, 0.5f, 0.375f, 0.375f), ColorRGBAf(0.9f, 0.1f, 0.1f, 1), false, false},
            {"TopRight", Rectf(0.5f, 0.5f, 0.375f, 0.375f), ColorRGBAf(0.1f, 0.8f, 0.2f, 1), true, false},
            {"BottomLeft", Rectf(0.125f, 0.125f, 0.375f, 0.375f), ColorRGBAf(0.2f, 0.3f, 0.9f, 1), false, true},
            {"Middle", Rectf(0.375f, 0.375f, 0.25f, 0.25f), ColorRGBAf(1, 0.85f, 0.1f, 1), false, false},
        };
        float depth = 0;
        for (const Entry& entry : entries)
        {
            GameObject* go = CreateGameObjectWithTransform(entry.name);
            Camera* camera = static_cast<Camera*>(AddComponentOfClass(*go, 20));
            camera->SetDepth(depth++);
            camera->SetNormalizedViewportRect(entry.rect);
            camera->SetClearFlags(Camera::kClearSolidColor);
            camera->SetBackgroundColor(entry.color);
            camera->SetOrthographic(entry.orthographic);
            if (entry.givenProjection)
            {
                Matrix4x4f projection;
                projection.SetPerspective(30.0f, 1.5f, 0.5f, 50.0f);
                camera->SetProjectionMatrix(projection);
            }
            objects.push_back(go);
            cameras.push_back(camera);
        }
        s_MipMapped = CreateTexture2D(8, 8, kTexFormatRGBA32, true);
        plainTexture = CreateTexture2D(8, 8, kTexFormatRGBA32, false);
        ASSERT_NE(s_MipMapped, nullptr);
        ASSERT_NE(plainTexture, nullptr);
        s_MipMapped->SetMipMapBias(0.25f);
        plainTexture->SetMipMapBias(-0.5f);
    }

    std::vector<CameraState> Cameras()
    {
        std::vector<CameraState> states;
        for (Camera* camera : cameras)
            states.push_back(
                {camera->GetNormalizedViewportRect(), camera->GetProjectionMatrix(), camera->HasOwnProjection()});
        return states;
    }
    void ExpectCamerasAre(const std::vector<CameraState>& before)
    {
        const std::vector<CameraState> now = Cameras();
        for (size_t c = 0; c < before.size(); ++c)
        {
            EXPECT_TRUE(now[c].viewport == before[c].viewport) << "camera " << c;
            EXPECT_EQ(now[c].ownProjection, before[c].ownProjection) << "camera " << c;
            for (int e = 0; e < 16; ++e)
                EXPECT_EQ(now[c].projection.m_Data[e], before[c].projection.m_Data[e])
                    << "camera " << c << " element " << e;
        }
    }

    // The frame as the player draws it, then a capture of it at `superSize` into `name`.
    fs::path Capture(const char* name, int32_t superSize)
    {
        RenderFrame(false);
        device->EndFrame();
        const fs::path path = folder / name;
        RequestScreenCapture(path.string(), superSize);
        s_Seen.clear();
        CaptureScreenshotIfRequested(*device);
        WaitForScreenshotWriter();
        return path;
    }

    MesaGlesDevice mesa;
    ReadFailingDevice* device = nullptr;
    GlesFramebuffer framebuffer = {};
    uint32_t colorBuffer = 0, depthBuffer = 0;
    fs::path folder;
    std::vector<GameObject*> objects;
    std::vector<Camera*> cameras;
    Texture2D* plainTexture = nullptr;
};

TEST_F(SuperSizedCapture, TwiceTheSizeWithEachPlainPixelAsATwoByTwoBlock)
{
    DiffImage plain, big;
    ASSERT_EQ(ReadDiffImage(Capture("plain.png", 1).string(), plain), "");
    LogRecorder log;
    ASSERT_EQ(ReadDiffImage(Capture("big.png", 2).string(), big), "");
    EXPECT_EQ(log.Messages(), std::vector<std::string>()) << "no warning, no error";
    ASSERT_EQ(big.width, 2 * kWidth);
    ASSERT_EQ(big.height, 2 * kHeight);

    // The plain capture's flat rectangles are really there (not a uniform picture).
    auto at = [](const DiffImage& image, int x, int y) { return &image.rgba[(size_t(y) * image.width + x) * 4]; };
    EXPECT_EQ(at(plain, 2, 2)[0], 26);                  // the grey screen, top left
    EXPECT_GT(at(plain, 10, kHeight - 1 - 26)[0], 200); // the red rectangle, above the middle
    EXPECT_GT(at(plain, 32, 24)[1], 200);               // the yellow one in the middle

    // Every block whose plain pixel is inside a flat area equals it within the tolerance; the
    // whole image, as the plain one drawn twice as large, passes the golden-image comparison.
    DiffImage doubled = big;
    int64_t blocks = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const uint8_t* p = at(plain, x, y);
            bool inside = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int nx = std::clamp(x + dx, 0, kWidth - 1), ny = std::clamp(y + dy, 0, kHeight - 1);
                    for (int c = 0; c < 4; ++c)
                        inside = inside && at(plain, nx, ny)[c] == p[c];
                }
            for (int by = 0; by < 2; ++by)
                for (int bx = 0; bx < 2; ++bx)
                {
                    std::copy(p, p + 4, &doubled.rgba[(size_t(2 * y + by) * doubled.width + 2 * x + bx) * 4]);
                    const uint8_t* q = at(big, 2 * x + bx, 2 * y + by);
                    if (inside)
                    {
                        for (int c = 0; c < 4; ++c)
                            ASSERT_LE(std::abs(int(q[c]) - int(p[c])), kChannelTolerance)
                                << "block of plain pixel (" << x << ", " << y << ") channel " << c;
                    }
                }
            blocks += inside ? 1 : 0;
        }
    EXPECT_GT(blocks, kWidth * kHeight / 2);
    const ImageComparison whole = CompareImages(doubled, big);
    EXPECT_TRUE(whole.matches) << DescribeComparison(doubled, big, whole);
}

TEST_F(SuperSizedCapture, EachSampleMovesTheProjectionsBySubPixelsAndEverythingIsPutBack)
{
    RenderFrame(false);
    device->EndFrame();
    const std::vector<CameraState> before = Cameras();
    int32_t anisoMin = 0, anisoMax = 0;
    Texture::GetGlobalAnisoLimits(anisoMin, anisoMax);
    const bool sRGB = device->GetSRGBWrite();

    s_MarkingCamera = cameras[0]->GetInstanceID();
    const fs::path path = Capture("big.png", 2);
    s_MarkingCamera = 0;
    // Sample (i, l) of pixel (x, y) lands at (2x + i, 2y + l), rows counted from the bottom as
    // the device counts them: the grey screen's corner shows the four marks.
    DiffImage big;
    ASSERT_EQ(ReadDiffImage(path.string(), big), "");
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 4; ++x)
        {
            const uint8_t* p = &big.rgba[(size_t(big.height - 1 - row) * big.width + x) * 4];
            EXPECT_EQ(p[0], x % 2 == 1 ? 255 : 0) << "pixel " << x << " of bottom row " << row;
            EXPECT_EQ(p[1], row % 2 == 1 ? 255 : 0) << "pixel " << x << " of bottom row " << row;
        }
    // Four samples, rows of samples outermost, each rendering the five cameras in depth order.
    ASSERT_EQ(s_Seen.size(), 4u * cameras.size());
    for (int32_t l = 0; l < 2; ++l)
        for (int32_t i = 0; i < 2; ++i)
            for (size_t c = 0; c < cameras.size(); ++c)
            {
                const SeenRender& seen = s_Seen[size_t(l * 2 + i) * cameras.size() + c];
                ASSERT_EQ(seen.camera, cameras[c]->GetInstanceID());
                const Rectf rect = cameras[c]->GetScreenViewportRect();
                const float dx = (i / 2.0f - 0.5f) / (0.5f * rect.width);
                const float dy = (l / 2.0f - 0.5f) / (0.5f * rect.height);
                const Matrix4x4f& own = before[c].projection;
                // Orthographic cameras move their translation column, perspective ones the z column.
                const int column = cameras[c]->GetOrthographic() ? 3 : 2;
                const float sign = column == 3 ? -1.0f : 1.0f;
                const std::string where =
                    "camera " + std::to_string(c) + " sample (" + std::to_string(i) + ", " + std::to_string(l) + ")";
                EXPECT_FLOAT_EQ(seen.projection.Get(0, column), own.Get(0, column) + sign * dx) << where;
                EXPECT_FLOAT_EQ(seen.projection.Get(1, column), own.Get(1, column) + sign * dy) << where;
                EXPECT_EQ(seen.projection.Get(0, 0), own.Get(0, 0)) << where;
                // While sampling, 2D mip-mapped textures are sharpened by 1 + log2(2) and the
                // anisotropy is 16.
                EXPECT_FLOAT_EQ(seen.mipBias, 0.25f - 2.0f) << where;
                EXPECT_EQ(seen.anisoMin, 16);
                EXPECT_EQ(seen.anisoMax, 16);
            }

    ExpectCamerasAre(before);
    EXPECT_FLOAT_EQ(s_MipMapped->GetSettings().m_MipBias, 0.25f);
    EXPECT_FLOAT_EQ(plainTexture->GetSettings().m_MipBias, -0.5f);
    int32_t nowMin = 0, nowMax = 0;
    Texture::GetGlobalAnisoLimits(nowMin, nowMax);
    EXPECT_EQ(nowMin, anisoMin);
    EXPECT_EQ(nowMax, anisoMax);
    EXPECT_EQ(device->GetSRGBWrite(), sRGB);
    EXPECT_FALSE(device->IsInsideFrame()) << "the samples' frame is closed again";
}

TEST_F(SuperSizedCapture, AFailedReadWritesNothingAndSaysSo)
{
    RenderFrame(false);
    device->EndFrame();
    const std::vector<CameraState> before = Cameras();
    struct Case
    {
        const char* file;
        int32_t superSize;
        int goodReads;
    };
    // The third of four samples, the first sample, and a plain capture.
    for (const Case& c : {Case{"third.png", 2, 2}, Case{"first.png", 2, 0}, Case{"plain.png", 1, 0}})
    {
        LogRecorder log;
        device->goodReadsLeft = c.goodReads;
        const fs::path path = Capture(c.file, c.superSize);
        device->goodReadsLeft = -1;
        EXPECT_EQ(1u, log.Count(kLogTypeError, "Failed to capture screen shot")) << c.file;
        EXPECT_FALSE(fs::exists(path)) << c.file;
        EXPECT_FALSE(IsScreenCaptureRequested());
        ExpectCamerasAre(before);
        EXPECT_FLOAT_EQ(s_MipMapped->GetSettings().m_MipBias, 0.25f) << c.file;
    }
    // Taken on another thread (a threaded device presents on its own): the cameras cannot be
    // rendered there, so nothing is sampled.
    {
        LogRecorder log;
        RequestScreenCapture((folder / "thread.png").string(), 2);
        std::thread present([this] { CaptureScreenshotIfRequested(*device); });
        present.join();
        EXPECT_EQ(1u, log.Count(kLogTypeError, "Failed to capture screen shot")) << "another thread";
        EXPECT_FALSE(fs::exists(folder / "thread.png"));
        EXPECT_TRUE(s_Seen.empty());
    }
    // The next request is taken as usual.
    DiffImage image;
    EXPECT_EQ(ReadDiffImage(Capture("after.png", 2).string(), image), "");
    EXPECT_EQ(image.width, 2 * kWidth);
}
} // namespace
