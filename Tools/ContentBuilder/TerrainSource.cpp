#include "Tools/ContentBuilder/TerrainSource.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include <rapidjson/document.h>

#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Camera/Billboards/BillboardAsset.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainNoise.h"
#include "Runtime/Terrain/TerrainSplats.h"
#include "Runtime/Terrain/Wind/TreeWindAsset.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentKind.h"
#include "Tools/ContentBuilder/SceneBuilder.h"

namespace fs = std::filesystem;

namespace
{
using Value = rapidjson::Value;

std::string Fault(const std::string& where, const std::string& member, const std::string& reason)
{
    return where + ": " + member + ": " + reason;
}

// The members of an object must all be known.
std::string CheckMembers(const Value& object, const std::vector<const char*>& known, const std::string& where,
                         const std::string& path)
{
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
    {
        const std::string name(it->name.GetString(), it->name.GetStringLength());
        if (std::find_if(known.begin(), known.end(), [&](const char* k) { return name == k; }) == known.end())
            return Fault(where, path + name, "not a member of a terrain source");
    }
    return std::string();
}

bool Number(const Value& object, const char* name, float& out, const std::string& where, const std::string& path,
            std::string& error, bool required)
{
    auto it = object.FindMember(name);
    if (it == object.MemberEnd())
    {
        if (required)
            error = Fault(where, path + name, "missing");
        return !required;
    }
    if (!it->value.IsNumber() || !std::isfinite(it->value.GetDouble()))
    {
        error = Fault(where, path + name, "must be a finite number");
        return false;
    }
    out = float(it->value.GetDouble());
    if (!std::isfinite(out))
    {
        error = Fault(where, path + name, "must be a finite number");
        return false;
    }
    return true;
}

bool Vector(const Value& object, const char* name, int count, float* out, const std::string& where,
            const std::string& path, std::string& error, bool required)
{
    auto it = object.FindMember(name);
    if (it == object.MemberEnd())
    {
        if (required)
            error = Fault(where, path + name, "missing");
        return !required;
    }
    if (!it->value.IsArray() || int(it->value.Size()) != count)
    {
        error = Fault(where, path + name, "must be an array of " + std::to_string(count) + " numbers");
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        const Value& v = it->value[rapidjson::SizeType(i)];
        if (!v.IsNumber() || !std::isfinite(v.GetDouble()) || !std::isfinite(float(v.GetDouble())))
        {
            error = Fault(where, path + name, "must be an array of " + std::to_string(count) + " finite numbers");
            return false;
        }
        out[i] = float(v.GetDouble());
    }
    return true;
}

std::string ReadNoise(const Value& noise, TerrainNoise& out, float origin[2], const std::string& where)
{
    const std::string path = "heights.noise.";
    if (!noise.IsObject())
        return Fault(where, "heights.noise", "must be an object");
    std::string error = CheckMembers(
        noise, {"seed", "octaves", "frequency", "persistence", "lacunarity", "base", "amplitude", "origin", "falloff"},
        where, path);
    if (!error.empty())
        return error;
    float seed = 0, octaves = 4;
    if (!Number(noise, "seed", seed, where, path, error, true) ||
        !Number(noise, "octaves", octaves, where, path, error, true) ||
        !Number(noise, "frequency", out.frequency, where, path, error, true) ||
        !Number(noise, "persistence", out.persistence, where, path, error, false) ||
        !Number(noise, "lacunarity", out.lacunarity, where, path, error, false) ||
        !Number(noise, "base", out.base, where, path, error, false) ||
        !Number(noise, "amplitude", out.amplitude, where, path, error, false) ||
        !Vector(noise, "origin", 2, origin, where, path, error, false))
        return error;
    if (seed != std::floor(seed) || std::fabs(seed) > 2147483647.0f)
        return Fault(where, path + "seed", "must be a whole number");
    if (octaves != std::floor(octaves) || octaves < 1 || octaves > 16)
        return Fault(where, path + "octaves", "must be a whole number from 1 to 16");
    out.seed = int32_t(seed);
    out.octaves = int32_t(octaves);
    auto falloff = noise.FindMember("falloff");
    if (falloff != noise.MemberEnd())
    {
        const std::string fpath = path + "falloff.";
        if (!falloff->value.IsObject())
            return Fault(where, path + "falloff", "must be an object");
        error = CheckMembers(falloff->value, {"edge", "width"}, where, fpath);
        if (!error.empty())
            return error;
        auto edge = falloff->value.FindMember("edge");
        if (edge == falloff->value.MemberEnd() || !edge->value.IsString())
            return Fault(where, fpath + "edge", "must be one of \"minX\", \"maxX\", \"minZ\", \"maxZ\"");
        const std::string e = edge->value.GetString();
        out.falloffEdge = e == "minX"   ? TerrainNoise::kEdgeMinX
                          : e == "maxX" ? TerrainNoise::kEdgeMaxX
                          : e == "minZ" ? TerrainNoise::kEdgeMinZ
                          : e == "maxZ" ? TerrainNoise::kEdgeMaxZ
                                        : TerrainNoise::kNoEdge;
        if (out.falloffEdge == TerrainNoise::kNoEdge)
            return Fault(where, fpath + "edge", "must be one of \"minX\", \"maxX\", \"minZ\", \"maxZ\"");
        if (!Number(falloff->value, "width", out.falloffWidth, where, fpath, error, true))
            return error;
        if (!(out.falloffWidth > 0))
            return Fault(where, fpath + "width", "must be above 0");
    }
    return std::string();
}
} // namespace

std::string FillTerrainFromSource(TerrainData& data, const std::string& text, const std::string& where,
                                  const fs::path& folder)
{
    rapidjson::Document document;
    document.Parse<rapidjson::kParseNanAndInfFlag>(text.data(), text.size());
    if (document.HasParseError())
        return where + ": offset " + std::to_string(document.GetErrorOffset()) + ": not valid JSON";
    if (!document.IsObject())
        return where + ": the source must be one JSON object";
    // The splat members are read by the splat step, once the textures they name are built.
    std::string error = CheckMembers(document,
                                     {"resolution", "size", "thickness", "heights", "splats", "alphamapResolution",
                                      "baseMapResolution", "alphamaps", "details", "trees"},
                                     where, "");
    if (!error.empty())
        return error;
    float resolution = 0, size[3] = {0, 0, 0}, thickness = 1;
    if (!Number(document, "resolution", resolution, where, "", error, true) ||
        !Vector(document, "size", 3, size, where, "", error, true) ||
        !Number(document, "thickness", thickness, where, "", error, false))
        return error;
    if (resolution != std::floor(resolution) || resolution < 33 || resolution > TerrainData::kMaximumResolution)
        return Fault(where, "resolution",
                     "must be a whole number from 33 to " + std::to_string(TerrainData::kMaximumResolution));
    for (int i = 0; i < 3; ++i)
        if (!(size[i] > 0))
            return Fault(where, "size", "every component must be above 0");
    auto heights = document.FindMember("heights");
    if (heights == document.MemberEnd() || !heights->value.IsObject())
        return Fault(where, "heights", "must be an object with \"noise\" or \"raw16\"");
    error = CheckMembers(heights->value, {"noise", "raw16"}, where, "heights.");
    if (!error.empty())
        return error;
    const bool hasNoise = heights->value.HasMember("noise"), hasRaw = heights->value.HasMember("raw16");
    if (hasNoise == hasRaw)
        return Fault(where, "heights", "must hold exactly one of \"noise\" and \"raw16\"");

    Heightmap& map = data.GetHeightmap();
    const int32_t samples = Heightmap::RoundResolution(int32_t(resolution));
    std::vector<float> values;
    if (hasRaw)
    {
        const Value& file = heights->value["raw16"];
        if (!file.IsString() || file.GetStringLength() == 0)
            return Fault(where, "heights.raw16", "must name a file next to the source");
        const fs::path path = folder / file.GetString();
        std::string bytes;
        if (!ReadFile(path, bytes))
            return Fault(where, "heights.raw16", CutForMessage(path.string()) + " cannot be read");
        const size_t expected = size_t(samples) * size_t(samples) * 2;
        if (bytes.size() != expected)
            return Fault(where, "heights.raw16",
                         CutForMessage(path.string()) + " holds " + std::to_string(bytes.size()) + " bytes; " +
                             std::to_string(samples) + " x " + std::to_string(samples) + " samples need " +
                             std::to_string(expected));
        values.resize(size_t(samples) * size_t(samples));
        for (size_t i = 0; i < values.size(); ++i)
        {
            const uint16_t v = uint16_t(uint8_t(bytes[2 * i])) | uint16_t(uint16_t(uint8_t(bytes[2 * i + 1])) << 8);
            values[i] = float(v) / 65535.0f;
        }
    }
    TerrainNoise noise;
    float origin[2] = {0, 0};
    if (hasNoise)
    {
        error = ReadNoise(heights->value["noise"], noise, origin, where);
        if (!error.empty())
            return error;
    }
    map.SetThickness(thickness);
    map.SetResolution(int32_t(resolution));
    if (map.GetWidth() != samples)
        return Fault(where, "resolution", "the heightmap could not be allocated");
    map.SetSize(Vector3f(size[0], size[1], size[2]));
    if (hasRaw)
        map.SetHeights(0, 0, samples, samples, values.data(), values.size());
    else
        FillHeightsFromNoise(map, noise, Vector3f(origin[0], 0, origin[1]));
    return std::string();
}

