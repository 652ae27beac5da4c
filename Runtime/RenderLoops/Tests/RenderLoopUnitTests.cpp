// The render loops' pieces on their own: the sort, the light-list job split, pass selection, the
// batcher's refusals, the per-object state caches and how render nodes find their materials.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/PersistentManager.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/DepthPass.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/RenderJobState.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/RenderLoops/SortRenderObjects.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"

namespace
{
// ---- SortRenderObjects --------------------------------------------------------------------------

struct CountingLess
{
    int* count;
    bool operator()(int a, int b) const
    {
        ++*count;
        return a < b;
    }
};

TEST(SortRenderObjects, SmallRangesAreInsertionSortedLargerOnesPartitioned)
{
    // Sorted input: an insertion sort compares each neighbour pair once; a partition does more.
    for (const int n : {31, 32})
    {
        std::vector<int> values(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            values[size_t(i)] = i;
        int comparisons = 0;
        SortRenderObjects(values.data(), values.data() + n, n, CountingLess{&comparisons});
        if (n == 31)
            EXPECT_EQ(30, comparisons);
        else
            EXPECT_GT(comparisons, 31);
    }
}

TEST(SortRenderObjects, SortsLikeStdSortWhateverTheBudget)
{
    uint32_t seed = 12345;
    for (const int n : {0, 1, 2, 31, 32, 65, 1000, 5000})
        for (const int64_t budget : {int64_t(0), int64_t(3), int64_t(n)})
        {
            std::vector<int> values(static_cast<size_t>(n));
            for (int& v : values)
            {
                seed = seed * 1664525u + 1013904223u;
                v = int(seed >> 20) % 97; // many equal keys
            }
            std::vector<int> expected = values;
            std::sort(expected.begin(), expected.end());
            int comparisons = 0;
            SortRenderObjects(values.data(), values.data() + n, budget, CountingLess{&comparisons});
            EXPECT_EQ(expected, values) << n << " elements, budget " << budget;
        }
}

// ---- Forward light lists ------------------------------------------------------------------------

TEST(ForwardLightLists, JobCountFollowsThePairRule)
{
    EXPECT_EQ(0, ComputeForwardLightListJobCount(0, 10));
    EXPECT_EQ(0, ComputeForwardLightListJobCount(10, 0));
    EXPECT_EQ(1, ComputeForwardLightListJobCount(10, 10));
    // 10 objects x 100 lights = 1000 pairs: two jobs of at least 5 objects, when workers exist.
    EXPECT_EQ(GetJobQueue() != nullptr ? 2 : 1, ComputeForwardLightListJobCount(10, 100));
}

TEST(ForwardLightLists, NoLightsOrNoObjectsStartNoJob)
{
    RenderNodeQueue queue(kMemTempAlloc);
    ActiveLights lights;
    ForwardLightLists lists;
    ScheduleForwardLightLists(1, queue, lights, nullptr, lists);
    EXPECT_EQ(0, lists.jobCount);
    EXPECT_TRUE(lists.IsEmpty());
}

TEST(ForwardLightLists, RenderModeBiasIsAThousand)
{
    EXPECT_EQ(0.0f, GetLightRenderModeBias(0));
    EXPECT_EQ(1000.0f, GetLightRenderModeBias(1));
    EXPECT_EQ(-1000.0f, GetLightRenderModeBias(2));
}

// ---- Pass selection -----------------------------------------------------------------------------

TEST(PassAppliesToObject, TableOfLightModes)
{
    using namespace Velmar;
    struct Case
    {
        int32_t mode;
        bool lightmapped, capability, vertexLit, additional, applies;
    };
    const Case cases[] = {
        {kLightModeAlways, false, false, false, false, true},
        {kLightModeForwardBase, false, false, false, false, true},
        {kLightModeForwardAdd, false, false, false, false, false}, // no additional lights
        {kLightModeForwardAdd, false, false, false, true, true},
        {kLightModeVertex, false, false, false, false, false}, // forward objects skip vertex passes
        {kLightModeVertex, false, false, true, false, true},
        {kLightModeVertex, true, false, true, false, false},
        {kLightModeVertexLM, true, false, true, false, true},
        {kLightModeVertexLM, true, true, true, false, false},
        {kLightModeVertexLMRGBM, true, true, true, false, true},
        {kLightModeForwardBase, false, false, true, false, false},
        {kLightModeShadowCaster, false, false, false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.applies,
                  PassAppliesToObject(true, 0, c.mode, c.lightmapped, c.capability, c.vertexLit, c.additional))
            << "mode " << c.mode << " lightmapped " << c.lightmapped << " vertex-lit " << c.vertexLit;
    // A pass flagged for the quality switch is hidden while the switch is off.
    EXPECT_FALSE(PassAppliesToObject(false, 1, kLightModeAlways, false, false, false, false));
    EXPECT_TRUE(PassAppliesToObject(false, 0, kLightModeAlways, false, false, false, false));
}

// ---- Batcher ------------------------------------------------------------------------------------

int s_Draws = 0;
void CountDraw(const RenderNodeQueue&, uint32_t, void*, int32_t)
{
    ++s_Draws;
}

class BatcherFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        queue.GetNodeStorage().resize_initialized(4, RenderNode());
        for (uint32_t i = 0; i < 4; ++i)
        {
            RenderNode& node = queue.GetNode(i);
            node.rendererData.m_WorldMatrix.SetIdentity();
            node.rendererData.m_TransformType = 0;
            node.drawOne = &CountDraw;
            node.batchingFlags = 3;
        }
        queue.SetNodeCount(4);
        s_Draws = 0;
    }
    void TearDown() override { queue.SetNodeCount(0); }
    RenderNodeQueue queue{kMemTempAlloc};
    TestGfxDevice device;
};

TEST_F(BatcherFixture, AddBeforeAnAppliedPassDrawsNothing)
{
    BatchRenderer batcher;
    batcher.Init(device, queue, true, false);
    for (uint32_t i = 0; i < 4; ++i)
        batcher.Add(i, 0);
    batcher.Flush();
    EXPECT_EQ(0, s_Draws);
    EXPECT_FALSE(batcher.HasPending());
}

TEST_F(BatcherFixture, RunsWithoutABatchHookDrawNodeByNode)
{
    BatchRenderer batcher;
    batcher.Init(device, queue, true, false);
    const RenderNodeBatchItem items[3] = {{0, 0}, {1, 0}, {2, 0}};
    batcher.RenderBatch(items, 3);
    EXPECT_EQ(3, s_Draws);
}

TEST(WorldTransformSign, NegativeScaleFlipsTheSign)
{
    TestGfxDevice device;
    SetWorldTransformSign(device, true);
    EXPECT_EQ(-1.0f, device.GetBuiltinParamValues().vectors[37].w);
    SetWorldTransformSign(device, false);
    EXPECT_EQ(1.0f, device.GetBuiltinParamValues().vectors[37].w);
}

// The regular projection is the camera's own, jitter and all; a pass that asks for the
// non-jittered one (motion vectors, the skybox) gets the camera's non-jittered projection.
TEST(RenderLoop, CameraSetUpGivesTheNonJitteredProjectionWhenAskedFor)
{
    GameObject* eye = CreateGameObjectWithTransform("Eye");
    Camera& camera = *static_cast<Camera*>(AddComponentOfClass(*eye, 20));
    Matrix4x4f plain;
    plain.SetPerspective(50, 1.5f, 0.5f, 200);
    camera.SetProjectionMatrix(plain);
    Matrix4x4f jittered = plain;
    jittered.Get(2, 0) = 0.01f;
    jittered.Get(2, 1) = -0.02f;
    camera.SetProjectionMatrix(jittered);

    const SavedGfxDevices saved;
    TestGfxDevice device;
    SetGfxDevice(&device);
    struct Case
    {
        bool regular;
        Matrix4x4f expected;
    };
    const Case cases[] = {
        {true, jittered},
        {false, camera.GetNonJitteredProjectionMatrix(camera.GetProjectionNear())},
    };
    for (const Case& c : cases)
    {
        SetupCameraViewProjection(camera, c.regular);
        EXPECT_TRUE(device.GetProjectionMatrix().CompareApproximately(c.expected, 1e-6f)) << c.regular;
        EXPECT_EQ(device.GetProjectionMatrix().Get(2, 0), c.regular ? 0.01f : 0.0f) << c.regular;
        EXPECT_TRUE(device.GetViewMatrix().CompareApproximately(camera.GetWorldToCameraMatrix(), 1e-6f));
    }
    saved.Restore();
    DestroyObjectChecked(eye, true);
}

TEST(SHConstants, SevenVectorsFromTheCoefficients)
{
    TestGfxDevice device;
    SphericalHarmonicsL2 sh;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        sh.sh[i] = float(i + 1);
    SetSHConstants(device, sh);
    const Vector4f* v = device.GetBuiltinParamValues().vectors + 63;
    // Red: L[0][k] = k + 1.
    EXPECT_EQ(Vector4f(4, 2, 3, 1 - 7), v[0]);
    EXPECT_EQ(Vector4f(5, 6, 21, 8), v[3]);
    EXPECT_EQ(Vector4f(9, 18, 27, 1), v[6]);
}

// ---- Per-object state ---------------------------------------------------------------------------

TEST(RenderJobState, LODFadeStepsShareWritesOnlyWhenPositive)
{
    TestGfxDevice device;
    RenderNodeQueue queue(kMemTempAlloc);
    BatchRenderer batcher;
    batcher.Init(device, queue, false, false);
    RenderJobStateCache cache;
    InitRenderJobStateCache(cache, batcher);
    SetNodeLODFade(cache, 0.51f);
    SetNodeLODFade(cache, 0.52f);
    EXPECT_EQ(1u, cache.lodFadeWrites);
    EXPECT_FLOAT_EQ(0.51f, device.GetBuiltinParamValues().vectors[60].x);
    EXPECT_FLOAT_EQ(8.0f / 16.0f, device.GetBuiltinParamValues().vectors[60].y);
    SetNodeLODFade(cache, -0.51f);
    SetNodeLODFade(cache, -0.52f);
    EXPECT_EQ(3u, cache.lodFadeWrites);
    SetNodeLODFade(cache, -0.52f);
    EXPECT_EQ(3u, cache.lodFadeWrites);
}

TEST(RenderJobState, NodesWithoutLightmapsGetTheDefaultScaleOffsetsOnce)
{
    TestGfxDevice device;
    RenderNodeQueue queue(kMemTempAlloc);
    BatchRenderer batcher;
    batcher.Init(device, queue, false, false);
    RenderJobStateCache cache;
    InitRenderJobStateCache(cache, batcher);
    RenderNode node = {};
    node.rendererData.m_LightmapIndex = 0xFFFE;
    node.rendererData.m_LightmapIndexDynamic = 0xFFFE;
    node.rendererData.m_LightmapST = Vector4f(2, 2, 5, 5);
    SetNodeLightmapST(cache, node);
    SetNodeLightmapST(cache, node);
    EXPECT_EQ(1u, cache.lightmapWrites);
    EXPECT_EQ(Vector4f(1, 1, 0, 0), device.GetBuiltinParamValues().vectors[61]);
    EXPECT_EQ(Vector4f(1, 1, 0, 0), device.GetBuiltinParamValues().vectors[62]);
    node.rendererData.m_LightmapIndex = 0;
    SetNodeLightmapST(cache, node);
    EXPECT_EQ(Vector4f(2, 2, 5, 5), device.GetBuiltinParamValues().vectors[61]);
}

TEST(RenderJobState, OuterCellInterpolatesThreeProbes)
{
    std::vector<float> coefficients(4 * 27, 0.0f);
    for (int p = 0; p < 4; ++p)
        coefficients[size_t(p) * 27] = float(1 << p); // red DC term: 1, 2, 4, 8
    const int32_t cells[8] = {0, 1, 2, -1, 0, 1, 2, 3};
    LightProbeData probes;
    probes.bakedCoefficients = coefficients.data();
    probes.probeCount = 4;
    probes.tetrahedra = cells;
    probes.tetrahedronCount = 2;
    ProbeInterpolation record;
    InitProbeInterpolation(0, record);
    for (float& w : record.weights)
        w = 1.0f;
    SphericalHarmonicsL2 sh;
    InterpolateProbeSH(probes, record, sh);
    EXPECT_EQ(7.0f, sh.sh[0]); // the fourth probe is not part of an outer cell
    record.tetrahedron = 1;
    InterpolateProbeSH(probes, record, sh);
    EXPECT_EQ(15.0f, sh.sh[0]);
    record.tetrahedron = 5;
    InterpolateProbeSH(probes, record, sh);
    EXPECT_EQ(0.0f, sh.sh[0]);
}

TEST(RenderJobState, ZeroSizeProxyVolumeBindsUnitSizeInverse)
{
    TestGfxDevice device;
    ProxyVolumeRecord record;
    DefaultProxyVolumeRecord(record);
    record.halfSize = Vector3f(0, 0, 0);
    SetProxyVolume(device, record, true);
    EXPECT_EQ(Vector4f(1, 1, 1, 0), device.GetBuiltinParamValues().vectors[107]);
    record.halfSize = Vector3f(2, 4, 0.5f);
    SetProxyVolume(device, record, true);
    EXPECT_EQ(Vector4f(0.25f, 0.125f, 1, 0), device.GetBuiltinParamValues().vectors[107]);
}

TEST(RenderJobState, LightmapStateBindsTexturesAndKeywordsByIndexAndMode)
{
    SharedLightmapSettingsData data;
    data.lightmaps.push_back({TextureID(11), TextureID(12)});
    data.realtimeLightmaps.push_back({{TextureID(21), TextureID(22), TextureID(23)}});
    int lightmap = -1, indirect = -1, dynamic = -1, directionality = -1, normal = -1;
    ASSERT_TRUE(FindBuiltinTextureParam("quellin_Lightmap", lightmap));
    ASSERT_TRUE(FindBuiltinTextureParam("quellin_LightmapInd", indirect));
    ASSERT_TRUE(FindBuiltinTextureParam("quellin_DynamicLightmap", dynamic));
    ASSERT_TRUE(FindBuiltinTextureParam("quellin_DynamicDirectionality", directionality));
    ASSERT_TRUE(FindBuiltinTextureParam("quellin_DynamicNormal", normal));
    struct Case
    {
        uint32_t index, dynamicIndex;
        int32_t mode;
        bool lightmapOn, dynamicOn, combined, separate;
        TextureID lightmap, indirect, dynamic, directionality, normal; // 99: left alone
    };
    const Case cases[] = {
        {0xFFFE, 0xFFFF, 1, false, false, false, false, 99, 99, 99, 99, 99}, // no lightmap at all
        {0xFFFF, 0xFFFF, 2, false, false, false, false, 99, 99, 99, 99, 99},
        {0, 0xFFFF, 0, true, false, false, false, 11, 12, 99, 99, 99},     // baked only
        {0xFFFE, 0, 0, false, true, false, false, 99, 99, 21, 99, 99},     // non-directional
        {0xFFFE, 0, 1, false, true, true, false, 99, 99, 21, 22, 99},      // directional
        {0xFFFE, 0, 2, false, true, false, true, 99, 99, 21, 22, 23},      // directional specular
        {0xFFFE, 0xFFFE, 0, false, true, false, false, 99, 99, 0, 99, 99}, // beyond the table: 0
        {5, 3, 2, true, true, false, true, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        TestGfxDevice device;
        BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        for (const int slot : {lightmap, indirect, dynamic, directionality, normal})
            values.textures[slot].textureID = 99;
        ShaderKeywordSet keywords;
        keywords.Enable(kKeywordDirLightmapCombined); // a previous object's state is replaced
        data.lightmapsMode = c.mode;
        ApplyLightmapState(device, &data, c.index, c.dynamicIndex, keywords);
        const std::string at =
            std::to_string(c.index) + "/" + std::to_string(c.dynamicIndex) + " mode " + std::to_string(c.mode);
        EXPECT_EQ(c.lightmapOn, keywords.IsEnabled(kKeywordLightmapOn)) << at;
        EXPECT_EQ(c.dynamicOn, keywords.IsEnabled(kKeywordDynamicLightmapOn)) << at;
        EXPECT_EQ(c.combined, keywords.IsEnabled(kKeywordDirLightmapCombined)) << at;
        EXPECT_EQ(c.separate, keywords.IsEnabled(kKeywordDirLightmapSeparate)) << at;
        EXPECT_EQ(c.lightmap, values.textures[lightmap].textureID) << at;
        EXPECT_EQ(c.indirect, values.textures[indirect].textureID) << at;
        EXPECT_EQ(c.dynamic, values.textures[dynamic].textureID) << at;
        EXPECT_EQ(c.directionality, values.textures[directionality].textureID) << at;
        EXPECT_EQ(c.normal, values.textures[normal].textureID) << at;
    }
}

TEST(RenderJobState, NodeLightmapsAreBoundOnlyWhenTheIndicesChange)
{
    TestGfxDevice device;
    RenderNodeQueue queue(kMemTempAlloc);
    BatchRenderer batcher;
    batcher.Init(device, queue, false, false);
    RenderJobStateCache cache;
    InitRenderJobStateCache(cache, batcher);
    SharedLightmapSettingsData data;
    data.lightmapsMode = 0;
    data.realtimeLightmaps.push_back({{TextureID(21), TextureID(22), TextureID(23)}});
    data.realtimeLightmaps.push_back({{TextureID(31), TextureID(32), TextureID(33)}});
    int dynamic = -1;
    ASSERT_TRUE(FindBuiltinTextureParam("quellin_DynamicLightmap", dynamic));
    RenderNode node = {};
    node.rendererData.m_LightmapIndex = 0xFFFF;
    node.rendererData.m_LightmapIndexDynamic = 1;
    ShaderKeywordSet keywords;
    SetNodeLightmaps(cache, &data, node, keywords);
    EXPECT_EQ(31u, device.GetBuiltinParamValues().textures[dynamic].textureID);
    EXPECT_TRUE(keywords.IsEnabled(kKeywordDynamicLightmapOn));
    // Same indices: nothing is written, even over a texture changed behind the cache's back.
    device.GetBuiltinParamValues().textures[dynamic].textureID = 7;
    SetNodeLightmaps(cache, &data, node, keywords);
    EXPECT_EQ(7u, device.GetBuiltinParamValues().textures[dynamic].textureID);
    node.rendererData.m_LightmapIndexDynamic = 0;
    SetNodeLightmaps(cache, &data, node, keywords);
    EXPECT_EQ(21u, device.GetBuiltinParamValues().textures[dynamic].textureID);
    node.rendererData.m_LightmapIndexDynamic = 0xFFFF;
    SetNodeLightmaps(cache, &data, node, keywords);
    EXPECT_FALSE(keywords.IsEnabled(kKeywordDynamicLightmapOn));
}

TEST(RenderJobState, ProbeLitNodesAddTheRealtimeProbeOutputScaled)
{
    std::vector<float> baked(2 * 27, 0.0f), realtime(2 * 27, 0.0f);
    baked[27] = 1.0f;    // probe 1, red DC
    realtime[27] = 2.0f; // the GI's output for the same coefficient
    realtime[27 + 9] = 4.0f;
    LightProbeData probes;
    probes.bakedCoefficients = baked.data();
    probes.probeCount = 2;
    probes.indirectOutputScale = 0.5f;
    RenderNode node = {};
    node.rendererData.m_LightmapIndex = 0xFFFF;
    node.rendererData.m_LightmapIndexDynamic = 0xFFFF;
    node.rendererData.m_Flags = BaseRenderer::kOwnProbeDataBit;
    node.lightProbeTetrahedron = 1; // its own probe
    SphericalHarmonicsL2 sh;
    GetNodeProbeSH(probes, node, sh);
    EXPECT_EQ(1.0f, sh.sh[0]);
    probes.realtimeCoefficients = realtime.data();
    GetNodeProbeSH(probes, node, sh);
    EXPECT_EQ(2.0f, sh.sh[0]);
    EXPECT_EQ(2.0f, sh.sh[9]);
    // A blended node that the renderer did not place, without cells to search, gets no probe light.
    node.rendererData.m_Flags = 1u << BaseRenderer::kLightProbeShift;
    node.lightProbeTetrahedron = -1;
    GetNodeProbeSH(probes, node, sh);
    EXPECT_EQ(0.0f, sh.sh[0]);
    ProbeInterpolation record;
    EXPECT_FALSE(FindProbeTetrahedron(probes, Vector3f(0, 0, 0), 0, record));
    EXPECT_EQ(-1, record.tetrahedron);
}

TEST(RenderJobState, UnplacedProbeLitNodesBlendTheCellAroundTheirCentre)
{
    // One inner cell with corners on the axes and the origin: the weights are x, y, z and the rest.
    const Vector3f positions[4] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0)};
    Tetrahedron cell = {};
    for (int i = 0; i < 4; ++i)
    {
        cell.indices[i] = i;
        cell.neighbors[i] = -1;
    }
    cell.matrix[0] = cell.matrix[4] = cell.matrix[8] = 1.0f;
    const int32_t indices[4] = {0, 1, 2, 3};
    std::vector<float> baked(4 * 27, 0.0f);
    for (int p = 0; p < 4; ++p)
        baked[size_t(p) * 27] = float(1 << p);
    LightProbeData probes;
    probes.bakedCoefficients = baked.data();
    probes.probeCount = 4;
    probes.tetrahedra = indices;
    probes.tetrahedronCount = 1;
    probes.view.cells = &cell;
    probes.view.cellCount = 1;
    probes.view.positions = positions;
    probes.view.positionCount = 4;
    RenderNode node = {};
    node.rendererData.m_Flags = 1u << BaseRenderer::kLightProbeShift;
    node.rendererData.m_WorldAABB.m_Center = Vector3f(0.5f, 0.25f, 0.0f);
    node.lightProbeTetrahedron = -1;
    SphericalHarmonicsL2 sh;
    GetNodeProbeSH(probes, node, sh);
    EXPECT_FLOAT_EQ(0.5f * 1 + 0.25f * 2 + 0.25f * 8, sh.sh[0]);
}

