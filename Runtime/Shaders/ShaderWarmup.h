#pragma once
// Shader warm-up: drawing every variant once, off screen and when the caller chooses, so drivers
// compile programs up front instead of in the middle of play. Each variant draws one degenerate
// triangle (no pixels) through its pass.
//
//     Shader::WarmupAllShaders();                  // every variant of every loaded shader
//     ShaderVariantCollection collection;          // or the variants a collection lists
//     collection.Add(shader, keywords, passType);
//     WarmupShaderVariantCollection(collection);   // once per collection
//
// Main thread only, inside one frame of the device.

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class Shader;

// The variants a collection lists: per shader, keyword sets with the pass type (light mode) they
// serve.
struct ShaderVariantCollection
{
    struct Variant
    {
        ShaderKeywordSet keywords;
        int32_t passType = 0;
    };
    std::map<int32_t, std::vector<Variant>> variants; // by shader instance id
    bool warmedUp = false;

    void Add(Shader* shader, const ShaderKeywordSet& keywords, int32_t passType);
};

// Draws the collection's variants the first time it is called; later calls do nothing.
// Returns the number of variants drawn.
int32_t WarmupShaderVariantCollection(ShaderVariantCollection& collection);
