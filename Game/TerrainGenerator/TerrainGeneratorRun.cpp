// TerrainGenerator: the starts of a generation run and the run's bookkeeping: binding a group's
// area to the tile or mesh source being generated, writing a finished tile to its terrain, showing
// the objects kept hidden while the run lasted, the image choices drawn at every tile, and the
// placement boxes and point lists the placements test against.
#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/GeneratorRequests.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Time.h"

namespace Game::ScriptAssembly
{
using namespace Generator;
using QuellinEngine::TerrainData;

float Generator::DefaultRunClock()
{
    return QuellinEngine::Time::get_realtimeSinceStartup();
}

namespace
{
bool RunTileHasData(Ref<TerrainTile> tile)
{
    return Live(tile->terrain) && Live(tile->terrain->get_terrainData());
}
} // namespace

void TerrainGenerator::RestoreGroupArea()
{
    Ref<LayerGroup> group = layerGroups->get_Item(0);
    if (ownGroupArea != nullptr && group->area != ownGroupArea)
        for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
            if (group->area == terrainTiles->get_Item(i)->area)
            {
                group->area = ownGroupArea;
                break;
            }
    ownGroupArea = group->area;
}

int32_t TerrainGenerator::StartRun()
{
    RestoreGroupArea();
    if (generateHeights && !generateColorMap && !generateSplatMap && !generateTrees && !generateGrass &&
        !generateObjects)
        heightsOnly = true;
    activeGroup = layerGroups->get_Item(0);
    QuellinEngine::Random::set_seed(seed);
    activeGroup->tileCounter = 0;
    areaSpansTiles = layerGroups->get_Item(0)->area->enabled;

    // Tiles without a live terrain or terrain data leave the list; the sequence number still
    // counts them, so a tile keeps the number it had among all the tiles the run was given.
    int32_t examined = 0;
    for (int32_t i = 0; i < terrainTiles->get_Count();)
    {
        Ref<TerrainTile> tile = terrainTiles->get_Item(i);
        tile->index = i;
        tile->sequenceNumber = examined++;
        if (!RunTileHasData(tile))
        {
            terrainTiles->RemoveAt(i);
            continue;
        }
        ++i;
    }
    FetchAllTerrainArrays();
    if (terrainTiles->get_Count() == 0)
        return -2;
    UpdateTileRects();

    Ref<TerrainTile> first = terrainTiles->get_Item(0);
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> tile = terrainTiles->get_Item(i);
        Ref<TerrainData> data = tile->terrain->get_terrainData();
        tile->heightmapResolution = float(data->get_heightmapResolution());
        tile->alphamapResolution = float(data->get_alphamapResolution());
        tile->detailResolution = float(data->get_detailResolution());
        Ref<TerrainArea> area = tile->area;
        if (area->resolutionChoice == 0)
            ChooseAreaOutput(tile, area);
        SetupAreaGrid(tile, area);
        area->placementRect = area->area;
        if (!areaInWorld)
        {
            const Vector3 p = tile->terrain->get_transform()->get_position();
            area->area.set_x(area->area.get_x() + p.x);
            area->area.set_y(area->area.get_y() + p.z);
        }
        if (!generateObjects)
        {
            area->area.set_xMax(area->area.get_xMax() + 0.5f * area->gridStepX);
            area->area.set_yMin(area->area.get_yMin() - 0.5f * area->gridStepY);
        }
        if (generateColorMap)
        {
            tile->colorChannelCount = 3;
            tile->colorWeights = Array<float>::New(3);
            tile->colorTotals = Array<float>::New(3);
        }
        if (generateSplatMap)
        {
            tile->splatCount = data->get_splatPrototypes()->get_Length();
            if (tile->splatCount == 0 || tile->splatCount == 1 || tile->splatCount < first->splatCount)
            {
                currentTile = tile;
                return tile->splatCount == 0 ? -3 : tile->splatCount == 1 ? -5 : -7;
            }
            tile->splatWeights = Array<float>::New(tile->splatCount);
            tile->splatKeyWeights = Array<float>::New(tile->splatCount);
            tile->splatTotals = Array<float>::New(int32_t(std::ceil(float(tile->splatCount) * 0.25f) * 4.0f));
        }
        if (previewEnabled && !Live(previewTexture))
        {
            const int32_t side = int32_t(first->area->resolution);
            previewTexture = Texture2D::New(side, side, 3, false);
        }
        if (generateGrass)
        {
            const int32_t count = data->get_detailPrototypes()->get_Length();
            if (count < first->terrain->get_terrainData()->get_detailPrototypes()->get_Length())
            {
                currentTile = tile;
                return -8;
            }
            tile->grassWeights = Array<float>::New(count);
        }
    }
    if (generateHeights)
    {
        const int32_t r = int32_t(first->heightmapResolution);
        heightBuffer = scriptrt::Array2<float>::New(r, r);
    }
    if (generateGrass)
    {
        const int32_t count = first->terrain->get_terrainData()->get_detailPrototypes()->get_Length();
        const int32_t d = int32_t(first->detailResolution);
        detailLayerBuffers = Array<Ref<DetailMap>>::New(count);
        for (int32_t p = 0; p < count; ++p)
        {
            Ref<DetailMap> map = DetailMap::New();
            map->values = scriptrt::Array2<int32_t>::New(d, d);
            (*detailLayerBuffers)[p] = map;
        }
        currentDetailResolution = d;
    }
    runStopped = false;
    pendingGroups->Add(0);
    LinkPreviewOutputs();
    CheckLayers(Str(GeneratorRequests::kRunStart), 0, false);
    if (!PrepareNextTile(true))
        return -1;
    currentTile = terrainTiles->get_Item(activeGroup->tileCounter);
    LoadHeightImages();
    if (!keepHeights)
        generateHeights = false;
    if (activeGroup->layers->get_Count() == 0 &&
        !((generateTrees && AnyTreePrototypeEnabled()) || (generateGrass && AnyGrassPrototypeEnabled())))
        return -2;
    multiGroupRun = layerGroups->get_Count() > 1;
    runStartTime = RunTime();
    runElapsed = 0;
    runCounter = 0;
    lastFrameTime = RunTime();
    BeginTile();
    return 1;
}

