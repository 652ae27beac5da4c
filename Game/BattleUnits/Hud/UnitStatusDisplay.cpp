#include "Game/BattleUnits/Hud/UnitStatusDisplay.h"

#include <algorithm>
#include <cmath>

#include "Game/BattleFlow/Hud/BattleHudController.h"
#include "Game/BattleFlow/Hud/HudMarkerController.h"
#include "Game/BattleFlow/Hud/HudPanelController.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/Hud/HudPieces.h"
#include "Game/Cameras/ScreenMarkers.h"
#include "Game/Foundation/IconLibrary.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Records/AppBootstrap.h"
#include "Kits/Packages/Tweening/Tweening.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Color;
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
using System::String;

namespace
{
const char* const kShipTypeNames[] = {"None",        "Destroyer", "Cruiser",   "Battleship",
                                      "TorpedoBoat", "Carrier",   "Submarine", "Transport"};

Ref<String> Plain(int32_t value)
{
    return Ref<String>(scriptrt::Box(value)->ToString());
}

Ref<String> Plain(float value)
{
    return Ref<String>(scriptrt::Box(value)->ToString());
}

void SetLine(const Ref<QuellinEngine::UI::Text>& text, const Ref<String>& value)
{
    if (text)
        text->set_text(value);
}

// The camera a display projects its unit with, found by its scene name.
Ref<QuellinEngine::Camera> FindCamera(const Ref<String>& name)
{
    Ref<GameObject> object = GameObject::Find(name);
    return object ? object->GetComponent<QuellinEngine::Camera>() : nullptr;
}
} // namespace

// ---------------------------------------------------------------- UnitStatusDisplay

Ref<String> UnitStatusDisplay::Placeholder()
{
    return "-"_s;
}

void UnitStatusDisplay::ctor()
{
    pulseScale = Vector3{1.2f, 1.2f, 1.2f};
    shown = true;
}

void UnitStatusDisplay::Start()
{
    const bool vr = PlatformFlags::get_Instance()->IsVrBuild();
    viewCamera = FindCamera(vr ? ScreenMarker::VrCameraName() : ScreenMarker::InterfaceCameraName());
    Ref<BattleHudController> hud = BattleHudController::get_Instance();
    if (vr)
    {
        if (arrow)
            arrow->SetActive(false);
        // The details go on the floating control panel, where the pointer can read them.
        Ref<HudPanelController> panel = QuellinEngine::Object::FindObjectOfType<HudPanelController>();
        if (detailsPanel && panel && panel->panelContainer)
        {
            Ref<Transform> details = detailsPanel->get_transform();
            details->SetParent(panel->panelContainer, false);
            details->set_localPosition(Vector3{0, 0, 0});
        }
    }
    else if (arrow)
    {
        arrowTransform = arrow->get_transform();
        arrowRect = arrow->GetComponent<QuellinEngine::RectTransform>();
        if (hud && hud->arrowContainer)
        {
            arrowTransform->SetParent(hud->arrowContainer, true);
            arrowTransform->set_localScale(Vector3{1, 1, 1});
        }
    }
    onScreen = false;
    shown = true;
    cameraTransform = viewCamera ? viewCamera->get_transform() : nullptr;
}

bool UnitStatusDisplay::IsOnScreen(Vector3 v)
{
    return v.z > 0.0f && v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f;
}

Vector3 UnitStatusDisplay::ArrowViewportPoint(Vector3 targetPosition, bool compact)
{
    Vector3 local = cameraTransform->InverseTransformPoint(targetPosition);
    // A target behind the camera is taken as lying 1 unit in front of it, at the same offsets.
    local.z = std::max(local.z, 1.0f);
    const Vector3 p = viewCamera->WorldToViewportPoint(cameraTransform->TransformPoint(local));
    const float x = std::clamp(p.x, kArrowMinX, kArrowMaxX);
    const float y = std::clamp(p.y, compact ? kArrowMinYCompact : kArrowMinY, kArrowMaxY);
    return Vector3{x, y, p.z};
}

