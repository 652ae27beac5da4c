#pragma once
// Screenshot: saves the next presented frame as a PNG in the application's persistent data folder.
//
//     Ref<ScreenshotTaker> taker = camera->get_gameObject()->AddComponent<ScreenshotTaker>();
//     Ref<String> path = taker->TakeScreenshot("battle.png"_s);   // "" when refused
//     ...                                                          // the next frame is presented
//
// The capture is asked of the engine's screen capture: the frame is read back when it is presented
// and written by the engine's writer thread, so the file appears shortly after the next present.
// A file name that is empty or reaches outside the folder (a path separator, "." or "..") is
// refused with one error and the empty text; so is a capture without a persistent data folder.
// `superSize` 2 or more saves an image that many times the screen's size each way. Main thread.
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/String.h"

namespace Screenshot
{
using scriptrt::Ref;

class ScreenshotTaker : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ScreenshotTaker, QuellinEngine::CodeBehaviour);

public:
    int32_t superSize; // default 1: the screen's own size

    void ctor() { superSize = 1; }

    // Asks for a PNG of the next frame named `fileName` in the persistent data folder; the full path
    // of the file to come, or the empty text when the request is refused.
    Ref<System::String> TakeScreenshot(Ref<System::String> fileName);

    // True for a plain file name: not empty, no path separator, not "." nor "..".
    static bool IsPlainFileName(Ref<System::String> fileName);
};
} // namespace Screenshot
