#include <cmath>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Probes/ReflectionProbeManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Geometry/TriStripper.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TerrainSplats.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
// A terrain asset of `resolution` samples with the test surface (or a surface of world
// coordinates, so that tiles side by side meet).
TerrainData& HillyData(TerrainScene& scene, int32_t resolution, const Vector3f& size, const Vector3f& origin = {},
                       bool world = false)
{
    TerrainData& data = scene.MakeData(resolution, size);
    Heightmap& map = data.GetHeightmap();
    const int32_t n = map.GetWidth();
    std::vector<float> heights(size_t(n) * size_t(n));
    for (int32_t z = 0; z < n; ++z)
        for (int32_t x = 0; x < n; ++x)
        {
            const float wx = origin.x + size.x * float(x) / float(n - 1);
            const float wz = origin.z + size.z * float(z) / float(n - 1);
            heights[size_t(z) * size_t(n) + size_t(x)] =
                world ? 0.5f + 0.3f * std::sin(wx * 0.07f) * std::cos(wz * 0.05f) : TestSurface(x, z);
        }
    map.SetHeights(0, 0, n, n, heights.data(), heights.size());
    return data;
}

// The level drawn over every finest cell of the renderers of a grid (renderer (gx, gz) of a
// side x side grid), -1 where nothing is drawn.
std::map<std::pair<int32_t, int32_t>, int32_t> DrawnLevels(const std::vector<TerrainRenderer*>& grid, int32_t side)
{
    std::map<std::pair<int32_t, int32_t>, int32_t> levels;
    for (int32_t gz = 0; gz < side; ++gz)
        for (int32_t gx = 0; gx < side; ++gx)
        {
            const TerrainRenderer& r = *grid[size_t(gz * side + gx)];
            const int32_t cells = 1 << r.GetLevels();
            for (const QuadTreeNode& node : r.GetNodes())
            {
                if (node.state != QuadTreeNode::kDrawn)
                    continue;
                const int32_t span = 1 << node.level;
                for (int32_t z = node.z * span; z < (node.z + 1) * span; ++z)
                    for (int32_t x = node.x * span; x < (node.x + 1) * span; ++x)
                    {
                        auto key = std::make_pair(gx * cells + x, gz * cells + z);
                        EXPECT_EQ(levels.count(key), 0u) << "cell drawn twice";
                        levels[key] = node.level;
                    }
            }
        }
    return levels;
}

// The largest level difference of drawn patches that touch (cells side by side).
int32_t LargestStep(const std::map<std::pair<int32_t, int32_t>, int32_t>& levels)
{
    int32_t largest = 0;
    for (const auto& [cell, level] : levels)
        for (const std::pair<int32_t, int32_t>& next :
             {std::make_pair(cell.first + 1, cell.second), std::make_pair(cell.first, cell.second + 1)})
        {
            auto it = levels.find(next);
            if (it != levels.end())
                largest = std::max(largest, std::abs(it->second - level));
        }
    return largest;
}

int32_t Area2(const uint16_t* t)
{
    const int32_t ai = t[0] / 17, aj = t[0] % 17, bi = t[1] / 17, bj = t[1] % 17, ci = t[2] / 17, cj = t[2] % 17;
    return (bi - ai) * (cj - aj) - (bj - aj) * (ci - ai);
}

// A test device that lives for the scope.
struct DeviceScope
{
    DeviceScope()
    {
        previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
        SetGfxDevice(&device);
    }
    ~DeviceScope()
    {
        ClearAllIntermediateRenderers();
        SetGfxDevice(previous);
    }
    TestGfxDevice device;
    GfxDevice* previous = nullptr;
};

uint32_t CountMaterial(int32_t materialID)
{
    IntermediateRenderers& list = GetSceneIntermediateRenderers();
    uint32_t count = 0;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        if (list.GetRenderer(i)->GetMaterialInstanceID(0) == materialID)
            ++count;
    return count;
}
} // namespace

TEST(TerrainRenderer, EveryStitchPatternCoversThePatchWithOneWinding)
{
    for (int32_t mask = 0; mask < 16; ++mask)
    {
        const PatchIndices p = GetPatchIndices(mask);
        const int32_t stitched = 4 - __builtin_popcount(unsigned(mask));
        ASSERT_EQ(p.count % 3, 0u);
        EXPECT_EQ(p.count / 3, uint32_t(512 - 8 * stitched)) << mask;
        int32_t area = 0;
        std::map<std::pair<int32_t, int32_t>, int32_t> edges; // directed edge -> uses
        for (uint32_t t = 0; t < p.count; t += 3)
        {
            const int32_t a2 = Area2(p.indices + t);
            EXPECT_LT(a2, 0) << "mask " << mask << " triangle " << t / 3;
            area -= a2;
            for (int32_t e = 0; e < 3; ++e)
                ++edges[std::make_pair(p.indices[t + e], p.indices[t + (e + 1) % 3])];
        }
        EXPECT_EQ(area, 2 * 256) << mask;
        // No edge is walked twice the same way (no overlap); inner edges are walked both ways,
        // border edges once (no hole), and a stitched side uses its even vertices only.
        for (const auto& [edge, uses] : edges)
        {
            EXPECT_EQ(uses, 1) << mask;
            const int32_t ai = edge.first / 17, aj = edge.first % 17, bi = edge.second / 17, bj = edge.second % 17;
            const bool border = (ai == bi && (ai == 0 || ai == 16)) || (aj == bj && (aj == 0 || aj == 16));
            EXPECT_EQ(edges.count(std::make_pair(edge.second, edge.first)), border ? 0u : 1u) << mask;
            const bool sides[4] = {ai == 0 && bi == 0, ai == 16 && bi == 16, aj == 16 && bj == 16, aj == 0 && bj == 0};
            for (int32_t s = 0; s < 4; ++s)
                if (sides[s] && (mask & (1 << s)) == 0)
                {
                    const int32_t along0 = s < 2 ? aj : ai, along1 = s < 2 ? bj : bi;
                    EXPECT_EQ(along0 % 2, 0) << mask;
                    EXPECT_EQ(along1 % 2, 0) << mask;
                }
        }
    }
}

