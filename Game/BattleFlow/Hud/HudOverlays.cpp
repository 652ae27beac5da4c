// The HUD's overlays in and over the 3D scene: the battle area's outline, range rings and impact
// rings with their labels, texts rising over units, and labels following the parts of a unit.
#include <cmath>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/Hud/BattleHudController.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/Hud/HudPieces.h"
#include "Game/BattleUnits/Hud/UnitStatusDisplay.h"
#include "Game/Cameras/CameraController.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/LineRenderer.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "ScriptUI/Core/Graphic.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Box.h"

namespace Game
{
using LineDrawing::Line;
using QuellinEngine::Color;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;
using System::String;

namespace
{
using TextList = System::Collections::Generic::List<Ref<QuellinEngine::GameObject>>;
using PointList = System::Collections::Generic::List<Vector3>;

// The part kinds' names, which their label terms end with.
const char* const kPartKindNames[] = {"Weapon",   "Engine", "Rudder", "Radar",
                                      "Magazine", "Bridge", "Hangar", "Aircraft"};
const char* const kWeaponKindNames[] = {"None",  "Kind1", "Kind2",  "Kind3",  "Kind4",  "Kind5",  "Kind6",  "Kind7",
                                        "Kind8", "Kind9", "Kind10", "Kind11", "Kind12", "Kind13", "Kind14", "Kind15"};

template<size_t N>
Ref<String> Named(const char* prefix, const char* const (&names)[N], int32_t value)
{
    Ref<String> name = value >= 0 && size_t(value) < N ? String::FromUTF8(names[value])
                                                       : Ref<String>(scriptrt::Box(value)->ToString());
    return String::Concat(String::FromUTF8(prefix), name);
}

Ref<String> Number(float value)
{
    return Ref<String>(scriptrt::Box(value)->ToString());
}

Ref<String> Decimal(int32_t value)
{
    return Ref<String>(scriptrt::Box(value)->ToString());
}

Ref<QuellinEngine::Transform> ContainerOf(const Ref<QuellinEngine::Component>& container)
{
    return container ? container->get_transform() : nullptr;
}

// A copy of `prefab` under `parent`, keeping its local pose.
Ref<QuellinEngine::GameObject> CloneUnder(const Ref<QuellinEngine::GameObject>& prefab,
                                          const Ref<QuellinEngine::Transform>& parent, bool worldPositionStays)
{
    Ref<QuellinEngine::GameObject> copy =
        scriptrt::Cast<QuellinEngine::GameObject>(QuellinEngine::Object::Instantiate(prefab));
    copy->set_name(prefab->get_name());
    if (parent)
        copy->get_transform()->SetParent(parent, worldPositionStays);
    return copy;
}

// Whether labels are made from `prefab`: on the screen its screen marker keeps a label over its
// target; a VR build needs a world follower, since a screen marker there leaves the label over the
// mirror's middle, seen by neither eye.
bool MakesLabels(const Ref<QuellinEngine::GameObject>& prefab)
{
    if (!prefab)
        return false;
    return !PlatformFlags::get_Instance()->IsVrBuild() || prefab->GetComponent<FollowMarker>() != nullptr;
}

// Points the label's marker at `target`: its world-space follower in VR builds, else its screen marker.
void PointMarkerAt(const Ref<QuellinEngine::GameObject>& label, const Ref<QuellinEngine::Transform>& target)
{
    if (PlatformFlags::get_Instance()->IsVrBuild())
    {
        if (Ref<FollowMarker> follow = label->GetComponent<FollowMarker>())
            follow->set_Target(target);
        return;
    }
    if (Ref<ScreenMarker> marker = label->GetComponent<ScreenMarker>())
    {
        marker->set_Target(target);
        marker->Place();
    }
}

template<class T>
Ref<T> Child(const Ref<QuellinEngine::GameObject>& object, const char* name)
{
    Ref<Transform> child = object->get_transform()->Find(String::FromUTF8(name));
    return child ? child->GetComponent<T>() : nullptr;
}

bool RadiusUsable(float radius, const char* what)
{
    if (std::isfinite(radius) && radius >= 0.0f)
        return true;
    QuellinEngine::Debug::LogWarning(String::Concat(String::FromUTF8(what), Number(radius)));
    return false;
}

int32_t LineLayer()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    return state ? state->layer10 : 0;
}

void DestroyAll(Ref<TextList>& objects)
{
    if (objects == nullptr)
        return;
    for (int32_t i = 0; i < objects->get_Count(); ++i)
        if (Ref<QuellinEngine::GameObject> o = objects->get_Item(i))
        {
            // Gone at the end of the frame; out of sight at once.
            o->SetActive(false);
            QuellinEngine::Object::Destroy(o);
        }
    objects->Clear();
}

const Color kRangeBlue(0, 0, 1, 0.5f);

void Activate(const Ref<QuellinEngine::GameObject>& object, bool on)
{
    if (object)
        object->SetActive(on);
}
} // namespace

