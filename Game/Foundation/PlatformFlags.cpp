#include "Game/Foundation/PlatformFlags.h"

#include "ScriptAPI/SerializeField.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::PlatformFlags, "Game", SCRIPT_PRIVATE_FIELD(vrDeviceActive, SCRIPT_NONSERIALIZED),
               SCRIPT_METHOD(IsMobileBuild), SCRIPT_METHOD(IsFlag2), SCRIPT_METHOD(IsFlag3), SCRIPT_METHOD(IsFlag4),
               SCRIPT_METHOD(IsVrBuild), SCRIPT_METHOD(SetVrDeviceActive), SCRIPT_METHOD(GetVrDeviceActive));
SCRIPT_REFLECT(Game::PlatformModeHolder, "Game", SCRIPT_PRIVATE_FIELD(mode, SCRIPT_ATTR(QuellinEngine::SerializeField)),
               SCRIPT_PROPERTY(Mode));
