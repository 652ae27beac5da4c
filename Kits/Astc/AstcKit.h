#pragma once
// The ASTC codec kit: software decoding of ASTC LDR blocks (2D, square or not) into 8-bit RGBA
// texels, over the ARM ASTC encoder library. It offers the one-time set-up, block unpacking,
// single-block LDR decoding and kit images the texture decoders are written against, and a
// whole-image decode that hands the blocks to the library in one call.
//
//     astckit::Initialize();                                          // once, before the first decode
//     astckit::DecompressImage(blocks, size, 6, 6, width, height, rgba, width * 4, height);
//
//     astckit::SymbolicBlock block;
//     astckit::PhysicalToSymbolic(bytes, 6, 6, block);
//     astckit::DecodedBlock texels;
//     astckit::DecompressSymbolicBlock(block, texels);
//
// One decompress-only library context (LDR profile, one thread) is kept per block size,
// created on first use under the kit's lock; a context decodes one image at a time, so decodes
// of one block size take turns and decodes of different sizes run at once.

#include <cstddef>
#include <cstdint>

namespace astckit
{
// The largest block side the kit decodes.
constexpr int kMaxBlockSide = 12;

// The kit's one-time set-up. Cheap; the caller guards it (a second call changes nothing).
void Initialize();
bool IsInitialized();
// How many times Initialize did its work (1 once set up).
int GetInitializeCount();

// Receives the kit's internal errors (a library call that failed): the kit's source file and
// line. Null restores the default, which ignores them.
typedef void (*ErrorHandler)(const char* file, int line);
void SetErrorHandler(ErrorHandler handler);

// A block as stored: 16 bytes and the block size they are read with.
struct SymbolicBlock
{
    uint8_t bytes[16];
    int blockWidth;
    int blockHeight;
    bool isErrorBlock;
    bool isConstantBlock;
};

// One decoded block: blockWidth x blockHeight texels, 4 bytes R, G, B, A each, row by row.
struct DecodedBlock
{
    int blockWidth;
    int blockHeight;
    uint8_t texels[kMaxBlockSide * kMaxBlockSide * 4];
};

// A kit image: width x height texels of 8-bit RGBA, no padding, rows top to bottom.
struct Image
{
    int width;
    int height;
    uint8_t* texels;
};

// False for a block size the format has no 2D blocks of (sides 4-12 of the published set).
bool IsValidBlockSize(int blockWidth, int blockHeight);

// Unpacks a stored block; false for an invalid block size.
bool PhysicalToSymbolic(const uint8_t bytes[16], int blockWidth, int blockHeight, SymbolicBlock& block);
// Decodes one block in 8-bit LDR mode; false when the library refuses (error-colour texels).
bool DecompressSymbolicBlock(const SymbolicBlock& block, DecodedBlock& decoded);

Image* AllocateImage(int width, int height);
// Kit images carry no padding: nothing to fill. Kept for callers written against padded images.
void FillImagePadding(Image* image);
// Writes a decoded block at texel (x, y), clipped to the image, channels in R, G, B, A order.
void WriteImageBlock(Image* image, const DecodedBlock& decoded, int x, int y);
void DestroyImage(Image* image);

// Decodes a whole image of ceil(width / bw) x ceil(height / bh) blocks (dataSize bytes at least)
// into 8-bit RGBA rows of `pitch` bytes, writing min(height, destinationHeight) rows. False for an
// invalid block size, too little data or a library failure.
bool DecompressImage(const uint8_t* data, size_t dataSize, int blockWidth, int blockHeight, int width, int height,
                     uint8_t* destination, size_t pitch, int destinationHeight);
} // namespace astckit
