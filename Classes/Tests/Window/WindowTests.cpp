// The shell on a real desktop (the Xvfb server the test fixture starts): frames reach the
// window's framebuffer 0, a smaller rendering size is scaled up into it, a "-screenshot" frame is
// what the window shows, a rotation resizes the renderbuffer and the window, a gone window ends
// the run cleanly, and the player program shows its game in a window.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <png.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Classes/DisplayManager.h"
#include "Classes/PlayerSwitches.h"
#include "Classes/QuellinAppController.h"
#include "Classes/QuellinView.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Kits/SystemShell/Seam/Fakes/EngineFake.h"
#include "Kits/SystemShell/UIKit/HostWindow.h"
#include "Kits/SystemShell/UIKit/Screen.h"
#include "Kits/SystemShell/UIKit/View.h"
#include "Runtime/Core/Memory/ThirdPartyLeakSuppressions.h"
#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/ProjectBundle.h"

namespace fs = std::filesystem;
using plat::Value;

namespace
{
// DISPLAY from the fixture's file; video and the X11 EGL display before any GL context.
class DesktopEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (const char* file = std::getenv("QUELLIN_XVFB_FILE"))
        {
            std::ifstream in(file);
            std::string display;
            if (in >> display)
                setenv("DISPLAY", display.c_str(), 1);
        }
        plat::ProcessInfo::setArguments({"quellin_window_tests", "-clock", "virtual"});
        std::string error;
        s_Ready = plat::HostWindow::initVideo(error);
        s_Error = error;
    }
    static bool s_Ready;
    static std::string s_Error;
};
bool DesktopEnvironment::s_Ready = false;
std::string DesktopEnvironment::s_Error;
const ::testing::Environment* const s_Desktop = ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);

struct Gl
{
    void (*GenFramebuffers)(int32_t, uint32_t*);
    void (*GenRenderbuffers)(int32_t, uint32_t*);
    void (*BindFramebuffer)(uint32_t, uint32_t);
    void (*BindRenderbuffer)(uint32_t, uint32_t);
    void (*RenderbufferStorage)(uint32_t, uint32_t, int32_t, int32_t);
    void (*FramebufferRenderbuffer)(uint32_t, uint32_t, uint32_t, uint32_t);
    void (*ClearColor)(float, float, float, float);
    void (*Clear)(uint32_t);
    void (*GetRenderbufferParameteriv)(uint32_t, uint32_t, int32_t*);
    void (*GetIntegerv)(uint32_t, int32_t*);
    void (*PixelStorei)(uint32_t, int32_t);
    void (*Enable)(uint32_t);
    void (*Disable)(uint32_t);
    void (*Scissor)(int32_t, int32_t, int32_t, int32_t);
};

const Gl& GL()
{
    static const Gl gl = [] {
        Gl g;
        auto load = [](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(plat::GLContext::getProcAddress(name));
        };
        load(g.GenFramebuffers, "glGenFramebuffers");
        load(g.GenRenderbuffers, "glGenRenderbuffers");
        load(g.BindFramebuffer, "glBindFramebuffer");
        load(g.BindRenderbuffer, "glBindRenderbuffer");
        load(g.RenderbufferStorage, "glRenderbufferStorage");
        load(g.FramebufferRenderbuffer, "glFramebufferRenderbuffer");
        load(g.ClearColor, "glClearColor");
        load(g.Clear, "glClear");
        load(g.GetRenderbufferParameteriv, "glGetRenderbufferParameteriv");
        load(g.GetIntegerv, "glGetIntegerv");
        load(g.PixelStorei, "glPixelStorei");
        load(g.Enable, "glEnable");
        load(g.Disable, "glDisable");
        load(g.Scissor, "glScissor");
        return g;
    }();
    return gl;
}

bool AllPixels(const std::vector<uint8_t>& rgba, uint8_t r, uint8_t g, uint8_t b)
{
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        if (rgba[i] != r || rgba[i + 1] != g || rgba[i + 2] != b)
            return false;
    return !rgba.empty();
}

class Desktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!DesktopEnvironment::s_Ready)
            GTEST_SKIP() << "no X server: " << DesktopEnvironment::s_Error;
        context = plat::GLContext::create(3);
        ASSERT_TRUE(context);
        ASSERT_TRUE(plat::GLContext::setCurrentContext(context.get()));
    }
    void TearDown() override
    {
        plat::GLContext::setCurrentContext(nullptr);
        context.reset();
    }
    std::shared_ptr<plat::GLContext> context;
};
} // namespace

