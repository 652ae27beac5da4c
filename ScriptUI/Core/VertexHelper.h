#pragma once
// QuellinEngine.UI.VertexHelper: the builder UI graphics generate their geometry into. Six
// parallel vertex lists (positions, 32-bit colours, two texture coordinates, normals, tangents)
// and an index list, all taken from the shared list pools, so that rebuilding allocates nothing
// once the pools are warm. Mesh effects read and rewrite vertices, or convert the whole mesh to a
// stream of UI vertices and back through the canvas renderer's stream conversions.
//
//     Ref<VertexHelper> vh = VertexHelper::New();
//     vh->AppendVertex(Vector3(0, 0, 0), Color32(255, 255, 255, 255), Vector2(0, 0));
//     ...
//     vh->AppendTriangle(0, 1, 2);
//     vh->WriteToMesh(mesh);          // ArgumentException at 65000 vertices or more
//     vh->ReleaseLists();             // only for helpers made for one job
#include <cstdint>

#include "ScriptAPI/Color32.h"
#include "ScriptAPI/UIVertex.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"
#include "scriptrt/Collections.h"

namespace QuellinEngine
{
class Mesh;
}

namespace QuellinEngine::UI
{
using scriptrt::Ref;

class VertexHelper : public System::Object
{
    SCRIPT_CLASS(VertexHelper, System::Object);

public:
    template<class T>
    using ListRef = Ref<System::Collections::Generic::List<T>>;

    // The geometry limit of one UI mesh.
    static constexpr int32_t kMaxVertexCount = 65000;

    struct Statics
    {
        Vector4 s_DefaultTangent;
        Vector3 s_DefaultNormal;
    };
    static Statics& S();

    void ctor();
    // Every channel of the mesh; a channel the mesh lacks gets the defaults of AppendVertex
    // (white colours, zero coordinates, the default normal and tangent), so the lists stay equal.
    void ctor(Ref<Mesh> mesh);

    void Reset();
    int32_t get_vertexCount();
    int32_t get_indexCount();

    // Entry i of the six vertex lists; ArgumentOutOfRangeException outside 0 .. count - 1.
    void ReadVertex(UIVertex& vertex, int32_t i);
    void WriteVertex(UIVertex vertex, int32_t i);

    void AppendVertex(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent);
    void AppendVertex(Vector3 position, Color32 color, Vector2 uv0);
    void AppendVertex(UIVertex vertex);
    void AppendTriangle(int32_t i0, int32_t i1, int32_t i2);
    // Four records and two triangles; fewer than four raises IndexOutOfRangeException after the
    // records that exist were appended.
    void AppendQuad(Ref<scriptrt::Array<UIVertex>> verts);
    // The vertex attributes become exactly the stream's; the indices are appended.
    void AppendVertexStream(ListRef<UIVertex> verts, ListRef<int32_t> indices);
    // The vertex attributes become exactly the stream's, every three vertices one triangle.
    void AppendTriangleStream(ListRef<UIVertex> verts);
    // One record per index: triangles unshared.
    void ReadTriangleStream(ListRef<UIVertex> stream);

    // Clears the mesh, then fills every channel and sub-mesh 0; ArgumentException (mesh left
    // empty) at kMaxVertexCount vertices or more.
    void WriteToMesh(Ref<Mesh> mesh);
    // The lists go back to their pools; the helper is unusable afterwards.
    void ReleaseLists();

    // The lists themselves, for mesh effects and tests.
    ListRef<Vector3> get_positions() { return m_Positions; }
    ListRef<Color32> get_colors() { return m_Colors; }
    ListRef<Vector2> get_uv0s() { return m_Uv0S; }
    ListRef<Vector2> get_uv1s() { return m_Uv1S; }
    ListRef<Vector3> get_normals() { return m_Normals; }
    ListRef<Vector4> get_tangents() { return m_Tangents; }
    ListRef<int32_t> get_indices() { return m_Indices; }

private:
    void TakeLists();
    void CheckUsable();

    ListRef<Vector3> m_Positions;
    ListRef<Color32> m_Colors;
    ListRef<Vector2> m_Uv0S;
    ListRef<Vector2> m_Uv1S;
    ListRef<Vector3> m_Normals;
    ListRef<Vector4> m_Tangents;
    ListRef<int32_t> m_Indices;
};
} // namespace QuellinEngine::UI
