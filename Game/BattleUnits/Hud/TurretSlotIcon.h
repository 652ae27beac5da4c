#pragma once
// TurretSlotIcon: the icon of one weapon mount over a ship schematic: placed at the weapon's slot,
// its arc turned by the mounting angle (a second arc for a mount on both beams), the weapon kind's
// icon turned the same way and tinted by its state (black while reloading, red when destroyed),
// and the shots left. A click selects the turret of the slot through the battle controls while it
// is intact and loaded; on a destroyed or reloading one it only shows the weapon's state in the
// battle HUD's turret panel. A read-only icon (Disable first) shows no count and takes no clicks.
// A secondary weapon's icon (an aircraft launcher) shows the aircraft type's icon instead, no
// count, black while it may not launch; its click chooses the launcher (SelectSpecial) while it is
// intact and may launch, and otherwise shows its state in the HUD's launcher panel.
//
//     icon->ShowTurret(turret, slot);          // the HUD's weapon buttons
//     icon->ShowLauncher(hangar, slot, 1);     // the HUD's secondary-weapon buttons (1: may launch)
//     icon->Disable(); icon->ShowData(data, slot);   // a ship's details
#include <cstdint>

#include "Game/BattleUnits/Turret.h"
#include "Game/BattleUnits/WeaponData.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptUI/Core/Image.h"
#include "ScriptUI/Core/Text.h"

namespace Game
{
using scriptrt::Ref;

class TurretSlotIcon : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TurretSlotIcon, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::GameObject> arcIndicator;
    Ref<QuellinEngine::GameObject> beamArcIndicator;
    Ref<QuellinEngine::UI::Image> iconImage;
    Ref<QuellinEngine::UI::Text> shotsText;
    Ref<QuellinEngine::GameObject> shotsBadge;
    Ref<Turret> turret;
    Ref<AircraftLauncher> launcher;
    int32_t slotIndex;
    bool disabled;
    bool mayLaunch; // a launcher's icon: the unit has a launch left and its launch part is intact

    void ShowTurret(Ref<Turret> shown, int32_t index);
    // `value` 1: the unit may launch this turn, 0: it may not.
    void ShowLauncher(Ref<AircraftLauncher> shown, int32_t index, int32_t value);
    void ShowData(Ref<WeaponData> data, int32_t index);
    void Disable() { disabled = true; }
    void Setup(Ref<WeaponData> data, int32_t index, int32_t shots, bool reloading);
    void OnClick();
};
} // namespace Game
