#include "Game/ScriptAssembly/GuiColors.h"

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include <cmath>
#include <string>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/IO.h"
#include "scriptrt/Reflect.h"
#include "Kits/Packages/ScriptLanguage/Dynamic.h"
#include "ScriptAPI/Renderer.h"
#include "scriptrt/AppDomain.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/Streams.h"

SCRIPT_REFLECT(Game::ScriptAssembly::GuiColors, "Game.ScriptAssembly", SCRIPT_FIELD(shadowColor),
               SCRIPT_FIELD(shadowEnabled), SCRIPT_FIELD(orangeColor), SCRIPT_FIELD(yellowColor),
               SCRIPT_FIELD(cyanColor), SCRIPT_FIELD(greenColor), SCRIPT_FIELD(whiteColorA), SCRIPT_FIELD(whiteColorB),
               SCRIPT_FIELD(lightOrangeColor), SCRIPT_FIELD(peachColor), SCRIPT_FIELD(lightCyanColor),
               SCRIPT_FIELD(lightGreenColor), SCRIPT_FIELD(whiteColorC), SCRIPT_FIELD(whiteColorD),
               SCRIPT_FIELD(whiteColorE), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
} // namespace Game::ScriptAssembly
