#include "Game/BattleUnits/Campaign/HighlightRenderer.h"

#include <algorithm>

#include "Game/Foundation/PlatformFlags.h"
#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Linq.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Color;
using QuellinEngine::Transform;
using System::String;

void HighlightRenderer::add_InteractableSwitch(Ref<MarkerSwitchHandler> handler)
{
    scriptrt::EventAdd(S().interactableSwitch, handler);
}
void HighlightRenderer::remove_InteractableSwitch(Ref<MarkerSwitchHandler> handler)
{
    scriptrt::EventRemove(S().interactableSwitch, handler);
}
void HighlightRenderer::RaiseInteractableSwitch(bool inactive)
{
    if (Ref<MarkerSwitchHandler> handler = S().interactableSwitch)
        handler->Invoke(inactive);
}

Ref<String> HighlightRenderer::WaypointTag()
{
    return "Waypoint"_s;
}
Ref<String> HighlightRenderer::SelectSoundGroup()
{
    return "UiClick"_s;
}
Ref<String> HighlightRenderer::AlphaProperty()
{
    return "_Color"_s;
}

void HighlightRenderer::ctor()
{
    units = ShipList::New();
    items = ShipList::New();
    markerColour = Color(0, 1, 0, 1);
}

void HighlightRenderer::Awake()
{
    markerRenderer = GetComponent<QuellinEngine::Renderer>();
    if (markerRenderer != nullptr)
        markerMaterial = markerRenderer->get_material();
    markerCollider = GetComponent<QuellinEngine::Collider>();
    highlighter = get_gameObject()->AddComponent<ObjectHighlight>();
}

void HighlightRenderer::OnEnable()
{
    switchHandler = scriptrt::Bind<&HighlightRenderer::SetInteractable>(this);
    add_InteractableSwitch(switchHandler);
}

void HighlightRenderer::OnDisable()
{
    remove_InteractableSwitch(switchHandler);
}

void HighlightRenderer::OnDestroy()
{
    if (routeLine != nullptr)
        LineDrawing::Line::Destroy(routeLine);
    routeLine = nullptr;
}

void HighlightRenderer::BuildRouteLine()
{
    Ref<TransformList> found = TransformList::New();
    auto all = GetComponentsInChildren<Transform>();
    for (int32_t i = 0; all != nullptr && i < all->get_Length(); ++i)
        if (Ref<Transform> t = (*all)[i]; t->get_gameObject()->CompareTag(WaypointTag()))
            found->Add(t);
    waypoints = System::Linq::Enumerable::OrderBy(found, [](Ref<Transform> t) {
                    return t->get_gameObject()->get_name();
                }).ToList();
    routePoints = PointList::New();
    if (waypoints->get_Count() == 0)
    {
        if (!noWaypointsWarned)
            QuellinEngine::Debug::LogWarning(
                String::Concat("A marker without waypoints draws no route: "_s, get_gameObject()->get_name()));
        noWaypointsWarned = true;
        return;
    }
    for (int32_t i = 0; i < waypoints->get_Count(); ++i)
        routePoints->Add(waypoints->get_Item(i)->get_position());
    routePoints->Add(waypoints->get_Item(0)->get_position());
    if (group == nullptr || routeMaterial == nullptr)
        return;
    if (routeLine != nullptr)
        LineDrawing::Line::Destroy(routeLine);
    routeLine = LineDrawing::Line::New(group->name == nullptr ? String::Empty() : group->name, routePoints,
                                       routeMaterial->get_mainTexture(), kRouteWidth);
    routeLine->set_color(QuellinEngine::Color32(0, 255, 0, 255));
    routeLine->material = routeMaterial;
    routeLine->Draw();
}

void HighlightRenderer::SetLineColor(Color c)
{
    if (routeLine != nullptr)
        routeLine->set_color(QuellinEngine::Color32(uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f),
                                                    uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f),
                                                    uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f),
                                                    uint8_t(std::clamp(c.a, 0.0f, 1.0f) * 255.0f + 0.5f)));
    markerColour = c;
}

