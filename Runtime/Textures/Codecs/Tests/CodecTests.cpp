#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <zlib.h>

#include "Runtime/Textures/Codecs/JpegDecoder.h"
#include "Runtime/Textures/Codecs/PngDecoder.h"
#include "Runtime/Textures/Codecs/Tests/CodecTestSupport.h"
#include "Runtime/Textures/Codecs/WritePNG.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
struct Decoded
{
    bool error = true;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

template<class Decoder>
Decoded DecodeBytes(const std::vector<uint8_t>& bytes, int32_t format, bool flip, int32_t bytesPerPixel = 4)
{
    MemoryImageReader reader(bytes.data(), bytes.size());
    Decoder decoder;
    decoder.Open(&reader, &MemoryImageReader::Read);
    Decoded out;
    out.width = decoder.GetWidth();
    out.height = decoder.GetHeight();
    out.pixels.assign(size_t(out.width) * out.height * size_t(bytesPerPixel), 0xAB);
    if (!decoder.HasError())
        decoder.Decode(out.pixels.data(), int32_t(out.width) * bytesPerPixel, flip, format);
    out.error = decoder.HasError();
    return out;
}

std::vector<uint8_t> RgbFixtureRows(int32_t width, int32_t height)
{
    std::vector<uint8_t> rows;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            rows.push_back(uint8_t(x * 40));
            rows.push_back(uint8_t(y * 40));
            rows.push_back(uint8_t(100 + x + y));
        }
    return rows;
}

TEST(PngDecoder, PaletteWithTransparencyKeepsAlphaInARGB32)
{
    PngFixture f;
    f.width = 2;
    f.height = 1;
    f.colorType = 3;
    f.palette = {255, 0, 0, 0, 0, 255};
    f.alphas = {64, 255};
    f.rows = {0, 1};
    const Decoded d = DecodeBytes<PngDecoder>(EncodePng(f), kTexFormatARGB32, false);
    ASSERT_FALSE(d.error);
    EXPECT_EQ(d.pixels, (std::vector<uint8_t>{64, 255, 0, 0, 255, 0, 0, 255}));
}

TEST(PngDecoder, SixteenBitGreyToRGBA32)
{
    PngFixture f;
    f.width = 2;
    f.height = 1;
    f.colorType = 0; // grey
    f.bitDepth = 16;
    f.rows = {0x12, 0x34, 0xFE, 0xDC}; // big-endian samples
    const Decoded d = DecodeBytes<PngDecoder>(EncodePng(f), kTexFormatRGBA32, false);
    ASSERT_FALSE(d.error);
    EXPECT_EQ(d.pixels, (std::vector<uint8_t>{0x12, 0x12, 0x12, 255, 0xFE, 0xFE, 0xFE, 255}));
}

TEST(PngDecoder, RowOrderAndLayouts)
{
    PngFixture f;
    f.width = 3;
    f.height = 2;
    f.colorType = 2; // RGB
    f.rows = RgbFixtureRows(3, 2);
    const std::vector<uint8_t> file = EncodePng(f);
    const Decoded unflipped = DecodeBytes<PngDecoder>(file, kTexFormatRGBA32, false);
    const Decoded flipped = DecodeBytes<PngDecoder>(file, kTexFormatRGBA32, true);
    ASSERT_FALSE(unflipped.error);
    EXPECT_EQ(unflipped.width, 3u);
    EXPECT_EQ(unflipped.height, 2u);
    // File row 0 first without flipping; it becomes the last row with flipping. Alpha 255.
    EXPECT_EQ(std::vector<uint8_t>(unflipped.pixels.begin() + 4, unflipped.pixels.begin() + 8),
              (std::vector<uint8_t>{40, 0, 101, 255}));
    EXPECT_EQ(std::vector<uint8_t>(flipped.pixels.begin() + 12 + 4, flipped.pixels.begin() + 12 + 8),
              (std::vector<uint8_t>{40, 0, 101, 255}));
    EXPECT_EQ(std::vector<uint8_t>(flipped.pixels.begin(), flipped.pixels.begin() + 4),
              (std::vector<uint8_t>{0, 40, 101, 255}));
    const Decoded bgra = DecodeBytes<PngDecoder>(file, kTexFormatBGRA32, false);
    EXPECT_EQ(std::vector<uint8_t>(bgra.pixels.begin() + 4, bgra.pixels.begin() + 8),
              (std::vector<uint8_t>{101, 0, 40, 255}));
    const Decoded argb = DecodeBytes<PngDecoder>(file, kTexFormatARGB32, false);
    EXPECT_EQ(std::vector<uint8_t>(argb.pixels.begin() + 4, argb.pixels.begin() + 8),
              (std::vector<uint8_t>{255, 40, 0, 101}));
    // An interlaced file decodes to the same pixels.
    f.interlaced = true;
    EXPECT_EQ(DecodeBytes<PngDecoder>(EncodePng(f), kTexFormatRGBA32, false).pixels, unflipped.pixels);
}

