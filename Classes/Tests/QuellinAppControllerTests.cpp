#include "Classes/QuellinAppController.h"
#include "Classes/Sensors.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "Classes/DisplaySurfaceGLES.h"
#include "Classes/PlayerSwitches.h"
#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"
#include "Kits/SystemShell/Seam/Fakes/EngineFake.h"
#include "Kits/SystemShell/Seam/ShellFunctions.h"
#include "Kits/SystemShell/UIKit/DisplayLink.h"

using plat::Value;

namespace
{
// The whole program runs on the virtual clock, as a windowless player does: display-link ticks
// are exact and instant.
class VirtualClockEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { plat::ProcessInfo::setArguments({"quellin_shell_tests", "-clock", "virtual"}); }
};
const ::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new VirtualClockEnvironment);

class QuellinAppControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(plat::Clock::shared().isVirtual());
        EngineFakeRecorder().reset();
        plat::Application::shared().reset();
        GetShellFlags() = ShellFlags();
        controller = std::make_shared<QuellinAppController>();
        controller->setProcessorCountFunction([this] { return processors; });
        plat::Application::shared().setDelegate(controller);
    }
    void TearDown() override
    {
        controller->destroyDisplayLink();
        plat::Application::shared().reset();
        // Drop whatever a test left queued on the main loop.
        turn();
    }

    static void turn()
    {
        plat::RunLoop& loop = plat::RunLoop::main();
        loop.runMode(plat::RunLoop::kDefaultMode, loop.clock().now());
    }
    static void runFor(double seconds)
    {
        plat::RunLoop& loop = plat::RunLoop::main();
        loop.runUntil(loop.clock().now() + seconds);
    }
    // Launched, active and started; the trace cleared.
    void start()
    {
        controller->didFinishLaunching();
        controller->didBecomeActive();
        turn();
        ASSERT_TRUE(GetShellFlags().started);
        EngineFakeRecorder().clearCalls();
    }
    static std::vector<std::string> callsWithout(std::initializer_list<const char*> skipped)
    {
        std::vector<std::string> kept;
        for (const std::string& call : EngineFakeRecorder().calls())
        {
            // Accelerometer samples reach the engine from their queue's thread, at any point of a
            // trace.
            bool skip = call.rfind("QuellinAccelerationSample(", 0) == 0;
            for (const char* name : skipped)
                skip = skip || call.rfind(std::string(name) + "(", 0) == 0;
            if (!skip)
                kept.push_back(call);
        }
        return kept;
    }

    std::shared_ptr<QuellinAppController> controller;
    int processors = 4;
};
} // namespace

TEST_F(QuellinAppControllerTest, StartComesOneTurnAfterBecomeActiveAndOnlyOnce)
{
    controller->didFinishLaunching();
    controller->didBecomeActive();
    controller->didBecomeActive(); // before the start's turn: no second start
    EXPECT_EQ(EngineFakeRecorder().count("QuellinStartGraphics"), 0u);
    turn();
    turn();
    EXPECT_EQ(EngineFakeRecorder().count("QuellinStartGraphics"), 1u);
    EXPECT_EQ(callsWithout({"QuellinLaunchEngine"}),
              (std::vector<std::string>{"QuellinSelectRenderingAPIs(3)", "QuellinStartGraphics(false)",
                                        "ShellAccelerometerFrequency()", "QuellinStartFirstScene()",
                                        "ShellTargetFrameRate()", "QuellinApplyFocus(true)"}));
    EXPECT_NE(controller->displayLink(), nullptr);
}

TEST_F(QuellinAppControllerTest, TerminateBeforeTheStartStillShutsDownOnce)
{
    struct Terminating : QuellinAppController
    {
        void didBecomeActive() override
        {
            QuellinAppController::didBecomeActive();
            plat::Application::shared().terminate(0);
        }
    };
    auto terminating = std::make_shared<Terminating>();
    plat::Application::shared().setDelegate(terminating);
    EXPECT_EQ(plat::Application::shared().run(), 0);
    EXPECT_EQ(EngineFakeRecorder().count("QuellinStartGraphics"), 0u);
    EXPECT_EQ(EngineFakeRecorder().count("QuellinShutdownEngine"), 1u);
    terminating->destroyDisplayLink();
}

