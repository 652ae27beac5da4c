#pragma once
// The device's motion sensors, its location and compass, and game controllers.
//
//     plat::MotionManager motion;                          // gravity (0, 0, -1) until told otherwise
//     motion.setAccelerometerUpdateInterval(1.0 / 60);
//     motion.startAccelerometerUpdates(&queue, [](plat::Vector3d a, double t) { ... });   // on the queue
//     motion.tick(now);                                    // each frame: a sample when one is due
//
//     plat::LocationManager location;                      // -location, the replay or the input script
//     location.setDelegate(&delegate);
//     location.startUpdatingLocation();
//
//     plat::GameController::initialize();                  // SDL's controller and sensor subsystems
//     auto pad = plat::GameController::attachVirtual(plat::GameController::kExtended, "Test pad");
//     pad->setVirtualAxis(1, 0.5f);                         // SDL's left stick y, down positive
//     plat::GameController::pump();
//     plat::GameController::State s = pad->state();        // leftY == -0.5 (up positive)
//
// Sensor values are in the device's portrait axes; the shell turns them to the interface's
// orientation. Controllers are SDL game controllers in attach order; a controller whose profile is
// basic has a d-pad, four face buttons, two shoulders and a menu button only. Main thread only,
// except the accelerometer handler (on its queue).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat
{
class OperationQueue;

struct Vector3d
{
    double x = 0, y = 0, z = 0;
};

struct Quaterniond
{
    double x = 0, y = 0, z = 0, w = 1;
};

class MotionManager
{
public:
    using AccelerometerHandler = std::function<void(Vector3d acceleration, double timestamp)>;

    bool isAccelerometerAvailable() const { return true; }
    // A gyroscope and device motion exist when a source gives rotation (a controller's sensors).
    bool isGyroAvailable() const { return m_HasRotation; }
    bool isDeviceMotionAvailable() const { return m_HasRotation; }

    void setAccelerometerUpdateInterval(double seconds) { m_AccelerometerInterval = seconds; }
    double accelerometerUpdateInterval() const { return m_AccelerometerInterval; }
    void startAccelerometerUpdates(OperationQueue* queue, AccelerometerHandler handler);
    void stopAccelerometerUpdates();
    bool isAccelerometerActive() const { return m_Handler != nullptr; }
    void setGyroUpdateInterval(double seconds) { m_GyroInterval = seconds; }
    double gyroUpdateInterval() const { return m_GyroInterval; }
    void startGyroUpdates() { m_GyroActive = true; }
    void stopGyroUpdates() { m_GyroActive = false; }
    bool isGyroActive() const { return m_GyroActive; }
    void startDeviceMotionUpdates() { m_DeviceMotionActive = true; }
    void stopDeviceMotionUpdates() { m_DeviceMotionActive = false; }
    bool isDeviceMotionActive() const { return m_DeviceMotionActive; }

    // The sources: the acceleration the accelerometer measures (g), and rotation (radians per second).
    void setAcceleration(const Vector3d& acceleration) { m_Acceleration = acceleration; }
    const Vector3d& acceleration() const { return m_Acceleration; }
    void setRotationRate(const Vector3d& rate);

    // The latest readings; false (and nothing written) while updates are off or absent.
    bool gyroRotationRate(Vector3d& rate) const;
    bool deviceMotion(Quaterniond& attitude, Vector3d& rotationRate, Vector3d& userAcceleration,
                      Vector3d& gravity) const;

    // One frame at clock time `now` (seconds): an accelerometer sample to the handler's queue
    // when one is due (at most one per tick).
    void tick(double now);

private:
    Vector3d m_Acceleration{0, 0, -1};
    Vector3d m_RotationRate;
    bool m_HasRotation = false;
    double m_AccelerometerInterval = 0.1;
    double m_GyroInterval = 0.1;
    double m_NextSample = -1.0;
    OperationQueue* m_Queue = nullptr;
    AccelerometerHandler m_Handler;
    bool m_GyroActive = false;
    bool m_DeviceMotionActive = false;
};

class LocationManager
{
public:
    struct Location
    {
        double timestamp = 0; // seconds since 1970
        double latitude = 0, longitude = 0, altitude = 0;
        double horizontalAccuracy = 0, verticalAccuracy = 0;
    };
    struct Heading
    {
        double magneticHeading = 0, trueHeading = 0; // degrees
        double x = 0, y = 0, z = 0;                  // raw field, microtesla
        double timestamp = 0;
    };
    class Delegate
    {
    public:
        virtual ~Delegate() = default;
        virtual void didUpdateLocations(LocationManager&, const std::vector<Location>&) {}
        virtual void didUpdateHeading(LocationManager&, const Heading&) {}
        virtual bool shouldDisplayHeadingCalibration(LocationManager&) { return false; }
        virtual void didFailWithError(LocationManager&, int32_t) {}
    };

    static bool headingAvailable() { return true; }
    void setDelegate(Delegate* delegate) { m_Delegate = delegate; }
    void setDesiredAccuracy(double metres) { m_DesiredAccuracy = metres; }
    double desiredAccuracy() const { return m_DesiredAccuracy; }
    void setDistanceFilter(double metres) { m_DistanceFilter = metres; }
    double distanceFilter() const { return m_DistanceFilter; }

    // Starting delivers the last known fix (or heading) at once when there is one.
    void startUpdatingLocation();
    void stopUpdatingLocation() { m_UpdatingLocation = false; }
    bool isUpdatingLocation() const { return m_UpdatingLocation; }
    void startUpdatingHeading();
    void stopUpdatingHeading() { m_UpdatingHeading = false; }
    bool isUpdatingHeading() const { return m_UpdatingHeading; }

    // The sources: a new fix or heading, delivered while updating.
    void updateLocation(const Location& location);
    void updateHeading(const Heading& heading);
    // A source that cannot give a fix: the delegate's failure.
    void fail(int32_t code);

private:
    Delegate* m_Delegate = nullptr;
    double m_DesiredAccuracy = 1000;
    double m_DistanceFilter = 500;
    bool m_UpdatingLocation = false;
    bool m_UpdatingHeading = false;
    bool m_HasLocation = false;
    bool m_HasHeading = false;
    Location m_Location;
    Heading m_Heading;
};

class GameController
{
public:
    enum Profile
    {
        kExtended,
        kBasic,
    };
    // In the game-controller framework's terms: sticks and d-pad -1..1 with y up, pressed values 0..1.
    struct State
    {
        float leftX = 0, leftY = 0, rightX = 0, rightY = 0;
        float dpadX = 0, dpadY = 0;
        bool up = false, down = false, left = false, right = false;
        float a = 0, b = 0, x = 0, y = 0;
        float leftShoulder = 0, rightShoulder = 0, leftTrigger = 0, rightTrigger = 0;
    };

    // SDL's game-controller and sensor subsystems (no video); false with SDL's reason.
    static bool initialize(std::string* error = nullptr);
    static void shutdown();
    // The controllers in attach order, as of the last pump.
    static const std::vector<std::shared_ptr<GameController>>& controllers();
    // Reads SDL's controllers: new ones join the end of the list, gone ones leave it; a menu button
    // press calls the controller's paused handler.
    static void pump();
    // A virtual controller (SDL's virtual joystick with a controller mapping); null with SDL's reason.
    static std::shared_ptr<GameController> attachVirtual(Profile profile, const std::string& name,
                                                         std::string* error = nullptr);
    // Detaches the virtual controller at that list position; false when there is none.
    static bool detachVirtual(size_t index);

    ~GameController();
    Profile profile() const { return m_Profile; }
    const std::string& vendorName() const { return m_Name; }
    bool isAttachedToDevice() const { return m_Attached; }
    State state() const;
    // Motion of a controller with sensors: gravity (g), rotation rate (radians per second).
    bool hasMotion() const;
    bool motion(Vector3d& gravity, Vector3d& rotationRate) const;

    // SDL's axis (0 left x ... 5 right trigger, -1..1, y down) and button numbers (0 A ... 14 d-pad
    // right); false for a number the controller lacks or a controller that is not virtual.
    bool setVirtualAxis(int32_t axis, float value);
    bool setVirtualButton(int32_t button, bool pressed);

    std::function<void()> pausedHandler;

private:
    GameController() = default;
    void* m_Controller = nullptr; // SDL_GameController
    int32_t m_InstanceId = -1;
    int32_t m_VirtualIndex = -1; // SDL's device index of a virtual joystick, else -1
    Profile m_Profile = kExtended;
    std::string m_Name;
    bool m_Attached = false;
    bool m_MenuWasDown = false;
};

// A sensor replay file: "FRAME accel X Y Z", "FRAME gyro X Y Z", "FRAME heading DEGREES",
// "FRAME location LAT LON", '#' comments. Malformed lines are reported with their number and
// skipped; false only when the file cannot be read.
struct SensorReplayLine
{
    int64_t frame;
    std::string kind;
    double a = 0, b = 0, c = 0;
};
bool ReadSensorReplay(const std::string& path, std::vector<SensorReplayLine>& lines, std::string& error,
                      std::vector<std::string>* problems = nullptr);
} // namespace plat
