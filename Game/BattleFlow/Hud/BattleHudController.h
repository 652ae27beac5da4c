#pragma once
// BattleHudController: the battle scene's screen. It owns the message window and hints, the unit
// list with its order and health bars, the score, the turn timer and banner, the selection marker
// with its aiming compass and arcs, the helm read-outs and throttle, and the game-over window. It
// decides nothing about the battle: the battle manager, the units and the battle controls call its
// operations, and it reads the battle manager and the central state to know what to show.
//
//     BattleHudController::get_Instance()->ShowMessage(true, "Msg_TargetOutOfRange"_s);
//
// One HUD per battle scene: `Awake` sets `Instance` (the next scene's HUD replaces it) and adds
// the HUD's battle view (BattleHudView, below) to the scene's battle manager, which then reaches
// the HUD through the view's table of calls. Operations marked "local" do nothing at all unless
// the turn is played on this device (the manager's `interactive`). Every text the player reads is
// a term translated when it is shown (Translate); a term without a translation shows as itself.
// The references are the scene's; the content builder refuses a HUD prefab that leaves one unset.
#include <cstdint>

#include "Game/BattleFlow/IBattleView.h"
#include "Game/BattleUnits/BattleRecords.h"
#include "Game/BattleUnits/WeaponData.h"
#include "Game/Cameras/ScreenMarkers.h"
#include "Game/Online/RoomServices.h"
#include "Kits/Packages/LineDrawing/LineDrawing.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
class Scrollbar;
class Graphic;
class Image;
class Text;
class Slider;
class Toggle;
class ScrollRect;
class GridLayoutGroup;
} // namespace QuellinEngine::UI

namespace Game
{
using scriptrt::Ref;
class BattleManager;
class AircraftLauncher;
class BattleUnit;
class HudUnitListEntry;
class OffscreenMarker;
class PrefabPool;
class WeaponBase;

class BattleHudController : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(BattleHudController, QuellinEngine::CodeBehaviour);

public:
    using GameObject = QuellinEngine::GameObject;
    using Text = QuellinEngine::UI::Text;
    using Image = QuellinEngine::UI::Image;
    using Graphic = QuellinEngine::UI::Graphic;
    template<class T>
    using List = System::Collections::Generic::List<T>;

    struct Statics
    {
        Ref<BattleHudController> instance;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
    static Ref<BattleHudController> get_Instance() { return S().instance; }
    // The term in the current language (the localization package); a term without a translation
    // shows as itself.
    static Ref<System::String> Translate(Ref<System::String> term);
    // The preference that, at 0, keeps the HUD's canvas and the status displays off (measuring).
    static Ref<System::String> HiddenKey();
    // Every term the HUD composes and shows (class, weapon, power-up, rule, result and game-over
    // terms, messages, hints and the banner's format), for the check that each has an English text.
    static Ref<System::Collections::Generic::List<Ref<System::String>>> ShownTerms();

    // ---- Messages and windows ----
    Ref<GameObject> messageWindow;
    Ref<Text> messageText;
    Ref<GameObject> textPanel;
    Ref<Text> textPanelText;
    Ref<GameObject> dialogPanel;
    Ref<Text> dialogTitleText;
    Ref<Text> dialogBodyText;
    Ref<GameObject> optionsWindow;
    Ref<GameObject> optionsModeButton;                                 // shown in game modes 0 and 1 only
    Ref<scriptrt::Array<Ref<QuellinEngine::UI::Toggle>>> tempoToggles; // toggle i: tempo i + 1
    Ref<QuellinEngine::UI::Slider> musicSlider;
    Ref<GameObject> onlineHiddenObject;
    // Online matches only: the room's chat panel, opened when the battle wakes with its input line
    // hidden, and hidden again by the game-over window, the options and the rules.
    Ref<IChatPanel> chatPanel;
    Ref<GameObject> rulesPanel;
    Ref<GameObject> rulesRowPrefab; // children "Title", "Body" (texts) and "Icon" (the icon's holder)
    Ref<QuellinEngine::Component> rulesContainer;
    Ref<QuellinEngine::UI::Scrollbar> rulesScrollbar;
    Ref<scriptrt::Array<Ref<GameObject>>> ruleIconPrefabs; // by rule id
    Ref<scriptrt::Array<int32_t>> ruleIds;
    Ref<scriptrt::Array<Ref<System::String>>> ruleTerms;
    bool rulesBuilt;
    // Shown only on a screen: hidden at the wake-up of VR builds.
    Ref<scriptrt::Array<Ref<GameObject>>> screenOnlyObjects;

