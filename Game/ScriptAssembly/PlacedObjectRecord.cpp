#include "Game/ScriptAssembly/PlacedObjectRecord.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::PlacedObjectRecord, "Game.ScriptAssembly", SCRIPT_FIELD(position),
               SCRIPT_FIELD(object), SCRIPT_FIELD(valid),
               SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<QuellinEngine::GameObject>, QuellinEngine::Vector3)),
               SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void PlacedObjectRecord::ctor(Ref<GameObject> placed, Vector3 at)
{
    position = Vector2(at.x, at.y);
    object = placed;
}

} // namespace Game::ScriptAssembly
