#pragma once
// QuellinEngine.Material: the script handle of a material. Game scripts tint ships and panels
// through colours, swap textures, set properties and keywords, and make materials at run time
// from a shader or by copying another. Names become property ids on every call (nothing is
// cached here); the id forms address the same properties.
//
//     Ref<Material> tint = Material::New(Shader::Find("Quellin/Unlit"_s));
//     tint->set_color(Color(1, 0, 0, 1));                       // "_Color"
//     tint->SetFloat("_Glossiness"_s, 0.5f);
//     tint->EnableKeyword("_EMISSION"_s);
//     Ref<Material> copy = Material::New(tint);                 // shader and properties copied
#include <cstdint>

#include "ScriptAPI/Color.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector4.h"

namespace QuellinEngine
{
class ComputeBuffer;
class Shader;
class Texture;

class Material : public Object
{
    SCRIPT_CLASS(Material, Object);

public:
    // From text: no longer supported (logs an error and uses the error shader).
    void ctor(Ref<System::String> contents);
    void ctor(Ref<Shader> shader);
    void ctor(Ref<Material> source);

    Ref<Shader> get_shader();
    Color get_color();
    void set_color(Color value);
    Ref<Texture> get_mainTexture();
    void set_mainTexture(Ref<Texture> value);
    Vector2 get_mainTextureOffset();
    void set_mainTextureOffset(Vector2 value);
    Vector2 get_mainTextureScale();
    void set_mainTextureScale(Vector2 value);
    int32_t get_passCount();

    Color GetColor(Ref<System::String> name);
    Color GetColor(int32_t id);
    void SetColor(Ref<System::String> name, Color value);
    void SetColor(int32_t id, Color value);
    Vector4 GetVector(Ref<System::String> name);
    void SetVector(Ref<System::String> name, Vector4 value);
    Ref<Texture> GetTexture(Ref<System::String> name);
    Ref<Texture> GetTexture(int32_t id);
    void SetTexture(Ref<System::String> name, Ref<Texture> value);
    void SetTexture(int32_t id, Ref<Texture> value);
    Vector2 GetTextureOffset(Ref<System::String> name);
    Vector2 GetTextureScale(Ref<System::String> name);
    void SetTextureOffset(Ref<System::String> name, Vector2 value);
    void SetTextureScale(Ref<System::String> name, Vector2 value);
    void SetMatrix(Ref<System::String> name, Matrix4x4 value);
    void SetMatrix(int32_t id, Matrix4x4 value);
    // The buffer this material's storage blocks of that name read before any global one (null:
    // the global one again), kept while the material lives, not saved with it; a released
    // buffer raises ArgumentException.
    void SetBuffer(Ref<System::String> name, Ref<ComputeBuffer> value);
    void SetBuffer(int32_t id, Ref<ComputeBuffer> value);
    float GetFloat(Ref<System::String> name);
    float GetFloat(int32_t id);
    void SetFloat(Ref<System::String> name, float value);
    void SetFloat(int32_t id, float value);
    // Integers are float properties.
    void SetInt(Ref<System::String> name, int32_t value);
    bool HasProperty(Ref<System::String> name);
    bool HasProperty(int32_t id);
    Ref<System::String> GetTag(Ref<System::String> tag, bool searchFallbacks);
    bool SetPass(int32_t pass);
    void EnableKeyword(Ref<System::String> keyword);
    void DisableKeyword(Ref<System::String> keyword);

private:
    Vector4 GetTextureScaleAndOffset(Ref<System::String> name);
};
} // namespace QuellinEngine
