// The terrain tile list grown and shrunk one tile at a time, the generator placed over a tile,
// generated output wiped from the terrains, the shared height images, and scene references kept
// by name so they survive being saved.
#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/GeneratorRequests.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Object.h"
#include "scriptrt/IO.h"

namespace Game::ScriptAssembly
{
using namespace Generator;
using QuellinEngine::TerrainData;

namespace
{
bool HasTerrainData(Ref<TerrainTile> tile)
{
    return Live(tile->terrain) && Live(tile->terrain->get_terrainData());
}
} // namespace

void TerrainGenerator::SetTileCount(int32_t wanted)
{
    const int32_t count = terrainTiles->get_Count();
    if (count == wanted)
        return;
    if (count < wanted)
    {
        Ref<TerrainTile> tile = TerrainTile::New();
        terrainTiles->Add(tile);
        const int32_t n = terrainTiles->get_Count();
        if (n >= 2)
        {
            Ref<TerrainTile> before = terrainTiles->get_Item(n - 2);
            tile->size = before->size;
            tile->heightmapResolutionChoice = before->heightmapResolutionChoice;
            tile->alphamapResolutionChoice = before->alphamapResolutionChoice;
            tile->baseMapResolutionChoice = before->baseMapResolutionChoice;
            tile->detailResolution = before->detailResolution;
            tile->detailPerPatchChoice = before->detailPerPatchChoice;
            ChoicesToResolutions(tile);
        }
        tile->area->area.set_xMax(tileSize);
        tile->area->area.set_yMax(tileSize);
        tile->index = n - 1;
    }
    else
        terrainTiles->RemoveAt(count - 1);
    if (terrainTiles->get_Count() == 1)
    {
        Ref<TerrainTile> only = terrainTiles->get_Item(0);
        only->gridX = 0;
        only->gridY = 0;
        only->gridCount = Vector2(1, 1);
    }
    SetGridColumnSetting();
    BuildTileNameList();
    UpdateTerrainCountText();
}

void TerrainGenerator::InsertTile(int32_t index)
{
    Ref<TerrainTile> tile = TerrainTile::New();
    terrainTiles->Insert(index, tile);
    tile->area->area.set_xMax(tileSize);
    tile->area->area.set_yMax(tileSize);
    tile->index = index;
    BuildTileNameList();
    UpdateTerrainCountText();
}

void TerrainGenerator::RemoveTile(int32_t index)
{
    if (terrainTiles->get_Count() < 2)
        return;
    terrainTiles->RemoveAt(index);
    if (terrainTiles->get_Count() == 1)
    {
        Ref<TerrainTile> only = terrainTiles->get_Item(0);
        only->gridX = 0;
        only->gridY = 0;
        only->gridCount = Vector2(1, 1);
    }
    BuildTileNameList();
    UpdateTerrainCountText();
}

void TerrainGenerator::ResetTileSize(Ref<TerrainTile> tile)
{
    tile->size = Vector3(1000, 500, 1000);
}

void TerrainGenerator::ResetTiles()
{
    terrainTiles->Clear();
    InsertTile(0);
    ResetTileSize(terrainTiles->get_Item(0));
}

void TerrainGenerator::RemoveExtraTiles(bool destroy)
{
    if (destroy)
        for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
            DestroyTileTerrain(terrainTiles->get_Item(i));
    while (terrainTiles->get_Count() > 1)
        terrainTiles->RemoveAt(terrainTiles->get_Count() - 1);
}

void TerrainGenerator::DestroyTileTerrain(Ref<TerrainTile> tile)
{
    if (Live(tile->terrain))
        QuellinEngine::Object::Destroy(tile->terrain->get_gameObject());
}

bool TerrainGenerator::ReleaseDuplicateTerrain(Ref<TerrainTile> tile)
{
    bool released = false;
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> other = terrainTiles->get_Item(i);
        if (ScriptLanguage::Dynamic::Equal(other, tile) || !Live(tile->terrain))
            continue;
        if (QuellinEngine::Object::op_Equality(other->terrain, tile->terrain))
        {
            tile->terrain = nullptr;
            released = true;
        }
    }
    return released;
}

void TerrainGenerator::UpdateTerrainCountText()
{
    const int32_t count = terrainTiles->get_Count();
    terrainCountText = Str(std::string(count < 2 ? "Terrain (" : "Terrains (") + std::to_string(count) + ")");
}

