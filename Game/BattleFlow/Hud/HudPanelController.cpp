#include "Game/BattleFlow/Hud/HudPanelController.h"

#include <cmath>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/Hud/BattleHudController.h"
#include "Game/BattleFlow/Hud/HudMarkerController.h"
#include "Game/BattleUnits/Hud/BattleControls.h"
#include "Game/Cameras/Vr/VrGazeFade.h"
#include "Game/Cameras/Vr/VrPointerInputModule.h"
#include "Game/Cameras/Vr/VrRigController.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Shader.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using System::String;

namespace
{
// The scene's VR rig, in VR builds only: a flat scene has none, and asking the scene singleton
// would make an empty one.
Ref<VrRigController> PanelRig()
{
    if (!PlatformFlags::get_Instance()->IsVrBuild())
        return nullptr;
    return VrRigController::get_Instance();
}

Ref<BattleControls> PanelControls()
{
    return BattleControls::get_Instance();
}

constexpr int32_t kOnlineGame = 3;
constexpr int32_t kMoveOrders = 2;
constexpr int32_t kFireOrders = 3;
constexpr float kRigScaleStep = 500.0f;
constexpr float kScrollStep = 0.19f;
constexpr float kReferenceLineWidth = 10.0f;

bool Contains(const Ref<System::Collections::Generic::List<int32_t>>& kinds, int32_t kind)
{
    return kinds != nullptr && kinds->Contains(kind);
}

void ShowPanelObject(const Ref<QuellinEngine::GameObject>& object, bool active)
{
    if (object != nullptr)
        object->SetActive(active);
}
} // namespace

Ref<String> HudPanelController::LineShaderName()
{
    return "Hidden/Internal-Colored"_s;
}

void HudPanelController::ctor()
{
    fadeFullDot = 0.6f;
    fadeLowDot = 0.2f;
    fadeMinAlpha = 0.1f;
    selectionLineWidth = kReferenceLineWidth;
    buttonPushZ = -10.0f;
    halfScaleFactor = 0.5f;
    quarterScaleFactor = 0.25f;
}

void HudPanelController::Start()
{
    if (throttleSlider != nullptr)
        throttleSlider->get_onValueChanged()->AddListener(
            scriptrt::Bind<&HudPanelController::OnThrottleSliderChanged>(this));
    if (panelCanvasGroup != nullptr)
        panelCanvasGroup->set_alpha(1);
    selectionLine = GetComponent<QuellinEngine::LineRenderer>();
    if (selectionLine != nullptr)
    {
        Ref<QuellinEngine::Shader> shader = QuellinEngine::Shader::Find(LineShaderName());
        if (shader != nullptr)
            selectionLine->set_material(QuellinEngine::Material::New(shader));
        else
            Debug::LogWarning(String::Concat("HudPanelController: no shader "_s, LineShaderName(),
                                             "; the selection line keeps its own material"_s),
                              this);
    }
    Ref<VrRigController> rig = PanelRig();
    if (rig != nullptr)
    {
        Ref<Transform> root = rig->rig->get_transform();
        rigBaseHeight = root->get_localPosition().y;
        rigBaseScale = root->get_localScale().x;
    }
    if (modeButtonFull != nullptr)
    {
        buttonBaseZ = modeButtonFull->get_transform()->get_localPosition().z;
        SetLocalZ(modeButtonFull, buttonBaseZ + buttonPushZ);
    }
    if (rig != nullptr)
        lineOrigin = rig->worldMenuAnchor;
    if (rig != nullptr && AppBootstrap::get_Instance()->gameMode == kOnlineGame && chatEchoPrefab != nullptr)
    {
        Ref<Transform> parent = chatInputPanel;
        if (parent == nullptr)
            if (Ref<GameObject> found = GameObject::Find("ChatInputPanel"_s))
                parent = found->get_transform();
        chatEchoPanel = QuellinEngine::Object::Instantiate<GameObject>(chatEchoPrefab, parent, false);
        chatEchoPanel->get_transform()->set_localPosition(Vector3{kChatEchoX, kChatEchoY, kChatEchoZ});
        chatEchoPanel->SetActive(false);
    }
}

