// The content builder run as a program on the repository's sources: the data it writes is the
// same byte for byte on every run, the start-up loader accepts it, and the values are the
// sources'. Broken sources are refused with the file and member named, and the output folder
// is left as it was.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <map>
#include <rapidjson/document.h>
#include <set>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/Assets/Misc/ResourceManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/QuellinScene.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Persistence/TransferUtility.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/BuiltDataUnload.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/GroundUnitHull.h"
#include "Game/BattleUnits/ShipModelBuilder.h"
#include "Game/BattleUnits/WeaponBase.h"
#include "Game/BattleUnits/WeaponData.h"
#include "Game/DataBinding/LocalizationService.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
namespace fs = std::filesystem;

// The scenes Content/engine/BuildSettings.json lists: Boot, OpenSea, Menu, OpenSeaFlyIn, Narrows,
// then the 28 other maps of the map table (scripts/make-map-scenes), then Intro and the campaign map under
// its three names (scripts/make-campaign-scene), then Coast (scripts/make-map-scenes), then the sound
// package's demonstration, SoundDemo, the effect preview, EffectPreview, and the VR forms of the
// campaign map, CampaignVR, and of the menu, MenuVR.
constexpr int kBuiltScenes = 42;

EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.graphicsDevice = false;
    options.playerPreferences = false;
    // The project's scenes name the game's behaviours and the interface classes of its HUD, which
    // the builder looks up in the images.
    options.scriptAssemblies = {"QuellinEngine.dll", "Assembly-CSharp-firstpass.dll", "Assembly-CSharp.dll",
                                "QuellinEngine.UI.dll"};
    return options;
}
const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());

std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream stream;
    stream << file.rdbuf();
    return stream.str();
}

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

class ContentBuilder : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-content-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        environmentCode = GetGlobalManager(ManagerContext::kCodeManager);
        scriptsBefore = RegisteredScriptIDs();
    }
    void TearDown() override
    {
        // The managers a test loaded go; the start-up's scripting manager stays for the next build.
        for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
            if (Object* manager = GetGlobalManager(index); manager != nullptr && manager != environmentCode)
                Object::Destroy(manager);
        SetManagerPtrInContext(ManagerContext::kCodeManager, environmentCode);
        // Whatever else the loads made of the built files (preload data, scripts, scene objects)
        // goes with its file: left alive, it would outlive the engine and leak at exit.
        for (const char* name :
             {"globalgamemanagers", "globalgamemanagers.assets", "level0", "sharedassets0.assets", "resources.assets"})
        {
            UnloadFile(name);
            UnloadFile((folder / "Data" / name).string());
        }
        DestroyScriptsOtherThan(scriptsBefore);
        fs::remove_all(folder);
    }

    static void UnloadFile(const std::string& name)
    {
        PathNamePersistentManager& persistent = *GetPathNamePersistentManager();
        if (persistent.InsertPathName(name, false) == -1)
            return;
        DestroyObjectsOfFile(name.c_str());
        persistent.UnloadStream(name.c_str(), true);
        persistent.RemoveFileMappings(name.c_str());
        persistent.SetPathRemap(name, "");
    }

    Object* environmentCode = nullptr;
    std::set<int32_t> scriptsBefore;

    // Runs the program; returns its exit status and keeps what it printed in `output`.
    int RunBuilder(const fs::path& sources, const fs::path& out)
    {
        const fs::path log = folder / "builder.log";
        const std::string command = std::string("\"") + QUELLIN_CONTENT_BUILDER + "\" \"" + sources.string() + "\" \"" +
                                    out.string() + "\" > \"" + log.string() + "\" 2>&1";
        const int status = std::system(command.c_str());
        output = ReadAll(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs "quellin-content --dump folder"; returns its exit status, the listing in `output`.
    int RunDump(const fs::path& data)
    {
        const fs::path listing = folder / "dump.txt";
        const std::string command = std::string("\"") + QUELLIN_CONTENT_BUILDER + "\" --dump \"" + data.string() +
                                    "\" > \"" + listing.string() + "\"";
        const int status = std::system(command.c_str());
        output = ReadAll(listing);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The fewest sources a build takes (the project's engine settings, names contract, lists and
    // language files, an empty boot scene) and these subfolders of the project's, for the test to
    // add to or break.
    fs::path MinimalSources(std::initializer_list<const char*> subfolders = {})
    {
        return WriteMinimalContent(folder / "Content", subfolders);
    }

    fs::path folder;
    std::string output;
};

TEST_F(ContentBuilder, RebuildsAreByteIdenticalInAnyFolder)
{
    ASSERT_EQ(RunBuilder(QUELLIN_CONTENT_SOURCES, folder / "first"), 0) << output;
    ASSERT_EQ(RunBuilder(QUELLIN_CONTENT_SOURCES, folder / "second" / "Data"), 0) << output;
    // The five hand-written scenes, the 28 maps' scenes, the intro, the campaign map's three, the
    // Coast, the sound demonstration and the effect preview, each a level and its shared assets.
    std::vector<std::string> files = {"globalgamemanagers", "globalgamemanagers.assets", "quellin default resources",
                                      "resources.assets"};
    for (int scene = 0; scene < kBuiltScenes; ++scene)
    {
        files.push_back("level" + std::to_string(scene));
        files.push_back("sharedassets" + std::to_string(scene) + ".assets");
    }
    // The clips' samples, one bank beside the first shared file.
    files.push_back("sharedassets0.assets.resource");
    std::sort(files.begin(), files.end());
    std::vector<std::string> listed;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "first"))
        listed.push_back(entry.path().filename().string());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, files);
    for (const std::string& name : files)
    {
        SCOPED_TRACE(name);
        const std::string first = ReadAll(folder / "first" / name);
        ASSERT_FALSE(first.empty());
        EXPECT_TRUE(first == ReadAll(folder / "second" / "Data" / name));
    }
    // A rebuild over an existing folder replaces it and leaves nothing beside it.
    const std::string before = ReadAll(folder / "first" / "globalgamemanagers");
    ASSERT_EQ(RunBuilder(QUELLIN_CONTENT_SOURCES, folder / "first"), 0) << output;
    EXPECT_TRUE(before == ReadAll(folder / "first" / "globalgamemanagers"));
    EXPECT_FALSE(fs::exists(folder / "first.building"));
    EXPECT_FALSE(fs::exists(folder / "first.previous"));
}

