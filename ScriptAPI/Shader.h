#pragma once
// QuellinEngine.Shader: the script handle of a shader asset, and the engine-wide shader values
// (global properties and keywords) every pass reads. Names are turned into property ids on each
// call; nothing is cached on the script side.
//
//     Ref<Shader> water = Shader::Find("Quellin/Water"_s);         // null when no shader has the name
//     Shader::SetGlobalFloat("_WaveHeight"_s, 0.4f);
//     Shader::EnableKeyword("STORM_ON"_s);
//     int32_t tint = Shader::PropertyToID("_Tint"_s);              // -1 for a null name
#include <cstdint>

#include "ScriptAPI/Color.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Vector4.h"

namespace QuellinEngine
{
class ComputeBuffer;
class Texture;

class Shader : public Object
{
    SCRIPT_CLASS(Shader, Object);

public:
    static Ref<Shader> Find(Ref<System::String> name);
    // False when the device could run none of the shader's sub-shaders and it draws with the
    // error shader instead.
    bool get_isSupported();
    void set_maximumLOD(int32_t lod);

    static void EnableKeyword(Ref<System::String> keyword);
    static int32_t PropertyToID(Ref<System::String> name);
    static void SetGlobalVector(Ref<System::String> name, Vector4 value);
    static void SetGlobalVector(int32_t id, Vector4 value);
    static void SetGlobalColor(Ref<System::String> name, Color value);
    static void SetGlobalColor(int32_t id, Color value);
    static void SetGlobalFloat(Ref<System::String> name, float value);
    static void SetGlobalFloat(int32_t id, float value);
    static void SetGlobalTexture(Ref<System::String> name, Ref<Texture> value);
    static void SetGlobalTexture(int32_t id, Ref<Texture> value);
    // The buffer every shader's storage block of that name reads (null: none); a released buffer
    // raises ArgumentException.
    static void SetGlobalBuffer(Ref<System::String> name, Ref<ComputeBuffer> value);
    static void SetGlobalBuffer(int32_t id, Ref<ComputeBuffer> value);
    // Draws every variant of every loaded shader once, so drivers compile them now.
    static void WarmupAllShaders();
};
} // namespace QuellinEngine
