// The application controller's life cycle on the engine fake: resign and become-active with the
// snapshot, the system messages and what the engine is handed, the launch options, the plug-in
// listeners, the obsolete overrides, the input script's life-cycle lines and the system-log writer.
#include "Classes/QuellinAppController.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "Classes/PlayerSwitches.h"
#include "Classes/SystemLogWriter.h"
#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"
#include "Kits/SystemShell/Seam/Fakes/EngineFake.h"
#include "Kits/SystemShell/UIKit/Device.h"
#include "Kits/SystemShell/UIKit/LocalNotifications.h"

using plat::Value;

namespace
{
class QuellinAppControllerLifeCycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plat::ProcessInfo::setArguments({"quellin_shell_tests", "-clock", "virtual"});
        ASSERT_TRUE(plat::Clock::shared().isVirtual());
        EngineFakeRecorder().reset();
        plat::Application::shared().reset();
        GetShellFlags() = ShellFlags();
        controller = std::make_shared<QuellinAppController>();
        plat::Application::shared().setDelegate(controller);
    }
    void TearDown() override
    {
        controller->destroyDisplayLink();
        plat::Application::shared().reset();
        ApplyPlayerSwitches(PlayerSwitches());
        turn();
    }
    static void turn()
    {
        plat::RunLoop& loop = plat::RunLoop::main();
        loop.runMode(plat::RunLoop::kDefaultMode, loop.clock().now());
    }
    void start()
    {
        controller->didFinishLaunching();
        plat::Application::shared().becomeActive();
        turn();
        ASSERT_TRUE(GetShellFlags().started);
        EngineFakeRecorder().clearCalls();
    }
    // The trace without the sensors' readings, which every frame reports in their own order.
    static std::vector<std::string> engineCalls()
    {
        std::vector<std::string> kept;
        for (const std::string& call : EngineFakeRecorder().calls())
        {
            bool sensor = false;
            for (const char* name :
                 {"QuellinSetGyroRotationRate(", "QuellinSetGyroRotationRateUnbiased(", "QuellinSetUserAcceleration(",
                  "QuellinSetGravity(", "QuellinSetAttitude(", "QuellinAccelerationSample("})
                sensor = sensor || call.rfind(name, 0) == 0;
            if (!sensor)
                kept.push_back(call);
        }
        return kept;
    }

    std::shared_ptr<QuellinAppController> controller;
};

const std::vector<std::string> kPausingResign = {"QuellinApplyFocus(false)",
                                                 "QuellinIsApplicationPaused()",
                                                 "ShellAppInBackgroundBehavior()",
                                                 "QuellinQueuePauseMessage()",
                                                 "QuellinUpdateKeyboard()",
                                                 "QuellinIsApplicationPaused()",
                                                 "QuellinFeedInput()",
                                                 "QuellinRunFrame()",
                                                 "QuellinPause(1)"};
const std::vector<std::string> kFocusOnlyResign = {"QuellinApplyFocus(false)", "QuellinIsApplicationPaused()",
                                                   "ShellAppInBackgroundBehavior()"};
} // namespace