TEST_F(Desktop, AClearedFrameIsReadBackFromTheWindowsFramebuffer)
{
    std::string error;
    std::shared_ptr<plat::HostWindow> window = plat::HostWindow::open("present", 96, 64, error);
    ASSERT_TRUE(window) << error;
    uint32_t framebuffer = 0, renderbuffer = 0;
    GL().GenRenderbuffers(1, &renderbuffer);
    GL().BindRenderbuffer(0x8D41, renderbuffer);
    GL().RenderbufferStorage(0x8D41, 0x8058, 96, 64);
    GL().GenFramebuffers(1, &framebuffer);
    GL().BindFramebuffer(0x8D40, framebuffer);
    GL().FramebufferRenderbuffer(0x8D40, 0x8CE0, 0x8D41, renderbuffer);
    GL().ClearColor(1, 0.5f, 0, 1);
    GL().Clear(0x4000);
    // The engine's device binds again only what it changes: the present leaves the bindings and
    // the pack alignment as it found them (another framebuffer bound for reading than for drawing).
    uint32_t other = 0;
    GL().GenFramebuffers(1, &other);
    GL().BindFramebuffer(0x8CA8 /* read */, other);
    GL().PixelStorei(0x0D05 /* pack alignment */, 8);
    std::vector<uint8_t> shown;
    window->captureNextPresent(&shown);
    ASSERT_TRUE(window->present(*context, framebuffer, 96, 64));
    EXPECT_EQ(shown.size(), size_t(96 * 64 * 4));
    EXPECT_TRUE(AllPixels(shown, 255, 128, 0));
    EXPECT_EQ(window->presentCount(), 1u);
    // The shell's steps draw off screen again after a present, into what they had bound.
    EXPECT_EQ(plat::GLContext::currentContext(), context.get());
    int32_t draw = 0, read = 0, alignment = 0;
    GL().GetIntegerv(0x8CA6 /* draw framebuffer binding */, &draw);
    GL().GetIntegerv(0x8CAA /* read framebuffer binding */, &read);
    GL().GetIntegerv(0x0D05, &alignment);
    EXPECT_EQ(draw, int32_t(framebuffer));
    EXPECT_EQ(read, int32_t(other));
    EXPECT_EQ(alignment, 8);
    window->close();
    EXPECT_FALSE(window->present(*context, framebuffer, 96, 64));
}

TEST_F(Desktop, AHalfSizeRenderingIsScaledUpIntoTheWindow)
{
    std::string error;
    std::shared_ptr<plat::HostWindow> window = plat::HostWindow::open("upscale", 128, 96, error);
    ASSERT_TRUE(window) << error;
    SetGLESSurfaceCapsForTests({true, false, true});
    auto view = std::make_shared<plat::View>(plat::Rect{0, 0, 64, 48});
    view->setContentScaleFactor(2);
    view->layer().setHostSurface(window);
    QuellinDisplaySurfaceGLES surface{};
    surface.layer = &view->layer();
    surface.context = context;
    surface.renderingAPI = apiOpenGLES3;
    RecreateSurfaceGLES(surface, {0, 64, 48, 0, 0, 0});
    ASSERT_NE(surface.targetFramebuffer, 0u);
    GL().BindFramebuffer(0x8D40, EngineFramebufferGLES(surface));
    GL().ClearColor(0, 1, 0, 1);
    GL().Clear(0x4000);
    std::vector<uint8_t> shown;
    window->captureNextPresent(&shown);
    PreparePresentGLES(surface);
    ASSERT_TRUE(PresentGLES(surface));
    EXPECT_EQ(shown.size(), size_t(128 * 96 * 4));
    EXPECT_TRUE(AllPixels(shown, 0, 255, 0));
    DestroySurfaceGLES(surface);
}

// ---- The shell's own window -----------------------------------------------------------------------

