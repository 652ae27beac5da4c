// Audio in the content: clips from synth recipes (their samples, the bank windows they are stored
// in, the refusals with their texts), mixers with their groups and snapshots, sources and
// listeners in scenes naming them, the dump of what was stored, and rebuilds that give the same
// bytes.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "Tools/ContentBuilder/AudioClipSource.h"
#include "Tools/ContentBuilder/AudioMixerSource.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace
{
namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

const char* const kScene = R"({"objects": [
  {"name": "Ears", "components": [{"class": "AudioListener"}, {"class": "AudioLowPassFilter"}]},
  {"name": "Horn", "position": [0, 0, 5],
   "components": [{"class": "AudioSource", "m_audioClip": "@asset:audio/fx/Horn", "m_Volume": 0.5, "Loop": true,
                   "rolloffMode": 2, "OutputAudioMixerGroup": "@asset:audio/mixers/Main#Master/Music",
                   "rolloffCustomCurve": {"m_Curve": [{"time": 0, "value": 1, "inSlope": 0, "outSlope": 0},
                                                      {"time": 1, "value": 0, "inSlope": 0, "outSlope": 0}]}},
                  {"class": "AudioEchoFilter"}]}
]})";

const char* const kHorn = R"({"rate": 22050, "seconds": 0.5, "loop": true, "loadType": "compressed",
  "layers": [{"wave": "saw", "hz": 220, "toHz": 110, "gain": 0.4, "attack": 0.01, "release": 0.05, "lowPass": 3000},
             {"wave": "noise", "seed": 9, "gain": 0.05, "highPass": 4000}]})";

const char* const kMixer = R"({
  "master": {"name": "Master", "children": [
    {"name": "Music", "volume": -3, "effects": [{"type": "lowpass", "wet": -6, "params": {"Cutoff freq": 2000}},
                                                {"type": "duck"}]},
    {"name": "Voice", "mute": true, "effects": [{"type": "send", "to": "Master/Music/duck", "level": -10}]}]},
  "snapshots": [{"name": "Normal"}, {"name": "Quiet", "values": {"Master/Music/volume": -20},
                                     "transitions": {"Master/Music/volume": "smoothstep"}}],
  "startSnapshot": "Quiet", "exposed": {"MusicVolume": "Master/Music/volume"}, "updateMode": "unscaled"})";

class AudioClipSources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-audioclips-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy(QUELLIN_CONTENT_SOURCES, folder / "Content", fs::copy_options::recursive);
        WriteText(folder / "Content" / "scenes" / "Boot.json", kScene);
        WriteText(folder / "Content" / "audio" / "fx" / "Horn.json", kHorn);
        WriteText(folder / "Content" / "audio" / "mixers" / "Main.json", kMixer);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string Build(const std::string& out = "Data")
    {
        return BuildContentFolder((folder / "Content").string(), (folder / out).string());
    }

    fs::path folder;
};
} // namespace

