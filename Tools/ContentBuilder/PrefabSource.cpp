#include "Tools/ContentBuilder/PrefabSource.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Tools/ContentBuilder/BattleSceneCheck.h"
#include "Tools/ContentBuilder/ArtSource.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentKind.h"
#include "Tools/ContentBuilder/SceneBuilder.h"
#include "Tools/ContentBuilder/ShipPrefabSource.h"

namespace
{
namespace fs = std::filesystem;

// A script asset's source: "<name>.asset.json" among the resource prefabs.
constexpr const char* kScriptAssetSuffix = ".asset.json";
bool IsScriptAssetSource(const fs::path& file)
{
    const std::string name = file.filename().string();
    const size_t suffix = std::strlen(kScriptAssetSuffix);
    return name.size() > suffix && name.compare(name.size() - suffix, suffix, kScriptAssetSuffix) == 0;
}

// The prefab sources of `folder`: every .json but hidden files, images' settings and script
// assets, in path order.
std::vector<fs::path> PrefabSources(const fs::path& folder, bool scriptAssets = false)
{
    std::error_code ec;
    std::vector<fs::path> files;
    if (fs::is_directory(folder, ec))
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec) && it->path().extension() == ".json" &&
                it->path().filename().string()[0] != '.' && !IsArtSettings(it->path()) &&
                IsScriptAssetSource(it->path()) == scriptAssets)
                files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadPrefab(SceneBuilder& builder, PrefabRegistry& prefabs, const std::string& name, const fs::path& file)
{
    const std::string where = CutForMessage(file.string());
    if (prefabs.byName.count(name) != 0)
        return where + ": a prefab " + QuoteForMessage(name) + " is defined twice";
    std::string text;
    if (!ReadFile(file, text))
        return where + ": cannot be read";
    auto document = std::make_unique<JsonReadTransfer>(static_cast<const char*>(text.data()), text.size(), uint32_t(0),
                                                       MemLabelIdentifier(kMemTempAlloc));
    if (document->GetParseError() != 0)
        return where + ": offset " + std::to_string(document->GetParseErrorOffset()) + ": " +
               GetJsonParseErrorText(document->GetParseError());
    if (std::string refused = CheckEnumeratedDropdowns(text, where, name); !refused.empty())
        return refused;
    // A HUD control whose call goes nowhere would leave the battle without the order it gives.
    if (name.compare(0, 4, "hud/") == 0)
        if (std::string refused = CheckStoredCalls(text, where, name); !refused.empty())
            return refused;
    if (!builder.BuildPrefab(name, file.string(), std::move(document), prefabs))
        return builder.error;
    return std::string();
}

std::string LowerCase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The script assets of Content/resources: each an object of a data-object class in
// "resources.assets", indexed under its lower-case path without ".asset.json" with its script as
// the one dependency ("Services/LocalizationService.asset.json": "services/localizationservice").
std::string BuildScriptAssets(ContentBuild& build)
{
    const fs::path folder = build.source / "resources";
    SceneBuilder& builder = *build.resourceAssets;
    std::error_code ec;
    for (const fs::path& file : PrefabSources(folder, true))
    {
        std::string name = fs::relative(file, folder, ec).generic_string();
        name.resize(name.size() - std::strlen(kScriptAssetSuffix));
        const std::string path = LowerCase(name);
        const std::string where = CutForMessage(file.string());
        if (build.prefabs->nameOfResource.count(path) != 0)
            return where + ": its resource path " + QuoteForMessage(path) + " is taken by a prefab";
        for (const ResourceObject& other : build.resourceObjects)
            if (LowerCase(other.name) == path)
                return where + ": its resource path " + QuoteForMessage(path) + " is taken by " +
                       CutForMessage(other.where);
        std::string text;
        if (!ReadFile(file, text))
            return where + ": cannot be read";
        auto document = std::make_unique<JsonReadTransfer>(static_cast<const char*>(text.data()), text.size(),
                                                           uint32_t(0), MemLabelIdentifier(kMemTempAlloc));
        if (document->GetParseError() != 0)
            return where + ": offset " + std::to_string(document->GetParseErrorOffset()) + ": " +
                   GetJsonParseErrorText(document->GetParseError());
        Object* made = nullptr;
        CodeScript* script = nullptr;
        const int64_t localID = LocalIdentifierOfPath("resources/" + name);
        const bool built = builder.BuildScriptAsset(file.string(), std::move(document), localID, made, script);
        if (made != nullptr)
            build.Own(made);
        if (!built)
            return builder.error;
        build.resourceObjects.push_back(ResourceObject{name, where, made, localID, {script->GetInstanceID()}});
    }
    return std::string();
}

