#pragma once
// The splat layers of a TerrainData: the base map (every layer's texture blended by the alphamaps
// into one texture, drawn on distant patches), the metallic base beside it, and the alphamaps as
// scripts read and write them (layer weights in 0 .. 1, four layers per alphamap texture).
//
//     GenerateBasemap(*data);                       // after layers or alphamaps changed
//     Texture2D* map = GetBasemap(*data);           // made first when missing or dirty
//     std::vector<float> w(size_t(16 * 16 * layers));
//     GetAlphamaps(*data, 0, 0, 16, 16, w.data());  // (row * width + column) * layers + layer
//
// Main thread only, except GenerateBasemap on the loading thread.

#include <cstddef>
#include <cstdint>
#include <vector>

class TerrainData;
class Texture2D;

// 16.16 fixed point of a float, saturated into the 32-bit range; NaN gives 0.
int32_t ToFixed16(double value);

// Builds (or rebuilds) the base map and the metallic base from the layers and alphamaps and
// uploads them; false (with the error logged) when a texture could not be made. With
// `onLoadingThread` (the asset just read, which nothing else sees yet) the textures are made
// without instance identifiers and not uploaded, and nothing is made unless every layer and
// alphamap texture is already there; UploadBasemap finishes them on the main thread.
bool GenerateBasemap(TerrainData& data, bool onLoadingThread = false);
// Registers (hidden, clamped) and uploads base-map textures made on the loading thread.
void UploadBasemap(TerrainData& data);
// The base map, generated first when missing or dirty; null when it cannot be made.
Texture2D* GetBasemap(TerrainData& data);
Texture2D* GetMetallicBase(TerrainData& data);
// The alphamap textures' weights: one byte per layer and alphamap texel, (p * N + layer); the
// alphamap resolution may be corrected to the first texture's width. Empty without layers.
void GatherAlphamapBytes(TerrainData& data, std::vector<uint8_t>& out, bool onLoadingThread = false);
// Weights of a block (x minor): out[(j * width + k) * N + layer].
void GetAlphamaps(TerrainData& data, int32_t x, int32_t y, int32_t width, int32_t height, float* out);
void SetAlphamaps(TerrainData& data, int32_t x, int32_t y, int32_t width, int32_t height, const float* in);
// Layer count of the splat database.
int32_t GetAlphaLayerCount(const TerrainData& data);
// Makes the alphamap textures the layers need ("SplatAlpha %u", resolution square, the first
// layer full), keeping existing ones; called when layers are set.
void EnsureAlphamapTextures(TerrainData& data);
// New layers: the alphamap textures the layers need are made (existing ones kept, surplus ones
// destroyed), the base map
// marked dirty and the terrains told.
void SetSplatPrototypes(TerrainData& data, const struct SplatPrototype* layers, size_t count);
// A new alphamap resolution: every alphamap texture is made again at that size (the first layer
// full, as a new terrain starts) and the base map marked dirty.
void SetAlphamapResolution(TerrainData& data, int32_t resolution);
// Destroys the base map and the metallic base (the asset's clean-up).
void ReleaseBasemap(TerrainData& data);
