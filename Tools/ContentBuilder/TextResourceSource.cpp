#include "Tools/ContentBuilder/TextResourceSource.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include <rapidjson/document.h>

#include "Runtime/Core/Strings/StringUtilities.h"
#include "Tools/ContentBuilder/ContentKind.h"

namespace
{
// A folder of text sources whose every text file becomes a text asset in the resources, found by
// the resource path: `prefix`, then the file's path in the folder without its extension, lower
// case. The names contract's section of the same name says which resource each file must give.
struct TextResourceFolder
{
    const char* source; // below the source folder
    const char* prefix;
    bool named; // the names contract names each file in its section of the folder's name
};
// The language files ("loc/English/menus.csv": "loc/english/menus") are read by language
// folder, whatever files it holds: the contract names none of them.
const TextResourceFolder kTextResourceFolders[] = {
    {"lists", "lists/", true},
    {"loc", "loc/", false},
    {"campaign", "campaign/", false}, // the territory tables of the campaign maps
};
// The kinds of file that are text resources; others (a folder's README.md) are the authors' notes.
bool IsTextResourceFile(const std::filesystem::path& file)
{
    const std::string extension = file.extension().string();
    for (const char* kind : {".csv", ".txt", ".json", ".xml"})
        if (extension == kind)
            return true;
    return false;
}

// The offset of the first byte that does not belong to well-formed UTF-8; npos when all do.
size_t FirstInvalidUtf8(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size)
    {
        const unsigned char lead = bytes[i];
        size_t length;
        uint32_t minimum;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2, minimum = 0x80;
        else if (lead >= 0xe0 && lead <= 0xef)
            length = 3, minimum = 0x800;
        else if (lead >= 0xf0 && lead <= 0xf4)
            length = 4, minimum = 0x10000;
        else
            return i;
        if (size - i < length)
            return i;
        uint32_t code = lead & (0xff >> (length + 1));
        for (size_t k = 1; k < length; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return i;
            code = (code << 6) | (bytes[i + k] & 0x3f);
        }
        // Overlong forms, surrogates and code points past the last plane are not text.
        if (code < minimum || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
            return i;
        i += length;
    }
    return std::string::npos;
}

// Appends every text file below `folder` (none when the folder does not exist), in path order.
// Hidden files (a leading '.') are an editor's, not the game's, and are passed over.
std::string CollectTextResources(const std::filesystem::path& folder, const std::string& prefix,
                                 std::vector<TextResource>& out)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(folder, ec))
        return std::string();
    if (!fs::is_directory(folder, ec))
        return CutForMessage(folder.string()) + ": not a folder";
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == '.')
        {
            if (it->is_directory(ec))
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec) && IsTextResourceFile(it->path()))
            files.push_back(it->path());
    }
    if (ec)
        return CutForMessage(folder.string()) + ": cannot be listed (" + ec.message() + ")";
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
    {
        TextResource resource;
        resource.where = CutForMessage(file.string());
        resource.file = file;
        resource.name = file.stem().string();
        if (!ReadFile(file, resource.text))
            return resource.where + ": cannot be read";
        const size_t invalid = FirstInvalidUtf8(resource.text);
        if (invalid != std::string::npos)
            return resource.where + ": byte " + std::to_string(invalid) + ": not UTF-8 text";
        const size_t zero = resource.text.find('\0');
        if (zero != std::string::npos)
            return resource.where + ": byte " + std::to_string(zero) +
                   ": a zero byte, where the asset's text would end";
        std::string path = prefix + fs::relative(file, folder, ec).replace_extension().generic_string();
        for (char& c : path)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        resource.path = std::move(path);
        out.push_back(std::move(resource));
    }
    return std::string();
}

// The names contract's entries for a folder of text resources ({"file": ..., "resource": ...}
// per list) must name files the folder has and the resource paths the builder gives them, or the
// game would look for resources that are not there. The contract and its section are part of
// every data set: without them the game's lists would be missing and no build would say so.
std::string CheckTextResourceContract(const std::filesystem::path& contract, const TextResourceFolder& folder,
                                      const std::filesystem::path& sourceFolder, const std::vector<TextResource>& texts)
{
    namespace fs = std::filesystem;
    const std::string contractName = CutForMessage(contract.string());
    std::error_code ec;
    if (!fs::is_regular_file(contract, ec))
        return contractName + ": no such file (the names contract, which names the lists the game reads)";
    std::string text;
    if (!ReadFile(contract, text))
        return contractName + ": cannot be read";
    rapidjson::Document document;
    // Iteratively: the call stack stays flat however deep the text nests.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject())
        return contractName + ": not a JSON object";
    auto section = document.FindMember(folder.source);
    if (section == document.MemberEnd() || !section->value.IsObject())
        return contractName + ": " + folder.source + ": expected an object naming the " + folder.source +
               " the game reads";
    for (auto entry = section->value.MemberBegin(); entry != section->value.MemberEnd(); ++entry)
    {
        if (!entry->value.IsObject())
            continue;
        auto file = entry->value.FindMember("file");
        auto resource = entry->value.FindMember("resource");
        if (file == entry->value.MemberEnd() || resource == entry->value.MemberEnd())
            continue;
        const std::string where = contractName + ": " +
                                  CutForMessage(std::string(folder.source) + "." +
                                                std::string(entry->name.GetString(), entry->name.GetStringLength())) +
                                  ".";
        if (!file->value.IsString() || !resource->value.IsString())
            return where + "file: expected texts";
        const fs::path expected = sourceFolder / folder.source / file->value.GetString();
        const TextResource* found = nullptr;
        for (const TextResource& candidate : texts)
            if (candidate.file == expected)
                found = &candidate;
        if (found == nullptr)
            return where + "file: no text resource " + QuoteForMessage(file->value.GetString()) + " in " +
                   CutForMessage((sourceFolder / folder.source).string());
        if (found->path != resource->value.GetString())
            return where + "resource: " + QuoteForMessage(resource->value.GetString()) +
                   ", but the file is stored as " + QuoteForMessage(found->path);
    }
    return std::string();
}

std::string BuildTextResources(ContentBuild& build)
{
    for (const TextResourceFolder& folder : kTextResourceFolders)
    {
        std::string error = CollectTextResources(build.source / folder.source, folder.prefix, build.texts);
        if (error.empty() && folder.named)
            error =
                CheckTextResourceContract(build.source / "contract" / "names.json", folder, build.source, build.texts);
        if (!error.empty())
            return error;
    }
    std::map<std::string, const TextResource*> byPath;
    for (const TextResource& text : build.texts)
    {
        auto [taken, added] = byPath.emplace(text.path, &text);
        if (!added)
            return text.where + ": its resource path " + QuoteForMessage(text.path) + " is taken by " +
                   taken->second->where;
    }
    return std::string();
}
} // namespace

ContentKind TextResourceSourceKind()
{
    return {"lists",
            "lists/**/*.csv|txt|json|xml, loc/**/*.csv|txt|json|xml (the language files), campaign/*.csv (the campaign "
            "maps' territory tables); contract/names.json (lists)",
            "TextAsset in resources.assets under lists/<path> and loc/<path>, lower case, indexed by the resource "
            "manager",
            "UTF-8 without zero bytes; every list the contract names is there, stored under the path it gives; "
            "a resource path taken once",
            "each text asset with its name and text",
            {},
            &BuildTextResources};
}