TEST_F(ContentBuilder, TheStartUpLoaderReadsTheSourcesValues)
{
    ASSERT_EQ(BuildContentFolder(QUELLIN_CONTENT_SOURCES, (folder / "Data").string()), "");
    const std::string file = (folder / "Data" / "globalgamemanagers").string();
    ASSERT_EQ(LoadGlobalManagersWithoutGraphics(file.c_str()), "");

    const PlayerSettings* player = GetPlayerSettings();
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->GetSplashScreenSettings().GetShowSplashScreen());
    EXPECT_EQ(player->GetProductName(), "Quellin Naval");
    EXPECT_TRUE(player->GetRunInBackground());

    const BuildSettings& build = GetBuildSettings();
    EXPECT_FALSE(build.m_UsesOnMouseEvents);
    EXPECT_EQ(build.m_Version, "5.5.0p2");
    ASSERT_EQ(build.m_GraphicsAPIs.size(), 2u);
    EXPECT_EQ(build.m_GraphicsAPIs[0], 11);
    EXPECT_EQ(build.m_GraphicsAPIs[1], 8);
    ASSERT_EQ(build.m_Scenes.size(), size_t(kBuiltScenes));
    EXPECT_EQ(build.m_Scenes[0], "Assets/Scenes/Boot.quellin");
    EXPECT_EQ(build.m_Scenes[1], "Assets/Scenes/OpenSea.quellin");
    EXPECT_EQ(build.m_Scenes[2], "Assets/Scenes/Menu.quellin");
    EXPECT_EQ(build.m_Scenes[3], "Assets/Scenes/OpenSeaFlyIn.quellin");
    EXPECT_EQ(build.m_Scenes[4], "Assets/Scenes/Narrows.quellin");
    EXPECT_EQ(build.m_Scenes[5], "Assets/Scenes/Training.quellin") << "then the maps in the map table's order";
    EXPECT_EQ(build.m_Scenes[6], "Assets/Scenes/CoralStrait.quellin");
    EXPECT_EQ(build.m_Scenes[kBuiltScenes - 10], "Assets/Scenes/OuterShoals.quellin");
    EXPECT_EQ(build.m_Scenes[kBuiltScenes - 9], "Assets/Scenes/Intro.quellin");
    EXPECT_EQ(build.m_Scenes[kBuiltScenes - 8], "Assets/Scenes/Campaign.quellin") << "then the campaign map";
    EXPECT_EQ(build.m_Scenes[kBuiltScenes - 7], "Assets/Scenes/Campaign1.quellin");
    EXPECT_EQ(build.m_Scenes[kBuiltScenes - 6], "Assets/Scenes/Campaign2.quellin");
    EXPECT_EQ(build.m_Scenes[kBuiltScenes - 5], "Assets/Scenes/Coast.quellin");
    EXPECT_EQ(build.m_Scenes[kBuiltScenes - 4], "Assets/Scenes/SoundDemo.quellin");
    EXPECT_EQ(build.m_Scenes[kBuiltScenes - 3], "Assets/Scenes/EffectPreview.quellin");
    EXPECT_EQ(build.m_Scenes[kBuiltScenes - 2], "Assets/Scenes/CampaignVR.quellin");
    EXPECT_EQ(build.m_Scenes[kBuiltScenes - 1], "Assets/Scenes/MenuVR.quellin") << "last: no other index moves";
    EXPECT_EQ(build.GetSceneIndex("boot"), 0);
    EXPECT_EQ(build.GetSceneIndex("opensea"), 1);
    EXPECT_EQ(build.GetSceneIndex("menu"), 2);

    // The six quality levels under their built-in names (the game's own shadow distances), and
    // the input manager, left out of the sources, at its class's reset values.
    const QualitySettings& quality = GetQualitySettings();
    const char* const names[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    ASSERT_EQ(quality.m_QualitySettings.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(quality.m_QualitySettings[i].name, names[i]);
    EXPECT_EQ(quality.GetCurrent().name, "Fantastic");

    InputManager* fresh =
        static_cast<InputManager*>(Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(GetInputManager(), nullptr);
    EXPECT_FALSE(fresh->GetAxes().empty());
    EXPECT_EQ(GetInputManager()->GetAxes().size(), fresh->GetAxes().size());
    Object::Destroy(fresh);
}

TEST_F(ContentBuilder, EveryGlobalManagerIsAtItsIndexPlusOne)
{
    ASSERT_EQ(BuildContentFolder(QUELLIN_CONTENT_SOURCES, (folder / "Data").string()), "");
    const std::string file = (folder / "Data" / "globalgamemanagers").string();
    uint32_t mask = 0;
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
        if (GetManagerTable().managerTypes[index] != nullptr)
            mask |= 1u << index;
    const std::string assets = (folder / "Data" / "globalgamemanagers.assets").string();
    EXPECT_EQ(LoadGlobalManagersWithGraphics(file.c_str(), assets.c_str(), mask), "");
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
    {
        if (GetManagerTable().managerTypes[index] != nullptr)
        {
            EXPECT_NE(GetGlobalManager(index), nullptr) << ManagerContext::GetClassName(index);
        }
    }
    TimeManager* time = GetTimeManager();
    ASSERT_NE(time, nullptr);
    EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(time->GetMaximumDeltaTime(), 0.3333333f);
}

std::vector<GameObject*> GameObjectsNamed(const char* name)
{
    dynamic_array<Object*> all(kMemTempAlloc);
    FindObjectsOfType(TypeOf<GameObject>(), all, true);
    std::vector<GameObject*> found;
    for (Object* object : all)
        if (std::string(object->GetName()) == name)
            found.push_back(static_cast<GameObject*>(object));
    return found;
}

TEST_F(ContentBuilder, TheFirstSceneLoadsAsTheBootHierarchyActiveAndAwake)
{
    ASSERT_EQ(BuildContentFolder(QUELLIN_CONTENT_SOURCES, (folder / "Data").string()), "");
    const std::string file = (folder / "Data" / "globalgamemanagers").string();
    ASSERT_EQ(LoadGlobalManagersWithoutGraphics(file.c_str()), "");
    // The builder's own objects are gone: whatever is found below came from the file.
    EXPECT_TRUE(GameObjectsNamed("Boot").empty());
    ASSERT_NE(GetRuntimeSceneManager(), nullptr);
    GetRuntimeSceneManager()->ActivateFirstScene();
    const std::string level = (folder / "Data" / "level0").string();
    const std::string shared = (folder / "Data" / "sharedassets0.assets").string();
    // The player finds its data files by name in its data folder.
    GetPathNamePersistentManager()->SetPathRemap("level0", level);
    GetPathNamePersistentManager()->SetPathRemap("sharedassets0.assets", shared);
    GetPathNamePersistentManager()->SetPathRemap("globalgamemanagers.assets",
                                                 (folder / "Data" / "globalgamemanagers.assets").string());
    // The second stage's preload: the scripts the scene's behaviours name.
    ASSERT_EQ(LoadGlobalManagersWithGraphics(file.c_str(), "globalgamemanagers.assets", 0), "");
    QuellinScene* scene = LoadFirstScene();
    ASSERT_NE(scene, nullptr);

    const std::vector<GameObject*> roots = GameObjectsNamed("Boot");
    const std::vector<GameObject*> children = GameObjectsNamed("Main");
    ASSERT_EQ(roots.size(), 1u);
    ASSERT_EQ(children.size(), 1u);
    // Read from the file (positive identifiers), linked as the engine linked them when building.
    EXPECT_GT(roots[0]->GetInstanceID(), 0);
    Transform* root = roots[0]->QueryComponent<Transform>();
    Transform* child = children[0]->QueryComponent<Transform>();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(roots[0]->GetComponentCount(), 1);
    EXPECT_EQ(&root->GetGameObject(), roots[0]);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(child->GetParent(), root);
    ASSERT_EQ(root->GetChildrenCount(), 2);
    EXPECT_EQ(&root->GetChild(0), child);
    EXPECT_TRUE(roots[0]->IsActive());
    EXPECT_TRUE(children[0]->IsActive());
    EXPECT_NE(root->GetHierarchy(), nullptr); // awoken: the transform joined its hierarchy
    EXPECT_EQ(root->GetScene(), scene);
    EXPECT_EQ(scene->GetRootCount(), 2); // the boot hierarchy and the harbour backdrop
    EXPECT_TRUE(children[0]->IsActiveInHierarchy());

    // The list loaders: behaviours bound to their scripts, from the managers' asset file.
    const std::vector<GameObject*> lists = GameObjectsNamed("Lists");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(&lists[0]->QueryComponent<Transform>()->GetParent()->GetGameObject(), roots[0]);
    ASSERT_EQ(lists[0]->GetComponentCount(), 3);
    const char* const loaders[] = {"CaptListLoader", "ShipNamesListLoader"};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(loaders[i]);
        auto* behaviour = dynamic_cast<CodeBehaviour*>(&lists[0]->GetComponentAtIndex(i + 1));
        ASSERT_NE(behaviour, nullptr);
        CodeScript* script = behaviour->GetScript();
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->GetFullName(), std::string("Game.") + loaders[i]);
        EXPECT_EQ(script->GetScriptType(), kScriptTypeBehaviour);
        EXPECT_TRUE(behaviour->HasInstance());
        EXPECT_TRUE(behaviour->GetEnabled());
    }

    // The lasting ship model builder, its prefabs loaded from the shared file, builds a destroyer
    // of the ship table: a weapon on each occupied mount with its own record, an empty mount left
    // empty, the effect under each effect root.
    {
        scriptrt::Ref<Game::ShipModelBuilder> builder = Game::ShipModelBuilder::S().instance;
        ASSERT_NE(builder, nullptr);
        ASSERT_EQ(builder->shipPrefabs != nullptr ? builder->shipPrefabs->get_Length() : 0, 8);
        ASSERT_EQ(builder->weaponPrefabs != nullptr ? builder->weaponPrefabs->get_Length() : 0, 16);
        for (int32_t type = 1; type < 8; ++type)
            EXPECT_NE((*builder->shipPrefabs)[type], nullptr) << type;
        scriptrt::Ref<Game::ShipData> data = Game::ShipData::New();
        data->kind = Game::ShipData::kShip;
        data->typeId = 1;
        data->maxHealth = data->health = 900;
        const int32_t types[] = {2, 0, 10, 6};
        const int32_t angles[] = {0, 180, 0, 90};
        data->weaponTypes = scriptrt::Array<int32_t>::New(4);
        data->mountAngles = scriptrt::Array<int32_t>::New(4);
        data->mountIconPositions = scriptrt::Array<QuellinEngine::Vector2>::New(4);
        for (int32_t i = 0; i < 4; ++i)
        {
            (*data->weaponTypes)[i] = types[i];
            (*data->mountAngles)[i] = angles[i];
        }
        scriptrt::Ref<QuellinEngine::GameObject> ship = builder->BuildUnit(2, data, builder->get_transform(), 7);
        ASSERT_NE(ship, nullptr);
        scriptrt::Ref<Game::BattleUnit> unit = ship->GetComponent<Game::BattleUnit>();
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->data, data);
        ASSERT_EQ(unit->turretMounts != nullptr ? unit->turretMounts->get_Length() : 0, 4);
        for (int32_t i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(i);
            scriptrt::Ref<QuellinEngine::Transform> mount = (*unit->turretMounts)[i];
            ASSERT_NE(mount, nullptr);
            EXPECT_EQ(mount->get_childCount(), types[i] == 0 ? 0 : 1);
            if (types[i] == 0)
                continue;
            scriptrt::Ref<Game::WeaponBase> weapon =
                mount->GetChild(0)->get_gameObject()->GetComponent<Game::WeaponBase>();
            ASSERT_NE(weapon, nullptr);
            ASSERT_NE(weapon->data, nullptr);
            EXPECT_EQ(weapon->data->kind, types[i]);
            EXPECT_EQ(weapon->data->mountIndex, i);
        }
        ASSERT_EQ(unit->effectRoots != nullptr ? unit->effectRoots->get_Length() : 0, 2);
        for (int32_t i = 0; i < 2; ++i)
            EXPECT_EQ((*unit->effectRoots)[i]->get_childCount(), 1) << i;
        QuellinEngine::Object::DestroyImmediate(ship);

        // The special units have their models too; the moving one takes its weapon on its mount.
        EXPECT_NE(builder->kind3Prefab, nullptr);
        EXPECT_NE(builder->kind5Prefab, nullptr);
        data->kind = 4;
        data->typeId = 0;
        data->weaponTypes = scriptrt::Array<int32_t>::New(1);
        (*data->weaponTypes)[0] = 11;
        scriptrt::Ref<QuellinEngine::GameObject> ground = builder->BuildUnit(4, data, builder->get_transform(), 8);
        ASSERT_NE(ground, nullptr);
        scriptrt::Ref<Game::GroundUnitHull> hull = ground->GetComponent<Game::GroundUnitHull>();
        ASSERT_NE(hull, nullptr);
        ASSERT_EQ(hull->turretMounts != nullptr ? hull->turretMounts->get_Length() : 0, 1);
        EXPECT_EQ((*hull->turretMounts)[0]->get_childCount(), 1);
        QuellinEngine::Object::DestroyImmediate(ground);
    }

    DestroyObjectChecked(roots[0], true);
    for (const char* name : {"level0", "sharedassets0.assets", "globalgamemanagers.assets"})
    {
        // The shared file's preload data stays loaded after the scene: it goes with its file.
        DestroyObjectsOfFile(name);
        GetPathNamePersistentManager()->UnloadStream(name, true);
        GetPathNamePersistentManager()->RemoveFileMappings(name);
        GetPathNamePersistentManager()->SetPathRemap(name, "");
    }
    RuntimeSceneManager::Cleanup();
    RuntimeSceneManager::Initialize();
    for (int index = ManagerContext::kGlobalManagerCount; index < ManagerContext::kManagerCount; ++index)
        if (Object* manager = GetGlobalManager(index))
            Object::Destroy(manager);
}

