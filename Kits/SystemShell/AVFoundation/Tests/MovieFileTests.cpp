#include "Kits/SystemShell/AVFoundation/MovieFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include <unistd.h>

namespace
{
constexpr uint32_t kWidth = 8, kHeight = 6;

// Frame `f`'s picture: a gradient with a square that moves one pixel per frame, so deltas are
// neither empty nor whole pictures.
std::vector<uint8_t> Picture(uint32_t f, uint32_t width = kWidth, uint32_t height = kHeight)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            const bool square = x >= f % width && x < f % width + 2 && y < 2;
            p[0] = uint8_t(x * 30);
            p[1] = uint8_t(y * 40 + f);
            p[2] = square ? 255 : 0;
            p[3] = 255;
        }
    return pixels;
}

std::vector<int16_t> Samples(uint32_t f, uint32_t frames, uint32_t channels)
{
    std::vector<int16_t> samples(size_t(frames) * channels);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(int(f * 1000 + i * 7) % 65536 - 32768);
    return samples;
}

std::string Movie(uint32_t frames, uint32_t keyInterval, uint32_t channels, uint32_t samplesPerFrame = 5)
{
    plat::MovieWriter writer(kWidth, kHeight, 15, 1, channels ? 22050 : 0, channels);
    writer.setKeyInterval(keyInterval);
    for (uint32_t f = 0; f < frames; ++f)
    {
        const std::vector<int16_t> samples = Samples(f, channels ? samplesPerFrame : 0, channels);
        EXPECT_TRUE(writer.addFrame(Picture(f).data(), samples.data(), channels ? samplesPerFrame : 0));
    }
    return writer.bytes();
}

void Poke32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}
constexpr size_t kHeader = 48, kEntry = 32;
} // namespace

TEST(MovieFile, FramesAndAudioRoundTripExactly)
{
    struct Case
    {
        const char* name;
        uint32_t frames, keyInterval, channels;
    };
    const Case cases[] = {
        {"every frame a key", 7, 1, 2},
        {"deltas between keys", 7, 3, 1},
        {"one key, then deltas", 7, 30, 1},
        {"no audio", 4, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        std::unique_ptr<plat::MovieFile> movie =
            plat::MovieFile::fromBytes(Movie(c.frames, c.keyInterval, c.channels), &error);
        ASSERT_TRUE(movie) << error;
        const plat::MovieInfo& info = movie->info();
        EXPECT_EQ(info.width, kWidth);
        EXPECT_EQ(info.height, kHeight);
        EXPECT_EQ(info.frameCount, c.frames);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.sampleCount, c.channels ? c.frames * 5u : 0u);
        EXPECT_DOUBLE_EQ(info.durationSeconds(), c.frames / 15.0);
        std::vector<int16_t> all;
        for (uint32_t f = 0; f < c.frames; ++f)
        {
            EXPECT_EQ(movie->isKeyFrame(f), f % c.keyInterval == 0) << f;
            std::vector<uint8_t> pixels;
            ASSERT_TRUE(movie->decodeFrame(f, pixels, &error)) << error;
            EXPECT_EQ(pixels, Picture(f)) << "frame " << f;
            const std::vector<int16_t> samples = movie->frameAudio(f);
            EXPECT_EQ(samples, Samples(f, c.channels ? 5 : 0, c.channels)) << "frame " << f;
            all.insert(all.end(), samples.begin(), samples.end());
        }
        EXPECT_EQ(movie->allAudio(), all);
    }
}

