// Internal calls of QuellinEngine.GL (immediate drawing, matrices, clears through the main
// device), QuellinEngine.Graphics (blits, meshes drawn for one frame), QuellinEngine.Gizmos
// (nothing in the player: gizmos are an editing aid), and command buffers: the recording calls of
// QuellinEngine.Rendering.CommandBuffer and attaching buffers to camera and light events. Without a
// device the GL and blit calls do nothing.
#include "Runtime/Bindings/ComputeBufferBindings.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/ImageFilters/ImageFilters.h"
#include "Runtime/Camera/MatrixStack.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshIntermediateRenderer.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// ---- GL ----

void GL_Vertex3(float x, float y, float z)
{
    if (IsGfxDevice())
        GetGfxDevice().ImmediateVertex(x, y, z);
}

void GL_INTERNAL_CALL_Vertex(const Vector3f* v)
{
    if (IsGfxDevice())
        GetGfxDevice().ImmediateVertex(v->x, v->y, v->z);
}

void GL_INTERNAL_CALL_Color(const ColorRGBAf* c)
{
    if (IsGfxDevice())
        GetGfxDevice().ImmediateColor(c->r, c->g, c->b, c->a);
}

void GL_BeginInternal(int32_t mode)
{
    int32_t primitive;
    switch (mode)
    {
        case 1: primitive = kPrimitiveLines; break;
        case 4: primitive = kPrimitiveTriangles; break;
        case 5: primitive = kPrimitiveTriangleStrip; break;
        case 7: primitive = kPrimitiveQuads; break;
        default: RaiseQuellinException("Invalid mode for GL.Begin"); return;
    }
    if (IsGfxDevice())
        GetGfxDevice().ImmediateBegin(primitive, nullptr);
}

void GL_End()
{
    if (IsGfxDevice())
        GetGfxDevice().ImmediateEnd();
}

void GL_LoadOrtho()
{
    if (IsGfxDevice())
        LoadOrthoMatrix(GetGfxDevice(), -1.0f, 100.0f);
}

void GL_PushMatrix()
{
    if (IsGfxDevice())
        ScriptPushMatrices(GetGfxDevice());
}

void GL_PopMatrix()
{
    if (IsGfxDevice())
        ScriptPopMatrices(GetGfxDevice());
}

void GL_SetRevertBackfacing(bool revert)
{
    if (IsGfxDevice())
        GetGfxDevice().SetUserBackfaceMode(revert);
}

void GL_INTERNAL_CALL_Internal_Clear(bool clearDepth, bool clearColor, const ColorRGBAf* color, float depth)
{
    const uint32_t flags = (clearDepth ? 6u : 0u) | (clearColor ? 1u : 0u);
    const float rgba[4] = {color->r, color->g, color->b, color->a};
    if (IsGfxDevice())
        GraphicsHelper::Clear(flags, rgba, depth, 0);
}

// ---- Graphics ----

int32_t Graphics_Internal_GetMaxDrawMeshInstanceCount()
{
    return 1023;
}

// Drawn with whatever pass Material.SetPass applied last.
void Graphics_DrawProcedural(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    if (vertexCount < 0 || instanceCount < 0)
        RaiseArgumentException("DrawProcedural needs counts of 0 or more (%d vertices, %d instances)", int(vertexCount),
                               int(instanceCount));
    Graphics::DrawProceduralInstanced(topology, vertexCount, instanceCount);
}

void Graphics_DrawProceduralIndirect(int32_t topology, ScriptingObjectPtr arguments, int32_t offset)
{
    const ComputeBufferRecord& args = RequiredComputeBuffer(arguments, "bufferWithArgs");
    CheckIndirectArguments(args, offset, "DrawProceduralIndirect");
    Graphics::DrawProceduralIndirect(topology, args.id, uint32_t(offset));
}