int32_t TerrainGenerator::StartQuickRun()
{
    RestoreGroupArea();
    heightsOnly = true;
    activeGroup = layerGroups->get_Item(0);
    QuellinEngine::Random::set_seed(seed);
    activeGroup->tileCounter = 0;
    areaSpansTiles = layerGroups->get_Item(0)->area->enabled;
    runStopped = false;
    pendingGroups->Add(0);
    if (!PrepareNextTile(true))
        return -1;
    currentTile = terrainTiles->get_Item(activeGroup->tileCounter);
    LoadHeightImages();
    if (!keepHeights)
        generateHeights = false;
    multiGroupRun = layerGroups->get_Count() > 1;
    runStartTime = RunTime();
    runElapsed = 0;
    lastFrameTime = RunTime();
    BeginTile();
    return 1;
}

int32_t TerrainGenerator::StartMeshRun()
{
    activeGroup = layerGroups->get_Item(0);
    QuellinEngine::Random::set_seed(seed);
    activeGroup->tileCounter = 0;
    for (int32_t i = 0; i < meshSources->get_Count();)
    {
        Ref<MeshSource> s = meshSources->get_Item(i);
        if (Live(s->gameObject) && Live(s->meshFilter) && Live(s->mesh) && s->included)
            ++i;
        else
            meshSources->RemoveAt(i);
    }
    UpdateMeshSourceRects();
    UpdateMeshArea();
    MeasureMeshRanges();
    runStopped = false;
    pendingGroups->Add(0);
    LinkPreviewOutputs();
    CheckLayers(Str(GeneratorRequests::kRunStart), 0, false);
    if (!HasMoreMeshSources())
        return -1;
    if (activeGroup->layers->get_Count() == 0)
        return -2;
    multiGroupRun = layerGroups->get_Count() > 1;
    LoadHeightImages();
    runStartTime = RunTime();
    runElapsed = 0;
    runCounter = 0;
    lastFrameTime = RunTime();
    SnapGroupArea();
    return 1;
}

void TerrainGenerator::BeginTile()
{
    if (!areaSpansTiles)
    {
        activeGroup->area = currentTile->area;
        for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
            terrainTiles->get_Item(i)->current = false;
        currentTile->current = true;
    }
    activeGroup->startRow = activeGroup->area->area.get_yMax();
    PickRandomImagesOfActiveGroup();
    if (previewEnabled && generateHeights)
    {
        const float h = float(currentTile->terrain->get_terrainData()->get_heightmapResolution());
        rawHeightBytes = Array<uint8_t>::New(int32_t(h * h * 2.0f));
    }
}

