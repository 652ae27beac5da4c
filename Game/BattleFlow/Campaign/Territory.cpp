#include "Game/BattleFlow/Campaign/Territory.h"

#include "Game/BattleFlow/Campaign/CampaignMapController.h"
#include "Game/BattleUnits/Campaign/MapTouchInput.h"
#include "ScriptAPI/Material.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void Territory::ctor()
{
    id = -1;
}

void Territory::SetUp()
{
    if (ships == nullptr)
        ships = ShipList::New();
    if (defences == nullptr)
        defences = ShipList::New();
    if (selectionVisual == nullptr)
        if (Ref<QuellinEngine::Transform> child = get_transform()->Find("Selection"_s))
            selectionVisual = child->get_gameObject();
    if (highlight == nullptr)
        if (Ref<QuellinEngine::Transform> child = get_transform()->Find("Highlight"_s))
            highlight = child->get_gameObject();
    if (tintRenderer == nullptr)
        tintRenderer = GetComponent<QuellinEngine::Renderer>();
    SetSelected(false);
    SetHighlighted(false);
    if (!subscribed)
    {
        CampaignMapController::add_FleetViewChanged(
            scriptrt::Bind<&Territory::OnFleetViewChanged>(Ref<Territory>(this)));
        subscribed = true;
    }
}

void Territory::OnDestroy()
{
    if (subscribed)
        CampaignMapController::remove_FleetViewChanged(
            scriptrt::Bind<&Territory::OnFleetViewChanged>(Ref<Territory>(this)));
    subscribed = false;
}

void Territory::SetTint(float r, float g, float b, float a)
{
    if (tintRenderer != nullptr)
        tintRenderer->get_material()->set_color(QuellinEngine::Color(r, g, b, a));
}

void Territory::SetSelected(bool on)
{
    if (selectionVisual != nullptr)
        selectionVisual->SetActive(on && !fleetViewOpen);
}

void Territory::SetHighlighted(bool on)
{
    if (highlight != nullptr)
        highlight->SetActive(on && !fleetViewOpen);
}

bool Territory::IsSelected()
{
    return selectionVisual != nullptr && selectionVisual->get_activeSelf();
}

bool Territory::IsHighlighted()
{
    return highlight != nullptr && highlight->get_activeSelf();
}

void Territory::OnFleetViewChanged(bool open)
{
    fleetViewOpen = open;
    if (open)
    {
        SetSelected(false);
        SetHighlighted(false);
    }
    // The fleet view's ships stand where the map lies: its hexagons would cover them.
    if (tintRenderer != nullptr)
        tintRenderer->set_enabled(!open);
}

void Territory::OnCampaignTurn()
{
    if (ships != nullptr)
        for (int32_t i = 0; i < ships->get_Count(); ++i)
            ships->get_Item(i)->movedThisTurn = false;
}

void Territory::Tap()
{
    if (fleetViewOpen)
        return;
    if (Ref<CampaignMapController> map = CampaignMapController::get_Instance())
        map->OnTerritoryClicked(get_gameObject());
}

void Territory::ReceivePointerClick(Ref<QuellinEngine::EventSystems::PointerEventInfo>)
{
    // On a touch screen the map's touch input takes the taps (it tells a tap from a drag or a
    // pinch); the click is then the same tap seen by the event system, and acting on both would
    // select the territory and clear it again at once.
    if (MapTouchInput::TakesTaps())
        return;
    Tap();
}

int32_t Territory::ShipsOwnedBy(int32_t owner)
{
    int32_t count = 0;
    if (ships != nullptr)
        for (int32_t i = 0; i < ships->get_Count(); ++i)
            if (ships->get_Item(i)->owner == owner)
                ++count;
    return count;
}
} // namespace Game

SCRIPT_REFLECT(Game::Territory, "Game", SCRIPT_FIELD(id), SCRIPT_FIELD(markerAnchor), SCRIPT_FIELD(tintRenderer),
               SCRIPT_FIELD(selectionVisual), SCRIPT_FIELD(highlight), SCRIPT_FIELD(data, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(ships, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(defences, SCRIPT_NONSERIALIZED),
               SCRIPT_FIELD(labelObject, SCRIPT_NONSERIALIZED), SCRIPT_FIELD(fleetViewOpen, SCRIPT_NONSERIALIZED),
               SCRIPT_PRIVATE_FIELD(subscribed), SCRIPT_METHOD(ctor), SCRIPT_METHOD(SetUp), SCRIPT_METHOD(SetTint),
               SCRIPT_METHOD(SetSelected), SCRIPT_METHOD(SetHighlighted), SCRIPT_METHOD(OnFleetViewChanged),
               SCRIPT_METHOD(OnCampaignTurn), SCRIPT_METHOD(Tap),
               SCRIPT_IMPLEMENTS(QuellinEngine::EventSystems::IPointerClickReceiver), SCRIPT_METHOD(ShipsOwnedBy));