namespace
{
class ShellWindow : public Desktop
{
protected:
    void SetUp() override
    {
        Desktop::SetUp();
        if (IsSkipped())
            return;
        EngineFakeRecorder().reset();
        EngineFakeRecorder().setAnswer("QuellinSelectRenderingAPIs", Value::array({Value::numberWithInt(3)}));
        EngineFakeRecorder().setAnswer("QuellinAutoRotationWanted", Value::numberWithBool(true));
        plat::Application::shared().reset();
        GetShellFlags() = ShellFlags();
        plat::Screen::reset();
        PlayerSwitches switches;
        switches.device = "small"; // 568 x 320 points at 2x
        switches.orientation = 1;
        switches.windowScale = windowScale();
        ApplyPlayerSwitches(switches);
        plat::GLContext::setCurrentContext(nullptr);
        controller = std::make_shared<QuellinAppController>();
        plat::Application::shared().setDelegate(controller);
        ASSERT_TRUE(controller->windowed());
        controller->selectRenderingAPI();
        ASSERT_EQ(controller->selectedRenderingAPI(), 3);
        ASSERT_TRUE(controller->setUpWindow());
        ASSERT_TRUE(controller->initMainDisplayRendering(3));
        controller->callbackGfxInited();
    }
    void TearDown() override
    {
        if (controller)
        {
            controller->releaseWindow();
            controller->releaseMainDisplay();
        }
        plat::Application::shared().reset();
        controller.reset();
        ApplyPlayerSwitches(PlayerSwitches());
        plat::Screen::reset();
    }
    virtual double windowScale() const { return 1.0; }
    std::shared_ptr<QuellinAppController> controller;
};

class HalfScaleShellWindow : public ShellWindow
{
protected:
    double windowScale() const override { return 0.5; }
};

std::pair<int32_t, int32_t> MainRenderbufferSize()
{
    const QuellinDisplaySurfaceGLES* surface = DisplayManager::Instance().mainDisplay()->surfaceGLES();
    int32_t w = 0, h = 0;
    GL().BindRenderbuffer(0x8D41, surface->systemColorRenderbuffer);
    GL().GetRenderbufferParameteriv(0x8D41, 0x8D42, &w);
    GL().GetRenderbufferParameteriv(0x8D41, 0x8D43, &h);
    return {w, h};
}
} // namespace

TEST_F(ShellWindow, ARotationResizesTheRenderbufferAndTheWindow)
{
    EXPECT_EQ(MainRenderbufferSize(), std::make_pair(640, 1136));
    EXPECT_EQ(controller->hostWindow()->pixelSize(), (plat::Size{640, 1136}));
    controller->deviceDidRotate(3);
    EXPECT_EQ(controller->interfaceOrientation(), 3);
    EXPECT_EQ(MainRenderbufferSize(), std::make_pair(1136, 640));
    EXPECT_EQ(controller->hostWindow()->pixelSize(), (plat::Size{1136, 640}));
    EXPECT_EQ(controller->quellinView()->contentOrientation(), 3);
    // The engine heard the new back buffer at the new size.
    const std::vector<std::string> calls = EngineFakeRecorder().calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "QuellinSurfaceReplaced(1, 1136, 640)"), calls.end());
    // Upside down keeps the shape: nothing is made again.
    const size_t replaced = std::count_if(
        calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("QuellinSurfaceReplaced", 0) == 0; });
    controller->deviceDidRotate(4);
    const std::vector<std::string> after = EngineFakeRecorder().calls();
    EXPECT_EQ(size_t(std::count_if(after.begin(), after.end(),
                                   [](const std::string& c) { return c.rfind("QuellinSurfaceReplaced", 0) == 0; })),
              replaced);
    EXPECT_EQ(controller->interfaceOrientation(), 4);
}

TEST_F(ShellWindow, AGoneWindowEndsTheRunOnceWithoutACrash)
{
    GetShellFlags().started = true;
    const uint64_t splash = controller->hostWindow()->presentCount(); // the launch splash's
    controller->callbackPresent();
    EXPECT_EQ(controller->hostWindow()->presentCount(), splash + 1);
    EXPECT_FALSE(plat::Application::shared().isTerminating());
    // The window closes while the surface is made again, then the frame is presented.
    controller->hostWindow()->close();
    controller->quellinView()->recreateGLESSurface();
    testing::internal::CaptureStderr();
    controller->callbackPresent();
    controller->callbackPresent();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(plat::Application::shared().isTerminating());
    EXPECT_NE(said.find("the window is gone"), std::string::npos) << said;
    // The close button asks once as well.
    controller->handleHostEvent({plat::HostEvent::Kind::CloseRequested});
    EXPECT_TRUE(plat::Application::shared().isTerminating());
}

TEST_F(ShellWindow, ClosingTheWindowEndsTheRunOnce)
{
    std::vector<plat::HostEvent> heard;
    // The window manager's close button arrives as the window's close event.
    SDL_Event close = {};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = controller->hostWindow()->windowId();
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    // Focus events of the new window may come first; the close comes once.
    plat::HostWindow::pumpEvents([&](const plat::HostEvent& event) {
        if (event.kind == plat::HostEvent::Kind::CloseRequested)
            heard.push_back(event);
    });
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, plat::HostEvent::Kind::CloseRequested);
    EXPECT_EQ(heard[0].windowId, controller->hostWindow()->windowId());
    // The run loop's host pump hands it to the controller: the application ends with status 0.
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    plat::RunLoop& loop = plat::RunLoop::main();
    loop.acceptInput(plat::RunLoop::kDefaultMode, loop.clock().now());
    EXPECT_TRUE(plat::Application::shared().isTerminating());
}

