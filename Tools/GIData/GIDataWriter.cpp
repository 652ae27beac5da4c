#include "Tools/GIData/GIDataWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <rapidjson/document.h>

#include "Kits/GI/EnlightenData.h"
#include "Kits/GI/Geo.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/GIDataStore.h"

namespace
{
Geo::GeoGuid Guid(const Hash128& h)
{
    return Geo::GeoGuid{h.u64[0], h.u64[1]};
}

template<class Write>
std::string WriteThrough(const std::string& folder, const Hash128& key, const char* kind, Write write)
{
    Geo::MemoryStream stream;
    if (!write(stream))
        return std::string("the GI kit could not write the ") + kind + " object";
    return WriteGIFile(folder, key, kind, stream.GetData(), stream.GetSize());
}

bool Skipped(const std::vector<std::string>& skip, const char* kind)
{
    return std::find(skip.begin(), skip.end(), kind) != skip.end();
}
} // namespace

std::string WriteGIFile(const std::string& folder, const Hash128& key, const char* kind, const void* data, size_t size)
{
    const std::filesystem::path file =
        std::filesystem::path(folder) / GetGIFileName(key, GetGIFileExtension(kind).c_str());
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    out.close();
    return out ? std::string() : "cannot write " + file.string();
}

std::string WriteGISystemFiles(const std::string& folder, const GISystemFiles& system)
{
    if (system.width <= 0 || system.height <= 0)
        return "a system needs a positive output size";
    const Geo::GeoGuid guid = Guid(system.guid);
    const std::vector<std::string>& skip = system.skip;
    std::string error;
    // One cluster covering the system.
    Enlighten::InputCluster cluster = {{0, 0, 0}, {0, 1, 0}, 1.0f, 0};
    if (error.empty() && !Skipped(skip, "iws"))
    {
        Enlighten::InputWorkspace* workspace = Enlighten::BuildInputWorkspace(guid, &cluster, 1);
        error = WriteThrough(folder, system.key, "iws",
                             [&](Geo::IGeoStream& s) { return Enlighten::WriteInputWorkspace(s, *workspace); });
        Enlighten::FreeInputWorkspace(workspace);
    }
    if (error.empty() && !Skipped(skip, "vis"))
    {
        const uint8_t bytes[4] = {1, 2, 3, 4};
        Enlighten::PrecomputedVisibilityData* visibility = Enlighten::BuildVisibilityData(bytes, 4);
        error = WriteThrough(folder, system.key, "vis",
                             [&](Geo::IGeoStream& s) { return Enlighten::WriteVisibilityData(s, *visibility); });
        Enlighten::FreeVisibilityData(visibility);
    }
    const size_t width = size_t(system.width), height = size_t(system.height);
    if (error.empty() && !Skipped(skip, "rsc"))
    {
        std::vector<Enlighten::OutputTexel> texels(width * height);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = {{float(i % width), 0, float(i / width)}, {system.normal.x, system.normal.y, system.normal.z}};
        Enlighten::RadSystemCore* core =
            Enlighten::BuildRadSystemCore(guid, system.width, system.height, 1, texels.data());
        error = WriteThrough(folder, system.key, "rsc",
                             [&](Geo::IGeoStream& s) { return Enlighten::WriteRadSystemCore(s, *core); });
        Enlighten::FreeRadSystemCore(core);
    }
    const int32_t albedoWidth = std::max(1, system.width / 2), albedoHeight = std::max(1, system.height / 2);
    if (error.empty() && !Skipped(skip, "caw"))
    {
        std::vector<int32_t> clusters(size_t(albedoWidth) * size_t(albedoHeight), 0);
        const Geo::GeoGuid material = Geo::GeoGuid{0xA1BED0, 0};
        Enlighten::ClusterAlbedoWorkspaceMaterialData* data = Enlighten::BuildClusterAlbedoWorkspaceMaterialData(
            guid, albedoWidth, albedoHeight, clusters.data(), &material, 1);
        error = WriteThrough(folder, system.key, "caw", [&](Geo::IGeoStream& s) {
            return Enlighten::WriteClusterAlbedoWorkspaceMaterialData(s, *data);
        });
        Enlighten::FreeClusterAlbedoWorkspaceMaterialData(data);
    }
    if (error.empty() && !Skipped(skip, "rgb"))
    {
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create(system.width, system.height);
        uint8_t* p = texture->GetData();
        for (size_t i = 0; i < width * height; ++i)
        {
            p[i * 4 + 0] = uint8_t(system.rgb >> 16);
            p[i * 4 + 1] = uint8_t(system.rgb >> 8);
            p[i * 4 + 2] = uint8_t(system.rgb);
            p[i * 4 + 3] = 0xFF;
        }
        error = WriteThrough(folder, system.key, "rgb",
                             [&](Geo::IGeoStream& s) { return Geo::WriteRGBXTexture(s, *texture); });
        texture->Release();
    }
    if (error.empty() && !Skipped(skip, "ecm"))
    {
        // The label map at the render size of the albedo (twice the albedo texture): one chart.
        std::vector<int32_t> words = {2 * albedoWidth, 2 * albedoHeight};
        words.resize(2 + size_t(4 * albedoWidth * albedoHeight), 1);
        error = WriteGIFile(folder, system.key, "ecm", words.data(), words.size() * 4);
    }
    return error;
}

