// TerrainGenerator: getting the next tile of a run ready: inactive tiles are passed over, the
// previous tile's trees cleared, the colour map fetched from the tile's linked component, the
// parent of placed objects made and the height and detail buffers sized to the tile; and the mesh
// sources a mesh run works through.
#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/MeshFilter.h"
#include "ScriptAPI/MeshRenderer.h"

namespace Game::ScriptAssembly
{
using namespace Generator;

bool TerrainGenerator::PrepareNextTile(bool keepBuffers)
{
    int32_t i = activeGroup->tileCounter;
    while (i < terrainTiles->get_Count() && !terrainTiles->get_Item(i)->active)
    {
        ++activeGroup->tileCounter;
        ++i;
    }
    if (i >= terrainTiles->get_Count())
        return false;
    Ref<TerrainTile> tile = terrainTiles->get_Item(i);
    treeInstances->Clear();
    if ((readTileColorMaps || settings->colorMapOwnTexture) && generateColorMap && Live(tile->linkedObject))
    {
        Ref<System::Reflection::FieldInfo> field = tile->linkedObject->GetType()->GetField(Str(kLinkedColorMapField));
        tile->colorMapTexture = field ? scriptrt::Cast<Texture2D>(field->GetValue(tile->linkedObject)) : nullptr;
    }
    if (generateObjects && settings->parentToTile)
    {
        Ref<GameObject> parent = GameObject::New(Str(kPlacedObjectName));
        parent->get_transform()->set_parent(tile->terrain->get_transform());
        tile->objectParent = parent;
    }
    if (!keepBuffers)
    {
        if (generateHeights)
        {
            const int32_t r = int32_t(tile->heightmapResolution);
            if (r * r != heightBuffer->get_Length())
                heightBuffer = scriptrt::Array2<float>::New(r, r);
        }
        if (generateGrass)
        {
            const int32_t n = tile->terrain->get_terrainData()->get_detailPrototypes()->get_Length();
            if (detailLayerBuffers->get_Length() < n)
                detailLayerBuffers = Array<Ref<DetailMap>>::New(n);
            const int32_t d = int32_t(tile->detailResolution);
            for (int32_t k = 0; k < detailLayerBuffers->get_Length(); ++k)
            {
                Ref<DetailMap>& map = (*detailLayerBuffers)[k];
                if (!map)
                    map = DetailMap::New();
                if (!map->values || d * d != map->values->get_Length())
                    map->values = scriptrt::Array2<int32_t>::New(d, d);
            }
        }
    }
    if (activeGroup->tileCounter > 0)
        SelectImagesForTile(i);
    return true;
}

bool TerrainGenerator::HasMoreMeshSources()
{
    return activeGroup->tileCounter < meshSources->get_Count();
}

void TerrainGenerator::CollectMeshSources()
{
    using QuellinEngine::MeshFilter;
    Ref<Array<Ref<MeshFilter>>> found;
    if (!Live(meshRoot))
        found = QuellinEngine::Object::FindObjectsOfType<MeshFilter>();
    else
        found = meshRoot->GetComponentsInChildren<MeshFilter>(false);
    if (!found || found->get_Length() == 0)
        return;
    meshSources->Clear();
    for (int32_t i = 0; i < found->get_Length(); ++i)
    {
        Ref<MeshFilter> f = (*found)[i];
        Ref<GameObject> o = f->get_gameObject();
        if ((layerFilter & o->get_layer()) != layerFilter)
            continue;
        Ref<MeshSource> s = MeshSource::New();
        s->gameObject = o;
        s->transform = f->get_transform();
        s->extraComponent = o->GetComponent<QuellinEngine::MeshRenderer>();
        s->meshFilter = o->GetComponent<MeshFilter>();
        s->mesh = s->meshFilter->get_sharedMesh();
        meshSources->Add(s);
    }
}
} // namespace Game::ScriptAssembly
