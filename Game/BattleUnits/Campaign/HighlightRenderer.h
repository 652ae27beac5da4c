#pragma once
// HighlightRenderer: the marker of one group of ships on the main-scene map. It draws the group's
// route through its waypoints (children tagged "Waypoint", ordered by name as texts, the loop
// closed on the first), tints its marker, glows while selected and takes part in taps only while
// the map lets it (SetInteractable, the map's static switch).
//
//     marker->group = MarkerGroup::New();   marker->routeMaterial = material;
//     marker->BuildRouteLine();             // "10" comes before "9"
//     marker->SetLineColor(teamColour);     marker->SetSelected(true);
//
// A marker without waypoints draws no route and says so once.
#include <cstdint>

#include "Game/Cameras/Effects/ObjectHighlight.h"
#include "Game/Records/ShipData.h"
#include "Kits/Packages/LineDrawing/LineDrawing.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Delegate.h"

namespace Game
{
using scriptrt::Ref;

// A group as its marker shows it.
class MarkerGroup : public System::Object
{
    SCRIPT_CLASS(MarkerGroup, System::Object);

public:
    Ref<System::String> name;
    int32_t termNumber;
    int32_t teamIndex; // into the central state's players
    int32_t shownNumber;
    bool flag;
    bool secondFlag;
    int32_t counter;
};

SCRIPT_DELEGATE(MarkerSwitchHandler, "Game", void(bool));

class HighlightRenderer : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(HighlightRenderer, QuellinEngine::CodeBehaviour);

public:
    using ShipList = System::Collections::Generic::List<Ref<ShipData>>;
    using TransformList = System::Collections::Generic::List<Ref<QuellinEngine::Transform>>;
    using PointList = System::Collections::Generic::List<QuellinEngine::Vector3>;

    // The layers: the units' colliders (a marker that takes taps), the shown marker, the inactive
    // marker, the inactive route.
    static constexpr int32_t kInteractiveRouteLayer = 8;
    static constexpr int32_t kMarkerLayer = 16;
    static constexpr int32_t kInactiveMarkerLayer = 17;
    static constexpr int32_t kInactiveRouteLayer = 11;
    static constexpr float kRouteWidth = 2.0f;

    struct Statics
    {
        Ref<MarkerSwitchHandler> interactableSwitch; // the map's switch: true makes markers inactive
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    Ref<MarkerGroup> group;
    Ref<ShipList> units;
    Ref<ShipList> items;
    Ref<System::Object> selectionArgument;
    Ref<QuellinEngine::Renderer> markerRenderer;
    Ref<QuellinEngine::Material> markerMaterial;
    Ref<QuellinEngine::Collider> markerCollider;
    Ref<ObjectHighlight> highlighter;
    Ref<TransformList> waypoints;
    Ref<PointList> routePoints;
    Ref<LineDrawing::Line> routeLine;
    QuellinEngine::Color markerColour;
    Ref<QuellinEngine::Material> routeMaterial; // set in the prefab
    bool noWaypointsWarned;

    static void add_InteractableSwitch(Ref<MarkerSwitchHandler> handler);
    static void remove_InteractableSwitch(Ref<MarkerSwitchHandler> handler);
    static void RaiseInteractableSwitch(bool inactive);
    static Ref<System::String> WaypointTag();
    static Ref<System::String> SelectSoundGroup();
    static Ref<System::String> AlphaProperty();

    void ctor();
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDestroy();

    void BuildRouteLine();
    void SetLineColor(QuellinEngine::Color c);
    void SetSelected(bool selected);
    void SetHighlighted(bool highlighted);
    void SetAlpha(float alpha);
    void ResetCounters();
    void SetInteractable(bool inactive);

private:
    Ref<MarkerSwitchHandler> switchHandler;
};
} // namespace Game
