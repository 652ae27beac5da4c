// The terrains of the scene found and sorted into a grid, the tiles laid out around the world
// origin and linked to their neighbours, the two companion components added or removed, and the
// checks that tell whether a record still matches its terrain.
#include <cmath>
#include <vector>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/GeneratorRequests.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Object.h"

namespace Game::ScriptAssembly
{
using namespace Generator;
using QuellinEngine::TerrainData;

namespace
{
// Halves go to the even neighbour, as the grid cells are counted.
float Nearest(float v)
{
    return std::nearbyint(v);
}

bool HasTerrainData(Ref<TerrainTile> tile)
{
    return Live(tile->terrain) && Live(tile->terrain->get_terrainData());
}

const Color kSettledColor = Color(0.5f, 1, 0.5f, 1);

struct Found
{
    Ref<Terrain> terrain;
    float cx;
    float cz;
};
} // namespace

Rect TerrainGenerator::GetTerrainsBounds(Ref<Array<Ref<Terrain>>> terrains)
{
    float xMin = 1e11f, zMin = 1e11f, xMax = -1e11f, zMax = -1e11f;
    for (int32_t i = 0; i < terrains->get_Length(); ++i)
    {
        Ref<Terrain> t = (*terrains)[i];
        Ref<TerrainData> data = t->get_terrainData();
        if (!Live(data))
            continue;
        const Vector3 p = t->get_transform()->get_position();
        const Vector3 s = data->get_size();
        if (p.x <= xMin)
            xMin = p.x;
        if (p.z <= zMin)
            zMin = p.z;
        if (p.x + s.x >= xMax)
            xMax = p.x + s.x;
        if (p.z + s.z >= zMax)
            zMax = p.z + s.z;
    }
    return Rect(xMin, zMin, xMax - xMin, zMax - zMin);
}

Rect TerrainGenerator::GetTilesBounds()
{
    Ref<List<Ref<Terrain>>> terrains = List<Ref<Terrain>>::New();
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
        if (HasTerrainData(terrainTiles->get_Item(i)))
            terrains->Add(terrainTiles->get_Item(i)->terrain);
    return GetTerrainsBounds(terrains->ToArray());
}

void TerrainGenerator::FindTerrains()
{
    Ref<Array<Ref<Terrain>>> terrains = Live(terrainRoot) ? terrainRoot->GetComponentsInChildren<Terrain>()
                                                          : QuellinEngine::Object::FindObjectsOfType<Terrain>();
    if (!terrains || terrains->get_Length() == 0)
        return;
    terrainTiles->Clear();
    const Rect bounds = GetTerrainsBounds(terrains);
    const Vector3 s0 = (*terrains)[0]->get_terrainData()->get_size();
    const float columns = Nearest(bounds.get_width() / s0.x);
    const float rows = Nearest(bounds.get_height() / s0.z);
    std::vector<Found> found;
    for (int32_t i = 0; i < terrains->get_Length(); ++i)
    {
        Ref<Terrain> t = (*terrains)[i];
        const Vector3 s = t->get_terrainData()->get_size();
        const Vector3 p = t->get_transform()->get_position();
        found.push_back({t, Nearest((p.x - bounds.get_xMin()) / s.x), Nearest((p.z - bounds.get_yMin()) / s.z)});
    }
    const Text request = Str(GeneratorRequests::kFoundTerrain);
    for (int32_t y = 0; float(y) < rows; ++y)
        for (int32_t x = 0; float(x) < columns; ++x)
            for (const Found& f : found)
            {
                if (f.cx != float(x) || f.cz != float(y))
                    continue;
                Ref<TerrainTile> tile = TerrainTile::New();
                terrainTiles->Add(tile);
                tile->terrain = f.terrain;
                tile->gridX = float(x);
                tile->gridY = float(y);
                tile->gridCount = Vector2(columns, rows);
                RefreshTileFromTerrain(tile, request);
                break;
            }
}

void TerrainGenerator::SortTilesIntoGrid()
{
    const Rect bounds = GetTilesBounds();
    Ref<TerrainTile> sized;
    for (int32_t i = 0; i < terrainTiles->get_Count() && !sized; ++i)
        if (HasTerrainData(terrainTiles->get_Item(i)))
            sized = terrainTiles->get_Item(i);
    if (!sized)
        return;
    const Vector3 s = sized->terrain->get_terrainData()->get_size();
    const float columns = Nearest(bounds.get_width() / s.x);
    const float rows = Nearest(bounds.get_height() / s.z);
    Ref<List<Ref<TerrainTile>>> records = List<Ref<TerrainTile>>::New();
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> tile = terrainTiles->get_Item(i);
        tile->gridCount = Vector2(columns, rows);
        records->Add(tile);
        if (!HasTerrainData(tile))
            continue;
        const Vector3 p = tile->terrain->get_transform()->get_position();
        const Vector3 own = tile->terrain->get_terrainData()->get_size();
        tile->gridX = Nearest((p.x - bounds.get_xMin()) / own.x);
        tile->gridY = Nearest((p.z - bounds.get_yMin()) / own.z);
    }
    terrainTiles->Clear();
    for (int32_t y = 0; float(y) < rows; ++y)
        for (int32_t x = 0; float(x) < columns; ++x)
            for (int32_t i = 0; i < records->get_Count(); ++i)
            {
                Ref<TerrainTile> tile = records->get_Item(i);
                if (tile->gridX == float(x) && tile->gridY == float(y))
                {
                    terrainTiles->Add(tile);
                    break;
                }
            }
}

