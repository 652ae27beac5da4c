// The controller's frame pacing and rendering hooks: the display link, the frame step, the
// rendering API choice and the callbacks of the graphics back ends.
#include "Classes/QuellinAppController.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Classes/DisplayManager.h"
#include "Classes/FullScreenVideo.h"
#include "Classes/KeyboardDelegate.h"
#include "Classes/QuellinView.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/Sensors.h"
#include "Classes/PlayerSwitches.h"
#include "Kits/Metal/Metal.h"
#include "Kits/SystemShell/GameKit/GameKit.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"

#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Kits/SystemShell/Seam/ShellFunctions.h"
#include "Kits/SystemShell/UIKit/DisplayLink.h"
#include "Kits/SystemShell/UIKit/HostWindow.h"
#include "Kits/SystemShell/UIKit/LocalNotifications.h"
#include "Kits/SystemShell/UIKit/TextInput.h"
#include "Kits/SystemShell/UIKit/View.h"

namespace
{
constexpr int32_t kMaximumRenderingCandidates = 3;

std::shared_ptr<plat::GLContext> s_MainContext;
// A windowless run's main display: a view of the screen's pixel size whose layer shows on no
// window, drawn through the same record as a window's view (its present only counts).
std::shared_ptr<plat::View> s_OffscreenView;
std::unique_ptr<QuellinDisplaySurfaceGLES> s_OffscreenSurface;
mtl::Bundle* s_MetalBundle = nullptr;
mtl::Device* s_MetalDevice = nullptr;

// Metal (value 4): the framework's bundle and its system default device. The framework loads only
// while a test has switched the recording Metal kit on, so the player keeps OpenGL ES.
bool TryMetal()
{
    if (!plat::Frameworks::load("Metal"))
        return false;
    s_MetalBundle = mtl::MetalFrameworkBundle();
    s_MetalDevice = mtl::CreateSystemDefaultDevice();
    if (s_MetalDevice == nullptr)
    {
        s_MetalBundle = nullptr; // unloaded: the next candidate is tried
        return false;
    }
    return true;
}

// OpenGL ES 3 (value 3) or 2 (value 2) on a surfaceless EGL context made current on the main
// thread. "-gles2-context" makes every context an ES 2.0 one, so value 3 is not offered then.
bool TryRenderingAPI(int32_t api)
{
    if (api == apiMetal)
        return TryMetal();
    if (api != 2 && api != 3)
        return false;
    const bool gles2 = GetPlayerSwitches().gles2Context;
    if (gles2 && api == 3)
        return false;
    if (gles2)
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
    std::shared_ptr<plat::GLContext> context = plat::GLContext::create(api);
    if (!context || !plat::GLContext::setCurrentContext(context.get()))
        return false;
    s_MainContext = context;
    return true;
}
// The "-screenshot" file of a frame (frames counted from 1). The folder is made as a user naming a
// new folder expects; when it cannot be made, the capture's own write reports the failure.
std::string ScreenshotPath(const PlayerSwitches& switches, int64_t frame)
{
    std::error_code ignored;
    std::filesystem::create_directories(switches.screenshotDirectory, ignored);
    char name[32];
    std::snprintf(name, sizeof(name), "frame-%06lld.png", static_cast<long long>(frame));
    return switches.screenshotDirectory + "/" + name;
}

void DestroyOffscreenMainDisplay()
{
    if (s_OffscreenSurface)
        DestroySurfaceGLES(*s_OffscreenSurface);
    s_OffscreenSurface.reset();
    s_OffscreenView.reset();
}
} // namespace

QuellinDisplaySurfaceGLES* QuellinAppController::mainSurfaceGLES() const
{
    if (s_OffscreenSurface)
        return s_OffscreenSurface.get();
    if (!m_Windowed || m_RenderingAPI == apiMetal || !DisplayManager::Exists() ||
        DisplayManager::Instance().mainDisplay() == nullptr)
        return nullptr;
    return DisplayManager::Instance().mainDisplay()->surfaceGLES();
}

