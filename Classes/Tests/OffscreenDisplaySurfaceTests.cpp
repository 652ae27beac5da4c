// A windowless main display's record on a real Mesa context: a view that shows on no window, its
// drawable an offscreen RGBA8 renderbuffer; single- and multisampled, the resolve at present, and
// what a read-back of the system buffer sees before and after it.
#include "Classes/DisplaySurfaceGLES.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Kits/SystemShell/Seam/Fakes/EngineFake.h"
#include "Kits/SystemShell/UIKit/View.h"

namespace
{
constexpr uint32_t kGlFramebuffer = 0x8D40;
constexpr uint32_t kGlFramebufferBinding = 0x8CA6;
constexpr uint32_t kGlReadFramebufferBinding = 0x8CAA;
constexpr uint32_t kGlRenderbuffer = 0x8D41;
constexpr uint32_t kGlRenderbufferSamples = 0x8CAB;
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
    void (*bindFramebuffer)(uint32_t, uint32_t);
    void (*bindRenderbuffer)(uint32_t, uint32_t);
    void (*getRenderbufferParameteriv)(uint32_t, uint32_t, int32_t*);
    void (*readPixels)(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, void*);
};

template<typename T>
void Load(T& slot, const char* name)
{
    slot = reinterpret_cast<T>(plat::GLContext::getProcAddress(name));
}

class QuellinDisplaySurfaceGLESOffscreen : public testing::Test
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
        Load(gl.bindFramebuffer, "glBindFramebuffer");
        Load(gl.bindRenderbuffer, "glBindRenderbuffer");
        Load(gl.getRenderbufferParameteriv, "glGetRenderbufferParameteriv");
        Load(gl.readPixels, "glReadPixels");
        InitRenderingGLES(apiOpenGLES3);
        // The screen's pixels at scale 1, on no window.
        view = std::make_shared<plat::View>(plat::Rect{0, 0, double(kSize), double(kSize)});
        view->setContentScaleFactor(1);
    }
    void TearDown() override
    {
        if (!context)
            return;
        DestroySurfaceGLES(surface);
        ReleaseBlitProgramGLES();
        plat::GLContext::setCurrentContext(nullptr);
        context.reset();
    }
    void makeRecord(int32_t samples)
    {
        DestroySurfaceGLES(surface);
        surface = QuellinDisplaySurfaceGLES{};
        surface.layer = &view->layer();
        surface.context = context;
        surface.renderingAPI = apiOpenGLES3;
        RecreateSurfaceGLES(surface, {samples, -1, -1, 0, 0, 0});
    }
    int32_t Integer(uint32_t name)
    {
        int32_t value = 0;
        gl.getIntegerv(name, &value);
        return value;
    }
    // The left half red, the right half left as cleared.
    void DrawLeftHalfRed()
    {
        gl.bindFramebuffer(kGlFramebuffer, EngineFramebufferGLES(surface));
        gl.enable(kGlScissorTest);
        gl.scissor(0, 0, kSize / 2, kSize);
        gl.clearColor(1, 0, 0, 1);
        gl.clear(kGlColorBufferBit);
        gl.disable(kGlScissorTest);
        gl.clearColor(0, 0, 0, 0);
    }
    // The system renderbuffer's pixels, bottom row first.
    std::vector<uint8_t> SystemPixels()
    {
        std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4);
        const int32_t previous = Integer(kGlFramebufferBinding);
        gl.bindFramebuffer(kGlFramebuffer, surface.systemFramebuffer);
        gl.readPixels(0, 0, kSize, kSize, 0x1908, 0x1401, rgba.data());
        gl.bindFramebuffer(kGlFramebuffer, uint32_t(previous));
        return rgba;
    }
    int32_t StoredSamples(uint32_t renderbuffer)
    {
        int32_t samples = 0;
        gl.bindRenderbuffer(kGlRenderbuffer, renderbuffer);
        gl.getRenderbufferParameteriv(kGlRenderbuffer, kGlRenderbufferSamples, &samples);
        gl.bindRenderbuffer(kGlRenderbuffer, 0);
        return samples;
    }
    static uint32_t Pixel(const std::vector<uint8_t>& rgba, int32_t x, int32_t y)
    {
        const uint8_t* p = &rgba[size_t(y * kSize + x) * 4];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }

    static constexpr int32_t kSize = 16;
    std::shared_ptr<plat::GLContext> context;
    std::shared_ptr<plat::View> view;
    QuellinDisplaySurfaceGLES surface{};
    Gl gl = {};
};

TEST_F(QuellinDisplaySurfaceGLESOffscreen, SampleRequestsAreClampedAndThePresentShowsTheDrawnFrame)
{
    const int32_t most = Integer(kGlMaxSamples);
    if (most < 2)
        GTEST_SKIP() << "no multisampling";
    const struct
    {
        int32_t requested;
        int32_t stored; // 0: single-sampled, the engine draws into the system buffers
    } cases[] = {{0, 0}, {1, 0}, {2, 2}, {4, 4 <= most ? 4 : most}, {most + 1, most}, {64, most}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.requested);
        makeRecord(c.requested);
        EXPECT_EQ(surface.systemWidth, uint32_t(kSize));
        EXPECT_EQ(surface.systemHeight, uint32_t(kSize));
        // Beyond the context's most the storage would fail and nothing could be drawn.
        ASSERT_TRUE(SurfaceCompleteGLES(surface));
        ASSERT_NE(surface.engineColorBuffer, nullptr);
        EXPECT_EQ(surface.msaaFramebuffer != 0, c.stored > 1);
        if (c.stored > 1)
        {
            EXPECT_GE(StoredSamples(surface.msaaColorRenderbuffer), c.stored);
            EXPECT_EQ(EngineFakeSurfaceOrNone(surface.engineColorBuffer).registeredFramebuffer,
                      surface.msaaFramebuffer);
        }
        else
            EXPECT_EQ(EngineFakeSurfaceOrNone(surface.engineColorBuffer).registeredFramebuffer,
                      surface.systemFramebuffer);
        ClearSurfaceBuffersGLES(surface);

        DrawLeftHalfRed();
        // Multisampled, nothing reaches the system buffer before the present's resolve.
        EXPECT_EQ(Pixel(SystemPixels(), 2, 2), c.stored > 1 ? 0u : 0xFF0000FFu);

        PreparePresentGLES(surface);
        EXPECT_TRUE(PresentGLES(surface)) << "off screen the present only counts";
        // The engine's device draws the next frame into the framebuffer it bound, without
        // binding it again.
        EXPECT_EQ(uint32_t(Integer(kGlFramebufferBinding)), EngineFramebufferGLES(surface));
        EXPECT_EQ(uint32_t(Integer(kGlReadFramebufferBinding)), EngineFramebufferGLES(surface));
        const std::vector<uint8_t> shown = SystemPixels();
        EXPECT_EQ(Pixel(shown, 2, 2), 0xFF0000FFu);
        EXPECT_EQ(Pixel(shown, kSize - 2, kSize - 2), 0u);
        EXPECT_EQ(gl.getError(), 0u);
    }
}

TEST_F(QuellinDisplaySurfaceGLESOffscreen, ARecordWithoutBuffersIsNotComplete)
{
    surface = QuellinDisplaySurfaceGLES{};
    surface.context = context;
    surface.renderingAPI = apiOpenGLES3;
    EXPECT_FALSE(SurfaceCompleteGLES(surface));
    makeRecord(0);
    EXPECT_TRUE(SurfaceCompleteGLES(surface));
    DestroySurfaceGLES(surface);
    EXPECT_FALSE(SurfaceCompleteGLES(surface));
}
} // namespace