TEST(AudioClipSource, RecipesGiveTheirSamples)
{
    int32_t rate = 0, channels = 0;
    std::vector<int16_t> samples;
    ASSERT_EQ(SynthesizeRecipe(R"({"rate": 8000, "channels": 2, "seconds": 0.5,
                                   "layers": [{"wave": "square", "hz": 100, "gain": 0.5}]})",
                               rate, channels, samples),
              "");
    EXPECT_EQ(rate, 8000);
    EXPECT_EQ(channels, 2);
    ASSERT_EQ(samples.size(), 8000u);
    // A 100 Hz square: 40 samples high, 40 low, both channels alike.
    EXPECT_EQ(samples[0], 16384);
    EXPECT_EQ(samples[1], 16384);
    EXPECT_EQ(samples[2 * 39], 16384);
    EXPECT_EQ(samples[2 * 40], -16384);

    // A layer starts late and ends early; the rest is silence.
    ASSERT_EQ(SynthesizeRecipe(R"({"rate": 8000, "seconds": 1,
                                   "layers": [{"wave": "sine", "hz": 500, "start": 0.25, "seconds": 0.5}]})",
                               rate, channels, samples),
              "");
    EXPECT_EQ(samples[1999], 0);
    EXPECT_NE(samples[2002], 0);
    EXPECT_EQ(samples[6001], 0);

    // Noise is the same for a seed on every build and differs between seeds.
    std::vector<int16_t> a, b, c;
    const char* seeded = R"({"seconds": 0.1, "layers": [{"wave": "noise", "seed": %d}]})";
    char text[128];
    std::snprintf(text, sizeof text, seeded, 5);
    ASSERT_EQ(SynthesizeRecipe(text, rate, channels, a), "");
    ASSERT_EQ(SynthesizeRecipe(text, rate, channels, b), "");
    std::snprintf(text, sizeof text, seeded, 6);
    ASSERT_EQ(SynthesizeRecipe(text, rate, channels, c), "");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);

    const struct
    {
        const char* recipe;
        const char* error;
    } broken[] = {
        {R"([1])", "the source must be one JSON object"},
        {R"({"layers": []})", "layers: a list of at least one layer is expected"},
        {R"({"rate": 4000, "layers": [{}]})", "rate: 4000 is outside 8000 to 96000"},
        {R"({"rate": 22050.5, "layers": [{}]})", "rate: a whole number of samples per second is expected"},
        {R"({"channels": 9, "layers": [{}]})", "channels: 9 is outside 1 to 8"},
        {R"({"loadType": "zipped", "layers": [{}]})",
         "loadType: \"decoded\", \"compressed\" or \"streamed\" is expected"},
        {R"({"layers": [{"wave": "pulse"}]})", "layers[0].wave: \"pulse\" is not sine, square, saw, triangle or noise"},
        {R"({"layers": [{}, {"gain": 2}]})", "layers[1].gain: 2 is outside 0 to 1"},
        {R"({"layers": [{"hz": "high"}]})", "layers[0].hz: a number is expected"},
        {R"({"layers": [{"volume": 1}]})", "layers[0].volume: not a member of a recipe here"},
        {R"({"loop": 1, "layers": [{}]})", "loop: true or false is expected"},
        {R"({"lenght": 1, "layers": [{}]})", "lenght: not a member of a recipe here"},
        {R"({"layers": [5]})", "layers[0]: a layer is an object"},
        {R"({"encoding": "mp3", "layers": [{}]})", "encoding: \"pcm\" or \"vorbis\" is expected"},
    };
    for (const auto& c : broken)
        EXPECT_EQ(SynthesizeRecipe(c.recipe, rate, channels, samples), c.error) << c.recipe;
}