    // ---- Unit list, score and turn ----
    Ref<QuellinEngine::UI::ScrollRect> unitListScroll;
    Ref<QuellinEngine::RectTransform> unitListPanel;
    Ref<QuellinEngine::UI::GridLayoutGroup> unitListGrid;
    Ref<GameObject> unitEntryPrefab;
    Ref<QuellinEngine::Transform> unitListArrow;
    bool unitListCompact;
    float unitListTweenTime;
    Ref<List<Ref<GameObject>>> unitEntries;
    Ref<System::Collections::Generic::Dictionary<Ref<GameObject>, Ref<BattleUnit>>> unitByEntry;
    Ref<Text> scoreText;
    Ref<Text> turnTimerText;
    Ref<GameObject> turnTimerPanel;
    Ref<GameObject> controlsPanel;
    Ref<GameObject> turnBanner;
    Ref<Text> turnBannerName;
    Ref<Image> turnBannerFlag;

    // ---- Selection, compass and orders ----
    Ref<ScreenMarker> selectionMarker;
    Ref<GameObject> moveOrderButton;
    Ref<GameObject> fireOrderButton;
    Ref<GameObject> orderButtonsPanel;
    Ref<GameObject> compassRoot;
    Ref<Image> headingDial;
    Ref<Image> arcImage;
    Ref<Image> rearArcImage;
    // The VR builds' world-space compass (its root carries a FollowMarker), its dial and arcs;
    // the VR companions hold them and the HUD takes them at its VR wake-up.
    Ref<GameObject> vrCompassRoot;
    Ref<Image> vrHeadingDial;
    Ref<Image> vrArcImage;
    Ref<Image> vrRearArcImage;
    Ref<ScreenMarker> compassTargetMarker;
    Ref<ScreenMarker> compassUnitMarker;
    // Pin the compass's unit and target elements to the screen edge while off the view's centre.
    Ref<OffscreenMarker> compassTargetTracker;
    Ref<OffscreenMarker> compassUnitTracker;
    Ref<Image> compassIcon;
    Ref<QuellinEngine::Sprite> shipIconSprite;
    Ref<QuellinEngine::Sprite> turretIconSprite;
    Ref<Text> compassCaption;
    Ref<Image> powerGauge;
    Ref<QuellinEngine::Sprite> shipGaugeSprite;
    Ref<QuellinEngine::Sprite> turretGaugeSprite;
    Ref<Text> headingText;
    Ref<Text> powerText;
    Ref<QuellinEngine::UI::Slider> throttleSlider;
    Ref<Text> orderHeadingText;
    Ref<Text> orderPowerText;
    Ref<GameObject> headingArrowPrefab;
    Ref<QuellinEngine::Transform> headingArrow;
    Ref<QuellinEngine::Component> fireButton;
    QuellinEngine::Vector3 fireButtonPulseScale;
    Ref<GameObject> aimMarker;
    Ref<Graphic> aimMarkerTint;
    Ref<GameObject> depthPanel;
    Ref<scriptrt::Array<Ref<Graphic>>> depthButtonGraphics;
    Ref<GameObject> autoFireMark;
    Ref<Graphic> optionButtonOn;
    Ref<Graphic> optionButtonOff;
    Ref<GameObject> specialControlsPanel;
    Ref<GameObject> specialSubPanelA;
    Ref<GameObject> specialSubPanelB;
    Ref<GameObject> specialSubPanelBAlt;

