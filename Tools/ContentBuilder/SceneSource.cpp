#include "Tools/ContentBuilder/SceneSource.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Tools/ContentBuilder/BattleSceneCheck.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentKind.h"
#include "Tools/ContentBuilder/NavigationSource.h"
#include "Tools/ContentBuilder/PhysicMaterialSource.h"
#include "Tools/ContentBuilder/SceneBuilder.h"

namespace
{
// The scene's baked navigation data, stored in the scene's shared asset file `shared`, and the
// settings naming it, stored in its level file. A scene's mesh is an asset like its textures: it
// sits beside them, and the level only names it.
std::string AddSceneNavigation(const JsonValue& document, const std::vector<GameObject*>& roots, const TagManager* tags,
                               const std::string& where, SceneBuilder& scene, SceneBuilder& shared,
                               std::vector<Object*>& owned)
{
    auto member = document.IsObject() ? document.FindMember("navigation") : document.MemberEnd();
    if (member == document.MemberEnd())
        return std::string();
    NavMeshData* data = nullptr;
    if (std::string failed = BakeSceneNavigation(member->value, roots, tags, where, data); !failed.empty())
        return failed;
    owned.push_back(data);
    auto* settings = static_cast<NavMeshSettings*>(
        Object::Produce(TypeOf<NavMeshSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    owned.push_back(settings);
    settings->SetNavMeshData(data);
    shared.AddAsset(*data, LocalIdentifierOfPath("navigation/NavMeshData"));
    scene.RefersTo(shared);
    scene.AddAsset(*settings, LocalIdentifierOfPath("navigation/NavMeshSettings"));
    return std::string();
}

// Whether a string anywhere inside names an object of the scene ("@scene:..."): the lightmap
// settings' real-time lighting mapping lists the scene's renderers.
bool NamesSceneObjectInside(const JsonValue& value)
{
    if (value.IsString())
        return std::string_view(value.GetString(), value.GetStringLength()).compare(0, 7, "@scene:") == 0;
    if (value.IsObject())
    {
        for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member)
            if (NamesSceneObjectInside(member->value))
                return true;
    }
    else if (value.IsArray())
    {
        for (auto item = value.Begin(); item != value.End(); ++item)
            if (NamesSceneObjectInside(*item))
                return true;
    }
    return false;
}

// The scene's own managers from its "managers" member ({"RenderSettings": {...},
// "LightmapSettings": {...}}), stored in its level file, where scene loading finds them.
std::string AddSceneManagers(const JsonValue& document, const std::string& where, SceneBuilder& scene,
                             std::vector<Object*>& owned)
{
    auto member = document.IsObject() ? document.FindMember("managers") : document.MemberEnd();
    if (member == document.MemberEnd())
        return std::string();
    if (!member->value.IsObject())
        return where + ": managers: must be an object of scene managers by class name";
    for (auto entry = member->value.MemberBegin(); entry != member->value.MemberEnd(); ++entry)
    {
        const std::string name(entry->name.GetString(), entry->name.GetStringLength());
        const RTTI* type = nullptr;
        if (name == "RenderSettings")
            type = TypeOf<RenderSettings>();
        else if (name == "LightmapSettings")
            type = TypeOf<LightmapSettings>();
        else
            return where + ": managers." + name + ": no scene manager of that class (RenderSettings, LightmapSettings)";
        if (!entry->value.IsObject())
            return where + ": managers." + name + ": must be an object of the manager's fields";
        Object* manager = Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault);
        owned.push_back(manager);
        manager->ResetToDefaults();
        // Members naming assets ("m_SkyboxMaterial": "@asset:materials/Sky") are filled apart, in the
        // memory form of references, which the scene's write turns into stored ones.
        JsonDocument plain;
        JsonDocument referring;
        plain.SetObject();
        referring.SetObject();
        for (auto field = entry->value.MemberBegin(); field != entry->value.MemberEnd(); ++field)
        {
            const bool asset =
                (field->value.IsString() &&
                 std::string_view(field->value.GetString(), field->value.GetStringLength()).compare(0, 7, "@asset:") ==
                     0) ||
                NamesSceneObjectInside(field->value);
            JsonDocument& target = asset ? referring : plain;
            target.AddMember(JsonValue(field->name, target.GetAllocator()),
                             JsonValue(field->value, target.GetAllocator()), target.GetAllocator());
        }
        const std::string at = where + ": managers." + name;
        if (std::string error = FillObjectFromJson(*manager, plain, at, kFileFlags); !error.empty())
            return error;
        if (referring.MemberCount() != 0)
        {
            AssetReferenceScope resolving(
                [&](const std::string& text, const std::string& className, int32_t& instanceID, std::string& reason) {
                    if (text.compare(0, 7, "@scene:") == 0)
                        return scene.ResolveSceneObject(text, className, instanceID, reason);
                    Object* found = nullptr;
                    const bool ok =
                        ResolveAssetReferenceText([&](const std::string& asset) { return scene.FindBuildAsset(asset); },
                                                  text, className, found, reason);
                    instanceID = found != nullptr ? found->GetInstanceID() : 0;
                    return ok;
                });
            if (std::string error = FillObjectFromJson(*manager, referring, at, kSerializedFileReaderOptions);
                !error.empty())
                return error;
        }
        manager->CheckConsistency();
        scene.AddAsset(*manager, LocalIdentifierOfPath("managers/" + name));
    }
    return std::string();
}

// Scene `index` of the build settings from Content/scenes/<stem>.json, written into its level.
std::string BuildScene(ContentBuild& build, const BuildSettings& settings, size_t i)
{
    namespace fs = std::filesystem;
    const std::string scenePath = settings.m_Scenes[i].c_str();
    const std::string stem = fs::path(scenePath).stem().string();
    const fs::path source = build.source / "scenes" / (stem + ".json");
    build.scenes.push_back(std::make_unique<SceneBuilder>(source.string(), *build.scripts));
    SceneBuilder& scene = *build.scenes.back();
    scene.tags = static_cast<const TagManager*>(build.Manager(ManagerContext::kTagManager));
    scene.prefabs = build.prefabs.get();
    {
        // The source and its document go before the scene is written: the objects hold what the
        // writing needs.
        std::string text;
        if (!ReadFile(source, text))
            return CutForMessage(source.string()) + ": cannot be read (the source of " + QuoteForMessage(scenePath) +
                   ")";
        JsonReadTransfer document(static_cast<const char*>(text.data()), text.size(), uint32_t(0),
                                  MemLabelIdentifier(kMemTempAlloc));
        if (document.GetParseError() != 0)
            return CutForMessage(source.string()) + ": offset " + std::to_string(document.GetParseErrorOffset()) +
                   ": " + GetJsonParseErrorText(document.GetParseError());
        if (std::string refused = CheckBattleScene(
                text, CutForMessage(source.string()),
                [&](const std::string& name, std::string& prefab) {
                    return ReadFile(build.source / "prefabs" / (name + ".json"), prefab);
                },
                ObjectReferenceFields("Game", "BattleHudController"));
            !refused.empty())
            return refused;
        if (std::string refused = CheckEnumeratedDropdowns(text, CutForMessage(source.string())); !refused.empty())
            return refused;
        scene.bakesNavigation = true;
        if (!scene.Build(document.GetDocument()))
            return scene.error;
        SceneBuilder* shared = build.sharedAssets.get();
        if (i > 0)
        {
            auto& own = build.sceneAssets[i];
            own = std::make_unique<SceneBuilder>(source.string(), *build.scripts);
            own->fileName = "sharedassets" + std::to_string(i) + ".assets";
            shared = own.get();
        }
        if (std::string failed =
                AddSceneNavigation(document.GetDocument(), scene.Roots(), scene.tags, CutForMessage(source.string()),
                                   scene, *shared, build.owned.objects);
            !failed.empty())
            return failed;
        if (std::string failed =
                AddSceneManagers(document.GetDocument(), CutForMessage(source.string()), scene, build.owned.objects);
            !failed.empty())
            return failed;
    }
    std::vector<const SceneBuilder*> referable = {build.sharedAssets.get(), build.resourceAssets.get()};
    if (auto own = build.sceneAssets.find(i); own != build.sceneAssets.end())
        referable.push_back(own->second.get());
    if (!scene.Write(scene.writer, referable))
        return scene.error;
    return std::string();
}

std::string BuildScenes(ContentBuild& build)
{
    const auto* settings = static_cast<const BuildSettings*>(build.Manager(ManagerContext::kBuildSettings));
    const size_t count = settings != nullptr ? settings->m_Scenes.size() : 0;
    for (size_t i = 0; i < count; ++i)
        if (std::string failed = BuildScene(build, *settings, i); !failed.empty())
            return failed;
    return std::string();
}
} // namespace

