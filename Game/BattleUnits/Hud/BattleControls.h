#pragma once
// BattleControls: where the battle HUD's buttons, toggles and sliders and the unit-list entries
// send the player's actions. Each relay makes one call on the battle manager (or the HUD, or the
// camera), guarded where it says by the local turn (the manager's `interactive`) and by the
// manager's input block. The behaviour sits in the battle scene and is reached through
// `Instance`, set when it wakes.
//
//     BattleControls::get_Instance()->SelectUnitIfActive(entry->unitId);
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;
class BattleManager;

class BattleControls : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(BattleControls, QuellinEngine::CodeBehaviour);

public:
    struct Statics
    {
        Ref<BattleControls> instance;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
    static Ref<BattleControls> get_Instance() { return S().instance; }

    void Awake();

    // Selects the unit at `index` of the manager's units: not after the game over, not while input
    // is blocked, only on the local turn. The camera goes to the unit; a helm, turret or aim-view
    // selection is cleared first.
    void SelectUnitAt(int32_t index);
    // The unit-list entries' click: on the local turn the selection is cleared, and an active unit
    // at `index` is selected (the camera goes to it).
    void SelectUnitIfActive(int32_t index);

private:
    static Ref<BattleManager> LocalManager();
};
} // namespace Game