// `flags`: 2 asks for the main display's colour buffer; 1 tells a context above OpenGL ES 2.0,
// which says nothing of depth: the depth buffer is the player's setting, on every version (an
// OpenGL ES 2 display without one draws the sky over every object).
bool QuellinAppController::initMainDisplayRendering(uint32_t flags)
{
    if (m_RenderingAPI == apiMetal)
    {
        // The device asks for the main display's record; its buffers come with the first
        // recreation once graphics are ready.
        if ((flags & 2) == 0 || s_MetalDevice == nullptr)
            return false;
        DisplayManager::SetRendering(nullptr, apiMetal);
        DisplayConnection* main = DisplayManager::Instance().mainDisplay();
        if (main == nullptr)
            return false;
        main->initRendering();
        return main->surface() != nullptr;
    }
    if (!s_MainContext || (flags & 2) == 0)
        return false;
    if (m_Windowed)
        return initWindowedMainDisplay(flags);
    const PlayerSwitches& switches = GetPlayerSwitches();
    int32_t width = 0, height = 0;
    if (!MainDisplayPixelSize(switches.device.c_str(), switches.screen.c_str(), width, height))
        return false;
    InitRenderingGLES(m_RenderingAPI);
    DestroyOffscreenMainDisplay();
    // The view's layer has the screen's pixels at scale 1: its drawable is an offscreen RGBA8
    // renderbuffer of that size.
    s_OffscreenView = std::make_shared<plat::View>(plat::Rect{0, 0, double(width), double(height)});
    s_OffscreenView->setContentScaleFactor(1);
    s_OffscreenSurface = std::make_unique<QuellinDisplaySurfaceGLES>();
    *s_OffscreenSurface = QuellinDisplaySurfaceGLES{};
    QuellinDisplaySurfaceGLES& surface = *s_OffscreenSurface;
    surface.layer = &s_OffscreenView->layer();
    surface.context = s_MainContext;
    surface.renderingAPI = m_RenderingAPI;
    // Multisampled when the quality level asks for it and the context can (the settings are
    // loaded before the device starts).
    const int32_t samples = GetGLESSurfaceCaps().msaaSupported ? GetQualityAntiAliasing() : 0;
    RecreateSurfaceGLES(surface, {samples, -1, -1, 0, int32_t(GetNoDepthStencilSetting()), 0});
    if (!SurfaceCompleteGLES(surface))
    {
        std::fprintf(stderr, "main display framebuffer incomplete (%dx%d)\n", width, height);
        DestroyOffscreenMainDisplay();
        return false;
    }
    ClearSurfaceBuffersGLES(surface);
    surface.allowCapture = 1;
    if (m_RenderDelegate)
        m_RenderDelegate->mainDisplayInited(&surface);
    // The device, still starting, takes the bound framebuffer as its back buffer; its own
    // surfaces over the record come once it runs (callbackGfxInited).
    using BindFn = void (*)(uint32_t, uint32_t);
    auto bind = reinterpret_cast<BindFn>(plat::GLContext::getProcAddress("glBindFramebuffer"));
    bind(0x8D40, EngineFramebufferGLES(surface));
    return true;
}

bool QuellinAppController::initWindowedMainDisplay(uint32_t flags)
{
    DisplayManager::SetRendering(s_MainContext, m_RenderingAPI);
    InitRenderingGLES(m_RenderingAPI);
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    if (main == nullptr || !main->view())
        return false;
    // The drawable's size; the game view makes it again with the engine's settings once started.
    const RenderingSurfaceParams params = {0, -1, -1, 0, int32_t(GetNoDepthStencilSetting()), 0};
    main->recreateSurface(params);
    QuellinDisplaySurfaceGLES* surface = main->surfaceGLES();
    if (surface == nullptr || surface->systemFramebuffer == 0)
        return false;
    surface->allowCapture = 1;
    if (m_RenderDelegate)
        m_RenderDelegate->mainDisplayInited(surface);
    // The device takes the bound framebuffer as its back buffer.
    using BindFn = void (*)(uint32_t, uint32_t);
    auto bind = reinterpret_cast<BindFn>(plat::GLContext::getProcAddress("glBindFramebuffer"));
    bind(0x8D40, EngineFramebufferGLES(*surface));
    return true;
}