void TerrainGenerator::PlaceOverTile(int32_t index)
{
    Ref<TerrainTile> tile = terrainTiles->get_Item(index);
    const Vector3 s = tile->terrain->get_terrainData()->get_size();
    const Vector3 origin = tile->terrain->get_transform()->get_position();
    const float bx = s.x / tileSize;
    const float bz = s.z / tileSize;
    const Rect a = tile->area->area;
    const float w = bx * (a.get_xMax() - a.get_x());
    const float d = bz * (a.get_yMax() - a.get_y());
    Ref<Transform> own = get_transform();
    own->set_position(
        Vector3(origin.x + bx * a.get_x() + 0.5f * w, own->get_position().y, origin.z + bz * a.get_y() + 0.5f * d));
    own->set_localScale(Vector3(w, 50, d));
}

void TerrainGenerator::FitAreaToTiles(Ref<TerrainArea> area)
{
    Ref<TerrainTile> first = terrainTiles->get_Item(0);
    const float width = first->gridCount.x * first->size.x;
    const float height = first->gridCount.y * first->size.z;
    Ref<TerrainTile> corner = first;
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> t = terrainTiles->get_Item(i);
        if (t->gridX == 0 && t->gridY == 0)
        {
            corner = t;
            break;
        }
    }
    if (!Live(corner->terrain))
        return;
    const Vector3 p = corner->terrain->get_transform()->get_position();
    area->previousArea = Rect(p.x, p.z, width, height);
    ClampAreaToBounds(area);
}

void TerrainGenerator::ClampAreaToBounds(Ref<TerrainArea> area)
{
    const Rect bounds = area->previousArea;
    Rect& r = area->area;
    if (r.get_xMin() < bounds.get_xMin())
        r.set_xMin(bounds.get_xMin());
    if (r.get_xMax() > bounds.get_xMax())
        r.set_xMax(bounds.get_xMax());
    if (r.get_yMin() < bounds.get_yMin())
        r.set_yMin(bounds.get_yMin());
    if (r.get_yMax() > bounds.get_yMax())
        r.set_yMax(bounds.get_yMax());
}

namespace
{
template<class T>
Ref<scriptrt::Array2<T>> ZeroSquare(int32_t side)
{
    return scriptrt::Array2<T>::New(side, side);
}
} // namespace

void TerrainGenerator::ClearHeights(Ref<TerrainTile> tile, bool all)
{
    if (!HasTerrainData(tile))
        return;
    Ref<scriptrt::Array2<float>> zeros = ZeroSquare<float>(tile->terrain->get_terrainData()->get_heightmapResolution());
    if (!all)
    {
        tile->terrain->get_terrainData()->SetHeights(0, 0, zeros);
        tile->displayColor = kClearedTileColor;
        return;
    }
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> t = terrainTiles->get_Item(i);
        if (!HasTerrainData(t))
            continue;
        Ref<TerrainData> data = t->terrain->get_terrainData();
        if (data->get_heightmapResolution() != zeros->GetLength(0))
            zeros = ZeroSquare<float>(data->get_heightmapResolution());
        data->SetHeights(0, 0, zeros);
        t->displayColor = kClearedTileColor;
    }
}

void TerrainGenerator::ClearGrass(Ref<TerrainTile> tile, bool all)
{
    if (!HasTerrainData(tile))
        return;
    auto clear = [](Ref<TerrainData> data, Ref<scriptrt::Array2<int32_t>> zeros) {
        const int32_t layers = data->get_detailPrototypes()->get_Length();
        for (int32_t j = 0; j < layers; ++j)
            data->SetDetailLayer(0, 0, j, zeros);
    };
    Ref<scriptrt::Array2<int32_t>> zeros =
        ZeroSquare<int32_t>(tile->terrain->get_terrainData()->get_detailResolution());
    if (!all)
    {
        clear(tile->terrain->get_terrainData(), zeros);
        tile->displayColor = kClearedTileColor;
        return;
    }
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> t = terrainTiles->get_Item(i);
        if (!HasTerrainData(t))
            continue;
        Ref<TerrainData> data = t->terrain->get_terrainData();
        if (data->get_detailResolution() != zeros->GetLength(0))
            zeros = ZeroSquare<int32_t>(data->get_detailResolution());
        clear(data, zeros);
        t->displayColor = kClearedTileColor;
    }
}

void TerrainGenerator::ClearSplatMap(Ref<TerrainTile> tile)
{
    if (!HasTerrainData(tile))
        return;
    FetchTerrainArray(tile);
    Ref<Array<Ref<System::Object>>> textures = tile->reflectedArray;
    if (textures && textures->get_Length() > 0)
    {
        FillTexture(scriptrt::Cast<Texture2D>((*textures)[0]), true, Color(1, 0, 0, 0));
        for (int32_t i = 1; i < textures->get_Length(); ++i)
            FillTexture(scriptrt::Cast<Texture2D>((*textures)[i]), true, Color(0, 0, 0, 0));
    }
    Ref<TerrainData> data = tile->terrain->get_terrainData();
    data->SetAlphamaps(0, 0, data->GetAlphamaps(0, 0, 1, 1));
    tile->displayColor = kClearedTileColor;
}

