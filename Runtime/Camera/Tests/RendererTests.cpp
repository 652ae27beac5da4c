// Renderer and renderer scene: membership through the pending list, removal, visibility
// notifications, sorting keys, sub-mesh mapping and the stored settings bits.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
struct Renderers
{
    Renderers() { ProbeLog().clear(); }
    ~Renderers()
    {
        for (TestRenderer* r : list)
            if (GameObject* go = r->GetGameObjectPtr())
                DestroyObject(go);
        Renderer::UpdatePendingRenderers(true);
    }
    TestRenderer* Add(const char* name, uint32_t layer = 0)
    {
        TestRenderer* r = MakeRenderer(name, Vector3f(0, 0, 0), layer);
        auto* probe = static_cast<CameraProbe*>(AddComponentOfClass(*r->GetGameObjectPtr(), 99049));
        probe->name = name;
        list.push_back(r);
        return r;
    }
    std::vector<TestRenderer*> list;
};

TEST(Renderer, ANewRendererEntersTheSceneAtTheNextPendingUpdate)
{
    Renderers r;
    TestRenderer* renderer = r.Add("hull", 5);
    EXPECT_EQ(-1, renderer->GetSceneHandle());
    EXPECT_TRUE(renderer->IsInUpdateList());
    Renderer::UpdatePendingRenderers(false);
    const int32_t handle = renderer->GetSceneHandle();
    ASSERT_NE(-1, handle);
    RendererScene& scene = GetRendererScene();
    EXPECT_EQ(5u, scene.GetRecord(handle).layer);
    EXPECT_EQ(renderer, scene.GetRecord(handle).renderer);
    EXPECT_FLOAT_EQ(0.5f, scene.GetBounds(handle).m_Extent.x);
    // Enabling an enabled, registered renderer changes nothing.
    renderer->SetEnabled(true);
    EXPECT_EQ(handle, renderer->GetSceneHandle());
    EXPECT_FALSE(renderer->IsInUpdateList());
}

TEST(Renderer, DisablingAVisibleRendererLeavesAtOnceWithOnBecameInvisible)
{
    Renderers r;
    TestRenderer* renderer = r.Add("hull");
    Renderer::UpdatePendingRenderers(false);
    const int32_t handle = renderer->GetSceneHandle();
    GetRendererScene().MarkVisible(nullptr, 0, nullptr, 0);
    const int32_t dynamicIndex = handle - int32_t(GetRendererScene().GetStaticCount());
    GetRendererScene().MarkVisible(nullptr, 0, &dynamicIndex, 1);
    EXPECT_TRUE(renderer->IsVisibleInScene());
    renderer->SetEnabled(false);
    EXPECT_EQ(-1, renderer->GetSceneHandle());
    EXPECT_FALSE(renderer->IsVisibleInScene());
    EXPECT_EQ((std::vector<std::string>{"hull OnBecameVisible", "hull OnBecameInvisible"}), ProbeLog());
}

TEST(Renderer, OneBecameVisibleOverTwoVisibleFramesAndOneBecameInvisibleAfter)
{
    Renderers r;
    TestRenderer* renderer = r.Add("mast");
    Renderer::UpdatePendingRenderers(false);
    RendererScene& scene = GetRendererScene();
    const int32_t index = renderer->GetSceneHandle() - int32_t(scene.GetStaticCount());
    for (int frame = 0; frame < 2; ++frame)
    {
        scene.NotifyBecameInvisible();
        scene.MarkVisible(nullptr, 0, &index, 1);
        scene.MarkVisible(nullptr, 0, &index, 1); // a second camera seeing it the same frame
    }
    scene.NotifyBecameInvisible(); // not seen this frame
    scene.NotifyBecameInvisible(); // the frame after: reported
    EXPECT_EQ((std::vector<std::string>{"mast OnBecameVisible", "mast OnBecameInvisible"}), ProbeLog());
}