void QuellinAppController::handOverMainDisplaySurfaces()
{
    // The device asks for the main display's buffers while it starts, before it is the running
    // device: the record has its GL objects then but no engine surfaces. Now that it runs they
    // are made over the same objects, and the pair becomes its back buffer.
    QuellinDisplaySurfaceGLES* surface = mainSurfaceGLES();
    if (surface == nullptr || surface->systemFramebuffer == 0)
        return;
    CreateEngineSurfacesGLES(*surface);
    QuellinSurfaceReplaced(surface->engineColorBuffer, surface->engineDepthBuffer);
}

void QuellinAppController::recreateOffscreenSurfaceIfNeeded()
{
    if (!s_OffscreenSurface || s_OffscreenSurface->systemFramebuffer == 0)
        return;
    QuellinDisplaySurfaceGLES& surface = *s_OffscreenSurface;
    int32_t width = 0, height = 0;
    QuellinQueryTargetResolution(&width, &height);
    // A size the engine does not give (0 or less) is the drawable's, as the recreation makes it.
    const uint32_t targetWidth = width > 0 ? uint32_t(width) : surface.systemWidth;
    const uint32_t targetHeight = height > 0 ? uint32_t(height) : surface.systemHeight;
    // The quality level's anti-aliasing may have changed as well: the surface takes the new count,
    // as a window's does.
    const int32_t samples = GetGLESSurfaceCaps().msaaSupported ? GetQualityAntiAliasing() : 0;
    if (surface.targetWidth == targetWidth && surface.targetHeight == targetHeight && surface.sampleCount == samples)
        return;
    RecreateSurfaceGLES(surface,
                        {samples, width, height, surface.srgb, surface.noDepthStencil, surface.useTextureCache});
    QuellinSurfaceReplaced(surface.engineColorBuffer, surface.engineDepthBuffer);
}

void ReleaseOffscreenEngineSurfaces()
{
    if (s_OffscreenSurface)
        DestroyEngineSurfacesGLES(*s_OffscreenSurface);
}

void QuellinAppController::presentMainDisplaySurface()
{
    callbackPresent();
}

bool QuellinAppController::readPresentedFrame(std::vector<uint8_t>& rgba, int32_t& width, int32_t& height) const
{
    if (m_PresentCount == 0)
        return false;
    const QuellinDisplaySurfaceGLES* surface = mainSurfaceGLES();
    if (surface == nullptr || surface->systemFramebuffer == 0 || !surface->context)
        return false;
    // The system renderbuffer holds what the window shows (off screen: what it would show).
    EAGLContextScope scope(*surface);
    using BindFn = void (*)(uint32_t, uint32_t);
    using ReadFn = void (*)(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, void*);
    auto bind = reinterpret_cast<BindFn>(plat::GLContext::getProcAddress("glBindFramebuffer"));
    auto read = reinterpret_cast<ReadFn>(plat::GLContext::getProcAddress("glReadPixels"));
    if (bind == nullptr || read == nullptr)
        return false;
    width = int32_t(surface->systemWidth);
    height = int32_t(surface->systemHeight);
    rgba.assign(size_t(width) * size_t(height) * 4, 0);
    bind(0x8D40, surface->systemFramebuffer);
    read(0, 0, width, height, 0x1908 /* RGBA */, 0x1401 /* unsigned byte */, rgba.data());
    bind(0x8D40, EngineFramebufferGLES(*surface));
    return true;
}

