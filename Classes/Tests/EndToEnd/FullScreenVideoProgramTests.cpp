// Full-screen video in the player program: a movie the content builder made from a recipe (two
// seconds of 160 x 120 at 15 frames a second with a 440 Hz tone) started by the input script at
// frame 10 of a headless lockstep run. Its captures match the references, its tone is in the WAV
// for the movie's two seconds and nowhere else, the engine's frames come back after it, and a
// scripted tap on a cancel-on-touch movie ends picture and tone at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/ProjectBundle.h"

namespace fs = std::filesystem;

namespace
{
constexpr const char* kRecipe =
    R"({"size": [160, 120], "rate": 15, "seconds": 2, "keyInterval": 15, "tone": {"hz": 440, "gain": 0.5, "rate": 22050}})";

// 16-bit PCM of a WAV file, the first channel, and its rate; empty when it is none.
std::vector<int16_t> ReadWavLeft(const fs::path& path, int& rate)
{
    const std::string bytes = ReadWholeFile(path);
    std::vector<int16_t> left;
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0)
        return left;
    size_t at = 12;
    int channels = 0;
    while (at + 8 <= bytes.size())
    {
        const std::string id = bytes.substr(at, 4);
        uint32_t size = 0;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (id == "fmt " && at + 24 <= bytes.size())
        {
            uint16_t c = 0;
            std::memcpy(&c, &bytes[at + 10], 2);
            std::memcpy(&rate, &bytes[at + 12], 4);
            channels = c;
        }
        else if (id == "data" && channels > 0)
        {
            const size_t end = std::min(bytes.size(), at + 8 + size_t(size));
            for (size_t i = at + 8; i + 2 * size_t(channels) <= end; i += 2 * size_t(channels))
            {
                int16_t sample = 0;
                std::memcpy(&sample, &bytes[i], 2);
                left.push_back(sample);
            }
            return left;
        }
        at += 8 + size + (size & 1);
    }
    return left;
}

// The amplitude of 440 Hz in the samples from `from` for `seconds` (Goertzel).
double ToneAt(const std::vector<int16_t>& samples, int rate, double from, double seconds)
{
    const size_t begin = size_t(from * rate), count = size_t(seconds * rate);
    if (begin + count > samples.size() || count == 0)
        return -1;
    const double k = 440.0 * double(count) / rate, c = 2 * std::cos(2 * M_PI * k / double(count));
    double s1 = 0, s2 = 0;
    for (size_t i = begin; i < begin + count; ++i)
    {
        const double s0 = samples[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / double(count);
}

class FullScreenVideo : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Root = fs::temp_directory_path() / ("quellin-fullscreen-video-" + std::to_string(getpid()));
        fs::remove_all(s_Root);
        // The game ships no movie: the test's data are the game's with the movie file one recipe
        // adds (Raw/intro.qmov), in a copy of the run's shared data.
        fs::create_directories(s_Root / "movie" / "movies");
        std::ofstream(s_Root / "movie" / "movies" / "intro.json") << kRecipe;
        s_DataProblem = ProvideProjectDataCopy(s_Root / "bundle" / "Data");
        if (s_DataProblem.empty())
            s_DataProblem = AddBuiltFilesToProjectData(s_Root / "movie", s_Root / "bundle" / "Data", s_Root / "build");
    }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }

    void SetUp() override
    {
        ASSERT_EQ(s_DataProblem, "");
        m_Folder = s_Root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "home");
    }

    fs::path movie() const { return s_Root / "bundle" / "Data" / "Raw" / "intro.qmov"; }

    // A headless run of `frames` frames at 400 x 240 pixels with the script's lines, capturing
    // `captures`, its mix in `wav`.
    int run(const std::string& script, int frames, const std::string& captures,
            const std::string& graphics = "-headless")
    {
        std::ofstream(m_Folder / "script.txt") << script;
        return RunChildProgram({QUELLIN_PLAYER_PROGRAM, "-bundle", (s_Root / "bundle").string(), graphics, "-screen",
                                "400x240@1", "-frames", std::to_string(frames), "-screenshot",
                                (m_Folder / "shots").string(), "-screenshot-frames", captures, "-input-script",
                                (m_Folder / "script.txt").string(), "-audio-out", "wav:" + wav().string(), "-container",
                                (m_Folder / "container").string()},
                               m_Folder / "output.txt", m_Folder / "home");
    }
    fs::path shot(int frame) const
    {
        char name[32];
        std::snprintf(name, sizeof(name), "frame-%06d.png", frame);
        return m_Folder / "shots" / name;
    }
    fs::path wav() const { return m_Folder / "mix.wav"; }
    static fs::path reference(const char* name) { return fs::path(QUELLIN_VIDEO_REFERENCES) / name; }
    // quellin-imagediff's verdict: 0 a match, 1 a mismatch, 2 a missing or broken file.
    int compare(const fs::path& a, const fs::path& b) const
    {
        return RunChildProgram({QUELLIN_IMAGEDIFF_PROGRAM, a.string(), b.string()}, m_Folder / "diff.txt",
                               m_Folder / "home");
    }
    std::string output() const { return ReadWholeFile(m_Folder / "output.txt"); }

    static fs::path s_Root;
    static std::string s_DataProblem;
    fs::path m_Folder;
};

