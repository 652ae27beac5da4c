#pragma once
// The VR variant of the campaign map's screen: world-space panels in front of the viewer.
//
// VrMapHud: the VR copies of the HUD's windows (next turn, options, confirmation, game over, help,
// the labels and the movement entries); places a window in front of the viewer when it opens,
// scrolls its list by the VR pointer and keeps the music volume.
//
// VrGazeFadePanel: the VR copies of the side panels (action menu, fleet menu, movement window,
// command panel, messages, territory statistics); fades out as the viewer looks away and scrolls
// its two lists.
//
//     VrMapHud::get_Instance()->PlaceInFront(window);
//     float alpha = VrGazeFadePanel::AlphaFor(dot, 0.6f, 0.2f, 0.1f);
//
// MainSceneController takes their widgets (TakeOver) in VR builds only; elsewhere they are unused.
#include <cstdint>

#include "ScriptAPI/CanvasGroup.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Behaviour.h"
#include "ScriptUI/Controls/Button.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"
#include "Game/Cameras/Vr/VrPointerInputModule.h"
#include "scriptrt/Delegate.h"

namespace Game
{
using scriptrt::Ref;
class MainSceneController;

class VrMapHud : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(VrMapHud, QuellinEngine::CodeBehaviour);

public:
    using GameObject = QuellinEngine::GameObject;
    using Text = QuellinEngine::UI::Text;

    struct Statics
    {
        Ref<VrMapHud> instance;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
    static Ref<VrMapHud> get_Instance() { return S().instance; }

    Ref<GameObject> windowA;
    Ref<QuellinEngine::UI::Slider> volumeSlider;
    float nearDistance;
    float baseHeight;
    float heightScale;
    float windowBExtraHeight;
    float minHeight;
    float distance;
    Ref<GameObject> windowB;
    Ref<GameObject> scrollRoot;
    Ref<QuellinEngine::UI::Scrollbar> scrollBar;
    // The HUD widgets the main scene controller takes over.
    Ref<GameObject> territoryLabelPrefab;
    Ref<QuellinEngine::Transform> labelRoot;
    Ref<GameObject> movementEntryPrefab;
    Ref<GameObject> nextTurnWindow;
    Ref<Text> nextTurnText;
    Ref<QuellinEngine::UI::Image> nextTurnFlag;
    Ref<GameObject> optionsMenu;
    Ref<GameObject> confirmationWindow;
    Ref<Text> confirmationText;
    Ref<GameObject> gameOverWindow;
    Ref<QuellinEngine::UI::Button> gameOverButton;
    Ref<Text> gameOverTitle, gameOverWinnerText, gameOverResultText, gameOverTurnText, gameOverScoreText;
    Ref<QuellinEngine::UI::Image> gameOverFlag;
    Ref<QuellinEngine::Transform> statsRoot;
    Ref<GameObject> helpWindow;
    Ref<GameObject> helpListRoot;

    void ctor();
    void Awake();
    void OnEnable();
    void OnDisable();

    void PlaceWindowA() { PlaceInFront(windowA); }
    void PlaceWindowA2() { PlaceInFront(windowA); }
    void PlaceWindowB() { PlaceInFront(windowB); }
    // In front of the viewer of the VR rig (nothing without one).
    void PlaceInFront(Ref<GameObject> window);
    // The placement itself: `vrView` with the rig's scale `rigScale` and its root's x scale.
    void PlaceFrom(Ref<GameObject> window, QuellinEngine::Vector3 eye, QuellinEngine::Vector3 forward,
                   QuellinEngine::Vector3 up, bool vrView, float rigScale, float rootScaleX);
    void OnScroll(float delta);
    void OnVolumeChanged();
    void OnHelpClosed();
    void OnOptionsPressed();
    // Replaces the controller's HUD references by this panel's; how many it replaced.
    int32_t TakeOver(Ref<MainSceneController> controller);

private:
    Ref<VrPointerEventHandler> scrollHandler;
};

class VrGazeFadePanel : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(VrGazeFadePanel, QuellinEngine::CodeBehaviour);

public:
    using GameObject = QuellinEngine::GameObject;
    using Text = QuellinEngine::UI::Text;

    struct Statics
    {
        Ref<VrGazeFadePanel> instance;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
    static Ref<VrGazeFadePanel> get_Instance() { return S().instance; }

    Ref<QuellinEngine::CanvasGroup> canvasGroup;
    float fullVisibleDot;
    float fadeStartDot;
    float minAlpha;
    Ref<GameObject> listRootA;
    Ref<QuellinEngine::UI::Scrollbar> listBarA;
    Ref<GameObject> listRootB;
    Ref<QuellinEngine::UI::Scrollbar> listBarB1;
    Ref<QuellinEngine::UI::Scrollbar> listBarB2;
    Ref<QuellinEngine::Transform> viewer; // the head camera; the main camera when unset
    // The side widgets the main scene controller takes over.
    Ref<GameObject> actionMenu;
    Ref<GameObject> moveButton, shipyardButton, scoutButton, fleetManagerButton;
    Ref<GameObject> fleetMenuPanel;
    Ref<GameObject> movementPanel;
    Ref<GameObject> sourceListRoot, targetListRoot;
    Ref<GameObject> commandPanel;
    Ref<GameObject> messageWindow;
    Ref<Text> messageText;
    Ref<GameObject> territoryStatsPanel;
    Ref<GameObject> topBar;
    Ref<GameObject> actionButton2, actionButton5;
    Ref<Text> scoutButtonText;
    Ref<QuellinEngine::UI::Button> fleetMenuButton;
    Ref<QuellinEngine::Transform> fleetListRoot;
    Ref<GameObject> fleetModePanel;
    Ref<GameObject> shipDetailsPanel;
    Ref<Text> movementTitle;
    Ref<QuellinEngine::Behaviour> targetCover;
    Ref<Text> sourceNameText, targetNameText, targetTransportsText;
    Ref<Text> shipNameText, shipTypeText;
    Ref<QuellinEngine::UI::Image> movementModeIcon;
    Ref<QuellinEngine::Transform> equipmentRoot;
    Ref<GameObject> mapOnlyPanel;
    Ref<Text> moneyText, scoutPointsText;
    Ref<GameObject> computerActionWindow;
    Ref<Text> computerActionText;
    Ref<GameObject> vrToggledObject;
    Ref<Text> territoryNameText, territoryDescriptionText, territoryIncomeText, territoryShipsText;
    Ref<Text> defenceKind3Text, defenceKind5Text, territoryTransportsText, portCapacityText;
    Ref<GameObject> portIcon;
    Ref<QuellinEngine::UI::Image> territoryOwnerFlag;

    void ctor();
    void Awake();
    void OnEnable();
    void OnDisable();
    void Update();

    // alpha for the dot product `f` of the view direction and the direction to the panel.
    static float AlphaFor(float f, float fullDot, float startDot, float floorAlpha);
    // One fade step for the viewer at `eye` looking along `forward`.
    void FadeFrom(QuellinEngine::Vector3 eye, QuellinEngine::Vector3 forward);
    void OnScrollA(float delta);
    void OnScrollB(float delta);
    void CloseMessage();
    // Replaces the controller's side references by this panel's; how many it replaced.
    int32_t TakeOver(Ref<MainSceneController> controller);

private:
    Ref<VrPointerEventHandler> scrollA;
    Ref<VrHorizontalPointerEventHandler> scrollB;
};
} // namespace Game
