#pragma once
// QuellinEngine.Graphics: blits for image effects and meshes drawn for one frame. Blit copies a
// texture into a render texture (null: the screen), or draws a material's pass over the destination
// with the source as "_MainTex". DrawMesh asks for a mesh to be drawn this frame like a renderer's.
//
//     void OnRenderImage(Ref<RenderTexture> source, Ref<RenderTexture> destination)
//     {
//         Graphics::Blit(source, destination, invertMaterial);
//     }
//     void Update() { Graphics::DrawMesh(mesh, position, rotation, material, 0); }
#include <cstdint>

#include "ScriptAPI/Color.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class Camera;
class ComputeBuffer;
class Material;
class Mesh;
class RenderTexture;
class Texture;

// The record DrawTexture hands to the engine, in the engine's order.
struct InternalDrawTextureArguments
{
    Rect screenRect;
    Texture* texture;
    Rect sourceRect;
    int32_t leftBorder, rightBorder, topBorder, bottomBorder;
    Color32 color;
    Material* mat;
    int32_t pass;
};

class Graphics : public System::Object
{
    SCRIPT_CLASS(Graphics, System::Object);

public:
    static void Blit(Ref<Texture> source, Ref<RenderTexture> dest);
    // Pass -1 draws every pass. A null material raises ArgumentException "material is null".
    static void Blit(Ref<Texture> source, Ref<RenderTexture> dest, Ref<Material> mat, int32_t pass = -1);
    static void Blit(Ref<Texture> source, Ref<Material> mat, int32_t pass = -1);
    static int32_t get_maxDrawMeshInstanceCount();

    // Geometry without a mesh, drawn now with the pass the last Material.SetPass set up: the
    // vertex shader makes `vertexCount` vertices (MeshTopology) for each of `instanceCount`
    // instances. Negative counts raise ArgumentException.
    static void DrawProcedural(int32_t topology, int32_t vertexCount, int32_t instanceCount = 1);
    // The same with the counts read on the device from `bufferWithArgs` at byte `argsOffset` (vertex
    // count, instance count, first vertex, first instance). A null buffer raises
    // ArgumentNullException; a released one, or an offset that is negative, off a 32-bit word or
    // leaves fewer than four words, ArgumentException.
    static void DrawProceduralIndirect(int32_t topology, Ref<ComputeBuffer> bufferWithArgs, int32_t argsOffset = 0);

    // Draws a sub-mesh this frame only, as a renderer on `layer` would be drawn: by `camera` alone,
    // or by every camera that culls the layer when it is null. Call it each frame the mesh should
    // show. A null mesh or material raises ArgumentNullException.
    static void DrawMesh(Ref<Mesh> mesh, Vector3 position, Quaternion rotation, Ref<Material> material, int32_t layer,
                         Ref<Camera> camera = nullptr, int32_t submeshIndex = 0);
    static void DrawMesh(Ref<Mesh> mesh, Matrix4x4 matrix, Ref<Material> material, int32_t layer,
                         Ref<Camera> camera = nullptr, int32_t submeshIndex = 0, bool castShadows = true,
                         bool receiveShadows = true);

    // Draws a texture into a screen rectangle in pixels (y down, as the immediate GUI lays out) with
    // the current matrices, in OnPostRender or a GUI pass: the borders keep their pixel size (nine
    // slices), the colour tints (grey 0.5 shows the texture as it is), a material replaces the GUI
    // texture material (its "_MainTex" becomes the texture); pass -1 draws every pass.
    static void DrawTexture(Rect screenRect, Ref<Texture> texture, Ref<Material> mat = nullptr, int32_t pass = -1);
    static void DrawTexture(Rect screenRect, Ref<Texture> texture, int32_t leftBorder, int32_t rightBorder,
                            int32_t topBorder, int32_t bottomBorder, Ref<Material> mat = nullptr, int32_t pass = -1);
    static void DrawTexture(Rect screenRect, Ref<Texture> texture, Rect sourceRect, int32_t leftBorder,
                            int32_t rightBorder, int32_t topBorder, int32_t bottomBorder, QuellinEngine::Color color,
                            Ref<Material> mat = nullptr, int32_t pass = -1);
};

// QuellinEngine.Gizmos: editing aids; every call does nothing in the player.
class Gizmos : public System::Object
{
    SCRIPT_CLASS(Gizmos, System::Object);

public:
    static void DrawLine(Vector3 from, Vector3 to);
    static void DrawWireSphere(Vector3 center, float radius);
    static void DrawSphere(Vector3 center, float radius);
    static void DrawWireCube(Vector3 center, Vector3 size);
    static void DrawCube(Vector3 center, Vector3 size);
    static void DrawIcon(Vector3 center, scriptrt::Ref<System::String> name, bool allowScaling = true);
    static void set_color(Color value);
    static void set_matrix(Matrix4x4 value);
};
} // namespace QuellinEngine