TEST(RenderJobState, LODFadeKeywordsFollowTheSign)
{
    ShaderKeywordSet keywords;
    SetLODFadeKeywords(keywords, -1);
    EXPECT_TRUE(keywords.IsEnabled(kKeywordLODFadePercentage));
    EXPECT_FALSE(keywords.IsEnabled(kKeywordLODFadeCrossfade));
    SetLODFadeKeywords(keywords, 1);
    EXPECT_FALSE(keywords.IsEnabled(kKeywordLODFadePercentage));
    EXPECT_TRUE(keywords.IsEnabled(kKeywordLODFadeCrossfade));
    SetLODFadeKeywords(keywords, 0);
    EXPECT_FALSE(keywords.IsEnabled(kKeywordLODFadePercentage) || keywords.IsEnabled(kKeywordLODFadeCrossfade));
}
} // namespace

namespace
{
TEST(DepthPass, ChunksHoldAtLeast256ItemsPerWorker)
{
    EXPECT_EQ(2, ComputeDepthPassChunkCount(300, true, 3)); // 150 items each
    EXPECT_EQ(1, ComputeDepthPassChunkCount(300, false, 3));
    EXPECT_EQ(3, ComputeDepthPassChunkCount(10000, true, 3));
    EXPECT_EQ(0, ComputeDepthPassChunkCount(0, true, 3));
}

TEST(DepthPass, AnEmptyTagIsIndexMinusOne)
{
    EXPECT_EQ(-1, ReplacementTagIndex(""));
    EXPECT_EQ(-1, ReplacementTagIndex(nullptr));
    EXPECT_GE(ReplacementTagIndex("RenderType"), 0);
}

TEST(DepthPass, PackedKeyOrdersBySubShaderThenDepth)
{
    RenderNode node = {};
    node.meshBatchingID = 0x1234;
    const uint64_t nearKey = PackDepthSortKey(0, node, 1.0f, 42);
    const uint64_t farKey = PackDepthSortKey(0, node, 100.0f, 42);
    const uint64_t secondSubShader = PackDepthSortKey(1, node, 1.0f, 42);
    EXPECT_LT(nearKey, farKey);
    EXPECT_LT(farKey, secondSubShader);
    EXPECT_EQ(0x3FFFu, (nearKey >> 42) & 0x3FFFu) << "no static batch: all ones";
    EXPECT_EQ(0x1234u, nearKey & 0xFFFFu);
    EXPECT_EQ(21u, (nearKey >> 24) & 0xFFu);
}
} // namespace

