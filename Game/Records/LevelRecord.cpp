#include "Game/Records/LevelRecord.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::LevelRecord, "Game", SCRIPT_FIELD(levelIndex), SCRIPT_FIELD(column2), SCRIPT_FIELD(levelKey),
               SCRIPT_FIELD(column3), SCRIPT_FIELD(column4), SCRIPT_FIELD(sceneName), SCRIPT_FIELD(column5),
               SCRIPT_FIELD(column7), SCRIPT_FIELD(powerUpKinds), SCRIPT_FIELD(column10), SCRIPT_FIELD(kind3Count),
               SCRIPT_FIELD(unitGrid), SCRIPT_FIELD(extraUnitKinds), SCRIPT_FIELD(modeGroup),
               SCRIPT_FIELD(specialPlayerIndex), SCRIPT_SERIALIZABLE);
