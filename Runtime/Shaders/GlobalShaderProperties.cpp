#include "Runtime/Shaders/GlobalShaderProperties.h"

#include "Runtime/Shaders/GlobalShaderState.h"

// The sheet is the global shader state's: one record holds it with the global keywords.
void CreateGlobalShaderProperties()
{
    GlobalShaderState::Create();
}

void DestroyGlobalShaderProperties()
{
    GlobalShaderState::Destroy();
}

ShaderPropertySheet* GetGlobalShaderProperties()
{
    GlobalShaderState* state = GetGlobalShaderState();
    return state != nullptr ? &state->properties : nullptr;
}