TEST(TerrainRenderer, LevelOfDetailCases)
{
    TerrainScene scene;
    TerrainData& data = HillyData(scene, 257, Vector3f(512, 80, 512)); // 4 levels
    const float k = TerrainRenderer::ComputeLODScale(0.3f, 60, 240, 5);
    struct Case
    {
        const char* name;
        Vector3f camera;
        int32_t maximumLevel;
        int32_t finestDrawn; // the level drawn where the camera stands (the root: 4)
        bool rootAlone;
    };
    const Case cases[] = {
        {"far camera", Vector3f(50000, 0, 50000), 0, 4, true},
        {"inside a finest patch", Vector3f(10, 40, 10), 0, 0, false},
        {"inside, maximum 2", Vector3f(10, 40, 10), 2, 2, false},
        {"maximum above the level count", Vector3f(10, 40, 10), 9, 4, true},
        {"negative maximum", Vector3f(10, 40, 10), -3, 0, false},
    };
    for (const Case& c : cases)
    {
        TerrainRenderer renderer(data.GetInstanceID(), Vector3f(0, 0, 0));
        renderer.SelectLOD(c.camera, k, c.maximumLevel, 1000);
        const QuadTreeNode& root = renderer.GetNodes().back();
        EXPECT_EQ(root.state == QuadTreeNode::kDrawn, c.rootAlone) << c.name;
        int32_t drawn = 0;
        for (const QuadTreeNode& node : renderer.GetNodes())
            drawn += node.state == QuadTreeNode::kDrawn ? 1 : 0;
        if (c.rootAlone)
        {
            EXPECT_EQ(drawn, 1) << c.name;
        }
        // The patch under the camera's corner cell.
        const auto levels = DrawnLevels({&renderer}, 1);
        EXPECT_EQ(levels.at(std::make_pair(0, 0)), c.finestDrawn) << c.name;
        EXPECT_EQ(levels.size(), 256u) << c.name;
    }
}

TEST(TerrainRenderer, DrawnNeighboursDifferByAtMostOneLevel)
{
    TerrainScene scene;
    // Flat west of x = 128, rough east of it: seen from just east of the line, the rough side
    // refines to the finest level while the flat side stays coarse, three levels apart before the
    // rule.
    TerrainData& data = scene.MakeData(257, Vector3f(512, 300, 512));
    std::vector<float> heights(257 * 257);
    for (int32_t z = 0; z < 257; ++z)
        for (int32_t x = 0; x < 257; ++x)
            heights[size_t(z) * 257 + size_t(x)] = x <= 128 ? 0.5f : TestSurface(x * 3, z * 3);
    data.GetHeightmap().SetHeights(0, 0, 257, 257, heights.data(), heights.size());
    int32_t violations = 0;
    for (float pixelError : {0.5f, 1.0f, 2.0f, 5.0f, 10.0f, 20.0f, 50.0f})
    {
        TerrainRenderer renderer(data.GetInstanceID(), Vector3f(0, 0, 0));
        renderer.SelectLOD(Vector3f(260, 160, 100), TerrainRenderer::ComputeLODScale(0.3f, 60, 480, pixelError), 0,
                           1000);
        violations += LargestStep(DrawnLevels({&renderer}, 1)) >= 2 ? 1 : 0;
        renderer.EnforceNeighbourLevels();
        const auto after = DrawnLevels({&renderer}, 1);
        EXPECT_EQ(after.size(), 256u) << pixelError;
        EXPECT_LE(LargestStep(after), 1) << pixelError;
    }
    EXPECT_GT(violations, 0);
}

TEST(TerrainRenderer, ALinkedGridKeepsTheOneLevelRuleAcrossTiles)
{
    TerrainScene scene;
    std::vector<TerrainData*> data;
    std::vector<TerrainRenderer*> grid;
    for (int32_t gz = 0; gz < 2; ++gz)
        for (int32_t gx = 0; gx < 2; ++gx)
        {
            const Vector3f at(float(gx) * 256, 0, float(gz) * 256);
            data.push_back(&HillyData(scene, 129, Vector3f(256, 200, 256), at, true));
            grid.push_back(new TerrainRenderer(data.back()->GetInstanceID(), at));
        }
    grid[0]->m_Right = grid[1];
    grid[0]->m_Top = grid[2];
    grid[1]->m_Left = grid[0];
    grid[1]->m_Top = grid[3];
    grid[2]->m_Right = grid[3];
    grid[2]->m_Bottom = grid[0];
    grid[3]->m_Left = grid[2];
    grid[3]->m_Bottom = grid[1];
    // Close to tile 0's far corner from the shared one: fine there, coarse across the grid.
    const float k = TerrainRenderer::ComputeLODScale(0.3f, 60, 1080, 1);
    for (TerrainRenderer* r : grid)
        r->SelectLOD(Vector3f(250, 150, 250), k, 0, 1000);
    for (TerrainRenderer* r : grid)
        r->EnforceNeighbourLevels();
    const auto levels = DrawnLevels(grid, 2);
    EXPECT_EQ(levels.size(), 4u * 64u);
    EXPECT_LE(LargestStep(levels), 1);
    // A stitched side faces a coarser drawn neighbour across the tile border.
    for (TerrainRenderer* r : grid)
        delete r;
}

TEST(TerrainRenderer, NormalsMatchAlongASharedTileBorder)
{
    TerrainScene scene;
    TerrainData& west = HillyData(scene, 65, Vector3f(64, 40, 64), Vector3f(0, 0, 0), true);
    TerrainData& east = HillyData(scene, 65, Vector3f(64, 40, 64), Vector3f(64, 0, 0), true);
    TerrainRenderer a(west.GetInstanceID(), Vector3f(0, 0, 0));
    TerrainRenderer b(east.GetInstanceID(), Vector3f(64, 0, 0));
    a.m_Right = &b;
    b.m_Left = &a;
    std::vector<TerrainPatchVertex> left(TerrainRenderer::kVertexCount), right(TerrainRenderer::kVertexCount);
    a.GeneratePatchVertices(3, 1, 0, left.data()); // the west tile's last column of patches
    b.GeneratePatchVertices(0, 1, 0, right.data());
    for (int32_t j = 0; j < 17; ++j)
    {
        const TerrainPatchVertex& l = left[size_t(16 * 17 + j)];
        const TerrainPatchVertex& r = right[size_t(j)];
        EXPECT_NEAR(l.position.y, r.position.y, 1e-4f) << j;
        EXPECT_NEAR(l.normal.x, r.normal.x, 1e-5f) << j;
        EXPECT_NEAR(l.normal.y, r.normal.y, 1e-5f) << j;
        EXPECT_NEAR(l.normal.z, r.normal.z, 1e-5f) << j;
    }
    // Unlinked, the border normals read clamped samples and differ.
    a.m_Right = nullptr;
    a.GeneratePatchVertices(3, 1, 0, left.data());
    float largest = 0;
    for (int32_t j = 0; j < 17; ++j)
        largest = std::max(largest, std::fabs(left[size_t(16 * 17 + j)].normal.x - right[size_t(j)].normal.x));
    EXPECT_GT(largest, 1e-3f);
}