void TerrainGenerator::SnapGroupArea()
{
    currentMeshSource = meshSources->get_Item(activeGroup->tileCounter);
    const Rect r = MeshSourceRect(activeGroup->tileCounter);
    const float g = snapSize;
    Rect snapped = r;
    snapped.set_xMin(std::ceil(r.get_xMin() / g) * g);
    snapped.set_yMin(std::ceil(r.get_yMin() / g) * g);
    snapped.set_xMax(std::floor(r.get_xMax() / g) * g);
    snapped.set_yMax(std::floor(r.get_yMax() / g) * g);
    Rect& area = activeGroup->area->area;
    area.set_x(snapped.get_x());
    area.set_y(snapped.get_y());
    area.set_width(snapped.get_width());
    area.set_height(snapped.get_height());
    activeGroup->startRow = area.get_yMax();
}

// ---- Bookkeeping of a run ----

void TerrainGenerator::WriteTileResults(Ref<TerrainTile> tile)
{
    Ref<TerrainData> data = tile->terrain->get_terrainData();
    if (generateColorMap && (readTileColorMaps || settings->colorMapOwnTexture) && Live(tile->colorMapTexture))
        tile->colorMapTexture->Apply();
    if (generateSplatMap || (generateColorMap && !previewEnabled && !settings->colorMapOwnTexture))
    {
        if (tile->reflectedArray)
            for (int32_t i = 0; i < tile->reflectedArray->get_Length(); ++i)
                if (Ref<Texture2D> t = scriptrt::Cast<Texture2D>((*tile->reflectedArray)[i]); Live(t))
                    t->Apply();
        // Reading one texel back and writing it unchanged makes the terrain take the edited
        // alphamap textures as its weights.
        data->SetAlphamaps(0, 0, data->GetAlphamaps(0, 0, 1, 1));
    }
    if (generateGrass && tile->grassWeights)
    {
        const int32_t d = int32_t(tile->detailResolution);
        for (int32_t p = 0; p < tile->grassWeights->get_Length(); ++p)
        {
            Ref<scriptrt::Array2<int32_t>> values = (*detailLayerBuffers)[p]->values;
            data->SetDetailLayer(0, 0, p, values);
            for (int32_t z = 0; z < d; ++z)
                for (int32_t x = 0; x < d; ++x)
                    values->at(z, x) = 0;
        }
    }
    if (generateHeights)
    {
        data->SetHeights(0, 0, heightBuffer);
        if (applyHeightCurve)
            SmoothTileHeights(tile, smoothStrength);
    }
    if (generateTrees)
    {
        const int32_t n = treeInstances->get_Count();
        data->set_treeInstances(Array<QuellinEngine::TreeInstance>::New(n));
        Ref<Array<QuellinEngine::TreeInstance>> placed = Array<QuellinEngine::TreeInstance>::New(n);
        for (int32_t i = 0; i < n; ++i)
            (*placed)[i] = treeInstances->get_Item(i);
        data->set_treeInstances(placed);
    }
    tile->terrain->Flush();
}

void TerrainGenerator::FlushActiveTerrains()
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
    {
        Ref<TerrainTile> tile = terrainTiles->get_Item(i);
        if (tile->active && Live(tile->terrain))
            tile->terrain->Flush();
    }
}

void TerrainGenerator::ShowHiddenObjects()
{
    if (!generateObjects || hiddenObjects->get_Count() < 1)
        return;
    for (int32_t i = 0; i < hiddenObjects->get_Count(); ++i)
        if (Ref<GameObject> o = hiddenObjects->get_Item(i); Live(o))
            o->SetActive(true);
    hiddenObjects->Clear();
}

