#include "Kits/Packages/Screenshot/Screenshot.h"

#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace Screenshot
{
using System::String;

bool ScreenshotTaker::IsPlainFileName(Ref<String> fileName)
{
    if (String::IsNullOrEmpty(fileName))
        return false;
    if (fileName->IndexOf(u'/') >= 0 || fileName->IndexOf(u'\\') >= 0 || fileName->IndexOf(u'\0') >= 0)
        return false;
    return !String::Equals(fileName, "."_s) && !String::Equals(fileName, ".."_s);
}

Ref<String> ScreenshotTaker::TakeScreenshot(Ref<String> fileName)
{
    if (!IsPlainFileName(fileName))
    {
        QuellinEngine::Debug::LogError(
            String::Concat("Screenshot not taken: not a plain file name: \""_s, fileName, "\""_s));
        return String::Empty();
    }
    Ref<String> folder = QuellinEngine::Application::get_persistentDataPath();
    if (String::IsNullOrEmpty(folder))
    {
        QuellinEngine::Debug::LogError("Screenshot not taken: there is no persistent data folder"_s);
        return String::Empty();
    }
    Ref<String> path = String::Concat(folder, "/"_s, fileName);
    SCRIPT_ICALL("QuellinEngine.Application::CaptureScreenshot(System.String,System.Int32)", void(String*, int32_t))
    (path.get(), superSize);
    return path;
}
} // namespace Screenshot

SCRIPT_REFLECT(Screenshot::ScreenshotTaker, "Screenshot", SCRIPT_FIELD(superSize), SCRIPT_METHOD(TakeScreenshot),
               SCRIPT_METHOD(IsPlainFileName));
