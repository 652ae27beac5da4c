#pragma once
// MapTouchInput: the campaign map's touch. It turns the touch-gesture package's events into the
// map's actions: a tap on a territory selects it or makes it the target (MainSceneController::
// SelectUnit), a drag or a swipe pans the camera, a pinch zooms it. Taps and drags act only on a
// human's turn on this device (MainSceneController::IsCurrentPlayerHuman); pinches always zoom.
// While the map is busy (the turn changes over, the campaign is over, the fleet view is open and
// its builder has the touches) every gesture is ignored.
//
// It is what takes the map's taps: a territory's pointer click (the event system's view of the
// same tap) acts only where no map touch input is enabled, as under a headset's gaze.
//
//     MapTouchInput (on any object of the campaign scene, beside a TouchGestures driver)
//     MapTouchInput::EnableControls();   // the command panel's button on again
//
// 3 s after it starts (the map's opening flight) it switches the controls on.
#include <cstdint>

#include "Game/BattleFlow/Campaign/CampaignMapController.h"
#include "Kits/Packages/TouchControls/TouchGestures.h"
#include "ScriptAPI/CodeBehaviour.h"

namespace Game
{
using scriptrt::Ref;

class MapTouchInput : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MapTouchInput, QuellinEngine::CodeBehaviour);

public:
    using Gesture = TouchControls::Gesture;
    static constexpr int32_t kIdle = 3;
    static constexpr int32_t kPinching = 5;
    static constexpr float kControlsDelay = 3.0f;

    struct Statics
    {
        Ref<MapTouchInput> Instance;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    int32_t gestureState;
    bool fleetViewOpen;

    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnDestroy();

    static void EnableControls();
    // Run kControlsDelay seconds after Start.
    void EnableControlsAfterOpening();
    // Every gesture is ignored: no map, its turn changing over, or the campaign over.
    static bool InputBlocked();
    // An enabled map touch input is in the scene: the taps are its own.
    static bool TakesTaps();
    void OnFleetViewChanged(bool open);

    void OnTap(Ref<Gesture> gesture);
    void OnDrag(Ref<Gesture> gesture);
    void OnSwipe(Ref<Gesture> gesture);
    void OnPinchIn(Ref<Gesture> gesture);
    void OnPinchOut(Ref<Gesture> gesture);
    void OnPinchEnd(Ref<Gesture> gesture);
    // A gesture the map does not use.
    void OnIgnoredGesture(Ref<Gesture> gesture) {}

private:
    bool Busy();
    void Pan(Ref<Gesture> gesture);
    void ZoomBy(float amount);
    Ref<TouchControls::GestureHandler> tap, drag, swipe, pinchIn, pinchOut, pinchEnd;
    Ref<FleetViewChangedHandler> fleetView;
};
} // namespace Game
