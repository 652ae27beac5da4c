#include "Tools/ContentBuilder/EngineManagerSource.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentKind.h"
#include "Tools/ContentBuilder/EngineManagerSourceChecks.h"
#include "Tools/ContentBuilder/PhysicMaterialSource.h"
#include "Tools/ContentBuilder/SceneBuilder.h"

namespace
{
// Whether a string anywhere inside names an asset ("@asset:...").
bool NamesAssetInside(const JsonValue& value)
{
    if (value.IsString())
        return std::string_view(value.GetString(), value.GetStringLength()).compare(0, 7, "@asset:") == 0;
    if (value.IsObject())
    {
        for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member)
            if (NamesAssetInside(member->value))
                return true;
    }
    else if (value.IsArray())
    {
        for (auto item = value.Begin(); item != value.End(); ++item)
            if (NamesAssetInside(*item))
                return true;
    }
    return false;
}

// The names contract's scene names ("gameState"."scene"), which code and scenes share, must be
// what the tag manager declares: every tag, and each of the twelve layers' names at its number.
// Nothing to check when the contract has no such section.
std::string CheckSceneNamesContract(const std::filesystem::path& contract, const TagManager* tags)
{
    std::string text;
    if (tags == nullptr || !ReadFile(contract, text))
        return std::string();
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("gameState") ||
        !document["gameState"].IsObject() || !document["gameState"].HasMember("scene"))
        return std::string();
    const std::string where = CutForMessage(contract.string()) + ": gameState.scene.";
    const rapidjson::Value& scene = document["gameState"]["scene"];
    if (!scene.IsObject())
        return where.substr(0, where.size() - 1) + ": expected an object";
    if (scene.HasMember("tags"))
    {
        if (!scene["tags"].IsObject())
            return where + "tags: expected an object";
        for (auto tag = scene["tags"].MemberBegin(); tag != scene["tags"].MemberEnd(); ++tag)
            if (!tag->value.IsString() ||
                tags->StringToTag(std::string_view(tag->value.GetString(), tag->value.GetStringLength())) < 0)
                return where + "tags." + CutForMessage(tag->name.GetString()) + ": " +
                       (tag->value.IsString() ? "no tag " + QuoteForMessage(tag->value.GetString()) +
                                                    " in the tag manager's source (engine/TagManager.json)"
                                              : std::string("expected a text"));
    }
    if (scene.HasMember("layerNumbers") || scene.HasMember("layerNames"))
    {
        if (!scene.HasMember("layerNumbers") || !scene.HasMember("layerNames") || !scene["layerNumbers"].IsArray() ||
            !scene["layerNames"].IsArray() || scene["layerNumbers"].Size() != scene["layerNames"].Size())
            return where + "layerNumbers: expected two arrays of one length, the numbers and the names";
        for (rapidjson::SizeType i = 0; i < scene["layerNumbers"].Size(); ++i)
        {
            const rapidjson::Value& number = scene["layerNumbers"][i];
            const rapidjson::Value& name = scene["layerNames"][i];
            if (!number.IsInt() || number.GetInt() < 0 || number.GetInt() >= TagManager::kLayerCount ||
                !name.IsString())
                return where + "layerNumbers[" + std::to_string(i) + "]: expected a layer number and its name";
            const EngineString& declared = tags->LayerToString(number.GetInt());
            if (std::string_view(declared.c_str(), declared.size()) !=
                std::string_view(name.GetString(), name.GetStringLength()))
                return where + "layerNames[" + std::to_string(i) + "]: layer " + std::to_string(number.GetInt()) +
                       " is " + QuoteForMessage(declared.c_str()) + " in the tag manager's source, not " +
                       QuoteForMessage(name.GetString());
        }
    }
    return std::string();
}

