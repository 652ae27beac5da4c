#include "Game/ScriptAssembly/ColoredCurve.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::ColoredCurve, "Game.ScriptAssembly", SCRIPT_FIELD(displayColor),
               SCRIPT_FIELD(rangeStart), SCRIPT_FIELD(rangeEnd), SCRIPT_FIELD(rangeFlag), SCRIPT_FIELD(invert),
               SCRIPT_FIELD(entryCaption), SCRIPT_FIELD(selected), SCRIPT_FIELD(strength), SCRIPT_FIELD(insertIndex),
               SCRIPT_FIELD(markA), SCRIPT_FIELD(markB), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void ColoredCurve::ctor()
{
    entryCaption = "Entry"_s;
    curve = AnimationCurve::Linear(0, 0, 1, 1);
    storedCurve = AnimationCurve::New(curve->get_keys());
}

} // namespace Game::ScriptAssembly
