// Filter evaluation: a filter takes a source value at the sample (height, steepness, direction, an
// image, random numbers, a constant, the value so far, a height image, a splat map, a ray test),
// passes it through its stages, lets its masks weaken it and blends it into the layer's value; for
// colour, splat and grass layers the same blend distributes it among the tile's weight arrays.
// Everything travels through the generator's per-sample fields, so the order of the steps and of
// the random draws below is behaviour.
#include <cmath>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Random.h"

namespace Game::ScriptAssembly
{
using namespace Generator;

namespace
{
float Channel(Color c, int32_t k)
{
    switch (k)
    {
        case 0: return c.r;
        case 1: return c.g;
        case 2: return c.b;
        default: return c.a;
    }
}

// The blend operators shared by the scalar value and the weight arrays (mix excluded).
float Combine(int32_t mode, float weight, float x, float n)
{
    switch (mode)
    {
        case 0: return weight + x;
        case 1: return weight - x;
        case 3: return weight * x;
        case 4: return x != 0 ? weight / x : weight;
        case 5: return std::fabs(weight - x);
        case 6: return weight + x / n;
        case 7:
        case 8: return x;
        default: return weight;
    }
}
} // namespace

float TerrainGenerator::ApplyStages(Ref<List<Ref<TerrainCurve>>> stages, float value, float x, float z)
{
    for (int32_t i = 0; i < stages->get_Count(); ++i)
    {
        Ref<TerrainCurve> s = stages->get_Item(i);
        const float c = s->curve->Evaluate(value);
        switch (s->presetKind)
        {
            case 0: value = c; break;
            case 1: value += QuellinEngine::Random::Range(s->viewFlag ? 0.0f : -c, c); break;
            case 2:
            {
                Vector2 p(x, z);
                if (s->noiseRotated)
                    p = RotatePoint(p, Vector2(0, 0), -s->noiseAngle);
                const float n = FractalNoise(p.x, p.y, s->viewOffset.x, s->viewOffset.y, s->viewSize,
                                             float(s->viewSteps), s->viewFactor);
                // Without the flag the noise is centred on the value and spans -c ... c.
                value += s->viewFlag ? n * c * s->weight : 2 * n * c * s->weight - c;
                break;
            }
            default: break;
        }
    }
    return value;
}

int32_t TerrainGenerator::CastLayerTest(int32_t mode, float x, float height, Vector3 direction, float distance,
                                        float radius, int32_t layerMask, float& hitY)
{
    const float s = activeGroup->area->gridStepX;
    const float r = activeGroup->row;
    QuellinEngine::RaycastHit hit;
    bool found;
    if (mode == 1)
        found = QuellinEngine::Physics::Raycast(Vector3(x + s * 0.5f, height, r), direction, hit, distance, layerMask);
    else if (mode == 0)
        found =
            QuellinEngine::Physics::SphereCast(Vector3(x + s * 0.5f, sampleHeight * currentTile->size.y + height, r),
                                               s * 0.5f * radius, direction, hit, distance, layerMask);
    else
        return -2;
    if (!found)
        return -1;
    hitLayerBit = 1 << hit.get_collider()->get_gameObject()->get_layer();
    hitY = hit.get_point().y;
    return (hitLayerBit & layerMask) != 0 ? 1 : 0;
}

void TerrainGenerator::ApplyFilter(Ref<TerrainFilter> filter, float z, float x)
{
    Ref<GeneratorLayer> layer = currentLayer;
    Ref<TerrainTile> tile = currentTile;
    filterValue = 0;
    filterStrength = filter->strength;
    Color working(0, 0, 0, 0), imageColor(0, 0, 0, 0);
    bool colorSource = false;
    const int32_t kind = filter->sourceFamily == 0 ? filter->sourceKind : -1;

    // Source.
    if (filter->sourceFamily == 1)
    {
        if (filter->proceduralKind == 0)
            filterValue = std::sin(x / 20.0f);
    }
    else if (filter->sourceFamily == 0)
        switch (kind)
        {
            case 0: filterValue = sampleHeight; break;
            case 1: filterValue = sampleSteepness / 90.0f; break;
            case 2:
            {
                const Vector3 n = sampleNormal;
                filterValue = filter->normalYCurve->curve->Evaluate(n.y) +
                              (n.x < 0 ? filter->normalXNegCurve : filter->normalXPosCurve)->curve->Evaluate(n.x) +
                              (n.z < 0 ? filter->normalZNegCurve : filter->normalZPosCurve)->curve->Evaluate(n.z);
                break;
            }
            case 3:
            {
                Ref<ImageInput> image = filter->image;
                imageColor = SampleImageSource(image, gridX, gridZ);
                if (image->colorMode)
                {
                    if (!image->keepAlpha)
                        imageColor.a = 0;
                    colorSource = true;
                }
                if (image->hasValue)
                    filterValue = image->value;
                break;
            }
            case 4: filterValue = QuellinEngine::Random::Range(0.0f, 1.0f); break;
            case 5:
                if (sampleRandom > filter->randomMin && sampleRandom < filter->randomMax)
                    filterValue = QuellinEngine::Random::Range(0.0f, 1.0f);
                break;
            case 6: filterValue = filter->constant; break;
            case 7:
                if (!filter->useTotals)
                    filterValue = sampleValue;
                else if (layer->kind == 0)
                    filterValue = sampleValue + heightBuffer->at(heightZ, heightX);
                break;
            case 9:
                SampleHeightImage(filter->heightImage, gridX, gridZ);
                filterValue = filter->heightImage->result;
                break;
            case 10:
            {
                float v;
                if (generateSplatMap)
                    v = (*tile->splatTotals)[filter->mapChannel];
                else
                {
                    Ref<Array<Ref<System::Object>>> textures = tile->reflectedArray;
                    const int32_t count = textures ? textures->get_Length() : 0;
                    if (filter->mapTexture >= count)
                    {
                        filterValue = 1;
                        break;
                    }
                    sampledColor = scriptrt::Cast<Texture2D>((*textures)[filter->mapTexture])->GetPixel(mapX, mapZ);
                    v = Channel(sampledColor, filter->mapChannel - 4 * filter->mapTexture);
                }
                filterValue = v < filter->constant ? 0.0f : v;
                break;
            }
            case 11:
            {
                float y = 0;
                const int32_t test = CastLayerTest(filter->rayMode, x, filter->rayHeight, filter->rayDirection,
                                                   filter->rayDistance, filter->rayRadius, filter->rayLayerMask, y);
                if (filter->rayMode == 1)
                {
                    if (test == 1)
                        filterValue = y / tile->terrain->get_terrainData()->get_size().y;
                    else
                        filterStrength = 0;
                }
                else if (filter->rayMode == 0)
                    filterValue = test == 1 ? 0.0f : 1.0f;
                break;
            }
            default: break;
        }

    filterValue = ApplyStages(filter->stages, filterValue, x, z);

    // Masks.
    Ref<List<int32_t>> maskList = filter->maskIndices->indices;
    if (maskList->get_Count() == 0)
        maskValue = 1;
    else
    {
        maskValue = filter->invertMasks ? 0.0f : 1.0f;
        for (int32_t i = 0; i < maskList->get_Count(); ++i)
        {
            currentMask = masks->get_Item(maskList->get_Item(i));
            ApplyMask(filter, currentMask, z, x);
        }
    }

    if (filter->recordProfile)
    {
        Ref<TerrainArea> area = activeGroup->area;
        const int32_t cell = int32_t((x - area->area.get_xMin()) / area->gridStepX);
        (*filter->rowProfile)[cell] = filterValue;
        filter->profileIndex = float(cell);
        (*filter->latestValue)[0] = filterValue;
    }

    if (!filter->carry)
    {
        filterValue += filterCarry;
        filterCarry = 0;
    }

    // Output preparation.
    switch (layer->kind)
    {
        case 2:
        {
            if (kind == 3 && filter->image->colorKeyed)
                break;
            Ref<SplatOutput> out = layer->splatOutput;
            Ref<Array<float>> keys = tile->splatKeyWeights;
            const int32_t count = tile->splatWeights->get_Length();
            for (int32_t i = 0; i < count; ++i)
                (*keys)[i] = 0;
            const float q = out->choice->selectionCurve->Evaluate(filterValue);
            for (int32_t d = 0; d < out->prototypeIndices->get_Count(); ++d)
            {
                const float e = out->entryCurves->get_Item(d)->curve->Evaluate(q);
                Ref<SplatSpread> spread = out->spreads->get_Item(d);
                if (!spread->spread)
                    (*keys)[out->prototypeIndices->get_Item(d)] += e;
                else
                    for (int32_t i = 0; i < count; ++i)
                        (*keys)[i] += e * (spread->weights->get_Item(i) / spread->weightTotal);
            }
            break;
        }
        case 4:
        {
            Ref<GrassOutput> out = layer->grassOutput;
            for (int32_t d = 0; d < out->entries->get_Count(); ++d)
                out->entryAmounts->set_Item(
                    d, out->curves->get_Item(d)->curve->Evaluate(out->choice->selectionCurve->Evaluate(filterValue)));
            break;
        }
        case 1:
        {
            if (kind == 3 && filter->image->colorToLayer)
                working = imageColor;
            else
            {
                Ref<ColorRangeSet> entry = layer->colorOutput->sets->get_Item(filter->colorEntry);
                const float t = entry->choice->selectionCurve->Evaluate(filterValue);
                working = Color(entry->redCurve->Evaluate(t), entry->greenCurve->Evaluate(t),
                                entry->blueCurve->Evaluate(t), 0);
            }
            if (treeTintEnabled)
            {
                working = working * treeTint;
                Ref<AnimationCurve> r = separateChannelCurves ? treeCurveRed : treeCurve;
                Ref<AnimationCurve> g = separateChannelCurves ? treeCurveGreen : treeCurve;
                Ref<AnimationCurve> b = separateChannelCurves ? treeCurveBlue : treeCurve;
                working.r = r->Evaluate(working.r);
                working.g = g->Evaluate(working.g);
                working.b = b->Evaluate(working.b);
            }
            break;
        }
        default: break;
    }

    // Blend.
    const float fs = filterStrength, m = maskValue, s = layer->strength;
    const float n = float(layer->filterIndices->indices->get_Count());
    const bool heights = layer->kind == 0;
    const float w = heights ? filterValue * fs * m : filterValue;
    const int32_t mode = filter->blendMode;
    switch (mode)
    {
        case 0:
        case 1:
        case 3:
        case 4:
        case 5:
        case 6: sampleValue = Combine(mode, sampleValue, w, n); break;
        case 2:
            if (!heights)
                sampleValue = sampleValue * (1 - m) + m * filterValue;
            else if (filter->useTotals && !filter->carry)
            {
                float& cell = heightBuffer->at(heightZ, heightX);
                cell = filterValue * m * fs + (cell + sampleValue) * (1 - m * fs);
            }
            else
                sampleValue = filterValue * m * fs + sampleValue * (1 - m * fs);
            break;
        case 7:
        {
            const float a = filterValue * fs * m;
            if (sampleValue >= a)
                return;
            if (heights)
                sampleValue = a;
            break;
        }
        case 8:
        {
            const float a = filterValue * fs * m;
            if (sampleValue <= a)
                return;
            sampleValue = heights ? a : filterValue;
            break;
        }
        default: return;
    }

    if (filter->carry)
    {
        // The whole value goes to the next filter without the flag.
        filterCarry = sampleValue;
        return;
    }
    if (heights || layer->kind == 3 || layer->kind == 5)
        return;

    // Distribution into the tile's weight arrays.
    const float fc = s * fs * m, fg = m * s;
    if (layer->kind == 1)
    {
        Ref<Array<float>> weights = tile->colorWeights, totals = tile->colorTotals;
        for (int32_t c = 0; c < 3; ++c)
        {
            const float v = Channel(working, c) * fc;
            if (mode != 2)
                (*weights)[c] = Combine(mode, (*weights)[c], v, n);
            else if (kind == 7)
            {
                float& target = filter->useTotals ? (*totals)[c] : (*weights)[c];
                target -= target * (1 - m) * s * fs;
            }
            else
                (*totals)[c] = (*totals)[c] * (1 - fc) + v;
        }
    }
    else if (layer->kind == 4)
    {
        Ref<GrassOutput> out = layer->grassOutput;
        if (mode != 2)
            for (int32_t d = 0; d < out->entries->get_Count(); ++d)
            {
                const int32_t p = out->entries->get_Item(d)->prototypeIndex;
                const float y = out->entryAmounts->get_Item(d) * fg;
                (*tile->grassWeights)[p] = Combine(mode, (*tile->grassWeights)[p], y, n);
            }
    }
    else if (layer->kind == 2)
    {
        Ref<Array<float>> weights = tile->splatWeights, totals = tile->splatTotals;
        const int32_t count = weights->get_Length();
        if (!colorSource)
            for (int32_t i = 0; i < count; ++i)
            {
                const float v = (*tile->splatKeyWeights)[i] * fc;
                if (mode != 2)
                    (*weights)[i] = Combine(mode, (*weights)[i], v, n);
                else if (kind == 7)
                {
                    float& target = filter->useTotals ? (*totals)[i] : (*weights)[i];
                    target -= target * (1 - m) * s * fs;
                }
                else
                {
                    if (filter->useTotals)
                        (*totals)[i] *= 1 - fc;
                    (*weights)[i] += v;
                }
            }
        else
        {
            // A zero channel leaves its weight as it is, as every other divide does.
            Ref<List<int32_t>> prototypes = layer->splatOutput->prototypeIndices;
            for (int32_t ch = 0; ch < 4 && ch < count; ++ch)
            {
                const int32_t p = prototypes->get_Item(ch);
                const float u = Channel(imageColor, ch) * fc;
                (*weights)[p] = mode == 2 ? (*weights)[p] + u : Combine(mode, (*weights)[p], u, n);
            }
        }
    }
}

void TerrainGenerator::RenderFilterPreview(Ref<TerrainFilter> filter)
{
    Ref<GeneratorLayer> layer = GeneratorLayer::New();
    layer->kind = 0;
    currentLayer = layer;
    const Rect r = terrainTiles->get_Item(0)->area->area;
    const float pw = r.get_width() / 128.0f, ph = r.get_height() / 128.0f;
    for (float z = r.get_yMin(); z < r.get_yMax(); z += ph)
    {
        const int32_t t = int32_t(z / ph);
        for (float x = r.get_xMin(); x < r.get_xMax(); x += pw)
        {
            sampleValue = 0;
            ApplyFilter(filter, z, x);
            const float v = sampleValue;
            filter->previewTexture->SetPixel(int32_t(x / pw), t, Color(v, v, v, 1));
        }
    }
    filter->previewTexture->Apply();
}
} // namespace Game::ScriptAssembly
