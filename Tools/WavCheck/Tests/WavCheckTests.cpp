#include "Tools/WavCheck/WavCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace
{
std::string TempPath(const char* name)
{
    return testing::TempDir() + name;
}

// A 16-bit stereo WAV of `seconds` with `left(t)` and `right(t)`.
template<typename L, typename R>
void WriteWav(const std::string& path, int rate, double seconds, L left, R right)
{
    size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> pcm(frames * 2);
    for (size_t i = 0; i < frames; ++i)
    {
        double t = static_cast<double>(i) / rate;
        pcm[i * 2] = static_cast<int16_t>(std::lrint(left(t) * 32767));
        pcm[i * 2 + 1] = static_cast<int16_t>(std::lrint(right(t) * 32767));
    }
    uint32_t data = static_cast<uint32_t>(pcm.size() * 2);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * 4));
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(data);
    out.write(reinterpret_cast<const char*>(pcm.data()), data);
}

int RunTool(std::vector<std::string> args)
{
    std::vector<const char*> argv{"quellin-wavcheck"};
    for (auto& a : args)
        argv.push_back(a.c_str());
    return wavcheck::Main(static_cast<int>(argv.size()), argv.data());
}
} // namespace

TEST(WavCheck, MeasuresLevelFrequencyAndBalance)
{
    std::string path = TempPath("wavcheck_tone.wav");
    WriteWav(
        path, 22050, 1.0, [](double t) { return 0.5 * std::sin(2 * M_PI * 441.3 * t); },
        [](double t) { return 0.05 * std::sin(2 * M_PI * 441.3 * t); });
    wavcheck::Audio audio;
    std::string why;
    ASSERT_EQ(wavcheck::ReadWav(path, audio, why), wavcheck::ReadStatus::Ok) << why;
    EXPECT_EQ(audio.rate, 22050);
    EXPECT_NEAR(wavcheck::RmsDb(audio, 0, 0, 1), 20 * std::log10(0.5 / std::sqrt(2.0)), 0.05);
    EXPECT_NEAR(wavcheck::DominantFrequency(audio, -1, 0, 1), 441.3, 0.5);
    EXPECT_NEAR(wavcheck::BalanceDb(audio, 0, 1), 20.0, 0.1);
}

TEST(WavCheck, FindsOnsetsAfterQuiet)
{
    std::string path = TempPath("wavcheck_onsets.wav");
    auto burst = [](double t) { return (t > 0.25 && t < 0.35) || t > 0.7 ? 0.3 * std::sin(2 * M_PI * 300 * t) : 0.0; };
    WriteWav(path, 22050, 1.0, burst, burst);
    wavcheck::Audio audio;
    std::string why;
    ASSERT_EQ(wavcheck::ReadWav(path, audio, why), wavcheck::ReadStatus::Ok);
    std::vector<double> onsets = wavcheck::Onsets(audio);
    ASSERT_EQ(onsets.size(), 2u);
    EXPECT_NEAR(onsets[0], 0.25, 0.006);
    EXPECT_NEAR(onsets[1], 0.70, 0.006);
}

TEST(WavCheck, ExpectNamesTheFailingWindow)
{
    std::string path = TempPath("wavcheck_expect.wav");
    WriteWav(
        path, 22050, 1.0, [](double t) { return 0.5 * std::sin(2 * M_PI * 1000 * t); },
        [](double t) { return 0.5 * std::sin(2 * M_PI * 1000 * t); });
    struct Case
    {
        const char* spec;
        int exit;
    } cases[] = {
        {R"({"windows":[{"name":"tone","from":0,"seconds":1,"rms_db":[-10,-8],"frequency":[990,1010]}]})", 0},
        {R"({"windows":[{"name":"tone","frequency":[400,500]}]})", 1},
        {R"({"windows":[{"name":"quiet","channel":"left","rms_db":[-80,-60]}]})", 1},
        {R"({"onsets":[{"near":0.5,"tolerance":0.01}]})", 1},
        {R"(not json)", 2},
    };
    for (const Case& c : cases)
    {
        std::string spec = TempPath("wavcheck_spec.json");
        std::ofstream(spec) << c.spec;
        EXPECT_EQ(RunTool({path, "--expect", spec}), c.exit) << c.spec;
    }
}

TEST(WavCheck, BadFilesExitTwo)
{
    std::string truncated = TempPath("wavcheck_truncated.wav");
    WriteWav(
        truncated, 22050, 0.5, [](double) { return 0.1; }, [](double) { return 0.1; });
    {
        std::ifstream in(truncated, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    std::string text = TempPath("wavcheck_text.wav");
    std::ofstream(text) << "hello, not a sound";
    struct Case
    {
        std::string path;
        wavcheck::ReadStatus status;
    } cases[] = {
        {TempPath("wavcheck_missing.wav"), wavcheck::ReadStatus::Missing},
        {truncated, wavcheck::ReadStatus::Truncated},
        {text, wavcheck::ReadStatus::NotWav},
    };
    for (const Case& c : cases)
    {
        wavcheck::Audio audio;
        std::string why;
        EXPECT_EQ(wavcheck::ReadWav(c.path, audio, why), c.status) << c.path;
        EXPECT_EQ(RunTool({c.path}), 2) << c.path;
    }
}
