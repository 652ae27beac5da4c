// Internal calls of QuellinEngine.Material: creation from a shader or a material, property
// access by id (names turned into ids on the script side), keywords, tags and applying a pass.
#include <string>

#include "Runtime/Bindings/ComputeBufferBindings.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"

namespace
{
FastPropertyName PropertyFromID(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

FastPropertyName PropertyFromString(ScriptingStringPtr name)
{
    return name == nullptr ? FastPropertyName() : FastPropertyName(ScriptingStringArgument(name).c_str());
}

Material& Self(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Material>(self);
}

ScriptingObjectPtr Material_get_shader(ScriptingObjectPtr self)
{
    Shader* shader = Self(self).GetShader();
    return shader != nullptr ? GetOrCreateScriptingWrapper(shader) : nullptr;
}

void Material_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, int32_t id, const ColorRGBAf* color)
{
    Self(self).SetColor(PropertyFromID(id), *color);
}

void Material_INTERNAL_CALL_GetColor(ScriptingObjectPtr self, int32_t id, ColorRGBAf* color)
{
    *color = Self(self).GetColor(PropertyFromID(id));
}

void Material_SetTexture(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr texture)
{
    Self(self).SetTexture(PropertyFromID(id), ScriptingObjectGetCachedPtr(texture));
}

ScriptingObjectPtr Material_GetTexture(ScriptingObjectPtr self, int32_t id)
{
    Object* texture = Self(self).GetTexture(PropertyFromID(id));
    return texture != nullptr ? GetOrCreateScriptingWrapper(texture) : nullptr;
}

void Material_Internal_GetTextureScaleAndOffset(ScriptingObjectPtr self, ScriptingStringPtr name, Vector4f* out)
{
    *out = Self(self).GetTextureScaleAndOffset(PropertyFromString(name));
}

void Material_INTERNAL_CALL_SetTextureOffset(ScriptingObjectPtr self, ScriptingStringPtr name, const Vector2f* offset)
{
    Material& material = Self(self);
    const FastPropertyName property = PropertyFromString(name);
    const Vector4f current = material.GetTextureScaleAndOffset(property);
    material.SetTextureScaleAndOffset(property, Vector2f(current.x, current.y), *offset);
}

void Material_INTERNAL_CALL_SetTextureScale(ScriptingObjectPtr self, ScriptingStringPtr name, const Vector2f* scale)
{
    Material& material = Self(self);
    const FastPropertyName property = PropertyFromString(name);
    const Vector4f current = material.GetTextureScaleAndOffset(property);
    material.SetTextureScaleAndOffset(property, *scale, Vector2f(current.z, current.w));
}

void Material_INTERNAL_CALL_SetMatrix(ScriptingObjectPtr self, int32_t id, const Matrix4x4f* matrix)
{
    Self(self).SetMatrix(PropertyFromID(id), *matrix);
}

void Material_SetFloat(ScriptingObjectPtr self, int32_t id, float value)
{
    Self(self).SetFloat(PropertyFromID(id), value);
}

float Material_GetFloat(ScriptingObjectPtr self, int32_t id)
{
    return Self(self).GetFloat(PropertyFromID(id));
}

bool Material_HasProperty(ScriptingObjectPtr self, int32_t id)
{
    return Self(self).HasProperty(PropertyFromID(id));
}

ScriptingStringPtr Material_GetTag(ScriptingObjectPtr self, ScriptingStringPtr tag, bool searchFallbacks,
                                   ScriptingStringPtr defaultValue)
{
    const std::string found = Self(self).GetTag(ScriptingStringArgument(tag).c_str(), !searchFallbacks,
                                                ScriptingStringArgument(defaultValue).c_str());
    return ScriptingStringNew(found.c_str());
}

int32_t Material_get_passCount(ScriptingObjectPtr self)
{
    return Self(self).GetPassCount();
}

void Material_SetBuffer(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr value)
{
    Material& material = Self(self);
    material.SetBuffer(PropertyFromID(id), OptionalComputeBufferID(value, "value"));
}

bool Material_SetPass(ScriptingObjectPtr self, int32_t pass)
{
    Material& material = Self(self);
    const int32_t count = material.GetPassCount();
    if (pass < 0 || pass >= count)
    {
        LogErrorMessage(FormatString("Trying to access pass %d, but material '%s' subshader (0) has only %d valid "
                                     "passes.",
                                     pass, material.GetName(), count));
        return false;
    }
    GlobalShaderState* context = GetGlobalShaderState();
    return context != nullptr && material.SetPass(pass, *context, 0) != nullptr;
}

void Material_Internal_CreateWithString(ScriptingObjectPtr self, ScriptingStringPtr)
{
    LogErrorMessage("Trying to create a material from string - this is no longer supported.");
    BindScriptingObject(self, Material::CreateMaterial(Shader::GetDefault(), 0));
}

void Material_Internal_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    Shader& source = GetNativeArgumentOrRaise<Shader>(shader);
    BindScriptingObject(self, Material::CreateMaterial(&source, 0));
}