std::string CollectTerrains(const fs::path& folder, std::vector<TerrainAsset>& out)
{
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
        TerrainAsset asset;
        asset.where = CutForMessage(source.string());
        asset.name = "terrains/" + fs::relative(source, folder, ec).replace_extension().generic_string();
        std::string text;
        if (!ReadFile(source, text))
            return asset.where + ": cannot be read";
        asset.data =
            static_cast<TerrainData*>(Object::Produce(TypeOf<TerrainData>(), 0, kMemBaseObject, kCreateObjectDefault));
        out.push_back(asset);
        const std::string error = FillTerrainFromSource(*asset.data, text, asset.where, source.parent_path());
        if (!error.empty())
            return error;
        asset.data->SetName(source.stem().string().c_str());
    }
    return std::string();
}

namespace
{
std::string ReadRange(const Value& rule, const char* name, float range[2], const std::string& where,
                      const std::string& path)
{
    std::string error;
    range[0] = -1e30f;
    range[1] = 1e30f;
    if (!Vector(rule, name, 2, range, where, path, error, false))
        return error;
    if (range[0] > range[1])
        return Fault(where, path + name, "the low end must not be above the high end");
    return std::string();
}

// 1 inside [lo, hi], falling to 0 over `blend` outside.
float Inside(float v, const float range[2], float blend)
{
    const float outside = v < range[0] ? range[0] - v : (v > range[1] ? v - range[1] : 0.0f);
    if (outside <= 0)
        return 1.0f;
    return blend > 0 ? std::max(0.0f, 1.0f - outside / blend) : 0.0f;
}

struct LayerRule
{
    float height[2], slope[2], blend = 0;
};

// Weights from the rules: each alphamap texel's normalised height and slope (degrees) against
// every layer's ranges, normalised to sum 1 (the first layer where no rule holds).
void WeightsFromRules(TerrainData& data, const std::vector<LayerRule>& rules, std::vector<float>& weights)
{
    const int32_t A = data.GetSplatDatabase().m_AlphamapResolution, N = int32_t(rules.size());
    const Heightmap& map = data.GetHeightmap();
    const float sizeY = map.GetScale().y;
    weights.assign(size_t(A) * size_t(A) * size_t(N), 0.0f);
    for (int32_t y = 0; y < A; ++y)
        for (int32_t x = 0; x < A; ++x)
        {
            const float u = (float(x) + 0.5f) / float(A), v = (float(y) + 0.5f) / float(A);
            const float h = sizeY > 0 ? map.GetInterpolatedHeight(u, v) / sizeY : 0.0f;
            const Vector3f n = map.GetInterpolatedNormal(u, v);
            const float slope = std::acos(std::clamp(n.y, -1.0f, 1.0f)) * 57.29578f;
            float* w = &weights[(size_t(y) * size_t(A) + size_t(x)) * size_t(N)];
            float sum = 0;
            for (int32_t k = 0; k < N; ++k)
            {
                w[k] = Inside(h, rules[size_t(k)].height, rules[size_t(k)].blend) *
                       Inside(slope, rules[size_t(k)].slope, rules[size_t(k)].blend * 90.0f);
                sum += w[k];
            }
            if (sum <= 0)
                w[0] = 1, sum = 1;
            for (int32_t k = 0; k < N; ++k)
                w[k] /= sum;
        }
}

std::string ReadSplats(const std::function<Object*(const std::string&)>& findTexture, TerrainData& data,
                       const Value& document, const std::string& where, const fs::path& folder,
                       std::vector<Texture2D*>& made)
{
    SplatDatabase& splats = data.GetSplatDatabase();
    std::string error;
    float alphamap = float(splats.m_AlphamapResolution), baseMap = float(splats.m_BaseMapResolution);
    if (!Number(document, "alphamapResolution", alphamap, where, "", error, false) ||
        !Number(document, "baseMapResolution", baseMap, where, "", error, false))
        return error;
    if (alphamap != std::floor(alphamap) || alphamap < TerrainData::kMinimumAlphamapResolution ||
        alphamap > TerrainData::kMaximumAlphamapResolution)
        return Fault(where, "alphamapResolution", "must be a whole number from 16 to 2048");
    if (baseMap != std::floor(baseMap) || baseMap < TerrainData::kMinimumBaseMapResolution ||
        baseMap > TerrainData::kMaximumBaseMapResolution)
        return Fault(where, "baseMapResolution", "must be a whole number from 16 to 2048");
    splats.m_AlphamapResolution = int32_t(alphamap);
    splats.m_BaseMapResolution = int32_t(baseMap);
    auto list = document.FindMember("splats");
    if (list == document.MemberEnd())
    {
        if (document.HasMember("alphamaps"))
            return Fault(where, "alphamaps", "needs \"splats\"");
        return std::string();
    }
    if (!list->value.IsArray() || list->value.Empty())
        return Fault(where, "splats", "must be a non-empty array of layers");
    for (rapidjson::SizeType i = 0; i < list->value.Size(); ++i)
    {
        const Value& layer = list->value[i];
        const std::string path = "splats[" + std::to_string(i) + "].";
        if (!layer.IsObject())
            return Fault(where, "splats[" + std::to_string(i) + "]", "must be an object");
        error = CheckMembers(
            layer, {"texture", "normalMap", "tileSize", "tileOffset", "specularMetallic", "smoothness"}, where, path);
        if (!error.empty())
            return error;
        SplatPrototype prototype;
        for (const char* member : {"texture", "normalMap"})
        {
            auto it = layer.FindMember(member);
            if (it == layer.MemberEnd())
            {
                if (std::strcmp(member, "texture") == 0)
                    return Fault(where, path + member, "missing");
                continue;
            }
            const std::string prefix = "@asset:";
            const std::string name = it->value.IsString() ? it->value.GetString() : "";
            Object* texture =
                name.compare(0, prefix.size(), prefix) == 0 ? findTexture(name.substr(prefix.size())) : nullptr;
            if (texture == nullptr || !texture->IsDerivedFrom<Texture2D>())
                return Fault(where, path + member, "must name a built texture as \"@asset:art/...\"");
            (std::strcmp(member, "texture") == 0 ? prototype.texture : prototype.normalMap) =
                PPtr<Texture2D>(texture->GetInstanceID());
        }
        float tile[2] = {15, 15}, offset[2] = {0, 0}, sm[4] = {0, 0, 0, 0};
        if (!Vector(layer, "tileSize", 2, tile, where, path, error, false) ||
            !Vector(layer, "tileOffset", 2, offset, where, path, error, false) ||
            !Vector(layer, "specularMetallic", 4, sm, where, path, error, false) ||
            !Number(layer, "smoothness", prototype.smoothness, where, path, error, false))
            return error;
        if (!(tile[0] > 0) || !(tile[1] > 0))
            return Fault(where, path + "tileSize", "every component must be above 0");
        prototype.tileSize = Vector2f(tile[0], tile[1]);
        prototype.tileOffset = Vector2f(offset[0], offset[1]);
        prototype.specularMetallic = Vector4f(sm[0], sm[1], sm[2], sm[3]);
        splats.m_Splats.push_back(prototype);
    }
    const int32_t N = int32_t(splats.m_Splats.size());
    const int32_t A = splats.m_AlphamapResolution;
    const size_t textures = size_t(N + 3) / 4;
    std::vector<float> weights(size_t(A) * size_t(A) * size_t(N), 0.0f);
    auto alphamaps = document.FindMember("alphamaps");
    if (alphamaps == document.MemberEnd())
        for (size_t p = 0; p < size_t(A) * size_t(A); ++p)
            weights[p * size_t(N)] = 1.0f; // the first layer everywhere
    else if (alphamaps->value.IsArray())
    {
        if (alphamaps->value.Size() != textures)
            return Fault(where, "alphamaps",
                         "must name " + std::to_string(textures) + " PNG files (one per four layers)");
        for (rapidjson::SizeType i = 0; i < alphamaps->value.Size(); ++i)
        {
            const std::string member = "alphamaps[" + std::to_string(i) + "]";
            if (!alphamaps->value[i].IsString())
                return Fault(where, member, "must name a PNG file next to the source");
            const fs::path file = folder / alphamaps->value[i].GetString();
            std::string bytes;
            if (!ReadFile(file, bytes))
                return Fault(where, member, CutForMessage(file.string()) + " cannot be read");
            Texture2D* image = CreateTexture2D(4, 4, kTexFormatRGBA32, false, true);
            if (image == nullptr)
                return Fault(where, member, "no texture could be made");
            made.push_back(image);
            if (!image->LoadImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, false))
                return Fault(where, member, CutForMessage(file.string()) + " is not a PNG image");
            if (image->GetDataWidth() != A || image->GetDataHeight() != A)
                return Fault(where, member,
                             CutForMessage(file.string()) + " is " + std::to_string(image->GetDataWidth()) + " x " +
                                 std::to_string(image->GetDataHeight()) + "; the alphamap resolution is " +
                                 std::to_string(A));
            std::vector<ColorRGBA32> pixels(size_t(A) * size_t(A));
            image->GetPixels32(0, pixels.data(), int32_t(pixels.size()));
            for (size_t p = 0; p < pixels.size(); ++p)
            {
                const uint8_t c[4] = {pixels[p].r, pixels[p].g, pixels[p].b, pixels[p].a};
                for (int32_t k = 0; k < 4 && 4 * int32_t(i) + k < N; ++k)
                    weights[p * size_t(N) + 4 * i + size_t(k)] = float(c[k]) / 255.0f;
            }
        }
    }
    else if (alphamaps->value.IsObject())
    {
        error = CheckMembers(alphamaps->value, {"rules"}, where, "alphamaps.");
        if (!error.empty())
            return error;
        auto rules = alphamaps->value.FindMember("rules");
        if (rules == alphamaps->value.MemberEnd() || !rules->value.IsArray() || int32_t(rules->value.Size()) != N)
            return Fault(where, "alphamaps.rules", "must be an array of one rule per layer");
        std::vector<LayerRule> parsed(static_cast<size_t>(N));
        for (rapidjson::SizeType i = 0; i < rules->value.Size(); ++i)
        {
            const Value& rule = rules->value[i];
            const std::string path = "alphamaps.rules[" + std::to_string(i) + "].";
            if (!rule.IsObject())
                return Fault(where, "alphamaps.rules[" + std::to_string(i) + "]", "must be an object");
            error = CheckMembers(rule, {"height", "slope", "blend"}, where, path);
            if (error.empty())
                error = ReadRange(rule, "height", parsed[i].height, where, path);
            if (error.empty())
                error = ReadRange(rule, "slope", parsed[i].slope, where, path);
            if (error.empty() && !Number(rule, "blend", parsed[i].blend, where, path, error, false))
                return error;
            if (!error.empty())
                return error;
            if (parsed[i].blend < 0)
                return Fault(where, path + "blend", "must not be below 0");
        }
        WeightsFromRules(data, parsed, weights);
    }
    else
        return Fault(where, "alphamaps", "must be an array of PNG files or an object with \"rules\"");
    EnsureAlphamapTextures(data);
    for (const PPtr<Texture2D>& t : splats.m_AlphaTextures)
        if (Object* texture = Object::IDToPointer(t.GetInstanceID()))
            made.push_back(static_cast<Texture2D*>(texture));
    if (splats.m_AlphaTextures.size() != textures)
        return Fault(where, "alphamaps", "the alphamap textures could not be made");
    // Bytes whose sum is 255 per texel: rounded, the rest given to the heaviest layer.
    std::vector<float> rounded(weights.size());
    for (size_t p = 0; p < size_t(A) * size_t(A); ++p)
    {
        int32_t sum = 0, heaviest = 0;
        for (int32_t k = 0; k < N; ++k)
        {
            const float w = std::clamp(weights[p * size_t(N) + size_t(k)], 0.0f, 1.0f);
            const int32_t b = int32_t(std::lround(w * 255.0f));
            rounded[p * size_t(N) + size_t(k)] = float(b);
            sum += b;
            if (w > weights[p * size_t(N) + size_t(heaviest)])
                heaviest = k;
        }
        if (sum > 0)
            rounded[p * size_t(N) + size_t(heaviest)] += float(255 - sum);
        for (int32_t k = 0; k < N; ++k)
            rounded[p * size_t(N) + size_t(k)] /= 255.0f;
    }
    SetAlphamaps(data, 0, 0, A, A, rounded.data());
    return std::string();
}

