#include "Classes/QuellinAppController.h"

#include "Classes/Sensors.h"

#include "Classes/AssetCatalogFileSystemHandler.h"

#include <cstdio>
#include <cstdlib>

#include "Classes/PlayerSwitches.h"
#include "Kits/SystemShell/Foundation/Bundle.h"
#include "Kits/SystemShell/Foundation/ClassRegistry.h"
#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Kits/SystemShell/UIKit/DisplayLink.h"
#include "Kits/SystemShell/UIKit/Device.h"
#include "Kits/SystemShell/UIKit/HostWindow.h"
#include "Kits/SystemShell/UIKit/LocalNotifications.h"
#include "Classes/QuellinView.h"

namespace
{
ShellFlags s_Flags;

void PrintLifeCycle(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}
} // namespace

ShellFlags& GetShellFlags()
{
    return s_Flags;
}

void ShellAssertionFailure(const char* file, int line, const char* text)
{
    std::fflush(stdout);
    std::fprintf(stderr, "*** Assertion failure in %s:%d, %s\n", file, line, text);
    std::fflush(stderr);
    std::abort();
}

QuellinAppController::QuellinAppController()
    : m_FrameLimit(GetPlayerSwitches().frames)
    , m_Windowed(!GetPlayerSwitches().headless && plat::HostWindow::videoReady())
{
    setImplementedMethods(
        kDidReceiveLocalNotification | kDidReceiveRemoteNotification | kDidReceiveRemoteNotificationWithCompletion |
        kDidRegisterForRemoteNotificationsWithDeviceToken | kDidFailToRegisterForRemoteNotificationsWithError |
        kOpenURL | kSupportedInterfaceOrientationsForWindow);
}

void QuellinAppController::init()
{
    // Overrides of an older shell that this one never calls: a subclass still relying on them
    // would silently lose its view or its hierarchy.
    const uint32_t methods = implementedMethods();
    if (methods & kCreateQuellinViewImpl)
        ShellAssertionFailure("Classes/QuellinAppController", 100,
                              "createQuellinViewImpl is deprecated and will not be called. Override createQuellinView");
    if (methods & kCreateViewHierarchyImpl)
        ShellAssertionFailure(
            "Classes/QuellinAppController", 103,
            "createViewHierarchyImpl is deprecated and will not be called. Override willStartWithViewController");
    if (methods & kCreateViewHierarchy)
        ShellAssertionFailure("Classes/QuellinAppController", 106,
                              "createViewHierarchy is deprecated and will not be implemented. Use createUI");
}

QuellinAppController::~QuellinAppController()
{
    if (m_DisplayLink)
        m_DisplayLink->invalidate();
}

QuellinAppController* QuellinAppController::current()
{
    return dynamic_cast<QuellinAppController*>(plat::Application::shared().delegate().get());
}

void RegisterQuellinAppController()
{
    plat::ClassRegistry& classes = plat::ClassRegistry::shared();
    if (!classes.contains("QuellinAppController"))
        classes.registerClass<plat::ApplicationDelegate>("QuellinAppController", [] {
            auto controller = std::make_shared<QuellinAppController>();
            controller->init();
            return controller;
        });
}

// ---- Life cycle ------------------------------------------------------------------------------------

bool QuellinAppController::didFinishLaunching()
{
    return didFinishLaunchingWithOptions(plat::Application::shared().launchOptions());
}

bool QuellinAppController::didFinishLaunchingWithOptions(const plat::Value& launchOptions)
{
    PrintLifeCycle("-> applicationDidFinishLaunching()");
    // A notification the application was launched from waits in the queues for the scripts.
    if (const plat::Value* local = launchOptions.objectForKey(plat::kLaunchOptionsLocalNotificationKey);
        local && local->isDictionary())
        QuellinReceiveLocalNotification(*local);
    if (const plat::Value* remote = launchOptions.objectForKey(plat::kLaunchOptionsRemoteNotificationKey);
        remote && remote->isDictionary())
        QuellinReceiveRemoteNotification(*remote);
    if (!plat::Device::isGeneratingDeviceOrientationNotifications())
        plat::Device::beginGeneratingDeviceOrientationNotifications();
    // The application has made its delegate from this entry. The entry's memory comes from the
    // engine's allocator, which stops before the process ends: drop the entry while it runs.
    plat::ClassRegistry::shared().unregisterClass("QuellinAppController");
    // The window, views, displays and the keyboard belong to the parts of the shell that show
    // something; a windowless run has none of them.
    const std::shared_ptr<plat::Bundle> bundle = plat::Bundle::mainBundle();
    const std::string bundlePath = bundle ? bundle->bundlePath() : plat::Bundle::mainBundleFolder();
    QuellinLaunchEngine(bundlePath.c_str());
    // The asset catalog is reachable under "res:" before the engine starts.
    CreateAssetCatalogHandler(bundlePath);
    selectRenderingAPI();
    if (m_Windowed && !setUpWindow())
    {
        // Nothing to show the game in: the run ends with the failure.
        plat::Application::shared().terminate(1, true);
        return false;
    }
    preStartQuellin();
    return true;
}