    // ---- Weapon, turret, special-object and power-up panels ----
    // The selected launcher's commands: `specialSubA` (strike) and `specialSubB` (patrol), which an
    // aircraft type that only scouts does not have, and the flyover.
    Ref<GameObject> specialObjectPanel;
    Ref<GameObject> specialSubA;
    Ref<GameObject> specialSubB;
    Ref<ScreenMarker> weaponMarker;
    Ref<QuellinEngine::Transform> weaponsContainer;
    Ref<GameObject> weaponButtonPrefab;       // carries a TurretSlotIcon
    Ref<GameObject> secondaryButtonPrefab;    // carries a TurretSlotIcon, shown with a launcher
    Ref<List<Ref<GameObject>>> weaponButtons; // the weapon and secondary-weapon buttons shown
    Ref<GameObject> turretPanel;
    Ref<Text> turretKindText;
    Ref<Text> turretStateText;
    Ref<Text> turretDamageText;
    Ref<Text> turretRangeText;
    Ref<Text> turretBarrelsText;
    Ref<Text> turretShotsText;
    Ref<Text> turretReloadText;
    // The selected launcher's figures: its aircraft type, its state and four values of its aircraft
    // (strength, bomb damage, drops per flight, attack radius).
    Ref<GameObject> specialPanel;
    Ref<Text> specialKindText;
    Ref<Text> specialStateText;
    Ref<Text> specialValueText1;
    Ref<Text> specialValueText2;
    Ref<Text> specialValueText3;
    Ref<Text> specialValueText4;
    Ref<GameObject> powerUpListPanel;
    Ref<GameObject> powerUpButtonPrefab; // children "Name", "Text" (texts) and "Icon" (image); a button
    Ref<QuellinEngine::Transform> powerUpContainer;
    Ref<List<Ref<GameObject>>> powerUpButtons;
    Ref<GameObject> powerUpButton;
    Ref<QuellinEngine::Transform> powerUpHiddenAnchor;
    Ref<QuellinEngine::Transform> powerUpShownAnchor;
    Ref<GameObject> powerUpInfoPanel;
    Ref<Text> powerUpNameText;
    Ref<Text> powerUpTextText;
    Ref<Image> powerUpIcon;

    // ---- World anchors and overlays ----
    Ref<GameObject> anchorPrefab;
    Ref<PrefabPool> rangeAnchors;  // 8 copies
    Ref<PrefabPool> impactAnchors; // 10 copies
    Ref<QuellinEngine::Material> boundsLineMaterial;
    Ref<QuellinEngine::Material> rangeRingMaterial;
    Ref<QuellinEngine::Material> impactRingMaterial;
    Ref<List<Ref<LineDrawing::Line>>> rangeRings;
    Ref<List<Ref<LineDrawing::Line>>> impactRings;
    Ref<List<Ref<GameObject>>> boundsLines;
    // The area the battle's set-up gave, outlined when the scene has no camera rig.
    QuellinEngine::Vector2 areaHalfExtents;
    // Children "LeftText", "LeftGraphic", "RightText" and "RightGraphic"; a ScreenMarker on the root.
    Ref<GameObject> rangeLabelPrefab;
    Ref<QuellinEngine::Component> rangeLabelContainer;
    Ref<List<Ref<GameObject>>> rangeLabels;
    // Children "Bearing" and "Distance" (texts); a ScreenMarker on the root.
    Ref<GameObject> impactLabelPrefab;
    Ref<QuellinEngine::Component> impactLabelContainer;
    Ref<List<Ref<GameObject>>> impactLabels;
    // A HudEntryAnimator and a ScreenMarker on the root.
    Ref<GameObject> floatingTextPrefab;
    Ref<QuellinEngine::Component> floatingTextContainer;
    Ref<System::Collections::Generic::Dictionary<Ref<GameObject>, Ref<List<Ref<GameObject>>>>> floatingTexts;
    // A Text and a ScreenMarker on the root.
    Ref<GameObject> unitLabelPrefab;
    Ref<QuellinEngine::Component> unitLabelContainer;
    Ref<GameObject> unitLabelsPanel;
    Ref<List<Ref<GameObject>>> unitLabels;
    // Where the units' status displays and their off-screen arrows live; the canvas rectangle
    // their arrows are placed in.
    Ref<QuellinEngine::Transform> unitDisplayContainer;
    Ref<QuellinEngine::Transform> arrowContainer;
    Ref<QuellinEngine::RectTransform> canvasRect;