// Focus taken by the desktop and given back, as the window manager's events: the same life cycle
// as the headless one (focus off, the pause queued, one more frame, paused; then resumed), and
// while inactive the snapshot holds what the window showed last, which no present replaces.
TEST_F(ShellWindow, FocusPause)
{
    plat::Application& application = plat::Application::shared();
    plat::RunLoop& loop = plat::RunLoop::main();
    const auto turn = [&] { loop.runMode(plat::RunLoop::kDefaultMode, loop.clock().now()); };
    const auto lifeCycleCalls = [] {
        std::vector<std::string> kept;
        for (const std::string& call : EngineFakeRecorder().calls())
            for (const char* name : {"QuellinApplyFocus(", "QuellinQueuePauseMessage(", "QuellinQueueResumeMessage(",
                                     "QuellinRunFrame(", "QuellinPause("})
                if (call.rfind(name, 0) == 0)
                    kept.push_back(call);
        return kept;
    };
    // Other tests' windows on the same X server take and give focus whenever they open and close:
    // for this test only the focus events it pushes itself (marked in data1) reach the shell.
    constexpr Sint32 kPushed = 0x51464f43;
    const auto onlyPushedFocus = [](void*, SDL_Event* event) -> int {
        const bool focus = event->type == SDL_WINDOWEVENT && (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                                                              event->window.event == SDL_WINDOWEVENT_FOCUS_LOST);
        return !focus || event->window.data1 == kPushed ? 1 : 0;
    };
    SDL_SetEventFilter(onlyPushedFocus, nullptr);
    struct FilterOff
    {
        ~FilterOff() { SDL_SetEventFilter(nullptr, nullptr); }
    } filterOff;
    const auto push = [&](uint8_t kind) {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.event = kind;
        event.window.windowID = controller->hostWindow()->windowId();
        event.window.data1 = kPushed;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        loop.acceptInput(plat::RunLoop::kDefaultMode, loop.clock().now());
        turn();
    };
    GetShellFlags().started = true;
    application.becomeActive();
    // Whatever focus the new window got is settled first.
    push(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_EQ(application.state(), plat::ApplicationState::Active);
    controller->callbackPresent();
    std::vector<uint8_t> last;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(controller->readPresentedFrame(last, width, height));
    EngineFakeRecorder().clearCalls();

    push(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(application.state(), plat::ApplicationState::Inactive);
    EXPECT_EQ(lifeCycleCalls(), (std::vector<std::string>{"QuellinApplyFocus(false)", "QuellinQueuePauseMessage()",
                                                          "QuellinRunFrame()", "QuellinPause(1)"}));
    turn();
    ASSERT_NE(controller->snapshotView(), nullptr);
    EXPECT_EQ(controller->snapshotView()->pixelWidth(), width);
    EXPECT_TRUE(controller->snapshotView()->pixels() == last);
    const uint64_t presents = controller->hostWindow()->presentCount();
    controller->callbackPresent(); // inactive: the window keeps the last frame
    EXPECT_EQ(controller->hostWindow()->presentCount(), presents);

    EngineFakeRecorder().clearCalls();
    push(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(application.state(), plat::ApplicationState::Active);
    EXPECT_EQ(lifeCycleCalls(),
              (std::vector<std::string>{"QuellinQueueResumeMessage()", "QuellinPause(0)", "QuellinApplyFocus(true)"}));
    turn();
    EXPECT_EQ(controller->snapshotView(), nullptr);

    // Minimise and restore: background after the resign, foreground before becoming active.
    testing::internal::CaptureStdout();
    push(SDL_WINDOWEVENT_MINIMIZED);
    push(SDL_WINDOWEVENT_RESTORED);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "-> applicationWillResignActive()\n-> applicationDidEnterBackground()\n"
                    "-> applicationWillEnterForeground()\n-> applicationDidBecomeActive()\n");
}

// Back in the foreground the game view makes its surface again when the engine asks for another
// size, but only once the engine has started.
TEST_F(ShellWindow, TheForegroundRecreatesTheSurfaceOnlyWhenStarted)
{
    const auto replaced = [] { return EngineFakeRecorder().count("QuellinSurfaceReplaced"); };
    EngineFakeRecorder().setAnswer("QuellinQueryTargetResolution",
                                   Value::array({Value::numberWithInt(320), Value::numberWithInt(568)}));
    size_t before = replaced();
    controller->willEnterForeground();
    EXPECT_EQ(replaced(), before);
    GetShellFlags().started = true;
    controller->willEnterForeground();
    EXPECT_EQ(replaced(), before + 1);
    EXPECT_EQ(DisplayManager::Instance().mainDisplay()->surface()->targetWidth, 320u);
    before = replaced();
    controller->willEnterForeground(); // the size holds now: nothing to make
    EXPECT_EQ(replaced(), before);
}

TEST_F(HalfScaleShellWindow, TheWindowScalesTheScreensPixelsAndTheMouseBack)
{
    // The screen keeps its pixels; the window shows them at half size.
    EXPECT_EQ(MainRenderbufferSize(), std::make_pair(640, 1136));
    EXPECT_EQ(controller->hostWindow()->pixelSize(), (plat::Size{320, 568}));
    GetShellFlags().started = true;
    std::vector<uint8_t> shown;
    controller->hostWindow()->captureNextPresent(&shown);
    controller->callbackPresent();
    EXPECT_EQ(shown.size(), size_t(320 * 568 * 4));
    // A click at window pixel (100, 50) is a touch at view pixel (200, 100), in all three phases.
    EngineFakeRecorder().clearCalls();
    const uint32_t id = controller->hostWindow()->windowId();
    controller->handleHostEvent({plat::HostEvent::Kind::MouseDown, 0, 100, 50, id});
    controller->handleHostEvent({plat::HostEvent::Kind::MouseMove, 0, 110, 50, id});
    controller->handleHostEvent({plat::HostEvent::Kind::MouseUp, 0, 110, 60, id});
    controller->handleHostEvent({plat::HostEvent::Kind::MouseMove, 0, 120, 60, id}); // button up: nothing
    std::vector<std::string> touches;
    for (const std::string& call : EngineFakeRecorder().calls())
        if (call.rfind("QuellinForwardTouches", 0) == 0)
            touches.push_back(call);
    EXPECT_EQ(touches,
              (std::vector<std::string>{"QuellinForwardTouches(0, [1], [1])", "QuellinForwardTouches(1, [1], [1])",
                                        "QuellinForwardTouches(3, [1], [1])"}));
}

namespace
{
// The RGBA pixel (x, y) of a picture of `width` pixels a row, bottom row first.
std::array<uint8_t, 3> PixelAt(const std::vector<uint8_t>& rgba, int32_t width, int32_t x, int32_t y)
{
    const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2]};
}

// One "-screenshot" frame of the shell's window: the engine's frame (green, its left half red, at
// whatever size the main display renders) is presented as the device presents, inside the frame;
// the capture must be the window's own pixels, `windowWidth` x `windowHeight`, written once at the
// present through the engine's capture writer, and the engine must not be asked for a capture of
// its back buffer (that would replace a script's own capture of the same frame).
void ExpectTheScreenshotFrameIsWhatTheWindowShows(QuellinAppController& controller, int32_t windowWidth,
                                                  int32_t windowHeight)
{
    const fs::path shots = fs::temp_directory_path() / ("quellin-window-shots-" + std::to_string(getpid()));
    fs::remove_all(shots);
    PlayerSwitches switches = GetPlayerSwitches();
    switches.screenshotDirectory = shots.string();
    // The next frame (a recreation runs a frame of its own).
    const int64_t frame = int64_t(controller.frameCount()) + 1;
    switches.screenshotFrames = {frame};
    ApplyPlayerSwitches(switches);
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(frame));
    const QuellinDisplaySurfaceGLES* surface = DisplayManager::Instance().mainDisplay()->surfaceGLES();
    SetEngineFakeFrame([&] {
        GL().BindFramebuffer(0x8D40, EngineFramebufferGLES(*surface));
        GL().ClearColor(0, 1, 0, 1);
        GL().Clear(0x4000);
        GL().Enable(0x0C11 /* scissor test */);
        GL().Scissor(0, 0, int32_t(surface->targetWidth) / 2, int32_t(surface->targetHeight));
        GL().ClearColor(1, 0, 0, 1);
        GL().Clear(0x4000);
        GL().Disable(0x0C11);
        GL().ClearColor(0, 0, 0, 0);
        controller.callbackPresent();
    });
    EngineFakeRecorder().clearCalls();
    controller.frameStep();
    SetEngineFakeFrame(nullptr);
    EXPECT_EQ(EngineFakeRecorder().count("QuellinRequestScreenCapture"), 0u);
    const std::string written = "QuellinWriteScreenCapture(" + (shots / name).string() + " " +
                                std::to_string(windowWidth) + "x" + std::to_string(windowHeight) + ")";
    const std::vector<std::string> calls = EngineFakeRecorder().calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), written), calls.end()) << written;
    const std::vector<uint8_t>& rgba = EngineFakeLastScreenCapture();
    ASSERT_EQ(rgba.size(), size_t(windowWidth) * size_t(windowHeight) * 4);
    // The frame covers the whole window, scaled: red on the left half, green on the right, from
    // the bottom row to the top one.
    const std::array<uint8_t, 3> red = {255, 0, 0}, green = {0, 255, 0};
    for (const int32_t y : {0, windowHeight / 2, windowHeight - 1})
    {
        EXPECT_EQ(PixelAt(rgba, windowWidth, 0, y), red) << y;
        EXPECT_EQ(PixelAt(rgba, windowWidth, windowWidth / 2 - 2, y), red) << y;
        EXPECT_EQ(PixelAt(rgba, windowWidth, windowWidth / 2 + 2, y), green) << y;
        EXPECT_EQ(PixelAt(rgba, windowWidth, windowWidth - 1, y), green) << y;
    }
    controller.callbackPresent();
    EXPECT_EQ(EngineFakeRecorder().count("QuellinWriteScreenCapture"), 1u) << "one capture per screenshot frame";
    fs::remove_all(shots);
}
} // namespace

