#include "Classes/Sensors.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

#include "Classes/PlayerSwitches.h"
#include "Classes/QuellinAppController.h"
#include "Classes/QuellinView.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Kits/SystemShell/Seam/ShellFunctions.h"

namespace
{
constexpr double kHalfRoot2 = 0.70710677;

std::unique_ptr<plat::MotionManager> s_Motion;
bool s_GyroEnabled = true;
double s_GyroInterval = 0.1;
int32_t s_OrientationOverride = 0;
size_t s_NextReplayLine = 0;
size_t s_NextScriptLine = 0;

// Location: 0 stopped, 2 running, 3 failed.
int32_t s_LocationStatus = 0;
int32_t s_HeadingStatus = 0;

class LocationServiceDelegate : public plat::LocationManager::Delegate
{
public:
    void didUpdateLocations(plat::LocationManager&, const std::vector<plat::LocationManager::Location>& list) override
    {
        if (list.empty())
            return;
        s_LocationStatus = 2;
        const plat::LocationManager::Location& last = list.back();
        QuellinStoreLocation(last.timestamp, float(last.latitude), float(last.longitude), float(last.altitude),
                             float(last.horizontalAccuracy), float(last.verticalAccuracy));
    }
    void didUpdateHeading(plat::LocationManager&, const plat::LocationManager::Heading& heading) override
    {
        s_HeadingStatus = 2;
        const int32_t orientation = ShellSensorOrientation();
        const plat::Vector3d raw = CorrectForOrientation({heading.x, heading.y, heading.z}, orientation);
        QuellinStoreHeading(float(CorrectHeadingForOrientation(heading.magneticHeading, orientation)),
                            float(CorrectHeadingForOrientation(heading.trueHeading, orientation)), float(raw.x),
                            float(raw.y), float(raw.z), heading.timestamp);
    }
    bool shouldDisplayHeadingCalibration(plat::LocationManager&) override { return false; }
    void didFailWithError(plat::LocationManager&, int32_t) override
    {
        s_LocationStatus = 3;
        s_HeadingStatus = 3;
    }
};

LocationServiceDelegate s_LocationDelegate;

plat::LocationManager& Location()
{
    static plat::LocationManager s_Location;
    return s_Location;
}

// ---- Controllers ----
constexpr int32_t kGenericButtonCount = 17;
constexpr int32_t kMaxJoystick = 11;
bool s_JoysticksReady = false;
int32_t s_GenericKey[kGenericButtonCount] = {};
bool s_Aggregated[kGenericButtonCount] = {};
bool s_PausePressed[4] = {};
std::set<std::string> s_Reported; // bad input already reported once

void ReportOnce(const std::string& text)
{
    if (s_Reported.insert(text).second)
        std::fprintf(stderr, "%s\n", text.c_str());
}

void Axis(int32_t joystick, int32_t axis, double value)
{
    QuellinStoreJoystickAxis(joystick, axis, float(value));
}

void Button(int32_t joystick, int32_t button, float value)
{
    ReportAggregatedJoystickButton(joystick, button, value != 0.0f);
    Axis(joystick, button, value != 0.0f ? 1.0 : 0.0);
}

void ApplyLine(const std::string& kind, double a, double b, double c, double now)
{
    if (kind == "accel")
    {
        if (s_Motion)
            s_Motion->setAcceleration({a, b, c});
    }
    else if (kind == "gyro")
    {
        if (s_Motion)
            s_Motion->setRotationRate({a, b, c});
    }
    else if (kind == "heading")
    {
        plat::LocationManager::Heading heading;
        heading.magneticHeading = heading.trueHeading = a;
        heading.timestamp = now;
        Location().updateHeading(heading);
    }
    else if (kind == "location")
    {
        plat::LocationManager::Location fix;
        fix.latitude = a;
        fix.longitude = b;
        fix.horizontalAccuracy = fix.verticalAccuracy = 10;
        fix.timestamp = now;
        Location().updateLocation(fix);
    }
}
} // namespace

// ---- Orientation -------------------------------------------------------------------------------------------

plat::Vector3d CorrectForOrientation(const plat::Vector3d& v, int32_t orientation)
{
    switch (orientation)
    {
        case 2: return {-v.x, -v.y, v.z};
        case 3: return {-v.y, v.x, v.z};
        case 4: return {v.y, -v.x, v.z};
        default: return v;
    }
}

