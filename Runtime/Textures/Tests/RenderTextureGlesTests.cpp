// Render textures on the OpenGL ES device (Mesa, surfaceless): a 4-sample texture is cleared and
// drawn into with the device's quad blitter, resolved by binding the back buffer, drawn onto the
// back buffer, read back with ReadPixels, encoded as PNG and decoded again.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/StoredRecords.h"

// Under LeakSanitizer, the allocations Mesa's libraries keep until the process ends are not
// leaks of ours (the same list the OpenGL ES back end's tests pass in their environment).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libEGL_mesa.so\nleak:libglapi.so\nleak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\n";
}

namespace
{
constexpr int32_t kSide = 256;
const ColorRGBA32 kClear(51, 102, 204, 255);
const ColorRGBA32 kTexels[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 255),
                                ColorRGBA32(255, 255, 255, 255)};

class RenderTextureGlesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetGraphicsCaps().ResetToDefaults();
        ResetGraphicsCapsGLES(GetGlesCaps());
        context = plat::GLContext::create(3);
        if (context == nullptr || !plat::GLContext::setCurrentContext(context.get()))
            GTEST_SKIP() << "no surfaceless Mesa context";
        device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(device->Init(kGlesLevelES3));
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
        GlesApi& api = device->GetApi();
        colorBuffer = api.CreateRenderbuffer(1, api.translate.GetRenderTextureFormatRow(0, false), kSide, kSide);
        depthBuffer = api.CreateRenderbuffer(1, api.translate.GetDepthFormatRow(2), kSide, kSide);
        framebuffer = api.CreateFramebuffer();
        api.BindFramebuffer(0, framebuffer);
        api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
        api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        ASSERT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), api.gl.glCheckFramebufferStatus(GL_FRAMEBUFFER));
        device->SetBackBufferWithFramebuffer(framebuffer, kSide, kSide);
        device->BeginFrame();
    }
    void TearDown() override
    {
        if (device == nullptr)
            return;
        DestroyRenderTextureTempManager();
        device->EndFrame();
        GlesApi& api = device->GetApi();
        api.DeleteFramebuffer(framebuffer, {0, api.GetCurrentContextHandle()});
        api.DeleteRenderbuffer(colorBuffer);
        api.DeleteRenderbuffer(depthBuffer);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        device.reset();
        GetGraphicsCaps().ResetToDefaults();
        ResetGraphicsCapsGLES(GetGlesCaps());
    }

    // A 2x2 point-sampled texture of the four texels, uploaded.
    Texture2D* MakeQuadTexture()
    {
        Texture2D* texture = CreateTexture2D(2, 2, kTexFormatRGBA32, false);
        texture->SetAllPixels32(0, kTexels, 4);
        texture->SetFilterMode(kTexFilterNearest);
        texture->Apply(false, false);
        return texture;
    }

    static int Difference(const ColorRGBA32& a, const ColorRGBA32& b)
    {
        return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
    }

    std::shared_ptr<plat::GLContext> context;
    std::unique_ptr<GfxDeviceGLES> device;
    uint32_t colorBuffer = 0;
    uint32_t depthBuffer = 0;
    GlesFramebuffer framebuffer = kGlesNullFramebuffer;
};
} // namespace

TEST_F(RenderTextureGlesTest, AMultisampledTextureRendersResolvesAndReadsBackThroughPng)
{
    auto* target = NewObject<RenderTexture>();
    target->ResetToDefaults();
    target->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    target->SetWidth(kSide);
    target->SetHeight(kSide);
    target->SetAntiAliasing(4);
    Texture2D* quad = MakeQuadTexture();

    // Clear, then the quad over the middle 128x128 pixels (each texel 64 pixels wide).
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    ASSERT_TRUE(target->IsCreated());
    ASSERT_NE(target->GetResolveSurface(), nullptr) << "the device gave no multisampling";
    EXPECT_EQ(target->GetColorSurface()->samples, 4);
    EXPECT_EQ(RenderTexture::GetActive(0), target);
    const float clear[4] = {kClear.r / 255.0f, kClear.g / 255.0f, kClear.b / 255.0f, 1.0f};
    device->Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
    GlesQuadBlitter& blitter = device->GetQuadBlitter();
    ASSERT_TRUE(blitter.Init(*device, 1, false));
    blitter.BlitRegion(*device, 2, 2, quad->GetTextureID(), 0, 0, 2, 2, {64, 64, 128, 128});

    // Binding the back buffer resolves the samples into the texture, which is then drawn there.
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    target->SetFilterMode(kTexFilterNearest);
    blitter.Blit(*device, target->GetTextureID());

    Texture2D* read = CreateTexture2D(kSide, kSide, kTexFormatRGBA32, false);
    read->ReadPixels(0, 0, 0, kSide, kSide, 0, 0, 0);
    std::vector<uint8_t> png;
    ASSERT_TRUE(read->EncodeToPNG(png));
    Texture2D* decoded = CreateTexture2D(4, 4, kTexFormatRGBA32, false);
    ASSERT_TRUE(decoded->LoadImage(png.data(), png.size(), false, false));
    ASSERT_EQ(decoded->GetDataWidth(), kSide);
    std::vector<ColorRGBA32> pixels(kSide * kSide);
    ASSERT_TRUE(decoded->GetPixels32(0, pixels.data(), int32_t(pixels.size())));
    auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y * kSide + x)]; };

    // The clear colour exactly, outside the quad.
    for (int32_t p : {0, 10, 40, 200, 255})
    {
        EXPECT_EQ(Difference(at(p, 20), kClear), 0) << p;
        EXPECT_EQ(Difference(at(20, p), kClear), 0) << p;
    }
    // Each texel within one step, inside its 64x64 block.
    for (int32_t texel = 0; texel < 4; ++texel)
    {
        const int32_t x = 64 + (texel % 2) * 64 + 32;
        const int32_t y = 64 + (texel / 2) * 64 + 32;
        EXPECT_LE(Difference(at(x, y), kTexels[texel]), 1) << texel;
        EXPECT_LE(Difference(at(x - 20, y + 20), kTexels[texel]), 1) << texel;
    }
    EXPECT_TRUE(device->GetApi().CheckErrors("render texture", __FILE__, __LINE__));

    for (Object* object : {static_cast<Object*>(target), static_cast<Object*>(quad), static_cast<Object*>(read),
                           static_cast<Object*>(decoded)})
        Object::Destroy(object);
}

TEST_F(RenderTextureGlesTest, ThePoolSurvivesAThousandFramesWithABoundedCount)
{
    RenderTexturePool& pool = GetRenderTextureTempManager();
    for (int frame = 0; frame < 1000; ++frame)
    {
        RenderTexture* a = pool.GetTemporary(64, 64, 0, 0, 0, 0, 0, 1);
        RenderTexture* b = pool.GetTemporary(32 << (frame % 4), 32, 2, 0, 0, 0, 0, frame % 2 == 0 ? 1 : 2);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        RenderTexture::SetActive(b, 0, -1, 0, 0);
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        pool.ReleaseTemporary(b);
        pool.ReleaseTemporary(a);
        pool.GarbageCollect(15);
    }
    EXPECT_LE(pool.GetCreatedCount(), 9);
    EXPECT_LE(pool.GetFreeCount(), 9);
    EXPECT_TRUE(device->GetApi().CheckErrors("pool", __FILE__, __LINE__));
    pool.ReleaseAll();
    EXPECT_EQ(pool.GetFreeCount(), 0);
}
