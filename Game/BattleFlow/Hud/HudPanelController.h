#pragma once
// HudPanelController: the battle HUD's second VR companion. It carries the relays of the battle's
// control panel (in VR the panel floats in the world), draws a line from the VR rig to the
// selected unit, fades its panel by the viewer's gaze, switches three view modes (the rig at full,
// half and quarter scale, each at a matching height), scrolls two bars by the VR pointer's scroll
// and, in VR online matches, echoes the chat's text on a panel of its own.
//
//     HudPanelController::get_Instance()->SetViewMode(2);     // quarter scale, its button pushed
//     HudPanelController::MoveRigTo(x, z);                    // the pointer's teleport
//
// Outside VR builds the rig steps do nothing (a flat scene has no rig). A rig scale of 0 or one
// that is not finite leaves the line's width as it was, with one warning.
#include "Game/BattleUnits/BattleRecords.h"
#include "Game/Cameras/ScreenMarkers.h"
#include "Game/Foundation/Singletons.h"
#include "ScriptAPI/CanvasGroup.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/LineRenderer.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptUI/Controls/ScrollRect.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"
#include "ScriptUI/Layout/GridLayoutGroup.h"

namespace Game
{
class HudPanelController : public SceneSingleton<HudPanelController>
{
    SCRIPT_CLASS(HudPanelController, SceneSingleton<HudPanelController>);

public:
    using GameObject = QuellinEngine::GameObject;
    using Transform = QuellinEngine::Transform;
    using Vector3 = QuellinEngine::Vector3;

    // The shader of the selection line's material.
    static Ref<System::String> LineShaderName();
    // The chat echo's place under the chat input panel.
    static constexpr float kChatEchoX = 90.0f;
    static constexpr float kChatEchoY = -800.0f;
    static constexpr float kChatEchoZ = -100.0f;

    // ---- Fields (references are scene data) ----
    Ref<QuellinEngine::CanvasGroup> panelCanvasGroup;
    float fadeFullDot;
    float fadeLowDot;
    float fadeMinAlpha;
    Ref<QuellinEngine::UI::Slider> throttleSlider;
    Ref<GameObject> auxPanel;
    bool auxPanelVisible;
    Ref<GameObject> moveOrdersPanel;
    Ref<GameObject> fireOrdersPanel;
    Ref<GameObject> selectionInfoPanel;
    Ref<GameObject> listObject;
    Ref<QuellinEngine::UI::Scrollbar> listScrollbarA;
    Ref<QuellinEngine::UI::Scrollbar> listScrollbarB;
    Ref<GameObject> lineOrigin;
    Ref<Transform> selectedTransform;
    Ref<QuellinEngine::LineRenderer> selectionLine;
    float selectionLineWidth;
    Ref<GameObject> modeButtonFull;
    Ref<GameObject> modeButtonHalf;
    Ref<GameObject> modeButtonQuarter;
    float rigBaseHeight;
    float rigBaseScale;
    float buttonBaseZ;
    float buttonPushZ;
    float halfScaleFactor;
    float quarterScaleFactor;
    int32_t currentViewMode;
    Ref<GameObject> chatEchoPrefab;
    Ref<GameObject> chatEchoPanel;
    // The chat input panel the echo hangs under; when unset, the object named "ChatInputPanel".
    Ref<Transform> chatInputPanel;
    bool warnedBadScale;
    // Where a VR status display's details panel shows: on the floating control panel, not over the
    // unit.
    Ref<Transform> panelContainer;

