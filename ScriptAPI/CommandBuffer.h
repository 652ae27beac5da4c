#pragma once
// QuellinEngine.Rendering.CommandBuffer: a recorded list of rendering commands that a camera or a
// light runs at one of its events (Camera.AddCommandBuffer, Light.AddCommandBuffer). The script
// object owns one reference on the native buffer from construction until Release or its
// finaliser; cameras and lights that hold the buffer keep their own references, so a released
// buffer stays attached until it is removed.
//
//     Ref<CommandBuffer> outline = CommandBuffer::New();
//     outline->set_name("Outline"_s);
//     outline->DrawMesh(mesh, Matrix4x4::get_identity(), glow);
//     camera->AddCommandBuffer(CameraEvent::AfterForwardOpaque, outline);
//
// Recording on a released buffer raises NullReferenceException.
#include <cstdint>

#include "ScriptAPI/Color.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Vector4.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
class ComputeBuffer;
class Material;
class Mesh;
class Renderer;
class Texture;

namespace Rendering
{
using scriptrt::Ref;

// The points of a camera's render where its buffers run.
enum class CameraEvent : int32_t
{
    BeforeDepthTexture = 0,
    AfterDepthTexture = 1,
    BeforeDepthNormalsTexture = 2,
    AfterDepthNormalsTexture = 3,
    BeforeGBuffer = 4,
    AfterGBuffer = 5,
    BeforeLighting = 6,
    AfterLighting = 7,
    BeforeFinalPass = 8,
    AfterFinalPass = 9,
    BeforeForwardOpaque = 10,
    AfterForwardOpaque = 11,
    BeforeImageEffectsOpaque = 12,
    AfterImageEffectsOpaque = 13,
    BeforeSkybox = 14,
    AfterSkybox = 15,
    BeforeForwardAlpha = 16,
    AfterForwardAlpha = 17,
    BeforeImageEffects = 18,
    AfterImageEffects = 19,
    AfterEverything = 20,
    BeforeReflections = 21,
    AfterReflections = 22,
};
SCRIPT_ENUM(CameraEvent, "QuellinEngine.Rendering", BeforeDepthTexture, AfterDepthTexture, BeforeDepthNormalsTexture,
            AfterDepthNormalsTexture, BeforeGBuffer, AfterGBuffer, BeforeLighting, AfterLighting, BeforeFinalPass,
            AfterFinalPass, BeforeForwardOpaque, AfterForwardOpaque, BeforeImageEffectsOpaque, AfterImageEffectsOpaque,
            BeforeSkybox, AfterSkybox, BeforeForwardAlpha, AfterForwardAlpha, BeforeImageEffects, AfterImageEffects,
            AfterEverything, BeforeReflections, AfterReflections);

// The points of a light's shadow rendering where its buffers run.
enum class LightEvent : int32_t
{
    BeforeShadowMap = 0,
    AfterShadowMap = 1,
    BeforeScreenspaceMask = 2,
    AfterScreenspaceMask = 3,
};
SCRIPT_ENUM(LightEvent, "QuellinEngine.Rendering", BeforeShadowMap, AfterShadowMap, BeforeScreenspaceMask,
            AfterScreenspaceMask);

// Render targets a buffer can name without a texture.
enum class BuiltinRenderTextureType : int32_t
{
    PropertyName = -4,
    RenderTexture = -2,
    None = 0,
    CurrentActive = 1,
    CameraTarget = 2,
    Depth = 3,
    DepthNormals = 4,
    GBuffer0 = 10,
    GBuffer1 = 11,
    GBuffer2 = 12,
    GBuffer3 = 13,
    Reflections = 14,
};
SCRIPT_ENUM(BuiltinRenderTextureType, "QuellinEngine.Rendering", PropertyName, RenderTexture, None, CurrentActive,
            CameraTarget, Depth, DepthNormals, GBuffer0, GBuffer1, GBuffer2, GBuffer3, Reflections);

// How a command buffer samples a shadow map: with comparison, or its raw depth.
enum class ShadowSamplingMode : int32_t
{
    CompareDepths = 0,
    RawDepth = 1,
};
SCRIPT_ENUM(ShadowSamplingMode, "QuellinEngine.Rendering", CompareDepths, RawDepth);

// Where a command draws or reads: a built-in target, a temporary by property name, or a texture.
struct RenderTargetIdentifier
{
    SCRIPT_STRUCT(RenderTargetIdentifier);
    int32_t m_Type;
    int32_t m_NameID;
    int32_t m_InstanceID;

    RenderTargetIdentifier() = default;
    RenderTargetIdentifier(BuiltinRenderTextureType type) : m_Type(int32_t(type)), m_NameID(-1), m_InstanceID(0) {}
    // A temporary of the buffer (GetTemporaryRT) by property name or identifier.
    RenderTargetIdentifier(Ref<System::String> name);
    RenderTargetIdentifier(int32_t nameID)
        : m_Type(int32_t(BuiltinRenderTextureType::PropertyName)), m_NameID(nameID), m_InstanceID(0)
    {
    }
    // A texture; null names nothing (BuiltinRenderTextureType.None).
    RenderTargetIdentifier(Ref<Texture> texture);
};

class CommandBuffer : public System::Object
{
    SCRIPT_CLASS(CommandBuffer, System::Object);

public:
    void ctor();
    // Drops the script's reference; cameras and lights that hold the buffer keep theirs.
    void Release();
    void Dispose() { Release(); }
    void Finalize() override;

    Ref<System::String> get_name();
    void set_name(Ref<System::String> value);
    int32_t get_sizeInBytes();
    // Forgets every recorded command.
    void Clear();