TEST(PngDecoder, TruncatedImageDataFailsWithReadError)
{
    PngFixture f;
    f.width = 64;
    f.height = 64;
    f.colorType = 2;
    std::vector<uint8_t> rows(64 * 64 * 3);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t((i * 7919) >> 3); // little redundancy: the data spans many bytes
    f.rows = rows;
    std::vector<uint8_t> file = EncodePng(f);
    file.resize(file.size() / 2);
    MemoryImageReader reader(file.data(), file.size());
    PngDecoder decoder;
    decoder.Open(&reader, &MemoryImageReader::Read);
    ASSERT_FALSE(decoder.HasError());
    std::vector<uint8_t> pixels(64 * 64 * 4, 0);
    decoder.Decode(pixels.data(), 64 * 4, true, kTexFormatRGBA32);
    EXPECT_TRUE(decoder.HasError());
    EXPECT_EQ(decoder.GetLibraryMessage(), "Read Error");
    EXPECT_EQ(decoder.GetWidth(), 0u);
    // The error state stays: decoding again writes nothing.
    std::vector<uint8_t> again(64 * 64 * 4, 0x77);
    decoder.Decode(again.data(), 64 * 4, true, kTexFormatRGBA32);
    EXPECT_EQ(again[0], 0x77);
}

TEST(PngDecoder, UnlistedFormatSetsTheErrorAndWritesNothing)
{
    PngFixture f;
    f.width = 2;
    f.height = 2;
    f.colorType = 2;
    f.rows = RgbFixtureRows(2, 2);
    const std::vector<uint8_t> file = EncodePng(f);
    for (int32_t format : {kTexFormatRGB24, kTexFormatAlpha8, kTexFormatRGBAFloat, kTexFormatDXT5})
    {
        const Decoded d = DecodeBytes<PngDecoder>(file, format, false);
        EXPECT_TRUE(d.error) << format;
        for (uint8_t b : d.pixels)
            ASSERT_EQ(b, 0xAB) << format;
    }
}

// A PNG signature and an IHDR chunk with a valid checksum.
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    auto put32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            file.push_back(uint8_t(v >> s));
    };
    put32(width);
    put32(height);
    file.insert(file.end(), {8, 6, 0, 0, 0});
    put32(uint32_t(crc32(0, file.data() + 12, 17)));
    // The header read stops at the first image-data chunk's start.
    file.insert(file.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T'});
    return file;
}

TEST(PngDecoder, BadInputFailsCleanly)
{
    std::vector<uint8_t> garbage(300);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 31 + 7);
    std::vector<uint8_t> wrongSignature = PngHeaderOnly(4, 4);
    wrongSignature[1] = 'Q';
    const std::vector<std::vector<uint8_t>> inputs = {
        {}, garbage, wrongSignature, PngHeaderOnly(20000, 4), PngHeaderOnly(4, 16385), PngHeaderOnly(0, 4),
    };
    for (const std::vector<uint8_t>& input : inputs)
    {
        MemoryImageReader reader(input.data(), input.size());
        PngDecoder decoder;
        decoder.Open(&reader, &MemoryImageReader::Read);
        EXPECT_TRUE(decoder.HasError()) << input.size();
        EXPECT_EQ(decoder.GetWidth(), 0u);
        EXPECT_EQ(decoder.GetHeight(), 0u);
    }
    // The largest accepted side reads its header.
    const std::vector<uint8_t> largest = PngHeaderOnly(16384, 1);
    MemoryImageReader reader(largest.data(), largest.size());
    PngDecoder decoder;
    decoder.Open(&reader, &MemoryImageReader::Read);
    EXPECT_FALSE(decoder.HasError());
    EXPECT_EQ(decoder.GetWidth(), 16384u);
}