// A script's lower rendering resolution: the engine draws 320 x 568 into the display's target and
// the present scales it up into the 640 x 1136 window, which the capture shows.
TEST_F(ShellWindow, AScreenshotFrameAtALowerRenderingSizeIsTheWindowsPixels)
{
    GetShellFlags().started = true;
    EngineFakeRecorder().setAnswer("QuellinQueryTargetResolution",
                                   Value::array({Value::numberWithInt(320), Value::numberWithInt(568)}));
    controller->quellinView()->recreateGLESSurfaceIfNeeded();
    const QuellinDisplaySurfaceGLES* surface = DisplayManager::Instance().mainDisplay()->surfaceGLES();
    ASSERT_EQ(surface->targetWidth, 320u);
    ASSERT_EQ(surface->systemWidth, 640u);
    ASSERT_NE(surface->targetFramebuffer, 0u);
    ExpectTheScreenshotFrameIsWhatTheWindowShows(*controller, 640, 1136);
    EngineFakeRecorder().setAnswer("QuellinQueryTargetResolution", Value());
}

// At the screen's rendering size the capture is the window's all the same: a window at half scale
// shows the 640 x 1136 screen at 320 x 568.
TEST_F(HalfScaleShellWindow, AScreenshotFrameIsTheWindowsPixelsAtTheWindowsSize)
{
    GetShellFlags().started = true;
    ExpectTheScreenshotFrameIsWhatTheWindowShows(*controller, 320, 568);
}