// ---- Object lists, light lists and sort orders over hand-made nodes ----------------------------

namespace
{
// Nodes at z = 1, 2, ... in front of a camera at the origin looking along +z; each slot's queue
// given, no shaders (custom queues decide).
class NodeFixture : public testing::Test
{
protected:
    void AddNode(std::vector<int32_t> queues, float z, uint32_t flags = 0)
    {
        nodeQueues.push_back(queues);
        RenderNode node = {};
        node.rendererData.m_WorldMatrix.SetIdentity();
        node.rendererData.m_WorldMatrix.SetPosition(Vector3f(0, 0, z));
        node.rendererData.m_WorldAABB = AABB(Vector3f(0, 0, z), Vector3f(0.5f, 0.5f, 0.5f));
        node.rendererData.m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        node.rendererData.m_LightmapIndex = 0xFFFF;
        node.rendererData.m_LightmapIndexDynamic = 0xFFFF;
        node.rendererData.m_Flags = flags;
        node.materialCount = int32_t(queues.size());
        nodes.push_back(node);
    }
    RenderNodeQueue& Build()
    {
        entries.clear();
        for (const auto& queues : nodeQueues)
            for (int32_t q : queues)
                entries.push_back({nullptr, q});
        size_t at = 0;
        queue.GetNodeStorage().resize_initialized(nodes.size(), RenderNode());
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            nodes[i].materials = nodes[i].materialCount > 0 ? &entries[at] : nullptr;
            at += size_t(nodes[i].materialCount);
            queue.GetNode(uint32_t(i)) = nodes[i];
        }
        queue.SetNodeCount(uint32_t(nodes.size()));
        return queue;
    }
    void TearDown() override { queue.SetNodeCount(0); }

