// Culling (the camera's side and the filters) and the render-node queue built from its results.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
// A camera at the origin looking along +z, and renderers placed by the tests.
struct CullScene
{
    CullScene() : cameraObject(MakeCameraObject("Eye", &camera)) { ProbeLog().clear(); }
    ~CullScene()
    {
        for (TestRenderer* r : renderers)
            DestroyObject(r->GetGameObjectPtr());
        DestroyObject(cameraObject);
        Renderer::UpdatePendingRenderers(true);
    }
    TestRenderer* Add(const char* name, const Vector3f& position, uint32_t layer = 0)
    {
        TestRenderer* r = MakeRenderer(name, position, layer);
        renderers.push_back(r);
        return r;
    }
    // Names of the visible renderers of the results.
    static std::vector<std::string> Visible(const CullResults& results)
    {
        std::vector<std::string> names;
        for (int list = 0; list < kCullListCount; ++list)
            for (int32_t index : results.visible[list])
                names.push_back(results.lists[list].records[index].renderer->GetRendererName());
        std::sort(names.begin(), names.end());
        return names;
    }
    ScreenScope screen;
    Camera* camera = nullptr;
    GameObject* cameraObject;
    std::vector<TestRenderer*> renderers;
};

TEST(CameraCulling, RenderersOutsideTheFrustumOrMaskAreCulled)
{
    CullScene s;
    s.Add("ahead", Vector3f(0, 0, 10));
    s.Add("behind", Vector3f(0, 0, -10));
    s.Add("far away", Vector3f(0, 0, 2000));
    s.Add("masked", Vector3f(0, 0, 10), 3);
    s.camera->SetCullingMask(~(1u << 3));
    CullResults results;
    Camera::CullForRender(*s.camera, results, 0);
    ASSERT_TRUE(results.IsCulled());
    EXPECT_EQ((std::vector<std::string>{"ahead"}), CullScene::Visible(results));
}

TEST(CameraCulling, LayerCullDistanceZeroUsesTheFarPlane)
{
    CullScene s;
    s.Add("near layer 1", Vector3f(0, 0, 50), 1);
    s.Add("far layer 1", Vector3f(0, 0, 150), 1);
    s.Add("far layer 0", Vector3f(0, 0, 150), 0);
    float distances[32] = {};
    distances[1] = 100;
    s.camera->SetLayerCullDistances(distances);
    CullResults results;
    Camera::CullForRender(*s.camera, results, 0);
    EXPECT_EQ((std::vector<std::string>{"far layer 0", "near layer 1"}), CullScene::Visible(results));
    EXPECT_FLOAT_EQ(results.parameters.layerFarCullDistances[1] - results.parameters.layerFarCullDistances[0],
                    100 - s.camera->GetFar());

    // Spherical: the raw distances, 0 meaning unlimited.
    s.camera->SetLayerCullSpherical(true);
    CullResults spherical;
    Camera::CullForRender(*s.camera, spherical, 0);
    EXPECT_EQ(kLayerCullSpherical, spherical.parameters.layerCull);
    EXPECT_FLOAT_EQ(0, spherical.parameters.layerFarCullDistances[0]);
    EXPECT_EQ((std::vector<std::string>{"far layer 0", "near layer 1"}), CullScene::Visible(spherical));
}

TEST(CameraCulling, ADisabledCameraIsCulledOnlyWhenTheRequestAsks)
{
    CullScene s;
    s.Add("ahead", Vector3f(0, 0, 10));
    s.camera->SetEnabled(false);
    CullResults skipped;
    Camera::CullForRender(*s.camera, skipped, 0);
    EXPECT_FALSE(skipped.IsCulled());
    CullResults standalone;
    Camera::CullStandalone(*s.camera, standalone);
    EXPECT_TRUE(standalone.IsCulled());
    EXPECT_EQ((std::vector<std::string>{"ahead"}), CullScene::Visible(standalone));
}

TEST(CameraCulling, ARecursiveCullFromOnWillRenderObjectIsRefusedAndTheOuterCullCompletes)
{
    CullScene s;
    TestRenderer* r = s.Add("watcher", Vector3f(0, 0, 10));
    auto* probe = static_cast<CameraProbe*>(AddComponentOfClass(*r->GetGameObjectPtr(), 99049));
    probe->name = "watcher";
    bool innerCulled = true;
    probe->onMessage = [&](const char* message) {
        if (std::string(message) != "OnWillRenderObject")
            return;
        CullResults inner;
        Camera::CullForRender(*s.camera, inner, 0);
        innerCulled = inner.IsCulled();
    };
    r->GetGameObjectPtr()->UpdateSupportedMessages();
    LogRecorder log;
    CullResults outer;
    Camera::CullForRender(*s.camera, outer, 0);
    EXPECT_TRUE(outer.IsCulled());
    EXPECT_FALSE(innerCulled);
    EXPECT_EQ(1, log.Count(kLogTypeError, "Recursive culling with the same camera is not possible."));
    EXPECT_FALSE(s.camera->IsCulling());
}

