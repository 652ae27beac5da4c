#include "Classes/Sensors.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/Foundation/Value.h"
#include "Kits/SystemShell/Seam/Fakes/EngineFake.h"
#include "Kits/SystemShell/Seam/ShellFunctions.h"

namespace
{
std::vector<std::string> CallsOf(const char* name)
{
    std::vector<std::string> calls;
    for (const std::string& call : EngineFakeRecorder().calls())
        if (call.rfind(std::string(name) + "(", 0) == 0)
            calls.push_back(call);
    return calls;
}

bool Called(const std::string& call)
{
    const std::vector<std::string> calls = EngineFakeRecorder().calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Key codes by name as the engine's table has them, for the names the controllers use.
plat::Value KeyCodes()
{
    plat::Value::Dictionary codes;
    for (int b = 0; b < 17; ++b)
        codes["joystick button " + std::to_string(b)] = plat::Value::numberWithInt(330 + b);
    for (int j = 1; j <= 11; ++j)
        for (int b = 0; b < 20; ++b)
            codes["joystick " + std::to_string(j) + " button " + std::to_string(b)] =
                plat::Value::numberWithInt(330 + 20 * j + b);
    return plat::Value::dictionary(std::move(codes));
}

class SensorsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EngineFakeRecorder().reset();
        EngineFakeRecorder().setAnswer("QuellinKeyCodeForName", KeyCodes());
        ShellSetSensorOrientation(0);
    }
    void TearDown() override
    {
        ShellStopSensors();
        ShellResetJoysticks();
        ShellSetSensorOrientation(0);
        EngineFakeRecorder().reset();
    }
    // One input update with the controllers' state; the calls it made.
    static void Update()
    {
        EngineFakeRecorder().clearCalls();
        ShellUpdateJoysticks();
    }
};

TEST_F(SensorsTest, ReadingsTurnWithTheInterface)
{
    const struct
    {
        int32_t orientation;
        double heading;
        const char* sample;
        const char* corrected;
    } cases[] = {
        {1, 10, "QuellinAccelerationSample(1, 0, 0", "QuellinStoreHeading(10, 10, 1, 0, 0"},
        {2, 10, "QuellinAccelerationSample(-1, -0, 0", "QuellinStoreHeading(190, 190, -1, -0, 0"},
        {3, 10, "QuellinAccelerationSample(-0, 1, 0", "QuellinStoreHeading(100, 100, -0, 1, 0"},
        {4, 10, "QuellinAccelerationSample(0, -1, 0", "QuellinStoreHeading(280, 280, 0, -1, 0"},
    };
    ShellStartSensors();
    ASSERT_NE(ShellMotionManager(), nullptr);
    for (const auto& c : cases)
    {
        ShellSetSensorOrientation(c.orientation);
        EngineFakeRecorder().clearCalls();
        ShellMotionManager()->setAcceleration({1, 0, 0});
        ShellMotionManager()->tick(100.0 * c.orientation); // a sample is due
        plat::LocationManager::Heading heading;
        heading.magneticHeading = heading.trueHeading = c.heading;
        heading.x = 1;
        ShellLocationManager().updateHeading(heading);
        const std::vector<std::string> samples = CallsOf("QuellinAccelerationSample");
        ASSERT_EQ(samples.size(), 1u) << c.orientation;
        EXPECT_EQ(samples[0].rfind(c.sample, 0), 0u) << samples[0];
        const std::vector<std::string> headings = CallsOf("QuellinStoreHeading");
        ASSERT_EQ(headings.size(), 1u);
        EXPECT_EQ(headings[0].rfind(c.corrected, 0), 0u) << headings[0];
    }
    // A quarter turn of the attitude for orientation 4: q x (0, 0, -0.7071, -0.7071).
    const plat::Quaterniond q = CorrectAttitudeForOrientation({0, 0, 0, 1}, 4);
    EXPECT_NEAR(q.z, -0.70710677, 1e-7);
    EXPECT_NEAR(q.w, -0.70710677, 1e-7);
}

// The names of this process's threads, from /proc.
std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name))
            names.push_back(name);
    }
    return names;
}