void Graphics_Blit(ScriptingObjectPtr source, ScriptingObjectPtr destination)
{
    GlobalShaderState* state = GetGlobalShaderState();
    auto* from = dynamic_cast<RenderTexture*>(ScriptingObjectGetCachedPtr(source));
    auto* to = dynamic_cast<RenderTexture*>(ScriptingObjectGetCachedPtr(destination));
    if (state != nullptr && IsGfxDevice())
        Graphics::Blit(*state, from, to);
}

void Graphics_Internal_BlitMaterial(ScriptingObjectPtr source, ScriptingObjectPtr destination,
                                    ScriptingObjectPtr material, int32_t pass, bool setRenderTarget)
{
    auto* mat = dynamic_cast<Material*>(ScriptingObjectGetCachedPtr(material));
    if (mat == nullptr)
    {
        RaiseArgumentException("material is null");
        return;
    }
    GlobalShaderState* state = GetGlobalShaderState();
    if (state == nullptr || !IsGfxDevice())
        return;
    auto* from = dynamic_cast<RenderTexture*>(ScriptingObjectGetCachedPtr(source));
    auto* to = dynamic_cast<RenderTexture*>(ScriptingObjectGetCachedPtr(destination));
    ImageFilters::Blit(*state, from, to, mat, pass, setRenderTarget ? kBlitSetRenderTarget : 0u, -1, Vector2f(1, 1),
                       Vector2f(0, 0));
}

void Graphics_INTERNAL_CALL_Internal_DrawMeshMatrix(const Matrix4x4f* matrix, ScriptingObjectPtr mesh,
                                                    ScriptingObjectPtr material, int32_t layer,
                                                    ScriptingObjectPtr camera, int32_t subMesh, bool castShadows,
                                                    bool receiveShadows)
{
    auto* nativeMesh = dynamic_cast<Mesh*>(ScriptingObjectGetCachedPtr(mesh));
    if (nativeMesh == nullptr)
        RaiseArgumentNullException("mesh");
    auto* nativeMaterial = dynamic_cast<Material*>(ScriptingObjectGetCachedPtr(material));
    if (nativeMaterial == nullptr)
        RaiseArgumentNullException("material");
    // A destroyed camera is no camera: the mesh is then drawn by every camera.
    auto* nativeCamera = dynamic_cast<Camera*>(ScriptingObjectGetCachedPtr(camera));
    MeshIntermediateRenderer::Create(*matrix, nativeMesh, nativeMaterial->GetInstanceID(), layer, castShadows ? 1u : 0u,
                                     receiveShadows, subMesh, nativeCamera);
}

// ---- CommandBuffer ----

// The script object's field holds one reference on the native buffer; zero once released.
RenderingCommandBuffer* Buffer(ScriptingObjectPtr self)
{
    auto* buffer = static_cast<RenderingCommandBuffer*>(ScriptingObjectGetRecordPtr(self));
    if (buffer == nullptr)
        RaiseNullReferenceException("The command buffer has been released");
    return buffer;
}

// The engine's identifier: explicit textures keep name -1, temporaries their property name.
RenderTargetIdentifier TargetOf(const RenderTargetIdentifier* script)
{
    return script != nullptr ? *script : RenderTargetIdentifier{0, -1, 0};
}

// Script colours are in gamma space; in linear rendering the device wants them linear.
ColorRGBAf ActiveColorSpace(const ColorRGBAf& color)
{
    if (!IsActiveColorSpaceLinear())
        return color;
    return ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}

FastPropertyName PropertyName(int32_t nameID)
{
    FastPropertyName name;
    name.index = nameID;
    return name;
}

void CommandBuffer_InitBuffer(ScriptingObjectPtr self)
{
    if (self == nullptr)
        RaiseNullReferenceNoMessage(nullptr);
    if (ScriptingObjectGetRecordPtr(self) == nullptr)
        ScriptingObjectSetRecordPtr(self, RenderingCommandBuffer::Create(""));
}