    std::vector<std::vector<int32_t>> nodeQueues;
    std::vector<RenderNode> nodes;
    std::vector<RenderNodeMaterialEntry> entries;
    RenderNodeQueue queue{kMemTempAlloc};
};

TEST_F(NodeFixture, ListsSplitAtQueue2500AndSkipShadowsOnlyRenderers)
{
    AddNode({2500, 2501}, 1);
    AddNode({2000}, 2, 3u << BaseRenderer::kShadowCastingShift); // shadows only
    AddNode({}, 3);                                              // no material slot
    AddNode({3000}, 4);
    RenderLoopContext context;
    context.nodeQueue = &Build();
    BuildRenderObjectLists(context, ReplacementShader());
    ASSERT_EQ(1u, context.opaqueObjects.size());
    EXPECT_EQ(2500, context.opaqueObjects[0].queue);
    ASSERT_EQ(2u, context.transparentObjects.size());
    EXPECT_EQ(2501, context.transparentObjects[0].queue);
    EXPECT_EQ(0u, context.transparentObjects[0].nodeIndex);
    EXPECT_EQ(1, context.transparentObjects[0].materialSlot);
    EXPECT_EQ(3u, context.transparentObjects[1].nodeIndex);
    // Distance keys: minus the squared distance (perspective camera at the origin).
    EXPECT_FLOAT_EQ(-16.0f, context.transparentObjects[1].distanceKey);
    context.nodeQueue = nullptr;
}

