// The controller's window on the desktop: setting up the main screen, the displays and the game
// view at launch, host events, and the simulated external screen.
#include "Classes/FullScreenVideo.h"
#include "Classes/QuellinAppController.h"

#include <cstdio>

#include "Classes/DisplayManager.h"
#include "Classes/KeyboardDelegate.h"
#include "Classes/PlayerSwitches.h"
#include "Classes/QuellinView.h"
#include "Classes/QuellinViewControllers.h"
#include "Classes/SplashScreen.h"
#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Kits/SystemShell/Foundation/Utf8.h"
#include "Kits/SystemShell/UIKit/HostWindow.h"
#include "Kits/SystemShell/UIKit/TextInput.h"
#include "Kits/SystemShell/UIKit/Screen.h"
#include "Kits/SystemShell/UIKit/View.h"

namespace
{
// The window of a screen: its pixels times the window scale.
std::shared_ptr<plat::HostWindow> OpenWindowFor(const plat::Screen& screen, const char* title)
{
    const double scale = GetPlayerSwitches().windowScale;
    const plat::Size pixels = screen.currentModeSize();
    std::string error;
    std::shared_ptr<plat::HostWindow> window =
        plat::HostWindow::open(title, int32_t(pixels.width * scale), int32_t(pixels.height * scale), error);
    if (!window)
        std::fprintf(stderr, "%s\n", error.c_str());
    return window;
}
} // namespace

bool QuellinAppController::setUpWindow()
{
    const PlayerSwitches& switches = GetPlayerSwitches();
    double width = 0, height = 0, scale = 1;
    MainScreenMetrics(switches.device.c_str(), switches.screen.c_str(), width, height, scale);
    plat::Screen::configureMain({width, height}, scale);
    m_DeviceOrientation = width > height ? 3 : 1;
    if (switches.orientation != 0)
    {
        const bool landscape = switches.orientation >= 3;
        if (landscape != (width > height))
            plat::Screen::mainScreen()->swapBounds();
        m_DeviceOrientation = switches.orientation;
    }
    DisplayManager::Instance();
    DisplayManager::SetRendering(nullptr, selectedRenderingAPI());
    DisplayManager::SetHostSurfaceFactory([](const plat::Screen& screen) -> std::shared_ptr<plat::HostSurface> {
        return OpenWindowFor(screen, "Quellin (external)");
    });
    QuellinRenderingView::InitializeForAPI(selectedRenderingAPI());

    m_HostWindow = OpenWindowFor(*plat::Screen::mainScreen(), "Quellin");
    if (!m_HostWindow)
        return false;
    const std::shared_ptr<plat::Screen>& screen = plat::Screen::mainScreen();
    m_Window = std::make_shared<plat::Window>(screen->bounds(), screen);
    createQuellinView();
    m_QuellinView->layer().setHostSurface(m_HostWindow);
    DisplayManager::Instance().mainDisplay()->createWithWindowAndView(m_Window, m_QuellinView);
    plat::RunLoop::main().setHostEventPump([] {
        plat::HostWindow::pumpEvents([](const plat::HostEvent& event) {
            if (QuellinAppController* controller = QuellinAppController::current())
                controller->handleHostEvent(event);
        });
    });
    createUI();
    if (plat::GLContext* context = plat::GLContext::currentContext())
        PresentLaunchSplash(*m_HostWindow, *context, 0);
    if (!switches.externalScreen.empty())
        toggleExternalScreen();
    return true;
}

