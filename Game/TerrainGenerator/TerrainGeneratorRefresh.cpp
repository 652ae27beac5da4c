// A tile record and its terrain kept in step: the refresh reads the terrain into the record, the
// apply writes the record's resolutions and size to the terrain and then refreshes. Which parts run
// is chosen by the keywords the request text holds.
#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/GeneratorRequests.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"

namespace Game::ScriptAssembly
{
using namespace Generator;
using QuellinEngine::TerrainData;

void TerrainGenerator::RefreshTileFromTerrain(Ref<TerrainTile> tile, Text request)
{
    if (!Live(tile->terrain) || !Live(tile->terrain->get_terrainData()))
        return;
    Ref<TerrainData> data = tile->terrain->get_terrainData();
    const bool all = Has(request, GeneratorRequests::kAll);
    const bool sizePart = all || Has(request, GeneratorRequests::kSize);
    const bool resolutionPart = all || Has(request, GeneratorRequests::kResolution);
    const bool spacingPart = all || Has(request, GeneratorRequests::kSpacing);

    tile->splatCount = data->get_splatPrototypes()->get_Length();
    tile->terrainName = tile->terrain->get_name();
    const Vector3 size = data->get_size();
    if (sizePart)
    {
        tile->size = size;
        CheckTileSize(tile);
        const float resolution = float(data->get_heightmapResolution());
        tile->heightmapScale = Vector3(size.x / resolution, size.y / resolution, size.z / resolution);
    }
    if (resolutionPart)
    {
        tile->heightmapResolution = float(data->get_heightmapResolution());
        tile->alphamapResolution = float(data->get_alphamapResolution());
        tile->detailResolution = float(data->get_detailResolution());
        tile->baseMapResolution = float(data->get_baseMapResolution());
        ResolutionsToChoices(tile);
        CheckTileResolutions(tile);
    }
    if (spacingPart)
    {
        const Vector2 extent(size.x, size.z);
        tile->heightmapSpacing = extent / float(data->get_heightmapResolution() - 1);
        tile->alphamapSpacing = extent / float(data->get_alphamapResolution() - 1);
        tile->detailSpacing = extent / float(data->get_detailResolution() - 1);
        SetupAreaGrid(tile, tile->area);
    }
    const bool areaReset = Has(request, GeneratorRequests::kAreaReset);
    if (areaReset)
    {
        tile->area->previousArea = Rect(0, 0, size.x, size.z);
        tile->area->area = tile->area->previousArea;
        tile->area->UpdateLabels();
        GatherTerrainSettings(tile);
    }
    if (areaReset || sizePart || resolutionPart || spacingPart)
    {
        SetupAreaGrid(tile, tile->area);
        SetupGroupAreas(tile);
    }
    Rect& area = tile->area->area;
    if (area.get_xMax() > size.x)
        area.set_xMax(size.x);
    if (area.get_yMax() > size.z)
        area.set_yMax(size.z);
    if (Has(request, GeneratorRequests::kSplat))
    {
        ReadTileSplats(tile);
        CheckTileSplats(tile);
    }
    if (Has(request, GeneratorRequests::kTrees))
    {
        ReadTreePrototypes(tile);
        CheckTreePrototypes(tile);
    }
    if (Has(request, GeneratorRequests::kDetails))
    {
        ReadDetailPrototypes(tile);
        CheckDetailPrototypes(tile);
    }
}

void TerrainGenerator::RefreshAllTiles(Text request)
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> tile = terrainTiles->get_Item(i);
        RefreshTileFromTerrain(tile, request);
        CheckTileSize(tile);
    }
}

void TerrainGenerator::ApplyTileToTerrain(Ref<TerrainTile> tile, Text request)
{
    if (!Live(tile->terrain))
        return;
    Ref<TerrainData> data = tile->terrain->get_terrainData();
    const bool all = Has(request, GeneratorRequests::kAll);
    if (all || Has(request, GeneratorRequests::kResolution))
    {
        if (float(data->get_heightmapResolution()) != tile->heightmapResolution)
        {
            data->set_heightmapResolution(int32_t(tile->heightmapResolution));
            data->set_size(tile->size);
        }
        if (float(data->get_alphamapResolution()) != tile->alphamapResolution)
            data->set_alphamapResolution(int32_t(tile->alphamapResolution));
        if (float(data->get_baseMapResolution()) != tile->baseMapResolution)
            data->set_baseMapResolution(int32_t(tile->baseMapResolution));
        data->SetDetailResolution(int32_t(tile->detailResolution), int32_t(tile->detailResolutionPerPatch));
    }
    if (all || Has(request, GeneratorRequests::kSize))
    {
        const Vector3 old = data->get_size();
        if (data->get_size() != tile->size)
            data->set_size(tile->size);
        const Vector3 size = tile->size;
        Rect& previous = tile->area->previousArea;
        previous.set_xMin(0);
        previous.set_yMin(0);
        previous.set_xMax(size.x);
        previous.set_yMax(size.z);
        Rect& area = tile->area->area;
        area.set_xMin(area.get_xMin() * (size.x / old.x));
        area.set_xMax(area.get_xMax() * (size.x / old.x));
        area.set_yMin(area.get_yMin() * (size.z / old.z));
        area.set_yMax(area.get_yMax() * (size.z / old.z));
    }
    RefreshTileFromTerrain(tile, System::String::Concat(Str(GeneratorRequests::kSpacing), request));
}

void TerrainGenerator::ApplyToAllTiles(Ref<TerrainTile> source, Text request)
{
    const bool sizePart = Has(request, GeneratorRequests::kSize);
    const bool resolutionPart = Has(request, GeneratorRequests::kResolution);
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> tile = terrainTiles->get_Item(i);
        if (sizePart)
            tile->size = source->size;
        if (resolutionPart)
        {
            tile->heightmapResolution = source->heightmapResolution;
            tile->alphamapResolution = source->alphamapResolution;
            tile->detailResolution = source->detailResolution;
            tile->detailResolutionPerPatch = source->detailResolutionPerPatch;
            tile->baseMapResolution = source->baseMapResolution;
        }
        tile->displayColor = Color(0.5f, 1, 0.5f, 1);
        ApplyTileToTerrain(tile, request);
        RefreshTileFromTerrain(tile, request);
    }
}
} // namespace Game::ScriptAssembly
