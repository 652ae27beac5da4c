#pragma once
// TurretSlotIcon: the icon of one weapon mount over a ship schematic: placed at the weapon's slot,
// its arc turned by the mounting angle (a second arc for a mount on both beams), the weapon kind's
// icon turned the same way and tinted by its state (black while reloading, red when destroyed),
// and the shots left. A click selects the turret of the slot through the battle controls while it
// is intact and loaded. A read-only icon (Disable first) shows no count and takes no clicks.
//
//     icon->ShowTurret(turret, slot);          // the HUD's weapon buttons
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
    int32_t slotIndex;
    bool disabled;

    void ShowTurret(Ref<Turret> shown, int32_t index);
    void ShowData(Ref<WeaponData> data, int32_t index);
    void Disable() { disabled = true; }
    void Setup(Ref<WeaponData> data, int32_t index, int32_t shots, bool reloading);
    void OnClick();
};
} // namespace Game
