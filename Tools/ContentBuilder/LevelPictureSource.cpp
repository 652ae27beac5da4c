#include "Tools/ContentBuilder/LevelPictureSource.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include <rapidjson/document.h>

#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/TextureArt.h"

namespace fs = std::filesystem;

namespace
{
constexpr float kPi = 3.14159265f;

float Hash01(uint32_t seed, int32_t i)
{
    uint32_t h = seed * 0x9E3779B1u ^ uint32_t(i) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return float(h & 0xFFFFFFu) / float(0xFFFFFF);
}

// The coast's distance from the centre at `angle`, as a share of the radius: a few seeded waves,
// so each island keeps its own outline.
float CoastAt(uint32_t seed, float angle)
{
    float r = 1.0f;
    for (int k = 1; k <= 4; ++k)
        r += 0.14f / float(k) * std::sin(float(k + 1) * angle + 2.0f * kPi * Hash01(seed, k));
    return r;
}

struct Colour
{
    float r, g, b;
};

Colour Mix(Colour a, Colour b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// One CSV line's cells (quoted cells may hold commas).
std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (char c : line)
    {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            cells.emplace_back();
        else if (c != '\r')
            cells.back() += c;
    }
    return cells;
}

float Number(const rapidjson::Value& object, const char* member, float fallback)
{
    return object.IsObject() && object.HasMember(member) && object[member].IsNumber() ? object[member].GetFloat()
                                                                                      : fallback;
}

// The islands of one scene source, with their recipes.
std::string ReadIslands(const fs::path& content, const std::string& scene, std::vector<PictureIsland>& islands)
{
    const fs::path path = content / "scenes" / (scene + ".json");
    std::string text;
    if (!ReadFile(path, text))
        return path.string() + ": cannot be read (the scene of a level picture)";
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("objects") ||
        !document["objects"].IsArray())
        return path.string() + ": no objects to draw a level picture from";
    for (const rapidjson::Value& object : document["objects"].GetArray())
    {
        if (!object.IsObject() || !object.HasMember("name") || !object["name"].IsString() ||
            std::string(object["name"].GetString()).rfind("Island", 0) != 0 || !object.HasMember("components"))
            continue;
        std::string model;
        for (const rapidjson::Value& component : object["components"].GetArray())
            if (component.IsObject() && component.HasMember("m_Mesh") && component["m_Mesh"].IsString())
                model = component["m_Mesh"].GetString();
        const std::string prefix = "@asset:";
        if (model.rfind(prefix, 0) != 0)
            continue;
        const fs::path recipePath = content / (model.substr(prefix.size()) + ".json");
        std::string recipeText;
        if (!ReadFile(recipePath, recipeText))
            return recipePath.string() + ": cannot be read (an island of " + path.string() + ")";
        rapidjson::Document recipe;
        recipe.Parse(recipeText.c_str(), recipeText.size());
        if (recipe.HasParseError() || !recipe.IsObject())
            return recipePath.string() + ": does not parse";
        PictureIsland island;
        if (object.HasMember("position") && object["position"].IsArray() && object["position"].Size() == 3)
        {
            island.x = object["position"][0].GetFloat();
            island.z = object["position"][2].GetFloat();
        }
        if (object.HasMember("rotation") && object["rotation"].IsArray() && object["rotation"].Size() == 3)
            island.turnDegrees = object["rotation"][1].GetFloat();
        island.radius = Number(recipe, "radius", 200.0f);
        island.seed = uint32_t(Number(recipe, "seed", 0.0f));
        if (recipe.HasMember("scale") && recipe["scale"].IsArray() && recipe["scale"].Size() == 3)
        {
            island.scaleX = recipe["scale"][0].GetFloat();
            island.scaleZ = recipe["scale"][2].GetFloat();
        }
        islands.push_back(island);
    }
    return std::string();
}