// A listing split up: file → local identifier → (class, field path → JSON value text).
struct ListedObject
{
    std::string className;
    std::map<std::string, std::string> fields;
};
using Listing = std::map<std::string, std::map<int64_t, ListedObject>>;

Listing ParseListing(const std::string& text)
{
    Listing listing;
    std::istringstream lines(text);
    std::string line;
    std::string file;
    ListedObject* object = nullptr;
    while (std::getline(lines, line))
    {
        if (line.rfind("    ", 0) == 0 && object != nullptr)
        {
            const size_t equals = line.find(" = ");
            if (equals != std::string::npos)
                object->fields[line.substr(4, equals - 4)] = line.substr(equals + 3);
        }
        else if (line.rfind("  object ", 0) == 0)
        {
            const size_t colon = line.find(": ");
            const int64_t localID = std::stoll(line.substr(9, colon - 9));
            object = &listing[file][localID];
            object->className = line.substr(colon + 2, line.find(" (class ") - colon - 2);
        }
        else if (line.find(": ") != std::string::npos && line[0] != ' ')
        {
            file = line.substr(0, line.find(": "));
            object = nullptr;
        }
    }
    return listing;
}

// Equal as JSON values; numbers as the float fields they were stored in.
bool SameValue(const rapidjson::Value& source, const rapidjson::Value& listed)
{
    if (source.IsNumber() && listed.IsNumber())
        return static_cast<float>(source.GetDouble()) == static_cast<float>(listed.GetDouble());
    if (source.IsArray() && listed.IsArray())
    {
        if (source.Size() != listed.Size())
            return false;
        for (rapidjson::SizeType i = 0; i < source.Size(); ++i)
            if (!SameValue(source[i], listed[i]))
                return false;
        return true;
    }
    return source == listed;
}

// Every value a source gives, under its member path; arrays of objects by element.
void SourceLeaves(const rapidjson::Value& node, const std::string& path,
                  std::vector<std::pair<std::string, const rapidjson::Value*>>& out)
{
    if (node.IsObject())
    {
        for (auto member = node.MemberBegin(); member != node.MemberEnd(); ++member)
            SourceLeaves(member->value, path.empty() ? member->name.GetString() : path + "." + member->name.GetString(),
                         out);
    }
    else if (node.IsArray() && node.Size() > 0 && node[0].IsObject())
    {
        for (rapidjson::SizeType i = 0; i < node.Size(); ++i)
            SourceLeaves(node[i], path + "[" + std::to_string(i) + "]", out);
    }
    else
    {
        out.push_back({path, &node});
    }
}

// A source path covers its own field and the fields below it; an element's path ("a[0].b") also
// covers its array's length ("a").
bool Covers(const std::string& sourcePath, const std::string& field)
{
    return field == sourcePath || field.rfind(sourcePath + ".", 0) == 0 || field.rfind(sourcePath + "[", 0) == 0 ||
           sourcePath.rfind(field + "[", 0) == 0;
}