double CorrectHeadingForOrientation(double degrees, int32_t orientation)
{
    double offset = 0;
    if (orientation == 2)
        offset = -180;
    else if (orientation == 3)
        offset = -270;
    else if (orientation == 4)
        offset = -90;
    return std::fmod(degrees + offset + 360.0, 360.0);
}

plat::Quaterniond CorrectAttitudeForOrientation(const plat::Quaterniond& q, int32_t orientation)
{
    plat::Quaterniond c;
    if (orientation == 3)
        c = {0, 0, kHalfRoot2, -kHalfRoot2};
    else if (orientation == 2)
        c = {0, 0, 1, 0};
    else if (orientation == 4)
        c = {0, 0, -kHalfRoot2, -kHalfRoot2};
    else
        return q;
    // Hamilton product q x c.
    return {q.w * c.x + q.x * c.w + q.y * c.z - q.z * c.y, q.w * c.y - q.x * c.z + q.y * c.w + q.z * c.x,
            q.w * c.z + q.x * c.y - q.y * c.x + q.z * c.w, q.w * c.w - q.x * c.x - q.y * c.y - q.z * c.z};
}

// ---- Sensors -----------------------------------------------------------------------------------------------

void ShellSetSensorOrientation(int32_t orientation)
{
    s_OrientationOverride = orientation;
}

int32_t ShellSensorOrientation()
{
    if (s_OrientationOverride != 0)
        return s_OrientationOverride;
    if (QuellinAppController* controller = QuellinAppController::current())
    {
        if (controller->quellinView())
            return controller->quellinView()->contentOrientation();
        return controller->interfaceOrientation();
    }
    return 0;
}

plat::MotionManager* ShellMotionManager()
{
    return s_Motion.get();
}

plat::LocationManager& ShellLocationManager()
{
    return Location();
}

void ShellSetGyroUpdates(bool enabled, double intervalSeconds)
{
    s_GyroEnabled = enabled;
    s_GyroInterval = intervalSeconds;
}

void ShellStartSensors()
{
    const bool created = !s_Motion;
    if (!s_Motion)
        s_Motion = std::make_unique<plat::MotionManager>();
    if (s_GyroEnabled)
    {
        s_Motion->setGyroUpdateInterval(s_GyroInterval);
        if (s_Motion->isGyroAvailable())
            s_Motion->startGyroUpdates();
        if (s_Motion->isDeviceMotionAvailable())
            s_Motion->startDeviceMotionUpdates();
    }
    if (created && s_Motion->isAccelerometerAvailable())
    {
        const int32_t frequency = ShellAccelerometerFrequency();
        if (frequency > 0)
        {
            s_Motion->setAccelerometerUpdateInterval(1.0 / frequency);
            // The sample is taken by the frame's sensor feed, before the frame's input and its
            // scripts: handed over there and then, it reaches the engine exactly when a queue of
            // its own would have, without a thread woken for every sample.
            s_Motion->startAccelerometerUpdates(nullptr, [](plat::Vector3d a, double timestamp) {
                const plat::Vector3d v = CorrectForOrientation(a, ShellSensorOrientation());
                QuellinAccelerationSample(float(v.x), float(v.y), float(v.z), timestamp);
            });
        }
    }
    // The location and the compass report whatever their sources give.
    plat::LocationManager& location = Location();
    location.setDelegate(&s_LocationDelegate);
    location.startUpdatingLocation();
    location.startUpdatingHeading();
    const PlayerSwitches& switches = GetPlayerSwitches();
    if (switches.hasLocation)
        ApplyLine("location", switches.latitude, switches.longitude, 0, plat::RunLoop::main().clock().now());
}

void ShellStopSensors()
{
    if (s_Motion)
    {
        s_Motion->stopGyroUpdates();
        s_Motion->stopDeviceMotionUpdates();
        s_Motion->stopAccelerometerUpdates();
    }
    s_Motion.reset();
    Location().stopUpdatingLocation();
    Location().stopUpdatingHeading();
    s_LocationStatus = 0;
    s_HeadingStatus = 0;
    s_NextReplayLine = 0;
    s_NextScriptLine = 0;
}

bool ShellIsGyroAvailable()
{
    return s_Motion && s_Motion->isGyroAvailable();
}

bool ShellControllerGyroscopeAttached()
{
    for (const std::shared_ptr<plat::GameController>& controller : plat::GameController::controllers())
        if (controller && controller->hasMotion())
            return true;
    return false;
}

bool ShellHeadingAvailable()
{
    return plat::LocationManager::headingAvailable();
}