TEST_F(QuellinAppControllerTest, FrameLimitRunsExactlyThatManyFramesThenTerminates)
{
    controller->setFrameLimit(60);
    EXPECT_EQ(plat::Application::shared().run(), 0);
    EXPECT_EQ(EngineFakeRecorder().count("QuellinRunFrame"), 60u);
    const std::vector<std::string> calls = EngineFakeRecorder().calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "QuellinShutdownEngine()");
    EXPECT_EQ(EngineFakeRecorder().count("QuellinShutdownEngine"), 1u);
}

TEST_F(QuellinAppControllerTest, ResignWithSuspendBehaviourRunsOneFrameThenPauses)
{
    start();
    controller->willResignActive();
    // The frame's sensor readings come before its input; their order is the sensors' own.
    EXPECT_EQ(
        callsWithout({"QuellinSetGyroRotationRate", "QuellinSetGyroRotationRateUnbiased", "QuellinSetUserAcceleration",
                      "QuellinSetGravity", "QuellinSetAttitude", "QuellinAccelerationSample"}),
        (std::vector<std::string>{"QuellinApplyFocus(false)", "QuellinIsApplicationPaused()",
                                  "ShellAppInBackgroundBehavior()", "QuellinQueuePauseMessage()",
                                  "QuellinUpdateKeyboard()", "QuellinIsApplicationPaused()", "QuellinFeedInput()",
                                  "QuellinRunFrame()", "QuellinPause(1)"}));
    // Inactive: the link keeps ticking but no frame runs.
    EngineFakeRecorder().clearCalls();
    runFor(0.5);
    EXPECT_EQ(EngineFakeRecorder().count("QuellinRunFrame"), 0u);

    controller->didBecomeActive();
    EXPECT_EQ(callsWithout({}), (std::vector<std::string>{"QuellinIsApplicationPaused()", "QuellinQueueResumeMessage()",
                                                          "QuellinPause(0)", "QuellinApplyFocus(true)"}));
    EngineFakeRecorder().clearCalls();
    runFor(1.0);
    EXPECT_EQ(EngineFakeRecorder().count("QuellinRunFrame"), 30u);
}

TEST_F(QuellinAppControllerTest, ResignWhilePausedStaysPausedAndBackgroundBehaviourTwoOnlyRemovesFocus)
{
    start();
    EngineFakeRecorder().setAnswer("QuellinIsApplicationPaused", Value::numberWithBool(true));
    controller->willResignActive();
    controller->didBecomeActive();
    EXPECT_EQ(EngineFakeRecorder().count("QuellinPause"), 0u);
    EXPECT_EQ(EngineFakeRecorder().count("QuellinQueueResumeMessage"), 0u);
    EXPECT_TRUE(QuellinIsApplicationPaused());

    EngineFakeRecorder().reset();
    EngineFakeRecorder().setAnswer("ShellAppInBackgroundBehavior", Value::numberWithInt(2));
    controller->willResignActive();
    // The frame's sensor readings come before its input; their order is the sensors' own.
    EXPECT_EQ(
        callsWithout({"QuellinSetGyroRotationRate", "QuellinSetGyroRotationRateUnbiased", "QuellinSetUserAcceleration",
                      "QuellinSetGravity", "QuellinSetAttitude", "QuellinAccelerationSample"}),
        (std::vector<std::string>{"QuellinApplyFocus(false)", "QuellinIsApplicationPaused()",
                                  "ShellAppInBackgroundBehavior()"}));
}

TEST(QuellinAppControllerPacing, FrameIntervalForRate)
{
    const std::vector<std::pair<int32_t, int32_t>> table = {{-1, 1}, {0, 1},  {30, 2}, {45, 1},
                                                            {60, 1}, {20, 3}, {25, 2}, {120, 1}};
    for (const auto& [rate, interval] : table)
        EXPECT_EQ(QuellinAppController::FrameIntervalForRate(rate), interval) << "rate " << rate;
}