TEST_F(ContentBuilder, TheDumpReadsEveryFileBackWithEachSourceValueAndResetValuesElsewhere)
{
    ASSERT_EQ(RunBuilder(QUELLIN_CONTENT_SOURCES, folder / "Data"), 0) << output;
    ASSERT_EQ(RunDump(folder / "Data"), 0) << output;
    const Listing listing = ParseListing(output);
    ASSERT_EQ(listing.size(), 4u + 2u * kBuiltScenes) << output; // each scene with its level and shared assets
    // The built-in shaders at their resource rows.
    const std::map<int64_t, ListedObject>& defaults = listing.at("quellin default resources");
    for (int64_t localID : {17, 68, 69, 10101})
        EXPECT_EQ(defaults.at(localID).className, "Shader") << localID;
    // The built-in images at theirs: the spot cookie, and the splash picture as texture and sprite.
    for (auto [localID, className] :
         {std::pair<int64_t, const char*>{10001, "Texture2D"}, {10403, "Texture2D"}, {10404, "Sprite"}})
    {
        ASSERT_EQ(defaults.count(localID), 1u) << localID;
        EXPECT_EQ(defaults.at(localID).className, className) << localID;
    }

    // Every global manager at its index + 1, each source's value in its fields, and every field
    // the source leaves out as a freshly made object of the class has it.
    const std::map<int64_t, ListedObject>& managers = listing.at("globalgamemanagers");
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
    {
        const RTTI* type = GetManagerTable().managerTypes[index];
        if (type == nullptr)
            continue;
        SCOPED_TRACE(type->className);
        ASSERT_EQ(managers.count(index + 1), 1u);
        const ListedObject& listed = managers.at(index + 1);
        EXPECT_EQ(listed.className, type->className);

        std::vector<std::pair<std::string, const rapidjson::Value*>> leaves;
        rapidjson::Document source;
        const fs::path sourcePath =
            fs::path(QUELLIN_CONTENT_SOURCES) / "engine" / (std::string(type->className) + ".json");
        if (fs::exists(sourcePath))
        {
            source.Parse(ReadAll(sourcePath).c_str());
            ASSERT_FALSE(source.HasParseError());
            SourceLeaves(source, "", leaves);
        }
        for (const auto& [path, value] : leaves)
        {
            SCOPED_TRACE(path);
            auto field = listed.fields.find(path);
            ASSERT_NE(field, listed.fields.end());
            rapidjson::Document stored;
            stored.Parse(field->second.c_str());
            ASSERT_FALSE(stored.HasParseError()) << field->second;
            if (value->IsString() && std::string(value->GetString()).rfind("@asset:", 0) == 0)
            {
                // An asset of the build: stored as a reference into another file.
                ASSERT_TRUE(stored.IsObject() && stored.HasMember("m_FileID")) << field->second;
                EXPECT_NE(stored["m_FileID"].GetInt(), 0) << field->second;
                EXPECT_NE(stored["m_PathID"].GetInt64(), 0) << field->second;
                continue;
            }
            EXPECT_TRUE(SameValue(*value, stored)) << field->second;
        }

        Object* fresh = Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault);
        std::string freshText;
        ASSERT_EQ(ListObject(*fresh, freshText), "");
        Object::Destroy(fresh);
        const ListedObject reset = ParseListing("x: \n" + freshText).at("x").at(0);
        for (const auto& [path, value] : reset.fields)
        {
            bool covered = false;
            for (const auto& leaf : leaves)
                covered = covered || Covers(leaf.first, path);
            // The resources index, the script list and the shader map are the builder's own, from
            // the text resources, the scenes and the shaders (checked below, in the scripts' test
            // and in the materials' tests).
            if (covered ||
                (index == ManagerContext::kResourceManager &&
                 (Covers("m_Container", path) || Covers("m_DependentAssets", path))) ||
                (index == ManagerContext::kCodeManager && Covers("m_Scripts", path)) ||
                (index == ManagerContext::kScriptMapper && Covers("m_Shaders", path)))
                continue;
            auto field = listed.fields.find(path);
            ASSERT_NE(field, listed.fields.end()) << path;
            EXPECT_EQ(field->second, value) << path;
        }
    }

    // Each list a text asset named by its file, at the resource path the names contract gives,
    // after the ten painted achievement icons ("achievementicons/<id>" of the nine ranks and
    // "achievementicons/default", first in path order, each its texture and then its sprite) and the
    // achievements screen's 76 ("achievements/fallback", "achievements/icon<position>",
    // "achievements/locked", "achievements/named/<name>_icon", likewise), the
    // four campaign territory tables ("campaign/map<N>"), the campaign's two side maps and their painted
    // textures ("campaign/mapside<N>", "campaign/maptexture<N>", each texture then its sprite), the one fleet-group
    // prefab ("fleets/lineahead"), the six painted power-up icons
    // ("hud/powerups/<name>", likewise) and the six level pictures ("levels/<label>", painted from
    // the map table's kind-2 rows), and before the six English and six German language files, the multiplayer
    // server settings ("multiplayerserversettings") and the localization service's script asset
    // ("services/localizationservice"); last the fleet cards' seven ship and fifteen weapon
    // pictures ("ships/<type>", "weapons/<kind>", drawn from the unit prefabs).
    const std::map<int64_t, ListedObject>& resources = listing.at("resources.assets");
    const ListedObject& index = managers.at(ManagerContext::kResourceManager + 1);
    ASSERT_EQ(index.fields.at("m_Container"), "(242 elements)");
    EXPECT_EQ(index.fields.at("m_Container[0].first"), "\"achievementicons/12\"");
    EXPECT_EQ(index.fields.at("m_Container[19].first"), "\"achievementicons/default\"");
    EXPECT_EQ(index.fields.at("m_Container[20].first"), "\"achievements/fallback\"");
    EXPECT_EQ(index.fields.at("m_Container[171].first"), "\"achievements/named/icon_sonar_20_icon\"");
    EXPECT_EQ(index.fields.at("m_Container[172].first"), "\"campaign/map0\"");
    EXPECT_EQ(index.fields.at("m_Container[175].first"), "\"campaign/map3\"");
    EXPECT_EQ(index.fields.at("m_Container[176].first"), "\"campaign/mapside1\"");
    EXPECT_EQ(index.fields.at("m_Container[178].first"), "\"campaign/maptexture1\"");
    EXPECT_EQ(index.fields.at("m_Container[179].first"), "\"campaign/maptexture1\"");
    EXPECT_EQ(index.fields.at("m_Container[182].first"), "\"fleets/lineahead\"");
    EXPECT_EQ(index.fields.at("m_Container[183].first"), "\"hud/powerups/airstrike\"");
    EXPECT_EQ(index.fields.at("m_Container[184].first"), "\"hud/powerups/airstrike\"");
    EXPECT_EQ(index.fields.at("m_Container[195].first"), "\"levels/coral_strait\"");
    const char* const lists[] = {"captains", "censorwords", "chatwords", "shipnames", "territories"};
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(lists[i]);
        const std::string entry = "m_Container[" + std::to_string(i + 201) + "]";
        EXPECT_EQ(index.fields.at(entry + ".first"), "\"lists/" + std::string(lists[i]) + "\"");
        const std::string reference = index.fields.at(entry + ".second");
        // The managers' second external (the first is their asset file, with the scripts).
        ASSERT_EQ(reference.rfind("{\"m_FileID\": 2, ", 0), 0u) << reference;
        const int64_t localID = std::stoll(reference.substr(reference.rfind(' ') + 1));
        ASSERT_EQ(resources.count(localID), 1u);
        EXPECT_EQ(resources.at(localID).className, "TextAsset");
        EXPECT_EQ(resources.at(localID).fields.at("m_Name"), "\"" + std::string(lists[i]) + "\"");
    }
    size_t texts = 0;
    for (const auto& [localID, object] : resources)
        texts += object.className == "TextAsset" ? 1 : 0;
    EXPECT_EQ(texts, 21u);
    EXPECT_EQ(index.fields.at("m_Container[206].first"), "\"loc/english/campaign\"");
    EXPECT_EQ(index.fields.at("m_Container[212].first"), "\"loc/german/campaign\"");
    EXPECT_EQ(index.fields.at("m_Container[217].first"), "\"loc/german/tips\"");
    EXPECT_EQ(index.fields.at("m_Container[219].first"), "\"services/localizationservice\"");
    EXPECT_EQ(index.fields.at("m_Container[220].first"), "\"ships/battleship\"");
    EXPECT_EQ(index.fields.at("m_Container[227].first"), "\"weapons/antiaircraftautocannon\"");
    EXPECT_EQ(index.fields.at("m_Container[241].first"), "\"weapons/superheavygun\"");
    // Only the four prefabs, the script asset and the 94 icon sprites (their textures) need more
    // loaded with them.
    EXPECT_EQ(index.fields.at("m_DependentAssets"), "(99 elements)");

    // Preload data first in both asset files; the managers' file also holds the scripts of the
    // boot scene's behaviours (the boot scene loader, two list loaders, the icon library, the ship
    // model builder, the sound-group hub and the music player), of
    // the menu's quick-battle starter, online quick match and backend client, of the prefabs' (the
    // ship and ground hulls, the faction paint, the unit base, the turret, the shell, its tunneling guard, the pooled
    // effects and the sound each plays when enabled, the power-up, the aircraft launcher, the plane looks, the airplane
    // path and its nodes, the fog-of-war hideable and revealer) and of OpenSea's (the battle manager, set-up and
    // camera, the fleet-group marker, placeholder and extra-unit marker, the air-strike controller,
    // the computer opponent, the fog of war) and of OpenSeaFlyIn's camera path (the path, its
    // control points, event and pause lists and points, the animator) and of Narrows' scripted
    // scene (the two battle triggers, the hazard zone, the scripted opening) and of the scenes'
    // look (the reflective water, the fog-of-war image effect) and of the multiplayer server
    // settings resource and the localization service's script asset and of the menus' 2D sound
    // listener, and of the battle HUD's prefabs (the HUD controller, its screen markers, list entry
    // and slot icon, the units' status display with its spawner, the texts' entry animator, and the
    // interface's canvas scaler, texts, images, buttons, toggles, sliders, scroll bar, scroll rect,
    // grid, the result columns' vertical layout and the result entry's layout element), and of the
    // menu scene's interface (its gate, the persistent root, the event system and input module, the
    // set-up flow controller, scene loader, start screen with its binding context and bindings, the
    // two save services, and the menus' prefabs: the navigator and its screens (the two save-slot
    // lists among them), the profile, the level, save-slot and pop-up entries,
    // pop-up panel, loading indicator, confirmation window, captions, canvas scalers, raycasters and
    // layout; the notice view with its list binding and the bound confirmation dialog with its
    // interactable bindings) and of the battle controls, and of the boot scene's progress notices
    // (the queue, its rank bar and fading panels, the leaderboard reporter) and of the intro
    // scene's controller and hint panel; the shared file the prefabs' objects with
    // their models' filters and renderers (and the HUD's and menus' canvases, rect transforms and
    // canvas renderers, and the menus' font), the effects' particle
    // systems with their renderers and the explosion's light template, the meshes of
    // Content/meshes and Content/models, the textures of Content/textures and the painted art with
    // the icon atlases' sprites, the HUD's font, the shaders of
    // Content/shaders and the materials of Content/materials, and the clips of Content/audio with
    // the game's mixer. The planes' scripts add the aircraft and its fall effect; the menus' save
    // services and slot lists add five; the boot scene's notice queue, its panels and bar and the
    // leaderboard reporter add six; the fleet screens' prefabs add ten (the builder, its panel,
    // the fleet menu controller, the slot, ship, weapon and aircraft cards, the unit icon, the
    // captain entry and the cards' horizontal layout); the campaign map's prefabs add seven (its
    // territories, labels, rows and entries and the scene systems' event system and input
    // module); the menus' options window adds three (the window, its drop-downs and the
    // canvas-height setter); the HUD's control relay and its compass's event trigger and the
    // campaign's computer player add three; the HUD's options and rules windows add three (the
    // speed toggles' group, the rules' clipping mask and the size fitter of their rows); the
    // online screens add seven (the online menu and its friend row, the account views, the
    // achievements screen and its item, the chat panel and the input field); the shared file also
    // holds the physic materials of Content/physics. The Coast's terrain adds its crater deformer
    // and hit receiver, and the shared file holds its terrain data. The view-model menus add ten
    // (the main menu's view model with its level, fleet and subscribe menus, the level service and
    // its level records, the two start-up steps); their options page adds three (the options' view
    // model and its slider and drop-down bindings), their save-slot menu two (the menu and its
    // entries' slot choice); the online menus nine (the room view and its player entry, the host,
    // authentication and leaderboard menus, the two word filters, the list rows' element argument);
    // the lobby's services in the menu interface four (network, room players, account,
    // leaderboard) and the battle side's online screens four (the challenge panel, the player
    // summary and its row, the account sign-up). The sound demonstration adds nine (the ship, its
    // shot, the falling debris and its spawner, the ship's reactivator, the event receiver and the
    // three instruction labels). The battle visuals add nine (the units' highlighter, the hulls'
    // deformer, the cameras' highlight effect, the chart's zoom fade, the effect sequence and the
    // play-once destroyer, and the effect preview's tool, click placer and fly camera). The
    // campaign map's touch input and its VR form's panels add three. The battle's VR prefabs add
    // nine (the rig, its tracked controllers, their manager, the laser pointer, the hand-item
    // holder, the pointer module, the hand items' panel and the HUD's two VR companions), and the
    // controllers' hints one.
    EXPECT_EQ(listing.at("globalgamemanagers.assets").size(), 211u);
    for (const auto& [localID, object] : listing.at("sharedassets0.assets"))
        EXPECT_TRUE(
            localID == 1 || object.className == "GameObject" || object.className == "Transform" ||
            object.className == "CapsuleCollider" || object.className == "SphereCollider" ||
            object.className == "BoxCollider" || object.className == "Rigidbody" ||
            object.className == "CodeBehaviour" || object.className == "Mesh" || object.className == "Shader" ||
            object.className == "Material" || object.className == "MeshFilter" || object.className == "MeshRenderer" ||
            object.className == "ParticleSystem" || object.className == "ParticleSystemRenderer" ||
            object.className == "Light" || object.className == "Texture2D" || object.className == "AudioClip" ||
            object.className == "Avatar" || object.className == "AudioListener" ||
            object.className.rfind("AudioMixer", 0) == 0 || object.className == "RectTransform" ||
            object.className == "CanvasRenderer" || object.className == "Canvas" || object.className == "Sprite" ||
            object.className == "Font" || object.className == "PhysicMaterial" || object.className == "TerrainData" ||
            // the battle's VR prefabs: the rig's head camera, the panel's gaze fade and selection line
            object.className == "Camera" || object.className == "CanvasGroup" || object.className == "LineRenderer")
            << object.className;
    for (const char* assets : {"globalgamemanagers.assets", "sharedassets0.assets"})
    {
        SCOPED_TRACE(assets);
        EXPECT_EQ(listing.at(assets).at(1).className, "PreloadData");
    }

    // The scene: each source object a game object with its name and active flag, its transform
    // linked both ways, the child's father the root's transform; no global manager, but the
    // scene's render settings, the backdrop's camera, sun and models, the sound's voice templates
    // and the progress notices' canvas.
    const std::map<int64_t, ListedObject>& level = listing.at("level0");
    std::map<std::string, int64_t> transformOf;
    for (const auto& [localID, object] : level)
    {
        EXPECT_TRUE(object.className == "GameObject" || object.className == "Transform" ||
                    object.className == "CodeBehaviour" || object.className == "RenderSettings" ||
                    object.className == "Camera" || object.className == "Light" || object.className == "MeshFilter" ||
                    object.className == "MeshRenderer" || object.className == "AudioSource" ||
                    object.className == "RectTransform" || object.className == "CanvasRenderer" ||
                    object.className == "Canvas")
            << object.className;
        if (object.className != "GameObject")
            continue;
        const std::string component = object.fields.at("m_Component[0].component");
        const int64_t transform = std::stoll(component.substr(component.rfind(' ') + 1));
        ASSERT_EQ(level.count(transform), 1u);
        EXPECT_EQ(level.at(transform).fields.at("m_GameObject"),
                  "{\"m_FileID\": 0, \"m_PathID\": " + std::to_string(localID) + "}");
        transformOf[object.fields.at("m_Name")] = transform;
        // The notices' two panels wait inactive until a notice shows.
        const bool panel =
            object.fields.at("m_Name") == "\"RankPanel\"" || object.fields.at("m_Name") == "\"AchievementPanel\"";
        EXPECT_EQ(object.fields.at("m_IsActive"), panel ? "false" : "true") << object.fields.at("m_Name");
    }
    // Boot, Main, Lists, IconLibrary and ShipModelBuilder with their transforms, the boot scene
    // loader, the two list loaders, the icon library and the model builder; the backdrop's 25 objects (eye, sun, sea,
    // harbour island and two ships under it), the render settings, and the sound's 12 (the hub, its two voice templates
    // with their sources, the music player); the progress notices' 52 (12 objects with their rect
    // transforms, the canvas, its scaler and the queue, the panels' renderers, images, texts and
    // raw image, their fades and the rank bar) and the leaderboard reporter's 3.
    ASSERT_EQ(level.size(), 108u);
    ASSERT_EQ(transformOf.count("\"Boot\""), 1u);
    ASSERT_EQ(transformOf.count("\"Main\""), 1u);
    ASSERT_EQ(transformOf.count("\"Lists\""), 1u);
    const auto reference = [](int64_t id) { return "{\"m_FileID\": 0, \"m_PathID\": " + std::to_string(id) + "}"; };
    EXPECT_EQ(level.at(transformOf["\"Boot\""]).fields.at("m_Father"), reference(0));
    EXPECT_EQ(level.at(transformOf["\"Boot\""]).fields.at("m_Children"),
              "[" + reference(transformOf["\"Main\""]) + ", " + reference(transformOf["\"Lists\""]) + "]");
    EXPECT_EQ(level.at(transformOf["\"Main\""]).fields.at("m_Father"), reference(transformOf["\"Boot\""]));
    EXPECT_EQ(level.at(transformOf["\"Main\""]).fields.at("m_Children"), "[]");

    // A file the reader refuses fails the dump, naming it.
    WriteText(folder / "Data" / "zz.assets", "not a serialized file");
    EXPECT_EQ(RunDump(folder / "Data"), 1);
}

