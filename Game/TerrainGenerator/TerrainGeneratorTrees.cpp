// TerrainGenerator: tree placement, run by the generation step for a tree layer after its filters.
// The layer value picks an entry, a random test against the mask decides whether a tree grows, the
// entry's own filters size it, and jitter, a box check and a ground probe adjust or refuse it. The
// order of the random draws is part of the result: seed, test, entry filters, width, jitter,
// colour, rotation.
#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Random.h"

namespace Game::ScriptAssembly
{
using namespace Generator;
using QuellinEngine::TerrainData;

void TerrainGenerator::PlaceTree(Ref<LayerGroup> group, Ref<GeneratorLayer> layer, int32_t layerIndex, float x, float z,
                                 bool edge, float cornerProduct, float product)
{
    using QuellinEngine::Random;
    Ref<TreeOutput> out = layer->treeOutput;
    Ref<TerrainTile> T = currentTile;
    const int32_t count = out->entries->get_Count();
    if (sampleOccupied || maskValue * layer->strength <= 0 || count == 0)
        return;
    int32_t k = QuellinEngine::Mathf::FloorToInt(out->choice->selectionCurve->Evaluate(sampleValue) * float(count));
    k = k < 0 ? 0 : k > count - 1 ? count - 1 : k;
    Ref<TreeEntry> e = out->entries->get_Item(k);
    // A seeded layer gives the same tree at the same place whatever else the run drew before.
    if (layer->seeded)
    {
        const float s = float(seed - 10);
        Random::set_seed(int32_t(float(layerIndex) + (edge ? cornerProduct + s + 10000000.0f : product + s)));
    }
    const float r = Random::get_value();
    lastRandom = r;
    if (r > maskValue * layer->strength)
        return;
    sampleValue = 0;
    for (int32_t f = 0; f < e->filterIndices->indices->get_Count(); ++f)
        ApplyFilter(filters->get_Item(e->filterIndices->indices->get_Item(f)), z, x);
    const float t = sampleValue;

    const float d = (e->heightMax - e->heightMin) * t;
    const float h = e->heightMin + d;
    // Equal height bounds make u not a number: both comparisons fail and the whole width range is drawn.
    const float u = d / (e->heightMax - e->heightMin);
    const float c = e->widthMin + u * (e->widthMax - e->widthMin);
    const float spread = d * e->widthSpread;
    const float lower = c - spread >= e->widthMin ? c - spread : e->widthMin;
    const float upper = c + spread <= e->widthMax ? c + spread : e->widthMax;
    const float width = Random::Range(lower, upper);
    placeScale = Vector3(width, h, width);

    float ox = 0, oz = 0;
    if (e->randomOffset)
    {
        // Both bounds from the scanned group, so a child group's trees stay within its own cells.
        ox = Random::Range(-0.5f * group->area->gridStepX, 0.5f * group->area->gridStepX);
        oz = Random::Range(-0.5f * group->area->gridStepY, 0.5f * group->area->gridStepY);
    }
    Ref<TerrainData> data = T->terrain->get_terrainData();
    placePosition =
        Vector3(localX + ox,
                data->GetInterpolatedHeight((localX + ox) / T->size.x, (localZ + oz) / T->size.z) + e->heightOffset,
                localZ + oz);

    bool allowed = true;
    if (e->boxList != 0 || e->boxSize.x != 0 || e->boxSize.y != 0 || e->boxSize.z != 0)
    {
        candidateBox->position = placePosition + Vector3(T->worldRect.get_x(), 0, T->worldRect.get_y());
        Vector3 size = e->boxSize;
        if (e->boxByScale)
            size = Vector3::Scale(size, placeScale);
        if (e->boxByOutput)
            size = size * out->scaleFactor;
        candidateBox->size = size;
        candidateBox->valueB = e->boxValueB;
        candidateBox->valueA = e->boxValueA;
        switch (e->boxList)
        {
            case 0: allowed = TryAddBox(e->boxRecords) == 1; break;
            case 1: allowed = TryAddBox(layer->layerBoxes) == 1; break;
            case 2: allowed = TryAddBox(group->boxes) == 1; break;
            case 3: allowed = TryAddBox(sharedBoxes) == 1; break;
            default: allowed = true; break;
        }
    }
    if (e->groundProbe)
    {
        const float hx = 0.5f * activeGroup->area->gridStepX;
        const float rz = activeGroup->row;
        QuellinEngine::RaycastHit hit;
        if (e->probeRay != 0)
        {
            if (QuellinEngine::Physics::Raycast(Vector3(x + ox + hx, e->probeHeight, oz + rz), e->probeDirection, hit,
                                                e->probeDistance, e->probeLayerMask))
            {
                hitLayerBit = 1 << hit.get_collider()->get_gameObject()->get_layer();
                if ((hitLayerBit & e->probeLayerMask) != 0)
                    placePosition.y = hit.get_point().y;
            }
        }
        else if (QuellinEngine::Physics::SphereCast(
                     Vector3(x + ox + hx, sampleHeight * T->size.y + e->probeHeight, oz + rz), e->probeRadius,
                     e->probeDirection, hit, e->probeDistance, e->probeLayerMask))
        {
            hitLayerBit = 1 << hit.get_collider()->get_gameObject()->get_layer();
            if ((hitLayerBit & e->probeLayerMask) != 0)
                return;
        }
    }
    if (!allowed)
        return;
    Ref<ColorRangeSet> ranges = e->colorRanges;
    if (ranges && ranges->ranges->get_Count() > 0)
    {
        const int32_t n = ranges->ranges->get_Count();
        int32_t j = QuellinEngine::Mathf::FloorToInt(ranges->choice->selectionCurve->Evaluate(maskValue) * float(n));
        j = j < 0 ? 0 : j > n - 1 ? n - 1 : j;
        Ref<ColoredCurve> range = ranges->ranges->get_Item(j);
        treeColor = RandomColorBetween(range->rangeStart, range->rangeEnd);
    }
    QuellinEngine::TreeInstance tree{};
    tree.position = Vector3(placePosition.x / T->size.x, placePosition.y / T->size.y, placePosition.z / T->size.z);
    tree.widthScale = placeScale.x * out->scaleFactor;
    tree.heightScale = placeScale.y * out->scaleFactor;
    tree.rotation = Random::Range(0.0f, 6.2831855f);
    tree.color = treeColor;
    tree.lightmapColor = treeColor;
    tree.prototypeIndex = e->prototypeIndex;
    treeInstances->Add(tree);
    e->placedCount += 1;
    activeGroup->layers->get_Item(layerIndex)->treeOutput->placedCount += 1;
    if (layer->exclusive)
        sampleOccupied = true;
}
} // namespace Game::ScriptAssembly
