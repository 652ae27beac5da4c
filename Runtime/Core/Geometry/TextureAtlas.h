#pragma once
// Texture atlas packing: places textures in one atlas with a binary split tree (largest
// first), growing the atlas one side at a time up to a maximum and shrinking the inputs when
// even that is too small; returns each input's rectangle in normalised coordinates.
//
//     Rectf rects[3];
//     AtlasTexture* textures[3] = {grass, rock, grass};   // repeats are packed once
//     if (!PackTextures(atlas, 2048, 3, textures, rects, 0, true, false)) ...
//
// Inputs of one 4×4 block-compressed format (10: 8-byte blocks; 10 and 12: 16-byte blocks) are
// copied block by block when no input had to be reduced; otherwise every mip level is blitted,
// decoded first when the texture cannot give an image of the level. Main thread only.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Rect.h"

// Texture format codes the packer tells apart.
enum AtlasTextureFormat : int
{
    kAtlasFormatAlpha8 = 1,
    kAtlasFormatARGB4444 = 2,
    kAtlasFormatRGB24 = 3,
    kAtlasFormatRGBA32 = 4, // the temporary decode image
    kAtlasFormatARGB32 = 5, // the default
    kAtlasFormatRGB565 = 7,
    kAtlasFormatDXT1 = 10, // 8 bytes per 4×4 block
    kAtlasFormatDXT5 = 12, // 16 bytes per 4×4 block: alpha half, then colour half
    kAtlasFormatRGBA4444 = 13,
};

// A view of pixels: rowBytes per row, format one of the uncompressed codes above.
struct AtlasImage
{
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    int format = kAtlasFormatRGBA32;
    uint8_t* data = nullptr;
};

// Bytes per pixel of an uncompressed format; 0 for compressed or unknown ones.
int GetAtlasFormatBytesPerPixel(int format);
// The part of image inside (x, y, width, height), clamped to the image.
AtlasImage ClipAtlasImage(const AtlasImage& image, int x, int y, int width, int height);
// Copies source into destination converting the format: mode 0 for equal sizes, mode 2 scales
// (nearest texel). False when a format is not an uncompressed one.
bool BlitAtlasImage(const AtlasImage& destination, const AtlasImage& source, int mode);

// What the packer needs of a texture, as input and as the atlas (the texture class implements it).
class AtlasTexture
{
public:
    virtual ~AtlasTexture() = default;

    virtual const char* GetName() const = 0;
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual bool HasMipMap() const = 0;
    // Format of the CPU data, else the stored format, kAtlasFormatARGB32 when none is stored.
    virtual int GetTextureFormat() const = 0;
    // 1 without mipmaps, else the number of levels of the full chain.
    virtual int CountDataMipmaps() const = 0;
    // All levels back to back; null when the texture keeps no CPU data.
    virtual const uint8_t* GetRawImageData() const = 0;
    virtual size_t GetRawImageDataSize() const = 0;
    // An image of one level (uncompressed formats); false without CPU data.
    virtual bool GetWriteImageReference(AtlasImage& outImage, int face, int level) = 0;
    // Decodes the level whose size matches image (or the nearest) into it, converting the format.
    virtual bool ExtractImage(AtlasImage& image) = 0;

    // As the atlas: re-create the storage (flags bit 0: mipmaps); copy-on-write before writing;
    // the writable bytes of all levels; mip rebuild; readability; the after-load step (upload).
    virtual bool InitTexture(int width, int height, int format, uint32_t flags) = 0;
    virtual void UnshareTextureData() = 0;
    virtual uint8_t* GetWritableImageData() = 0;
    virtual void RebuildMipMap() = 0;
    virtual void MakeNoLongerReadable() = 0;
    virtual void AwakeFromLoad() = 0;
};

// What the packer reads of the graphics device; the device sets it at start-up.
struct AtlasDeviceCaps
{
    int maxTextureSize = 16384;
    bool supportsARGB4444 = true; // format 2
    bool supportsRGBA4444 = true; // format 13
};
AtlasDeviceCaps& GetAtlasDeviceCaps();

// A node of the split tree; the root covers the whole atlas (texels).
class PackNode
{
public:
    PackNode(float x, float y, float width, float height) : x(x), y(y), width(width), height(height) {}
    ~PackNode() { Reset(); }
    PackNode(const PackNode&) = delete;
    PackNode& operator=(const PackNode&) = delete;

    // Places a width × height item (plus padding to its right and below) at a leaf's top-left
    // corner; null when it does not fit. alignTo4 keeps split positions on multiples of 4.
    PackNode* Insert(int itemWidth, int itemHeight, bool alignTo4, int padding);
    // Frees both subtrees and clears the used flag; the rectangle stays.
    void Reset();

    PackNode* left = nullptr;
    PackNode* right = nullptr;
    float x, y, width, height;
    bool used = false;
    uint32_t edgeFlags = 0;
};

// Packs the distinct non-null textures into atlas; null inputs get (0, 0, 0, 0). With finish,
// runs FinishAtlas afterwards (also when every input is null). False when they cannot be made
// to fit or the atlas cannot be initialised.
bool PackTextures(AtlasTexture* atlas, int maxSize, int count, AtlasTexture* const* textures, Rectf* outRects,
                  int padding, bool finish, bool makeNoLongerReadable);
// The packing itself over distinct, non-null textures.
bool PackTexturesIntoAtlas(AtlasTexture* atlas, int maxSize, int count, AtlasTexture* const* textures, Rectf* outRects,
                           int padding, uint32_t extraInitFlags);
// Rebuilds the mip chain of uncompressed atlases, drops readability on request, uploads.
void FinishAtlas(AtlasTexture* atlas, bool makeNoLongerReadable);