// Every object of a data file the persistent manager loaded is destroyed and the file closed.
void UnloadDataFile(const char* name)
{
    PathNamePersistentManager* files = GetPathNamePersistentManager();
    DestroyObjectsOfFile(name);
    files->UnloadStream(name, true);
    files->RemoveFileMappings(name);
    files->SetPathRemap(name, "");
}

TEST_F(ContentBuilder, TextResourcesAreFoundByTheResourceManagerUnderTheirLowerCasePaths)
{
    // The fleet-group prefabs beside the lists: resources that bring others with them.
    const fs::path sources = MinimalSources({"resources/fleets"});
    // Beside the project's lists: a subfolder, a name with capitals, an empty file, text in
    // several scripts, and files that are not resources (notes, a hidden editor file).
    fs::create_directories(sources / "lists" / "Ports");
    const std::string harbours = "Name,Berths\nKestrel Bay,4\n\"Ashby, Old Quay\",2\n";
    WriteText(sources / "lists" / "Ports" / "Harbours.csv", harbours);
    WriteText(sources / "lists" / "empty.txt", "");
    const std::string greetings = "\xc3\xa9quipage \xe2\x9a\x93 \xf0\x9f\x9a\xa2\n";
    WriteText(sources / "lists" / "greetings.txt", greetings);
    WriteText(sources / "lists" / ".draft.csv", "not shipped");
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "Data").string()), "");
    ASSERT_TRUE(fs::exists(folder / "Data" / "resources.assets"));

    // The resources index comes with the managers of the start-up's second stage.
    const std::string managers = (folder / "Data" / "globalgamemanagers").string();
    const std::string assets = (folder / "Data" / "globalgamemanagers.assets").string();
    ASSERT_EQ(LoadGlobalManagersWithGraphics(managers.c_str(), assets.c_str(), 1u << ManagerContext::kResourceManager),
              "");
    // The player finds its data files by name in its data folder.
    GetPathNamePersistentManager()->SetPathRemap("resources.assets", (folder / "Data" / "resources.assets").string());
    ResourceManager* resources = GetResourceManager();
    ASSERT_NE(resources, nullptr);

    struct Lookup
    {
        const char* path;
        const char* name;     // null: nothing is found
        std::string expected; // the text
    };
    const Lookup lookups[] = {
        {"lists/captains", "captains", ReadAll(sources / "lists" / "captains.csv")},
        {"Lists/ShipNames", "shipnames", ReadAll(sources / "lists" / "shipnames.csv")},
        {"lists\\territories", "territories", ReadAll(sources / "lists" / "territories.csv")},
        {"lists/ports/harbours", "Harbours", harbours},
        {"lists/empty", "empty", ""},
        {"lists/greetings", "greetings", greetings},
        {"lists/captains.csv", nullptr, ""},
        {"captains", nullptr, ""},
        {"lists/readme", nullptr, ""},
        {"lists/.draft", nullptr, ""},
        {"lists/ports", nullptr, ""},
    };
    for (const Lookup& lookup : lookups)
    {
        SCOPED_TRACE(lookup.path);
        Object* found = Resources::FindResource(*resources, lookup.path, TypeOf<TextAsset>());
        if (lookup.name == nullptr)
        {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        const auto* text = static_cast<TextAsset*>(found);
        EXPECT_EQ(std::string(text->GetName()), lookup.name);
        EXPECT_TRUE(std::string_view(text->GetScript()) == lookup.expected);
    }
    // The folder as a whole: the project's five lists (the word filters' two among them) and the
    // three added above, in path order.
    std::vector<Object*> all;
    Resources::FindAllResources(*resources, "LISTS", TypeOf<TextAsset>(), all);
    std::vector<std::string> names;
    for (Object* object : all)
        names.push_back(object->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"captains", "censorwords", "chatwords", "empty", "greetings", "Harbours",
                                               "shipnames", "territories"}));
    // Text assets need nothing else loaded with them (the fleet-group prefabs beside them do).
    EXPECT_FALSE(resources->GetDependentAssets().empty());
    for (const ResourceManager_Dependency& entry : resources->GetDependentAssets())
        EXPECT_EQ(std::find(all.begin(), all.end(), static_cast<Object*>(entry.m_Object)), all.end());
    UnloadDataFile("resources.assets");
    UnloadDataFile(assets.c_str());
}

