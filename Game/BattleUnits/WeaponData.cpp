#include "Game/BattleUnits/WeaponData.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::WeaponData, "Game", SCRIPT_FIELD(nameCode), SCRIPT_FIELD(condition), SCRIPT_FIELD(health),
               SCRIPT_FIELD(maxHealth), SCRIPT_FIELD(destructionDamage), SCRIPT_FIELD(slotPosition), SCRIPT_FIELD(kind),
               SCRIPT_FIELD(mountIndex), SCRIPT_FIELD(mountAngle), SCRIPT_FIELD(shellKind), SCRIPT_FIELD(damage),
               SCRIPT_FIELD(range), SCRIPT_FIELD(barrels), SCRIPT_FIELD(autoFire), SCRIPT_FIELD(blastRadius),
               SCRIPT_FIELD(firingArc), SCRIPT_FIELD(shotsPerTurn), SCRIPT_FIELD(reloadTurns), SCRIPT_FIELD(shellSpeed),
               SCRIPT_FIELD(sizeClass), SCRIPT_FIELD(extraFlag1), SCRIPT_FIELD(extraFlag2), SCRIPT_FIELD(displayName),
               SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::TurretWeaponData, "Game", SCRIPT_SERIALIZABLE);