TEST_F(NodeFixture, SubMeshesFollowTheStaticBatchRule)
{
    RenderNode node = {};
    // Without static-batch data slot j draws sub-mesh j.
    for (int32_t slot : {0, 1, 5})
        EXPECT_EQ(uint32_t(slot), GetSubMeshForSlot(node, slot));
    // Three batched sub-meshes from 10: extra materials draw the last.
    node.rendererData.m_StaticBatchFirstSubMesh = 10;
    node.rendererData.m_StaticBatchSubMeshCount = 3;
    EXPECT_EQ(10u, GetSubMeshForSlot(node, 0));
    EXPECT_EQ(12u, GetSubMeshForSlot(node, 2));
    EXPECT_EQ(12u, GetSubMeshForSlot(node, 3));
    EXPECT_EQ(12u, GetSubMeshForSlot(node, 7));
}

// One light of each kind the lists test: directional and point, with shared records of their own.
class LightListFixture : public NodeFixture
{
protected:
    void SetUp() override
    {
        sun = new (LabeledNew(sizeof(SharedLightData), kMemTempAlloc, 16, __FILE__, __LINE__))
            SharedLightData(kMemTempAlloc);
        sun->m_Type = kLightDirectional;
        AddLight(sun);
        lights.directionalCount = 1;
    }
    // An active entry for `data`: every layer, luminance 1, automatic, real-time, no shadows.
    ActiveLight& AddLight(SharedLightData* data)
    {
        data->m_Shadows.m_Type = 0;
        ActiveLight& a = lights.Add();
        a.light = data;
        a.cullingMask = ~0u;
        a.luminance = 1.0f;
        a.renderMode = 0;
        a.bakeState = 0;
        return a;
    }
    void TearDown() override
    {
        for (ActiveLight& a : lights.lights)
            a.light = nullptr;
        lights.lights.clear();
        sun->Release(kMemTempAlloc);
        NodeFixture::TearDown();
    }
    SharedLightData* sun = nullptr;
    ActiveLights lights;
};

