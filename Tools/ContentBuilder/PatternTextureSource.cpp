#include "Tools/ContentBuilder/PatternTextureSource.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/TextureArt.h"

namespace fs = std::filesystem;

namespace
{
// A lattice value in 0..1 hashed from the seed: the same picture on every build.
float Lattice(int x, int y, uint32_t seed)
{
    uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return float(h & 0xFFFFFFu) / float(0xFFFFFF);
}

// Smooth value noise that repeats every `period` cells, so the texture tiles.
float Noise(float x, float y, int period, uint32_t seed)
{
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - x0, fy = y - y0;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) {
        return Lattice(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    const float bottom = a + (b - a) * fx, top = c + (d - c) * fx;
    return bottom + (top - bottom) * fy;
}

float Fractal(float x, float y, int period, uint32_t seed)
{
    float sum = 0, weight = 0.5f, total = 0;
    for (int octave = 0; octave < 3; ++octave)
    {
        sum += weight * Noise(x, y, period, seed + uint32_t(octave) * 101u);
        total += weight;
        x *= 2;
        y *= 2;
        period *= 2;
        weight *= 0.5f;
    }
    return sum / total;
}

bool ReadColour(const rapidjson::Value& node, float out[3])
{
    if (!node.IsArray() || node.Size() != 3)
        return false;
    for (rapidjson::SizeType i = 0; i < 3; ++i)
    {
        if (!node[i].IsNumber() || !std::isfinite(node[i].GetDouble()) || node[i].GetDouble() < 0 ||
            node[i].GetDouble() > 1)
            return false;
        out[i] = node[i].GetFloat();
    }
    return true;
}

bool WholeIn(const rapidjson::Value& node, int least, int most, int& out)
{
    if (!node.IsNumber() || !std::isfinite(node.GetDouble()) || node.GetDouble() != std::floor(node.GetDouble()) ||
        node.GetDouble() < least || node.GetDouble() > most)
        return false;
    out = node.GetInt();
    return true;
}
} // namespace

std::string PaintPatternTexture(const std::string& text, const std::string& where, int32_t& size,
                                std::vector<uint8_t>& pixels)
{
    rapidjson::Document document;
    document.Parse<rapidjson::kParseNanAndInfFlag>(text.data(), text.size());
    if (document.HasParseError())
        return where + ": offset " + std::to_string(document.GetErrorOffset()) + ": " +
               rapidjson::GetParseError_En(document.GetParseError());
    if (!document.IsObject())
        return where + ": the source must be one JSON object";
    for (const auto& member : document.GetObject())
    {
        const std::string name = member.name.GetString();
        if (name != "pattern" && name != "size" && name != "seed" && name != "scale" && name != "colors")
            return where + ": " + name + ": is not a member of a pattern texture";
    }
    if (!document.HasMember("pattern") || !document["pattern"].IsString())
        return where + ": pattern: missing: one of noise, stripes, planks";
    const std::string pattern = document["pattern"].GetString();
    if (pattern != "noise" && pattern != "stripes" && pattern != "planks")
        return where + ": pattern: \"" + pattern + "\" is not one of noise, stripes, planks";
    size = 64;
    if (document.HasMember("size") && (!WholeIn(document["size"], 4, 1024, size) || (size & (size - 1)) != 0))
        return where + ": size: must be a power of two from 4 to 1024";
    int seed = 0, scale = 4;
    if (document.HasMember("seed") && !WholeIn(document["seed"], 0, 1 << 30, seed))
        return where + ": seed: must be a whole number from 0";
    if (document.HasMember("scale") && !WholeIn(document["scale"], 1, size, scale))
        return where + ": scale: must be a whole number from 1 to the size";
    float colours[2][3];
    if (!document.HasMember("colors") || !document["colors"].IsArray() || document["colors"].Size() != 2 ||
        !ReadColour(document["colors"][0], colours[0]) || !ReadColour(document["colors"][1], colours[1]))
        return where + ": colors: must be two colours of three channels from 0 to 1";

    pixels.assign(size_t(size) * size * 4, 255);
    const float cell = float(size) / float(scale);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            float t = 0;
            if (pattern == "noise")
                t = Fractal(x / cell, y / cell, scale, uint32_t(seed));
            else if (pattern == "stripes")
            {
                const int band = int(y / cell);
                t = (band % 2 == 0 ? 0.15f : 0.85f) +
                    0.3f * (Fractal(x / cell, y / cell, scale, uint32_t(seed)) - 0.5f);
            }
            else
            {
                // Each row of boards is staggered by its own offset; a board's shade is its own.
                const int row = int(y / cell);
                const int boardLength = std::max(1, size / 2);
                const int offset = int(Lattice(row, 0, uint32_t(seed)) * boardLength);
                const int along = (x + offset) % size;
                const int board = along / boardLength;
                const bool seam = (y % std::max(1, int(cell))) == 0 || (along % boardLength) == 0;
                t = Lattice(row, board + 1, uint32_t(seed)) * 0.8f +
                    0.2f * Noise(x / 2.0f, y / 8.0f, size / 2, uint32_t(seed));
                if (seam)
                    t = -0.35f;
            }
            uint8_t* p = &pixels[(size_t(y) * size + x) * 4];
            for (int c = 0; c < 3; ++c)
            {
                const float value =
                    t < 0 ? colours[0][c] * (1 + t) : colours[0][c] + (colours[1][c] - colours[0][c]) * t;
                p[c] = uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
            }
        }
    return std::string();
}

namespace
{
std::string BuildPatternTextures(ContentBuild& build)
{
    const fs::path folder = build.source / "textures";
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
        int32_t size = 0;
        std::vector<uint8_t> pixels;
        if (std::string error = PaintPatternTexture(text, where, size, pixels); !error.empty())
            return error;
        // Through the art maker, which makes the mip chain and settings as for an image file.
        TextureArtSettings settings;
        Texture2D* texture = nullptr;
        const std::string error = MakeArtTextureFromPixels(pixels, size, size, where, settings, texture);
        if (texture != nullptr)
            build.Own(texture);
        if (!error.empty())
            return error;
        texture->SetName(source.stem().string().c_str());
        build.AddAsset("textures/" + fs::relative(source, folder, ec).replace_extension().generic_string(), *texture);
    }
    return std::string();
}
} // namespace

ContentKind PatternTextureSourceKind()
{
    return {"textures",
            "textures/**/*.json",
            "Texture2D (RGBA32 with mips) in sharedassets0.assets as textures/<path>, painted from its pattern",
            "known patterns and members, power-of-two sizes from 4 to 1024, two colours of 0-1 channels",
            "a texture line per texture: format, size, mips and the hash of its image",
            {},
            &BuildPatternTextures};
}
