#pragma once
// VrRigController: the VR view of a scene. A rig object carries the head camera and the two
// tracked controllers; its uniform scale (180 to 5000, per scene in a running battle) sets how
// large the player is against the scene, and its height, -(scale x height factor), keeps the eyes
// above the sea surface (world y 0). While the head dips below the surface the head camera shows
// only the below-surface layer on black.
//
//     Ref<VrRigController> rig = VrRigController::get_Instance();
//     rig->SetRigScale(1200);          // clamped to [minScale, maxScale], ScaleChanged raised
//     rig->UpdateRigScale();           // height factor from the head's height, saved at once
//     VrRigController::add_ScaleChanged(handler);   // HUD markers follow the scale
//
// The scene mode (PlatformModeHolder) decides: modes 2, 4 and 5 get hand items, mode 5 takes its
// maximum scale from the scene's row of the map table, modes 3 and 4 keep the default height
// factor. In a running battle (mode 5) a scene without a row in the map table logs one warning
// and keeps the maximum of 5000 and the scale as placed. The hand items' panels are reached
// through their HandItemPanel (through IVrSceneActions for an item without one). Main thread only, except adding and
// removing ScaleChanged handlers.
#include <cstdint>

#include "Game/Foundation/Singletons.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Delegate.h"

namespace Game
{
SCRIPT_DELEGATE(VrRigEventHandler, "Game", void(float));

// The scene modes (PlatformModeHolder) the VR rig and input tell apart, by who sets them.
namespace VrSceneMode
{
constexpr int32_t kOnline = 2;       // the online flow
constexpr int32_t kBattleScript = 3; // a battle script
constexpr int32_t kMainScene = 4;    // the main scene controller (the campaign map)
constexpr int32_t kBattle = 5;       // the battle manager: a running battle
} // namespace VrSceneMode

// A stored rig placement: world position, world Euler angles, local scale and the head camera's
// clip planes.
struct VrRigPreset
{
    SCRIPT_STRUCT(VrRigPreset);

    QuellinEngine::Vector3 position;
    QuellinEngine::Vector3 eulerAngles;
    QuellinEngine::Vector3 scale;
    float nearClip;
    float farClip;
};

class VrRigController : public SceneSingleton<VrRigController>
{
    SCRIPT_CLASS(VrRigController, SceneSingleton<VrRigController>);

public:
    using GameObject = QuellinEngine::GameObject;
    using Transform = QuellinEngine::Transform;
    using Vector3 = QuellinEngine::Vector3;

    struct Statics
    {
        Ref<VrRigEventHandler> ScaleChanged;
    };
    static Statics& Events()
    {
        static Statics s;
        return s;
    }

    // The hand items' local scale under their controllers.
    static constexpr float kHandItemScale = 0.0005f;
    // The below-surface overlay's distance in front of the head camera.
    static constexpr float kOverlayPlaneDistance = 1000.0f;

    // ---- Fields, in declaration order (references are scene data) ----
    Ref<GameObject> rig;
    Ref<GameObject> controllerA;
    Ref<GameObject> controllerB;
    Ref<GameObject> worldMenuAnchor;
    Ref<Transform> panelAnchor;
    Ref<GameObject> markerObject;
    Ref<QuellinEngine::Camera> headCamera;
    Ref<GameObject> flashObject;
    // Shown over the head camera while the head is below the surface; made from
    // `overlayCanvasPrefab` at start when the scene sets none.
    Ref<QuellinEngine::Canvas> overlayCanvas;
    Ref<GameObject> menuObject;
    float menuDistance;
    float flashDuration;
    float heightRatio;
    float heightFactor;
    float belowSurfaceHeight;
    float menuLift;
    float minScale;
    float maxScale;
    float shiftLimit;
    float currentScale;
    float scaleStep;
    float anchorFactor;
    float startScale;
    Ref<GameObject> overlayCanvasPrefab;
    Ref<GameObject> handItemPrefab;
    Ref<GameObject> handItemA;
    Ref<GameObject> handItemB;
    VrRigPreset presetA;
    VrRigPreset presetB;
    int32_t savedCullingMask;
    int32_t belowSurfaceMask;

    void ctor();
    void Start() { Initialize(); }
    void Update() { UpdateBelowSurfaceView(); }

    // ---- Events (any thread) ----
    static void add_ScaleChanged(Ref<VrRigEventHandler> handler);
    static void remove_ScaleChanged(Ref<VrRigEventHandler> handler);

    // ---- Start-up and per frame ----
    void Initialize();
    void UpdateBelowSurfaceView();
    // The larger extent of the map-table row named `sceneName`; false without such a row.
    static bool SceneMaxScale(Ref<System::String> sceneName, float& scale);

    // ---- Rig ----
    // Moves the rig by (-dx, -dz) within +-shiftLimit on each axis, and to its height.
    void ShiftRig(float dx, float dz);
    // Gesture scaling about `anchor`; out of range changes nothing but is still announced.
    void ScaleRig(float delta, Vector3 anchor);
    void SetRigScale(float scale);
    // The height factor from the head camera's height; saved at once.
    void UpdateRigScale();
    static void SaveHeightFactor(float factor);
    void ShowMenu();
    void HideMenu();
    void ShowFlash();
    void ApplyPresetA();
    void ApplyPresetB();
    void ToggleHandItems();
    void HideHandItems();

    // ---- What the HUD's VR companions use ----
    // The scale the HUD's world-space panels are sized for: the battle's start scale (the scene's
    // maximum), else the maximum scale.
    float ReferenceScale() { return startScale > 0 ? startScale : maxScale; }
    // The view's transition between two rig scales: the brief flash.
    void PlayTransition() { ShowFlash(); }
    // The controller hints (VrControllerHints) of both controllers, first controller first.
    void ToggleControllerHints();
    void HideControllerHints();

private:
    void PlaceBelowSurfaceAndMenu();
    void RaiseScaleChanged(float scale);
    Ref<GameObject> MakeHandItem(const Ref<GameObject>& controller, bool right);
    Ref<System::Collections::IEnumerator> FlashRoutine();
};
} // namespace Game
