// The player's window: one present of a 1334 x 750 frame through the game view's surface record
// (MSAA resolve, copy into the window's framebuffer 0, swap) against the same GL and EGL calls
// made directly; and the display manager's frame start, end and present over two displays against
// the same calls in a plain loop. Runs on $DISPLAY, or on an Xvfb server it starts itself.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Classes/DisplayManager.h"
#include "Classes/DisplaySurfaceGLES.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Kits/SystemShell/UIKit/HostWindow.h"
#include "Kits/SystemShell/UIKit/Screen.h"
#include "Kits/SystemShell/UIKit/View.h"

namespace
{
constexpr int32_t kWidth = 1334;
constexpr int32_t kHeight = 750;

struct Desktop
{
    std::string fixtureFile;
    std::shared_ptr<plat::GLContext> context;
    bool ready = false;

    Desktop()
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
        {
            fixtureFile = "/tmp/quellin-bench-window-" + std::to_string(getpid());
            const std::string start = std::string(QUELLIN_XVFB_FIXTURE) + " start " + fixtureFile;
            if (std::system(start.c_str()) != 0)
                return;
            std::ifstream in(fixtureFile);
            std::string name;
            in >> name;
            setenv("DISPLAY", name.c_str(), 1);
        }
        plat::ProcessInfo::setArguments({"bench_window"});
        std::string error;
        if (!plat::HostWindow::initVideo(error))
        {
            std::fprintf(stderr, "bench_window: %s\n", error.c_str());
            return;
        }
        context = plat::GLContext::create(3);
        ready = context && plat::GLContext::setCurrentContext(context.get());
    }
    ~Desktop()
    {
        if (!fixtureFile.empty())
            std::system((std::string(QUELLIN_XVFB_FIXTURE) + " stop " + fixtureFile).c_str());
    }
};

Desktop& TheDesktop()
{
    static Desktop desktop;
    return desktop;
}

using BlitFn = void (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t);
using BindFn = void (*)(uint32_t, uint32_t);
using FinishFn = void (*)();

struct DirectGl
{
    BlitFn blit = reinterpret_cast<BlitFn>(plat::GLContext::getProcAddress("glBlitFramebuffer"));
    BindFn bind = reinterpret_cast<BindFn>(plat::GLContext::getProcAddress("glBindFramebuffer"));
    FinishFn finish = reinterpret_cast<FinishFn>(plat::GLContext::getProcAddress("glFinish"));
};

// A record over a view of the frame's size (points at scale 1) shown on a window of its own.
struct Shown
{
    std::shared_ptr<plat::HostWindow> window;
    std::shared_ptr<plat::View> view;
    QuellinDisplaySurfaceGLES surface{};

    bool make(int32_t samples)
    {
        std::string error;
        window = plat::HostWindow::open("bench", kWidth, kHeight, error);
        if (!window)
            return false;
        view = std::make_shared<plat::View>(plat::Rect{0, 0, double(kWidth), double(kHeight)});
        view->layer().setHostSurface(window);
        surface.layer = &view->layer();
        surface.context = TheDesktop().context;
        surface.renderingAPI = apiOpenGLES3;
        RecreateSurfaceGLES(surface, {samples, -1, -1, 0, 0, 0});
        return true;
    }
    ~Shown()
    {
        if (surface.context)
            DestroySurfaceGLES(surface);
    }
};