void QuellinAppController::releaseMainDisplay()
{
    if (m_RenderingAPI == apiMetal)
    {
        // The displays' records keep their own references to the device.
        s_MetalDevice = nullptr;
        s_MetalBundle = nullptr;
        DisplayManager::SetRendering(nullptr, 0);
        return;
    }
    if (!s_MainContext)
        return;
    DestroyOffscreenMainDisplay();
    ReleaseBlitProgramGLES();
    DisplayManager::SetRendering(nullptr, 0);
    plat::GLContext::setCurrentContext(nullptr);
    s_MainContext.reset();
}

bool QuellinAppController::paused() const
{
    return QuellinIsApplicationPaused();
}

void QuellinAppController::setPaused(bool paused)
{
    QuellinPause(paused ? 1 : 0);
}

void QuellinAppController::createDisplayLink()
{
    if (m_DisplayLink)
        return;
    m_DisplayLink = plat::DisplayLink::create([this](plat::DisplayLink&) { repaintDisplayLink(); });
    callbackFramerateChange(ShellTargetFrameRate());
    m_DisplayLink->addToRunLoop(plat::RunLoop::main(), plat::RunLoop::kCommonModes);
}

void QuellinAppController::destroyDisplayLink()
{
    if (!m_DisplayLink)
        return;
    m_DisplayLink->invalidate();
    m_DisplayLink.reset();
}

void QuellinAppController::repaintDisplayLink()
{
    std::shared_ptr<plat::DisplayLink> link = m_DisplayLink;
    if (!link)
        return;
    link->setPaused(true);
    ++m_TickCount;
    // The input script's life-cycle lines count ticks: an inactive application runs no frames.
    deliverLifeCycleEvents(int64_t(m_TickCount));
    if (!m_DisplayLink)
    {
        link->setPaused(false);
        return; // the engine went away with a line
    }
    // Local notifications fire in the tick the shell's clock passes their date.
    plat::LocalNotificationSchedule::shared().deliverDue(plat::CurrentDate());
    if (!GetShellFlags().inactive)
        repaint();
    link->setPaused(false);
}

void QuellinAppController::repaint()
{
    if (m_Windowed && m_QuellinView)
    {
        checkOrientationRequest();
        if (GetShellFlags().started)
            m_QuellinView->recreateGLESSurfaceIfNeeded();
    }
    else if (s_OffscreenSurface && GetShellFlags().started)
        recreateOffscreenSurfaceIfNeeded();
    QuellinUpdateKeyboard();
    if (FullScreenVideoShowing())
    {
        videoFrameStep();
        return;
    }
    if (QuellinIsApplicationPaused())
        return;
    frameStep();
}

void ShellFrameStep()
{
    if (QuellinAppController* controller = QuellinAppController::current())
        controller->frameStep();
}