TEST_F(LightListFixture, RenderModeMovesTheScoreByAThousand)
{
    AddNode({2000}, 1);
    const RenderNodeQueue& q = Build();
    float scores[3];
    for (int32_t mode = 0; mode < 3; ++mode)
    {
        lights.lights[0].renderMode = mode;
        ForwardLightLists lists;
        ScheduleForwardLightLists(1, q, lights, nullptr, lists);
        lists.Wait();
        ASSERT_EQ(1u, lists.End(0) - lists.Begin(0));
        scores[mode] = lists.candidates[lists.Begin(0)].rank;
    }
    EXPECT_FLOAT_EQ(scores[0] + 1000.0f, scores[1]);
    EXPECT_FLOAT_EQ(scores[0] - 1000.0f, scores[2]);
}

TEST_F(LightListFixture, LightmappedObjectsNeverListBakedLights)
{
    lights.lights[0].bakeState = 1;
    AddNode({2000}, 1);
    AddNode({2000}, 2);
    nodes[1].rendererData.m_LightmapIndex = 0;
    const RenderNodeQueue& q = Build();
    ForwardLightLists lists;
    ScheduleForwardLightLists(1, q, lights, nullptr, lists);
    lists.Wait();
    EXPECT_EQ(1u, lists.End(0) - lists.Begin(0)) << "not lightmapped, no probes: the baked light counts";
    EXPECT_EQ(0u, lists.End(1) - lists.Begin(1)) << "lightmapped";
    EXPECT_EQ(1u, lists.offsets.back()) << "the total";
}