void HighlightRenderer::SetSelected(bool selected)
{
    SoundGroups::SoundGroupHub::Play(SelectSoundGroup(), 1.0f);
    const bool vr = PlatformFlags::get_Instance()->IsVrBuild();
    if (!vr)
    {
        if (highlighter == nullptr)
            return;
        if (selected)
            highlighter->StartFlashing(Color(0, 0, 0, 0), markerColour, 1.0f);
        else
            highlighter->StopFlashing();
        return;
    }
    if (markerRenderer != nullptr)
        markerRenderer->set_enabled(selected);
    if (markerMaterial != nullptr)
        markerMaterial->set_color(Color(markerColour.r, markerColour.g, markerColour.b, 0.3f));
}

void HighlightRenderer::SetHighlighted(bool highlighted)
{
    if (markerMaterial != nullptr)
        markerMaterial->set_color(Color(markerColour.r, markerColour.g, markerColour.b, highlighted ? 0.5f : 0.0f));
    if (PlatformFlags::get_Instance()->IsVrBuild() && markerRenderer != nullptr)
        markerRenderer->set_enabled(highlighted);
}

void HighlightRenderer::SetAlpha(float alpha)
{
    if (markerMaterial != nullptr)
        markerMaterial->SetColor(AlphaProperty(), Color(markerColour.r, markerColour.g, markerColour.b, alpha));
}

void HighlightRenderer::ResetCounters()
{
    if (group != nullptr)
    {
        group->secondFlag = false;
        group->counter = 0;
    }
    for (int32_t i = 0; units != nullptr && i < units->get_Count(); ++i)
        units->get_Item(i)->movedThisTurn = false;
}

void HighlightRenderer::SetInteractable(bool inactive)
{
    if (markerCollider != nullptr)
        markerCollider->set_enabled(!inactive);
    if (inactive && highlighter != nullptr)
        highlighter->StopFlashing();
    if (routeLine != nullptr)
        routeLine->set_layer(inactive ? kInactiveRouteLayer : kInteractiveRouteLayer);
    get_gameObject()->set_layer(inactive ? kInactiveMarkerLayer : kMarkerLayer);
}
} // namespace Game

SCRIPT_REFLECT(Game::MarkerGroup, "Game", SCRIPT_FIELD(name), SCRIPT_FIELD(termNumber), SCRIPT_FIELD(teamIndex),
               SCRIPT_FIELD(shownNumber), SCRIPT_FIELD(flag), SCRIPT_FIELD(secondFlag), SCRIPT_FIELD(counter));
SCRIPT_REFLECT(Game::HighlightRenderer, "Game", SCRIPT_FIELD(group), SCRIPT_FIELD(units), SCRIPT_FIELD(items),
               SCRIPT_FIELD(selectionArgument), SCRIPT_FIELD(markerRenderer), SCRIPT_FIELD(markerMaterial),
               SCRIPT_FIELD(markerCollider), SCRIPT_FIELD(highlighter), SCRIPT_FIELD(waypoints),
               SCRIPT_FIELD(routePoints), SCRIPT_FIELD(routeLine), SCRIPT_FIELD(markerColour),
               SCRIPT_FIELD(routeMaterial), SCRIPT_FIELD(noWaypointsWarned), SCRIPT_PRIVATE_FIELD(switchHandler),
               SCRIPT_STATIC_FIELD(interactableSwitch), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Awake),
               SCRIPT_METHOD(OnEnable), SCRIPT_METHOD(OnDisable), SCRIPT_METHOD(OnDestroy),
               SCRIPT_METHOD(BuildRouteLine), SCRIPT_METHOD(SetLineColor), SCRIPT_METHOD(SetSelected),
               SCRIPT_METHOD(SetHighlighted), SCRIPT_METHOD(SetAlpha), SCRIPT_METHOD(ResetCounters),
               SCRIPT_METHOD(SetInteractable), SCRIPT_METHOD(add_InteractableSwitch),
               SCRIPT_METHOD(remove_InteractableSwitch), SCRIPT_METHOD(RaiseInteractableSwitch),
               SCRIPT_METHOD(WaypointTag), SCRIPT_METHOD(SelectSoundGroup), SCRIPT_METHOD(AlphaProperty));
