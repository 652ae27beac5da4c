// Internal calls of QuellinEngine.Shader: finding a shader by name, its support and level of
// detail, property ids, and the engine-wide property values and keywords passes read.
#include <string>
#include <vector>

#include "Runtime/Bindings/ComputeBufferBindings.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Textures/Texture.h"

namespace
{
FastPropertyName PropertyFromID(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

// The ScriptMapper's lookup; without global managers (tools, tests) the loaded shaders stand in
// for its name map.
ScriptingObjectPtr Shader_Find(ScriptingStringPtr name)
{
    if (name == nullptr)
        return nullptr;
    const EngineString text = ScriptingStringArgument(name);
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapper())
        shader = mapper->FindShader(text.c_str());
    else
    {
        std::vector<PPtr<Shader>> found;
        shader = FindShaderForDependency(std::string(text.c_str(), text.size()), found, false);
    }
    return shader != nullptr ? GetOrCreateScriptingWrapper(shader) : nullptr;
}

bool Shader_get_isSupported(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Shader>(self).IsSupported();
}

void Shader_set_maximumLOD(ScriptingObjectPtr self, int32_t lod)
{
    GetNativeOrRaise<Shader>(self).SetMaximumLOD(lod);
}

void Shader_EnableKeyword(ScriptingStringPtr keyword)
{
    GlobalShaders::EnableKeyword(ScriptingStringArgument(keyword).c_str());
}

int32_t Shader_PropertyToID(ScriptingStringPtr name)
{
    if (name == nullptr)
        return -1;
    return FastPropertyName(ScriptingStringArgument(name).c_str()).index;
}

void Shader_INTERNAL_CALL_SetGlobalVector(int32_t id, const Vector4f* value)
{
    GlobalShaders::SetVector(PropertyFromID(id), *value);
}

void Shader_SetGlobalFloat(int32_t id, float value)
{
    GlobalShaders::SetFloat(PropertyFromID(id), value);
}

// A null buffer leaves the name without one.
void Shader_SetGlobalBuffer(int32_t id, ScriptingObjectPtr value)
{
    const ComputeBufferID handle = OptionalComputeBufferID(value, "value");
    if (GlobalShaderState* state = GetGlobalShaderState())
        state->properties.SetBuffer(PropertyFromID(id), handle, 0);
}

// A null or destroyed texture clears the entry (no error).
void Shader_SetGlobalTexture(int32_t id, ScriptingObjectPtr texture)
{
    Texture* native = dynamic_cast<Texture*>(ScriptingObjectGetCachedPtr(texture));
    if (native == nullptr)
    {
        GlobalShaders::SetTexture(PropertyFromID(id), nullptr);
        return;
    }
    ShaderTextureInfo info;
    native->GetShaderTextureInfo(info);
    GlobalShaders::SetTexture(PropertyFromID(id), &info);
}
void Shader_WarmupAllShaders()
{
    Shader::WarmupAllShaders();
}

// ---- QuellinEngine.ShaderVariantCollection ----

ShaderVariantCollection& Collection(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<ShaderVariantCollection>(self);
}

std::vector<std::string> KeywordNames(ScriptingArrayPtr keywords)
{
    std::vector<std::string> names;
    const int64_t count = ScriptingArrayLengthSafe(keywords);
    for (int64_t i = 0; i < count; ++i)
        if (ScriptingStringPtr name = static_cast<ScriptingStringPtr>(ScriptingArrayLoadReference(keywords, i)))
            names.push_back(ScriptingStringArgument(name).c_str());
    return names;
}

// A null or destroyed shader lists no variant: the calls answer false.
Shader* ShaderArgument(ScriptingObjectPtr shader)
{
    return dynamic_cast<Shader*>(ScriptingObjectGetCachedPtr(shader));
}

void ShaderVariantCollection_Internal_Create(ScriptingObjectPtr self)
{
    Object* collection = Object::Produce(TypeOf<ShaderVariantCollection>(), 0, kMemBaseObject, kCreateObjectDefault);
    collection->ResetToDefaults();
    BindScriptingObject(self, collection);
    collection->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
}

bool ShaderVariantCollection_Internal_Add(ScriptingObjectPtr self, ScriptingObjectPtr shader, int32_t passType,
                                          ScriptingArrayPtr keywords)
{
    return Collection(self).Add(ShaderArgument(shader), KeywordNames(keywords), passType);
}

bool ShaderVariantCollection_Internal_Remove(ScriptingObjectPtr self, ScriptingObjectPtr shader, int32_t passType,
                                             ScriptingArrayPtr keywords)
{
    return Collection(self).Remove(ShaderArgument(shader), KeywordNames(keywords), passType);
}

bool ShaderVariantCollection_Internal_Contains(ScriptingObjectPtr self, ScriptingObjectPtr shader, int32_t passType,
                                               ScriptingArrayPtr keywords)
{
    return Collection(self).Contains(ShaderArgument(shader), KeywordNames(keywords), passType);
}

void ShaderVariantCollection_Clear(ScriptingObjectPtr self)
{
    Collection(self).Clear();
}

int32_t ShaderVariantCollection_get_shaderCount(ScriptingObjectPtr self)
{
    return Collection(self).GetShaderCount();
}

int32_t ShaderVariantCollection_get_variantCount(ScriptingObjectPtr self)
{
    return Collection(self).GetVariantCount();
}

bool ShaderVariantCollection_get_isWarmedUp(ScriptingObjectPtr self)
{
    return Collection(self).IsWarmedUp();
}

void ShaderVariantCollection_WarmUp(ScriptingObjectPtr self)
{
    Collection(self).WarmUp();
}
} // namespace

void RegisterShaderInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Shader::Find", &Shader_Find);
    RegisterInternalCall("QuellinEngine.Shader::get_isSupported", &Shader_get_isSupported);
    RegisterInternalCall("QuellinEngine.Shader::set_maximumLOD", &Shader_set_maximumLOD);
    RegisterInternalCall("QuellinEngine.Shader::EnableKeyword", &Shader_EnableKeyword);
    RegisterInternalCall("QuellinEngine.Shader::PropertyToID", &Shader_PropertyToID);
    RegisterInternalCall("QuellinEngine.Shader::INTERNAL_CALL_SetGlobalVector", &Shader_INTERNAL_CALL_SetGlobalVector);
    RegisterInternalCall("QuellinEngine.Shader::SetGlobalFloat", &Shader_SetGlobalFloat);
    RegisterInternalCall("QuellinEngine.Shader::SetGlobalTexture", &Shader_SetGlobalTexture);
    RegisterInternalCall("QuellinEngine.Shader::SetGlobalBuffer", &Shader_SetGlobalBuffer);
    RegisterInternalCall("QuellinEngine.Shader::WarmupAllShaders", &Shader_WarmupAllShaders);
    RegisterInternalCall("QuellinEngine.ShaderVariantCollection::Internal_Create",
                         &ShaderVariantCollection_Internal_Create);
    RegisterInternalCall("QuellinEngine.ShaderVariantCollection::Internal_Add", &ShaderVariantCollection_Internal_Add);
    RegisterInternalCall("QuellinEngine.ShaderVariantCollection::Internal_Remove",
                         &ShaderVariantCollection_Internal_Remove);
    RegisterInternalCall("QuellinEngine.ShaderVariantCollection::Internal_Contains",
                         &ShaderVariantCollection_Internal_Contains);
    RegisterInternalCall("QuellinEngine.ShaderVariantCollection::Clear", &ShaderVariantCollection_Clear);
    RegisterInternalCall("QuellinEngine.ShaderVariantCollection::get_shaderCount",
                         &ShaderVariantCollection_get_shaderCount);
    RegisterInternalCall("QuellinEngine.ShaderVariantCollection::get_variantCount",
                         &ShaderVariantCollection_get_variantCount);
    RegisterInternalCall("QuellinEngine.ShaderVariantCollection::get_isWarmedUp",
                         &ShaderVariantCollection_get_isWarmedUp);
    RegisterInternalCall("QuellinEngine.ShaderVariantCollection::WarmUp", &ShaderVariantCollection_WarmUp);
}
