// TerrainGenerator: getting the next tile of a run ready: inactive tiles are passed over, the
// previous tile's trees cleared, the colour map fetched from the tile's linked component, the
// parent of placed objects made and the height and detail buffers sized to the tile; and the mesh
// sources a mesh run works through.
#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/MeshFilter.h"
#include "ScriptAPI/MeshRenderer.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflection.h"

namespace Game::ScriptAssembly
{
using namespace Generator;

namespace
{
// The source components belong to other scripts: their fields are read by name on the run-time
// type, their lists are arrays of references read element by element.
Ref<System::Object> FieldOf(Ref<System::Object> owner, const char* name)
{
    if (!owner)
        scriptrt::RaiseNullReference();
    Ref<System::Reflection::FieldInfo> field = owner->GetType()->GetField(Str(name));
    if (!field)
        scriptrt::RaiseNullReference();
    return field->GetValue(owner);
}

Ref<System::Array> ArrayFieldOf(Ref<System::Object> owner, const char* name)
{
    Ref<System::Array> a = scriptrt::Cast<System::Array>(FieldOf(owner, name));
    if (!a)
        scriptrt::RaiseNullReference();
    return a;
}

Ref<System::Object> ElementOf(Ref<System::Array> a, int32_t i)
{
    if (i < 0 || i >= a->get_Length())
        scriptrt::RaiseIndexOutOfRange();
    return Ref<System::Object>(*static_cast<System::Object**>(a->ElementAddress(i)));
}

template<class V>
V ValueOf(Ref<System::Object> owner, const char* name)
{
    return scriptrt::Unbox<V>(FieldOf(owner, name));
}

QuellinEngine::Color32 ToColor32(Color c)
{
    auto channel = [](float v) { return uint8_t(int32_t((v < 0 ? 0 : v > 1 ? 1 : v) * 255.0f)); };
    return QuellinEngine::Color32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}
} // namespace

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
    for (int32_t j = 0; j < settings->treeSources->get_Count(); ++j)
    {
        Ref<TreeSourceLayer> layer = settings->treeSources->get_Item(j);
        if (generateTrees && layer->enabled && Live(layer->sourceObject))
            ImportTreesFromSource(j, i);
    }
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
    for (int32_t k = 0; k < settings->grassSources->get_Count(); ++k)
    {
        Ref<GrassSourceLayer> layer = settings->grassSources->get_Item(k);
        if (generateGrass && layer->enabled && Live(layer->sourceObject))
            ImportGrassFromSource(k, i);
    }
    if (activeGroup->tileCounter > 0)
        SelectImagesForTile(i);
    return true;
}

void TerrainGenerator::ImportTreesFromSource(int32_t sourceIndex, int32_t tileIndex)
{
    Ref<TreeSourceLayer> L = settings->treeSources->get_Item(sourceIndex);
    treeSource = L->sourceObject->GetComponent(Str(kTreeSourceType));
    if (!treeSource)
        scriptrt::RaiseNullReference();
    Ref<System::Array> tiles = ArrayFieldOf(treeSource, kSourceTilesField);
    if (tileIndex >= tiles->get_Length())
        return;
    Ref<System::Array> items = ArrayFieldOf(ElementOf(tiles, tileIndex), kTreeSourceItemsField);
    Ref<QuellinEngine::TerrainData> data = terrainTiles->get_Item(tileIndex)->terrain->get_terrainData();
    const float H = data->get_size().y;
    for (int32_t n = 0; n < items->get_Length(); ++n)
    {
        Ref<System::Object> item = ElementOf(items, n);
        const int32_t s = ValueOf<int32_t>(item, "slot");
        // Drawn for every item, kept or not, so the sequence does not depend on the probabilities.
        const float r = QuellinEngine::Random::Range(0.0f, 1.0f);
        Ref<TreeSourceEntry> e = L->entries->get_Item(s);
        if (r > e->probability)
            continue;
        const Vector3 p = ValueOf<Vector3>(item, "position");
        QuellinEngine::TreeInstance tree{};
        tree.position = Vector3(p.x, data->GetInterpolatedHeight(p.x, p.z) / H, p.z);
        tree.widthScale = ValueOf<float>(item, "width") * e->scale;
        tree.heightScale = ValueOf<float>(item, "height") * e->scale;
        tree.rotation = 0;
        tree.color = ToColor32(ValueOf<Color>(item, "color"));
        tree.lightmapColor = ToColor32(ValueOf<Color>(item, "lightmapColor"));
        tree.prototypeIndex = e->prototypeIndex;
        treeInstances->Add(tree);
    }
}

void TerrainGenerator::ImportGrassFromSource(int32_t sourceIndex, int32_t tileIndex)
{
    Ref<GrassSourceLayer> L = settings->grassSources->get_Item(sourceIndex);
    grassSource = L->sourceObject->GetComponent(Str(kGrassSourceType));
    if (!grassSource)
        scriptrt::RaiseNullReference();
    Ref<System::Array> tiles = ArrayFieldOf(grassSource, kSourceTilesField);
    if (tileIndex >= tiles->get_Length())
        return;
    Ref<System::Object> S = ElementOf(tiles, tileIndex);
    const float m = float(ValueOf<int32_t>(S, "resolution"));
    Ref<System::Array> P = ArrayFieldOf(S, kGrassSourceLayersField);
    Ref<TerrainTile> tile = terrainTiles->get_Item(tileIndex);
    const float d = tile->detailResolution;
    const int32_t q = int32_t(d);
    if (P->get_Length() == 0)
        return;
    const int32_t prototypes = tile->terrain->get_terrainData()->get_detailPrototypes()->get_Length();
    for (int32_t i = 0; i < prototypes && i < P->get_Length(); ++i)
    {
        Ref<GrassSourceEntry> e = L->entries->get_Item(i);
        Ref<scriptrt::Array2<int32_t>> G = (*detailLayerBuffers)[e->gridIndex]->values;
        Ref<Array<int32_t>> V = scriptrt::Cast<Array<int32_t>>(ElementOf(P, i));
        if (!V)
            scriptrt::RaiseNullReference();
        const float ratio = (m / d) * (m / d);
        for (int32_t j = 0; j < G->get_Length(); ++j)
        {
            const int32_t x = j % q, y = j / q;
            G->at(x, y) = int32_t(float(G->at(x, y)) + float((*V)[int32_t(ratio * float(j))]) * e->strength);
        }
    }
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