TEST_F(ContentBuilder, ScriptAssetsAndLanguageFilesAreFoundByTheResourceManager)
{
    const fs::path sources = MinimalSources({"resources/Services"});
    // Beside the project's localization service: a second script asset in a subfolder, with a
    // field of its own.
    fs::create_directories(sources / "resources" / "Services" / "Spare");
    WriteText(sources / "resources" / "Services" / "Spare" / "German.asset.json",
              R"({"script": "Game.LocalizationService", "fields": {"DefaultLanguage": 15}})");
    // Beside the project's languages: one of a single file.
    fs::create_directories(sources / "loc" / "French");
    WriteText(sources / "loc" / "French" / "menus.csv", "bOk,Bien\n");
    ASSERT_EQ(BuildContentFolder(sources.string(), (folder / "Data").string()), "");
    const std::string managers = (folder / "Data" / "globalgamemanagers").string();
    const std::string assets = (folder / "Data" / "globalgamemanagers.assets").string();
    // The player's names for its files: the resources name the scripts' file by its own.
    GetPathNamePersistentManager()->SetPathRemap("globalgamemanagers.assets", assets);
    GetPathNamePersistentManager()->SetPathRemap("resources.assets", (folder / "Data" / "resources.assets").string());
    ASSERT_EQ(LoadGlobalManagersWithGraphics(managers.c_str(), "globalgamemanagers.assets",
                                             1u << ManagerContext::kResourceManager),
              "");
    ResourceManager* resources = GetResourceManager();
    ASSERT_NE(resources, nullptr);

    struct Lookup
    {
        const char* path;
        const char* name; // the object's name; null: nothing is found
        int32_t defaultLanguage;
    };
    const Lookup lookups[] = {
        {"Services/LocalizationService", "LocalizationService", 10},
        {"services/spare/german", "German", 15},
        {"services/spare/german.asset", nullptr, 0},
        {"services/localizationservice.asset", nullptr, 0},
    };
    for (const Lookup& lookup : lookups)
    {
        SCOPED_TRACE(lookup.path);
        Object* found = Resources::FindResource(*resources, lookup.path, TypeOf<CodeBehaviour>());
        if (lookup.name == nullptr)
        {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        auto* asset = static_cast<CodeBehaviour*>(found);
        EXPECT_EQ(std::string(asset->GetName()), lookup.name);
        // An object of the data-object class, with no game object, its fields from the source.
        CodeScript* script = asset->GetScript();
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->GetScriptType(), kScriptTypeScriptableObject);
        EXPECT_EQ(std::string(script->GetScriptClassName().c_str()), "LocalizationService");
        EXPECT_EQ(asset->GetGameObjectPtr(), nullptr);
        auto* service = reinterpret_cast<Game::LocalizationService*>(asset->GetInstance());
        ASSERT_NE(service, nullptr);
        EXPECT_EQ(service->DefaultLanguage, lookup.defaultLanguage);
        // Its script is loaded with it.
        const ResourceManager_Dependency* entry = resources->FindDependencies(asset->GetInstanceID());
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->m_Dependencies.size(), 1u);
        EXPECT_EQ(entry->m_Dependencies[0].GetInstanceID(), script->GetInstanceID());
    }
    // The language files by language folder, each named by its file's stem.
    for (const auto& [language, files] : std::vector<std::pair<const char*, std::vector<std::string>>>{
             {"loc/English", {"campaign", "fleet", "hud", "menus", "services", "tips"}},
             {"LOC/german", {"campaign", "fleet", "hud", "menus", "services", "tips"}},
             {"loc/FRENCH", {"menus"}}})
    {
        SCOPED_TRACE(language);
        std::vector<Object*> all;
        Resources::FindAllResources(*resources, language, TypeOf<TextAsset>(), all);
        std::vector<std::string> names;
        for (Object* object : all)
            names.push_back(object->GetName());
        EXPECT_EQ(names, files);
    }
    UnloadDataFile("resources.assets");
    UnloadDataFile("globalgamemanagers.assets");
}

TEST_F(ContentBuilder, BadScriptAssetsNameTheFileAndMember)
{
    struct BadFile
    {
        const char* file; // below the sources' resources
        const char* text;
        const char* message;
    };
    const BadFile cases[] = {
        {"Services/Pool.asset.json", R"({"script": "Game.ObjectPool"})",
         "Pool.asset.json: script: \"Game.ObjectPool\" is not a data-object script class"},
        {"Services/Nothing.asset.json", R"({"script": "Game.NoSuchService"})",
         "Nothing.asset.json: script: no class \"Game.NoSuchService\""},
        {"Services/Extra.asset.json", R"({"script": "Game.LocalizationService", "objects": []})",
         "Extra.asset.json: objects: no field reads this member"},
        {"Services/Field.asset.json", R"({"script": "Game.LocalizationService", "fields": {"DefaultLanguage": "ten"}})",
         "Field.asset.json: fields.DefaultLanguage"},
        {"Services/Broken.asset.json", R"({"script": )", "Broken.asset.json: offset"},
        {"services/localizationService.asset.json", R"({"script": "Game.LocalizationService"})",
         "resource path \"services/localizationservice\" is taken by"},
    };
    for (const BadFile& bad : cases)
    {
        SCOPED_TRACE(bad.file);
        const fs::path sources = MinimalSources({"resources/Services"});
        fs::create_directories((sources / "resources" / bad.file).parent_path());
        WriteText(sources / "resources" / bad.file, bad.text);
        const fs::path out = folder / "Data";
        EXPECT_EQ(RunBuilder(sources, out), 1);
        EXPECT_NE(output.find(bad.message), std::string::npos) << output;
        EXPECT_FALSE(fs::exists(out / "resources.assets"));
        fs::remove_all(sources);
        fs::remove_all(out);
    }
}

TEST_F(ContentBuilder, BadTextResourcesNameTheFileAndLeaveTheOutputAlone)
{
    struct BadFile
    {
        const char* file; // below the sources
        std::string text;
        const char* message;
    };
    const BadFile cases[] = {
        {"lists/bad.csv", "Name\nR\xe9mi\n", "bad.csv: byte 6: not UTF-8 text"},
        {"lists/overlong.csv", "a\xc0\xaf\x62", "overlong.csv: byte 1: not UTF-8 text"},
        {"lists/cut.csv", "ok\xe2\x9a", "cut.csv: byte 2: not UTF-8 text"},
        {"lists/zero.txt", std::string("a,b\n\0c,d\n", 9), "zero.txt: byte 4: a zero byte"},
        // Two files, one resource path.
        {"lists/Captains.txt", "Faction\n", "resource path \"lists/captains\" is taken by"},
        {"contract/names.json", R"({"lists": {"captains": {"file": "captain.csv", "resource": "lists/captain"}}})",
         "names.json: lists.captains.file: no text resource \"captain.csv\""},
        {"contract/names.json", R"({"lists": {"captains": {"file": "captains.csv", "resource": "Lists/Captains"}}})",
         "names.json: lists.captains.resource: \"Lists/Captains\", but the file is stored as \"lists/captains\""},
    };
    for (const BadFile& bad : cases)
    {
        SCOPED_TRACE(bad.file);
        const fs::path sources = MinimalSources();
        WriteText(sources / bad.file, bad.text);
        const fs::path out = folder / "Data";
        fs::create_directories(out);
        WriteText(out / "kept", "earlier build");

        EXPECT_EQ(RunBuilder(sources, out), 1);
        EXPECT_NE(output.find(bad.message), std::string::npos) << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        EXPECT_EQ(ReadAll(out / "kept"), "earlier build");
        EXPECT_FALSE(fs::exists(out / "resources.assets"));
        EXPECT_FALSE(fs::exists(folder / "Data.building"));
        fs::remove_all(sources);
        fs::remove_all(out);
    }
}

TEST_F(ContentBuilder, ScriptBehavioursReferToOneScriptAssetPerClassThatTheCodeManagerLists)
{
    // Only the scene's scripts: no prefabs, resources' prefabs or other scenes to bring their own;
    // the built-in shaders (the fewest a build with shaders takes) for the mapper to preload.
    const fs::path sources = MinimalSources({"shaders/builtin"});
    WriteText(sources / "scenes" / "Boot.json", R"({"objects": [
        {"name": "Pool", "components": [{"script": "Game.ObjectPool"}, {"script": "Game.PoolMarker"}],
         "children": [{"name": "Spare", "active": false, "components": [{"script": "Game.PoolMarker"}]}]}]})");
    WriteText(sources / "engine" / "BuildSettings.json",
              R"({"scenes": ["Assets/Scenes/Boot.quellin"], "m_Version": "5.5.0p2", "m_GraphicsAPIs": [11, 8]})");
    // A mapper that preloads its shaders, which then follow the scripts in the preload data.
    WriteText(sources / "engine" / "ScriptMapper.json", R"({"m_PreloadShaders": true})");
    ASSERT_EQ(RunBuilder(sources, folder / "Data"), 0) << output;
    ASSERT_EQ(RunDump(folder / "Data"), 0) << output;
    const Listing listing = ParseListing(output);

    // The managers' asset file: the preload data and one script asset per class.
    std::map<std::string, int64_t> scriptOf;
    for (const auto& [localID, object] : listing.at("globalgamemanagers.assets"))
    {
        if (object.className != "CodeScript")
            continue;
        EXPECT_EQ(object.fields.at("m_Namespace"), "\"Game\"");
        EXPECT_EQ(object.fields.at("m_AssemblyName"), "\"Assembly-CSharp.dll\"");
        EXPECT_EQ(object.fields.at("m_IsEditorScript"), "false");
        EXPECT_EQ(object.fields.at("m_Name"), object.fields.at("m_ClassName"));
        scriptOf[object.fields.at("m_ClassName")] = localID;
    }
    ASSERT_EQ(scriptOf.size(), 2u);
    ASSERT_EQ(scriptOf.count("\"ObjectPool\""), 1u);
    ASSERT_EQ(scriptOf.count("\"PoolMarker\""), 1u);
    const auto external = [](int64_t id) { return "{\"m_FileID\": 1, \"m_PathID\": " + std::to_string(id) + "}"; };
    // Its preload data lists both, in the order the scene first names them, then the shaders the
    // script mapper preloads (in the shared assets file, the managers' file's first external).
    const auto own = [](int64_t id) { return "{\"m_FileID\": 0, \"m_PathID\": " + std::to_string(id) + "}"; };
    const std::string preloaded = listing.at("globalgamemanagers.assets").at(1).fields.at("m_Assets");
    EXPECT_EQ(preloaded.rfind("[" + own(scriptOf["\"ObjectPool\""]) + ", " + own(scriptOf["\"PoolMarker\""]) + ", ", 0),
              0u)
        << preloaded;
    const std::string last = own(scriptOf["\"PoolMarker\""]);
    EXPECT_EQ(preloaded.find("\"m_FileID\": 0", preloaded.find(last) + last.size()), std::string::npos) << preloaded;

    // The code manager lists them (its first external is the managers' asset file) with the images.
    const ListedObject& code = listing.at("globalgamemanagers").at(ManagerContext::kCodeManager + 1);
    const std::string scripts = code.fields.at("m_Scripts");
    for (const auto& [name, localID] : scriptOf)
        EXPECT_NE(scripts.find(external(localID)), std::string::npos) << scripts;
    EXPECT_EQ(std::count(scripts.begin(), scripts.end(), '{'), 2) << scripts;
    EXPECT_EQ(code.fields.at("m_AssemblyNames"), "[\"QuellinEngine.dll\", \"Assembly-CSharp-firstpass.dll\", "
                                                 "\"Assembly-CSharp.dll\", \"QuellinEngine.UI.dll\", "
                                                 "\"GameScriptAssembly.dll\"]");
    // Twenty-one managers: the AudioManager (index 3) and the ScriptMapper (index 4) sit among them,
    // the network manager and master server interface (13, 14), the cloud web-services manager,
    // the analytics manager and the connect settings (20-22).
    EXPECT_NE(output.find("globalgamemanagers: 21 objects, platform 9\n  external globalgamemanagers.assets\n"),
              std::string::npos);

    // The scene: three behaviours, enabled, each naming its class's script in the other file, on
    // the game object of its source; the script fields follow the native ones.
    EXPECT_NE(output.find("level0: 7 objects, platform 9\n  external globalgamemanagers.assets\n"), std::string::npos)
        << output;
    std::map<int64_t, std::string> gameObjects;
    for (const auto& [localID, object] : listing.at("level0"))
        if (object.className == "GameObject")
            gameObjects[localID] = object.fields.at("m_Name");
    std::multiset<std::string> behaviours;
    for (const auto& [localID, object] : listing.at("level0"))
    {
        if (object.className != "CodeBehaviour")
            continue;
        const std::string owner = object.fields.at("m_GameObject");
        const int64_t ownerID = std::stoll(owner.substr(owner.rfind(' ') + 1));
        ASSERT_EQ(gameObjects.count(ownerID), 1u) << owner;
        const std::string script = object.fields.at("m_Script");
        const std::string className = script == external(scriptOf["\"ObjectPool\""])   ? "ObjectPool"
                                      : script == external(scriptOf["\"PoolMarker\""]) ? "PoolMarker"
                                                                                       : "?";
        behaviours.insert(gameObjects[ownerID] + " " + className);
        EXPECT_EQ(object.fields.at("m_Enabled"), "1");
    }
    EXPECT_EQ(behaviours,
              (std::multiset<std::string>{"\"Pool\" ObjectPool", "\"Pool\" PoolMarker", "\"Spare\" PoolMarker"}));
}

