#include "ScriptAPI/Shader.h"

#include "ScriptAPI/ComputeBuffer.h"
#include "ScriptAPI/Texture.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
Ref<Shader> Shader::Find(Ref<System::String> name)
{
    return Ref<Shader>(
        SCRIPT_ICALL("QuellinEngine.Shader::Find(System.String)", Shader * (System::String*))(name.get()));
}

bool Shader::get_isSupported()
{
    return SCRIPT_ICALL("QuellinEngine.Shader::get_isSupported()", bool(Shader*))(this);
}

void Shader::set_maximumLOD(int32_t lod)
{
    SCRIPT_ICALL("QuellinEngine.Shader::set_maximumLOD(System.Int32)", void(Shader*, int32_t))(this, lod);
}

void Shader::EnableKeyword(Ref<System::String> keyword)
{
    SCRIPT_ICALL("QuellinEngine.Shader::EnableKeyword(System.String)", void(System::String*))(keyword.get());
}

int32_t Shader::PropertyToID(Ref<System::String> name)
{
    return SCRIPT_ICALL("QuellinEngine.Shader::PropertyToID(System.String)", int32_t(System::String*))(name.get());
}

void Shader::SetGlobalVector(Ref<System::String> name, Vector4 value)
{
    SetGlobalVector(PropertyToID(name), value);
}

void Shader::SetGlobalVector(int32_t id, Vector4 value)
{
    SCRIPT_ICALL("QuellinEngine.Shader::INTERNAL_CALL_SetGlobalVector(System.Int32,QuellinEngine.Vector4&)",
                 void(int32_t, Vector4*))
    (id, &value);
}

void Shader::SetGlobalColor(Ref<System::String> name, Color value)
{
    SetGlobalColor(PropertyToID(name), value);
}

void Shader::SetGlobalColor(int32_t id, Color value)
{
    SetGlobalVector(id, Vector4(value.r, value.g, value.b, value.a));
}

void Shader::SetGlobalFloat(Ref<System::String> name, float value)
{
    SetGlobalFloat(PropertyToID(name), value);
}

void Shader::SetGlobalFloat(int32_t id, float value)
{
    SCRIPT_ICALL("QuellinEngine.Shader::SetGlobalFloat(System.Int32,System.Single)", void(int32_t, float))(id, value);
}

void Shader::SetGlobalTexture(Ref<System::String> name, Ref<Texture> value)
{
    SetGlobalTexture(PropertyToID(name), value);
}

void Shader::SetGlobalTexture(int32_t id, Ref<Texture> value)
{
    SCRIPT_ICALL("QuellinEngine.Shader::SetGlobalTexture(System.Int32,QuellinEngine.Texture)", void(int32_t, Texture*))
    (id, value.get());
}

void Shader::SetGlobalBuffer(Ref<System::String> name, Ref<ComputeBuffer> value)
{
    SetGlobalBuffer(PropertyToID(name), value);
}

void Shader::SetGlobalBuffer(int32_t id, Ref<ComputeBuffer> value)
{
    SCRIPT_ICALL("QuellinEngine.Shader::SetGlobalBuffer(System.Int32,QuellinEngine.ComputeBuffer)",
                 void(int32_t, ComputeBuffer*))
    (id, value.get());
}

void Shader::WarmupAllShaders()
{
    SCRIPT_ICALL("QuellinEngine.Shader::WarmupAllShaders()", void())();
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Shader, "QuellinEngine", SCRIPT_METHOD(Find), SCRIPT_METHOD(get_isSupported),
               SCRIPT_METHOD(set_maximumLOD), SCRIPT_METHOD(EnableKeyword), SCRIPT_METHOD(PropertyToID),
               SCRIPT_METHOD_SIG(SetGlobalFloat, void(int32_t, float)),
               SCRIPT_METHOD_SIG(SetGlobalVector, void(int32_t, QuellinEngine::Vector4)));
