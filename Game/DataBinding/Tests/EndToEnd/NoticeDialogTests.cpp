// The notice view and the bound confirmation dialog end to end: quellin-player headless at
// 480x270 on the virtual clock, on the project's content with NoticeFixture.json as its one scene
// (the two prefabs with a camera, the event system, the interface listener and the console's
// feed). notice-console.txt publishes an error and a success notice on two following frames and
// asks a question; notice-input.txt touches the dialog's OK button. The waiting question must log
// its answer, the screens with the dialog up and after it closed must match look/, and the run's
// WAV must hold both notice sounds playing together after a quiet start. QUELLIN_UPDATE_NOTICE_DIALOG=1
// rewrites the references instead of comparing. One run of 60 frames: about a second.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "Tests/Support/ChildProcess.h"
#include "Tools/ImageDiff/ImageDiff.h"
#include "Tools/WavCheck/WavCheck.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kFolder = QUELLIN_NOTICE_DIALOG_FOLDER;
// The dialog up over both notices; the dialog closed by the touch, the notices still shown.
const std::vector<int> kFrames = {20, 40};
constexpr const char* kFrameList = "20,40";
// The console runs a line a frame from the scene's first: the notices are lines 4 and 5.
constexpr double kFirstNoticeSeconds = 3.0 / 60;
constexpr double kSecondNoticeSeconds = 4.0 / 60;
// The run's frame count: its mix lasts as long as these frames did.
constexpr int kRunFrames = 60;

std::string FrameName(int frame)
{
    char name[32];
    std::snprintf(name, sizeof(name), "frame-%06d.png", frame);
    return name;
}

// The level in dBFS of one frequency over a stretch of the left channel (a single DFT bin).
double ToneDb(const wavcheck::Audio& audio, double hz, double from, double seconds)
{
    const size_t first = size_t(from * audio.rate);
    const size_t count = size_t(seconds * audio.rate);
    const std::vector<float>& left = audio.samples[0];
    double re = 0, im = 0;
    for (size_t i = 0; i < count && first + i < left.size(); ++i)
    {
        const double phase = 2 * M_PI * hz * double(i) / audio.rate;
        re += left[first + i] * std::cos(phase);
        im += left[first + i] * std::sin(phase);
    }
    const double amplitude = 2 * std::hypot(re, im) / double(count);
    return 20 * std::log10(std::max(amplitude, 1e-9));
}

class NoticeDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("quellin-notice-dialog-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        // The project's content with the fixture as its only scene.
        const fs::path content = root / "content";
        fs::copy(QUELLIN_CONTENT_SOURCES, content, fs::copy_options::recursive);
        fs::copy_file(kFolder / "NoticeFixture.json", content / "scenes" / "NoticeFixture.json");
        const fs::path settings = content / "engine" / "BuildSettings.json";
        const std::string text = ReadWholeFile(settings);
        std::ofstream(settings, std::ios::binary) << std::regex_replace(
            text, std::regex("\"scenes\": *\\[[^\\]]*\\]"), "\"scenes\": [\"Assets/Scenes/NoticeFixture.quellin\"]");
        const std::string command = std::string(QUELLIN_CONTENT_BUILDER) + " " + content.string() + " " +
                                    (root / "bundle" / "Data").string() + " > " + (root / "build.log").string() +
                                    " 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << ReadWholeFile(root / "build.log");
    }
    void TearDown() override
    {
        if (!HasFailure())
            fs::remove_all(root);
    }

    fs::path root;
};

