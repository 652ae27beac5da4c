#include "Game/Cameras/Effects/ScreenshotHotkey.h"

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Input.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

void ScreenshotHotkey::Awake()
{
    screenshotTaker = GetComponent<Screenshot::ScreenshotTaker>();
}

void ScreenshotHotkey::Update()
{
    if (screenshotTaker == nullptr || !QuellinEngine::Input::GetKeyDown(QuellinEngine::KeyCode(captureKey)))
        return;
    Ref<String> path = screenshotTaker->TakeScreenshot(BuildFileName());
    if (!String::IsNullOrEmpty(path))
        QuellinEngine::Debug::Log(String::Format("Screenshot saved to {0}"_s, path));
}

Ref<String> ScreenshotHotkey::BuildFileName(System::DateTime when)
{
    return String::Format("screenshot-{0}.png"_s, when.ToString("yyyy-MM-dd_HH-mm-ss"_s));
}
} // namespace Game

SCRIPT_REFLECT(Game::ScreenshotHotkey, "Game", SCRIPT_FIELD(captureKey), SCRIPT_FIELD(screenshotTaker),
               SCRIPT_METHOD(Awake), SCRIPT_METHOD(Update));
