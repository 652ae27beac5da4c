#pragma once
// TouchControls: gestures over the engine's touches, as static events. A hidden driver object,
// made when the first handler subscribes, reads the touches once a frame.
//
//     TouchGestures::add_OnTap(scriptrt::Lambda([](Ref<Gesture> g) { Select(g->pickedObject); }));
//     TouchGestures::add_OnDrag(scriptrt::Lambda([](Ref<Gesture> g) { Orbit(g->deltaPosition); }));
//     TouchGestures::add_OnPinchOut(scriptrt::Lambda([](Ref<Gesture> g) { Zoom(g->pinchDelta); }));
//     TouchGestures::S().pickLayers = 1 << 8;         // what a tap's ray may pick
//
// One finger: a touch that ends within the tap time without leaving the tap radius is a tap
// (taps that follow one another within the tap time and radius count up in `tapCount`); one that
// leaves the radius is a drag, told every frame it moves (`deltaPosition` the frame's movement),
// and a swipe when it lifts (`deltaPosition` the whole way). Two fingers: a pinch, told every
// frame the distance between them shrinks (pinch in) or grows (pinch out) with the change in
// `pinchDelta` (pixels, never negative), and once at its end (pinch end) when a finger lifts.
// After a pinch no gesture starts until every finger is up; fingers beyond the first two are not
// read. A touch that starts over an interface element the event system handles gives no gesture
// (nor a pinch it takes part in): the interface has it. Radii are in points, turned into pixels
// through the screen's density. Main thread only.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Vector2.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/SystemDelegates.h"

namespace QuellinEngine::EventSystems
{
class InputSource;
}

namespace TouchControls
{
using scriptrt::Ref;
struct TouchRead;

// What a gesture event is told. A new record for each event.
class Gesture : public System::Object
{
    SCRIPT_CLASS(Gesture, System::Object);

public:
    QuellinEngine::Vector2 position;      // where the (first) finger is now, in pixels
    QuellinEngine::Vector2 startPosition; // where it went down
    QuellinEngine::Vector2 deltaPosition; // drag: this frame's movement; swipe: the whole way
    float pinchDelta;                     // pinch: this frame's change of the fingers' distance
    // The object hit by a ray from the main camera through the start position (on the pick
    // layers), or none.
    Ref<QuellinEngine::GameObject> pickedObject;
    int32_t touchCount; // fingers on the screen
    int32_t tapCount;   // tap: 1, 2 for a double tap, ...
    float duration;     // seconds since the finger went down
};

using GestureHandler = System::Action1<Ref<Gesture>>;

class TouchGestures : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TouchGestures, QuellinEngine::CodeBehaviour);

public:
    static constexpr float kTapRadiusPoints = 10.0f;
    static constexpr float kTapSeconds = 0.35f;
    // Pixels of a point at 1x: the density of a screen of one pixel a point.
    static constexpr float kPointDensity = 163.0f;

    // One finger's story since it went down.
    struct Finger
    {
        int32_t id;
        QuellinEngine::Vector2 start;
        QuellinEngine::Vector2 last;
        float startTime;
        bool active;
        bool overInterface;
        bool dragging;
        Ref<QuellinEngine::GameObject> picked;
    };

    struct Statics
    {
        Ref<GestureHandler> onTap, onDrag, onSwipe, onPinchIn, onPinchOut, onPinchEnd;
        Ref<QuellinEngine::GameObject> driver;
        // Touches read from here when set (tests, replays), else from the engine's input.
        Ref<QuellinEngine::EventSystems::InputSource> inputOverride;
        int32_t pickLayers = -5; // everything but the ignore-raycast layer
        float pickDistance = 1e6f;
        float pixelsPerPoint = 0.0f; // 0: from the screen's density
        Finger fingers[2];
        bool pinching;
        bool waitForRelease; // after a pinch, until every finger is up
        float pinchDistance;
        float lastTapTime = -1e9f;
        QuellinEngine::Vector2 lastTapPosition;
        int32_t lastTapCount;
        int32_t lastFrame = -1;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    static void add_OnTap(Ref<GestureHandler> handler);
    static void remove_OnTap(Ref<GestureHandler> handler);
    static void add_OnDrag(Ref<GestureHandler> handler);
    static void remove_OnDrag(Ref<GestureHandler> handler);
    static void add_OnSwipe(Ref<GestureHandler> handler);
    static void remove_OnSwipe(Ref<GestureHandler> handler);
    static void add_OnPinchIn(Ref<GestureHandler> handler);
    static void remove_OnPinchIn(Ref<GestureHandler> handler);
    static void add_OnPinchOut(Ref<GestureHandler> handler);
    static void remove_OnPinchOut(Ref<GestureHandler> handler);
    static void add_OnPinchEnd(Ref<GestureHandler> handler);
    static void remove_OnPinchEnd(Ref<GestureHandler> handler);

    // The driver, made (persistent, across scene loads) when missing.
    static Ref<TouchGestures> Ensure();
    // Forgets every finger and the last tap (the handlers stay).
    static void ResetState();
    // The tap radius in pixels on this screen.
    static float TapRadiusPixels();

    // Reads this frame's touches and tells the events; once a frame however often it is called.
    void Update();

private:
    static void Add(Ref<GestureHandler>& event, Ref<GestureHandler> handler);
    static void Remove(Ref<GestureHandler>& event, Ref<GestureHandler> handler);
    static void Tell(const Ref<GestureHandler>& event, Ref<Gesture> gesture);
    static Ref<Gesture> Record(const Finger& finger, QuellinEngine::Vector2 position, int32_t touchCount, float now);
    static bool OverInterface(QuellinEngine::Vector2 position, int32_t fingerId);
    static Ref<QuellinEngine::GameObject> Pick(QuellinEngine::Vector2 position);
    void OneFinger(Finger& finger, const TouchRead& touch, int32_t touchCount, float now);
    void TwoFingers(const TouchRead& a, const TouchRead& b, int32_t touchCount, float now);
};
} // namespace TouchControls