// The object named "@asset:art/..." (a built texture) or "@prefab:..." (a prefab's root), else
// null.
Object* FindNamed(const Value& value, const char* prefix, const std::function<Object*(const std::string&)>& find)
{
    const std::string name = value.IsString() ? value.GetString() : "";
    const size_t length = std::strlen(prefix);
    return name.compare(0, length, prefix) == 0 ? find(name.substr(length)) : nullptr;
}

std::string ReadColour(const Value& object, const char* name, ColorRGBAf& out, const std::string& where,
                       const std::string& path)
{
    float c[4] = {out.r, out.g, out.b, out.a};
    std::string error;
    if (!Vector(object, name, 4, c, where, path, error, false))
        return error;
    out = ColorRGBAf(c[0], c[1], c[2], c[3]);
    return std::string();
}

std::string ReadDetailPrototype(const Value& layer, const std::string& where, const std::string& path,
                                const std::function<Object*(const std::string&)>& findTexture,
                                const std::function<Object*(const std::string&)>& findPrefab, DetailPrototype& p)
{
    std::string error = CheckMembers(layer,
                                     {"texture", "prefab", "minWidth", "maxWidth", "minHeight", "maxHeight",
                                      "noiseSpread", "healthyColor", "dryColor", "renderMode"},
                                     where, path);
    if (!error.empty())
        return error;
    const bool hasTexture = layer.HasMember("texture"), hasPrefab = layer.HasMember("prefab");
    if (hasTexture == hasPrefab)
        return Fault(where, path + "texture", "exactly one of \"texture\" and \"prefab\" is needed");
    if (hasTexture)
    {
        Object* texture = FindNamed(layer["texture"], "@asset:", findTexture);
        if (texture == nullptr || !texture->IsDerivedFrom<Texture2D>())
            return Fault(where, path + "texture", "must name a built texture as \"@asset:art/...\"");
        p.prototypeTexture = PPtr<Texture2D>(texture->GetInstanceID());
        p.usePrototypeMesh = 0;
    }
    else
    {
        Object* prefab = FindNamed(layer["prefab"], "@prefab:", findPrefab);
        if (prefab == nullptr || !prefab->IsDerivedFrom<GameObject>())
            return Fault(where, path + "prefab", "must name a prefab as \"@prefab:...\"");
        p.prototype = PPtr<GameObject>(prefab->GetInstanceID());
        p.usePrototypeMesh = 1;
    }
    if (!Number(layer, "minWidth", p.minWidth, where, path, error, false) ||
        !Number(layer, "maxWidth", p.maxWidth, where, path, error, false) ||
        !Number(layer, "minHeight", p.minHeight, where, path, error, false) ||
        !Number(layer, "maxHeight", p.maxHeight, where, path, error, false) ||
        !Number(layer, "noiseSpread", p.noiseSpread, where, path, error, false))
        return error;
    if (!(p.minWidth >= 0) || p.maxWidth < p.minWidth)
        return Fault(where, path + "maxWidth", "the widths must be 0 or more, the maximum not below the minimum");
    if (!(p.minHeight >= 0) || p.maxHeight < p.minHeight)
        return Fault(where, path + "maxHeight", "the heights must be 0 or more, the maximum not below the minimum");
    error = ReadColour(layer, "healthyColor", p.healthyColor, where, path);
    if (error.empty())
        error = ReadColour(layer, "dryColor", p.dryColor, where, path);
    if (!error.empty())
        return error;
    auto mode = layer.FindMember("renderMode");
    if (mode != layer.MemberEnd())
    {
        const char* const names[3] = {"grassBillboard", "vertexLit", "grass"};
        p.renderMode = -1;
        for (int32_t m = 0; m < 3; ++m)
            if (mode->value.IsString() && std::strcmp(mode->value.GetString(), names[m]) == 0)
                p.renderMode = m;
        if (p.renderMode < 0)
            return Fault(where, path + "renderMode", "must be \"grassBillboard\", \"vertexLit\" or \"grass\"");
    }
    return std::string();
}

