// The controller's view handling: the game view, the root view controllers, the UI with its launch
// splash, showing the game, and turning the interface.
#include "Classes/QuellinAppController.h"

#include "Classes/KeyboardDelegate.h"
#include "Kits/SystemShell/UIKit/TextInput.h"

#include "Classes/QuellinView.h"
#include "Classes/QuellinViewControllers.h"
#include "Classes/SplashScreen.h"
#include "Kits/SystemShell/Foundation/Bundle.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Kits/SystemShell/UIKit/HostWindow.h"
#include "Kits/SystemShell/UIKit/Screen.h"
#include "Kits/SystemShell/UIKit/View.h"

void QuellinAppController::createQuellinView()
{
    m_QuellinView = QuellinView::initFromMainScreen();
}

void QuellinAppController::setWindow(std::shared_ptr<plat::Window> window)
{
    m_Window = std::move(window);
}

std::shared_ptr<QuellinViewControllerBase> QuellinAppController::createAutorotatingQuellinViewController()
{
    return std::make_shared<QuellinDefaultViewController>();
}

std::shared_ptr<QuellinViewControllerBase> QuellinAppController::createQuellinViewControllerForOrientation(int32_t o)
{
    switch (o)
    {
        case 1: return std::make_shared<QuellinPortraitOnlyViewController>();
        case 2: return std::make_shared<QuellinPortraitUpsideDownOnlyViewController>();
        case 3: return std::make_shared<QuellinLandscapeRightOnlyViewController>();
        case 4: return std::make_shared<QuellinLandscapeLeftOnlyViewController>();
        default:
            ShellAssertionFailure("Classes/UI/QuellinAppController+ViewHandling", 1,
                                  "bad UIInterfaceOrientation provided");
    }
}

std::shared_ptr<QuellinViewControllerBase> QuellinAppController::createRootViewControllerForOrientation(int32_t o)
{
    if (o == 0 || o > 4)
        ShellAssertionFailure("Classes/UI/QuellinAppController+ViewHandling", 2, "Bad UIInterfaceOrientation provided");
    if (!m_ViewControllerForOrientation[o])
    {
        m_ViewControllerForOrientation[o] = createQuellinViewControllerForOrientation(o);
        // The interface shows a fixed controller in its one orientation.
        m_ViewControllerForOrientation[o]->setInterfaceOrientation(o);
    }
    return m_ViewControllerForOrientation[o];
}

std::shared_ptr<QuellinViewControllerBase> QuellinAppController::createRootViewController()
{
    std::shared_ptr<QuellinViewControllerBase> controller;
    if (QuellinAutoRotationWanted())
    {
        if (!m_ViewControllerForOrientation[0])
            m_ViewControllerForOrientation[0] = createAutorotatingQuellinViewController();
        controller = m_ViewControllerForOrientation[0];
    }
    else
    {
        controller = createRootViewControllerForOrientation(ClampOrientation(QuellinWantedOrientation()));
    }
    if (m_CurOrientation == 0)
        updateAppOrientation(ControllerOrientation(*controller));
    return controller;
}

void QuellinAppController::willStartWithViewController(const std::shared_ptr<plat::ViewController>& controller)
{
    m_QuellinView->setContentScaleFactor(ScreenScale(*plat::Screen::mainScreen()));
    m_QuellinView->setAutoresizingMask(plat::View::kFlexibleWidthAndHeight);
    m_RootView = m_QuellinView;
    m_RootController = controller;
    m_RootController->setView(m_RootView);
    m_RootController->setWantsFullScreenLayout(true);
}

void QuellinAppController::willTransitionToViewController(const std::shared_ptr<plat::ViewController>& to,
                                                          const std::shared_ptr<plat::ViewController>& from)
{
    if (from)
        from->setView(nullptr);
    to->setView(m_RootView);
}

void QuellinAppController::transitionToViewController(const std::shared_ptr<plat::ViewController>& controller)
{
    willTransitionToViewController(controller, m_RootController);
    m_RootController = controller;
    if (m_Window)
        m_Window->setRootViewController(controller);
    if (m_RootView)
        m_RootView->layoutSubviews();
}

void QuellinAppController::interfaceWillChangeOrientationTo(int32_t o)
{
    const int32_t previous = m_CurOrientation;
    m_CurOrientation = o;
    // The keyboard hides while the interface turns; its request stays open.
    KeyboardDelegate::StartReorientation();
    plat::SystemKeyboard::shared().interfaceWillRotate();
    if (m_QuellinView)
        m_QuellinView->willRotateToOrientation(o, previous);
}

void QuellinAppController::interfaceDidChangeOrientationFrom(int32_t)
{
    if (m_QuellinView)
        m_QuellinView->didRotate();
    // It comes back in the new shape at the next run-loop turn.
    plat::SystemKeyboard::shared().interfaceDidRotate();
    KeyboardDelegate::FinishReorientation();
}