void QuellinAppController::handleHostEvent(const plat::HostEvent& event)
{
    switch (event.kind)
    {
        case plat::HostEvent::Kind::CloseRequested:
            // Any of the windows: the application ends once, as when the system ends it.
            plat::Application::shared().terminate(0);
            break;
        case plat::HostEvent::Kind::Rotate: deviceDidRotate(event.value); break;
        case plat::HostEvent::Kind::ToggleExternalScreen: toggleExternalScreen(); break;
        case plat::HostEvent::Kind::FocusLost:
            // A press held while the window loses focus never sees its release.
            m_Touches.focusLost(plat::RunLoop::main().clock().now());
            // A bounded run ("-frames", captures for a test) must not depend on where the desktop
            // puts the focus (windows of other runs take it): its input script drives the life
            // cycle instead.
            if (GetPlayerSwitches().frames >= 0)
                break;
            // The application resigns when the desktop took the focus, not when another of its
            // own windows (the external screen's) did: asked once every event of the turn is in.
            m_FocusedWindows.erase(event.windowId);
            plat::RunLoop::main().performAfterDelay(0, [] {
                QuellinAppController* controller = QuellinAppController::current();
                if (controller != nullptr && controller->m_FocusedWindows.empty())
                    plat::Application::shared().resignActive();
            });
            break;
        case plat::HostEvent::Kind::FocusGained:
            if (GetPlayerSwitches().frames >= 0)
                break;
            m_FocusedWindows.insert(event.windowId);
            plat::Application::shared().becomeActive();
            break;
        case plat::HostEvent::Kind::Minimized: plat::Application::shared().enterBackground(); break;
        case plat::HostEvent::Kind::Restored:
            plat::Application::shared().enterForeground();
            plat::Application::shared().becomeActive();
            break;
        case plat::HostEvent::Kind::Home:
        {
            // The home button: to the background, and back again the next time.
            plat::Application& application = plat::Application::shared();
            if (application.state() == plat::ApplicationState::Background)
            {
                application.enterForeground();
                application.becomeActive();
            }
            else
                application.enterBackground();
            break;
        }
        case plat::HostEvent::Kind::MemoryWarning: plat::Application::shared().receiveMemoryWarning(); break;
        case plat::HostEvent::Kind::TextInput:
            // The desktop's keyboard types into the control that has the on-screen keyboard.
            if (!plat::IsValidUtf8(event.text))
            {
                std::fprintf(stderr, "typed text that is not UTF-8 is refused\n");
                break;
            }
            plat::SystemKeyboard::shared().typeText(event.text);
            break;
        case plat::HostEvent::Kind::KeyReturn: plat::SystemKeyboard::shared().pressReturn(); break;
        case plat::HostEvent::Kind::KeyEscape:
            if (KeyboardDelegate::Exists() && KeyboardDelegate::Instance().active())
                KeyboardDelegate::Instance().textInputCancel();
            break;
        case plat::HostEvent::Kind::MouseDown:
        case plat::HostEvent::Kind::MouseMove:
        case plat::HostEvent::Kind::MouseUp:
        {
            if (!m_QuellinView || !m_HostWindow || event.windowId != m_HostWindow->windowId())
                break;
            // A movie over the whole screen takes the touches (a click can end it).
            if (FullScreenVideoShowing())
            {
                FullScreenVideoTouch(event.kind == plat::HostEvent::Kind::MouseDown   ? 0
                                     : event.kind == plat::HostEvent::Kind::MouseMove ? 1
                                                                                      : 2);
                break;
            }
            // Window pixels to view pixels: the window is the view's pixels times the scale.
            const double scale = GetPlayerSwitches().windowScale;
            const float x = float(event.x / scale);
            const float y = float(event.y / scale);
            const plat::Size pixels = m_QuellinView->layer().pixelSize();
            m_Touches.setViewSize(float(pixels.width), float(pixels.height));
            const double now = plat::RunLoop::main().clock().now();
            if (event.kind == plat::HostEvent::Kind::MouseDown)
                m_Touches.mouseDown(x, y, event.ctrl, now);
            else if (event.kind == plat::HostEvent::Kind::MouseMove)
                m_Touches.mouseMove(x, y, now);
            else
                m_Touches.mouseUp(x, y, now);
            break;
        }
    }
}

void QuellinAppController::toggleExternalScreen()
{
    if (m_ExternalScreen)
    {
        std::shared_ptr<plat::Screen> screen = std::move(m_ExternalScreen);
        plat::Screen::disconnect(screen);
        return;
    }
    double width = 1920, height = 1080, scale = 1;
    ParseExternalScreen(GetPlayerSwitches().externalScreen, width, height, scale);
    // The switch gives pixels; the screen keeps points.
    m_ExternalScreen = plat::Screen::connectExternal({width / scale, height / scale}, scale);
}

void QuellinAppController::releaseWindow()
{
    if (!m_Windowed)
        return;
    RemoveLaunchSplash();
    plat::RunLoop::main().setHostEventPump(nullptr);
    DisplayManager::Destroy();
    DisplayManager::SetHostSurfaceFactory(nullptr);
    m_RootController.reset();
    m_RootView.reset();
    for (auto& controller : m_ViewControllerForOrientation)
        controller.reset();
    if (m_QuellinView)
        m_QuellinView->layer().setHostSurface(nullptr);
    m_QuellinView.reset();
    m_Window.reset();
    if (m_HostWindow)
        m_HostWindow->close();
    m_HostWindow.reset();
    m_ExternalScreen.reset();
}
