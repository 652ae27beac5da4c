#pragma once
// The GLES texture uploads: in which format data of a texture format reaches the driver on this
// context (straight from the caller's memory, decompressed in software, or converted), storage,
// and every face, slice and level; plus the table of sparse textures' tile geometry.
//
//     TextureRecordGLES& record = ...;   // the identifier's record, with a GL name
//     if (!UploadTextureImagesGLES(api, record, kTexFormatRGBA32, data, dataSize, 0, 256, 256, 1, 9, 0)) ...
//
// Texture data comes from asset files: an upload whose data is shorter than its levels need, an
// unknown format, or a size beyond the device's limit is refused with one error and uploads
// nothing.

#include <cstddef>
#include <cstdint>
#include <utility>

class GlesApi;

// The device's record of an engine texture identifier.
struct TextureRecordGLES
{
    uint32_t name;          // GL texture name; 0 until made
    int32_t dimension;      // 2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array
    uint32_t formatRow = 3; // row of the GL layer's format table
    uint64_t writeTime = 0; // barrier clock of the last shader write
    int32_t width = 1;
    int32_t height = 1;
    int32_t depth = 1; // depth, layer count, 6 for cubes
    int32_t mipCount = 1;
    bool hasStorage = false; // levels were allocated by an upload
    bool compare = false;    // a shadow map: the sampler compares against the stored depth
    // What the last upload asked for (a re-upload of another shape needs a new GL texture).
    int32_t requestedDepth = 0;
    int32_t requestedMips = 0;
    int32_t uploadFormat = -1;
    int32_t colorSpace = 0;
};

// The texture format code data of `format` is uploaded as on this context.
int32_t ChooseUploadFormatGLES(int32_t format);

// Bytes an upload of `elements` elements, each `mipCount` levels of w x h x depth in `format`,
// reads; 0 for an invalid format.
uint64_t CalculateUploadSizeGLES(int32_t format, int32_t width, int32_t height, int32_t depth, int32_t mipCount);

// Converts `count` slices of w x h lying back to back from one format into another.
void ConvertImageSlices(int32_t sourceFormat, int32_t destinationFormat, int32_t width, int32_t height, int32_t count,
                        const uint8_t* source, uint8_t* destination);

// Whether an upload of these arguments can go ahead; false after logging one error (unknown
// format, a size beyond the device's limit, data shorter than the levels need). Width or height 0
// is false without an error.
bool CheckTextureUploadGLES(int32_t dimension, int32_t format, const uint8_t* data, size_t dataSize, size_t stride,
                            int32_t width, int32_t height, int32_t depth, int32_t mipCount);

// Uploads all elements and levels into the record's texture (bound on unit 0). stride: bytes from
// one element (cube face, array layer) to the next, 0 for single-element textures; depth: the
// volume depth, or the element count of arrays. Fills the record's format, size and level count.
// False (nothing uploaded, one error logged) for bad input.
bool UploadTextureImagesGLES(GlesApi& api, TextureRecordGLES& record, int32_t format, const uint8_t* data,
                             size_t dataSize, size_t stride, int32_t width, int32_t height, int32_t depth,
                             int32_t mipCount, int32_t colorSpace);

// One rectangle of one level of a 2D texture.
bool UploadTextureRegionGLES(GlesApi& api, uint32_t name, int32_t format, const uint8_t* data, size_t dataSize,
                             int32_t level, int32_t x, int32_t y, int32_t width, int32_t height, int32_t colorSpace);

// Sparse textures: tile geometry per identifier.
struct SparseTextureInfo
{
    int32_t width, height, tileWidth, tileHeight, sparseLevels, formatRow;
};
// Enters or replaces an identifier's geometry; forgets it; finds it (null when none).
void RememberSparseTextureGLES(uint32_t texture, const SparseTextureInfo& info);
void ForgetSparseTextureGLES(uint32_t texture);
const SparseTextureInfo* FindSparseTextureGLES(uint32_t texture);
// Sparse storage for the record's texture (bound on unit 0); returns the tile size, or (1, 1)
// with nothing remembered when the driver refuses.
std::pair<int32_t, int32_t> CreateSparseTextureGLES(GlesApi& api, TextureRecordGLES& record, uint32_t texture,
                                                    int32_t width, int32_t height, uint32_t formatRow,
                                                    int32_t mipCount);
// Commits and fills one tile, or decommits it when data is null (levels of the mip tail stay
// committed). Identifiers that are not sparse textures do nothing.
void UploadSparseTileGLES(GlesApi& api, uint32_t name, uint32_t texture, int32_t tileX, int32_t tileY, int32_t level,
                          const uint8_t* data, size_t dataSize);
