#pragma once
// The small list and label components of the campaign map's screen.
//
// UnitInfoPanel: the label over a territory: its localized name, the owner's flag, its id and
// the number of ships stationed there. Children by name: "Name", "Flag", "Id", "Ships".
// Bound to a group's marker instead it shows the group: its title (the game type's term with the
// group's term number, "campaign1_12"), its team's flag, its shown number, its ship count (hidden
// for an empty group), its flag and whether it holds a special unit; a click selects the marker.
//
//     panel->Bind(marker);   panel->OnClick();   // MainSceneController::SelectUnit(marker object)
//
// FleetRow: one row of the fleet menu, bound to a ship or a fixed defence: its name, its type's
// localized name, its hit points and its type icon. Children by name: "Name", "Type", "Health",
// "Icon".
//
// MovementEntry: one entry of the fleet movement window's lists. A tap on a selectable entry (the
// source's ships) toggles that ship in the order; any tap shows the ship's details. Keeps its
// graphic and the graphic's colour when it was set up, which RestoreEntryColours brings back.
//
//     Ref<MovementEntry> entry = row->GetComponent<MovementEntry>();
//     entry->Setup(3, ship, true, true);
#include <cstdint>

#include "Game/Records/ShipData.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Behaviour.h"
#include "ScriptUI/Core/Graphic.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"
#include "ScriptUI/EventSystems/EventReceivers.h"

namespace Game
{
using scriptrt::Ref;
class Territory;
class HighlightRenderer;
class MarkerGroup;

class UnitInfoPanel : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(UnitInfoPanel, QuellinEngine::CodeBehaviour);

public:
    Ref<Territory> territory;
    // The marker form's widgets, set in the prefab; any may be missing.
    Ref<QuellinEngine::UI::Text> titleText;
    Ref<QuellinEngine::UI::Image> teamIcon;
    Ref<QuellinEngine::UI::Text> numberText;
    Ref<QuellinEngine::UI::Text> unitCountText;
    Ref<QuellinEngine::Behaviour> unitCountMark;
    Ref<QuellinEngine::Behaviour> flagMark;
    Ref<QuellinEngine::Behaviour> specialMark;
    Ref<MarkerGroup> group;
    Ref<HighlightRenderer> marker;

    // Fills the label from the territory's data and lists; a null territory leaves it as it is.
    void Bind(Ref<Territory> target);
    // Shows the marker's group; a null marker, or one without a group, leaves the panel as it is.
    void Bind(Ref<HighlightRenderer> target);
    // The main scene selects the bound marker's object; nothing without a marker.
    void OnClick();
    // The title's term for a group's term number: the lower-case game type, "_", the number.
    static Ref<System::String> GroupTitleTerm(int32_t termNumber);
    // The texts Bind wrote last, for the console and the tests: "name|flag|id|ships".
    Ref<System::String> Describe();
};

class FleetRow : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(FleetRow, QuellinEngine::CodeBehaviour);

public:
    Ref<ShipData> unit;

    void Bind(Ref<ShipData> target);
};

class MovementEntry : public QuellinEngine::CodeBehaviour, public QuellinEngine::EventSystems::IPointerClickReceiver
{
    SCRIPT_CLASS(MovementEntry, QuellinEngine::CodeBehaviour);

public:
    int32_t index;
    Ref<ShipData> unit;
    bool selectable;
    bool fromSource;
    Ref<QuellinEngine::UI::Graphic> graphic;
    QuellinEngine::Color initialColour;

    // Also fills the "Name" and "Type" children and the "Icon" image when present.
    void Setup(int32_t entryIndex, Ref<ShipData> entryUnit, bool isSelectable, bool isFromSource);
    void Tap();
    void ReceivePointerClick(Ref<QuellinEngine::EventSystems::PointerEventInfo> eventInfo) override;
};
} // namespace Game
