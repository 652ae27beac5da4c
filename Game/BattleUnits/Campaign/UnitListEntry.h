#pragma once
// UnitListEntry: one row of a group's ship list on the main-scene map, bound to a slot of the
// list: the ship's name (with its localized type for a ship), its type and team icons, its health,
// whether it moved this turn, whether it can be picked, and a mark for the current player's own
// ships. A click picks the slot's ship for the order; the toggle opens the ship's details panel
// for the slot, or closes it when it already shows this slot, and tints the row while it is open.
//
//     entry->Setup(3, ship, true, true);
//     entry->OnToggle();   // details of slot 3 open, the row highlighted
//     entry->OnToggle();   // closed again, the row's own colour back
#include <cstdint>

#include "Game/Records/ShipData.h"
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Component.h"
#include "ScriptUI/Core/Graphic.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"

namespace Game
{
using scriptrt::Ref;

class UnitListEntry : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(UnitListEntry, QuellinEngine::CodeBehaviour);

public:
    // Between a ship's name and its type in the row's name.
    static constexpr const char* kTypeSeparator = " - ";

    Ref<QuellinEngine::UI::Text> nameText;
    Ref<QuellinEngine::UI::Image> teamIcon;
    Ref<QuellinEngine::UI::Image> typeIcon;
    Ref<QuellinEngine::UI::Image> healthBar;
    Ref<QuellinEngine::Behaviour> turnFlagMark;
    Ref<QuellinEngine::Behaviour> selectableMark;
    Ref<QuellinEngine::Component> ownMark;
    Ref<QuellinEngine::UI::Graphic> background;
    QuellinEngine::Color highlightColour; // set in the prefab
    QuellinEngine::Color normalColour;    // the background's colour at Setup
    int32_t slotIndex;
    bool panelFlag;
    Ref<ShipData> data;

    void ctor();
    void Setup(int32_t slot, Ref<ShipData> ship, bool selectable, bool flag);
    void OnClick();
    void OnToggle();
};
} // namespace Game
