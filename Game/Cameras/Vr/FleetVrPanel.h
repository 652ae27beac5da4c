#pragma once
// FleetVrPanel: the fleet screens' world-space panel in the VR viewing mode. It hangs itself on the
// item holder of the rig's second controller, points its canvas at the VR pointer module's UI
// camera (so the controller ray works it), draws a laser line from the rig's menu anchor to the
// object the fleet screen highlights, fades when the viewer looks away and scrolls its lists from
// the pointer's scroll events (vertical: lists A and B; horizontal: list C). The fleet builder
// takes its VR element references from here in VR builds.
//
//     FleetVrPanel::get_Instance()->ShowLine(true, slot);    // the line to the slot
//     FleetVrPanel::get_Instance()->ShowLine(false, nullptr);
#include "Game/Cameras/ScreenMarkers.h"
#include "Game/Foundation/Singletons.h"
#include "ScriptAPI/CanvasGroup.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/LineRenderer.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Core/Text.h"

namespace Game
{
class FleetVrPanel : public SceneSingleton<FleetVrPanel>
{
    SCRIPT_CLASS(FleetVrPanel, SceneSingleton<FleetVrPanel>);

public:
    using GameObject = QuellinEngine::GameObject;
    using Scrollbar = QuellinEngine::UI::Scrollbar;

    static constexpr float kVerticalStep = -0.19f;
    static constexpr float kHorizontalStep = -0.45f;
    static Ref<System::String> ObjectName();
    static Ref<System::String> LineShaderName();

    Ref<GameObject> listPanelA;
    Ref<Scrollbar> listScrollbarA;
    Ref<GameObject> listPanelB;
    Ref<Scrollbar> listScrollbarB;
    Ref<GameObject> listPanelC;
    Ref<Scrollbar> listScrollbarC;
    Ref<QuellinEngine::CanvasGroup> fadeGroup;
    float fullAlphaDot;
    float fadeStartDot;
    float minAlpha;
    Ref<GameObject> lineOrigin;
    Ref<QuellinEngine::Transform> lineTarget;
    Ref<QuellinEngine::LineRenderer> laserLine;
    float lineWidth;

    // The world-space copies of the fleet builder's interface: in VR builds the builder's panel
    // takes each at its wake-up in place of its own element of the same name.
    Ref<GameObject> cardPanel;
    Ref<QuellinEngine::Transform> cardContent;
    Ref<Scrollbar> cardScrollbar;
    Ref<ScreenMarker> slotInfo;
    Ref<GameObject> trainingHiddenObject;
    Ref<QuellinEngine::Component> sellButton;
    Ref<ScreenMarker> iconPanel;
    Ref<GameObject> captainPanel;
    Ref<QuellinEngine::Transform> captainContent;
    Ref<GameObject> slotRow;
    Ref<QuellinEngine::Transform> slotCardParent;
    Ref<GameObject> pointsPanel;
    Ref<QuellinEngine::UI::Text> pointsText;
    Ref<GameObject> captainPointsPanel;
    Ref<QuellinEngine::UI::Text> captainPointsText;

    void ctor();
    void Start();
    void Update();
    void OnEnable();
    void OnDisable();

    void SetLineVisible(bool visible);
    void ShowLine(bool show, Ref<GameObject> target);
    void ScrollVertical(float amount);
    void ScrollHorizontal(float amount);
    // The fade's alpha for a view alignment (dot product) and one frame of line and fade.
    float FadeAlpha(float dot);
    void UpdateLine();
    void UpdateFade();
};
} // namespace Game
