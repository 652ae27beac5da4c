// The controller's system messages (notifications, the device token, URLs), the snapshot shown
// while the application is inactive, the input script's life-cycle lines and the listener
// registration of the shell's plug-ins.
#include "Classes/QuellinAppController.h"

#include <cstdio>

#include "Classes/DisplayManager.h"
#include "Classes/DisplaySurfaceGLES.h"
#include "Classes/PlayerSwitches.h"
#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Kits/SystemShell/UIKit/LocalNotifications.h"

namespace
{
plat::NotificationCenter& Center()
{
    return plat::NotificationCenter::defaultCenter();
}
} // namespace

QuellinSnapshotView::QuellinSnapshotView(std::vector<uint8_t> pixels, int32_t width, int32_t height)
    : plat::View(plat::Rect{0, 0, double(width), double(height)})
    , m_Pixels(std::move(pixels))
    , m_Width(width)
    , m_Height(height)
{
}

// ---- Notifications and URLs -------------------------------------------------------------------------

void QuellinAppController::didReceiveLocalNotification(const plat::LocalNotification& notification)
{
    const plat::Value record = notification.toValue();
    Center().post(plat::kQuellinDidReceiveLocalNotification, this, record);
    QuellinReceiveLocalNotification(record);
}

void QuellinAppController::didReceiveRemoteNotification(const plat::Value& userInfo)
{
    Center().post(plat::kQuellinDidReceiveRemoteNotification, this, userInfo);
    QuellinReceiveRemoteNotification(userInfo);
}

void QuellinAppController::didReceiveRemoteNotification(const plat::Value& userInfo,
                                                        const std::function<void(int32_t)>& completion)
{
    didReceiveRemoteNotification(userInfo);
    if (completion)
        completion(1);
}

void QuellinAppController::didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token)
{
    Center().post(plat::kQuellinDidRegisterForRemoteNotificationsWithDeviceToken, this, plat::Value::data(token));
    QuellinSetDeviceToken(token.data(), int32_t(token.size()));
}

void QuellinAppController::didFailToRegisterForRemoteNotificationsWithError(const plat::Error& error)
{
    plat::Value::Dictionary info = {{"domain", plat::Value::string(error.domain)},
                                    {"code", plat::Value::numberWithLongLong(error.code)}};
    if (error.localizedDescription)
        info["localizedDescription"] = plat::Value::string(*error.localizedDescription);
    Center().post(plat::kQuellinDidFailToRegisterForRemoteNotificationsWithError, this,
                  plat::Value::dictionary(std::move(info)));
    // Without a description the engine keeps "unknown error".
    QuellinSetRemoteRegistrationError(error.localizedDescription ? error.localizedDescription->c_str() : nullptr);
}

bool QuellinAppController::openURL(const std::string& url, const std::optional<std::string>& sourceApplication,
                                   const plat::Value& annotation)
{
    // A dictionary holds no absent value: its key is left out.
    plat::Value::Dictionary info = {{"url", plat::Value::string(url)}};
    if (sourceApplication)
        info["sourceApplication"] = plat::Value::string(*sourceApplication);
    if (!annotation.isNull())
        info["annotation"] = annotation;
    Center().post(plat::kQuellinOnOpenURL, this, plat::Value::dictionary(std::move(info)));
    return true;
}

uint32_t QuellinAppController::supportedInterfaceOrientationsForWindow(const plat::Window*)
{
    return 30;
}

// ---- The snapshot while inactive -----------------------------------------------------------------

std::shared_ptr<QuellinSnapshotView> QuellinAppController::createSnapshotView()
{
    // Before the first present the view holds no image: there is nothing to keep on screen yet.
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0;
    if (!readPresentedFrame(pixels, width, height))
    {
        pixels.clear();
        width = height = 0;
    }
    auto view = std::make_shared<QuellinSnapshotView>(std::move(pixels), width, height);
    if (m_RootView)
        view->setFrame(m_RootView->bounds());
    return view;
}

void QuellinAppController::removeSnapshotView()
{
    // After the current life-cycle message, as the snapshot was added.
    plat::RunLoop::main().performAfterDelay(0, [] {
        QuellinAppController* controller = QuellinAppController::current();
        if (controller == nullptr || !controller->m_SnapshotView)
            return;
        controller->m_SnapshotView->removeFromSuperview();
        controller->m_SnapshotView.reset();
    });
}