TEST_F(AudioClipSources, ClipsSourcesAndListenersAreStoredDumpedAndRebuiltAlike)
{
    ASSERT_EQ(Build(), "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder((folder / "Data").string(), listing), "");
    for (const char* line :
         {"AudioClip (class 83", "m_Name = \"Horn\"", "m_LoadType = 1", "m_Frequency = 22050",
          "m_Source = \"sharedassets0.assets.resource\"", "AudioSource (class 82", "m_Volume = 0.5", "rolloffMode = 2",
          "AudioListener (class 81", "AudioLowPassFilter (class 169", "AudioEchoFilter (class 168",
          "AudioMixer (class 240", "AudioMixerGroup (class 273", "AudioMixerSnapshot (class 272", "m_Name = \"Voice\"",
          "m_Name = \"Quiet\"", "m_UpdateMode = 1", "numSideChainBuffers = 1"})
        EXPECT_NE(listing.find(line), std::string::npos) << line;
    const std::string bank = ReadBytes(folder / "Data" / "sharedassets0.assets.resource");
    ASSERT_GE(bank.size(), 16u);
    EXPECT_EQ(bank.substr(0, 4), "QSB1");

    ASSERT_EQ(Build("Again"), "");
    for (const char* file : {"sharedassets0.assets", "sharedassets0.assets.resource", "level0"})
        EXPECT_EQ(ReadBytes(folder / "Data" / file), ReadBytes(folder / "Again" / file)) << file;
}

TEST_F(AudioClipSources, BrokenRecipesAndSourcesNameTheFileAndMember)
{
    const struct
    {
        const char* fault;
        const char* file;
        const char* text;
        const char* expected;
    } cases[] = {
        {"a recipe with an unknown wave", "audio/fx/Horn.json", R"({"layers": [{"wave": "buzz"}]})",
         "Horn.json: layers[0].wave: \"buzz\" is not sine, square, saw, triangle or noise"},
        {"a recipe that is no JSON", "audio/fx/Horn.json", R"({"layers": )", "Horn.json: offset"},
        {"a source naming no clip of the build", "scenes/Boot.json",
         R"({"objects": [{"name": "S", "components": [{"class": "AudioSource", "m_audioClip": "@asset:audio/none"}]}]})",
         "m_audioClip"},
        {"a source member that does not exist", "scenes/Boot.json",
         R"({"objects": [{"name": "S", "components": [{"class": "AudioSource", "m_Volum": 1}]}]})", "m_Volum"},
        {"a filter without a source or listener", "scenes/Boot.json",
         R"({"objects": [{"name": "S", "components": [{"class": "AudioEchoFilter"}]}]})", "AudioEchoFilter"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        WriteText(folder / "Content" / "audio" / "fx" / "Horn.json", kHorn);
        WriteText(folder / "Content" / "scenes" / "Boot.json", kScene);
        WriteText(folder / "Content" / c.file, c.text);
        const std::string error = Build();
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

namespace
{
// A sound file libsndfile writes: a second of a 330 Hz sine, mono at 22,050 Hz.
void WriteSoundFile(const fs::path& path, int format)
{
    fs::create_directories(path.parent_path());
    SF_INFO info = {};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(22050);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * std::sin(2 * M_PI * 330 * i / 22050.0);
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
}
} // namespace

TEST_F(AudioClipSources, SoundFilesBesideTheRecipesAreClipsToo)
{
    WriteSoundFile(folder / "Content" / "audio" / "files" / "Wave.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    WriteSoundFile(folder / "Content" / "audio" / "files" / "Lossless.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    WriteSoundFile(folder / "Content" / "audio" / "files" / "Vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    WriteText(folder / "Content" / "audio" / "files" / "Encoded.json",
              R"({"encoding": "vorbis", "layers": [{"wave": "sine", "hz": 440}]})");
    ASSERT_EQ(Build(), "");
    ASSERT_EQ(Build("Again"), "");
    EXPECT_EQ(ReadBytes(folder / "Data" / "sharedassets0.assets.resource"),
              ReadBytes(folder / "Again" / "sharedassets0.assets.resource"))
        << "the Vorbis encoding is the same on every build";
    std::string listing;
    ASSERT_EQ(DumpContentFolder((folder / "Data").string(), listing), "");
    for (const char* name :
         {"m_Name = \"Wave\"", "m_Name = \"Lossless\"", "m_Name = \"Vorbis\"", "m_Name = \"Encoded\""})
        EXPECT_NE(listing.find(name), std::string::npos) << name;
    EXPECT_NE(listing.find("m_CompressionFormat = 1"), std::string::npos) << "FLAC and Vorbis stay compressed";

    const struct
    {
        const char* fault;
        const char* file;
        const char* expected;
    } cases[] = {
        {"bytes that are no sound", "audio/files/Noise.ogg", "Noise.ogg: not a sound file libsndfile reads"},
        {"a WAV file named .flac", "audio/files/Named.flac",
         "Named.flac: its contents are not what its extension names"},
        {"a recipe and a file of one name", "audio/fx/Horn.wav", "makes audio/fx/Horn too"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        if (std::string(c.fault) == "bytes that are no sound")
            WriteText(folder / "Content" / c.file, "OggS but not really");
        else
            WriteSoundFile(folder / "Content" / c.file, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        const std::string error = Build();
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        fs::remove(folder / "Content" / c.file);
    }
}

TEST(AudioMixerSource, TheTreeEffectsSnapshotsAndExposedNamesBecomeTheConstant)
{
    AudioMixerSource mixer;
    ASSERT_EQ(ReadAudioMixerSource("Main", kMixer, mixer), "");
    EXPECT_EQ(mixer.groupPaths, (std::vector<std::string>{"Master", "Master/Music", "Master/Voice"}));
    EXPECT_EQ(mixer.children[0], (std::vector<uint32_t>{1, 2}));
    const AudioMixerConstantData& c = mixer.constant;
    ASSERT_EQ(c.groups.size(), 3u);
    EXPECT_EQ(c.groups[2].parentConstantIndex, 0);
    EXPECT_TRUE(c.groups[2].mute);
    ASSERT_EQ(c.effects.size(), 3u);
    EXPECT_EQ(c.effects[0].type, 3); // the kit's low-pass, with its two parameters
    EXPECT_EQ(c.effects[0].parameterIndices.size(), 2u);
    EXPECT_EQ(c.effects[1].type, -5); // the duck, with seven
    EXPECT_EQ(c.effects[1].parameterIndices.size(), 7u);
    EXPECT_EQ(c.effects[1].prevEffectIndex, 0u);
    EXPECT_EQ(c.effects[2].type, -3);
    EXPECT_EQ(c.effects[2].sendTargetEffectIndex, 1u);
    EXPECT_EQ(c.numSideChainBuffers, 1u);
    ASSERT_EQ(c.snapshots.size(), 2u);
    const uint32_t musicVolume = c.groups[1].volumeIndex;
    EXPECT_EQ(c.snapshots[0].values[musicVolume], -3.0f);
    EXPECT_EQ(c.snapshots[1].values[musicVolume], -20.0f);
    EXPECT_EQ(c.snapshots[1].transitionTypes, std::vector<uint32_t>{1});
    EXPECT_EQ(c.snapshots[1].values[c.effects[0].parameterIndices[0]], 2000.0f);
    EXPECT_EQ(c.snapshots[0].values[c.effects[2].wetMixLevelIndex], -10.0f);
    EXPECT_EQ(c.exposedParameterIndices, std::vector<uint32_t>{musicVolume});
    EXPECT_EQ(mixer.startSnapshot, 1u);
    EXPECT_EQ(mixer.updateMode, 1);
    // GUIDs come from the names: the same on every build, different per group.
    AudioMixerSource again;
    ASSERT_EQ(ReadAudioMixerSource("Main", kMixer, again), "");
    EXPECT_TRUE(static_cast<const GUID&>(again.constant.groupGUIDs[1]) == static_cast<const GUID&>(c.groupGUIDs[1]));
    EXPECT_FALSE(static_cast<const GUID&>(c.groupGUIDs[1]) == static_cast<const GUID&>(c.groupGUIDs[2]));
}

TEST(AudioMixerSource, BrokenSourcesGiveTheMemberAndTheReason)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({})", "master: missing (the master group)"},
        {R"({"master": {"name": "M"}, "groups": []})", "(the mixer).groups: not a member here"},
        {R"({"master": {}})", "master.name: missing"},
        {R"({"master": {"name": "M", "volume": 30}})", "master.volume: 30 is outside -80 to 20"},
        {R"({"master": {"name": "M", "mute": 1}})", "master.mute: true or false is expected"},
        {R"({"master": {"name": "M/N"}})", "master.name: '/', '#' and '@' cannot be part of a group's name"},
        {R"({"master": {"name": "M", "children": [{"name": "A"}, {"name": "A"}]}})",
         "master.children[1].name: a second group M/A"},
        {R"({"master": {"name": "M", "effects": [{"type": "flanger"}]}})",
         "master.effects[0].type: 'flanger' is none of attenuation, send, receive, duck, lowpass, highpass, echo, "
         "distortion, chorus, sfxreverb"},
        {R"({"master": {"name": "M", "effects": [{"type": "lowpass", "params": {"Cutoff": 100}}]}})",
         "master.effects[0].params.Cutoff: not a parameter of lowpass (Cutoff freq, Resonance)"},
        {R"({"master": {"name": "M", "effects": [{"type": "lowpass", "params": {"Resonance": 20}}]}})",
         "master.effects[0].params.Resonance: 20 is outside 1 to 10"},
        {R"({"master": {"name": "M", "effects": [{"type": "send"}]}})",
         "master.effects[0].to: missing: the receive or duck effect it sends to (\"<group path>/<effect>\")"},
        {R"({"master": {"name": "M", "effects": [{"type": "send", "to": "M/none"}]}})",
         "master.effects[0].to: no effect M/none in this mixer"},
        {R"({"master": {"name": "M", "effects": [{"type": "lowpass"}, {"type": "send", "to": "M/lowpass"}]}})",
         "master.effects[1].to: M/lowpass is no receive or duck effect"},
        {R"({"master": {"name": "M", "effects": [{"type": "receive", "wet": 0}]}})",
         "master.effects[0].wet: this effect has no wet level"},
        {R"({"master": {"name": "M", "effects": [{"type": "echo"}, {"type": "echo"}]}})",
         "master.effects[1].name: a second effect M/echo (name one of them)"},
        {R"({"master": {"name": "M"}, "snapshots": [{"name": "S", "values": {"M/loudness": 1}}]})",
         "snapshots[0].values.M/loudness: no parameter of this mixer"},
        {R"({"master": {"name": "M"}, "snapshots": [{"name": "S", "transitions": {"M/volume": "bounce"}}]})",
         "snapshots[0].transitions.M/volume: linear, smoothstep, squared, sqrt, immediate or atEnd is expected"},
        {R"({"master": {"name": "M"}, "snapshots": [{"name": "S"}, {"name": "S"}]})",
         "snapshots[1].name: a second snapshot S"},
        {R"({"master": {"name": "M"}, "startSnapshot": "Loud"})", "startSnapshot: no snapshot Loud"},
        {R"({"master": {"name": "M"}, "exposed": {"V": "M/gain"}})", "exposed.V: no parameter M/gain in this mixer"},
        {R"({"master": {"name": "M"}, "updateMode": 2})", "updateMode: \"scaled\" or \"unscaled\" is expected"},
        {R"({"master": {"name": "M"}, "outputGroup": "@asset:audio/mixers/Main#M"})",
         "outputGroup: a mixer cannot play into its own group"},
        {R"({"master": {"name": "M"}, "outputGroup": "audio/mixers/Other"})",
         "outputGroup: \"@asset:audio/mixers/<mixer>#<group path>\" is expected"},
    };
    for (const auto& c : cases)
    {
        AudioMixerSource mixer;
        EXPECT_EQ(ReadAudioMixerSource("Main", c.text, mixer), c.error) << c.text;
    }
}

TEST_F(AudioClipSources, ABrokenMixerNamesItsFileAndAnOutputGroupOfNoMixerIsRefused)
{
    WriteText(folder / "Content" / "audio" / "mixers" / "Main.json", R"({"master": {"name": "M", "pitch": 0}})");
    EXPECT_EQ(Build(), "audio/mixers/Main.json: master.pitch: 0 is outside 0.01 to 10");
    WriteText(folder / "Content" / "audio" / "mixers" / "Main.json", kMixer);
    WriteText(folder / "Content" / "audio" / "mixers" / "Side.json",
              R"({"master": {"name": "S"}, "outputGroup": "@asset:audio/mixers/Main#Master/Drums"})");
    EXPECT_EQ(Build(), "audio/mixers/Side.json: outputGroup: no group audio/mixers/Main#Master/Drums among the mixers");
}