// The frame a rotation's recreation runs is drawn but not shown: its capture waits for the next
// present and is written there beside the next frame's own (it was lost when the frame after it,
// which the rotation runs at once, asked for its capture before any present).
TEST_F(ShellWindow, AScreenshotFrameThatIsNotShownIsWrittenAtTheNextPresent)
{
    const fs::path shots = fs::temp_directory_path() / ("quellin-window-hidden-" + std::to_string(getpid()));
    PlayerSwitches switches = GetPlayerSwitches();
    switches.screenshotDirectory = shots.string();
    switches.screenshotFrames = {1, 2};
    ApplyPlayerSwitches(switches);
    GetShellFlags().started = true;
    SetEngineFakeFrame([&] { controller->callbackPresent(); });
    EngineFakeRecorder().clearCalls();
    // The recreation's frame 1, not shown, then frame 2, shown.
    controller->deviceDidRotate(3);
    SetEngineFakeFrame(nullptr);
    EXPECT_EQ(controller->frameCount(), 2u);
    EXPECT_EQ(EngineFakeRecorder().count("QuellinRequestScreenCapture"), 0u);
    const std::vector<std::string> calls = EngineFakeRecorder().calls();
    for (const char* name : {"frame-000001.png", "frame-000002.png"})
    {
        const std::string written = "QuellinWriteScreenCapture(" + (shots / name).string() + " 1136x640)";
        EXPECT_NE(std::find(calls.begin(), calls.end(), written), calls.end()) << written;
    }
    EXPECT_EQ(EngineFakeRecorder().count("QuellinWriteScreenCapture"), 2u);
    fs::remove_all(shots);
}

