#pragma once
// QuellinAppController: the application delegate of the shell. It turns the application's life
// cycle (plat::Application) into calls of the engine's native entry points and paces the
// engine with a display link, one engine frame per tick.
//
//     launch         -> QuellinLaunchEngine, the rendering API chosen
//     first active   -> startQuellin one run-loop turn later: graphics, first scene, display link
//     resign         -> focus off; unless the background behaviour says otherwise one more frame
//                       delivers "OnApplicationPause" true, then the player pauses
//     active again   -> resume (when the resign paused it) and focus
//     terminate      -> QuellinShutdownEngine
//
// ApplicationMain makes it by name ("QuellinAppController", registered by
// RegisterQuellinAppController). The shell-wide flags live in GetShellFlags(). The controller
// of the running application is QuellinAppController::current(). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "Classes/PlayerSwitches.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/TouchSimulator.h"
#include "Kits/SystemShell/UIKit/Application.h"
#include "Kits/SystemShell/UIKit/View.h"

namespace plat
{
class DisplayLink;
class HostWindow;
struct HostEvent;
class Screen;
class View;
class ViewController;
class Window;
} // namespace plat
class QuellinView;
struct QuellinDisplaySurfaceGLES;
class QuellinViewControllerBase;

// The view shown over the game while the application is inactive: the last presented frame
// (RGBA, bottom row first), so that what the screen shows and captures do not change while the
// player is paused.
class QuellinSnapshotView : public plat::View
{
public:
    QuellinSnapshotView(std::vector<uint8_t> pixels, int32_t width, int32_t height);
    const std::vector<uint8_t>& pixels() const { return m_Pixels; }
    int32_t pixelWidth() const { return m_Width; }
    int32_t pixelHeight() const { return m_Height; }

private:
    std::vector<uint8_t> m_Pixels;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

// Process-wide flags of the shell, shared with the views and view controllers.
struct ShellFlags
{
    bool started = false;            // the game UI shows
    bool inactive = false;           // resigned or quitting
    bool pausedBeforeResign = false; // the player was paused already when the application resigned
    bool startScheduled = false;     // the deferred start was requested
    bool presentSuppressed = false;  // the views are changing their surfaces
};
ShellFlags& GetShellFlags();

class QuellinAppController : public plat::ApplicationDelegate
{
public:
    // Overrides a subclass of an older shell may still have; a subclass that has one says so in
    // its implemented methods (bits above the delegate's), and init() stops the application.
    enum ObsoleteOverride : uint32_t
    {
        kCreateQuellinViewImpl = 1u << 24,
        kCreateViewHierarchyImpl = 1u << 25,
        kCreateViewHierarchy = 1u << 26,
    };

    QuellinAppController();
    ~QuellinAppController() override;
    // After construction (the class registry's factory calls it): the obsolete-override checks.
    void init();

    // The application's delegate when it is a QuellinAppController, else null.
    static QuellinAppController* current();

    // ---- Life cycle ------------------------------------------------------------------------
    bool willFinishLaunching() override { return true; }
    // The launch with the application's launch options.
    bool didFinishLaunching() override;
    bool didFinishLaunchingWithOptions(const plat::Value& launchOptions) override;
    void didBecomeActive() override;
    void willResignActive() override;
    void didEnterBackground() override;
    void willEnterForeground() override;
    void didReceiveMemoryWarning() override;
    void willTerminate() override;
    // Graphics, the first scene, the display link and focus; once.
    void startQuellin();

    // ---- System messages: each posted for native plug-ins (the delegate as object), then kept
    // for the engine's notification services ---------------------------------------------------
    void didReceiveLocalNotification(const plat::LocalNotification& notification) override;
    void didReceiveRemoteNotification(const plat::Value& userInfo) override;
    // The completion hears 1: the background fetch brought no new data.
    void didReceiveRemoteNotification(const plat::Value& userInfo,
                                      const std::function<void(int32_t)>& completion) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token) override;
    void didFailToRegisterForRemoteNotificationsWithError(const plat::Error& error) override;
    // Posts "kQuellinOnOpenURL" with "url", "sourceApplication" and "annotation" (an absent value
    // leaves its key out); true.
    bool openURL(const std::string& url, const std::optional<std::string>& sourceApplication,
                 const plat::Value& annotation) override;
    // Portrait, upside down and both landscapes (30).
    uint32_t supportedInterfaceOrientationsForWindow(const plat::Window* window) override;