TEST_F(ContentBuilder, BuildSettingsOfAnotherClassStopTheStartUpLoadWithTheCorruptionText)
{
    // The managers of the fewest sources: the loader reads the build settings as it reads the project's.
    ASSERT_EQ(BuildContentFolder(MinimalSources().string(), (folder / "Data").string()), "");
    // A mutated copy: local identifier 11 holds the time manager's class and data.
    std::vector<StoredObjectRecord> objects;
    ASSERT_EQ(ReadStoredObjects((folder / "Data" / "globalgamemanagers").string(), objects), "");
    const StoredObjectRecord* time = nullptr;
    for (const StoredObjectRecord& object : objects)
        if (object.localID == ManagerContext::kTimeManager + 1)
            time = &object;
    ASSERT_NE(time, nullptr);
    SerializedFileWriter writer;
    for (const StoredObjectRecord& object : objects)
    {
        const StoredObjectRecord& stored = object.localID == ManagerContext::kBuildSettings + 1 ? *time : object;
        writer.AddRawObject(object.localID, stored.classID, stored.bytes.data(), stored.bytes.size());
    }
    const std::string mutated = (folder / "globalgamemanagers").string();
    ASSERT_TRUE(writer.WriteToFile(mutated.c_str()));

    EXPECT_EQ(std::string(LoadGlobalManagersWithoutGraphics(mutated.c_str()).c_str()),
              "Failed to load BuildSettings (internal index #10).\r\nMost likely data file is corrupted, or built with "
              "mismatching\r\neditor and platform support versions.");
    if (Object* wrong = Object::IDToPointer(GetPathNamePersistentManager()->InstanceIDForPathAndLocalID(
            mutated.c_str(), ManagerContext::kBuildSettings + 1)))
        Object::Destroy(wrong);
}

TEST_F(ContentBuilder, DataOfAnOlderEngineEndsTheProcessWithStatusOne)
{
    // The managers of the fewest sources: the loader reads the build settings as it reads the project's.
    ASSERT_EQ(BuildContentFolder(MinimalSources().string(), (folder / "Data").string()), "");
    // A mutated copy: the build settings' "m_Version" says "4.9.0" (the same stored size).
    std::vector<StoredObjectRecord> objects;
    ASSERT_EQ(ReadStoredObjects((folder / "Data" / "globalgamemanagers").string(), objects), "");
    const std::string current = std::string("\x07\0\0\0", 4) + "5.5.0p2" + std::string(1, '\0');
    const std::string older = std::string("\x05\0\0\0", 4) + "4.9.0" + std::string(3, '\0');
    SerializedFileWriter writer;
    for (StoredObjectRecord& object : objects)
    {
        if (object.localID == ManagerContext::kBuildSettings + 1)
        {
            std::string bytes(object.bytes.begin(), object.bytes.end());
            const size_t at = bytes.find(current);
            ASSERT_NE(at, std::string::npos);
            bytes.replace(at, current.size(), older);
            object.bytes.assign(bytes.begin(), bytes.end());
        }
        writer.AddRawObject(object.localID, object.classID, object.bytes.data(), object.bytes.size());
    }
    const std::string file = (folder / "globalgamemanagers").string();
    ASSERT_TRUE(writer.WriteToFile(file.c_str()));

    // The player's exit hook: the start-up load logs the reason and ends the process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process ends inside the statement, past this fixture's clean-up: it drops its own
    // copy of the folder (the built data at once, the mutated file as it exits).
    static fs::path childFolder;
    childFolder = folder;
    EXPECT_EXIT(
        {
            fs::remove_all(childFolder / "Data");
            std::atexit([] { fs::remove_all(childFolder); });
            std::fflush(stdout);
            dup2(2, 1); // the log's console lines, where the death test reads them
            LoadGlobalManagersWithoutGraphics(file.c_str());
        },
        testing::ExitedWithCode(1), "Incompatible build settings\\.");
}

struct BrokenSource
{
    const char* file;
    const char* text;
    const char* message; // what the one error line must hold
};

TEST_F(ContentBuilder, BrokenSourcesNameTheFileAndMemberAndLeaveTheOutputAlone)
{
    const BrokenSource cases[] = {
        {"BuildSettings.json", "{\"m_Version\": \"5.5.0p2\",, }", "BuildSettings.json: offset 24: "},
        {"BuildSettings.json", "{\"m_Versoin\": \"5.5.0p2\"}", "BuildSettings.json: m_Versoin: no field reads"},
        {"BuildSettings.json", "{\"m_GraphicsAPIs\": [11, \"8\"]}",
         "BuildSettings.json: m_GraphicsAPIs[1]: expected a number"},
        {"BuildSettings.json", "{\"m_Version\": 5}", "BuildSettings.json: m_Version: expected a text"},
        {"BuildSettings.json", "{\"usesOnMouseEvents\": 0}", "usesOnMouseEvents: expected true or false"},
        {"BuildSettings.json", "{\"m_Version\": \"4.9.0\"}",
         "BuildSettings.json: the player refuses this data (\"Incompatible build settings.\")"},
        {"PlayerSettings.json", "{\"productName\": \"A\", \"productName\": \"B\"}",
         "PlayerSettings.json: productName: the member is given twice"},
        {"TimeManager.json", "{\"m_TimeScale\": {\"x\": 1}}", "TimeManager.json: m_TimeScale: expected a number"},
        {"QualitySettings.json", "{\"m_QualitySettings\": [{\"nam\": \"Low\"}]}",
         "QualitySettings.json: m_QualitySettings[0].nam: no field reads"},
        {"QualitySettings.json", "{\"m_CurrentQuality\": 4294967296}", "m_CurrentQuality: the number is out of"},
        {"Nothing.json", "{}", "Nothing.json: no global manager is called \"Nothing\""},
        {"../scenes/Boot.json", "{\"objects\": [{\"name\": \"A\"}, {\"name\": \"A\"}]}",
         "Boot.json: objects[1].name: duplicate object name"},
        {"../scenes/Boot.json", "{\"objects\": [{\"name\": \"A\", \"children\": [{\"nmae\": \"B\"}]}]}",
         "Boot.json: objects[0].children[0].nmae: no field reads this member"},
        // Two names whose paths hash to one local identifier (one 64-bit hash, found by search).
        {"../scenes/Boot.json", "{\"objects\": [{\"name\": \"L23iraH7KdD\"}, {\"name\": \"j9Qe36ZxTNG\"}]}",
         "Boot.json: objects[1]: two objects' paths give the same local identifier"},
        {"../scenes/Boot.json", "{\"objects\": [{\"name\": \"A\", \"active\": 1}]}",
         "Boot.json: objects[0].active: expected true or false"},
        {"../scenes/Boot.json", "{\"objects\": [{\"name\": \"A\", \"components\": [{\"script\": \"Game.Nowhere\"}]}]}",
         "Boot.json: objects[0].components[0].script: no class \"Game.Nowhere\" in the assemblies"},
        {"../scenes/Boot.json",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"script\": \"QuellinEngine.Object\"}]}]}",
         "Boot.json: objects[0].components[0].script: \"QuellinEngine.Object\" is not a script behaviour class"},
        {"../scenes/Boot.json", "{\"objects\": [{\"name\": \"A\", \"components\": [{\"scirpt\": \"Game.A\"}]}]}",
         "Boot.json: objects[0].components[0].scirpt: no field reads this member"},
        {"../scenes/Boot.json", "{\"objects\": [{\"name\": \"A\", \"components\": {\"script\": \"Game.A\"}}]}",
         "Boot.json: objects[0].components: expected an array"},
        // A ship prefab with one turret mount fewer than the ship table's destroyer row.
        {"../prefabs/ships/destroyer.json",
         "{\"objects\": [{\"name\": \"Destroyer\", \"components\": [{\"script\": \"Game.ShipHull\", "
         "\"fields\": {\"turretMounts\": [\"@prefab:ships/destroyer:/Destroyer#Transform\"]}}]}]}",
         "destroyer.json: objects[0].components[0].fields.turretMounts: lists 1, but the ship table"},
    };
    for (const BrokenSource& broken : cases)
    {
        SCOPED_TRACE(broken.text);
        // The ship table, which the ship prefabs are checked against.
        const fs::path sources = MinimalSources({"tables"});
        WriteText(sources / "engine" / broken.file, broken.text);
        const fs::path out = folder / "Data";
        fs::create_directories(out);
        WriteText(out / "kept", "earlier build");

        EXPECT_EQ(RunBuilder(sources, out), 1);
        EXPECT_NE(output.find(broken.message), std::string::npos) << output;
        EXPECT_EQ(ReadAll(out / "kept"), "earlier build");
        EXPECT_FALSE(fs::exists(out / "globalgamemanagers"));
        EXPECT_FALSE(fs::exists(folder / "Data.building"));
        fs::remove_all(sources);
        fs::remove_all(out);
    }
}