TEST(RendererScene, AddingDuringRenderingIsRefusedAndRemovalIsDeferred)
{
    Renderers r;
    TestRenderer* early = r.Add("early");
    Renderer::UpdatePendingRenderers(false);
    TestRenderer* late = r.Add("late");
    RendererScene& scene = GetRendererScene();
    const uint32_t count = scene.GetRendererCount();
    LogRecorder log;
    scene.SetRendering(true);
    Renderer::UpdatePendingRenderers(false);
    EXPECT_EQ(-1, late->GetSceneHandle());
    EXPECT_EQ(1, log.Count(kLogTypeError, "Enabling or adding a Renderer during rendering; this is not allowed. "
                                          "Renderer 'late' will not be added."));
    early->SetEnabled(false);
    EXPECT_EQ(-1, early->GetSceneHandle());
    EXPECT_EQ(count, scene.GetRendererCount()); // the record stays until the rendering ends
    scene.SetRendering(false);
    scene.ApplyPendingRemovals();
    EXPECT_EQ(count - 1, scene.GetRendererCount());
}

TEST(RendererScene, RemovingAMiddleHandleMovesTheLastIntoTheHole)
{
    Renderers r;
    TestRenderer* a = r.Add("a");
    TestRenderer* b = r.Add("b");
    TestRenderer* c = r.Add("c");
    Renderer::UpdatePendingRenderers(false);
    RendererScene& scene = GetRendererScene();
    const int32_t hole = b->GetSceneHandle();
    const int32_t last = static_cast<int32_t>(scene.GetRendererCount()) - 1;
    ASSERT_EQ(last, std::max({a->GetSceneHandle(), b->GetSceneHandle(), c->GetSceneHandle()}));
    TestRenderer* moved = a->GetSceneHandle() == last ? a : c;
    ASSERT_NE(hole, last);
    b->SetEnabled(false);
    EXPECT_EQ(hole, moved->GetSceneHandle());
    EXPECT_EQ(moved, scene.GetRecord(hole).renderer);
    EXPECT_EQ(uint32_t(last), scene.GetRendererCount());
    LogRecorder log;
    EXPECT_EQ(nullptr, scene.RemoveRenderer(9999));
    EXPECT_EQ(1, log.Count(kLogTypeError, "Invalid SceneHandle"));
}

TEST(Renderer, SortingKeysOrderByLayerValueThenOrder)
{
    struct Case
    {
        int16_t layer, order;
        uint32_t key;
    };
    const Case cases[] = {{0, 0, 0x80008000u}, {-1, 0, 0x7FFF8000u}, {0, -32768, 0x80000000u}, {0, 32767, 0x8000FFFFu}};
    for (const Case& c : cases)
        EXPECT_EQ(c.key, ComputeSortingKey(c.layer, c.order)) << c.layer << " " << c.order;
}

TEST(Renderer, SubsetIndicesFollowTheStaticBatchRange)
{
    Renderers r;
    TestRenderer* renderer = r.Add("batched");
    renderer->SetMaterialCount(8);
    struct Case
    {
        uint16_t first, count;
        int32_t material, want;
    };
    const Case cases[] = {{3, 2, 0, 3}, {3, 2, 1, 4}, {3, 2, 7, 4}, {3, 0, 0, 3}, {3, 0, 5, 8}};
    for (const Case& c : cases)
    {
        renderer->SetStaticBatchInfo(c.first, c.count);
        EXPECT_EQ(c.want, renderer->GetSubsetIndex(c.material));
    }
    // Shrinking the materials shrinks the batch range with them.
    renderer->SetStaticBatchInfo(0, 5);
    renderer->SetMaterialCount(0);
    EXPECT_EQ(0, renderer->GetRendererData().m_StaticBatchSubMeshCount);
}

TEST(Renderer, StoredUsageBytesAreMaskedToTheirBits)
{
    TestRenderer* source = NewObject<TestRenderer>();
    std::vector<uint8_t> bytes = WriteBytes(*source);
    // Component's reference (12 bytes), then enabled, cast shadows, receive shadows, motion
    // vectors, light probe usage, reflection probe usage.
    ASSERT_GT(bytes.size(), 17u);
    ASSERT_EQ(1, bytes[17]);
    bytes[17] = 7;
    TestRenderer* read = NewObject<TestRenderer>();
    ASSERT_TRUE(ReadBytes(*read, bytes, false));
    EXPECT_EQ(3u, read->GetReflectionProbeUsage());
    EXPECT_EQ(1u, read->GetLightProbeUsage());
    Object::Destroy(read);
    Object::Destroy(source);
}