void CommandBuffer_ReleaseBuffer(ScriptingObjectPtr self)
{
    auto* buffer = static_cast<RenderingCommandBuffer*>(ScriptingObjectGetRecordPtr(self));
    if (buffer == nullptr)
        return;
    ScriptingObjectSetRecordPtr(self, nullptr);
    buffer->Release(kMemRenderer);
}

// The instance identifier of a script argument's native object of class T; an argument that is
// null, destroyed or of another class raises the argument-null exception naming it.
template<class T>
int32_t RequiredInstanceID(ScriptingObjectPtr argument, const char* name)
{
    Object* native = ScriptingObjectGetCachedPtr(argument);
    if (dynamic_cast<T*>(native) == nullptr)
        RaiseArgumentNullException(name);
    return native->GetInstanceID();
}

ScriptingStringPtr CommandBuffer_get_name(ScriptingObjectPtr self)
{
    return ScriptingStringNew(Buffer(self)->GetName());
}

void CommandBuffer_set_name(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    Buffer(self)->SetName(ScriptingStringToEngineString(value).c_str());
}

int32_t CommandBuffer_get_sizeInBytes(ScriptingObjectPtr self)
{
    return int32_t(Buffer(self)->GetSizeInBytes());
}

void CommandBuffer_Clear(ScriptingObjectPtr self)
{
    Buffer(self)->Clear();
}

void CommandBuffer_INTERNAL_CALL_DrawMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh, const Matrix4x4f* matrix,
                                          ScriptingObjectPtr material, int32_t subMesh, int32_t pass)
{
    RenderingCommandBuffer* buffer = Buffer(self);
    const int32_t meshID = RequiredInstanceID<Mesh>(mesh, "mesh");
    const int32_t materialID = RequiredInstanceID<Material>(material, "material");
    buffer->DrawMesh(meshID, *matrix, materialID, subMesh, pass);
}

void CommandBuffer_DrawRenderer(ScriptingObjectPtr self, ScriptingObjectPtr renderer, ScriptingObjectPtr material,
                                int32_t subMesh, int32_t pass)
{
    RenderingCommandBuffer* buffer = Buffer(self);
    const int32_t rendererID = RequiredInstanceID<Renderer>(renderer, "renderer");
    const int32_t materialID = RequiredInstanceID<Material>(material, "material");
    if (subMesh < 0)
        RaiseArgumentException("submeshIndex must be 0 or more, not %d", int(subMesh));
    buffer->DrawRenderer(rendererID, materialID, subMesh, pass);
}

void CommandBuffer_INTERNAL_CALL_DrawProcedural(ScriptingObjectPtr self, const Matrix4x4f* matrix,
                                                ScriptingObjectPtr material, int32_t pass, int32_t topology,
                                                int32_t vertexCount, int32_t instanceCount)
{
    RenderingCommandBuffer* buffer = Buffer(self);
    const int32_t materialID = RequiredInstanceID<Material>(material, "material");
    if (vertexCount < 0 || instanceCount < 0)
        RaiseArgumentException("DrawProcedural needs counts of 0 or more (%d vertices, %d instances)", int(vertexCount),
                               int(instanceCount));
    buffer->DrawProcedural(*matrix, materialID, pass, topology, vertexCount, instanceCount);
}

void CommandBuffer_INTERNAL_CALL_DrawProceduralIndirect(ScriptingObjectPtr self, const Matrix4x4f* matrix,
                                                        ScriptingObjectPtr material, int32_t pass, int32_t topology,
                                                        ScriptingObjectPtr arguments, int32_t offset)
{
    RenderingCommandBuffer* buffer = Buffer(self);
    const int32_t materialID = RequiredInstanceID<Material>(material, "material");
    const ComputeBufferRecord& args = RequiredComputeBuffer(arguments, "bufferWithArgs");
    CheckIndirectArguments(args, offset, "DrawProceduralIndirect");
    buffer->DrawProceduralIndirect(*matrix, materialID, pass, topology, args.id, uint32_t(offset));
}

