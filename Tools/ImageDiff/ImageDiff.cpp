#include "Tools/ImageDiff/ImageDiff.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "Runtime/Textures/Codecs/PngDecoder.h"
#include "Runtime/Textures/Codecs/WritePNG.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void AppendToVector(void* output, const void* bytes, size_t size)
{
    std::vector<uint8_t>& file = *static_cast<std::vector<uint8_t>*>(output);
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    file.insert(file.end(), data, data + size);
}

int ChannelDifference(const uint8_t* a, const uint8_t* b)
{
    int worst = 0;
    for (int c = 0; c < 4; ++c)
        worst = std::max(worst, std::abs(int(a[c]) - int(b[c])));
    return worst;
}

std::string PixelText(const DiffImage& image, int32_t x, int32_t y)
{
    const uint8_t* p = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
    char text[64];
    std::snprintf(text, sizeof(text), "(%d, %d, %d, %d)", p[0], p[1], p[2], p[3]);
    return text;
}
} // namespace

std::string ReadDiffImage(const std::string& path, DiffImage& out)
{
    out = DiffImage();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return path + ": no such file or not readable";
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return path + ": cannot be read";
    if (bytes.size() < sizeof(kPngSignature) || !std::equal(kPngSignature, kPngSignature + 8, bytes.begin()))
        return path + ": not a PNG file";
    MemoryImageReader reader(bytes.data(), bytes.size());
    PngDecoder decoder;
    // A damaged chunk is a damaged reference, not a picture to compare.
    decoder.SetCheckChecksums(true);
    decoder.Open(&reader, &MemoryImageReader::Read);
    if (decoder.HasError())
        return path + ": truncated or damaged PNG header" +
               (decoder.GetLibraryMessage().empty() ? "" : " (" + decoder.GetLibraryMessage() + ")");
    DiffImage image;
    image.width = int32_t(decoder.GetWidth());
    image.height = int32_t(decoder.GetHeight());
    image.rgba.resize(size_t(image.width) * size_t(image.height) * 4);
    decoder.Decode(image.rgba.data(), image.width * 4, false, kTexFormatRGBA32);
    if (decoder.HasError())
        return path + ": truncated or damaged PNG image data" +
               (decoder.GetLibraryMessage().empty() ? "" : " (" + decoder.GetLibraryMessage() + ")");
    out = std::move(image);
    return std::string();
}

ImageComparison CompareImages(const DiffImage& a, const DiffImage& b)
{
    ImageComparison result;
    result.sizesAgree = a.width == b.width && a.height == b.height;
    if (!result.sizesAgree)
        return result;
    result.pixelCount = int64_t(a.width) * int64_t(a.height);
    if (result.pixelCount > 0)
        result.worstX = result.worstY = 0;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x)
        {
            const size_t offset = (size_t(y) * size_t(a.width) + size_t(x)) * 4;
            const int difference = ChannelDifference(&a.rgba[offset], &b.rgba[offset]);
            if (difference > kChannelTolerance)
                ++result.failingPixels;
            if (difference > result.worstDifference)
            {
                result.worstDifference = difference;
                result.worstX = x;
                result.worstY = y;
            }
        }
    // In whole numbers: failing / count <= 1 / kFailingPixelsDivisor, without rounding.
    result.matches = result.failingPixels * kFailingPixelsDivisor <= result.pixelCount &&
                     result.worstDifference <= kMaxChannelDifference;
    return result;
}

DiffImage MakeDiffImage(const DiffImage& a, const DiffImage& b)
{
    DiffImage diff;
    diff.width = std::max(a.width, b.width);
    diff.height = std::max(a.height, b.height);
    diff.rgba.assign(size_t(diff.width) * size_t(diff.height) * 4, 255);
    for (int32_t y = 0; y < diff.height; ++y)
        for (int32_t x = 0; x < diff.width; ++x)
        {
            uint8_t* out = &diff.rgba[(size_t(y) * size_t(diff.width) + size_t(x)) * 4];
            if (x >= a.width || y >= a.height || x >= b.width || y >= b.height)
            {
                out[0] = 255, out[1] = 0, out[2] = 255;
                continue;
            }
            const uint8_t* pa = &a.rgba[(size_t(y) * size_t(a.width) + size_t(x)) * 4];
            const uint8_t* pb = &b.rgba[(size_t(y) * size_t(b.width) + size_t(x)) * 4];
            const int difference = ChannelDifference(pa, pb);
            if (difference > kChannelTolerance)
            {
                out[0] = uint8_t(std::min(255, 128 + difference));
                out[1] = 0;
                out[2] = 0;
            }
            else
            {
                const uint8_t grey = uint8_t((int(pa[0]) * 77 + int(pa[1]) * 150 + int(pa[2]) * 29) / 256 / 3);
                out[0] = out[1] = out[2] = grey;
            }
        }
    return diff;
}

std::string WriteDiffImage(const std::string& path, const DiffImage& image)
{
    // The writer takes rows bottom first, as textures store them.
    const size_t rowBytes = size_t(image.width) * 3;
    std::vector<uint8_t> rgb(rowBytes * size_t(image.height));
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
        {
            const uint8_t* in = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
            uint8_t* out = &rgb[size_t(image.height - 1 - y) * rowBytes + size_t(x) * 3];
            out[0] = in[0], out[1] = in[1], out[2] = in[2];
        }
    std::vector<uint8_t> file;
    if (!WritePNG(rgb.data(), image.width, image.height, int32_t(rowBytes), kTexFormatRGB24, &file, &AppendToVector))
        return path + ": the image could not be encoded";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    out.close();
    if (!out)
    {
        std::remove(path.c_str());
        return path + ": cannot be written";
    }
    return std::string();
}

std::string DescribeComparison(const DiffImage& a, const DiffImage& b, const ImageComparison& result)
{
    char text[256];
    if (!result.sizesAgree)
    {
        std::snprintf(text, sizeof(text), "sizes differ: %d x %d against %d x %d", a.width, a.height, b.width,
                      b.height);
        return text;
    }
    std::snprintf(text, sizeof(text), "%lld of %lld pixels differ by more than %d (%.3f%%, at most %.1f%% allowed); ",
                  static_cast<long long>(result.failingPixels), static_cast<long long>(result.pixelCount),
                  kChannelTolerance,
                  result.pixelCount > 0 ? 100.0 * double(result.failingPixels) / double(result.pixelCount) : 0.0,
                  100.0 / kFailingPixelsDivisor);
    std::string line = text;
    if (result.pixelCount == 0)
        return line + "no pixels";
    std::snprintf(text, sizeof(text), "worst pixel (%d, %d) differs by %d (at most %d allowed): ", result.worstX,
                  result.worstY, result.worstDifference, kMaxChannelDifference);
    return line + text + PixelText(a, result.worstX, result.worstY) + " against " +
           PixelText(b, result.worstX, result.worstY);
}

double MeanLuminance(const DiffImage& image)
{
    const size_t pixels = image.rgba.size() / 4;
    if (pixels == 0)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < pixels; ++i)
    {
        const uint8_t* p = &image.rgba[i * 4];
        sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    }
    return sum / double(pixels);
}