std::string WriteGIProbeSetFiles(const std::string& folder, const GIProbeSetFiles& probeSet)
{
    const int32_t count = int32_t(probeSet.positions.size());
    Enlighten::RadProbeSetCore* core = Enlighten::BuildRadProbeSetCore(Guid(probeSet.guid), count);
    std::string error = WriteThrough(folder, probeSet.key, "rpc",
                                     [&](Geo::IGeoStream& s) { return Enlighten::WriteRadProbeSetCore(s, *core); });
    Enlighten::FreeRadProbeSetCore(core);
    if (!error.empty())
        return error;
    std::vector<ProbePosition> positions;
    for (const Vector3f& p : probeSet.positions)
        positions.push_back(ProbePosition{p.x, p.y, p.z, 0});
    return WriteThrough(folder, probeSet.key, "pos", [&](Geo::IGeoStream& s) {
        return WriteProbeSetPositions(s, positions.data(), uint32_t(positions.size()));
    });
}

bool ParseGIHash(const std::string& text, Hash128& out)
{
    if (text.size() != 32)
        return false;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(out.u64);
    for (size_t i = 0; i < 32; ++i)
    {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1);
        if (digit < 0)
            return false;
        if (i % 2 == 0)
            bytes[i / 2] = uint8_t(digit << 4);
        else
            bytes[i / 2] = uint8_t(bytes[i / 2] | digit);
    }
    return true;
}

namespace
{
bool ReadHash(const rapidjson::Value& object, const char* name, Hash128& out, std::string& error,
              const std::string& where)
{
    auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString() || !ParseGIHash(member->value.GetString(), out))
    {
        error = where + "." + name + ": 32 lower-case hex digits expected";
        return false;
    }
    return true;
}

bool ReadVector(const rapidjson::Value& value, Vector3f& out)
{
    if (!value.IsArray() || value.Size() != 3)
        return false;
    for (rapidjson::SizeType i = 0; i < 3; ++i)
    {
        if (!value[i].IsNumber())
            return false;
        out[int(i)] = value[i].GetFloat();
    }
    return true;
}
} // namespace

std::string WriteGIDataFromDescription(const std::string& jsonText, const std::string& dataFolder)
{
    rapidjson::Document document;
    document.Parse(jsonText.c_str(), jsonText.size());
    if (document.HasParseError() || !document.IsObject())
        return "the description is not a JSON object";
    auto folderMember = document.FindMember("folder");
    if (folderMember == document.MemberEnd() || !folderMember->value.IsString())
        return "folder: the scene's GI data folder expected (\"Assets/Scenes/GI/Main\")";
    const std::string relative = folderMember->value.GetString();
    if (relative.empty() || relative[0] == '/' || relative.find("..") != std::string::npos)
        return "folder: a path inside the data folder expected";
    const std::string folder = (std::filesystem::path(dataFolder) / relative).string();
    std::string error;
    if (auto systems = document.FindMember("systems"); systems != document.MemberEnd())
    {
        if (!systems->value.IsArray())
            return "systems: an array expected";
        for (rapidjson::SizeType i = 0; i < systems->value.Size(); ++i)
        {
            const rapidjson::Value& entry = systems->value[i];
            const std::string where = "systems[" + std::to_string(i) + "]";
            if (!entry.IsObject())
                return where + ": an object expected";
            GISystemFiles system;
            if (!ReadHash(entry, "key", system.key, error, where) ||
                !ReadHash(entry, "guid", system.guid, error, where))
                return error;
            auto width = entry.FindMember("width"), height = entry.FindMember("height");
            if (width == entry.MemberEnd() || !width->value.IsInt() || height == entry.MemberEnd() ||
                !height->value.IsInt() || width->value.GetInt() <= 0 || height->value.GetInt() <= 0 ||
                width->value.GetInt() > 4096 || height->value.GetInt() > 4096)
                return where + ": width and height of 1 to 4096 expected";
            system.width = width->value.GetInt();
            system.height = height->value.GetInt();
            if (auto normal = entry.FindMember("normal"); normal != entry.MemberEnd())
                if (!ReadVector(normal->value, system.normal))
                    return where + ".normal: three numbers expected";
            if (!(error = WriteGISystemFiles(folder, system)).empty())
                return where + ": " + error;
        }
    }
    if (auto sets = document.FindMember("probeSets"); sets != document.MemberEnd())
    {
        if (!sets->value.IsArray())
            return "probeSets: an array expected";
        for (rapidjson::SizeType i = 0; i < sets->value.Size(); ++i)
        {
            const rapidjson::Value& entry = sets->value[i];
            const std::string where = "probeSets[" + std::to_string(i) + "]";
            if (!entry.IsObject())
                return where + ": an object expected";
            GIProbeSetFiles set;
            if (!ReadHash(entry, "key", set.key, error, where) || !ReadHash(entry, "guid", set.guid, error, where))
                return error;
            auto positions = entry.FindMember("positions");
            if (positions == entry.MemberEnd() || !positions->value.IsArray())
                return where + ".positions: an array of probe positions expected";
            for (rapidjson::SizeType p = 0; p < positions->value.Size(); ++p)
            {
                Vector3f position;
                if (!ReadVector(positions->value[p], position))
                    return where + ".positions[" + std::to_string(p) + "]: three numbers expected";
                set.positions.push_back(position);
            }
            if (!(error = WriteGIProbeSetFiles(folder, set)).empty())
                return where + ": " + error;
        }
    }
    return std::string();
}