    // ---- Game-over window ----
    Ref<GameObject> gameOverWindow;
    Ref<GameObject> noRewardPanel;
    Ref<GameObject> resultEntryPrefab;
    Ref<QuellinEngine::Component> leftColumn;
    Ref<QuellinEngine::Component> rightColumn;
    Ref<Text> winnerTitleText;
    Ref<Text> rewardText;
    Ref<Text> player1RewardText;
    Ref<Text> player2RewardText;
    Ref<Text> player1ScoreText;
    Ref<Text> player2ScoreText;
    Ref<Text> player1FinalText;
    Ref<Text> player2FinalText;
    Ref<Text> player1NameText;
    Ref<Text> player2NameText;
    // The label of the game-over window's continue button.
    Ref<Text> continueText;

    // The scene's name of the aim marker object, found when the HUD wakes.
    static Ref<System::String> AimMarkerName();
    // Child names inside the unit-list entry and the result entry prefabs.
    static Ref<System::String> EntryBackgroundName();
    static Ref<System::String> EntryNameName();
    static Ref<System::String> EntryHealthName();
    static Ref<System::String> ResultHealthName();
    static Ref<System::String> ResultNameName();
    static Ref<System::String> ResultIconName();
    static Ref<System::String> ResultStateName();
    static Ref<System::String> ResultScoreName();

    void ctor();
    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    void Update();
    // The camera event's handler: the HUD shows nothing of it.
    void OnCameraEvent(float a, float b) {}

    // ---- Messages, notices, hints and dialogs ----
    void ShowMessage(bool show, Ref<System::String> term);
    void ShowNotice(bool show, Ref<System::String> text);
    void HideMessage();
    Ref<System::Collections::IEnumerator> HideMessageAfter(float delay);
    void ShowTextPanel(bool show, Ref<System::String> term);
    void ShowDialog(bool show, Ref<System::String> titleTerm, Ref<System::String> bodyTerm);
    void OnNetworkEventA(Ref<System::Object> argument) {}
    void OnNetworkEventB(Ref<System::Object> argument) {}
    // The delay a shown text stays: max(3, 0.09 s per character).
    static float MessageSeconds(int32_t length);

    // ---- Unit list, score, timer and banner ----
    void BuildUnitList();
    void AddUnitEntry(Ref<BattleUnit> unit, int32_t order);
    void RefreshUnitList();
    void ToggleUnitListSize();
    // The fold of ToggleUnitListSize, over `unitListTweenTime` or at once.
    void FoldUnitList(bool animated);
    void SetEntryHealth(int32_t index, float fraction);
    void ShowCurrentScore();
    void SetTurnTimerVisible(bool shown);
    void SetControlsVisible(bool shown);
    void ShowTurnBanner(bool show, Ref<System::String> playerName, int32_t teamIndex);
    void HideTurnBanner();
    // "MM:SS" of the whole seconds left of a turn of `limit` seconds after `elapsed`.
    static Ref<System::String> TimerText(float limit, float elapsed);

    // ---- Selection, compass and orders ----
    void ShowSelection(ObjectSelectionPackage selection);
    void ResetSelectionHud() { ClearSelectionHud(); }
    void ClearSelectionHud();
    void ShowCompass(bool show, Ref<GameObject> target); // local
    void ShowHelmControls();                             // local
    void SetHeadingDisplay(float heading);               // local
    void SetPowerDisplay(float value);                   // local
    void SetSliderValue(float value);
    void RefreshThrottleFill();
    void ShowFireResult(); // local
    void ShowOrderValues(float bearing, float distance);
    void PulseFireButton();
    void ShowAimMarker(bool show, QuellinEngine::Color colour);
    void SetMarkerPosition(QuellinEngine::Vector3 position);
    void ShowDepthButtons();
    void SetBattleOptionButton(bool on);
    void ShowShipArrow(Ref<GameObject> unit);
    void PointArrowAtSelectedTurret();

