#include "Game/ScriptAssembly/ColorMapInput.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::ColorMapInput, "Game.ScriptAssembly", SCRIPT_FIELD(enabled), SCRIPT_FIELD(image),
               SCRIPT_FIELD(size), SCRIPT_FIELD(scale), SCRIPT_FIELD(ranges), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void ColorMapInput::ctor()
{
    image = ImageInput::New();
    ranges = ColorRangeSet::New(0, false);
}

} // namespace Game::ScriptAssembly
