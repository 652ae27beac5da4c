#include "ScriptAPI/Material.h"

#include "ScriptAPI/ComputeBuffer.h"
#include "ScriptAPI/Shader.h"
#include "ScriptAPI/Texture.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
namespace
{
// The engine's names for the main colour and the main texture.
Ref<System::String> MainColorName()
{
    return "_Color"_s;
}

Ref<System::String> MainTextureName()
{
    return "_MainTex"_s;
}
} // namespace

void Material::ctor(Ref<System::String> contents)
{
    SCRIPT_ICALL("QuellinEngine.Material::Internal_CreateWithString(QuellinEngine.Material,System.String)",
                 void(Material*, System::String*))
    (this, contents.get());
}

void Material::ctor(Ref<Shader> shader)
{
    SCRIPT_ICALL("QuellinEngine.Material::Internal_CreateWithShader(QuellinEngine.Material,QuellinEngine.Shader)",
                 void(Material*, Shader*))
    (this, shader.get());
}

void Material::ctor(Ref<Material> source)
{
    SCRIPT_ICALL("QuellinEngine.Material::Internal_CreateWithMaterial(QuellinEngine.Material,QuellinEngine.Material)",
                 void(Material*, Material*))
    (this, source.get());
}

Ref<Shader> Material::get_shader()
{
    return Ref<Shader>(SCRIPT_ICALL("QuellinEngine.Material::get_shader()", Shader * (Material*))(this));
}

Color Material::get_color()
{
    return GetColor(MainColorName());
}

void Material::set_color(Color value)
{
    SetColor(MainColorName(), value);
}

Ref<Texture> Material::get_mainTexture()
{
    return GetTexture(MainTextureName());
}

void Material::set_mainTexture(Ref<Texture> value)
{
    SetTexture(MainTextureName(), value);
}

Vector2 Material::get_mainTextureOffset()
{
    return GetTextureOffset(MainTextureName());
}

void Material::set_mainTextureOffset(Vector2 value)
{
    SetTextureOffset(MainTextureName(), value);
}

Vector2 Material::get_mainTextureScale()
{
    return GetTextureScale(MainTextureName());
}

void Material::set_mainTextureScale(Vector2 value)
{
    SetTextureScale(MainTextureName(), value);
}

int32_t Material::get_passCount()
{
    return SCRIPT_ICALL("QuellinEngine.Material::get_passCount()", int32_t(Material*))(this);
}

Color Material::GetColor(Ref<System::String> name)
{
    return GetColor(Shader::PropertyToID(name));
}

Color Material::GetColor(int32_t id)
{
    Color value;
    SCRIPT_ICALL("QuellinEngine.Material::INTERNAL_CALL_GetColor(QuellinEngine.Material,System.Int32,"
                 "QuellinEngine.Color&)",
                 void(Material*, int32_t, Color*))
    (this, id, &value);
    return value;
}

void Material::SetColor(Ref<System::String> name, Color value)
{
    SetColor(Shader::PropertyToID(name), value);
}

void Material::SetColor(int32_t id, Color value)
{
    SCRIPT_ICALL("QuellinEngine.Material::INTERNAL_CALL_SetColor(QuellinEngine.Material,System.Int32,"
                 "QuellinEngine.Color&)",
                 void(Material*, int32_t, Color*))
    (this, id, &value);
}

Vector4 Material::GetVector(Ref<System::String> name)
{
    const Color c = GetColor(name);
    return Vector4(c.r, c.g, c.b, c.a);
}

void Material::SetVector(Ref<System::String> name, Vector4 value)
{
    SetColor(name, Color(value.x, value.y, value.z, value.w));
}

Ref<Texture> Material::GetTexture(Ref<System::String> name)
{
    return GetTexture(Shader::PropertyToID(name));
}

Ref<Texture> Material::GetTexture(int32_t id)
{
    return Ref<Texture>(
        SCRIPT_ICALL("QuellinEngine.Material::GetTexture(System.Int32)", Texture * (Material*, int32_t))(this, id));
}

void Material::SetTexture(Ref<System::String> name, Ref<Texture> value)
{
    SetTexture(Shader::PropertyToID(name), value);
}

void Material::SetTexture(int32_t id, Ref<Texture> value)
{
    SCRIPT_ICALL("QuellinEngine.Material::SetTexture(System.Int32,QuellinEngine.Texture)",
                 void(Material*, int32_t, Texture*))
    (this, id, value.get());
}

Vector4 Material::GetTextureScaleAndOffset(Ref<System::String> name)
{
    Vector4 value;
    SCRIPT_ICALL("QuellinEngine.Material::Internal_GetTextureScaleAndOffset(QuellinEngine.Material,System.String,"
                 "QuellinEngine.Vector4&)",
                 void(Material*, System::String*, Vector4*))
    (this, name.get(), &value);
    return value;
}

