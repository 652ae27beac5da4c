#include "Game/Records/MatchInfo.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::MatchObjective, "Game", SCRIPT_FIELD(done), SCRIPT_FIELD(key), SCRIPT_FIELD(required),
               SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(Game::MatchInfo, "Game", SCRIPT_FIELD(mode), SCRIPT_FIELD(matchType), SCRIPT_FIELD(factions),
               SCRIPT_FIELD(sides), SCRIPT_FIELD(flagA), SCRIPT_FIELD(flagB), SCRIPT_FIELD(levelSceneName),
               SCRIPT_FIELD(kind), SCRIPT_FIELD(secondText), SCRIPT_FIELD(sideTexts), SCRIPT_FIELD(sidesEnabled),
               SCRIPT_FIELD(objectives), SCRIPT_FIELD(resultKey), SCRIPT_SERIALIZABLE);