    // ---- Weapon, turret and power-up panels ----
    void ShowWeaponButtons(Ref<scriptrt::Array<Ref<WeaponBase>>> weapons); // local
    // One button per launcher beside the weapon buttons; `value` 1: the unit may launch now.
    void ShowSecondaryButtons(Ref<scriptrt::Array<Ref<AircraftLauncher>>> secondaries, int32_t value); // local
    void ClearWeaponButtons();
    void ShowTurretInfo(Ref<GameObject> turret); // local
    void FillTurretPanel(bool show, Ref<WeaponData> data, Ref<System::String> stateTerm, QuellinEngine::Color colour);
    // The chosen launcher's panel: its commands and its figures in its state's colour.
    void ShowSpecialObjectInfo(Ref<GameObject> special); // local
    void FillSpecialPanel(bool show, Ref<WeaponData> data, Ref<System::String> stateTerm, QuellinEngine::Color colour);
    // A touch on the button of a weapon that cannot be chosen (destroyed, reloading, no launch
    // left): its panel shows its state; the buttons and the order stay as they were.
    void ShowWeaponState(Ref<WeaponBase> weapon); // local
    // The state term and colour of a weapon's panel: destroyed (red), busy (yellow: a turret
    // reloading, a launcher with a launch chosen or none left), else ready (green).
    static void WeaponState(Ref<WeaponBase> weapon, Ref<System::String>& term, QuellinEngine::Color& colour);
    // The strike at a point chosen on a launcher: the compass for its bearing and the controls to
    // mark the point and launch.
    void ShowLauncherAim();                   // local
    void ShowSpecialControls(bool a, bool b); // local
    void ShowSpecialCommandB(bool b);         // local
    void ShowSpecialCommandBAlt();            // local
    void ShowSpecialCommandC();               // local
    void HideSpecialObjectPanel();            // local
    void HideSpecialControls();
    void TogglePowerUpList(Ref<List<Ref<QuellinEngine::CodeBehaviour>>> powerUps); // local
    void ClosePowerUpList();
    void UsePowerUpButton(Ref<GameObject> button);
    // The game-over window's continue button: the prefab cannot point at the battle scene's
    // controls, so the press goes through the HUD to `BattleControls.LeaveOrContinue`.
    void LeaveOrContinue();
    void ShowPowerUpInfo(bool show, int32_t kind);
    // The power-up of `kind` chosen from the list: the list closes, its info shows, and the
    // controls its kind aims with: a place marked (Target) and confirmed (Launch for the strike,
    // which also takes its bearing, Confirm for the others); the unit kinds wait for a unit to be
    // tapped (then ShowSelection offers Confirm). Cancel puts it back.
    void ShowPowerUpControls(int32_t kind); // local
    // The chosen power-up was put back or used: its controls and info go.
    void HidePowerUpControls();
    void ShowPowerUpButton(bool show);
    QuellinEngine::Vector3 get_PowerUpButtonPosition();
    void set_PowerUpButtonPosition(QuellinEngine::Vector3 value);
    // The resources path of a power-up kind's icon ("hud/powerups/<kind name>").
    static Ref<System::String> PowerUpIconPath(int32_t kind);

    // ---- World overlays ----
    // The four lines around the camera rig's free area (without a rig `areaHalfExtents`), at
    // height 10 on the HUD line layer.
    void DrawBattleAreaBounds();
    void ShowRangeRings(Ref<GameObject> weapon, Ref<WeaponData> data); // local
    // A ring of `radius` around `centre` (at height 10) with a label on either side; a radius that
    // is negative or not finite draws nothing (one warning).
    void DrawRangeRing(Ref<System::String> labelTerm, float radius, QuellinEngine::Vector3 centre,
                       QuellinEngine::Color colour);
    void ClearRangeRings();
    void ShowImpactMarker(QuellinEngine::Vector3 point, float radius, float distance); // local
    void DrawImpactMarker(float radius, QuellinEngine::Vector3 point, float bearing, float distance);
    void ClearImpactMarkers();
    // A text rising over `target`, stacked above the ones already there, gone after
    // 2 s + 0.5 s per text then over it.
    void AddListEntry(Ref<System::String> text, Ref<GameObject> target);
    Ref<System::Collections::IEnumerator> RemoveEntryAfter(Ref<GameObject> target, Ref<GameObject> entry, float delay);
    void ShowUnitLabelsPanel();
    void AddUnitLabel(Ref<GameObject> target, Ref<System::String> text);
    void AddUnitLabel(Ref<GameObject> target, Ref<System::String> text, QuellinEngine::Color colour);
    void ClearUnitLabels();
    // The texts the overlays compose.
    static Ref<System::String> PartLabelText(int32_t partKind, int32_t health, int32_t maxHealth);
    static Ref<System::String> WeaponHitText(int32_t weaponKind, int32_t nameCode, bool destroyed);
    static Ref<System::String> BoundsLineName(int32_t index);