// One table of resigns: what the engine hears, whether the player ends paused and whether the
// snapshot shows one turn later; then the way back.
TEST_F(QuellinAppControllerLifeCycleTest, ResignAndBecomeActiveTraces)
{
    struct Case
    {
        const char* name;
        int32_t behaviour;
        bool pausedBefore;
        bool activeAgainInTheSameTurn;
        std::vector<std::string> resignTrace;
        bool paused;
        bool snapshot;
        std::vector<std::string> becomeActiveTrace;
    };
    const std::vector<std::string> resume = {"QuellinIsApplicationPaused()", "QuellinQueueResumeMessage()",
                                             "QuellinPause(0)", "QuellinApplyFocus(true)"};
    const std::vector<Case> cases = {
        {"suspend (0)", 0, false, false, kPausingResign, true, true, resume},
        {"exit (1)", 1, false, false, kPausingResign, true, true, resume},
        {"keep running (2)",
         2,
         false,
         false,
         kFocusOnlyResign,
         false,
         false,
         {"QuellinIsApplicationPaused()", "QuellinApplyFocus(true)"}},
        {"paused already",
         0,
         true,
         false,
         kFocusOnlyResign,
         true,
         false,
         {"QuellinIsApplicationPaused()", "QuellinApplyFocus(true)"}},
        {"active again in the same turn", 0, false, true, kPausingResign, true, false, resume},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        start();
        EngineFakeRecorder().setAnswer("ShellAppInBackgroundBehavior", Value::numberWithInt(c.behaviour));
        if (c.pausedBefore)
            EngineFakeRecorder().setAnswer("QuellinIsApplicationPaused", Value::numberWithBool(true));
        plat::Application::shared().resignActive();
        EXPECT_EQ(engineCalls(), c.resignTrace);
        EXPECT_EQ(QuellinIsApplicationPaused(), c.paused);
        // The snapshot comes after the resign message, never within it.
        EXPECT_EQ(controller->snapshotView(), nullptr);
        EngineFakeRecorder().clearCalls();
        if (c.activeAgainInTheSameTurn)
            plat::Application::shared().becomeActive();
        turn();
        EXPECT_EQ(controller->snapshotView() != nullptr, c.snapshot);
        if (!c.activeAgainInTheSameTurn)
            plat::Application::shared().becomeActive();
        std::vector<std::string> back = engineCalls();
        // Ticks of the turn may have run frames of their own after the answer.
        back.resize(std::min(back.size(), c.becomeActiveTrace.size()));
        EXPECT_EQ(back, c.becomeActiveTrace);
        turn();
        EXPECT_EQ(controller->snapshotView(), nullptr); // becoming active removes it
        TearDown();
    }
}

// Foreground after background: the surface check needs a started engine and a view; headless
// there is none, and the message only prints.
TEST_F(QuellinAppControllerLifeCycleTest, BackgroundAndForegroundGoThroughResignAndBecomeActive)
{
    start();
    testing::internal::CaptureStdout();
    plat::Application::shared().enterBackground();
    plat::Application::shared().enterForeground();
    plat::Application::shared().becomeActive();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "-> applicationWillResignActive()\n-> applicationDidEnterBackground()\n"
                   "-> applicationWillEnterForeground()\n-> applicationDidBecomeActive()\n");
    EXPECT_FALSE(QuellinIsApplicationPaused());
    EXPECT_EQ(plat::Application::shared().state(), plat::ApplicationState::Active);
}

