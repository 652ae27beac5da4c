#include "Tools/ContentBuilder/ShipPrefabSource.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include <rapidjson/document.h>

namespace
{
namespace fs = std::filesystem;

bool ReadText(const fs::path& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream stream;
    stream << file.rdbuf();
    text = stream.str();
    return true;
}

// One CSV record's fields: commas inside double quotes stay in the field, "" is one quote.
std::vector<std::string> SplitRecord(const std::string& line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"')
            fields.back() += line[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else if (c != '\r')
            fields.back() += c;
    }
    return fields;
}

// Mount count per ship name: the number of entries of the row's "MountClasses" (an empty field is
// a ship without mounts). An error text when the table has no such columns.
std::string ReadMountCounts(const fs::path& table, std::map<std::string, size_t>& counts)
{
    std::string text;
    if (!ReadText(table, text))
        return std::string();
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line))
        return std::string();
    const std::vector<std::string> header = SplitRecord(line);
    const auto nameColumn = std::find(header.begin(), header.end(), "Name");
    const auto mountColumn = std::find(header.begin(), header.end(), "MountClasses");
    if (nameColumn == header.end() || mountColumn == header.end())
        return table.string() + ": expected the columns \"Name\" and \"MountClasses\"";
    const size_t name = size_t(nameColumn - header.begin());
    const size_t mounts = size_t(mountColumn - header.begin());
    while (std::getline(lines, line))
    {
        const std::vector<std::string> fields = SplitRecord(line);
        if (fields.size() <= std::max(name, mounts) || fields[name].empty())
            continue;
        const std::string& classes = fields[mounts];
        counts[fields[name]] = classes.empty() ? 0 : size_t(std::count(classes.begin(), classes.end(), ',')) + 1;
    }
    return std::string();
}
} // namespace

std::string CheckShipPrefabMounts(const fs::path& sourceFolder)
{
    const fs::path table = sourceFolder / "tables" / "ships.csv";
    const fs::path folder = sourceFolder / "prefabs" / "ships";
    std::error_code ec;
    if (!fs::is_regular_file(table, ec) || !fs::is_directory(folder, ec))
        return std::string();
    std::map<std::string, size_t> counts;
    if (std::string failed = ReadMountCounts(table, counts); !failed.empty())
        return failed;

    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json" && it->path().filename().string()[0] != '.')
            files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
    {
        std::string text;
        rapidjson::Document document;
        // Unreadable or malformed prefabs are the prefab builder's to name.
        if (!ReadText(file, text) ||
            document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size()).HasParseError() ||
            !document.IsObject() || !document.HasMember("objects") || !document["objects"].IsArray() ||
            document["objects"].Empty() || !document["objects"][0].IsObject())
            continue;
        const rapidjson::Value& root = document["objects"][0];
        if (!root.HasMember("components") || !root["components"].IsArray())
            continue;
        const rapidjson::Value& components = root["components"];
        for (rapidjson::SizeType i = 0; i < components.Size(); ++i)
        {
            const rapidjson::Value& component = components[i];
            if (!component.IsObject() || !component.HasMember("fields") || !component["fields"].IsObject() ||
                !component["fields"].HasMember("turretMounts"))
                continue;
            const std::string where =
                file.string() + ": objects[0].components[" + std::to_string(i) + "].fields.turretMounts: ";
            const rapidjson::Value& mounts = component["fields"]["turretMounts"];
            if (!mounts.IsArray())
                return where + "expected a list of the mounts";
            const std::string ship = root.HasMember("name") && root["name"].IsString() ? root["name"].GetString() : "";
            const auto row = counts.find(ship);
            if (row == counts.end())
                return where + "the root \"" + ship + "\" names no ship of the ship table (" + table.string() + ")";
            if (mounts.Size() != row->second)
                return where + "lists " + std::to_string(mounts.Size()) + ", but the ship table (" + table.string() +
                       ") gives \"" + ship + "\" " + std::to_string(row->second) + " mounts (MountClasses)";
        }
    }
    return std::string();
}