void UnitStatusDisplay::Update()
{
    if (target == nullptr)
    {
        if (arrow)
            QuellinEngine::Object::Destroy(arrow);
        // A VR display's details live on the control panel: they go with the display.
        if (detailsPanel && !detailsPanel->get_transform()->IsChildOf(get_transform()))
            QuellinEngine::Object::Destroy(detailsPanel);
        QuellinEngine::Object::Destroy(get_gameObject());
        return;
    }
    if (suppressed || !shown)
        return;
    if (PlatformFlags::get_Instance()->IsVrBuild())
    {
        get_transform()->set_position(target->get_position());
        return;
    }
    if (!viewCamera || !cameraTransform)
        return;
    const Vector3 position = target->get_position();
    viewportPoint = viewCamera->WorldToViewportPoint(position);
    onScreen = IsOnScreen(viewportPoint);
    // Behind the camera the marker's projection is mirrored onto the screen: the body stays out
    // of sight there, the arrow alone points the way.
    if (body)
        body->SetActive(viewportPoint.z > 0.0f);
    if (onScreen)
    {
        if (arrow)
            arrow->SetActive(false);
        return;
    }
    if (!arrow)
        return;
    arrow->SetActive(true);
    Ref<BattleHudController> hud = BattleHudController::get_Instance();
    arrowPoint = ArrowViewportPoint(position, hud && hud->unitListCompact);
    if (!arrowRect)
        return;
    Vector2 size{float(viewCamera->get_pixelWidth()), float(viewCamera->get_pixelHeight())};
    if (hud && hud->canvasRect)
    {
        const QuellinEngine::Rect r = hud->canvasRect->get_rect();
        size = Vector2{r.m_Width, r.m_Height};
    }
    arrowRect->set_anchoredPosition(Vector2{arrowPoint.x * size.x, arrowPoint.y * size.y});
    // The arrow turns to point from its place toward the target's camera-space offset.
    Vector3 local = cameraTransform->InverseTransformPoint(position);
    const Vector3 a = viewCamera->ScreenToViewportPoint(arrowTransform->get_position());
    const float dx = a.x - local.x, dy = a.y - local.y;
    arrowTransform->set_localEulerAngles(Vector3{0, 0, std::atan2(-dx, dy) * 57.29578f});
}

void UnitStatusDisplay::RefreshVisibility()
{
    if (body)
        body->SetActive(shown);
    if (!PlatformFlags::get_Instance()->IsVrBuild() && arrow)
        arrow->SetActive(shown);
}

void UnitStatusDisplay::SetShown(bool value)
{
    shown = value;
    RefreshVisibility();
}

void UnitStatusDisplay::SetSuppressed(bool value)
{
    suppressed = value;
    if (value && frame)
        frame->set_enabled(false);
}

void UnitStatusDisplay::SetFrameEnabled(bool on)
{
    if (frame)
        frame->set_enabled(on && !suppressed);
}

void UnitStatusDisplay::SetMarkerEnabled(bool on)
{
    if (marker)
        marker->set_enabled(on);
}

void UnitStatusDisplay::SetHealthFraction(float fraction)
{
    if (healthBar)
        healthBar->set_fillAmount(fraction);
}

void UnitStatusDisplay::SetPulse(bool on)
{
    if (!frame)
        return;
    Ref<Transform> t = frame->get_transform();
    Tweening::Tweens::Kill(t);
    if (on)
        Tweening::Tweens::Scale(t, pulseScale, 0.4f)->SetLoops(-1, Tweening::LoopType::Yoyo);
}

