// Internal calls of QuellinEngine.GL (immediate drawing, matrices, clears through the main
// device), QuellinEngine.Graphics (blits, meshes drawn for one frame) and QuellinEngine.Gizmos
// (nothing in the player: gizmos are an editing aid). Without a device the GL and blit calls do
// nothing.
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters/ImageFilters.h"
#include "Runtime/Camera/MatrixStack.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshIntermediateRenderer.h"
#include "Runtime/Scripting/InternalCallConventions.h"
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
    RegisterInternalCall("QuellinEngine.Graphics::Internal_BlitMaterial", &Graphics_Internal_BlitMaterial);
    RegisterInternalCall("QuellinEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshMatrix",
                         &Graphics_INTERNAL_CALL_Internal_DrawMeshMatrix);
    RegisterInternalCall("QuellinEngine.Gizmos::INTERNAL_CALL_DrawLine", &Gizmos_TwoVectors);
    RegisterInternalCall("QuellinEngine.Gizmos::INTERNAL_CALL_DrawWireSphere", &Gizmos_VectorAndFloat);
    RegisterInternalCall("QuellinEngine.Gizmos::INTERNAL_CALL_DrawSphere", &Gizmos_VectorAndFloat);
    RegisterInternalCall("QuellinEngine.Gizmos::INTERNAL_CALL_DrawWireCube", &Gizmos_TwoVectors);
    RegisterInternalCall("QuellinEngine.Gizmos::INTERNAL_CALL_DrawCube", &Gizmos_TwoVectors);
    RegisterInternalCall("QuellinEngine.Gizmos::INTERNAL_CALL_DrawIcon", &Gizmos_DrawIcon);
    RegisterInternalCall("QuellinEngine.Gizmos::INTERNAL_set_color", &Gizmos_set_color);
    RegisterInternalCall("QuellinEngine.Gizmos::INTERNAL_set_matrix", &Gizmos_set_matrix);
}
