#pragma once
// OverlayBattleProbe: a render-scene probe for the battle HUD's overlays and the units' status
// displays, without the battle's set-up: two players, a battle manager played on this device,
// four ships (plain objects on the sea plane, each with a status-display spawner of
// `displayPrefab`) and the HUD prefab `hudPrefab`.
// - `scene` 0 (overlays): the first ship's turret gets its two range rings with labels (easy
//   difficulty against the computer, range 800), a shell's impact ring with its bearing and
//   distance, three texts over the second ship and part labels over the third (one at 0 health).
// - `scene` 1 (status displays): one ship off screen (its arrow at the edge), one damaged to a
//   third of its health, one out of action.
// - `scene` 2 (selection): the first ship selected on the local turn (frame 2: its marker and the
//   Move and Fire buttons), at the helm (frame 5: the compass turned to heading 60 with the
//   turning arc, the throttle at 0.6 and the read-outs), then its turret chosen (frame 9: the
//   firing arcs of both beams, the turret panel and the range rings).
// - `scene` 3 (weapons): the first ship, a carrier of two guns (the second destroyed) and two
//   launchers (dive bombers and reconnaissance planes) that may launch, ordered to fire (frame 2:
//   the weapon and secondary-weapon buttons over it), a touch on the destroyed gun (frame 5: the
//   turret panel in red, the buttons kept), the dive bombers chosen (frame 9: the launcher's panel
//   with its commands and figures) and their strike (frame 12: the compass and the special
//   controls); then, the launch put back, two power-ups held (frame 15: their list) and the air
//   strike chosen (frame 18: its info and the controls it aims with).
//
//     Scene source: {"name": "Battle", "components": [{"script": "Probes.OverlayBattleProbe",
//                    "fields": {"hudPrefab": "@prefab:hud/BattleHud", "displayPrefab": "@prefab:hud/StatusDisplay"}}]}
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"

namespace Probes
{
class OverlayBattleProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(OverlayBattleProbe, QuellinEngine::CodeBehaviour);

public:
    scriptrt::Ref<QuellinEngine::GameObject> hudPrefab;
    scriptrt::Ref<QuellinEngine::GameObject> displayPrefab;
    int32_t scene;
    int32_t frames;

    void Start();
    // The overlays are shown a few frames in, once the units and their displays have started.
    void Update();

private:
    void Select(int32_t step);
    void ShowWeapons(int32_t step);
};
} // namespace Probes
