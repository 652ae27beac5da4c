#include "Game/Cameras/Vr/VrRigController.h"

#include <algorithm>
#include <cmath>

#include "Game/Cameras/Vr/IVrSceneActions.h"
#include "Game/Cameras/Vr/VrControllerHints.h"
#include "Game/Cameras/Vr/VrPanels.h"
#include "Game/Cameras/Vr/VrPointerInputModule.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameNames.h"
#include "Generated/GameTables.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Camera;
using QuellinEngine::CameraClearFlags;
using QuellinEngine::Debug;
using QuellinEngine::Quaternion;
using System::String;

namespace
{
int32_t SceneMode()
{
    return PlatformModeHolder::get_Instance()->get_Mode();
}

Ref<String> HeightFactorKey()
{
    static const Ref<String> key = String::FromUTF16(GameNames::State::PreferenceKeys::VrOption);
    return key;
}
} // namespace

void VrRigController::ctor()
{
    menuDistance = 3.0f;
    flashDuration = 0.1f;
    heightRatio = 0.58f;
    heightFactor = 0.75f;
    menuLift = 0.002f;
    minScale = 180.0f;
    maxScale = 5000.0f;
    shiftLimit = 10000.0f;
    currentScale = 1.0f;
    scaleStep = 1.0f;
    anchorFactor = 1.0f;
}

void VrRigController::add_ScaleChanged(Ref<VrRigEventHandler> handler)
{
    scriptrt::EventAdd(Events().ScaleChanged, handler);
}

void VrRigController::remove_ScaleChanged(Ref<VrRigEventHandler> handler)
{
    scriptrt::EventRemove(Events().ScaleChanged, handler);
}

void VrRigController::RaiseScaleChanged(float scale)
{
    // The field is read once, so a handler added or removed meanwhile does not tear the call.
    if (Ref<VrRigEventHandler> handlers = Events().ScaleChanged)
        handlers->Invoke(scale);
}

// ---- Start-up and per frame ----

bool VrRigController::SceneMaxScale(Ref<String> sceneName, float& scale)
{
    Ref<System::Collections::Generic::List<Ref<MapRow>>> rows = MapTable::get_Instance()->rows;
    for (int32_t i = 0; i < rows->get_Count(); ++i)
    {
        Ref<MapRow> row = rows->get_Item(i);
        if (row->Scene == sceneName)
        {
            scale = std::max(row->ExtentX, row->ExtentZ);
            return true;
        }
    }
    return false;
}

void VrRigController::Initialize()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    headCamera->set_backgroundColor(QuellinEngine::Color{0, 0, 0, 1});
    savedCullingMask = headCamera->get_cullingMask();
    // The below-surface view shows the layer the central state names for it.
    belowSurfaceMask = 1 << (state->layer11 & 31);

    if (overlayCanvas == nullptr && overlayCanvasPrefab != nullptr)
        overlayCanvas =
            QuellinEngine::Object::Instantiate<GameObject>(overlayCanvasPrefab)->GetComponent<QuellinEngine::Canvas>();

    const int32_t mode = SceneMode();
    if (mode != VrSceneMode::kBattleScript && mode != VrSceneMode::kMainScene)
    {
        heightFactor = state->vrOption;
        const Vector3 own = get_transform()->get_position();
        ShiftRig(own.x, own.z);
    }
    PlaceBelowSurfaceAndMenu();
    if (flashObject != nullptr)
    {
        flashObject->get_transform()->set_localPosition(Vector3{0, 0, headCamera->get_nearClipPlane() * 0.001f});
        flashObject->SetActive(false);
    }

    if (mode == VrSceneMode::kBattle)
    {
        Ref<String> scene = QuellinEngine::SceneManagement::SceneManager::GetActiveScene().get_name();
        float sceneScale = 0;
        if (SceneMaxScale(scene, sceneScale))
        {
            maxScale = sceneScale;
            rig->get_transform()->set_localScale(Vector3{maxScale, maxScale, maxScale});
            startScale = maxScale;
            currentScale = maxScale;
        }
        else
        {
            Debug::LogWarning(String::Concat("VrRigController: no map-table row for scene "_s, scene), this);
        }
    }

    if (mode == VrSceneMode::kBattle || mode == VrSceneMode::kMainScene || mode == VrSceneMode::kOnline)
    {
        handItemA = MakeHandItem(controllerA, false);
        handItemB = MakeHandItem(controllerB, true);
    }
    if (menuObject != nullptr)
        menuObject->SetActive(false);
    // Each controller shows its own set of hints.
    if (controllerA != nullptr)
        if (Ref<VrControllerHints> hints = controllerA->GetComponent<VrControllerHints>())
            hints->SelectControllerSet(false);
    if (controllerB != nullptr)
        if (Ref<VrControllerHints> hints = controllerB->GetComponent<VrControllerHints>())
            hints->SelectControllerSet(true);
}