TEST(TerrainRenderer, SubmissionMakesRenderersPerPassAndReusesBuffers)
{
    DeviceScope device;
    TerrainScene scene;
    TerrainData& data = HillyData(scene, 65, Vector3f(256, 60, 256));
    TerrainRenderer renderer(data.GetInstanceID(), Vector3f(0, 0, 0));
    const int32_t passes[2] = {9101, 9102};
    TerrainSubmitContext context;
    context.passMaterials = passes;
    context.passCount = 2;
    context.baseMapMaterial = 9200;
    const float k = TerrainRenderer::ComputeLODScale(0.3f, 60, 480, 5);
    // The base-map distance crosses the terrain: near patches draw per pass, far ones once.
    renderer.SelectLOD(Vector3f(5, 30, 5), k, 0, 60);
    renderer.EnforceNeighbourLevels();
    renderer.SubmitNodes(context);
    uint32_t nearPatches = 0, farPatches = 0;
    std::vector<const TerrainPatchBuffer*> held;
    for (const QuadTreeNode& node : renderer.GetNodes())
        if (node.state == QuadTreeNode::kDrawn)
        {
            ((node.flags & QuadTreeNode::kNear) != 0 ? nearPatches : farPatches) += 1;
            EXPECT_NE(node.vertexBuffer, nullptr);
            EXPECT_NE(node.indexBuffer, nullptr);
            held.push_back(node.vertexBuffer);
        }
    ASSERT_GT(nearPatches, 0u);
    ASSERT_GT(farPatches, 0u);
    EXPECT_EQ(CountMaterial(9101), nearPatches);
    EXPECT_EQ(CountMaterial(9102), nearPatches);
    EXPECT_EQ(CountMaterial(9200), farPatches);
    // The same view next frame keeps every buffer.
    ClearAllIntermediateRenderers();
    renderer.SelectLOD(Vector3f(5, 30, 5), k, 0, 60);
    renderer.EnforceNeighbourLevels();
    renderer.SubmitNodes(context);
    size_t i = 0;
    for (const QuadTreeNode& node : renderer.GetNodes())
        if (node.state == QuadTreeNode::kDrawn)
        {
            EXPECT_EQ(node.vertexBuffer, held[i++]);
        }
    EXPECT_EQ(renderer.GetFreeVertexBufferCount(), 0u);
    // Far away only the root is drawn: the other patches' buffers return, and the root takes the
    // first one returned.
    ClearAllIntermediateRenderers();
    renderer.SelectLOD(Vector3f(50000, 30, 50000), k, 0, 60);
    renderer.EnforceNeighbourLevels();
    const size_t drawnBefore = held.size();
    renderer.SubmitNodes(context);
    EXPECT_EQ(renderer.GetNodes().back().state, QuadTreeNode::kDrawn);
    EXPECT_EQ(renderer.GetFreeVertexBufferCount(), drawnBefore - 1);
    EXPECT_EQ(renderer.GetNodes().back().vertexBuffer, held[0]);
    EXPECT_EQ(CountMaterial(9200), 1u);
    // A renderer whose node went adds no render node.
    IntermediateRenderers& list = GetSceneIntermediateRenderers();
    ASSERT_EQ(list.GetCount(), 1u);
    auto* patch = static_cast<QuadTreeNodeRenderer*>(list.GetRenderer(0));
    patch->Forget();
    RenderNodeQueue queue(kMemRenderer);
    PageAllocatorCursor cursor(queue.GetPageAllocator());
    queue.GetNodeStorage().resize_uninitialized(1);
    const RenderNodeRequest request = {patch, 0.0f, 0, &cursor};
    EXPECT_EQ(patch->AddAsRenderNode(queue, request), -1);
}

TEST(TerrainRenderer, AHeightsChangeReleasesDrawnPatchesAndRebuildsTheNodes)
{
    DeviceScope device;
    TerrainScene scene;
    TerrainData& data = HillyData(scene, 65, Vector3f(256, 60, 256));
    TerrainRenderer renderer(data.GetInstanceID(), Vector3f(0, 0, 0));
    const int32_t pass = 9101;
    TerrainSubmitContext context;
    context.passMaterials = &pass;
    context.passCount = 1;
    renderer.SelectLOD(Vector3f(50000, 0, 50000), 1, 0, 60);
    renderer.SubmitNodes(context);
    const float oldTop = renderer.GetNodes().back().bounds.GetMax().y;
    ClearAllIntermediateRenderers();
    const float flat = 1.0f;
    std::vector<float> ones(65 * 65, flat);
    data.GetHeightmap().SetHeights(0, 0, 65, 65, ones.data(), ones.size());
    renderer.ReleaseDrawnNodes();
    renderer.RebuildNodes();
    EXPECT_EQ(renderer.GetFreeVertexBufferCount(), 1u);
    for (const QuadTreeNode& node : renderer.GetNodes())
        EXPECT_EQ(node.state, QuadTreeNode::kHidden);
    EXPECT_NE(renderer.GetNodes().back().bounds.GetMax().y, oldTop);
    EXPECT_NEAR(renderer.GetNodes().back().bounds.GetMax().y, 60.0f, 1e-3f);
}

TEST(TerrainSplats, FixedPointConversionsSaturate)
{
    struct Case
    {
        double value;
        int32_t expected;
    };
    const Case cases[] = {
        {1.5, 98304},       {-1.5, -98304}, {1e12, 2147483647}, {-1e12, -2147483647 - 1}, {std::nan(""), 0},
        {1.0 / 65536.0, 1}, {0.0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ToFixed16(c.value), c.expected) << c.value;
}

TEST(TerrainSplats, TheBaseMapBlendsTheLayersByTheirWeights)
{
    TerrainScene scene;
    TerrainData& data = scene.MakeData(33, Vector3f(64, 10, 64));
    SplatDatabase& splats = data.GetSplatDatabase();
    LogRecorder log;
    // Without layers the base map is opaque white.
    splats.m_BaseMapResolution = 16;
    Texture2D* map = GetBasemap(data);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetDataWidth(), 16);
    const ColorRGBAf white = map->GetPixel(0, 3, 5);
    EXPECT_FLOAT_EQ(white.r, 1.0f);
    EXPECT_FLOAT_EQ(white.a, 1.0f);
    // A red and a blue layer, weighted 127 and 128 everywhere (integer mode).
    const ColorRGBA32 colours[2] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 255)};
    std::vector<int32_t> textures;
    for (const ColorRGBA32& c : colours)
    {
        Texture2D* t = CreateTexture2D(8, 8, kTexFormatRGBA32, false, true);
        std::vector<ColorRGBA32> fill(64, c);
        t->SetAllPixels32(0, fill.data(), 64);
        textures.push_back(t->GetInstanceID());
        scene.objects.push_back(t->GetInstanceID());
        SplatPrototype layer;
        layer.texture = PPtr<Texture2D>(t->GetInstanceID());
        splats.m_Splats.push_back(layer);
    }
    splats.m_AlphamapResolution = 16;
    EnsureAlphamapTextures(data);
    ASSERT_EQ(splats.m_AlphaTextures.size(), 1u);
    std::vector<float> weights(16 * 16 * 2);
    for (size_t p = 0; p < 16 * 16; ++p)
    {
        weights[p * 2] = 127.0f / 255.0f;
        weights[p * 2 + 1] = 128.0f / 255.0f;
    }
    SetAlphamaps(data, 0, 0, 16, 16, weights.data());
    EXPECT_TRUE(splats.m_BaseMapDirty);
    std::vector<float> back(weights.size());
    GetAlphamaps(data, 0, 0, 16, 16, back.data());
    EXPECT_NEAR(back[37], 128.0f / 255.0f, 1e-6f);
    ASSERT_TRUE(GenerateBasemap(data));
    EXPECT_FALSE(splats.m_BaseMapDirty);
    std::vector<ColorRGBA32> texels(16 * 16);
    ASSERT_TRUE(splats.m_BaseMap->GetPixels32(0, texels.data(), int32_t(texels.size())));
    // 255 * 127 >> 8 and 255 * 128 >> 8.
    EXPECT_EQ(texels[40].r, 126);
    EXPECT_EQ(texels[40].g, 0);
    EXPECT_EQ(texels[40].b, 127);
    EXPECT_EQ(log.Count(kLogTypeError, "TerrainData is missing splat texture"), 0u);
    for (int32_t id : textures)
        (void)id;
}