// Chunk records in file order: name and the offset of its length field.
std::vector<std::pair<std::string, size_t>> PngChunks(const std::vector<uint8_t>& file)
{
    std::vector<std::pair<std::string, size_t>> chunks;
    for (size_t at = 8; at + 12 <= file.size();)
    {
        const uint32_t length =
            uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
        chunks.emplace_back(std::string(file.begin() + long(at) + 4, file.begin() + long(at) + 8), at);
        at += 12 + length;
    }
    return chunks;
}

// The checksum setting holds for every chunk, the ones read with the header as well: set, a bad
// checksum anywhere fails the read; clear, the chunk's data is used as if it were sound.
TEST(PngDecoder, TheChecksumSettingHoldsForEveryChunk)
{
    PngFixture f;
    f.width = 3;
    f.height = 2;
    f.colorType = 3;
    f.bitDepth = 8;
    f.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    f.alphas = {40, 255, 128};
    f.gamma = 1.0 / 2.2;
    f.rows = {0, 1, 2, 2, 1, 0};
    const std::vector<uint8_t> clean = EncodePng(f);
    const std::vector<std::pair<std::string, size_t>> chunks = PngChunks(clean);

    auto decode = [](const std::vector<uint8_t>& file, bool check, std::vector<uint8_t>* pixels) {
        MemoryImageReader reader(file.data(), file.size());
        PngDecoder decoder;
        decoder.SetCheckChecksums(check);
        decoder.Open(&reader, &MemoryImageReader::Read);
        pixels->assign(3 * 2 * 4, 0);
        if (!decoder.HasError())
            decoder.Decode(pixels->data(), 12, false, kTexFormatRGBA32);
        return !decoder.HasError();
    };
    std::vector<uint8_t> expected;
    ASSERT_TRUE(decode(clean, true, &expected));
    ASSERT_EQ(expected[3], 40); // the transparency chunk was read
    for (const char* name : {"IHDR", "PLTE", "tRNS", "gAMA", "IDAT"})
        for (bool check : {false, true})
        {
            SCOPED_TRACE(std::string(name) + (check ? " checked" : " unchecked"));
            const auto chunk =
                std::find_if(chunks.begin(), chunks.end(), [&](const auto& c) { return c.first == name; });
            ASSERT_NE(chunk, chunks.end());
            std::vector<uint8_t> file = clean;
            const size_t length = size_t(file[chunk->second + 2]) << 8 | file[chunk->second + 3];
            file[chunk->second + 8 + length] ^= 0x5A; // the first byte of the chunk's checksum
            std::vector<uint8_t> pixels;
            const bool decoded = decode(file, check, &pixels);
            EXPECT_EQ(decoded, !check);
            if (decoded)
            {
                EXPECT_EQ(pixels, expected);
            }
        }
}

// A text chunk claiming 2 GiB in a 69-byte file is refused before it is allocated: the read
// fails on the missing bytes without the process ever holding the claimed size.
TEST(PngDecoder, AChunkClaimingGigabytesIsNotAllocated)
{
    std::vector<uint8_t> file = PngHeaderOnly(1, 1);
    file.resize(33); // signature and header chunk
    for (int b : {0x7F, 0xFF, 0xFF, 0xFF, int('t'), int('E'), int('X'), int('t')})
        file.push_back(uint8_t(b));
    file.resize(69, 'a');
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    MemoryImageReader reader(file.data(), file.size());
    PngDecoder decoder;
    decoder.Open(&reader, &MemoryImageReader::Read);
    EXPECT_TRUE(decoder.HasError());
    EXPECT_EQ(decoder.GetLibraryMessage(), "Read Error");
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // The fault zeroed the claimed 2 GiB; the chunk limit is 8 MiB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256L * 1024) << "KiB more at the peak";
}

