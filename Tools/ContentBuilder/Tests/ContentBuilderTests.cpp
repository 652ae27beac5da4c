// The content builder run as a program on the repository's sources: the data it writes is the
// same byte for byte on every run, the start-up loader accepts it, and the values are the
// sources'. Broken sources are refused with the file and member named, and the output folder
// is left as it was.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/QuellinScene.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/TimeManager.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace
{
namespace fs = std::filesystem;

EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.graphicsDevice = false;
    options.playerPreferences = false;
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
    }
    void TearDown() override
    {
        for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
            if (Object* manager = GetGlobalManager(index))
                Object::Destroy(manager);
        fs::remove_all(folder);
    }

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

    // A copy of the repository's sources the test may break.
    fs::path CopySources()
    {
        const fs::path copy = folder / "Content";
        fs::copy(QUELLIN_CONTENT_SOURCES, copy, fs::copy_options::recursive);
        return copy;
    }

    fs::path folder;
    std::string output;
};

TEST_F(ContentBuilder, RebuildsAreByteIdenticalInAnyFolder)
{
    ASSERT_EQ(RunBuilder(QUELLIN_CONTENT_SOURCES, folder / "first"), 0) << output;
    ASSERT_EQ(RunBuilder(QUELLIN_CONTENT_SOURCES, folder / "second" / "Data"), 0) << output;
    const char* const files[] = {"globalgamemanagers", "globalgamemanagers.assets", "level0", "sharedassets0.assets"};
    std::vector<std::string> listed;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "first"))
        listed.push_back(entry.path().filename().string());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, std::vector<std::string>(std::begin(files), std::end(files)));
    for (const char* name : files)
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
    ASSERT_EQ(build.m_Scenes.size(), 1u);
    EXPECT_EQ(build.m_Scenes[0], "Assets/Scenes/Boot.quellin");
    EXPECT_EQ(build.GetSceneIndex("boot"), 0);

    // Left out of the sources: the classes' reset values.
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
        if (GetManagerTable().managerTypes[index] != nullptr)
            EXPECT_NE(GetGlobalManager(index), nullptr) << ManagerContext::GetClassName(index);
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
    ASSERT_EQ(root->GetChildrenCount(), 1);
    EXPECT_EQ(&root->GetChild(0), child);
    EXPECT_TRUE(roots[0]->IsActive());
    EXPECT_TRUE(children[0]->IsActive());
    EXPECT_NE(root->GetHierarchy(), nullptr); // awoken: the transform joined its hierarchy
    EXPECT_EQ(root->GetScene(), scene);
    EXPECT_EQ(scene->GetRootCount(), 1);
    EXPECT_TRUE(children[0]->IsActiveInHierarchy());

    DestroyObjectChecked(roots[0], true);
    for (const char* name : {"level0", "sharedassets0.assets"})
    {
        // The shared file's preload data stays loaded after the scene: it goes with its file.
        dynamic_array<int64_t> localIDs(kMemTempAlloc);
        GetPathNamePersistentManager()->ListObjectsInFile(name, localIDs);
        for (int64_t localID : localIDs)
            if (Object* object =
                    Object::IDToPointer(GetPathNamePersistentManager()->InstanceIDForPathAndLocalID(name, localID)))
                Object::Destroy(object);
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
        // Two names whose paths hash to one local identifier.
        {"../scenes/Boot.json", "{\"objects\": [{\"name\": \"n264\"}, {\"name\": \"n445\"}]}",
         "Boot.json: objects[1]: two objects' paths give the same local identifier"},
        {"../scenes/Boot.json", "{\"objects\": [{\"name\": \"A\", \"active\": 1}]}",
         "Boot.json: objects[0].active: expected true or false"},
    };
    for (const BrokenSource& broken : cases)
    {
        SCOPED_TRACE(broken.text);
        const fs::path sources = CopySources();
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
} // namespace