TEST_F(QuellinAppControllerTest, FirstIntervalComesFromTheClampedTargetAndOneSecondHoldsThirtyFrames)
{
    start();
    ASSERT_EQ(controller->displayLink()->frameInterval(), 2);
    runFor(1.0);
    EXPECT_EQ(EngineFakeRecorder().count("QuellinRunFrame"), 30u);

    controller->callbackFramerateChange(-1); // a script asks for no target later
    EXPECT_EQ(controller->displayLink()->frameInterval(), 1);
    EngineFakeRecorder().clearCalls();
    runFor(1.0);
    EXPECT_EQ(EngineFakeRecorder().count("QuellinRunFrame"), 60u);
}

TEST_F(QuellinAppControllerTest, AcceptInputOnlyAtIntervalOneWithSeveralProcessors)
{
    struct Case
    {
        int32_t rate;
        int processors;
        bool accepts;
    };
    for (const Case& c : {Case{60, 2, true}, Case{60, 1, false}, Case{30, 8, false}, Case{-1, 8, true}})
    {
        processors = c.processors;
        controller->callbackFramerateChange(c.rate);
        EXPECT_EQ(controller->acceptsInput(), c.accepts) << c.rate << " fps, " << c.processors << " processors";
    }

    // The step itself: input is pumped once more per frame only while it is on.
    start();
    int pumps = 0;
    plat::RunLoop::main().setHostEventPump([&] { ++pumps; });
    for (int count : {1, 2})
    {
        processors = count;
        controller->callbackFramerateChange(60);
        pumps = 0;
        const uint64_t turns = plat::RunLoop::main().turnCount();
        const uint64_t frames = controller->frameCount();
        runFor(10.0 / 60.0);
        const int turnsRun = static_cast<int>(plat::RunLoop::main().turnCount() - turns);
        const int framesRun = static_cast<int>(controller->frameCount() - frames);
        EXPECT_EQ(framesRun, 10);
        EXPECT_EQ(pumps, count == 1 ? turnsRun : turnsRun + framesRun) << count << " processors";
    }
    plat::RunLoop::main().setHostEventPump(nullptr);
}

TEST_F(QuellinAppControllerTest, NoFrameRunsWhilePaused)
{
    start();
    EngineFakeRecorder().setAnswer("QuellinIsApplicationPaused", Value::numberWithBool(true));
    runFor(0.5);
    EXPECT_EQ(EngineFakeRecorder().count("QuellinRunFrame"), 0u);
    EXPECT_EQ(EngineFakeRecorder().count("QuellinUpdateKeyboard"), 15u); // the tick still runs
}

TEST_F(QuellinAppControllerTest, RenderingApiIsNoneUntriedWithoutAGraphicsDeviceElseTheFirstThatStarts)
{
    plat::ProcessInfo::setArguments({"quellin_shell_tests", "-clock", "virtual", "-gfx-none"});
    controller->selectRenderingAPI();
    plat::ProcessInfo::setArguments({"quellin_shell_tests", "-clock", "virtual"});
    EXPECT_EQ(controller->renderingAPI(), 0);
    EXPECT_EQ(EngineFakeRecorder().count("QuellinSelectRenderingAPIs"), 0u);

    // With a device asked for, candidates are tried in order: Metal (4) cannot start here, an
    // OpenGL ES 3 context can; with "-gles2-context" only ES 2 is offered.
    EngineFakeRecorder().setAnswer(
        "QuellinSelectRenderingAPIs",
        Value::array({Value::numberWithInt(4), Value::numberWithInt(3), Value::numberWithInt(2)}));
    for (const bool gles2 : {false, true})
    {
        PlayerSwitches switches;
        switches.gles2Context = gles2;
        ApplyPlayerSwitches(switches);
        auto other = std::make_shared<QuellinAppController>();
        other->selectRenderingAPI();
        EXPECT_EQ(other->renderingAPI(), gles2 ? 2 : 3);
        // The main display's buffers are made on that context, with the depth buffer the
        // player's setting asks for on either version (the device adds flag 1 above ES 2.0).
        for (const bool noDepth : {false, true})
        {
            SCOPED_TRACE(noDepth);
            EngineFakeRecorder().setAnswer("GetNoDepthStencilSetting", Value::numberWithBool(noDepth));
            EXPECT_TRUE(other->initMainDisplayRendering(gles2 ? 2 : 3));
            ASSERT_NE(other->mainSurfaceGLES(), nullptr);
            EXPECT_EQ(other->mainSurfaceGLES()->noDepthStencil, noDepth ? 1 : 0);
            EXPECT_EQ(other->mainSurfaceGLES()->depthRenderbuffer != 0, !noDepth);
        }
        EngineFakeRecorder().setAnswer("GetNoDepthStencilSetting", Value::numberWithBool(false));
        EXPECT_FALSE(other->initMainDisplayRendering(1)); // no colour buffer asked for
        other->releaseMainDisplay();
    }
    ApplyPlayerSwitches(PlayerSwitches());
    unsetenv("MESA_GLES_VERSION_OVERRIDE");
    EXPECT_EQ(EngineFakeRecorder().count("QuellinSelectRenderingAPIs"), 2u);
}

