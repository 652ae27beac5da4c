#include "Game/TerrainGenerator/TerrainGroup.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::TerrainGroup, "Game.ScriptAssembly", SCRIPT_FIELD(root),
               SCRIPT_FIELD(terrainTransforms), SCRIPT_FIELD(terrainRects), SCRIPT_FIELD(probe), SCRIPT_METHOD(Gather),
               SCRIPT_METHOD(TerrainAt), SCRIPT_METHOD(GroundHeight), SCRIPT_METHOD(LogProbeHeight));

namespace Game::ScriptAssembly
{
void TerrainGroup::ctor()
{
    terrainTransforms = List<Ref<Transform>>::New();
}

void TerrainGroup::Gather()
{
    Ref<Array<Ref<Transform>>> transforms = root->GetComponentsInChildren<Transform>(false);
    for (int32_t i = 0; i < transforms->get_Length(); ++i)
        if ((*transforms)[i]->GetComponent<Terrain>())
            terrainTransforms->Add((*transforms)[i]);
    terrainRects = Array<Rect>::New(terrainTransforms->get_Count());
    for (int32_t i = 0; i < terrainTransforms->get_Count(); ++i)
    {
        Ref<Transform> t = terrainTransforms->get_Item(i);
        const Vector3 position = t->get_position();
        const Vector3 size = t->GetComponent<Terrain>()->get_terrainData()->get_size();
        (*terrainRects)[i] = Rect(position.x, position.z, size.x, size.z);
    }
}

Ref<Terrain> TerrainGroup::TerrainAt(Vector3 p)
{
    for (int32_t i = 0; i < terrainRects->get_Length(); ++i)
        if ((*terrainRects)[i].Contains(Vector2(p.x, p.z)))
            return terrainTransforms->get_Item(i)->GetComponent<Terrain>();
    return nullptr;
}

float TerrainGroup::GroundHeight(Vector3 p)
{
    Ref<Terrain> terrain = TerrainAt(p);
    return terrain ? terrain->SampleHeight(p) : -1.0f;
}

void TerrainGroup::LogProbeHeight()
{
    const Vector3 position = probe->get_position();
    Ref<System::String> line = ScriptLanguage::Dynamic::Concat("Ground under the probe at "_s, scriptrt::Box(position));
    line = ScriptLanguage::Dynamic::Concat(System::String::Concat(line, ": height "_s),
                                           scriptrt::Box(GroundHeight(position)));
    QuellinEngine::Debug::Log(line);
}
} // namespace Game::ScriptAssembly
