#include "Runtime/Shaders/GlobalShaderState.h"

#include "Runtime/GfxDevice/GfxDevice.h"

#include <new>

#include "Runtime/Core/Memory/MemoryLabels.h"

namespace
{
GlobalShaderState* s_Instance = nullptr;
}

GlobalShaderState::GlobalShaderState() : properties(kMemShader)
{
}

void GlobalShaderState::CopyFrom(const GlobalShaderState& source)
{
    if (&source == this)
        return;
    word = source.word;
    keywords = source.keywords;
    properties.CopyFrom(source.properties);
    applyStencil = source.applyStencil;
    jobifiedRendering = source.jobifiedRendering;
}

void GlobalShaderState::Create()
{
    if (s_Instance != nullptr)
        return;
    void* memory = LabeledNew(sizeof(GlobalShaderState), kMemShader, 16, __FILE__, __LINE__);
    s_Instance = new (memory) GlobalShaderState();
}

void GlobalShaderState::Destroy()
{
    GlobalShaderState* state = s_Instance;
    if (state == nullptr)
        return;
    s_Instance = nullptr;
    state->~GlobalShaderState();
    LabeledDelete(state, kMemShader);
}

GlobalShaderState* GetGlobalShaderState()
{
    return s_Instance;
}

namespace GlobalShaders
{
void SetFloat(FastPropertyName name, float value)
{
    if (s_Instance != nullptr)
        s_Instance->properties.SetFloat(name, 0, value);
}

void SetVector(FastPropertyName name, const Vector4f& value)
{
    // A built-in vector goes straight to the device's value and never into the global sheet.
    if (name.index != -1 && (uint32_t(name.index) & kFastPropertyNameTagMask) == kBuiltinVectorNameTag)
    {
        const uint32_t index = uint32_t(name.index) & kFastPropertyNameIndexMask;
        if (IsGfxDevice() && index < kBuiltinVectorParamCount)
            GetGfxDevice().GetBuiltinParamValues().vectors[index] = value;
        return;
    }
    if (s_Instance != nullptr)
        s_Instance->properties.SetVector(name, value, 0);
}

void SetTexture(FastPropertyName name, const ShaderTextureInfo* texture)
{
    if (s_Instance == nullptr)
        return;
    const ShaderTextureInfo empty;
    s_Instance->properties.SetTexture(name, texture != nullptr ? texture : &empty);
}

void EnableKeyword(const char* keyword)
{
    if (s_Instance != nullptr && keyword != nullptr)
        s_Instance->keywords.Enable(ShaderKeywordMap::Create(keyword));
}

void DisableKeyword(const char* keyword)
{
    if (s_Instance != nullptr && keyword != nullptr)
        s_Instance->keywords.Disable(ShaderKeywordMap::Create(keyword));
}

bool IsKeywordEnabled(const char* keyword)
{
    return s_Instance != nullptr && keyword != nullptr &&
           s_Instance->keywords.IsEnabled(ShaderKeywordMap::Create(keyword));
}
} // namespace GlobalShaders