TEST_F(QuellinAppControllerTest, AWindowlessMainDisplayDrawsThroughTheSurfaceRecordAndPresentsItsFrame)
{
    EngineFakeRecorder().setAnswer("QuellinSelectRenderingAPIs", Value::array({Value::numberWithInt(3)}));
    PlayerSwitches switches;
    switches.screen = "40x30@1";
    ApplyPlayerSwitches(switches);
    using ClearFn = void (*)(uint32_t);
    using ColorFn = void (*)(float, float, float, float);
    using IntFn = void (*)(uint32_t, int32_t*);
    // Single-sampled the engine draws into the system framebuffer; multisampled into the record's
    // MSAA framebuffer, which the present resolves.
    for (const int32_t antiAliasing : {0, 4})
    {
        SCOPED_TRACE(antiAliasing);
        EngineFakeRecorder().setAnswer("GetQualityAntiAliasing", Value::numberWithInt(antiAliasing));
        EngineFakeRecorder().clearCalls();
        auto headless = std::make_shared<QuellinAppController>();
        headless->setWindowed(false);
        headless->selectRenderingAPI();
        ASSERT_EQ(headless->renderingAPI(), 3);
        EXPECT_EQ(headless->mainSurfaceGLES(), nullptr);
        ASSERT_TRUE(headless->initMainDisplayRendering(3));
        const QuellinDisplaySurfaceGLES* surface = headless->mainSurfaceGLES();
        ASSERT_NE(surface, nullptr);
        ASSERT_NE(surface->layer, nullptr);
        EXPECT_EQ(surface->layer->hostSurface(), nullptr) << "off screen: no window";
        EXPECT_EQ(surface->systemWidth, 40u);
        EXPECT_EQ(surface->systemHeight, 30u);
        EXPECT_NE(surface->systemColorRenderbuffer, 0u);
        EXPECT_EQ(surface->msaaFramebuffer != 0, antiAliasing > 1);
        EXPECT_EQ(surface->allowCapture, 1);
        // The device asks for the buffers while it starts; its surfaces over them are handed over
        // once it runs: the engine's back buffer is the record's pair, of the screen's size.
        EXPECT_EQ(EngineFakeRecorder().count("QuellinSurfaceReplaced"), 0u);
        headless->callbackGfxInited();
        EXPECT_EQ(EngineFakeRecorder().count("QuellinSurfaceReplaced"), 1u);
        EXPECT_EQ(EngineFakeSurfaceOrNone(surface->engineColorBuffer).registeredFramebuffer,
                  EngineFramebufferGLES(*surface));
        EXPECT_NE(std::find(EngineFakeRecorder().calls().begin(), EngineFakeRecorder().calls().end(),
                            "QuellinSurfaceReplaced(1, 40, 30)"),
                  EngineFakeRecorder().calls().end());
        int32_t bound = 0;
        reinterpret_cast<IntFn>(plat::GLContext::getProcAddress("glGetIntegerv"))(0x8CA6, &bound);
        EXPECT_EQ(uint32_t(bound), EngineFramebufferGLES(*surface)) << "left bound for the device";

        // A frame the engine draws (a plain clear) is what a read-back of the presented frame shows.
        std::vector<uint8_t> rgba;
        int32_t width = 0, height = 0;
        EXPECT_FALSE(headless->readPresentedFrame(rgba, width, height)) << "nothing presented yet";
        reinterpret_cast<ColorFn>(plat::GLContext::getProcAddress("glClearColor"))(0, 1, 0, 1);
        reinterpret_cast<ClearFn>(plat::GLContext::getProcAddress("glClear"))(0x4000);
        reinterpret_cast<ColorFn>(plat::GLContext::getProcAddress("glClearColor"))(0, 0, 0, 0);
        headless->callbackPresent();
        EXPECT_EQ(headless->presentCount(), 1u);
        ASSERT_TRUE(headless->readPresentedFrame(rgba, width, height));
        EXPECT_EQ(width, 40);
        EXPECT_EQ(height, 30);
        ASSERT_EQ(rgba.size(), size_t(40 * 30 * 4));
        EXPECT_EQ(rgba[(15 * 40 + 20) * 4 + 1], 255);
        EXPECT_EQ(rgba[(15 * 40 + 20) * 4 + 0], 0);
        reinterpret_cast<IntFn>(plat::GLContext::getProcAddress("glGetIntegerv"))(0x8CA6, &bound);
        EXPECT_EQ(uint32_t(bound), EngineFramebufferGLES(*surface)) << "the present put it back";

        // The engine's shut-down takes the windowless display's surfaces before the device goes.
        const int32_t live = EngineFakeLiveSurfaces();
        ReleaseDisplayEngineSurfaces();
        EXPECT_EQ(surface->engineColorBuffer, nullptr);
        EXPECT_EQ(surface->engineDepthBuffer, nullptr);
        EXPECT_EQ(surface->systemColorBuffer, nullptr);
        EXPECT_EQ(EngineFakeLiveSurfaces(), live - (antiAliasing > 1 ? 4 : 2)) << "multisampled: a system pair too";
        headless->releaseMainDisplay();
        EXPECT_EQ(headless->mainSurfaceGLES(), nullptr);
    }
    ApplyPlayerSwitches(PlayerSwitches());
}