// Each system message is posted with the controller as object and its user info, then the
// engine is handed what its notification services keep; optional messages go through the
// application only because the controller implements them.
TEST_F(QuellinAppControllerLifeCycleTest, SystemMessagesArePostedThenHandedToTheEngine)
{
    start();
    plat::LocalNotification local;
    local.fireDate = 5.0;
    local.alertBody = "Fleet ready";
    const Value remote = Value::dictionary({{"aps", Value::dictionary({{"badge", Value::numberWithInt(2)}})}});
    int completed = -1;
    struct Case
    {
        const char* name;
        std::function<void()> send;
        Value userInfo;
        std::string engineCall;
    };
    plat::Error withText{"domain", 7, std::string("no network")};
    plat::Error withoutText{"domain", 8, std::nullopt};
    const std::vector<Case> cases = {
        {plat::kQuellinDidReceiveLocalNotification,
         [&] { plat::Application::shared().deliverLocalNotification(local); }, local.toValue(),
         "QuellinReceiveLocalNotification(" + local.toValue().description() + ")"},
        {plat::kQuellinDidReceiveRemoteNotification,
         [&] { plat::Application::shared().deliverRemoteNotification(remote); }, remote,
         "QuellinReceiveRemoteNotification(" + remote.description() + ")"},
        {plat::kQuellinDidRegisterForRemoteNotificationsWithDeviceToken,
         [&] {
             controller->didRegisterForRemoteNotificationsWithDeviceToken({0xab, 0xcd});
         },
         Value::data(std::vector<uint8_t>{0xab, 0xcd}),
         "QuellinSetDeviceToken(" + Value::data(std::vector<uint8_t>{0xab, 0xcd}).description() + ")"},
        {plat::kQuellinDidFailToRegisterForRemoteNotificationsWithError,
         [&] { controller->didFailToRegisterForRemoteNotificationsWithError(withText); },
         Value::dictionary({{"domain", Value::string("domain")},
                            {"code", Value::numberWithLongLong(7)},
                            {"localizedDescription", Value::string("no network")}}),
         "QuellinSetRemoteRegistrationError(\"no network\")"},
        {plat::kQuellinDidFailToRegisterForRemoteNotificationsWithError,
         [&] { controller->didFailToRegisterForRemoteNotificationsWithError(withoutText); },
         Value::dictionary({{"domain", Value::string("domain")}, {"code", Value::numberWithLongLong(8)}}),
         "QuellinSetRemoteRegistrationError(null)"},
        {plat::kQuellinOnOpenURL,
         [&] { EXPECT_TRUE(plat::Application::shared().openURL("quellin-test://a", std::string("mail"))); },
         Value::dictionary({{"url", Value::string("quellin-test://a")}, {"sourceApplication", Value::string("mail")}}),
         ""},
        {plat::kQuellinOnOpenURL,
         [&] {
             EXPECT_TRUE(
                 plat::Application::shared().openURL("quellin-test://b", std::nullopt, Value::numberWithInt(3)));
         },
         Value::dictionary({{"url", Value::string("quellin-test://b")}, {"annotation", Value::numberWithInt(3)}}), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EngineFakeRecorder().clearCalls();
        std::vector<plat::Notification> heard;
        int observer = 0;
        plat::NotificationCenter::defaultCenter().addObserver(&observer, c.name, nullptr,
                                                              [&](const plat::Notification& note) {
                                                                  heard.push_back(note);
                                                                  // Posted first: the engine has not been handed it
                                                                  // yet.
                                                                  EXPECT_EQ(EngineFakeRecorder().calls().size(), 0u);
                                                              });
        c.send();
        plat::NotificationCenter::defaultCenter().removeObserver(&observer);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].object, controller.get());
        EXPECT_EQ(heard[0].userInfo, c.userInfo);
        const std::vector<std::string> calls = EngineFakeRecorder().calls();
        if (c.engineCall.empty())
            EXPECT_TRUE(calls.empty());
        else
            EXPECT_EQ(calls, std::vector<std::string>{c.engineCall});
    }
    // The form with a completion: no new data (1).
    controller->didReceiveRemoteNotification(remote, [&](int32_t result) { completed = result; });
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(plat::Application::shared().supportedInterfaceOrientations(nullptr), 30u);

    // A delegate that implements none of them hears none; openURL answers false.
    auto plain = std::make_shared<plat::ApplicationDelegate>();
    plat::Application::shared().setDelegate(plain);
    EngineFakeRecorder().clearCalls();
    EXPECT_FALSE(plat::Application::shared().openURL("quellin-test://c"));
    plat::Application::shared().deliverLocalNotification(local);
    EXPECT_TRUE(EngineFakeRecorder().calls().empty());
    plat::Application::shared().setDelegate(controller);
}

// The launch options' notifications reach the engine's queues before the engine launches, and
// orientation notifications are begun once.
TEST_F(QuellinAppControllerLifeCycleTest, LaunchOptionsReachTheQueuesBeforeTheLaunch)
{
    plat::LocalNotification local;
    local.alertBody = "from the lock screen";
    const Value remote = Value::dictionary({{"k", Value::numberWithInt(1)}});
    const bool generatingBefore = plat::Device::isGeneratingDeviceOrientationNotifications();
    controller->didFinishLaunchingWithOptions(
        Value::dictionary({{plat::kLaunchOptionsLocalNotificationKey, local.toValue()},
                           {plat::kLaunchOptionsRemoteNotificationKey, remote}}));
    const std::vector<std::string> calls = EngineFakeRecorder().calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "QuellinReceiveLocalNotification(" + local.toValue().description() + ")");
    EXPECT_EQ(calls[1], "QuellinReceiveRemoteNotification(" + remote.description() + ")");
    EXPECT_EQ(calls[2].rfind("QuellinLaunchEngine(", 0), 0u);
    EXPECT_TRUE(plat::Device::isGeneratingDeviceOrientationNotifications());
    if (!generatingBefore)
        plat::Device::endGeneratingDeviceOrientationNotifications();
}

