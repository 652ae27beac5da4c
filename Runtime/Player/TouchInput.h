#pragma once
// Touch input: the views' touch events turned into the engine's touch list, one record per
// finger under a stable finger id (its slot, 0-127), with a phase that changes at most once per
// frame. Events arrive as they happen (ProcessTouchEvents); once per frame UpdateTouchFrame
// freezes the snapshot that scripts read, emulates the mouse from it and queues the matching GUI
// events. It also keeps the latest motion-sensor values the shell pushes in.
//
//     ProcessTouchEvents(kTouchBegan, &touch, 1, &touch, 1);   // a view's touchesBegan
//     UpdateTouchFrame();                                      // before the frame's player loop
//     TouchRecord first;
//     if (GetInputManager()->GetTouch(0, first)) ...           // fingerId 0, phase Began
//
// Main thread only, except the acceleration store (its own lock).

#include <cstdint>
#include <vector>

#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

enum TouchPhase : int32_t
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};

enum TouchType : int32_t
{
    kTouchDirect = 0,
    kTouchIndirect = 1,
    kTouchStylus = 2,
};

// What scripts receive, copied whole into QuellinEngine.Touch (same order and widths).
struct TouchRecord
{
    int32_t fingerId;
    Vector2f position;      // screen pixels, origin bottom left
    Vector2f rawPosition;   // the view's coordinates, origin top left
    Vector2f deltaPosition; // screen pixels, summed over the frame's events
    float deltaTime;        // seconds, summed over the frame's events
    int32_t tapCount;
    int32_t phase;
    int32_t type;
    float pressure;
    float maximumPossiblePressure;
    float radius;
    float radiusVariance;
    float altitudeAngle;
    float azimuthAngle;
};
static_assert(sizeof(TouchRecord) == 68, "the script's Touch layout");

constexpr int32_t kMaxTouchCount = 128;

// The touches of one forwarder call: `phase` is the changed touches' phase; `all` is every touch
// of the event (a tracked touch missing from it is stale).
void ProcessTouchEvents(int32_t phase, const QuellinTouchRecord* changed, int32_t changedCount,
                        const QuellinTouchRecord* all, int32_t allCount);
// Mode 0: the view's touches are ignored; 1: measured in the main view (the shell gives their
// locations in the main view's coordinates); any other value: measured in the view itself.
void SetViewTouchProcessing(const void* view, int32_t mode);
// The main view and its bounds (the units of the records' locations).
void SetMainTouchView(const void* view, float width, float height);

// Input frame counter 1, every slot free, no acceleration events.
void ResetTouchInput();
void ClearTouchSlots();
// The per-frame update: deferred ends, stationary touches, the snapshot, freed slots, then the
// mouse emulation for display 0 and the game-controller poll.
void UpdateTouchFrame();
// Every slot and acceleration event released; the view sets emptied.
void ShutdownTouchInput();

// The device-capability report's touch answers, each asked of the shell once: whether the main
// view takes several touches at once, and whether touches report pressure (never here).
bool GetPlatformFeatureValue();
// Where the first answer comes from (the shell's main view; null: several touches).
void SetMultipleTouchQuery(bool (*query)());
bool GetPlatformOnceValue();

// The snapshot's size and entries.
uint32_t GetTouchCount();
const TouchRecord* GetTouchFrame();
// Snapshot entries neither finished nor indirect.
uint32_t GetActiveTouchCount();
uint32_t GetTouchInputFrame();

// The poll the update ends with (the shell's game controllers); null: none.
typedef void GameControllerPollFunction();
void SetGameControllerPoll(GameControllerPollFunction* poll);

// ---- Motion sensors ---------------------------------------------------------------------------------
struct AccelerationEvent
{
    Vector3f acceleration;
    float deltaTime;
};
constexpr int32_t kMaxAccelerationEvents = 120;
// One accelerometer sample (any thread): the list restarts in a new input frame; at most 120 kept.
void AddAccelerationEvent(const Vector3f& acceleration, double timestamp);
void ClearAccelerationEvents();
Vector3f GetAcceleration();
std::vector<AccelerationEvent> GetAccelerationEvents();

struct MotionState
{
    Vector3f rotationRate{0.0f, 0.0f, 0.0f};
    Vector3f rotationRateUnbiased{0.0f, 0.0f, 0.0f};
    Vector3f gravity{0.0f, 0.0f, 0.0f};
    Vector3f userAcceleration{0.0f, 0.0f, 0.0f};
    float attitude[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
void SetGyroRotationRate(const Vector3f& value);
void SetGyroRotationRateUnbiased(const Vector3f& value);
void SetGravity(const Vector3f& value);
void SetUserAcceleration(const Vector3f& value);
void SetAttitude(float x, float y, float z, float w);
const MotionState& GetMotionState();

// ---- Location and compass ---------------------------------------------------------------------------
struct LocationState
{
    bool valid = false;
    double timestamp = 0; // seconds since 1970
    float latitude = 0, longitude = 0, altitude = 0;
    float horizontalAccuracy = 0, verticalAccuracy = 0;
};
struct HeadingState
{
    bool valid = false;
    float magneticHeading = 0, trueHeading = 0; // degrees
    Vector3f raw{0.0f, 0.0f, 0.0f};
    double timestamp = 0;
};
void StoreLocation(const LocationState& location);
const LocationState& GetLocation();
void StoreHeading(const HeadingState& heading);
const HeadingState& GetHeading();
