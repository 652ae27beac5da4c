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

std::string TileLine(Ref<TerrainTile> tile, int32_t number)
{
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
    char line[96];
    std::snprintf(line, sizeof(line), "[terrain] tile %d heights %08x alphamaps %08x", int(number), unsigned(heightSum),
                  unsigned(alphaSum));
    return line;
}

void LogTiles(Ref<TerrainGenerator> generator)
{
    for (int32_t i = 0; i < generator->terrainTiles->get_Count(); ++i)
        Generator::Log(TileLine(generator->terrainTiles->get_Item(i), i));
}
} // namespace Game::ScriptAssembly::GeneratorReport