TEST_F(LightListFixture, LayersOutsideTheCullingMaskGetNoLight)
{
    lights.lights[0].cullingMask = ~(1u << 5);
    AddNode({2000}, 1);
    nodes[0].layer = 5;
    AddNode({2000}, 2);
    const RenderNodeQueue& q = Build();
    ForwardLightLists lists;
    ScheduleForwardLightLists(1, q, lights, nullptr, lists);
    lists.Wait();
    EXPECT_EQ(0u, lists.End(0) - lists.Begin(0));
    EXPECT_EQ(1u, lists.End(1) - lists.Begin(1));
}

// ---- SetupForwardObject ------------------------------------------------------------------------

// The culling output's sun (its main light) and `points` automatic point lights in reach of one
// object at z = 1, each nearer (brighter) than the next; a lit shader with a vertex-lit
// sub-shader (0) and a forward one (1).
class ForwardObjectFixture : public LightListFixture
{
protected:
    void SetUp() override
    {
        LightListFixture::SetUp();
        lights.lights[0].lightType = kLightDirectional;
        lights.lights[0].hasCookie = false;
        lights.hasMainLight = true;
        shader.subShaders = {nullptr, nullptr};
        shader.pathSubShader[0] = shader.pathSubShader[1] = 0;
        shader.pathSubShader[2] = 1;
        settings.ambientSH.SetZero();
    }
    void TearDown() override
    {
        for (SharedLightData* point : points)
            point->Release(kMemTempAlloc);
        shader.subShaders.clear(); // stand-ins: the shader's destructor walks real ones
        LightListFixture::TearDown();
    }
    void AddPoints(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            SharedLightData* point = new (LabeledNew(sizeof(SharedLightData), kMemTempAlloc, 16, __FILE__, __LINE__))
                SharedLightData(kMemTempAlloc);
            point->m_Type = kLightPoint;
            points.push_back(point);
            ActiveLight& a = AddLight(point);
            a.lightType = kLightPoint;
            a.range = 10.0f;
            a.position = a.sphereCenter = Vector3f(1.0f + float(i), 0, 1);
            a.offScreen = false;
            ++lights.visiblePointCount;
        }
    }
    // The object's set-up at `pixelLights`, its block checked by the caller.
    const ForwardLightsBlock& Setup(int32_t pixelLights, ForwardObjectSetup& setup)
    {
        const RenderNodeQueue& q = Build();
        ForwardLightLists lists;
        ScheduleForwardLightLists(1, q, lights, nullptr, lists);
        lists.Wait();
        ForwardObjectInfo info;
        info.worldBounds = nodes[0].rendererData.m_WorldAABB;
        settings.pixelLightCount = pixelLights;
        buffer.clear();
        setup = SetupForwardObject(buffer, shader, -1, false, lights, &lists, 0, info, settings);
        return *reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + setup.lightsAt);
    }
    Velmar::Shader shader;
    ForwardLightsSettings settings;
    dynamic_array<uint8_t> buffer{kMemTempAlloc};
    std::vector<SharedLightData*> points;
};

// The quality's pixel light count bounds only the additional per-pixel lights: at 0 (the options'
// "Fast" and "Fastest") the object is still drawn by the forward sub-shader with the sun as its
// main light, its point lights per vertex; so whether the culling output names the sun its main
// light or the sun is only the brightest directional light among the object's candidates.
TEST_F(ForwardObjectFixture, TheSunStaysTheMainLightWhateverThePixelLightCount)
{
    struct Case
    {
        int32_t pixelLights;
        int32_t points;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {4, 0}, {0, 3}, {1, 3}, {4, 3}};
    for (const bool cullingMain : {true, false})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "pixel light count " << c.pixelLights << ", " << c.points
                                            << " point lights" << (cullingMain ? "" : ", no main light culled"));
            lights.hasMainLight = cullingMain;
            for (SharedLightData* point : points)
                point->Release(kMemTempAlloc);
            points.clear();
            lights.lights.resize_uninitialized(1);
            lights.visiblePointCount = 0;
            nodes.clear();
            nodeQueues.clear();
            AddNode({2000}, 1);
            AddPoints(c.points);

            ForwardObjectSetup setup;
            const ForwardLightsBlock& block = Setup(c.pixelLights, setup);
            EXPECT_EQ(1, setup.subShader) << "the forward sub-shader";
            EXPECT_FALSE(setup.vertexLit);
            EXPECT_EQ(&lights.lights[0], block.mainLight) << "the sun";
            EXPECT_EQ(std::min(c.pixelLights, c.points), block.pixelLightCount);
            // Every point light is drawn, per pixel or per vertex; the sun is neither.
            const ActiveLight* const* entries = block.GetLights();
            for (int32_t p = 0; p < c.points; ++p)
            {
                const ActiveLight* point = &lights.lights[size_t(p) + 1];
                EXPECT_NE(entries + block.pixelLightCount + block.vertexLightCount,
                          std::find(entries, entries + block.pixelLightCount + block.vertexLightCount, point))
                    << "point light " << p;
            }
            EXPECT_EQ(entries + block.pixelLightCount + block.vertexLightCount,
                      std::find(entries, entries + block.pixelLightCount + block.vertexLightCount, &lights.lights[0]));
        }
}