TEST(SplatMaterials, NineAlphamapsMakeEightPassMaterials)
{
    TerrainScene scene;
    TerrainData& data = scene.MakeData(33, Vector3f(64, 10, 64));
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.m_AlphamapResolution = 16;
    splats.m_BaseMapResolution = 16;
    splats.m_Splats.resize_initialized(34);
    LogRecorder log;
    EnsureAlphamapTextures(data);
    for (const PPtr<Texture2D>& t : splats.m_AlphaTextures)
        scene.objects.push_back(t.GetInstanceID());
    ASSERT_EQ(splats.m_AlphaTextures.size(), 9u);
    SplatMaterials materials(data.GetInstanceID(), 1, 0, ColorRGBA32(127, 127, 127, 255), 0.078125f);
    int32_t ids[SplatMaterials::kMaxPasses];
    EXPECT_EQ(materials.GetPassMaterials(ids), 8);
    // The base-map material needs a base-map shader (this program has no default shader either).
    EXPECT_EQ(materials.GetBasemapMaterial() != nullptr, materials.GetBasemapShader() != nullptr);
    // Without the terrain shaders in this program every one falls back, with one error.
    EXPECT_EQ(log.Count(kLogTypeError, SplatMaterials::kMissingShadersText), 1u);
    // One alphamap left: one pass material.
    splats.m_AlphaTextures.resize_uninitialized(1);
    materials.Update();
    EXPECT_EQ(materials.GetPassMaterials(ids), 1);
}

namespace
{
struct FrameClock : GameClock
{
    int32_t frame = 1000;
    double GetFixedTime() const override { return 0; }
    double GetFrameTime() const override { return 0; }
    double GetCurTime() const override { return 0; }
    int32_t GetFrameCount() const override { return frame; }
};

struct ClockScope
{
    ClockScope() { SetGameClock(&clock); }
    ~ClockScope() { SetGameClock(nullptr); }
    FrameClock clock;
};

Camera& MakeCamera(TerrainScene& scene, const Vector3f& at)
{
    GameObject& go = scene.Make("Eye", at);
    Camera* camera = static_cast<Camera*>(AddComponentOfClass(go, 20));
    go.Activate();
    return *camera;
}

CullingParameters AllLayers()
{
    CullingParameters parameters = {};
    parameters.cullingMask = 0xFFFFFFFFu;
    return parameters;
}
} // namespace

TEST(TerrainManager, RendererSetsLastWhileTheirCameraCullsAndAHundredFramesMore)
{
    ClockScope clock;
    TerrainScene scene;
    TerrainData& data = HillyData(scene, 65, Vector3f(100, 20, 100));
    Terrain& terrain = scene.MakeTerrain("Ground", &data);
    Camera& camera = MakeCamera(scene, Vector3f(50, 40, -20));
    ITerrainManager* manager = GetTerrainManagerInterface();
    ASSERT_NE(manager, nullptr);
    manager->CullAllTerrains(camera, AllLayers());
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
    const TerrainRenderer* first = terrain.GetRendererSets()[0].terrain;
    clock.clock.frame += 100;
    terrain.CollectUnusedRenderers();
    EXPECT_EQ(terrain.GetRendererSets().size(), 1u) << "100 frames behind: kept";
    clock.clock.frame += 1;
    terrain.CollectUnusedRenderers();
    EXPECT_EQ(terrain.GetRendererSets().size(), 0u) << "101 frames behind: dropped";
    // A cull makes a new set; the same camera culling again keeps it.
    manager->CullAllTerrains(camera, AllLayers());
    manager->CullAllTerrains(camera, AllLayers());
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
    (void)first;
    // A camera whose mask leaves out the terrain's layer gets no set.
    camera.SetCullingMask(0);
    EXPECT_EQ(terrain.GetRenderersForCamera(camera, true), nullptr);
}

TEST(TerrainManager, NeighboursOfAnotherResolutionAreDroppedWithOneWarningEach)
{
    ClockScope clock;
    TerrainScene scene;
    TerrainData& small = HillyData(scene, 513, Vector3f(100, 20, 100));
    TerrainData& large = HillyData(scene, 1025, Vector3f(100, 20, 100));
    Terrain& west = scene.MakeTerrain("West", &small);
    Terrain& east = scene.MakeTerrain("East", &large, Vector3f(100, 0, 0));
    west.SetNeighbors(nullptr, nullptr, &east, nullptr);
    east.SetNeighbors(&west, nullptr, nullptr, nullptr);
    Camera& camera = MakeCamera(scene, Vector3f(100, 60, -50));
    LogRecorder log;
    for (int i = 0; i < 3; ++i)
        GetTerrainManagerInterface()->CullAllTerrains(camera, AllLayers());
    EXPECT_EQ(log.Count(kLogTypeWarning, TerrainManager::kNeighbourTexts[2]), 1u);
    EXPECT_EQ(log.Count(kLogTypeWarning, TerrainManager::kNeighbourTexts[0]), 1u);
    ASSERT_EQ(west.GetRendererSets().size(), 1u);
    EXPECT_EQ(west.GetRendererSets()[0].terrain->m_Right, nullptr);
    EXPECT_EQ(east.GetRendererSets()[0].terrain->m_Left, nullptr);
    ClearAllIntermediateRenderers();
}

