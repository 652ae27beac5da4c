#include "Game/ScriptAssembly/GeoArea.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::GeoArea, "Game.ScriptAssembly", SCRIPT_FIELD(upperLeft), SCRIPT_FIELD(lowerRight),
               SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void GeoArea::ctor()
{
    upperLeft = GeoPoint::New();
    lowerRight = GeoPoint::New();
}

} // namespace Game::ScriptAssembly
