// Audio in the content: clips from synth recipes (their samples, the bank windows they are stored
// in, the refusals with their texts), mixers with their groups and snapshots, sources and
// listeners in scenes naming them, the dump of what was stored, and rebuilds that give the same
// bytes.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "Runtime/Audio/AudioClip.h"
#include "Tools/ContentBuilder/AudioClipSource.h"
#include "Tools/ContentBuilder/AudioMixerSource.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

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
        WriteMinimalContent(folder / "Content");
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

namespace
{
// The frequency of a stretch of samples from its rising zero crossings.
double CrossingHz(const std::vector<int16_t>& samples, int rate, double from, double seconds)
{
    const size_t begin = static_cast<size_t>(from * rate), end = static_cast<size_t>((from + seconds) * rate);
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = begin + 1; i < end && i < samples.size(); ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0)
        {
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    return crossings < 2 ? 0 : (crossings - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

int Largest(const std::vector<int16_t>& samples, size_t from, size_t to)
{
    int largest = 0;
    for (size_t i = from; i < to && i < samples.size(); ++i)
        largest = std::max(largest, std::abs(static_cast<int>(samples[i])));
    return largest;
}
} // namespace

TEST(AudioClipSource, NotesPlayTheirPitchesAtTheTempoAndLoopsFoldTheirTailsBack)
{
    int32_t rate = 0, channels = 0;
    std::vector<int16_t> samples;
    // 120 beats a minute: half a second a beat. C4, a rest, then A4 for two beats.
    const char* tune = R"({"rate": 22050, "tempo": 120, "beats": 4,
        "instruments": {"lead": [{"wave": "sine", "gain": 0.5}, {"wave": "sine", "ratio": 2, "gain": 0.1}]},
        "notes": [{"instrument": "lead", "sequence": "C4:1 -:1 A4:2"}]})";
    ASSERT_EQ(SynthesizeRecipe(tune, rate, channels, samples), "");
    ASSERT_EQ(samples.size(), 44100u);
    EXPECT_NEAR(CrossingHz(samples, rate, 0.05, 0.4), 261.63, 2);
    EXPECT_EQ(Largest(samples, 11100, 22050), 0) << "the rest is silent";
    EXPECT_NEAR(CrossingHz(samples, rate, 1.05, 0.9), 440, 2);
    // The second partial an octave up: the wave is no plain sine, its peak above 0.5.
    EXPECT_GT(Largest(samples, 0, 11025), 16384 + 1000);

