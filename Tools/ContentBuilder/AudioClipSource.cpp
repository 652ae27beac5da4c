#include "Tools/ContentBuilder/AudioClipSource.h"
#include "Tools/ContentBuilder/ContentKind.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <sndfile.h>

#include "Kits/AudioKit/SampleBank.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace fs = std::filesystem;

namespace
{
// Clips of at most this length: a recipe is a sound effect or a loop, not a recording.
constexpr double kMaxSeconds = 600.0;
constexpr int32_t kMaxChannels = 8;

struct Layer
{
    std::string wave = "sine";
    double hz = 440, toHz = 0;
    double gain = 1, start = 0, seconds = -1;
    double attack = 0, decay = 0, sustain = 1, release = 0;
    double lowPass = 0, highPass = 0;
    uint32_t seed = 1;
    double ratio = 1; // an instrument's partial: its pitch as a multiple of the note's
};

// Reads an optional number member, refusing other types and values outside [lo, hi].
std::string Number(const rapidjson::Value& object, const char* name, const std::string& path, double lo, double hi,
                   double& out)
{
    if (!object.HasMember(name))
        return std::string();
    const rapidjson::Value& v = object[name];
    if (!v.IsNumber())
        return path + name + ": a number is expected";
    const double value = v.GetDouble();
    if (!std::isfinite(value) || value < lo || value > hi)
        return path + name + ": " + FormatString("%g", value) + " is outside " + FormatString("%g", lo) + " to " +
               FormatString("%g", hi);
    out = value;
    return std::string();
}

std::string Bool(const rapidjson::Value& object, const char* name, const std::string& path, bool& out)
{
    if (!object.HasMember(name))
        return std::string();
    if (!object[name].IsBool())
        return path + name + ": true or false is expected";
    out = object[name].GetBool();
    return std::string();
}

std::string CheckMembers(const rapidjson::Value& object, const std::string& path,
                         std::initializer_list<const char*> known)
{
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
        if (std::none_of(known.begin(), known.end(),
                         [&](const char* k) { return it->name.GetString() == std::string(k); }))
            return path + it->name.GetString() + ": not a member of a recipe here";
    return std::string();
}

// A layer, or with `partial` an instrument's partial (its pitch from the note, its timing from
// the note's place: no "hz", "start" or "seconds", and a "ratio" instead).
std::string ReadLayer(const rapidjson::Value& v, const std::string& path, Layer& layer, bool partial = false)
{
    if (!v.IsObject())
        return path.substr(0, path.size() - 1) + (partial ? ": a partial is an object" : ": a layer is an object");
    if (std::string e = partial ? CheckMembers(v, path,
                                               {"wave", "ratio", "toRatio", "gain", "attack", "decay", "sustain",
                                                "release", "lowPass", "highPass", "seed"})
                                : CheckMembers(v, path,
                                               {"wave", "hz", "toHz", "gain", "start", "seconds", "attack", "decay",
                                                "sustain", "release", "lowPass", "highPass", "seed"});
        !e.empty())
        return e;
    if (partial)
    {
        // Held as a multiple until a note gives the pitch: "toRatio" sweeps like "toHz".
        double toRatio = 0;
        if (std::string e = Number(v, "ratio", path, 0.01, 64, layer.ratio); !e.empty())
            return e;
        if (std::string e = Number(v, "toRatio", path, 0.01, 64, toRatio); !e.empty())
            return e;
        layer.toHz = toRatio; // a ratio until the note is known
    }
    if (v.HasMember("wave"))
    {
        if (!v["wave"].IsString())
            return path + "wave: a wave name is expected";
        layer.wave = v["wave"].GetString();
        if (layer.wave != "sine" && layer.wave != "square" && layer.wave != "saw" && layer.wave != "triangle" &&
            layer.wave != "noise")
            return path + "wave: \"" + CutForMessage(layer.wave) + "\" is not sine, square, saw, triangle or noise";
    }
    double seed = layer.seed;
    for (std::string e :
         {Number(v, "hz", path, 0, 96000, layer.hz), Number(v, "toHz", path, 0, 96000, layer.toHz),
          Number(v, "gain", path, 0, 1, layer.gain), Number(v, "start", path, 0, kMaxSeconds, layer.start),
          Number(v, "seconds", path, 0, kMaxSeconds, layer.seconds),
          Number(v, "attack", path, 0, kMaxSeconds, layer.attack),
          Number(v, "decay", path, 0, kMaxSeconds, layer.decay), Number(v, "sustain", path, 0, 1, layer.sustain),
          Number(v, "release", path, 0, kMaxSeconds, layer.release),
          Number(v, "lowPass", path, 0, 96000, layer.lowPass), Number(v, "highPass", path, 0, 96000, layer.highPass),
          Number(v, "seed", path, 0, 4294967295.0, seed)})
        if (!e.empty())
            return e;
    layer.seed = static_cast<uint32_t>(seed);
    return std::string();
}

// One layer added into the mono buffer. A layer without a length lasts to `endFrame`; the buffer
// may run past the clip's end, where a loop's tails are kept to be folded back to its start.
void Render(const Layer& layer, int32_t rate, size_t endFrame, std::vector<double>& mono)
{
    const size_t begin = std::min(mono.size(), static_cast<size_t>(std::llround(layer.start * rate)));
    const size_t length = layer.seconds < 0
                              ? std::max(endFrame, begin) - begin
                              : std::min(mono.size() - begin, static_cast<size_t>(std::llround(layer.seconds * rate)));
    const double from = layer.hz, to = layer.toHz > 0 ? layer.toHz : layer.hz;
    double phase = 0; // in cycles
    uint32_t noise = layer.seed != 0 ? layer.seed : 1;
    double low = 0, highIn = 0, highOut = 0;
    const double lowA = layer.lowPass > 0 ? 1 - std::exp(-2 * M_PI * layer.lowPass / rate) : 1;
    const double highA = layer.highPass > 0 ? 1 / (1 + 2 * M_PI * layer.highPass / rate) : 0;
    const double total = static_cast<double>(length) / rate;
    for (size_t i = 0; i < length; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        double v = 0;
        const double frac = phase - std::floor(phase);
        if (layer.wave == "sine")
            v = std::sin(2 * M_PI * frac);
        else if (layer.wave == "square")
            v = frac < 0.5 ? 1 : -1;
        else if (layer.wave == "saw")
            v = 2 * frac - 1;
        else if (layer.wave == "triangle")
            v = frac < 0.5 ? 4 * frac - 1 : 3 - 4 * frac;
        else
        {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            v = static_cast<double>(noise) / 2147483647.5 - 1;
        }
        // Exponential sweep over the layer's length.
        const double hz = from == to || total <= 0 || from <= 0 ? from : from * std::pow(to / from, t / total);
        phase += hz / rate;
        // Envelope.
        double env = 1;
        if (layer.attack > 0 && t < layer.attack)
            env = t / layer.attack;
        else if (layer.decay > 0 && t < layer.attack + layer.decay)
            env = 1 - (1 - layer.sustain) * (t - layer.attack) / layer.decay;
        else if (layer.attack > 0 || layer.decay > 0)
            env = layer.sustain;
        if (layer.release > 0 && t > total - layer.release)
            env *= std::max(0.0, (total - t) / layer.release);
        v *= env;
        if (layer.lowPass > 0)
            v = low += lowA * (v - low);
        if (layer.highPass > 0)
        {
            highOut = highA * (highOut + v - highIn);
            highIn = v;
            v = highOut;
        }
        mono[begin + i] += v * layer.gain;
    }
}

struct Recipe
{
    int32_t rate = 22050;
    int32_t channels = 1;
    double seconds = 1;
    int32_t loadType = SampleClip::kClipLoadDecoded;
    bool preload = true;
    bool loop = false;
    bool vorbis = false; // "encoding": "vorbis" stores Ogg Vorbis instead of PCM
    double peak = 1;     // "peak" (dBFS): the mix scaled to this largest sample; 1 leaves it
    bool normalize = false;
    double loopFade = 0; // seconds of a loop's start cross-faded with what follows its end
    double tempo = 0;    // beats per minute of the notes
    std::vector<Layer> layers;
};

// An instrument's partials, by the instrument's name.
using Instruments = std::vector<std::pair<std::string, std::vector<Layer>>>;

// "C4", "F#3", "Bb2" in equal temperament with A4 at 440 Hz; false for anything else.
bool PitchHz(const std::string& name, double& hz)
{
    static const int kSteps[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
        return false;
    int semitone = kSteps[name[0] - 'A'];
    size_t at = 1;
    if (name[at] == '#' || name[at] == 'b')
        semitone += name[at++] == '#' ? 1 : -1;
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '8')
        return false;
    const int octave = name[at] - '0';
    hz = 440.0 * std::pow(2.0, (semitone + 12 * (octave - 4) - 9) / 12.0);
    return true;
}

std::string ReadInstruments(const rapidjson::Value& doc, Instruments& out)
{
    if (!doc.HasMember("instruments"))
        return std::string();
    const rapidjson::Value& all = doc["instruments"];
    if (!all.IsObject())
        return "instruments: an object of instruments by name is expected";
    for (auto it = all.MemberBegin(); it != all.MemberEnd(); ++it)
    {
        const std::string path = std::string("instruments.") + it->name.GetString();
        std::vector<Layer> partials;
        const rapidjson::Value& v = it->value;
        if (v.IsArray())
        {
            if (v.Empty())
                return path + ": an instrument has at least one partial";
            for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
            {
                Layer layer;
                if (std::string e = ReadLayer(v[i], path + "[" + std::to_string(i) + "].", layer, true); !e.empty())
                    return e;
                partials.push_back(layer);
            }
        }
        else
        {
            Layer layer;
            if (std::string e = ReadLayer(v, path + ".", layer, true); !e.empty())
                return e;
            partials.push_back(layer);
        }
        out.emplace_back(it->name.GetString(), std::move(partials));
    }
    return std::string();
}

// "notes": [{"instrument": "bass", "from": 0, "sequence": "C2:1 G2:0.5 -:0.5 x:2"}]: each token a
// pitch (or "x", an unpitched hit at the partials' own ratio of 440 Hz, or "-", a rest) and its
// length in beats; a track starts at beat "from". Every note becomes one layer per partial.
std::string ReadNotes(const rapidjson::Value& doc, const Instruments& instruments, Recipe& recipe)
{
    if (!doc.HasMember("notes"))
        return std::string();
    if (recipe.tempo <= 0)
        return "tempo: notes need a tempo in beats per minute";
    const rapidjson::Value& tracks = doc["notes"];
    if (!tracks.IsArray())
        return "notes: a list of tracks is expected";
    const double beatSeconds = 60.0 / recipe.tempo;
    for (rapidjson::SizeType t = 0; t < tracks.Size(); ++t)
    {
        const std::string path = "notes[" + std::to_string(t) + "].";
        const rapidjson::Value& track = tracks[t];
        if (!track.IsObject())
            return path.substr(0, path.size() - 1) + ": a track is an object";
        if (std::string e = CheckMembers(track, path, {"instrument", "from", "sequence"}); !e.empty())
            return e;
        if (!track.HasMember("instrument") || !track["instrument"].IsString())
            return path + "instrument: an instrument's name is expected";
        const std::string name = track["instrument"].GetString();
        auto found = std::find_if(instruments.begin(), instruments.end(),
                                  [&](const auto& entry) { return entry.first == name; });
        if (found == instruments.end())
            return path + "instrument: \"" + CutForMessage(name) + "\" is not one of the instruments";
        double beat = 0;
        if (std::string e = Number(track, "from", path, 0, 100000, beat); !e.empty())
            return e;
        if (!track.HasMember("sequence") || !track["sequence"].IsString())
            return path + "sequence: a text of notes is expected";
        const std::string sequence = track["sequence"].GetString();
        size_t at = 0;
        int index = 0;
        while (at < sequence.size())
        {
            if (sequence[at] == ' ' || sequence[at] == '\n' || sequence[at] == '|')
            {
                ++at;
                continue;
            }
            const size_t end = std::min(sequence.find_first_of(" \n|", at), sequence.size());
            const std::string token = sequence.substr(at, end - at);
            at = end;
            const size_t colon = token.find(':');
            const std::string pitch = token.substr(0, colon);
            char* stop = nullptr;
            const std::string lengthText = colon == std::string::npos ? std::string() : token.substr(colon + 1);
            const double beats = lengthText.empty() ? 0 : std::strtod(lengthText.c_str(), &stop);
            if (lengthText.empty() || *stop != '\0' || !(beats > 0) || beats > 10000)
                return path + "sequence: note " + std::to_string(index) + " \"" + CutForMessage(token) +
                       "\": a pitch and a length in beats are expected (\"C4:1\")";
            double hz = 440;
            if (pitch != "-" && pitch != "x" && !PitchHz(pitch, hz))
                return path + "sequence: note " + std::to_string(index) + " \"" + CutForMessage(pitch) +
                       "\" is not a pitch (\"C4\", \"F#3\", \"Bb2\"), \"x\" or \"-\"";
            if (pitch != "-")
                for (Layer layer : found->second)
                {
                    const double toRatio = layer.toHz;
                    layer.hz = hz * layer.ratio;
                    layer.toHz = toRatio > 0 ? hz * toRatio : 0;
                    layer.start = beat * beatSeconds;
                    layer.seconds = beats * beatSeconds;
                    if (layer.start + layer.seconds > kMaxSeconds)
                        return path + "sequence: note " + std::to_string(index) + " ends after " +
                               FormatString("%g", kMaxSeconds) + " seconds";
                    recipe.layers.push_back(layer);
                }
            beat += beats;
            ++index;
        }
    }
    return std::string();
}

std::string ReadRecipe(const rapidjson::Value& doc, Recipe& recipe)
{
    if (!doc.IsObject())
        return "the source must be one JSON object";
    if (std::string e = CheckMembers(doc, "",
                                     {"rate", "channels", "seconds", "beats", "loadType", "preload", "loop", "loopFade",
                                      "encoding", "peak", "tempo", "instruments", "notes", "layers"});
        !e.empty())
        return e;
    double rate = recipe.rate, channels = recipe.channels, beats = 0;
    for (std::string e :
         {Number(doc, "rate", "", 8000, 96000, rate), Number(doc, "channels", "", 1, kMaxChannels, channels),
          Number(doc, "seconds", "", 0.001, kMaxSeconds, recipe.seconds), Bool(doc, "preload", "", recipe.preload),
          Bool(doc, "loop", "", recipe.loop), Number(doc, "loopFade", "", 0, 1, recipe.loopFade),
          Number(doc, "peak", "", -60, 0, recipe.peak), Number(doc, "tempo", "", 20, 400, recipe.tempo),
          Number(doc, "beats", "", 0.25, 10000, beats)})
        if (!e.empty())
            return e;
    recipe.normalize = doc.HasMember("peak");
    if (beats > 0)
    {
        if (recipe.tempo <= 0)
            return "beats: a length in beats needs a tempo";
        if (doc.HasMember("seconds"))
            return "beats: a clip's length is given in seconds or in beats, not both";
        recipe.seconds = beats * 60.0 / recipe.tempo;
        if (recipe.seconds > kMaxSeconds)
            return "beats: " + FormatString("%g", beats) + " beats last longer than " +
                   FormatString("%g", kMaxSeconds) + " seconds";
    }
    if (recipe.loopFade > 0 && !recipe.loop)
        return "loopFade: only a looping clip has a loop point to smooth";
    if (recipe.loopFade * 2 > recipe.seconds)
        return "loopFade: longer than half the clip";
    if (rate != std::floor(rate) || channels != std::floor(channels))
        return rate != std::floor(rate) ? "rate: a whole number of samples per second is expected"
                                        : "channels: a whole number is expected";
    recipe.rate = static_cast<int32_t>(rate);
    recipe.channels = static_cast<int32_t>(channels);
    if (doc.HasMember("loadType"))
    {
        const rapidjson::Value& t = doc["loadType"];
        const std::string name = t.IsString() ? t.GetString() : "";
        if (name == "decoded")
            recipe.loadType = SampleClip::kClipLoadDecoded;
        else if (name == "compressed")
            recipe.loadType = SampleClip::kClipLoadCompressed;
        else if (name == "streamed")
            recipe.loadType = SampleClip::kClipLoadStreamed;
        else
            return "loadType: \"decoded\", \"compressed\" or \"streamed\" is expected";
    }
    if (doc.HasMember("encoding"))
    {
        const rapidjson::Value& e = doc["encoding"];
        const std::string name = e.IsString() ? e.GetString() : "";
        if (name != "pcm" && name != "vorbis")
            return "encoding: \"pcm\" or \"vorbis\" is expected";
        recipe.vorbis = name == "vorbis";
    }
    const bool hasNotes = doc.HasMember("notes");
    if (doc.HasMember("layers") || !hasNotes)
    {
        if (!doc.HasMember("layers") || !doc["layers"].IsArray() || (doc["layers"].Empty() && !hasNotes))
            return "layers: a list of at least one layer is expected";
        const rapidjson::Value& layers = doc["layers"];
        for (rapidjson::SizeType i = 0; i < layers.Size(); ++i)
        {
            Layer layer;
            if (std::string e = ReadLayer(layers[i], "layers[" + std::to_string(i) + "].", layer); !e.empty())
                return e;
            recipe.layers.push_back(layer);
        }
    }
    Instruments instruments;
    if (std::string e = ReadInstruments(doc, instruments); !e.empty())
        return e;
    return ReadNotes(doc, instruments, recipe);
}

std::string Synthesize(const Recipe& recipe, std::vector<int16_t>& samples)
{
    const size_t frames = static_cast<size_t>(std::llround(recipe.seconds * recipe.rate));
    // A loop keeps what sounds past its end (held layers for the cross-fade, the tails of notes)
    // and folds it back onto its start, so the loop point joins without a step.
    const size_t fade = recipe.loop ? static_cast<size_t>(std::llround(recipe.loopFade * recipe.rate)) : 0;
    size_t extent = frames + fade;
    if (recipe.loop)
        for (const Layer& layer : recipe.layers)
            if (layer.seconds >= 0)
                extent =
                    std::max(extent, static_cast<size_t>(std::llround((layer.start + layer.seconds) * recipe.rate)));
    extent = std::min(extent, frames * 2); // a tail longer than the clip itself folds back once
    std::vector<double> mono(extent, 0.0);
    for (const Layer& layer : recipe.layers)
        Render(layer, recipe.rate, frames + fade, mono);
    if (recipe.loop)
        for (size_t i = 0; i + frames < extent; ++i)
        {
            if (i < fade)
            {
                // Equal-gain: the held sound continues through the join, so the two are alike.
                const double w = static_cast<double>(i) / static_cast<double>(fade);
                mono[i] = mono[i] * w + mono[frames + i] * (1 - w);
            }
            else
                mono[i] += mono[frames + i];
        }
    mono.resize(frames);
    if (recipe.normalize)
    {
        double largest = 0;
        for (double v : mono)
            largest = std::max(largest, std::fabs(v));
        const double target = std::pow(10.0, recipe.peak / 20.0);
        if (largest > 0)
            for (double& v : mono)
                v *= target / largest;
    }
    samples.resize(frames * static_cast<size_t>(recipe.channels));
    for (size_t i = 0; i < frames; ++i)
    {
        const double v = std::clamp(mono[i], -1.0, 1.0);
        const int16_t s = static_cast<int16_t>(std::lrint(v * 32767));
        for (int32_t c = 0; c < recipe.channels; ++c)
            samples[i * recipe.channels + c] = s;
    }
    return std::string();
}

// The clip's record, its data a bank window appended to the resource.
AudioClip* NewClip(const fs::path& source, const std::vector<uint8_t>& bank, int32_t rate, int32_t channels,
                   uint64_t frames, const std::string& resourceName, std::vector<uint8_t>& resource)
{
    resource.resize((resource.size() + 15) / 16 * 16, 0);
    const uint64_t offset = resource.size();
    resource.insert(resource.end(), bank.begin(), bank.end());
    AudioClip* clip =
        static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(source.stem().string().c_str());
    clip->m_Frequency = rate;
    clip->m_Channels = channels;
    clip->m_BitsPerSample = 16;
    clip->m_Length = static_cast<float>(static_cast<double>(frames) / rate);
    clip->m_Legacy3D = true;
    clip->m_Resource.m_Source = resourceName.c_str();
    clip->m_Resource.m_Offset = offset;
    clip->m_Resource.m_Size = bank.size();
    return clip;
}

// A sound file beside the recipes: WAV as 16-bit PCM, FLAC and Ogg Vorbis kept as they are.
struct MemoryFile
{
    const std::string* bytes;
    sf_count_t at = 0;
};
sf_count_t MemLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes->size());
}
sf_count_t MemSeek(sf_count_t offset, int whence, void* user)
{
    MemoryFile& f = *static_cast<MemoryFile*>(user);
    const sf_count_t size = static_cast<sf_count_t>(f.bytes->size());
    const sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? f.at + offset : size + offset;
    f.at = std::clamp<sf_count_t>(to, 0, size);
    return f.at;
}
sf_count_t MemRead(void* out, sf_count_t count, void* user)
{
    MemoryFile& f = *static_cast<MemoryFile*>(user);
    const sf_count_t n = std::min<sf_count_t>(count, static_cast<sf_count_t>(f.bytes->size()) - f.at);
    std::memcpy(out, f.bytes->data() + f.at, static_cast<size_t>(n));
    f.at += n;
    return n;
}
sf_count_t MemWrite(const void*, sf_count_t, void*)
{
    return 0;
}
sf_count_t MemTell(void* user)
{
    return static_cast<MemoryFile*>(user)->at;
}

