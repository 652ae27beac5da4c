// The headless main display's buffers on a real Mesa context: single- and multisampled, the
// resolve at present, and what a read-back sees before and after it.
#include "Classes/MainDisplaySurface.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kits/SystemShell/OpenGLES/GLContext.h"

namespace
{
constexpr uint32_t kGlFramebufferBinding = 0x8CA6;
constexpr uint32_t kGlMaxSamples = 0x8D57;
constexpr uint32_t kGlScissorTest = 0x0C11;
constexpr uint32_t kGlColorBufferBit = 0x4000;

struct Gl
{
    void (*getIntegerv)(uint32_t, int32_t*);
    void (*enable)(uint32_t);
    void (*disable)(uint32_t);
    void (*scissor)(int32_t, int32_t, int32_t, int32_t);
    void (*clearColor)(float, float, float, float);
    void (*clear)(uint32_t);
    uint32_t (*getError)();
};

template<typename T>
void Load(T& slot, const char* name)
{
    slot = reinterpret_cast<T>(plat::GLContext::getProcAddress(name));
}

class MainDisplayBuffers : public testing::Test
{
protected:
    void SetUp() override
    {
        context = plat::GLContext::create(3);
        if (!context)
            GTEST_SKIP() << "no surfaceless OpenGL ES context";
        ASSERT_TRUE(plat::GLContext::setCurrentContext(context.get()));
        Load(gl.getIntegerv, "glGetIntegerv");
        Load(gl.enable, "glEnable");
        Load(gl.disable, "glDisable");
        Load(gl.scissor, "glScissor");
        Load(gl.clearColor, "glClearColor");
        Load(gl.clear, "glClear");
        Load(gl.getError, "glGetError");
    }
    void TearDown() override
    {
        if (!context)
            return;
        surface.destroy();
        plat::GLContext::setCurrentContext(nullptr);
        context.reset();
    }
    int32_t Integer(uint32_t name)
    {
        int32_t value = 0;
        gl.getIntegerv(name, &value);
        return value;
    }
    // The left half red, the right half left as created (cleared to zero).
    void DrawLeftHalfRed()
    {
        gl.enable(kGlScissorTest);
        gl.scissor(0, 0, kSize / 2, kSize);
        gl.clearColor(1, 0, 0, 1);
        gl.clear(kGlColorBufferBit);
        gl.disable(kGlScissorTest);
        // The next surface starts cleared with the context's clear colour.
        gl.clearColor(0, 0, 0, 0);
    }
    static uint32_t Pixel(const std::vector<uint8_t>& rgba, int32_t x, int32_t y)
    {
        const uint8_t* p = &rgba[size_t(y * kSize + x) * 4];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }

    static constexpr int32_t kSize = 16;
    std::shared_ptr<plat::GLContext> context;
    MainDisplaySurface surface;
    Gl gl = {};
};

TEST_F(MainDisplayBuffers, SampleRequestsAreClampedAndTheResolveShowsTheDrawnFrame)
{
    const int32_t most = Integer(kGlMaxSamples);
    if (most < 2)
        GTEST_SKIP() << "no multisampling";
    const struct
    {
        int32_t requested;
        int32_t samples; // 0: single-sampled
    } cases[] = {{0, 0}, {1, 0}, {2, 2}, {4, 4 <= most ? 4 : most}, {64, most}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.requested);
        ASSERT_TRUE(surface.create(kSize, kSize, true, c.requested));
        EXPECT_EQ(surface.samples(), c.samples);
        EXPECT_EQ(surface.presentedFramebuffer() != surface.framebuffer(), c.samples > 1);
        EXPECT_EQ(uint32_t(Integer(kGlFramebufferBinding)), surface.framebuffer()) << "the drawn one is left bound";

        DrawLeftHalfRed();
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(surface.readPixels(rgba));
        ASSERT_EQ(rgba.size(), size_t(kSize * kSize * 4));
        // Multisampled, nothing reaches the presented buffer before the resolve.
        EXPECT_EQ(Pixel(rgba, 2, 2), c.samples > 1 ? 0u : 0xFF0000FFu);

        ASSERT_TRUE(surface.resolve());
        EXPECT_EQ(uint32_t(Integer(kGlFramebufferBinding)), surface.framebuffer());
        ASSERT_TRUE(surface.readPixels(rgba));
        EXPECT_EQ(Pixel(rgba, 2, 2), 0xFF0000FFu);
        EXPECT_EQ(Pixel(rgba, kSize - 2, kSize - 2), 0u);
        EXPECT_EQ(gl.getError(), 0u);
        surface.destroy();
    }
}

TEST_F(MainDisplayBuffers, NothingIsMadeWithoutAContextAndAGoneSurfaceRefusesReads)
{
    ASSERT_TRUE(surface.create(kSize, kSize, false, 4));
    surface.destroy();
    EXPECT_FALSE(surface.exists());
    EXPECT_EQ(surface.samples(), 0);
    std::vector<uint8_t> rgba;
    EXPECT_FALSE(surface.readPixels(rgba));
    EXPECT_FALSE(surface.resolve());
    EXPECT_FALSE(surface.create(0, kSize, true, 4));
    plat::GLContext::setCurrentContext(nullptr);
    EXPECT_FALSE(surface.create(kSize, kSize, true, 4));
    EXPECT_FALSE(surface.exists());
    ASSERT_TRUE(plat::GLContext::setCurrentContext(context.get()));
}
} // namespace