void UnitStatusDisplay::SetDepthIcon(int32_t depthLevel)
{
    if (!depthIcon)
        return;
    Ref<IconLibrary> icons = IconLibrary::get_Instance();
    Ref<IconLibrary::SpriteArray> depths = icons ? icons->depthIcons : nullptr;
    if (depths == nullptr || depthLevel < 0 || depthLevel >= depths->get_Length())
    {
        QuellinEngine::Debug::LogWarning(String::Concat("UnitStatusDisplay: no depth icon "_s, Plain(depthLevel)));
        return;
    }
    depthIcon->set_sprite((*depths)[depthLevel]);
}

void UnitStatusDisplay::SetStatusText(Ref<String> text)
{
    if (!statusText)
        return;
    if (text == nullptr || text->get_Length() == 0)
    {
        statusText->set_enabled(false);
        return;
    }
    statusText->set_enabled(true);
    statusText->set_text(text);
}

void UnitStatusDisplay::SetStatusTerm(Ref<String> term)
{
    SetStatusText(term == nullptr || term->get_Length() == 0 ? ""_s : BattleHudController::Translate(term));
}

void UnitStatusDisplay::ShowDetails(bool show, Ref<ShipData> data)
{
    if (detailsPanel)
        detailsPanel->SetActive(show);
    if (!show || data == nullptr)
        return;
    const Ref<String> p = Placeholder();
    const bool ship = data->kind == ShipData::kShip;
    SetLine(speedText, ship ? Plain(data->maxSpeed) : p);
    SetLine(arcText, ship ? Plain(data->turningArc) : p);
    SetLine(valueText, Plain(data->scoreValue));
    SetLine(shotsText, data->maxAircraftLaunches < 1 ? p : Plain(data->maxAircraftLaunches));
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    Ref<scriptrt::Array<float>> radii = state ? state->battleFactors2 : nullptr;
    SetLine(extraText, data->detectsDeep && radii != nullptr && radii->get_Length() > 2 ? Plain((*radii)[2]) : p);
    if (data->extra != nullptr)
    {
        SetLine(itemNameText, data->extra->name == nullptr ? p : data->extra->name);
        SetLine(itemValueText, Plain(int32_t(data->extra->cost)));
    }
    else
    {
        SetLine(itemNameText, p);
        SetLine(itemValueText, p);
    }
}

void UnitStatusDisplay::AppendToName(Ref<String> suffix)
{
    if (nameText)
        nameText->set_text(String::Concat(nameText->get_text(), suffix));
}

void UnitStatusDisplay::Deactivate()
{
    get_gameObject()->SetActive(false);
}

// ---------------------------------------------------------------- UnitStatusDisplaySpawner

Ref<String> UnitStatusDisplaySpawner::MissingDisplayWarning()
{
    return "UnitStatusDisplaySpawner: the display prefab has no UnitStatusDisplay"_s;
}

