#include "Runtime/Player/ApplicationPlayerBindings.h"

#include <cstdint>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Scripting/InternalCallConventions.h"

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

void RegisterApplicationPlayerInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Application::Quit", &ApplicationRequestQuit);
}
