#include "Game/ScriptAssembly/GradientRecord.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::GradientRecord, "Game.ScriptAssembly", SCRIPT_FIELD(rangeLow),
               SCRIPT_FIELD(rangeHigh), SCRIPT_FIELD(valueCurve), SCRIPT_FIELD(colorLow), SCRIPT_FIELD(colorHigh),
               SCRIPT_FIELD(colorCurve), SCRIPT_FIELD(opacity), SCRIPT_FIELD(blendMode), SCRIPT_FIELD(enabled),
               SCRIPT_FIELD(overlay), SCRIPT_FIELD(range), SCRIPT_FIELD(steps), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void GradientRecord::ctor()
{
    valueCurve = AnimationCurve::Linear(0, 0, 1, 1);
    colorCurve = AnimationCurve::Linear(0, 0, 1, 1);
}

} // namespace Game::ScriptAssembly
