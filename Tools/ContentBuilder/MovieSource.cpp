#include "Tools/ContentBuilder/MovieSource.h"
#include "Tools/ContentBuilder/ContentKind.h"

#include <algorithm>
#include <cmath>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "Kits/SystemShell/AVFoundation/MovieFile.h"
#include "Runtime/Core/Strings/StringUtilities.h"

namespace fs = std::filesystem;

namespace
{
// Recipes make short test movies, not recordings.
constexpr double kMaxSeconds = 600.0;
constexpr uint32_t kMaxSide = 2048;

std::string Integer(const rapidjson::Value& v, const std::string& path, uint32_t lo, uint32_t hi, uint32_t& out)
{
    if (!v.IsUint() || v.GetUint() < lo || v.GetUint() > hi)
        return path + ": a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + " is expected";
    out = v.GetUint();
    return std::string();
}

std::string Number(const rapidjson::Value& v, const std::string& path, double lo, double hi, double& out)
{
    if (!v.IsNumber() || !std::isfinite(v.GetDouble()) || v.GetDouble() < lo || v.GetDouble() > hi)
        return path + ": a number from " + FormatString("%g", lo) + " to " + FormatString("%g", hi) + " is expected";
    out = v.GetDouble();
    return std::string();
}

// A 3 x 5 digit font, one row of three bits per entry, top row first.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

void Fill(const MovieRecipe& r, std::vector<uint8_t>& bgra, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
          const uint8_t colour[3])
{
    x0 = std::max<int64_t>(x0, 0), y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, r.width), y1 = std::min<int64_t>(y1, r.height);
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x)
        {
            uint8_t* p = &bgra[(size_t(y) * r.width + size_t(x)) * 4];
            p[0] = colour[2], p[1] = colour[1], p[2] = colour[0], p[3] = 255;
        }
}

uint64_t SampleAt(const MovieRecipe& r, uint64_t frame)
{
    return frame * r.audioRate * r.rateDenominator / r.rateNumerator;
}

std::string BuildMovies(ContentBuild& build)
{
    const fs::path folder = build.source / "movies";
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::string();
    std::vector<fs::path> sources;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json" && it->path().filename().string()[0] != '.')
            sources.push_back(it->path());
    if (ec)
        return CutForMessage(folder.string()) + ": cannot be listed (" + ec.message() + ")";
    std::sort(sources.begin(), sources.end());
    for (const fs::path& source : sources)
    {
        const std::string where = CutForMessage(source.string());
        std::string text;
        if (!ReadFile(source, text))
            return where + ": cannot be read";
        MovieRecipe recipe;
        if (std::string error = ReadMovieRecipe(text, recipe); !error.empty())
            return where + ": " + error;
        const std::string name = "Raw/" + fs::relative(source, folder, ec).replace_extension(".qmov").generic_string();
        const std::string bytes = BuildMovieFile(recipe);
        build.streams[name] = std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    return std::string();
}
} // namespace

std::string ReadMovieRecipe(const std::string& text, MovieRecipe& recipe)
{
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError())
        return "offset " + std::to_string(doc.GetErrorOffset()) + ": " +
               rapidjson::GetParseError_En(doc.GetParseError());
    if (!doc.IsObject())
        return "a recipe is an object";
    static const char* const kKnown[] = {"size", "rate", "seconds", "pictures", "tone", "keyInterval"};
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it)
        if (std::none_of(std::begin(kKnown), std::end(kKnown),
                         [&](const char* k) { return it->name.GetString() == std::string(k); }))
            return std::string(it->name.GetString()) + ": not a member of a movie recipe";
    for (const char* required : {"size", "rate", "seconds"})
        if (!doc.HasMember(required))
            return std::string(required) + ": missing";
    const rapidjson::Value& size = doc["size"];
    if (!size.IsArray() || size.Size() != 2)
        return "size: [width, height] is expected";
    if (std::string e = Integer(size[0], "size[0]", 1, kMaxSide, recipe.width); !e.empty())
        return e;
    if (std::string e = Integer(size[1], "size[1]", 1, kMaxSide, recipe.height); !e.empty())
        return e;
    const rapidjson::Value& rate = doc["rate"];
    if (rate.IsArray())
    {
        if (rate.Size() != 2)
            return "rate: [numerator, denominator] is expected";
        if (std::string e = Integer(rate[0], "rate[0]", 1, 1000000, recipe.rateNumerator); !e.empty())
            return e;
        if (std::string e = Integer(rate[1], "rate[1]", 1, 1000000, recipe.rateDenominator); !e.empty())
            return e;
    }
    else if (std::string e = Integer(rate, "rate", 1, 240, recipe.rateNumerator); !e.empty())
        return e;
    double seconds = 0;
    if (std::string e = Number(doc["seconds"], "seconds", 0, kMaxSeconds, seconds); !e.empty())
        return e;
    const double frames = std::round(seconds * recipe.rateNumerator / recipe.rateDenominator);
    if (frames < 1 || frames > 240.0 * kMaxSeconds)
        return "seconds: the movie would have " + FormatString("%g", frames) + " frames";
    recipe.frameCount = uint32_t(frames);
    recipe.bars = recipe.square = recipe.number = true;
    if (doc.HasMember("pictures"))
    {
        const rapidjson::Value& pictures = doc["pictures"];
        if (!pictures.IsArray())
            return "pictures: a list is expected";
        recipe.bars = recipe.square = recipe.number = false;
        for (rapidjson::SizeType i = 0; i < pictures.Size(); ++i)
        {
            const std::string what = pictures[i].IsString() ? pictures[i].GetString() : std::string();
            bool* flag = what == "bars"     ? &recipe.bars
                         : what == "square" ? &recipe.square
                         : what == "number" ? &recipe.number
                                            : nullptr;
            if (!flag)
                return "pictures[" + std::to_string(i) + "]: \"bars\", \"square\" or \"number\" is expected";
            *flag = true;
        }
    }
    if (doc.HasMember("tone"))
    {
        const rapidjson::Value& tone = doc["tone"];
        if (!tone.IsObject())
            return "tone: an object is expected";
        for (auto it = tone.MemberBegin(); it != tone.MemberEnd(); ++it)
        {
            const std::string member = it->name.GetString();
            std::string e;
            if (member == "hz")
                e = Number(it->value, "tone.hz", 1, 20000, recipe.toneHz);
            else if (member == "gain")
                e = Number(it->value, "tone.gain", 0, 1, recipe.toneGain);
            else if (member == "rate")
                e = Integer(it->value, "tone.rate", 8000, 192000, recipe.audioRate);
            else if (member == "channels")
                e = Integer(it->value, "tone.channels", 1, 2, recipe.channels);
            else
                e = "tone." + member + ": not a member of a tone";
            if (!e.empty())
                return e;
        }
        if (recipe.toneHz == 0)
            return "tone.hz: missing";
        if (recipe.audioRate == 0)
            recipe.audioRate = 22050;
        if (recipe.channels == 0)
            recipe.channels = 1;
        if (!tone.HasMember("gain"))
            recipe.toneGain = 0.5;
    }
    if (doc.HasMember("keyInterval"))
        if (std::string e = Integer(doc["keyInterval"], "keyInterval", 1, 100000, recipe.keyInterval); !e.empty())
            return e;
    return std::string();
}

