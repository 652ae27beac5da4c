// Tiles found by position, grid cell or name, the tile-grid counts the editor shows, neighbour
// indices, the tile name list; and the tile helpers the editing operations share: area grids,
// resolution choices, tile rectangles, the terrain's alphamap textures and child entries.
#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Object.h"
#include "scriptrt/Reflection.h"

namespace Game::ScriptAssembly
{
using namespace Generator;
using QuellinEngine::TerrainData;

namespace
{
bool HasTerrainData(Ref<TerrainTile> tile)
{
    return tile && Live(tile->terrain) && Live(tile->terrain->get_terrainData());
}

constexpr int32_t kHeightmapChoices[8] = {4097, 2049, 1025, 513, 257, 129, 65, 33};
constexpr int32_t kMapChoices[8] = {2048, 1024, 512, 256, 128, 64, 32, 16};
constexpr int32_t kPatchChoices[5] = {8, 16, 32, 64, 128};
constexpr int32_t kSizeChoices[8] = {32, 64, 128, 256, 512, 1024, 2048, 4096};

template<int N>
int32_t ChoiceOf(const int32_t (&table)[N], float value, int32_t unchanged)
{
    for (int32_t i = 0; i < N; ++i)
        if (float(table[i]) == value)
            return i;
    return unchanged;
}

template<int N>
float ValueOf(const int32_t (&table)[N], int32_t choice, float unchanged)
{
    return choice >= 0 && choice < N ? float(table[choice]) : unchanged;
}
} // namespace

int32_t TerrainGenerator::FindTileAt(float x, float z)
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        const Rect r = terrainTiles->get_Item(i)->worldRect;
        if (x >= r.get_xMin() && x < r.get_xMax() && z >= r.get_yMin() && z < r.get_yMax())
            return i;
    }
    return -1;
}

int32_t TerrainGenerator::FindTileByGrid(int32_t column, int32_t row)
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> t = terrainTiles->get_Item(i);
        if (t->gridX == float(column) && t->gridY == float(row))
            return i;
    }
    if (!stepRunning)
    {
        Log("No terrain tile at grid cell " + std::to_string(column) + ", " + std::to_string(row) +
            "; the preview's tile grid is reset");
        stepRunning = true;
        ResetTileGrids(previewViewer);
    }
    return 0;
}

int32_t TerrainGenerator::FindTileByTerrainName(Ref<QuellinEngine::Object> object)
{
    Text name = object->get_name();
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<Terrain> terrain = terrainTiles->get_Item(i)->terrain;
        if (Live(terrain) && System::String::Equals(terrain->get_name(), name))
            return i;
    }
    return -1;
}

void TerrainGenerator::UpdateGridShortfall()
{
    Ref<TerrainTile> first = terrainTiles->get_Item(0);
    gridShortfall = Vector2(gridTilesX - first->gridCount.x, gridTilesZ - first->gridCount.y);
    missingTileCount = int32_t(gridTilesZ * gridTilesX - float(terrainTiles->get_Count()));
}

void TerrainGenerator::SetGridColumnSetting()
{
    gridColumnSetting = int32_t(terrainTiles->get_Item(0)->gridCount.x + 1);
    UpdateGridShortfall();
}

void TerrainGenerator::ResetTileGrids(Ref<TerrainGenerator> other)
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> t = other->terrainTiles->get_Item(i);
        t->gridCount = Vector2(1, 1);
        t->gridX = 0;
        t->gridY = 0;
    }
}

void TerrainGenerator::AssignTileNeighbourIndices()
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> t = terrainTiles->get_Item(i);
        if (!Live(t->terrain))
            continue;
        auto at = [&](int32_t dx, int32_t dy) { return FindTileIndex(int32_t(t->gridX + dx), int32_t(t->gridY + dy)); };
        Ref<TileNeighborIndices> n = t->neighbourIndices;
        n->left = at(-1, 0);
        n->bottom = at(0, -1);
        n->right = at(1, 0);
        n->top = at(0, 1);
        n->topRight = at(1, 1);
        n->topLeft = at(-1, 1);
        n->bottomRight = at(1, -1);
        n->bottomLeft = at(-1, -1);
        n->own = i;
        t->index = i;
    }
}

