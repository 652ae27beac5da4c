#pragma once
// plat::Application: the running application as the platform sees it, and the program's main
// loop. ApplicationMain makes the application delegate by class name (plat::ClassRegistry),
// launches it, makes it active and runs the main run loop until the application terminates;
// the delegate then hears willTerminate and the call returns the exit status.
//
//     int main(int argc, char** argv)
//     {
//         plat::Application::blockTerminationSignals();       // before any thread starts
//         ...
//         return plat::ApplicationMain(argc, argv, "QuellinAppController");
//     }
//
// The life-cycle drivers (resignActive, becomeActive, enterBackground, ...) stand in for the
// host's focus, minimise and restore events; each changes the state, tells the delegate and
// posts its notification on the default centre. SIGINT and SIGTERM end the run the same way as
// terminate(0): the delegate hears willTerminate on the main thread. Main thread only, except
// terminate().

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Kits/SystemShell/Foundation/Value.h"

namespace plat
{
class Window;
struct LocalNotification;

// A failed request as the platform reports it (NSError's role): a domain, a code and, when the
// platform has one, a text for the user.
struct Error
{
    std::string domain;
    int64_t code = 0;
    std::optional<std::string> localizedDescription;
};

// The application's delegate. The life-cycle messages go to every delegate; the optional ones
// only to a delegate whose implements bits name them (respondsToSelector's role: C++ classes
// gain no methods at run time, so a delegate says which ones it has).
class ApplicationDelegate
{
public:
    enum Method : uint32_t
    {
        kDidReceiveLocalNotification = 1u << 0,
        kDidReceiveRemoteNotification = 1u << 1,
        kDidReceiveRemoteNotificationWithCompletion = 1u << 2,
        kDidRegisterForRemoteNotificationsWithDeviceToken = 1u << 3,
        kDidFailToRegisterForRemoteNotificationsWithError = 1u << 4,
        kOpenURL = 1u << 5,
        kSupportedInterfaceOrientationsForWindow = 1u << 6,
        kSignificantTimeChange = 1u << 7,
        kWillChangeStatusBarFrame = 1u << 8,
        kWillChangeStatusBarOrientation = 1u << 9,
    };

    virtual ~ApplicationDelegate() = default;
    virtual bool willFinishLaunching() { return true; }
    // `launchOptions` (a dictionary, possibly empty) says why the application started: the keys
    // kLaunchOptionsURLKey, kLaunchOptionsLocalNotificationKey, kLaunchOptionsRemoteNotificationKey.
    virtual bool didFinishLaunching() { return true; }
    virtual bool didFinishLaunchingWithOptions(const Value& launchOptions)
    {
        (void)launchOptions;
        return didFinishLaunching();
    }
    virtual void didBecomeActive() {}
    virtual void willResignActive() {}
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    virtual void didReceiveMemoryWarning() {}
    virtual void willTerminate() {}

    bool implements(Method method) const { return (m_Implements & method) != 0; }
    uint32_t implementedMethods() const { return m_Implements; }

    // Optional messages, each sent only when implements() names it.
    virtual void didReceiveLocalNotification(const LocalNotification& notification) { (void)notification; }
    virtual void didReceiveRemoteNotification(const Value& userInfo) { (void)userInfo; }
    // The completion takes the background fetch's result (0 new data, 1 no data, 2 failed).
    virtual void didReceiveRemoteNotification(const Value& userInfo, const std::function<void(int32_t)>& completion)
    {
        (void)userInfo, (void)completion;
    }
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token) { (void)token; }
    virtual void didFailToRegisterForRemoteNotificationsWithError(const Error& error) { (void)error; }
    // The source application and the annotation are absent when the opener gave none.
    virtual bool openURL(const std::string& url, const std::optional<std::string>& sourceApplication,
                         const Value& annotation)
    {
        (void)url, (void)sourceApplication, (void)annotation;
        return false;
    }
    // A mask of interface orientations (bit o for orientation o).
    virtual uint32_t supportedInterfaceOrientationsForWindow(const Window* window)
    {
        (void)window;
        return 30;
    }
    virtual void significantTimeChange() {}
    virtual void willChangeStatusBarFrame(const Value& frame) { (void)frame; }
    virtual void willChangeStatusBarOrientation(int32_t orientation) { (void)orientation; }

protected:
    void setImplementedMethods(uint32_t methods) { m_Implements = methods; }

private:
    uint32_t m_Implements = 0;
};

