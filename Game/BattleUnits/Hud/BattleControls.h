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
    // The power-up list's buttons: the button's name is the power-up's index.
    void UsePowerUpNamed(Ref<QuellinEngine::GameObject> button);

    // ---- One call each (local: only on the local turn; unblocked: not while input is blocked) ----
    void ZoomIn();                    // camera zoom 500
    void ZoomOut();                   // camera zoom -500
    void TurnRight(bool fast);        // local; heading step +0.1
    void TurnLeft(bool fast);         // local; heading step -0.1
    void RaiseElevation(bool fast);   // local; elevation step +1
    void LowerElevation(bool fast);   // local; elevation step -1
    void SelectHelm();                // the ship's move mode
    void DeselectTurret();            // back to the turret mode
    void EnterAimView();              // the overview on
    void LeaveAimView();              // the overview off
    void SelectTurret(int32_t index); // the slot's turret
    void SelectTurretFromNetwork(int32_t index);
    void SelectSpecial(int32_t index); // the slot's launcher
    void SelectSpecialFromNetwork(int32_t index);
    void ApplyThrottleFromSlider(); // the HUD throttle's value as the power
    void Fire();
    void ToggleOption();        // every turret's option
    void ToggleOptionAndFire(); // the option, then fire
    void ClearSelection();
    void SpecialCommandA();
    void SpecialCommandAFromNetwork();
    void SpecialCommandB();
    void SpecialCommandBFromNetwork();
    void SpecialCommandC();
    void SpecialCommandCFromNetwork();
    void OpenPowerUps();    // unblocked
    void HidePowerUpInfo(); // the HUD's power-up info off
    void ClosePowerUpList();
    void ReapplyHeading();
    void ReapplyElevation();
    void EndTurn();       // unblocked; the next turn
    void FocusSelected(); // the camera to the selected object
    void ToggleUnitListSize();
    void OpenRulesPanel();
    void CloseRulesPanel();
    void CloseTextPanel();
    void LeaveToMenu();

private:
    static Ref<BattleManager> LocalManager();
};
} // namespace Game