TEST_F(SensorsTest, EachFramesAccelerometerSampleReachesTheEngineWithinThatFrame)
{
    // What the frame's scripts read is what the engine holds once the frame's feed returns: each
    // frame's sample must be there already, in frame order, the skipped frame (no sample due yet)
    // giving none.
    EngineFakeRecorder().setAnswer("ShellAccelerometerFrequency", plat::Value::numberWithInt(10));
    const std::vector<std::string> threadsBefore = ThreadNames();
    ShellStartSensors();
    const struct
    {
        double now;
        plat::Vector3d acceleration;
        const char* sample; // nullptr: none due
    } frames[] = {
        {1.00, {0, 0, -1}, "QuellinAccelerationSample(0, 0, -1, 1)"},
        {1.05, {1, 0, 0}, nullptr},
        {1.25, {0, 1, 0}, "QuellinAccelerationSample(0, 1, 0, 1.25)"},
        {1.5, {0.5, 0, -0.5}, "QuellinAccelerationSample(0.5, 0, -0.5, 1.5)"},
    };
    for (const auto& frame : frames)
    {
        EngineFakeRecorder().clearCalls();
        ShellMotionManager()->setAcceleration(frame.acceleration);
        ShellMotionManager()->tick(frame.now);
        const std::vector<std::string> samples = CallsOf("QuellinAccelerationSample");
        if (frame.sample == nullptr)
        {
            EXPECT_TRUE(samples.empty()) << frame.now;
            continue;
        }
        ASSERT_EQ(samples.size(), 1u) << frame.now;
        EXPECT_EQ(samples[0], frame.sample);
    }
    // The samples take no thread of their own.
    EXPECT_EQ(ThreadNames().size(), threadsBefore.size());
}

TEST_F(SensorsTest, FrequencyZeroDeliversNoAccelerometerData)
{
    EngineFakeRecorder().setAnswer("ShellAccelerometerFrequency", plat::Value::numberWithInt(0));
    ShellStartSensors();
    for (int frame = 1; frame <= 5; ++frame)
        ShellMotionManager()->tick(frame);
    EXPECT_EQ(EngineFakeRecorder().count("QuellinAccelerationSample"), 0u);
    // Gyroscope data still go every frame: no gyroscope here, so zero and the identity attitude.
    ShellFeedSensors(1, 1);
    EXPECT_TRUE(Called("QuellinSetGyroRotationRate(0, 0, 0)"));
    EXPECT_TRUE(Called("QuellinSetAttitude(0, 0, 0, 1)"));
}

TEST_F(SensorsTest, ControllerAxesButtonsAndTheirSigns)
{
    std::string reason;
    ASSERT_TRUE(ShellScriptControllerLine("controller-add", 0, 0, 0, "extended", reason)) << reason;
    // SDL's left stick y down by half: axis 1 is +SDL y (down positive), as the mapping negates
    // the framework's up-positive y.
    ASSERT_TRUE(ShellScriptControllerLine("axis", 1, 1, 0.5, "", reason)) << reason;
    ASSERT_TRUE(ShellScriptControllerLine("button", 1, 0, 1, "", reason)) << reason; // SDL's A
    Update();
    EXPECT_TRUE(Called("QuellinStoreJoystickAxis(1, 1, 0.500015)"));
    EXPECT_TRUE(Called("QuellinStoreJoystickAxis(1, 14, 1)")); // A is button 14
    EXPECT_TRUE(Called("QuellinStoreKeyState(" + std::to_string(330 + 20 + 14) + ", true)"));
    EXPECT_TRUE(Called("QuellinStoreKeyState(344, true)")); // the generic "joystick button 14"
    EXPECT_TRUE(Called("QuellinStoreJoystickAxis(1, 2, 0)"));
    EXPECT_FALSE(ShellScriptControllerLine("axis", 2, 0, 0.5, "", reason)); // no controller 2
    EXPECT_EQ(reason, "no controller 2");
}