void TerrainGenerator::BuildTileNameList()
{
    const int32_t n = terrainTiles->get_Count();
    if (n > 1)
    {
        tileNames = Array<Text>::New(n + 1);
        (*tileNames)[n] = Str(kAllTilesText);
        tileNameChoice = n;
    }
    else
    {
        tileNames = Array<Text>::New(1);
        tileNameChoice = 0;
    }
    for (int32_t i = 0; i < n; ++i)
        (*tileNames)[i] = terrainTiles->get_Item(i)->terrainName;
}

Ref<TileCoord> TerrainGenerator::IndexToTileCoord(int32_t index, Ref<TileCoord> size)
{
    Ref<TileCoord> coord = TileCoord::New();
    if (size->x == 0)
    {
        coord->x = index;
        coord->y = 0;
    }
    else
    {
        coord->x = index % size->x;
        coord->y = index / size->x;
    }
    return coord;
}

int32_t TerrainGenerator::TileCoordToIndex(Ref<TileCoord> coord, Ref<TileCoord> size)
{
    return coord->x + coord->y * size->x;
}

void TerrainGenerator::FindLinkedComponent()
{
    linkedSceneObject = GameObject::Find(Str(kLinkedObjectName));
    if (Live(linkedSceneObject))
        linkedSceneComponent = linkedSceneObject->GetComponent(Str(kLinkedComponentType));
}

int32_t TerrainGenerator::FindTileIndex(int32_t x, int32_t y)
{
    const Vector2 cells = terrainTiles->get_Item(0)->gridCount;
    if (x < 0 || float(x) > cells.x - 1 || y < 0 || float(y) > cells.y - 1)
        return -1;
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> t = terrainTiles->get_Item(i);
        if (t->gridX == float(x) && t->gridY == float(y))
            return i;
    }
    return -1;
}

void TerrainGenerator::ChooseAreaOutput(Ref<TerrainTile> tile, Ref<TerrainArea> area)
{
    Ref<TerrainData> data = tile->terrain->get_terrainData();
    int32_t r = 0;
    int32_t code = 0;
    const int32_t heightmap = data->get_heightmapResolution();
    const int32_t alphamap = data->get_alphamapResolution();
    const int32_t detail = data->get_detailResolution();
    if (heightmap > 0 && generateHeights)
    {
        code = 1;
        r = heightmap;
    }
    if (r < alphamap && generateColorMap)
    {
        code = 8;
        r = colorMapResolution;
    }
    if (r < alphamap && generateSplatMap)
    {
        code = 2;
        r = alphamap;
    }
    if (r < detail && generateGrass)
    {
        code = 4;
        r = detail;
    }
    if (r < area->firstSize && generateTrees)
    {
        code = 3;
        r = area->firstSize;
    }
    if (r < area->secondSize && generateObjects)
    {
        code = 5;
        r = area->secondSize;
    }
    if (r == 0)
        code = 4;
    area->resolutionChoice = code;
}

void TerrainGenerator::UseSnapAsTileSize(Ref<TerrainArea> area)
{
    tileSize = snapSize;
    area->resolutionChoice = 5;
}