void CommandBuffer_DrawMeshInstanced(ScriptingObjectPtr self, ScriptingObjectPtr mesh, int32_t subMesh,
                                     ScriptingObjectPtr material, int32_t pass, ScriptingArrayPtr matrices,
                                     int32_t count)
{
    RenderingCommandBuffer* buffer = Buffer(self);
    const int32_t meshID = RequiredInstanceID<Mesh>(mesh, "mesh");
    const int32_t materialID = RequiredInstanceID<Material>(material, "material");
    if (matrices == nullptr)
        RaiseArgumentNullException("matrices");
    const int64_t length = ScriptingArrayLength(matrices);
    if (count < 0)
        count = int32_t(std::min<int64_t>(length, 1024));
    if (count < 1 || count > 1023 || count > length)
        RaiseArgumentException("DrawMeshInstanced draws 1 to 1023 instances of the %lld matrices given, not %d",
                               static_cast<long long>(length), int(count));
    const auto* values = static_cast<const Matrix4x4f*>(ScriptingArrayElementPtr(matrices, 0, sizeof(Matrix4x4f)));
    buffer->DrawMeshInstanced(meshID, std::max(subMesh, 0), materialID, pass, values, count);
}

void CommandBuffer_INTERNAL_CALL_SetRenderTargetMulti(ScriptingObjectPtr self, ScriptingArrayPtr colors,
                                                      const RenderTargetIdentifier* depth)
{
    RenderingCommandBuffer* buffer = Buffer(self);
    if (colors == nullptr)
        RaiseArgumentNullException("colors");
    const int64_t count = ScriptingArrayLength(colors);
    if (count < 1 || count > 8)
        RaiseArgumentException("SetRenderTarget takes 1 to 8 colour targets, not %lld", static_cast<long long>(count));
    const auto* targets =
        static_cast<const RenderTargetIdentifier*>(ScriptingArrayElementPtr(colors, 0, sizeof(RenderTargetIdentifier)));
    buffer->SetRenderTargetMultiple(targets, int32_t(count), TargetOf(depth));
}

void CommandBuffer_INTERNAL_CALL_SetRenderTarget(ScriptingObjectPtr self, const RenderTargetIdentifier* target)
{
    Buffer(self)->SetRenderTarget(TargetOf(target));
}

void CommandBuffer_INTERNAL_CALL_Internal_Blit(ScriptingObjectPtr self, const RenderTargetIdentifier* source,
                                               const RenderTargetIdentifier* destination, ScriptingObjectPtr material,
                                               int32_t pass)
{
    RenderingCommandBuffer* buffer = Buffer(self);
    Object* nativeMaterial = ScriptingObjectGetCachedPtr(material);
    const int32_t materialID = dynamic_cast<Material*>(nativeMaterial) != nullptr ? nativeMaterial->GetInstanceID() : 0;
    buffer->Blit(TargetOf(source), TargetOf(destination), materialID, pass);
}

void CommandBuffer_INTERNAL_CALL_ClearRenderTarget(ScriptingObjectPtr self, bool clearDepth, bool clearColor,
                                                   const ColorRGBAf* color, float depth)
{
    RenderingCommandBuffer* buffer = Buffer(self);
    const ColorRGBAf value = ActiveColorSpace(*color);
    buffer->ClearTarget((clearColor ? 1u : 0u) | (clearDepth ? 6u : 0u), Vector4f(value.r, value.g, value.b, value.a),
                        depth, 0);
}

void CommandBuffer_GetTemporaryRT(ScriptingObjectPtr self, int32_t nameID, int32_t width, int32_t height,
                                  int32_t depthBuffer, int32_t filter, int32_t format, int32_t readWrite,
                                  int32_t antiAliasing)
{
    Buffer(self)->AcquireTemporaryTexture(PropertyName(nameID), width, height, format, depthBuffer, filter, readWrite,
                                          antiAliasing);
}

