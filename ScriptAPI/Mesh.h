#pragma once
// QuellinEngine.Mesh: the script-side handle of a native mesh. Channels (positions, normals,
// tangents, colours, four texture-coordinate sets), indices per sub-mesh, bounds and their
// recalculation. Every channel and index member checks readability first; refusals log the
// native error and return empty arrays (never null), so a caller can always iterate the result.
//
//     Ref<Mesh> mesh = Mesh::New();
//     mesh->set_vertices(positions);                     // Vector3[]
//     mesh->set_triangles(indices);                      // one sub-mesh, bounds recalculated
//     mesh->RecalculateNormals();
//     Ref<scriptrt::Array<int32_t>> lines = mesh->GetIndices(1);
//     merged->CombineMeshes(instances);                  // CombineInstance[]: meshes under matrices
#include <cstdint>

#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"

namespace QuellinEngine
{
namespace MeshTopology
{
enum : int32_t
{
    Triangles = 0,
    Quads = 2,
    Lines = 3,
    LineStrip = 4,
    Points = 5,
};
}

struct CombineInstance;

class Mesh : public Object
{
    SCRIPT_CLASS(Mesh, Object);

public:
    // Mesh/InternalShaderChannel and Mesh/InternalVertexChannelType.
    enum InternalShaderChannel : int32_t
    {
        Vertex = 0,
        Normal = 1,
        ChannelColor = 2,
        TexCoord0 = 3,
        TexCoord1 = 4,
        TexCoord2 = 5,
        TexCoord3 = 6,
        Tangent = 7,
    };
    enum InternalVertexChannelType : int32_t
    {
        Float = 0,
        PackedColor = 2,
    };

    void ctor();
    static void Internal_Create(Ref<Mesh> self);
    void Clear(bool keepVertexLayout = true);
    bool get_canAccess();
    int32_t get_vertexCount();
    int32_t get_subMeshCount();
    Bounds get_bounds();
    void set_bounds(Bounds bounds);
    void RecalculateBounds();
    void RecalculateNormals();

    Ref<scriptrt::Array<Vector3>> get_vertices();
    void set_vertices(Ref<scriptrt::Array<Vector3>> values);
    Ref<scriptrt::Array<Vector3>> get_normals();
    void set_normals(Ref<scriptrt::Array<Vector3>> values);
    Ref<scriptrt::Array<Vector4>> get_tangents();
    void set_tangents(Ref<scriptrt::Array<Vector4>> values);
    Ref<scriptrt::Array<Vector2>> get_uv();
    void set_uv(Ref<scriptrt::Array<Vector2>> values);
    Ref<scriptrt::Array<Vector2>> get_uv2();
    void set_uv2(Ref<scriptrt::Array<Vector2>> values);
    Ref<scriptrt::Array<Color>> get_colors();
    void set_colors(Ref<scriptrt::Array<Color>> values);
    Ref<scriptrt::Array<Color32>> get_colors32();
    void set_colors32(Ref<scriptrt::Array<Color32>> values);

    // set_vertices, set_normals, set_colors, set_uv, set_uv2 and set_tangents in this order, in
    // one call: the same mesh and messages, with the vertex block laid out once for all of them.
    void SetVertexChannels(Ref<scriptrt::Array<Vector3>> vertices, Ref<scriptrt::Array<Vector3>> normals,
                           Ref<scriptrt::Array<Color>> colors, Ref<scriptrt::Array<Vector2>> uv,
                           Ref<scriptrt::Array<Vector2>> uv2, Ref<scriptrt::Array<Vector4>> tangents);

    // Replaces this mesh's vertices and triangles with the instances' meshes joined in order, each
    // one's vertices after the ones before and its triangles offset to match, all in one sub-mesh
    // of triangles. The mesh gets vertices, normals, colors, uv, uv2 and tangents (every vertex of
    // each): positions through the transform as points (MultiplyPoint), normals and tangents
    // through the inverse transpose (MultiplyVector, then normalized; tangent w kept), the rest
    // copied; a mesh lacking a channel gives zeros for its vertices. The result is the mesh
    // SetVertexChannels of the joined arrays and then `triangles` would give it; a sub-mesh of
    // quads or strips gives its triangles, one of lines or points none (with GetTriangles's error).
    // A sub-mesh index past the last takes the last; one below zero, or a mesh without sub-meshes,
    // gives no triangles.
    // Null `combine` raises ArgumentNullException; an unreadable target logs as the setters do.
    // Refused with one error and the mesh unchanged: an instance without a mesh (or a destroyed
    // one), an unreadable mesh, more than 65535 vertices in all (the 16-bit index limit).
    void CombineMeshes(Ref<scriptrt::Array<CombineInstance>> combine);

