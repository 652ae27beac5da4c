#include "Game/ScriptAssembly/TreeEntry.h"

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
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

SCRIPT_REFLECT(Game::ScriptAssembly::TreeEntry, "Game.ScriptAssembly", SCRIPT_FIELD(flagA), SCRIPT_FIELD(flagB),
               SCRIPT_FIELD(prototypeIndex), SCRIPT_FIELD(placedCount), SCRIPT_FIELD(caption), SCRIPT_FIELD(markA),
               SCRIPT_FIELD(markB), SCRIPT_FIELD(displayColor), SCRIPT_FIELD(colorRanges), SCRIPT_FIELD(placeFlagA),
               SCRIPT_FIELD(placeFlagB), SCRIPT_FIELD(widthMin), SCRIPT_FIELD(widthMax), SCRIPT_FIELD(heightMin),
               SCRIPT_FIELD(heightMax), SCRIPT_FIELD(heightOffset), SCRIPT_FIELD(widthSpread),
               SCRIPT_FIELD(randomOffset), SCRIPT_FIELD(boxSize), SCRIPT_FIELD(boxList), SCRIPT_FIELD(boxValueA),
               SCRIPT_FIELD(boxValueB), SCRIPT_FIELD(boxByScale), SCRIPT_FIELD(boxByOutput), SCRIPT_FIELD(vertexCount),
               SCRIPT_FIELD(triangleIndexCount), SCRIPT_FIELD(meshBudget), SCRIPT_FIELD(boundsSize),
               SCRIPT_FIELD(boxRecords), SCRIPT_FIELD(filterIndices), SCRIPT_FIELD(groundProbe),
               SCRIPT_FIELD(probeLayerMask), SCRIPT_FIELD(probeDistance), SCRIPT_FIELD(probeHeight),
               SCRIPT_FIELD(probeRadius), SCRIPT_FIELD(probeDirection), SCRIPT_FIELD(probeRay), SCRIPT_FIELD(runMark),
               SCRIPT_FIELD(foundMark), SCRIPT_METHOD_SIG(ctor, void()),
               SCRIPT_METHOD_SIG(ctor, void(scriptrt::Ref<Game::ScriptAssembly::TerrainGenerator>, bool)),
               SCRIPT_METHOD(ReadMeshStats), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void TreeEntry::ctor()
{
    caption = "Tree"_s;
    colorRanges = ColorRangeSet::New(1, false);
    boxRecords = List<Ref<PlacementBox>>::New();
    filterIndices = FilterIndexList::New();
    Ref<ColoredCurve> first = colorRanges->ranges->get_Item(0);
    first->rangeStart = Color(0.75f, 0.75f, 0.75f, 1);
    first->rangeEnd = Color(1, 1, 1, 1);
}

void TreeEntry::ctor(Ref<TerrainGenerator> generator, bool withFilter)
{
    ctor();
    if (!withFilter)
        return;
    generator->AddFilter(filterIndices->indices->get_Count(), filterIndices);
    Ref<TerrainFilter> filter = generator->filters->get_Item(generator->filters->get_Count() - 1);
    filter->sourceKind = 4;
    generator->AddMask(filter->maskIndices->indices->get_Count(), filter->maskIndices);
    Ref<TerrainMask> mask = generator->masks->get_Item(generator->masks->get_Count() - 1);
    mask->sourceKind = 4;
    mask->colorTrees = true;
}

void TreeEntry::ReadMeshStats(Ref<GameObject> prefab)
{
    if (!prefab)
    {
        meshBudget = 0;
        boundsSize = Vector3(0, 0, 0);
        vertexCount = 0;
        triangleIndexCount = 0;
        return;
    }
    Ref<QuellinEngine::MeshFilter> filter = prefab->GetComponent<QuellinEngine::MeshFilter>();
    if (!filter)
    {
        QuellinEngine::Debug::Log("The tree prefab has no mesh filter"_s);
        return;
    }
    Ref<QuellinEngine::Mesh> mesh = filter->get_sharedMesh();
    if (!mesh)
    {
        QuellinEngine::Debug::Log("The tree prefab's mesh filter has no mesh"_s);
        return;
    }
    boundsSize = mesh->get_bounds().get_size();
    Ref<Array<Vector3>> vertices = mesh->get_vertices();
    Ref<Array<int32_t>> triangles = mesh->get_triangles();
    if (!vertices)
    {
        QuellinEngine::Debug::Log("The tree prefab's mesh has no vertices"_s);
        return;
    }
    vertexCount = int32_t(vertices->get_Length());
    meshBudget = vertexCount == 0 ? 0 : 64000 / vertexCount;
    triangleIndexCount = triangles ? int32_t(triangles->get_Length()) : 0;
}
} // namespace Game::ScriptAssembly