// Launch option keys.
inline constexpr const char* kLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";
inline constexpr const char* kLaunchOptionsSourceApplicationKey = "UIApplicationLaunchOptionsSourceApplicationKey";
inline constexpr const char* kLaunchOptionsLocalNotificationKey = "UIApplicationLaunchOptionsLocalNotificationKey";
inline constexpr const char* kLaunchOptionsRemoteNotificationKey = "UIApplicationLaunchOptionsRemoteNotificationKey";

enum class ApplicationState
{
    Active = 0,
    Inactive = 1,
    Background = 2,
};

class Application
{
public:
    static Application& shared();

    ApplicationState state() const { return m_State.load(); }
    std::shared_ptr<ApplicationDelegate> delegate() const;
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate);

    // The device sleeps after a while without touches unless the idle timer is disabled.
    bool isIdleTimerDisabled() const { return m_IdleTimerDisabled.load(); }
    void setIdleTimerDisabled(bool disabled) { m_IdleTimerDisabled.store(disabled); }
    bool isIgnoringInteractionEvents() const { return m_IgnoringInteraction.load(); }
    void setIgnoringInteractionEvents(bool ignoring) { m_IgnoringInteraction.store(ignoring); }
    // The status bar over the interface (recorded: the desktop shows none).
    bool isStatusBarHidden() const { return m_StatusBarHidden.load(); }
    void setStatusBarHidden(bool hidden) { m_StatusBarHidden.store(hidden); }

    // Life-cycle drivers. Each does nothing when the state does not allow it (becomeActive
    // while active, resignActive while not active, ...).
    void becomeActive();
    void resignActive();
    void enterBackground();
    void enterForeground();
    void receiveMemoryWarning();

    // Messages of the system, each to the delegate when it implements the message, and posted
    // where the platform posts one. openURL answers the delegate's answer (false without one).
    bool openURL(const std::string& url, const std::optional<std::string>& sourceApplication = std::nullopt,
                 const Value& annotation = Value());
    void deliverLocalNotification(const LocalNotification& notification);
    void deliverRemoteNotification(const Value& userInfo);
    // Registering for remote notifications: there is no push service here, so the delegate
    // hears the failure (kRemoteNotificationsUnavailable) one run-loop turn later.
    void registerForRemoteNotifications();
    void significantTimeChange();
    // The interface orientations the delegate allows for the window (30 without an answer).
    uint32_t supportedInterfaceOrientations(const Window* window);

    // The launch options the next run passes to didFinishLaunchingWithOptions (a dictionary).
    void setLaunchOptions(Value options) { m_LaunchOptions = std::move(options); }
    const Value& launchOptions() const { return m_LaunchOptions; }

    // Ends the run of ApplicationMain after the current run-loop turn, with `status`. With
    // notify the delegate hears willTerminate first (the process is being ended); without, the
    // run just ends (the application quit by itself). Any thread; the first request wins.
    void terminate(int status, bool notify = true);
    bool isTerminating() const { return m_Terminating.load(); }

    // Blocks SIGINT and SIGTERM in the calling thread, so that threads started afterwards
    // inherit the mask and only ApplicationMain's watcher takes them. Call first in main.
    static void blockTerminationSignals();

    // Tests: back to a fresh, inactive application without a delegate.
    void reset();

    // The run: launch, become active, run the main loop until terminate, willTerminate.
    int run();

private:
    mutable std::mutex m_Lock;
    std::shared_ptr<ApplicationDelegate> m_Delegate;
    std::atomic<ApplicationState> m_State{ApplicationState::Inactive};
    std::atomic<bool> m_IdleTimerDisabled{false};
    std::atomic<bool> m_IgnoringInteraction{false};
    std::atomic<bool> m_StatusBarHidden{true};
    std::atomic<bool> m_Terminating{false};
    std::atomic<bool> m_NotifyTermination{true};
    std::atomic<int> m_ExitStatus{0};
    Value m_LaunchOptions;
};

// Records the arguments, makes the delegate of the named class (1 and a log line when no
// such class is registered) and runs the application; the exit status. "-launch-url URL"
// launches with the URL in the options, and the delegate then hears openURL.
int ApplicationMain(int argc, char** argv, const char* delegateClassName);
} // namespace plat