void ShellUpdateGyroData()
{
    plat::Vector3d rate, deviceRate, user, gravity;
    plat::Quaterniond attitude;
    if (s_Motion)
    {
        s_Motion->gyroRotationRate(rate);
        if (!s_Motion->deviceMotion(attitude, deviceRate, user, gravity))
            attitude = plat::Quaterniond{};
    }
    const int32_t o = ShellSensorOrientation();
    rate = CorrectForOrientation(rate, o);
    deviceRate = CorrectForOrientation(deviceRate, o);
    user = CorrectForOrientation(user, o);
    gravity = CorrectForOrientation(gravity, o);
    attitude = CorrectAttitudeForOrientation(attitude, o);
    QuellinSetGyroRotationRate(float(rate.x), float(rate.y), float(rate.z));
    QuellinSetGyroRotationRateUnbiased(float(deviceRate.x), float(deviceRate.y), float(deviceRate.z));
    QuellinSetUserAcceleration(float(user.x), float(user.y), float(user.z));
    QuellinSetGravity(float(gravity.x), float(gravity.y), float(gravity.z));
    QuellinSetAttitude(float(attitude.x), float(attitude.y), float(attitude.z), float(attitude.w));
}

void ShellFeedSensors(int64_t frame, int64_t scriptFrame)
{
    const PlayerSwitches& switches = GetPlayerSwitches();
    const double now = plat::RunLoop::main().clock().now();
    while (s_NextReplayLine < switches.sensorReplay.size() && switches.sensorReplay[s_NextReplayLine].frame <= frame)
    {
        const plat::SensorReplayLine& line = switches.sensorReplay[s_NextReplayLine++];
        ApplyLine(line.kind, line.a, line.b, line.c, now);
    }
    while (s_NextScriptLine < switches.inputEvents.size() &&
           switches.inputEvents[s_NextScriptLine].frame <= scriptFrame)
    {
        const PlayerSwitches::InputEvent& event = switches.inputEvents[s_NextScriptLine++];
        if (event.command == "accel" || event.command == "heading" || event.command == "location")
            ApplyLine(event.command, event.x, event.y, event.z, now);
    }
    if (s_Motion)
    {
        // A controller with sensors stands in for the device's own.
        for (const std::shared_ptr<plat::GameController>& controller : plat::GameController::controllers())
        {
            plat::Vector3d gravity, rotation;
            if (controller->motion(gravity, rotation))
            {
                s_Motion->setAcceleration(gravity);
                s_Motion->setRotationRate(rotation);
                break;
            }
        }
        s_Motion->tick(now);
    }
    ShellUpdateGyroData();
}

// ---- Controllers -------------------------------------------------------------------------------------------

void ShellInitJoysticks()
{
    if (s_JoysticksReady)
        return;
    s_JoysticksReady = true;
    std::string error;
    if (!plat::GameController::initialize(&error))
        std::fprintf(stderr, "game controllers are not available: %s\n", error.c_str());
    for (int32_t b = 0; b < kGenericButtonCount; ++b)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "joystick button %d", b);
        s_GenericKey[b] = QuellinKeyCodeForName(name);
        s_Aggregated[b] = false;
    }
}

void ReportAggregatedJoystickButton(int32_t joystick, int32_t button, bool pressed)
{
    if (button < 0 || button >= kGenericButtonCount)
    {
        ReportOnce("joystick button " + std::to_string(button) + " is out of range (0-16): ignored");
        return;
    }
    if (joystick < 1 || joystick > kMaxJoystick)
    {
        ReportOnce("joystick " + std::to_string(joystick) + " is out of range (1-11): ignored");
        return;
    }
    char name[48];
    std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    const int32_t code = QuellinKeyCodeForName(name);
    if (code != 0)
        QuellinStoreKeyState(code, pressed);
    if (pressed)
        s_Aggregated[button] = true;
}