std::string ReadDetails(const std::function<Object*(const std::string&)>& findTexture,
                        const std::function<Object*(const std::string&)>& findPrefab, TerrainData& data,
                        const Value& document, const std::string& where, const fs::path& folder,
                        std::vector<Texture2D*>& made)
{
    auto details = document.FindMember("details");
    if (details == document.MemberEnd())
        return std::string();
    const Value& d = details->value;
    if (!d.IsObject())
        return Fault(where, "details", "must be an object");
    std::string error =
        CheckMembers(d, {"resolution", "resolutionPerPatch", "prototypes", "layers", "wavingGrass"}, where, "details.");
    if (!error.empty())
        return error;
    float resolution = 0, perPatch = 8;
    if (!Number(d, "resolution", resolution, where, "details.", error, true) ||
        !Number(d, "resolutionPerPatch", perPatch, where, "details.", error, false))
        return error;
    if (perPatch != std::floor(perPatch) || perPatch < TerrainData::kMinimumDetailResolutionPerPatch ||
        perPatch > TerrainData::kMaximumDetailResolutionPerPatch)
        return Fault(where, "details.resolutionPerPatch", "must be a whole number from 8 to 1000");
    if (resolution != std::floor(resolution) || resolution < perPatch || resolution > 1024.0f * perPatch)
        return Fault(where, "details.resolution",
                     "must be a whole number from resolutionPerPatch to 1024 patches of it");
    DetailDatabase& database = data.GetDetailDatabase();
    auto prototypes = d.FindMember("prototypes");
    if (prototypes == d.MemberEnd() || !prototypes->value.IsArray() || prototypes->value.Empty())
        return Fault(where, "details.prototypes", "must be a non-empty array of layers");
    std::vector<DetailPrototype> list(prototypes->value.Size());
    for (rapidjson::SizeType i = 0; i < prototypes->value.Size(); ++i)
    {
        const std::string path = "details.prototypes[" + std::to_string(i) + "]";
        if (!prototypes->value[i].IsObject())
            return Fault(where, path, "must be an object");
        error = ReadDetailPrototype(prototypes->value[i], where, path + ".", findTexture, findPrefab, list[i]);
        if (!error.empty())
            return error;
    }
    auto layers = d.FindMember("layers");
    if (layers == d.MemberEnd() || !layers->value.IsArray() || layers->value.Size() != list.size())
        return Fault(where, "details.layers", "must be an array of one layer per prototype");
    const int32_t S = int32_t(perPatch), P = int32_t(resolution) / S, R = P * S;
    std::vector<std::vector<int32_t>> counts(list.size(), std::vector<int32_t>(size_t(R) * size_t(R), 0));
    const Heightmap& map = data.GetHeightmap();
    for (rapidjson::SizeType i = 0; i < layers->value.Size(); ++i)
    {
        const Value& layer = layers->value[i];
        const std::string path = "details.layers[" + std::to_string(i) + "]";
        if (!layer.IsObject())
            return Fault(where, path, "must be an object with \"png\" or \"rules\"");
        error = CheckMembers(layer, {"png", "rules"}, where, path + ".");
        if (!error.empty())
            return error;
        if (layer.HasMember("png") == layer.HasMember("rules"))
            return Fault(where, path, "must hold exactly one of \"png\" and \"rules\"");
        std::vector<int32_t>& out = counts[i];
        if (layer.HasMember("png"))
        {
            const std::string member = path + ".png";
            if (!layer["png"].IsString())
                return Fault(where, member, "must name a PNG file next to the source");
            const fs::path file = folder / layer["png"].GetString();
            std::string bytes;
            if (!ReadFile(file, bytes))
                return Fault(where, member, CutForMessage(file.string()) + " cannot be read");
            Texture2D* image = CreateTexture2D(4, 4, kTexFormatRGBA32, false, true);
            if (image == nullptr)
                return Fault(where, member, "no texture could be made");
            made.push_back(image);
            if (!image->LoadImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, false))
                return Fault(where, member, CutForMessage(file.string()) + " is not a PNG image");
            if (image->GetDataWidth() != R || image->GetDataHeight() != R)
                return Fault(where, member,
                             CutForMessage(file.string()) + " is " + std::to_string(image->GetDataWidth()) + " x " +
                                 std::to_string(image->GetDataHeight()) + "; the detail resolution is " +
                                 std::to_string(R));
            std::vector<ColorRGBA32> pixels(size_t(R) * size_t(R));
            image->GetPixels32(0, pixels.data(), int32_t(pixels.size()));
            // Grey levels / 16, rounded: white is 16 objects a sample.
            for (size_t p = 0; p < pixels.size(); ++p)
                out[p] = int32_t(std::lround(float(pixels[p].r) / 16.0f));
            continue;
        }
        const Value& rule = layer["rules"];
        const std::string rulePath = path + ".rules.";
        if (!rule.IsObject())
            return Fault(where, path + ".rules", "must be an object");
        error = CheckMembers(rule, {"count", "height", "slope"}, where, rulePath);
        float count = 0, height[2], slope[2];
        if (error.empty() && !Number(rule, "count", count, where, rulePath, error, true))
            return error;
        if (error.empty())
            error = ReadRange(rule, "height", height, where, rulePath);
        if (error.empty())
            error = ReadRange(rule, "slope", slope, where, rulePath);
        if (!error.empty())
            return error;
        if (count != std::floor(count) || count < 0 || count > 255)
            return Fault(where, rulePath + "count", "must be a whole number from 0 to 255");
        const float sizeY = map.GetScale().y;
        for (int32_t y = 0; y < R; ++y)
            for (int32_t x = 0; x < R; ++x)
            {
                const float u = (float(x) + 0.5f) / float(R), v = (float(y) + 0.5f) / float(R);
                const float h = sizeY > 0 ? map.GetInterpolatedHeight(u, v) / sizeY : 0.0f;
                const Vector3f n = map.GetInterpolatedNormal(u, v);
                const float angle = std::acos(std::clamp(n.y, -1.0f, 1.0f)) * 57.29578f;
                if (h >= height[0] && h <= height[1] && angle >= slope[0] && angle <= slope[1])
                    out[size_t(y) * size_t(R) + size_t(x)] = int32_t(count);
            }
    }
    auto waving = d.FindMember("wavingGrass");
    if (waving != d.MemberEnd())
    {
        if (!waving->value.IsObject())
            return Fault(where, "details.wavingGrass", "must be an object");
        error = CheckMembers(waving->value, {"strength", "amount", "speed", "tint"}, where, "details.wavingGrass.");
        if (!error.empty())
            return error;
        if (!Number(waving->value, "strength", database.m_WavingGrassStrength, where, "details.wavingGrass.", error,
                    false) ||
            !Number(waving->value, "amount", database.m_WavingGrassAmount, where, "details.wavingGrass.", error,
                    false) ||
            !Number(waving->value, "speed", database.m_WavingGrassSpeed, where, "details.wavingGrass.", error, false))
            return error;
        error = ReadColour(waving->value, "tint", database.m_WavingGrassTint, where, "details.wavingGrass.");
        if (!error.empty())
            return error;
    }
    database.SetDetailResolution(P, S);
    database.SetDetailPrototypes(list.data(), list.size());
    for (size_t i = 0; i < counts.size(); ++i)
        database.SetDetailLayer(0, 0, R, R, int32_t(i), counts[i].data());
    // The atlas is made again when the asset is loaded; the stored asset keeps the textures it is
    // made of.
    database.m_PreloadTextureAtlasData.clear();
    for (const DetailPrototype& p : database.m_DetailPrototypes)
        if (p.usePrototypeMesh == 0)
            database.m_PreloadTextureAtlasData.push_back(p.prototypeTexture);
    database.ReleaseAtlas();
    return std::string();
}
} // namespace

