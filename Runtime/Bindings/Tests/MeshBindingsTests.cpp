// A script's view of meshes: channels, triangles and indices per sub-mesh, bounds and their
// recalculation, and the readability and sub-mesh errors (logged, never raised).
#include <gtest/gtest.h>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptAPI/Mesh.h"

using scriptrt::Ref;
namespace Q = QuellinEngine;

namespace
{
::Mesh* NativeOf(Ref<Q::Mesh> mesh)
{
    return dynamic_cast<::Mesh*>(ScriptingObjectGetCachedPtr(Engine(mesh.get())));
}

Ref<scriptrt::Array<Q::Vector3>> Square()
{
    Ref<scriptrt::Array<Q::Vector3>> points = scriptrt::Array<Q::Vector3>::New(4);
    (*points)[0] = Q::Vector3{0, 0, 0};
    (*points)[1] = Q::Vector3{2, 0, 0};
    (*points)[2] = Q::Vector3{2, 2, 0};
    (*points)[3] = Q::Vector3{0, 2, 0};
    return points;
}

Ref<scriptrt::Array<int32_t>> Ints(std::initializer_list<int32_t> values)
{
    Ref<scriptrt::Array<int32_t>> array = scriptrt::Array<int32_t>::New(int64_t(values.size()));
    int i = 0;
    for (int32_t v : values)
        (*array)[i++] = v;
    return array;
}

std::vector<int32_t> Values(Ref<scriptrt::Array<int32_t>> array)
{
    return std::vector<int32_t>(array->begin(), array->end());
}
} // namespace