void ShellUpdateJoysticks()
{
    ShellInitJoysticks();
    for (bool& flag : s_Aggregated)
        flag = false;
    plat::GameController::pump();
    const std::vector<std::shared_ptr<plat::GameController>>& controllers = plat::GameController::controllers();
    for (size_t i = 0; i < controllers.size(); ++i)
    {
        plat::GameController& controller = *controllers[i];
        const int32_t n = static_cast<int32_t>(i) + 1;
        if (n > kMaxJoystick)
        {
            ReportOnce("game controller " + std::to_string(n) + " is beyond the 11 joysticks: ignored");
            continue;
        }
        if (!controller.pausedHandler)
            controller.pausedHandler = [i] {
                if (i < 4)
                    s_PausePressed[i] = !s_PausePressed[i];
            };
        const plat::GameController::State s = controller.state();
        if (controller.profile() == plat::GameController::kExtended)
        {
            Axis(n, 0, s.leftX);
            Axis(n, 1, -s.leftY);
            Axis(n, 2, s.rightX);
            Axis(n, 3, -s.rightY);
            Button(n, 10, s.leftTrigger);
            Button(n, 11, s.rightTrigger);
        }
        else
        {
            Axis(n, 0, s.dpadX);
            Axis(n, 1, -s.dpadY);
        }
        Button(n, 4, s.up ? 1.0f : 0.0f);
        Button(n, 5, s.right ? 1.0f : 0.0f);
        Button(n, 6, s.down ? 1.0f : 0.0f);
        Button(n, 7, s.left ? 1.0f : 0.0f);
        Button(n, 8, s.leftShoulder);
        Button(n, 9, s.rightShoulder);
        Button(n, 12, s.y);
        Button(n, 13, s.b);
        Button(n, 14, s.a);
        Button(n, 15, s.x);
        plat::Vector3d gravity, rotation;
        if (controller.motion(gravity, rotation))
        {
            const double values[] = {gravity.x,  gravity.y,  gravity.z, 0, 0, 0, rotation.x,
                                     rotation.y, rotation.z, 0,         0, 0, 1};
            for (int32_t k = 0; k < 13; ++k)
                Axis(n, 15 + k, values[k]);
        }
        if (i < 4)
        {
            ReportAggregatedJoystickButton(n, 0, s_PausePressed[i]);
            s_PausePressed[i] = false;
        }
    }
    for (int32_t b = 0; b < kGenericButtonCount; ++b)
        if (s_GenericKey[b] != 0)
            QuellinStoreKeyState(s_GenericKey[b], s_Aggregated[b]);
}

int32_t ShellGetJoystickCount()
{
    return static_cast<int32_t>(plat::GameController::controllers().size());
}

void ShellGetJoystickName(int32_t index, char* buffer, int32_t bufferSize)
{
    if (buffer == nullptr || bufferSize <= 0)
        return;
    const auto& controllers = plat::GameController::controllers();
    if (index < 0 || static_cast<size_t>(index) >= controllers.size())
    {
        std::snprintf(buffer, static_cast<size_t>(bufferSize), "%s", "unknown");
        return;
    }
    const plat::GameController& controller = *controllers[static_cast<size_t>(index)];
    const std::string& vendor = controller.vendorName();
    const char* connection = vendor.find("Forwarded") != std::string::npos ? "unknown"
                             : controller.isAttachedToDevice()             ? "wired"
                                                                           : "wireless";
    std::snprintf(buffer, static_cast<size_t>(bufferSize), "[%s,%s] joystick %d by %s",
                  controller.profile() == plat::GameController::kExtended ? "extended" : "basic", connection, index + 1,
                  vendor.c_str());
}

bool ShellScriptControllerLine(const std::string& command, int64_t controller, int64_t index, double value,
                               const std::string& profile, std::string& reason)
{
    if (command == "controller-add")
    {
        const size_t number = plat::GameController::controllers().size() + 1;
        const auto kind = profile == "basic" ? plat::GameController::kBasic : plat::GameController::kExtended;
        if (!plat::GameController::attachVirtual(kind, "Virtual pad " + std::to_string(number), &reason))
            return false;
        return true;
    }
    const auto& controllers = plat::GameController::controllers();
    if (controller < 1 || static_cast<size_t>(controller) > controllers.size())
    {
        reason = "no controller " + std::to_string(controller);
        return false;
    }
    const size_t at = static_cast<size_t>(controller - 1);
    if (command == "controller-remove")
    {
        if (!plat::GameController::detachVirtual(at))
        {
            reason = "controller " + std::to_string(controller) + " is not a virtual one";
            return false;
        }
        return true;
    }
    plat::GameController& target = *controllers[at];
    const bool ok = command == "axis" ? target.setVirtualAxis(static_cast<int32_t>(index), float(value))
                                      : target.setVirtualButton(static_cast<int32_t>(index), value != 0.0);
    if (!ok)
        reason = "controller " + std::to_string(controller) + " has no " + command + " " + std::to_string(index);
    return ok;
}

void ShellResetJoysticks()
{
    while (!plat::GameController::controllers().empty() && plat::GameController::detachVirtual(0))
    {
    }
    for (bool& flag : s_PausePressed)
        flag = false;
    s_Reported.clear();
}