void QuellinAppController::updateAppOrientation(int32_t o)
{
    m_CurOrientation = o;
    if (!m_QuellinView)
        return;
    m_QuellinView->willRotateToOrientation(o, 0);
    m_QuellinView->didRotate();
}

void QuellinAppController::orientInterface(int32_t o)
{
    if (o == m_CurOrientation && m_RootController != m_ViewControllerForOrientation[0])
        return;
    if (GetShellFlags().started)
        QuellinFlushGraphics();
    KeyboardStartReorientation();
    const int32_t previous = m_CurOrientation;
    interfaceWillChangeOrientationTo(o);
    std::shared_ptr<QuellinViewControllerBase> controller = createRootViewControllerForOrientation(o);
    controller->setInterfaceOrientation(o);
    transitionToViewController(controller);
    interfaceDidChangeOrientationFrom(previous);
    m_StatusBarOrientation = o;
    KeyboardFinishReorientation();
}

void QuellinAppController::checkOrientationRequest()
{
    if (QuellinAutoRotationWanted())
    {
        if (m_ViewControllerForOrientation[0] && m_RootController == m_ViewControllerForOrientation[0])
            return;
        transitionToViewController(createRootViewController());
        AttemptRotationToDeviceOrientation();
        return;
    }
    orientQuellin(ClampOrientation(QuellinWantedOrientation()));
}

void QuellinAppController::createUI()
{
    if (!m_QuellinView)
        ShellAssertionFailure("Classes/UI/QuellinAppController+ViewHandling", 3,
                              "_quellinView should be inited at this point");
    if (!m_Window)
        ShellAssertionFailure("Classes/UI/QuellinAppController+ViewHandling", 4,
                              "_window should be inited at this point");
    std::shared_ptr<QuellinViewControllerBase> root = createRootViewController();
    m_RootController = root;
    willStartWithViewController(root);
    if (!m_RootView)
        ShellAssertionFailure("Classes/UI/QuellinAppController+ViewHandling", 5,
                              "_rootView  should be inited at this point");
    if (!m_RootController)
        ShellAssertionFailure("Classes/UI/QuellinAppController+ViewHandling", 6,
                              "_rootController should be inited at this point");
    m_Window->makeKeyAndVisible();
    CreateLaunchSplash(m_Window);
    int32_t style = -1;
    if (const std::shared_ptr<plat::Bundle> bundle = plat::Bundle::mainBundle())
        if (const plat::Value* value = bundle->objectForInfoDictionaryKey("Quellin_LoadingActivityIndicatorStyle"))
            style = value->intValue();
    if (style >= 0)
        ShowLoadingSpinner(SplashScreen::Instance(), style);
}

void QuellinAppController::showGameUI()
{
    HideLoadingSpinner();
    RemoveLaunchSplash();
    if (m_QuellinView)
        m_QuellinView->recreateGLESSurface();
    if (m_Window && m_RootView)
    {
        m_Window->addSubview(m_RootView);
        m_Window->setRootViewController(m_RootController);
        m_Window->bringSubviewToFront(m_RootView.get());
    }
    ShellFlags& flags = GetShellFlags();
    flags.started = true;
    flags.presentSuppressed = true;
    if (!QuellinIsApplicationPaused())
        frameStep();
    flags.presentSuppressed = false;
    repaint();
}

std::shared_ptr<plat::ViewController> QuellinAppController::topMostController() const
{
    std::shared_ptr<plat::ViewController> top = m_Window ? m_Window->rootViewController() : nullptr;
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    return top;
}

void QuellinAppController::deviceDidRotate(int32_t orientation)
{
    if (orientation < 1 || orientation > 4)
        return;
    m_DeviceOrientation = orientation;
    if (!m_RootController || !m_QuellinView)
        return;
    // The engine may have changed its orientation request since the last tick: the root must
    // be the controller it asks for before the device's turn is offered to it.
    checkOrientationRequest();
    if ((m_RootController->supportedInterfaceOrientations() & (1u << orientation)) == 0 ||
        orientation == ControllerOrientation(*m_RootController))
        return;
    const int32_t from = ControllerOrientation(*m_RootController);
    const bool turns = (from == 3 || from == 4) != (orientation == 3 || orientation == 4);
    if (turns)
    {
        // The screen turns with the device: its width and height change places, and so do the
        // window's and the game view's.
        plat::Screen& screen = *plat::Screen::mainScreen();
        screen.swapBounds();
        if (m_Window)
            m_Window->setFrame(screen.bounds());
        m_QuellinView->setBounds({0, 0, screen.bounds().width, screen.bounds().height});
        if (m_HostWindow)
        {
            const plat::Size pixels = m_QuellinView->layer().pixelSize();
            m_HostWindow->resize(int32_t(pixels.width), int32_t(pixels.height));
        }
    }
    m_RootController->rotateInterface(orientation);
}