void QuellinAppController::videoFrameStep()
{
    const PlayerSwitches& switches = GetPlayerSwitches();
    const int64_t frame = static_cast<int64_t>(m_FrameCount) + 1;
    deliverInputScriptEvents(frame);
    FullScreenVideoTick();
    // The size the engine renders at on the main display.
    int32_t width = 0, height = 0;
    const QuellinDisplaySurfaceBase* mainSurface = mainSurfaceGLES();
    if (mainSurface == nullptr && m_Windowed && DisplayManager::Exists() &&
        DisplayManager::Instance().mainDisplay() != nullptr)
        mainSurface = DisplayManager::Instance().mainDisplay()->surface();
    if (mainSurface != nullptr)
        width = int32_t(mainSurface->targetWidth), height = int32_t(mainSurface->targetHeight);
    if (width > 0 && height > 0 && FullScreenVideoShowing())
    {
        std::vector<uint8_t> picture;
        ComposeFullScreenVideoFrame(width, height, picture);
        const bool capture = IsScreenshotFrame(switches, frame);
        // Drawn where the engine draws its frames, so the present shows it as it shows them.
        uint32_t framebuffer = 0;
        if (const QuellinDisplaySurfaceGLES* surface = mainSurfaceGLES())
            framebuffer = EngineFramebufferGLES(*surface);
        if (framebuffer != 0)
            DrawFullScreenVideoFrame(framebuffer, width, height, picture);
        // In a window the capture is what the window shows, taken at the present as an engine
        // frame's is; off screen it is the picture drawn.
        const bool fromWindow = capture && !s_OffscreenSurface && capturesShownFrame();
        if (fromWindow)
            m_SystemCapturePaths.push_back(ScreenshotPath(switches, frame));
        callbackPresent();
        if (capture && !fromWindow)
        {
            const std::string path = ScreenshotPath(switches, frame);
            if (!WriteFullScreenVideoCapture(path, width, height, picture))
                std::fprintf(stderr, "the capture %s cannot be written\n", path.c_str());
        }
    }
    ++m_FrameCount;
    if (m_FrameLimit >= 0 && static_cast<int64_t>(m_FrameCount) >= m_FrameLimit)
        plat::Application::shared().terminate(0);
}

void QuellinAppController::frameStep()
{
    const PlayerSwitches& switches = GetPlayerSwitches();
    const int64_t frame = static_cast<int64_t>(m_FrameCount) + 1;
    // The input script turns the device before the frame it names. The index moves first: the
    // rotation may run frames of its own (a surface recreation), which must not turn it again.
    while (m_NextRotation < switches.rotations.size() && switches.rotations[m_NextRotation].frame <= frame)
    {
        const int32_t orientation = switches.rotations[m_NextRotation++].orientation;
        deviceDidRotate(orientation);
    }
    // Its remote notifications arrive as a push service's would: through the application to its
    // delegate, which posts them for native plug-ins and hands them to the engine.
    while (m_NextRemoteNotification < switches.remoteNotifications.size() &&
           switches.remoteNotifications[m_NextRemoteNotification].frame <= frame)
    {
        const plat::Value& payload = switches.remoteNotifications[m_NextRemoteNotification++].payload;
        plat::Application::shared().deliverRemoteNotification(payload);
    }
    const bool canCapture =
        s_OffscreenSurface != nullptr ||
        (m_Windowed && DisplayManager::Exists() && DisplayManager::Instance().mainDisplay() != nullptr &&
         DisplayManager::Instance().mainDisplay()->surface() != nullptr);
    if (canCapture && IsScreenshotFrame(switches, frame))
    {
        // The capture is what the screen shows: read after the present has scaled the engine's
        // frame into the system buffer (in a window, the window's own framebuffer). The engine's
        // capture reads its back buffer, at the rendering size; it stays for a script's own
        // captures, and for Metal, whose present the shell does not read. A frame drawn but not
        // shown (the first one, and the one a surface recreation runs) is captured at the next
        // present with the frame shown then, beside that frame's own capture.
        const std::string path = ScreenshotPath(switches, frame);
        if (capturesShownFrame())
            m_SystemCapturePaths.push_back(path);
        else
            QuellinRequestScreenCapture(path.c_str(), 1);
    }
    deliverInputScriptEvents(frame);
    ShellFeedSensors(frame, frame - m_InputHeldFrames);
    QuellinFeedInput();
    QuellinRunFrame();
    ++m_FrameCount;
    if (m_AcceptInput && !plat::Application::shared().isIgnoringInteractionEvents())
    {
        // Input that arrived during the frame is taken now rather than a tick later.
        plat::RunLoop& loop = plat::RunLoop::main();
        loop.acceptInput(plat::RunLoop::kDefaultMode, loop.clock().now());
    }
    if (m_FrameLimit >= 0 && static_cast<int64_t>(m_FrameCount) >= m_FrameLimit)
        plat::Application::shared().terminate(0);
}

