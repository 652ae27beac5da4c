#pragma once
// Territory: the scene component of one territory of the campaign map. The map controller gives
// it its data, stations ships and defences in its lists and asks it for its visuals: the owner's
// tint, the selection visual, the highlight a possible destination shows, the label over it.
// A tap on it reaches CampaignMapController::OnTerritoryClicked: on a touch screen through the
// map's touch input (MapTouchInput), elsewhere (a headset's gaze) as a pointer click.
//
//     territory->SetUp();                        // once, when the map starts
//     territory->SetTint(0.2f, 0.4f, 0.9f, 1);   // the owner's colour
//     territory->SetSelected(true);
//
// `selectionVisual` and `highlight` default to the children named "Selection" and "Highlight".
// While the fleet view is open both are off, the territory is not drawn and taps are ignored.
#include <cstdint>

#include "Game/Records/ShipData.h"
#include "Game/Records/TerritoryData.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/EventSystems/EventReceivers.h"
#include "scriptrt/Collections.h"

namespace Game
{
using scriptrt::Ref;

class Territory : public QuellinEngine::CodeBehaviour, public QuellinEngine::EventSystems::IPointerClickReceiver
{
    SCRIPT_CLASS(Territory, QuellinEngine::CodeBehaviour);

public:
    using ShipList = System::Collections::Generic::List<Ref<ShipData>>;

    int32_t id; // set in the scene; the index of its data
    Ref<QuellinEngine::Transform> markerAnchor;
    Ref<QuellinEngine::Renderer> tintRenderer;
    Ref<QuellinEngine::GameObject> selectionVisual;
    Ref<QuellinEngine::GameObject> highlight;
    Ref<TerritoryData> data;
    Ref<ShipList> ships;
    Ref<ShipList> defences;
    Ref<QuellinEngine::GameObject> labelObject;
    bool fleetViewOpen;

    void ctor();
    void OnDestroy();

    // Lists made, visuals found and switched off, the fleet-view event followed.
    void SetUp();
    void SetTint(float r, float g, float b, float a);
    void SetSelected(bool on);
    void SetHighlighted(bool on);
    bool IsSelected();
    bool IsHighlighted();
    void OnFleetViewChanged(bool open);
    // Sent to every territory when a turn passes: its ships may move again.
    void OnCampaignTurn();
    // The tap: the map controller's territory click with this object.
    void Tap();
    void ReceivePointerClick(Ref<QuellinEngine::EventSystems::PointerEventInfo> eventInfo) override;

    // The ships owned by player `owner`.
    int32_t ShipsOwnedBy(int32_t owner);

private:
    bool subscribed;
};
} // namespace Game