// The gyroscope the system information reports is an attached controller's: none without a
// controller, and none for SDL's virtual controllers, which carry no sensors (SDL 2.26).
TEST_F(SensorsTest, AGyroscopeIsReportedOnlyForAControllerThatHasOne)
{
    EXPECT_FALSE(SupportsGyroscope());
    std::string reason;
    ASSERT_TRUE(ShellScriptControllerLine("controller-add", 0, 0, 0, "extended", reason)) << reason;
    Update();
    EXPECT_FALSE(SupportsGyroscope());
    bool anyMotion = false;
    for (const auto& controller : plat::GameController::controllers())
        anyMotion = anyMotion || controller->hasMotion();
    EXPECT_EQ(SupportsGyroscope(), anyMotion);
}

TEST_F(SensorsTest, ABasicGamepadHasNoSecondStickAndNoTriggers)
{
    std::string reason;
    ASSERT_TRUE(ShellScriptControllerLine("controller-add", 0, 0, 0, "basic", reason)) << reason;
    ASSERT_TRUE(ShellScriptControllerLine("button", 1, 12, 1, "", reason)) << reason; // d-pad down
    EXPECT_FALSE(ShellScriptControllerLine("axis", 1, 2, 0.5, "", reason));           // no right stick
    Update();
    EXPECT_TRUE(Called("QuellinStoreJoystickAxis(1, 1, 1)")); // minus d-pad y: down is +1
    EXPECT_TRUE(Called("QuellinStoreJoystickAxis(1, 6, 1)"));
    for (const std::string& call : CallsOf("QuellinStoreJoystickAxis"))
        for (const char* missing : {"(1, 2,", "(1, 3,", "(1, 10,", "(1, 11,"})
            EXPECT_EQ(call.find(missing), std::string::npos) << call;
    char name[128];
    ShellGetJoystickName(0, name, sizeof(name));
    EXPECT_EQ(std::string(name), "[basic,wired] joystick 1 by Virtual pad 1");
}

TEST_F(SensorsTest, PausePressesReachTheFirstFourControllersForOneUpdate)
{
    std::string reason;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(ShellScriptControllerLine("controller-add", 0, 0, 0, "extended", reason)) << reason;
    Update(); // the paused handlers are given
    for (int controller : {1, 5})
        ASSERT_TRUE(ShellScriptControllerLine("button", controller, 6, 1, "", reason)) << reason; // menu
    Update();
    EXPECT_TRUE(Called("QuellinStoreKeyState(350, true)")); // "joystick 1 button 0"
    EXPECT_TRUE(Called("QuellinStoreKeyState(330, true)")); // "joystick button 0"
    for (const std::string& call : CallsOf("QuellinStoreKeyState"))
        EXPECT_NE(call, "QuellinStoreKeyState(" + std::to_string(330 + 20 * 5) + ", true)"); // never controller 5
    // Still held: the press lasted one update.
    Update();
    EXPECT_TRUE(Called("QuellinStoreKeyState(350, false)"));
    EXPECT_TRUE(Called("QuellinStoreKeyState(330, false)"));
}

TEST_F(SensorsTest, AddedAndRemovedControllersChangeTheNames)
{
    EXPECT_EQ(ShellGetJoystickCount(), 0);
    char name[128];
    ShellGetJoystickName(0, name, sizeof(name));
    EXPECT_EQ(std::string(name), "unknown");
    std::string reason;
    ASSERT_TRUE(ShellScriptControllerLine("controller-add", 0, 0, 0, "extended", reason));
    ASSERT_TRUE(ShellScriptControllerLine("controller-add", 0, 0, 0, "basic", reason));
    EXPECT_EQ(ShellGetJoystickCount(), 2);
    ASSERT_TRUE(ShellScriptControllerLine("controller-remove", 1, 0, 0, "", reason));
    Update();
    EXPECT_EQ(ShellGetJoystickCount(), 1);
    ShellGetJoystickName(0, name, sizeof(name));
    EXPECT_EQ(std::string(name), "[basic,wired] joystick 1 by Virtual pad 2");
}

TEST_F(SensorsTest, OutOfRangeButtonsAndJoysticksAreRefusedOnceEach)
{
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i)
    {
        ReportAggregatedJoystickButton(1, 17, true);
        ReportAggregatedJoystickButton(12, 3, true);
        ReportAggregatedJoystickButton(1, -1, true);
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 3) << errors;
    EXPECT_EQ(EngineFakeRecorder().count("QuellinStoreKeyState"), 0u);
}
} // namespace
