// The audio module end to end: quellin-player on the project's data (written by the content
// builder) starts the audio kit from the project's audio settings and mixes into a WAV file in
// lockstep with the virtual clock, so the file's length follows the frames played and its rate
// is the project's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/ProjectBundle.h"
#include "Tools/WavCheck/WavCheck.h"

namespace fs = std::filesystem;

namespace
{
class AudioPlayer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Root = fs::temp_directory_path() / ("quellin-audio-player-" + std::to_string(getpid()));
        fs::remove_all(s_Root);
        s_DataProblem = ProvideProjectData(s_Root / "bundle" / "Data");
    }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }

    void SetUp() override { ASSERT_EQ(s_DataProblem, ""); }

    static fs::path s_Root;
    static std::string s_DataProblem;
};

fs::path AudioPlayer::s_Root;
std::string AudioPlayer::s_DataProblem;
} // namespace

TEST_F(AudioPlayer, HeadlessRunWritesTheMixAtTheProjectRate)
{
    const fs::path wav = s_Root / "run.wav";
    const HeadlessPlayerRun run = RunHeadlessPlayer(QUELLIN_PLAYER_PROGRAM, s_Root / "bundle", s_Root / "run",
                                                    {"-frames", "300", "-audio-out", "wav:" + wav.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("FMOD"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Error executing"), std::string::npos) << run.output;
    // The script side the configuration event goes through is there.
    EXPECT_EQ(run.output.find("InvokeOnAudioConfigurationChanged"), std::string::npos) << run.output;

    wavcheck::Audio audio;
    std::string why;
    ASSERT_EQ(wavcheck::ReadWav(wav.string(), audio, why), wavcheck::ReadStatus::Ok) << why;
    EXPECT_EQ(audio.rate, 22050);
    EXPECT_EQ(audio.channels, 2);
    // The game runs at 60 frames a second of virtual time: 300 frames are 5 s of mix, with at
    // most one frame's mix more for the frame before the first advance and the final part block.
    const double seconds = static_cast<double>(audio.frames()) / audio.rate;
    EXPECT_GE(seconds, 5.0);
    EXPECT_LE(seconds, 5.0 + 2.0 / 60);
    // The boot scene's music player starts the menu's music within the first frames.
    const long long first = wavcheck::FirstFrameAbove(audio, 0.001f);
    EXPECT_GE(first, 0);
    EXPECT_LT(first, audio.rate / 2);
    EXPECT_GT(wavcheck::RmsDb(audio, -1, 1.0, 3.0), -50.0);
}