// Headers whose decoded pixels pass the decoded-size setting are refused before anything is
// allocated, with the size named; sides past 16384 stay refused whatever the setting.
TEST(ImageDecoder, DecodedSizeBombsAreRefusedAtTheHeader)
{
    const std::vector<uint8_t> jpeg = EncodeJpeg(8, 8, std::vector<uint8_t>(8 * 8 * 3, 100), 90);
    const std::vector<uint8_t> progressive = EncodeProgressiveJpeg(20);
    struct Case
    {
        std::vector<uint8_t> file;
        bool png;
        uint64_t limit;
        const char* refusal;
    };
    const Case cases[] = {
        {PngHeaderOnly(16384, 16384), true, kDefaultMaxDecodedImageBytes,
         "The image of 16384x16384 pixels decodes to 1073741824 bytes, more than the limit of 536870912 bytes"},
        {WithJpegSides(jpeg, 16384, 16384), false, kDefaultMaxDecodedImageBytes,
         "The image of 16384x16384 pixels decodes to 1073741824 bytes, more than the limit of 536870912 bytes"},
        {WithJpegSides(progressive, 16384, 16384), false, kDefaultMaxDecodedImageBytes,
         "The image of 16384x16384 pixels decodes to 1073741824 bytes, more than the limit of 536870912 bytes"},
        {PngHeaderOnly(16384, 8192), true, kDefaultMaxDecodedImageBytes, ""},
        {WithJpegSides(jpeg, 16384, 8192), false, kDefaultMaxDecodedImageBytes, ""},
        {PngHeaderOnly(20, 20), true, 1000,
         "The image of 20x20 pixels decodes to 1600 bytes, more than the limit of 1000 bytes"},
        {WithJpegSides(jpeg, 20, 20), false, 1000,
         "The image of 20x20 pixels decodes to 1600 bytes, more than the limit of 1000 bytes"},
        {PngHeaderOnly(10, 10), true, 1000, ""},
        {WithJpegSides(jpeg, 20000, 4), false, uint64_t(1) << 40,
         "The image of 20000x4 pixels has a side longer than 16384 pixels"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.refusal);
        SetMaxDecodedImageBytes(c.limit);
        MemoryImageReader reader(c.file.data(), c.file.size());
        PngDecoder png;
        JpegDecoder jpegDecoder;
        ImageDecoder& decoder = c.png ? static_cast<ImageDecoder&>(png) : jpegDecoder;
        decoder.Open(&reader, &MemoryImageReader::Read);
        EXPECT_EQ(decoder.HasError(), c.refusal[0] != '\0');
        EXPECT_EQ(decoder.GetRefusal(), c.refusal);
    }
    SetMaxDecodedImageBytes(kDefaultMaxDecodedImageBytes);
}

// Each scan of a progressive file is a pass over the whole image: past kMaxJpegScans the decode
// stops, saying why, instead of spinning through thousands.
TEST(JpegDecoder, AFileOfTooManyScansIsRefused)
{
    struct Case
    {
        int scans;
        bool decodes;
    };
    for (const Case& c : {Case{20, true}, Case{kMaxJpegScans, true}, Case{kMaxJpegScans + 1, false}, Case{704, false}})
    {
        SCOPED_TRACE(c.scans);
        const std::vector<uint8_t> file = EncodeProgressiveJpeg(c.scans);
        MemoryImageReader reader(file.data(), file.size());
        JpegDecoder decoder;
        decoder.Open(&reader, &MemoryImageReader::Read);
        ASSERT_FALSE(decoder.HasError());
        std::vector<uint8_t> pixels(8 * 8 * 3);
        decoder.Decode(pixels.data(), 8 * 3, false, kTexFormatRGB24);
        EXPECT_EQ(decoder.HasError(), !c.decodes);
        EXPECT_EQ(decoder.GetRefusal(), c.decodes ? "" : "The JPEG has more than 500 scans (501 read so far)");
    }
}