TEST_F(QuellinAppControllerTest, AWindowlessMainDisplayFollowsAResolutionRequestAndCapturesTheScaledSystemBuffer)
{
    EngineFakeRecorder().setAnswer("QuellinSelectRenderingAPIs", Value::array({Value::numberWithInt(3)}));
    PlayerSwitches switches;
    switches.screen = "40x30@1";
    switches.screenshotDirectory = "/tmp/quellin-shell-tests-scaled";
    switches.screenshotFrames = {1};
    ApplyPlayerSwitches(switches);
    using ClearFn = void (*)(uint32_t);
    using ColorFn = void (*)(float, float, float, float);
    auto headless = std::make_shared<QuellinAppController>();
    headless->setWindowed(false);
    headless->selectRenderingAPI();
    ASSERT_EQ(headless->renderingAPI(), 3);
    ASSERT_TRUE(headless->initMainDisplayRendering(3));
    headless->callbackGfxInited();
    QuellinDisplaySurfaceGLES* surface = headless->mainSurfaceGLES();
    ASSERT_NE(surface, nullptr);
    RenderSurfaceBase* const color = surface->engineColorBuffer;
    RenderSurfaceBase* const depth = surface->engineDepthBuffer;

    // No request (the engine answers no size): nothing is remade.
    EngineFakeRecorder().clearCalls();
    headless->recreateOffscreenSurfaceIfNeeded();
    EXPECT_EQ(EngineFakeRecorder().count("QuellinSurfaceReplaced"), 0u);
    EXPECT_EQ(surface->targetWidth, 40u);

    // A request of half the screen: the record renders at that size into a target of its own, the
    // engine's surfaces are the same objects at the new size, handed over again; a second check
    // with the same request remakes nothing.
    EngineFakeRecorder().setAnswer("QuellinQueryTargetResolution",
                                   Value::array({Value::numberWithInt(20), Value::numberWithInt(15)}));
    headless->recreateOffscreenSurfaceIfNeeded();
    headless->recreateOffscreenSurfaceIfNeeded();
    EXPECT_EQ(EngineFakeRecorder().count("QuellinSurfaceReplaced"), 1u);
    EXPECT_EQ(surface->targetWidth, 20u);
    EXPECT_EQ(surface->targetHeight, 15u);
    EXPECT_EQ(surface->systemWidth, 40u);
    EXPECT_NE(surface->targetFramebuffer, 0u);
    EXPECT_EQ(surface->engineColorBuffer, color);
    EXPECT_EQ(surface->engineDepthBuffer, depth);
    EXPECT_NE(std::find(EngineFakeRecorder().calls().begin(), EngineFakeRecorder().calls().end(),
                        "QuellinSurfaceReplaced(1, 20, 15)"),
              EngineFakeRecorder().calls().end());

    // The "-screenshot" frame: the capture is written at the present from the system buffer, at the
    // screen's size, and the engine is asked for no capture of its back buffer.
    EngineFakeRecorder().clearCalls();
    headless->frameStep();
    EXPECT_EQ(EngineFakeRecorder().count("QuellinRequestScreenCapture"), 0u);
    EXPECT_EQ(EngineFakeRecorder().count("QuellinWriteScreenCapture"), 0u) << "not before the present";
    reinterpret_cast<ColorFn>(plat::GLContext::getProcAddress("glClearColor"))(0, 1, 0, 1);
    reinterpret_cast<ClearFn>(plat::GLContext::getProcAddress("glClear"))(0x4000);
    reinterpret_cast<ColorFn>(plat::GLContext::getProcAddress("glClearColor"))(0, 0, 0, 0);
    headless->callbackPresent();
    EXPECT_NE(std::find(EngineFakeRecorder().calls().begin(), EngineFakeRecorder().calls().end(),
                        "QuellinWriteScreenCapture(/tmp/quellin-shell-tests-scaled/frame-000001.png 40x30)"),
              EngineFakeRecorder().calls().end());
    headless->callbackPresent();
    EXPECT_EQ(EngineFakeRecorder().count("QuellinWriteScreenCapture"), 1u) << "one capture per screenshot frame";
    // The engine's 20 x 15 frame fills the whole 40 x 30 system buffer, corners included.
    std::vector<uint8_t> rgba;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(headless->readPresentedFrame(rgba, width, height));
    ASSERT_EQ(width, 40);
    ASSERT_EQ(height, 30);
    for (const size_t pixel : {size_t(0), size_t(39), size_t(29 * 40), size_t(29 * 40 + 39), size_t(15 * 40 + 20)})
    {
        EXPECT_EQ(rgba[pixel * 4 + 1], 255) << pixel;
        EXPECT_EQ(rgba[pixel * 4 + 0], 0) << pixel;
    }

    EngineFakeRecorder().setAnswer("QuellinQueryTargetResolution", Value());
    ReleaseDisplayEngineSurfaces();
    headless->releaseMainDisplay();
    ApplyPlayerSwitches(PlayerSwitches());
}