Vector2 Material::GetTextureOffset(Ref<System::String> name)
{
    const Vector4 st = GetTextureScaleAndOffset(name);
    return Vector2(st.z, st.w);
}

Vector2 Material::GetTextureScale(Ref<System::String> name)
{
    const Vector4 st = GetTextureScaleAndOffset(name);
    return Vector2(st.x, st.y);
}

void Material::SetTextureOffset(Ref<System::String> name, Vector2 value)
{
    SCRIPT_ICALL("QuellinEngine.Material::INTERNAL_CALL_SetTextureOffset(QuellinEngine.Material,System.String,"
                 "QuellinEngine.Vector2&)",
                 void(Material*, System::String*, Vector2*))
    (this, name.get(), &value);
}

void Material::SetTextureScale(Ref<System::String> name, Vector2 value)
{
    SCRIPT_ICALL("QuellinEngine.Material::INTERNAL_CALL_SetTextureScale(QuellinEngine.Material,System.String,"
                 "QuellinEngine.Vector2&)",
                 void(Material*, System::String*, Vector2*))
    (this, name.get(), &value);
}

void Material::SetBuffer(Ref<System::String> name, Ref<ComputeBuffer> value)
{
    SetBuffer(Shader::PropertyToID(name), value);
}

void Material::SetBuffer(int32_t id, Ref<ComputeBuffer> value)
{
    SCRIPT_ICALL("QuellinEngine.Material::SetBuffer(System.Int32,QuellinEngine.ComputeBuffer)",
                 void(Material*, int32_t, ComputeBuffer*))
    (this, id, value.get());
}

void Material::SetMatrix(Ref<System::String> name, Matrix4x4 value)
{
    SetMatrix(Shader::PropertyToID(name), value);
}

void Material::SetMatrix(int32_t id, Matrix4x4 value)
{
    SCRIPT_ICALL("QuellinEngine.Material::INTERNAL_CALL_SetMatrix(QuellinEngine.Material,System.Int32,"
                 "QuellinEngine.Matrix4x4&)",
                 void(Material*, int32_t, Matrix4x4*))
    (this, id, &value);
}

float Material::GetFloat(Ref<System::String> name)
{
    return GetFloat(Shader::PropertyToID(name));
}

float Material::GetFloat(int32_t id)
{
    return SCRIPT_ICALL("QuellinEngine.Material::GetFloat(System.Int32)", float(Material*, int32_t))(this, id);
}

void Material::SetFloat(Ref<System::String> name, float value)
{
    SetFloat(Shader::PropertyToID(name), value);
}

void Material::SetFloat(int32_t id, float value)
{
    SCRIPT_ICALL("QuellinEngine.Material::SetFloat(System.Int32,System.Single)", void(Material*, int32_t, float))
    (this, id, value);
}

void Material::SetInt(Ref<System::String> name, int32_t value)
{
    SetFloat(Shader::PropertyToID(name), float(value));
}

bool Material::HasProperty(Ref<System::String> name)
{
    return HasProperty(Shader::PropertyToID(name));
}

bool Material::HasProperty(int32_t id)
{
    return SCRIPT_ICALL("QuellinEngine.Material::HasProperty(System.Int32)", bool(Material*, int32_t))(this, id);
}

Ref<System::String> Material::GetTag(Ref<System::String> tag, bool searchFallbacks)
{
    return Ref<System::String>(
        SCRIPT_ICALL("QuellinEngine.Material::GetTag(System.String,System.Boolean,System.String)",
                     System::String * (Material*, System::String*, bool, System::String*))(
            this, tag.get(), searchFallbacks, ""_s.get()));
}

bool Material::SetPass(int32_t pass)
{
    return SCRIPT_ICALL("QuellinEngine.Material::SetPass(System.Int32)", bool(Material*, int32_t))(this, pass);
}

void Material::EnableKeyword(Ref<System::String> keyword)
{
    SCRIPT_ICALL("QuellinEngine.Material::EnableKeyword(System.String)", void(Material*, System::String*))
    (this, keyword.get());
}

void Material::DisableKeyword(Ref<System::String> keyword)
{
    SCRIPT_ICALL("QuellinEngine.Material::DisableKeyword(System.String)", void(Material*, System::String*))
    (this, keyword.get());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Material, "QuellinEngine", SCRIPT_PROPERTY(color), SCRIPT_PROPERTY(passCount),
               SCRIPT_METHOD_SIG(SetFloat, void(scriptrt::Ref<System::String>, float)),
               SCRIPT_METHOD_SIG(GetFloat, float(scriptrt::Ref<System::String>)), SCRIPT_METHOD(EnableKeyword),
               SCRIPT_METHOD(DisableKeyword), SCRIPT_METHOD(SetPass));