// The samples as an Ogg Vorbis file in memory.
struct GrowingFile
{
    std::vector<uint8_t>* bytes;
    sf_count_t at = 0;
};
sf_count_t GrowLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<GrowingFile*>(user)->bytes->size());
}
sf_count_t GrowSeek(sf_count_t offset, int whence, void* user)
{
    GrowingFile& f = *static_cast<GrowingFile*>(user);
    const sf_count_t size = static_cast<sf_count_t>(f.bytes->size());
    f.at = std::max<sf_count_t>(0, whence == SEEK_SET ? offset : whence == SEEK_CUR ? f.at + offset : size + offset);
    return f.at;
}
sf_count_t GrowRead(void* out, sf_count_t count, void* user)
{
    GrowingFile& f = *static_cast<GrowingFile*>(user);
    const sf_count_t n = std::max<sf_count_t>(0, std::min<sf_count_t>(count, GrowLength(user) - f.at));
    std::memcpy(out, f.bytes->data() + f.at, static_cast<size_t>(n));
    f.at += n;
    return n;
}
sf_count_t GrowWrite(const void* in, sf_count_t count, void* user)
{
    GrowingFile& f = *static_cast<GrowingFile*>(user);
    if (static_cast<size_t>(f.at + count) > f.bytes->size())
        f.bytes->resize(static_cast<size_t>(f.at + count));
    std::memcpy(f.bytes->data() + f.at, in, static_cast<size_t>(count));
    f.at += count;
    return count;
}
sf_count_t GrowTell(void* user)
{
    return static_cast<GrowingFile*>(user)->at;
}

