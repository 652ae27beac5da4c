// The battle camera. Sections: [Start-up] [Events] [Input] [Placing the rig] [Flights] [Modes]
// [Frames] [Views].
#include "Game/Cameras/CameraController.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/Cameras/FogOfWar/FogOfWar.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Toolkit/HashTween.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/iOS/Device.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
using scriptrt::Box;
using System::String;
using Table = System::Collections::Hashtable;

namespace
{
constexpr int32_t kEaseCamera = 2;
constexpr int32_t kEaseRoot = 8;
constexpr float kRigSeconds = 0.5f;
constexpr float kToggleSeconds = 0.3f;
constexpr float kFocusDistance = -400.0f;
constexpr float kFollowDistance = -240.0f;
constexpr float kUnitSideDistance = -200.0f;
constexpr int32_t kFastDeviceGeneration = 12;
constexpr int32_t kSceneModeBattleScene = 4;
// Euler angles read back from the rotation carry float noise: 35 may come back as 35.00002.
constexpr float kPitchTolerance = 1e-3f;

// Room for the entries of a root flight (place, rate or duration, curve, onstep, onstephost,
// onend, onendhost) and for those the launch adds, so the table is never rebuilt: the flight's
// table becomes the tween's own.
constexpr int32_t kFlightEntries = 7;

Ref<Table> FlightTable()
{
    return Table::New(kFlightEntries + HashTween::kLaunchEntries);
}

Ref<System::Object> Curve(int32_t curve)
{
    return Box(HashTween::CurveKind(curve));
}

Ref<String> NotifyZoomName()
{
    return "NotifyZoom"_s;
}
Ref<String> ClampRootName()
{
    return "ClampRoot"_s;
}

float PitchOf(Vector3 localEuler)
{
    float x = std::fmod(localEuler.x, 360.0f);
    return x < 0 ? x + 360.0f : x;
}
} // namespace

Ref<String> CameraController::PivotName()
{
    return "Pivot"_s;
}
Ref<String> CameraController::CameraName()
{
    return "Camera"_s;
}

// ---- [Start-up] ----

void CameraController::ctor()
{
    farZoomZ = -3000.0f;
    nearZoomZ = -250.0f;
    inputEnabled = true;
    allowedInput = 3;
    lookSmoothTime = 0.01f;
    zoomReference = -500.0f;
    midZoomZ = -1000.0f;
    panSpeed = 100.0f;
    zoomSpeed = 100.0f;
}

void CameraController::Awake()
{
    InitRig();
    InitSpeeds();
    // "BattleImageEffects" at 0 (given for one run as `-BattleImageEffects 0`, for measuring what
    // the image effects cost a frame): the camera's fog pass and highlight stay off and nothing
    // turns the fog pass back on; the battle is the same.
    if (cameraTransform != nullptr &&
        String::Equals(QuellinEngine::PlayerPrefs::GetString("BattleImageEffects"_s, ""_s), "0"_s))
    {
        for (Ref<String> name : {"FogOfWarImageEffect"_s, "HighlightCameraEffect"_s})
            if (auto behaviour = scriptrt::As<QuellinEngine::Behaviour>(cameraTransform->GetComponent(name)))
                behaviour->set_enabled(false);
        cameraEffect = nullptr;
    }
    // One of the battle's views, so the manager's camera steps and the units' area queries reach it.
    if (Ref<BattleManager> manager = BattleManager::Existing())
        manager->AddView(Ref<IBattleView>(this));
}

void CameraController::OnDestroy()
{
    if (Ref<BattleManager> manager = BattleManager::Existing())
        manager->RemoveView(Ref<IBattleView>(this));
}