void TerrainGenerator::SetupAreaGrid(Ref<TerrainTile> tile, Ref<TerrainArea> area)
{
    if (!HasTerrainData(tile))
        return;
    Ref<TerrainData> data = tile->terrain->get_terrainData();
    const Vector3 size = data->get_size();
    auto steps = [&](float divisor) {
        area->gridStepX = size.x / divisor;
        area->gridStepY = size.z / divisor;
    };
    switch (area->resolutionChoice)
    {
        case 1:
            steps(float(data->get_heightmapResolution() - 1));
            area->resolution = tile->heightmapResolution;
            break;
        case 2:
            steps(float(data->get_alphamapResolution()));
            area->resolution = tile->alphamapResolution;
            break;
        case 3:
            steps(float(area->firstSize));
            area->resolution = float(area->firstSize);
            break;
        case 4:
            steps(float(data->get_detailResolution()));
            area->resolution = tile->detailResolution;
            break;
        case 5:
            steps(float(area->secondSize));
            area->resolution = float(area->secondSize);
            break;
        case 6:
            area->gridStepX = area->gridStepY = 1;
            area->resolution = size.x;
            break;
        case 7: area->resolution = size.x / area->gridStepX; break;
        case 8:
            steps(float(colorMapResolution));
            area->resolution = float(colorMapResolution);
            tile->alphamapSpacing = Vector2(size.x, size.z) / float(colorMapResolution - 1);
            tile->alphamapResolution = float(colorMapResolution);
            break;
        default: return;
    }
    area->gridStepCopyX = area->gridStepX;
    area->gridStepCopyY = area->gridStepY;
}

void TerrainGenerator::SetupGroupAreas(Ref<TerrainTile> tile)
{
    for (int32_t g = 0; g < layerGroups->get_Count(); ++g)
        SetupAreaGrid(tile, layerGroups->get_Item(g)->area);
}

void TerrainGenerator::SetAreaGridToSnap(Ref<TerrainArea> area)
{
    area->gridStepX = area->gridStepY = snapSize;
    area->gridStepCopyX = area->gridStepCopyY = snapSize;
    area->resolution = snapSize;
}

void TerrainGenerator::ResetTileArea(Ref<TerrainTile> tile)
{
    if (!HasTerrainData(tile))
        return;
    const Vector3 size = tile->terrain->get_terrainData()->get_size();
    tile->area->previousArea = Rect(0, 0, size.x, size.z);
    tile->area->area = tile->area->previousArea;
}

void TerrainGenerator::ResolutionsToChoices(Ref<TerrainTile> tile)
{
    tile->heightmapResolutionChoice =
        ChoiceOf(kHeightmapChoices, tile->heightmapResolution, tile->heightmapResolutionChoice);
    tile->alphamapResolutionChoice = ChoiceOf(kMapChoices, tile->alphamapResolution, tile->alphamapResolutionChoice);
    tile->baseMapResolutionChoice = ChoiceOf(kMapChoices, tile->baseMapResolution, tile->baseMapResolutionChoice);
    tile->detailPerPatchChoice = ChoiceOf(kPatchChoices, tile->detailResolutionPerPatch, tile->detailPerPatchChoice);
}

void TerrainGenerator::ChoicesToResolutions(Ref<TerrainTile> tile)
{
    tile->heightmapResolution = ValueOf(kHeightmapChoices, tile->heightmapResolutionChoice, tile->heightmapResolution);
    tile->alphamapResolution = ValueOf(kMapChoices, tile->alphamapResolutionChoice, tile->alphamapResolution);
    tile->baseMapResolution = ValueOf(kMapChoices, tile->baseMapResolutionChoice, tile->baseMapResolution);
    tile->detailResolutionPerPatch = ValueOf(kPatchChoices, tile->detailPerPatchChoice, tile->detailResolutionPerPatch);
}

int32_t TerrainGenerator::SizeToChoice(int32_t size)
{
    return ChoiceOf(kSizeChoices, float(size), -1);
}

int32_t TerrainGenerator::ChoiceToSize(int32_t choice)
{
    return int32_t(ValueOf(kSizeChoices, choice, -1));
}

Rect TerrainGenerator::GetTileSizeRect(int32_t index)
{
    Ref<TerrainTile> tile = terrainTiles->get_Item(index);
    if (!HasTerrainData(tile))
        return Rect(0, 0, 0, 0);
    const Vector3 size = tile->terrain->get_terrainData()->get_size();
    return Rect(0, 0, size.x, size.z);
}