TEST(TerrainManager, LightmapIndicesShiftAndOffsetAsTheirTablesSay)
{
    TerrainScene scene;
    TerrainData& data = HillyData(scene, 33, Vector3f(10, 10, 10));
    Terrain& a = scene.MakeTerrain("A", &data);
    Terrain& b = scene.MakeTerrain("B", &data);
    Terrain& c = scene.MakeTerrain("C", &data);
    a.SetLightmapIndices(3u | (7u << 16));
    b.SetLightmapIndices(0xFFFFu | (0xFFFEu << 16));
    c.SetLightmapIndices(5u | (3u << 16));
    ITerrainManager* manager = GetTerrainManagerInterface();
    // Slot 24: a merged scene's terrains move past the lightmaps already there.
    manager->ShiftLightmapIndices({a.GetInstanceID(), b.GetInstanceID(), data.GetInstanceID()}, 2, 1);
    EXPECT_EQ(a.m_LightmapIndex, 5);
    EXPECT_EQ(a.m_LightmapIndexDynamic, 8);
    EXPECT_EQ(b.m_LightmapIndex, 0xFFFF);
    EXPECT_EQ(b.m_LightmapIndexDynamic, 0xFFFE);
    EXPECT_EQ(c.m_LightmapIndex, 5) << "not listed";
    // Slot 25: a removed lightmap moves the indices from the threshold down.
    manager->OffsetLightmapIndices(4, -1, 4, -1);
    EXPECT_EQ(a.m_LightmapIndex, 4);
    EXPECT_EQ(a.m_LightmapIndexDynamic, 7);
    EXPECT_EQ(c.m_LightmapIndex, 4);
    EXPECT_EQ(c.m_LightmapIndexDynamic, 3) << "below the threshold";
    EXPECT_EQ(b.m_LightmapIndexDynamic, 0xFFFE);
    // Renderers take the real-time scale-offset composed with the dynamic UV scale-offset.
    a.m_DynamicUVST = Vector4f(0.5f, 0.25f, 0.1f, 0.2f);
    a.SetLightmapScaleOffset(1, Vector4f(2, 4, 1, 1));
    const Vector4f st = a.GetRendererLightmapScaleOffset(1);
    EXPECT_FLOAT_EQ(st.x, 1.0f);
    EXPECT_FLOAT_EQ(st.y, 1.0f);
    EXPECT_FLOAT_EQ(st.z, 1.2f);
    EXPECT_FLOAT_EQ(st.w, 1.8f);
}

TEST(TerrainManager, AZeroSizeAssetIsCulledButNotDrawn)
{
    ClockScope clock;
    DeviceScope device;
    TerrainScene scene;
    TerrainData& data = scene.MakeData(33, Vector3f(0, 10, 0));
    Terrain& terrain = scene.MakeTerrain("Flat", &data);
    Camera& camera = MakeCamera(scene, Vector3f(0, 10, -10));
    GetTerrainManagerInterface()->CullAllTerrains(camera, AllLayers());
    EXPECT_EQ(terrain.GetRendererSets().size(), 1u);
    const IntermediateRenderers* list = FindCameraIntermediateRenderers(camera);
    EXPECT_TRUE(list == nullptr || list->GetCount() == 0u);
}

TEST(TerrainManager, ARendererAnchoredToATerrainPicksProbesByItsBounds)
{
    TerrainScene scene;
    TerrainData& data = HillyData(scene, 65, Vector3f(100, 20, 100));
    Terrain& terrain = scene.MakeTerrain("Ground", &data, Vector3f(10, 0, 30));
    AABB bounds;
    int32_t index = 0, importance = 0;
    GetReflectionProbeAnchorBounds(terrain.GetGameObject().QueryComponent<Transform>(),
                                   AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), bounds, index, importance);
    const AABB expected = terrain.GetWorldBounds();
    EXPECT_EQ(bounds.GetCenter().x, expected.GetCenter().x);
    EXPECT_EQ(bounds.GetCenter().z, expected.GetCenter().z);
    EXPECT_EQ(bounds.GetExtent().x, 50.0f);
    EXPECT_EQ(index, -1);
    // An anchor without a terrain keeps the renderer's extent at the anchor.
    GameObject& plain = scene.Make("Plain", Vector3f(5, 5, 5));
    GetReflectionProbeAnchorBounds(plain.QueryComponent<Transform>(), AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)),
                                   bounds, index, importance);
    EXPECT_EQ(bounds.GetCenter().x, 5.0f);
    EXPECT_EQ(bounds.GetExtent().x, 1.0f);
}

TEST(TerrainManager, AHeightsChangeRebuildsTheRenderersAtTheNextCull)
{
    ClockScope clock;
    TerrainScene scene;
    TerrainData& data = HillyData(scene, 65, Vector3f(100, 20, 100));
    Terrain& terrain = scene.MakeTerrain("Ground", &data);
    Camera& camera = MakeCamera(scene, Vector3f(50, 40, -20));
    GetTerrainManagerInterface()->CullAllTerrains(camera, AllLayers());
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
    const TerrainRenderer* renderer = terrain.GetRendererSets()[0].terrain;
    const float before = renderer->GetNodes().back().bounds.GetMax().y;
    // Heights raised to the top: the change is pending until the next cull, which rebuilds the
    // nodes of the same renderer.
    std::vector<float> top(65 * 65, 1.0f);
    data.GetHeightmap().SetHeights(0, 0, 65, 65, top.data(), top.size());
    EXPECT_NE(terrain.GetPendingChanges() & TerrainData::kHeightsChanged, 0);
    EXPECT_EQ(renderer->GetNodes().back().bounds.GetMax().y, before);
    GetTerrainManagerInterface()->CullAllTerrains(camera, AllLayers());
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
    EXPECT_EQ(terrain.GetRendererSets()[0].terrain, renderer);
    EXPECT_NEAR(renderer->GetNodes().back().bounds.GetMax().y, 20.0f, 1e-3f);
    EXPECT_EQ(terrain.GetPendingChanges(), 0);
    // Moving the terrain drops its renderers at the next cull.
    terrain.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(5, 0, 0));
    const int32_t flushes = terrain.GetFlushCount();
    GetTerrainManagerInterface()->CullAllTerrains(camera, AllLayers());
    EXPECT_EQ(terrain.GetFlushCount(), flushes + 1);
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
    EXPECT_EQ(terrain.GetRendererSets()[0].terrain->GetTerrainPosition().x, 5.0f);
    ClearAllIntermediateRenderers();
}

TEST(TerrainSplats, TheBaseMapGoesWithItsAsset)
{
    TerrainScene scene;
    TerrainData* data = TerrainData::CreateForScript();
    data->GetSplatDatabase().m_BaseMapResolution = 16;
    Texture2D* map = GetBasemap(*data);
    ASSERT_NE(map, nullptr);
    const int32_t mapID = map->GetInstanceID();
    const int32_t metallicID = data->GetSplatDatabase().m_MetallicBase->GetInstanceID();
    Object::Destroy(data);
    EXPECT_EQ(Object::IDToPointer(mapID), nullptr);
    EXPECT_EQ(Object::IDToPointer(metallicID), nullptr);
}