void CameraController::InitRig()
{
    if (rigRoot != nullptr)
    {
        pivotTransform = rigRoot->Find(PivotName());
        if (pivotTransform != nullptr)
            cameraTransform = pivotTransform->Find(CameraName());
    }
    if (!RigReady())
        Debug::LogError("CameraController: the rig needs a root with a \"Pivot\" child holding a \"Camera\""_s);
    if (cameraTransform != nullptr)
    {
        savedCameraLocalPosition = cameraTransform->get_localPosition();
        savedCameraLocalEuler = cameraTransform->get_localEulerAngles();
    }
    if (pivotTransform != nullptr)
        savedPivotLocalEuler = pivotTransform->get_localEulerAngles();
    modeAngles = System::Collections::Generic::Dictionary<int32_t, Vector3>::New();
    modeAngles->Add(1, Vector3{90, 0, 0});
    modeAngles->Add(0, Vector3{68, 0, 0});
    modeAngles->Add(4, Vector3{40, 0, 0});
    modeAngles->Add(2, Vector3{25, 0, 0});
    modeAngles->Add(5, Vector3{42, 345, 0});
    mode = 0;
    if (cameraEffect != nullptr)
        cameraEffect->set_enabled(true);
}

void CameraController::SpeedsFor(float dpi, int32_t generation, int32_t sceneMode, float& pan, float& zoom)
{
    pan = dpi > 200.0f ? 30.0f : 40.0f;
    zoom = 200.0f;
    if (generation == kFastDeviceGeneration)
    {
        pan = 50.0f;
        zoom = 250.0f;
    }
    if (sceneMode == kSceneModeBattleScene)
    {
        pan *= 0.65f;
        zoom *= 0.001f;
    }
}

void CameraController::InitSpeeds()
{
    // Without a holder in the scene the scene mode is 0; none is made for the question.
    Ref<PlatformModeHolder> holder = QuellinEngine::Object::FindObjectOfType<PlatformModeHolder>();
    SpeedsFor(QuellinEngine::Screen::get_dpi(), int32_t(QuellinEngine::iOS::Device::get_generation()),
              holder == nullptr ? 0 : holder->get_Mode(), panSpeed, zoomSpeed);
    if (startupObject != nullptr)
        startupObject->SetActive(true);
}

bool CameraController::RigReady() const
{
    return rigRoot != nullptr && pivotTransform != nullptr && cameraTransform != nullptr;
}

void CameraController::StopRoot()
{
    if (rigRoot != nullptr)
        HashTween::Stop(rigRoot->get_gameObject());
    OnSalvoMoveComplete();
}

// ---- [Events] ----

namespace
{
template<bool kAdd>
void ChangeCameraHandlers(Ref<CameraControllerEventHandler>& field, const Ref<CameraControllerEventHandler>& handler)
{
    std::atomic_ref<System::Object*> slot(*reinterpret_cast<System::Object**>(&field));
    System::Object* old = slot.load();
    for (;;)
    {
        Ref<CameraControllerEventHandler> current =
            scriptrt::Cast<CameraControllerEventHandler>(scriptrt::FromObject<System::Object>(old));
        Ref<CameraControllerEventHandler> next =
            kAdd ? System::Delegate::Combine(current, handler) : System::Delegate::Remove(current, handler);
        if (slot.compare_exchange_weak(old, next.object()))
            return;
    }
}
} // namespace

void CameraController::add_CameraEvent(Ref<CameraControllerEventHandler> handler)
{
    ChangeCameraHandlers<true>(Events().CameraEvent, handler);
}

void CameraController::remove_CameraEvent(Ref<CameraControllerEventHandler> handler)
{
    ChangeCameraHandlers<false>(Events().CameraEvent, handler);
}

void CameraController::RaiseZoom(float localZ)
{
    if (Ref<CameraControllerEventHandler> handler = Events().CameraEvent)
        handler->Invoke(zoomRatio, localZ);
}

// ---- [Input] ----

