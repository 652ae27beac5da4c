#pragma once
// ImageDiff: the golden-image comparison of the render scenes. A pixel fails when any of its
// channels differs by more than kChannelTolerance; two images match when their sizes agree, at
// most one pixel in kFailingPixelsDivisor fail and no channel differs by more than
// kMaxChannelDifference. Alpha is compared like the other channels (captures are opaque).
//
//     DiffImage a, b;
//     std::string error = ReadDiffImage("frame-000001.png", a);   // "" or why the file is unusable
//     ImageComparison result = CompareImages(a, b);
//     if (!result.matches) ... result.failingPixels, result.worstX, result.worstY ...
//     if (MeanLuminance(later) + kDarkerMinimum <= MeanLuminance(earlier)) ... // later is darker

#include <cstdint>
#include <string>
#include <vector>

// RGBA, 8 bits a channel, top row first.
struct DiffImage
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
};

constexpr int kChannelTolerance = 3;
constexpr int64_t kFailingPixelsDivisor = 500; // at most 0.2% of the pixels fail
constexpr int kMaxChannelDifference = 40;

struct ImageComparison
{
    bool sizesAgree = false;
    int64_t pixelCount = 0;
    int64_t failingPixels = 0;
    // The pixel with the largest channel difference (the first such pixel in reading order), and
    // that difference; -1 when the sizes differ.
    int32_t worstX = -1;
    int32_t worstY = -1;
    int32_t worstDifference = 0;
    bool matches = false;
};

// Reads a PNG file into `out`; answers "" or a message naming the file and the fault (missing,
// unreadable, not a PNG, truncated or damaged).
std::string ReadDiffImage(const std::string& path, DiffImage& out);
ImageComparison CompareImages(const DiffImage& a, const DiffImage& b);
// A picture of the differences, the size of the larger image: matching pixels are the first
// image's, greyed and darkened; failing pixels are red, brighter the larger the difference;
// pixels outside either image are magenta.
DiffImage MakeDiffImage(const DiffImage& a, const DiffImage& b);
// Writes an RGB PNG (alpha dropped); answers "" or a message naming the file.
std::string WriteDiffImage(const std::string& path, const DiffImage& image);
// The mean luminance of the image's pixels (0.299 R + 0.587 G + 0.114 B, 0 to 255; alpha left
// out); 0 for an empty image.
double MeanLuminance(const DiffImage& image);
// How much lower a later frame's mean luminance must be to count as darker: one step of 255, more
// than the rasteriser's rounding moves a whole picture.
constexpr double kDarkerMinimum = 1.0;
// The report line: sizes, failing count and the worst pixel with both images' values.
std::string DescribeComparison(const DiffImage& a, const DiffImage& b, const ImageComparison& result);
