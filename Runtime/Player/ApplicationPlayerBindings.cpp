#include "Runtime/Player/ApplicationPlayerBindings.h"

#include <cstdint>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/Application.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/ScreenCapture.h"
#include "Runtime/Scripting/InternalCallConventions.h"

namespace
{
void Application_set_targetFrameRate(int32_t framesPerSecond)
{
    Application::SetTargetFrameRate(framesPerSecond);
}

void Application_set_backgroundLoadingPriority(int32_t priority)
{
    Application::SetBackgroundLoadingPriority(priority);
}

void Application_set_runInBackground(bool value)
{
    Application::SetRunInBackground(value);
}

// The screenshot package's capture: the next present reads the frame and the writer thread saves it.
void Application_CaptureScreenshot(ScriptingStringPtr path, int32_t superSize)
{
    RequestScreenCapture(ScriptingStringArgument(path).c_str(), superSize);
}
} // namespace

void ApplicationRequestQuit()
{
    InputManager* input = GetInputManager();
    if (input == nullptr)
    {
        LogErrorMessage("Application.Quit: there is no input manager to carry the quit request.");
        return;
    }
    input->RequestQuit();
}

// The quit with the status the process is to end with.
void ApplicationRequestQuitWithStatus(int32_t status)
{
    Application::SetQuitStatus(status);
    ApplicationRequestQuit();
}

void RegisterApplicationPlayerInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Application::Quit", &ApplicationRequestQuit);
    RegisterInternalCall("QuellinEngine.Application::QuitWithStatus", &ApplicationRequestQuitWithStatus);
    RegisterInternalCall("QuellinEngine.Application::set_targetFrameRate", &Application_set_targetFrameRate);
    RegisterInternalCall("QuellinEngine.Application::set_backgroundLoadingPriority",
                         &Application_set_backgroundLoadingPriority);
    RegisterInternalCall("QuellinEngine.Application::set_runInBackground", &Application_set_runInBackground);
    RegisterInternalCall("QuellinEngine.Application::CaptureScreenshot", &Application_CaptureScreenshot);
}