    // The view holding the last presented frame (no image before the first present), and its
    // removal on the next run-loop turn.
    std::shared_ptr<QuellinSnapshotView> createSnapshotView();
    void removeSnapshotView();
    const std::shared_ptr<QuellinSnapshotView>& snapshotView() const { return m_SnapshotView; }
    // The input script's life-cycle lines due by display-link tick `tick`.
    void deliverLifeCycleEvents(int64_t tick);
    uint64_t tickCount() const { return m_TickCount; }

    // Hooks for subclasses.
    virtual void preStartQuellin() {}
    virtual void shouldAttachRenderDelegate() {}

    // Run by the quit path instead of ending the run; empty: the run ends with status 0.
    void setQuitHandler(std::function<void()> handler) { m_QuitHandler = std::move(handler); }
    const std::function<void()>& quitHandler() const { return m_QuitHandler; }
    // The engine asked to quit (it shut down first).
    void quitApplication();
    // The engine asked to unload: stop the frames, once.
    void unloadEngine();

    // ---- Frame pacing ----------------------------------------------------------------------
    bool paused() const;
    void setPaused(bool paused);
    void createDisplayLink();
    void destroyDisplayLink();
    plat::DisplayLink* displayLink() const { return m_DisplayLink.get(); }
    // The display link's target: one tick unless the application is inactive.
    void repaintDisplayLink();
    void repaint();
    // One engine frame: input, the player loop, then any input that came in meanwhile.
    void frameStep();
    // One tick while a full-screen movie shows over the paused engine: the input script's lines,
    // the movie's sound and picture, the capture; it counts as a frame, the engine runs none.
    void videoFrameStep();
    void callbackGfxInited();
    // The running device's surfaces over the main display's buffers, handed over as its back
    // buffer (OpenGL ES).
    void handOverMainDisplaySurfaces();
    // A windowless run's main display follows the engine's resolution request as a window's does:
    // the record is remade at the requested size (the present scales it up to the screen) and the
    // resized pair is handed over again.
    void recreateOffscreenSurfaceIfNeeded();
    void callbackPresent();
    // The main display's buffers on the OpenGL ES context (ShellInitMainDisplayRendering), its
    // present, and their release after the engine shut down.
    bool initMainDisplayRendering(uint32_t flags);
    bool initWindowedMainDisplay(uint32_t flags);
    void presentMainDisplaySurface();
    void releaseMainDisplay();
    // Whether a "-screenshot" frame is read from what the main display shows (the window's
    // framebuffer, or off screen the system buffer) rather than asked of the engine: OpenGL ES,
    // off screen or in an open window.
    bool capturesShownFrame() const;
    // Writes the pending "-screenshot" files through the engine's capture writer: off screen the
    // system buffer, in a window `shown` (the window's pixels read at the present, bottom row
    // first). A picture that cannot be taken is reported; the request goes either way.
    void writeShownCapture(const std::vector<uint8_t>& shown);
    // The last presented frame, RGBA with the bottom row first; false before the first present.
    bool readPresentedFrame(std::vector<uint8_t>& rgba, int32_t& width, int32_t& height) const;
    // The main display's OpenGL ES record: the window's, or the offscreen one of a windowless run
    // (null with Metal or before the surfaces are made).
    QuellinDisplaySurfaceGLES* mainSurfaceGLES() const;
    void callbackFramerateChange(int32_t framesPerSecond);
    void selectRenderingAPI();
    // The selected API; calling it before selectRenderingAPI is a programming error.
    int32_t renderingAPI() const;
    int32_t selectedRenderingAPI() const { return m_RenderingAPI < 0 ? 0 : m_RenderingAPI; }

    // The display-link interval for a frame rate: 60 / rate truncated, at least 1.
    static int32_t FrameIntervalForRate(int32_t framesPerSecond);
    bool acceptsInput() const { return m_AcceptInput; }
    bool graphicsReady() const { return m_GfxReady; }
    uint64_t presentCount() const { return m_PresentCount; }
    uint64_t frameCount() const { return m_FrameCount; }