TEST(Renderer, LightmapIndicesAboveTheLimitAreRefused)
{
    Renderers r;
    TestRenderer* renderer = r.Add("lit");
    LogRecorder log;
    renderer->SetLightmapIndexChecked(65535, 0);
    EXPECT_EQ(65535, renderer->GetRendererData().m_LightmapIndex);
    renderer->SetLightmapIndexChecked(12, 0);
    renderer->SetLightmapIndexChecked(65536, 0);
    EXPECT_EQ(0xFFFF, renderer->GetRendererData().m_LightmapIndex);
    EXPECT_EQ(1, log.Count(kLogTypeError, "Lightmap index must be less than 65535"));
}
} // namespace

namespace
{
TEST(Renderer, DamagedStoredRenderersAreRefusedNeverTrusted)
{
    TestRenderer* source = NewObject<TestRenderer>();
    source->SetMaterialCount(3);
    source->SetMaterial(77, 1);
    const std::vector<uint8_t> bytes = WriteBytes(*source);
    LogRecorder log;
    const DamagedReads reads = ReadDamagedRecords(source->GetType(), bytes, TreeOf(*source));
    EXPECT_GE(reads.binaryReads, bytes.size());
    EXPECT_EQ(reads.binaryRefused, reads.binaryReads);
    EXPECT_GE(log.Count(kLogTypeError, "is corrupted!"), reads.binaryRefused);
    Object::Destroy(source);
}
} // namespace

// The static set-up runs outside rendering only: it clears its flag, applies the removals the
// last render queued (their handles would move), refreshes dirty bounds and leaves every record
// dynamic with each renderer's handle naming its own record.
TEST(RendererScene, UpdateStaticRenderersRunsOutsideRenderingAndKeepsHandlesTrue)
{
    Renderers r;
    TestRenderer* a = r.Add("a");
    TestRenderer* b = r.Add("b");
    TestRenderer* c = r.Add("c");
    Renderer::UpdatePendingRenderers(false);
    RendererScene& scene = GetRendererScene();
    const uint32_t count = scene.GetRendererCount();

    // Inside a rendering section handles may not move: refused, the flag stays.
    scene.SetStaticSetupPending();
    scene.SetRendering(true);
    b->SetEnabled(false); // queued
    EXPECT_FALSE(scene.UpdateStaticRenderers());
    EXPECT_TRUE(scene.IsStaticSetupPending());
    EXPECT_EQ(count, scene.GetRendererCount());
    scene.SetRendering(false);

    // c moved; its bounds are dirty until the set-up.
    c->GetGameObjectPtr()->QueryComponent<Transform>()->SetPosition(Vector3f(10, 0, 0));
    scene.MarkDirty(c->GetSceneHandle());
    EXPECT_TRUE(scene.UpdateStaticRenderers());
    EXPECT_FALSE(scene.IsStaticSetupPending());
    EXPECT_EQ(0u, scene.GetPendingRemovalCount());
    EXPECT_EQ(count - 1, scene.GetRendererCount());
    EXPECT_EQ(0u, scene.GetStaticCount());
    EXPECT_EQ(-1, b->GetSceneHandle());
    for (TestRenderer* kept : {a, c})
    {
        const int32_t handle = kept->GetSceneHandle();
        ASSERT_GE(handle, 0);
        EXPECT_EQ(kept, scene.GetRecord(handle).renderer);
        EXPECT_EQ(-1, scene.GetRecord(handle).staticIndex);
        EXPECT_EQ(0, scene.GetRecord(handle).flags & SceneRendererRecord::kBoundsDirty);
    }
    EXPECT_FLOAT_EQ(10.0f, scene.GetBounds(c->GetSceneHandle()).GetCenter().x);
    for (uint32_t handle = 0; handle < scene.GetRendererCount(); ++handle)
        EXPECT_NE(nullptr, scene.GetRecord(int32_t(handle)).renderer) << handle;
}