TEST_F(QuellinAppControllerTest, AWindowlessMainDisplayFollowsTheQualityLevelsAntiAliasing)
{
    EngineFakeRecorder().setAnswer("QuellinSelectRenderingAPIs", Value::array({Value::numberWithInt(3)}));
    PlayerSwitches switches;
    switches.screen = "40x30@1";
    ApplyPlayerSwitches(switches);
    EngineFakeRecorder().setAnswer("GetQualityAntiAliasing", Value::numberWithInt(0));
    auto headless = std::make_shared<QuellinAppController>();
    headless->setWindowed(false);
    headless->selectRenderingAPI();
    ASSERT_EQ(headless->renderingAPI(), 3);
    ASSERT_TRUE(headless->initMainDisplayRendering(3));
    headless->callbackGfxInited();
    QuellinDisplaySurfaceGLES* surface = headless->mainSurfaceGLES();
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->msaaFramebuffer, 0u);

    // A quality switch changes the level's anti-aliasing while the screen's size stays: the
    // surface is remade with the new count (a multisampled framebuffer the engine draws into, or
    // none), once per change, and the engine gets its surfaces over the new framebuffer.
    const struct
    {
        int32_t antiAliasing;
        bool remade;
    } steps[] = {{4, true}, {4, false}, {0, true}, {0, false}, {4, true}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.antiAliasing);
        EngineFakeRecorder().setAnswer("GetQualityAntiAliasing", Value::numberWithInt(step.antiAliasing));
        EngineFakeRecorder().clearCalls();
        headless->recreateOffscreenSurfaceIfNeeded();
        EXPECT_EQ(EngineFakeRecorder().count("QuellinSurfaceReplaced"), step.remade ? 1u : 0u);
        EXPECT_EQ(surface->sampleCount, step.antiAliasing);
        EXPECT_EQ(surface->msaaFramebuffer != 0, step.antiAliasing > 1);
        EXPECT_EQ(surface->targetWidth, 40u);
        EXPECT_EQ(EngineFakeSurfaceOrNone(surface->engineColorBuffer).registeredFramebuffer,
                  EngineFramebufferGLES(*surface));
    }

    EngineFakeRecorder().setAnswer("GetQualityAntiAliasing", Value::numberWithInt(0));
    ReleaseDisplayEngineSurfaces();
    headless->releaseMainDisplay();
    ApplyPlayerSwitches(PlayerSwitches());
}