    // ---- Options window and rules panel ----
    void SyncOptionToggles();
    void ToggleOptionsWindow();
    // The wake-up's online step: in game mode 3 the registered chat panel is opened, its message
    // area hidden; otherwise there is none.
    void OpenOnlineChat();
    // The chat panel's message area out of the way (online battles only).
    void HideChat();
    // The VR wake-up: the VR rule texts, the screen-only objects hidden, and every element the
    // two VR companions (HudMarkerController, HudPanelController) hold in place of the HUD's own.
    void TakeVrCopies();
    // In VR builds a haptic pulse on the pointing controller (shown and hidden messages).
    void VrControllerFeedback();
    // The VR compass on `at`, turned flat onto the sea under its heading: Euler (90, y, z).
    void PlaceVrCompass(Ref<GameObject> at);
    // The height the VR compass floats at over `target`: its hull collider's bounds.
    float CompassHeight(Ref<GameObject> target);
    static Ref<System::String> VrCompassHullTag();
    void ShowRulesPanel(bool show);
    // VR builds, while the unit list shows: its scrollbar's value moves by -0.15 x amount.
    void ScrollList(float amount);
    void ScrollRulesPanel(float delta);

    // ---- Game over ----
    // `winnerSide`: the side that won (its first player takes the title and the reward), -1 a draw.
    void ShowGameOver(int32_t winnerSide, Ref<scriptrt::Array<int32_t>> finalScores);
    // A unit's score value as the result shows it: truncated toward zero, 0 for a divisor of 0.
    static int32_t ResultScore(int32_t scoreValue, int32_t divisor);