// libsndfile gives every Ogg stream a random serial number: each page gets a fixed one and its
// checksum (Ogg's CRC-32: polynomial 0x04c11db7, not reflected, over the page with the field 0)
// again, so a rebuild writes the same bytes.
void FixOggSerial(std::vector<uint8_t>& ogg)
{
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t r = i << 24;
        for (int k = 0; k < 8; ++k)
            r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04c11db7u : r << 1;
        table[i] = r;
    }
    size_t at = 0;
    while (at + 27 <= ogg.size() && std::memcmp(ogg.data() + at, "OggS", 4) == 0)
    {
        const size_t segments = ogg[at + 26];
        if (at + 27 + segments > ogg.size())
            return;
        size_t length = 27 + segments;
        for (size_t i = 0; i < segments; ++i)
            length += ogg[at + 27 + i];
        if (at + length > ogg.size())
            return;
        const uint8_t serial[4] = {0x51, 0x55, 0x45, 0x4c};
        std::memcpy(ogg.data() + at + 14, serial, 4);
        std::memset(ogg.data() + at + 22, 0, 4);
        uint32_t crc = 0;
        for (size_t i = 0; i < length; ++i)
            crc = (crc << 8) ^ table[((crc >> 24) & 0xff) ^ ogg[at + i]];
        for (int b = 0; b < 4; ++b)
            ogg[at + 22 + b] = static_cast<uint8_t>(crc >> (8 * b));
        at += length;
    }
}