void TerrainGenerator::LinkPreviewOutputs()
{
    // The links serve a preview viewer the editor front end sets; a run without one links nothing.
    if (!Live(previewViewer))
        return;
    for (int32_t i = 0; i < layerGroups->get_Count(); ++i)
    {
        Ref<LayerGroup> group = layerGroups->get_Item(i);
        for (int32_t l = 0; l < group->layers->get_Count(); ++l)
        {
            Ref<GeneratorLayer> layer = group->layers->get_Item(l);
            if (!layer->active || layer->kind != 5)
                continue;
            Ref<ObjectOutput> out = layer->objectOutput;
            out->placedCount = 0;
            if (out->pointsMode == 1)
            {
                Ref<ObjectOutput> viewerOut =
                    previewViewer->layerGroups->get_Item(i)->layers->get_Item(l)->objectOutput;
                viewerOut->positions->Clear();
                for (int32_t p = 0; p < out->pointCount; ++p)
                    viewerOut->positions->Add(Vector3(0, 0, 0));
            }
            objectsLinked = true;
            for (int32_t k = 0; k < out->items->get_Count(); ++k)
                out->items->get_Item(k)->placedCount = 0;
        }
    }
}

void TerrainGenerator::PickRandomImage(Ref<TerrainFilter> filter)
{
    if (filter->sourceKind != 3 || !filter->image || filter->image->selectionMode != 1)
        return;
    // Every texture can be chosen: the upper bound of the integer draw is exclusive.
    filter->image->currentTexture = QuellinEngine::Random::Range(0, filter->image->textures->get_Count());
}

void TerrainGenerator::PickRandomMaskImages(Ref<TerrainFilter> filter)
{
    for (int32_t m = 0; m < filter->maskIndices->indices->get_Count(); ++m)
    {
        Ref<TerrainMask> mask = masks->get_Item(filter->maskIndices->indices->get_Item(m));
        if (mask->sourceKind == 3 && mask->image && mask->image->selectionMode == 1)
            mask->image->currentTexture = QuellinEngine::Random::Range(0, mask->image->textures->get_Count());
    }
}

void TerrainGenerator::PickRandomImagesOfActiveGroup()
{
    auto pickAll = [this](Ref<FilterIndexList> list) {
        for (int32_t f = 0; f < list->indices->get_Count(); ++f)
        {
            Ref<TerrainFilter> filter = filters->get_Item(list->indices->get_Item(f));
            PickRandomImage(filter);
            PickRandomMaskImages(filter);
        }
    };
    for (int32_t l = 0; l < activeGroup->layers->get_Count(); ++l)
    {
        Ref<GeneratorLayer> layer = activeGroup->layers->get_Item(l);
        pickAll(layer->filterIndices);
        if (layer->kind == 3)
            for (int32_t e = 0; e < layer->treeOutput->entries->get_Count(); ++e)
                pickAll(layer->treeOutput->entries->get_Item(e)->filterIndices);
    }
}

float TerrainGenerator::ReadTextureChannel(Ref<TerrainTile> tile, int32_t x, int32_t y, int32_t channel)
{
    Ref<Texture2D> texture = scriptrt::Cast<Texture2D>((*tile->reflectedArray)[channel / 4]);
    const Color c = texture->GetPixel(x, y);
    switch (channel % 4)
    {
        case 0: return c.r;
        case 1: return c.g;
        case 2: return c.b;
        default: return c.a;
    }
}

int32_t TerrainGenerator::TryAddBox(Ref<List<Ref<PlacementBox>>> boxes)
{
    for (int32_t i = boxes->get_Count() - 1; i >= 0; --i)
    {
        Ref<PlacementBox> b = boxes->get_Item(i);
        const float d = Vector3::Distance(candidateBox->position, b->position);
        if (d < b->size.x && d < candidateBox->size.x)
            return 0;
    }
    Ref<PlacementBox> copy = PlacementBox::New();
    copy->position = candidateBox->position;
    copy->rotation = candidateBox->rotation;
    copy->size = candidateBox->size;
    copy->valueA = candidateBox->valueA;
    copy->valueB = candidateBox->valueB;
    boxes->Add(copy);
    return 1;
}

int32_t TerrainGenerator::FindNearbyPoint(Ref<List<Vector3>> points, int32_t maxDx, int32_t maxDz, Vector3 position)
{
    for (int32_t i = 0; i < points->get_Count(); ++i)
    {
        const Vector3 p = points->get_Item(i);
        if (std::fabs(position.x - p.x) <= float(maxDx) && std::fabs(position.z - p.z) <= float(maxDz))
            return i;
    }
    return -1;
}
} // namespace Game::ScriptAssembly
