#pragma once
// Fixtures for the codec tests, made with the libraries' own encoders.

#include <cstdint>
#include <vector>

struct PngFixture
{
    int32_t width = 0;
    int32_t height = 0;
    int colorType = 2; // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> rows;    // top row first, packed as the colour type and depth say
    std::vector<uint8_t> palette; // RGB triples
    std::vector<uint8_t> alphas;  // tRNS entries for palette images
    double gamma = 0.0;           // a gAMA chunk when non-zero
};

std::vector<uint8_t> EncodePng(const PngFixture& fixture);
// RGB pixels, top row first.
std::vector<uint8_t> EncodeJpeg(int32_t width, int32_t height, const std::vector<uint8_t>& rgb, int quality);
// An 8x8 grey progressive JPEG of `scans` scans (at most 704): every bit of the DC, then of each
// AC coefficient alone, one bit per scan.
std::vector<uint8_t> EncodeProgressiveJpeg(int scans);
// The same file claiming other sides (its frame header patched); only its header reads.
std::vector<uint8_t> WithJpegSides(std::vector<uint8_t> file, uint16_t width, uint16_t height);
