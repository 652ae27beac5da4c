#include "ScriptUI/Core/VertexHelper.h"

#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptUI/Core/RecyclePool.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
namespace
{
template<class T>
using List = System::Collections::Generic::List<T>;

// The mesh's channel, or `fallback` for each vertex when the mesh lacks it (or holds a count
// that does not match its vertices): the helper's lists must stay of one length.
template<class T>
void FillChannel(List<T>& list, const Ref<scriptrt::Array<T>>& channel, int32_t vertexCount, T fallback)
{
    if (channel.object() != nullptr && int32_t(channel->get_Length()) == vertexCount)
    {
        for (int32_t i = 0; i < vertexCount; ++i)
            list.Add((*channel)[i]);
        return;
    }
    for (int32_t i = 0; i < vertexCount; ++i)
        list.Add(fallback);
}
} // namespace

VertexHelper::Statics& VertexHelper::S()
{
    static Statics statics{Vector4(1, 0, 0, -1), Vector3(0, 0, -1)};
    return statics;
}

void VertexHelper::TakeLists()
{
    m_Positions = SharedListPool<Vector3>::Acquire();
    m_Colors = SharedListPool<Color32>::Acquire();
    m_Uv0S = SharedListPool<Vector2>::Acquire();
    m_Uv1S = SharedListPool<Vector2>::Acquire();
    m_Normals = SharedListPool<Vector3>::Acquire();
    m_Tangents = SharedListPool<Vector4>::Acquire();
    m_Indices = SharedListPool<int32_t>::Acquire();
}

void VertexHelper::ctor()
{
    TakeLists();
}

void VertexHelper::ctor(Ref<Mesh> mesh)
{
    TakeLists();
    if (mesh.object() == nullptr)
        return;
    Ref<scriptrt::Array<Vector3>> vertices = mesh->get_vertices();
    const int32_t count = vertices.object() != nullptr ? int32_t(vertices->get_Length()) : 0;
    FillChannel(*m_Positions, vertices, count, Vector3(0, 0, 0));
    FillChannel(*m_Colors, mesh->get_colors32(), count, Color32(255, 255, 255, 255));
    FillChannel(*m_Uv0S, mesh->get_uv(), count, Vector2(0, 0));
    FillChannel(*m_Uv1S, mesh->get_uv2(), count, Vector2(0, 0));
    FillChannel(*m_Normals, mesh->get_normals(), count, S().s_DefaultNormal);
    FillChannel(*m_Tangents, mesh->get_tangents(), count, S().s_DefaultTangent);
    Ref<scriptrt::Array<int32_t>> indices = mesh->GetIndices(0);
    if (indices.object() != nullptr)
        for (int64_t i = 0; i < indices->get_Length(); ++i)
            m_Indices->Add((*indices)[i]);
}

void VertexHelper::CheckUsable()
{
    if (m_Positions.object() == nullptr)
        scriptrt::Throw(System::ObjectDisposedException::New("VertexHelper"_s));
}

void VertexHelper::Reset()
{
    CheckUsable();
    m_Positions->Clear();
    m_Colors->Clear();
    m_Uv0S->Clear();
    m_Uv1S->Clear();
    m_Normals->Clear();
    m_Tangents->Clear();
    m_Indices->Clear();
}

int32_t VertexHelper::get_vertexCount()
{
    return m_Positions.object() != nullptr ? m_Positions->get_Count() : 0;
}

int32_t VertexHelper::get_indexCount()
{
    return m_Indices.object() != nullptr ? m_Indices->get_Count() : 0;
}

void VertexHelper::ReadVertex(UIVertex& vertex, int32_t i)
{
    CheckUsable();
    vertex.position = m_Positions->get_Item(i);
    vertex.color = m_Colors->get_Item(i);
    vertex.uv0 = m_Uv0S->get_Item(i);
    vertex.uv1 = m_Uv1S->get_Item(i);
    vertex.normal = m_Normals->get_Item(i);
    vertex.tangent = m_Tangents->get_Item(i);
}

void VertexHelper::WriteVertex(UIVertex vertex, int32_t i)
{
    CheckUsable();
    m_Positions->set_Item(i, vertex.position);
    m_Colors->set_Item(i, vertex.color);
    m_Uv0S->set_Item(i, vertex.uv0);
    m_Uv1S->set_Item(i, vertex.uv1);
    m_Normals->set_Item(i, vertex.normal);
    m_Tangents->set_Item(i, vertex.tangent);
}

void VertexHelper::AppendVertex(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal,
                                Vector4 tangent)
{
    CheckUsable();
    m_Positions->Add(position);
    m_Colors->Add(color);
    m_Uv0S->Add(uv0);
    m_Uv1S->Add(uv1);
    m_Normals->Add(normal);
    m_Tangents->Add(tangent);
}

