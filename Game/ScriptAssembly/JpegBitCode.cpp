#include "Game/ScriptAssembly/JpegBitCode.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::JpegBitCode, "Game.ScriptAssembly", SCRIPT_FIELD(length), SCRIPT_FIELD(value),
               SCRIPT_SERIALIZABLE);
