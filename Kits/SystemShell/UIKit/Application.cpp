#include "Kits/SystemShell/UIKit/Application.h"

#include <csignal>
#include <pthread.h>
#include <thread>

#include "Kits/SystemShell/Foundation/ClassRegistry.h"
#include "Kits/SystemShell/Foundation/Log.h"
#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/Foundation/NotificationNames.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"
#include "Kits/SystemShell/UIKit/LocalNotifications.h"

namespace plat
{
namespace
{
sigset_t TerminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void Post(const char* name)
{
    NotificationCenter::defaultCenter().post(name, &Application::shared());
}

// Waits for SIGINT or SIGTERM on a thread of its own and turns it into an ordinary
// termination on the main thread: the delegate hears willTerminate, the engine shuts down once.
pthread_t s_SignalWatcher;

// A thread that did not block the signals (one a runtime library started before main) would
// otherwise take the default action and end the process: it hands the signal to the watcher.
void ForwardToSignalWatcher(int signal)
{
    pthread_kill(s_SignalWatcher, signal);
}

void StartSignalWatcher()
{
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        const sigset_t set = TerminationSignals();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        std::thread watcher([set] {
            for (;;)
            {
                int signal = 0;
                if (sigwait(&set, &signal) == 0)
                    Application::shared().terminate(0);
            }
        });
        s_SignalWatcher = watcher.native_handle();
        watcher.detach();
        struct sigaction forward = {};
        forward.sa_handler = &ForwardToSignalWatcher;
        sigemptyset(&forward.sa_mask);
        forward.sa_flags = SA_RESTART;
        sigaction(SIGINT, &forward, nullptr);
        sigaction(SIGTERM, &forward, nullptr);
    });
}
} // namespace

Application& Application::shared()
{
    static Application s_Application;
    return s_Application;
}

std::shared_ptr<ApplicationDelegate> Application::delegate() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Delegate;
}

void Application::setDelegate(std::shared_ptr<ApplicationDelegate> delegate)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Delegate = std::move(delegate);
}

void Application::becomeActive()
{
    if (m_State.load() != ApplicationState::Inactive)
        return;
    m_State.store(ApplicationState::Active);
    if (auto target = delegate())
        target->didBecomeActive();
    Post(kApplicationDidBecomeActiveNotification);
}

void Application::resignActive()
{
    if (m_State.load() != ApplicationState::Active)
        return;
    if (auto target = delegate())
        target->willResignActive();
    m_State.store(ApplicationState::Inactive);
    Post(kApplicationWillResignActiveNotification);
}

