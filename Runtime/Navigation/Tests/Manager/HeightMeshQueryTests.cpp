#include <gtest/gtest.h>

#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshScriptQueries.h"
#include "Runtime/Navigation/Tests/Manager/NavManagerTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
// One height mesh of the given triangles (x, y, z per vertex, three vertices each), with a
// one-leaf tree or none, and bounds around them.
HeightMeshData MakeHeightMesh(const std::vector<float>& corners, bool tree)
{
    HeightMeshData mesh;
    Vector3f lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (size_t i = 0; i < corners.size(); i += 3)
    {
        const Vector3f v(corners[i], corners[i + 1], corners[i + 2]);
        mesh.m_Vertices.push_back(v);
        mesh.m_Indices.push_back(int32_t(i / 3));
        lo = Vector3f(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
        hi = Vector3f(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
    }
    mesh.m_Bounds = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    if (tree)
    {
        HeightMeshBVNode root;
        root.min = lo;
        root.max = hi;
        root.i = -2; // an inner node over one leaf
        HeightMeshBVNode leaf = root;
        leaf.i = 0;
        leaf.n = int32_t(mesh.m_Indices.size() / 3);
        mesh.m_Nodes.push_back(root);
        mesh.m_Nodes.push_back(leaf);
    }
    return mesh;
}

float s_TerrainHeight = 0;
// A terrain manager whose every terrain is flat at s_TerrainHeight.
class FlatTerrains : public ITerrainManager
{
public:
    bool GetInterpolatedHeight(const Object*, const Vector3f&, const Vector3f&, float& out) override
    {
        out = s_TerrainHeight;
        return true;
    }
};
} // namespace

TEST(HeightMeshQuery, FindsTheGroundBelowThePoint)
{
    // A flat triangle at height 2 over [0, 4] × [0, 4], and one at 5 over the same ground.
    const std::vector<float> flat = {0, 2, 0, 0, 2, 4, 4, 2, 0};
    const std::vector<float> high = {0, 5, 0, 0, 5, 4, 4, 5, 0};
    // Only the corner (1.0, 1.0) of the square around (1.05, 1.05) with tolerance 0.05 meets it.
    const std::vector<float> corner = {1.0f, 3, 1.0f, 1.0f, 3, 0, 0, 3, 1.0f};
    struct Case
    {
        const char* label;
        std::vector<float> triangles;
        float at[3];
        float tolerance;
        bool found;
        float height;
    };
    const Case cases[] = {
        {"above the triangle", flat, {1, 1.9f, 1}, 0.1f, true, 2.0f}, // 1.9 + 0.5 is above 2
        {"below every triangle", flat, {1, 1.0f, 1}, 0.1f, false, 0},
        {"the highest below wins",
         [&] {
             auto t = flat;
             t.insert(t.end(), high.begin(), high.end());
             return t;
         }(),
         {1, 6, 1},
         0.1f,
         true,
         5.0f},
        {"beside the triangle", flat, {6, 3, 6}, 0.1f, false, 0},
        {"corner touch counts", corner, {1.05f, 4, 1.05f}, 0.05f, true, 3.0f},
        {"tolerance 0 still searches", flat, {1, 3, 1}, 0.0f, true, 2.0f},
    };
    for (bool tree : {false, true})
        for (const Case& c : cases)
        {
            dynamic_array<HeightMeshData> meshes(kMemTempAlloc);
            meshes.push_back(MakeHeightMesh(c.triangles, tree));
            dynamic_array<HeightmapData> terrains(kMemTempAlloc);
            HeightMeshQuery query;
            query.Init(0.5f, c.tolerance);
            query.AddTile(3, meshes, terrains);
            float p[3] = {c.at[0], c.at[1], c.at[2]};
            EXPECT_EQ(query.GetHeight(p), c.found) << c.label << " tree " << tree;
            EXPECT_EQ(p[1], c.found ? c.height : c.at[1]) << c.label << " tree " << tree;
        }
}

TEST(HeightMeshQuery, TilesSettingsAndTerrains)
{
    HeightMeshQuery query;
    query.Init(0.5f, 0);
    EXPECT_EQ(query.GetTolerance(), 0.001f);
    dynamic_array<HeightMeshData> none(kMemTempAlloc);
    dynamic_array<HeightmapData> noTerrain(kMemTempAlloc);
    query.AddTile(1, none, noTerrain);
    EXPECT_FALSE(query.HasTile(1));
    query.RemoveTile(1); // nothing registered: nothing happens
    float p[3] = {1, 1, 1};
    EXPECT_FALSE(query.GetHeight(p));

    // A terrain at 1 and a height mesh at 1.8 under a point at 2 after the offset: the mesh is
    // closer; a terrain at 1.95 is closer still.
    dynamic_array<HeightMeshData> meshes(kMemTempAlloc);
    meshes.push_back(MakeHeightMesh({0, 1.8f, 0, 0, 1.8f, 4, 4, 1.8f, 0}, true));
    dynamic_array<HeightmapData> terrains(kMemTempAlloc);
    terrains.push_back(HeightmapData());
    query.AddTile(2, meshes, terrains);
    FlatTerrains flat;
    ITerrainManager* installed = GetTerrainManagerInterface();
    SetTerrainManagerInterface(&flat);
    for (float terrain : {1.0f, 1.95f})
    {
        s_TerrainHeight = terrain;
        float q[3] = {1, 1.5f, 1};
        EXPECT_TRUE(query.GetHeight(q));
        EXPECT_EQ(q[1], terrain == 1.0f ? 1.8f : 1.95f);
    }
    SetTerrainManagerInterface(installed);
    query.RemoveTile(2);
    EXPECT_FALSE(query.HasTile(2));
}

TEST(HeightMeshQuery, MeshesNamingMissingPartsAreLeftOut)
{
    struct Case
    {
        const char* label;
        void (*damage)(HeightMeshData&);
    };
    const Case cases[] = {
        {"index past the vertices", [](HeightMeshData& m) { m.m_Indices[1] = 3; }},
        {"negative index", [](HeightMeshData& m) { m.m_Indices[0] = -1; }},
        {"index count not whole triangles", [](HeightMeshData& m) { m.m_Indices.push_back(0); }},
        {"leaf past the triangles", [](HeightMeshData& m) { m.m_Nodes[1].n = 2; }},
        {"escape past the nodes", [](HeightMeshData& m) { m.m_Nodes[0].i = -3; }},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        dynamic_array<HeightMeshData> meshes(kMemTempAlloc);
        meshes.push_back(MakeHeightMesh({0, 2, 0, 0, 2, 4, 4, 2, 0}, true));
        c.damage(meshes[0]);
        dynamic_array<HeightmapData> terrains(kMemTempAlloc);
        HeightMeshQuery query;
        query.Init(0.5f, 0.1f);
        query.AddTile(1, meshes, terrains);
        EXPECT_FALSE(query.HasTile(1)) << c.label;
        EXPECT_EQ(log.Count(kLogTypeError, "height mesh"), 1u) << c.label;
        float p[3] = {1, 3, 1};
        EXPECT_FALSE(query.GetHeight(p)) << c.label;
    }
}

TEST(HeightMeshQuery, SamplingTakesTheHeightMeshHeight)
{
    NavMeshManager& manager = *GetNavMeshManager();
    NavMeshData* data = NewNavMeshData(SquareInput(0, 0, 8, 8, kTestParams));
    // The ground lies 0.3 above the baked surface at height 0.
    data->GetHeightMeshes().push_back(
        MakeHeightMesh({-1, 0.3f, -1, -1, 0.3f, 9, 9, 0.3f, -1, 9, 0.3f, -1, -1, 0.3f, 9, 9, 0.3f, 9}, false));
    ASSERT_EQ(manager.LoadData(data), 1u);
    NavMeshHit hit;
    const float at[3] = {4, 0, 4};
    ASSERT_TRUE(NavMesh::SamplePosition(&manager, hit, at, NavMeshSampleFilter(~0u), 1.0f));
    EXPECT_FLOAT_EQ(hit.position[1], 0.3f);
    DestroyObject(data);
    EXPECT_EQ(manager.GetHeightMeshQuery(), nullptr);
}
