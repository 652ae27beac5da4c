#pragma once
// Albedo and emission of a GI system, rendered on the GPU with the renderers' meta passes into the
// system's UV layout, read back, with the gaps between charts filled by dilation (only from texels
// of the same chart when a label map is given), then box-downsampled for the solver.
//
//     dynamic_array<MetaRenderRequest> records = ...;            // one per renderer of the system
//     uint8_t albedo[w * h * 4];
//     if (RenderAlbedo(2 * w, 2 * h, records.data(), records.size(), albedo, 1, 1, kMetaOutputAlbedo, labels))
//         ...                                                    // RGBA 8-bit, w x h
//
// Main thread only (GPU rendering and read-back).

#include <cstddef>
#include <cstdint>
#include <vector>

class EnlightenSceneMapping;
struct Hash128;
struct MetaRenderRequest;

// One record per renderer of the system with input hash `systemGuid`, placed by its rectangle in
// the system's UV space; a terrain's chunk in the system narrows that rectangle to the chunk
// (scale times the chunk's scale, offset plus scale times the chunk's offset). The terrain
// texture scale and offset stay (1, 1) and (0, 0). Empty for an unknown system.
void BuildSystemMetaRecords(const EnlightenSceneMapping& mapping, const Hash128& systemGuid,
                            std::vector<MetaRenderRequest>& out);

// A per-texel label map (a chart identifier per texel); null data means no map.
struct GILabelMap
{
    const uint32_t* labels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// One dilation pass over RGBA 8-bit pixels: covered pixels (alpha not 0) are copied; an uncovered
// pixel takes the alpha-weighted mean colour and the mean alpha of the covered pixels of its
// 3 x 3 window (those of its own label only, with a map); with none it keeps what `target` holds.
void DilateGIImage(const uint8_t* source, uint8_t* target, int32_t width, int32_t height, const GILabelMap& labels);

// One 2 x 2 box reduction in place: each channel the sum of the four inputs' channel shifted right
// by 2. Width and height must be even; they are halved.
void DownsampleGIImage(uint8_t* pixels, int32_t& width, int32_t& height);

// Dilation passes, then reductions; writes the final width x height x 4 bytes to `destination`.
void PostProcessGIImage(const uint8_t* image, int32_t width, int32_t height, int32_t downsampleCount,
                        int32_t dilationPasses, uint8_t* destination, const GILabelMap& labels);

// Renders one channel (0 albedo, 1 emission) of the records with the meta pass at width x height
// and reads it back as RGBA 8-bit into `rgba` (width x height x 4 bytes). False when no target or
// read-back is available.
bool RenderMetaChannel(int32_t channel, int32_t width, int32_t height, const MetaRenderRequest* records,
                       size_t recordCount, uint32_t metaFlags, uint8_t* rgba);

// Render, read back and post-process into `destination`. RenderAlbedo first requires a graphics
// device that is not the null device ("Error: Global Illumination requires a graphics device to
// render albedo.").
bool RenderAlbedo(int32_t width, int32_t height, const MetaRenderRequest* records, size_t recordCount,
                  uint8_t* destination, int32_t downsampleCount, int32_t dilationPasses, uint32_t metaFlags,
                  const GILabelMap& labels);
bool RenderEmission(int32_t width, int32_t height, const MetaRenderRequest* records, size_t recordCount,
                    uint8_t* destination, int32_t downsampleCount, int32_t dilationPasses, uint32_t metaFlags,
                    const GILabelMap& labels);
