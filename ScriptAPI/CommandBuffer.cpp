#include "ScriptAPI/CommandBuffer.h"

#include "ScriptAPI/BaseFinalizer.h"
#include "ScriptAPI/ComputeBuffer.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/Shader.h"
#include "ScriptAPI/Texture.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace Rendering
{
RenderTargetIdentifier::RenderTargetIdentifier(Ref<System::String> name)
    : m_Type(int32_t(BuiltinRenderTextureType::PropertyName)), m_NameID(Shader::PropertyToID(name)), m_InstanceID(0)
{
}

RenderTargetIdentifier::RenderTargetIdentifier(Ref<Texture> texture)
    : m_Type(int32_t(texture != nullptr ? BuiltinRenderTextureType::RenderTexture : BuiltinRenderTextureType::None))
    , m_NameID(-1)
    , m_InstanceID(texture != nullptr ? texture->GetInstanceID() : 0)
{
}

void CommandBuffer::ctor()
{
    scriptrt::RunBaseConstructors<CommandBuffer>(this);
    InitBuffer();
}

void CommandBuffer::Release()
{
    ReleaseBuffer();
}

void CommandBuffer::Finalize()
{
    BaseFinalizer base{this};
    ReleaseBuffer();
}

void CommandBuffer::InitBuffer()
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::InitBuffer()", void(CommandBuffer*))(this);
}

void CommandBuffer::ReleaseBuffer()
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::ReleaseBuffer()", void(CommandBuffer*))(this);
}

Ref<System::String> CommandBuffer::get_name()
{
    return SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::get_name()", System::String * (CommandBuffer*))(this);
}

void CommandBuffer::set_name(Ref<System::String> value)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::set_name(System.String)",
                 void(CommandBuffer*, System::String*))
    (this, value.get());
}

int32_t CommandBuffer::get_sizeInBytes()
{
    return SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::get_sizeInBytes()", int32_t(CommandBuffer*))(this);
}

void CommandBuffer::Clear()
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::Clear()", void(CommandBuffer*))(this);
}

void CommandBuffer::DrawMesh(Ref<Mesh> mesh, Matrix4x4 matrix, Ref<Material> material, int32_t submeshIndex,
                             int32_t shaderPass)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_DrawMesh(QuellinEngine.Mesh,"
                 "QuellinEngine.Matrix4x4&,QuellinEngine.Material,System.Int32,System.Int32)",
                 void(CommandBuffer*, Mesh*, Matrix4x4*, Material*, int32_t, int32_t))
    (this, mesh.get(), &matrix, material.get(), submeshIndex, shaderPass);
}

void CommandBuffer::DrawRenderer(Ref<Renderer> renderer, Ref<Material> material, int32_t submeshIndex,
                                 int32_t shaderPass)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::DrawRenderer(QuellinEngine.Renderer,QuellinEngine.Material,"
                 "System.Int32,System.Int32)",
                 void(CommandBuffer*, Renderer*, Material*, int32_t, int32_t))
    (this, renderer.get(), material.get(), submeshIndex, shaderPass);
}

void CommandBuffer::DrawProcedural(Matrix4x4 matrix, Ref<Material> material, int32_t shaderPass, int32_t topology,
                                   int32_t vertexCount, int32_t instanceCount)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_DrawProcedural(QuellinEngine.Matrix4x4&,"
                 "QuellinEngine.Material,System.Int32,QuellinEngine.MeshTopology,System.Int32,System.Int32)",
                 void(CommandBuffer*, Matrix4x4*, Material*, int32_t, int32_t, int32_t, int32_t))
    (this, &matrix, material.get(), shaderPass, topology, vertexCount, instanceCount);
}

void CommandBuffer::DrawProceduralIndirect(Matrix4x4 matrix, Ref<Material> material, int32_t shaderPass,
                                           int32_t topology, Ref<ComputeBuffer> bufferWithArgs, int32_t argsOffset)
{
    SCRIPT_ICALL(
        "QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_DrawProceduralIndirect(QuellinEngine.Matrix4x4&,"
        "QuellinEngine.Material,System.Int32,QuellinEngine.MeshTopology,QuellinEngine.ComputeBuffer,System.Int32)",
        void(CommandBuffer*, Matrix4x4*, Material*, int32_t, int32_t, ComputeBuffer*, int32_t))
    (this, &matrix, material.get(), shaderPass, topology, bufferWithArgs.get(), argsOffset);
}

void CommandBuffer::DrawMeshInstanced(Ref<Mesh> mesh, int32_t submeshIndex, Ref<Material> material, int32_t shaderPass,
                                      Ref<scriptrt::Array<Matrix4x4>> matrices, int32_t count)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::DrawMeshInstanced(QuellinEngine.Mesh,System.Int32,"
                 "QuellinEngine.Material,System.Int32,QuellinEngine.Matrix4x4[],System.Int32)",
                 void(CommandBuffer*, Mesh*, int32_t, Material*, int32_t, scriptrt::Array<Matrix4x4>*, int32_t))
    (this, mesh.get(), submeshIndex, material.get(), shaderPass, matrices.get(), count);
}

