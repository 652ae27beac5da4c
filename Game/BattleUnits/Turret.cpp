#include "Game/BattleUnits/Turret.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::Turret, "Game", SCRIPT_FIELD(outOfAmmunition));
SCRIPT_REFLECT(Game::AircraftLauncher, "Game");