TEST(MeshBindings, ChannelsTrianglesAndBoundsRoundTrip)
{
    Ref<Q::Mesh> mesh = Q::Mesh::New();
    ASSERT_NE(NativeOf(mesh), nullptr);
    mesh->set_vertices(Square());
    EXPECT_EQ(mesh->get_vertexCount(), 4);
    mesh->set_triangles(Ints({0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(Values(mesh->get_triangles()), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    mesh->RecalculateNormals();
    Ref<scriptrt::Array<Q::Vector3>> normals = mesh->get_normals();
    ASSERT_EQ(normals->get_Length(), 4);
    EXPECT_EQ((*normals)[3].z, 1.0f);
    const Q::Bounds bounds = mesh->get_bounds();
    EXPECT_EQ(bounds.m_Center.x, 1.0f);
    EXPECT_EQ(bounds.m_Extents.y, 1.0f);
    mesh->set_bounds(Q::Bounds{Q::Vector3{5, 5, 5}, Q::Vector3{1, 1, 1}});
    EXPECT_EQ(mesh->get_bounds().m_Center.x, 5.0f);
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->get_bounds().m_Center.x, 1.0f);

    Ref<scriptrt::Array<Q::Color32>> colors = scriptrt::Array<Q::Color32>::New(4);
    (*colors)[2] = Q::Color32{10, 20, 30, 40};
    mesh->set_colors32(colors);
    EXPECT_EQ((*mesh->get_colors32())[2].b, 30);
    EXPECT_NEAR((*mesh->get_colors())[2].a, 40 / 255.0f, 1e-6) << "colors and colors32 share the channel";
    EXPECT_EQ(mesh->get_uv2()->get_Length(), 0) << "an absent channel reads as an empty array";
}

TEST(MeshBindings, IndicesPerSubMeshAndTheirErrors)
{
    Ref<Q::Mesh> mesh = Q::Mesh::New();
    mesh->set_vertices(Square());
    NativeOf(mesh)->SetSubMeshCount(2, false);
    mesh->SetTriangles(Ints({0, 1, 2}), 0);
    mesh->SetIndices(Ints({2, 3}), Q::MeshTopology::Lines, 1);
    EXPECT_EQ(Values(mesh->GetIndices(1)), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(Values(mesh->get_triangles()), (std::vector<int32_t>{0, 1, 2}));
    LogRecorder log;
    EXPECT_EQ(mesh->GetIndices(2)->get_Length(), 0);
    EXPECT_EQ(log.Count(kLogTypeError, "Failed getting indices. Submesh index is out of bounds."), 1u);
    EXPECT_EQ(mesh->GetTriangles(-1)->get_Length(), 0);
    EXPECT_EQ(log.Count(kLogTypeError, "Failed getting triangles. Submesh index is out of bounds."), 1u);
    EXPECT_EQ(mesh->GetTriangles(1)->get_Length(), 0);
    EXPECT_EQ(log.Count(kLogTypeError, "Submesh topology is lines or points."), 1u);
    mesh->set_triangles(Ints({3, 2, 1}));
    EXPECT_EQ(mesh->get_subMeshCount(), 1) << "the triangles setter replaces every sub-mesh";
}

TEST(MeshBindings, UnreadableMeshesRefuseWithTheirMessages)
{
    Ref<Q::Mesh> mesh = Q::Mesh::New();
    mesh->set_vertices(Square());
    NativeOf(mesh)->SetName("Boat");
    NativeOf(mesh)->SetIsReadable(false);
    LogRecorder log;
    EXPECT_EQ(mesh->get_vertices()->get_Length(), 0);
    EXPECT_EQ(log.Count(kLogTypeError, "Not allowed to access vertices on mesh 'Boat'"), 1u);
    mesh->set_uv(scriptrt::Array<Q::Vector2>::New(4));
    EXPECT_EQ(log.Count(kLogTypeError, "Not allowed to access uv on mesh 'Boat'"), 1u);
    EXPECT_EQ(mesh->get_triangles()->get_Length(), 0);
    EXPECT_EQ(log.Count(kLogTypeError, "Not allowed to access triangles/indices on mesh 'Boat'"), 1u);
    mesh->RecalculateNormals();
    EXPECT_EQ(log.Count(kLogTypeError, "Not allowed to call RecalculateNormals() on mesh 'Boat'"), 1u);
    EXPECT_FALSE(NativeOf(mesh)->GetVertexData().HasChannel(kShaderChannelNormal));
}

TEST(MeshBindings, ListsPassTheirCountAndBadUVIndicesLog)
{
    Ref<Q::Mesh> mesh = Q::Mesh::New();
    Ref<System::Collections::Generic::List<Q::Vector3>> list = System::Collections::Generic::List<Q::Vector3>::New(16);
    for (int i = 0; i < 5; ++i)
        list->Add(Q::Vector3{float(i), 0, 0});
    mesh->SetVertices(list);
    EXPECT_EQ(mesh->get_vertexCount(), 5);
    Ref<System::Collections::Generic::List<Q::Vector2>> uvs = System::Collections::Generic::List<Q::Vector2>::New();
    for (int i = 0; i < 5; ++i)
        uvs->Add(Q::Vector2{0.5f, float(i)});
    LogRecorder log;
    mesh->SetUVs(4, uvs);
    EXPECT_EQ(log.Count(kLogTypeError, "The uv index is invalid (must be in [0..3])"), 1u);
    mesh->SetUVs(-1, uvs); // taken as unsigned: beyond the last set too
    EXPECT_EQ(log.Count(kLogTypeError, ""), 2u);
    EXPECT_EQ(mesh->get_uv()->get_Length(), 0) << "nothing written";
    mesh->SetUVs(1, uvs);
    EXPECT_EQ((*mesh->get_uv2())[4].y, 4.0f);
    EXPECT_EQ(RaisedBy([] { Q::Mesh::GetUVChannel(4); }).rfind("System.ArgumentException", 0), 0u);

    auto hasChannel = ResolveStub<bool(System::Object*, int32_t)>(
        "QuellinEngine.Mesh::HasChannel(QuellinEngine.Mesh/InternalShaderChannel)");
    EXPECT_FALSE(hasChannel(mesh.get(), -1));
    auto extract =
        ResolveStub<System::Object*(System::Object*)>("QuellinEngine.Mesh::ExtractArrayFromList(System.Object)");
    EXPECT_EQ(extract(nullptr), nullptr);
    auto badIndices = ResolveStub<void(System::Object*)>("QuellinEngine.Mesh::PrintErrorBadSubmeshIndexIndices()");
    EXPECT_EQ(RaisedBy([&] { badIndices(nullptr); }), "");
}

TEST(MeshBindings, TrianglesPerSubMeshAreTheNativeListsForEveryTopology)
{
    // Indices past 32767 as well, which must widen without a sign; an empty triangle list; and
    // the topologies that are converted (quads, strips) or refused (lines).
    Ref<scriptrt::Array<Q::Vector3>> points = scriptrt::Array<Q::Vector3>::New(40000);
    for (int32_t i = 0; i < 40000; ++i)
        (*points)[i] = Q::Vector3{float(i % 200), float(i / 200), 0};
    struct Case
    {
        int32_t topology;
        std::vector<int32_t> indices;
    };
    const Case cases[] = {
        {Q::MeshTopology::Triangles, {0, 1, 2, 39999, 32768, 32767, 5, 4, 3}},
        {Q::MeshTopology::Triangles, {}},
        {Q::MeshTopology::Quads, {0, 1, 2, 3, 39996, 39997, 39998, 39999}},
        {int32_t(kPrimitiveTriangleStrip), {0, 1, 2, 3, 3, 4, 5}},
        {Q::MeshTopology::Lines, {7, 8, 9, 10}},
    };
    Ref<Q::Mesh> mesh = Q::Mesh::New();
    mesh->set_vertices(points);
    NativeOf(mesh)->SetSubMeshCount(int32_t(std::size(cases)), false);
    for (size_t s = 0; s < std::size(cases); ++s)
    {
        Ref<scriptrt::Array<int32_t>> indices = scriptrt::Array<int32_t>::New(int64_t(cases[s].indices.size()));
        for (size_t i = 0; i < cases[s].indices.size(); ++i)
            (*indices)[int64_t(i)] = cases[s].indices[i];
        mesh->SetIndices(indices, cases[s].topology, int32_t(s));
    }
    for (int32_t s = 0; s < int32_t(std::size(cases)); ++s)
    {
        std::vector<uint32_t> native;
        size_t nativeErrors = 0;
        {
            LogRecorder log;
            NativeOf(mesh)->GetTrianglesForScript(s, native);
            nativeErrors = log.Count(kLogTypeError, "");
        }
        LogRecorder log;
        const std::vector<int32_t> got = Values(mesh->GetTriangles(s));
        EXPECT_EQ(got, std::vector<int32_t>(native.begin(), native.end())) << "sub-mesh " << s;
        EXPECT_EQ(log.Count(kLogTypeError, ""), nativeErrors) << "sub-mesh " << s;
    }
}
