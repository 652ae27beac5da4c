#pragma once
// The view controllers that host the game view, the orientation arithmetic they share, and the
// view-event notifications other parts of the shell observe.
//
// The root is the auto-rotating QuellinDefaultViewController while the engine asks for automatic
// rotation, else the controller that supports only the wanted orientation; the application
// controller swaps roots to turn the interface (QuellinAppController::orientInterface).
//
//     int32_t o = OrientationAfterTransform(1, plat::AffineTransform::rotation(M_PI / 2));   // 3
//     AddViewEventObserver(observer);    // for each view event the observer implements
//
// Orientations: 1 portrait, 2 upside down, 3 landscape right, 4 landscape left; a value above 4
// counts as 1 wherever one is read. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/UIKit/Geometry.h"
#include "Kits/SystemShell/UIKit/ViewController.h"

namespace plat
{
class Screen;
class View;
} // namespace plat

// ---- Orientation arithmetic ---------------------------------------------------------------------
int32_t ClampOrientation(int32_t orientation);
int32_t ControllerOrientation(const plat::ViewController& controller);
// 2: pi, 3: +pi/2, 4: -pi/2, else the identity.
plat::AffineTransform OrientationRotation(int32_t orientation);
plat::AffineTransform OrientationTransformBetween(int32_t from, int32_t to);
// The orientation after the transform's rotation (0, +-90, +-180 degrees). Another angle is a
// programming error; an orientation outside 1-4 prints "rotation unhandled: %d" and is kept.
int32_t OrientationAfterTransform(int32_t orientation, const plat::AffineTransform& transform);
void ApplyOrientationTransform(const plat::ViewController& controller, plat::View& view, int32_t orientation);
// The screen's drawing scale (its native scale).
double ScreenScale(const plat::Screen& screen);

// ---- Controllers ----------------------------------------------------------------------------------
class QuellinViewControllerBase : public plat::ViewController
{
public:
    QuellinViewControllerBase();

    bool shouldAutorotate() const override { return true; }
    // "UIStatusBarHidden" (true when absent), read once.
    bool prefersStatusBarHidden() const override;
    // 1 for "UIStatusBarStyleBlackOpaque" or "UIStatusBarStyleBlackTranslucent", else 0; read once.
    int32_t preferredStatusBarStyle() const override;

    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void willRotateToInterfaceOrientation(int32_t to, double duration) override;
    void didRotateFromInterfaceOrientation(int32_t from) override;
    void viewWillTransitionToSize(plat::Size size, plat::TransitionCoordinator* coordinator) override;

    // Whether init installed the size-transition handler (system 8 and later) or the older pair.
    bool usesSizeTransitions() const { return m_SizeTransitions; }

    // Tests: forget the status-bar answers read once.
    static void ResetStatusBarCaches();

private:
    bool m_SizeTransitions;
};

class QuellinDefaultViewController : public QuellinViewControllerBase
{
public:
    uint32_t supportedInterfaceOrientations() const override;
};

// The controllers that support one orientation each; viewWillAppear tells the application
// controller that orientation first.
template<int32_t Orientation>
class QuellinFixedOrientationViewController : public QuellinViewControllerBase
{
public:
    uint32_t supportedInterfaceOrientations() const override { return 1u << Orientation; }
    void viewWillAppear(bool animated) override;
};
using QuellinPortraitOnlyViewController = QuellinFixedOrientationViewController<1>;
using QuellinPortraitUpsideDownOnlyViewController = QuellinFixedOrientationViewController<2>;
using QuellinLandscapeRightOnlyViewController = QuellinFixedOrientationViewController<3>;
using QuellinLandscapeLeftOnlyViewController = QuellinFixedOrientationViewController<4>;

// ---- View events ------------------------------------------------------------------------------------
class ViewEventObserver
{
public:
    enum Method : uint32_t
    {
        kViewDidLayoutSubviews = 1u << 0,
        kViewDidDisappear = 1u << 1,
        kViewWillDisappear = 1u << 2,
        kViewDidAppear = 1u << 3,
        kViewWillAppear = 1u << 4,
        kInterfaceWillChangeOrientation = 1u << 5,
        kInterfaceDidChangeOrientation = 1u << 6,
    };
    explicit ViewEventObserver(uint32_t implemented) : m_Implemented(implemented) {}
    virtual ~ViewEventObserver() = default;
    bool implements(Method method) const { return (m_Implemented & method) != 0; }

    virtual void viewDidLayoutSubviews(const plat::Notification&) {}
    virtual void viewDidDisappear(const plat::Notification&) {}
    virtual void viewWillDisappear(const plat::Notification&) {}
    virtual void viewDidAppear(const plat::Notification&) {}
    virtual void viewWillAppear(const plat::Notification&) {}
    virtual void interfaceWillChangeOrientation(const plat::Notification&) {}
    virtual void interfaceDidChangeOrientation(const plat::Notification&) {}

private:
    uint32_t m_Implemented;
};
void AddViewEventObserver(ViewEventObserver* observer);
void RemoveViewEventObserver(ViewEventObserver* observer);
// The on-screen keyboard is told before and after the interface turns. The keyboard attaches
// its handler here (tests too); without one nothing hears it.
void KeyboardStartReorientation();
void KeyboardFinishReorientation();
void SetKeyboardReorientationHandler(std::function<void(bool starting)> handler);

// The system re-asks the controllers for their orientation (the screen manager's request).
void AttemptRotationToDeviceOrientation();
