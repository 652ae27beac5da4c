#include "Game/ScriptAssembly/NoiseSettings.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::NoiseSettings, "Game.ScriptAssembly", SCRIPT_FIELD(scale), SCRIPT_FIELD(factor),
               SCRIPT_FIELD(octaves), SCRIPT_FIELD(curve), SCRIPT_FIELD(offset), SCRIPT_FIELD(offsetB),
               SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void NoiseSettings::ctor()
{
    curve = TerrainCurve::WithCurve(AnimationCurve::Linear(0, 0, 1, 1));
}

} // namespace Game::ScriptAssembly
