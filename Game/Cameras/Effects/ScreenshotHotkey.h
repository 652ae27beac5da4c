#pragma once
// ScreenshotHotkey: a developer aid that saves a screenshot when a key goes down (F10 by default),
// through the screenshot package's component on the same object. The file is named after the local
// date and time ("screenshot-2026-12-18_07-05-09.png") and lands in the persistent data folder;
// the saved path is logged.
//
//     Ref<GameObject> camera = ...;
//     camera->AddComponent<Screenshot::ScreenshotTaker>();
//     camera->AddComponent<ScreenshotHotkey>();          // F10 now saves the next frame
//
// Without the package's component on the object (looked for at awake) the key does nothing.
#include <cstdint>

#include "Kits/Packages/Screenshot/Screenshot.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/DateTime.h"

namespace Game
{
using scriptrt::Ref;

class ScreenshotHotkey : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ScreenshotHotkey, QuellinEngine::CodeBehaviour);

public:
    static constexpr int32_t kDefaultCaptureKey = 291; // "f10"

    int32_t captureKey;
    Ref<Screenshot::ScreenshotTaker> screenshotTaker;

    void ctor() { captureKey = kDefaultCaptureKey; }
    void Awake();
    void Update();

    // The file name for a screenshot taken at local time `when`.
    static Ref<System::String> BuildFileName(System::DateTime when);
    static Ref<System::String> BuildFileName() { return BuildFileName(System::DateTime::get_Now()); }
};
} // namespace Game