std::string BuildLevelPictures(ContentBuild& build)
{
    const fs::path table = build.source / "tables" / "maps.csv";
    std::error_code ec;
    if (!fs::is_regular_file(table, ec))
        return std::string();
    std::string text;
    if (!ReadFile(table, text))
        return table.string() + ": cannot be read";
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line); // the header
    std::vector<std::string> header = Cells(line);
    auto column = [&](const char* name) { return int(std::find(header.begin(), header.end(), name) - header.begin()); };
    const int scene = column("Scene"), label = column("Label"), extentX = column("ExtentX"),
              extentZ = column("ExtentZ"), waves = column("WaveHeight"), kind = column("Kind");
    const int last = std::max({scene, label, extentX, extentZ, waves, kind});
    if (last >= int(header.size()))
        return table.string() + ": a column a level picture needs is missing";
    while (std::getline(lines, line))
    {
        const std::vector<std::string> cells = Cells(line);
        if (int(cells.size()) <= last || cells[kind] != "2")
            continue;
        // A map whose scene this content does not hold is no level to choose: it gets no picture.
        // A scene that is there but cannot be read still fails the build.
        if (!fs::exists(build.source / "scenes" / (cells[scene] + ".json"), ec))
            continue;
        std::vector<PictureIsland> islands;
        if (std::string error = ReadIslands(build.source, cells[scene], islands); !error.empty())
            return error;
        const std::vector<uint8_t> pixels =
            PaintLevelPicture(std::stof(cells[extentX]), std::stof(cells[extentZ]), std::stof(cells[waves]), islands);
        TextureArtSettings settings;
        Texture2D* texture = nullptr;
        const std::string where = table.string() + ": " + cells[scene];
        const std::string error =
            MakeArtTextureFromPixels(pixels, kLevelPictureWidth, kLevelPictureHeight, where, settings, texture);
        if (texture != nullptr)
            build.Own(texture);
        if (!error.empty())
            return error;
        const std::string name = "levels/" + cells[label];
        texture->SetName(cells[label].c_str());
        const int64_t localID = build.AddAsset(name, *texture, true);
        build.resourceObjects.push_back(ResourceObject{name, where, texture, localID});
    }
    return std::string();
}
} // namespace

std::vector<uint8_t> PaintLevelPicture(float extentX, float extentZ, float waveHeight,
                                       const std::vector<PictureIsland>& islands)
{
    const int w = kLevelPictureWidth, h = kLevelPictureHeight;
    const float margin = 6.0f;
    const float scale =
        std::min((w - 2 * margin) / std::max(extentX, 1.0f), (h - 2 * margin) / std::max(extentZ, 1.0f));
    const Colour outside{0.03f, 0.07f, 0.13f}, deep{0.07f, 0.22f, 0.42f}, shallow{0.22f, 0.55f, 0.68f},
        sand{0.86f, 0.8f, 0.6f}, grass{0.3f, 0.52f, 0.26f}, rock{0.45f, 0.42f, 0.38f}, grid{0.12f, 0.3f, 0.52f};
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
        {
            // The world point under the pixel's centre, the map's centre in the picture's.
            const float x = (px + 0.5f - w * 0.5f) / scale, z = (py + 0.5f - h * 0.5f) / scale;
            Colour c = outside;
            if (std::abs(x) <= extentX * 0.5f && std::abs(z) <= extentZ * 0.5f)
            {
                // Rougher seas look lighter and streakier.
                const float swell = 0.5f + 0.5f * std::sin(x * 0.004f + std::sin(z * 0.003f) * 2.0f);
                c = Mix(deep, grid, swell * std::clamp(waveHeight, 0.0f, 2.0f) * 0.25f);
                if (std::fmod(std::abs(x) + 0.5f / scale, 1000.0f) < 1.0f / scale ||
                    std::fmod(std::abs(z) + 0.5f / scale, 1000.0f) < 1.0f / scale)
                    c = Mix(c, grid, 0.35f);
                for (const PictureIsland& island : islands)
                {
                    const float turn = island.turnDegrees * kPi / 180.0f;
                    const float dx = x - island.x, dz = z - island.z;
                    // Into the island's own axes: the scene turns it about y, clockwise from above.
                    const float lx = (dx * std::cos(turn) - dz * std::sin(turn)) / std::max(island.scaleX, 0.01f);
                    const float lz = (dx * std::sin(turn) + dz * std::cos(turn)) / std::max(island.scaleZ, 0.01f);
                    const float d = std::sqrt(lx * lx + lz * lz) /
                                    (std::max(island.radius, 1.0f) * CoastAt(island.seed, std::atan2(lz, lx)));
                    if (d < 1.35f)
                        c = Mix(c, shallow, (1.35f - d) / 0.35f);
                    if (d < 1.0f)
                        c = sand;
                    if (d < 0.82f)
                        c = grass;
                    if (d < 0.35f)
                        c = Mix(grass, rock, (0.35f - d) / 0.35f);
                }
            }
            uint8_t* p = &pixels[(size_t(py) * w + px) * 4];
            p[0] = uint8_t(std::lround(c.r * 255));
            p[1] = uint8_t(std::lround(c.g * 255));
            p[2] = uint8_t(std::lround(c.b * 255));
            p[3] = 255;
        }
    return pixels;
}

ContentKind LevelPictureSourceKind()
{
    return {"levelpictures",
            "tables/maps.csv (its kind-2 rows), their scenes/<Scene>.json islands and models/islands/ recipes",
            "Texture2D (RGBA32 with mips, 256 x 128) in resources.assets, indexed as levels/<label>",
            "every kind-2 row's scene and every island recipe it names can be read",
            "a texture line per picture: format, size, mips and the hash of its image",
            {"art"},
            &BuildLevelPictures};
}
