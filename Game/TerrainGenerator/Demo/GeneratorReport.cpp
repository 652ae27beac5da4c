#include "Game/TerrainGenerator/Demo/GeneratorReport.h"

#include <cstdio>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"

namespace Game::ScriptAssembly::GeneratorReport
{
uint32_t Fnv1a(const void* data, size_t size, uint32_t hash)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
    {
        hash ^= bytes[i];
        hash *= 16777619u;
    }
    return hash;
}

std::string TileLine(Ref<TerrainGenerator> generator, int32_t number)
{
    Ref<TerrainTile> tile = generator->terrainTiles->get_Item(number);
    Ref<QuellinEngine::TerrainData> data = tile->terrain->get_terrainData();
    const int32_t r = data->get_heightmapResolution();
    Ref<scriptrt::Array2<float>> heights = data->GetHeights(0, 0, r, r);
    const uint32_t heightSum = Fnv1a(heights->data(), size_t(r) * size_t(r) * sizeof(float));
    uint32_t alphaSum = 2166136261u;
    Ref<Array<Ref<Texture2D>>> textures = data->get_alphamapTextures();
    for (int32_t t = 0; textures && t < textures->get_Length(); ++t)
    {
        Ref<Texture2D> texture = (*textures)[t];
        for (int32_t y = 0; y < texture->get_height(); ++y)
            for (int32_t x = 0; x < texture->get_width(); ++x)
            {
                const Color c = texture->GetPixel(x, y);
                const float channels[4] = {c.r, c.g, c.b, c.a};
                alphaSum = Fnv1a(channels, sizeof(channels), alphaSum);
            }
    }
    uint32_t detailSum = 2166136261u;
    const int32_t d = data->get_detailResolution();
    const int32_t layers = data->get_detailPrototypes()->get_Length();
    for (int32_t layer = 0; d > 0 && layer < layers; ++layer)
    {
        Ref<scriptrt::Array2<int32_t>> counts = data->GetDetailLayer(0, 0, d, d, layer);
        detailSum = Fnv1a(counts->data(), size_t(d) * size_t(d) * sizeof(int32_t), detailSum);
    }
    uint32_t treeSum = 2166136261u;
    Ref<Array<QuellinEngine::TreeInstance>> trees = data->get_treeInstances();
    for (int32_t i = 0; i < trees->get_Length(); ++i)
    {
        const QuellinEngine::TreeInstance& t = (*trees)[i];
        const float values[6] = {t.position.x, t.position.y, t.position.z, t.widthScale, t.heightScale, t.rotation};
        treeSum = Fnv1a(values, sizeof(values), treeSum);
        const uint8_t colours[8] = {t.color.r,         t.color.g,         t.color.b,         t.color.a,
                                    t.lightmapColor.r, t.lightmapColor.g, t.lightmapColor.b, t.lightmapColor.a};
        treeSum = Fnv1a(colours, sizeof(colours), treeSum);
        treeSum = Fnv1a(&t.prototypeIndex, sizeof(t.prototypeIndex), treeSum);
    }
    uint32_t objectSum = 2166136261u;
    int32_t objects = 0;
    Ref<List<Ref<PlacedObjectRecord>>> records = generator->placedRecords;
    for (int32_t i = 0; i < records->get_Count(); ++i)
    {
        Ref<PlacedObjectRecord> record = records->get_Item(i);
        int32_t home = -1;
        for (int32_t k = 0; k < generator->terrainTiles->get_Count() && home < 0; ++k)
            if (generator->terrainTiles->get_Item(k)->worldRect.Contains(record->position))
                home = k;
        if (home != number || !Generator::Live(record->object))
            continue;
        Ref<Transform> t = record->object->get_transform();
        const Vector3 p = t->get_position();
        const QuellinEngine::Quaternion q = t->get_rotation();
        const Vector3 s = t->get_localScale();
        const float values[10] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z};
        objectSum = Fnv1a(values, sizeof(values), objectSum);
        ++objects;
    }
    char line[192];
    std::snprintf(line, sizeof(line),
                  "[terrain] tile %d heights %08x alphamaps %08x details %08x trees %d %08x objects %d %08x",
                  int(number), unsigned(heightSum), unsigned(alphaSum), unsigned(detailSum), int(trees->get_Length()),
                  unsigned(treeSum), int(objects), unsigned(objectSum));
    return line;
}

void LogTiles(Ref<TerrainGenerator> generator)
{
    for (int32_t i = 0; i < generator->terrainTiles->get_Count(); ++i)
        Generator::Log(TileLine(generator, i));
}
} // namespace Game::ScriptAssembly::GeneratorReport
