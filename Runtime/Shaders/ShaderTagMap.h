#pragma once
// ShaderTagMap: shader tag names and values ("Queue", "Transparent", "LightMode" ...) as small
// ids. One map holds names and values alike, ordered ignoring ASCII case, so "Queue" and "QUEUE"
// are one tag. Ids count 0, 1, 2 ... in order of first use; the start-up texts have fixed ids.
//
//     int32_t queue = ShaderTagMap::GetOrCreate("Queue");     // kShaderTagQueue
//     std::string text = ShaderTagMap::GetName(queue);        // "QUEUE", the first spelling seen
//
// Any thread: one read/write spin lock guards the map.

#include <cstdint>
#include <string>

enum ShaderTagID : int32_t
{
    kShaderTagLightMode = 0,
    kShaderTagShadowCaster = 1,
    kShaderTagShadowCollector = 2,
    kShaderTagVertex = 3,
    kShaderTagVertexLM = 4,
    kShaderTagVertexLMRGBM = 5,
    kShaderTagTrue = 6,
    kShaderTagQueue = 7,
    kShaderTagRequireOptions = 8,
    kShaderTagForceNoShadowCasting = 9,
    kShaderTagIgnoreProjector = 10,
    kShaderTagShadowSupport = 11,
    kShaderTagPassFlags = 12,
    kShaderTagStartCount = 13,
};

namespace ShaderTagMap
{
int32_t GetOrCreate(const char* text);
// The stored text of an id; "<unknown tag>" for ids never handed out.
std::string GetName(int32_t id);
// Creates the map with the 13 start texts (start-up); Destroy frees it.
void RegisterStartTags();
void Destroy();
} // namespace ShaderTagMap

namespace ShaderRuntime
{
// Keywords first, then the tag map. Registered as a static initialise/clean-up pair; tests may
// run the pair again to start from the built-in tables.
void Initialize();
void Cleanup();
} // namespace ShaderRuntime