// Only a camera without any real-time light draws the vertex-lit sub-shader, with no light.
TEST_F(ForwardObjectFixture, ACameraWithoutLightsDrawsTheVertexLitSubShader)
{
    lights.lights[0].light = nullptr;
    lights.lights.clear();
    lights.hasMainLight = false;
    lights.directionalCount = 0;
    AddNode({2000}, 1);
    ForwardObjectSetup setup;
    const ForwardLightsBlock& block = Setup(4, setup);
    EXPECT_EQ(0, setup.subShader);
    EXPECT_TRUE(setup.vertexLit);
    EXPECT_EQ(nullptr, block.mainLight);
    EXPECT_EQ(0, block.pixelLightCount + block.vertexLightCount);
}

TEST_F(NodeFixture, BasePassSortsFirstInBothOrders)
{
    AddNode({2000}, 1);
    AddNode({2000}, 2);
    const RenderNodeQueue& q = Build();
    RenderObjectData objects[2] = {};
    for (uint32_t i = 0; i < 2; ++i)
    {
        objects[i].nodeIndex = i;
        objects[i].queue = 2000;
        objects[i].distanceKey = -float(i + 1);
    }
    const ForwardSortData data = {objects, &q, true};
    // Object 1's additive pass (not first) against object 0's base pass, and the object's own.
    const ForwardPassEntry base0 = {nullptr, 0, 0u | (4u << 8) | kForwardEntryFirstPass};
    const ForwardPassEntry add0 = {nullptr, 0, 1u | (5u << 8)};
    const ForwardPassEntry base1 = {nullptr, 1, 0u | (4u << 8) | kForwardEntryFirstPass};
    EXPECT_TRUE(ForwardOpaqueLess(data, base0, add0));
    EXPECT_FALSE(ForwardOpaqueLess(data, add0, base0));
    EXPECT_TRUE(ForwardOpaqueLess(data, base1, add0));
    EXPECT_TRUE(ForwardTransparentLess(data, base0, add0));
    EXPECT_FALSE(ForwardTransparentLess(data, add0, base0));
    // Opaque: nearer first; transparent: farther first.
    EXPECT_TRUE(ForwardOpaqueLess(data, base0, base1));
    EXPECT_TRUE(ForwardTransparentLess(data, base1, base0));
}
// ---- Render node materials ---------------------------------------------------------------------

// A persistent manager holding one material on "disk": loads hand it out and are recorded.
class OneMaterialOnDisk final : public PersistentManager
{
public:
    explicit OneMaterialOnDisk(int32_t instanceID) : id(instanceID)
    {
        material = static_cast<Material*>(
            Object::Produce(TypeOf<Material>(), id, kMemBaseObject, kCreateObjectFromNonMainThread));
        previous = &GetPersistentManager();
        SetPersistentManager(this);
    }
    ~OneMaterialOnDisk() override
    {
        SetPersistentManager(previous);
        Object::DeleteUnregistered(material);
    }
    Object* LoadObject(int32_t instanceID) override
    {
        loads.push_back(instanceID);
        return instanceID == id ? material : nullptr;
    }
    Object* LoadObjectLocked(int32_t instanceID) override { return LoadObject(instanceID); }
    void InstanceIDToLocalIdentifier(int32_t, int32_t& outFileID, int64_t& outPathID) override
    {
        outFileID = 0;
        outPathID = 0;
    }
    void LocalIdentifierToInstanceID(int32_t, int64_t, int32_t& outInstanceID) override { outInstanceID = 0; }
    void ForgetObject(int32_t, int32_t) override {}
    Object* FindLoadedObjectLocked(int32_t) override { return nullptr; }
    bool InstanceIDExistsOnDisk(int32_t instanceID) override { return instanceID == id; }

    int32_t id;
    Material* material = nullptr;
    PersistentManager* previous = nullptr;
    std::vector<int32_t> loads;
};

// A renderer's material that is not in memory (not loaded yet, or unloaded with the unused assets)
// is loaded as any reference is, instead of drawing with the error material; jobs never load, and
// run-time identifiers are never looked for on disk.
TEST(RenderNodeMaterialHooks, AMaterialNotInMemoryLoadsOnTheMainThreadOnly)
{
    const RenderNodeMaterialHooks& hooks = GetRenderNodeMaterialHooks();
    ASSERT_NE(hooks.resolve, nullptr);
    OneMaterialOnDisk disk(424242);
    Material* live =
        static_cast<Material*>(Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    struct Case
    {
        int32_t instanceID;
        bool jobSafe;
        bool found;
        int loads;
    };
    const Case cases[] = {
        {disk.id, false, true, 1},               // on disk: loaded
        {disk.id, true, false, 0},               // a job defers the renderer instead
        {disk.id + 2, false, false, 1},          // nowhere: no data, the default material
        {live->GetInstanceID(), false, true, 0}, // in memory: no load
        {-123456, false, false, 0},              // a run-time identifier gone: never loaded
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.instanceID);
        disk.loads.clear();
        const void* data = nullptr;
        int32_t queue = 0;
        EXPECT_EQ(hooks.resolve(c.instanceID, c.jobSafe, data, queue), c.found);
        // (Building a material without a shader also asks for the error shader.)
        EXPECT_EQ(std::count(disk.loads.begin(), disk.loads.end(), c.instanceID), c.loads);
        if (c.found)
        {
            Material* expected = c.instanceID == disk.id ? disk.material : live;
            const void* own = expected->AcquireSharedMaterialData();
            EXPECT_EQ(data, own);
            EXPECT_EQ(queue, expected->GetCustomRenderQueue());
            hooks.release(own);
            hooks.release(data);
        }
    }
    Object::Destroy(live);
}

} // namespace