TEST(TerrainManager, PatchMeshesAreNamedInOrderAndFilteredByBounds)
{
    TerrainScene scene;
    TerrainData& data = HillyData(scene, 65, Vector3f(64, 20, 64)); // 4 x 4 finest patches of 16 units
    data.SetName("Isle");
    const Vector3f origin(100, 5, 0);
    ITerrainManager* manager = GetTerrainManagerInterface();
    std::vector<Mesh*> meshes;
    ASSERT_TRUE(manager->CreatePatchMeshes(&data, origin, meshes));
    ASSERT_EQ(meshes.size(), 16u);
    // z outer, x inner; positions stay relative to the terrain.
    Mesh* patch = meshes[size_t(1 * 4 + 2)];
    ASSERT_NE(patch, nullptr);
    EXPECT_STREQ(patch->GetName(), "Isle[2][1]");
    EXPECT_STREQ(meshes[3]->GetName(), "Isle[3][0]");
    EXPECT_EQ(patch->GetVertexCount(), 289u);
    EXPECT_NEAR(patch->GetBounds().GetMin().x, 32.0f, 1e-4f);
    EXPECT_NEAR(patch->GetBounds().GetMin().z, 16.0f, 1e-4f);
    for (Mesh* mesh : meshes)
        Object::Destroy(mesh);

    struct Case
    {
        const char* name;
        AABB bounds;
        std::vector<std::pair<int32_t, int32_t>> patches; // (x, z) in order
    };
    const Case cases[] = {
        {"inside patch (2, 1)", AABB(Vector3f(140, 10, 24), Vector3f(1, 50, 1)), {{2, 1}}},
        {"across the corner of four",
         AABB(Vector3f(116, 10, 16), Vector3f(1, 50, 1)),
         {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"beside the terrain", AABB(Vector3f(10, 10, 10), Vector3f(5, 50, 5)), {}},
        {"above the hills", AABB(Vector3f(132, 500, 32), Vector3f(64, 1, 64)), {}},
    };
    dynamic_array<uint16_t> triangles(kMemTempAlloc);
    for (const Case& c : cases)
    {
        std::vector<SharedMeshData*> collected;
        std::vector<AABB> bounds;
        ASSERT_TRUE(manager->CollectPatchMeshData(&data, origin, collected, bounds, c.bounds)) << c.name;
        ASSERT_EQ(collected.size(), c.patches.size()) << c.name;
        ASSERT_EQ(bounds.size(), c.patches.size()) << c.name;
        for (size_t i = 0; i < collected.size(); ++i)
        {
            const auto [x, z] = c.patches[i];
            EXPECT_NEAR(bounds[i].GetCenter().x, origin.x + 16.0f * float(x) + 8.0f, 1e-3f) << c.name;
            EXPECT_NEAR(bounds[i].GetCenter().z, origin.z + 16.0f * float(z) + 8.0f, 1e-3f) << c.name;
            const SharedMeshData& mesh = *collected[i];
            EXPECT_EQ(mesh.m_VertexData.GetVertexCount(), 289u) << c.name;
            ASSERT_EQ(mesh.m_SubMeshes.size(), 1u);
            EXPECT_EQ(mesh.m_SubMeshes[0].topology, kPrimitiveTriangleStrip) << c.name;
            triangles.clear();
            DestripifyToArray(mesh.GetIndexData(), int(mesh.GetIndexCount()), triangles);
            EXPECT_EQ(triangles.size(), 512u * 3u) << c.name;
            collected[i]->Release(kMemVertexData);
        }
    }
    // Anything but a live asset is refused.
    std::vector<SharedMeshData*> none;
    std::vector<AABB> noBounds;
    GameObject& plain = scene.Make("Plain");
    EXPECT_FALSE(manager->CollectPatchMeshData(&plain, origin, none, noBounds, AABB()));
    EXPECT_FALSE(manager->CreatePatchMeshes(nullptr, origin, meshes));
}

namespace
{
// The active colour space for the scope (0 gamma, 1 linear), through player settings of the
// scope's own when the program has none.
struct ColourSpaceScope
{
    explicit ColourSpaceScope(int32_t space) : settings(GetPlayerSettings())
    {
        if (settings == nullptr)
        {
            settings = owned = NewObject<PlayerSettings>();
            SetManagerPtrInContext(ManagerContext::kPlayerSettings, owned);
        }
        previous = settings->m_ActiveColorSpace;
        settings->m_ActiveColorSpace = space;
    }
    ~ColourSpaceScope()
    {
        settings->m_ActiveColorSpace = previous;
        if (owned != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
            Object::Destroy(owned);
        }
    }
    PlayerSettings* settings;
    PlayerSettings* owned = nullptr;
    int32_t previous = 0;
};

// A one-colour 8 x 8 layer texture kept until the scene goes; sRGB unless `linear`.
int32_t LayerTexture(TerrainScene& scene, const ColorRGBA32& colour, int32_t format, bool linear)
{
    Texture2D* t = CreateTexture2D(8, 8, format, false, linear);
    std::vector<ColorRGBA32> fill(64, colour);
    t->SetAllPixels32(0, fill.data(), 64);
    scene.objects.push_back(t->GetInstanceID());
    return t->GetInstanceID();
}
} // namespace

TEST(TerrainSplats, BaseMapTexelsByLayersWeightsAndColourSpace)
{
    const int32_t kMissing = -1;
    struct Layer
    {
        ColorRGBA32 colour;
        int32_t format; // kMissing: no texture
        uint8_t weight;
        float smoothness;
    };
    struct Case
    {
        const char* name;
        std::vector<Layer> layers;
        int32_t colourSpace;
        bool srgbTextures;
        ColorRGBA32 expected;
        const char* error;
    };
    const ColorRGBA32 red(255, 0, 0, 255), black(0, 0, 0, 255);
    const Case cases[] = {
        {"no layers: opaque white", {}, 0, true, ColorRGBA32(255, 255, 255, 255), nullptr},
        {"integer blend of red 128 and black 127",
         {{red, kTexFormatRGBA32, 128, 0}, {black, kTexFormatRGBA32, 127, 0}},
         0,
         true,
         ColorRGBA32(127, 0, 0, 253),
         nullptr},
        {"linear blend of sRGB red 128 and black 127",
         {{red, kTexFormatRGBA32, 128, 0}, {black, kTexFormatRGBA32, 127, 0}},
         1,
         true,
         ColorRGBA32(180, 0, 0, 255),
         nullptr},
        {"linear space, textures not sRGB: the integer blend",
         {{red, kTexFormatRGBA32, 128, 0}, {black, kTexFormatRGBA32, 127, 0}},
         1,
         false,
         ColorRGBA32(127, 0, 0, 253),
         nullptr},
        {"a missing texture samples white",
         {{red, kMissing, 255, 0}, {black, kTexFormatRGBA32, 0, 0}},
         0,
         true,
         ColorRGBA32(254, 254, 254, 254),
         "TerrainData is missing splat texture 0."},
        {"smoothness 0.5 in a texture without alpha",
         {{ColorRGBA32(0, 255, 0, 255), kTexFormatRGB24, 255, 0.5f}},
         0,
         true,
         ColorRGBA32(0, 254, 0, 126),
         nullptr},
    };
    for (const Case& c : cases)
    {
        ColourSpaceScope space(c.colourSpace);
        TerrainScene scene;
        TerrainData& data = scene.MakeData(33, Vector3f(64, 10, 64));
        SplatDatabase& splats = data.GetSplatDatabase();
        splats.m_BaseMapResolution = 16;
        splats.m_AlphamapResolution = 16;
        std::vector<SplatPrototype> layers;
        for (const Layer& l : c.layers)
        {
            SplatPrototype p;
            if (l.format != kMissing)
                p.texture = PPtr<Texture2D>(LayerTexture(scene, l.colour, l.format, !c.srgbTextures));
            p.smoothness = l.smoothness;
            layers.push_back(p);
        }
        SetSplatPrototypes(data, layers.data(), layers.size());
        for (const PPtr<Texture2D>& t : splats.m_AlphaTextures)
            scene.objects.push_back(t.GetInstanceID());
        if (!layers.empty())
        {
            std::vector<float> weights(16 * 16 * layers.size());
            for (size_t p = 0; p < 16 * 16; ++p)
                for (size_t k = 0; k < layers.size(); ++k)
                    weights[p * layers.size() + k] = float(c.layers[k].weight) / 255.0f;
            SetAlphamaps(data, 0, 0, 16, 16, weights.data());
        }
        LogRecorder log;
        ASSERT_TRUE(GenerateBasemap(data)) << c.name;
        std::vector<ColorRGBA32> texels(16 * 16);
        ASSERT_TRUE(splats.m_BaseMap->GetPixels32(0, texels.data(), int32_t(texels.size()))) << c.name;
        const ColorRGBA32 t = texels[5 * 16 + 9];
        EXPECT_EQ(int(t.r), int(c.expected.r)) << c.name;
        EXPECT_EQ(int(t.g), int(c.expected.g)) << c.name;
        EXPECT_EQ(int(t.b), int(c.expected.b)) << c.name;
        EXPECT_EQ(int(t.a), int(c.expected.a)) << c.name;
        if (c.error != nullptr)
            EXPECT_EQ(log.Count(kLogTypeError, c.error), 1u) << c.name;
        else
            EXPECT_EQ(log.Count(kLogTypeError, ""), 0u) << c.name;
        if (layers.empty())
        {
            // Nothing to blend: the metallic base is zero and the map is not sRGB.
            std::vector<ColorRGBA32> metallic(size_t(splats.m_MetallicBase->GetDataWidth()) *
                                              size_t(splats.m_MetallicBase->GetDataHeight()));
            ASSERT_TRUE(splats.m_MetallicBase->GetPixels32(0, metallic.data(), int32_t(metallic.size())));
            EXPECT_EQ(metallic[3].r + metallic[3].g + metallic[3].b + metallic[3].a, 0);
            EXPECT_EQ(splats.m_BaseMap->GetStoredColorSpace(), 0);
        }
    }
}

// Each layer is sampled at the mip level that gives about one texel per base-map texel: a layer
// texture whose levels are told apart by colour shows which level the base map read. The first
// row is the worked example: 2048 texels over a 1000-unit terrain, tiles of 15, R = 512, level 8.
TEST(TerrainSplats, LayersAreSampledAtTheMipLevelOfOneTexelPerBaseMapTexel)
{
    struct Case
    {
        float terrainSize, tileSize;
        int32_t resolution, textureSize, level;
    };
    const Case cases[] = {
        {1000, 15, 512, 2048, 8},
        {64, 64, 16, 2048, 7}, // ratio 2048^2 / 16^2 = 16384: level 7
        {64, 64, 16, 16, 0},   // one texel per texel already
        {64, 1, 16, 256, 8},   // many tiles a texel: px held at 1, ratio 65536, the last level (8)
    };
    const auto levelColour = [](int32_t level) {
        return ColorRGBA32(uint8_t(20 * level), uint8_t(250 - 20 * level), uint8_t(10 * level), 255);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.textureSize);
        SCOPED_TRACE(c.terrainSize);
        ColourSpaceScope space(0);
        TerrainScene scene;
        TerrainData& data = scene.MakeData(33, Vector3f(c.terrainSize, 10, c.terrainSize));
        SplatDatabase& splats = data.GetSplatDatabase();
        splats.m_BaseMapResolution = c.resolution;
        splats.m_AlphamapResolution = 16;
        Texture2D* texture = CreateTexture2D(c.textureSize, c.textureSize, kTexFormatRGBA32, true, true);
        ASSERT_NE(texture, nullptr);
        scene.objects.push_back(texture->GetInstanceID());
        for (int32_t level = 0; level < texture->CountMipmaps(); ++level)
        {
            const int32_t side = std::max(c.textureSize >> level, 1);
            std::vector<ColorRGBA32> fill(size_t(side) * size_t(side), levelColour(level));
            texture->SetAllPixels32(level, fill.data(), int32_t(fill.size()));
        }
        SplatPrototype layer;
        layer.texture = PPtr<Texture2D>(texture->GetInstanceID());
        layer.tileSize = Vector2f(c.tileSize, c.tileSize);
        SetSplatPrototypes(data, &layer, 1);
        for (const PPtr<Texture2D>& t : splats.m_AlphaTextures)
            scene.objects.push_back(t.GetInstanceID());
        ASSERT_TRUE(GenerateBasemap(data));
        std::vector<ColorRGBA32> texels(size_t(c.resolution) * size_t(c.resolution));
        ASSERT_TRUE(splats.m_BaseMap->GetPixels32(0, texels.data(), int32_t(texels.size())));
        // The one layer at full weight: its colour less the blend's rounding.
        const ColorRGBA32 expected = levelColour(c.level);
        const ColorRGBA32 got = texels[texels.size() / 2 + 3];
        EXPECT_NEAR(int(got.r), int(expected.r), 1);
        EXPECT_NEAR(int(got.g), int(expected.g), 1);
        EXPECT_NEAR(int(got.b), int(expected.b), 1);
    }
}