void CommandBuffer_ReleaseTemporaryRT(ScriptingObjectPtr self, int32_t nameID)
{
    Buffer(self)->ReleaseTemporaryTexture(PropertyName(nameID));
}

void CommandBuffer_SetGlobalFloat(ScriptingObjectPtr self, int32_t nameID, float value)
{
    Buffer(self)->SetGlobalFloat(PropertyName(nameID), value);
}

// The array's elements, or an ArgumentNullException for a null array.
template<class T>
const T* ArrayValues(ScriptingArrayPtr values, int32_t& count)
{
    if (values == nullptr)
        RaiseArgumentNullException("values");
    count = int32_t(std::min<int64_t>(ScriptingArrayLength(values), 1023));
    return count > 0 ? static_cast<const T*>(ScriptingArrayElementPtr(values, 0, sizeof(T))) : nullptr;
}

void CommandBuffer_SetGlobalFloatArray(ScriptingObjectPtr self, int32_t nameID, ScriptingArrayPtr values)
{
    RenderingCommandBuffer* buffer = Buffer(self);
    int32_t count = 0;
    const float* floats = ArrayValues<float>(values, count);
    buffer->SetGlobalFloatArray(PropertyName(nameID), floats, count);
}

void CommandBuffer_SetGlobalVectorArray(ScriptingObjectPtr self, int32_t nameID, ScriptingArrayPtr values)
{
    RenderingCommandBuffer* buffer = Buffer(self);
    int32_t count = 0;
    const Vector4f* vectors = ArrayValues<Vector4f>(values, count);
    buffer->SetGlobalVectorArray(PropertyName(nameID), vectors, count);
}

void CommandBuffer_SetGlobalMatrixArray(ScriptingObjectPtr self, int32_t nameID, ScriptingArrayPtr values)
{
    RenderingCommandBuffer* buffer = Buffer(self);
    int32_t count = 0;
    const Matrix4x4f* matrices = ArrayValues<Matrix4x4f>(values, count);
    buffer->SetGlobalMatrixArray(PropertyName(nameID), matrices, count);
}

void CommandBuffer_SetGlobalBuffer(ScriptingObjectPtr self, int32_t nameID, ScriptingObjectPtr value)
{
    RenderingCommandBuffer* buffer = Buffer(self);
    buffer->SetGlobalBuffer(PropertyName(nameID), OptionalComputeBufferID(value, "value"));
}

void CommandBuffer_INTERNAL_CALL_SetShadowSamplingMode(ScriptingObjectPtr self, const RenderTargetIdentifier* target,
                                                       int32_t mode)
{
    Buffer(self)->SetShadowMapSampling(TargetOf(target), mode);
}

void CommandBuffer_IssuePluginEventInternal(ScriptingObjectPtr self, intptr_t callback, int32_t eventID)
{
    RenderingCommandBuffer* buffer = Buffer(self);
    if (callback == 0)
        RaiseArgumentNullException("callback");
    buffer->IssuePluginEvent(reinterpret_cast<GfxPluginRenderingEvent*>(callback), eventID);
}

void CommandBuffer_INTERNAL_CALL_SetGlobalVector(ScriptingObjectPtr self, int32_t nameID, const Vector4f* value)
{
    Buffer(self)->SetGlobalVector(PropertyName(nameID), *value);
}

void CommandBuffer_INTERNAL_CALL_SetGlobalColor(ScriptingObjectPtr self, int32_t nameID, const ColorRGBAf* value)
{
    RenderingCommandBuffer* buffer = Buffer(self);
    // Colours are given in gamma space; shaders read them in the active colour space.
    const ColorRGBAf color = ActiveColorSpace(*value);
    buffer->SetGlobalVector(PropertyName(nameID), Vector4f(color.r, color.g, color.b, color.a));
}

void CommandBuffer_INTERNAL_CALL_SetGlobalMatrix(ScriptingObjectPtr self, int32_t nameID, const Matrix4x4f* value)
{
    Buffer(self)->SetGlobalMatrix(PropertyName(nameID), *value);
}

