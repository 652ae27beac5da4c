#pragma once
// HudMarkerController: the battle HUD's first VR companion. It owns the world marker of the
// selected weapon's aim point (the battle manager's target marker is moved above the picked point
// and a marker icon follows it), keeps the VR pointer's cursor, rescales two HUD objects with the
// VR rig, places world-space panels in front of the VR viewer and relays its panels' buttons to
// the battle controls. In VR builds the battle HUD takes its world-space element copies from here
// and from HudPanelController at its wake-up.
//
//     HudMarkerController::get_Instance()->PlaceTargetAtHit(hit, true);   // 3 above the terrain
//     Vector3 aim = HudMarkerController::get_Instance()->get_MarkerPosition();
//
// The icon's canvas draws nothing until the first aim point is placed (the icon would otherwise float
// over the world's origin); the icon object itself stays active, as the pointer reads that as the
// aim marker in use.
//
// A rig scale of 0 or one that is not finite cannot place or scale anything: the panel or the
// scaled objects keep their last placement, and one warning says so (once per controller).
#include "Game/Foundation/Singletons.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RaycastHit.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Core/Text.h"

namespace Game
{
class HudMarkerController : public SceneSingleton<HudMarkerController>
{
    SCRIPT_CLASS(HudMarkerController, SceneSingleton<HudMarkerController>);

public:
    using GameObject = QuellinEngine::GameObject;
    using Transform = QuellinEngine::Transform;
    using Vector3 = QuellinEngine::Vector3;

    // ---- Fields (references are scene data) ----
    Ref<Transform> scaledObjectA;
    Ref<Transform> scaledObjectB;
    Ref<GameObject> markerIcon; // carries a FollowMarker
    Ref<GameObject> cursorObject;
    Ref<GameObject> vrPanel;
    Ref<QuellinEngine::UI::Slider> musicSlider;
    Ref<GameObject> vrOptionsObject;
    float panelBaseHeight;
    float panelHeightPerScale;
    float panelMinHeight;
    float minRigScaleA;
    float minRigScaleB;
    float markerHeightOffset;
    float panelDistance;
    // Where the units' VR status displays live: a world-space object the rig's scale and the
    // follow markers do not move.
    Ref<Transform> markerContainer;
    // The units' VR status display, for a unit whose spawner names no VR display of its own.
    Ref<GameObject> statusDisplayPrefab;

    // Copied from the battle HUD at start, so the scene's VR wiring reaches them from here.
    Ref<GameObject> sharedMessageWindow;
    Ref<GameObject> sharedOptionsWindow;
    Ref<GameObject> sharedRulesPanel;
    Ref<QuellinEngine::RectTransform> sharedUnitListPanel;
    Ref<GameObject> sharedControlsPanel;

    // The world-space copies of the HUD's windows on the VR rig: in VR builds the battle HUD takes
    // each at its wake-up in place of its own element of the same name.
    Ref<GameObject> messageWindow;
    Ref<QuellinEngine::UI::Text> messageText;
    Ref<GameObject> textPanel;
    Ref<QuellinEngine::UI::Text> textPanelText;
    Ref<GameObject> dialogPanel;
    Ref<QuellinEngine::UI::Text> dialogTitleText;
    Ref<QuellinEngine::UI::Text> dialogBodyText;
    Ref<GameObject> optionsWindow;
    Ref<GameObject> rulesPanel;
    Ref<QuellinEngine::UI::Scrollbar> rulesScrollbar;
    // Where the rules panel's rows are built: the copy's, so the rows show in VR.
    Ref<QuellinEngine::Component> rulesContainer;

    // Warned once about a rig scale it could not use.
    bool warnedBadScale;

    void ctor();
    void Start();
    void OnEnable();
    void OnDisable();

    void OnRigScaleChanged(float newScale);
    void SetCursorActive(bool active);
    void SetCursorXZ(Vector3 point);
    void PlaceTargetAtHit(QuellinEngine::RaycastHit hit, bool sampleTerrain);
    void PlaceTargetAt(bool heightIsFinal, Vector3 point);
    Vector3 get_MarkerPosition();
    void PlaceInFrontOfViewer(Ref<GameObject> panel);
    void PlaceOwnPanelInFrontOfViewer() { PlaceInFrontOfViewer(vrPanel); }
    void OpenVrOptionsPanel();
    void RecenterRig();

    // ---- Button relays to the battle controls ----
    void RelayUnitListSize();
    void RelayLeaveToMenu();
    void RelayAskConcede();
    void RelayExitBattle();
    void RelayOpenRulesPanel();
    void RelayCloseRulesPanel();
    void RelayConfirmConcede();
    void RelayDismissConcede();
    void RelayOptionToggle(Ref<QuellinEngine::UI::Toggle> toggle);
    void RelayMusicSlider();

private:
    // Steps 4 and 5 of a placement: at least the offset high, then the marker and its icon.
    void FinishTargetPlacement(Vector3 p);
    // Draws the marker icon or not, by its canvas.
    void ShowMarkerIcon(bool shown);
    // Warns the first time a scale could not be used; always false for such a value.
    bool UsableScale(float value, const char* what);
};
} // namespace Game