void CameraController::Pan(float deltaX, float deltaY)
{
    if (!inputEnabled || (allowedInput != 1 && allowedInput != 3) || !RigReady())
        return;
    const float ratio = cameraTransform->get_localPosition().z / zoomReference;
    const float dt = QuellinEngine::Time::get_deltaTime();
    Vector3 p = rigRoot->get_position();
    p.x = p.x - dt * ratio * deltaX * panSpeed;
    p.z = p.z - dt * ratio * deltaY * panSpeed;
    rigRoot->set_position(ClampToBounds(p));
    if (mode == 0)
    {
        SaveCameraState();
        savedPivotLocalEuler = pivotTransform->get_localEulerAngles();
    }
}

void CameraController::Zoom(float amount)
{
    if (!inputEnabled || (allowedInput != 2 && allowedInput != 3) || !RigReady() || amount == 0)
        return;
    const float z = cameraTransform->get_localPosition().z;
    if ((amount < 0 && !(z > farZoomZ)) || (amount > 0 && !(z < nearZoomZ)))
        return;
    const float wanted = QuellinEngine::Time::get_deltaTime() * amount * zoomSpeed;
    const float step = amount < 0 ? std::clamp(wanted, farZoomZ - z, 0.0f) : std::clamp(wanted, 0.0f, nearZoomZ - z);
    cameraTransform->Translate(Vector3{0, 0, step});
    Vector3 local = cameraTransform->get_localPosition();
    // A step cut at a limit ends on it exactly, whatever the rotation's rounding left.
    if (step != wanted)
        local.z = amount < 0 ? farZoomZ : nearZoomZ;
    zoomRatio = local.z / zoomReference;
    local.z = std::clamp(local.z, farZoomZ, nearZoomZ);
    cameraTransform->set_localPosition(local);
    RaiseZoom(local.z);
    if (mode == 1)
        savedCameraLocalPosition = local;
    else if (mode == 0)
    {
        SaveCameraState();
        savedPivotLocalEuler = pivotTransform->get_localEulerAngles();
    }
}

Ref<String> CameraController::ToggleFogOfWar()
{
    Ref<FogOfWar> fog = FogOfWar::S().Instance;
    // Relied on by the battle's menu; a scene without a fog of war answers "False" rather than fail.
    if (!fog)
        return "False"_s;
    const bool on = !fog->get_enabled();
    fog->set_enabled(on);
    if (cameraTransform != nullptr)
    {
        // The fog pass is found by name: it belongs to the rendered effects.
        Ref<QuellinEngine::Component> pass = cameraTransform->GetComponent("FogOfWarImageEffect"_s);
        if (auto behaviour = scriptrt::As<QuellinEngine::Behaviour>(pass))
            behaviour->set_enabled(on);
    }
    return on ? "True"_s : "False"_s;
}

void CameraController::ToggleZoom()
{
    if (!RigReady())
        return;
    Vector3 local = cameraTransform->get_localPosition();
    local.z = local.z >= 0.5f * farZoomZ ? farZoomZ : midZoomZ;
    HashTween::MoveTo(cameraTransform->get_gameObject(),
                      HashTween::Hash({"place"_s, Box(local), "localcoords"_s, Box(true), "duration"_s,
                                       Box(kToggleSeconds), "curve"_s, Curve(kEaseCamera), "onstep"_s, NotifyZoomName(),
                                       "onstephost"_s, get_gameObject()}));
}

void CameraController::SetLookTarget(Vector3 target)
{
    lookTarget = target;
    lookPending = true;
}

// ---- [Placing the rig] ----

void CameraController::SetRootXZ(Vector3 position)
{
    if (rigRoot == nullptr)
        return;
    const Vector3 current = rigRoot->get_position();
    rigRoot->set_position(Vector3{position.x, current.y, position.z});
}

void CameraController::SetView(Vector3 position, float distance)
{
    // A flight or zoom still under way would carry the rig off the place it is put (leaving the
    // fleet view mid-flight once left the map's camera at the ship it was flying to).
    lookPending = false;
    StopRoot();
    if (cameraTransform != nullptr)
        HashTween::Stop(cameraTransform->get_gameObject());
    SetRootXZ(position);
    if (cameraTransform == nullptr)
        return;
    Vector3 local = cameraTransform->get_localPosition();
    local.z = distance;
    cameraTransform->set_localPosition(local);
}