TEST_F(ShellWindow, TheExternalScreenHotkeyConnectsAndDisconnectsAScreen)
{
    plat::HostEvent toggle{plat::HostEvent::Kind::Rotate};
    ASSERT_TRUE(plat::HostWindow::hotkeyForKey('e', 0x0040 /* left Ctrl */, toggle));
    EXPECT_EQ(toggle.kind, plat::HostEvent::Kind::ToggleExternalScreen);
    controller->handleHostEvent(toggle);
    EXPECT_EQ(DisplayManager::Instance().displayCount(), 2u);
    const std::vector<std::shared_ptr<plat::Screen>> screens = plat::Screen::screens();
    int32_t width = 0, height = 0;
    DisplaySystemSize(screens[1].get(), width, height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    EXPECT_TRUE(DisplayManager::Instance().present());
    controller->handleHostEvent(toggle);
    EXPECT_EQ(DisplayManager::Instance().displayCount(), 1u);
}

// ---- The player program in a window ---------------------------------------------------------------

namespace
{
struct PlayerRun
{
    int status = -1;
    std::string output;
};

class WindowedPlayer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Root = fs::temp_directory_path() / ("quellin-windowed-player-" + std::to_string(getpid()));
        fs::remove_all(s_Root);
        // The game's data with the file of one movie recipe (the game ships none) in a copy of the
        // run's shared data: the full-screen movie the window must show.
        fs::create_directories(s_Root / "movie" / "movies");
        std::ofstream(s_Root / "movie" / "movies" / "intro.json")
            << R"({"size": [160, 120], "rate": 15, "seconds": 2, "keyInterval": 15,)"
            << R"( "tone": {"hz": 440, "gain": 0.5, "rate": 22050}})";
        s_DataProblem = ProvideProjectDataCopy(s_Root / "bundle" / "Data");
        if (s_DataProblem.empty())
            s_DataProblem = AddBuiltFilesToProjectData(s_Root / "movie", s_Root / "bundle" / "Data", s_Root / "build");
    }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }
    void SetUp() override
    {
        if (!DesktopEnvironment::s_Ready)
            GTEST_SKIP() << "no X server: " << DesktopEnvironment::s_Error;
        ASSERT_EQ(s_DataProblem, "");
        m_Folder = s_Root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "home");
    }
    PlayerRun run(std::vector<std::string> arguments, bool withDisplay = true) const
    {
        const fs::path output = m_Folder / "output.txt";
        arguments.insert(arguments.begin(), QUELLIN_PLAYER_PROGRAM);
        PlayerRun result;
        result.status = RunChildProgram(arguments, output, m_Folder / "home", [withDisplay] {
            if (!withDisplay)
                unsetenv("DISPLAY");
        });
        std::ifstream in(output);
        std::ostringstream text;
        text << in.rdbuf();
        result.output = text.str();
        return result;
    }
    std::vector<std::string> common() const
    {
        return {"-bundle", (s_Root / "bundle").string(), "-container", (m_Folder / "container").string()};
    }
    static std::pair<uint32_t, uint32_t> PngSize(const fs::path& path)
    {
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            return {0, 0};
        const std::pair<uint32_t, uint32_t> size{image.width, image.height};
        png_image_free(&image);
        return size;
    }
    static size_t Count(const std::string& text, const std::string& line)
    {
        size_t count = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }
    static fs::path s_Root;
    static std::string s_DataProblem;
    fs::path m_Folder;
};
fs::path WindowedPlayer::s_Root;
std::string WindowedPlayer::s_DataProblem;
} // namespace

TEST_F(WindowedPlayer, RunsTheFirstSceneInAWindowAndCapturesItsFrames)
{
    std::vector<std::string> arguments = common();
    const fs::path shots = m_Folder / "shots";
    for (const char* a : {"-frames", "120", "-screenshot", "", "-screenshot-frames", "60"})
        arguments.push_back(a);
    arguments[arguments.size() - 3] = shots.string();
    const PlayerRun result = run(arguments);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(Count(result.output, "-> applicationWillTerminate()"), 1u);
    EXPECT_NE(result.output.find("Initialize engine version: "), std::string::npos);
    // The default device's screen: 667 x 375 points at 2x, landscape.
    EXPECT_EQ(PngSize(shots / "frame-000060.png"), (std::pair<uint32_t, uint32_t>{1334, 750}));
}

TEST_F(WindowedPlayer, ARotationFromTheInputScriptGivesALandscapeCapture)
{
    const fs::path script = m_Folder / "input.txt";
    std::ofstream(script) << "30 rotate 3\n";
    const fs::path shots = m_Folder / "shots";
    std::vector<std::string> arguments = common();
    for (const std::string& a :
         {std::string("-orientation"), std::string("1"), std::string("-frames"), std::string("70"),
          std::string("-screenshot"), shots.string(), std::string("-screenshot-frames"), std::string("20,60"),
          std::string("-input-script"), script.string()})
        arguments.push_back(a);
    const PlayerRun result = run(arguments);
    ASSERT_EQ(result.status, 0) << result.output;
    const auto portrait = PngSize(shots / "frame-000020.png");
    const auto landscape = PngSize(shots / "frame-000060.png");
    EXPECT_LT(portrait.first, portrait.second);
    EXPECT_GT(landscape.first, landscape.second);
}

