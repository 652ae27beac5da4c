// TerrainGenerator: the generation step. One call scans the active group's area row by row (high z
// to low z) and sample by sample (low x to high x), applies every layer of the group at each sample
// and writes the switched-on outputs of that sample, until the frame's time budget is spent; the
// scan position stays in the group, so the next call resumes at the next sample. A finished area
// hands its tile to WriteTileResults and moves on to the next active tile.
#include <cmath>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Random.h"

namespace Game::ScriptAssembly
{
using namespace Generator;
using QuellinEngine::TerrainData;

namespace
{
int32_t StepClamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

Ref<Texture2D> StepAlphamapTexture(Ref<TerrainTile> tile, int32_t index)
{
    return scriptrt::Cast<Texture2D>((*tile->reflectedArray)[index]);
}
} // namespace

int32_t TerrainGenerator::GenerateStep(Ref<LayerGroup> group)
{
    stepRunning = true;
    if (group->area->gridStepX == 0 || group->area->gridStepY == 0)
    {
        generating = false;
        Log("The terrain generator cannot scan an area whose grid step is 0");
        stepRunning = false;
        return -1;
    }
    const float now = RunTime();
    measuredFrameRate = 1.0f / (now - lastFrameTime);
    lastFrameTime = RunTime();
    rowLimit = 10000;
    stepTimedOut = false;
    objectsThisStep = 0;
    group->row = group->startRow;
    // The splat textures written at the last sample: a colour map sharing the alphamap textures goes
    // into the one after them.
    int32_t splatTexturesWritten = 0;
    const bool lookUpTiles = areaSpansTiles || group->number > 0;

    for (;;)
    {
        const float stepZ = activeGroup->area->gridStepY;
        if (group->row < group->startRow - float(rowLimit) * stepZ)
        {
            group->startRow = group->startRow - float(rowLimit + 1) * stepZ;
            runElapsed = RunTime() - runStartTime;
            stepRunning = false;
            return 1;
        }
        rowStartTime = RunTime();
        Ref<TerrainArea> A = group->area;
        if (group->row < A->area.get_yMin())
            break;
        if (lookUpTiles)
            for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
            {
                Ref<TerrainTile> t = terrainTiles->get_Item(i);
                t->current = t->worldRect.Contains(Vector2(t->area->area.get_x(), group->startRow));
            }
        // A resumed row goes on at the sample the last step stopped before; recomputing it from the
        // offset would differ in the last bits and make the terrain depend on where the steps cut.
        if (group->resumeOffset == 0)
            group->scanX = A->area.get_x();
        while (group->scanX <= A->area.get_xMax())
        {
            float x = group->scanX;
            float z = group->row;
            if (lookUpTiles)
            {
                Ref<TerrainTile> found;
                for (int32_t i = 0; i < terrainTiles->get_Count() && !found; ++i)
                    if (terrainTiles->get_Item(i)->worldRect.Contains(Vector2(x, z)))
                        found = terrainTiles->get_Item(i);
                if (!found)
                {
                    group->scanX += A->gridStepX;
                    continue;
                }
                currentTile = found;
            }
            Ref<TerrainTile> T = currentTile;
            unrotatedX = x - T->worldRect.get_x();
            unrotatedZ = z - T->worldRect.get_y();
            if (A->rotated)
            {
                const Vector2 p = RotatePoint(Vector2(x, z), A->rotationCenter, A->rotation.y);
                x = p.x;
                z = p.y;
            }
            localX = x - T->worldRect.get_x();
            localZ = z - T->worldRect.get_y();
            if (!heightsOnly)
            {
                if (settings->useTerrainTiles)
                {
                    Ref<TerrainData> data = T->terrain->get_terrainData();
                    sampleSteepness =
                        Steepness(T, settings->steepnessRadius, localX, localZ) * settings->steepnessScale +
                        settings->steepnessOffset;
                    sampleHeight = data->GetHeight(int32_t(localX / T->heightmapSpacing.x),
                                                   int32_t(localZ / T->heightmapSpacing.y)) /
                                       T->size.y * settings->heightScale +
                                   settings->heightOffset;
                    if (sampleNormals)
                        sampleNormal = data->GetInterpolatedNormal(localX / T->size.x, localZ / T->size.z);
                }
                else
                {
                    RaycastDown(currentMeshSource, x, z);
                    if (!surfaceProbe->hit)
                    {
                        group->scanX += A->gridStepX;
                        continue;
                    }
                    sampleSteepness = surfaceProbe->steepness * 90.0f;
                    sampleHeight =
                        (surfaceProbe->height - surfaceProbe->hitTransform->get_position().y) / meshHeightRange;
                    sampleNormal = surfaceProbe->normal;
                }
            }
            sampleRandom = QuellinEngine::Random::Range(0.0f, 1000.0f);
            if (!generateHeights)
            {
                mapX = StepClamp(QuellinEngine::Mathf::RoundToInt(localX / T->alphamapSpacing.x), 0,
                                 int32_t(T->alphamapResolution) - 1);
                mapZ = StepClamp(QuellinEngine::Mathf::RoundToInt(localZ / T->alphamapSpacing.y), 0,
                                 int32_t(T->alphamapResolution) - 1);
            }
            if (generateGrass)
            {
                grassX = StepClamp(QuellinEngine::Mathf::FloorToInt(localX / T->detailSpacing.x), 0,
                                   int32_t(T->detailResolution) - 1);
                grassZ = StepClamp(QuellinEngine::Mathf::FloorToInt(localZ / T->detailSpacing.y), 0,
                                   int32_t(T->detailResolution) - 1);
            }
            else if (generateHeights)
            {
                heightX = QuellinEngine::Mathf::RoundToInt(localX / T->heightmapSpacing.x);
                heightZ = QuellinEngine::Mathf::RoundToInt(localZ / T->heightmapSpacing.y);
                heightXUnclamped = heightX;
                heightZUnclamped = heightZ;
                heightX = StepClamp(heightX, 0, int32_t(T->heightmapResolution) - 1);
                heightZ = StepClamp(heightZ, 0, int32_t(T->heightmapResolution) - 1);
                heightBuffer->at(heightZ, heightX) = 0;
            }
            sampleOccupied = false;
            // The seeds of seeded tree and object layers, from the sample's position after rotation.
            const bool edge = x == 0 || z == 0;
            const float cornerProduct = (z + 1) * (x + 1);
            const float product = z * x;

            for (int32_t i = 0; i < group->layers->get_Count(); ++i)
            {
                Ref<GeneratorLayer> L = group->layers->get_Item(i);
                currentLayer = L;
                sampleValue = 0;
                filterStrength = 1;
                switch (L->kind)
                {
                    case 1:
                    case 2:
                        gridX = float(mapX) * T->alphamapSpacing.x;
                        gridZ = float(mapZ) * T->alphamapSpacing.y;
                        break;
                    case 4:
                        gridX = float(grassX) * T->detailSpacing.x;
                        gridZ = float(grassZ) * T->detailSpacing.y;
                        break;
                    case 0:
                        gridX = float(heightX) * T->heightmapSpacing.x;
                        gridZ = float(heightZ) * T->heightmapSpacing.y;
                        break;
                    default:
                        gridX = localX;
                        gridZ = localZ;
                        break;
                }
                Ref<List<int32_t>> indices = L->filterIndices->indices;
                for (int32_t k = 0; k < indices->get_Count(); ++k)
                    ApplyFilter(filters->get_Item(indices->get_Item(k)), z, x);
                if (L->kind == 0)
                {
                    if (!previewEnabled)
                        heightBuffer->at(heightZ, heightX) += sampleValue * L->strength;
                }
                else if (L->kind == 3)
                    PlaceTree(group, L, i, x, z, edge, cornerProduct, product);
                else if (L->kind == 5)
                {
                    if (PlaceObject(group, L, i, x, z, edge, cornerProduct, product))
                    {
                        stepRunning = false;
                        return 3;
                    }
                }
                else if (L->kind == 4)
                {
                    Ref<Array<float>> weights = T->grassWeights;
                    if (maskValue * L->strength > 0)
                    {
                        float sum = 0;
                        for (int32_t j = 0; j < weights->get_Length(); ++j)
                        {
                            int32_t& d = (*detailLayerBuffers)[j]->values->at(grassZ, grassX);
                            d = int32_t(float(d) + (*weights)[j] * settings->grassDensityScale);
                            d = d < 0 ? 0 : d >= 17 ? 16 : d;
                            sum += (*weights)[j];
                        }
                        if (sum > 0 && L->exclusive)
                            sampleOccupied = true;
                    }
                    for (int32_t j = 0; j < weights->get_Length(); ++j)
                        (*weights)[j] = 0;
                }
                if (L->kind == 2)
                {
                    for (int32_t k = 0; k < T->splatCount; ++k)
                        (*T->splatTotals)[k] += (*T->splatWeights)[k];
                    for (int32_t k = 0; k < T->splatWeights->get_Length(); ++k)
                        (*T->splatWeights)[k] = 0;
                }
                if (L->kind == 1)
                {
                    for (int32_t k = 0; k < T->colorChannelCount; ++k)
                        (*T->colorTotals)[k] += (*T->colorWeights)[k];
                    for (int32_t k = 0; k < T->colorWeights->get_Length(); ++k)
                        (*T->colorWeights)[k] = 0;
                }
            }

            if (!previewEnabled)
            {
                if (generateSplatMap)
                {
                    Ref<Array<float>> totals = T->splatTotals;
                    const int32_t n = totals->get_Length();
                    float s = 0;
                    for (int32_t k = 0; k < n; ++k)
                        s += (*totals)[k];
                    splatTexturesWritten = n / 4;
                    for (int32_t a = 0; a < n / 4; ++a)
                    {
                        float c[4];
                        for (int32_t m = 0; m < 4; ++m)
                        {
                            c[m] = s != 0 ? (*totals)[4 * a + m] / s : 0.0f;
                            (*totals)[4 * a + m] = 0;
                        }
                        // Nothing to share out leaves the texel as it was.
                        if (s != 0)
                            StepAlphamapTexture(T, a)->SetPixel(mapX, mapZ, Color(c[0], c[1], c[2], c[3]));
                    }
                }
                if (generateColorMap)
                {
                    Ref<Array<float>> totals = T->colorTotals;
                    Color c((*totals)[0], (*totals)[1], (*totals)[2], 0);
                    (*totals)[0] = (*totals)[1] = (*totals)[2] = 0;
                    if (settings->colorMapOwnTexture)
                    {
                        c.a = 1;
                        T->colorMapTexture->SetPixel(mapX, mapZ, c);
                    }
                    else
                        StepAlphamapTexture(T, splatTexturesWritten)->SetPixel(mapX, mapZ, c);
                }
            }
            else
            {
                Color c(0, 0, 0, 0);
                if (generateColorMap)
                {
                    Ref<Array<float>> totals = T->colorTotals;
                    c = Color((*totals)[0], (*totals)[1], (*totals)[2], 0);
                    (*totals)[0] = (*totals)[1] = (*totals)[2] = 0;
                }
                if (generateSplatMap)
                {
                    Ref<Array<float>> totals = T->splatTotals;
                    c = Color((*totals)[0], (*totals)[1], (*totals)[2], 0);
                    (*totals)[0] = (*totals)[1] = (*totals)[2] = 0;
                }
                if (generateHeights)
                {
                    EncodeHeight16(heightBuffer->at(heightZ, heightX));
                    c = Color(0, float(heightHighByte) / 255.0f, float(heightLowByte) / 255.0f, 0);
                    // Rows of the tile's heightmap resolution, two bytes a sample, high byte first.
                    const int32_t stride = 2 * int32_t(T->heightmapResolution);
                    (*rawHeightBytes)[heightX * 2 + heightZ * stride] = uint8_t(heightHighByte);
                    (*rawHeightBytes)[heightX * 2 + heightZ * stride + 1] = uint8_t(heightLowByte);
                }
                previewTexture->SetPixel(mapX, mapZ, c);
            }

            if (RunTime() - lastFrameTime > 1.0f / float(framesPerSecond))
            {
                group->resumeOffset = group->scanX - A->area.get_x() + A->gridStepX;
                group->scanX += A->gridStepX;
                objectsThisStep = 0;
                stepTimedOut = true;
                group->startRow = group->row;
                runElapsed = RunTime() - runStartTime;
                stepRunning = false;
                return 4;
            }
            group->scanX += A->gridStepX;
        }
        group->resumeOffset = 0;
        group->row = group->row - stepZ;
    }

    // The group's area is finished.
    if (pendingGroups->get_Count() >= 2)
    {
        pendingGroups->RemoveAt(pendingGroups->get_Count() - 1);
        activeGroup = layerGroups->get_Item(pendingGroups->get_Item(pendingGroups->get_Count() - 1));
        stepRunning = false;
        return 2;
    }
    if (areaSpansTiles)
    {
        generating = false;
        for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
            WriteTileResults(terrainTiles->get_Item(i));
    }
    else if (settings->useTerrainTiles)
    {
        if (group->tileCounter >= terrainTiles->get_Count() - 1)
            generating = false;
        WriteTileResults(terrainTiles->get_Item(group->tileCounter));
    }
    else if (group->tileCounter >= meshSources->get_Count() - 1)
        generating = false;
    if (previewEnabled)
    {
        progressText = progressTemplate;
        if (terrainTiles->get_Count() >= 2)
            progressText = System::String::Concat(progressText, Str(" tile " + std::to_string(group->tileCounter)));
        if (settings->colorMapInFirstSplat || Live(currentTile->linkedObject))
            if ((settings->previewFollowA || settings->previewFollowB) && Live(previewViewer))
                previewViewer->currentTile = terrainTiles->get_Item(group->tileCounter);
        previewDone = true;
    }
    runElapsed = RunTime() - runStartTime;
    if (generating)
    {
        group->tileCounter += 1;
        bool more;
        if (settings->useTerrainTiles)
        {
            more = PrepareNextTile(false);
            if (more)
            {
                currentTile = terrainTiles->get_Item(group->tileCounter);
                BeginTile();
            }
        }
        else
        {
            more = HasMoreMeshSources();
            if (more)
                SnapGroupArea();
        }
        if (!more)
        {
            // No further active tile: the run ends here, and its objects are shown as at any end.
            generating = false;
            ShowHiddenObjects();
        }
    }
    else
        ShowHiddenObjects();
    stepRunning = false;
    return 2;
}
} // namespace Game::ScriptAssembly
