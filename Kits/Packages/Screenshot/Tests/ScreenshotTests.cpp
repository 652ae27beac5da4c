// The screenshot package: a plain file name asks the engine for a capture of the next frame in the
// persistent data folder and returns its path; names reaching elsewhere are refused with the empty
// text, one error and no capture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Kits/Packages/Screenshot/Screenshot.h"
#include "Kits/Packages/Screenshot/Tests/PresentedCapture.h"
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Files/PlatformFolders.h"
#include "Runtime/Player/EngineStartup.h"
#include "ScriptAPI/GameObject.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Reflect.h"

namespace
{
using namespace ScreenshotTesting;
using QuellinEngine::GameObject;
using Screenshot::ScreenshotTaker;
using scriptrt::Ref;
using System::String;

EngineStartupOptions WithFiles()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.fileSystem = true; // the persistent data folder is found through it
    return options;
}
const testing::Environment* const s_Engine = AddEngineTestEnvironment(WithFiles());

class ScreenshotTest : public testing::Test
{
protected:
    void SetUp() override
    {
        container =
            std::filesystem::temp_directory_path() / ("quellin-screenshot-" + std::to_string(getpid()) + "-" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(container);
        SetContainerFolder(container.c_str());
        holder = GameObject::New("Camera"_s);
        taker = holder->AddComponent<ScreenshotTaker>();
    }
    void TearDown() override
    {
        ShutdownScreenCapture();
        SetContainerFolder(nullptr);
        std::filesystem::remove_all(container);
        QuellinEngine::Object::DestroyImmediate(holder);
        taker = nullptr;
        holder = nullptr;
    }

    std::filesystem::path container;
    std::string written;
    // Static, so the collector sees them.
    static inline Ref<GameObject> holder;
    static inline Ref<ScreenshotTaker> taker;
};

TEST_F(ScreenshotTest, APlainNameSavesTheNextFrameInThePersistentDataFolder)
{
    const std::string folder = Application::GetPersistentDataPath();
    ASSERT_EQ(folder, (container / "Documents").string());
    written = folder + "/package-shot.png";

    EXPECT_EQ(taker->TakeScreenshot("package-shot.png"_s)->ToUTF8(), written);
    EXPECT_TRUE(IsScreenCaptureRequested());
    EXPECT_FALSE(std::filesystem::exists(written)); // only once the frame is presented

    PresentFrame(48, 20);
    EXPECT_EQ(ReadPngSize(written), (PngSize{48, 20}));
}

TEST_F(ScreenshotTest, ASuperSizeSavesALargerImage)
{
    written = Application::GetPersistentDataPath() + "/package-large.png";
    taker->superSize = 2;
    ASSERT_FALSE(String::IsNullOrEmpty(taker->TakeScreenshot("package-large.png"_s)));
    PresentFrame(16, 8);
    EXPECT_EQ(ReadPngSize(written), (PngSize{32, 16}));
}

TEST_F(ScreenshotTest, NamesReachingOutsideTheFolderAreRefused)
{
    for (Ref<String> name : {Ref<String>(), ""_s, "."_s, ".."_s, "../up.png"_s, "shots/a.png"_s, "a\\b.png"_s})
    {
        SCOPED_TRACE(name == nullptr ? std::string("null") : name->ToUTF8());
        LogRecorder log;
        Ref<String> path = taker->TakeScreenshot(name);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->get_Length(), 0);
        EXPECT_EQ(log.Count(kLogTypeError, "Screenshot not taken"), 1u);
        EXPECT_FALSE(IsScreenCaptureRequested());
    }
}

TEST_F(ScreenshotTest, NoPersistentDataFolderRefusesTheCapture)
{
    // A file where the container should be: no folder can be made there.
    std::filesystem::create_directories(container);
    const std::filesystem::path blocked = container / "blocked";
    {
        std::ofstream(blocked.string()) << "x";
    }
    SetContainerFolder(blocked.c_str());
    LogRecorder log;
    EXPECT_EQ(taker->TakeScreenshot("shot.png"_s)->get_Length(), 0);
    EXPECT_EQ(log.Count(kLogTypeError, "there is no persistent data folder"), 1u);
    EXPECT_FALSE(IsScreenCaptureRequested());
}
} // namespace