// The fill writes into the caller's array, whatever it held: a builder that fills record after
// record into one array must get each record's own bytes, and nothing of a record that failed.
TEST_F(ContentBuilder, FillingIntoAUsedArrayGivesTheRecordsOwnBytesAndNothingOnAnError)
{
    const uint32_t flags = kReadWriteFromSerializedFile | kSerializedFileReaderOptions;
    TimeManager* time =
        static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(time, nullptr);
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.resize_initialized(4096, 0xAB); // a larger record before this one

    const std::string good = "{\"Fixed Timestep\": 0.025, \"m_TimeScale\": 2}";
    JsonReadTransfer goodDocument(good.data(), good.size(), uint32_t(0), MemLabelIdentifier(kMemTempAlloc));
    EXPECT_EQ(FillObjectFromJson(*time, goodDocument.GetDocument(), "time.json", flags, &stored), "");
    EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), 0.025f);
    EXPECT_FLOAT_EQ(time->GetTimeScale(), 2.0f);
    dynamic_array<uint8_t> written(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*time, written, flags));
    EXPECT_TRUE(stored == written);

    const std::string bad = "{\"m_TimeScale\": 3, \"Fixed Timestap\": 0.5}";
    JsonReadTransfer badDocument(bad.data(), bad.size(), uint32_t(0), MemLabelIdentifier(kMemTempAlloc));
    EXPECT_EQ(FillObjectFromJson(*time, badDocument.GetDocument(), "time.json", flags, &stored),
              "time.json: Fixed Timestap: no field reads this member");
    EXPECT_TRUE(stored.empty());
    EXPECT_FLOAT_EQ(time->GetTimeScale(), 2.0f);
    Object::Destroy(time);
}
// The fill steps over stored texts and lists it replaces or leaves, whatever their lengths: filled
// twice in a row (the second time over the first fill's longer or shorter values), each record's
// stored bytes must be exactly what the object then writes, and the values must have arrived.
TEST_F(ContentBuilder, FillsOverStoredTextsAndListsGiveTheObjectsOwnBytes)
{
    const uint32_t flags = kReadWriteFromSerializedFile | kSerializedFileReaderOptions;
    struct Case
    {
        const RTTI* type;
        std::vector<std::string> sources; // filled in turn into the same object
    };
    const Case cases[] = {
        {TypeOf<BuildSettings>(),
         {"{\"scenes\": [\"Assets/Scenes/A.quellin\", \"Assets/Scenes/Battle.quellin\", \"B\"], "
          "\"m_Version\": \"5.5.0p2-with-a-long-suffix\", \"m_GraphicsAPIs\": [11, 8, 2, 4, 17]}",
          "{\"m_GraphicsAPIs\": [1], \"scenes\": [\"Assets/Scenes/Boot.quellin\"], \"m_Version\": \"5\"}"}},
        {TypeOf<PlayerSettings>(),
         {"{\"companyName\": \"A company with a much longer name than before\", \"runInBackground\": false}",
          "{\"productName\": \"Q\", \"companyName\": \"Q\", \"defaultScreenHeight\": 600}"}},
        {TypeOf<QualitySettings>(), {"{\"m_CurrentQuality\": 2}", "{\"m_CurrentQuality\": 4}"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type->className);
        Object* object = Object::Produce(c.type, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(object, nullptr);
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        dynamic_array<uint8_t> before(kMemTempAlloc);
        for (const std::string& source : c.sources)
        {
            SCOPED_TRACE(source);
            ASSERT_TRUE(WriteObjectToMemory(*object, before, flags));
            JsonReadTransfer document(source.data(), source.size(), uint32_t(0), MemLabelIdentifier(kMemTempAlloc));
            ASSERT_EQ(FillObjectFromJson(*object, document.GetDocument(), "record.json", flags, &stored), "");
            dynamic_array<uint8_t> written(kMemTempAlloc);
            ASSERT_TRUE(WriteObjectToMemory(*object, written, flags));
            EXPECT_TRUE(stored == written);
            EXPECT_FALSE(stored == before); // every source changes something
        }
        if (auto* build = dynamic_cast<BuildSettings*>(object))
        {
            ASSERT_EQ(build->GetSceneCount(), 1);
            EXPECT_STREQ(build->m_Version.c_str(), "5");
        }
        if (auto* player = dynamic_cast<PlayerSettings*>(object))
        {
            EXPECT_STREQ(player->GetCompanyName().c_str(), "Q");
        }
        if (auto* quality = dynamic_cast<QualitySettings*>(object))
        {
            EXPECT_EQ(quality->GetCurrentIndex(), 4);
        }
        Object::Destroy(object);
    }
}
// Levels a source gives only in part keep the class's defaults for the members left out, not zero
// values (no shadow distance, no upload time slice, no cascades); the members given arrive.
TEST_F(ContentBuilder, QualityLevelsFromJsonKeepTheDefaultsOfMembersLeftOut)
{
    const uint32_t flags = kReadWriteFromSerializedFile | kSerializedFileReaderOptions;
    auto* quality = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(quality, nullptr);
    const std::string source = "{\"m_QualitySettings\": [{\"name\": \"Low\", \"pixelLightCount\": 2}, "
                               "{\"name\": \"High\", \"shadowDistance\": 90, \"shadowCascade4Split\": {\"x\": 0.5}}]}";
    JsonReadTransfer document(source.data(), source.size(), uint32_t(0), MemLabelIdentifier(kMemTempAlloc));
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    ASSERT_EQ(FillObjectFromJson(*quality, document.GetDocument(), "QualitySettings.json", flags, &stored), "");
    ASSERT_EQ(quality->m_QualitySettings.size(), 2u);
    const QualitySetting defaults;
    const QualitySetting& low = quality->m_QualitySettings[0];
    const QualitySetting& high = quality->m_QualitySettings[1];
    EXPECT_STREQ(low.name.c_str(), "Low");
    EXPECT_EQ(low.pixelLightCount, 2);
    EXPECT_STREQ(high.name.c_str(), "High");
    EXPECT_FLOAT_EQ(high.shadowDistance, 90.0f);
    EXPECT_FLOAT_EQ(high.shadowCascade4Split.x, 0.5f);
    EXPECT_FLOAT_EQ(high.shadowCascade4Split.y, defaults.shadowCascade4Split.y);
    for (const QualitySetting* level : {&low, &high})
    {
        SCOPED_TRACE(level->name.c_str());
        const struct
        {
            const char* member;
            float value, expected;
        } cases[] = {
            {"shadowProjection", float(level->shadowProjection), float(defaults.shadowProjection)},
            {"shadowCascades", float(level->shadowCascades), float(defaults.shadowCascades)},
            {"shadowNearPlaneOffset", level->shadowNearPlaneOffset, defaults.shadowNearPlaneOffset},
            {"shadowCascade2Split", level->shadowCascade2Split, defaults.shadowCascade2Split},
            {"shadowCascade4Split.z", level->shadowCascade4Split.z, defaults.shadowCascade4Split.z},
            {"blendWeights", float(level->blendWeights), float(defaults.blendWeights)},
            {"textureQuality", float(level->textureQuality), float(defaults.textureQuality)},
            {"lodBias", level->lodBias, defaults.lodBias},
            {"particleRaycastBudget", float(level->particleRaycastBudget), float(defaults.particleRaycastBudget)},
            {"asyncUploadTimeSlice", float(level->asyncUploadTimeSlice), float(defaults.asyncUploadTimeSlice)},
            {"asyncUploadBufferSize", float(level->asyncUploadBufferSize), float(defaults.asyncUploadBufferSize)},
        };
        for (const auto& c : cases)
            EXPECT_FLOAT_EQ(c.value, c.expected) << c.member;
    }
    EXPECT_FLOAT_EQ(low.shadowDistance, defaults.shadowDistance);
    // The stored bytes are what the object writes.
    dynamic_array<uint8_t> written(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*quality, written, flags));
    EXPECT_TRUE(stored == written);
    Object::Destroy(quality);
}
} // namespace