std::string FillTerrainDetailsFromSource(TerrainData& data, const std::string& text, const std::string& where,
                                         const fs::path& folder,
                                         const std::function<Object*(const std::string&)>& findTexture,
                                         const std::function<Object*(const std::string&)>& findPrefab,
                                         std::vector<Texture2D*>& made)
{
    rapidjson::Document document;
    document.Parse<rapidjson::kParseNanAndInfFlag>(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject())
        return where + ": not valid JSON";
    return ReadDetails(findTexture, findPrefab, data, document, where, folder, made);
}

namespace
{
TreeInstance WhiteTree()
{
    TreeInstance tree;
    tree.widthScale = 1;
    tree.heightScale = 1;
    tree.color = ColorRGBA32(255, 255, 255, 255);
    tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
    return tree;
}

// The scatter's random numbers: xorshift-32 from the seed, the same on every machine.
struct ScatterRandom
{
    uint32_t state;
    explicit ScatterRandom(uint32_t seed) : state(seed != 0 ? seed : 0x9E3779B9u) {}
    float Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state >> 8) / 16777216.0f;
    }
    float Between(const float range[2]) { return range[0] + (range[1] - range[0]) * Next(); }
};

std::string ReadTreeInstance(const Value& item, const std::string& where, const std::string& path, int32_t prototypes,
                             TreeInstance& tree)
{
    if (!item.IsObject())
        return Fault(where, path, "must be an object");
    std::string error =
        CheckMembers(item, {"position", "prototype", "widthScale", "heightScale", "rotation", "color", "lightmapColor"},
                     where, path + ".");
    if (!error.empty())
        return error;
    float position[3] = {0, -1, 0}, prototype = 0;
    if (!Vector(item, "position", 3, position, where, path + ".", error, true) ||
        !Number(item, "prototype", prototype, where, path + ".", error, false) ||
        !Number(item, "widthScale", tree.widthScale, where, path + ".", error, false) ||
        !Number(item, "heightScale", tree.heightScale, where, path + ".", error, false) ||
        !Number(item, "rotation", tree.rotation, where, path + ".", error, false))
        return error;
    if (prototype != std::floor(prototype) || prototype < 0 || prototype >= float(prototypes))
        return Fault(where, path + ".prototype", "must be the index of a prototype");
    for (int a = 0; a < 3; a += 2)
        if (position[a] < 0 || position[a] > 1)
            return Fault(where, path + ".position", "x and z are normalised: 0 to 1");
    tree.position = Vector3f(position[0], position[1], position[2]);
    tree.index = int32_t(prototype);
    ColorRGBAf colour(1, 1, 1, 1), lightmap(1, 1, 1, 1);
    if (!(error = ReadColour(item, "color", colour, where, path + ".")).empty() ||
        !(error = ReadColour(item, "lightmapColor", lightmap, where, path + ".")).empty())
        return error;
    tree.color = ColorRGBA32(colour);
    tree.lightmapColor = ColorRGBA32(lightmap);
    return std::string();
}

std::string ReadTrees(TerrainData& data, const rapidjson::Document& document, const std::string& where,
                      const std::function<Object*(const std::string&)>& findPrefab)
{
    auto trees = document.FindMember("trees");
    if (trees == document.MemberEnd())
        return std::string();
    const Value& t = trees->value;
    if (!t.IsObject())
        return Fault(where, "trees", "must be an object");
    std::string error = CheckMembers(t, {"prototypes", "instances", "scatter"}, where, "trees.");
    if (!error.empty())
        return error;
    auto prototypes = t.FindMember("prototypes");
    if (prototypes == t.MemberEnd() || !prototypes->value.IsArray() || prototypes->value.Empty())
        return Fault(where, "trees.prototypes", "must be a non-empty array");
    std::vector<TreePrototype> list;
    for (rapidjson::SizeType i = 0; i < prototypes->value.Size(); ++i)
    {
        const std::string path = "trees.prototypes[" + std::to_string(i) + "]";
        const Value& item = prototypes->value[i];
        if (!item.IsObject())
            return Fault(where, path, "must be an object");
        if (!(error = CheckMembers(item, {"prefab", "bendFactor"}, where, path + ".")).empty())
            return error;
        TreePrototype prototype;
        Object* prefab = item.HasMember("prefab") ? FindNamed(item["prefab"], "@prefab:", findPrefab) : nullptr;
        if (prefab == nullptr || !prefab->IsDerivedFrom<GameObject>())
            return Fault(where, path + ".prefab", "must name a prefab as \"@prefab:...\"");
        prototype.prefab = PPtr<GameObject>(prefab->GetInstanceID());
        if (!Number(item, "bendFactor", prototype.bendFactor, where, path + ".", error, false))
            return error;
        list.push_back(prototype);
    }
    const int32_t count = int32_t(list.size());
    const Heightmap& map = data.GetHeightmap();
    std::vector<TreeInstance> instances;
    auto placed = t.FindMember("instances");
    if (placed != t.MemberEnd())
    {
        if (!placed->value.IsArray())
            return Fault(where, "trees.instances", "must be an array");
        for (rapidjson::SizeType i = 0; i < placed->value.Size(); ++i)
        {
            TreeInstance tree = WhiteTree();
            error =
                ReadTreeInstance(placed->value[i], where, "trees.instances[" + std::to_string(i) + "]", count, tree);
            if (!error.empty())
                return error;
            // A height below 0 (or none) puts the tree on the ground.
            if (tree.position.y < 0)
                tree.position.y = map.GetScale().y > 0
                                      ? map.GetInterpolatedHeight(tree.position.x, tree.position.z) / map.GetScale().y
                                      : 0.0f;
            instances.push_back(tree);
        }
    }
    auto scatter = t.FindMember("scatter");
    if (scatter != t.MemberEnd())
    {
        if (!scatter->value.IsArray())
            return Fault(where, "trees.scatter", "must be an array of groups");
        for (rapidjson::SizeType g = 0; g < scatter->value.Size(); ++g)
        {
            const std::string path = "trees.scatter[" + std::to_string(g) + "]";
            const Value& group = scatter->value[g];
            if (!group.IsObject())
                return Fault(where, path, "must be an object");
            if (!(error = CheckMembers(group, {"seed", "count", "prototype", "height", "slope", "width", "scale"},
                                       where, path + "."))
                     .empty())
                return error;
            float seed = 1, number = 0, prototype = 0, height[2], slope[2], width[2] = {1, 1}, scale[2] = {1, 1};
            if (!Number(group, "seed", seed, where, path + ".", error, false) ||
                !Number(group, "count", number, where, path + ".", error, true) ||
                !Number(group, "prototype", prototype, where, path + ".", error, false) ||
                !Vector(group, "width", 2, width, where, path + ".", error, false) ||
                !Vector(group, "scale", 2, scale, where, path + ".", error, false))
                return error;
            if (!(error = ReadRange(group, "height", height, where, path + ".")).empty() ||
                !(error = ReadRange(group, "slope", slope, where, path + ".")).empty())
                return error;
            if (number != std::floor(number) || number < 0 || number > 1000000)
                return Fault(where, path + ".count", "must be a whole number from 0 to 1000000");
            if (prototype != std::floor(prototype) || prototype < 0 || prototype >= float(count))
                return Fault(where, path + ".prototype", "must be the index of a prototype");
            if (width[0] < 0 || width[1] < width[0] || scale[0] < 0 || scale[1] < scale[0])
                return Fault(where, path, "scale ranges must be 0 or more, the high end not below the low end");
            ScatterRandom random{uint32_t(seed)};
            // Candidates outside the height and slope ranges are drawn again, a bounded number of times.
            const size_t wanted = size_t(number);
            size_t made = 0;
            for (size_t attempt = 0; made < wanted && attempt < wanted * 50 + 100; ++attempt)
            {
                const float x = random.Next(), z = random.Next();
                const float w = random.Between(width), hs = random.Between(scale), turn = random.Next() * 6.2831853f;
                const float h = map.GetScale().y > 0 ? map.GetInterpolatedHeight(x, z) / map.GetScale().y : 0.0f;
                const Vector3f n = map.GetInterpolatedNormal(x, z);
                const float steep = std::acos(std::clamp(n.y, -1.0f, 1.0f)) * 57.29578f;
                if (h < height[0] || h > height[1] || steep < slope[0] || steep > slope[1])
                    continue;
                TreeInstance tree = WhiteTree();
                tree.position = Vector3f(x, h, z);
                tree.widthScale = w;
                tree.heightScale = w * hs;
                tree.rotation = turn;
                tree.index = int32_t(prototype);
                instances.push_back(tree);
                ++made;
            }
        }
    }
    data.SetTreePrototypes(list.data(), list.size());
    data.SetTreeInstances(instances.data(), instances.size());
    return std::string();
}
} // namespace