// The asset just read builds its base map on the loading thread: no identifiers are handed out
// there and nothing is uploaded; the main thread's after-load step registers and uploads the
// same texels a main-thread generation gives. Without every layer texture nothing is made there.
TEST(TerrainSplats, TheBaseMapIsBuiltOnTheLoadingThreadAndRegisteredOnTheMainThread)
{
    TerrainScene scene;
    TerrainData& data = scene.MakeData(33, Vector3f(64, 10, 64));
    SplatDatabase& splats = data.GetSplatDatabase();
    LogRecorder log;
    splats.m_BaseMapResolution = 32;
    for (const ColorRGBA32& c : {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 255)})
    {
        SplatPrototype layer;
        layer.texture = PPtr<Texture2D>(LayerTexture(scene, c, kTexFormatRGBA32, true));
        splats.m_Splats.push_back(layer);
    }
    splats.m_AlphamapResolution = 16;
    EnsureAlphamapTextures(data);
    std::vector<float> weights(16 * 16 * 2);
    for (size_t p = 0; p < 16 * 16; ++p)
    {
        weights[p * 2] = float(p % 16) / 15.0f;
        weights[p * 2 + 1] = 1.0f - weights[p * 2];
    }
    SetAlphamaps(data, 0, 0, 16, 16, weights.data());
    ASSERT_TRUE(GenerateBasemap(data));
    std::vector<ColorRGBA32> expected(32 * 32), texels(32 * 32);
    ASSERT_TRUE(splats.m_BaseMap->GetPixels32(0, expected.data(), int32_t(expected.size())));
    ReleaseBasemap(data);
    splats.m_BaseMapDirty = true;

    // Identifiers count down by two: the one after the thread follows the one before it.
    Texture2D* before = CreateTexture2D(2, 2, kTexFormatRGBA32, false);
    scene.objects.push_back(before->GetInstanceID());
    std::thread loader([&] { data.AfterDataRead(); });
    loader.join();
    Texture2D* after = CreateTexture2D(2, 2, kTexFormatRGBA32, false);
    scene.objects.push_back(after->GetInstanceID());
    EXPECT_EQ(after->GetInstanceID(), before->GetInstanceID() - 2);
    Texture2D* map = splats.m_BaseMap;
    ASSERT_NE(map, nullptr);
    ASSERT_NE(splats.m_MetallicBase, nullptr);
    EXPECT_EQ(map->GetInstanceID(), 0);
    EXPECT_EQ(splats.m_MetallicBase->GetInstanceID(), 0);
    EXPECT_FALSE(splats.m_BaseMapDirty);
    EXPECT_EQ(map->GetDataWidth(), 32);

    data.AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    for (Texture2D* texture : {map, splats.m_MetallicBase})
    {
        ASSERT_NE(texture->GetInstanceID(), 0);
        EXPECT_EQ(Object::IDToPointer(texture->GetInstanceID()), texture);
        EXPECT_EQ(texture->GetHideFlags(), 61u);
        EXPECT_EQ(texture->GetSettings().m_WrapMode, kTexWrapClamp);
    }
    EXPECT_EQ(GetBasemap(data), map);
    ASSERT_TRUE(map->GetPixels32(0, texels.data(), int32_t(texels.size())));
    auto packed = [](const ColorRGBA32& c) {
        return uint32_t(c.r) | (uint32_t(c.g) << 8) | (uint32_t(c.b) << 16) | (uint32_t(c.a) << 24);
    };
    for (size_t i = 0; i < texels.size(); ++i)
        ASSERT_EQ(packed(texels[i]), packed(expected[i])) << "texel " << i;
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);

    // A base-map size no setter allows (damaged data): nothing is made there either.
    ReleaseBasemap(data);
    splats.m_BaseMapResolution = 1 << 20;
    std::thread damaged([&] { data.AfterDataRead(); });
    damaged.join();
    EXPECT_EQ(splats.m_BaseMap, nullptr);
    splats.m_BaseMapResolution = 32;

    // A layer texture that is not there: the loading thread leaves the map to the main thread.
    splats.m_Splats[1].texture = PPtr<Texture2D>(123456789);
    std::thread missing([&] { data.AfterDataRead(); });
    missing.join();
    EXPECT_EQ(splats.m_BaseMap, nullptr);
    EXPECT_EQ(splats.m_MetallicBase, nullptr);
    ASSERT_NE(GetBasemap(data), nullptr);
    EXPECT_NE(splats.m_BaseMap->GetInstanceID(), 0);
    EXPECT_EQ(log.Count(kLogTypeError, "TerrainData is missing splat texture 1."), 1u);
}

