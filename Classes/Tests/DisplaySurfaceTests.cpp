// Rendering surfaces and displays on a real OpenGL ES context (Mesa, surfaceless): which buffers a
// recreation rebuilds, what the engine draws into, the present's resolve and scaling, and the
// displays that come and go.
#include "Classes/DisplaySurfaceGLES.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "Classes/CVTextureCache.h"
#include "Classes/QuellinView.h"
#include "Classes/RenderPluginDelegate.h"
#include "Kits/SystemShell/AVFoundation/Media.h"
#include "Classes/Tests/WindowShellFixture.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Kits/SystemShell/Seam/ShellFunctions.h"
#include "Kits/SystemShell/UIKit/View.h"
#include "Runtime/Core/Memory/ThirdPartyLeakSuppressions.h"

using plat::Value;

namespace
{
struct GlTest
{
    void (*ClearColor)(float, float, float, float);
    void (*Clear)(uint32_t);
    void (*BindFramebuffer)(uint32_t, uint32_t);
    void (*ReadPixels)(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, void*);
    void (*GetRenderbufferParameteriv)(uint32_t, uint32_t, int32_t*);
    void (*BindRenderbuffer)(uint32_t, uint32_t);
    uint32_t (*CheckFramebufferStatus)(uint32_t);
};

const GlTest& Gl()
{
    static const GlTest gl = [] {
        GlTest t;
        t.ClearColor = reinterpret_cast<decltype(t.ClearColor)>(plat::GLContext::getProcAddress("glClearColor"));
        t.Clear = reinterpret_cast<decltype(t.Clear)>(plat::GLContext::getProcAddress("glClear"));
        t.BindFramebuffer =
            reinterpret_cast<decltype(t.BindFramebuffer)>(plat::GLContext::getProcAddress("glBindFramebuffer"));
        t.ReadPixels = reinterpret_cast<decltype(t.ReadPixels)>(plat::GLContext::getProcAddress("glReadPixels"));
        t.GetRenderbufferParameteriv = reinterpret_cast<decltype(t.GetRenderbufferParameteriv)>(
            plat::GLContext::getProcAddress("glGetRenderbufferParameteriv"));
        t.BindRenderbuffer =
            reinterpret_cast<decltype(t.BindRenderbuffer)>(plat::GLContext::getProcAddress("glBindRenderbuffer"));
        t.CheckFramebufferStatus = reinterpret_cast<decltype(t.CheckFramebufferStatus)>(
            plat::GLContext::getProcAddress("glCheckFramebufferStatus"));
        return t;
    }();
    return gl;
}

constexpr uint32_t kFramebuffer = 0x8D40;
constexpr uint32_t kReadFramebuffer = 0x8CA8;
constexpr uint32_t kRenderbuffer = 0x8D41;

void ClearFramebuffer(uint32_t framebuffer, float r, float g, float b)
{
    Gl().BindFramebuffer(kFramebuffer, framebuffer);
    Gl().ClearColor(r, g, b, 1);
    Gl().Clear(0x4000);
}

// The RGBA pixel at (x, y) of a framebuffer.
std::array<uint8_t, 4> PixelAt(uint32_t framebuffer, int32_t x, int32_t y)
{
    std::array<uint8_t, 4> pixel = {};
    Gl().BindFramebuffer(kReadFramebuffer, framebuffer);
    Gl().ReadPixels(x, y, 1, 1, 0x1908, 0x1401, pixel.data());
    return pixel;
}

std::pair<int32_t, int32_t> RenderbufferSize(uint32_t renderbuffer)
{
    int32_t w = 0, h = 0;
    Gl().BindRenderbuffer(kRenderbuffer, renderbuffer);
    Gl().GetRenderbufferParameteriv(kRenderbuffer, 0x8D42, &w);
    Gl().GetRenderbufferParameteriv(kRenderbuffer, 0x8D43, &h);
    Gl().BindRenderbuffer(kRenderbuffer, 0);
    return {w, h};
}

class DisplaySurfaces : public WindowShellFixture
{
protected:
    void SetUp() override
    {
        WindowShellFixture::SetUp();
        context = plat::GLContext::create(3);
        ASSERT_TRUE(context);
        ASSERT_TRUE(plat::GLContext::setCurrentContext(context.get()));
        SetGLESSurfaceCapsForTests({true, false, true});
        DisplayManager::SetRendering(context, apiOpenGLES3);
        DisplayManager::Initialize();
    }
    void TearDown() override
    {
        if (surface.context)
            DestroySurfaceGLES(surface);
        DisplayManager::Destroy();
        DisplayManager::SetRendering(nullptr, 0);
        plat::GLContext::setCurrentContext(nullptr);
        context.reset();
        WindowShellFixture::TearDown();
    }
    // A record over a view of `points` at scale 2.
    void makeRecord(plat::Size points)
    {
        view = std::make_shared<plat::View>(plat::Rect{0, 0, points.width, points.height});
        view->setContentScaleFactor(2);
        surface = QuellinDisplaySurfaceGLES{};
        surface.layer = &view->layer();
        surface.context = context;
        surface.renderingAPI = apiOpenGLES3;
    }

    // Presents the record with a capture of the rendered frame (RGBA, bottom row first).
    void allowCaptureAndPresent(std::vector<uint8_t>& captured, RenderPluginDelegate& delegate)
    {
        surface.allowCapture = 1;
        PresentHooks hooks;
        hooks.capture = [&](uint32_t framebuffer) {
            auto read = reinterpret_cast<void (*)(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, void*)>(
                plat::GLContext::getProcAddress("glReadPixels"));
            captured.resize(size_t(surface.targetWidth) * surface.targetHeight * 4);
            Gl().BindFramebuffer(kReadFramebuffer, framebuffer);
            read(0, 0, int32_t(surface.targetWidth), int32_t(surface.targetHeight), 0x1908, 0x1401, captured.data());
        };
        hooks.frameResolved = [&delegate] { delegate.onFrameResolved(); };
        PreparePresentGLES(surface, hooks);
    }

