#include <gtest/gtest.h>

#include <astcenc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Kits/Astc/AstcKit.h"

namespace
{
// A smooth RGBA picture, rows top to bottom.
std::vector<uint8_t> Picture(int width, int height)
{
    std::vector<uint8_t> texels(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &texels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            p[0] = uint8_t(x * 255 / std::max(width - 1, 1));
            p[1] = uint8_t(y * 255 / std::max(height - 1, 1));
            p[2] = 90;
            p[3] = 255;
        }
    return texels;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& texels, int width, int height, int block)
{
    astcenc_config config;
    EXPECT_EQ(astcenc_config_init(ASTCENC_PRF_LDR, unsigned(block), unsigned(block), 1, ASTCENC_PRE_MEDIUM, 0, &config),
              ASTCENC_SUCCESS);
    astcenc_context* context = nullptr;
    EXPECT_EQ(astcenc_context_alloc(&config, 1, &context), ASTCENC_SUCCESS);
    void* slice = const_cast<uint8_t*>(texels.data());
    astcenc_image image = {unsigned(width), unsigned(height), 1, ASTCENC_TYPE_U8, &slice};
    const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    const size_t blocks = size_t((width + block - 1) / block) * size_t((height + block - 1) / block);
    std::vector<uint8_t> data(blocks * 16);
    EXPECT_EQ(astcenc_compress_image(context, &image, &swizzle, data.data(), data.size(), 0), ASTCENC_SUCCESS);
    astcenc_context_free(context);
    return data;
}

int WorstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

TEST(AstcKit, WholeImageDecodesCloseToTheSource)
{
    astckit::Initialize();
    const int w = 20, h = 14, b = 6;
    const std::vector<uint8_t> source = Picture(w, h);
    const std::vector<uint8_t> data = Compress(source, w, h, b);
    std::vector<uint8_t> decoded(size_t(w) * h * 4, 0);
    ASSERT_TRUE(astckit::DecompressImage(data.data(), data.size(), b, b, w, h, decoded.data(), size_t(w) * 4, h));
    EXPECT_LE(WorstDifference(decoded, source), 16);

    // A wider pitch and fewer destination rows: only those rows are written.
    std::vector<uint8_t> wide(size_t(w + 2) * 4 * 10, 0xEE);
    ASSERT_TRUE(astckit::DecompressImage(data.data(), data.size(), b, b, w, h, wide.data(), size_t(w + 2) * 4, 10));
    for (int row = 0; row < 10; ++row)
    {
        EXPECT_EQ(std::memcmp(&wide[size_t(row) * (w + 2) * 4], &decoded[size_t(row) * w * 4], size_t(w) * 4), 0);
        EXPECT_EQ(wide[size_t(row) * (w + 2) * 4 + size_t(w) * 4], 0xEE);
    }
}

TEST(AstcKit, BlockByBlockMatchesTheWholeImage)
{
    const int w = 10, h = 10, b = 5;
    const std::vector<uint8_t> source = Picture(w, h);
    const std::vector<uint8_t> data = Compress(source, w, h, b);
    std::vector<uint8_t> whole(size_t(w) * h * 4);
    ASSERT_TRUE(astckit::DecompressImage(data.data(), data.size(), b, b, w, h, whole.data(), size_t(w) * 4, h));
    astckit::Image* image = astckit::AllocateImage(w, h);
    ASSERT_NE(image, nullptr);
    astckit::FillImagePadding(image);
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 2; ++bx)
        {
            astckit::SymbolicBlock block;
            ASSERT_TRUE(astckit::PhysicalToSymbolic(&data[size_t(by * 2 + bx) * 16], b, b, block));
            EXPECT_FALSE(block.isErrorBlock);
            astckit::DecodedBlock texels;
            ASSERT_TRUE(astckit::DecompressSymbolicBlock(block, texels));
            astckit::WriteImageBlock(image, texels, bx * b, by * b);
        }
    EXPECT_EQ(std::vector<uint8_t>(image->texels, image->texels + whole.size()), whole);
    astckit::DestroyImage(image);
}

TEST(AstcKit, RefusesBadArguments)
{
    const std::vector<uint8_t> data(16 * 4, 0);
    std::vector<uint8_t> out(8 * 8 * 4, 0x33);
    EXPECT_FALSE(astckit::DecompressImage(data.data(), data.size(), 7, 7, 8, 8, out.data(), 32, 8)); // no 7x7 blocks
    EXPECT_FALSE(astckit::DecompressImage(data.data(), 48, 4, 4, 8, 8, out.data(), 32, 8));          // 3 of 4 blocks
    EXPECT_FALSE(astckit::DecompressImage(data.data(), data.size(), 4, 4, 8, 8, out.data(), 16, 8)); // short pitch
    EXPECT_EQ(out[0], 0x33);
    astckit::SymbolicBlock block;
    EXPECT_FALSE(astckit::PhysicalToSymbolic(data.data(), 3, 3, block));
    EXPECT_TRUE(astckit::IsValidBlockSize(12, 10));
    EXPECT_FALSE(astckit::IsValidBlockSize(12, 8));
}

TEST(AstcKit, InitializeWorksOnce)
{
    astckit::Initialize();
    astckit::Initialize();
    EXPECT_TRUE(astckit::IsInitialized());
    EXPECT_EQ(astckit::GetInitializeCount(), 1);
}
} // namespace
