#include "Kits/SystemShell/UIKit/Application.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

#include "Kits/SystemShell/Foundation/ClassRegistry.h"
#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/Foundation/NotificationNames.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"

using plat::Application;
using plat::ApplicationDelegate;
using plat::ApplicationState;

namespace
{
// Records the life cycle as text; ends the run the way the test asks.
class RecordingDelegate : public ApplicationDelegate
{
public:
    std::string trace;
    std::function<void()> onActive;

    bool willFinishLaunching() override { return add("willFinish"); }
    bool didFinishLaunching() override { return add("didFinish"); }
    void didBecomeActive() override
    {
        add("active");
        if (onActive)
            onActive();
    }
    void willResignActive() override { add("resign"); }
    void didEnterBackground() override { add("background"); }
    void willEnterForeground() override { add("foreground"); }
    void willTerminate() override { add("terminate"); }

private:
    bool add(const char* what)
    {
        trace += trace.empty() ? "" : " ";
        trace += what;
        return true;
    }
};

class ApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override { Application::shared().reset(); }
    void TearDown() override { Application::shared().reset(); }
};
} // namespace

TEST_F(ApplicationTest, RunLaunchesActivatesAndTerminatesInOrder)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->onActive = [] { plat::RunLoop::main().performAfterDelay(0, [] { Application::shared().terminate(3); }); };
    Application::shared().setDelegate(delegate);
    EXPECT_EQ(Application::shared().run(), 3);
    EXPECT_EQ(delegate->trace, "willFinish didFinish active terminate");
}

TEST_F(ApplicationTest, QuittingWithoutNotifyEndsTheRunSilentlyAndTheFirstRequestWins)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->onActive = [] {
        Application::shared().terminate(0, false);
        Application::shared().terminate(7, true);
    };
    Application::shared().setDelegate(delegate);
    EXPECT_EQ(Application::shared().run(), 0);
    EXPECT_EQ(delegate->trace, "willFinish didFinish active");
}

TEST_F(ApplicationTest, TerminateFromAnotherThreadWakesTheMainLoop)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    std::thread worker;
    delegate->onActive = [&] { worker = std::thread([] { Application::shared().terminate(0); }); };
    Application::shared().setDelegate(delegate);
    EXPECT_EQ(Application::shared().run(), 0);
    worker.join();
    EXPECT_EQ(delegate->trace, "willFinish didFinish active terminate");
}

TEST_F(ApplicationTest, LifeCycleDriversFollowTheStatesAndPost)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    Application& app = Application::shared();
    app.setDelegate(delegate);
    int resignPosts = 0;
    auto token = plat::NotificationCenter::defaultCenter().addObserverForName(
        plat::kApplicationWillResignActiveNotification, nullptr, [&](const plat::Notification&) { ++resignPosts; });
    app.resignActive(); // not active yet: nothing
    app.becomeActive();
    app.becomeActive(); // already active: nothing
    app.enterBackground();
    EXPECT_EQ(app.state(), ApplicationState::Background);
    app.enterForeground();
    app.becomeActive();
    app.resignActive();
    plat::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(delegate->trace, "active resign background foreground active resign");
    EXPECT_EQ(resignPosts, 2);
}

TEST(ApplicationMain, UnknownDelegateClassEndsWithStatusOne)
{
    char name[] = "app";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(plat::ApplicationMain(1, argv, "NoSuchDelegate"), 1);
}

// The child of the death test: the delegate signals its own process once active.
[[noreturn]] void RunSignalledApplication(int signal)
{
    Application::blockTerminationSignals();
    plat::ClassRegistry::shared().registerClass<ApplicationDelegate>("SignalledDelegate", [signal] {
        auto delegate = std::make_shared<RecordingDelegate>();
        delegate->onActive = [signal] { kill(getpid(), signal); };
        return delegate;
    });
    char name[] = "app";
    char* argv[] = {name, nullptr};
    const int status = plat::ApplicationMain(1, argv, "SignalledDelegate");
    auto delegate = std::static_pointer_cast<RecordingDelegate>(Application::shared().delegate());
    std::fprintf(stderr, "[%s]\n", delegate->trace.c_str());
    std::fflush(stderr);
    std::_Exit(status);
}

TEST(ApplicationMainDeathTest, TerminationSignalsEndThroughWillTerminate)
{
    for (int signal : {SIGINT, SIGTERM})
        EXPECT_EXIT(RunSignalledApplication(signal), ::testing::ExitedWithCode(0),
                    "\\[willFinish didFinish active terminate\\]");
}