bool TerrainGenerator::AllTilesHaveTerrainData()
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
        if (!HasTerrainData(terrainTiles->get_Item(i)))
            return false;
    return true;
}

bool TerrainGenerator::IsSquareTileCount()
{
    const float r = std::sqrt(float(terrainTiles->get_Count()));
    return Nearest(r) == r;
}

void TerrainGenerator::CenterSingleTerrain(Ref<TerrainTile> tile)
{
    if (!HasTerrainData(tile))
        return;
    const Vector3 size = tile->terrain->get_terrainData()->get_size();
    tile->terrain->get_transform()->set_position(Vector3(-0.5f * size.x, 0, -0.5f * size.z));
}

int32_t TerrainGenerator::ArrangeTilesInGrid(Ref<TerrainTile> layout, bool moveTerrains)
{
    const Vector3 size = layout->size;
    const Vector2 count = layout->gridCount;
    const float w = size.x * count.x;
    const Vector3 origin(-0.5f * w, 0, -0.5f * size.z * count.y);
    ApplyToAllTiles(layout, Str(GeneratorRequests::kSize));
    if (moveTerrains)
        for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
        {
            Ref<TerrainTile> tile = terrainTiles->get_Item(i);
            const Vector3 position = origin + Vector3(size.x * tile->gridX, 0, size.z * tile->gridY);
            tile->displayColor = kSettledColor;
            if (Live(tile->terrain))
                tile->terrain->get_transform()->set_position(position);
        }
    gridWidth = int32_t(w);
    TerrainTile::New()->LinkAllNeighbours(terrainTiles);
    UpdateNeighbourComponents(1);
    return 1;
}