void CameraController::SaveCameraState()
{
    if (cameraTransform == nullptr)
        return;
    savedCameraLocalPosition = cameraTransform->get_localPosition();
    savedCameraLocalEuler = cameraTransform->get_localEulerAngles();
}

Vector3 CameraController::ClampToBounds(Vector3 p)
{
    Vector3 low, high;
    if (mode == 3 || mode == 5)
    {
        low = Vector3{0, 0, -std::fabs(lockedBoundsZ)};
        high = Vector3{std::max(0.0f, lockedBoundsX), 0, std::fabs(lockedBoundsZ)};
    }
    else
    {
        high = Vector3{std::fabs(kFreeMargin * freeBoundsX), 0, std::fabs(kFreeMargin * freeBoundsZ)};
        low = Vector3{-high.x, 0, -high.z};
    }
    if (areaHolder != nullptr)
    {
        low = Vector3{std::min(low.x, heldAreaMin.x), 0, std::min(low.z, heldAreaMin.z)};
        high = Vector3{std::max(high.x, heldAreaMax.x), 0, std::max(high.z, heldAreaMax.z)};
    }
    return Vector3{std::clamp(p.x, low.x, high.x), p.y, std::clamp(p.z, low.z, high.z)};
}

void CameraController::HoldArea(Ref<System::Object> holder, Vector3 a, Vector3 b)
{
    if (holder == nullptr)
        return;
    areaHolder = holder;
    heldAreaMin = Vector3{std::min(a.x, b.x), 0, std::min(a.z, b.z)};
    heldAreaMax = Vector3{std::max(a.x, b.x), 0, std::max(a.z, b.z)};
}

void CameraController::ReleaseArea(Ref<System::Object> holder)
{
    if (holder == nullptr || areaHolder.object() != holder.object())
        return;
    areaHolder = nullptr;
    heldAreaMin = heldAreaMax = Vector3{};
}

void CameraController::ClampRoot()
{
    if (rigRoot != nullptr)
        rigRoot->set_position(ClampToBounds(rigRoot->get_position()));
}

void CameraController::NotifyZoom()
{
    if (cameraTransform == nullptr)
        return;
    const float z = cameraTransform->get_localPosition().z;
    zoomRatio = z / zoomReference;
    RaiseZoom(z);
}

void CameraController::FocusOn(Ref<Transform>, bool resetDistance)
{
    if (!RigReady())
        return;
    StopRoot();
    HashTween::Stop(cameraTransform->get_gameObject());
    HashTween::Stop(pivotTransform->get_gameObject());
    if (resetDistance)
        MoveRig(Vector3{0, 0, kFocusDistance});
    RotatePivot(savedPivotLocalEuler);
}

void CameraController::MoveRig(Vector3 localPosition)
{
    if (cameraTransform == nullptr)
        return;
    HashTween::MoveTo(cameraTransform->get_gameObject(),
                      HashTween::Hash({"place"_s, Box(localPosition), "localcoords"_s, Box(true), "duration"_s,
                                       Box(kRigSeconds), "curve"_s, Curve(kEaseCamera), "onstep"_s, NotifyZoomName(),
                                       "onstephost"_s, get_gameObject()}));
}

void CameraController::RotatePivot(Vector3 localEuler)
{
    if (pivotTransform == nullptr)
        return;
    HashTween::TurnTo(pivotTransform->get_gameObject(),
                      HashTween::Hash({"angles"_s, Box(localEuler), "localcoords"_s, Box(true), "duration"_s,
                                       Box(kRigSeconds), "curve"_s, Curve(kEaseCamera)}));
}

// ---- [Flights] ----

float CameraController::FlightSeconds(Vector3 from, Vector3 to)
{
    const float distance = Vector3::Distance(from, to);
    return distance / std::clamp(distance, kMinFlightSpeed, kMaxFlightSpeed);
}

