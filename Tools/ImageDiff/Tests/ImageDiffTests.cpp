// The golden-image tolerance on small made-up images, and the tool's exit statuses and messages
// on the files a broken reference folder can hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "Tests/Support/ChildProcess.h"
#include "Tools/ImageDiff/ImageDiff.h"

namespace fs = std::filesystem;

namespace
{
// A 100 x 50 image (5000 pixels: 10 may fail) of one colour.
DiffImage Flat(uint8_t r, uint8_t g, uint8_t b, int32_t width = 100, int32_t height = 50)
{
    DiffImage image;
    image.width = width;
    image.height = height;
    for (int32_t i = 0; i < width * height; ++i)
        image.rgba.insert(image.rgba.end(), {r, g, b, 255});
    return image;
}

// Adds `amount` to the red channel of the first `count` pixels (clamped).
DiffImage Touched(DiffImage image, int count, int amount)
{
    for (int i = 0; i < count; ++i)
        image.rgba[size_t(i) * 4] = uint8_t(std::clamp(int(image.rgba[size_t(i) * 4]) + amount, 0, 255));
    return image;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

TEST(ImageDiff, ToleranceTable)
{
    const DiffImage grey = Flat(100, 100, 100);
    struct Case
    {
        const char* name;
        DiffImage other;
        int64_t failing;
        int32_t worst;
        bool matches;
    };
    const Case cases[] = {
        {"identical", grey, 0, 0, true},
        {"every pixel off by 3 passes", Touched(grey, 5000, 3), 0, 3, true},
        {"every pixel off by 4 fails", Touched(grey, 5000, 4), 5000, 4, false},
        {"0.2% of the pixels off by 40", Touched(grey, 10, 40), 10, 40, true},
        {"one pixel more than 0.2%", Touched(grey, 11, 40), 11, 40, false},
        {"one pixel off by 41", Touched(grey, 1, 41), 1, 41, false},
        {"darker counts like brighter", Touched(grey, 1, -41), 1, 41, false},
    };
    for (const Case& c : cases)
    {
        const ImageComparison result = CompareImages(grey, c.other);
        EXPECT_TRUE(result.sizesAgree) << c.name;
        EXPECT_EQ(result.failingPixels, c.failing) << c.name;
        EXPECT_EQ(result.worstDifference, c.worst) << c.name;
        EXPECT_EQ(result.matches, c.matches) << c.name;
    }

    DiffImage alpha = grey;
    alpha.rgba[4 * 77 + 3] = 0;
    const ImageComparison alphaResult = CompareImages(grey, alpha);
    EXPECT_FALSE(alphaResult.matches) << "alpha is a channel like the others";
    EXPECT_EQ(alphaResult.worstX, 77);
    EXPECT_EQ(alphaResult.worstY, 0);

    for (const DiffImage& other : {Flat(100, 100, 100, 101, 50), Flat(100, 100, 100, 50, 100)})
    {
        const ImageComparison result = CompareImages(grey, other);
        EXPECT_FALSE(result.sizesAgree);
        EXPECT_FALSE(result.matches) << "the same pixel count in another shape is no match";
    }
}

TEST(ImageDiff, ReportNamesTheWorstPixelWithBothValues)
{
    const DiffImage a = Flat(10, 20, 30, 4, 3);
    DiffImage b = a;
    uint8_t* p = &b.rgba[(size_t(2) * 4 + 1) * 4]; // (1, 2)
    p[1] = 90;
    const std::string line = DescribeComparison(a, b, CompareImages(a, b));
    EXPECT_NE(line.find("1 of 12 pixels"), std::string::npos) << line;
    EXPECT_NE(line.find("worst pixel (1, 2) differs by 70"), std::string::npos) << line;
    EXPECT_NE(line.find("(10, 20, 30, 255) against (10, 90, 30, 255)"), std::string::npos) << line;
    EXPECT_NE(
        DescribeComparison(a, Flat(0, 0, 0, 3, 4), CompareImages(a, Flat(0, 0, 0, 3, 4))).find("4 x 3 against 3 x 4"),
        std::string::npos);
}

class ImageDiffFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-imagediff-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path Written(const char* name, const DiffImage& image)
    {
        const fs::path path = folder / name;
        EXPECT_EQ(WriteDiffImage(path.string(), image), "");
        return path;
    }
    int Run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), QUELLIN_IMAGEDIFF_PROGRAM);
        const int status = RunChildProgram(arguments, folder / "output.txt", folder);
        output = ReadText(folder / "output.txt");
        return status;
    }

    fs::path folder;
    std::string output;
};

TEST_F(ImageDiffFiles, WrittenImagesReadBackTopRowFirst)
{
    DiffImage image = Flat(0, 0, 0, 3, 2);
    image.rgba[0] = 200;                          // top left
    image.rgba[(size_t(1) * 3 + 2) * 4 + 2] = 99; // bottom right
    DiffImage back;
    ASSERT_EQ(ReadDiffImage(Written("a.png", image).string(), back), "");
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rgba, image.rgba);
}