Ref<QuellinEngine::GameObject> VrRigController::MakeHandItem(const Ref<GameObject>& controller, bool right)
{
    if (handItemPrefab == nullptr || controller == nullptr)
        return nullptr;
    Ref<GameObject> item =
        QuellinEngine::Object::Instantiate<GameObject>(handItemPrefab, controller->get_transform(), false);
    Ref<Transform> place = item->get_transform();
    place->set_localScale(Vector3{kHandItemScale, kHandItemScale, kHandItemScale});
    place->set_localPosition(Vector3{0, 0, 0});
    place->set_localRotation(Quaternion::get_identity());
    if (Ref<HandItemPanel> panel = item->GetComponent<HandItemPanel>())
        panel->SetSide(right);
    else if (Ref<IVrSceneActions> actions = IVrSceneActions::Get())
        actions->SetHandItemSide(item, right);
    return item;
}

void VrRigController::PlaceBelowSurfaceAndMenu()
{
    Ref<Transform> place = rig->get_transform();
    belowSurfaceHeight = -place->get_position().y / place->get_localScale().y;
    if (menuObject != nullptr)
        menuObject->get_transform()->set_localPosition(Vector3{0, belowSurfaceHeight + menuLift, menuDistance});
}

void VrRigController::UpdateBelowSurfaceView()
{
    if (headCamera == nullptr)
        return;
    if (headCamera->get_transform()->get_localPosition().y > belowSurfaceHeight)
    {
        headCamera->set_cullingMask(savedCullingMask);
        headCamera->set_clearFlags(CameraClearFlags::Skybox);
        if (overlayCanvas != nullptr)
            overlayCanvas->set_enabled(false);
    }
    else
    {
        headCamera->set_cullingMask(belowSurfaceMask);
        headCamera->set_clearFlags(CameraClearFlags::SolidColor);
        if (overlayCanvas != nullptr)
        {
            overlayCanvas->set_worldCamera(headCamera);
            overlayCanvas->set_planeDistance(kOverlayPlaneDistance);
            overlayCanvas->set_enabled(true);
        }
    }
}

// ---- Rig ----

void VrRigController::ShiftRig(float dx, float dz)
{
    Ref<Transform> place = rig->get_transform();
    const Vector3 p = place->get_position();
    if ((dx > 0 && p.x - dx <= -shiftLimit) || (dx <= 0 && p.x - dx >= shiftLimit))
        dx = 0;
    if ((dz > 0 && p.z - dz <= -shiftLimit) || (dz <= 0 && p.z - dz >= shiftLimit))
        dz = 0;
    place->set_position(Vector3{p.x - dx, -(place->get_localScale().x * heightFactor), p.z - dz});
}

