#pragma once
// plat::ViewController: manages one view; the interface asks it which orientations it supports
// and tells it about appearance and rotation.
//
//     class GameController : public plat::ViewController { ... overrides ... };
//     controller->setView(view);
//     controller->viewWillAppear(false);
//
// Rotation reaches a controller the way the simulated system version dictates: from "8.0" on as a
// size transition (viewWillTransitionToSize with a coordinator carrying the rotation), before as
// willRotateToInterfaceOrientation then didRotateFromInterfaceOrientation. The base handlers are
// the system's own part; they count their calls (baseRotationCalls) so that a subclass's
// forwarding can be observed. Orientation values: 1 portrait, 2 upside down, 3 landscape right
// (home button right), 4 landscape left. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "Kits/SystemShell/UIKit/Geometry.h"

namespace plat
{
class View;

// A rotation in progress: its transform, and the completion run once it is over (at once here:
// nothing is animated).
class TransitionCoordinator
{
public:
    explicit TransitionCoordinator(const AffineTransform& target) : m_Target(target) {}
    const AffineTransform& targetTransform() const { return m_Target; }
    void animateAlongsideTransition(const std::function<void()>& completion)
    {
        if (completion)
            completion();
    }

private:
    AffineTransform m_Target;
};

class ViewController : public std::enable_shared_from_this<ViewController>
{
public:
    virtual ~ViewController() = default;

    const std::shared_ptr<View>& view() const { return m_View; }
    void setView(std::shared_ptr<View> view) { m_View = std::move(view); }
    void setWantsFullScreenLayout(bool wants) { m_WantsFullScreen = wants; }
    bool wantsFullScreenLayout() const { return m_WantsFullScreen; }

    // The orientation the interface shows this controller's view in.
    int32_t interfaceOrientation() const { return m_InterfaceOrientation; }
    void setInterfaceOrientation(int32_t orientation) { m_InterfaceOrientation = orientation; }
    const std::shared_ptr<ViewController>& presentedViewController() const { return m_Presented; }
    void setPresentedViewController(std::shared_ptr<ViewController> presented) { m_Presented = std::move(presented); }

    // Mask: bit o for orientation o (2 portrait, 4 upside down, 8 landscape right, 16 left).
    virtual uint32_t supportedInterfaceOrientations() const { return 2; }
    virtual bool shouldAutorotate() const { return true; }
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual int32_t preferredStatusBarStyle() const { return 0; }

    virtual void viewDidLayoutSubviews() {}
    virtual void viewWillAppear(bool) {}
    virtual void viewDidAppear(bool) {}
    virtual void viewWillDisappear(bool) {}
    virtual void viewDidDisappear(bool) {}

    virtual void willRotateToInterfaceOrientation(int32_t, double) { ++m_BaseRotationCalls; }
    virtual void didRotateFromInterfaceOrientation(int32_t) { ++m_BaseRotationCalls; }
    // coordinator may be null.
    virtual void viewWillTransitionToSize(Size, TransitionCoordinator*) { ++m_BaseRotationCalls; }
    int baseRotationCalls() const { return m_BaseRotationCalls; }

    // Turns the interface to `orientation` the way the system version says, then records it
    // as the controller's orientation.
    void rotateInterface(int32_t orientation);

    // The system re-asks every controller for its orientation (counted for tests).
    static void attemptRotationToDeviceOrientation();
    static uint64_t attemptRotationCount();

private:
    std::shared_ptr<View> m_View;
    std::shared_ptr<ViewController> m_Presented;
    int32_t m_InterfaceOrientation = 1;
    bool m_WantsFullScreen = false;
    int m_BaseRotationCalls = 0;
};

// The simulated system version is "8.0" or later ("-ios-version").
bool SystemIsIOS8OrLater();
// The same for "7.0".
bool SystemIsIOS7OrLater();
} // namespace plat