    // ---- Views, view controllers and orientation ---------------------------------------------
    // A windowed run: the main screen's window on the desktop, the game view and its controllers,
    // the splash until the game shows. Without a window (headless) none of these exist.
    bool windowed() const { return m_Windowed; }
    void setWindowed(bool windowed) { m_Windowed = windowed; }
    void createQuellinView();
    std::shared_ptr<QuellinViewControllerBase> createAutorotatingQuellinViewController();
    std::shared_ptr<QuellinViewControllerBase> createQuellinViewControllerForOrientation(int32_t orientation);
    std::shared_ptr<QuellinViewControllerBase> createRootViewControllerForOrientation(int32_t orientation);
    std::shared_ptr<QuellinViewControllerBase> createRootViewController();
    void willStartWithViewController(const std::shared_ptr<plat::ViewController>& controller);
    void willTransitionToViewController(const std::shared_ptr<plat::ViewController>& to,
                                        const std::shared_ptr<plat::ViewController>& from);
    void transitionToViewController(const std::shared_ptr<plat::ViewController>& controller);
    void interfaceWillChangeOrientationTo(int32_t orientation);
    void interfaceDidChangeOrientationFrom(int32_t orientation);
    void updateAppOrientation(int32_t orientation);
    void orientInterface(int32_t orientation);
    void orientQuellin(int32_t orientation) { orientInterface(orientation); }
    void checkOrientationRequest();
    void createUI();
    void showGameUI();
    std::shared_ptr<plat::ViewController> topMostController() const;
    // The device turned (hotkey, "-orientation", an input-script line): the interface follows
    // when the root controller supports the orientation.
    void deviceDidRotate(int32_t orientation);
    int32_t deviceOrientation() const { return m_DeviceOrientation; }

    const std::shared_ptr<QuellinView>& quellinView() const { return m_QuellinView; }
    const std::shared_ptr<plat::Window>& window() const { return m_Window; }
    void setWindow(std::shared_ptr<plat::Window> window);
    const std::shared_ptr<plat::View>& rootView() const { return m_RootView; }
    const std::shared_ptr<plat::ViewController>& rootViewController() const { return m_RootController; }
    int32_t interfaceOrientation() const { return m_CurOrientation; }
    int32_t statusBarOrientation() const { return m_StatusBarOrientation; }
    RenderPluginDelegate* renderDelegate() const { return m_RenderDelegate.get(); }
    void setRenderDelegate(std::shared_ptr<RenderPluginDelegate> delegate) { m_RenderDelegate = std::move(delegate); }
    // The windowed run's set-up at launch (after the rendering API is chosen): main screen,
    // displays, the window on the desktop, the game view, the UI with its splash. False (one
    // line on standard error) when the window cannot be made.
    bool setUpWindow();
    // Host events: close, rotation hotkeys, the external screen, the mouse as a touch.
    void handleHostEvent(const plat::HostEvent& event);
    // Connects a simulated external screen, or disconnects the one connected.
    void toggleExternalScreen();
    void releaseWindow();
    const std::shared_ptr<plat::HostWindow>& hostWindow() const { return m_HostWindow; }
    void setHostWindow(std::shared_ptr<plat::HostWindow> window) { m_HostWindow = std::move(window); }

    // The input script's device lines due by `frame` (touches, and what the keyboard, the
    // controllers and the sensors take), in script order.
    void deliverInputScriptEvents(int64_t frame);
    // Text and the Return and Escape keys for the control that has the keyboard.
    void deliverKeyboardInput(const PlayerSwitches::InputEvent& event);
    TouchSimulator& touches() { return m_Touches; }

    // After this many frames the application terminates (-1: never; "-frames N").
    void setFrameLimit(int64_t frames) { m_FrameLimit = frames; }
    // The processor count the accept-input decision uses (tests inject one).
    void setProcessorCountFunction(std::function<int()> count) { m_ProcessorCount = std::move(count); }

private:
    std::shared_ptr<plat::DisplayLink> m_DisplayLink;
    std::shared_ptr<QuellinSnapshotView> m_SnapshotView;
    std::function<void()> m_QuitHandler;
    std::function<int()> m_ProcessorCount;
    int32_t m_RenderingAPI = -1; // -1: not selected yet
    bool m_AcceptInput = false;
    bool m_GfxReady = false;
    bool m_Unloaded = false;
    uint64_t m_PresentCount = 0;
    // The pending "-screenshot" files, taken at the next present from what the main display shows
    // (more than one when frames were drawn without being shown).
    std::vector<std::string> m_SystemCapturePaths;
    uint64_t m_FrameCount = 0;
    int64_t m_FrameLimit = -1;