    std::shared_ptr<plat::GLContext> context;
    std::shared_ptr<plat::View> view;
    QuellinDisplaySurfaceGLES surface{};
};

std::string Rebuilt(const SurfaceRecreation& r)
{
    std::string text;
    text += r.system ? "S" : "-";
    text += r.target ? "T" : "-";
    text += r.depth ? "D" : "-";
    text += r.engine ? "E" : "-";
    return text;
}
} // namespace

TEST_F(DisplaySurfaces, RecreationRebuildsOnlyWhatChanged)
{
    makeRecord({160, 120});
    struct Step
    {
        const char* what;
        RenderingSurfaceParams params;
        const char* rebuilt;
    };
    const Step steps[] = {
        {"first: everything", {0, -1, -1, 0, 0, 0}, "STDE"},
        {"same size and parameters: nothing", {0, -1, -1, 0, 0, 0}, "----"},
        {"explicit drawable size: nothing", {0, 320, 240, 0, 0, 0}, "----"},
        {"a smaller rendering size: target, depth, engine", {0, 160, 120, 0, 0, 0}, "-TDE"},
        {"4 samples without MSAA: nothing (stored as 0)", {4, 160, 120, 0, 0, 0}, "----"},
        {"no depth and stencil: the depth buffer only", {0, 160, 120, 0, 1, 0}, "--D-"},
        {"srgb alone: nothing", {0, 160, 120, 1, 1, 0}, "----"},
        {"back to the drawable size", {0, 0, 0, 1, 1, 0}, "-TDE"},
    };
    for (const Step& step : steps)
        EXPECT_EQ(Rebuilt(RecreateSurfaceGLES(surface, step.params)), step.rebuilt) << step.what;
    EXPECT_EQ(surface.sampleCount, 0);
    EXPECT_EQ(surface.srgb, 1);
}

TEST_F(DisplaySurfaces, AtTheDrawableSizeTheEngineDrawsIntoTheSystemBuffers)
{
    makeRecord({160, 120});
    RecreateSurfaceGLES(surface, {0, -1, -1, 0, 0, 0});
    EXPECT_EQ(surface.systemWidth, 320u);
    EXPECT_EQ(surface.systemHeight, 240u);
    EXPECT_EQ(surface.targetWidth, 320u);
    EXPECT_EQ(surface.targetFramebuffer, 0u);
    EXPECT_EQ(surface.systemColorBuffer, nullptr);
    EXPECT_EQ(surface.systemDepthBuffer, nullptr);
    ASSERT_NE(surface.engineColorBuffer, nullptr);
    EXPECT_EQ(EngineFakeSurfaceOrNone(surface.engineColorBuffer).registeredFramebuffer, surface.systemFramebuffer);
    EXPECT_EQ(EngineFakeSurfaceOrNone(surface.engineColorBuffer).glRenderbuffer, surface.systemColorRenderbuffer);
    EXPECT_EQ(RenderbufferSize(surface.systemColorRenderbuffer), std::make_pair(320, 240));
    Gl().BindFramebuffer(kFramebuffer, surface.systemFramebuffer);
    EXPECT_EQ(Gl().CheckFramebufferStatus(kFramebuffer), 0x8CD5u);
    EXPECT_NE(surface.depthRenderbuffer, 0u);
}

TEST_F(DisplaySurfaces, NoDepthStencilLeavesAPlaceholderDepthSurface)
{
    makeRecord({64, 64});
    RecreateSurfaceGLES(surface, {0, -1, -1, 0, 1, 0});
    EXPECT_EQ(surface.depthRenderbuffer, 0u);
    ASSERT_NE(surface.engineDepthBuffer, nullptr);
    EXPECT_TRUE(EngineFakeSurfaceOrNone(surface.engineDepthBuffer).placeholder);
    EXPECT_FALSE(EngineFakeSurfaceOrNone(surface.engineColorBuffer).placeholder);
}

TEST_F(DisplaySurfaces, ASmallerRenderingSizeIsScaledIntoTheSystemBufferAtEachPresent)
{
    makeRecord({160, 120});
    RecreateSurfaceGLES(surface, {0, 160, 120, 0, 0, 0});
    ASSERT_NE(surface.targetFramebuffer, 0u);
    ASSERT_NE(surface.systemColorBuffer, nullptr);
    EXPECT_EQ(EngineFakeSurfaceOrNone(surface.engineColorBuffer).registeredFramebuffer, surface.targetFramebuffer);
    EXPECT_EQ(EngineFakeSurfaceOrNone(surface.engineColorBuffer).descriptor.width, 160);
    // The engine's frame: left half red, right half blue, drawn at 160 x 120.
    ClearFramebuffer(surface.targetFramebuffer, 0, 0, 1);
    int resolved = 0;
    PreparePresentGLES(surface, {nullptr, [&resolved] { ++resolved; }});
    EXPECT_EQ(resolved, 1);
    const std::array<uint8_t, 4> blue = {0, 0, 255, 255};
    for (auto [x, y] : {std::pair{0, 0}, std::pair{319, 239}, std::pair{160, 120}})
        EXPECT_EQ(PixelAt(surface.systemFramebuffer, x, y), blue) << x << "," << y;
    // Each present copies again.
    ClearFramebuffer(surface.targetFramebuffer, 1, 0, 0);
    PreparePresentGLES(surface);
    EXPECT_EQ(PixelAt(surface.systemFramebuffer, 300, 10), (std::array<uint8_t, 4>{255, 0, 0, 255}));
}

