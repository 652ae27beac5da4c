// Raw height images loaded before a run: every height-image source of the layers' filters and of
// their masks has its files read once (a loaded file is never read again), checked against the
// resolution recorded for it and sized to the run's area. A missing file or one of the wrong size is
// dropped from the shared list and from every source, and a source left without images leaves its
// layer (a filter) or its filter (a mask).
#include <cmath>
#include <string>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "scriptrt/IO.h"

namespace Game::ScriptAssembly
{
using namespace Generator;

namespace
{
std::string Number(float v)
{
    return std::to_string(int32_t(v));
}
} // namespace

// Walks one source's image list. Returns true when the list became empty (the caller removes the
// source). A missing file is also dropped from the other generator sharing the list: the preview
// viewer for filters, the mask resource owner for masks.
static bool LoadSourceImages(TerrainGenerator& g, Ref<HeightImageInput> source, int32_t group, int32_t layer,
                             int32_t position, bool forMask)
{
    Ref<List<int32_t>> indices = source->imageIndices;
    int32_t k = 0;
    while (k < indices->get_Count())
    {
        const int32_t r = indices->get_Item(k);
        bool keep = false;
        if (r >= 0)
        {
            Ref<FilePathRecord> record = g.heightImages->get_Item(r);
            if (record->loaded)
                keep = true;
            else if (!record->FileExists())
            {
                if (forMask)
                    g.maskResourceOwner->RemoveHeightImage(r);
                else if (Live(g.previewViewer))
                    g.previewViewer->RemoveHeightImage(r);
                g.RemoveHeightImage(r);
            }
            else
            {
                record->data = System::IO::File::ReadAllBytes(record->path);
                const int32_t expected = int32_t(record->width * record->height * 2.0f);
                const int32_t length = record->data->get_Length();
                if (length == expected)
                {
                    record->loaded = true;
                    keep = true;
                }
                else
                {
                    const int32_t side = int32_t(std::rint(std::sqrt(double(length / 2))));
                    Log("Height image of group " + std::to_string(group) + ", layer " + std::to_string(layer) +
                        ", position " + std::to_string(position) + ": " + record->path->ToUTF8() + " should be " +
                        Number(record->width) + " x " + Number(record->height) + " samples (" +
                        std::to_string(expected) + " bytes for " + Number(record->width) + " x " +
                        Number(record->height) + ") but holds " + std::to_string(length) + " bytes, the data of " +
                        std::to_string(side) + " x " + std::to_string(side) + " samples; the image is dropped");
                    g.RemoveHeightImage(r);
                }
            }
        }
        if (keep)
        {
            Ref<TerrainTile> first = g.terrainTiles->get_Item(0);
            const Rect rect = group == 0 && !g.layerGroups->get_Item(0)->area->enabled
                                  ? first->area->placementRect
                                  : g.layerGroups->get_Item(group)->area->placementRect;
            source->UpdatePixelSize(first, g.heightImages, k, rect);
            ++k;
            continue;
        }
        indices->RemoveAt(k);
        if (indices->get_Count() == 0)
            return true;
    }
    return false;
}

void TerrainGenerator::LoadHeightImages()
{
    for (int32_t i = 0; i < layerGroups->get_Count(); ++i)
    {
        Ref<List<Ref<GeneratorLayer>>> layers = layerGroups->get_Item(i)->layers;
        for (int32_t j = 0; j < layers->get_Count(); ++j)
        {
            Ref<FilterIndexList> holder = layers->get_Item(j)->filterIndices;
            for (int32_t s = 0; s < holder->indices->get_Count(); ++s)
            {
                Ref<TerrainFilter> filter = filters->get_Item(holder->indices->get_Item(s));
                if (filter->sourceKind != 9)
                {
                    LoadMaskHeightImages(filter, i, j);
                    continue;
                }
                if (LoadSourceImages(*this, filter->heightImage, i, j, s, false))
                {
                    RemoveFilterRef(s, holder);
                    --s;
                    continue;
                }
                LoadMaskHeightImages(filter, i, j);
            }
        }
    }
}

void TerrainGenerator::LoadMaskHeightImages(Ref<TerrainFilter> filter, int32_t group, int32_t layer)
{
    Ref<LayerIndexList> holder = filter->maskIndices;
    for (int32_t m = 0; m < holder->indices->get_Count(); ++m)
    {
        Ref<TerrainMask> mask = masks->get_Item(holder->indices->get_Item(m));
        if (mask->sourceKind != 9)
            continue;
        if (LoadSourceImages(*this, mask->heightImage, group, layer, m, true))
        {
            RemoveMaskRef(m, holder);
            --m;
        }
    }
}
} // namespace Game::ScriptAssembly