ContentKind SceneSourceKind()
{
    return {"scenes",
            "scenes/<name>.json for each scene the build settings list; its \"navigation\" and \"managers\" members",
            "levelN (game objects, components, RenderSettings, LightmapSettings, NavMeshSettings) and "
            "sharedassetsN.assets (the baked NavMeshData); the behaviours' scripts in globalgamemanagers.assets",
            "classes exist and fit their objects; behaviours are classes of the code manager's images; tags and "
            "layers are the tag manager's; references resolve, of the member's class; at most 1000 levels deep; "
            "local identifiers do not collide",
            "each object with its fields, named by its path in the scene",
            {"engine", "physics", "meshes", "art", "rendertextures", "materials", "flares", "prefabs"},
            &BuildScenes};
}

std::string BuildSceneSource(const std::string& text, const std::string& where, size_t* levelBytes)
{
    TagManager* tags = GetTagManager();
    TagManager* builtIn = nullptr;
    if (tags == nullptr)
        tags = builtIn =
            static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    std::string error;
    {
        ScriptAssets scripts({GameScriptImages().begin(), GameScriptImages().end()});
        SceneBuilder scene(where, scripts);
        scene.tags = tags;
        scene.bakesNavigation = true;
        std::vector<Object*> navigation;
        JsonReadTransfer document(static_cast<const char*>(text.data()), text.size(), uint32_t(0),
                                  MemLabelIdentifier(kMemTempAlloc));
        if (document.GetParseError() != 0)
            error = CutForMessage(where) + ": offset " + std::to_string(document.GetParseErrorOffset()) + ": " +
                    GetJsonParseErrorText(document.GetParseError());
        else
            error = CheckEnumeratedDropdowns(text, CutForMessage(where));
        // A refused text is not built.
        if (error.empty() && !scene.Build(document.GetDocument()))
            error = scene.error;
        else if (error.empty() &&
                 (error = AddSceneNavigation(document.GetDocument(), scene.Roots(), tags, CutForMessage(where), scene,
                                             scene, navigation))
                     .empty() &&
                 (error = AddSceneManagers(document.GetDocument(), CutForMessage(where), scene, navigation)).empty())
        {
            if (!scene.Write(scene.writer))
                error = scene.error;
            else if (levelBytes != nullptr)
            {
                dynamic_array<uint8_t> bytes(kMemTempAlloc);
                *levelBytes = scene.writer.Write(bytes) ? bytes.size() : 0;
            }
        }
        for (Object* object : navigation)
            Object::Destroy(object);
    }
    if (builtIn != nullptr)
        Object::Destroy(builtIn);
    return error;
}
