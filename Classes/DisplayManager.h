#pragma once
// DisplayManager and DisplayConnection: one connection per connected screen, binding the screen
// to its window, its view and its rendering-surface record. The manager follows screens
// connecting and disconnecting, publishes the display list to the engine, and runs the frame's
// start, end and present over every display that has a surface.
//
//     DisplayManager::Initialize();
//     DisplayManager& displays = DisplayManager::Instance();
//     displays.mainDisplay()->createWithWindowAndView(window, view);
//     displays.present();                               // each frame, from the present callback
//
// The main display's window and view are the application controller's; an external display's
// are made at the first size query (EnsureDisplayRendering). Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Classes/DisplaySurfaceGLES.h"
#include "Classes/DisplaySurfaceMTL.h"
#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/UIKit/Geometry.h"

namespace plat
{
class GLContext;
class HostSurface;
class Screen;
class View;
class Window;
} // namespace plat

class DisplayConnection
{
public:
    explicit DisplayConnection(std::shared_ptr<plat::Screen> screen);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    void createWithWindowAndView(std::shared_ptr<plat::Window> window, std::shared_ptr<plat::View> view);
    void createView(bool rendering, bool showRightAway = true);
    void shouldShowWindow(bool show);
    void requestRenderingResolution(plat::Size size);

    void initRendering();
    SurfaceRecreation recreateSurface(const RenderingSurfaceParams& params);
    // Prepares and shows the frame, then applies a pending rendering-size request. False when the
    // display's window refused the frame (it is gone).
    bool present(const PresentHooks& hooks = {});

    const std::shared_ptr<plat::Screen>& screen() const { return m_Screen; }
    const std::shared_ptr<plat::Window>& window() const { return m_Window; }
    const std::shared_ptr<plat::View>& view() const { return m_View; }
    plat::Size screenSize() const { return m_ScreenSize; }
    plat::Size requestedRenderingSize() const { return m_RequestedRenderingSize; }
    bool needRecreateSurface() const { return m_NeedRecreateSurface; }
    QuellinDisplaySurfaceBase* surface() const;
    // The record in its API's form: asking for the other form stops the application.
    QuellinDisplaySurfaceGLES* surfaceGLES() const;
    QuellinDisplaySurfaceMTL* surfaceMTL() const;

private:
    std::shared_ptr<plat::Screen> m_Screen;
    std::shared_ptr<plat::Window> m_Window;
    std::shared_ptr<plat::View> m_View;
    plat::Size m_ScreenSize;
    std::unique_ptr<QuellinDisplaySurfaceGLES> m_Surface;
    // With Metal the record is this one instead (its layer is the view's Metal layer).
    std::unique_ptr<QuellinDisplaySurfaceMTL> m_SurfaceMTL;
    plat::Size m_RequestedRenderingSize{-1, -1};
    bool m_NeedRecreateSurface = false;
};

class DisplayManager
{
public:
    // Creating it twice is a programming error; Instance makes it on first use.
    static void Initialize();
    static DisplayManager& Instance();
    static bool Exists();
    // Tests and the end of the run: the manager and every connection go.
    static void Destroy();

    // The shell's main GL context (records are made on it) and the rendering API; a run without
    // either makes no surfaces.
    static void SetRendering(std::shared_ptr<plat::GLContext> context, int32_t api);
    static const std::shared_ptr<plat::GLContext>& RenderingContext();
    static int32_t RenderingAPI();
    // The window an external display's view shows on (a host window in a windowed run); none
    // gives an off-screen layer.
    using HostSurfaceFactory = std::function<std::shared_ptr<plat::HostSurface>(const plat::Screen&)>;
    static void SetHostSurfaceFactory(HostSurfaceFactory factory);
    static const HostSurfaceFactory& GetHostSurfaceFactory();

    ~DisplayManager();

    void registerScreen(const std::shared_ptr<plat::Screen>& screen);
    size_t displayCount() const { return m_Order.size(); }
    bool displayAvailable(const plat::Screen* screen) const { return display(screen) != nullptr; }
    DisplayConnection* display(const plat::Screen* screen) const;
    DisplayConnection* mainDisplay() const { return m_MainDisplay; }

    // Every connection with a surface, main display first.
    void enumerateDisplays(const std::function<void(DisplayConnection&)>& block) const;
    void startFrameRendering();
    void endFrameRendering();
    // False when a display's window refused its frame.
    bool present(const PresentHooks& mainHooks = {});

    void screenDidConnect(const plat::Notification& note);
    void screenDidDisconnect(const plat::Notification& note);
    void updateDisplayListInQuellin();

private:
    DisplayManager();

    std::map<const plat::Screen*, std::unique_ptr<DisplayConnection>> m_Connections;
    std::vector<const plat::Screen*> m_Order; // registration order, main screen first
    DisplayConnection* m_MainDisplay = nullptr;
};

// The size queries behind the script API's displays: make the display's view and surface when
// missing, then answer the surface's system (drawable) or rendering size. A handle without a
// connection answers 0 x 0 and makes nothing.
void DisplaySystemSize(const void* screenHandle, int32_t& width, int32_t& height);
void DisplayRenderingSize(const void* screenHandle, int32_t& width, int32_t& height);
void EnsureDisplayRendering(DisplayConnection& display);

// Contexts: a new one in the share group of `shareWith` (null when none can be made), and the
// calling thread's current one.
std::shared_ptr<plat::GLContext> CreateSharedEAGLContext(const plat::GLContext& shareWith);
bool SetCurrentEAGLContext(plat::GLContext* context);
plat::GLContext* GetCurrentEAGLContext();
