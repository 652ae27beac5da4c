#include "Game/BattleUnits/UnitSaveState.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::UnitSaveState, "Game", SCRIPT_FIELD(unitId), SCRIPT_FIELD(state), SCRIPT_FIELD(health),
               SCRIPT_FIELD(maxSpeed), SCRIPT_FIELD(turningArc), SCRIPT_FIELD(position), SCRIPT_FIELD(rotation),
               SCRIPT_FIELD(depth), SCRIPT_FIELD(weaponsBlocked), SCRIPT_FIELD(hasMoved),
               SCRIPT_FIELD(outOfActionTurns), SCRIPT_FIELD(aircraftLaunches), SCRIPT_FIELD(awaitingTurn),
               SCRIPT_FIELD(markFlag), SCRIPT_FIELD(revealed), SCRIPT_FIELD(savedHeading), SCRIPT_FIELD(savedPower),
               SCRIPT_FIELD(savedSpeed), SCRIPT_FIELD(hasCollided), SCRIPT_FIELD(reservedFlag),
               SCRIPT_FIELD(outOfAreaWarned), SCRIPT_SERIALIZABLE);