void Material_Internal_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Material& source = GetNativeArgumentOrRaise<Material>(material);
    BindScriptingObject(self, Material::CreateCopy(source, 0));
}

void Material_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Self(self).EnableKeyword(ScriptingStringArgument(keyword).c_str());
}

void Material_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    Self(self).DisableKeyword(ScriptingStringArgument(keyword).c_str());
}
} // namespace

void RegisterMaterialInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Material::get_shader", &Material_get_shader);
    RegisterInternalCall("QuellinEngine.Material::INTERNAL_CALL_SetColor", &Material_INTERNAL_CALL_SetColor);
    RegisterInternalCall("QuellinEngine.Material::INTERNAL_CALL_GetColor", &Material_INTERNAL_CALL_GetColor);
    RegisterInternalCall("QuellinEngine.Material::SetTexture", &Material_SetTexture);
    RegisterInternalCall("QuellinEngine.Material::GetTexture", &Material_GetTexture);
    RegisterInternalCall("QuellinEngine.Material::Internal_GetTextureScaleAndOffset",
                         &Material_Internal_GetTextureScaleAndOffset);
    RegisterInternalCall("QuellinEngine.Material::INTERNAL_CALL_SetTextureOffset",
                         &Material_INTERNAL_CALL_SetTextureOffset);
    RegisterInternalCall("QuellinEngine.Material::INTERNAL_CALL_SetTextureScale",
                         &Material_INTERNAL_CALL_SetTextureScale);
    RegisterInternalCall("QuellinEngine.Material::INTERNAL_CALL_SetMatrix", &Material_INTERNAL_CALL_SetMatrix);
    RegisterInternalCall("QuellinEngine.Material::SetFloat", &Material_SetFloat);
    RegisterInternalCall("QuellinEngine.Material::GetFloat", &Material_GetFloat);
    RegisterInternalCall("QuellinEngine.Material::HasProperty", &Material_HasProperty);
    RegisterInternalCall("QuellinEngine.Material::GetTag", &Material_GetTag);
    RegisterInternalCall("QuellinEngine.Material::get_passCount", &Material_get_passCount);
    RegisterInternalCall("QuellinEngine.Material::SetPass", &Material_SetPass);
    RegisterInternalCall("QuellinEngine.Material::SetBuffer", &Material_SetBuffer);
    RegisterInternalCall("QuellinEngine.Material::Internal_CreateWithString", &Material_Internal_CreateWithString);
    RegisterInternalCall("QuellinEngine.Material::Internal_CreateWithShader", &Material_Internal_CreateWithShader);
    RegisterInternalCall("QuellinEngine.Material::Internal_CreateWithMaterial", &Material_Internal_CreateWithMaterial);
    RegisterInternalCall("QuellinEngine.Material::EnableKeyword", &Material_EnableKeyword);
    RegisterInternalCall("QuellinEngine.Material::DisableKeyword", &Material_DisableKeyword);
}