int s_SeenByType = 0;
void CountVisible(BaseRenderer* const*, int32_t count, Camera&, const Matrix4x4f&)
{
    s_SeenByType += count;
}

TEST(CameraCulling, RendererKindsWithCallbacksHearWhichOfTheirsACameraSees)
{
    CullScene s;
    s.Add("ahead", Vector3f(0, 0, 10));
    s.Add("ahead too", Vector3f(1, 0, 10));
    s.Add("behind", Vector3f(0, 0, -10));
    s_SeenByType = 0;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.rendererTypeVisible[1].Register(&CountVisible);
    CullResults results;
    Camera::CullForRender(*s.camera, results, 0);
    callbacks.rendererTypeVisible[1].Unregister(&CountVisible);
    EXPECT_EQ(2, s_SeenByType);
}

TEST(CullingFilters, LODGroupZeroIsNeverRemovedAndOtherGroupsFollowTheirMasks)
{
    TestRenderer* dummy = NewObject<TestRenderer>();
    CullingParameters parameters = {};
    parameters.cullingMask = ~0u;
    const uint8_t masks[3] = {0, 0x1, 0x2}; // group 0's mask would drop everything
    const uint8_t* sets[1] = {masks};
    parameters.lodMasks = sets;
    parameters.lodDataSetCount = 1;
    struct Case
    {
        uint32_t group;
        uint8_t mask;
        bool passes;
    };
    const Case cases[] = {{0, 0x0, true}, {0, 0x4, true}, {1, 0x1, true}, {1, 0x2, false}, {2, 0x3, true}};
    for (const Case& c : cases)
    {
        SceneRendererRecord record = {dummy, 0, -1, (uint64_t(c.mask) << 32) | (uint64_t(c.group) << 16), 0};
        EXPECT_EQ(c.passes, RendererPassesMaskAndLOD(record, parameters)) << c.group << " " << int(c.mask);
    }
    // With layer cull mode none, distance never removes.
    parameters.layerCull = kLayerCullNone;
    SceneRendererRecord record = {dummy, 0, -1, 0, 0};
    EXPECT_TRUE(RendererWithinLayerDistance(record, AABB(Vector3f(1e6f, 0, 0), Vector3f(1, 1, 1)), parameters));
    Object::Destroy(dummy);
}

// ---- render nodes --------------------------------------------------------------------------------

TEST(RenderNodeQueue, AnEmptyVisibleSetBuildsNothing)
{
    CullResults results;
    RenderNodeQueue queue(kMemRenderer);
    EXPECT_FALSE(PrepareRenderNodes(results, 0, queue));
    EXPECT_EQ(0u, queue.GetNodeCount());
}

TEST(RenderNodeQueue, NodesCarryTheRendererDataAndMissingMaterialsTakeTheDefault)
{
    CullScene s;
    TestRenderer* r = s.Add("hull", Vector3f(0, 0, 10), 4);
    r->SetMaterialCount(2);
    r->SetMaterial(123456, 1); // names nothing
    CullResults results;
    Camera::CullForRender(*s.camera, results, 0);
    RenderNodeQueue queue(kMemRenderer);
    ASSERT_TRUE(PrepareRenderNodes(results, 0, queue));
    ASSERT_EQ(1u, queue.GetNodeCount());
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(r, node.renderer);
    EXPECT_EQ(4u, node.layer);
    EXPECT_EQ(r->GetInstanceID(), node.instanceID);
    EXPECT_EQ(0x80008000u, node.rendererData.m_SortingKey);
    ASSERT_EQ(2, node.materialCount);
    EXPECT_EQ(nullptr, node.materials[1].materialData);
    EXPECT_EQ(-1, node.materials[1].customRenderQueue);
}

TEST(RenderNodeQueue, ShadowCasterBuildsDropRenderersThatCastNoShadows)
{
    CullScene s;
    s.Add("caster", Vector3f(0, 0, 10));
    s.Add("non-caster", Vector3f(1, 0, 10))->SetShadowCastingMode(0);
    CullResults results;
    Camera::CullForRender(*s.camera, results, 0);
    RenderNodeQueue all(kMemRenderer), casters(kMemRenderer);
    PrepareRenderNodes(results, 0, all);
    PrepareRenderNodes(results, kRenderNodeShadowCastersOnly, casters);
    EXPECT_EQ(2u, all.GetNodeCount());
    ASSERT_EQ(1u, casters.GetNodeCount());
    EXPECT_STREQ("caster", casters.GetNode(0).renderer->GetRendererName());
}

