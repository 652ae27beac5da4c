#include "Classes/QuellinViewControllers.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "Classes/QuellinAppController.h"
#include "Kits/SystemShell/Foundation/Bundle.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Kits/SystemShell/UIKit/Screen.h"
#include "Kits/SystemShell/UIKit/View.h"

namespace
{
std::optional<bool> s_StatusBarHidden;
std::optional<int32_t> s_StatusBarStyle;

const plat::Value* InfoValue(const char* key)
{
    const std::shared_ptr<plat::Bundle> bundle = plat::Bundle::mainBundle();
    return bundle ? bundle->objectForInfoDictionaryKey(key) : nullptr;
}

void PostViewEvent(const char* name)
{
    QuellinAppController* controller = QuellinAppController::current();
    const void* object = controller != nullptr ? controller->rootViewController().get() : nullptr;
    plat::NotificationCenter::defaultCenter().post(name, object);
}
} // namespace

// ---- Orientation arithmetic -------------------------------------------------------------------------

int32_t ClampOrientation(int32_t orientation)
{
    return orientation > 4 ? 1 : orientation;
}

int32_t ControllerOrientation(const plat::ViewController& controller)
{
    return ClampOrientation(controller.interfaceOrientation());
}

plat::AffineTransform OrientationRotation(int32_t orientation)
{
    switch (orientation)
    {
        case 2: return plat::AffineTransform::rotation(M_PI);
        case 3: return plat::AffineTransform::rotation(M_PI / 2);
        case 4: return plat::AffineTransform::rotation(-M_PI / 2);
        default: return plat::AffineTransform::identity();
    }
}

plat::AffineTransform OrientationTransformBetween(int32_t from, int32_t to)
{
    return OrientationRotation(from).inverted().concat(OrientationRotation(to));
}

