#include "ScriptAPI/Graphics.h"

#include "ScriptAPI/Camera.h"
#include "ScriptAPI/ComputeBuffer.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/RenderTexture.h"
#include "ScriptAPI/Texture.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void Graphics::Blit(Ref<Texture> source, Ref<RenderTexture> dest)
{
    SCRIPT_ICALL("QuellinEngine.Graphics::Blit(QuellinEngine.Texture,QuellinEngine.RenderTexture)",
                 void(Texture*, RenderTexture*))
    (source.get(), dest.get());
}
void Graphics::Blit(Ref<Texture> source, Ref<RenderTexture> dest, Ref<Material> mat, int32_t pass)
{
    SCRIPT_ICALL("QuellinEngine.Graphics::Internal_BlitMaterial(QuellinEngine.Texture,QuellinEngine.RenderTexture,"
                 "QuellinEngine.Material,System.Int32,System.Boolean)",
                 void(Texture*, RenderTexture*, Material*, int32_t, bool))
    (source.get(), dest.get(), mat.get(), pass, true);
}
void Graphics::Blit(Ref<Texture> source, Ref<Material> mat, int32_t pass)
{
    SCRIPT_ICALL("QuellinEngine.Graphics::Internal_BlitMaterial(QuellinEngine.Texture,QuellinEngine.RenderTexture,"
                 "QuellinEngine.Material,System.Int32,System.Boolean)",
                 void(Texture*, RenderTexture*, Material*, int32_t, bool))
    (source.get(), nullptr, mat.get(), pass, false);
}
void Graphics::DrawProcedural(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    SCRIPT_ICALL("QuellinEngine.Graphics::DrawProcedural(QuellinEngine.MeshTopology,System.Int32,System.Int32)",
                 void(int32_t, int32_t, int32_t))
    (topology, vertexCount, instanceCount);
}

void Graphics::DrawProceduralIndirect(int32_t topology, Ref<ComputeBuffer> bufferWithArgs, int32_t argsOffset)
{
    SCRIPT_ICALL("QuellinEngine.Graphics::DrawProceduralIndirect(QuellinEngine.MeshTopology,"
                 "QuellinEngine.ComputeBuffer,System.Int32)",
                 void(int32_t, ComputeBuffer*, int32_t))
    (topology, bufferWithArgs.get(), argsOffset);
}

int32_t Graphics::get_maxDrawMeshInstanceCount()
{
    return SCRIPT_ICALL("QuellinEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount()", int32_t())();
}
void Graphics::DrawMesh(Ref<Mesh> mesh, Vector3 position, Quaternion rotation, Ref<Material> material, int32_t layer,
                        Ref<Camera> camera, int32_t submeshIndex)
{
    DrawMesh(mesh, Matrix4x4::TRS(position, rotation, Vector3(1, 1, 1)), material, layer, camera, submeshIndex);
}
void Graphics::DrawMesh(Ref<Mesh> mesh, Matrix4x4 matrix, Ref<Material> material, int32_t layer, Ref<Camera> camera,
                        int32_t submeshIndex, bool castShadows, bool receiveShadows)
{
    SCRIPT_ICALL("QuellinEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshMatrix(QuellinEngine.Matrix4x4&,"
                 "QuellinEngine.Mesh,QuellinEngine.Material,System.Int32,QuellinEngine.Camera,System.Int32,"
                 "System.Boolean,System.Boolean)",
                 void(Matrix4x4*, Mesh*, Material*, int32_t, Camera*, int32_t, bool, bool))
    (&matrix, mesh.get(), material.get(), layer, camera.get(), submeshIndex, castShadows, receiveShadows);
}
namespace
{
void DrawTextureWith(InternalDrawTextureArguments& arguments)
{
    SCRIPT_ICALL("QuellinEngine.Graphics::DrawTexture(QuellinEngine.InternalDrawTextureArguments&)",
                 void(InternalDrawTextureArguments*))
    (&arguments);
}
} // namespace

