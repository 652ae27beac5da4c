// The tile list built from terrains: a grid of new terrains made from the first record, a run of
// numbered terrains made from a template record, or the numbered terrains already in the scene;
// and the small operations over the whole list (grid width, shared work area, layer offsets).
#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/GeneratorRequests.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Regex.h"

namespace Game::ScriptAssembly
{
using namespace Generator;
using QuellinEngine::TerrainData;

namespace
{
// A zero size component stands for the default terrain size.
void FillDefaultSize(Vector3& size)
{
    if (size.x == 0)
        size.x = 1000;
    if (size.y == 0)
        size.y = 500;
    if (size.z == 0)
        size.z = 1000;
}

const Color kSettledColor = Color(0.5f, 1, 0.5f, 1);
} // namespace

void TerrainGenerator::CreateTerrainGrid(Ref<TerrainTile> layoutTile, float columns, float rows)
{
    // With no column or row the loops would run zero times after every terrain was destroyed.
    if (columns < 1)
        columns = 1;
    if (rows < 1)
        rows = 1;
    DestroyTileTerrain(terrainTiles->get_Item(0));
    RemoveExtraTiles(true);
    Ref<TerrainTile> first = terrainTiles->get_Item(0);
    FillDefaultSize(first->size);
    const Text all = Str(GeneratorRequests::kAll);
    for (int32_t row = 0; float(row) < rows; ++row)
    {
        for (int32_t column = 0; float(column) < columns; ++column)
        {
            if (column != 0 || row != 0)
            {
                terrainTiles->Add(TerrainTile::New());
                terrainTiles->set_Item(terrainTiles->get_Count() - 1, CopyTile(first));
            }
            const int32_t h = terrainTiles->get_Count() - 1;
            Ref<TerrainTile> tile = terrainTiles->get_Item(h);
            tile->gridX = float(column);
            tile->gridY = float(row);
            tile->gridCount = Vector2(columns, rows);
            tile->index = h;

            Ref<GameObject> object = GameObject::New();
            if (Live(tileParent))
                object->get_transform()->set_parent(tileParent);
            Ref<Terrain> terrain = object->AddComponent<Terrain>();
            Ref<QuellinEngine::TerrainCollider> collider = object->AddComponent<QuellinEngine::TerrainCollider>();
            object->set_name(System::String::Concat(
                tileNamePrefix,
                Str(std::string(kColumnSeparator) + std::to_string(column) + kRowSeparator + std::to_string(row))));
            Ref<TerrainData> data = TerrainData::New();
            data->set_size(first->size);
            terrain->set_terrainData(data);
            collider->set_terrainData(data);
            tile->terrain = terrain;

            ApplyTileSplats(tile, tile);
            ApplyTreePrototypes(tile);
            ApplyDetailPrototypes(tile);
            ApplyTileToTerrain(tile, all);
            if (settings->copyMaterialTemplate)
                terrain->set_materialTemplate(first->terrain->get_materialTemplate());
            CopyTerrainSettings(tile, first);
            GatherTerrainSettings(tile);
            tile->expanded = false;
            if (Live(first->linkedObject))
                RefreshLinkedObject(tile);
        }
    }
    ArrangeTilesInGrid(layoutTile, true);
}

void TerrainGenerator::CreateTerrains(Ref<TerrainTile> tileTemplate, int32_t count, int32_t firstNumber)
{
    const Text created = Str(GeneratorRequests::kCreatedTerrain);
    for (int32_t k = 0; k < count; ++k)
    {
        const int32_t i = firstNumber - 1 + k;
        Ref<TerrainData> data = TerrainData::New();
        data->set_heightmapResolution(int32_t(tileTemplate->heightmapResolution));
        data->set_baseMapResolution(int32_t(tileTemplate->baseMapResolution));
        data->set_alphamapResolution(int32_t(tileTemplate->alphamapResolution));
        data->SetDetailResolution(int32_t(tileTemplate->detailResolution),
                                  int32_t(tileTemplate->detailResolutionPerPatch));
        FillDefaultSize(tileTemplate->size);
        data->set_size(tileTemplate->size);

        Ref<GameObject> object = Terrain::CreateTerrainGameObject(data);
        if (Live(tileTemplate->parent))
            object->get_transform()->set_parent(tileTemplate->parent);
        Ref<Terrain> terrain = object->GetComponent<Terrain>();
        object->set_name(System::String::Concat(tileNamePrefix, Str(std::to_string(i + 1))));

        if (terrainTiles->get_Count() < i + 1)
            SetTileCount(terrainTiles->get_Count() + 1);
        Ref<TerrainTile> tile = terrainTiles->get_Item(i);
        tile->terrain = terrain;
        CopyTerrainSettings(tile, k == 0 ? tile : terrainTiles->get_Item(firstNumber - 1));
        RefreshTileFromTerrain(tile, created);
        tile->gridX = 0;
        tile->gridY = 0;
        tile->gridCount = Vector2(1, 1);
        object->get_transform()->set_position(Vector3(-0.5f * tileTemplate->size.x, 0, -0.5f * tileTemplate->size.z));
        tile->area->RestoreArea();
    }
    CopyAreaToAllTiles(tileTemplate);
    ApplySplatsToAllTiles(tileTemplate, true, true);
    FetchAllTerrainArrays();
    ShareTreePrototypes(tileTemplate);
    ShareDetailPrototypes(tileTemplate);
}

void TerrainGenerator::AdoptSceneTerrains()
{
    Ref<Array<Ref<Terrain>>> terrains = QuellinEngine::Object::FindObjectsOfType<Terrain>();
    if (terrains && terrains->get_Length() > 0)
    {
        terrainTiles->Clear();
        const Text found = Str(GeneratorRequests::kFoundTerrain);
        for (int32_t t = 0; t < terrains->get_Length(); ++t)
        {
            Ref<Terrain> terrain = (*terrains)[t];
            const Text name = terrain->get_name();
            const Text number =
                System::Text::RegularExpressions::Regex::Replace(name, Str(kTerrainNumberPattern), Str(""));
            double value = 0;
            if (!scriptrt::TryParseDouble(number->View(), value))
                continue;
            Ref<TerrainTile> tile = TerrainTile::New();
            terrainTiles->Add(tile);
            tile->terrain = terrain;
            tile->terrainName = name;
            tile->index = terrainTiles->get_Count() - 1;
            RefreshTileFromTerrain(tile, found);
        }
    }
    BuildTileNameList();
    UpdateTerrainCountText();
}

void TerrainGenerator::StoreGridWidth(bool second)
{
    Ref<TerrainTile> first = terrainTiles->get_Item(0);
    const float width = terrainTiles->get_Count() < 2 ? first->size.x : first->gridCount.x * first->size.x;
    (*(second ? settings->groupBWidth : settings->groupAWidth))[0] = int32_t(width);
}

void TerrainGenerator::CopyAreaToAllTiles(Ref<TerrainTile> source)
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> tile = terrainTiles->get_Item(i);
        Ref<TerrainArea> from = source->area;
        Ref<TerrainArea> to = tile->area;
        to->resolutionChoice = from->resolutionChoice;
        to->area = from->area;
        to->gridStepX = from->gridStepX;
        to->gridStepY = from->gridStepY;
        to->firstSize = from->firstSize;
        to->secondSize = from->secondSize;
        to->UpdateLabels();
        tile->displayColor = kSettledColor;
    }
}

void TerrainGenerator::RandomizeLayerOffsets(int32_t kind, int32_t seed, float min, float max)
{
    QuellinEngine::Random::set_seed(seed);
    Ref<List<Ref<GeneratorLayer>>> layers = layerGroups->get_Item(0)->layers;
    for (int32_t i = 0; i < layers->get_Count(); ++i)
    {
        Ref<GeneratorLayer> layer = layers->get_Item(i);
        if (layer->kind != kind)
            continue;
        const float x = QuellinEngine::Random::Range(min, max);
        const float y = QuellinEngine::Random::Range(min, max);
        layer->randomOffset = Vector2(x, y);
        layer->savedRandomOffset = Vector2(x, y);
    }
}
} // namespace Game::ScriptAssembly