void CommandBuffer::SetRenderTarget(Ref<scriptrt::Array<RenderTargetIdentifier>> colors, RenderTargetIdentifier depth)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetRenderTargetMulti("
                 "QuellinEngine.Rendering.RenderTargetIdentifier[],QuellinEngine.Rendering.RenderTargetIdentifier&)",
                 void(CommandBuffer*, scriptrt::Array<RenderTargetIdentifier>*, RenderTargetIdentifier*))
    (this, colors.get(), &depth);
}

void CommandBuffer::SetRenderTarget(RenderTargetIdentifier rt)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetRenderTarget("
                 "QuellinEngine.Rendering.RenderTargetIdentifier&)",
                 void(CommandBuffer*, RenderTargetIdentifier*))
    (this, &rt);
}

void CommandBuffer::Internal_Blit(RenderTargetIdentifier source, RenderTargetIdentifier dest, Ref<Material> mat,
                                  int32_t pass)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_Internal_Blit("
                 "QuellinEngine.Rendering.RenderTargetIdentifier&,QuellinEngine.Rendering.RenderTargetIdentifier&,"
                 "QuellinEngine.Material,System.Int32)",
                 void(CommandBuffer*, RenderTargetIdentifier*, RenderTargetIdentifier*, Material*, int32_t))
    (this, &source, &dest, mat.get(), pass);
}

void CommandBuffer::Blit(Ref<Texture> source, RenderTargetIdentifier dest)
{
    Internal_Blit(RenderTargetIdentifier(source), dest, nullptr, -1);
}

void CommandBuffer::Blit(Ref<Texture> source, RenderTargetIdentifier dest, Ref<Material> mat, int32_t pass)
{
    Internal_Blit(RenderTargetIdentifier(source), dest, mat, pass);
}

void CommandBuffer::Blit(RenderTargetIdentifier source, RenderTargetIdentifier dest)
{
    Internal_Blit(source, dest, nullptr, -1);
}

void CommandBuffer::Blit(RenderTargetIdentifier source, RenderTargetIdentifier dest, Ref<Material> mat, int32_t pass)
{
    Internal_Blit(source, dest, mat, pass);
}

void CommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, Color backgroundColor, float depth)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_ClearRenderTarget(System.Boolean,"
                 "System.Boolean,QuellinEngine.Color&,System.Single)",
                 void(CommandBuffer*, bool, bool, Color*, float))
    (this, clearDepth, clearColor, &backgroundColor, depth);
}

void CommandBuffer::GetTemporaryRT(int32_t nameID, int32_t width, int32_t height, int32_t depthBuffer, int32_t filter,
                                   int32_t format, int32_t readWrite, int32_t antiAliasing)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::GetTemporaryRT(System.Int32,System.Int32,System.Int32,"
                 "System.Int32,System.Int32,System.Int32,System.Int32,System.Int32)",
                 void(CommandBuffer*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t))
    (this, nameID, width, height, depthBuffer, filter, format, readWrite, antiAliasing);
}

void CommandBuffer::ReleaseTemporaryRT(int32_t nameID)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::ReleaseTemporaryRT(System.Int32)",
                 void(CommandBuffer*, int32_t))
    (this, nameID);
}

void CommandBuffer::SetGlobalFloat(int32_t nameID, float value)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::SetGlobalFloat(System.Int32,System.Single)",
                 void(CommandBuffer*, int32_t, float))
    (this, nameID, value);
}

void CommandBuffer::SetGlobalFloat(Ref<System::String> name, float value)
{
    SetGlobalFloat(Shader::PropertyToID(name), value);
}

void CommandBuffer::SetGlobalVector(int32_t nameID, Vector4 value)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalVector(System.Int32,"
                 "QuellinEngine.Vector4&)",
                 void(CommandBuffer*, int32_t, Vector4*))
    (this, nameID, &value);
}

void CommandBuffer::SetGlobalVector(Ref<System::String> name, Vector4 value)
{
    SetGlobalVector(Shader::PropertyToID(name), value);
}

void CommandBuffer::SetGlobalFloatArray(int32_t nameID, Ref<scriptrt::Array<float>> values)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::SetGlobalFloatArray(System.Int32,System.Single[])",
                 void(CommandBuffer*, int32_t, scriptrt::Array<float>*))
    (this, nameID, values.get());
}

void CommandBuffer::SetGlobalFloatArray(Ref<System::String> name, Ref<scriptrt::Array<float>> values)
{
    SetGlobalFloatArray(Shader::PropertyToID(name), values);
}

void CommandBuffer::SetGlobalVectorArray(int32_t nameID, Ref<scriptrt::Array<Vector4>> values)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::SetGlobalVectorArray(System.Int32,QuellinEngine.Vector4[])",
                 void(CommandBuffer*, int32_t, scriptrt::Array<Vector4>*))
    (this, nameID, values.get());
}

