#pragma once
// GeneratorReport: one "[terrain] " line a tile with FNV-1a checksums of what a run wrote into the
// tile's terrain, so that two runs, two machines or a golden log can be compared line by line.
//
//     GeneratorReport::LogTiles(generator);   // [terrain] tile 0 heights 1a2b3c4d alphamaps 5e6f7a8b
#include <cstdint>
#include <string>

#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TerrainGenerator;

namespace GeneratorReport
{
// 32-bit FNV-1a, continued from `hash`.
uint32_t Fnv1a(const void* data, size_t size, uint32_t hash = 2166136261u);
// The line of tile `number` of the generator's tiles: the checksums of its terrain's heights (the
// normalised floats), of its alphamap textures' texels (red, green, blue, alpha floats, row by
// row), of its detail layers (the counts, layer by layer), of its tree instances (every field but
// the renderer's scratch distance) and, with their number, of the transforms (position, rotation,
// local scale) of the placed objects standing on it (the first tile whose rectangle holds them).
std::string TileLine(Ref<TerrainGenerator> generator, int32_t number);
// Logs the line of every tile of the generator, in list order.
void LogTiles(Ref<TerrainGenerator> generator);
} // namespace GeneratorReport
} // namespace Game::ScriptAssembly