bool EncodeVorbis(const std::vector<int16_t>& samples, int32_t rate, int32_t channels, std::vector<uint8_t>& out)
{
    SF_VIRTUAL_IO io = {&GrowLength, &GrowSeek, &GrowRead, &GrowWrite, &GrowTell};
    GrowingFile file{&out};
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (sound == nullptr)
        return false;
    // Quality fixed, so a rebuild writes the same bytes.
    double quality = 0.6;
    sf_command(sound, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / static_cast<size_t>(channels));
    const bool ok = sf_writef_short(sound, samples.data(), frames) == frames;
    if (sf_close(sound) != 0 || !ok)
        return false;
    FixOggSerial(out);
    return true;
}

std::string AddSoundFile(const fs::path& source, const std::string& bytes, AudioClipAsset& asset,
                         const std::string& resourceName, std::vector<AudioClipAsset>& out,
                         std::vector<uint8_t>& resource)
{
    SF_VIRTUAL_IO io = {&MemLength, &MemSeek, &MemRead, &MemWrite, &MemTell};
    MemoryFile file{&bytes};
    SF_INFO info = {};
    SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (sound == nullptr)
        return std::string("not a sound file libsndfile reads (") + sf_strerror(nullptr) + ")";
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const std::string extension = source.extension().string();
    const bool expected = (extension == ".wav" && major == SF_FORMAT_WAV) ||
                          (extension == ".flac" && major == SF_FORMAT_FLAC) ||
                          (extension == ".ogg" && major == SF_FORMAT_OGG);
    if (!expected || info.channels < 1 || info.channels > kMaxChannels || info.samplerate < 8000 ||
        info.samplerate > 96000 || info.frames <= 0 || info.frames > static_cast<sf_count_t>(kMaxSeconds * 96000))
    {
        sf_close(sound);
        return expected ? "channels, rate or length outside what a clip holds"
                        : "its contents are not what its extension names";
    }
    audiokit::SampleBank::Writer writer;
    const std::string name = source.stem().string().substr(0, 23);
    if (major == SF_FORMAT_WAV)
    {
        std::vector<int16_t> samples(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
        const sf_count_t read = sf_readf_short(sound, samples.data(), info.frames);
        sf_close(sound);
        if (read != info.frames)
            return "the samples end before the length the file gives";
        writer.addPCM16(name, static_cast<uint32_t>(info.channels), static_cast<uint32_t>(info.samplerate),
                        samples.data(), static_cast<uint64_t>(info.frames));
    }
    else
    {
        sf_close(sound);
        writer.addEncoded(name, major == SF_FORMAT_FLAC ? audiokit::SampleBank::kFLAC : audiokit::SampleBank::kOgg,
                          static_cast<uint32_t>(info.channels), static_cast<uint32_t>(info.samplerate),
                          static_cast<uint64_t>(info.frames), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    AudioClip* clip = NewClip(source, writer.bytes(), info.samplerate, info.channels,
                              static_cast<uint64_t>(info.frames), resourceName, resource);
    // Kept compressed in memory: the encoded bytes are the clip's data.
    clip->m_CompressionFormat = major == SF_FORMAT_WAV ? 0 : 1;
    asset.clip = clip;
    out.push_back(asset);
    return std::string();
}

std::string BuildAudioClips(ContentBuild& build)
{
    std::vector<AudioClipAsset> clips;
    const std::string resourceName = std::string(kSharedAssetsFile) + ".resource";
    std::vector<uint8_t> bank;
    const std::string error = CollectAudioClips(build.source / "audio", resourceName, clips, bank);
    for (const AudioClipAsset& clip : clips)
        build.Own(clip.clip);
    if (!error.empty())
        return error;
    if (!bank.empty())
        build.streams[resourceName] = std::move(bank);
    for (const AudioClipAsset& clip : clips)
        build.AddAsset(clip.name, *clip.clip);
    return std::string();
}
} // namespace

std::string SynthesizeRecipe(const std::string& recipeText, int32_t& rate, int32_t& channels,
                             std::vector<int16_t>& samples)
{
    rapidjson::Document doc;
    doc.Parse(recipeText.data(), recipeText.size());
    if (doc.HasParseError())
        return "offset " + std::to_string(doc.GetErrorOffset()) + ": " +
               rapidjson::GetParseError_En(doc.GetParseError());
    Recipe recipe;
    if (std::string e = ReadRecipe(doc, recipe); !e.empty())
        return e;
    rate = recipe.rate;
    channels = recipe.channels;
    return Synthesize(recipe, samples);
}

std::string CollectAudioClips(const fs::path& folder, const std::string& resourceName, std::vector<AudioClipAsset>& out,
                              std::vector<uint8_t>& resource)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::string();
    std::vector<fs::path> sources;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        if (it->is_directory(ec) && it.depth() == 0 && it->path().filename() == "mixers")
        {
            it.disable_recursion_pending();
            continue;
        }
        const std::string extension = it->path().extension().string();
        if (it->is_regular_file(ec) && it->path().filename().string()[0] != '.' &&
            (extension == ".json" || extension == ".wav" || extension == ".flac" || extension == ".ogg"))
            sources.push_back(it->path());
    }
    if (ec)
        return CutForMessage(folder.string()) + ": cannot be listed (" + ec.message() + ")";
    std::sort(sources.begin(), sources.end());
    for (const fs::path& source : sources)
    {
        AudioClipAsset asset;
        asset.where = CutForMessage(source.string());
        asset.name = "audio/" + fs::relative(source, folder, ec).replace_extension().generic_string();
        for (const AudioClipAsset& made : out)
            if (made.name == asset.name)
                return asset.where + ": " + CutForMessage(made.where) + " makes " + asset.name + " too";
        std::string text;
        if (!ReadFile(source, text))
            return asset.where + ": cannot be read";
        if (source.extension() != ".json")
        {
            std::string error = AddSoundFile(source, text, asset, resourceName, out, resource);
            if (!error.empty())
                return asset.where + ": " + error;
            continue;
        }
        rapidjson::Document doc;
        doc.Parse(text.data(), text.size());
        if (doc.HasParseError())
            return asset.where + ": offset " + std::to_string(doc.GetErrorOffset()) + ": " +
                   rapidjson::GetParseError_En(doc.GetParseError());
        Recipe recipe;
        if (std::string e = ReadRecipe(doc, recipe); !e.empty())
            return asset.where + ": " + e;
        std::vector<int16_t> samples;
        Synthesize(recipe, samples);
        const uint64_t frames = samples.size() / static_cast<size_t>(recipe.channels);

        audiokit::SampleBank::Writer writer;
        const uint32_t loopEnd = recipe.loop && frames > 0 ? static_cast<uint32_t>(frames - 1) : 0;
        if (recipe.vorbis)
        {
            std::vector<uint8_t> encoded;
            if (!EncodeVorbis(samples, recipe.rate, recipe.channels, encoded))
                return asset.where + ": encoding: libsndfile could not encode Ogg Vorbis (" + sf_strerror(nullptr) +
                       ")";
            writer.addEncoded(source.stem().string().substr(0, 23), audiokit::SampleBank::kOgg,
                              static_cast<uint32_t>(recipe.channels), static_cast<uint32_t>(recipe.rate), frames,
                              encoded, 0, loopEnd);
        }
        else
            writer.addPCM16(source.stem().string().substr(0, 23), static_cast<uint32_t>(recipe.channels),
                            static_cast<uint32_t>(recipe.rate), samples.data(), frames, 0, loopEnd);
        AudioClip* clip = NewClip(source, writer.bytes(), recipe.rate, recipe.channels, frames, resourceName, resource);
        asset.clip = clip;
        out.push_back(asset);
        clip->m_LoadType = recipe.loadType;
        clip->m_PreloadAudioData = recipe.preload;
        clip->m_CompressionFormat = recipe.vorbis ? 1 : 0; // Vorbis stays compressed in memory
    }
    return std::string();
}