    // A note held past the end of a loop sounds again at its start; without the loop it is cut.
    const char* past = R"({"rate": 8000, "tempo": 60, "beats": 2, "loop": %s,
        "instruments": {"pad": {"wave": "sine", "gain": 0.5}},
        "notes": [{"instrument": "pad", "from": 1.5, "sequence": "A4:1"}]})";
    char text[512];
    std::snprintf(text, sizeof text, past, "true");
    ASSERT_EQ(SynthesizeRecipe(text, rate, channels, samples), "");
    EXPECT_GT(Largest(samples, 0, 3000), 15000) << "the tail folded onto the start";
    EXPECT_EQ(Largest(samples, 4200, 11900), 0);
    std::snprintf(text, sizeof text, past, "false");
    ASSERT_EQ(SynthesizeRecipe(text, rate, channels, samples), "");
    EXPECT_EQ(Largest(samples, 0, 11900), 0);

    // "peak" scales the mix to its level: -6 dBFS is half of full scale.
    ASSERT_EQ(SynthesizeRecipe(R"({"seconds": 0.2, "peak": -6.0206, "layers": [{"wave": "noise", "gain": 0.1}]})", rate,
                               channels, samples),
              "");
    EXPECT_NEAR(Largest(samples, 0, samples.size()), 16384, 2);

    const struct
    {
        const char* recipe;
        const char* error;
    } broken[] = {
        {R"({"beats": 4, "layers": [{}]})", "beats: a length in beats needs a tempo"},
        {R"({"tempo": 90, "beats": 4, "seconds": 2, "layers": [{}]})",
         "beats: a clip's length is given in seconds or in beats, not both"},
        {R"({"notes": [], "instruments": {}})", "tempo: notes need a tempo in beats per minute"},
        {R"({"tempo": 90, "notes": [{"instrument": "horn", "sequence": "C4:1"}]})",
         "notes[0].instrument: \"horn\" is not one of the instruments"},
        {R"({"tempo": 90, "instruments": {"horn": {}}, "notes": [{"instrument": "horn", "sequence": "C4:1 H4:1"}]})",
         "notes[0].sequence: note 1 \"H4\" is not a pitch (\"C4\", \"F#3\", \"Bb2\"), \"x\" or \"-\""},
        {R"({"tempo": 90, "instruments": {"horn": {}}, "notes": [{"instrument": "horn", "sequence": "C4"}]})",
         "notes[0].sequence: note 0 \"C4\": a pitch and a length in beats are expected (\"C4:1\")"},
        {R"({"tempo": 90, "instruments": {"horn": {"hz": 440}}, "notes": []})",
         "instruments.horn.hz: not a member of a recipe here"},
        {R"({"tempo": 90, "instruments": {"horn": [{}, {"ratio": 100}]}, "notes": []})",
         "instruments.horn[1].ratio: 100 is outside 0.01 to 64"},
        {R"({"loopFade": 0.1, "layers": [{}]})", "loopFade: only a looping clip has a loop point to smooth"},
        {R"({"seconds": 0.1, "loop": true, "loopFade": 0.1, "layers": [{}]})", "loopFade: longer than half the clip"},
        {R"({"peak": 3, "layers": [{}]})", "peak: 3 is outside -60 to 0"},
    };
    for (const auto& c : broken)
        EXPECT_EQ(SynthesizeRecipe(c.recipe, rate, channels, samples), c.error) << c.recipe;
}