// One manager's source: its plain members filled, those naming assets resolved among the shared
// assets made so far, those naming later assets kept for "engine-assets".
std::string FillManager(ContentBuild& build, const std::filesystem::path& source)
{
    const std::string name = source.stem().string();
    const std::string where = CutForMessage(source.string());
    int index = -1;
    for (int i = 0; i < ManagerContext::kGlobalManagerCount && index < 0; ++i)
        if (name == ManagerContext::GetClassName(i))
            index = i;
    if (index < 0)
        return where + ": no global manager is called " + QuoteForMessage(name);
    if (build.Manager(index) == nullptr)
        return where + ": the class " + QuoteForMessage(name) + " is not part of this build";

    std::string text;
    if (!ReadFile(source, text))
        return where + ": cannot be read";
    JsonReadTransfer document(static_cast<const char*>(text.data()), text.size(), uint32_t(0),
                              MemLabelIdentifier(kMemTempAlloc));
    if (document.GetParseError() != 0)
        return where + ": offset " + std::to_string(document.GetParseErrorOffset()) + ": " +
               GetJsonParseErrorText(document.GetParseError());
    if (!document.GetDocument().IsObject())
        return where + ": the source must be one JSON object";
    if (std::string unfit = CheckEngineManagerSource(name, document.GetDocument(), where); !unfit.empty())
        return unfit;
    RefusalScope refusal;
    // Reference members naming assets ("m_DefaultMaterial": "@asset:physics/ice") are filled
    // apart, in the memory form of references; the manager is then stored with them rewritten.
    JsonDocument plain;
    JsonDocument referring;
    auto late = std::make_unique<JsonDocument>();
    plain.SetObject();
    referring.SetObject();
    late->SetObject();
    for (auto member = document.GetDocument().MemberBegin(); member != document.GetDocument().MemberEnd(); ++member)
    {
        // Nested references (a built-in shader's entry, a list of preloaded collections) may name
        // assets later kinds make: they are filled once those exist.
        if ((member->value.IsObject() || member->value.IsArray()) && NamesAssetInside(member->value))
        {
            late->AddMember(JsonValue(member->name, late->GetAllocator()),
                            JsonValue(member->value, late->GetAllocator()), late->GetAllocator());
            continue;
        }
        const bool asset =
            member->value.IsString() &&
            std::string_view(member->value.GetString(), member->value.GetStringLength()).compare(0, 7, "@asset:") == 0;
        JsonDocument& target = asset ? referring : plain;
        target.AddMember(JsonValue(member->name, target.GetAllocator()),
                         JsonValue(member->value, target.GetAllocator()), target.GetAllocator());
    }
    Object& manager = *build.Manager(index);
    std::string error = FillObjectFromJson(manager, plain, where, kFileFlags, &build.filled[index]);
    if (error.empty() && referring.MemberCount() != 0)
    {
        AssetReferenceScope resolving([&](const std::string& text, const std::string& className, int32_t& instanceID,
                                          std::string& reason) {
            Object* found = nullptr;
            const bool ok = ResolveAssetReferenceText([&](const std::string& asset) { return build.FindAsset(asset); },
                                                      text, className, found, reason);
            instanceID = found != nullptr ? found->GetInstanceID() : 0;
            if (found != nullptr)
                build.managerAssets[index].push_back(found);
            return ok;
        });
        error = FillObjectFromJson(manager, referring, where, kSerializedFileReaderOptions);
    }
    if (!error.empty())
        return error;
    if (refusal.Refused())
        return where + ": the player refuses this data (\"Incompatible build settings.\")";
    if (late->MemberCount() != 0)
        build.lateManagerMembers.push_back(ContentBuild::LateMembers{index, where, std::move(late)});
    return std::string();
}

std::string BuildEngineManagers(ContentBuild& build)
{
    namespace fs = std::filesystem;
    const fs::path engineFolder = build.source / "engine";
    // The walk has seen the folder: it is what makes a folder a data set's sources.
    std::error_code ec;
    // Sources by name, sorted, so nothing depends on the order the folder lists them in.
    std::vector<fs::path> sources;
    for (const fs::directory_entry& entry : fs::directory_iterator(engineFolder, ec))
        if (entry.path().extension() == ".json")
            sources.push_back(entry.path());
    std::sort(sources.begin(), sources.end());
    for (const fs::path& source : sources)
        if (std::string error = FillManager(build, source); !error.empty())
            return error;
    // Scenes and prefabs name behaviour classes of the images the code manager lists.
    std::vector<std::string> assemblies;
    if (const auto* code = static_cast<const CodeManager*>(build.Manager(ManagerContext::kCodeManager)))
        for (const EngineString& name : code->GetAssemblyNames())
            assemblies.push_back(name.c_str());
    build.scripts->SetAssemblies(std::move(assemblies));
    return CheckSceneNamesContract(build.source / "contract" / "names.json",
                                   static_cast<const TagManager*>(build.Manager(ManagerContext::kTagManager)));
}

// Without a scene there is no shared file to hold the assets, and a data set built without
// shaders (scenes and settings only) has none to name: the members keep their defaults, and the
// features they switch on draw nothing.
std::string FillLateManagerMembers(ContentBuild& build)
{
    if (!build.HasScenes() || !build.hasShaders)
        return std::string();
    for (const ContentBuild::LateMembers& late : build.lateManagerMembers)
    {
        AssetReferenceScope resolving(
            [&](const std::string& text, const std::string& className, int32_t& instanceID, std::string& reason) {
                Object* found = nullptr;
                const bool ok = ResolveAssetReferenceText(
                    [&](const std::string& name) -> Object* {
                        auto asset = build.prefabs->assets.find(name);
                        return asset != build.prefabs->assets.end() && asset->second.first == build.sharedAssets.get()
                                   ? asset->second.second
                                   : nullptr;
                    },
                    text, className, found, reason);
                instanceID = found != nullptr ? found->GetInstanceID() : 0;
                if (found != nullptr)
                    build.managerAssets[late.index].push_back(found);
                return ok;
            });
        RefusalScope refusal;
        if (std::string error =
                FillObjectFromJson(*build.Manager(late.index), *late.members, late.where, kSerializedFileReaderOptions);
            !error.empty())
            return error;
    }
    return std::string();
}
} // namespace

ContentKind EngineManagerSourceKind()
{
    return {"engine",
            "engine/<Manager>.json; contract/names.json (gameState.scene)",
            "each global manager in globalgamemanagers at its table index + 1",
            "the file names a manager of this build; members are its stored fields; data the player would "
            "refuse; the physics layer matrices have 32 rows; the contract's tags and layers are the tag "
            "manager's",
            "globalgamemanagers: each manager with its fields",
            {"physics"},
            &BuildEngineManagers};
}

ContentKind EngineManagerAssetsKind()
{
    return {"engine-assets",
            "engine/<Manager>.json: members whose nested values name assets",
            "the same managers' members, naming shaders, materials and flares of sharedassets0.assets",
            "the named assets exist in the shared assets, of the member's class",
            "the members' references, as {\"m_FileID\", \"m_PathID\"}",
            {"engine", "materials", "shadervariants", "flares"},
            &FillLateManagerMembers};
}
