// The settings managers of a writer-made "globalgamemanagers", found by the start-up loaders through
// their references (local identifier = table index + 1) and read by the persistent manager.
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Runtime/Assets/Loading/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Player/InputManager.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
class GlobalManagersFile : public testing::Test
{
protected:
    void SetUp() override
    {
        folder =
            std::filesystem::temp_directory_path() / ("quellin-globalmanagers-" + std::to_string(getpid()) + "-" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        // The loaded managers leave the table as they are destroyed.
        for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
            if (Object* manager = GetGlobalManager(index))
                Object::Destroy(manager);
        std::filesystem::remove_all(folder);
    }

    // The six managers loaded before the graphics, each at its table index + 1 (the input manager
    // only when asked for).
    std::string Write(bool typeTrees, bool withInput)
    {
        PlayerSettings* player = NewObject<PlayerSettings>();
        player->m_ProductName = "Quellin Wars";
        player->m_DefaultScreenOrientation = 3;
        BuildSettings* build = NewObject<BuildSettings>();
        build->m_Scenes = {"Assets/Menu.quellin", "Assets/Battle.quellin"};
        build->m_Version = "5.5.0p2";
        GraphicsSettings* graphics = NewObject<GraphicsSettings>();
        graphics->m_TierSettings[1].renderingPath = 3;
        QualitySettings* quality = NewObject<QualitySettings>();
        quality->m_CurrentQuality = 2;
        RuntimeInitializeOnLoadManager* methods = NewObject<RuntimeInitializeOnLoadManager>();
        methods->m_AssemblyNames = {"Game.dll"};

        SerializedFileWriter::Settings settings;
        settings.typeTrees = typeTrees;
        SerializedFileWriter writer(settings);
        writer.AddObject(*player, ManagerContext::kPlayerSettings + 1);
        writer.AddObject(*graphics, ManagerContext::kGraphicsSettings + 1);
        writer.AddObject(*build, ManagerContext::kBuildSettings + 1);
        writer.AddObject(*quality, ManagerContext::kQualitySettings + 1);
        writer.AddObject(*methods, ManagerContext::kRuntimeInitializeOnLoadManager + 1);
        InputManager* input = NewObject<InputManager>();
        if (withInput)
            writer.AddObject(*input, ManagerContext::kInputManager + 1);
        Object::Destroy(input);
        const std::filesystem::path directory =
            folder / ((typeTrees ? std::string("trees") : std::string("plain")) + (withInput ? "-input" : ""));
        std::filesystem::create_directories(directory);
        const std::string path = (directory / "globalgamemanagers").string();
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        for (Object* object : std::initializer_list<Object*>{player, build, graphics, quality, methods})
            Object::Destroy(object);
        return path;
    }

    std::filesystem::path folder;
};

TEST_F(GlobalManagersFile, ManagersAreFoundByReferenceAndReadWithTheirValues)
{
    for (bool typeTrees : {false, true})
    {
        SCOPED_TRACE(typeTrees ? "with type trees" : "without type trees");
        LogRecorder log;
        EXPECT_EQ(LoadGlobalManagersWithoutGraphics(Write(typeTrees, true).c_str()), "");
        ASSERT_NE(GetPlayerSettings(), nullptr);
        ASSERT_NE(GetInputManager(), nullptr);
        ASSERT_NE(GetBuildSettingsPtr(), nullptr);
        ASSERT_NE(GetGraphicsSettingsPtr(), nullptr);
        ASSERT_NE(GetQualitySettingsPtr(), nullptr);
        ASSERT_NE(GetRuntimeInitializeOnLoadManager(), nullptr);
        EXPECT_EQ(GetPlayerSettings()->GetProductName(), "Quellin Wars");
        EXPECT_EQ(GetPlayerSettings()->GetDefaultScreenOrientation(), 3);
        EXPECT_EQ(GetBuildSettings().GetSceneIndex("battle"), 1);
        EXPECT_EQ(GetBuildSettings().GetLevelPathAt(1), "level1"); // awoken after the load
        EXPECT_EQ(GetGraphicsSettings().GetTierSettings(1).renderingPath, 3);
        EXPECT_EQ(GetQualitySettings().GetCurrent().name, "Simple");
        EXPECT_EQ(GetRuntimeInitializeOnLoadManager()->m_AssemblyNames.size(), 1u);
        for (const LogRecorder::Line& line : log.lines)
            EXPECT_EQ(line.type, kLogTypeLog) << line.message;
        TearDown();
        SetUp();
    }
}

TEST_F(GlobalManagersFile, WithoutAnInputManagerTheLoadStopsAfterThePlayerSettings)
{
    const std::string path = Write(false, false);
    EXPECT_EQ(LoadGlobalManagersWithoutGraphics(path.c_str()).substr(0, 48),
              "Failed to load InputManager (internal index #1).");
    ASSERT_NE(GetPlayerSettings(), nullptr);
    EXPECT_EQ(GetBuildSettingsPtr(), nullptr);

    // The loader that takes any set of indices fills the other four by the same resolution
    // (the file has no preload data: that is what it reports).
    const uint32_t mask = (1u << ManagerContext::kBuildSettings) | (1u << ManagerContext::kGraphicsSettings) |
                          (1u << ManagerContext::kQualitySettings) |
                          (1u << ManagerContext::kRuntimeInitializeOnLoadManager);
    const std::string assets = (folder / "none.assets").string();
    EXPECT_EQ(LoadGlobalManagersWithGraphics(path.c_str(), assets.c_str(), mask),
              "PreloadData is missing. It should always be there.");
    EXPECT_NE(GetBuildSettingsPtr(), nullptr);
    EXPECT_NE(GetGraphicsSettingsPtr(), nullptr);
    EXPECT_NE(GetQualitySettingsPtr(), nullptr);
    EXPECT_NE(GetRuntimeInitializeOnLoadManager(), nullptr);
}
} // namespace