void DrawMovieFrame(const MovieRecipe& r, uint32_t frame, std::vector<uint8_t>& bgra)
{
    bgra.assign(size_t(r.width) * r.height * 4, 0);
    for (size_t i = 3; i < bgra.size(); i += 4)
        bgra[i] = 255;
    if (r.bars)
    {
        static const uint8_t kBars[7][3] = {{192, 192, 192}, {192, 192, 0}, {0, 192, 192}, {0, 192, 0},
                                            {192, 0, 192},   {192, 0, 0},   {0, 0, 192}};
        for (int64_t b = 0; b < 7; ++b)
            Fill(r, bgra, b * r.width / 7, 0, (b + 1) * r.width / 7, int64_t(r.height) * 2 / 3, kBars[b]);
    }
    if (r.square)
    {
        static const uint8_t kWhite[3] = {255, 255, 255};
        const int64_t side = std::max<int64_t>(1, r.height / 8);
        const int64_t travel = std::max<int64_t>(1, int64_t(r.width) - side + 1);
        const int64_t x = int64_t(frame) * side % travel;
        const int64_t y = int64_t(r.height) / 3 - side / 2;
        Fill(r, bgra, x, y, x + side, y + side, kWhite);
    }
    if (r.number)
    {
        static const uint8_t kYellow[3] = {255, 224, 0};
        const std::string digits = std::to_string(frame);
        // Digits of 3 x 5 cells with a cell of space between, as large as the bottom third allows.
        const int64_t band = int64_t(r.height) / 3;
        int64_t cell =
            std::max<int64_t>(1, std::min<int64_t>(band / 6, int64_t(r.width) / (4 * int64_t(digits.size()) + 1)));
        const int64_t top = int64_t(r.height) - band + (band - 5 * cell) / 2;
        int64_t left = (int64_t(r.width) - (4 * int64_t(digits.size()) - 1) * cell) / 2;
        for (char d : digits)
        {
            for (int64_t row = 0; row < 5; ++row)
                for (int64_t col = 0; col < 3; ++col)
                    if (kDigits[d - '0'][row] & (4 >> col))
                        Fill(r, bgra, left + col * cell, top + row * cell, left + (col + 1) * cell,
                             top + (row + 1) * cell, kYellow);
            left += 4 * cell;
        }
    }
}

std::vector<int16_t> MovieFrameSamples(const MovieRecipe& r, uint32_t frame)
{
    std::vector<int16_t> samples;
    if (r.channels == 0 || r.toneHz == 0)
        return samples;
    const uint64_t from = SampleAt(r, frame), to = SampleAt(r, uint64_t(frame) + 1);
    samples.reserve(size_t(to - from) * r.channels);
    for (uint64_t s = from; s < to; ++s)
    {
        const double phase = 2.0 * M_PI * r.toneHz * double(s) / r.audioRate;
        const int16_t value = int16_t(std::lround(std::sin(phase) * r.toneGain * 32767.0));
        for (uint32_t c = 0; c < r.channels; ++c)
            samples.push_back(value);
    }
    return samples;
}

std::string BuildMovieFile(const MovieRecipe& r)
{
    const bool audio = r.channels != 0 && r.toneHz != 0;
    plat::MovieWriter writer(r.width, r.height, r.rateNumerator, r.rateDenominator, audio ? r.audioRate : 0,
                             audio ? r.channels : 0);
    writer.setKeyInterval(r.keyInterval);
    std::vector<uint8_t> picture;
    for (uint32_t f = 0; f < r.frameCount; ++f)
    {
        DrawMovieFrame(r, f, picture);
        const std::vector<int16_t> samples = MovieFrameSamples(r, f);
        writer.addFrame(picture.data(), samples.data(), audio ? samples.size() / r.channels : 0);
    }
    return writer.bytes();
}

ContentKind MovieSourceKind()
{
    return {"movies",
            "movies/**/*.json",
            "the movie file Raw/<path>.qmov beside the asset files",
            "unknown members and pictures; sizes, rates, lengths and tones outside their ranges",
            "nothing: movies are no stored objects",
            {},
            &BuildMovies};
}