int32_t TerrainGenerator::ArrangeTilesInSquare(Ref<TerrainTile> layout, bool moveTerrains)
{
    const int32_t count = terrainTiles->get_Count();
    if (count < 2)
    {
        CenterSingleTerrain(terrainTiles->get_Item(0));
        return 1;
    }
    if (!AllTilesHaveTerrainData())
        return -2;
    const float r = std::sqrt(float(count));
    const float nearest = Nearest(r);
    if (nearest != r)
    {
        ResetTileGrids(Ref<TerrainGenerator>(this));
        return -3;
    }
    const int32_t n = int32_t(nearest);
    ApplyToAllTiles(layout, Str(GeneratorRequests::kSize));
    const Vector3 size = layout->size;
    for (int32_t a = 0; a < n; ++a)
        for (int32_t b = 0; b < n; ++b)
        {
            const int32_t k = n * a + b;
            if (k >= count)
                continue;
            Ref<TerrainTile> tile = terrainTiles->get_Item(k);
            if (moveTerrains)
                tile->terrain->get_transform()->set_position(
                    Vector3(size.x * (float(a) - float(n) / 2), 0, size.z * (float(n) / 2 - float(b) - 1)));
            tile->gridX = float(a);
            tile->gridY = float(n - 1 - b);
            tile->gridCount = Vector2(float(n), float(n));
            tile->displayColor = kSettledColor;
        }
    gridWidth = int32_t(size.x * float(n));
    TerrainTile::New()->LinkAllNeighbours(terrainTiles);
    UpdateNeighbourComponents(1);
    return 1;
}

void TerrainGenerator::UpdateNeighbourComponents(int32_t mode)
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> tile = terrainTiles->get_Item(i);
        if (!Live(tile->terrain))
            continue;
        Ref<TerrainNeighbors> neighbours = tile->terrain->GetComponent<TerrainNeighbors>();
        if (mode == 1)
        {
            if (!Live(neighbours))
                neighbours = tile->terrain->get_gameObject()->AddComponent<TerrainNeighbors>();
            auto at = [&](float x, float y) -> Ref<Terrain> {
                const int32_t k = FindTileIndex(int32_t(x), int32_t(y));
                return k < 0 ? Ref<Terrain>() : terrainTiles->get_Item(k)->terrain;
            };
            neighbours->left = nullptr;
            neighbours->top = nullptr;
            neighbours->right = nullptr;
            neighbours->bottom = nullptr;
            neighbours->left = at(tile->gridX - 1, tile->gridY);
            neighbours->top = at(tile->gridX, tile->gridY + 1);
            neighbours->right = at(tile->gridX + 1, tile->gridY);
            neighbours->bottom = at(tile->gridX, tile->gridY - 1);
        }
        else if (mode == -1 && Live(neighbours))
            QuellinEngine::Object::DestroyImmediate(neighbours);
    }
}

void TerrainGenerator::UpdateSettingsComponents(int32_t mode)
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> tile = terrainTiles->get_Item(i);
        if (!Live(tile->terrain))
            continue;
        Ref<TerrainSettings> component = tile->terrain->GetComponent<TerrainSettings>();
        if (mode == 1 && !Live(component))
            tile->terrain->get_gameObject()->AddComponent<TerrainSettings>();
        else if (mode == -1 && Live(component))
            QuellinEngine::Object::DestroyImmediate(component);
    }
}

void TerrainGenerator::CheckTileSize(Ref<TerrainTile> tile)
{
    if (!HasTerrainData(tile))
        return;
    const Vector3 s = tile->terrain->get_terrainData()->get_size();
    tile->sizeSynced = tile->size.x == s.x && tile->size.y == s.y && tile->size.z == s.z;
}

void TerrainGenerator::CheckTileResolutions(Ref<TerrainTile> tile)
{
    if (!HasTerrainData(tile))
        return;
    Ref<TerrainData> data = tile->terrain->get_terrainData();
    tile->resolutionsSynced = tile->heightmapResolution == float(data->get_heightmapResolution()) &&
                              tile->alphamapResolution == float(data->get_alphamapResolution()) &&
                              tile->detailResolution == float(data->get_detailResolution()) &&
                              tile->baseMapResolution == float(data->get_baseMapResolution());
}

int32_t TerrainGenerator::CheckHeightmapResolutions()
{
    int32_t first = -1;
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> tile = terrainTiles->get_Item(i);
        if (!HasTerrainData(tile))
            return -2;
        const int32_t resolution = tile->terrain->get_terrainData()->get_heightmapResolution();
        if (i == 0)
            first = resolution;
        else if (resolution != first)
            return -1;
    }
    return 1;
}
} // namespace Game::ScriptAssembly
