// The JPEG encoder: quality scaling and its tables against libjpeg-turbo's, the file's segments,
// the entropy-coded data of known blocks, byte stuffing, edge padding, completion, and what
// libjpeg-turbo decodes from its files.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/ScriptAssembly/Tests/Support/JpegTestImages.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace Game::ScriptAssembly;
using JpegTest::RgbImage;

struct Segment
{
    uint8_t marker;
    size_t start;  // of the marker's FF
    size_t length; // the length field (0 for SOI and EOI)
};

// The segments up to and including SOS, then EOI; `scan` receives the entropy-coded bytes.
std::vector<Segment> Segments(const std::vector<uint8_t>& file, std::vector<uint8_t>& scan)
{
    std::vector<Segment> segments;
    size_t at = 0;
    while (at + 1 < file.size() && file[at] == 0xFF)
    {
        const uint8_t marker = file[at + 1];
        if (marker == 0xD8)
        {
            segments.push_back({marker, at, 0});
            at += 2;
            continue;
        }
        const size_t length = size_t(file[at + 2]) << 8 | file[at + 3];
        segments.push_back({marker, at, length});
        at += 2 + length;
        if (marker == 0xDA)
            break;
    }
    scan.assign(file.begin() + long(at), file.end() - 2);
    segments.push_back({file[file.size() - 1], file.size() - 2, 0});
    return segments;
}

RgbImage Solid(int32_t w, int32_t h, uint8_t value)
{
    return RgbImage{w, h, std::vector<uint8_t>(size_t(w) * h * 3, value)};
}

TEST(JpegEncoder, ScalesQualityLikeTheReferenceAndMatchesItsTables)
{
    struct Case
    {
        float quality;
        int32_t scale;
    };
    for (const Case& c : {Case{0, 5000}, Case{-20, 5000}, Case{1, 5000}, Case{50, 100}, Case{100, 0}, Case{250, 0}})
    {
        Ref<JpegEncoder> encoder = JpegEncoder::New(JpegTest::ToTexture(Solid(8, 8, 0)), c.quality);
        EXPECT_EQ(encoder->scaleFactor, c.scale) << c.quality;
        encoder->Join();
    }

    for (int32_t quality : {1, 10, 25, 50, 75, 90, 100})
    {
        Ref<JpegEncoder> encoder = JpegEncoder::New(JpegTest::ToTexture(Solid(8, 8, 0)), float(quality));
        encoder->Join();
        jpeg_compress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_CreateCompress(&info, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, quality, TRUE);
        // libjpeg keeps its tables in natural order, the encoder by zigzag position.
        for (int32_t i = 0; i < 64; ++i)
        {
            const int32_t z = (*encoder->zigZag)[i];
            EXPECT_EQ((*encoder->lumaQuant)[z], info.quant_tbl_ptrs[0]->quantval[i]) << quality << " " << i;
            EXPECT_EQ((*encoder->chromaQuant)[z], info.quant_tbl_ptrs[1]->quantval[i]) << quality << " " << i;
            if (quality == 100)
            {
                EXPECT_EQ((*encoder->lumaQuant)[z], 1);
            }
        }
        jpeg_destroy_compress(&info);
        // The file carries the same values, in zigzag order.
        const std::vector<uint8_t> file = [&] {
            Ref<Array<uint8_t>> b = encoder->GetBytes();
            return std::vector<uint8_t>(b->data(), b->data() + b->get_Length());
        }();
        std::vector<uint8_t> scan;
        for (const Segment& s : Segments(file, scan))
            if (s.marker == 0xDB)
                for (int32_t i = 0; i < 64; ++i)
                {
                    EXPECT_EQ(file[s.start + 5 + i], (*encoder->lumaQuant)[i]);
                    EXPECT_EQ(file[s.start + 70 + i], (*encoder->chromaQuant)[i]);
                }
    }
}

TEST(JpegEncoder, WritesTheSegmentsInOrderWithTheirLengths)
{
    const std::vector<uint8_t> file = JpegTest::EncodeWithEncoder(JpegTest::ToTexture(Solid(24, 16, 90)), 80);
    std::vector<uint8_t> scan;
    const std::vector<Segment> segments = Segments(file, scan);
    const std::vector<std::pair<uint8_t, size_t>> expected = {{0xD8, 0},     {0xE0, 0x10}, {0xDB, 0x84}, {0xC0, 0x11},
                                                              {0xC4, 0x1A2}, {0xDA, 0x0C}, {0xD9, 0}};
    ASSERT_EQ(segments.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(segments[i].marker, expected[i].first) << i;
        EXPECT_EQ(segments[i].length, expected[i].second) << i;
    }
    const uint8_t app0[] = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    EXPECT_EQ(std::memcmp(&file[segments[1].start + 4], app0, sizeof app0), 0);
    const size_t sof = segments[3].start;
    EXPECT_EQ(file[sof + 4], 8);
    EXPECT_EQ(file[sof + 5] << 8 | file[sof + 6], 16); // height
    EXPECT_EQ(file[sof + 7] << 8 | file[sof + 8], 24); // width
    const uint8_t components[] = {3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1};
    EXPECT_EQ(std::memcmp(&file[sof + 9], components, sizeof components), 0);
}