void VertexHelper::AppendVertex(Vector3 position, Color32 color, Vector2 uv0)
{
    AppendVertex(position, color, uv0, Vector2(0, 0), S().s_DefaultNormal, S().s_DefaultTangent);
}

void VertexHelper::AppendVertex(UIVertex vertex)
{
    AppendVertex(vertex.position, vertex.color, vertex.uv0, vertex.uv1, vertex.normal, vertex.tangent);
}

void VertexHelper::AppendTriangle(int32_t i0, int32_t i1, int32_t i2)
{
    CheckUsable();
    m_Indices->Add(i0);
    m_Indices->Add(i1);
    m_Indices->Add(i2);
}

void VertexHelper::AppendQuad(Ref<scriptrt::Array<UIVertex>> verts)
{
    const int32_t start = get_vertexCount();
    for (int32_t i = 0; i < 4; ++i)
    {
        if (verts.object() == nullptr || i >= int32_t(verts->get_Length()))
            scriptrt::Throw(System::IndexOutOfRangeException::New());
        AppendVertex((*verts)[i]);
    }
    AppendTriangle(start, start + 1, start + 2);
    AppendTriangle(start + 2, start + 3, start);
}

void VertexHelper::AppendVertexStream(ListRef<UIVertex> verts, ListRef<int32_t> indices)
{
    CheckUsable();
    if (verts.object() != nullptr)
        CanvasRenderer::AddUIVertexStream(verts, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents);
    if (indices.object() != nullptr)
        m_Indices->AddRange(indices);
}

void VertexHelper::AppendTriangleStream(ListRef<UIVertex> verts)
{
    CheckUsable();
    if (verts.object() == nullptr)
        return;
    CanvasRenderer::SplitUIVertexStreams(verts, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents,
                                         m_Indices);
}

void VertexHelper::ReadTriangleStream(ListRef<UIVertex> stream)
{
    CheckUsable();
    if (stream.object() == nullptr)
        return;
    CanvasRenderer::CreateUIVertexStream(stream, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents,
                                         m_Indices);
}

void VertexHelper::WriteToMesh(Ref<Mesh> mesh)
{
    CheckUsable();
    if (mesh.object() == nullptr)
        scriptrt::Throw(System::ArgumentNullException::New("mesh"_s));
    mesh->Clear(true);
    if (get_vertexCount() >= kMaxVertexCount)
        scriptrt::Throw(System::ArgumentException::New(
            "Mesh can not have more than 65000 vertices: the UI geometry was not written"_s));
    mesh->SetVertices(m_Positions);
    mesh->SetColors(m_Colors);
    mesh->SetUVs(0, m_Uv0S);
    mesh->SetUVs(1, m_Uv1S);
    mesh->SetNormals(m_Normals);
    mesh->SetTangents(m_Tangents);
    mesh->SetTriangles(m_Indices, 0, false);
    mesh->RecalculateBounds();
}

void VertexHelper::ReleaseLists()
{
    if (m_Positions.object() == nullptr)
        return;
    SharedListPool<Vector3>::Recycle(m_Positions);
    SharedListPool<Color32>::Recycle(m_Colors);
    SharedListPool<Vector2>::Recycle(m_Uv0S);
    SharedListPool<Vector2>::Recycle(m_Uv1S);
    SharedListPool<Vector3>::Recycle(m_Normals);
    SharedListPool<Vector4>::Recycle(m_Tangents);
    SharedListPool<int32_t>::Recycle(m_Indices);
    m_Positions = nullptr;
    m_Colors = nullptr;
    m_Uv0S = nullptr;
    m_Uv1S = nullptr;
    m_Normals = nullptr;
    m_Tangents = nullptr;
    m_Indices = nullptr;
}
} // namespace QuellinEngine::UI

SCRIPT_REFLECT(QuellinEngine::UI::VertexHelper, "QuellinEngine.UI", SCRIPT_PRIVATE_FIELD(m_Positions),
               SCRIPT_PRIVATE_FIELD(m_Colors), SCRIPT_PRIVATE_FIELD(m_Uv0S), SCRIPT_PRIVATE_FIELD(m_Uv1S),
               SCRIPT_PRIVATE_FIELD(m_Normals), SCRIPT_PRIVATE_FIELD(m_Tangents), SCRIPT_PRIVATE_FIELD(m_Indices),
               SCRIPT_CTOR(), SCRIPT_METHOD(Reset), SCRIPT_PROPERTY(vertexCount), SCRIPT_PROPERTY(indexCount),
               SCRIPT_METHOD(AppendTriangle), SCRIPT_METHOD(AppendQuad), SCRIPT_METHOD(AppendVertexStream),
               SCRIPT_METHOD(AppendTriangleStream), SCRIPT_METHOD(ReadTriangleStream), SCRIPT_METHOD(WriteToMesh),
               SCRIPT_METHOD(ReleaseLists));
