#pragma once
// HudBattleProbe: a render-scene probe that sets up a fixed battle for the battle HUD without the
// battle's set-up: two players (Aldren and Calmora), a battle manager with two four-ship fleets
// (destroyer, cruiser, battleship and submarine each, fixed names, initiatives and health), then
// the HUD prefab `hudPrefab` instantiated (it adds its view to the manager when it wakes), its
// unit list built through the view and unfolded, the score shown and the first unit's turn banner.
// With `gameOver` set, Calmora's fleet then loses two ships sunk and one damaged, Aldren's one
// damaged, and the battle ends in Aldren's win: the game-over window with both result columns.
// With `openPanel` "options", "rules" or "concede" the HUD then opens its options window (at the
// normal speed), its rules panel or the concede question over the first turn.
// The icons come from the icon library the scene holds.
//
//     Scene source: {"name": "Battle", "components": [{"script": "Probes.HudBattleProbe",
//                    "fields": {"hudPrefab": "@prefab:hud/BattleHud"}}]}
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"

namespace Probes
{
class HudBattleProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(HudBattleProbe, QuellinEngine::CodeBehaviour);

public:
    scriptrt::Ref<QuellinEngine::GameObject> hudPrefab;
    bool gameOver;
    scriptrt::Ref<System::String> openPanel;

    void Start();
};
} // namespace Probes