TEST(TerrainSplats, AlphamapTexturesFollowTheLayerCount)
{
    TerrainScene scene;
    TerrainData& data = scene.MakeData(33, Vector3f(64, 10, 64));
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.m_AlphamapResolution = 16;
    std::vector<SplatPrototype> layers(5);
    for (SplatPrototype& p : layers)
        p.texture = PPtr<Texture2D>(LayerTexture(scene, ColorRGBA32(9, 9, 9, 255), kTexFormatRGBA32, false));
    SetSplatPrototypes(data, layers.data(), layers.size());
    ASSERT_EQ(splats.m_AlphaTextures.size(), 2u);
    const int32_t second = splats.m_AlphaTextures[1].GetInstanceID();
    scene.objects.push_back(splats.m_AlphaTextures[0].GetInstanceID());
    // A new asset's first layer is full everywhere.
    std::vector<float> back(16 * 16 * 5);
    GetAlphamaps(data, 0, 0, 16, 16, back.data());
    EXPECT_FLOAT_EQ(back[(3 * 16 + 4) * 5 + 0], 1.0f);
    EXPECT_FLOAT_EQ(back[(3 * 16 + 4) * 5 + 4], 0.0f);
    // Layer 4 is the red channel of the second texture; its other channels carry no layer and
    // are written as 0.
    std::vector<float> weights(16 * 16 * 5, 0.0f);
    for (size_t p = 0; p < 16 * 16; ++p)
        weights[p * 5 + 4] = 1.0f;
    SetAlphamaps(data, 0, 0, 16, 16, weights.data());
    Texture2D* texture = static_cast<Texture2D*>(Object::IDToPointer(second));
    ASSERT_NE(texture, nullptr);
    std::vector<ColorRGBA32> pixels(16 * 16);
    ASSERT_TRUE(texture->GetPixels32(0, pixels.data(), int32_t(pixels.size())));
    EXPECT_EQ(int(pixels[17].r), 255);
    EXPECT_EQ(int(pixels[17].g) + int(pixels[17].b) + int(pixels[17].a), 0);
    // Back to four layers: the second texture is destroyed.
    SetSplatPrototypes(data, layers.data(), 4);
    EXPECT_EQ(splats.m_AlphaTextures.size(), 1u);
    EXPECT_EQ(Object::IDToPointer(second), nullptr);
    // A first alphamap narrower than the resolution corrects it, with one warning.
    splats.m_AlphamapResolution = 32;
    LogRecorder log;
    std::vector<uint8_t> bytes;
    GatherAlphamapBytes(data, bytes);
    EXPECT_EQ(splats.m_AlphamapResolution, 16);
    EXPECT_EQ(bytes.size(), size_t(16 * 16 * 4));
    EXPECT_EQ(log.Count(kLogTypeWarning, "doesn't match alphamap resolution"), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
}