TEST_F(ImageDiffFiles, ExitStatusReportAndDiffImage)
{
    const DiffImage grey = Flat(100, 100, 100);
    const fs::path a = Written("a.png", grey);
    const fs::path near = Written("near.png", Touched(grey, 10, 40));
    const fs::path far = Written("far.png", Touched(grey, 1, 41));
    const fs::path diff = folder / "diff.png";

    EXPECT_EQ(Run({a.string(), near.string()}), 0) << output;
    EXPECT_NE(output.find("match: 10 of 5000 pixels"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(diff));

    EXPECT_EQ(Run({a.string(), far.string(), "--diff", diff.string()}), 1) << output;
    EXPECT_NE(output.find("MISMATCH: 1 of 5000 pixels"), std::string::npos) << output;
    EXPECT_NE(output.find("worst pixel (0, 0) differs by 41"), std::string::npos) << output;
    DiffImage picture;
    ASSERT_EQ(ReadDiffImage(diff.string(), picture), "");
    ASSERT_EQ(picture.width, 100);
    EXPECT_GE(picture.rgba[0], 128) << "the failing pixel is red";
    EXPECT_EQ(picture.rgba[1], 0);
    EXPECT_EQ(picture.rgba[4], picture.rgba[5]) << "a passing pixel is grey";

    EXPECT_EQ(Run({a.string(), Written("small.png", Flat(100, 100, 100, 99, 50)).string()}), 1);
    EXPECT_NE(output.find("sizes differ: 100 x 50 against 99 x 50"), std::string::npos) << output;
}

TEST(ImageDiff, MeanLuminanceWeighsTheChannels)
{
    const struct
    {
        DiffImage image;
        double mean;
    } cases[] = {
        {Flat(0, 0, 0), 0.0},    {Flat(255, 255, 255), 255.0},
        {Flat(100, 0, 0), 29.9}, {Flat(0, 100, 0), 58.7},
        {Flat(0, 0, 100), 11.4}, {Touched(Flat(0, 0, 0), 2500, 200), 29.9}, // half the pixels red at 200
        {DiffImage(), 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(MeanLuminance(c.image), c.mean, 1e-9) << c.image.width << " x " << c.image.height;
}

TEST_F(ImageDiffFiles, DarkerNeedsTheSecondImageAStepDarker)
{
    const fs::path grey = Written("grey.png", Flat(100, 100, 100));
    const struct
    {
        const char* name;
        DiffImage later;
        int status;
        const char* says;
    } cases[] = {
        {"darker", Flat(90, 90, 90), 0, "darker: mean luminance 100.00, then 90.00"},
        {"one step darker", Flat(99, 99, 99), 0, "darker: mean luminance 100.00, then 99.00"},
        {"the same", Flat(100, 100, 100), 1, "NOT DARKER: mean luminance 100.00, then 100.00"},
        {"under a step", Touched(Flat(100, 100, 100), 5000, -3), 1, "NOT DARKER"}, // 0.9 lower
        {"brighter", Flat(110, 110, 110), 1, "NOT DARKER: mean luminance 100.00, then 110.00"},
    };
    for (const auto& c : cases)
    {
        const fs::path later = Written("later.png", c.later);
        EXPECT_EQ(Run({"--darker", grey.string(), later.string()}), c.status) << c.name << ": " << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << c.name << ": " << output;
    }
    EXPECT_EQ(Run({"--darker", grey.string()}), 2) << "two images";
    EXPECT_EQ(Run({"--darker", grey.string(), grey.string(), "--diff", (folder / "d.png").string()}), 2)
        << "no difference picture for --darker";
}

TEST_F(ImageDiffFiles, BadInputsExitTwoNamingTheFile)
{
    const fs::path good = Written("good.png", Flat(1, 2, 3, 40, 40));
    const std::string bytes = ReadText(good);
    // A damaged byte inside the image data: the chunk's checksum no longer holds.
    std::string damaged = bytes;
    damaged[bytes.size() - 20] = char(damaged[bytes.size() - 20] ^ 0x55);
    struct Case
    {
        const char* file;
        const char* content; // null: the file is not made
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"missing.png", nullptr, "", "no such file"},
        {"empty.png", "", "", "not a PNG file"},
        {"text.png", "", "this is not an image\n", "not a PNG file"},
        {"signature-only.png", "", bytes.substr(0, 8), "truncated"},
        {"cut-in-header.png", "", bytes.substr(0, 20), "truncated"},
        {"cut-in-data.png", "", bytes.substr(0, bytes.size() / 2 + 20), "truncated"},
        {"damaged.png", "", damaged, "damaged"},
    };
    for (const Case& c : cases)
    {
        const fs::path bad = folder / c.file;
        if (c.content != nullptr)
            WriteBytes(bad, c.bytes);
        for (const auto& arguments :
             {std::vector<std::string>{bad.string(), good.string()},
              std::vector<std::string>{good.string(), bad.string(), "--diff", (folder / "diff.png").string()}})
        {
            EXPECT_EQ(Run(arguments), 2) << c.file << ": " << output;
            EXPECT_NE(output.find(bad.string() + ": "), std::string::npos) << c.file << ": " << output;
            EXPECT_NE(output.find(c.says), std::string::npos) << c.file << ": " << output;
        }
        EXPECT_FALSE(fs::exists(folder / "diff.png")) << c.file << ": no diff image for an unusable input";
    }
    struct CommandLine
    {
        std::vector<std::string> arguments;
        const char* says;
    };
    const CommandLine commandLines[] = {
        {{good.string()}, "usage: quellin-imagediff"},
        {{good.string(), good.string(), good.string()}, "usage: quellin-imagediff"},
        {{good.string(), good.string(), "--diff"}, "quellin-imagediff: --diff needs a value: the PNG file to write\n"},
    };
    for (const CommandLine& c : commandLines)
    {
        EXPECT_EQ(Run(c.arguments), 2) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
}
} // namespace