void VrRigController::ScaleRig(float delta, Vector3 anchor)
{
    Ref<Transform> place = rig->get_transform();
    const float s = place->get_localScale().x - scaleStep * delta;
    if (minScale <= s && s <= maxScale)
    {
        const Vector3 p = place->get_position();
        place->set_localScale(Vector3{s, s, s});
        place->set_position(
            Vector3{p.x + anchor.x * anchorFactor * delta, -(s * heightFactor), p.z + anchor.z * anchorFactor * delta});
    }
    currentScale = place->get_localScale().x;
    RaiseScaleChanged(s);
}

void VrRigController::SetRigScale(float scale)
{
    Ref<Transform> place = rig->get_transform();
    if (!std::isnan(scale))
    {
        const float clamped = std::clamp(scale, minScale, maxScale);
        place->set_localScale(Vector3{clamped, clamped, clamped});
    }
    const Vector3 p = place->get_position();
    place->set_position(Vector3{p.x, -(place->get_localScale().x * heightFactor), p.z});
    currentScale = place->get_localScale().x;
    // Listeners of a value that is not a number get the scale that stayed.
    RaiseScaleChanged(currentScale);
}

void VrRigController::UpdateRigScale()
{
    heightFactor = headCamera->get_transform()->get_localPosition().y * heightRatio;
    SaveHeightFactor(heightFactor);
    const Vector3 own = get_transform()->get_position();
    ShiftRig(own.x, own.z);
    PlaceBelowSurfaceAndMenu();
}

void VrRigController::SaveHeightFactor(float factor)
{
    AppBootstrap::get_Instance()->vrOption = factor;
    QuellinEngine::PlayerPrefs::SetFloat(HeightFactorKey(), factor);
    QuellinEngine::PlayerPrefs::Save();
}

void VrRigController::ShowMenu()
{
    if (menuObject != nullptr)
        menuObject->SetActive(true);
}

void VrRigController::HideMenu()
{
    if (menuObject != nullptr)
        menuObject->SetActive(false);
}

void VrRigController::ShowFlash()
{
    if (flashObject == nullptr)
        return;
    flashObject->SetActive(true);
    StartCoroutine(FlashRoutine());
}

Ref<System::Collections::IEnumerator> VrRigController::FlashRoutine()
{
    co_yield QuellinEngine::WaitForSeconds::New(flashDuration);
    if (flashObject != nullptr)
        flashObject->SetActive(false);
}

void VrRigController::ApplyPresetA()
{
    Ref<Transform> place = rig->get_transform();
    place->set_position(presetA.position);
    place->set_eulerAngles(presetA.eulerAngles);
    place->set_localScale(presetA.scale);
    headCamera->set_nearClipPlane(presetA.nearClip);
    headCamera->set_farClipPlane(presetA.farClip);
    if (Ref<VrPointerInputModule> module = VrPointerInputModule::S().Instance)
        module->UseNearCursorScale();
}

void VrRigController::ApplyPresetB()
{
    Ref<Transform> place = rig->get_transform();
    place->set_localScale(presetB.scale);
    place->set_position(Vector3{presetB.position.x, -(place->get_localScale().x * heightFactor), presetB.position.z});
    place->set_eulerAngles(presetB.eulerAngles);
    headCamera->set_nearClipPlane(presetB.nearClip);
    headCamera->set_farClipPlane(presetB.farClip);
    if (Ref<VrPointerInputModule> module = VrPointerInputModule::S().Instance)
        module->UseNormalCursorScale();
}

void VrRigController::ToggleHandItems()
{
    for (const Ref<GameObject>& item : {handItemA, handItemB})
    {
        // An item without its panel (or none at all) is the scene's to handle.
        Ref<HandItemPanel> panel = item != nullptr ? item->GetComponent<HandItemPanel>() : nullptr;
        if (panel != nullptr)
            panel->Toggle();
        else if (Ref<IVrSceneActions> actions = IVrSceneActions::Get())
            actions->ToggleHandItem(item);
    }
}

