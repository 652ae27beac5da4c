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
#include <memory>
#include <mutex>

namespace plat
{
class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool willFinishLaunching() { return true; }
    virtual bool didFinishLaunching() { return true; }
    virtual void didBecomeActive() {}
    virtual void willResignActive() {}
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    virtual void didReceiveMemoryWarning() {}
    virtual void willTerminate() {}
};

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
};

// Records the arguments, makes the delegate of the named class (1 and a log line when no
// such class is registered) and runs the application; the exit status.
int ApplicationMain(int argc, char** argv, const char* delegateClassName);
} // namespace plat