// ---- The input script's life-cycle lines ------------------------------------------------------------

void QuellinAppController::deliverLifeCycleEvents(int64_t tick)
{
    const PlayerSwitches& switches = GetPlayerSwitches();
    plat::Application& application = plat::Application::shared();
    while (m_NextLifeCycleEvent < switches.lifeCycleEvents.size() &&
           switches.lifeCycleEvents[m_NextLifeCycleEvent].tick <= tick)
    {
        const PlayerSwitches::LifeCycleEvent& event = switches.lifeCycleEvents[m_NextLifeCycleEvent++];
        if (event.command == "resign-active")
            application.resignActive();
        else if (event.command == "become-active")
            application.becomeActive();
        else if (event.command == "enter-background")
            application.enterBackground(); // resigns first when active
        else if (event.command == "enter-foreground")
        {
            // Back from the background the application becomes active again, as after a restore.
            application.enterForeground();
            application.becomeActive();
        }
        else if (event.command == "memory-warning")
            application.receiveMemoryWarning();
        else if (event.command == "open-url")
            application.openURL(event.text);
        else if (event.command == "local-notification")
        {
            plat::LocalNotification notification;
            if (plat::LocalNotification::fromValue(event.notification, notification))
                application.deliverLocalNotification(notification);
        }
        else if (event.command == "terminate")
            application.terminate(0);
    }
}

// ---- Listeners of the shell's plug-ins ------------------------------------------------------------

void QuellinRegisterAppDelegateListener(const std::shared_ptr<AppDelegateListener>& listener)
{
    if (!listener)
        return;
    AddApplicationLifecycleObserver(listener);
    using Handler = void (AppDelegateListener::*)(const plat::Notification&);
    struct Entry
    {
        AppDelegateListener::Method method;
        const char* name;
        Handler handler;
    };
    const Entry entries[] = {
        {AppDelegateListener::kDidRegisterForRemoteNotificationsWithDeviceToken,
         plat::kQuellinDidRegisterForRemoteNotificationsWithDeviceToken,
         &AppDelegateListener::didRegisterForRemoteNotificationsWithDeviceToken},
        {AppDelegateListener::kDidFailToRegisterForRemoteNotificationsWithError,
         plat::kQuellinDidFailToRegisterForRemoteNotificationsWithError,
         &AppDelegateListener::didFailToRegisterForRemoteNotificationsWithError},
        {AppDelegateListener::kDidReceiveRemoteNotification, plat::kQuellinDidReceiveRemoteNotification,
         &AppDelegateListener::didReceiveRemoteNotification},
        {AppDelegateListener::kDidReceiveLocalNotification, plat::kQuellinDidReceiveLocalNotification,
         &AppDelegateListener::didReceiveLocalNotification},
        {AppDelegateListener::kOnOpenURL, plat::kQuellinOnOpenURL, &AppDelegateListener::onOpenURL},
        {AppDelegateListener::kApplicationDidReceiveMemoryWarning,
         plat::kApplicationDidReceiveMemoryWarningNotification,
         &AppDelegateListener::applicationDidReceiveMemoryWarning},
        {AppDelegateListener::kApplicationSignificantTimeChange, plat::kApplicationSignificantTimeChangeNotification,
         &AppDelegateListener::applicationSignificantTimeChange},
        {AppDelegateListener::kApplicationWillChangeStatusBarFrame,
         plat::kApplicationWillChangeStatusBarFrameNotification,
         &AppDelegateListener::applicationWillChangeStatusBarFrame},
        {AppDelegateListener::kApplicationWillChangeStatusBarOrientation,
         plat::kApplicationWillChangeStatusBarOrientationNotification,
         &AppDelegateListener::applicationWillChangeStatusBarOrientation},
    };
    AppDelegateListener* raw = listener.get();
    for (const Entry& entry : entries)
    {
        if (!listener->implementsListener(entry.method))
            continue;
        const Handler handler = entry.handler;
        // The listener is unregistered before it goes; the centre holds no reference.
        Center().addObserver(raw, entry.name, nullptr,
                             [raw, handler](const plat::Notification& note) { (raw->*handler)(note); });
    }
}

void QuellinUnregisterAppDelegateListener(const std::shared_ptr<AppDelegateListener>& listener)
{
    if (listener)
        Center().removeObserver(listener.get());
}