int32_t OrientationAfterTransform(int32_t orientation, const plat::AffineTransform& t)
{
    const float angle = std::atan2(float(t.b), float(t.a));
    const int rotDeg = int(std::lround(double(angle) * 57.29577951308232));
    if (rotDeg == 0)
        return orientation;
    if (rotDeg != 90 && rotDeg != -90 && rotDeg != 180 && rotDeg != -180)
        ShellAssertionFailure("Classes/UI/OrientationSupport", 1,
                              "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
    if (orientation < 1 || orientation > 4)
    {
        std::printf("rotation unhandled: %d\n", rotDeg);
        std::fflush(stdout);
        return orientation;
    }
    static const int32_t kHalfTurn[4] = {2, 1, 4, 3};
    static const int32_t kQuarter[4] = {3, 4, 2, 1};
    static const int32_t kMinusQuarter[4] = {4, 3, 1, 2};
    const int index = orientation - 1;
    if (rotDeg == 180 || rotDeg == -180)
        return kHalfTurn[index];
    return rotDeg == 90 ? kQuarter[index] : kMinusQuarter[index];
}

void ApplyOrientationTransform(const plat::ViewController& controller, plat::View& view, int32_t orientation)
{
    const plat::AffineTransform t = plat::SystemIsIOS8OrLater()
                                        ? OrientationTransformBetween(ControllerOrientation(controller), orientation)
                                        : OrientationRotation(orientation);
    const plat::AffineTransform m = view.transform().inverted().concat(t);
    const double w = view.bounds().width, h = view.bounds().height;
    view.setTransform(t);
    view.setBounds({0, 0, std::fabs(w * m.a + h * m.c), std::fabs(w * m.b + h * m.d)});
}

double ScreenScale(const plat::Screen& screen)
{
    const double scale = screen.nativeScale();
    return std::isnan(scale) ? 1.0 : scale;
}

// ---- Controllers ------------------------------------------------------------------------------------

QuellinViewControllerBase::QuellinViewControllerBase() : m_SizeTransitions(plat::SystemIsIOS8OrLater())
{
}

bool QuellinViewControllerBase::prefersStatusBarHidden() const
{
    if (!s_StatusBarHidden)
    {
        const plat::Value* value = InfoValue("UIStatusBarHidden");
        s_StatusBarHidden = value == nullptr || value->boolValue();
    }
    return *s_StatusBarHidden;
}

int32_t QuellinViewControllerBase::preferredStatusBarStyle() const
{
    if (!s_StatusBarStyle)
    {
        const plat::Value* value = InfoValue("UIStatusBarStyle");
        const std::string style = value != nullptr && value->isString() ? value->stringValue() : std::string();
        s_StatusBarStyle =
            style == "UIStatusBarStyleBlackOpaque" || style == "UIStatusBarStyleBlackTranslucent" ? 1 : 0;
    }
    return *s_StatusBarStyle;
}

void QuellinViewControllerBase::ResetStatusBarCaches()
{
    s_StatusBarHidden.reset();
    s_StatusBarStyle.reset();
}

void QuellinViewControllerBase::viewDidLayoutSubviews()
{
    plat::ViewController::viewDidLayoutSubviews();
    PostViewEvent(plat::kQuellinViewDidLayoutSubviews);
}

void QuellinViewControllerBase::viewWillAppear(bool animated)
{
    plat::ViewController::viewWillAppear(animated);
    PostViewEvent(plat::kQuellinViewWillAppear);
}

void QuellinViewControllerBase::viewDidAppear(bool animated)
{
    plat::ViewController::viewDidAppear(animated);
    PostViewEvent(plat::kQuellinViewDidAppear);
}

void QuellinViewControllerBase::viewWillDisappear(bool animated)
{
    plat::ViewController::viewWillDisappear(animated);
    PostViewEvent(plat::kQuellinViewWillDisappear);
}

void QuellinViewControllerBase::viewDidDisappear(bool animated)
{
    plat::ViewController::viewDidDisappear(animated);
    PostViewEvent(plat::kQuellinViewDidDisappear);
}

void QuellinViewControllerBase::willRotateToInterfaceOrientation(int32_t to, double duration)
{
    if (m_SizeTransitions)
        return plat::ViewController::willRotateToInterfaceOrientation(to, duration);
    QuellinAppController* app = QuellinAppController::current();
    if (app != nullptr)
        app->interfaceWillChangeOrientationTo(to);
    KeyboardStartReorientation();
    plat::NotificationCenter::defaultCenter().post(plat::kQuellinInterfaceWillChangeOrientation, this);
    plat::ViewController::willRotateToInterfaceOrientation(to, duration);
}

void QuellinViewControllerBase::didRotateFromInterfaceOrientation(int32_t from)
{
    if (m_SizeTransitions)
        return plat::ViewController::didRotateFromInterfaceOrientation(from);
    if (view())
        view()->layoutSubviews();
    if (QuellinAppController* app = QuellinAppController::current())
        app->interfaceDidChangeOrientationFrom(from);
    KeyboardFinishReorientation();
    plat::NotificationCenter::defaultCenter().post(plat::kQuellinInterfaceDidChangeOrientation, this);
    plat::ViewController::didRotateFromInterfaceOrientation(from);
}

void QuellinViewControllerBase::viewWillTransitionToSize(plat::Size size, plat::TransitionCoordinator* coordinator)
{
    if (m_SizeTransitions)
    {
        const int32_t cur = ControllerOrientation(*this);
        const plat::AffineTransform t =
            coordinator != nullptr ? coordinator->targetTransform() : plat::AffineTransform{0, 0, 0, 0, 0, 0};
        const int32_t next = OrientationAfterTransform(cur, t);
        if ((supportedInterfaceOrientations() & (1u << ClampOrientation(next))) != 0)
        {
            KeyboardStartReorientation();
            if (QuellinAppController* app = QuellinAppController::current())
                app->interfaceWillChangeOrientationTo(ClampOrientation(next));
            auto completion = [this, cur] {
                if (view())
                    view()->layoutSubviews();
                if (QuellinAppController* app = QuellinAppController::current())
                    app->interfaceDidChangeOrientationFrom(cur);
                KeyboardFinishReorientation();
            };
            if (coordinator != nullptr)
                coordinator->animateAlongsideTransition(completion);
        }
    }
    plat::ViewController::viewWillTransitionToSize(size, coordinator);
}

uint32_t QuellinDefaultViewController::supportedInterfaceOrientations() const
{
    if (!QuellinAutoRotationWanted())
        ShellAssertionFailure("Classes/UI/QuellinViewControllerBase", 2,
                              "QuellinDefaultViewController should be used only if quellin is set to autorotate");
    uint32_t mask = 0;
    for (int32_t o = 1; o <= 4; ++o)
        if (QuellinOrientationAllowed(o))
            mask |= 1u << o;
    return mask;
}

template<int32_t Orientation>
void QuellinFixedOrientationViewController<Orientation>::viewWillAppear(bool animated)
{
    if (QuellinAppController* app = QuellinAppController::current())
        app->updateAppOrientation(Orientation);
    QuellinViewControllerBase::viewWillAppear(animated);
}

template class QuellinFixedOrientationViewController<1>;
template class QuellinFixedOrientationViewController<2>;
template class QuellinFixedOrientationViewController<3>;
template class QuellinFixedOrientationViewController<4>;

// ---- View events --------------------------------------------------------------------------------------

void AddViewEventObserver(ViewEventObserver* observer)
{
    if (observer == nullptr)
        return;
    using Handler = void (ViewEventObserver::*)(const plat::Notification&);
    struct Pair
    {
        ViewEventObserver::Method method;
        const char* name;
        Handler handler;
    };
    static const Pair kPairs[] = {
        {ViewEventObserver::kViewDidLayoutSubviews, plat::kQuellinViewDidLayoutSubviews,
         &ViewEventObserver::viewDidLayoutSubviews},
        {ViewEventObserver::kViewDidDisappear, plat::kQuellinViewDidDisappear, &ViewEventObserver::viewDidDisappear},
        {ViewEventObserver::kViewWillDisappear, plat::kQuellinViewWillDisappear, &ViewEventObserver::viewWillDisappear},
        {ViewEventObserver::kViewDidAppear, plat::kQuellinViewDidAppear, &ViewEventObserver::viewDidAppear},
        {ViewEventObserver::kViewWillAppear, plat::kQuellinViewWillAppear, &ViewEventObserver::viewWillAppear},
        {ViewEventObserver::kInterfaceWillChangeOrientation, plat::kQuellinInterfaceWillChangeOrientation,
         &ViewEventObserver::interfaceWillChangeOrientation},
        {ViewEventObserver::kInterfaceDidChangeOrientation, plat::kQuellinInterfaceDidChangeOrientation,
         &ViewEventObserver::interfaceDidChangeOrientation},
    };
    plat::NotificationCenter& center = plat::NotificationCenter::defaultCenter();
    for (const Pair& pair : kPairs)
    {
        if (!observer->implements(pair.method))
            continue;
        const Handler handler = pair.handler;
        center.addObserver(observer, pair.name, nullptr,
                           [observer, handler](const plat::Notification& note) { (observer->*handler)(note); });
    }
}

void RemoveViewEventObserver(ViewEventObserver* observer)
{
    plat::NotificationCenter& center = plat::NotificationCenter::defaultCenter();
    for (const char* name : {plat::kQuellinViewDidLayoutSubviews, plat::kQuellinViewDidDisappear,
                             plat::kQuellinViewWillDisappear, plat::kQuellinViewDidAppear, plat::kQuellinViewWillAppear,
                             plat::kQuellinInterfaceWillChangeOrientation, plat::kQuellinInterfaceDidChangeOrientation})
        center.removeObserver(observer, name, nullptr);
}

namespace
{
std::function<void(bool)>& KeyboardHandler()
{
    static std::function<void(bool)> s_Handler;
    return s_Handler;
}
} // namespace

void KeyboardStartReorientation()
{
    if (KeyboardHandler())
        KeyboardHandler()(true);
}

void KeyboardFinishReorientation()
{
    if (KeyboardHandler())
        KeyboardHandler()(false);
}

void SetKeyboardReorientationHandler(std::function<void(bool starting)> handler)
{
    KeyboardHandler() = std::move(handler);
}

void AttemptRotationToDeviceOrientation()
{
    plat::ViewController::attemptRotationToDeviceOrientation();
}
