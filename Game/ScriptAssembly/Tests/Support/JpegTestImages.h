#pragma once
// Helpers of the JPEG and export tests: RGB images as byte vectors (rows from the top), textures
// made from them, libjpeg-turbo decoding and encoding, and the comparisons the tests make.
#include <cstdint>
#include <string>
#include <vector>

#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace JpegTest
{
using ByteVector = std::vector<uint8_t>;

struct RgbImage
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb; // rows from the top, 3 bytes a pixel
};

// Gradients, hard edges and noise (seeded) in one picture.
RgbImage MakeFixture(int32_t width, int32_t height, uint32_t seed);
// A texture holding the image (the texture's rows run from the bottom).
scriptrt::Ref<QuellinEngine::Texture2D> ToTexture(const RgbImage& image);
// Decodes with libjpeg-turbo; false (and an empty image) when it refuses the data.
bool Decode(const uint8_t* data, size_t size, RgbImage& out);
// libjpeg-turbo's own baseline 4:4:4 encoding with the float DCT and the standard tables.
std::vector<uint8_t> EncodeWithLibjpeg(const RgbImage& image, int32_t quality);
double Psnr(const RgbImage& a, const RgbImage& b);
double MeanAbsoluteDifference(const RgbImage& a, const RgbImage& b);
int32_t MaxChannelDifference(const RgbImage& a, const RgbImage& b);
// Encodes a texture with the assembly's encoder and waits for the file.
ByteVector EncodeWithEncoder(scriptrt::Ref<QuellinEngine::Texture2D> texture, float quality);
} // namespace JpegTest
