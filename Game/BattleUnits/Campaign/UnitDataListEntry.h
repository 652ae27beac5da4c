#pragma once
// UnitDataListEntry: one row of a group's ship list on the main-scene map: the ship's name, its
// class (a ship's type, or the kind of a special unit), its type icon, its health bar, whether it
// moved this turn, and its owner's team flag.
//
//     row->Setup(ship);
#include "Game/Records/ShipData.h"
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"

namespace Game
{
using scriptrt::Ref;

class UnitDataListEntry : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(UnitDataListEntry, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::UI::Image> teamIcon;
    Ref<QuellinEngine::UI::Text> nameText;
    Ref<QuellinEngine::UI::Text> classText;
    Ref<QuellinEngine::UI::Image> healthBar;
    Ref<QuellinEngine::Behaviour> turnFlagMark;
    Ref<QuellinEngine::UI::Image> typeIcon;
    Ref<ShipData> data;

    void Setup(Ref<ShipData> ship);
    // The localization term of a special unit's kind ("unit_kind_3").
    static Ref<System::String> UnitKindTerm(int32_t kind);
};
} // namespace Game
