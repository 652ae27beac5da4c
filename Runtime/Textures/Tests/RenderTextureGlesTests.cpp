// Render textures on the OpenGL ES device (Mesa, surfaceless): a 4-sample texture is cleared and
// drawn into with the device's quad blitter, resolved by binding the back buffer, drawn onto the
// back buffer, read back with ReadPixels, encoded as PNG and decoded again.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/Core/Memory/ThirdPartyLeakSuppressions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/MesaGlesDevice.h"
#include "Tests/Support/StoredRecords.h"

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
        if (!mesa.Open(kGlesLevelES3))
            GTEST_SKIP() << "no surfaceless Mesa context";
        ASSERT_NE(mesa.device, nullptr);
        device = mesa.device.get();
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
        mesa.Close();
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

    MesaGlesDevice mesa;
    GfxDeviceGLES* device = nullptr;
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

namespace
{
// Draws the whole back buffer with `fragment` (uv in 0..1 across the target), the texture of
// `name` bound to unit 0 as "s", and reads the pixel at (x, y).
ColorRGBA32 DrawWithSampler(GfxDeviceGLES& device, GlesFramebuffer backBuffer, uint32_t name, const char* fragment,
                            int32_t x, int32_t y)
{
    static const char* const vertex = "#version 300 es\n"
                                      "out vec2 uv;\n"
                                      "void main() {\n"
                                      "  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
                                      "  uv = p;\n"
                                      "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
                                      "}\n";
    GlesApi& api = device.GetApi();
    auto& gl = api.gl;
    const GLuint program = gl.glCreateProgram();
    GLuint shaders[2];
    const char* texts[2] = {vertex, fragment};
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    for (int i = 0; i < 2; ++i)
    {
        shaders[i] = gl.glCreateShader(kinds[i]);
        gl.glShaderSource(shaders[i], 1, &texts[i], nullptr);
        gl.glCompileShader(shaders[i]);
        gl.glAttachShader(program, shaders[i]);
    }
    gl.glLinkProgram(program);
    GLint linked = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, 1);
    api.BindFramebuffer(0, backBuffer);
    api.BindFramebuffer(1, backBuffer);
    gl.glViewport(0, 0, kSide, kSide);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glDisable(GL_BLEND);
    gl.glDisable(GL_CULL_FACE);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glUseProgram(program);
    api.BindTexture(0, name, kTexDim2D);
    gl.glUniform1i(gl.glGetUniformLocation(program, "s"), 0);
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    uint8_t pixel[4] = {};
    gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    gl.glUseProgram(0);
    for (GLuint shader : shaders)
        gl.glDeleteShader(shader);
    gl.glDeleteProgram(program);
    return ColorRGBA32(pixel[0], pixel[1], pixel[2], pixel[3]);
}

RenderTexture* MakeDepthTarget(int32_t colorFormat, int32_t depthFormat)
{
    auto* target = NewObject<RenderTexture>();
    target->ResetToDefaults();
    target->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    target->SetWidth(kSide);
    target->SetHeight(kSide);
    target->SetColorFormat(colorFormat);
    target->SetDepthFormat(depthFormat);
    return target;
}
} // namespace

// Depth and shadow-map formats keep their depth in a texture that shaders read: plain depth
// textures return the stored depth, shadow maps compare a reference against it in the sampler.
TEST_F(RenderTextureGlesTest, DepthFormatsAreSampleableTexturesAndShadowMapsCompareInTheSampler)
{
    ASSERT_TRUE(GetGraphicsCaps().hasNativeDepthTexture);
    ASSERT_TRUE(GetGraphicsCaps().hasNativeShadowMap) << "comparison samplers are core in OpenGL ES 3";
    struct Case
    {
        int32_t colorFormat;
        int32_t depthFormat;
        bool compare;
    };
    const Case cases[] = {
        {kRTFormatDepth, kDepthFormat24, false},
        {kRTFormatDepth, kDepthFormat16, false},
        {kRTFormatShadowmap, kDepthFormat24, true},
        {kRTFormatShadowmap, kDepthFormat16, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.colorFormat << " depth " << c.depthFormat);
        RenderTexture* target = MakeDepthTarget(c.colorFormat, c.depthFormat);
        ASSERT_TRUE(RenderTexture::SetActive(target, 0, -1, 0, 0));
        ASSERT_TRUE(target->IsCreated());
        const TextureRecordGLES* record = device->FindTextureRecord(target->GetTextureID());
        ASSERT_NE(record, nullptr) << "the depth surface has no texture";
        ASSERT_NE(record->name, 0u);
        EXPECT_EQ(record->compare, c.compare);
        const float black[4] = {0, 0, 0, 0};
        device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, black, 0.5f, 0);
        EXPECT_TRUE(device->GetApi().CheckErrors("depth clear", __FILE__, __LINE__));
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        // Settings applied later keep the comparison where it belongs.
        target->SetFilterMode(kTexFilterBilinear);
        target->ApplySettings();
        GlesApi& api = device->GetApi();
        api.BindTexture(0, record->name, kTexDim2D);
        GLint mode = -1;
        api.gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &mode);
        EXPECT_EQ(GLenum(mode), c.compare ? GLenum(GL_COMPARE_REF_TO_TEXTURE) : GLenum(GL_NONE));

        if (c.compare)
        {
            // The reference runs 0..1 across x: left of the middle it lies in front of the
            // cleared depth 0.5 (lit, 1), right of it behind (shadowed, 0).
            const char* fragment = "#version 300 es\n"
                                   "precision highp float;\n"
                                   "precision highp sampler2DShadow;\n"
                                   "uniform sampler2DShadow s;\n"
                                   "in vec2 uv;\n"
                                   "out vec4 color;\n"
                                   "void main() { float lit = texture(s, vec3(uv, uv.x)); color = vec4(lit, lit, "
                                   "lit, 1.0); }\n";
            EXPECT_EQ(DrawWithSampler(*device, framebuffer, record->name, fragment, kSide / 4, kSide / 2).r, 255);
            EXPECT_EQ(DrawWithSampler(*device, framebuffer, record->name, fragment, kSide * 3 / 4, kSide / 2).r, 0);
        }
        else
        {
            const char* fragment = "#version 300 es\n"
                                   "precision highp float;\n"
                                   "uniform sampler2D s;\n"
                                   "in vec2 uv;\n"
                                   "out vec4 color;\n"
                                   "void main() { color = vec4(texture(s, uv).r, 0.0, 0.0, 1.0); }\n";
            EXPECT_NEAR(DrawWithSampler(*device, framebuffer, record->name, fragment, kSide / 2, kSide / 2).r, 128, 1);
        }
        EXPECT_TRUE(device->GetApi().CheckErrors("depth sampling", __FILE__, __LINE__));
        const TextureID id = target->GetTextureID();
        Object::Destroy(target);
        EXPECT_EQ(device->FindTextureRecord(id), nullptr);
    }
}
