#include "Game/TerrainGenerator/Demo/StreamerLog.h"

#include <cstdio>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/Demo/GeneratorReport.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"

namespace Game::ScriptAssembly::StreamerLog
{
namespace
{
std::string Number(float v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(v));
    return text;
}

std::string Prefixed(Text prefix, const std::string& line)
{
    return (prefix ? prefix->ToUTF8() : std::string()) + line;
}
} // namespace

std::string MoveLine(int32_t tile, char axis, float from, float to)
{
    return "[streamer] tile " + std::to_string(tile) + " " + axis + " " + Number(from) + " -> " + Number(to);
}

std::string RunLine(int32_t run, Ref<TerrainGenerator> generator, Ref<List<Ref<TerrainTile>>> moved)
{
    std::string line = "[streamer] run " + std::to_string(run);
    std::string tiles;
    int32_t count = 0;
    for (int32_t i = 0; i < generator->terrainTiles->get_Count(); ++i)
    {
        if (!moved->Contains(generator->terrainTiles->get_Item(i)))
            continue;
        ++count;
        // The report's tile line without its own "[terrain] " tag.
        std::string tileLine = GeneratorReport::TileLine(generator, i);
        const std::string tag = "[terrain] ";
        if (tileLine.compare(0, tag.size(), tag) == 0)
            tileLine.erase(0, tag.size());
        tiles += " | " + tileLine;
    }
    return line + " moved " + std::to_string(count) + tiles;
}

void LogMove(Text prefix, int32_t tile, char axis, float from, float to)
{
    Generator::Log(Prefixed(prefix, MoveLine(tile, axis, from, to)));
}

void LogRun(Text prefix, int32_t run, Ref<TerrainGenerator> generator, Ref<List<Ref<TerrainTile>>> moved)
{
    Generator::Log(Prefixed(prefix, RunLine(run, generator, moved)));
}
} // namespace Game::ScriptAssembly::StreamerLog
