#include "Tools/ContentBuilder/TerrainSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include <rapidjson/document.h>

#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainNoise.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentKind.h"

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
    std::string error = CheckMembers(document, {"resolution", "size", "thickness", "heights"}, where, "");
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