void HudPanelController::OnEnable()
{
    VrRigController::add_ScaleChanged(scriptrt::Bind<&HudPanelController::OnRigScaleChanged>(this));
    VrPointerInputModule::add_PointerEvent(scriptrt::Bind<&HudPanelController::OnPointerScroll>(this));
}

void HudPanelController::OnDisable()
{
    VrRigController::remove_ScaleChanged(scriptrt::Bind<&HudPanelController::OnRigScaleChanged>(this));
    VrPointerInputModule::remove_PointerEvent(scriptrt::Bind<&HudPanelController::OnPointerScroll>(this));
}

void HudPanelController::Update()
{
    UpdateSelectionLine();
}

void HudPanelController::LateUpdate()
{
    UpdateGazeFade();
}

void HudPanelController::UpdateSelectionLine()
{
    if (selectionLine == nullptr)
        return;
    Ref<BattleManager> manager = BattleManager::Existing();
    Ref<GameObject> selected = manager != nullptr ? manager->get_SelectedObject() : nullptr;
    if (selected == nullptr)
    {
        selectionLine->set_enabled(false);
        return;
    }
    selectionLine->set_enabled(true);
    selectedTransform = selected->get_transform();
    if (lineOrigin != nullptr)
        selectionLine->SetPosition(0, lineOrigin->get_transform()->get_position());
    selectionLine->SetPosition(1, selectedTransform->get_position());
    selectionLine->SetWidth(selectionLineWidth, selectionLineWidth);
}

float HudPanelController::FadeAlpha(float d)
{
    return VrGazeFade::Alpha(d, fadeFullDot, fadeLowDot, fadeMinAlpha);
}

void HudPanelController::UpdateGazeFade()
{
    Ref<VrRigController> rig = PanelRig();
    if (panelCanvasGroup == nullptr || rig == nullptr || rig->headCamera == nullptr)
        return;
    const float d =
        VrGazeFade::Dot(rig->headCamera->get_transform(), panelCanvasGroup->get_transform()->get_position());
    panelCanvasGroup->set_alpha(FadeAlpha(d));
}

void HudPanelController::SetPanelActive(bool show, Ref<String> text)
{
    if (chatEchoPanel == nullptr)
        return;
    chatEchoPanel->SetActive(show);
    if (show)
        if (Ref<QuellinEngine::UI::Text> echo = chatEchoPanel->GetComponentInChildren<QuellinEngine::UI::Text>())
            echo->set_text(text);
}

void HudPanelController::SetLocalZ(const Ref<GameObject>& button, float z)
{
    if (button == nullptr)
        return;
    Ref<Transform> place = button->get_transform();
    const Vector3 p = place->get_localPosition();
    place->set_localPosition(Vector3{p.x, p.y, z});
}

void HudPanelController::SetViewMode(int32_t mode)
{
    const Ref<GameObject> buttons[] = {modeButtonFull, modeButtonHalf, modeButtonQuarter};
    if (currentViewMode >= 0 && currentViewMode <= 2)
        SetLocalZ(buttons[currentViewMode], buttonBaseZ);
    Ref<VrRigController> rig = PanelRig();
    if (rig != nullptr)
        rig->PlayTransition();
    if (mode >= 0 && mode <= 2)
    {
        if (rig != nullptr)
        {
            Ref<Transform> root = rig->rig->get_transform();
            if (mode == 0)
            {
                rig->SetRigScale(rigBaseScale);
                root->set_localPosition(Vector3{0, rigBaseHeight, 0});
            }
            else
            {
                const float factor = mode == 1 ? halfScaleFactor : quarterScaleFactor;
                rig->SetRigScale(factor * rigBaseScale);
                // The rig shrinks about where the viewer stands.
                const Vector3 pivot = rig->headCamera->get_transform()->get_position();
                root->set_localPosition(Vector3{pivot.x, rigBaseHeight * factor, pivot.z});
            }
        }
        SetLocalZ(buttons[mode], buttonBaseZ + buttonPushZ);
        if (rig != nullptr)
            Debug::Log(
                String::Concat("VR view mode "_s, Ref<String>(scriptrt::Box(mode)->ToString()), ": rig scale "_s,
                               Ref<String>(scriptrt::Box(rig->rig->get_transform()->get_localScale().x)->ToString())));
    }
    currentViewMode = mode;
}

