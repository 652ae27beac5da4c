#pragma once
// The display every unit of a battle carries over it, the component that makes it, and the rise
// and fade of the HUD's list entries.
//
// UnitStatusDisplay: the unit's name and class, a health bar, frame and marker in its team's
// colour, a depth icon for units that dive, a status line, a details panel and, outside VR builds,
// an arrow at the screen edge pointing at the unit while it is off screen. It lives in the HUD
// canvas (its ScreenMarker keeps it over the unit), not under the unit, and removes itself and
// its arrow in the first frame after its target is gone. The unit drives it through
// IUnitStatusDisplay.
//
//     display->SetHealthFraction(0.25f);      // the bar a quarter full
//     display->SetStatusText(""_s);           // the status line hidden
//
// UnitStatusDisplaySpawner: on a unit's prefab; the unit's Init sends it "SpawnStatusDisplay"
// once: it makes the display in the HUD, binds it to the unit, colours it, then removes itself.
// No display in scene modes 2 and 4, nor without a prefab; a prefab without the display
// component warns. The spawner goes in every case.
//
// HudEntryAnimator: on a HUD list entry (a floating text): Play puts the entry back where it
// started, raises it to `riseTo` over `riseDuration` and, after `fadeDelay`, fades `fadeGraphic`
// out over `fadeDuration`; a second Play starts over.
#include <cstdint>

#include "Game/BattleUnits/IUnitStatusDisplay.h"
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Coroutine.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptUI/Core/Graphic.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Coroutine.h"

namespace Game
{
using scriptrt::Ref;

class UnitStatusDisplay : public QuellinEngine::CodeBehaviour, public IUnitStatusDisplay
{
    SCRIPT_CLASS(UnitStatusDisplay, QuellinEngine::CodeBehaviour);

public:
    using Text = QuellinEngine::UI::Text;

    Ref<QuellinEngine::Transform> target;
    Ref<QuellinEngine::UI::Graphic> frame;
    Ref<QuellinEngine::UI::Graphic> teamMarker;
    Ref<QuellinEngine::GameObject> arrow;
    QuellinEngine::Vector3 pulseScale;
    Ref<QuellinEngine::UI::Image> healthBar;
    Ref<Text> nameText;
    Ref<Text> classText;
    Ref<Text> statusText;
    Ref<Text> speedText;
    Ref<Text> arcText;
    Ref<Text> valueText;
    Ref<Text> shotsText;
    Ref<Text> extraText;
    Ref<Text> itemNameText;
    Ref<Text> itemValueText;
    Ref<QuellinEngine::Behaviour> marker;
    Ref<QuellinEngine::UI::Image> depthIcon;
    Ref<QuellinEngine::GameObject> body;
    Ref<QuellinEngine::GameObject> detailsPanel;
    bool suppressed;
    bool shown;
    Ref<QuellinEngine::Camera> viewCamera;
    Ref<QuellinEngine::Transform> cameraTransform;
    QuellinEngine::Vector3 viewportPoint;
    bool onScreen;
    QuellinEngine::Vector3 arrowPoint;
    Ref<QuellinEngine::Transform> arrowTransform;
    Ref<QuellinEngine::RectTransform> arrowRect;

    // The text of a details line the unit has nothing for.
    static Ref<System::String> Placeholder();
    // The clamps of the arrow's viewport place.
    static constexpr float kArrowMinX = 0.08f, kArrowMaxX = 0.91f, kArrowMaxY = 0.9f;
    static constexpr float kArrowMinY = 0.18f, kArrowMinYCompact = 0.1f;

    void ctor();
    void Start();
    void Update();

    void RefreshVisibility();
    void SetShown(bool value) override;
    bool get_IsShown() override { return shown; }
    void SetSuppressed(bool value) override;
    void SetFrameEnabled(bool on) override;
    void SetMarkerEnabled(bool on) override;
    void SetHealthFraction(float fraction) override;
    void SetPulse(bool on) override;
    // The depth icon of `depthLevel`; a level the icon library has no icon for leaves it (one warning).
    void SetDepthIcon(int32_t depthLevel);
    void SetStatusText(Ref<System::String> text) override;
    void SetStatusTerm(Ref<System::String> term) override;
    void ShowDetails(bool show, Ref<ShipData> data) override;
    void AppendToName(Ref<System::String> suffix) override;
    void ClearTarget() override { target = nullptr; }
    void Deactivate() override;

    // The arrow's viewport place for a target off screen, from the target's camera-space point
    // (its z raised to 1 at least) projected again and clamped; `compact` the unit list's flag.
    QuellinEngine::Vector3 ArrowViewportPoint(QuellinEngine::Vector3 targetPosition, bool compact);
    // On screen: in front of the camera and strictly inside the viewport.
    static bool IsOnScreen(QuellinEngine::Vector3 viewport);
};

class UnitStatusDisplaySpawner : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(UnitStatusDisplaySpawner, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::GameObject> displayPrefab;
    Ref<QuellinEngine::GameObject> vrDisplayPrefab;

    // The warning of a prefab without a UnitStatusDisplay.
    static Ref<System::String> MissingDisplayWarning();

    void Spawn();
    // The unit's Init asks for the display by this message.
    void SpawnStatusDisplay() { Spawn(); }
};

class HudEntryAnimator : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(HudEntryAnimator, QuellinEngine::CodeBehaviour);

public:
    // The stacking offset the HUD sets, the rising part, the part that fades and the text shown.
    Ref<QuellinEngine::Transform> offsetTransform;
    Ref<QuellinEngine::Transform> entryTransform;
    Ref<QuellinEngine::UI::Graphic> fadeGraphic;
    Ref<QuellinEngine::UI::Text> text;
    float riseTo;
    float riseDuration;
    float fadeDuration;
    float fadeDelay;
    QuellinEngine::Vector3 startLocalPosition;
    QuellinEngine::Color startColour;
    bool started;

    void ctor();
    // The start pose is taken when the entry wakes: the HUD plays an entry in the frame it is made,
    // before its first frame.
    void Awake();
    void Start() { Awake(); }
    void Play();
    Ref<System::Collections::IEnumerator> FadeAfterDelay();

private:
    Ref<QuellinEngine::Coroutine> fadeRoutine;
};

// The two empty types of the unit displays' group: a behaviour and a plain class.
class UnitDisplayTag : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(UnitDisplayTag, QuellinEngine::CodeBehaviour);
};

class UnitDisplayNote : public System::Object
{
    SCRIPT_CLASS(UnitDisplayNote, System::Object);
};
} // namespace Game