void CommandBuffer_INTERNAL_CALL_SetGlobalTexture(ScriptingObjectPtr self, int32_t nameID,
                                                  const RenderTargetIdentifier* value)
{
    Buffer(self)->SetGlobalTexture(PropertyName(nameID), TargetOf(value));
}

// ---- command buffers of cameras and lights ----

RenderingCommandBuffer* AttachedBuffer(ScriptingObjectPtr buffer)
{
    if (buffer == nullptr)
        RaiseArgumentNullException("buffer");
    return Buffer(buffer);
}

void CheckEvent(int32_t event, int32_t count, const char* kind)
{
    if (event < 0 || event >= count)
        RaiseArgumentException("Invalid %s value %d", kind, event);
}

int32_t CountBuffers(const RenderingCommandBufferEvents* events)
{
    int32_t count = 0;
    if (events != nullptr)
        for (int32_t e = 0; e < events->GetEventCount(); ++e)
            count += int32_t(events->GetBuffers(e).size());
    return count;
}

void Camera_AddCommandBuffer(ScriptingObjectPtr self, int32_t event, ScriptingObjectPtr buffer)
{
    Camera& camera = GetNativeOrRaise<Camera>(self);
    CheckEvent(event, kCameraEventCount, "CameraEvent");
    GetOrCreateCameraEvents(camera).Add(event, AttachedBuffer(buffer));
}

void Camera_RemoveCommandBuffer(ScriptingObjectPtr self, int32_t event, ScriptingObjectPtr buffer)
{
    Camera& camera = GetNativeOrRaise<Camera>(self);
    CheckEvent(event, kCameraEventCount, "CameraEvent");
    RenderingCommandBuffer* native = AttachedBuffer(buffer);
    if (RenderingCommandBufferEvents* events = FindCameraEvents(camera))
        events->Remove(event, native);
}

void Camera_RemoveCommandBuffers(ScriptingObjectPtr self, int32_t event)
{
    Camera& camera = GetNativeOrRaise<Camera>(self);
    CheckEvent(event, kCameraEventCount, "CameraEvent");
    if (RenderingCommandBufferEvents* events = FindCameraEvents(camera))
        events->ClearEvent(event);
}

void Camera_RemoveAllCommandBuffers(ScriptingObjectPtr self)
{
    if (RenderingCommandBufferEvents* events = FindCameraEvents(GetNativeOrRaise<Camera>(self)))
        events->ClearAll();
}

int32_t Camera_get_commandBufferCount(ScriptingObjectPtr self)
{
    return CountBuffers(FindCameraEvents(GetNativeOrRaise<Camera>(self)));
}

void Light_AddCommandBuffer(ScriptingObjectPtr self, int32_t event, ScriptingObjectPtr buffer)
{
    Light& light = GetNativeOrRaise<Light>(self);
    CheckEvent(event, kLightEventCount, "LightEvent");
    GetOrCreateLightEvents(light.GetInstanceID()).Add(event, AttachedBuffer(buffer));
}

void Light_RemoveCommandBuffer(ScriptingObjectPtr self, int32_t event, ScriptingObjectPtr buffer)
{
    Light& light = GetNativeOrRaise<Light>(self);
    CheckEvent(event, kLightEventCount, "LightEvent");
    RenderingCommandBuffer* native = AttachedBuffer(buffer);
    if (RenderingCommandBufferEvents* events = FindLightEvents(light.GetInstanceID()))
        events->Remove(event, native);
}

void Light_RemoveCommandBuffers(ScriptingObjectPtr self, int32_t event)
{
    Light& light = GetNativeOrRaise<Light>(self);
    CheckEvent(event, kLightEventCount, "LightEvent");
    if (RenderingCommandBufferEvents* events = FindLightEvents(light.GetInstanceID()))
        events->ClearEvent(event);
}