namespace
{
std::atomic<uint64_t> s_InputSignals{0};

void CountInputSignal(int)
{
    s_InputSignals.fetch_add(1);
}

// A script with a wait-signal line counts SIGUSR1s instead of dying of them, from its first frame.
void InstallInputScriptSignal(const PlayerSwitches& switches)
{
    static bool s_Installed = false;
    if (s_Installed)
        return;
    s_Installed = true;
    for (const PlayerSwitches::InputEvent& event : switches.inputEvents)
        if (event.command == "wait-signal")
        {
            struct sigaction action = {};
            action.sa_handler = CountInputSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            sigaction(SIGUSR1, &action, nullptr);
            return;
        }
}
} // namespace

void QuellinAppController::deliverInputScriptEvents(int64_t frame)
{
    const PlayerSwitches& switches = GetPlayerSwitches();
    const double now = plat::RunLoop::main().clock().now();
    if (m_QuellinView)
    {
        const plat::Size pixels = m_QuellinView->layer().pixelSize();
        m_Touches.setViewSize(float(pixels.width), float(pixels.height));
    }
    InstallInputScriptSignal(switches);
    while (m_NextInputEvent < switches.inputEvents.size() &&
           switches.inputEvents[m_NextInputEvent].frame <= frame - m_InputHeldFrames)
    {
        const PlayerSwitches::InputEvent& event = switches.inputEvents[m_NextInputEvent];
        if (event.command == "wait-signal")
        {
            // Held until one more SIGUSR1 has come than the waits before took; every held frame
            // moves the lines after it on by one, so they keep their distances from the release.
            if (s_InputSignals.load() <= m_SignalsTaken)
            {
                ++m_InputHeldFrames;
                break;
            }
            ++m_SignalsTaken;
            ++m_NextInputEvent;
            continue;
        }
        ++m_NextInputEvent;
        const uint64_t finger = static_cast<uint64_t>(event.id);
        const float x = float(event.x);
        const float y = float(event.y);
        if (event.command == "text" || event.command == "key")
        {
            deliverKeyboardInput(event);
            continue;
        }
        if (event.command == "controller-add" || event.command == "controller-remove" || event.command == "axis" ||
            event.command == "button")
        {
            std::string reason;
            if (!ShellScriptControllerLine(event.command, event.id, event.index, event.x, event.text, reason))
                std::fprintf(stderr, "-input-script line %d: %s\n", event.lineNumber, reason.c_str());
            continue;
        }
        if (event.command == "video")
        {
            // The script's movie: black around it, no controls.
            ShellPlayFullScreenVideo(event.text.c_str(), 0xFF000000u, 0, (event.index & 2) ? 2 : 1,
                                     (event.index & 1) != 0, int32_t(event.id));
            continue;
        }
        if (event.command != "touch-down" && event.command != "touch-move" && event.command != "touch-up")
            continue; // sensor lines: ShellFeedSensors
        if (FullScreenVideoShowing())
        {
            // A movie over the whole screen takes the touches.
            FullScreenVideoTouch(event.command == "touch-down" ? 0 : event.command == "touch-move" ? 1 : 2);
            continue;
        }
        bool accepted = true;
        if (event.command == "touch-down")
            accepted = m_Touches.begin(finger, x, y, now);
        else if (event.command == "touch-move")
            accepted = m_Touches.move(finger, x, y, now);
        else if (event.command == "touch-up")
            accepted = m_Touches.end(finger, x, y, now);
        if (!accepted)
            std::fprintf(stderr, "-input-script line %d: finger %lld is %s\n", event.lineNumber,
                         static_cast<long long>(event.id), event.command == "touch-down" ? "already down" : "not down");
    }
}

