// The screenshot key: with the screenshot package's component on its object, the key going down
// saves a PNG of the presented frame's size under a local-time name and logs the path; without the
// component, or without the key, nothing is asked of the screen capture.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <unistd.h>

#include "Game/Cameras/Effects/ScreenshotHotkey.h"
#include "Kits/Packages/Screenshot/Tests/PresentedCapture.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/PlatformFolders.h"
#include "Runtime/Player/InputManager.h"
#include "ScriptAPI/GameObject.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace ScreenshotTesting;
using Game::ScreenshotHotkey;
using QuellinEngine::GameObject;
using scriptrt::Ref;
using System::String;

class ScreenshotHotkeyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        container =
            std::filesystem::temp_directory_path() / ("quellin-hotkey-" + std::to_string(getpid()) + "-" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(container);
        SetContainerFolder(container.c_str());
        // The persistent data folder is found through the file system.
        if (GetFileSystem() == nullptr)
            ownFileSystem = CreateFileSystem() != nullptr;
        if (GetInputManager() == nullptr)
        {
            input = static_cast<InputManager*>(
                Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
            input->ResetToDefaults();
            SetManagerPtrInContext(ManagerContext::kInputManager, input);
        }
    }
    void TearDown() override
    {
        ShutdownScreenCapture();
        if (camera != nullptr)
            QuellinEngine::Object::DestroyImmediate(camera);
        camera = nullptr;
        hotkey = nullptr;
        if (input != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
            Object::Destroy(input);
        }
        if (ownFileSystem)
            DestroyFileSystem();
        SetContainerFolder(nullptr);
        std::filesystem::remove_all(container);
    }

    void MakeCamera(bool withTaker)
    {
        camera = GameObject::New("Camera"_s);
        if (withTaker)
            camera->AddComponent<Screenshot::ScreenshotTaker>();
        hotkey = camera->AddComponent<ScreenshotHotkey>();
    }
    // One frame of the hotkey with `key` going down in it.
    void PressAndUpdate(int32_t key)
    {
        GetInputManager()->SetKeyState(key, true);
        hotkey->Update();
        GetInputManager()->EndFrame();
        GetInputManager()->SetKeyState(key, false);
    }

    std::filesystem::path container;
    InputManager* input = nullptr;
    bool ownFileSystem = false;
    // Static, so the collector sees them.
    static inline Ref<GameObject> camera;
    static inline Ref<ScreenshotHotkey> hotkey;
};

TEST_F(ScreenshotHotkeyTest, TheKeySavesAScreenSizedPngUnderALocalTimeNameAndLogsThePath)
{
    MakeCamera(true);
    ASSERT_NE(hotkey->screenshotTaker, nullptr); // found at awake
    EXPECT_EQ(hotkey->captureKey, 291);

    LogRecorder log;
    PressAndUpdate(hotkey->captureKey);
    ASSERT_TRUE(IsScreenCaptureRequested());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].type, kLogTypeLog);
    std::smatch name;
    const std::string line = log.lines[0].message;
    ASSERT_TRUE(
        std::regex_search(line, name, std::regex("Screenshot saved to (.*/Documents/(screenshot-[0-9_-]+\\.png))")))
        << line;
    EXPECT_EQ(name[1].str(), (container / "Documents" / name[2].str()).string());

    PresentFrame(40, 30);
    EXPECT_EQ(ReadPngSize(name[1].str()), (PngSize{40, 30}));
}

TEST_F(ScreenshotHotkeyTest, WithoutThePackageComponentOrTheKeyNothingIsCaptured)
{
    struct Case
    {
        const char* what;
        bool withTaker;
        int32_t pressed;
    };
    for (const Case& c : {Case{"no package component", false, 291}, Case{"another key", true, 292}})
    {
        SCOPED_TRACE(c.what);
        MakeCamera(c.withTaker);
        LogRecorder log;
        PressAndUpdate(c.pressed);
        hotkey->Update(); // the key held in a later frame does not count either
        EXPECT_FALSE(IsScreenCaptureRequested());
        EXPECT_TRUE(log.lines.empty());
        QuellinEngine::Object::DestroyImmediate(camera);
        camera = nullptr;
    }
}

TEST_F(ScreenshotHotkeyTest, FileNamesFollowTheLocalTime)
{
    const System::DateTime when = System::DateTime::Of(2026, 12, 18, 7, 5, 9);
    EXPECT_EQ(ScreenshotHotkey::BuildFileName(when)->ToUTF8(), "screenshot-2026-12-18_07-05-09.png");
}
} // namespace
