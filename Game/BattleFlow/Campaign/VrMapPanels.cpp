#include "Game/BattleFlow/Campaign/VrMapPanels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Game/BattleFlow/Campaign/CampaignMapController.h"
#include "Game/BattleFlow/Campaign/CampaignTexts.h"
#include "Game/BattleFlow/Campaign/MainSceneController.h"
#include "Game/Cameras/Vr/VrPointerInputModule.h"
#include "Game/Cameras/Vr/VrRigController.h"
#include "Game/Records/AppBootstrap.h"
#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "scriptrt/Reflect.h"

namespace Game
{
namespace
{
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using System::String;

// Counts the references taken into `taken`.
template<class T>
void TakeIfSet(Ref<T>& field, const Ref<T>& vr, int32_t& taken)
{
    if (vr != nullptr)
    {
        field = vr;
        ++taken;
    }
}

Vector3 Normalized(Vector3 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 1e-5f ? Vector3{v.x / length, v.y / length, v.z / length} : Vector3{};
}
} // namespace

// ---- VrMapHud ----

void VrMapHud::ctor()
{
    nearDistance = 0.5f;
    baseHeight = 250.0f;
    heightScale = 1100.0f;
    windowBExtraHeight = 100.0f;
    minHeight = 1.0f;
    distance = 5000.0f;
}

void VrMapHud::Awake()
{
    S().instance = this;
}

void VrMapHud::OnEnable()
{
    scrollHandler = scriptrt::Bind<&VrMapHud::OnScroll>(Ref<VrMapHud>(this));
    VrPointerInputModule::add_PointerEvent(scrollHandler);
}

void VrMapHud::OnDisable()
{
    if (scrollHandler != nullptr)
        VrPointerInputModule::remove_PointerEvent(scrollHandler);
    scrollHandler = nullptr;
}

void VrMapHud::PlaceInFront(Ref<GameObject> window)
{
    Ref<VrRigController> rig = QuellinEngine::Object::FindObjectOfType<VrRigController>();
    if (window == nullptr || rig == nullptr || rig->headCamera == nullptr)
        return;
    Ref<QuellinEngine::Transform> eye = rig->headCamera->get_transform();
    const bool vrView = rig->rig != nullptr && rig->rig->get_activeInHierarchy();
    const float rootScaleX = rig->rig != nullptr ? rig->rig->get_transform()->get_localScale().x : 1.0f;
    PlaceFrom(window, eye->get_position(), eye->get_forward(), eye->get_up(), vrView, rig->currentScale, rootScaleX);
}

void VrMapHud::PlaceFrom(Ref<GameObject> window, Vector3 eye, Vector3 forward, Vector3 up, bool vrView, float rigScale,
                         float rootScaleX)
{
    Ref<QuellinEngine::Transform> t = window->get_transform();
    t->set_position(eye);
    t->set_rotation(Quaternion::get_identity());
    float scale;
    float ahead;
    if (vrView)
    {
        const float s = rigScale / rootScaleX;
        ahead = distance / s;
        minHeight = baseHeight + heightScale / s + (window == windowB ? windowBExtraHeight : 0.0f);
        scale = 2.0f / s;
    }
    else
    {
        ahead = 0.5f;
        minHeight = nearDistance;
        scale = 0.4f;
    }
    Vector3 p{eye.x + forward.x * ahead, eye.y + forward.y * ahead, eye.z + forward.z * ahead};
    p.y = std::max(minHeight, p.y);
    t->set_position(p);
    t->LookAt(eye, up);
    t->set_localScale(Vector3{scale, scale, scale});
    char line[160];
    std::snprintf(line, sizeof line, " placed %.1f ahead of the head at height %.1f, scale %.2f", double(ahead),
                  double(p.y), double(scale));
    CampaignMapController::Log(String::Concat("VR window "_s, window->get_name(), String::FromUTF8(line)));
}

void VrMapHud::OnScroll(float delta)
{
    if (scrollRoot != nullptr && scrollRoot->get_activeSelf() && scrollBar != nullptr)
        scrollBar->set_value(scrollBar->get_value() + delta * -0.19f);
}

void VrMapHud::OnVolumeChanged()
{
    if (volumeSlider == nullptr)
        return;
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    state->musicVolume = volumeSlider->get_value();
    SoundGroups::MusicPlayer::SetMasterVolume(state->musicVolume);
    QuellinEngine::PlayerPrefs::SetFloat(CampaignTexts::VolumeKey(), state->musicVolume);
    QuellinEngine::PlayerPrefs::Save();
}

void VrMapHud::OnHelpClosed()
{
    if (Ref<MainSceneController> screen = MainSceneController::get_Instance())
        screen->OnHelpClose();
}

void VrMapHud::OnOptionsPressed()
{
    if (Ref<MainSceneController> screen = MainSceneController::get_Instance())
        screen->OnOptions();
}

int32_t VrMapHud::TakeOver(Ref<MainSceneController> c)
{
    int32_t taken = 0;
    TakeIfSet(c->territoryLabelPrefab, territoryLabelPrefab, taken);
    TakeIfSet(c->labelRoot, labelRoot, taken);
    TakeIfSet(c->movementEntryPrefab, movementEntryPrefab, taken);
    TakeIfSet(c->nextTurnWindow, nextTurnWindow, taken);
    TakeIfSet(c->nextTurnText, nextTurnText, taken);
    TakeIfSet(c->nextTurnFlag, nextTurnFlag, taken);
    TakeIfSet(c->optionsMenu, optionsMenu, taken);
    TakeIfSet(c->volumeSlider, volumeSlider, taken);
    TakeIfSet(c->confirmationWindow, confirmationWindow, taken);
    TakeIfSet(c->confirmationText, confirmationText, taken);
    TakeIfSet(c->gameOverWindow, gameOverWindow, taken);
    TakeIfSet(c->gameOverButton, gameOverButton, taken);
    TakeIfSet(c->gameOverTitle, gameOverTitle, taken);
    TakeIfSet(c->gameOverWinnerText, gameOverWinnerText, taken);
    TakeIfSet(c->gameOverResultText, gameOverResultText, taken);
    TakeIfSet(c->gameOverTurnText, gameOverTurnText, taken);
    TakeIfSet(c->gameOverScoreText, gameOverScoreText, taken);
    TakeIfSet(c->gameOverFlag, gameOverFlag, taken);
    TakeIfSet(c->statsRoot, statsRoot, taken);
    TakeIfSet(c->helpWindow, helpWindow, taken);
    TakeIfSet(c->helpListRoot, helpListRoot, taken);
    return taken;
}

// ---- VrGazeFadePanel ----

void VrGazeFadePanel::ctor()
{
    fullVisibleDot = 0.6f;
    fadeStartDot = 0.2f;
    minAlpha = 0.1f;
}

void VrGazeFadePanel::Awake()
{
    S().instance = this;
}

void VrGazeFadePanel::OnEnable()
{
    scrollA = scriptrt::Bind<&VrGazeFadePanel::OnScrollA>(Ref<VrGazeFadePanel>(this));
    scrollB = scriptrt::Bind<&VrGazeFadePanel::OnScrollB>(Ref<VrGazeFadePanel>(this));
    VrPointerInputModule::add_PointerEvent(scrollA);
    VrPointerInputModule::add_HorizontalPointerEvent(scrollB);
}

void VrGazeFadePanel::OnDisable()
{
    if (scrollA != nullptr)
        VrPointerInputModule::remove_PointerEvent(scrollA);
    if (scrollB != nullptr)
        VrPointerInputModule::remove_HorizontalPointerEvent(scrollB);
    scrollA = nullptr;
    scrollB = nullptr;
}

float VrGazeFadePanel::AlphaFor(float f, float fullDot, float startDot, float floorAlpha)
{
    if (f > fullDot)
        return 1.0f;
    if (f > startDot)
        return std::max(floorAlpha, (f - startDot) / (fullDot - startDot));
    return floorAlpha;
}

void VrGazeFadePanel::FadeFrom(Vector3 eye, Vector3 forward)
{
    if (canvasGroup == nullptr)
        return;
    Vector3 p = get_transform()->get_position();
    Vector3 to = Normalized(Vector3{p.x - eye.x, p.y - eye.y, p.z - eye.z});
    Vector3 f = Normalized(forward);
    canvasGroup->set_alpha(AlphaFor(f.x * to.x + f.y * to.y + f.z * to.z, fullVisibleDot, fadeStartDot, minAlpha));
}

void VrGazeFadePanel::Update()
{
    Ref<QuellinEngine::Transform> eye = viewer;
    if (eye == nullptr)
        if (Ref<QuellinEngine::Camera> main = QuellinEngine::Camera::get_main())
            eye = main->get_transform();
    if (eye != nullptr)
        FadeFrom(eye->get_position(), eye->get_forward());
}

void VrGazeFadePanel::OnScrollA(float delta)
{
    if (listRootA != nullptr && listRootA->get_activeSelf() && listBarA != nullptr)
        listBarA->set_value(listBarA->get_value() + delta * -0.45f);
}

void VrGazeFadePanel::OnScrollB(float delta)
{
    if (listRootB == nullptr || !listRootB->get_activeSelf())
        return;
    for (Ref<QuellinEngine::UI::Scrollbar> bar : {listBarB1, listBarB2})
        if (bar != nullptr)
            bar->set_value(bar->get_value() - delta * 0.45f);
}

void VrGazeFadePanel::CloseMessage()
{
    if (Ref<MainSceneController> screen = MainSceneController::get_Instance())
        screen->HideMessage();
}

int32_t VrGazeFadePanel::TakeOver(Ref<MainSceneController> c)
{
    int32_t taken = 0;
    TakeIfSet(c->actionMenu, actionMenu, taken);
    TakeIfSet(c->moveButton, moveButton, taken);
    TakeIfSet(c->shipyardButton, shipyardButton, taken);
    TakeIfSet(c->scoutButton, scoutButton, taken);
    TakeIfSet(c->fleetManagerButton, fleetManagerButton, taken);
    TakeIfSet(c->fleetMenuPanel, fleetMenuPanel, taken);
    TakeIfSet(c->movementPanel, movementPanel, taken);
    TakeIfSet(c->sourceListRoot, sourceListRoot, taken);
    TakeIfSet(c->targetListRoot, targetListRoot, taken);
    TakeIfSet(c->commandPanel, commandPanel, taken);
    TakeIfSet(c->messageWindow, messageWindow, taken);
    TakeIfSet(c->messageText, messageText, taken);
    TakeIfSet(c->territoryStatsPanel, territoryStatsPanel, taken);
    TakeIfSet(c->topBar, topBar, taken);
    TakeIfSet(c->actionButton2, actionButton2, taken);
    TakeIfSet(c->actionButton5, actionButton5, taken);
    TakeIfSet(c->scoutButtonText, scoutButtonText, taken);
    TakeIfSet(c->fleetMenuButton, fleetMenuButton, taken);
    TakeIfSet(c->fleetListRoot, fleetListRoot, taken);
    TakeIfSet(c->fleetModePanel, fleetModePanel, taken);
    TakeIfSet(c->shipDetailsPanel, shipDetailsPanel, taken);
    TakeIfSet(c->movementTitle, movementTitle, taken);
    TakeIfSet(c->targetCover, targetCover, taken);
    TakeIfSet(c->sourceNameText, sourceNameText, taken);
    TakeIfSet(c->targetNameText, targetNameText, taken);
    TakeIfSet(c->targetTransportsText, targetTransportsText, taken);
    TakeIfSet(c->shipNameText, shipNameText, taken);
    TakeIfSet(c->shipTypeText, shipTypeText, taken);
    TakeIfSet(c->movementModeIcon, movementModeIcon, taken);
    TakeIfSet(c->equipmentRoot, equipmentRoot, taken);
    TakeIfSet(c->mapOnlyPanel, mapOnlyPanel, taken);
    TakeIfSet(c->moneyText, moneyText, taken);
    TakeIfSet(c->scoutPointsText, scoutPointsText, taken);
    TakeIfSet(c->computerActionWindow, computerActionWindow, taken);
    TakeIfSet(c->computerActionText, computerActionText, taken);
    TakeIfSet(c->vrToggledObject, vrToggledObject, taken);
    TakeIfSet(c->territoryNameText, territoryNameText, taken);
    TakeIfSet(c->territoryDescriptionText, territoryDescriptionText, taken);
    TakeIfSet(c->territoryIncomeText, territoryIncomeText, taken);
    TakeIfSet(c->territoryShipsText, territoryShipsText, taken);
    TakeIfSet(c->defenceKind3Text, defenceKind3Text, taken);
    TakeIfSet(c->defenceKind5Text, defenceKind5Text, taken);
    TakeIfSet(c->territoryTransportsText, territoryTransportsText, taken);
    TakeIfSet(c->portCapacityText, portCapacityText, taken);
    TakeIfSet(c->portIcon, portIcon, taken);
    TakeIfSet(c->territoryOwnerFlag, territoryOwnerFlag, taken);
    return taken;
}
} // namespace Game