void CommandBuffer::SetGlobalVectorArray(Ref<System::String> name, Ref<scriptrt::Array<Vector4>> values)
{
    SetGlobalVectorArray(Shader::PropertyToID(name), values);
}

void CommandBuffer::SetGlobalMatrixArray(int32_t nameID, Ref<scriptrt::Array<Matrix4x4>> values)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::SetGlobalMatrixArray(System.Int32,QuellinEngine.Matrix4x4[])",
                 void(CommandBuffer*, int32_t, scriptrt::Array<Matrix4x4>*))
    (this, nameID, values.get());
}

void CommandBuffer::SetGlobalMatrixArray(Ref<System::String> name, Ref<scriptrt::Array<Matrix4x4>> values)
{
    SetGlobalMatrixArray(Shader::PropertyToID(name), values);
}

void CommandBuffer::SetGlobalBuffer(int32_t nameID, Ref<ComputeBuffer> value)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::SetGlobalBuffer(System.Int32,QuellinEngine.ComputeBuffer)",
                 void(CommandBuffer*, int32_t, ComputeBuffer*))
    (this, nameID, value.get());
}

void CommandBuffer::SetGlobalBuffer(Ref<System::String> name, Ref<ComputeBuffer> value)
{
    SetGlobalBuffer(Shader::PropertyToID(name), value);
}

void CommandBuffer::SetShadowSamplingMode(RenderTargetIdentifier shadowmap, ShadowSamplingMode mode)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetShadowSamplingMode("
                 "QuellinEngine.Rendering.RenderTargetIdentifier&,QuellinEngine.Rendering.ShadowSamplingMode)",
                 void(CommandBuffer*, RenderTargetIdentifier*, int32_t))
    (this, &shadowmap, int32_t(mode));
}

void CommandBuffer::IssuePluginEvent(intptr_t callback, int32_t eventID)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::IssuePluginEventInternal(System.IntPtr,System.Int32)",
                 void(CommandBuffer*, intptr_t, int32_t))
    (this, callback, eventID);
}

void CommandBuffer::SetGlobalColor(int32_t nameID, Color value)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalColor(System.Int32,"
                 "QuellinEngine.Color&)",
                 void(CommandBuffer*, int32_t, Color*))
    (this, nameID, &value);
}

void CommandBuffer::SetGlobalColor(Ref<System::String> name, Color value)
{
    SetGlobalColor(Shader::PropertyToID(name), value);
}

void CommandBuffer::SetGlobalMatrix(int32_t nameID, Matrix4x4 value)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalMatrix(System.Int32,"
                 "QuellinEngine.Matrix4x4&)",
                 void(CommandBuffer*, int32_t, Matrix4x4*))
    (this, nameID, &value);
}

void CommandBuffer::SetGlobalMatrix(Ref<System::String> name, Matrix4x4 value)
{
    SetGlobalMatrix(Shader::PropertyToID(name), value);
}

void CommandBuffer::SetGlobalTexture(int32_t nameID, RenderTargetIdentifier value)
{
    SCRIPT_ICALL("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalTexture(System.Int32,"
                 "QuellinEngine.Rendering.RenderTargetIdentifier&)",
                 void(CommandBuffer*, int32_t, RenderTargetIdentifier*))
    (this, nameID, &value);
}

void CommandBuffer::SetGlobalTexture(Ref<System::String> name, RenderTargetIdentifier value)
{
    SetGlobalTexture(Shader::PropertyToID(name), value);
}
} // namespace Rendering
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Rendering::RenderTargetIdentifier, "QuellinEngine.Rendering", SCRIPT_FIELD(m_Type),
               SCRIPT_FIELD(m_NameID), SCRIPT_FIELD(m_InstanceID));
// Overloaded members are reached by their C++ calls only.
SCRIPT_REFLECT(QuellinEngine::Rendering::CommandBuffer, "QuellinEngine.Rendering", SCRIPT_PRIVATE_FIELD(m_Ptr),
               SCRIPT_CTOR(), SCRIPT_METHOD(Release), SCRIPT_METHOD(Dispose), SCRIPT_PROPERTY(name),
               SCRIPT_PROPERTY(sizeInBytes), SCRIPT_METHOD(Clear), SCRIPT_METHOD(DrawMesh), SCRIPT_METHOD(DrawRenderer),
               SCRIPT_METHOD(DrawProcedural), SCRIPT_METHOD(DrawProceduralIndirect), SCRIPT_METHOD(DrawMeshInstanced),
               SCRIPT_METHOD(ClearRenderTarget), SCRIPT_METHOD(GetTemporaryRT), SCRIPT_METHOD(ReleaseTemporaryRT),
               SCRIPT_METHOD(SetShadowSamplingMode), SCRIPT_METHOD(IssuePluginEvent), SCRIPT_FINALIZER());