void TerrainGenerator::ClearAllSplatMaps()
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
        ClearSplatMap(terrainTiles->get_Item(i));
}

void TerrainGenerator::ClearTrees(Ref<TerrainTile> tile, bool all)
{
    auto clear = [](Ref<TerrainTile> t) {
        t->terrain->get_terrainData()->set_treeInstances(scriptrt::Array<QuellinEngine::TreeInstance>::New(0));
        t->displayColor = kClearedTileColor;
    };
    if (!all)
    {
        if (HasTerrainData(tile))
            clear(tile);
        return;
    }
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> t = terrainTiles->get_Item(i);
        if (!HasTerrainData(t))
            continue;
        clear(t);
        t->terrain->Flush();
    }
}

void TerrainGenerator::ClearAllOutputs()
{
    Ref<TerrainTile> first = terrainTiles->get_Item(0);
    ClearHeights(first, true);
    ClearAllSplatMaps();
    ClearTrees(first, true);
    ClearGrass(first, true);
    CheckLayers(Str(GeneratorRequests::kClearAllOutputs), 0, true);
}

void TerrainGenerator::FillTexture(Ref<Texture2D> texture, bool apply, Color color)
{
    if (!texture)
        return;
    const int32_t w = texture->get_width();
    const int32_t h = texture->get_height();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            texture->SetPixel(x, y, color);
    if (apply)
        texture->Apply();
}

void TerrainGenerator::FillTextureBlock(Ref<Texture2D> texture, Color color)
{
    const int32_t w = texture->get_width();
    const int32_t h = texture->get_height();
    Ref<scriptrt::Array<Color>> colors = scriptrt::Array<Color>::New(int64_t(w) * h);
    for (int32_t i = 0; i < colors->get_Length(); ++i)
        (*colors)[i] = color;
    texture->SetPixels(0, 0, w, h, colors);
}

bool TerrainGenerator::RemoveHeightImage(int32_t index)
{
    const int32_t count = heightImages->get_Count();
    if (index >= count)
        return false;
    heightImages->set_Item(index, heightImages->get_Item(count - 1));
    heightImages->RemoveAt(count - 1);
    ScanHeightImageReferences(index, false, true, false);
    return true;
}

int32_t TerrainGenerator::FindHeightImage(Text path)
{
    Text wanted = path->ToLower();
    for (int32_t i = 0; i < heightImages->get_Count(); ++i)
    {
        Text p = heightImages->get_Item(i)->path;
        if (p && System::String::Equals(p->ToLower(), wanted))
            return i;
    }
    return -1;
}

void TerrainGenerator::PurgeUnusedHeightImages()
{
    ScanHeightImageReferences(0, false, false, true);
    int32_t i = 0;
    while (i < heightImages->get_Count())
    {
        if (!heightImages->get_Item(i)->inUse)
            RemoveHeightImage(i);
        else
            ++i;
    }
}

bool TerrainGenerator::ScanHeightImageReferences(int32_t a, bool count, bool remap, bool mark)
{
    if (mark)
        for (int32_t i = 0; i < heightImages->get_Count(); ++i)
            if (!heightImages->get_Item(i)->enabled)
                heightImages->get_Item(i)->inUse = false;
    int32_t counter = 0;
    // Returns true once a counted reference is the second one.
    auto visit = [&](int32_t& reference) {
        if (reference < 0)
            return false;
        if (mark)
            heightImages->get_Item(reference)->inUse = true;
        if (count && reference == a && ++counter > 1)
            return true;
        if (remap && reference == heightImages->get_Count())
            reference = a;
        return false;
    };
    for (int32_t t = 0; t < terrainTiles->get_Count(); ++t)
        if (visit(terrainTiles->get_Item(t)->selection))
            return true;
    auto visitList = [&](Ref<List<int32_t>> list) {
        for (int32_t k = 0; k < list->get_Count(); ++k)
        {
            int32_t reference = list->get_Item(k);
            const bool found = visit(reference);
            list->set_Item(k, reference);
            if (found)
                return true;
        }
        return false;
    };
    // Filters and masks without a height-image source name no image.
    for (int32_t f = 0; f < filters->get_Count(); ++f)
        if (filters->get_Item(f)->heightImage && visitList(filters->get_Item(f)->heightImage->imageIndices))
            return true;
    for (int32_t m = 0; m < masks->get_Count(); ++m)
        if (masks->get_Item(m)->heightImage && visitList(masks->get_Item(m)->heightImage->imageIndices))
            return true;
    return false;
}