void CameraController::StartRootFlight(Vector3 target, Ref<Table> args)
{
    const Vector3 goal{target.x, 0, target.z};
    const float distance = Vector3::Distance(rigRoot->get_position(), goal);
    args->set_Item("place"_s, Box(goal));
    if (!args->ContainsKey("duration"_s))
        args->set_Item("rate"_s, Box(std::clamp(distance, kMinFlightSpeed, kMaxFlightSpeed)));
    args->set_Item("curve"_s, Curve(kEaseRoot));
    args->set_Item("onstep"_s, ClampRootName());
    args->set_Item("onstephost"_s, get_gameObject());
    if (!args->ContainsKey("onend"_s))
    {
        args->set_Item("onend"_s, ClampRootName());
        args->set_Item("onendhost"_s, get_gameObject());
    }
    HashTween::MoveToWithOwnTable(rigRoot->get_gameObject(), args);
}

void CameraController::MoveTo(Vector3 target)
{
    if (rigRoot == nullptr)
        return;
    lookPending = false;
    StopRoot();
    StartRootFlight(target, FlightTable());
}

void CameraController::MoveToTarget(MoveToCompleteParams onComplete, Vector3 target, float delay)
{
    if (rigRoot == nullptr)
        return;
    lookPending = false;
    StopRoot();
    StartRootFlight(target, HashTween::Hash({"wait"_s, Box(delay), "onbegin"_s, "OnMoveToStart"_s, "onbeginhost"_s,
                                             get_gameObject(), "onend"_s, "OnMoveToComplete"_s, "onendhost"_s,
                                             get_gameObject(), "onendarg"_s, Box(onComplete)}));
}

bool CameraController::MoveCameraAfterSalvo(Vector3 position, float delay, Ref<System::Action> done)
{
    if (rigRoot == nullptr)
        return false;
    lookPending = false;
    StopRoot();
    salvoArrived = done;
    StartRootFlight(position, HashTween::Hash({"wait"_s, Box(delay), "onend"_s, "OnSalvoMoveComplete"_s, "onendhost"_s,
                                               get_gameObject()}));
    return true;
}

void CameraController::OnSalvoMoveComplete()
{
    if (salvoArrived == nullptr)
        return;
    Ref<System::Action> done = salvoArrived;
    salvoArrived = nullptr;
    done->Invoke();
}

void CameraController::FollowShell(Ref<GameObject> shell)
{
    FocusOn(shell == nullptr ? nullptr : shell->get_transform(), true);
}

void CameraController::OnMoveToComplete(MoveToCompleteParams p)
{
    if (p.targetObject != nullptr && p.message != nullptr)
        p.targetObject->SendMessage(p.message, nullptr, QuellinEngine::SendMessageOptions::DontRequireReceiver);
}

void CameraController::FlyTo(int32_t newMode, Vector3 target, float distance, float duration)
{
    if (!RigReady())
        return;
    lookPending = false;
    StopRoot();
    savedCameraLocalPosition = cameraTransform->get_localPosition();
    Ref<Table> flight = FlightTable();
    flight->Add("duration"_s, Box(duration));
    StartRootFlight(target, flight);
    SetMode(newMode);
    // Takes over from the camera tween the mode change started.
    HashTween::MoveTo(cameraTransform->get_gameObject(),
                      HashTween::Hash({"place"_s, Box(Vector3{0, 0, distance}), "localcoords"_s, Box(true),
                                       "duration"_s, Box(duration), "curve"_s, Curve(kEaseCamera), "onstep"_s,
                                       NotifyZoomName(), "onstephost"_s, get_gameObject()}));
}

void CameraController::FlyToAtSpeed(int32_t newMode, Vector3 target, float distance)
{
    if (!RigReady())
        return;
    lookPending = false;
    StopRoot();
    savedCameraLocalPosition = cameraTransform->get_localPosition();
    StartRootFlight(target, FlightTable());
    SetMode(newMode);
    MoveRig(Vector3{0, 0, distance});
}