// A kind whose job handler takes only every third renderer and defers nothing: the ranges produce
// fewer nodes than they hold, which the compaction must close up.
void TakeEveryThird(RenderNodeJobContext& context)
{
    BaseRenderer* renderer = context.source[context.indices[context.position]].renderer;
    if (context.indices[context.position] % 3 == 0)
    {
        FlattenBasicData(*renderer, context.nodes[context.nextNodeIndex], 0);
        context.nodes[context.nextNodeIndex].materials = nullptr;
        context.nodes[context.nextNodeIndex].cleanup = nullptr;
        ++context.nextNodeIndex;
    }
    ++context.position;
}

TEST(RenderNodeQueue, TwoJobsCompactTheirNodesWithoutGaps)
{
    CullScene s;
    for (int i = 0; i < 300; ++i)
        s.Add("r", Vector3f(float(i % 10) - 5, 0, 20));
    CullResults results;
    Camera::CullForRender(*s.camera, results, 0);
    const size_t visible = results.visible[kCullListDynamic].size();
    ASSERT_EQ(300u, visible);
    size_t wanted = 0;
    for (int32_t index : results.visible[kCullListDynamic])
        wanted += index % 3 == 0 ? 1 : 0;

    RegisterRenderNodeKindHandlers(1, &TakeEveryThird, &TakeEveryThird);
    SetRenderNodeWorkerCountOverride(1); // two ranges of 150
    RenderNodeQueue queue(kMemRenderer);
    PrepareRenderNodes(results, 0, queue);
    SetRenderNodeWorkerCountOverride(-1);
    RegisterRenderNodeKindHandlers(1, nullptr, nullptr);

    ASSERT_EQ(wanted, queue.GetNodeCount());
    std::vector<const BaseRenderer*> seen;
    for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
    {
        ASSERT_NE(nullptr, queue.GetNode(i).renderer) << i;
        seen.push_back(queue.GetNode(i).renderer);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen.end(), std::adjacent_find(seen.begin(), seen.end()));
}

struct LODFadeCase
{
    const char* what;
    uint32_t group;
    uint8_t rendererMask;
    uint8_t shown;
    float groupFade;
    bool withFades;
    float expected;
};

// The fade a node is built with, from its record's group and the cull's LOD data: group 1 shows
// levels 0 and 1 while cross-fading, or one level alone.
TEST(RendererLODFade, CrossFadingLevelsGetComplementaryFadesAndRenderersWithoutAGroupNone)
{
    const LODFadeCase cases[] = {
        {"no group", 0, 0, 0x3, 0.4f, true, 0.0f},
        {"level 0, cross-fading", 1, 0x1, 0x3, 0.4f, true, 0.4f},
        {"level 1, cross-fading", 1, 0x2, 0x3, 0.4f, true, 0.6f},
        {"level 0 shown alone", 1, 0x1, 0x1, 0.0f, true, 0.0f}, // -0 would count as a fade
        {"level 0 fading out alone", 1, 0x1, 0x1, 0.25f, true, -0.25f},
        {"no fades from the provider", 1, 0x1, 0x3, 0.4f, false, 0.0f},
    };
    for (const LODFadeCase& c : cases)
    {
        CullingParameters parameters;
        std::memset(static_cast<void*>(&parameters), 0, sizeof(parameters));
        const uint8_t masks[2] = {0, c.shown};
        const float fades[2] = {0.0f, c.groupFade};
        parameters.lodMaskSets[0] = masks;
        parameters.lodMasks = parameters.lodMaskSets;
        parameters.lodDataSetCount = 1;
        parameters.lodFadeSets[0] = fades;
        parameters.lodFades = c.withFades ? parameters.lodFadeSets : nullptr;
        SceneRendererRecord record = {};
        record.lodReference = (uint64_t(c.rendererMask) << 32) | (uint64_t(c.group) << 16);
        const float fade = RendererLODFade(record, parameters);
        EXPECT_FLOAT_EQ(c.expected, fade) << c.what;
        EXPECT_FALSE(std::signbit(fade) && fade == 0.0f) << c.what << ": a negative zero";
    }
}
} // namespace