SCRIPT_REFLECT(Game::VrMapHud, "Game", SCRIPT_FIELD(windowA), SCRIPT_FIELD(volumeSlider), SCRIPT_FIELD(nearDistance),
               SCRIPT_FIELD(baseHeight), SCRIPT_FIELD(heightScale), SCRIPT_FIELD(windowBExtraHeight),
               SCRIPT_FIELD(minHeight), SCRIPT_FIELD(distance), SCRIPT_FIELD(windowB), SCRIPT_FIELD(scrollRoot),
               SCRIPT_FIELD(scrollBar), SCRIPT_FIELD(territoryLabelPrefab), SCRIPT_FIELD(labelRoot),
               SCRIPT_FIELD(movementEntryPrefab), SCRIPT_FIELD(nextTurnWindow), SCRIPT_FIELD(nextTurnText),
               SCRIPT_FIELD(nextTurnFlag), SCRIPT_FIELD(optionsMenu), SCRIPT_FIELD(confirmationWindow),
               SCRIPT_FIELD(confirmationText), SCRIPT_FIELD(gameOverWindow), SCRIPT_FIELD(gameOverButton),
               SCRIPT_FIELD(gameOverTitle), SCRIPT_FIELD(gameOverWinnerText), SCRIPT_FIELD(gameOverResultText),
               SCRIPT_FIELD(gameOverTurnText), SCRIPT_FIELD(gameOverScoreText), SCRIPT_FIELD(gameOverFlag),
               SCRIPT_FIELD(statsRoot), SCRIPT_FIELD(helpWindow), SCRIPT_FIELD(helpListRoot),
               SCRIPT_PRIVATE_FIELD(scrollHandler), SCRIPT_METHOD(ctor), SCRIPT_METHOD(PlaceWindowA),
               SCRIPT_METHOD(PlaceWindowA2), SCRIPT_METHOD(PlaceWindowB), SCRIPT_METHOD(PlaceInFront),
               SCRIPT_METHOD(OnScroll), SCRIPT_METHOD(OnVolumeChanged), SCRIPT_METHOD(OnHelpClosed),
               SCRIPT_METHOD(OnOptionsPressed));
