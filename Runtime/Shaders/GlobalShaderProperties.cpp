#include "Runtime/Shaders/GlobalShaderProperties.h"

#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
ShaderPropertySheet* s_GlobalProperties = nullptr;
}

void CreateGlobalShaderProperties()
{
    if (s_GlobalProperties != nullptr)
        return;
    void* memory = LabeledNew(sizeof(ShaderPropertySheet), kMemShader, 16, __FILE__, __LINE__);
    s_GlobalProperties = new (memory) ShaderPropertySheet(kMemShader);
}

void DestroyGlobalShaderProperties()
{
    if (s_GlobalProperties == nullptr)
        return;
    ShaderPropertySheet* sheet = s_GlobalProperties;
    s_GlobalProperties = nullptr;
    sheet->Release(kMemShader);
}

ShaderPropertySheet* GetGlobalShaderProperties()
{
    return s_GlobalProperties;
}
