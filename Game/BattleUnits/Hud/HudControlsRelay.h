#pragma once
// HudControlsRelay: the battle HUD's own target for its buttons, sliders, toggles and the
// compass drag. The HUD is a prefab the battle set-up instantiates, and a prefab's stored calls
// cannot name an object of the scene it will land in, so each control calls this behaviour on the
// HUD's root and it passes the action on to the scene's BattleControls (nothing happens while the
// scene has none).
//
//     Move button     -> MoveOrder       the selected ship's helm (compass and throttle shown);
//                                        pressed again at the helm, the ship sails
//     Fire button     -> FireOrder       choose one of the ship's turrets on the weapon icons;
//                                        pressed again with a turret chosen, it fires
//     red fire button -> Fire           carry out the order (the helm's course or the shot)
//     End turn        -> EndTurn        the next unit's turn
//     compass         -> BeginHeadingDrag on pointer-down, SetHeadingFromDial (its dial) while dragged
//     Options         -> ToggleOptions   the options window (speed, music, rules, leave, concede)
//     its buttons     -> OpenRulesPanel, ExitBattle, AskConcede; the rules' Close -> CloseRulesPanel
//     concede question -> ConfirmConcede or CloseTextPanel
//     disconnect window's leave -> OnPlayerLeft   the online battle ends by the room's count
//     depth buttons   -> RequestDepth(0, 1, 2)  the diving ship's depth for its next move
//     launcher's      -> SpecialCommandA, B, C  strike, patrol, flyover
//     Target          -> MarkTarget      the point at the view's centre becomes the launch's or
//                                        the power-up's target
//     Launch, Confirm -> Fire            the chosen launch or power-up is carried out
//     Cancel          -> CancelOrder     back to the launcher's unit (a power-up stays held)
//     All / One       -> SetBattleOption(on)    every turret at once, or the chosen one
//
// The order buttons give no order on the opponent's turn or while one runs.
//
// A battle started from the menu takes its touches through the menu's event system, which lives
// on across scene loads; a battle scene opened by itself (a quick battle from the command line, a
// test) has none, so the relay makes one when it wakes and none is current.
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Controls/Toggle.h"

namespace Game
{
using scriptrt::Ref;

class HudControlsRelay : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(HudControlsRelay, QuellinEngine::CodeBehaviour);

public:
    // The object the heading drag is measured from on screen (the compass).
    Ref<QuellinEngine::Transform> headingOrigin;

    void Awake();
    void MoveOrder();
    void FireOrder();
    void Fire();
    void EndTurn();
    void ApplyThrottle();
    void BeginHeadingDrag();
    void SetHeadingFromDial(Ref<QuellinEngine::GameObject> dial);
    void OpenPowerUps();
    void ToggleOptions();
    void ToggleOption();
    void SetMusicVolume(Ref<QuellinEngine::UI::Slider> slider);
    void ApplyOptionToggle(Ref<QuellinEngine::UI::Toggle> toggle);
    void FocusSelected();
    void OpenRulesPanel();
    void CloseRulesPanel();
    void ExitBattle();
    void AskConcede();
    void ConfirmConcede();
    void OnPlayerLeft();
    void CloseTextPanel();
    // The selected diving ship's depth request steps by its own dive rules (one level at a time
    // from its depth) until it is `level`; a level those rules do not reach from the ship's depth
    // leaves the request as it was. The depth buttons show the request.
    void RequestDepth(int32_t level);
    void SpecialCommandA();
    void SpecialCommandB();
    void SpecialCommandC();
    void MarkTarget();
    void CancelOrder();
    // The battle option to `on`: pressing the one that is already chosen changes nothing.
    void SetBattleOption(bool on);
};
} // namespace Game