TEST(MovieFile, SeekingDecodesFromTheKeyFrameBefore)
{
    std::unique_ptr<plat::MovieFile> movie = plat::MovieFile::fromBytes(Movie(10, 4, 0));
    ASSERT_TRUE(movie);
    struct Step
    {
        uint32_t frame;
        uint64_t inflated; // pictures inflated by this step
    };
    const Step steps[] = {
        {6, 3}, // key 4, then 5 and 6
        {6, 0}, // already decoded
        {7, 1}, // reading on
        {2, 3}, // back: key 0, 1, 2
        {9, 2}, // forward past a key: key 8, then 9
        {8, 1}, // a key frame alone
    };
    for (const Step& step : steps)
    {
        const uint64_t before = movie->inflatedFrames();
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(movie->decodeFrame(step.frame, pixels));
        EXPECT_EQ(pixels, Picture(step.frame)) << step.frame;
        EXPECT_EQ(movie->inflatedFrames() - before, step.inflated) << step.frame;
    }
    std::vector<uint8_t> pixels;
    std::string error;
    EXPECT_FALSE(movie->decodeFrame(10, pixels, &error));
    EXPECT_EQ(error, "frame 10 is past the movie's end");
}

TEST(MovieFile, DamagedFilesAreRefusedWithAReason)
{
    const std::string good = Movie(3, 2, 1);
    struct Case
    {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", [](std::string& b) { b.clear(); }, "not a movie file"},
        {"other magic", [](std::string& b) { b[0] = 'X'; }, "not a movie file"},
        {"later version", [](std::string& b) { Poke32(b, 4, 2); }, "movie file version 2 is not known"},
        {"zero width", [](std::string& b) { Poke32(b, 8, 0); }, "the movie's picture size is not allowed"},
        {"huge picture", [](std::string& b) { Poke32(b, 8, 8192), Poke32(b, 12, 8192); },
         "the movie's picture size is not allowed"},
        {"zero rate", [](std::string& b) { Poke32(b, 20, 0); }, "the movie's frame rate is zero"},
        {"too many channels", [](std::string& b) { Poke32(b, 32, 9); }, "the movie's audio format is not allowed"},
        {"no frames", [](std::string& b) { Poke32(b, 24, 0); }, "the movie has no frames"},
        {"a frame count beyond the file", [](std::string& b) { Poke32(b, 24, 0x7fffffff); },
         "the movie's index is longer than the file"},
        {"a first frame that is a delta", [](std::string& b) { Poke32(b, kHeader + 12, 1); },
         "frame 0: the first frame is not a key frame"},
        {"unknown kind", [](std::string& b) { Poke32(b, kHeader + kEntry + 12, 7); }, "frame 1: unknown frame kind"},
        {"picture past the end", [](std::string& b) { Poke32(b, kHeader + kEntry + 8, 0xffffff00); },
         "frame 1: the picture lies outside the file"},
        {"picture inside the index", [](std::string& b) { Poke32(b, kHeader + 2 * kEntry, 8); },
         "frame 2: the picture lies outside the file"},
        {"samples past the end", [](std::string& b) { Poke32(b, kHeader + 24, 0x40000000); },
         "frame 0: the samples lie outside the file"},
        {"a sample count the chunks do not give", [](std::string& b) { Poke32(b, 40, 16); },
         "the frames' samples do not add up to the movie's sample count"},
        {"cut short", [](std::string& b) { b.resize(b.size() - 3); }, "frame 2: the samples lie outside the file"},
        // A frame without samples still names where they would lie; that place is in the file.
        {"samples of none past the end",
         [](std::string& b) {
             Poke32(b, kHeader + kEntry + 24, 0);
             Poke32(b, 40, 10);
             Poke32(b, kHeader + kEntry + 16, 0xffff0000), Poke32(b, kHeader + kEntry + 20, 0xffffffff);
         },
         "frame 1: the samples lie outside the file"},
        {"samples of none inside the index",
         [](std::string& b) {
             Poke32(b, kHeader + kEntry + 24, 0);
             Poke32(b, 40, 10);
             Poke32(b, kHeader + kEntry + 16, 8);
         },
         "frame 1: the samples lie outside the file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.damage(bytes);
        std::string error;
        EXPECT_FALSE(plat::MovieFile::fromBytes(bytes, &error));
        EXPECT_EQ(error, c.reason);
    }
}

TEST(MovieFile, APictureThatInflatesToAnotherSizeFailsItsDecode)
{
    // The header says 8 x 6, but frame 1's bytes are a deflated picture of 8 x 5.
    std::string bytes = Movie(3, 1, 0);
    plat::MovieWriter smaller(kWidth, kHeight - 1, 15, 1);
    ASSERT_TRUE(smaller.addFrame(Picture(0, kWidth, kHeight - 1).data(), nullptr, 0));
    const std::string other = smaller.bytes();
    const size_t otherSize = other.size() - kHeader - kEntry;
    const std::string otherPicture = other.substr(kHeader + kEntry, otherSize);
    // Frame 1's picture replaced by the smaller one, appended at the file's end.
    Poke32(bytes, kHeader + kEntry + 0, uint32_t(bytes.size()));
    Poke32(bytes, kHeader + kEntry + 4, 0);
    Poke32(bytes, kHeader + kEntry + 8, uint32_t(otherPicture.size()));
    bytes += otherPicture;
    std::string error;
    std::unique_ptr<plat::MovieFile> movie = plat::MovieFile::fromBytes(bytes, &error);
    ASSERT_TRUE(movie) << error;
    std::vector<uint8_t> pixels;
    EXPECT_TRUE(movie->decodeFrame(0, pixels));
    EXPECT_FALSE(movie->decodeFrame(1, pixels, &error));
    EXPECT_EQ(error, "frame 1: the picture does not inflate to the movie's size");
    // The decoder starts again from a key frame rather than trusting what it had.
    ASSERT_TRUE(movie->decodeFrame(2, pixels, &error)) << error;
    EXPECT_EQ(pixels, Picture(2));
}

TEST(MovieFile, TheWriterRefusesWhatNoFileHolds)
{
    struct Case
    {
        const char* name;
        uint32_t width, height, num, den, rate, channels;
    };
    const Case cases[] = {
        {"zero height", 4, 0, 15, 1, 0, 0},
        {"zero rate denominator", 4, 4, 15, 0, 0, 0},
        {"audio rate without channels", 4, 4, 15, 1, 22050, 0},
        {"channels without a rate", 4, 4, 15, 1, 0, 2},
    };
    const std::vector<uint8_t> pixels(4 * 4 * 4);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        plat::MovieWriter writer(c.width, c.height, c.num, c.den, c.rate, c.channels);
        std::string error;
        EXPECT_FALSE(writer.addFrame(pixels.data(), nullptr, 0, &error));
        EXPECT_FALSE(error.empty());
    }
    plat::MovieWriter silent(4, 4, 15, 1);
    const int16_t sample = 0;
    std::string error;
    EXPECT_FALSE(silent.addFrame(pixels.data(), &sample, 1, &error));
    EXPECT_EQ(error, "samples given for a movie without audio");
}

TEST(MovieFile, FilesWrittenReadBack)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("moviefile-" + std::to_string(::getpid()) + ".qmov");
    plat::MovieWriter writer(kWidth, kHeight, 30000, 1001, 8000, 1);
    const std::vector<int16_t> samples = Samples(0, 3, 1);
    ASSERT_TRUE(writer.addFrame(Picture(0).data(), samples.data(), 3));
    std::string error;
    ASSERT_TRUE(writer.writeFile(path.string(), &error)) << error;
    std::unique_ptr<plat::MovieFile> movie = plat::MovieFile::open(path.string(), &error);
    std::filesystem::remove(path);
    ASSERT_TRUE(movie) << error;
    EXPECT_EQ(movie->info().rateNumerator, 30000u);
    EXPECT_EQ(movie->info().rateDenominator, 1001u);
    EXPECT_EQ(movie->frameAudio(0), samples);
    EXPECT_FALSE(plat::MovieFile::open(path.string(), &error));
    EXPECT_EQ(error, path.string() + ": cannot be opened");
}