    bool m_Windowed = false;
    std::shared_ptr<QuellinView> m_QuellinView;
    std::shared_ptr<plat::Window> m_Window;
    std::shared_ptr<plat::View> m_RootView;
    std::shared_ptr<plat::ViewController> m_RootController;
    std::shared_ptr<QuellinViewControllerBase> m_ViewControllerForOrientation[5];
    int32_t m_CurOrientation = 0;
    int32_t m_StatusBarOrientation = 0;
    int32_t m_DeviceOrientation = 0;
    std::shared_ptr<RenderPluginDelegate> m_RenderDelegate;
    std::shared_ptr<plat::HostWindow> m_HostWindow;
    std::shared_ptr<plat::Screen> m_ExternalScreen;
    size_t m_NextRotation = 0;           // the input script's next rotation
    size_t m_NextRemoteNotification = 0; // and its next remote notification
    size_t m_NextInputEvent = 0;         // and its next device-input line
    int64_t m_InputHeldFrames = 0;       // frames the script's wait-signal lines have held it
    uint64_t m_SignalsTaken = 0;         // SIGUSR1s that released a wait-signal line
    size_t m_NextLifeCycleEvent = 0;     // and its next life-cycle line
    uint64_t m_TickCount = 0;            // display-link ticks so far
    std::set<uint32_t> m_FocusedWindows; // the windows of this run that have the desktop's focus
    TouchSimulator m_Touches;            // the mouse's and the input script's touches
};

// One engine frame of the running application's controller (its frameStep): the repaint runs it
// unless paused, and the view after a rotation and the view controllers when the game shows, which
// test the paused state themselves.
void ShellFrameStep();
// Destroys the windowless main display's engine surfaces (the engine's shut-down, before the
// device goes); its GL objects stay for the record.
void ReleaseOffscreenEngineSurfaces();

// Registers the class under "QuellinAppController" with plat::ClassRegistry (once).
void RegisterQuellinAppController();

// A listener of the application's life cycle for plug-ins of the shell: registered with the
// render-plug-in observers (AddApplicationLifecycleObserver), and for each message it implements
// an observer of the matching notification on the default centre.
class AppDelegateListener : public RenderPluginDelegate
{
public:
    // `lifeCycle`: the render-plug-in life-cycle messages it implements; `listener`: its Method bits.
    explicit AppDelegateListener(uint32_t lifeCycle = 0, uint32_t listener = 0)
        : RenderPluginDelegate(lifeCycle), m_ListenerMethods(listener)
    {
    }

    enum Method : uint32_t
    {
        kDidRegisterForRemoteNotificationsWithDeviceToken = 1u << 0,
        kDidFailToRegisterForRemoteNotificationsWithError = 1u << 1,
        kDidReceiveRemoteNotification = 1u << 2,
        kDidReceiveLocalNotification = 1u << 3,
        kOnOpenURL = 1u << 4,
        kApplicationDidReceiveMemoryWarning = 1u << 5,
        kApplicationSignificantTimeChange = 1u << 6,
        kApplicationWillChangeStatusBarFrame = 1u << 7,
        kApplicationWillChangeStatusBarOrientation = 1u << 8,
    };
    bool implementsListener(Method method) const { return (m_ListenerMethods & method) != 0; }

    virtual void didRegisterForRemoteNotificationsWithDeviceToken(const plat::Notification&) {}
    virtual void didFailToRegisterForRemoteNotificationsWithError(const plat::Notification&) {}
    virtual void didReceiveRemoteNotification(const plat::Notification&) {}
    virtual void didReceiveLocalNotification(const plat::Notification&) {}
    virtual void onOpenURL(const plat::Notification&) {}
    virtual void applicationDidReceiveMemoryWarning(const plat::Notification&) {}
    virtual void applicationSignificantTimeChange(const plat::Notification&) {}
    virtual void applicationWillChangeStatusBarFrame(const plat::Notification&) {}
    virtual void applicationWillChangeStatusBarOrientation(const plat::Notification&) {}

private:
    uint32_t m_ListenerMethods = 0;
};
void QuellinRegisterAppDelegateListener(const std::shared_ptr<AppDelegateListener>& listener);
void QuellinUnregisterAppDelegateListener(const std::shared_ptr<AppDelegateListener>& listener);

// A programming error of the shell: prints "*** Assertion failure in <where>:<line>, <text>"
// and stops the application.
[[noreturn]] void ShellAssertionFailure(const char* file, int line, const char* text);