// A launch URL goes into the launch options and the delegate hears it before it becomes active.
TEST_F(QuellinAppControllerLifeCycleTest, TheLaunchUrlIsOpenedBeforeTheApplicationBecomesActive)
{
    std::vector<std::string> order;
    int observer = 0;
    plat::NotificationCenter::defaultCenter().addObserver(
        &observer, plat::kQuellinOnOpenURL, nullptr, [&](const plat::Notification& note) {
            order.push_back("url " + note.userInfo.objectForKey("url")->stringValue());
        });
    plat::NotificationCenter::defaultCenter().addObserver(
        &observer, plat::kApplicationDidBecomeActiveNotification, nullptr,
        [&](const plat::Notification&) { order.push_back("active"); });
    plat::Application::shared().setLaunchOptions(
        Value::dictionary({{plat::kLaunchOptionsURLKey, Value::string("quellin-test://hello")}}));
    controller->setFrameLimit(2);
    EXPECT_EQ(plat::Application::shared().run(), 0);
    plat::NotificationCenter::defaultCenter().removeObserver(&observer);
    EXPECT_EQ(order, (std::vector<std::string>{"url quellin-test://hello", "active"}));
}

// A listener implementing three of the nine messages observes exactly those three.
TEST_F(QuellinAppControllerLifeCycleTest, AListenerHearsOnlyTheMessagesItImplements)
{
    struct Listener : AppDelegateListener
    {
        Listener()
            : AppDelegateListener(0, kOnOpenURL | kDidReceiveLocalNotification | kApplicationSignificantTimeChange)
        {
        }
        void onOpenURL(const plat::Notification& n) override { heard.push_back(n.name); }
        void didReceiveLocalNotification(const plat::Notification& n) override { heard.push_back(n.name); }
        void applicationSignificantTimeChange(const plat::Notification& n) override { heard.push_back(n.name); }
        void didReceiveRemoteNotification(const plat::Notification& n) override { heard.push_back(n.name); }
        void applicationDidReceiveMemoryWarning(const plat::Notification& n) override { heard.push_back(n.name); }
        std::vector<std::string> heard;
    };
    auto listener = std::make_shared<Listener>();
    QuellinRegisterAppDelegateListener(listener);
    for (const char* name :
         {plat::kQuellinDidRegisterForRemoteNotificationsWithDeviceToken,
          plat::kQuellinDidFailToRegisterForRemoteNotificationsWithError, plat::kQuellinDidReceiveRemoteNotification,
          plat::kQuellinDidReceiveLocalNotification, plat::kQuellinOnOpenURL,
          plat::kApplicationDidReceiveMemoryWarningNotification, plat::kApplicationSignificantTimeChangeNotification,
          plat::kApplicationWillChangeStatusBarFrameNotification,
          plat::kApplicationWillChangeStatusBarOrientationNotification})
        plat::NotificationCenter::defaultCenter().post(name, controller.get());
    QuellinUnregisterAppDelegateListener(listener);
    plat::NotificationCenter::defaultCenter().post(plat::kQuellinOnOpenURL, controller.get());
    EXPECT_EQ(listener->heard,
              (std::vector<std::string>{plat::kQuellinDidReceiveLocalNotification, plat::kQuellinOnOpenURL,
                                        plat::kApplicationSignificantTimeChangeNotification}));
}