TEST_F(DisplaySurfaces, MultisampledFramesAreResolvedBeforeTheCopy)
{
    SetGLESSurfaceCapsForTests({true, true, true});
    makeRecord({32, 32});
    const SurfaceRecreation first = RecreateSurfaceGLES(surface, {4, -1, -1, 0, 0, 0});
    EXPECT_EQ(Rebuilt(first), "STDE");
    EXPECT_EQ(surface.sampleCount, 4);
    ASSERT_NE(surface.msaaFramebuffer, 0u);
    EXPECT_EQ(EngineFakeSurfaceOrNone(surface.engineColorBuffer).registeredFramebuffer, surface.msaaFramebuffer);
    EXPECT_EQ(EngineFakeSurfaceOrNone(surface.engineColorBuffer).descriptor.samples, 4);
    // MSAA into the system buffer directly (same size): no target texture, no resolved surface.
    EXPECT_EQ(surface.targetFramebuffer, 0u);
    EXPECT_EQ(surface.resolvedColorBuffer, nullptr);
    ClearFramebuffer(surface.msaaFramebuffer, 0, 1, 0);
    PreparePresentGLES(surface);
    EXPECT_EQ(PixelAt(surface.systemFramebuffer, 5, 5), (std::array<uint8_t, 4>{0, 255, 0, 255}));
    // Anti-aliasing from 4 to 0 is a change now that MSAA is supported.
    EXPECT_EQ(Rebuilt(RecreateSurfaceGLES(surface, {0, -1, -1, 0, 0, 0})), "-TDE");
    EXPECT_EQ(surface.msaaFramebuffer, 0u);
    // With a smaller rendering size as well: the resolve lands in the target texture.
    RecreateSurfaceGLES(surface, {4, 16, 16, 0, 0, 0});
    EXPECT_NE(surface.resolvedColorBuffer, nullptr);
}

TEST_F(DisplaySurfaces, ARotationResizesTheRenderbuffer)
{
    makeRecord({160, 120});
    RecreateSurfaceGLES(surface, {0, -1, -1, 0, 0, 0});
    view->setBounds({0, 0, 120, 160});
    EXPECT_EQ(Rebuilt(RecreateSurfaceGLES(surface, {0, -1, -1, 0, 0, 0})), "STDE");
    EXPECT_EQ(RenderbufferSize(surface.systemColorRenderbuffer), std::make_pair(240, 320));
    EXPECT_EQ(surface.targetWidth, 240u);
    EXPECT_EQ(surface.targetHeight, 320u);
}

// ---- Displays -----------------------------------------------------------------------------------------