std::string DescribeStoredAudioClip(int32_t classID, const std::vector<uint8_t>& bytes, const fs::path& folder)
{
    if (classID != TypeOf<AudioClip>()->persistentTypeID)
        return std::string();
    auto* clip = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(bytes.data(), bytes.data() + bytes.size());
    std::string line;
    if (ReadObjectFromMemory(*clip, stored, kReadWriteFromSerializedFile))
    {
        // FNV-1a over the clip's bank window: a stable name for its samples in listings.
        uint64_t hash = 1469598103934665603ull;
        std::string file;
        const uint64_t offset = clip->m_Resource.m_Offset, size = clip->m_Resource.m_Size;
        const bool read = !clip->m_Resource.m_Source.empty() &&
                          ReadFile(folder / clip->m_Resource.m_Source.c_str(), file) && offset + size >= offset &&
                          offset + size <= file.size();
        if (read)
            for (uint64_t i = offset; i < offset + size; ++i)
                hash = (hash ^ static_cast<uint8_t>(file[i])) * 1099511628211ull;
        line = FormatString("    clip %s: %d Hz, %d channels, %.3f s, samples %016llx\n", clip->GetName(),
                            clip->m_Frequency, clip->m_Channels, clip->m_Length,
                            read ? static_cast<unsigned long long>(hash) : 0ull);
    }
    Object::Destroy(clip);
    return line;
}

ContentKind AudioClipSourceKind()
{
    return {"audio",
            "audio/**/*.json, *.wav, *.flac and *.ogg outside audio/mixers/",
            "AudioClip in sharedassets0.assets as audio/<path>, its samples in sharedassets0.assets.resource",
            "unknown members, waves and load types; numbers outside their ranges; sound files that are none",
            "each clip with its format and resource window",
            {},
            &BuildAudioClips};
}