void BM_PresentThroughTheSurfaceRecord(benchmark::State& state)
{
    if (!TheDesktop().ready)
        return state.SkipWithError("no X server");
    SetGLESSurfaceCapsForTests({true, true, true});
    Shown shown;
    if (!shown.make(4))
        return state.SkipWithError("no window");
    for (auto _ : state)
    {
        PreparePresentGLES(shown.surface);
        PresentGLES(shown.surface);
    }
    DirectGl().finish();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresentThroughTheSurfaceRecord)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PresentDirectGlCalls(benchmark::State& state)
{
    if (!TheDesktop().ready)
        return state.SkipWithError("no X server");
    SetGLESSurfaceCapsForTests({true, true, true});
    Shown shown;
    if (!shown.make(4))
        return state.SkipWithError("no window");
    const DirectGl gl;
    const QuellinDisplaySurfaceGLES& s = shown.surface;
    EGLDisplay display = eglGetCurrentDisplay();
    EGLContext context = eglGetCurrentContext();
    auto windowSurface = static_cast<EGLSurface>(shown.window->eglSurface());
    for (auto _ : state)
    {
        // Resolve, copy into the window's framebuffer 0, swap, back to drawing off screen.
        gl.bind(0x8CA8, s.msaaFramebuffer);
        gl.bind(0x8CA9, s.systemFramebuffer);
        gl.blit(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, 0x4000, 0x2600);
        eglMakeCurrent(display, windowSurface, windowSurface, context);
        gl.bind(0x8CA8, s.systemFramebuffer);
        gl.bind(0x8CA9, 0);
        gl.blit(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, 0x4000, 0x2600);
        eglSwapBuffers(display, windowSurface);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    }
    gl.finish();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresentDirectGlCalls)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Two displays: the main one and an external one, each with a surface and a window.
void BM_DisplayManagerFrameOverTwoDisplays(benchmark::State& state)
{
    if (!TheDesktop().ready)
        return state.SkipWithError("no X server");
    SetGLESSurfaceCapsForTests({true, false, true});
    plat::Screen::reset();
    plat::Screen::configureMain({double(kWidth), double(kHeight)}, 1);
    DisplayManager::Destroy();
    DisplayManager::SetRendering(TheDesktop().context, apiOpenGLES3);
    DisplayManager::SetHostSurfaceFactory([](const plat::Screen& screen) -> std::shared_ptr<plat::HostSurface> {
        std::string error;
        const plat::Size size = screen.currentModeSize();
        return plat::HostWindow::open("bench external", int32_t(size.width), int32_t(size.height), error);
    });
    DisplayManager& displays = DisplayManager::Instance();
    const std::shared_ptr<plat::Screen>& main = plat::Screen::mainScreen();
    auto window = std::make_shared<plat::Window>(main->bounds(), main);
    auto view = std::make_shared<plat::View>(main->bounds());
    std::string error;
    std::shared_ptr<plat::HostWindow> mainWindow = plat::HostWindow::open("bench main", kWidth, kHeight, error);
    view->layer().setHostSurface(mainWindow);
    displays.mainDisplay()->createWithWindowAndView(window, view);
    displays.mainDisplay()->recreateSurface({0, -1, -1, 0, 0, 0});
    std::shared_ptr<plat::Screen> tv = plat::Screen::connectExternal({double(kWidth), double(kHeight)}, 1);
    int32_t w = 0, h = 0;
    DisplaySystemSize(tv.get(), w, h);
    for (auto _ : state)
    {
        displays.startFrameRendering();
        displays.endFrameRendering();
        displays.present();
    }
    DirectGl().finish();
    state.SetItemsProcessed(state.iterations());
    plat::Screen::disconnect(tv);
    DisplayManager::Destroy();
    DisplayManager::SetHostSurfaceFactory(nullptr);
    mainWindow->close();
}
BENCHMARK(BM_DisplayManagerFrameOverTwoDisplays)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TwoDisplaysPlainLoop(benchmark::State& state)
{
    if (!TheDesktop().ready)
        return state.SkipWithError("no X server");
    SetGLESSurfaceCapsForTests({true, false, true});
    Shown first, second;
    if (!first.make(0) || !second.make(0))
        return state.SkipWithError("no window");
    const DirectGl gl;
    EGLDisplay display = eglGetCurrentDisplay();
    EGLContext context = eglGetCurrentContext();
    for (auto _ : state)
    {
        for (Shown* shown : {&first, &second})
        {
            auto windowSurface = static_cast<EGLSurface>(shown->window->eglSurface());
            eglMakeCurrent(display, windowSurface, windowSurface, context);
            gl.bind(0x8CA8, shown->surface.systemFramebuffer);
            gl.bind(0x8CA9, 0);
            gl.blit(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, 0x4000, 0x2600);
            eglSwapBuffers(display, windowSurface);
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
        }
    }
    DirectGl().finish();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TwoDisplaysPlainLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