Ref<String> BattleHudController::BoundsLineName(int32_t index)
{
    return String::Concat("BattleAreaBound"_s, Decimal(index));
}

Ref<String> BattleHudController::PartLabelText(int32_t partKind, int32_t health, int32_t maxHealth)
{
    return String::Concat(Translate(Named("PartKind_", kPartKindNames, partKind)), ": "_s,
                          String::Concat(Decimal(health), " / "_s, Decimal(maxHealth)));
}

Ref<String> BattleHudController::WeaponHitText(int32_t weaponKind, int32_t nameCode, bool destroyed)
{
    Ref<String> name = nameCode != 0 ? Translate(Named("PartKind_", kPartKindNames, nameCode))
                                     : Translate(Named("WeaponKind_", kWeaponKindNames, weaponKind));
    return String::Concat(name, " - "_s, Translate(destroyed ? "Hit_Destroyed"_s : "Hit_Damaged"_s));
}

void BattleHudController::DrawBattleAreaBounds()
{
    float x = areaHalfExtents.x, z = areaHalfExtents.y;
    // The camera's free area, when the scene has a camera rig (looked up without its error).
    if (Ref<CameraController> camera = QuellinEngine::Object::FindObjectOfType<CameraController>())
    {
        x = camera->freeBoundsX;
        z = camera->freeBoundsZ;
    }
    const Vector3 corners[5] = {{-x, 10, -z}, {-x, 10, z}, {x, 10, z}, {x, 10, -z}, {-x, 10, -z}};
    if (boundsLines == nullptr)
        boundsLines = TextList::New();
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<GameObject> object = GameObject::New(BoundsLineName(i));
        Ref<QuellinEngine::LineRenderer> line = object->AddComponent<QuellinEngine::LineRenderer>();
        line->SetPosition(0, corners[i]);
        line->SetPosition(1, corners[i + 1]);
        object->set_layer(LineLayer());
        line->SetWidth(20.0f, 20.0f);
        line->set_sharedMaterial(boundsLineMaterial);
        boundsLines->Add(object);
    }
}

void BattleHudController::ShowRangeRings(Ref<GameObject> weapon, Ref<WeaponData> data)
{
    if (!LocalTurn() || !weapon)
        return;
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    int32_t count = 1;
    float base = 2000.0f;
    Ref<String> terms[4] = {""_s, ""_s, ""_s, ""_s};
    if (state->gameMode != 2 && state->gameMode != 3)
    {
        if (state->difficulty == 2)
            base = 1000.0f;
        else if (state->difficulty == 0 && data)
        {
            base = float(data->range) * 0.5f;
            count = 2;
            terms[0] = "Range_Half"_s;
            terms[1] = "Range_Full"_s;
        }
    }
    Ref<BattleManager> manager = Manager();
    if (manager && manager->rangeGridShown)
    {
        count = 4;
        base = 1000.0f;
        for (Ref<String>& term : terms)
            term = ""_s;
    }
    const Vector3 centre = weapon->get_transform()->get_position();
    for (int32_t i = 0; i < count; ++i)
        DrawRangeRing(terms[i], float(i + 1) * base * state->battleValue10, centre, kRangeBlue);
}

void BattleHudController::DrawRangeRing(Ref<String> labelTerm, float radius, Vector3 centre, Color colour)
{
    if (!RadiusUsable(radius, "A range ring needs a finite radius of 0 or more, not drawn: "))
        return;
    if (rangeRings == nullptr)
        rangeRings = List<Ref<Line>>::New();
    if (rangeLabels == nullptr)
        rangeLabels = TextList::New();
    Ref<Line> ring = Line::New("RangeRing"_s, PointList::New(128),
                               rangeRingMaterial ? rangeRingMaterial->get_mainTexture() : nullptr, 3.0f);
    ring->set_color(QuellinEngine::Color32(colour));
    const Vector3 at{centre.x, 10.0f, centre.z};
    ring->MakeCircle(at, Vector3{0, 1, 0}, radius, 128);
    ring->set_layer(LineLayer());
    ring->material = rangeRingMaterial;
    ring->Draw();
    rangeRings->Add(ring);
    if (!MakesLabels(rangeLabelPrefab))
        return;
    Ref<String> number = Number(radius);
    Ref<String> text = labelTerm == nullptr || labelTerm->get_Length() == 0
                           ? number
                           : String::Concat(Translate(labelTerm), ": "_s, number);
    for (const int32_t side : {-1, 1})
    {
        Ref<GameObject> label = CloneUnder(rangeLabelPrefab, ContainerOf(rangeLabelContainer), false);
        Ref<QuellinEngine::UI::Text> sideText =
            Child<QuellinEngine::UI::Text>(label, side < 0 ? "LeftText" : "RightText");
        Ref<QuellinEngine::UI::Graphic> sideGraphic =
            Child<QuellinEngine::UI::Graphic>(label, side < 0 ? "LeftGraphic" : "RightGraphic");
        if (sideText)
        {
            sideText->set_text(text);
            sideText->set_enabled(true);
        }
        if (sideGraphic)
            sideGraphic->set_enabled(true);
        if (rangeAnchors)
        {
            Ref<GameObject> anchor = rangeAnchors->Get();
            Ref<Transform> a = anchor->get_transform();
            a->set_position(at);
            a->Translate(Vector3{float(side) * (radius + 20.0f), 0.0f, 0.0f});
            PointMarkerAt(label, a);
        }
        rangeLabels->Add(label);
    }
}