    // The first-time hint of counter `counter` (1-7): shown while the counter is below `limit`
    // (2 for the counted hints, 1 for the once-only ones), then counted and kept in its preference.
    bool ShowHint(int32_t counter, int32_t limit, Ref<System::String> term);

private:
    static bool LocalTurn();
    static Ref<BattleManager> Manager();
    // The background and name graphics of unit-list entry `index`, found once and then held: the
    // list is recoloured on every turn, and searching each entry's children by name dominated that.
    void HeldEntryGraphics(int32_t index, const Ref<GameObject>& entry, Ref<Graphic>& background, Ref<Graphic>& name);
    Ref<IBattleView> view;
    // Parallel to unitEntries; a slot whose entry is no longer the one listed there is found anew.
    Ref<List<Ref<GameObject>>> heldEntries;
    Ref<List<Ref<Graphic>>> heldBackgrounds;
    Ref<List<Ref<Graphic>>> heldNames;
};

// The HUD's battle view: each call of the battle manager (IBattleView) goes to one HUD operation.
//
// | view call                           | HUD operation                                        |
// |-------------------------------------|------------------------------------------------------|
// | BuildUnitList                       | BuildUnitList                                        |
// | ResetOrderControls                  | ResetSelectionHud                                    |
// | HideOrderControls                   | ShowFireResult                                       |
// | ShowShipControls                    | ShowHelmControls                                     |
// | ShowAllTurrets(on)                  | SetBattleOptionButton(on)                            |
// | SetPowerSlider(v)                   | SetSliderValue(v)                                    |
// | SetPowerDisplay(v)                  | SetPowerDisplay(v)                                   |
// | SetHeadingDisplay(v)                | SetHeadingDisplay(v)                                 |
// | ShowCommandPanel(shown)             | SetControlsVisible(shown)                            |
// | RefreshPlayerList                   | RefreshUnitList                                      |
// | RefreshUnitList                     | RefreshUnitList                                      |
// | RefreshTurnDisplay                  | ShowCurrentScore                                     |
// | ShowCurrentScore(player, score)     | ShowCurrentScore                                     |
// | SetUnitHealth(unitId, fraction)     | SetEntryHealth(unitId, fraction)                     |
// | SetTurnTimerVisible(shown)          | SetTurnTimerVisible(shown)                           |
// | ShowTurnBanner(player, unit, ...)   | ShowTurnBanner(true, the banner text, faction)       |
// | HideTurnBanner                      | HideTurnBanner                                       |
// | ShowSelection(selection)            | ShowSelection(selection)                             |
// | ShowOrderValues(heading, speed)     | ShowOrderValues(heading, speed)                      |
// | ShowUnitMessage(term)               | ShowMessage(true, term)                              |
// | ShowChooseTurretMessage             | ShowMessage(true, "Msg_ChooseTurret")                |
// | ShowSetPowerMessage                 | ShowMessage(true, "Msg_SetPower")                    |
// | ShowSpeedLocked                     | ShowMessage(true, "Msg_SpeedLocked")                 |
// | ShowMessage(text, show)             | ShowNotice(show, text)                               |
// | ShowGameOver(side, scores)          | ShowGameOver(side, scores); the profile's points to  |
// |                                     | the LeaderboardReporter                              |
// | ShowLevelUp(old, new)               | ProgressNoticeQueue.ShowLevelUp(old, new)            |
// | AdvanceLevelUp                      | ProgressNoticeQueue.ShowCurrent                      |
// | ShowTurretPanel(turret)             | ShowTurretInfo(turret)                               |
// | ShowWeaponButtons(unit)             | ShowWeaponButtons(the unit's weapons)                |
// | ShowAircraftButtons(unit, enabled)  | ShowSecondaryButtons(the unit's launchers, enabled)  |
// | ShowLauncherPanel(launcher)         | ShowSpecialObjectInfo(launcher)                      |
// | ShowLauncherDisplay                 | ShowLauncherAim                                      |
// | ShowLauncherKind4Panel              | ShowSpecialCommandBAlt                               |
// | ShowLauncherSelector(variant)       | ShowSpecialCommandB(variant = 1)                     |
// | ShowLauncherControls(variant)       | ShowSpecialCommandC                                  |
// |   (each launcher command)           | and ShowWeaponState(the launcher): busy              |
// | ShowPowerUpList(powerUps)           | TogglePowerUpList(powerUps)                          |
// | SetPowerUpButton(shown)             | ShowPowerUpButton(shown)                             |
// | ShowPickUpNotice(kind)              | ShowPowerUpInfo(true, kind)                          |
// | ShowPowerUpPanel                    | ShowPowerUpControls(the chosen power-up's kind)      |
// | ShowPowerUpRefused(kind, term)      | ShowMessage(true, term)                              |
// | ShowPowerUpCancelled(kind)          | HidePowerUpControls                                  |
// | OrderIssued(order)                  | a power-up's order: HidePowerUpControls              |
// | ShowBattleArea(half extents)        | DrawBattleAreaBounds                                 |
// | ShowDamageText(unit, damage)        | AddListEntry(the damage, unit)                       |
// | ShowUnitText(unit, term)            | AddListEntry(the term translated, unit)              |
// | ShowWeaponHitText(unit, ...)        | AddListEntry(WeaponHitText(...), unit)               |
// | ShowPartLabels(unit)                | ShowUnitLabelsPanel                                  |
// | ShowPartLabel(part, kind, h, max)   | AddUnitLabel(part, PartLabelText, white; red at 0)   |
// | HidePartLabels                      | ClearUnitLabels                                      |
// | ShowImpactMarker(point, r, d)       | ShowImpactMarker(point, r, d)                        |
// | ShowAreaWarning(unit, true)         | ShowMessage(true, "Msg_AreaWarning") and             |
// |                                     | AddListEntry("Status_AreaWarning" translated, unit)  |
//
// The banner text is the translation of "TurnBanner" with the player's name, the unit's name,
// the round and the round limit in its places {0} to {3}.
class BattleHudView : public System::Object, public IBattleView
{
    SCRIPT_CLASS(BattleHudView, System::Object);

public:
    Ref<BattleHudController> hud;