fs::path FullScreenVideo::s_Root;
std::string FullScreenVideo::s_DataProblem;
} // namespace

TEST_F(FullScreenVideo, AScriptedMoviePlaysOverThePausedEngineWithItsTone)
{
    // Both kinds show the same frames at the same ticks.
    for (const char* kind : {"mp", "avkit"})
    {
        SCOPED_TRACE(kind);
        ASSERT_EQ(run("10 video " + movie().string() + " " + kind + "\n", 200, "15,30,190"), 0) << output();
        EXPECT_EQ(compare(shot(15), reference("tick-15.png")), 0) << ReadWholeFile(m_Folder / "diff.txt");
        EXPECT_EQ(compare(shot(30), reference("tick-30.png")), 0) << ReadWholeFile(m_Folder / "diff.txt");
        // The engine's frames are back once the movie is over: its capture is the scene's.
        ASSERT_TRUE(fs::exists(shot(190)));
        EXPECT_EQ(compare(shot(190), reference("tick-30.png")), 1);

        int rate = 0;
        const std::vector<int16_t> left = ReadWavLeft(wav(), rate);
        ASSERT_GT(rate, 0);
        // The movie starts at tick 10 (a sixth of a second) and plays for two seconds.
        EXPECT_LT(ToneAt(left, rate, 0.0, 0.1), 1000) << "silence before";
        for (double at : {0.3, 1.0, 1.9})
            EXPECT_GT(ToneAt(left, rate, at, 0.1), 15000) << "the tone at " << at;
        EXPECT_LT(ToneAt(left, rate, 2.3, 0.5), 1000) << "silence after";
    }
}

TEST_F(FullScreenVideo, ATapEndsPictureAndToneWhenCancelOnTouchIsSet)
{
    ASSERT_EQ(
        run("10 video " + movie().string() + " cancel\n20 touch-down 1 50 50\n20 touch-up 1 50 50\n", 60, "15,21"), 0)
        << output();
    EXPECT_EQ(compare(shot(15), reference("tick-15.png")), 0) << ReadWholeFile(m_Folder / "diff.txt");
    ASSERT_TRUE(fs::exists(shot(21)));
    EXPECT_EQ(compare(shot(21), reference("tick-15.png")), 1) << "the engine's frame, not the movie's";
    int rate = 0;
    const std::vector<int16_t> left = ReadWavLeft(wav(), rate);
    ASSERT_GT(rate, 0);
    EXPECT_GT(ToneAt(left, rate, 0.2, 0.1), 15000) << "the tone before the tap";
    EXPECT_LT(ToneAt(left, rate, 0.4, 0.5), 1000) << "silence after the tap at a third of a second";
}

TEST_F(FullScreenVideo, WithoutGraphicsTheMovieKeepsItsTimingAndSound)
{
    ASSERT_EQ(run("10 video " + movie().string() + "\n", 200, "15", "-gfx-none"), 0) << output();
    EXPECT_FALSE(fs::exists(shot(15))) << "nothing is drawn";
    int rate = 0;
    const std::vector<int16_t> left = ReadWavLeft(wav(), rate);
    ASSERT_GT(rate, 0);
    EXPECT_GT(ToneAt(left, rate, 1.0, 0.1), 15000);
    EXPECT_LT(ToneAt(left, rate, 2.3, 0.5), 1000);
}