// The input script's life-cycle lines count display-link ticks: the frames stop while the
// application is inactive and the lines after go on.
TEST_F(QuellinAppControllerLifeCycleTest, InputScriptLifeCycleLinesDriveTheApplicationByTick)
{
    PlayerSwitches switches;
    switches.lifeCycleEvents = {{5, "resign-active", {}, {}},
                                {8, "become-active", {}, {}},
                                {9, "open-url", "quellin-test://hello", {}},
                                {12, "terminate", {}, {}}};
    ApplyPlayerSwitches(switches);
    std::vector<std::string> urls;
    int observer = 0;
    plat::NotificationCenter::defaultCenter().addObserver(
        &observer, plat::kQuellinOnOpenURL, nullptr,
        [&](const plat::Notification& note) { urls.push_back(note.userInfo.objectForKey("url")->stringValue()); });
    EXPECT_EQ(plat::Application::shared().run(), 0);
    plat::NotificationCenter::defaultCenter().removeObserver(&observer);
    // Ticks 1-4 run frames; 5 resigns after one more frame; 6 and 7 run none; 8 to 12 run one each.
    EXPECT_EQ(EngineFakeRecorder().count("QuellinRunFrame"), 10u);
    EXPECT_EQ(EngineFakeRecorder().count("QuellinPause"), 2u);
    EXPECT_EQ(EngineFakeRecorder().count("QuellinShutdownEngine"), 1u);
    EXPECT_EQ(urls, std::vector<std::string>{"quellin-test://hello"});
}

// A subclass that still has one of the old shell's overrides stops the application at init.
TEST(QuellinAppControllerDeathTest, ObsoleteOverridesStopTheApplicationAtInit)
{
    struct Old : QuellinAppController
    {
        explicit Old(uint32_t method) { setImplementedMethods(implementedMethods() | method); }
    };
    EXPECT_DEATH(Old(QuellinAppController::kCreateQuellinViewImpl).init(),
                 "Classes/QuellinAppController:100, createQuellinViewImpl is deprecated and will not be called. "
                 "Override createQuellinView");
    EXPECT_DEATH(Old(QuellinAppController::kCreateViewHierarchyImpl).init(),
                 "Classes/QuellinAppController:103, createViewHierarchyImpl is deprecated and will not be called. "
                 "Override willStartWithViewController");
    EXPECT_DEATH(Old(QuellinAppController::kCreateViewHierarchy).init(),
                 "Classes/QuellinAppController:106, createViewHierarchy is deprecated and will not be implemented. "
                 "Use createUI");
    QuellinAppController current;
    current.init(); // no obsolete override: nothing happens
}

// The system-log writer goes in only where standard output keeps no position (a pipe), not for a
// file; it hands the text on and lets the print go to standard output too.
TEST(SystemLogWriter, InstalledForAPipeNotForAFileAndThePrintGoesOn)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FILE* pipeEnd = fdopen(fds[1], "w");
    ASSERT_NE(pipeEnd, nullptr);
    EXPECT_TRUE(ShellShouldInstallSystemLogWriter(pipeEnd));
    fclose(pipeEnd);
    close(fds[0]);
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(ShellShouldInstallSystemLogWriter(file));
    std::fclose(file);

    std::vector<std::pair<int, std::string>> lines;
    SetSystemLogSinkForTests([&](int priority, const std::string& text) { lines.emplace_back(priority, text); });
    const auto write = [](int32_t type, const char* format, ...) {
        va_list args;
        va_start(args, format);
        const bool goesOn = ShellSystemLogWriter(type, format, args);
        va_end(args);
        return goesOn;
    };
    EXPECT_TRUE(write(3, "frame %d of %s\n", 7, "ten"));
    EXPECT_TRUE(write(0, "%s", std::string(3000, 'x').c_str()));
    SetSystemLogSinkForTests(nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].second, "frame 7 of ten");
    EXPECT_EQ(lines[1].second.size(), 3000u);  // longer than the writer's buffer
    EXPECT_LT(lines[1].first, lines[0].first); // an error is more urgent than a log line
}