std::string BuildPrefabs(ContentBuild& build)
{
    if (std::string failed = CheckShipPrefabMounts(build.source); !failed.empty())
        return failed;
    const auto* tags = static_cast<const TagManager*>(build.Manager(ManagerContext::kTagManager));
    PrefabRegistry& prefabs = *build.prefabs;
    for (SceneBuilder* builder : {build.sharedAssets.get(), build.resourceAssets.get()})
    {
        const bool resources = builder == build.resourceAssets.get();
        builder->tags = tags;
        builder->prefabs = &prefabs;
        const fs::path folder = build.source / (resources ? "resources" : "prefabs");
        std::error_code ec;
        for (const fs::path& file : PrefabSources(folder))
        {
            const std::string name = fs::relative(file, folder, ec).replace_extension().generic_string();
            if (resources)
            {
                std::string path = name;
                for (char& c : path)
                    if (c >= 'A' && c <= 'Z')
                        c = static_cast<char>(c - 'A' + 'a');
                if (!prefabs.nameOfResource.emplace(path, name).second)
                    return CutForMessage(file.string()) + ": its resource path " + QuoteForMessage(path) +
                           " is taken by another prefab";
            }
            if (std::string failed = ReadPrefab(*builder, prefabs, name, file); !failed.empty())
                return failed;
        }
    }
    if (std::string failed = BuildScriptAssets(build); !failed.empty())
        return failed;
    for (SceneBuilder* builder : {build.sharedAssets.get(), build.resourceAssets.get()})
        if (!builder->FillPendingFields())
            return builder->error;
    return std::string();
}

// What a bundle's prefabs need alive until the bundle is written: the scripts, the builder that
// owns the objects, and the prefabs by name.
struct BundlePrefabBuild
{
    ScriptAssets scripts{{GameScriptImages().begin(), GameScriptImages().end()}};
    PrefabRegistry prefabs;
    SceneBuilder builder{"", scripts};
};
} // namespace

ContentKind PrefabSourceKind()
{
    return {"prefabs",
            "prefabs/**/*.json, resources/**/*.json (the scene form with one root); resources/**/*.asset.json (script "
            "assets: \"script\" naming a data-object class, its \"fields\"); tables/ships.csv (the ship rows "
            "the ship prefabs' mounts must match)",
            "the prefabs' game objects and components in sharedassets0.assets under prefab:<name>/...; resource "
            "prefabs in resources.assets, indexed by their lower-case paths with their objects and scripts as "
            "dependencies; script assets there too, indexed by their lower-case paths without .asset.json with their "
            "scripts; the behaviours' scripts in globalgamemanagers.assets",
            "as scenes; a name defined once, a resource path taken once; ship prefabs' turret mounts match "
            "tables/ships.csv",
            "each object with its fields, named by its path in the prefab",
            {"engine", "physics", "meshes", "art", "rendertextures", "materials", "flares"},
            &BuildPrefabs};
}

std::string WriteBundlePrefabs(const std::vector<std::pair<std::string, std::string>>& sources,
                               SerializedFileWriter& writer, std::vector<BundlePrefab>& out,
                               std::map<int32_t, int64_t>& localIDs, std::shared_ptr<void>& keep)
{
    auto build = std::make_shared<BundlePrefabBuild>();
    keep = build;
    SceneBuilder& builder = build->builder;
    builder.tags = GetTagManager();
    builder.prefabs = &build->prefabs;
    for (const auto& [name, file] : sources)
        if (std::string failed = ReadPrefab(builder, build->prefabs, name, file); !failed.empty())
            return failed;
    if (!builder.FillPendingFields() || !builder.Write(writer))
        return builder.error;
    for (const auto& [instanceID, stored] : builder.StoredReferences())
        if (stored.fileID == 0)
            localIDs[instanceID] = stored.localID;
    for (const auto& [name, entry] : build->prefabs.byName)
    {
        BundlePrefab prefab;
        prefab.name = name;
        for (Object* object : entry.objects)
            prefab.objects.push_back(object->GetInstanceID());
        out.push_back(std::move(prefab));
    }
    return std::string();
}
