// Cameras end to end on the OpenGL ES device (Mesa, surfaceless): two cameras side by side over
// three frames of the player's render slot, their callbacks in depth order, and each camera's
// clear read back from its half of the target.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/Player/RenderFrame.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 32;

// The render loop's place: the cameras clear by their settings and draw nothing else.
void ClearOnly(Camera& camera, CullResults&)
{
    Camera::Clear(camera, false);
}

class CameraDrawn : public testing::Test
{
protected:
    void SetUp() override
    {
        GetGraphicsCaps().ResetToDefaults();
        ResetGraphicsCapsGLES(GetGlesCaps());
        context = plat::GLContext::create(3);
        if (context == nullptr || !plat::GLContext::setCurrentContext(context.get()))
            GTEST_SKIP() << "no surfaceless Mesa context";
        previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
        // The pointer falls back to the main device when no real device is set: restore "none" then.
        previousReal = GetRealGfxDevicePointer() != previous ? GetRealGfxDevicePointer() : nullptr;
        device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(device->Init(kGlesLevelES3));
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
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
        RenderLoopHooks loop;
        loop.runRenderLoop = &ClearOnly;
        SetRenderLoopHooks(loop);
    }
    void TearDown() override
    {
        SetRenderLoopHooks(RenderLoopHooks());
        if (device == nullptr)
            return;
        GlesApi& api = device->GetApi();
        api.DeleteFramebuffer(framebuffer, {0, api.GetCurrentContextHandle()});
        api.DeleteRenderbuffer(colorBuffer);
        api.DeleteRenderbuffer(depthBuffer);
        SetGfxDevice(previous);
        SetRealGfxDevice(previousReal);
        device.reset();
        GetGraphicsCaps().ResetToDefaults();
        ResetGraphicsCapsGLES(GetGlesCaps());
    }

    std::shared_ptr<plat::GLContext> context;
    std::unique_ptr<GfxDeviceGLES> device;
    GfxDevice* previous = nullptr;
    GfxDevice* previousReal = nullptr;
    GlesFramebuffer framebuffer = {};
    uint32_t colorBuffer = 0, depthBuffer = 0;
};

TEST_F(CameraDrawn, TwoCamerasRenderInDepthOrderAndClearTheirHalves)
{
    ScreenScope screen(kWidth, kHeight);
    struct Eye
    {
        const char* name;
        float depth;
        Rectf rect;
        ColorRGBAf color;
    };
    // Added right first: the depth, not the order of adding, decides.
    const Eye eyes[] = {{"right", 1, Rectf(0.5f, 0, 0.5f, 1), ColorRGBAf(0, 0, 1, 1)},
                        {"left", 0, Rectf(0, 0, 0.5f, 1), ColorRGBAf(1, 0, 0, 1)}};
    std::vector<GameObject*> objects;
    for (const Eye& eye : eyes)
    {
        Camera* camera = nullptr;
        GameObject* go = MakeCameraObject(eye.name, &camera, eye.depth);
        camera->SetNormalizedViewportRect(eye.rect);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(eye.color);
        auto* probe = static_cast<CameraProbe*>(AddComponentOfClass(*go, 99049));
        probe->name = eye.name;
        objects.push_back(go);
    }
    ProbeLog().clear();
    for (int frame = 0; frame < 3; ++frame)
        RenderFrame(false);
    device->EndFrame();

    std::vector<std::string> wanted;
    for (int frame = 0; frame < 3; ++frame)
        for (const char* name : {"left", "right"})
            for (const char* message : {" OnPreCull", " OnPreRender", " OnPostRender"})
                wanted.push_back(std::string(name) + message);
    EXPECT_EQ(wanted, ProbeLog());

    RenderTargetSetup setup = {};
    setup.color[0] = device->GetBackBufferColorSurface();
    setup.depth = device->GetBackBufferDepthSurface();
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device->SetRenderTargets(setup);
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    ImageReference image(kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, pixels.data());
    ASSERT_TRUE(device->ReadbackImage(image, 0, 0, kWidth, kHeight, 0, 0));
    auto near = [&](int x, int y, int r, int g, int b) {
        const uint8_t* p = &pixels[(size_t(y) * kWidth + x) * 4];
        return std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2;
    };
    for (int y : {1, kHeight / 2, kHeight - 2})
    {
        EXPECT_TRUE(near(2, y, 255, 0, 0)) << "left at row " << y;
        EXPECT_TRUE(near(kWidth / 2 - 2, y, 255, 0, 0)) << "left edge at row " << y;
        EXPECT_TRUE(near(kWidth / 2 + 1, y, 0, 0, 255)) << "right edge at row " << y;
        EXPECT_TRUE(near(kWidth - 2, y, 0, 0, 255)) << "right at row " << y;
    }
    for (GameObject* go : objects)
        DestroyObject(go);
}
} // namespace