TEST(JpegEncoder, CodesAFlatGreyBlockAsTwoBytes)
{
    const std::vector<uint8_t> file = JpegTest::EncodeWithEncoder(JpegTest::ToTexture(Solid(8, 8, 128)), 75);
    std::vector<uint8_t> scan;
    Segments(file, scan);
    // Luma DC 00, EOB 1010, then DC 00 and EOB 00 for each chroma block, padded with two 1 bits.
    EXPECT_EQ(scan, (std::vector<uint8_t>{0x28, 0x03}));
}

TEST(JpegEncoder, StuffsEveryFFByteOfTheScan)
{
    const RgbImage noise = JpegTest::MakeFixture(64, 48, 7);
    const std::vector<uint8_t> file = JpegTest::EncodeWithEncoder(JpegTest::ToTexture(noise), 100);
    std::vector<uint8_t> scan;
    Segments(file, scan);
    size_t ffs = 0;
    for (size_t i = 0; i < scan.size(); ++i)
        if (scan[i] == 0xFF)
        {
            ++ffs;
            ASSERT_LT(i + 1, scan.size());
            EXPECT_EQ(scan[i + 1], 0x00) << i;
        }
    EXPECT_GT(ffs, 0u); // the fixture does produce them
}

TEST(JpegEncoder, PadsPartialBlocksWithTheEdgePixels)
{
    // A 13 x 7 image codes the same blocks as the 16 x 8 image that repeats its right column and
    // bottom row.
    const RgbImage small = JpegTest::MakeFixture(13, 7, 3);
    RgbImage padded{16, 8, std::vector<uint8_t>(16 * 8 * 3)};
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x)
            for (int32_t c = 0; c < 3; ++c)
                padded.rgb[(size_t(y) * 16 + x) * 3 + c] =
                    small.rgb[(size_t(std::min(y, 6)) * 13 + std::min(x, 12)) * 3 + c];
    std::vector<uint8_t> smallScan, paddedScan;
    const std::vector<uint8_t> smallFile = JpegTest::EncodeWithEncoder(JpegTest::ToTexture(small), 90);
    Segments(smallFile, smallScan);
    Segments(JpegTest::EncodeWithEncoder(JpegTest::ToTexture(padded), 90), paddedScan);
    EXPECT_EQ(smallScan, paddedScan);
    RgbImage decoded;
    ASSERT_TRUE(JpegTest::Decode(smallFile.data(), smallFile.size(), decoded));
    EXPECT_EQ(decoded.width, 13);
    EXPECT_EQ(decoded.height, 7);
}

TEST(JpegEncoder, AnswersNullWithOneErrorUntilDone)
{
    Ref<Texture2D> texture = JpegTest::ToTexture(Solid(2048, 2048, 60));
    LogRecorder log;
    Ref<JpegEncoder> encoder = JpegEncoder::New(texture, 75);
    EXPECT_FALSE(encoder->GetBytes());
    EXPECT_EQ(log.Count(kLogTypeError, ""), 1u);
    encoder->Join();
    EXPECT_TRUE(encoder->done);
    EXPECT_FALSE(encoder->image); // released once encoded
    Ref<Array<uint8_t>> bytes = encoder->GetBytes();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 1u);
    RgbImage decoded;
    ASSERT_TRUE(JpegTest::Decode(bytes->data(), size_t(bytes->get_Length()), decoded));
    EXPECT_EQ(decoded.width, 2048);
}

TEST(JpegEncoder, DecodesCloseToTheSourceAndToTheReferenceEncoder)
{
    const RgbImage fixture = JpegTest::MakeFixture(256, 192, 11);
    Ref<Texture2D> texture = JpegTest::ToTexture(fixture);

    const std::vector<uint8_t> best = JpegTest::EncodeWithEncoder(texture, 100);
    RgbImage decoded;
    ASSERT_TRUE(JpegTest::Decode(best.data(), best.size(), decoded));
    ASSERT_EQ(decoded.width, 256);
    ASSERT_EQ(decoded.height, 192);
    EXPECT_LE(JpegTest::MaxChannelDifference(decoded, fixture), 4);
    EXPECT_LE(JpegTest::MeanAbsoluteDifference(decoded, fixture), 0.75);

    const std::vector<uint8_t> ours = JpegTest::EncodeWithEncoder(texture, 75);
    const std::vector<uint8_t> theirs = JpegTest::EncodeWithLibjpeg(fixture, 75);
    RgbImage oursDecoded, theirsDecoded;
    ASSERT_TRUE(JpegTest::Decode(ours.data(), ours.size(), oursDecoded));
    ASSERT_TRUE(JpegTest::Decode(theirs.data(), theirs.size(), theirsDecoded));
    const double ourPsnr = JpegTest::Psnr(oursDecoded, fixture);
    const double theirPsnr = JpegTest::Psnr(theirsDecoded, fixture);
    EXPECT_NEAR(ourPsnr, theirPsnr, 0.5);
    EXPECT_LT(ours.size(), best.size());
}
} // namespace