TEST(PngDecoder, RowsNarrowerThanTheImageAreRefused)
{
    PngFixture f;
    f.width = 4;
    f.height = 2;
    f.colorType = 2;
    f.rows = RgbFixtureRows(4, 2);
    const std::vector<uint8_t> file = EncodePng(f);
    MemoryImageReader reader(file.data(), file.size());
    PngDecoder decoder;
    decoder.Open(&reader, &MemoryImageReader::Read);
    std::vector<uint8_t> pixels(32, 0x11);
    decoder.Decode(pixels.data(), 12, false, kTexFormatRGBA32); // 3 pixels a row
    EXPECT_TRUE(decoder.HasError());
    EXPECT_EQ(pixels[0], 0x11);
}

std::vector<uint8_t> JpegFixturePixels(int32_t width, int32_t height)
{
    std::vector<uint8_t> rgb;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            rgb.push_back(uint8_t(x * 8));
            rgb.push_back(uint8_t(255 - y * 8));
            rgb.push_back(uint8_t(128));
        }
    return rgb;
}

TEST(JpegDecoder, DecodesIntoEveryListedFormat)
{
    const int32_t w = 32, h = 16;
    const std::vector<uint8_t> rgb = JpegFixturePixels(w, h);
    const std::vector<uint8_t> file = EncodeJpeg(w, h, rgb, 95);
    struct Case
    {
        int32_t format, bytes, r, g, b, a; // byte offsets, -1 absent
    };
    const Case cases[] = {
        {kTexFormatRGB24, 3, 0, 1, 2, -1}, {kTexFormatRGBA32, 4, 0, 1, 2, 3}, {kTexFormatARGB32, 4, 1, 2, 3, 0},
        {kTexFormatBGR24, 3, 2, 1, 0, -1}, {kTexFormatBGRA32, 4, 2, 1, 0, 3},
    };
    for (const Case& c : cases)
    {
        const Decoded d = DecodeBytes<JpegDecoder>(file, c.format, true, c.bytes);
        ASSERT_FALSE(d.error) << c.format;
        ASSERT_EQ(d.width, uint32_t(w));
        ASSERT_EQ(d.height, uint32_t(h));
        int worst = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
            {
                // Flipped: file row y is destination row h - 1 - y.
                const uint8_t* p = d.pixels.data() + (size_t(h - 1 - y) * w + x) * size_t(c.bytes);
                const uint8_t* s = rgb.data() + (size_t(y) * w + x) * 3;
                worst = std::max(worst, std::abs(p[c.r] - s[0]));
                worst = std::max(worst, std::abs(p[c.g] - s[1]));
                worst = std::max(worst, std::abs(p[c.b] - s[2]));
                if (c.a >= 0)
                {
                    ASSERT_EQ(p[c.a], 255);
                }
            }
        EXPECT_LE(worst, 8) << c.format;
    }
}

TEST(JpegDecoder, TruncatedAfterTheHeaderCompletesWithAWarning)
{
    const std::vector<uint8_t> rgb = JpegFixturePixels(32, 32);
    std::vector<uint8_t> file = EncodeJpeg(32, 32, rgb, 90);
    // Cut in the middle of the entropy-coded data that follows the scan header (FF DA).
    size_t scan = 0;
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA)
            scan = i;
    ASSERT_GT(scan, 0u);
    file.resize(scan + (file.size() - scan) / 2);
    MemoryImageReader reader(file.data(), file.size());
    JpegDecoder decoder;
    decoder.Open(&reader, &MemoryImageReader::Read);
    ASSERT_FALSE(decoder.HasError());
    std::vector<uint8_t> pixels(32 * 32 * 3, 0);
    decoder.Decode(pixels.data(), 32 * 3, false, kTexFormatRGB24);
    EXPECT_FALSE(decoder.HasError());
    EXPECT_GE(decoder.GetWarningCount(), 1);
    EXPECT_NEAR(pixels[0], rgb[0], 8); // the first rows are there
}