Rect TerrainGenerator::GetGridSizeRect()
{
    Ref<TerrainTile> tile = terrainTiles->get_Item(0);
    if (!HasTerrainData(tile))
        return Rect(0, 0, 0, 0);
    const Vector3 size = tile->terrain->get_terrainData()->get_size();
    return Rect(0, 0, size.x * tile->gridCount.x, size.z * tile->gridCount.y);
}

void TerrainGenerator::FetchTerrainArray(Ref<TerrainTile> tile)
{
    if (!HasTerrainData(tile))
        return;
    Ref<TerrainData> data = tile->terrain->get_terrainData();
    if (data->get_splatPrototypes()->get_Length() < 1)
        return;
    using System::Reflection::BindingFlags;
    Ref<System::Type> type = data->GetType();
    Ref<System::Reflection::PropertyInfo> property =
        type->GetProperty(Str(kAlphamapTexturesProperty), BindingFlags::Instance | BindingFlags::NonPublic);
    if (!property)
        property = type->GetProperty(Str(kAlphamapTexturesProperty), BindingFlags::Instance | BindingFlags::Public);
    if (!property)
    {
        QuellinEngine::Debug::LogError(Str("The terrain data has no alphamap texture property"));
        return;
    }
    Ref<System::Array> textures = scriptrt::Cast<System::Array>(property->GetValue(data, nullptr));
    if (!textures)
    {
        tile->reflectedArray = nullptr;
        return;
    }
    Ref<Array<Ref<System::Object>>> stored = Array<Ref<System::Object>>::New(textures->get_Length());
    System::Array::Copy(textures, 0, stored, 0, textures->get_Length());
    tile->reflectedArray = stored;
}

void TerrainGenerator::FetchAllTerrainArrays()
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
        FetchTerrainArray(terrainTiles->get_Item(i));
}

void TerrainGenerator::UpdateTileRects()
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> t = terrainTiles->get_Item(i);
        const Vector3 p = t->terrain->get_transform()->get_position();
        const Vector3 s = t->terrain->get_terrainData()->get_size();
        t->worldRect = Rect(p.x, p.z, s.x, s.z);
    }
    if (referenceRectEnabled && Live(referenceTerrain))
    {
        const Vector3 p = referenceTerrain->get_transform()->get_position();
        const Vector3 s = referenceTerrain->get_terrainData()->get_size();
        referenceRect = Rect(p.x, p.z, s.x, s.z);
    }
}

void TerrainGenerator::CollectChildEntries(Ref<ObjectItem> item)
{
    if (!item->hasChildGroup)
        return;
    Ref<List<Ref<GeneratorLayer>>> layers = layerGroups->get_Item(item->childGroup)->layers;
    for (int32_t l = 0; l < layers->get_Count(); ++l)
    {
        Ref<GeneratorLayer> layer = layers->get_Item(l);
        if (layer->kind != 5)
            continue;
        for (int32_t i = 0; i < layer->objectOutput->items->get_Count(); ++i)
            item->childEntries->Add(layer->objectOutput->items->get_Item(i));
    }
}

void TerrainGenerator::AttachChildEntries(Ref<ObjectItem> item, float eulerX, float eulerY, float eulerZ)
{
    for (int32_t c = 0; c < item->childEntries->get_Count(); ++c)
    {
        Ref<ObjectItem> child = item->childEntries->get_Item(c);
        child->extraRotation = Vector3(eulerX, eulerY, eulerZ);
        if (!child->countFlag)
            child->placedCount = 0;
        if (!(Live(child->parent) && !child->parentFromPlacement))
        {
            child->parent = Live(item->lastPlaced) ? item->lastPlaced->get_transform() : Ref<Transform>();
            child->parentFromPlacement = true;
        }
    }
}
} // namespace Game::ScriptAssembly
