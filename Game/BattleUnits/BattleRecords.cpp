#include "Game/BattleUnits/BattleRecords.h"

#include "scriptrt/Reflect.h"

namespace Game
{
int32_t DamagePackage::DamageAtDepth(int32_t depth) const
{
    switch (damageKind)
    {
        case int32_t(DamageKind::HalfShallowNoneDeep):
            if (depth >= 2)
                return -1;
            return depth == 1 ? damage / 2 : damage;
        case int32_t(DamageKind::DepthOnly): return depth == 0 ? -1 : damage;
        default: return damage;
    }
}

bool ObjectSelectionPackage::CanMove() const
{
    return isSelected && orderKinds != nullptr && orderKinds->Contains(2);
}

bool ObjectSelectionPackage::CanFire() const
{
    return isSelected && orderKinds != nullptr && orderKinds->Contains(3);
}
} // namespace Game

SCRIPT_REFLECT(Game::DamagePackage, "Game", SCRIPT_FIELD(damage), SCRIPT_FIELD(hitPoint), SCRIPT_FIELD(damageObject),
               SCRIPT_FIELD(targetKind), SCRIPT_FIELD(showHitEffect), SCRIPT_FIELD(showDamageText),
               SCRIPT_FIELD(damageKind), SCRIPT_METHOD(DamageAtDepth), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::ObjectSelectionPackage, "Game", SCRIPT_FIELD(selectedObject), SCRIPT_FIELD(unit),
               SCRIPT_FIELD(isSelected), SCRIPT_FIELD(orderKinds), SCRIPT_METHOD(CanMove), SCRIPT_METHOD(CanFire),
               SCRIPT_SERIALIZABLE);