void QuellinAppController::deliverKeyboardInput(const PlayerSwitches::InputEvent& event)
{
    plat::SystemKeyboard& keyboard = plat::SystemKeyboard::shared();
    if (event.command == "key" && event.text == "escape")
    {
        // Escape is the keyboard toolbar's Cancel.
        if (KeyboardDelegate::Exists() && KeyboardDelegate::Instance().active())
            KeyboardDelegate::Instance().textInputCancel();
        return;
    }
    if (keyboard.firstResponder() == nullptr)
    {
        std::fprintf(stderr, "-input-script line %d: no text control has the keyboard\n", event.lineNumber);
        return;
    }
    if (event.command == "key")
        keyboard.pressReturn();
    else
        keyboard.typeText(event.text);
}

int32_t QuellinAppController::FrameIntervalForRate(int32_t framesPerSecond)
{
    if (framesPerSecond < 1)
        return 1;
    const int32_t interval = static_cast<int32_t>(60.0 / framesPerSecond);
    return interval < 1 ? 1 : interval;
}

void QuellinAppController::callbackFramerateChange(int32_t framesPerSecond)
{
    const int32_t interval = FrameIntervalForRate(framesPerSecond);
    const int processors = m_ProcessorCount ? m_ProcessorCount() : plat::ProcessInfo::activeProcessorCount();
    m_AcceptInput = interval == 1 && processors > 1;
    if (m_DisplayLink)
        m_DisplayLink->setFrameInterval(interval);
}

void QuellinAppController::callbackGfxInited()
{
    // On OpenGL ES the rendering set-up of the main display comes with the surfaces; a run
    // without a graphics device has nothing to set up.
    if (m_RenderingAPI == apiMetal)
        InitRenderingMTL();
    m_GfxReady = true;
    shouldAttachRenderDelegate();
    if (m_RenderingAPI != apiMetal)
    {
        handOverMainDisplaySurfaces();
        return;
    }
    if (!DisplayManager::Exists())
        return;
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    if (main == nullptr || main->surface() == nullptr)
        return;
    if (m_RenderDelegate)
        m_RenderDelegate->mainDisplayInited(main->surface());
    main->recreateSurface(
        {GetQualityAntiAliasing(), -1, -1, int32_t(IsLinearColorSpace()), int32_t(GetNoDepthStencilSetting()), 0});
    main->surface()->allowCapture = 1;
}

void QuellinAppController::callbackPresent()
{
    const ShellFlags& flags = GetShellFlags();
    if (flags.presentSuppressed || flags.inactive)
        return;
    ++m_PresentCount;
    if (m_RenderingAPI == apiMetal)
    {
        // Every display with a surface prepares and presents on the device's command buffer.
        PresentHooks hooks;
        if (m_RenderDelegate && m_RenderDelegate->implements(RenderPluginDelegate::kOnFrameResolved))
            hooks.frameResolved = [delegate = m_RenderDelegate] { delegate->onFrameResolved(); };
        if (DisplayManager::Exists())
            DisplayManager::Instance().present(hooks);
        return;
    }
    PresentHooks hooks;
    if (m_RenderDelegate && m_RenderDelegate->implements(RenderPluginDelegate::kOnFrameResolved))
        hooks.frameResolved = [delegate = m_RenderDelegate] { delegate->onFrameResolved(); };
    const bool capture = !m_SystemCapturePaths.empty();
    if (s_OffscreenSurface)
    {
        // Off screen the record's present resolves and counts; nothing is shown.
        PreparePresentGLES(*s_OffscreenSurface, hooks);
        PresentGLES(*s_OffscreenSurface);
        if (capture)
            writeShownCapture({});
        return;
    }
    if (!m_Windowed || !DisplayManager::Exists())
        return;
    // The window's framebuffer is read between the present's copy into it and the swap, after
    // which its content is undefined.
    std::vector<uint8_t> shown;
    if (capture && m_HostWindow)
        m_HostWindow->captureNextPresent(&shown);
    const bool presented = DisplayManager::Instance().present(hooks);
    if (m_HostWindow)
        m_HostWindow->captureNextPresent(nullptr);
    if (capture)
        writeShownCapture(shown);
    if (!presented)
    {
        std::fprintf(stderr, "the window is gone: the application ends\n");
        plat::Application::shared().terminate(0);
    }
}

