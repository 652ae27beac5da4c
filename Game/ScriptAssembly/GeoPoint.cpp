#include "Game/ScriptAssembly/GeoPoint.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::GeoPoint, "Game.ScriptAssembly", SCRIPT_FIELD(latitude), SCRIPT_FIELD(longitude),
               SCRIPT_CTOR(), SCRIPT_METHOD_SIG(ctor, void(double, double)), SCRIPT_METHOD(Reset), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void GeoPoint::Reset()
{
    latitude = 0;
    longitude = 0;
}
} // namespace Game::ScriptAssembly