void Application::enterBackground()
{
    resignActive();
    if (m_State.load() != ApplicationState::Inactive)
        return;
    m_State.store(ApplicationState::Background);
    if (auto target = delegate())
        target->didEnterBackground();
    Post(kApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground()
{
    if (m_State.load() != ApplicationState::Background)
        return;
    if (auto target = delegate())
        target->willEnterForeground();
    m_State.store(ApplicationState::Inactive);
    Post(kApplicationWillEnterForegroundNotification);
}

void Application::receiveMemoryWarning()
{
    if (auto target = delegate())
        target->didReceiveMemoryWarning();
    Post(kApplicationDidReceiveMemoryWarningNotification);
}

bool Application::openURL(const std::string& url, const std::optional<std::string>& sourceApplication,
                          const Value& annotation)
{
    std::shared_ptr<ApplicationDelegate> target = delegate();
    if (!target || !target->implements(ApplicationDelegate::kOpenURL))
        return false;
    return target->openURL(url, sourceApplication, annotation);
}

void Application::deliverLocalNotification(const LocalNotification& notification)
{
    std::shared_ptr<ApplicationDelegate> target = delegate();
    if (target && target->implements(ApplicationDelegate::kDidReceiveLocalNotification))
        target->didReceiveLocalNotification(notification);
}

void Application::deliverRemoteNotification(const Value& userInfo)
{
    std::shared_ptr<ApplicationDelegate> target = delegate();
    if (!target)
        return;
    // The form with a completion wins, as the platform prefers it when both exist.
    if (target->implements(ApplicationDelegate::kDidReceiveRemoteNotificationWithCompletion))
        target->didReceiveRemoteNotification(userInfo, [](int32_t) {});
    else if (target->implements(ApplicationDelegate::kDidReceiveRemoteNotification))
        target->didReceiveRemoteNotification(userInfo);
}

void Application::registerForRemoteNotifications()
{
    RunLoop::main().performAfterDelay(0, [] {
        std::shared_ptr<ApplicationDelegate> target = Application::shared().delegate();
        if (!target || !target->implements(ApplicationDelegate::kDidFailToRegisterForRemoteNotificationsWithError))
            return;
        Error error;
        error.domain = "QuellinRemoteNotifications";
        error.code = 3010;
        error.localizedDescription = std::string(kRemoteNotificationsUnavailable);
        target->didFailToRegisterForRemoteNotificationsWithError(error);
    });
}

void Application::significantTimeChange()
{
    std::shared_ptr<ApplicationDelegate> target = delegate();
    if (target && target->implements(ApplicationDelegate::kSignificantTimeChange))
        target->significantTimeChange();
    Post(kApplicationSignificantTimeChangeNotification);
}

uint32_t Application::supportedInterfaceOrientations(const Window* window)
{
    std::shared_ptr<ApplicationDelegate> target = delegate();
    if (target && target->implements(ApplicationDelegate::kSupportedInterfaceOrientationsForWindow))
        return target->supportedInterfaceOrientationsForWindow(window);
    return 30;
}

void Application::terminate(int status, bool notify)
{
    bool expected = false;
    if (!m_Terminating.compare_exchange_strong(expected, true))
        return;
    m_ExitStatus.store(status);
    m_NotifyTermination.store(notify);
    RunLoop::main().stop();
}

void Application::blockTerminationSignals()
{
    const sigset_t set = TerminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void Application::reset()
{
    setDelegate(nullptr);
    m_State.store(ApplicationState::Inactive);
    m_IdleTimerDisabled.store(false);
    m_IgnoringInteraction.store(false);
    m_StatusBarHidden.store(true);
    m_Terminating.store(false);
    m_NotifyTermination.store(true);
    m_ExitStatus.store(0);
    m_LaunchOptions = Value();
    LocalNotificationSchedule::shared().setReceiver(nullptr);
}

int Application::run()
{
    std::shared_ptr<ApplicationDelegate> target = delegate();
    if (target == nullptr)
    {
        Log(LogLevel::Error, "The application has no delegate to run");
        return 1;
    }
    RunLoop& loop = RunLoop::main();
    if (!m_Terminating.load())
        target->willFinishLaunching();
    const Value options = m_LaunchOptions.isDictionary() ? m_LaunchOptions : Value::dictionary({});
    if (!m_Terminating.load())
    {
        target->didFinishLaunchingWithOptions(options);
        Post(kApplicationDidFinishLaunchingNotification);
    }
    // Local notifications that fall due reach the delegate (set after the launch, which may have
    // installed a receiver of its own).
    LocalNotificationSchedule::shared().setReceiver(
        [](const LocalNotification& notification) { Application::shared().deliverLocalNotification(notification); });
    // An application launched to open a URL hears it before it becomes active.
    if (!m_Terminating.load())
        if (const Value* url = options.objectForKey(kLaunchOptionsURLKey); url && url->isString())
        {
            const Value* source = options.objectForKey(kLaunchOptionsSourceApplicationKey);
            openURL(url->stringValue(),
                    source && source->isString() ? std::optional<std::string>(source->stringValue()) : std::nullopt);
        }
    if (!m_Terminating.load())
        becomeActive();
    while (!m_Terminating.load())
        loop.run(RunLoop::kDefaultMode);
    if (m_NotifyTermination.load())
    {
        target->willTerminate();
        Post(kApplicationWillTerminateNotification);
    }
    return m_ExitStatus.load();
}

int ApplicationMain(int argc, char** argv, const char* delegateClassName)
{
    ProcessInfo::setArguments(argc, argv);
    const char* name = delegateClassName != nullptr ? delegateClassName : "";
    std::shared_ptr<ApplicationDelegate> delegate = ClassRegistry::shared().create<ApplicationDelegate>(name);
    if (delegate == nullptr)
    {
        Log(LogLevel::Error, "Unable to instantiate the application delegate of class '%s'", name);
        return 1;
    }
    Application& application = Application::shared();
    application.setDelegate(delegate);
    const std::string url = ProcessInfo::argumentValue("launch-url");
    if (!url.empty())
    {
        Value::Dictionary options = application.launchOptions().dictionaryValue();
        options[kLaunchOptionsURLKey] = Value::string(url);
        application.setLaunchOptions(Value::dictionary(std::move(options)));
    }
    StartSignalWatcher();
    return application.run();
}
} // namespace plat