    // The world-space copies of the HUD's control-panel elements on the VR rig: in VR builds the
    // battle HUD takes each at its wake-up in place of its own element of the same name (the
    // throttle slider above is one of them).
    Ref<QuellinEngine::UI::Text> scoreText;
    Ref<QuellinEngine::UI::Text> turnTimerText;
    Ref<GameObject> turnTimerPanel;
    Ref<GameObject> controlsPanel;
    Ref<GameObject> turnBanner;
    Ref<QuellinEngine::UI::Text> turnBannerName;
    Ref<QuellinEngine::UI::Image> turnBannerFlag;
    Ref<GameObject> moveOrderButton;
    Ref<GameObject> fireOrderButton;
    Ref<GameObject> orderButtonsPanel;
    Ref<QuellinEngine::UI::Image> compassIcon;
    Ref<QuellinEngine::UI::Text> compassCaption;
    Ref<QuellinEngine::UI::Image> powerGauge;
    Ref<QuellinEngine::UI::Text> headingText;
    Ref<QuellinEngine::UI::Text> powerText;
    Ref<GameObject> turretPanel;
    Ref<GameObject> specialPanel;
    Ref<GameObject> powerUpListPanel;
    Ref<GameObject> powerUpInfoPanel;
    // The unit list's copy: its entries are added here in VR.
    Ref<QuellinEngine::UI::ScrollRect> unitListScroll;
    Ref<QuellinEngine::RectTransform> unitListPanel;
    Ref<QuellinEngine::UI::GridLayoutGroup> unitListGrid;
    Ref<Transform> unitListArrow;
    Ref<GameObject> vrCompassRoot;
    Ref<QuellinEngine::UI::Image> vrHeadingDial;
    Ref<QuellinEngine::UI::Image> vrArcImage;
    Ref<QuellinEngine::UI::Image> vrRearArcImage;
    // The weapon icons' copy (the guns to choose when the fire order opens): the flat icons sit
    // over the ship on the screen, which the controller's ray does not reach.
    Ref<ScreenMarker> weaponMarker;
    Ref<Transform> weaponsContainer;

    void ctor();
    void Start();
    void Update();
    void LateUpdate();
    void OnEnable();
    void OnDisable();

    void SetPanelActive(bool show, Ref<System::String> text);
    void SetViewMode(int32_t mode);
    void SetViewModeFull() { SetViewMode(0); }
    void SetViewModeHalf() { SetViewMode(1); }
    void SetViewModeQuarter() { SetViewMode(2); }
    static void ShrinkRig();
    static void GrowRig();
    static void MoveRigTo(float x, float z);
    void SetAuxPanelVisible(bool visible);
    void ShowSelection(ObjectSelectionPackage package);
    void OnRigScaleChanged(float newScale);
    void OnPointerScroll(float amount);
    void OnThrottleSliderChanged(float value);
    void ApplyThrottleAndRefresh();
    void HideHudMessage();
    // The gaze fade's alpha for a dot product of the gaze and the direction to the panel.
    float FadeAlpha(float dot);
    // One frame of the selection line and one of the gaze fade (what Update and LateUpdate do).
    void UpdateSelectionLine();
    void UpdateGazeFade();

    // ---- Button relays of the control panel ----
    void RelayTurnRight(bool fast);
    void RelayTurnLeft(bool fast);
    void RelayElevationUp(bool fast);
    void RelayElevationDown(bool fast);
    void RelayFire();
    void RelayBattleOption();
    void RelaySignalShip();
    void RelayClearSelection();
    void RelayDeselectTurret();
    void RelayHelm();
    void RelayAimViewOn();
    void RelayAimViewOff();
    void RelaySpecialCommandA();
    void RelaySpecialCommandB();
    void RelaySpecialCommandC();
    void RelayEndTurn();
    void RelayPowerUps();
    void RelayReapplyHeading();
    void RelayReapplyElevation();
    void RelayConfirmTarget();
    void RelayClosePowerUpList();
    void RelayHidePowerUpInfo();
    void RelayVrOptions();
    // The disconnect window's leave in a VR online match: the battle ends by the room's count.
    void RelayPlayerLeft();
    void RelayLeaveToMenu();
    void RelayCancelTimedAction();

private:
    static void SetLocalZ(const Ref<GameObject>& button, float z);
};
} // namespace Game