// From the rig root's scale (the rig controller's own when it sits on the rig).
void HudPanelController::ShrinkRig()
{
    if (Ref<VrRigController> rig = PanelRig())
        rig->SetRigScale(rig->rig->get_transform()->get_localScale().x - kRigScaleStep);
}

void HudPanelController::GrowRig()
{
    if (Ref<VrRigController> rig = PanelRig())
        rig->SetRigScale(rig->rig->get_transform()->get_localScale().x + kRigScaleStep);
}

void HudPanelController::MoveRigTo(float x, float z)
{
    if (Ref<VrRigController> rig = PanelRig())
    {
        Ref<Transform> root = rig->rig->get_transform();
        root->set_localPosition(Vector3{x, root->get_localPosition().y, z});
    }
}

void HudPanelController::SetAuxPanelVisible(bool visible)
{
    auxPanelVisible = visible;
    ShowPanelObject(auxPanel, visible);
}

void HudPanelController::ShowSelection(ObjectSelectionPackage package)
{
    if (!package.isSelected)
        return;
    Ref<BattleManager> manager = BattleManager::Existing();
    const bool powerUp = manager != nullptr && manager->order.kind == OrderPackage::kPowerUp;
    if (!powerUp)
        ShowPanelObject(selectionInfoPanel, true);
    if (manager != nullptr && manager->IsLocalTurn())
    {
        ShowPanelObject(moveOrdersPanel, Contains(package.orderKinds, kMoveOrders));
        ShowPanelObject(fireOrdersPanel, Contains(package.orderKinds, kFireOrders));
    }
    else
    {
        ShowPanelObject(moveOrdersPanel, false);
        ShowPanelObject(fireOrdersPanel, false);
        ShowPanelObject(selectionInfoPanel, false);
    }
}

void HudPanelController::OnRigScaleChanged(float newScale)
{
    Ref<VrRigController> rig = VrRigController::get_Instance();
    const float ratio = rig->ReferenceScale() / newScale;
    const float width = kReferenceLineWidth / ratio;
    if (std::isfinite(newScale) && newScale > 0 && std::isfinite(width) && width > 0)
    {
        selectionLineWidth = width;
        return;
    }
    if (!warnedBadScale)
    {
        warnedBadScale = true;
        Debug::LogWarning(
            "HudPanelController: the VR rig's scale is 0 or not finite; the selection line keeps its width"_s, this);
    }
}

void HudPanelController::OnPointerScroll(float amount)
{
    if (listObject == nullptr || !listObject->get_activeInHierarchy())
        return;
    for (const Ref<QuellinEngine::UI::Scrollbar>& bar : {listScrollbarA, listScrollbarB})
        if (bar != nullptr)
            bar->set_value(bar->get_value() - kScrollStep * amount);
}

void HudPanelController::OnThrottleSliderChanged(float)
{
    ApplyThrottleAndRefresh();
}

void HudPanelController::ApplyThrottleAndRefresh()
{
    PanelControls()->ApplyThrottleFromSlider();
    if (Ref<BattleHudController> hud = BattleHudController::get_Instance())
        hud->RefreshThrottleFill();
}

void HudPanelController::HideHudMessage()
{
    if (Ref<BattleHudController> hud = BattleHudController::get_Instance())
        hud->HideMessage();
}

// ---- Relays ----