namespace
{
// A terrain module whose trees are the given records: one LOD data set of its own at index 1.
struct TreeNodesModule : ITerrainManager
{
    std::vector<SceneRendererRecord> records;
    std::vector<AABB> bounds;
    uint8_t masks[2] = {0, 0};
    float fades[2] = {0, 0};
    int collected = 0;
    void CollectTreeSceneNodes(Camera&, std::vector<SceneRendererRecord>& outRecords,
                               std::vector<AABB>& outBounds) override
    {
        ++collected;
        outRecords.insert(outRecords.end(), records.begin(), records.end());
        outBounds.insert(outBounds.end(), bounds.begin(), bounds.end());
    }
    void CollectTreeLODData(Camera&, const uint8_t** outMasks, const float** outFades, uint32_t count) override
    {
        if (count > 1)
        {
            outMasks[1] = masks;
            outFades[1] = fades;
        }
    }
};

std::vector<std::string> s_AfterCullingTerrainNames;
void RecordTerrainListAfterCulling(const CullResults& results)
{
    s_AfterCullingTerrainNames.clear();
    for (int32_t index : results.visible[kCullListTerrain])
        s_AfterCullingTerrainNames.push_back(
            results.lists[kCullListTerrain].records[index].renderer->GetRendererName());
}
} // namespace

TEST(CameraCulling, TheTerrainsNodesAreCulledWithTheSceneUnderTheirOwnLODDataSet)
{
    CullScene s;
    s.Add("scene ahead", Vector3f(0, 0, 10));
    s.camera->SetCullingMask(~(1u << 3));
    TreeNodesModule module;
    std::vector<GameObject*> owners;
    struct Node
    {
        const char* name;
        Vector3f position;
        uint32_t layer;
        uint64_t lodReference;
        uint8_t flags;
    };
    // Set 1, group 1 shows level 0 only.
    module.masks[1] = 1;
    const Node nodes[] = {
        {"tree ahead", Vector3f(0, 0, 10), 0, 0, 0},
        {"tree behind", Vector3f(0, 0, -10), 0, 0, 0},
        {"tree disabled", Vector3f(0, 0, 10), 0, 0, SceneRendererRecord::kRemovalPending},
        {"tree on a masked layer", Vector3f(0, 0, 10), 3, 0, 0},
        {"tree level 0", Vector3f(1, 0, 10), 0, (uint64_t(1) << 32) | (1u << 16) | 1u, 0},
        {"tree level 1", Vector3f(1, 0, 10), 0, (uint64_t(2) << 32) | (1u << 16) | 1u, 0},
    };
    for (const Node& n : nodes)
    {
        TestRenderer* r = MakeRenderer(n.name, n.position, n.layer);
        // Out of the scene's lists: the terrain's list alone names it.
        r->SetEnabled(false);
        owners.push_back(r->GetGameObjectPtr());
        module.records.push_back(SceneRendererRecord{r, n.layer, -1, n.lodReference, n.flags});
        module.bounds.push_back(AABB(n.position, Vector3f(0.5f, 0.5f, 0.5f)));
    }
    ITerrainManager* installed = GetTerrainManagerInterface();
    SetTerrainManagerInterface(&module);
    GetGlobalCallbacks().afterSceneCulling.Register(&RecordTerrainListAfterCulling);
    s_AfterCullingTerrainNames.clear();

    CullResults results;
    Camera::CullForRender(*s.camera, results, 0);
    EXPECT_EQ(1, module.collected);
    EXPECT_EQ((std::vector<std::string>{"scene ahead", "tree ahead", "tree level 0"}), CullScene::Visible(results));
    // The tree set is the second one; the scene has no LOD groups, so its set stays empty and
    // its renderers pass.
    EXPECT_EQ(2u, results.parameters.lodDataSetCount);
    EXPECT_EQ(nullptr, results.parameters.lodMaskSets[0]);
    EXPECT_EQ(module.masks, results.parameters.lodMasks[1]);
    // The callbacks after the scene's culling see the terrain list's visible nodes in list order.
    EXPECT_EQ((std::vector<std::string>{"tree ahead", "tree level 0"}), s_AfterCullingTerrainNames);

    // Level 1 shown instead: the other node of the group is drawn.
    module.masks[1] = 2;
    CullResults again;
    Camera::CullForRender(*s.camera, again, 0);
    EXPECT_EQ((std::vector<std::string>{"scene ahead", "tree ahead", "tree level 1"}), CullScene::Visible(again));

    GetGlobalCallbacks().afterSceneCulling.Unregister(&RecordTerrainListAfterCulling);
    SetTerrainManagerInterface(installed);
    for (GameObject* go : owners)
        DestroyObject(go);
}