TEST_F(NoticeDialog, NoticesShowAndSoundAndATouchAnswersTheQuestion)
{
    const bool update = std::getenv("QUELLIN_UPDATE_NOTICE_DIALOG") != nullptr;
    const fs::path run = root / "run";
    fs::create_directories(run / "home");
    fs::create_directories(run / "captures");
    const std::vector<std::string> arguments = {QUELLIN_PLAYER_PROGRAM,
                                                "-bundle",
                                                (root / "bundle").string(),
                                                "-container",
                                                (run / "container").string(),
                                                "-headless",
                                                "-clock",
                                                "virtual",
                                                "-screen",
                                                "480x270@1",
                                                "-console",
                                                (kFolder / "notice-console.txt").string(),
                                                "-input-script",
                                                (kFolder / "notice-input.txt").string(),
                                                "-audio-out",
                                                "wav:" + (run / "mix.wav").string(),
                                                "-screenshot",
                                                (run / "captures").string(),
                                                "-screenshot-frames",
                                                kFrameList,
                                                "-frames",
                                                "60"};
    const int status = RunChildProgram(arguments, run / "output.txt", run / "home");
    const std::string output = ReadWholeFile(run / "output.txt");
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;

    // Every console line ran, and the question heard the OK button.
    for (const char* line : {"[console] notice 3 The harbour is full: ok", "[console] notice 4 Fleet saved: ok",
                             "[console] ask Scuttle Sink this ship?: started", "[confirm] Scuttle: IsConfirmed True"})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;

    // The error notice's low buzz and the success notice's high glide: quiet until the first
    // notice's frame, the buzz from that frame's sample, the glide joining it a frame later.
    wavcheck::Audio audio;
    std::string why;
    ASSERT_EQ(wavcheck::ReadWav((run / "mix.wav").string(), audio, why), wavcheck::ReadStatus::Ok) << why;
    ASSERT_GT(audio.frames(), 0u);
    const double frameSeconds = double(audio.frames()) / audio.rate / kRunFrames;
    const long long onsetFrame = wavcheck::FirstFrameAbove(audio, 0.01f);
    ASSERT_GE(onsetFrame, 0) << "no sound in the run's mix";
    const double onset = double(onsetFrame) / audio.rate;
    EXPECT_GE(onset, kFirstNoticeSeconds);
    EXPECT_LE(onset, kSecondNoticeSeconds + 2 * frameSeconds + 0.003);
    // A frame's first sample (the buzz's first samples are below the threshold for a moment).
    const double framesIn = onset / frameSeconds;
    EXPECT_NEAR(framesIn, std::round(framesIn), 0.003 / frameSeconds) << "the sound starts between frames";
    EXPECT_LT(wavcheck::RmsDb(audio, -1, 0, onset - 0.001), -90.0) << "sound before the notices";
    const double errorTone = ToneDb(audio, 210, onset + 0.005, 0.02);
    const double both = std::round(framesIn) * frameSeconds + frameSeconds + 0.005;
    const double successTone = ToneDb(audio, 1380, both, 0.02);
    const double between = ToneDb(audio, 700, both, 0.02);
    EXPECT_GT(errorTone, -24.0) << "the error notice's sound";
    EXPECT_GT(successTone, -24.0) << "the success notice's sound, over the error's";
    EXPECT_LT(between, std::min(errorTone, successTone) - 12) << "neither sound's band";
    // Two short sounds, nothing after them.
    EXPECT_LT(wavcheck::RmsDb(audio, -1, onset + 0.3, 0.5), -90.0);

    if (update)
    {
        fs::create_directories(kFolder / "look");
        for (int frame : kFrames)
            fs::copy_file(run / "captures" / FrameName(frame), kFolder / "look" / FrameName(frame),
                          fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "rewrote the references in " << (kFolder / "look");
    }
    for (int frame : kFrames)
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        DiffImage got, want;
        ASSERT_EQ(ReadDiffImage((run / "captures" / FrameName(frame)).string(), got), "");
        ASSERT_EQ(ReadDiffImage((kFolder / "look" / FrameName(frame)).string(), want), "")
            << "make it with QUELLIN_UPDATE_NOTICE_DIALOG=1";
        const ImageComparison result = CompareImages(got, want);
        EXPECT_TRUE(result.matches) << DescribeComparison(got, want, result);
    }
}
} // namespace