    void SetVertices(Ref<System::Collections::Generic::List<Vector3>> values);
    void SetNormals(Ref<System::Collections::Generic::List<Vector3>> values);
    void SetTangents(Ref<System::Collections::Generic::List<Vector4>> values);
    void SetColors(Ref<System::Collections::Generic::List<Color32>> values);
    void SetUVs(int32_t channel, Ref<System::Collections::Generic::List<Vector2>> uvs);

    Ref<scriptrt::Array<int32_t>> get_triangles();
    void set_triangles(Ref<scriptrt::Array<int32_t>> triangles);
    Ref<scriptrt::Array<int32_t>> GetTriangles(int32_t submesh);
    Ref<scriptrt::Array<int32_t>> GetIndices(int32_t submesh);
    void SetTriangles(Ref<scriptrt::Array<int32_t>> triangles, int32_t submesh, bool calculateBounds = true);
    void SetTriangles(Ref<System::Collections::Generic::List<int32_t>> triangles, int32_t submesh,
                      bool calculateBounds = true);
    void SetIndices(Ref<scriptrt::Array<int32_t>> indices, int32_t topology, int32_t submesh,
                    bool calculateBounds = true);

    // Default component count of a channel; other numbers raise ArgumentException.
    static int32_t DefaultDimensionForChannel(int32_t channel);
    // Channel 3 + index for uv sets 0-3; other indices raise ArgumentException.
    static int32_t GetUVChannel(int32_t uvIndex);

private:
    bool CheckCanAccessSubmesh(int32_t submesh, bool errorAboutTriangles);
    bool HasChannel(int32_t channel);
    void SetSizedArrayForChannel(int32_t channel, int32_t format, int32_t dimension, Ref<System::Array> values,
                                 int32_t count);
    Ref<System::Array> GetAllocArrayFromChannel(int32_t channel, int32_t format, int32_t dimension);
    template<class T>
    Ref<scriptrt::Array<T>> ReadChannel(int32_t channel, int32_t format, int32_t dimension);
    // The typed list writes of the channel setters: a null list counts 0 elements, a list writes
    // its backing array with its count (not the array's capacity).
    template<class T>
    static int32_t SafeLength(const Ref<System::Collections::Generic::List<T>>& values);
    template<class T>
    void SetListForChannel(int32_t channel, Ref<System::Collections::Generic::List<T>> values);
    template<class T>
    void SetListForChannel(int32_t channel, int32_t format, int32_t dimension,
                           Ref<System::Collections::Generic::List<T>> values);
    // uv sets 0-3 (texture-coordinate channels 3-6); any other index logs an error and writes nothing.
    template<class T>
    void SetUvsImpl(int32_t uvIndex, int32_t dimension, Ref<System::Collections::Generic::List<T>> uvs);
    // The component count a channel takes when the caller names none.
    static int32_t DefaultDimension(int32_t channel);
    void PrintErrorCantAccessMesh(int32_t channel);
    void PrintErrorCantAccessMeshForIndices();
    void PrintErrorBadSubmeshIndexTriangles();
    void PrintErrorBadSubmeshIndexIndices();
    Ref<scriptrt::Array<int32_t>> GetTrianglesImpl(int32_t submesh);
    Ref<scriptrt::Array<int32_t>> GetIndicesImpl(int32_t submesh);
    void SetTrianglesImpl(int32_t submesh, Ref<System::Array> triangles, int32_t count, bool calculateBounds);
    static Ref<System::Array> ExtractArrayFromList(Ref<System::Object> list);
};

// One mesh of Mesh::CombineMeshes: its vertices under `transform`, and the triangles of sub-mesh
// `subMeshIndex`.
struct CombineInstance
{
    SCRIPT_STRUCT(CombineInstance);

    Ref<Mesh> mesh;
    int32_t subMeshIndex;
    Matrix4x4 transform;
};
} // namespace QuellinEngine