    static Ref<System::String> BannerText(int32_t playerNumber, Ref<System::String> unitName, int32_t round,
                                          int32_t roundLimit);

    void BuildUnitList() override;
    void ResetOrderControls() override;
    void HideOrderControls() override;
    void ShowShipControls() override;
    void ShowAllTurrets(bool on) override;
    void SetPowerSlider(float value) override;
    void SetPowerDisplay(float value) override;
    void SetHeadingDisplay(float value) override;
    void ShowCommandPanel(bool shown) override;
    void RefreshPlayerList() override;
    void RefreshUnitList() override;
    void RefreshTurnDisplay() override;
    void ShowCurrentScore(int32_t player, int32_t score) override;
    void SetUnitHealth(int32_t unitId, float fraction) override;
    void SetTurnTimerVisible(bool shown) override;
    void ShowTurnBanner(int32_t playerNumber, Ref<System::String> unitName, int32_t round, int32_t roundLimit,
                        int32_t faction) override;
    void HideTurnBanner() override;
    void ShowSelection(ObjectSelectionPackage selection) override;
    void ShowOrderValues(float heading, float speed) override;
    void ShowUnitMessage(Ref<System::String> term) override;
    void ShowChooseTurretMessage() override;
    void ShowSetPowerMessage() override;
    void ShowSpeedLocked() override;
    void ShowMessage(Ref<System::String> message, bool show) override;
    void ShowGameOver(int32_t winnerSide, Ref<scriptrt::Array<int32_t>> scoresAtEnd) override;
    void ShowLevelUp(int32_t oldLevel, int32_t newLevel) override;
    void AdvanceLevelUp() override;
    void ShowTurretPanel(Ref<GameObject> turret) override;
    void ShowWeaponButtons(Ref<GameObject> unit) override;
    void ShowAircraftButtons(Ref<GameObject> unit, bool enabled) override;
    void ShowLauncherPanel(Ref<GameObject> launcher) override;
    void ShowLauncherDisplay() override;
    void ShowLauncherKind4Panel() override;
    void ShowLauncherSelector(int32_t variant) override;
    void ShowLauncherControls(int32_t variant) override;
    void ShowPowerUpList(Ref<System::Collections::Generic::List<Ref<QuellinEngine::CodeBehaviour>>> powerUps) override;
    void SetPowerUpButton(bool shown) override;
    void ShowPickUpNotice(int32_t powerUpKind) override;
    void ShowPowerUpPanel() override;
    void ShowPowerUpRefused(int32_t powerUpKind, Ref<System::String> term) override;
    void ShowPowerUpCancelled(int32_t powerUpKind) override;
    void OrderIssued(OrderPackage order) override;
    void ShowBattleArea(QuellinEngine::Vector2 halfExtents) override;
    void ShowDamageText(Ref<GameObject> unit, int32_t damage) override;
    void ShowUnitText(Ref<GameObject> unit, Ref<System::String> term) override;
    void ShowWeaponHitText(Ref<GameObject> unit, int32_t weaponKind, int32_t nameCode, bool destroyed) override;
    void ShowPartLabels(Ref<GameObject> unit) override;
    void ShowPartLabel(Ref<GameObject> part, int32_t partKind, int32_t health, int32_t maxHealth) override;
    void HidePartLabels() override;
    void ShowImpactMarker(QuellinEngine::Vector3 position, float radius, float distance) override;
    void ShowAreaWarning(Ref<GameObject> unit, bool warned) override;
};

// The click of one power-up button of the HUD's list: hands the button to UsePowerUpButton.
class PowerUpButtonClosure : public System::Object
{
    SCRIPT_CLASS(PowerUpButtonClosure, System::Object);

public:
    Ref<BattleHudController> hud;
    Ref<QuellinEngine::GameObject> button;

    void Invoke();
};
} // namespace Game
