#include "Game/BattleUnits/ScenePointRecord.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScenePointRecord, "Game", SCRIPT_FIELD(x), SCRIPT_FIELD(y), SCRIPT_FIELD(z), SCRIPT_FIELD(number),
               SCRIPT_FIELD(pointObject), SCRIPT_PROPERTY(position), SCRIPT_SERIALIZABLE);