void BattleHudController::ClearRangeRings()
{
    if (rangeRings == nullptr || rangeRings->get_Count() == 0)
        return;
    for (int32_t i = 0; i < rangeRings->get_Count(); ++i)
        Line::Destroy(rangeRings->get_Item(i));
    rangeRings->Clear();
    if (rangeAnchors)
        rangeAnchors->ReleaseAll();
    DestroyAll(rangeLabels);
}

void BattleHudController::ShowImpactMarker(Vector3 point, float radius, float distance)
{
    if (!LocalTurn())
        return;
    Ref<BattleManager> manager = Manager();
    DrawImpactMarker(radius, point, manager ? manager->order.heading : 0.0f, distance);
}

void BattleHudController::DrawImpactMarker(float radius, Vector3 point, float bearing, float distance)
{
    if (!RadiusUsable(radius, "An impact ring needs a finite radius of 0 or more, not drawn: "))
        return;
    if (impactRings == nullptr)
        impactRings = List<Ref<Line>>::New();
    if (impactLabels == nullptr)
        impactLabels = TextList::New();
    const Vector3 at{point.x, std::max(4.0f, point.y), point.z};
    Ref<Line> ring = Line::New("ImpactRing"_s, PointList::New(64),
                               impactRingMaterial ? impactRingMaterial->get_mainTexture() : nullptr, 3.0f);
    ring->set_color(QuellinEngine::Color32(Color(1, 0, 0, 1)));
    ring->MakeCircle(at, Vector3{0, 1, 0}, radius, 64);
    ring->set_layer(LineLayer());
    ring->material = impactRingMaterial;
    ring->Draw();
    impactRings->Add(ring);
    if (!MakesLabels(impactLabelPrefab))
        return;
    Ref<GameObject> label = CloneUnder(impactLabelPrefab, ContainerOf(impactLabelContainer), false);
    if (Ref<QuellinEngine::UI::Text> t = Child<QuellinEngine::UI::Text>(label, "Bearing"))
        t->set_text(String::Format("{0:0}°"_s, scriptrt::Box(bearing)));
    if (Ref<QuellinEngine::UI::Text> t = Child<QuellinEngine::UI::Text>(label, "Distance"))
        t->set_text(String::Format("{0:0}"_s, scriptrt::Box(distance)));
    if (impactAnchors)
    {
        Ref<GameObject> anchor = impactAnchors->Get();
        anchor->get_transform()->set_position(at);
        PointMarkerAt(label, anchor->get_transform());
    }
    impactLabels->Add(label);
}

void BattleHudController::ClearImpactMarkers()
{
    if (impactRings == nullptr || impactRings->get_Count() == 0)
        return;
    for (int32_t i = 0; i < impactRings->get_Count(); ++i)
        Line::Destroy(impactRings->get_Item(i));
    impactRings->Clear();
    if (impactAnchors)
        impactAnchors->ReleaseAll();
    DestroyAll(impactLabels);
}