void Graphics::DrawTexture(Rect screenRect, Ref<Texture> texture, Ref<Material> mat, int32_t pass)
{
    DrawTexture(screenRect, texture, 0, 0, 0, 0, mat, pass);
}
void Graphics::DrawTexture(Rect screenRect, Ref<Texture> texture, int32_t leftBorder, int32_t rightBorder,
                           int32_t topBorder, int32_t bottomBorder, Ref<Material> mat, int32_t pass)
{
    InternalDrawTextureArguments arguments{screenRect,  texture.get(), Rect(0, 0, 1, 1), leftBorder,
                                           rightBorder, topBorder,     bottomBorder,     Color32(128, 128, 128, 128),
                                           mat.get(),   pass};
    DrawTextureWith(arguments);
}
void Graphics::DrawTexture(Rect screenRect, Ref<Texture> texture, Rect sourceRect, int32_t leftBorder,
                           int32_t rightBorder, int32_t topBorder, int32_t bottomBorder, QuellinEngine::Color color,
                           Ref<Material> mat, int32_t pass)
{
    InternalDrawTextureArguments arguments{screenRect, texture.get(), sourceRect,          leftBorder, rightBorder,
                                           topBorder,  bottomBorder,  Color32(0, 0, 0, 0), mat.get(),  pass};
    arguments.color = Color32(color);
    DrawTextureWith(arguments);
}

// ---- Gizmos -------------------------------------------------------------------------------------

void Gizmos::DrawLine(Vector3 from, Vector3 to)
{
    SCRIPT_ICALL("QuellinEngine.Gizmos::INTERNAL_CALL_DrawLine(QuellinEngine.Vector3&,QuellinEngine.Vector3&)",
                 void(Vector3*, Vector3*))
    (&from, &to);
}

void Gizmos::DrawWireSphere(Vector3 center, float radius)
{
    SCRIPT_ICALL("QuellinEngine.Gizmos::INTERNAL_CALL_DrawWireSphere(QuellinEngine.Vector3&,System.Single)",
                 void(Vector3*, float))
    (&center, radius);
}

void Gizmos::DrawSphere(Vector3 center, float radius)
{
    SCRIPT_ICALL("QuellinEngine.Gizmos::INTERNAL_CALL_DrawSphere(QuellinEngine.Vector3&,System.Single)",
                 void(Vector3*, float))
    (&center, radius);
}

void Gizmos::DrawWireCube(Vector3 center, Vector3 size)
{
    SCRIPT_ICALL("QuellinEngine.Gizmos::INTERNAL_CALL_DrawWireCube(QuellinEngine.Vector3&,QuellinEngine.Vector3&)",
                 void(Vector3*, Vector3*))
    (&center, &size);
}

void Gizmos::DrawCube(Vector3 center, Vector3 size)
{
    SCRIPT_ICALL("QuellinEngine.Gizmos::INTERNAL_CALL_DrawCube(QuellinEngine.Vector3&,QuellinEngine.Vector3&)",
                 void(Vector3*, Vector3*))
    (&center, &size);
}

void Gizmos::DrawIcon(Vector3 center, Ref<System::String> name, bool allowScaling)
{
    SCRIPT_ICALL("QuellinEngine.Gizmos::INTERNAL_CALL_DrawIcon(QuellinEngine.Vector3&,System.String,System.Boolean)",
                 void(Vector3*, System::String*, bool))
    (&center, name.get(), allowScaling);
}

void Gizmos::set_color(Color value)
{
    SCRIPT_ICALL("QuellinEngine.Gizmos::INTERNAL_set_color(QuellinEngine.Color&)", void(Color*))(&value);
}

void Gizmos::set_matrix(Matrix4x4 value)
{
    SCRIPT_ICALL("QuellinEngine.Gizmos::INTERNAL_set_matrix(QuellinEngine.Matrix4x4&)", void(Matrix4x4*))(&value);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Graphics, "QuellinEngine", SCRIPT_METHOD(DrawProcedural),
               SCRIPT_METHOD(DrawProceduralIndirect));
SCRIPT_REFLECT(QuellinEngine::Gizmos, "QuellinEngine", SCRIPT_METHOD(DrawLine), SCRIPT_METHOD(DrawWireSphere),
               SCRIPT_METHOD(DrawSphere), SCRIPT_METHOD(DrawWireCube), SCRIPT_METHOD(DrawCube), SCRIPT_METHOD(DrawIcon),
               SCRIPT_PROPERTY(color), SCRIPT_PROPERTY(matrix));