// The game's own sounds: each recipe gives the same samples on every build, mono at the mixing
// rate, its peak at or below -1 dBFS, and a loop joins its end to its start without a step (no
// larger than the steps inside the clip; for a held sound, the level on both sides alike).
TEST(AudioClipSource, TheGamesSoundsAreAlikeEveryBuildBelowFullScaleAndLoopWithoutAStep)
{
    const fs::path audio = fs::path(QUELLIN_CONTENT_SOURCES) / "audio";
    int recipes = 0;
    for (const char* folder : {"sfx", "music"})
        for (const fs::directory_entry& entry : fs::directory_iterator(audio / folder))
        {
            if (entry.path().extension() != ".json")
                continue;
            SCOPED_TRACE(entry.path().string());
            ++recipes;
            const std::string text = ReadBytes(entry.path());
            int32_t rate = 0, channels = 0;
            std::vector<int16_t> samples, again;
            ASSERT_EQ(SynthesizeRecipe(text, rate, channels, samples), "");
            ASSERT_EQ(SynthesizeRecipe(text, rate, channels, again), "");
            EXPECT_EQ(samples, again);
            EXPECT_EQ(rate, 22050);
            EXPECT_EQ(channels, 1);
            ASSERT_GT(samples.size(), 100u);
            EXPECT_LE(Largest(samples, 0, samples.size()), 29204) << "above -1 dBFS";
            EXPECT_GT(Largest(samples, 0, samples.size()), 3000) << "hardly audible";
            if (text.find("\"loop\": true") == std::string::npos)
                continue;
            int steepest = 0;
            for (size_t i = 1; i < samples.size(); ++i)
                steepest = std::max(steepest, std::abs(samples[i] - samples[i - 1]));
            EXPECT_LE(std::abs(samples.front() - samples.back()), steepest) << "a step at the loop point";
            auto rms = [&](size_t from, size_t count) {
                double sum = 0;
                for (size_t i = from; i < from + count; ++i)
                    sum += static_cast<double>(samples[i]) * samples[i];
                return 10 * std::log10(sum / count + 1e-9);
            };
            // A held sound (cross-faded at its loop point) keeps its level across the join; music
            // may begin a bar louder than it ended.
            if (text.find("\"loopFade\"") == std::string::npos)
                continue;
            const size_t span = static_cast<size_t>(0.05 * rate);
            EXPECT_NEAR(rms(samples.size() - span, span), rms(0, span), 3.0) << "the level jumps at the loop point";
        }
    EXPECT_GE(recipes, 17) << "the game's sounds and its two music loops";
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

// What the clip step makes of a folder of sources: each clip's name and compression format, the
// bank the clips fill, and the error; the clips are destroyed.
struct Collected
{
    std::string error;
    std::vector<std::pair<std::string, int32_t>> clips;
    std::vector<uint8_t> bank;
};

Collected Collect(const fs::path& folder)
{
    Collected collected;
    std::vector<AudioClipAsset> clips;
    collected.error = CollectAudioClips(folder, "sharedassets0.assets.resource", clips, collected.bank);
    for (const AudioClipAsset& clip : clips)
    {
        collected.clips.emplace_back(clip.name, clip.clip->m_CompressionFormat);
        Object::Destroy(clip.clip);
    }
    return collected;
}

// A WAV, a FLAC and an Ogg Vorbis file in `folder`, and a recipe stored as Ogg Vorbis.
void WriteSoundFolder(const fs::path& folder)
{
    fs::remove_all(folder);
    WriteSoundFile(folder / "Wave.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    WriteSoundFile(folder / "Lossless.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    WriteSoundFile(folder / "Vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    WriteText(folder / "Encoded.json", R"({"encoding": "vorbis", "layers": [{"wave": "sine", "hz": 440}]})");
}
} // namespace

// Also the sound files beside the recipes (a WAV, a FLAC and an Ogg Vorbis file, and a recipe
// stored as Vorbis) are stored as clips, FLAC and Vorbis compressed, and rebuilt byte for byte.
TEST_F(AudioClipSources, ClipsSourcesAndListenersAreStoredDumpedAndRebuiltAlike)
{
    WriteSoundFolder(folder / "Content" / "audio" / "sounds");
    ASSERT_EQ(Build(), "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder((folder / "Data").string(), listing), "");
    for (const char* line : {"AudioClip (class 83",
                             "m_Name = \"Horn\"",
                             "m_LoadType = 1",
                             "m_Frequency = 22050",
                             "m_Source = \"sharedassets0.assets.resource\"",
                             "AudioSource (class 82",
                             "m_Volume = 0.5",
                             "rolloffMode = 2",
                             "AudioListener (class 81",
                             "AudioLowPassFilter (class 169",
                             "AudioEchoFilter (class 168",
                             "AudioMixer (class 240",
                             "AudioMixerGroup (class 273",
                             "AudioMixerSnapshot (class 272",
                             "m_Name = \"Voice\"",
                             "m_Name = \"Quiet\"",
                             "m_UpdateMode = 1",
                             "numSideChainBuffers = 1",
                             "m_Name = \"Wave\"",
                             "m_Name = \"Lossless\"",
                             "m_Name = \"Vorbis\"",
                             "m_Name = \"Encoded\"",
                             "m_CompressionFormat = 1"})
        EXPECT_NE(listing.find(line), std::string::npos) << line;
    const std::string bank = ReadBytes(folder / "Data" / "sharedassets0.assets.resource");
    ASSERT_GE(bank.size(), 16u);
    EXPECT_EQ(bank.substr(0, 4), "QSB1");

    ASSERT_EQ(Build("Again"), "");
    for (const char* file : {"sharedassets0.assets", "sharedassets0.assets.resource", "level0"})
        EXPECT_EQ(ReadBytes(folder / "Data" / file), ReadBytes(folder / "Again" / file)) << file;

    // The dump names each clip's samples by a hash: another once the recipe changes (the same for
    // the same recipe: the rebuild's files are the same bytes).
    auto hornLine = [](const std::string& dump) {
        const size_t at = dump.find("    clip Horn: 22050 Hz, 1 channels, 0.500 s, samples ");
        return at == std::string::npos ? std::string() : dump.substr(at, dump.find('\n', at) - at);
    };
    const std::string first = hornLine(listing);
    ASSERT_FALSE(first.empty());
    std::string louder = kHorn;
    const std::string quieter = "\"gain\": 0.4";
    louder.replace(louder.find(quieter), quieter.size(), "\"gain\": 0.5");
    WriteText(folder / "Content" / "audio" / "fx" / "Horn.json", louder);
    ASSERT_EQ(Build("Louder"), "");
    std::string changed;
    ASSERT_EQ(DumpContentFolder((folder / "Louder").string(), changed), "");
    EXPECT_NE(hornLine(changed), first);
    EXPECT_FALSE(hornLine(changed).empty());
}

// A broken recipe names its file and member (the clip step alone reads recipes); so does a scene's
// audio component, as the scene read gives it, and a source naming no clip of the build, which
// only a build knows.
TEST_F(AudioClipSources, BrokenRecipesAndSourcesNameTheFileAndMember)
{
    const struct
    {
        const char* fault;
        const char* file;
        const char* text;
        const char* expected;
    } recipes[] = {
        {"a recipe with an unknown wave", "fx/Horn.json", R"({"layers": [{"wave": "buzz"}]})",
         "Horn.json: layers[0].wave: \"buzz\" is not sine, square, saw, triangle or noise"},
        {"a recipe that is no JSON", "fx/Horn.json", R"({"layers": )", "Horn.json: offset"},
        {"a tune naming no instrument of its own", "music/Tune.json",
         R"({"tempo": 100, "beats": 4, "notes": [{"instrument": "lute", "sequence": "C4:4"}]})",
         "Tune.json: notes[0].instrument: \"lute\" is not one of the instruments"},
    };
    const fs::path audio = folder / "recipes" / "audio";
    for (const auto& c : recipes)
    {
        SCOPED_TRACE(c.fault);
        fs::remove_all(audio);
        WriteText(audio / "fx" / "Horn.json", kHorn);
        WriteText(audio / c.file, c.text);
        const std::string error = Collect(audio).error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }

    const struct
    {
        const char* fault;
        const char* scene;
        const char* expected;
    } scenes[] = {
        {"a source member that does not exist",
         R"({"objects": [{"name": "S", "components": [{"class": "AudioSource", "m_Volum": 1}]}]})", "m_Volum"},
        {"a filter without a source or listener",
         R"({"objects": [{"name": "S", "components": [{"class": "AudioEchoFilter"}]}]})", "AudioEchoFilter"},
    };
    for (const auto& c : scenes)
    {
        SCOPED_TRACE(c.fault);
        const std::string error = BuildSceneSource(c.scene, "Boot.json");
        EXPECT_EQ(error.rfind("Boot.json", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }

    WriteText(
        folder / "Content" / "scenes" / "Boot.json",
        R"({"objects": [{"name": "S", "components": [{"class": "AudioSource", "m_audioClip": "@asset:audio/none"}]}]})");
    const std::string error = Build();
    EXPECT_NE(error.find("m_audioClip"), std::string::npos) << error;
    EXPECT_NE(error.find("no asset \"audio/none\""), std::string::npos) << error;
}

// Sound files beside the recipes are clips too: WAV stored as 16-bit PCM, FLAC and Ogg Vorbis kept
// as they are (compressed), and a recipe's Vorbis encoding is the same every time. Bytes that are
// no sound, a file whose contents are not what its extension names and a file named like a recipe
// are refused with the file's name. Only the clip step reads sound files, so it is run alone here
// (the whole build stores these clips in ClipsSourcesAndListenersAreStoredDumpedAndRebuiltAlike):
// five builds of the whole content for this, every shader, mesh and picture of the game that it
// never looks at, took half a minute here and once more than twelve minutes in a loaded tree.
TEST(AudioClipSource, SoundFilesBesideTheRecipesAreClipsToo)
{
    const fs::path audio = fs::temp_directory_path() / ("quellin-soundfiles-" + std::to_string(getpid())) / "audio";
    fs::remove_all(audio);
    WriteSoundFolder(audio / "files");
    const Collected first = Collect(audio);
    ASSERT_EQ(first.error, "");
    EXPECT_EQ(first.clips, (std::vector<std::pair<std::string, int32_t>>{{"audio/files/Encoded", 1},
                                                                         {"audio/files/Lossless", 1},
                                                                         {"audio/files/Vorbis", 1},
                                                                         {"audio/files/Wave", 0}}))
        << "FLAC and Vorbis stay compressed";
    const Collected again = Collect(audio);
    ASSERT_EQ(again.error, "");
    EXPECT_EQ(again.bank, first.bank) << "the Vorbis encoding is the same on every build";

    const struct
    {
        const char* fault;
        const char* file;
        const char* expected;
    } cases[] = {
        {"bytes that are no sound", "files/Noise.ogg", "Noise.ogg: not a sound file libsndfile reads"},
        {"a WAV file named .flac", "files/Named.flac", "Named.flac: its contents are not what its extension names"},
        {"a recipe and a file of one name", "files/Encoded.wav", "makes audio/files/Encoded too"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        if (std::string(c.fault) == "bytes that are no sound")
            WriteText(audio / c.file, "OggS but not really");
        else
            WriteSoundFile(audio / c.file, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        const std::string error = Collect(audio).error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        fs::remove(audio / c.file);
    }
    fs::remove_all(audio.parent_path());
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

// A plug-in effect is type 1000 + k, k the place of its plug-in's name in the name buffer (each
// name once); its parameters are the ones written, in their order, since only the running engine
// knows the plug-in.
TEST(AudioMixerSource, PluginEffectsNameTheirPlugInAndKeepTheirParametersInOrder)
{
    const char* const text = R"({"master": {"name": "M", "effects": [
        {"type": "plugin", "plugin": "Space", "params": {"Width": 0.5, "Depth": -3}},
        {"type": "plugin", "plugin": "Tape", "wet": -6},
        {"type": "plugin", "plugin": "Space", "name": "Space again"}]},
      "snapshots": [{"name": "S", "values": {"M/Space/Depth": 7}}]})";
    AudioMixerSource mixer;
    ASSERT_EQ(ReadAudioMixerSource("Main", text, mixer), "");
    const AudioMixerConstantData& c = mixer.constant;
    ASSERT_EQ(c.effects.size(), 3u);
    EXPECT_EQ(c.effects[0].type, 1000);
    EXPECT_EQ(c.effects[1].type, 1001);
    EXPECT_EQ(c.effects[2].type, 1000) << "a plug-in named twice is one name of the buffer";
    const std::vector<char> names = {'S', 'p', 'a', 'c', 'e', '\0', 'T', 'a', 'p', 'e', '\0'};
    EXPECT_EQ(std::vector<char>(c.pluginEffectNameBuffer.begin(), c.pluginEffectNameBuffer.end()), names);
    ASSERT_EQ(c.effects[0].parameterIndices.size(), 2u);
    const uint32_t width = c.effects[0].parameterIndices[0], depth = c.effects[0].parameterIndices[1];
    EXPECT_EQ(mixer.parameterNames[width], "M/Space/Width");
    EXPECT_EQ(mixer.parameterNames[depth], "M/Space/Depth");
    ASSERT_EQ(c.snapshots.size(), 1u);
    EXPECT_EQ(c.snapshots[0].values[width], 0.5f);
    EXPECT_EQ(c.snapshots[0].values[depth], 7.0f);
    EXPECT_TRUE(c.effects[1].parameterIndices.empty());
    EXPECT_EQ(mixer.parameterNames[c.effects[1].wetMixLevelIndex], "M/Tape/wet");
    EXPECT_EQ(c.numSideChainBuffers, 3u) << "room for each plug-in that turns out to take a side chain";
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
         "distortion, chorus, sfxreverb, plugin"},
        {R"({"master": {"name": "M", "effects": [{"type": "plugin"}]}})",
         "master.effects[0].plugin: missing: the name of the plug-in's effect"},
        {R"({"master": {"name": "M", "effects": [{"type": "echo", "plugin": "Space"}]}})",
         "master.effects[0].plugin: only a plug-in effect names a plug-in"},
        {R"({"master": {"name": "M", "effects": [{"type": "plugin", "plugin": ""}]}})",
         "master.effects[0].plugin: a non-empty text is expected"},
        {R"({"master": {"name": "M", "effects": [{"type": "plugin", "plugin": "Space", "params": {"Width": "wide"}}]}})",
         "master.effects[0].params.Width: a number is expected"},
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