SCRIPT_REFLECT(Game::VrGazeFadePanel, "Game", SCRIPT_FIELD(canvasGroup), SCRIPT_FIELD(fullVisibleDot),
               SCRIPT_FIELD(fadeStartDot), SCRIPT_FIELD(minAlpha), SCRIPT_FIELD(listRootA), SCRIPT_FIELD(listBarA),
               SCRIPT_FIELD(listRootB), SCRIPT_FIELD(listBarB1), SCRIPT_FIELD(listBarB2), SCRIPT_FIELD(viewer),
               SCRIPT_FIELD(actionMenu), SCRIPT_FIELD(moveButton), SCRIPT_FIELD(shipyardButton),
               SCRIPT_FIELD(scoutButton), SCRIPT_FIELD(fleetManagerButton), SCRIPT_FIELD(fleetMenuPanel),
               SCRIPT_FIELD(movementPanel), SCRIPT_FIELD(sourceListRoot), SCRIPT_FIELD(targetListRoot),
               SCRIPT_FIELD(commandPanel), SCRIPT_FIELD(messageWindow), SCRIPT_FIELD(messageText),
               SCRIPT_FIELD(territoryStatsPanel), SCRIPT_FIELD(topBar), SCRIPT_FIELD(actionButton2),
               SCRIPT_FIELD(actionButton5), SCRIPT_FIELD(scoutButtonText), SCRIPT_FIELD(fleetMenuButton),
               SCRIPT_FIELD(fleetListRoot), SCRIPT_FIELD(fleetModePanel), SCRIPT_FIELD(shipDetailsPanel),
               SCRIPT_FIELD(movementTitle), SCRIPT_FIELD(targetCover), SCRIPT_FIELD(sourceNameText),
               SCRIPT_FIELD(targetNameText), SCRIPT_FIELD(targetTransportsText), SCRIPT_FIELD(shipNameText),
               SCRIPT_FIELD(shipTypeText), SCRIPT_FIELD(movementModeIcon), SCRIPT_FIELD(equipmentRoot),
               SCRIPT_FIELD(mapOnlyPanel), SCRIPT_FIELD(moneyText), SCRIPT_FIELD(scoutPointsText),
               SCRIPT_FIELD(computerActionWindow), SCRIPT_FIELD(computerActionText), SCRIPT_FIELD(vrToggledObject),
               SCRIPT_FIELD(territoryNameText), SCRIPT_FIELD(territoryDescriptionText),
               SCRIPT_FIELD(territoryIncomeText), SCRIPT_FIELD(territoryShipsText), SCRIPT_FIELD(defenceKind3Text),
               SCRIPT_FIELD(defenceKind5Text), SCRIPT_FIELD(territoryTransportsText), SCRIPT_FIELD(portCapacityText),
               SCRIPT_FIELD(portIcon), SCRIPT_FIELD(territoryOwnerFlag), SCRIPT_PRIVATE_FIELD(scrollA),
               SCRIPT_PRIVATE_FIELD(scrollB), SCRIPT_METHOD(ctor), SCRIPT_METHOD(AlphaFor), SCRIPT_METHOD(FadeFrom),
               SCRIPT_METHOD(OnScrollA), SCRIPT_METHOD(OnScrollB), SCRIPT_METHOD(CloseMessage));