void VrRigController::HideHandItems()
{
    for (const Ref<GameObject>& item : {handItemA, handItemB})
    {
        // An item without its panel (or none at all) is the scene's to handle.
        Ref<HandItemPanel> panel = item != nullptr ? item->GetComponent<HandItemPanel>() : nullptr;
        if (panel != nullptr)
            panel->Hide();
        else if (Ref<IVrSceneActions> actions = IVrSceneActions::Get())
            actions->HideHandItem(item);
    }
}

void VrRigController::ToggleControllerHints()
{
    for (const Ref<GameObject>& controller : {controllerA, controllerB})
        if (controller != nullptr)
            if (Ref<VrControllerHints> hints = controller->GetComponent<VrControllerHints>())
                hints->Toggle();
}

void VrRigController::HideControllerHints()
{
    for (const Ref<GameObject>& controller : {controllerA, controllerB})
        if (controller != nullptr)
            if (Ref<VrControllerHints> hints = controller->GetComponent<VrControllerHints>())
                hints->Hide();
}
} // namespace Game

SCRIPT_REFLECT(Game::VrRigPreset, "Game", SCRIPT_SERIALIZABLE, SCRIPT_FIELD(position), SCRIPT_FIELD(eulerAngles),
               SCRIPT_FIELD(scale), SCRIPT_FIELD(nearClip), SCRIPT_FIELD(farClip));
SCRIPT_REFLECT(Game::IVrSceneActions, "Game", SCRIPT_STATIC_FIELD(actions));
SCRIPT_REFLECT(Game::VrRigController, "Game", SCRIPT_FIELD(rig), SCRIPT_FIELD(controllerA), SCRIPT_FIELD(controllerB),
               SCRIPT_FIELD(worldMenuAnchor), SCRIPT_FIELD(panelAnchor), SCRIPT_FIELD(markerObject),
               SCRIPT_FIELD(headCamera), SCRIPT_FIELD(flashObject), SCRIPT_FIELD(overlayCanvas),
               SCRIPT_FIELD(menuObject), SCRIPT_FIELD(menuDistance), SCRIPT_FIELD(flashDuration),
               SCRIPT_FIELD(heightRatio), SCRIPT_FIELD(heightFactor), SCRIPT_FIELD(belowSurfaceHeight),
               SCRIPT_FIELD(menuLift), SCRIPT_FIELD(minScale), SCRIPT_FIELD(maxScale), SCRIPT_FIELD(shiftLimit),
               SCRIPT_FIELD(currentScale), SCRIPT_FIELD(scaleStep), SCRIPT_FIELD(anchorFactor),
               SCRIPT_FIELD(startScale), SCRIPT_FIELD(overlayCanvasPrefab), SCRIPT_FIELD(handItemPrefab),
               SCRIPT_FIELD(handItemA), SCRIPT_FIELD(handItemB), SCRIPT_FIELD(presetA), SCRIPT_FIELD(presetB),
               SCRIPT_FIELD(savedCullingMask), SCRIPT_FIELD(belowSurfaceMask), SCRIPT_METHOD(Initialize),
               SCRIPT_METHOD(UpdateBelowSurfaceView), SCRIPT_METHOD(ShiftRig), SCRIPT_METHOD(ScaleRig),
               SCRIPT_METHOD(SetRigScale), SCRIPT_METHOD(UpdateRigScale), SCRIPT_METHOD(SaveHeightFactor),
               SCRIPT_METHOD(ShowMenu), SCRIPT_METHOD(HideMenu), SCRIPT_METHOD(ShowFlash), SCRIPT_METHOD(FlashRoutine),
               SCRIPT_METHOD(ApplyPresetA), SCRIPT_METHOD(ApplyPresetB), SCRIPT_METHOD(ToggleHandItems),
               SCRIPT_METHOD(HideHandItems), SCRIPT_METHOD(ReferenceScale), SCRIPT_METHOD(PlayTransition),
               SCRIPT_METHOD(ToggleControllerHints), SCRIPT_METHOD(HideControllerHints));