void Light_RemoveAllCommandBuffers(ScriptingObjectPtr self)
{
    if (RenderingCommandBufferEvents* events = FindLightEvents(GetNativeOrRaise<Light>(self).GetInstanceID()))
        events->ClearAll();
}

int32_t Light_get_commandBufferCount(ScriptingObjectPtr self)
{
    return CountBuffers(FindLightEvents(GetNativeOrRaise<Light>(self).GetInstanceID()));
}

// ---- Gizmos: nothing in the player ----

void Gizmos_TwoVectors(const Vector3f*, const Vector3f*)
{
}
void Gizmos_VectorAndFloat(const Vector3f*, float)
{
}
void Gizmos_DrawIcon(const Vector3f*, ScriptingObjectPtr, bool)
{
}
void Gizmos_set_color(const ColorRGBAf*)
{
}
void Gizmos_set_matrix(const Matrix4x4f*)
{
}
} // namespace

void RegisterGraphicsInternalCalls()
{
    RegisterInternalCall("QuellinEngine.GL::Vertex3", &GL_Vertex3);
    RegisterInternalCall("QuellinEngine.GL::INTERNAL_CALL_Vertex", &GL_INTERNAL_CALL_Vertex);
    RegisterInternalCall("QuellinEngine.GL::INTERNAL_CALL_Color", &GL_INTERNAL_CALL_Color);
    RegisterInternalCall("QuellinEngine.GL::BeginInternal", &GL_BeginInternal);
    RegisterInternalCall("QuellinEngine.GL::End", &GL_End);
    RegisterInternalCall("QuellinEngine.GL::LoadOrtho", &GL_LoadOrtho);
    RegisterInternalCall("QuellinEngine.GL::PushMatrix", &GL_PushMatrix);
    RegisterInternalCall("QuellinEngine.GL::PopMatrix", &GL_PopMatrix);
    RegisterInternalCall("QuellinEngine.GL::SetRevertBackfacing", &GL_SetRevertBackfacing);
    RegisterInternalCall("QuellinEngine.GL::INTERNAL_CALL_Internal_Clear", &GL_INTERNAL_CALL_Internal_Clear);
    RegisterInternalCall("QuellinEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount",
                         &Graphics_Internal_GetMaxDrawMeshInstanceCount);
    RegisterInternalCall("QuellinEngine.Graphics::Blit", &Graphics_Blit);
    RegisterInternalCall("QuellinEngine.Graphics::DrawProcedural", &Graphics_DrawProcedural);
    RegisterInternalCall("QuellinEngine.Graphics::DrawProceduralIndirect", &Graphics_DrawProceduralIndirect);
    RegisterInternalCall("QuellinEngine.Graphics::Internal_BlitMaterial", &Graphics_Internal_BlitMaterial);
    RegisterInternalCall("QuellinEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshMatrix",
                         &Graphics_INTERNAL_CALL_Internal_DrawMeshMatrix);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::InitBuffer", &CommandBuffer_InitBuffer);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::ReleaseBuffer", &CommandBuffer_ReleaseBuffer);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::get_name", &CommandBuffer_get_name);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::set_name", &CommandBuffer_set_name);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::get_sizeInBytes", &CommandBuffer_get_sizeInBytes);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::Clear", &CommandBuffer_Clear);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_DrawMesh",
                         &CommandBuffer_INTERNAL_CALL_DrawMesh);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetRenderTarget",
                         &CommandBuffer_INTERNAL_CALL_SetRenderTarget);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::DrawRenderer", &CommandBuffer_DrawRenderer);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_DrawProcedural",
                         &CommandBuffer_INTERNAL_CALL_DrawProcedural);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_DrawProceduralIndirect",
                         &CommandBuffer_INTERNAL_CALL_DrawProceduralIndirect);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::DrawMeshInstanced", &CommandBuffer_DrawMeshInstanced);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::SetGlobalBuffer", &CommandBuffer_SetGlobalBuffer);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetRenderTargetMulti",
                         &CommandBuffer_INTERNAL_CALL_SetRenderTargetMulti);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_Internal_Blit",
                         &CommandBuffer_INTERNAL_CALL_Internal_Blit);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_ClearRenderTarget",
                         &CommandBuffer_INTERNAL_CALL_ClearRenderTarget);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::GetTemporaryRT", &CommandBuffer_GetTemporaryRT);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::ReleaseTemporaryRT",
                         &CommandBuffer_ReleaseTemporaryRT);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::SetGlobalFloat", &CommandBuffer_SetGlobalFloat);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::SetGlobalFloatArray",
                         &CommandBuffer_SetGlobalFloatArray);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::SetGlobalVectorArray",
                         &CommandBuffer_SetGlobalVectorArray);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::SetGlobalMatrixArray",
                         &CommandBuffer_SetGlobalMatrixArray);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetShadowSamplingMode",
                         &CommandBuffer_INTERNAL_CALL_SetShadowSamplingMode);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::IssuePluginEventInternal",
                         &CommandBuffer_IssuePluginEventInternal);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalVector",
                         &CommandBuffer_INTERNAL_CALL_SetGlobalVector);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalColor",
                         &CommandBuffer_INTERNAL_CALL_SetGlobalColor);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalMatrix",
                         &CommandBuffer_INTERNAL_CALL_SetGlobalMatrix);
    RegisterInternalCall("QuellinEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalTexture",
                         &CommandBuffer_INTERNAL_CALL_SetGlobalTexture);
    RegisterInternalCall("QuellinEngine.Camera::AddCommandBuffer", &Camera_AddCommandBuffer);
    RegisterInternalCall("QuellinEngine.Camera::RemoveCommandBuffer", &Camera_RemoveCommandBuffer);
    RegisterInternalCall("QuellinEngine.Camera::RemoveCommandBuffers", &Camera_RemoveCommandBuffers);
    RegisterInternalCall("QuellinEngine.Camera::RemoveAllCommandBuffers", &Camera_RemoveAllCommandBuffers);
    RegisterInternalCall("QuellinEngine.Camera::get_commandBufferCount", &Camera_get_commandBufferCount);
    RegisterInternalCall("QuellinEngine.Light::AddCommandBuffer", &Light_AddCommandBuffer);
    RegisterInternalCall("QuellinEngine.Light::RemoveCommandBuffer", &Light_RemoveCommandBuffer);
    RegisterInternalCall("QuellinEngine.Light::RemoveCommandBuffers", &Light_RemoveCommandBuffers);
    RegisterInternalCall("QuellinEngine.Light::RemoveAllCommandBuffers", &Light_RemoveAllCommandBuffers);
    RegisterInternalCall("QuellinEngine.Light::get_commandBufferCount", &Light_get_commandBufferCount);
    RegisterInternalCall("QuellinEngine.Gizmos::INTERNAL_CALL_DrawLine", &Gizmos_TwoVectors);
    RegisterInternalCall("QuellinEngine.Gizmos::INTERNAL_CALL_DrawWireSphere", &Gizmos_VectorAndFloat);
    RegisterInternalCall("QuellinEngine.Gizmos::INTERNAL_CALL_DrawSphere", &Gizmos_VectorAndFloat);
    RegisterInternalCall("QuellinEngine.Gizmos::INTERNAL_CALL_DrawWireCube", &Gizmos_TwoVectors);
    RegisterInternalCall("QuellinEngine.Gizmos::INTERNAL_CALL_DrawCube", &Gizmos_TwoVectors);
    RegisterInternalCall("QuellinEngine.Gizmos::INTERNAL_CALL_DrawIcon", &Gizmos_DrawIcon);
    RegisterInternalCall("QuellinEngine.Gizmos::INTERNAL_set_color", &Gizmos_set_color);
    RegisterInternalCall("QuellinEngine.Gizmos::INTERNAL_set_matrix", &Gizmos_set_matrix);
}