void CameraController::Shake(float amount)
{
    if (cameraTransform == nullptr)
        return;
    HashTween::JitterPlace(cameraTransform->get_gameObject(), Vector3{amount, 0, amount},
                           AppBootstrap::get_Instance()->cameraFactor);
}

// ---- [Modes] ----

void CameraController::SetMode(int32_t newMode)
{
    Vector3 angles{};
    if (modeAngles == nullptr || !modeAngles->TryGetValue(newMode, angles))
    {
        // Mode 3 and unknown modes have no pivot angles: only FollowUnit enters mode 3.
        Debug::LogWarning(String::Concat("CameraController: no pivot angles for mode "_s,
                                         scriptrt::ToStringOf(int64_t(newMode)), "; the mode is kept"_s));
        return;
    }
    if (mode == 2)
        fogOffAbovePitch = true;
    mode = newMode;
    allowedInput = 3;
    inputEnabled = true;
    MoveRig(savedCameraLocalPosition);
    RotatePivot(angles);
}

void CameraController::EnterCommandView()
{
    if (!RigReady())
        return;
    savedCameraLocalPosition = cameraTransform->get_localPosition();
    savedPivotLocalEuler = pivotTransform->get_localEulerAngles();
    mode = 1;
    RotatePivot(modeAngles->get_Item(1));
}

void CameraController::EnterOverviewMode()
{
    mode = 5;
    allowedInput = 3;
    inputEnabled = true;
    RotatePivot(modeAngles->get_Item(5));
}

void CameraController::EnterUnitSideMode(Ref<Transform> unit)
{
    if (!RigReady() || unit == nullptr)
        return;
    savedCameraLocalPosition = cameraTransform->get_localPosition();
    savedPivotLocalEuler = pivotTransform->get_localEulerAngles();
    mode = 2;
    MoveTo(unit->get_position());
    MoveRig(Vector3{0, std::max(0.0f, unit->get_position().y), kUnitSideDistance});
    RotatePivot(Vector3{25, unit->get_localEulerAngles().y + 90.0f, 0});
    allowedInput = 0;
    fogOnBelowPitch = true;
}

void CameraController::FollowUnit(Ref<Transform> unit)
{
    if (!RigReady() || unit == nullptr)
        return;
    savedCameraLocalPosition = cameraTransform->get_localPosition();
    savedPivotLocalEuler = pivotTransform->get_localEulerAngles();
    mode = 3;
    MoveTo(unit->get_position());
    MoveRig(Vector3{0, 0, kFollowDistance});
    RotatePivot(Vector3{90, unit->get_eulerAngles().y, 0});
    allowedInput = 0;
}

// ---- [Frames] ----

void CameraController::Update()
{
    if (lookPending && rigRoot != nullptr)
    {
        const float dt = QuellinEngine::Time::get_deltaTime();
        const float inf = std::numeric_limits<float>::infinity();
        Vector3 p = rigRoot->get_position();
        p.x = QuellinEngine::Mathf::SmoothDamp(p.x, lookTarget.x, lookVelocity.x, lookSmoothTime, inf, dt);
        p.y = QuellinEngine::Mathf::SmoothDamp(p.y, lookTarget.y, lookVelocity.y, lookSmoothTime, inf, dt);
        p.z = QuellinEngine::Mathf::SmoothDamp(p.z, lookTarget.z, lookVelocity.z, lookSmoothTime, inf, dt);
        rigRoot->set_position(ClampToBounds(p));
        lookPending = false;
    }
    if (pivotTransform == nullptr || PlatformFlags::get_Instance()->IsVrBuild())
        return;
    const float pitch = PitchOf(pivotTransform->get_localEulerAngles());
    const bool pitchOption = AppBootstrap::get_Instance()->optionToggle;
    if (fogOnBelowPitch)
    {
        if (pitch <= kFogPitch + kPitchTolerance)
        {
            fogOnBelowPitch = false;
            if (pitchOption && pitchObject != nullptr)
                pitchObject->SetActive(false);
            if (cameraEffect != nullptr)
                cameraEffect->set_enabled(true);
        }
    }
    else if (fogOffAbovePitch && pitch >= kFogPitch - kPitchTolerance)
    {
        fogOffAbovePitch = false;
        if (pitchOption && pitchObject != nullptr)
            pitchObject->SetActive(true);
        if (cameraEffect != nullptr)
            cameraEffect->set_enabled(false);
    }
}

