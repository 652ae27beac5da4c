#pragma once
// Image: an ImageReference that owns its pixels: a 16-byte-aligned block of height x rowBytes
// plus 16 zeroed bytes (a row kernel may read one pixel past the last row), allocated with the
// new/delete label; pixel bytes start uninitialised. Also here: mip-chain generation in place and
// the block copies used by uploads and atlas packing.
//
//     Image image(64, 64, kTexFormatRGBA32);
//     image.ClearImage(ColorRGBA32(255, 0, 0, 255), kClearImageColor | kClearImageAlpha);
//     image.ResizeImage(32, 32, kTexFormatRGB24, kImageBlitBilinear);   // pixels carried over
//
//     GenerateMipChain(levels, 64, 64, 1, kTexFormatRGBA32);   // levels 1.. after level 0
//
// Images are not copied implicitly: SetImage copies.

#include "Runtime/Textures/Image/ImageReference.h"

class Image : public ImageReference
{
public:
    Image() = default;
    Image(int32_t width, int32_t height, int32_t format) { Allocate(width, height, format); }
    ~Image() { FreeBuffer(); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    void Allocate(int32_t width, int32_t height, int32_t format);
    // Changes the layout; keeps the block when it is large enough (exactly the size with
    // exactSize), else allocates a new one. Pixel contents are not preserved.
    void ReformatImage(int32_t width, int32_t height, int32_t format, bool exactSize);
    // Becomes a converted copy of the source (nothing when the source is this image).
    void SetImage(const ImageReference& source, bool exactSize);
    // Changes the layout and carries the pixels over with BlitImage in blitMode; nothing when the
    // size and format are the current ones.
    void ResizeImage(int32_t width, int32_t height, int32_t format, int32_t blitMode);
    void FreeBuffer();

private:
    // The new block for a layout (null when it holds no pixels), its last 16 bytes zeroed.
    static uint8_t* AllocateBlock(int32_t width, int32_t height, int32_t format, int32_t& rowBytes);
};

// Fills levels 1 .. n-1 of a mip chain stored contiguously after level 0 by bilinear halving;
// volumes average pairs of slices. Compressed formats get nothing written.
void GenerateMipChain(void* data, int32_t width, int32_t height, int32_t depth, int32_t format);

// Copies the block rows of a block-compressed image into a destination with another block-row
// stride; with zeroFill clears the rest of each destination row and the block rows below.
void CopyBlockImage(int32_t format, const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
                    uint8_t* destination, int32_t destinationWidth, int32_t destinationHeight, bool zeroFill);
// Writes each 8-byte DXT1 block as a 16-byte DXT5 block with a fully opaque alpha block.
void ExpandDXT1BlocksToDXT5(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination,
                            int32_t destinationWidth);
// Repeats the last pixel of the first w columns to the end of each of the first h rows, and row
// h - 1 into every row below.
void PadImageEdges(const ImageReference& image, int32_t width, int32_t height);
