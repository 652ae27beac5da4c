#pragma once
// StreamerLog: the terrain streamer's "[streamer] " lines: one a tile move (tile, old and new
// coordinate) and one a finished run, with the checksums of the tiles it regenerated, so that a
// played scene can be compared with golden lines.
//
//     StreamerLog::LogMove(prefix, 2, 'x', 64, 192);  // [streamer] tile 2 x 64 -> 192
//     StreamerLog::LogRun(prefix, generator, moved);  // [streamer] run 1 tiles 2 ...
#include <string>

#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly::StreamerLog
{
std::string MoveLine(int32_t tile, char axis, float from, float to);
// The run line: the number of moved tiles, then the checksum line of each (in the order moved,
// each tile once).
std::string RunLine(int32_t run, Ref<TerrainGenerator> generator, Ref<List<Ref<TerrainTile>>> moved);
void LogMove(Text prefix, int32_t tile, char axis, float from, float to);
void LogRun(Text prefix, int32_t run, Ref<TerrainGenerator> generator, Ref<List<Ref<TerrainTile>>> moved);
} // namespace Game::ScriptAssembly::StreamerLog
