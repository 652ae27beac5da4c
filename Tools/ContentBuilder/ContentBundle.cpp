#include "Tools/ContentBuilder/ContentBundle.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "Runtime/Assets/AssetBundles/AssetBundle.h"
#include "Runtime/Core/Compression/CompressionType.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageWriter.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace fs = std::filesystem;

namespace
{
const uint32_t kChunkSize = 128 * 1024;
const int kLz4HighCompressionLevel = 9;

struct SourceFile
{
    std::string containerPath;
    fs::path file;
    bool prefab = false;
};

// A .json below a folder named "prefabs" (or in such a bundle folder) is a prefab source.
bool IsPrefabSource(const fs::path& named, const fs::path& relative)
{
    if (relative.extension() != ".json")
        return false;
    if (named.filename() == "prefabs")
        return true;
    for (const fs::path& part : relative.parent_path())
        if (part == "prefabs")
            return true;
    return false;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The objects made for the bundle go with it, whatever way the build ends.
struct MadeObjects
{
    std::vector<Object*> objects;
    ~MadeObjects()
    {
        for (Object* object : objects)
            Object::Destroy(object);
    }
    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        objects.push_back(object);
        return object;
    }
};
} // namespace

std::string BuildContentBundle(const std::string& output, const std::vector<std::string>& folders)
{
    const fs::path target(output);
    const std::string name = target.filename().string();
    if (name.empty() || folders.empty())
        return output + ": a bundle needs a file name and at least one source folder";

    std::map<std::string, SourceFile> sources; // by container path: path order, names unique
    for (const std::string& folder : folders)
    {
        std::error_code ec;
        const fs::path root(folder);
        if (!fs::is_directory(root, ec))
            return folder + ": not a folder";
        fs::path named = fs::absolute(root, ec).lexically_normal();
        if (!named.has_filename()) // "Content/fleet/"
            named = named.parent_path();
        const std::string prefix = "assets/" + Lower(named.filename().string());
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        {
            if (!it->is_regular_file())
                continue;
            const fs::path relative = fs::relative(it->path(), root);
            const bool prefab = IsPrefabSource(named, relative);
            std::string path = prefix + "/" + Lower(relative.generic_string());
            if (prefab)
                path = path.substr(0, path.size() - 5) + ".prefab";
            if (!sources.emplace(path, SourceFile{path, it->path(), prefab}).second)
                return it->path().string() + ": its bundle path \"" + path + "\" is taken";
        }
        if (ec)
            return folder + ": cannot be listed (" + ec.message() + ")";
    }

    MadeObjects made;
    AssetBundle* bundle = made.Make<AssetBundle>();
    bundle->SetName(name.c_str());
    bundle->m_AssetBundleName = name.c_str();
    SerializedFileWriter writer;
    std::map<int32_t, int64_t> localIDs;
    // The prefabs, named by their container paths less "assets/" and ".prefab".
    std::vector<std::pair<std::string, std::string>> prefabSources;
    for (const auto& [path, source] : sources)
        if (source.prefab)
            prefabSources.emplace_back(path.substr(7, path.size() - 7 - 7), source.file.string());
    std::vector<BundlePrefab> prefabs;
    std::shared_ptr<void> prefabObjects;
    if (!prefabSources.empty())
    {
        const std::string failed = WriteBundlePrefabs(prefabSources, writer, prefabs, localIDs, prefabObjects);
        if (!failed.empty())
            return failed;
    }
    int64_t nextID = 2;
    for (const auto& [path, source] : sources)
    {
        if (source.prefab)
        {
            // The root is the asset; every object of the prefab loads with it.
            const std::string prefabName = path.substr(7, path.size() - 7 - 7);
            auto prefab = std::find_if(prefabs.begin(), prefabs.end(),
                                       [&](const BundlePrefab& built) { return built.name == prefabName; });
            if (prefab == prefabs.end() || prefab->objects.empty())
                return source.file.string() + ": the prefab was not built";
            AssetInfo info;
            info.preloadIndex = static_cast<int32_t>(bundle->m_PreloadTable.size());
            info.preloadSize = static_cast<int32_t>(prefab->objects.size());
            info.asset = PPtr<Object>(prefab->objects.front());
            for (int32_t object : prefab->objects)
                bundle->m_PreloadTable.push_back(PPtr<Object>(object));
            bundle->m_Container.emplace(path, info);
            continue;
        }
        std::ifstream in(source.file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof())
            return source.file.string() + ": cannot be read";
        TextAsset* asset = made.Make<TextAsset>();
        asset->SetName(source.file.stem().string().c_str());
        asset->SetScriptDontDirty(EngineString(bytes.data(), bytes.size()));
        const int64_t localID = nextID++;
        writer.AddObject(*asset, localID);
        localIDs[asset->GetInstanceID()] = localID;

        AssetInfo info;
        info.preloadIndex = static_cast<int32_t>(bundle->m_PreloadTable.size());
        info.preloadSize = 1;
        info.asset = PPtr<Object>(asset->GetInstanceID());
        bundle->m_PreloadTable.push_back(info.asset);
        bundle->m_Container.emplace(path, info);
    }
    const std::string failed = AddWithLocalReferences(*bundle, 1, localIDs, writer);
    if (!failed.empty())
        return output + ": the bundle object: " + failed;
    dynamic_array<uint8_t> file(kMemTempAlloc);
    if (!writer.Write(file))
        return output + ": the bundle's serialized file cannot be written";

    std::error_code ec;
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);
    auto fail = [&](const std::string& message) {
        fs::remove(target, ec);
        fs::remove(output + ".tmp", ec);
        return output + ": " + message;
    };
    ArchiveStorageWriter archive;
    const std::string cab = "CAB-" + name;
    if (!archive.Open(output.c_str(), true) ||
        !archive.BeginBlock(false, kCompressionLz4HC, kLz4HighCompressionLevel, kChunkSize) ||
        !archive.Write(file.data(), file.size()) ||
        !archive.AddNode(cab.c_str(), kArchiveNodeSerializedFile, 0, file.size()) || !archive.Finish(nullptr))
        return fail("cannot be written");
    return std::string();
}
