// VertexHelper: appends with their defaults, quads, the three stream operations, the mesh round
// trip with a channel the mesh lacks, and the vertex limit of WriteToMesh.
#include <gtest/gtest.h>

#include "ScriptAPI/Mesh.h"
#include "ScriptUI/Core/Tests/UITestWorld.h"
#include "ScriptUI/Core/VertexHelper.h"

namespace UITests
{
namespace
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;
using VertexList = System::Collections::Generic::List<UIVertex>;
using IndexList = System::Collections::Generic::List<int32_t>;

class VertexHelperTest : public UIWorldTest
{
protected:
    static UIVertex Vertex(float x, float y)
    {
        UIVertex v = UIVertex::S().simpleVert;
        v.position = Vector3(x, y, 0);
        v.uv0 = Vector2(x / 10, y / 10);
        v.uv1 = Vector2(1, 2);
        v.color = Color32(10, 20, 30, 40);
        return v;
    }
    static std::vector<int32_t> Indices(VertexHelper* vh)
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < vh->get_indexCount(); ++i)
            out.push_back(vh->get_indices()->get_Item(i));
        return out;
    }
};

TEST_F(VertexHelperTest, AppendsUseTheDefaultsAndQuadsNumberOnFromTheCount)
{
    Ref<VertexHelper> vh = VertexHelper::New();
    vh->AppendVertex(Vector3(1, 2, 3), Color32(1, 2, 3, 4), Vector2(5, 6));
    UIVertex read{};
    vh->ReadVertex(read, 0);
    EXPECT_EQ(read.uv1.x, 0);
    EXPECT_EQ(read.normal.z, -1);
    EXPECT_EQ(read.tangent.x, 1);
    EXPECT_EQ(read.tangent.w, -1);
    EXPECT_EQ(read.color.a, 4);

    vh->Reset();
    Ref<scriptrt::Array<UIVertex>> quad = scriptrt::Array<UIVertex>::New(4);
    for (int i = 0; i < 4; ++i)
        (*quad)[i] = Vertex(float(i), 0);
    vh->AppendQuad(quad);
    vh->AppendQuad(quad);
    EXPECT_EQ(Indices(vh.get()), (std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    EXPECT_EQ(vh->get_vertexCount(), 8);

    Ref<scriptrt::Array<UIVertex>> short3 = scriptrt::Array<UIVertex>::New(3);
    bool threw = false;
    try
    {
        vh->AppendQuad(short3);
    }
    catch (scriptrt::Catch<System::IndexOutOfRangeException>)
    {
        threw = true;
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(vh->get_vertexCount(), 11) << "the records that exist were appended";

    UIVertex written = Vertex(7, 7);
    vh->WriteVertex(written, 2);
    vh->ReadVertex(read, 2);
    EXPECT_EQ(read.position.x, 7);
    EXPECT_EQ(read.uv1.y, 2);
}

TEST_F(VertexHelperTest, StreamOperations)
{
    Ref<VertexHelper> vh = VertexHelper::New();
    for (int i = 0; i < 4; ++i)
        vh->AppendVertex(Vertex(float(i), float(i)));
    vh->AppendTriangle(0, 1, 2);
    vh->AppendTriangle(2, 3, 0);
    Ref<VertexList> stream = VertexList::New();
    vh->ReadTriangleStream(stream);
    ASSERT_EQ(stream->get_Count(), 6) << "one record per index";
    EXPECT_EQ(stream->get_Item(3).position.x, 2);
    EXPECT_EQ(stream->get_Item(5).position.x, 0);

    vh->Reset();
    vh->AppendTriangleStream(stream);
    EXPECT_EQ(vh->get_vertexCount(), 6);
    EXPECT_EQ(Indices(vh.get()), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));

    Ref<VertexHelper> ten = VertexHelper::New();
    for (int i = 0; i < 10; ++i)
        ten->AppendVertex(Vertex(float(i), 0));
    ten->AppendTriangle(7, 8, 9);
    Ref<VertexList> four = VertexList::New();
    for (int i = 0; i < 4; ++i)
        four->Add(Vertex(float(100 + i), 0));
    Ref<IndexList> more = IndexList::New();
    more->Add(0);
    more->Add(1);
    more->Add(2);
    ten->AppendVertexStream(four, more);
    EXPECT_EQ(ten->get_vertexCount(), 4) << "the attributes are replaced";
    EXPECT_EQ(ten->get_uv0s()->get_Count(), 4);
    EXPECT_EQ(Indices(ten.get()), (std::vector<int32_t>{7, 8, 9, 0, 1, 2})) << "the indices are appended";
    UIVertex read{};
    ten->ReadVertex(read, 3);
    EXPECT_EQ(read.position.x, 103);
    ten->ReleaseLists();
    EXPECT_EQ(ten->get_vertexCount(), 0);
}

TEST_F(VertexHelperTest, MeshRoundTripFillsChannelsTheMeshLacks)
{
    Ref<Mesh> plain = Mesh::New();
    Ref<scriptrt::Array<Vector3>> positions = scriptrt::Array<Vector3>::New(3);
    (*positions)[1] = Vector3(1, 0, 0);
    (*positions)[2] = Vector3(0, 1, 0);
    plain->set_vertices(positions);
    Ref<scriptrt::Array<int32_t>> tris = scriptrt::Array<int32_t>::New(3);
    (*tris)[1] = 1;
    (*tris)[2] = 2;
    plain->set_triangles(tris);

    Ref<VertexHelper> vh = VertexHelper::New(plain);
    EXPECT_EQ(vh->get_vertexCount(), 3);
    for (auto count : {vh->get_colors()->get_Count(), vh->get_uv0s()->get_Count(), vh->get_uv1s()->get_Count(),
                       vh->get_normals()->get_Count(), vh->get_tangents()->get_Count()})
        EXPECT_EQ(count, 3) << "every list as long as the positions";
    UIVertex read{};
    vh->ReadVertex(read, 2);
    EXPECT_EQ(read.color.r, 255);
    EXPECT_EQ(read.normal.z, -1);
    EXPECT_EQ(read.tangent.w, -1);
    EXPECT_EQ(Indices(vh.get()), (std::vector<int32_t>{0, 1, 2}));

    vh->get_uv1s()->set_Item(1, Vector2(0.5f, 0.25f));
    Ref<Mesh> full = Mesh::New();
    vh->WriteToMesh(full);
    Ref<VertexHelper> back = VertexHelper::New(full);
    back->ReadVertex(read, 1);
    EXPECT_EQ(read.position.x, 1);
    EXPECT_EQ(read.uv1.x, 0.5f);
    EXPECT_EQ(back->get_indexCount(), 3);
}

TEST_F(VertexHelperTest, WriteToMeshVertexLimit)
{
    for (int32_t count : {64999, 65000})
    {
        Ref<VertexHelper> vh = VertexHelper::New();
        for (int32_t i = 0; i < count; ++i)
            vh->AppendVertex(Vector3(float(i), 0, 0), Color32(0, 0, 0, 255), Vector2(0, 0));
        Ref<Mesh> mesh = Mesh::New();
        bool threw = false;
        try
        {
            vh->WriteToMesh(mesh);
        }
        catch (scriptrt::Catch<System::ArgumentException>)
        {
            threw = true;
        }
        EXPECT_EQ(threw, count >= 65000) << count;
        EXPECT_EQ(mesh->get_vertexCount(), threw ? 0 : count);
        vh->ReleaseLists();
    }
}
} // namespace
} // namespace UITests