    // Pass -1 draws every pass of the material's shader.
    void DrawMesh(Ref<Mesh> mesh, Matrix4x4 matrix, Ref<Material> material, int32_t submeshIndex = 0,
                  int32_t shaderPass = -1);
    // The renderer's sub-mesh with the material's pass (-1: every pass); a renderer destroyed
    // before the buffer runs draws nothing.
    void DrawRenderer(Ref<Renderer> renderer, Ref<Material> material, int32_t submeshIndex = 0,
                      int32_t shaderPass = -1);
    // Geometry without a mesh: the vertex shader makes `vertexCount` vertices (MeshTopology) for
    // each of `instanceCount` instances; negative counts raise ArgumentException.
    void DrawProcedural(Matrix4x4 matrix, Ref<Material> material, int32_t shaderPass, int32_t topology,
                        int32_t vertexCount, int32_t instanceCount = 1);
    // DrawProcedural with its counts read on the device from `bufferWithArgs` at byte `argsOffset`:
    // four 32-bit words (vertex count, instance count, first vertex, first instance), so a shader
    // can write them. A null buffer raises ArgumentNullException; a released one, or an offset
    // that is negative, off a word or leaves fewer than four words, ArgumentException. A buffer
    // released before the command buffer runs draws nothing.
    void DrawProceduralIndirect(Matrix4x4 matrix, Ref<Material> material, int32_t shaderPass, int32_t topology,
                                Ref<ComputeBuffer> bufferWithArgs, int32_t argsOffset = 0);
    // `count` instances (-1: the whole array, at most 1023) of the mesh's sub-mesh, instance i at
    // matrices[i], drawn with the instancing keyword.
    void DrawMeshInstanced(Ref<Mesh> mesh, int32_t submeshIndex, Ref<Material> material, int32_t shaderPass,
                           Ref<scriptrt::Array<Matrix4x4>> matrices, int32_t count = -1);
    void SetRenderTarget(RenderTargetIdentifier rt);
    // 1 to 8 colour targets at once with one depth target; another count raises ArgumentException.
    void SetRenderTarget(Ref<scriptrt::Array<RenderTargetIdentifier>> colors, RenderTargetIdentifier depth);
    // A plain copy without a material; with one, its pass (-1: every pass) draws over the
    // destination with the source as "_MainTex".
    void Blit(Ref<Texture> source, RenderTargetIdentifier dest);
    void Blit(Ref<Texture> source, RenderTargetIdentifier dest, Ref<Material> mat, int32_t pass = -1);
    void Blit(RenderTargetIdentifier source, RenderTargetIdentifier dest);
    void Blit(RenderTargetIdentifier source, RenderTargetIdentifier dest, Ref<Material> mat, int32_t pass = -1);
    void ClearRenderTarget(bool clearDepth, bool clearColor, Color backgroundColor, float depth = 1.0f);
    // Width and height -1 take the camera's size, -2 half of it; filter is a FilterMode, format a
    // RenderTextureFormat (7: default), readWrite 0 default, 1 linear, 2 sRGB.
    void GetTemporaryRT(int32_t nameID, int32_t width, int32_t height, int32_t depthBuffer = 0, int32_t filter = 0,
                        int32_t format = 7, int32_t readWrite = 0, int32_t antiAliasing = 1);
    void ReleaseTemporaryRT(int32_t nameID);
    void SetGlobalFloat(int32_t nameID, float value);
    void SetGlobalFloat(Ref<System::String> name, float value);
    void SetGlobalVector(int32_t nameID, Vector4 value);
    void SetGlobalVector(Ref<System::String> name, Vector4 value);
    void SetGlobalColor(int32_t nameID, Color value);
    void SetGlobalColor(Ref<System::String> name, Color value);
    void SetGlobalMatrix(int32_t nameID, Matrix4x4 value);
    void SetGlobalMatrix(Ref<System::String> name, Matrix4x4 value);
    void SetGlobalTexture(int32_t nameID, RenderTargetIdentifier value);
    void SetGlobalTexture(Ref<System::String> name, RenderTargetIdentifier value);
    // Arrays of up to 1023 values; a null array raises ArgumentNullException.
    void SetGlobalFloatArray(int32_t nameID, Ref<scriptrt::Array<float>> values);
    void SetGlobalFloatArray(Ref<System::String> name, Ref<scriptrt::Array<float>> values);
    void SetGlobalVectorArray(int32_t nameID, Ref<scriptrt::Array<Vector4>> values);
    void SetGlobalVectorArray(Ref<System::String> name, Ref<scriptrt::Array<Vector4>> values);
    void SetGlobalMatrixArray(int32_t nameID, Ref<scriptrt::Array<Matrix4x4>> values);
    void SetGlobalMatrixArray(Ref<System::String> name, Ref<scriptrt::Array<Matrix4x4>> values);
    // The buffer the shaders' storage blocks of that name read from now on (null: none); a
    // released buffer raises ArgumentException.
    void SetGlobalBuffer(int32_t nameID, Ref<ComputeBuffer> value);
    void SetGlobalBuffer(Ref<System::String> name, Ref<ComputeBuffer> value);
    void SetShadowSamplingMode(RenderTargetIdentifier shadowmap, ShadowSamplingMode mode);
    // The device calls the native function `callback` (a plug-in's, as a pointer) with `eventID`.
    void IssuePluginEvent(intptr_t callback, int32_t eventID);

private:
    void InitBuffer();
    void ReleaseBuffer();
    void Internal_Blit(RenderTargetIdentifier source, RenderTargetIdentifier dest, Ref<Material> mat, int32_t pass);

    // The native buffer (one reference); zero once released.
    void* m_Ptr;
};
} // namespace Rendering
} // namespace QuellinEngine
