#include "Game/Online/Lobby/MenuNotices.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ColouredEntryNotice, "Game", SCRIPT_FIELD(flag), SCRIPT_FIELD(value1), SCRIPT_FIELD(value2),
               SCRIPT_FIELD(value3), SCRIPT_FIELD(target), SCRIPT_FIELD(color), SCRIPT_PROPERTY(flag),
               SCRIPT_PROPERTY(value1), SCRIPT_PROPERTY(value2), SCRIPT_PROPERTY(value3), SCRIPT_PROPERTY(target),
               SCRIPT_PROPERTY(color));
SCRIPT_REFLECT(Game::ObjectNoticeA, "Game", SCRIPT_FIELD(subject), SCRIPT_PROPERTY(subject));
SCRIPT_REFLECT(Game::ObjectNoticeB, "Game", SCRIPT_FIELD(subject), SCRIPT_PROPERTY(subject));