void BattleHudController::AddListEntry(Ref<String> text, Ref<GameObject> target)
{
    if (!MakesLabels(floatingTextPrefab) || !target)
        return;
    if (floatingTexts == nullptr)
        floatingTexts = System::Collections::Generic::Dictionary<Ref<GameObject>, Ref<TextList>>::New();
    Ref<TextList> list;
    if (!floatingTexts->TryGetValue(target, list) || list == nullptr)
    {
        list = TextList::New();
        floatingTexts->set_Item(target, list);
    }
    const bool vr = PlatformFlags::get_Instance()->IsVrBuild();
    Ref<GameObject> entry = CloneUnder(floatingTextPrefab, ContainerOf(floatingTextContainer), vr);
    list->Add(entry);
    PointMarkerAt(entry, target->get_transform());
    Ref<HudEntryAnimator> animator = entry->GetComponent<HudEntryAnimator>();
    if (animator)
    {
        float height = 0.0f;
        if (list->get_Count() >= 2)
        {
            Ref<GameObject> before = list->get_Item(list->get_Count() - 2);
            Ref<HudEntryAnimator> prev = before ? before->GetComponent<HudEntryAnimator>() : nullptr;
            if (prev && prev->offsetTransform && prev->entryTransform)
                height =
                    prev->offsetTransform->get_localPosition().y + prev->entryTransform->get_localPosition().y + 50.0f;
        }
        if (animator->offsetTransform)
            animator->offsetTransform->set_localPosition(Vector3{0, height, 0});
        if (animator->text)
            animator->text->set_text(text);
        animator->Play();
    }
    StartCoroutine(RemoveEntryAfter(target, entry, float(list->get_Count()) * 0.5f + 2.0f));
}

Ref<System::Collections::IEnumerator> BattleHudController::RemoveEntryAfter(Ref<GameObject> target,
                                                                            Ref<GameObject> entry, float delay)
{
    co_yield QuellinEngine::WaitForSeconds::New(delay);
    if (entry)
    {
        entry->SetActive(false);
        QuellinEngine::Object::Destroy(entry);
    }
    Ref<TextList> list;
    if (floatingTexts != nullptr && floatingTexts->TryGetValue(target, list))
    {
        if (list != nullptr)
            list->Remove(entry);
        if (list == nullptr || list->get_Count() == 0)
            floatingTexts->Remove(target);
    }
    // A target destroyed meanwhile is no longer kept, whatever texts it still had: theirs go
    // at their own time all the same.
    if (floatingTexts != nullptr && target == nullptr)
        floatingTexts->Remove(target);
}

void BattleHudController::ShowUnitLabelsPanel()
{
    ClearSelectionHud();
    Activate(unitLabelsPanel, true);
}

void BattleHudController::AddUnitLabel(Ref<GameObject> target, Ref<String> text)
{
    AddUnitLabel(target, text, Color(1, 1, 1, 1));
}

void BattleHudController::AddUnitLabel(Ref<GameObject> target, Ref<String> text, Color colour)
{
    if (!MakesLabels(unitLabelPrefab) || !target)
        return;
    if (unitLabels == nullptr)
        unitLabels = TextList::New();
    Ref<GameObject> label = CloneUnder(unitLabelPrefab, ContainerOf(unitLabelContainer), false);
    PointMarkerAt(label, target->get_transform());
    if (!PlatformFlags::get_Instance()->IsVrBuild())
        label->get_transform()->set_localEulerAngles(Vector3{0, 0, 65});
    if (Ref<QuellinEngine::UI::Text> t = label->GetComponent<QuellinEngine::UI::Text>())
    {
        t->set_text(text);
        t->set_color(colour);
    }
    unitLabels->Add(label);
}

void BattleHudController::ClearUnitLabels()
{
    DestroyAll(unitLabels);
    Activate(unitLabelsPanel, false);
}

// ---------------------------------------------------------------- the view's overlay calls

void BattleHudView::ShowBattleArea(QuellinEngine::Vector2 halfExtents)
{
    hud->areaHalfExtents = halfExtents;
    hud->DrawBattleAreaBounds();
}

void BattleHudView::ShowDamageText(Ref<GameObject> unit, int32_t damage)
{
    hud->AddListEntry(Decimal(damage), unit);
}

void BattleHudView::ShowUnitText(Ref<GameObject> unit, Ref<String> term)
{
    hud->AddListEntry(BattleHudController::Translate(term), unit);
}

void BattleHudView::ShowWeaponHitText(Ref<GameObject> unit, int32_t weaponKind, int32_t nameCode, bool destroyed)
{
    hud->AddListEntry(BattleHudController::WeaponHitText(weaponKind, nameCode, destroyed), unit);
}

void BattleHudView::ShowPartLabels(Ref<GameObject>)
{
    hud->ShowUnitLabelsPanel();
}

void BattleHudView::ShowPartLabel(Ref<GameObject> part, int32_t partKind, int32_t health, int32_t maxHealth)
{
    hud->AddUnitLabel(part, BattleHudController::PartLabelText(partKind, health, maxHealth),
                      health <= 0 ? Color(1, 0, 0, 1) : Color(1, 1, 1, 1));
}

void BattleHudView::HidePartLabels()
{
    hud->ClearUnitLabels();
}

void BattleHudView::ShowImpactMarker(Vector3 position, float radius, float distance)
{
    hud->ShowImpactMarker(position, radius, distance);
}
} // namespace Game