std::string FillTerrainTreesFromSource(TerrainData& data, const std::string& text, const std::string& where,
                                       const std::function<Object*(const std::string&)>& findPrefab)
{
    rapidjson::Document document;
    document.Parse<rapidjson::kParseNanAndInfFlag>(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject())
        return where + ": not valid JSON";
    return ReadTrees(data, document, where, findPrefab);
}

std::string FillTerrainSplatsFromSource(TerrainData& data, const std::string& text, const std::string& where,
                                        const fs::path& folder,
                                        const std::function<Object*(const std::string&)>& findTexture,
                                        std::vector<Texture2D*>& made)
{
    rapidjson::Document document;
    document.Parse<rapidjson::kParseNanAndInfFlag>(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject())
        return where + ": not valid JSON";
    return ReadSplats(findTexture, data, document, where, folder, made);
}

namespace
{
// The splat layers need the built textures: this step runs after the art and texture steps and
// fills the terrains the terrain step made; the alphamap textures are stored beside each asset.
std::string BuildTerrainSplats(ContentBuild& build)
{
    const fs::path folder = build.source / "terrains";
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::string();
    std::vector<fs::path> sources;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json" && it->path().filename().string()[0] != '.')
            sources.push_back(it->path());
    std::sort(sources.begin(), sources.end());
    for (const fs::path& source : sources)
    {
        const std::string name = "terrains/" + fs::relative(source, folder, ec).replace_extension().generic_string();
        Object* asset = build.FindAsset(name);
        if (asset == nullptr || !asset->IsDerivedFrom<TerrainData>())
            continue;
        std::string text;
        if (!ReadFile(source, text))
            return CutForMessage(source.string()) + ": cannot be read";
        TerrainData& data = *static_cast<TerrainData*>(asset);
        std::vector<Texture2D*> made;
        const std::string error = FillTerrainSplatsFromSource(
            data, text, CutForMessage(source.string()), source.parent_path(),
            [&](const std::string& texture) { return build.FindTexture(texture); }, made);
        for (Texture2D* texture : made)
            build.Own(texture);
        if (!error.empty())
            return error;
        ReleaseBasemap(data);
        // The loading thread makes a terrain's base map as it reads the terrain, when every
        // texture the map reads is loaded already: the terrain is stored after them.
        std::vector<const Object*> read;
        for (size_t i = 0; i < data.GetSplatDatabase().m_AlphaTextures.size(); ++i)
            if (Object* texture = Object::IDToPointer(data.GetSplatDatabase().m_AlphaTextures[i].GetInstanceID()))
            {
                build.AddAsset(name + "/SplatAlpha " + std::to_string(i), *texture);
                read.push_back(texture);
            }
        for (const SplatPrototype& layer : data.GetSplatDatabase().m_Splats)
            read.push_back(Object::IDToPointer(layer.texture.GetInstanceID()));
        build.sharedAssets->StoreAfter(data, read);
    }
    return std::string();
}

// The detail prototypes name built textures and prefabs: this step runs after the prefab step.
std::string BuildTerrainDetails(ContentBuild& build)
{
    const fs::path folder = build.source / "terrains";
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::string();
    std::vector<fs::path> sources;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json" && it->path().filename().string()[0] != '.')
            sources.push_back(it->path());
    std::sort(sources.begin(), sources.end());
    const auto findPrefab = [&](const std::string& name) -> Object* {
        if (build.prefabs == nullptr)
            return nullptr;
        auto it = build.prefabs->byName.find(name);
        return it != build.prefabs->byName.end() ? it->second.root : nullptr;
    };
    for (const fs::path& source : sources)
    {
        const std::string name = "terrains/" + fs::relative(source, folder, ec).replace_extension().generic_string();
        Object* asset = build.FindAsset(name);
        if (asset == nullptr || !asset->IsDerivedFrom<TerrainData>())
            continue;
        std::string text;
        if (!ReadFile(source, text))
            return CutForMessage(source.string()) + ": cannot be read";
        std::vector<Texture2D*> made;
        const std::string error = FillTerrainDetailsFromSource(
            *static_cast<TerrainData*>(asset), text, CutForMessage(source.string()), source.parent_path(),
            [&](const std::string& texture) { return build.FindTexture(texture); }, findPrefab, made);
        for (Texture2D* texture : made)
            build.Own(texture);
        if (!error.empty())
            return error;
        const std::string trees = FillTerrainTreesFromSource(*static_cast<TerrainData*>(asset), text,
                                                             CutForMessage(source.string()), findPrefab);
        if (!trees.empty())
            return trees;
    }
    return std::string();
}

// Tree wind sources: the parameter items by their roles.
struct WindRole
{
    const char* name;
    int32_t first;
    int32_t count; // 1: a number, 10: a curve of ten samples
};
const WindRole kWindRoles[] = {
    {"strengthResponse", 0, 1},  {"directionResponse", 1, 1},       {"anchorOffset", 2, 1},
    {"anchorScale", 3, 1},       {"globalHeight", 104, 1},          {"globalHeightExponent", 105, 1},
    {"globalCurve", 106, 10},    {"branchAdherenceCurve", 116, 10}, {"frondRippleCurve", 304, 10},
    {"frondRippleTile", 314, 1}, {"frondRippleLighting", 315, 1},
};
const WindRole kBranchRoles[] = {{"bendCurve", 0, 10},  {"adherenceCurve", 10, 10}, {"whipCurve", 20, 10},
                                 {"turbulence", 30, 1}, {"twitch", 31, 1},          {"twitchScale", 32, 1}};
const WindRole kLeafRoles[] = {{"rippleCurve", 0, 10},     {"tumbleCurve", 10, 10}, {"twistCurve", 20, 10},
                               {"liftCurve", 30, 10},      {"twitchCurve", 40, 10}, {"twitchFactor", 50, 1},
                               {"tumbleDirection", 51, 1}, {"tumbleLift", 52, 1},   {"leewardScalar", 53, 1},
                               {"twitchSharpness", 54, 1}, {"rippleTile", 55, 1}};
const WindRole kGustRoles[] = {{"frequency", 326, 1},   {"strengthMin", 327, 1}, {"strengthMax", 328, 1},
                               {"durationMin", 329, 1}, {"durationMax", 330, 1}, {"riseScale", 331, 1},
                               {"fallScale", 332, 1}};

template<size_t N>
std::string ReadWindRoles(const Value& object, const WindRole (&roles)[N], int32_t base, float* items,
                          const std::string& where, const std::string& path)
{
    std::vector<const char*> known;
    for (const WindRole& role : roles)
        known.push_back(role.name);
    std::string error = CheckMembers(object, known, where, path);
    if (!error.empty())
        return error;
    for (const WindRole& role : roles)
    {
        float* at = items + base + role.first;
        if (role.count == 1 ? !Number(object, role.name, *at, where, path, error, false)
                            : !Vector(object, role.name, role.count, at, where, path, error, false))
            return error;
    }
    return std::string();
}

std::string FillWindFromSourceText(TreeWindParameters& p, const std::string& text, const std::string& where)
{
    rapidjson::Document document;
    document.Parse<rapidjson::kParseNanAndInfFlag>(text.data(), text.size());
    if (document.HasParseError())
        return where + ": offset " + std::to_string(document.GetErrorOffset()) + ": not valid JSON";
    if (!document.IsObject())
        return where + ": the source must be one JSON object";
    std::vector<const char*> known;
    for (const WindRole& role : kWindRoles)
        known.push_back(role.name);
    for (const char* group : {"oscillators", "branches", "leaves", "gusts", "anchor", "options"})
        known.push_back(group);
    std::string error = CheckMembers(document, known, where, "");
    if (!error.empty())
        return error;
    for (const WindRole& role : kWindRoles)
        if (role.count == 1 ? !Number(document, role.name, p.items[role.first], where, "", error, false)
                            : !Vector(document, role.name, role.count, p.items + role.first, where, "", error, false))
            return error;
    auto oscillators = document.FindMember("oscillators");
    if (oscillators != document.MemberEnd())
    {
        if (!oscillators->value.IsArray() || oscillators->value.Size() > 10)
            return Fault(where, "oscillators", "must be an array of at most ten speed curves");
        for (rapidjson::SizeType k = 0; k < oscillators->value.Size(); ++k)
        {
            const Value& curve = oscillators->value[k];
            const std::string member = "oscillators[" + std::to_string(k) + "]";
            if (!curve.IsArray() || curve.Size() != 10)
                return Fault(where, member, "must be ten numbers");
            for (rapidjson::SizeType i = 0; i < 10; ++i)
            {
                if (!curve[i].IsNumber() || !std::isfinite(curve[i].GetDouble()))
                    return Fault(where, member, "must be ten finite numbers");
                p.items[4 + 10 * k + i] = float(curve[i].GetDouble());
            }
        }
    }
    const struct
    {
        const char* name;
        int32_t bases[2];
    } groups[] = {{"branches", {126, 159}}, {"leaves", {192, 248}}};
    for (const auto& group : groups)
    {
        auto list = document.FindMember(group.name);
        if (list == document.MemberEnd())
            continue;
        if (!list->value.IsArray() || list->value.Size() > 2)
            return Fault(where, group.name, "must be an array of at most two groups");
        for (rapidjson::SizeType g = 0; g < list->value.Size(); ++g)
        {
            const std::string path = std::string(group.name) + "[" + std::to_string(g) + "].";
            if (!list->value[g].IsObject())
                return Fault(where, path.substr(0, path.size() - 1), "must be an object");
            error = std::strcmp(group.name, "branches") == 0
                        ? ReadWindRoles(list->value[g], kBranchRoles, group.bases[g], p.items, where, path)
                        : ReadWindRoles(list->value[g], kLeafRoles, group.bases[g], p.items, where, path);
            if (!error.empty())
                return error;
        }
    }
    auto gusts = document.FindMember("gusts");
    if (gusts != document.MemberEnd())
    {
        if (!gusts->value.IsObject())
            return Fault(where, "gusts", "must be an object");
        error = ReadWindRoles(gusts->value, kGustRoles, 0, p.items, where, "gusts.");
        if (!error.empty())
            return error;
        if (p.items[327] > p.items[328] || p.items[329] > p.items[330])
            return Fault(where, "gusts", "a minimum must not be above its maximum");
    }
    auto anchor = document.FindMember("anchor");
    if (anchor != document.MemberEnd())
    {
        if (!anchor->value.IsObject())
            return Fault(where, "anchor", "must be an object");
        error = CheckMembers(anchor->value, {"position", "scale"}, where, "anchor.");
        if (error.empty() && (!Vector(anchor->value, "position", 3, p.items + 333, where, "anchor.", error, false) ||
                              !Number(anchor->value, "scale", p.items[336], where, "anchor.", error, false)))
            return error;
        if (!error.empty())
            return error;
    }
    auto options = document.FindMember("options");
    if (options != document.MemberEnd())
    {
        if (!options->value.IsArray() || options->value.Size() > size_t(TreeWindParameters::kOptionCount))
            return Fault(where, "options", "must be an array of at most 28 bytes");
        for (rapidjson::SizeType i = 0; i < options->value.Size(); ++i)
        {
            if (!options->value[i].IsUint() || options->value[i].GetUint() > 255)
                return Fault(where, "options[" + std::to_string(i) + "]", "must be a whole number from 0 to 255");
            p.options[i] = uint8_t(options->value[i].GetUint());
        }
    }
    for (float v : p.items)
        if (!std::isfinite(v))
            return where + ": the parameters must be finite";
    return std::string();
}

std::string BuildTreeWinds(ContentBuild& build)
{
    const fs::path folder = build.source / "wind";
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::string();
    std::vector<fs::path> sources;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json" && it->path().filename().string()[0] != '.')
            sources.push_back(it->path());
    std::sort(sources.begin(), sources.end());
    for (const fs::path& source : sources)
    {
        std::string text;
        if (!ReadFile(source, text))
            return CutForMessage(source.string()) + ": cannot be read";
        TreeWindAsset* asset = static_cast<TreeWindAsset*>(
            Object::Produce(TypeOf<TreeWindAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (asset == nullptr)
            return CutForMessage(source.string()) + ": no tree wind asset could be made";
        build.Own(asset);
        const std::string error = FillTreeWindFromSource(*asset, text, CutForMessage(source.string()));
        if (!error.empty())
            return error;
        const std::string name = "wind/" + fs::relative(source, folder, ec).replace_extension().generic_string();
        asset->SetName(source.stem().string().c_str());
        build.AddAsset(name, *asset);
    }
    return std::string();
}

std::string BuildTerrains(ContentBuild& build)
{
    std::vector<TerrainAsset> terrains;
    const std::string error = CollectTerrains(build.source / "terrains", terrains);
    for (const TerrainAsset& terrain : terrains)
        build.Own(terrain.data);
    if (!error.empty())
        return error;
    for (const TerrainAsset& terrain : terrains)
        build.AddAsset(terrain.name, *terrain.data);
    return std::string();
}
} // namespace

ContentKind TerrainSourceKind()
{
    return {"terrains",
            "terrains/**/*.json (and the raw16 height files they name)",
            "TerrainData in sharedassets0.assets as terrains/<path>",
            "known members only; a resolution from 33 to 34816; a size above 0; finite numbers; exactly one of noise "
            "and raw16; a raw16 file of resolution x resolution samples",
            "each terrain with its stored fields",
            {},
            &BuildTerrains};
}

ContentKind TerrainSplatSourceKind()
{
    return {"terrain splats",
            "the \"splats\", \"alphamapResolution\", \"baseMapResolution\" and \"alphamaps\" of terrains/**/*.json "
            "(and the alphamap PNGs they name)",
            "the terrains' splat layers; Texture2D \"SplatAlpha <i>\" in sharedassets0.assets as "
            "terrains/<path>/SplatAlpha <i>",
            "layers name built textures as \"@asset:art/...\"; tile sizes above 0; resolutions from 16 to 2048; one "
            "PNG of the alphamap resolution per four layers, or one rule per layer",
            "each terrain's layers and its alphamap textures",
            {},
            &BuildTerrainSplats};
}

ContentKind TerrainDetailSourceKind()
{
    return {"terrain details",
            "the \"details\" and \"trees\" of terrains/**/*.json (and the count PNGs they name)",
            "the terrains' detail prototypes, patches and waving grass; their tree prototypes and instances",
            "prototypes name a built texture as \"@asset:art/...\" or a prefab as \"@prefab:...\"; widths and "
            "heights 0 or more, the maximum not below the minimum; a resolution of 8 to 1000 samples a patch and at "
            "most 1024 patches; one layer per prototype: a grey PNG of the detail resolution or one rule",
            "each terrain's detail layers",
            {},
            &BuildTerrainDetails};
}

ContentKind TreeWindSourceKind()
{
    return {"tree winds",
            "wind/**/*.json",
            "TreeWindAsset in sharedassets0.assets as wind/<path>",
            "known roles only; finite numbers; curves of ten samples; at most ten oscillators, two branch and two "
            "leaf groups and 28 option bytes; gust minimums not above their maximums",
            "each wind asset with its parameters",
            {},
            &BuildTreeWinds};
}

std::string FillTreeWindFromSource(TreeWindAsset& asset, const std::string& text, const std::string& where)
{
    TreeWindParameters parameters;
    const std::string error = FillWindFromSourceText(parameters, text, where);
    if (error.empty())
        asset.GetParameters() = parameters;
    return error;
}

std::string FillBillboardFromSource(BillboardAsset& asset, const std::string& text, const std::string& where,
                                    const std::function<Object*(const std::string&)>& findAsset)
{
    rapidjson::Document document;
    document.Parse<rapidjson::kParseNanAndInfFlag>(text.data(), text.size());
    if (document.HasParseError())
        return where + ": offset " + std::to_string(document.GetErrorOffset()) + ": not valid JSON";
    if (!document.IsObject())
        return where + ": the source must be one JSON object";
    std::string error =
        CheckMembers(document, {"width", "height", "bottom", "images", "polygon", "indices", "material"}, where, "");
    if (!error.empty())
        return error;
    float width = 1, height = 1, bottom = 0;
    if (!Number(document, "width", width, where, "", error, true) ||
        !Number(document, "height", height, where, "", error, true) ||
        !Number(document, "bottom", bottom, where, "", error, false))
        return error;
    if (!(width > 0) || !(height > 0))
        return Fault(where, width > 0 ? "height" : "width", "must be above 0");
    BillboardData& data = asset.GetDataForEdit();
    data.width = width;
    data.height = height;
    data.bottom = bottom;
    data.imageTexCoords.clear();
    data.vertices.clear();
    data.indices.clear();
    auto images = document.FindMember("images");
    if (images == document.MemberEnd() || !images->value.IsArray() || images->value.Empty())
        return Fault(where, "images", "must be a non-empty array of [x, y, width, height] rectangles");
    for (rapidjson::SizeType i = 0; i < images->value.Size(); ++i)
    {
        const Value& r = images->value[i];
        if (!r.IsArray() || r.Size() != 4 || !r[0].IsNumber() || !r[1].IsNumber() || !r[2].IsNumber() ||
            !r[3].IsNumber())
            return Fault(where, "images[" + std::to_string(i) + "]", "must be four numbers x, y, width, height");
        data.imageTexCoords.push_back(Vector4f(r[0].GetFloat(), r[1].GetFloat(), r[2].GetFloat(), r[3].GetFloat()));
    }
    auto polygon = document.FindMember("polygon");
    if (polygon == document.MemberEnd())
    {
        // The whole quad.
        const Vector2f corners[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1)};
        data.vertices.assign(corners, corners + 4);
        const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
        data.indices.assign(quad, quad + 6);
    }
    else
    {
        if (!polygon->value.IsArray() || polygon->value.Size() < 3 || polygon->value.Size() > 65535)
            return Fault(where, "polygon", "must be an array of at least three [x, y] points in 0 .. 1");
        for (rapidjson::SizeType i = 0; i < polygon->value.Size(); ++i)
        {
            const Value& v = polygon->value[i];
            if (!v.IsArray() || v.Size() != 2 || !v[0].IsNumber() || !v[1].IsNumber() || v[0].GetFloat() < 0 ||
                v[0].GetFloat() > 1 || v[1].GetFloat() < 0 || v[1].GetFloat() > 1)
                return Fault(where, "polygon[" + std::to_string(i) + "]", "must be two numbers in 0 .. 1");
            data.vertices.push_back(Vector2f(v[0].GetFloat(), v[1].GetFloat()));
        }
        auto indices = document.FindMember("indices");
        if (indices == document.MemberEnd() || !indices->value.IsArray() || indices->value.Empty() ||
            indices->value.Size() % 3 != 0)
            return Fault(where, "indices", "a polygon needs its triangles: a multiple of three point indices");
        for (rapidjson::SizeType i = 0; i < indices->value.Size(); ++i)
        {
            const Value& k = indices->value[i];
            if (!k.IsUint() || k.GetUint() >= polygon->value.Size())
                return Fault(where, "indices[" + std::to_string(i) + "]", "must name a point of the polygon");
            data.indices.push_back(uint16_t(k.GetUint()));
        }
    }
    auto material = document.FindMember("material");
    if (material != document.MemberEnd())
    {
        Object* found = FindNamed(material->value, "@asset:", findAsset);
        if (found == nullptr || !found->IsDerivedFrom<Material>())
            return Fault(where, "material", "must name a built material as \"@asset:materials/...\"");
        asset.SetMaterial(found->GetInstanceID());
    }
    return std::string();
}

namespace
{
// Billboards name built materials: this step runs after the material step.
std::string BuildBillboards(ContentBuild& build)
{
    const fs::path folder = build.source / "billboards";
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::string();
    std::vector<fs::path> sources;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json" && it->path().filename().string()[0] != '.')
            sources.push_back(it->path());
    std::sort(sources.begin(), sources.end());
    for (const fs::path& source : sources)
    {
        std::string text;
        if (!ReadFile(source, text))
            return CutForMessage(source.string()) + ": cannot be read";
        BillboardAsset* asset = static_cast<BillboardAsset*>(
            Object::Produce(TypeOf<BillboardAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (asset == nullptr)
            return CutForMessage(source.string()) + ": no billboard asset could be made";
        build.Own(asset);
        const std::string error =
            FillBillboardFromSource(*asset, text, CutForMessage(source.string()),
                                    [&](const std::string& name) { return build.FindAsset(name); });
        if (!error.empty())
            return error;
        const std::string name = "billboards/" + fs::relative(source, folder, ec).replace_extension().generic_string();
        asset->SetName(source.stem().string().c_str());
        build.AddAsset(name, *asset);
    }
    return std::string();
}
} // namespace

ContentKind BillboardSourceKind()
{
    return {"billboards",
            "billboards/**/*.json",
            "BillboardAsset in sharedassets0.assets as billboards/<path>",
            "known members only; width and height above 0; at least one image rectangle; a polygon of points in 0 .. "
            "1 with its triangles (or none: the whole quad); the material a built material",
            "each billboard with its sizes, images, polygon and material",
            {},
            &BuildBillboards};
}