TEST(QuellinAppControllerDeathTest, CallOrderErrorsStopTheApplication)
{
    EXPECT_DEATH(QuellinAppController().renderingAPI(), "renderingAPI\\] called before");
    EXPECT_DEATH(
        {
            QuellinAppController twice;
            twice.selectRenderingAPI();
            twice.selectRenderingAPI();
        },
        "selectRenderingApi\\] called twice");
}

// The input script's remote notifications are posted, with their payloads as user info, just
// before the frame each names, once each.
TEST_F(QuellinAppControllerTest, InputScriptRemoteNotificationsArePostedBeforeTheirFrame)
{
    PlayerSwitches switches;
    switches.remoteNotifications.push_back({3, Value::dictionary({{"n", Value::numberWithInt(1)}})});
    switches.remoteNotifications.push_back({3, Value::dictionary({{"n", Value::numberWithInt(2)}})});
    switches.remoteNotifications.push_back({5, Value::dictionary({{"n", Value::numberWithInt(3)}})});
    ApplyPlayerSwitches(switches);
    struct Arrival
    {
        size_t framesRunBefore;
        int64_t n;
    };
    std::vector<Arrival> arrivals;
    int observer = 0;
    plat::NotificationCenter::defaultCenter().addObserver(
        &observer, plat::kQuellinDidReceiveRemoteNotification, nullptr, [&](const plat::Notification& note) {
            arrivals.push_back({EngineFakeRecorder().count("QuellinRunFrame"),
                                note.userInfo.dictionaryValue().at("n").longLongValue()});
        });
    start();
    runFor(0.2);
    plat::NotificationCenter::defaultCenter().removeObserver(&observer);
    ApplyPlayerSwitches(PlayerSwitches());
    ASSERT_GE(EngineFakeRecorder().count("QuellinRunFrame"), 5u);
    ASSERT_EQ(arrivals.size(), 3u);
    EXPECT_EQ(arrivals[0].framesRunBefore, 2u);
    EXPECT_EQ(arrivals[0].n, 1);
    EXPECT_EQ(arrivals[1].framesRunBefore, 2u);
    EXPECT_EQ(arrivals[1].n, 2);
    EXPECT_EQ(arrivals[2].framesRunBefore, 4u);
}