TEST_F(DisplaySurfaces, ASecondScreenIsListedAndGetsItsWindowAtTheFirstSizeQuery)
{
    DisplayManager& displays = DisplayManager::Instance();
    ASSERT_EQ(displays.displayCount(), 1u);
    std::shared_ptr<plat::Screen> tv = plat::Screen::connectExternal({640, 360}, 2);
    EXPECT_EQ(displays.displayCount(), 2u);
    EXPECT_EQ(callsOf("QuellinPublishDisplayList"), (std::vector<std::string>{"QuellinPublishDisplayList(2)"}));
    DisplayConnection* external = displays.display(tv.get());
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(external->view(), nullptr);
    EXPECT_EQ(external->window(), nullptr);
    EXPECT_EQ(external->screenSize(), (plat::Size{1280, 720}));
    int enumerated = 0;
    displays.enumerateDisplays([&](DisplayConnection&) { ++enumerated; });
    EXPECT_EQ(enumerated, 0); // neither has a surface yet
    // A present without surfaces draws nothing and succeeds.
    EXPECT_TRUE(displays.present());

    int32_t width = 0, height = 0;
    DisplaySystemSize(tv.get(), width, height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    ASSERT_NE(external->window(), nullptr);
    EXPECT_FALSE(external->window()->isHidden());
    ASSERT_NE(external->surface(), nullptr);
    DisplayRenderingSize(tv.get(), width, height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    displays.enumerateDisplays([&](DisplayConnection& d) { EXPECT_EQ(&d, external); });

    // A screen nobody drives answers nothing and makes nothing.
    plat::Screen stranger({10, 10}, 1);
    DisplaySystemSize(&stranger, width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

TEST_F(DisplaySurfaces, ARenderingSizeRequestAppliesAtTheNextPresent)
{
    std::shared_ptr<plat::Screen> tv = plat::Screen::connectExternal({200, 100}, 1);
    int32_t width = 0, height = 0;
    DisplaySystemSize(tv.get(), width, height);
    DisplayConnection* external = DisplayManager::Instance().display(tv.get());
    ASSERT_NE(external, nullptr);
    external->requestRenderingResolution({100, 50});
    EXPECT_EQ(external->surface()->targetWidth, 200u);
    EXPECT_TRUE(external->needRecreateSurface());
    EXPECT_TRUE(external->present());
    EXPECT_FALSE(external->needRecreateSurface());
    EXPECT_EQ(external->surface()->targetWidth, 100u);
    EXPECT_EQ(external->surface()->targetHeight, 50u);
    EXPECT_EQ(external->requestedRenderingSize(), (plat::Size{100, 50}));
    DisplayRenderingSize(tv.get(), width, height);
    EXPECT_EQ(width, 100);
    DisplaySystemSize(tv.get(), width, height);
    EXPECT_EQ(width, 200);
}

TEST_F(DisplaySurfaces, DisconnectingDetachesCamerasAndShrinksTheList)
{
    std::shared_ptr<plat::Screen> tv = plat::Screen::connectExternal({200, 100}, 1);
    std::shared_ptr<plat::Screen> unused = plat::Screen::connectExternal({300, 100}, 1);
    int32_t width = 0, height = 0;
    DisplaySystemSize(tv.get(), width, height);
    const QuellinDisplaySurfaceBase* record = DisplayManager::Instance().display(tv.get())->surface();
    const std::string pair = "surface " + std::to_string(EngineFakeSurfaceOrNone(record->engineColorBuffer).serial) +
                             ", surface " + std::to_string(EngineFakeSurfaceOrNone(record->engineDepthBuffer).serial);
    EngineFakeRecorder().clearCalls();
    plat::Screen::disconnect(tv);
    EXPECT_EQ(callsOf("QuellinDetachCamerasFromDisplay"),
              (std::vector<std::string>{"QuellinDetachCamerasFromDisplay(1)"}));
    // Cameras drawing into its surfaces lose them before the surfaces go.
    const std::vector<std::string> calls = EngineFakeRecorder().calls();
    const auto detached = std::find(calls.begin(), calls.end(), "DetachCamerasFromSurfaces(" + pair + ")");
    ASSERT_NE(detached, calls.end());
    EXPECT_EQ(std::find(calls.begin(), detached, "DestroyDisplayRenderSurface(" + pair.substr(0, pair.find(',')) + ")"),
              detached);
    EXPECT_NE(std::find(detached, calls.end(), "DestroyDisplayRenderSurface(" + pair.substr(0, pair.find(',')) + ")"),
              calls.end());
    EXPECT_EQ(callsOf("QuellinPublishDisplayList"), (std::vector<std::string>{"QuellinPublishDisplayList(2)"}));
    EXPECT_EQ(DisplayManager::Instance().display(tv.get()), nullptr);
    // A display that never made a surface has no cameras to detach.
    EngineFakeRecorder().clearCalls();
    plat::Screen::disconnect(unused);
    EXPECT_TRUE(callsOf("QuellinDetachCamerasFromDisplay").empty());
    EXPECT_EQ(callsOf("QuellinPublishDisplayList"), (std::vector<std::string>{"QuellinPublishDisplayList(1)"}));
    EXPECT_EQ(DisplayManager::Instance().displayCount(), 1u);
}

// ---- The present's blit program --------------------------------------------------------------------

namespace
{
template<typename F>
F GlFunction(const char* name)
{
    return reinterpret_cast<F>(plat::GLContext::getProcAddress(name));
}

// The engine's frame at 160 x 120: left half red, right half blue.
void DrawHalves(uint32_t framebuffer)
{
    static auto scissor = GlFunction<void (*)(int32_t, int32_t, int32_t, int32_t)>("glScissor");
    static auto enable = GlFunction<void (*)(uint32_t)>("glEnable");
    static auto disable = GlFunction<void (*)(uint32_t)>("glDisable");
    ClearFramebuffer(framebuffer, 0, 0, 1);
    enable(0x0C11);
    scissor(0, 0, 80, 120);
    ClearFramebuffer(framebuffer, 1, 0, 0);
    disable(0x0C11);
}
} // namespace

// Mesa reads its version override once per process: the ES 2 case runs in a process of its own
// started with MESA_GLES_VERSION_OVERRIDE=2.0 (the DisplaySurfacesGles2 test of the build), as
// the player does under -gles2-context; elsewhere it is skipped.
void CheckTheBlitScalesTheTarget(int32_t api)
{
    std::shared_ptr<plat::GLContext> versioned = plat::GLContext::create(api);
    ASSERT_TRUE(versioned);
    ASSERT_TRUE(plat::GLContext::setCurrentContext(versioned.get()));
    const std::string version = reinterpret_cast<const char*>(
        GlFunction<const unsigned char* (*)(uint32_t)>("glGetString")(0x1F02 /* GL_VERSION */));
    if (api == apiOpenGLES2 && version.find("OpenGL ES 2.0") == std::string::npos)
        GTEST_SKIP() << "an ES 2.0 context needs MESA_GLES_VERSION_OVERRIDE=2.0 at process start: " << version;
    SetGLESSurfaceCapsForTests({api == apiOpenGLES3, false, api == apiOpenGLES3});
    auto view = std::make_shared<plat::View>(plat::Rect{0, 0, 160, 120});
    view->setContentScaleFactor(2);
    QuellinDisplaySurfaceGLES surface{};
    surface.layer = &view->layer();
    surface.context = versioned;
    surface.renderingAPI = api;
    RecreateSurfaceGLES(surface, {0, 160, 120, 0, 1, 0});
    ASSERT_NE(surface.targetFramebuffer, 0u);
    Gl().BindFramebuffer(kFramebuffer, surface.targetFramebuffer);
    EXPECT_EQ(Gl().CheckFramebufferStatus(kFramebuffer), 0x8CD5u);
    Gl().BindFramebuffer(kFramebuffer, surface.systemFramebuffer);
    EXPECT_EQ(Gl().CheckFramebufferStatus(kFramebuffer), 0x8CD5u);
    DrawHalves(surface.targetFramebuffer);
    PreparePresentGLES(surface);
    const std::array<uint8_t, 4> red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};
    for (auto [x, y, want] :
         {std::tuple{0, 0, red}, std::tuple{150, 230, red}, std::tuple{170, 10, blue}, std::tuple{319, 239, blue}})
        EXPECT_EQ(PixelAt(surface.systemFramebuffer, x, y), want) << x << "," << y;
    DestroySurfaceGLES(surface);
    ReleaseBlitProgramGLES(versioned.get());
    plat::GLContext::setCurrentContext(nullptr);
}

TEST_F(DisplaySurfaces, TheBlitProgramScalesTheTargetOnES3)
{
    CheckTheBlitScalesTheTarget(apiOpenGLES3);
    plat::GLContext::setCurrentContext(context.get());
}

TEST(DisplaySurfacesGles2, TheBlitProgramScalesTheTargetOnES2)
{
    CheckTheBlitScalesTheTarget(apiOpenGLES2);
}

TEST_F(DisplaySurfaces, TheBlitLeavesTheEngineStateAsItFoundIt)
{
    auto getIntegers = GlFunction<void (*)(uint32_t, int32_t*)>("glGetIntegerv");
    auto getFloats = GlFunction<void (*)(uint32_t, float*)>("glGetFloatv");
    auto getBooleans = GlFunction<void (*)(uint32_t, unsigned char*)>("glGetBooleanv");
    auto isEnabled = GlFunction<unsigned char (*)(uint32_t)>("glIsEnabled");
    auto enable = GlFunction<void (*)(uint32_t)>("glEnable");
    auto viewport = GlFunction<void (*)(int32_t, int32_t, int32_t, int32_t)>("glViewport");
    auto activeTexture = GlFunction<void (*)(uint32_t)>("glActiveTexture");
    auto genTextures = GlFunction<void (*)(int32_t, uint32_t*)>("glGenTextures");
    auto bindTexture = GlFunction<void (*)(uint32_t, uint32_t)>("glBindTexture");
    auto colorMask = GlFunction<void (*)(unsigned char, unsigned char, unsigned char, unsigned char)>("glColorMask");
    auto genBuffers = GlFunction<void (*)(int32_t, uint32_t*)>("glGenBuffers");
    auto bindBuffer = GlFunction<void (*)(uint32_t, uint32_t)>("glBindBuffer");
    auto genVertexArrays = GlFunction<void (*)(int32_t, uint32_t*)>("glGenVertexArrays");
    auto bindVertexArray = GlFunction<void (*)(uint32_t)>("glBindVertexArray");

    makeRecord({160, 120});
    RecreateSurfaceGLES(surface, {0, 160, 120, 0, 0, 0});
    DrawHalves(surface.targetFramebuffer);
    // What a device leaves bound after a frame.
    uint32_t texture = 0, buffer = 0, vertexArray = 0;
    genTextures(1, &texture);
    activeTexture(0x84C0);
    bindTexture(0x0DE1, texture);
    activeTexture(0x84C0 + 3);
    genBuffers(1, &buffer);
    bindBuffer(0x8892, buffer);
    genVertexArrays(1, &vertexArray);
    bindVertexArray(vertexArray);
    viewport(1, 2, 30, 40);
    for (uint32_t capability : {0x0BE2u, 0x0B71u, 0x0C11u, 0x0B44u})
        enable(capability);
    colorMask(1, 0, 1, 0);
    Gl().ClearColor(0.25f, 0.5f, 0.75f, 1);

    PreparePresentGLES(surface);
    EXPECT_EQ(PixelAt(surface.systemFramebuffer, 300, 10), (std::array<uint8_t, 4>{0, 0, 255, 255}));

    int32_t value[4] = {};
    getIntegers(0x0BA2, value);
    EXPECT_EQ(std::vector<int32_t>(value, value + 4), (std::vector<int32_t>{1, 2, 30, 40}));
    getIntegers(0x84E0, value);
    EXPECT_EQ(uint32_t(value[0]), 0x84C0u + 3);
    activeTexture(0x84C0);
    getIntegers(0x8069, value);
    EXPECT_EQ(uint32_t(value[0]), texture);
    getIntegers(0x8894, value);
    EXPECT_EQ(uint32_t(value[0]), buffer);
    getIntegers(0x85B5, value);
    EXPECT_EQ(uint32_t(value[0]), vertexArray);
    getIntegers(0x8B8D, value);
    EXPECT_EQ(value[0], 0);
    for (uint32_t capability : {0x0BE2u, 0x0B71u, 0x0C11u, 0x0B44u})
        EXPECT_TRUE(isEnabled(capability)) << std::hex << capability;
    EXPECT_FALSE(isEnabled(0x0B90)); // stencil test stays off
    unsigned char mask[4] = {};
    getBooleans(0x0C23, mask);
    EXPECT_EQ(std::vector<int>(mask, mask + 4), (std::vector<int>{1, 0, 1, 0}));
    float clear[4] = {};
    getFloats(0x0C22, clear);
    EXPECT_EQ(std::vector<float>(clear, clear + 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    ReleaseBlitProgramGLES();
}

// ---- Edge cases of the recreation and the texture-cache target -------------------------------------

TEST_F(DisplaySurfaces, AnEmptyDrawableHasNoTargetAndNoSystemSurfaces)
{
    struct Case
    {
        const char* what;
        plat::Size points;
        RenderingSurfaceParams params;
    };
    const Case cases[] = {
        {"an empty view at the drawable size", {0, 0}, {0, -1, -1, 0, 0, 0}},
        {"an empty view with a rendering size of 0", {0, 0}, {0, 0, 0, 0, 0, 0}},
        {"a view with negative rendering sizes", {32, 32}, {0, -5, -5, 0, 0, 0}},
        {"an empty view asking for the texture cache", {0, 0}, {0, -1, -1, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        makeRecord(c.points);
        RecreateSurfaceGLES(surface, c.params);
        if (c.params.useTextureCache == 0)
        {
            EXPECT_EQ(surface.targetFramebuffer, 0u);
        }
        if (c.points.width == 0)
        {
            EXPECT_EQ(surface.targetFramebuffer, 0u);
            EXPECT_EQ(surface.targetTexture, 0u);
            EXPECT_EQ(surface.textureCacheTexture, nullptr);
        }
        EXPECT_EQ(surface.systemColorBuffer, nullptr);
        DestroySurfaceGLES(surface);
    }
}

namespace
{
// A render plug-in that asks the main display for a target over the texture cache.
class CacheAsker : public RenderPluginDelegate
{
public:
    CacheAsker() : RenderPluginDelegate(kOnBeforeMainDisplaySurfaceRecreate | kOnFrameResolved) {}
    void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override { params->useTextureCache = 1; }
    void onFrameResolved() override { ++resolved; }
    int resolved = 0;
};
} // namespace

TEST_F(DisplaySurfaces, ATextureCacheTargetHoldsTheResolvedFrameInItsPixelBuffer)
{
    makeRecord({80, 60});
    CacheAsker asker;
    RenderingSurfaceParams params = {0, -1, -1, 0, 0, 0};
    asker.onBeforeMainDisplaySurfaceRecreate(&params);
    RecreateSurfaceGLES(surface, params);
    ASSERT_NE(surface.textureCacheTexture, nullptr);
    ASSERT_NE(surface.cachePixelBuffer, nullptr);
    EXPECT_EQ(surface.targetTexture, GetGLTextureFromCVTextureCache(surface.textureCacheTexture));
    EXPECT_EQ(EngineFakeSurfaceOrNone(surface.engineColorBuffer).registeredFramebuffer, surface.targetFramebuffer);
    Gl().BindFramebuffer(kFramebuffer, surface.targetFramebuffer);
    EXPECT_EQ(Gl().CheckFramebufferStatus(kFramebuffer), 0x8CD5u);

    // The engine's frame, 160 x 120 in pixels: red left half, blue right half.
    DrawHalves(surface.targetFramebuffer);
    std::vector<uint8_t> captured;
    allowCaptureAndPresent(captured, asker);
    const auto& buffer = *static_cast<plat::PixelBuffer*>(surface.cachePixelBuffer);
    ASSERT_EQ(buffer.bgra.size(), captured.size());
    // The capture reads bottom row first in RGBA; the buffer runs from the top in BGRA.
    const size_t row = size_t(buffer.width) * 4;
    bool same = true;
    for (size_t y = 0; y < buffer.height && same; ++y)
        for (size_t x = 0; x < row && same; x += 4)
        {
            const uint8_t* rgba = &captured[(buffer.height - 1 - y) * row + x];
            const uint8_t* bgra = &buffer.bgra[y * row + x];
            same = bgra[0] == rgba[2] && bgra[1] == rgba[1] && bgra[2] == rgba[0] && bgra[3] == rgba[3];
        }
    EXPECT_TRUE(same);
    EXPECT_EQ((std::array<uint8_t, 4>{buffer.bgra[0], buffer.bgra[1], buffer.bgra[2], buffer.bgra[3]}),
              (std::array<uint8_t, 4>{0, 0, 255, 255})); // red, top left
    EXPECT_EQ(asker.resolved, 1);
    // The frame went on to the system buffer as well.
    EXPECT_EQ(PixelAt(surface.systemFramebuffer, 150, 10), (std::array<uint8_t, 4>{0, 0, 255, 255}));

    // Destroying the targets twice releases the cache's objects once (a second release of the
    // pixel buffer would be a double free).
    DestroyTargetBuffersGLES(surface);
    EXPECT_EQ(surface.textureCacheTexture, nullptr);
    EXPECT_EQ(surface.cachePixelBuffer, nullptr);
    EXPECT_EQ(surface.textureCache, nullptr);
    DestroyTargetBuffersGLES(surface);
    // Without the request the same size draws into the system buffers again, with its depth
    // buffer attached there.
    EXPECT_EQ(Rebuilt(RecreateSurfaceGLES(surface, {0, -1, -1, 0, 0, 0})), "-TDE");
    EXPECT_EQ(surface.targetFramebuffer, 0u);
    auto attachment = reinterpret_cast<void (*)(uint32_t, uint32_t, uint32_t, int32_t*)>(
        plat::GLContext::getProcAddress("glGetFramebufferAttachmentParameteriv"));
    int32_t depthName = 0;
    Gl().BindFramebuffer(kFramebuffer, surface.systemFramebuffer);
    attachment(kFramebuffer, 0x8D00 /* depth */, 0x8CD1 /* object name */, &depthName);
    EXPECT_EQ(uint32_t(depthName), surface.depthRenderbuffer);
    EXPECT_NE(depthName, 0);
    ReleaseBlitProgramGLES();
}

// ---- Contexts of the displays ---------------------------------------------------------------------

TEST_F(DisplaySurfaces, AnExternalDisplayDrawsInItsOwnContextOfTheShareGroup)
{
    auto genTextures = GlFunction<void (*)(int32_t, uint32_t*)>("glGenTextures");
    auto bindTexture = GlFunction<void (*)(uint32_t, uint32_t)>("glBindTexture");
    auto texParameter = GlFunction<void (*)(uint32_t, uint32_t, int32_t)>("glTexParameteri");
    auto texImage =
        GlFunction<void (*)(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, const void*)>(
            "glTexImage2D");
    std::shared_ptr<plat::Screen> tv = plat::Screen::connectExternal({64, 32}, 1);
    EXPECT_TRUE(DisplayManagerIsDisplayAvailable(tv.get()));
    EXPECT_EQ(DisplayManagerDisplayCount(), 2);
    int32_t width = 0, height = 0;
    DisplaySystemSize(tv.get(), width, height);
    const QuellinDisplaySurfaceGLES* external = DisplayManager::Instance().display(tv.get())->surfaceGLES();
    ASSERT_NE(external, nullptr);
    ASSERT_TRUE(external->context);
    EXPECT_NE(external->context, context);
    // The query leaves the main context current: the engine goes on drawing there.
    EXPECT_EQ(GetCurrentEAGLContext(), context.get());

    // A green texture made on the main context samples on the external display.
    const uint8_t green[4 * 4] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    uint32_t texture = 0;
    genTextures(1, &texture);
    bindTexture(0x0DE1, texture);
    texParameter(0x0DE1, 0x2801, 0x2601);
    texParameter(0x0DE1, 0x2800, 0x2601);
    texImage(0x0DE1, 0, 0x1908, 2, 2, 0, 0x1908, 0x1401, green);
    QuellinDisplaySurfaceGLES sampling = *external;
    sampling.targetTexture = texture;
    ASSERT_TRUE(BlitToSystemBuffer(sampling));
    {
        EAGLContextScope scope(*external);
        EXPECT_EQ(GetCurrentEAGLContext(), external->context.get());
        EXPECT_EQ(PixelAt(external->systemFramebuffer, 40, 20), (std::array<uint8_t, 4>{0, 255, 0, 255}));
    }
    EXPECT_EQ(GetCurrentEAGLContext(), context.get());

    plat::Screen::disconnect(tv);
    EXPECT_FALSE(DisplayManagerIsDisplayAvailable(tv.get()));
    EXPECT_EQ(DisplayManagerDisplayCount(), 1);
    ReleaseBlitProgramGLES();
}

TEST_F(DisplaySurfaces, ContextScopesRestoreInEveryOrder)
{
    std::shared_ptr<plat::GLContext> second = CreateSharedEAGLContext(*context);
    std::shared_ptr<plat::GLContext> third = CreateSharedEAGLContext(*context);
    ASSERT_TRUE(second && third);
    plat::GLContext* contexts[] = {context.get(), second.get(), third.get(), nullptr};
    // Every ordered pair of nested scopes, from every starting context.
    for (plat::GLContext* start : {context.get(), second.get()})
        for (plat::GLContext* outer : contexts)
            for (plat::GLContext* inner : contexts)
            {
                ASSERT_TRUE(SetCurrentEAGLContext(start));
                {
                    EAGLContextScope a(outer);
                    EXPECT_EQ(GetCurrentEAGLContext(), outer != nullptr ? outer : start);
                    {
                        EAGLContextScope b(inner);
                        plat::GLContext* want = inner != nullptr ? inner : (outer != nullptr ? outer : start);
                        EXPECT_EQ(GetCurrentEAGLContext(), want);
                    }
                    EXPECT_EQ(GetCurrentEAGLContext(), outer != nullptr ? outer : start);
                }
                EXPECT_EQ(GetCurrentEAGLContext(), start);
            }
    SetCurrentEAGLContext(context.get());
}

TEST_F(DisplaySurfaces, BeginningAFrameReachesEveryDisplayWithASurface)
{
    EXPECT_EQ(GetMainDisplayEAGLContext(), nullptr); // the main display has no surface yet
    ShellBeginFrame();                               // nothing to start: no failure either
    std::shared_ptr<plat::Screen> tv = plat::Screen::connectExternal({64, 32}, 1);
    int32_t width = 0, height = 0;
    DisplaySystemSize(tv.get(), width, height);
    ShellBeginFrame();
    EXPECT_EQ(GetCurrentEAGLContext(), context.get());
}

// ---- The game view over the main display ----------------------------------------------------------

namespace
{
class GameView : public DisplaySurfaces
{
protected:
    void SetUp() override
    {
        DisplaySurfaces::SetUp();
        plat::Screen::configureMain({1024, 768}, 1);
        const std::shared_ptr<plat::Screen>& screen = plat::Screen::mainScreen();
        window = std::make_shared<plat::Window>(screen->bounds(), screen);
        gameView = QuellinView::initFromMainScreen();
        DisplayManager::Instance().mainDisplay()->createWithWindowAndView(window, gameView);
        controller->callbackGfxInited();
        gameView->recreateGLESSurface();
        EngineFakeRecorder().clearCalls();
    }
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<QuellinView> gameView;
};
} // namespace

TEST_F(GameView, ARotationRecreatesTheSurfaceAtDidRotate)
{
    ASSERT_EQ(callsOf("QuellinSurfaceReplaced").size(), 0u);
    gameView->setBounds({0, 0, 768, 1024});
    gameView->layoutSubviews();
    EXPECT_TRUE(gameView->recreateViewPending());
    EXPECT_EQ(callsOf("QuellinNoteScreenChange").back(), "QuellinNoteScreenChange(768, 1024, 0)");
    gameView->willRotateToOrientation(1, 3);
    gameView->didRotate();
    EXPECT_FALSE(gameView->recreateViewPending());
    EXPECT_EQ(callsOf("QuellinSurfaceReplaced"), (std::vector<std::string>{"QuellinSurfaceReplaced(1, 768, 1024)"}));
    // Not started: no frame was run for it.
    EXPECT_TRUE(callsOf("QuellinRunFrame").empty());
}

TEST_F(GameView, ARotationNotHandledAtDidRotateIsAtTheNextTick)
{
    gameView->setBounds({0, 0, 768, 1024});
    gameView->layoutSubviews();
    EngineFakeRecorder().setAnswer("QuellinQueryTargetResolution",
                                   Value::array({Value::numberWithInt(768), Value::numberWithInt(1024)}));
    gameView->recreateGLESSurfaceIfNeeded();
    EXPECT_EQ(callsOf("QuellinSurfaceReplaced").size(), 1u);
    // Everything matches now: the next tick recreates nothing.
    gameView->recreateGLESSurfaceIfNeeded();
    EXPECT_EQ(callsOf("QuellinSurfaceReplaced").size(), 1u);
}

TEST_F(GameView, ALayoutWithoutABoundsChangeOnlyReports)
{
    gameView->layoutSubviews();
    EXPECT_FALSE(gameView->recreateViewPending());
    EXPECT_EQ(callsOf("QuellinNoteScreenChange").size(), 1u);
    gameView->didRotate();
    // Nor does a tick while the engine asks for no size of its own (the drawable's is in force).
    gameView->recreateGLESSurfaceIfNeeded();
    gameView->recreateGLESSurfaceIfNeeded();
    EXPECT_TRUE(callsOf("QuellinSurfaceReplaced").empty());
}

TEST_F(GameView, WillRotateFollowsTheTransformRelativeToTheCurrentOrientation)
{
    gameView->willRotateToOrientation(4, 0); // from 0: stored as given
    EXPECT_EQ(gameView->contentOrientation(), 4);
    gameView->willRotateToOrientation(3, 3); // from = to: a zero-degree turn keeps it
    EXPECT_EQ(gameView->contentOrientation(), 4);
    gameView->willRotateToOrientation(9, 0); // above 4: portrait
    EXPECT_EQ(gameView->contentOrientation(), 1);
    gameView->willRotateToOrientation(3, 1); // a quarter turn from portrait
    EXPECT_EQ(gameView->contentOrientation(), 3);
}

TEST_F(GameView, AntiAliasingRecreatesOnlyWhenMultisamplingIsSupported)
{
    EngineFakeRecorder().setAnswer("QuellinQueryTargetResolution",
                                   Value::array({Value::numberWithInt(1024), Value::numberWithInt(768)}));
    EngineFakeRecorder().setAnswer("GetQualityAntiAliasing", Value::numberWithInt(4));
    gameView->recreateGLESSurfaceIfNeeded();
    EXPECT_TRUE(callsOf("QuellinSurfaceReplaced").empty());

    SetGLESSurfaceCapsForTests({true, true, true});
    gameView->recreateGLESSurfaceIfNeeded();
    EXPECT_EQ(callsOf("QuellinSurfaceReplaced").size(), 1u);
    EXPECT_EQ(DisplayManager::Instance().mainDisplay()->surface()->sampleCount, 4);
    gameView->recreateGLESSurfaceIfNeeded();
    EXPECT_EQ(callsOf("QuellinSurfaceReplaced").size(), 1u);
}

TEST_F(GameView, AResolutionRequestResizesTheEngineSurfacesInPlaceAndHandsThemOverAgain)
{
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    QuellinDisplaySurfaceGLES* surface = main->surfaceGLES();
    RenderSurfaceBase* const color = surface->engineColorBuffer;
    RenderSurfaceBase* const depth = surface->engineDepthBuffer;
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    main->requestRenderingResolution({512, 384});
    EXPECT_TRUE(main->present());
    EXPECT_EQ(surface->engineColorBuffer, color);
    EXPECT_EQ(surface->engineDepthBuffer, depth);
    for (RenderSurfaceBase* s : {color, depth})
    {
        EXPECT_EQ(EngineFakeSurfaceOrNone(s).descriptor.width, 512);
        EXPECT_EQ(EngineFakeSurfaceOrNone(s).descriptor.height, 384);
    }
    EXPECT_EQ(EngineFakeSurfaceOrNone(color).glTexture, surface->targetTexture);
    // Both pairs registered with the framebuffers that draw them.
    ASSERT_NE(surface->targetFramebuffer, 0u);
    EXPECT_EQ(EngineFakeSurfaceOrNone(color).registeredFramebuffer, surface->targetFramebuffer);
    EXPECT_EQ(EngineFakeSurfaceOrNone(surface->systemColorBuffer).registeredFramebuffer, surface->systemFramebuffer);
    EXPECT_EQ(EngineFakeSurfaceOrNone(surface->systemColorBuffer).descriptor.width, 1024);
    // The device's back buffer is its copy of the pair: it takes the new size.
    EXPECT_EQ(callsOf("QuellinSurfaceReplaced"), (std::vector<std::string>{"QuellinSurfaceReplaced(1, 512, 384)"}));
}

TEST_F(GameView, TheEngineShutDownLeavesNoEngineSurfacesOnAnyDisplay)
{
    std::shared_ptr<plat::Screen> tv = plat::Screen::connectExternal({200, 100}, 1);
    int32_t width = 0, height = 0;
    DisplaySystemSize(tv.get(), width, height);
    DisplayManager::Instance().mainDisplay()->requestRenderingResolution({512, 384});
    DisplayManager::Instance().mainDisplay()->present();
    std::vector<QuellinDisplaySurfaceGLES*> records = {DisplayManager::Instance().mainDisplay()->surfaceGLES(),
                                                       DisplayManager::Instance().display(tv.get())->surfaceGLES()};
    int32_t held = 0;
    for (QuellinDisplaySurfaceGLES* r : records)
        for (RenderSurfaceBase* s : {r->engineColorBuffer, r->engineDepthBuffer, r->systemColorBuffer,
                                     r->systemDepthBuffer, r->resolvedColorBuffer})
            held += EngineFakeSurfaceOf(s) != nullptr ? 1 : 0;
    EXPECT_EQ(held, 2 + 4) << "the main display's target brings a system pair";
    const int32_t live = EngineFakeLiveSurfaces();
    ReleaseDisplayEngineSurfaces();
    EXPECT_EQ(EngineFakeLiveSurfaces(), live - held);
    for (QuellinDisplaySurfaceGLES* r : records)
    {
        EXPECT_EQ(r->engineColorBuffer, nullptr);
        EXPECT_EQ(r->engineDepthBuffer, nullptr);
        EXPECT_EQ(r->systemColorBuffer, nullptr);
        EXPECT_NE(r->systemFramebuffer, 0u) << "the GL objects stay with the record";
    }
}

TEST_F(GameView, TouchesOfEveryPhaseReachTheTouchProcessing)
{
    const QuellinTouchRecord a = {1, 0, 10, 20, 0.5, 1}, b = {2, 0, 30, 40, 0.5, 1};
    gameView->touchesBegan({a}, {a, b});
    gameView->touchesMoved({a, b}, {a, b});
    gameView->touchesEnded({b}, {a, b});
    gameView->touchesCancelled({a}, {a});
    EXPECT_EQ(
        callsOf("QuellinForwardTouches"),
        (std::vector<std::string>{"QuellinForwardTouches(0, [1], [1, 2])", "QuellinForwardTouches(1, [1, 2], [1, 2])",
                                  "QuellinForwardTouches(3, [2], [1, 2])", "QuellinForwardTouches(4, [1], [1])"}));
}

TEST_F(GameView, ARecreationWhileStartedRunsOneFrameThatIsNotPresented)
{
    GetShellFlags().started = true;
    gameView->setBounds({0, 0, 768, 1024});
    gameView->layoutSubviews();
    gameView->didRotate();
    // The recreation's own frame, then the one didRotate runs.
    EXPECT_EQ(callsOf("QuellinRunFrame").size(), 2u);
    EXPECT_EQ(controller->presentCount(), 0u);
    EXPECT_FALSE(GetShellFlags().presentSuppressed);
}