void TerrainGenerator::UnlinkHeightImage(int32_t a)
{
    auto unlink = [a](Ref<List<int32_t>> list) {
        for (int32_t k = 0; k < list->get_Count(); ++k)
            if (list->get_Item(k) == a)
                list->set_Item(k, -1);
    };
    for (int32_t f = 0; f < filters->get_Count(); ++f)
        if (filters->get_Item(f)->heightImage)
            unlink(filters->get_Item(f)->heightImage->imageIndices);
    for (int32_t m = 0; m < masks->get_Count(); ++m)
        if (masks->get_Item(m)->heightImage)
            unlink(masks->get_Item(m)->heightImage->imageIndices);
}

void TerrainGenerator::ParseTileFileName(Ref<TileFileName> name)
{
    const std::string fill(size_t(name->digits > 0 ? name->digits : 0), '0');
    Text format = Str("{0:" + fill + "}");
    Text numbered = name->pattern;
    numbered = numbered->Replace(Str(TileFileName::kFirstPlaceholder), System::String::Format(format, name->startX));
    numbered = numbered->Replace(Str(TileFileName::kSecondPlaceholder), System::String::Format(format, name->startY));
    numbered = numbered->Replace(Str(TileFileName::kThirdPlaceholder), System::String::Format(format, name->startZ));
    Text base = System::IO::Path::GetFileNameWithoutExtension(name->path);
    if (numbered->get_Length() > 0)
        base = base->Replace(numbered, Str(""));
    name->extension = System::IO::Path::GetExtension(name->path);
    if (name->extension->get_Length() > 0)
        base = base->Replace(name->extension, Str(""));
    name->baseName = base;
}

void TerrainGenerator::StoreReferenceNames()
{
    for (int32_t t = 0; t < terrainTiles->get_Count(); ++t)
    {
        Ref<TerrainTile> tile = terrainTiles->get_Item(t);
        if (Live(tile->terrain))
            tile->terrainName = tile->terrain->get_name();
    }
    for (int32_t g = 0; g < layerGroups->get_Count(); ++g)
    {
        Ref<List<Ref<GeneratorLayer>>> layers = layerGroups->get_Item(g)->layers;
        for (int32_t l = 0; l < layers->get_Count(); ++l)
        {
            Ref<GeneratorLayer> layer = layers->get_Item(l);
            if (layer->kind != 5)
                continue;
            Ref<List<Ref<ObjectItem>>> items = layer->objectOutput->items;
            for (int32_t i = 0; i < items->get_Count(); ++i)
            {
                Ref<ObjectItem> item = items->get_Item(i);
                if (Live(item->prefab))
                    item->prefabName = item->prefab->get_name();
                if (Live(item->parent))
                    item->parentName = item->parent->get_name();
            }
        }
    }
}

void TerrainGenerator::ResolveReferencesByName()
{
    for (int32_t t = 0; t < terrainTiles->get_Count(); ++t)
    {
        Ref<TerrainTile> tile = terrainTiles->get_Item(t);
        if (System::String::IsNullOrEmpty(tile->terrainName))
            continue;
        Ref<GameObject> found = GameObject::Find(tile->terrainName);
        if (Live(found))
            tile->terrain = found->GetComponent<Terrain>();
    }
    for (int32_t g = 0; g < layerGroups->get_Count(); ++g)
    {
        Ref<List<Ref<GeneratorLayer>>> layers = layerGroups->get_Item(g)->layers;
        for (int32_t l = 0; l < layers->get_Count(); ++l)
        {
            Ref<List<Ref<ObjectItem>>> items = layers->get_Item(l)->objectOutput->items;
            for (int32_t i = 0; i < items->get_Count(); ++i)
            {
                Ref<ObjectItem> item = items->get_Item(i);
                if (!System::String::IsNullOrEmpty(item->prefabName) && !Live(item->prefab))
                    item->prefab = GameObject::Find(item->prefabName);
                if (!System::String::IsNullOrEmpty(item->parentName) && !Live(item->parent))
                {
                    Ref<GameObject> parent = GameObject::Find(item->parentName);
                    if (Live(parent))
                        item->parent = parent->get_transform();
                }
            }
        }
    }
}
} // namespace Game::ScriptAssembly