void HudPanelController::RelayTurnRight(bool fast)
{
    PanelControls()->TurnRight(fast);
}
void HudPanelController::RelayTurnLeft(bool fast)
{
    PanelControls()->TurnLeft(fast);
}
void HudPanelController::RelayElevationUp(bool fast)
{
    PanelControls()->RaiseElevation(fast);
}
void HudPanelController::RelayElevationDown(bool fast)
{
    PanelControls()->LowerElevation(fast);
}
void HudPanelController::RelayFire()
{
    PanelControls()->Fire();
}
void HudPanelController::RelayBattleOption()
{
    PanelControls()->ToggleOption();
}
void HudPanelController::RelaySignalShip()
{
    PanelControls()->SignalShip();
}
void HudPanelController::RelayClearSelection()
{
    PanelControls()->ClearSelection();
}
void HudPanelController::RelayDeselectTurret()
{
    PanelControls()->DeselectTurret();
}
void HudPanelController::RelayHelm()
{
    PanelControls()->SelectHelm();
}
void HudPanelController::RelayAimViewOn()
{
    PanelControls()->EnterAimView();
}
void HudPanelController::RelayAimViewOff()
{
    PanelControls()->LeaveAimView();
}
void HudPanelController::RelaySpecialCommandA()
{
    PanelControls()->SpecialCommandA();
}
void HudPanelController::RelaySpecialCommandB()
{
    PanelControls()->SpecialCommandB();
}
void HudPanelController::RelaySpecialCommandC()
{
    PanelControls()->SpecialCommandC();
}
void HudPanelController::RelayEndTurn()
{
    PanelControls()->EndTurn();
}
void HudPanelController::RelayPowerUps()
{
    PanelControls()->OpenPowerUps();
}
void HudPanelController::RelayReapplyHeading()
{
    PanelControls()->ReapplyHeading();
}
void HudPanelController::RelayReapplyElevation()
{
    PanelControls()->ReapplyElevation();
}
void HudPanelController::RelayConfirmTarget()
{
    PanelControls()->ConfirmTarget();
}
void HudPanelController::RelayClosePowerUpList()
{
    PanelControls()->ClosePowerUpList();
}
void HudPanelController::RelayHidePowerUpInfo()
{
    PanelControls()->HidePowerUpInfo();
}
void HudPanelController::RelayVrOptions()
{
    HudMarkerController::get_Instance()->OpenVrOptionsPanel();
}
void HudPanelController::RelayPlayerLeft()
{
    PanelControls()->OnPlayerLeft();
}
void HudPanelController::RelayLeaveToMenu()
{
    PanelControls()->LeaveToMenu();
}
void HudPanelController::RelayCancelTimedAction()
{
    PanelControls()->CancelTimedAction();
}
} // namespace Game

