// Mask evaluation: an ordinary mask computes a value from its own source and stages and blends it
// into the filter's mask value; a profile mask instead smooths the filter's value with the values
// the filter recorded at the previous sample of the row and at the same column of the row before.
// Every mask draws one random number first, whatever its source, so each mask shifts the random
// sequence of everything after it.
#include <cmath>
#include <cstdlib>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Random.h"

namespace Game::ScriptAssembly
{
using namespace Generator;
using QuellinEngine::Mathf;

void TerrainGenerator::ApplyMask(Ref<TerrainFilter> filter, Ref<TerrainMask> mask, float z, float x)
{
    const float drawn = QuellinEngine::Random::Range(0.0f, 1.0f);
    float v = drawn;
    Ref<TerrainTile> tile = currentTile;
    switch (mask->sourceKind)
    {
        case 0: v = sampleHeight; break;
        case 1: v = sampleSteepness / 90.0f; break;
        case 3:
        {
            Ref<ImageInput> image = mask->image;
            sampledColor = SampleImageSource(image, gridX, gridZ);
            if (!image->hasValue)
            {
                v = 0;
                break;
            }
            v = image->value;
            if (currentLayer->kind == 3 && mask->colorTrees)
            {
                treeColor.r = sampledColor.r * mask->strength;
                treeColor.g = sampledColor.g * mask->strength;
                treeColor.b = sampledColor.b * mask->strength;
                for (int32_t i = 0; i < mask->stages->get_Count(); ++i)
                {
                    Ref<TerrainCurve> stage = mask->stages->get_Item(i);
                    if (stage->presetKind != 0)
                        continue;
                    treeColor.r = stage->curve->Evaluate(treeColor.r);
                    treeColor.g = stage->curve->Evaluate(treeColor.g);
                    treeColor.b = stage->curve->Evaluate(treeColor.b);
                }
            }
            break;
        }
        case 4: break;
        case 5:
            // The band bounds count as inside.
            if (sampleRandom < mask->bandMin || sampleRandom > mask->bandMax)
                v = 0;
            else
                ++mask->bandCount;
            break;
        case 6: v = mask->constant; break;
        case 8:
            if (mask->passCount >= mask->countLimit)
            {
                maskValue = 0;
                return;
            }
            if (maskValue >= mask->countThreshold)
                ++mask->passCount;
            v = 0;
            break;
        case 9:
            SampleHeightImage(mask->heightImage, gridX, gridZ);
            v = mask->heightImage->result;
            break;
        case 10:
        {
            if (generateSplatMap)
                v = (*tile->splatTotals)[mask->mapChannel];
            else
            {
                Ref<Array<Ref<System::Object>>> textures = tile->reflectedArray;
                const int32_t count = textures ? textures->get_Length() : 0;
                if (mask->mapTexture >= count)
                {
                    v = 1;
                    break;
                }
                sampledColor = scriptrt::Cast<Texture2D>((*textures)[mask->mapTexture])->GetPixel(mapX, mapZ);
                const int32_t channel = mask->mapChannel - 4 * mask->mapTexture;
                v = channel == 0   ? sampledColor.r
                    : channel == 1 ? sampledColor.g
                    : channel == 2 ? sampledColor.b
                                   : sampledColor.a;
            }
            if (v < mask->constant)
                v = 0;
            break;
        }
        case 11:
        {
            float y = 0;
            const int32_t test = CastLayerTest(mask->rayMode, x, mask->rayHeight, mask->rayDirection, mask->rayDistance,
                                               mask->rayRadius, mask->rayLayerMask, y);
            if (mask->rayMode == 1)
                v = test == 1 ? y / tile->terrain->get_terrainData()->get_size().y : 0.0f;
            else if (mask->rayMode == 0)
                v = test == 1 ? 0.0f : 1.0f;
            else
                v = 0;
            break;
        }
        default: v = 0; break;
    }

    v = ApplyStages(mask->stages, v, x, z);

    const float ms = mask->strength;
    if (mask->profileMode == 0)
    {
        const float n = float(filter->maskIndices->indices->get_Count());
        switch (mask->blendMode)
        {
            case 0:
                if (v * ms > maskValue)
                    maskValue = v * ms + maskValue * (1 - ms);
                break;
            case 1:
                if (v * ms < maskValue)
                    maskValue = v * ms + maskValue * (1 - ms);
                break;
            case 2: maskValue = maskValue + v * ms / n; break;
            case 3: maskValue = maskValue + v * ms; break;
            case 4: maskValue = maskValue - v * ms; break;
            default: break;
        }
        return;
    }
    if (mask->profileMode != 1 && mask->profileMode != 2)
        return;
    const float fv = filterValue, t = 1 - v;
    auto blend = [&](float a, float b) {
        return mask->profileMode == 1 ? Mathf::SmoothStep(a, b, t) : Mathf::Lerp(a, b, t);
    };
    Ref<TerrainArea> area = activeGroup->area;
    const int32_t cell = int32_t((x - area->area.get_xMin()) / area->gridStepX);
    // The value recorded one cell to the left (or at this cell) is the row neighbour.
    const float d = std::fabs(float(cell) - filter->profileIndex);
    const float p = d <= 1 ? blend((*filter->latestValue)[0], fv) * ms : fv;
    float q = fv;
    const Vector2 spacing = tile->heightmapSpacing;
    const Vector2 above(Mathf::Round(x / spacing.x) * spacing.x, z + spacing.y);
    for (int32_t k = 0; k < terrainTiles->get_Count(); ++k)
        if (terrainTiles->get_Item(k)->worldRect.Contains(above) && k == tile->index)
            q = blend((*filter->rowProfile)[cell], q) * ms;
    filterValue = (p + q) * 0.5f;
}
} // namespace Game::ScriptAssembly
