#pragma once
// Shader warm-up: drawing every variant once, off screen and when the caller chooses, so drivers
// compile programs up front instead of in the middle of play. Each variant draws one degenerate
// triangle (no pixels) through its pass.
//
//     Shader::WarmupAllShaders();                  // every variant of every loaded shader
//     collection->Add(shader, keywords, passType); // or the variants a collection lists
//     WarmupShaderVariantCollection(*collection);  // once per collection
//
// Main thread only, inside one frame of the device.

#include <cstdint>

class ShaderVariantCollection;

// Draws the collection's variants the first time it is called; later calls do nothing.
// Returns the number of variants drawn.
int32_t WarmupShaderVariantCollection(ShaderVariantCollection& collection);