void UnitStatusDisplaySpawner::Spawn()
{
    const int32_t mode = PlatformModeHolder::get_Instance()->get_Mode();
    const bool vr = PlatformFlags::get_Instance()->IsVrBuild();
    Ref<HudMarkerController> markers = vr ? QuellinEngine::Object::FindObjectOfType<HudMarkerController>() : nullptr;
    // The units' prefabs are the flat build's: a unit that names no VR display of its own takes the
    // one the VR HUD's marker controller carries.
    if (vr && !vrDisplayPrefab && markers)
        vrDisplayPrefab = markers->statusDisplayPrefab;
    Ref<GameObject> prefab = vr ? vrDisplayPrefab : displayPrefab;
    if (vr)
        displayPrefab = vrDisplayPrefab;
    Ref<BattleUnit> unit = GetComponent<BattleUnit>();
    if (mode != 2 && mode != 4 && prefab && unit)
    {
        Ref<BattleHudController> hud = BattleHudController::get_Instance();
        Ref<GameObject> copy = scriptrt::Cast<GameObject>(QuellinEngine::Object::Instantiate(prefab));
        copy->set_name(prefab->get_name());
        Ref<Transform> t = copy->get_transform();
        Ref<Transform> container = hud ? hud->unitDisplayContainer : nullptr;
        if (vr)
            container = markers ? markers->markerContainer : nullptr;
        if (container)
            t->SetParent(container, true);
        t->set_localScale(Vector3{1, 1, 1});
        if (vr)
            t->set_eulerAngles(Vector3{90, 0, 0});
        else
        {
            if (Ref<ScreenMarker> follow = copy->GetComponent<ScreenMarker>())
                follow->set_Target(get_transform());
            t->set_localPosition(Vector3{0, 0, 0});
            t->set_localRotation(QuellinEngine::Quaternion::get_identity());
        }
        Ref<UnitStatusDisplay> display = copy->GetComponent<UnitStatusDisplay>();
        if (!display)
            QuellinEngine::Debug::LogWarning(MissingDisplayWarning(), get_gameObject());
        else
        {
            Ref<ShipData> data = unit->data;
            unit->statusDisplay = Ref<IUnitStatusDisplay>(display);
            display->target = get_transform();
            if (data)
            {
                if (display->nameText)
                    display->nameText->set_text(data->name);
                if (data->kind == ShipData::kShip)
                {
                    const int32_t type = data->typeId;
                    Ref<String> name = type >= 0 && type < 8 ? String::FromUTF8(kShipTypeNames[type]) : Plain(type);
                    if (display->classText)
                        display->classText->set_text(
                            BattleHudController::Translate(String::Concat("ShipType_"_s, name))->ToUpper());
                    if (display->depthIcon)
                    {
                        display->depthIcon->set_enabled(data->canDive);
                        if (data->canDive)
                            display->SetDepthIcon(unit->depth);
                    }
                }
                else
                {
                    if (display->classText)
                        display->classText->set_text(""_s);
                    if (display->depthIcon)
                        display->depthIcon->set_enabled(false);
                }
                Ref<AppBootstrap> state = AppBootstrap::get_Instance();
                if (state && state->players != nullptr && data->owner >= 0 && data->owner < state->players->get_Count())
                {
                    const Color colour = state->players->get_Item(data->owner)->colour;
                    if (display->frame)
                        display->frame->set_color(colour);
                    if (display->teamMarker)
                        display->teamMarker->set_color(colour);
                    if (display->healthBar)
                        display->healthBar->set_color(colour);
                }
                display->SetHealthFraction(data->GetHealthFraction());
                if (unit->state == BattleUnit::kOutOfAction)
                    display->SetStatusTerm("Status_OutOfAction"_s);
                else
                    display->SetStatusText(""_s);
            }
        }
    }
    QuellinEngine::Object::Destroy(Ref<QuellinEngine::Object>(this));
}

// ---------------------------------------------------------------- HudEntryAnimator

void HudEntryAnimator::ctor()
{
    riseTo = 100.0f;
    riseDuration = 2.0f;
    fadeDuration = 0.5f;
    fadeDelay = 1.5f;
}

void HudEntryAnimator::Awake()
{
    // Taken once, when the parts are known (a component added in code gets them after it woke).
    if (started || !entryTransform)
        return;
    started = true;
    startLocalPosition = entryTransform->get_localPosition();
    startColour = fadeGraphic ? fadeGraphic->get_color() : Color(1, 1, 1, 1);
}

void HudEntryAnimator::Play()
{
    Awake();
    if (fadeRoutine != nullptr)
    {
        StopCoroutine(fadeRoutine);
        fadeRoutine = nullptr;
    }
    if (fadeGraphic)
    {
        Tweening::Tweens::Kill(fadeGraphic->get_transform());
        fadeGraphic->set_color(startColour);
    }
    if (entryTransform)
    {
        Tweening::Tweens::Kill(entryTransform);
        entryTransform->set_localPosition(startLocalPosition);
        Tweening::Tweens::LocalMove(entryTransform, Vector3{startLocalPosition.x, riseTo, startLocalPosition.z},
                                    riseDuration);
    }
    fadeRoutine = StartCoroutine(FadeAfterDelay());
}