bool QuellinAppController::capturesShownFrame() const
{
    if (s_OffscreenSurface)
        return true;
    return m_Windowed && m_RenderingAPI != apiMetal && m_HostWindow && m_HostWindow->isOpen();
}

void QuellinAppController::writeShownCapture(const std::vector<uint8_t>& shown)
{
    std::vector<uint8_t> rgba;
    int32_t width = 0, height = 0;
    bool taken = false;
    if (s_OffscreenSurface)
        taken = readPresentedFrame(rgba, width, height);
    else if (m_HostWindow)
    {
        width = int32_t(m_HostWindow->pixelSize().width);
        height = int32_t(m_HostWindow->pixelSize().height);
        taken = width > 0 && height > 0 && shown.size() == size_t(width) * size_t(height) * 4;
    }
    const uint8_t* pixels = s_OffscreenSurface ? rgba.data() : shown.data();
    for (const std::string& path : m_SystemCapturePaths)
        if (!taken || !QuellinWriteScreenCapture(path.c_str(), width, height, pixels))
            std::fprintf(stderr, "the capture %s cannot be taken\n", path.c_str());
    m_SystemCapturePaths.clear();
}

void QuellinAppController::selectRenderingAPI()
{
    if (m_RenderingAPI >= 0)
        ShellAssertionFailure("Classes/QuellinAppController+Rendering", 106,
                              "[QuellinAppController selectRenderingApi] called twice");
    m_RenderingAPI = 0;
    s_MetalDevice = nullptr;
    s_MetalBundle = nullptr;
    // A run without a graphics device takes no API, untried.
    if (ShellNoGraphicsDeviceRequested())
        return;
    int32_t candidates[kMaximumRenderingCandidates] = {};
    const int32_t count = QuellinSelectRenderingAPIs(kMaximumRenderingCandidates, candidates);
    for (int32_t i = 0; i < count && i < kMaximumRenderingCandidates; ++i)
    {
        if (TryRenderingAPI(candidates[i]))
        {
            m_RenderingAPI = candidates[i];
            return;
        }
    }
}

int32_t QuellinAppController::renderingAPI() const
{
    if (m_RenderingAPI < 0)
        ShellAssertionFailure("Classes/QuellinAppController+Rendering", 112,
                              "[QuellinAppController renderingAPI] called before [QuellinAppController "
                              "selectRenderingApi]");
    return m_RenderingAPI;
}

// ---- The Metal objects the graphics back end takes from the shell -----------------------------------

mtl::Device* GetRenderingSurfaceObject()
{
    return s_MetalDevice;
}

mtl::Bundle* ShellGetMetalBundle()
{
    return s_MetalBundle;
}

namespace
{
QuellinDisplaySurfaceMTL* MainMetalSurface()
{
    if (!DisplayManager::Exists() || DisplayManager::Instance().mainDisplay() == nullptr)
        return nullptr;
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    if (main->surface() == nullptr || main->surface()->renderingAPI != apiMetal)
        return nullptr;
    return main->surfaceMTL();
}
} // namespace

mtl::CommandQueue* ShellGetMainDisplaySurface()
{
    QuellinDisplaySurfaceMTL* surface = MainMetalSurface();
    return surface != nullptr ? surface->commandQueue : nullptr;
}

RenderSurfaceBase* GetMainDisplaySurfaceA()
{
    QuellinDisplaySurfaceMTL* surface = MainMetalSurface();
    return surface != nullptr ? surface->engineColorBuffer : nullptr;
}

RenderSurfaceBase* GetMainDisplaySurfaceB()
{
    QuellinDisplaySurfaceMTL* surface = MainMetalSurface();
    return surface != nullptr ? surface->engineDepthBuffer : nullptr;
}