void QuellinAppController::didBecomeActive()
{
    PrintLifeCycle("-> applicationDidBecomeActive()");
    removeSnapshotView();
    ShellFlags& flags = GetShellFlags();
    if (flags.started)
    {
        if (QuellinIsApplicationPaused() && !flags.pausedBeforeResign)
        {
            QuellinQueueResumeMessage();
            QuellinPause(0);
        }
        QuellinApplyFocus(true);
    }
    else if (!flags.startScheduled)
    {
        flags.startScheduled = true;
        // On the next run-loop turn: the application finishes becoming active first.
        plat::RunLoop::main().performAfterDelay(0, [] {
            if (QuellinAppController* controller = QuellinAppController::current())
                controller->startQuellin();
        });
    }
    flags.inactive = false;
}

void QuellinAppController::startQuellin()
{
    ShellFlags& flags = GetShellFlags();
    if (flags.started)
        ShellAssertionFailure("Classes/QuellinAppController", 122,
                              "[QuellinAppController startQuellin:] called after Quellin has been initialized");
    // The application may have been told to terminate before this turn came.
    if (plat::Application::shared().isTerminating())
        return;
    QuellinStartGraphics(false);
    ShellStartSensors();
    QuellinStartFirstScene();
    if (m_Windowed && m_QuellinView)
        showGameUI();
    else
        flags.started = true; // no UI to show: from here on the engine is started
    createDisplayLink();
    QuellinApplyFocus(true);
}

void QuellinAppController::willResignActive()
{
    PrintLifeCycle("-> applicationWillResignActive()");
    ShellFlags& flags = GetShellFlags();
    if (flags.started)
    {
        QuellinApplyFocus(false);
        flags.pausedBeforeResign = QuellinIsApplicationPaused();
        const int32_t behaviour = ShellAppInBackgroundBehavior();
        if (!flags.pausedBeforeResign && (behaviour == 0 || behaviour == 1))
        {
            QuellinQueuePauseMessage();
            // One more frame delivers "OnApplicationPause" true before the player stops.
            repaint();
            QuellinPause(1);
            // After this message: an application already active again shows no snapshot.
            plat::RunLoop::main().performAfterDelay(0, [] {
                QuellinAppController* controller = QuellinAppController::current();
                if (controller == nullptr || !GetShellFlags().inactive)
                    return;
                if (std::shared_ptr<QuellinSnapshotView> view = controller->createSnapshotView())
                {
                    controller->m_SnapshotView = view;
                    if (controller->m_RootView)
                        controller->m_RootView->addSubview(view);
                }
            });
        }
    }
    flags.inactive = true;
}

void QuellinAppController::didEnterBackground()
{
    PrintLifeCycle("-> applicationDidEnterBackground()");
}

void QuellinAppController::willEnterForeground()
{
    PrintLifeCycle("-> applicationWillEnterForeground()");
    // The surface may have been given up in the background.
    if (GetShellFlags().started && m_QuellinView)
        m_QuellinView->recreateGLESSurfaceIfNeeded();
}

void QuellinAppController::didReceiveMemoryWarning()
{
    PrintLifeCycle("WARNING -> applicationDidReceiveMemoryWarning()");
}

void QuellinAppController::willTerminate()
{
    PrintLifeCycle("-> applicationWillTerminate()");
    destroyDisplayLink();
    // The sensors stop first: the accelerometer's queue would otherwise still hand samples to an
    // engine that has shut down.
    ShellStopSensors();
    QuellinShutdownEngine();
    releaseWindow();
    releaseMainDisplay();
}

void QuellinAppController::quitApplication()
{
    GetShellFlags().inactive = true;
    if (m_QuitHandler)
    {
        m_QuitHandler();
        return;
    }
    // The engine has shut down: the run ends and the program returns 0, or the status a script
    // quit with.
    destroyDisplayLink();
    plat::Application::shared().terminate(QuellinQuitStatus(), false);
}

void QuellinAppController::unloadEngine()
{
    if (m_Unloaded)
        return;
    m_Unloaded = true;
    destroyDisplayLink();
    DestroyAssetCatalogHandler();
    GetShellFlags().started = false;
    // Without a window nothing can bring the application back: a windowless run ends here.
    if (plat::RunLoop::main().clock().isVirtual())
        plat::Application::shared().terminate(QuellinQuitStatus(), false);
}