Ref<System::Collections::IEnumerator> HudEntryAnimator::FadeAfterDelay()
{
    co_yield QuellinEngine::WaitForSeconds::New(fadeDelay);
    if (fadeGraphic)
        HudTweens::Color(fadeGraphic, Color(0, 0, 0, 0), fadeDuration);
}
} // namespace Game

SCRIPT_REFLECT(Game::UnitStatusDisplay, "Game", SCRIPT_FIELD(target), SCRIPT_FIELD(frame), SCRIPT_FIELD(teamMarker),
               SCRIPT_FIELD(arrow), SCRIPT_FIELD(pulseScale), SCRIPT_FIELD(healthBar), SCRIPT_FIELD(nameText),
               SCRIPT_FIELD(classText), SCRIPT_FIELD(statusText), SCRIPT_FIELD(speedText), SCRIPT_FIELD(arcText),
               SCRIPT_FIELD(valueText), SCRIPT_FIELD(shotsText), SCRIPT_FIELD(extraText), SCRIPT_FIELD(itemNameText),
               SCRIPT_FIELD(itemValueText), SCRIPT_FIELD(marker), SCRIPT_FIELD(depthIcon), SCRIPT_FIELD(body),
               SCRIPT_FIELD(detailsPanel), SCRIPT_FIELD(suppressed), SCRIPT_FIELD(shown), SCRIPT_FIELD(viewCamera),
               SCRIPT_FIELD(cameraTransform), SCRIPT_FIELD(viewportPoint), SCRIPT_FIELD(onScreen),
               SCRIPT_FIELD(arrowPoint), SCRIPT_FIELD(arrowTransform), SCRIPT_FIELD(arrowRect), SCRIPT_METHOD(ctor),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(Update), SCRIPT_METHOD(RefreshVisibility), SCRIPT_METHOD(SetShown),
               SCRIPT_METHOD(get_IsShown), SCRIPT_METHOD(SetSuppressed), SCRIPT_METHOD(SetFrameEnabled),
               SCRIPT_METHOD(SetMarkerEnabled), SCRIPT_METHOD(SetHealthFraction), SCRIPT_METHOD(SetPulse),
               SCRIPT_METHOD(SetDepthIcon), SCRIPT_METHOD(SetStatusText), SCRIPT_METHOD(SetStatusTerm),
               SCRIPT_METHOD(ShowDetails), SCRIPT_METHOD(AppendToName), SCRIPT_METHOD(ClearTarget),
               SCRIPT_METHOD(Deactivate), SCRIPT_METHOD(Placeholder), SCRIPT_IMPLEMENTS(Game::IUnitStatusDisplay));
SCRIPT_REFLECT(Game::UnitStatusDisplaySpawner, "Game", SCRIPT_FIELD(displayPrefab), SCRIPT_FIELD(vrDisplayPrefab),
               SCRIPT_METHOD(Spawn), SCRIPT_METHOD(SpawnStatusDisplay), SCRIPT_METHOD(MissingDisplayWarning));
SCRIPT_REFLECT(Game::HudEntryAnimator, "Game", SCRIPT_FIELD(offsetTransform), SCRIPT_FIELD(entryTransform),
               SCRIPT_FIELD(fadeGraphic), SCRIPT_FIELD(text), SCRIPT_FIELD(riseTo), SCRIPT_FIELD(riseDuration),
               SCRIPT_FIELD(fadeDuration), SCRIPT_FIELD(fadeDelay), SCRIPT_FIELD(startLocalPosition),
               SCRIPT_FIELD(startColour), SCRIPT_FIELD(started),
               SCRIPT_PRIVATE_FIELD(fadeRoutine, SCRIPT_NONSERIALIZED), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Awake),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(Play), SCRIPT_METHOD(FadeAfterDelay));
SCRIPT_REFLECT(Game::UnitDisplayTag, "Game");
SCRIPT_REFLECT(Game::UnitDisplayNote, "Game");
