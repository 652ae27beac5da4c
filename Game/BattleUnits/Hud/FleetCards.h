#pragma once
// The small clickable pieces of the fleet screens and unit panels.
//
// UnitIcon: the icon of a unit or of an aircraft on a panel. Its aircraft form is placed at the
// aircraft description's position and, for modes 0 and 2 when the aircraft is shown and the icon
// clickable, takes a sprite of the icon library's further sets (mode 2: the third weapon-kind
// icon; otherwise the sixth unit-kind icon) at its native size. A display-only icon hides its
// badge and ignores clicks. A click either selects fleet slot `id` in the fleet builder, or, on a
// unit that is idle or building and shown, hands `id` to the battle's unit selection.
//
// ShipTypeCard: a fleet builder card of one ship type: its localized class name, hit points,
// speed and points, and its picture from the resources ("cards/<type name>"). Type 4 stays locked
// (its overlay shown) until achievement 802 is unlocked. A tap gives the card's type to the
// builder's selected slot.
//
// ShipExtraListEntry: one row of the fleet menu's captain list: the captain's name and cost with
// the cost suffix; a tap asks the fleet menu to give the edited ship captain `index`.
//
//     icon->SetupAircraft(0, AircraftIconInfo{1, 40, -12}, 3, true, true);
//     card->Bind(ShipFactory::get_Instance()->CreateShipData(4, false, 1), 3);
//     entry->Setup(captain, 3);
//
// The fleet screens are reached through `FleetEditing` (Game/BattleUnits/FleetEditing.h).
#include <cstdint>

#include "Game/BattleUnits/UnitOrders.h"
#include "Game/Records/ShipData.h"
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Text.h"

namespace Game
{
using scriptrt::Ref;

// Where an aircraft's icon sits on its ship's schematic, and whether it is shown (1).
struct AircraftIconInfo
{
    SCRIPT_STRUCT(AircraftIconInfo);

    int32_t shown;
    float x;
    float y;
};

class UnitIcon : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(UnitIcon, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::UI::Image> iconImage;
    Ref<QuellinEngine::Behaviour> frameBehaviour;
    Ref<QuellinEngine::Component> badgeComponent;
    bool clickable;
    Ref<UnitOrderRelay> subject;
    int32_t id;
    bool actsOnFleetBuilder;
    bool displayOnly;

    void SetupAircraft(int32_t mode, AircraftIconInfo info, int32_t iconId, bool canClick, bool onFleetBuilder);
    void OnClick();
};

class ShipTypeCard : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ShipTypeCard, QuellinEngine::CodeBehaviour);

public:
    static constexpr int32_t kLockedType = 4;
    static constexpr int32_t kUnlockAchievement = 802;

    Ref<QuellinEngine::UI::Text> titleText;
    Ref<QuellinEngine::UI::Text> healthText;
    Ref<QuellinEngine::UI::Text> speedText;
    Ref<QuellinEngine::UI::Text> pointsText;
    Ref<QuellinEngine::UI::Text> extraText;
    Ref<QuellinEngine::UI::RawImage> picture;
    Ref<QuellinEngine::GameObject> lockOverlay;
    Ref<QuellinEngine::Behaviour> highlight;
    Ref<ShipData> ship;
    int32_t index;

    void Bind(Ref<ShipData> shipType, int32_t cardIndex);
    void OnTap();
    // The name of a ship type as the terms and resources spell it ("TorpedoBoat"); the number
    // itself for a type outside 0-7.
    static Ref<System::String> TypeName(int32_t type);
};

class ShipExtraListEntry : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ShipExtraListEntry, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::UI::Text> nameText;
    Ref<QuellinEngine::UI::Text> costText;
    int32_t index;

    void Setup(Ref<ShipExtraData> option, int32_t entryIndex);
    void OnClick();
};
} // namespace Game
