#pragma once
// TurretSalvoRoutine: what a turret runs as a coroutine once its salvo has landed. It waits one
// second, takes the longer pause (3 s more) when the manager's `cameraDelayPending` was set
// (clearing it), and hands the turn on by sending the end-of-shot message ("OnWeaponDone") to
// the manager's active unit.
//
//     turret->StartCoroutine(turret->AfterSalvo());
//
// With a view that moves the camera (IBattleView::MoveCameraAfterSalvo) the message goes once
// the view reports the camera there; without one, after the pause. The message never depends
// on a view: a view that has not reported `kReportTimeout` seconds after the pause is passed
// over with a warning. Scaled time; main thread only.
#include <cstdint>

#include "ScriptAPI/GameObject.h"
#include "scriptrt/Coroutine.h"

namespace Game
{
using scriptrt::Ref;

class TurretSalvoRoutine : public System::Object, public System::Collections::IEnumerator
{
    SCRIPT_CLASS(TurretSalvoRoutine, System::Object);

public:
    static constexpr float kFirstWait = 1.0f;      // seconds before anything else
    static constexpr float kLongerDelay = 3.0f;    // seconds more after a unit was destroyed
    static constexpr float kReportTimeout = 10.0f; // seconds a camera view may take beyond the pause

    float delay;

    void ctor() {}

    bool MoveNext() override;
    Ref<System::Object> get_Current() override { return current; }
    void Reset() override;
    // The camera view's report that the camera has arrived.
    void OnCameraArrived() { cameraArrived = true; }

private:
    void SendEndOfShot();

    int32_t state;
    Ref<System::Object> current;
    Ref<QuellinEngine::GameObject> receiver; // the active unit when the camera set off
    bool cameraArrived;
    float waitEnd; // scaled time after which a silent camera view is passed over
};
} // namespace Game