// ---- [Views] ----

void CameraController::SetCameraMode(int32_t value)
{
    Ref<BattleManager> manager = BattleManager::Existing();
    if (value == 0 && (manager == nullptr || !manager->gameOver))
        SetMode(0);
    else
        allowedInput = value;
}

void CameraController::TrackUnit(Vector3 position)
{
    // A flight restarted each frame of a move never got going: the camera stayed over the sea it
    // had reached when the move began, often far from the ship.
    StopRoot();
    SetLookTarget(position);
}

bool CameraController::TryGetCameraRigPosition(Vector3& position)
{
    if (rigRoot == nullptr)
        return false;
    position = rigRoot->get_position();
    return true;
}

bool CameraController::TryGetBattleArea(Vector2& halfExtents)
{
    halfExtents = Vector2{freeBoundsX, freeBoundsZ};
    return true;
}
} // namespace Game

SCRIPT_REFLECT(Game::CameraController::MoveToCompleteParams, "Game", SCRIPT_FIELD(targetObject), SCRIPT_FIELD(message));
SCRIPT_REFLECT(Game::CameraController, "Game", SCRIPT_FIELD(rigRoot), SCRIPT_FIELD(cameraEffect),
               SCRIPT_FIELD(modeAngles, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(freeBoundsX), SCRIPT_FIELD(freeBoundsZ),
               SCRIPT_FIELD(lockedBoundsX), SCRIPT_FIELD(lockedBoundsZ), SCRIPT_FIELD(zoomRatio),
               SCRIPT_FIELD(farZoomZ), SCRIPT_FIELD(nearZoomZ), SCRIPT_FIELD(pitchObject), SCRIPT_FIELD(startupObject),
               SCRIPT_FIELD(inputEnabled), SCRIPT_FIELD(allowedInput), SCRIPT_FIELD(lookSmoothTime),
               SCRIPT_FIELD(lookVelocity), SCRIPT_FIELD(cameraTransform), SCRIPT_FIELD(pivotTransform),
               SCRIPT_FIELD(zoomReference), SCRIPT_FIELD(midZoomZ), SCRIPT_FIELD(panSpeed), SCRIPT_FIELD(zoomSpeed),
               SCRIPT_FIELD(savedCameraLocalPosition), SCRIPT_FIELD(savedCameraLocalEuler),
               SCRIPT_FIELD(savedPivotLocalEuler), SCRIPT_FIELD(mode), SCRIPT_FIELD(lookPending),
               SCRIPT_FIELD(lookTarget), SCRIPT_FIELD(fogOnBelowPitch), SCRIPT_FIELD(fogOffAbovePitch),
               SCRIPT_FIELD(areaHolder, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(heldAreaMin, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(heldAreaMax, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(salvoArrived, SCRIPT_NONSERIALIZED),
               SCRIPT_METHOD(NotifyZoom), SCRIPT_METHOD(OnSalvoMoveComplete), SCRIPT_METHOD(ClampRoot),
               SCRIPT_METHOD(OnMoveToStart), SCRIPT_METHOD(OnMoveToComplete), SCRIPT_METHOD(Pan), SCRIPT_METHOD(Zoom),
               SCRIPT_METHOD(ToggleZoom), SCRIPT_METHOD(ToggleFogOfWar), SCRIPT_METHOD(SetMode),
               SCRIPT_METHOD(EnterFreeMode), SCRIPT_METHOD(EnterCommandView), SCRIPT_METHOD(EnterOverviewMode),
               SCRIPT_IMPLEMENTS(Game::IBattleView));