TEST(JpegDecoder, BadInputFailsCleanly)
{
    const std::vector<uint8_t> file = EncodeJpeg(8, 8, JpegFixturePixels(8, 8), 90);
    std::vector<uint8_t> wrongSignature = file;
    wrongSignature[1] = 0x00;
    std::vector<uint8_t> garbage(500);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 13 + 5);
    std::vector<uint8_t> headerOnly(file.begin(), file.begin() + 20);
    for (const std::vector<uint8_t>& input : {std::vector<uint8_t>{}, wrongSignature, garbage, headerOnly})
    {
        MemoryImageReader reader(input.data(), input.size());
        JpegDecoder decoder;
        decoder.Open(&reader, &MemoryImageReader::Read);
        EXPECT_TRUE(decoder.HasError()) << input.size();
        EXPECT_EQ(decoder.GetWidth(), 0u);
    }
    // A format JPEGs are not decoded into: the error, nothing written.
    const Decoded d = DecodeBytes<JpegDecoder>(file, kTexFormatRGB565, false);
    EXPECT_TRUE(d.error);
    for (uint8_t b : d.pixels)
        ASSERT_EQ(b, 0xAB);
}

TEST(JpegDecoder, OversizedHeaderIsRefused)
{
    std::vector<uint8_t> file = EncodeJpeg(8, 8, JpegFixturePixels(8, 8), 90);
    // Patch the frame header's height and width (SOF0: FF C0, length, precision, height, width).
    for (size_t i = 0; i + 8 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xC0)
        {
            file[i + 5] = 0x50; // height 0x5000 = 20480
            file[i + 6] = 0x00;
            break;
        }
    MemoryImageReader reader(file.data(), file.size());
    JpegDecoder decoder;
    decoder.Open(&reader, &MemoryImageReader::Read);
    EXPECT_TRUE(decoder.HasError());
}

void AppendToVector(void* output, const void* bytes, size_t size)
{
    std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(output);
    out->insert(out->end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
}

TEST(WritePNG, ColourTypesAndRoundTrip)
{
    std::vector<uint8_t> rgb = RgbFixtureRows(3, 2);
    std::vector<uint8_t> file;
    ASSERT_TRUE(WritePNG(rgb.data(), 3, 2, 9, kTexFormatRGB24, &file, &AppendToVector));
    ASSERT_GT(file.size(), 26u);
    EXPECT_EQ(file[25], 2); // IHDR colour type

    std::vector<uint8_t> rgba(5 * 3 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = uint8_t(i * 37 + 3);
    file.clear();
    ASSERT_TRUE(WritePNG(rgba.data(), 5, 3, 20, kTexFormatRGBA32, &file, &AppendToVector));
    EXPECT_EQ(file[25], 6);
    // Decoding with flipped rows gives back the bytes exactly (rows bottom first both ways).
    const Decoded back = DecodeBytes<PngDecoder>(file, kTexFormatRGBA32, true);
    ASSERT_FALSE(back.error);
    EXPECT_EQ(back.pixels, rgba);
    // The file's first row is the image's last (top) row.
    const Decoded unflipped = DecodeBytes<PngDecoder>(file, kTexFormatRGBA32, false);
    EXPECT_EQ(std::vector<uint8_t>(unflipped.pixels.begin(), unflipped.pixels.begin() + 20),
              std::vector<uint8_t>(rgba.begin() + 40, rgba.begin() + 60));
}

TEST(WritePNG, OtherFormatsFail)
{
    std::vector<uint8_t> pixels(64, 0);
    std::vector<uint8_t> file;
    for (int32_t format : {kTexFormatARGB32, kTexFormatAlpha8, kTexFormatRGB565, kTexFormatRGBAFloat})
        EXPECT_FALSE(WritePNG(pixels.data(), 2, 2, 8, format, &file, &AppendToVector)) << format;
    EXPECT_FALSE(WritePNG(pixels.data(), 4, 2, 8, kTexFormatRGBA32, &file, &AppendToVector)); // short rows
    EXPECT_FALSE(WritePNG(nullptr, 2, 2, 8, kTexFormatRGBA32, &file, &AppendToVector));
    EXPECT_TRUE(file.empty());
}
} // namespace