SCRIPT_REFLECT(
    Game::HudPanelController, "Game", SCRIPT_FIELD(panelCanvasGroup), SCRIPT_FIELD(fadeFullDot),
    SCRIPT_FIELD(fadeLowDot), SCRIPT_FIELD(fadeMinAlpha), SCRIPT_FIELD(throttleSlider), SCRIPT_FIELD(auxPanel),
    SCRIPT_FIELD(auxPanelVisible), SCRIPT_FIELD(moveOrdersPanel), SCRIPT_FIELD(fireOrdersPanel),
    SCRIPT_FIELD(selectionInfoPanel), SCRIPT_FIELD(listObject), SCRIPT_FIELD(listScrollbarA),
    SCRIPT_FIELD(listScrollbarB), SCRIPT_FIELD(lineOrigin), SCRIPT_FIELD(selectedTransform),
    SCRIPT_FIELD(selectionLine), SCRIPT_FIELD(selectionLineWidth), SCRIPT_FIELD(modeButtonFull),
    SCRIPT_FIELD(modeButtonHalf), SCRIPT_FIELD(modeButtonQuarter), SCRIPT_FIELD(rigBaseHeight),
    SCRIPT_FIELD(rigBaseScale), SCRIPT_FIELD(buttonBaseZ), SCRIPT_FIELD(buttonPushZ), SCRIPT_FIELD(halfScaleFactor),
    SCRIPT_FIELD(quarterScaleFactor), SCRIPT_FIELD(currentViewMode), SCRIPT_FIELD(chatEchoPrefab),
    SCRIPT_FIELD(chatEchoPanel), SCRIPT_FIELD(chatInputPanel), SCRIPT_FIELD(warnedBadScale, SCRIPT_NONSERIALIZED),
    SCRIPT_FIELD(panelContainer), SCRIPT_FIELD(scoreText), SCRIPT_FIELD(turnTimerText), SCRIPT_FIELD(turnTimerPanel),
    SCRIPT_FIELD(controlsPanel), SCRIPT_FIELD(turnBanner), SCRIPT_FIELD(turnBannerName), SCRIPT_FIELD(turnBannerFlag),
    SCRIPT_FIELD(moveOrderButton), SCRIPT_FIELD(fireOrderButton), SCRIPT_FIELD(orderButtonsPanel),
    SCRIPT_FIELD(compassIcon), SCRIPT_FIELD(compassCaption), SCRIPT_FIELD(powerGauge), SCRIPT_FIELD(headingText),
    SCRIPT_FIELD(powerText), SCRIPT_FIELD(turretPanel), SCRIPT_FIELD(specialPanel), SCRIPT_FIELD(powerUpListPanel),
    SCRIPT_FIELD(powerUpInfoPanel), SCRIPT_FIELD(unitListScroll), SCRIPT_FIELD(unitListPanel),
    SCRIPT_FIELD(unitListGrid), SCRIPT_FIELD(unitListArrow), SCRIPT_FIELD(vrCompassRoot), SCRIPT_FIELD(vrHeadingDial),
    SCRIPT_FIELD(vrArcImage), SCRIPT_FIELD(vrRearArcImage), SCRIPT_FIELD(weaponMarker), SCRIPT_FIELD(weaponsContainer),
    SCRIPT_METHOD(Start), SCRIPT_METHOD(Update), SCRIPT_METHOD(LateUpdate), SCRIPT_METHOD(OnEnable),
    SCRIPT_METHOD(OnDisable), SCRIPT_METHOD(SetPanelActive), SCRIPT_METHOD(SetViewMode), SCRIPT_METHOD(SetViewModeFull),
    SCRIPT_METHOD(SetViewModeHalf), SCRIPT_METHOD(SetViewModeQuarter), SCRIPT_METHOD(ShrinkRig), SCRIPT_METHOD(GrowRig),
    SCRIPT_METHOD(MoveRigTo), SCRIPT_METHOD(SetAuxPanelVisible), SCRIPT_METHOD(ShowSelection),
    SCRIPT_METHOD(OnRigScaleChanged), SCRIPT_METHOD(OnPointerScroll), SCRIPT_METHOD(OnThrottleSliderChanged),
    SCRIPT_METHOD(ApplyThrottleAndRefresh), SCRIPT_METHOD(HideHudMessage), SCRIPT_METHOD(RelayTurnRight),
    SCRIPT_METHOD(RelayTurnLeft), SCRIPT_METHOD(RelayElevationUp), SCRIPT_METHOD(RelayElevationDown),
    SCRIPT_METHOD(RelayFire), SCRIPT_METHOD(RelayBattleOption), SCRIPT_METHOD(RelaySignalShip),
    SCRIPT_METHOD(RelayClearSelection), SCRIPT_METHOD(RelayDeselectTurret), SCRIPT_METHOD(RelayHelm),
    SCRIPT_METHOD(RelayAimViewOn), SCRIPT_METHOD(RelayAimViewOff), SCRIPT_METHOD(RelaySpecialCommandA),
    SCRIPT_METHOD(RelaySpecialCommandB), SCRIPT_METHOD(RelaySpecialCommandC), SCRIPT_METHOD(RelayEndTurn),
    SCRIPT_METHOD(RelayPowerUps), SCRIPT_METHOD(RelayReapplyHeading), SCRIPT_METHOD(RelayReapplyElevation),
    SCRIPT_METHOD(RelayConfirmTarget), SCRIPT_METHOD(RelayClosePowerUpList), SCRIPT_METHOD(RelayHidePowerUpInfo),
    SCRIPT_METHOD(RelayVrOptions), SCRIPT_METHOD(RelayPlayerLeft), SCRIPT_METHOD(RelayLeaveToMenu),
    SCRIPT_METHOD(RelayCancelTimedAction));