TEST_F(WindowedPlayer, AFullScreenMovieShowsTheSameFramesInTheWindow)
{
    // The frames the headless run captures (its references), read back from what the window shows.
    const fs::path script = m_Folder / "input.txt";
    std::ofstream(script) << "10 video " << (s_Root / "bundle" / "Data" / "Raw" / "intro.qmov").string() << "\n";
    const fs::path shots = m_Folder / "shots";
    std::vector<std::string> arguments = common();
    for (const std::string& a :
         {std::string("-screen"), std::string("400x240@1"), std::string("-clock"), std::string("virtual"),
          std::string("-frames"), std::string("40"), std::string("-screenshot"), shots.string(),
          std::string("-screenshot-frames"), std::string("15,30"), std::string("-input-script"), script.string(),
          std::string("-audio-out"), std::string("null")})
        arguments.push_back(a);
    const PlayerRun result = run(arguments);
    ASSERT_EQ(result.status, 0) << result.output;
    for (const char* tick : {"15", "30"})
    {
        const fs::path shot = shots / ("frame-0000" + std::string(tick) + ".png");
        const fs::path reference = fs::path(QUELLIN_VIDEO_REFERENCES) / ("tick-" + std::string(tick) + ".png");
        EXPECT_EQ(RunChildProgram({QUELLIN_IMAGEDIFF_PROGRAM, shot.string(), reference.string()}, m_Folder / "diff.txt",
                                  m_Folder / "home"),
                  0)
            << tick << ": " << ReadWholeFile(m_Folder / "diff.txt");
    }
}

// The render scene whose script asks for half the screen's size (Screen.SetResolution at frame 2)
// and captures its own frame 30, played in a window: the window's "-screenshot" of frame 30 is
// the window's size with the scene scaled up, the same picture as the windowless run's reference;
// the script's capture of the same frame is written as well, at the rendering size. The scene is
// the one its render-scene tests run, built by their fixture (RenderScene.DisplayScaled.Content).
TEST_F(WindowedPlayer, AScriptsLowerResolutionIsCapturedScaledToTheWindow)
{
    const fs::path scene = QUELLIN_DISPLAY_SCALED_SCENE;
    const fs::path bundle = QUELLIN_DISPLAY_SCALED_BUNDLE;
    ASSERT_TRUE(fs::is_directory(bundle / "Data"))
        << "no " << (bundle / "Data") << ": the test RenderScene.DisplayScaled.Content builds it";

    const fs::path shots = m_Folder / "shots";
    const fs::path output = m_Folder / "output.txt";
    const int status =
        RunChildProgram({QUELLIN_PROBE_PLAYER_PROGRAM, "-bundle", bundle.string(), "-container",
                         (m_Folder / "container").string(), "-screen", "320x240@1", "-clock", "virtual", "-frames",
                         "30", "-screenshot", shots.string(), "-screenshot-frames", "30", "-audio-out", "null"},
                        output, m_Folder / "home");
    const std::string said = ReadWholeFile(output);
    ASSERT_EQ(status, 0) << said;
    EXPECT_NE(said.find("listing: frame 3 screen 160 x 120"), std::string::npos) << said;
    const fs::path shot = shots / "frame-000030.png";
    EXPECT_EQ(PngSize(shot), (std::pair<uint32_t, uint32_t>{320, 240}));
    EXPECT_EQ(
        RunChildProgram({QUELLIN_IMAGEDIFF_PROGRAM, shot.string(), (scene / "reference" / "frame-000030.png").string()},
                        m_Folder / "diff.txt", m_Folder / "home"),
        0)
        << ReadWholeFile(m_Folder / "diff.txt");
    fs::path scripted;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_Folder / "container"))
        if (entry.path().filename() == "scaled.png")
            scripted = entry.path();
    ASSERT_FALSE(scripted.empty()) << "the script's own capture is missing";
    EXPECT_EQ(PngSize(scripted), (std::pair<uint32_t, uint32_t>{160, 120}));
}

TEST_F(WindowedPlayer, BadWindowInputEndsWithOneClearLine)
{
    struct Case
    {
        std::vector<std::string> arguments;
        bool display;
        const char* says;
        int status; // 2: the command line; 1: the run cannot start
    };
    const Case cases[] = {
        {{"-window-scale", "0"}, true, "-window-scale expects a number from 0.1 to 4, not '0'", 2},
        {{"-screen", "wide"},
         true,
         "-screen expects a size in points with an optional scale, as 667x375@2, not 'wide'",
         2},
        {{"-external-screen", "1920by1080"},
         true,
         "-external-screen expects a size in pixels with an optional scale, as 1920x1080@1, not '1920by1080'",
         2},
        {{}, false, "no display to open a window on (DISPLAY is not set); run with -headless", 1},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> arguments = common();
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const PlayerRun result = run(arguments, c.display);
        EXPECT_EQ(result.status, c.status) << result.output;
        EXPECT_EQ(Count(result.output, c.says), 1u) << result.output;
        EXPECT_EQ(Count(result.output, "\n"), 1u) << result.output;
    }
}
