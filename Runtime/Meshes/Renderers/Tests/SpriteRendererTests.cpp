// The sprite renderer: the cached sprite and its user link, the property sheet and the external
// alpha keyword, bounds with flips, render nodes (from a camera's culling, too), the single and the
// batched draw through the dynamic vertex buffer, colours in linear space, and how batches close.
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"

#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Meshes/Renderers/Tests/MeshRendererTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
// Hands out memory per chunk and keeps a copy of what each draw reads.
class CapturingDynamicVBO : public DynamicVBO
{
public:
    struct Memory
    {
        DynamicVBOChunk info = {};
        std::vector<uint8_t> vertices;
        std::vector<uint8_t> indices;
    };
    struct Draw
    {
        uint32_t wanted, available;
        std::vector<DynamicVBODrawRange> ranges;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
        uint32_t stride;
    };
    DynamicVBOChunk* GetChunkInfo(const DynamicVBOChunkHandle& handle, bool create) override
    {
        auto found = chunks.find(handle.handle);
        if (found == chunks.end())
        {
            if (!create)
                return nullptr;
            found = chunks.emplace(handle.handle, Memory()).first;
        }
        return &found->second.info;
    }
    void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t wanted, uint32_t available, VertexDeclaration*,
                   const DynamicVBODrawRange* ranges, uint32_t rangeCount) override
    {
        const Memory& m = chunks.at(handle.handle);
        Draw draw = {wanted, available, {}, m.vertices, {}, m.info.vertexStride};
        if (ranges == nullptr || rangeCount == 0)
            draw.ranges.push_back({m.info.vertexStride, 0, m.info.vertexCount, 0, m.info.indexCount});
        else
            draw.ranges.assign(ranges, ranges + rangeCount);
        draw.indices.resize(m.indices.size() / 2);
        std::memcpy(draw.indices.data(), m.indices.data(), m.indices.size());
        draws.push_back(std::move(draw));
    }
    std::map<uint32_t, Memory> chunks;
    std::vector<Draw> draws;
    bool refuse = false;

protected:
    void* GetVertexMemory(uint32_t bytes, const DynamicVBOChunkHandle& handle) override
    {
        if (refuse)
            return nullptr;
        std::vector<uint8_t>& v = chunks[handle.handle].vertices;
        v.assign(bytes, 0);
        return v.data();
    }
    void* GetIndexMemory(uint32_t bytes, const DynamicVBOChunkHandle& handle) override
    {
        std::vector<uint8_t>& v = chunks[handle.handle].indices;
        v.assign(bytes, 0);
        return v.data();
    }
    void DrawChunkInternal(const DynamicVBOChunkHandle&, uint32_t, uint32_t, VertexDeclaration*,
                           const DrawBuffersRange*, uint32_t, uint32_t) override
    {
    }
    void ReleaseChunkInternal(const DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}
};

class SpriteDevice : public DrawRecordingDevice
{
public:
    DynamicVBO* CreateDynamicVBO() override
    {
        capturing = std::make_unique<CapturingDynamicVBO>();
        return capturing.get();
    }
    void ScheduleDynamicVBOGeometryJobs(DynamicVBOGeometryJobFunc* job, DynamicVBOGeometryJobReleaseFunc* release,
                                        DynamicVBOGeometryJobSet* set, uint32_t count, int32_t topology,
                                        DynamicVBOChunkHandle* chunk) override
    {
        ++geometryJobBatches;
        ScheduleDynamicVBOJobsOnSlots(job, release, set, count, topology, chunk);
    }
    void SetShaderPropertiesShared(const ShaderPropertySheet&) override { ++sheetsApplied; }
    std::unique_ptr<CapturingDynamicVBO> capturing;
    int geometryJobBatches = 0;
    int sheetsApplied = 0;
};

Vector3f PositionOf(const CapturingDynamicVBO::Draw& draw, uint32_t vertex)
{
    Vector3f p;
    std::memcpy(&p, &draw.vertices[size_t(vertex) * draw.stride], sizeof(p));
    return p;
}

ColorRGBA32 ColorOf(const CapturingDynamicVBO::Draw& draw, uint32_t vertex)
{
    ColorRGBA32 c;
    std::memcpy(&c, &draw.vertices[size_t(vertex) * draw.stride + 12], sizeof(c));
    return c;
}

struct OneNode
{
    explicit OneNode(SpriteRenderer& renderer) : queue(kMemRenderer), cursor(queue.GetPageAllocator())
    {
        queue.GetNodeStorage().resize_uninitialized(1);
        const RenderNodeRequest request = {&renderer, 0.0f, 0, &cursor};
        index = renderer.AddAsRenderNode(queue, request);
        queue.SetNodeCount(index == 0 ? 1 : 0);
    }
    ~OneNode()
    {
        if (index == 0)
            ReleaseSpriteRenderNode(queue, 0);
    }
    RenderNodeQueue queue;
    PageAllocatorCursor cursor;
    int32_t index;
};

class SpriteRendererTest : public MeshRendererTest
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&spriteDevice);
        SetRealGfxDevice(&spriteDevice);
    }
    void TearDown() override
    {
        MeshRendererTest::TearDown();
        for (Object* o : assets)
            Object::Destroy(o);
        SetActiveColorSpaceIsLinearFunction(nullptr);
    }
    Texture2D* MakeTexture(int32_t w, int32_t h)
    {
        Texture2D* t = CreateTexture2D(w, h, kTexFormatRGBA32, false);
        assets.push_back(t);
        return t;
    }
    // A full-rectangle sprite of a 40 x 20 texture at 10 pixels per unit, pivot `pivot`.
    Sprite* MakeSprite(Vector2f pivot = Vector2f(0.5f, 0.5f), Texture2D* texture = nullptr)
    {
        if (texture == nullptr)
            texture = MakeTexture(40, 20);
        SpriteCreationSettings s;
        s.rect = Rectf(0, 0, 40, 20);
        s.pivot = pivot;
        s.pixelsPerUnit = 10;
        s.meshType = kSpriteMeshFullRect;
        Sprite* sprite = CreateSprite(*texture, s, "tile");
        assets.push_back(sprite);
        return sprite;
    }
    Material* MakeMaterial()
    {
        Material* m = Material::CreateMaterial(nullptr, 0);
        assets.push_back(m);
        return m;
    }
    SpriteRenderer* AddSpriteRenderer(GameObject& go, Sprite* sprite)
    {
        auto* r = static_cast<SpriteRenderer*>(AddComponentChecked(go, 212, nullptr, nullptr));
        if (sprite != nullptr)
            r->SetSprite(sprite->GetInstanceID());
        return r;
    }
    void DestroyAsset(Object* o)
    {
        assets.erase(std::remove(assets.begin(), assets.end(), o), assets.end());
        Object::Destroy(o);
    }
    SpriteDevice spriteDevice;
    std::vector<Object*> assets;
};

bool HasKeyword(Material& m)
{
    return m.GetShaderKeywordString().find("ETC1_EXTERNAL_ALPHA") != std::string::npos;
}

int32_t s_ScreenWidth = 800, s_ScreenHeight = 600;
struct ScreenHooks
{
    ScreenHooks()
    {
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = s_ScreenWidth;
            h = s_ScreenHeight;
        };
        SetCameraHooks(hooks);
    }
    ~ScreenHooks() { SetCameraHooks(CameraHooks()); }
};
} // namespace

TEST_F(SpriteRendererTest, ANewRendererCastsAndReceivesNoShadowsAndUsesNoProbes)
{
    GameObject* go = MakeObject("tile");
    SpriteRenderer* r = AddSpriteRenderer(*go, nullptr);
    EXPECT_EQ(3u, r->GetRendererType());
    EXPECT_EQ(0u, r->GetShadowCastingMode());
    EXPECT_FALSE(r->GetReceiveShadows());
    EXPECT_EQ(0u, r->GetLightProbeUsage());
    EXPECT_EQ(0u, r->GetReflectionProbeUsage());
    EXPECT_EQ(1, r->GetColor().a);
    EXPECT_FALSE(r->GetFlipX());
    r->SmartReset();
    EXPECT_EQ(1, r->GetMaterialCount());
}

TEST_F(SpriteRendererTest, TheSpriteIsCachedLinkedAndTheSameSpriteAgainChangesNothing)
{
    Sprite* sprite = MakeSprite();
    Material* material = MakeMaterial();
    GameObject* go = MakeObject("tile");
    SpriteRenderer* r = AddSpriteRenderer(*go, sprite);
    EXPECT_EQ(sprite, r->GetCachedSprite());
    EXPECT_EQ(1u, sprite->GetUserCount());
    r->SetMaterialCount(1);
    r->SetMaterial(material->GetInstanceID(), 0);
    r->RefreshTransformData();
    material->EnableKeyword("ETC1_EXTERNAL_ALPHA"); // set by someone else
    r->SetSprite(sprite->GetInstanceID());
    EXPECT_FALSE(r->IsTransformOrBoundsDirty());
    EXPECT_TRUE(HasKeyword(*material)) << "no keyword change for the same sprite";

    // Destroying the sprite: the renderer forgets it and makes no node until it is set again.
    DestroyAsset(sprite);
    EXPECT_EQ(nullptr, r->GetCachedSprite());
    {
        OneNode none(*r);
        EXPECT_EQ(-1, none.index);
    }
    Sprite* other = MakeSprite();
    r->SetSprite(other->GetInstanceID());
    OneNode node(*r);
    EXPECT_EQ(0, node.index);
}

TEST_F(SpriteRendererTest, TheSheetHoldsTheTexturesAndTheAlphaKeywordFollowsTheSprite)
{
    Texture2D* alpha = MakeTexture(40, 20);
    Sprite* plain = MakeSprite();
    Sprite* split = MakeSprite();
    split->GetRenderData().alphaTexture = PPtr<Texture2D>(alpha->GetInstanceID());
    Material* a = MakeMaterial();
    Material* b = MakeMaterial();
    GameObject* go = MakeObject("tile");
    SpriteRenderer* r = AddSpriteRenderer(*go, nullptr);
    r->SetMaterialCount(2);
    r->SetMaterial(a->GetInstanceID(), 0);
    r->SetMaterial(b->GetInstanceID(), 1);
    r->SetSprite(split->GetInstanceID());
    EXPECT_TRUE(HasKeyword(*a));
    EXPECT_TRUE(HasKeyword(*b));
    const ShaderPropertySheet* sheet = r->GetRendererData().m_CustomProperties;
    ASSERT_NE(nullptr, sheet);
    EXPECT_GE(sheet->FindTexture(FastPropertyName("_MainTex")), 0);
    EXPECT_GE(sheet->FindTexture(FastPropertyName("_AlphaTex")), 0);
    const int32_t texel = sheet->FindProperty(FastPropertyName("_MainTex_TexelSize"), ShaderPropertySheet::kVectorType);
    ASSERT_GE(texel, 0);
    EXPECT_FLOAT_EQ(40, sheet->GetVector(texel).z);
    EXPECT_FLOAT_EQ(20, sheet->GetVector(texel).w);
    EXPECT_NE(0u, sheet->GetHash());

    r->SetSprite(plain->GetInstanceID());
    EXPECT_FALSE(HasKeyword(*a));
    EXPECT_FALSE(HasKeyword(*b));
}

TEST_F(SpriteRendererTest, FlipsMirrorTheLocalBoundsAroundThePivotAndTheDrawnVertices)
{
    Sprite* sprite = MakeSprite(Vector2f(0, 0)); // 4 x 2 units right and up of the pivot
    GameObject* go = MakeObject("tile", Vector3f(10, 0, 0));
    SpriteRenderer* r = AddSpriteRenderer(*go, sprite);
    AABB box;
    r->GetLocalAABB(box);
    EXPECT_FLOAT_EQ(2, box.GetCenter().x);
    EXPECT_FLOAT_EQ(1, box.GetCenter().y);
    r->GetWorldAABB(box);
    EXPECT_FLOAT_EQ(12, box.GetCenter().x);
    r->SetFlipX(true);
    r->SetFlipY(true);
    r->GetLocalAABB(box);
    EXPECT_FLOAT_EQ(-2, box.GetCenter().x);
    EXPECT_FLOAT_EQ(-1, box.GetCenter().y);
    EXPECT_FLOAT_EQ(2, box.GetExtent().x);

    OneNode node(*r);
    ASSERT_EQ(0, node.index);
    DrawSpriteRenderNode(node.queue, 0, nullptr, 0);
    ASSERT_EQ(1u, spriteDevice.capturing->draws.size());
    const CapturingDynamicVBO::Draw& draw = spriteDevice.capturing->draws[0];
    EXPECT_EQ(24u, draw.stride);
    for (uint32_t v = 0; v < 4; ++v)
    {
        const Vector3f p = PositionOf(draw, v);
        EXPECT_LE(p.x, 0.0f);
        EXPECT_LE(p.y, 0.0f);
        EXPECT_GE(p.x, -4.0f);
    }
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 3, 0}), draw.indices);
}

TEST_F(SpriteRendererTest, TwoMaterialsWarnOnEveryNodeRequestAndMakeNoNode)
{
    Sprite* sprite = MakeSprite();
    GameObject* go = MakeObject("twin");
    SpriteRenderer* r = AddSpriteRenderer(*go, sprite);
    r->SetMaterialCount(2);
    LogRecorder log;
    for (int i = 0; i < 2; ++i)
    {
        OneNode node(*r);
        EXPECT_EQ(-1, node.index);
    }
    EXPECT_EQ(2u, log.Count(kLogTypeWarning, "twin has more than 1 material attached to its SpriteRenderer. Use "
                                             "Debug Inspector to reset the SpriteRenderer's material list."));
}

TEST_F(SpriteRendererTest, TheColourIsDrawnLinearInLinearSpace)
{
    EXPECT_EQ(55, SpriteDrawColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), true).r); // 0.214 * 255
    EXPECT_EQ(128, SpriteDrawColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), true).a);
    EXPECT_EQ(128, SpriteDrawColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), false).r);
    EXPECT_EQ(255, SpriteDrawColor(ColorRGBAf(1, 1, 1, 1), true).g);
    EXPECT_EQ(0, SpriteDrawColor(ColorRGBAf(0, 0, 0, 0), true).b);

    Sprite* sprite = MakeSprite();
    GameObject* go = MakeObject("tile");
    SpriteRenderer* r = AddSpriteRenderer(*go, sprite);
    r->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    SetActiveColorSpaceIsLinearFunction([] { return true; });
    OneNode node(*r);
    DrawSpriteRenderNode(node.queue, 0, nullptr, 0);
    ASSERT_EQ(1u, spriteDevice.capturing->draws.size());
    const ColorRGBA32 c = ColorOf(spriteDevice.capturing->draws[0], 0);
    EXPECT_NEAR(0.214f * 255, c.r, 1.0f);
    EXPECT_EQ(128, c.a);
}

TEST_F(SpriteRendererTest, TheVertexLayoutFollowsThePassChannels)
{
    struct Case
    {
        uint32_t pass;
        uint32_t mask, stride;
    };
    const uint32_t normal = 1u << kShaderChannelNormal, tangent = 1u << kShaderChannelTangent;
    for (const Case& c :
         {Case{0, 13, 24}, Case{normal, 15, 36}, Case{tangent, 141, 40}, Case{normal | tangent, 143, 52}})
    {
        EXPECT_EQ(c.mask, GetSpriteChannelMask(c.pass | 13));
        EXPECT_EQ(c.stride, GetSpriteVertexStride(c.mask));
    }
}

TEST_F(SpriteRendererTest, BatchesCloseAtTheIndexLimitOrAfterOpeningTheLastGroup)
{
    struct Case
    {
        uint32_t indicesPerSprite;
        uint32_t sprites;
        uint32_t firstBatch;
    };
    // Quads: a 5334th would bring the total to 32004. Single triangles: the 8129th opens the
    // 128th group. A single sprite beyond the limit still makes a batch of its own.
    for (const Case& c : {Case{6, 9000, 5333}, Case{3, 9000, 8129}, Case{3, 100, 100}, Case{40000, 3, 1}})
    {
        std::vector<uint32_t> counts(c.sprites, c.indicesPerSprite);
        EXPECT_EQ(c.firstBatch, CountSpritesInBatch(counts.data(), c.sprites)) << c.indicesPerSprite;
    }
}

TEST_F(SpriteRendererTest, ADrawnRunSplitsIntoBatchesWhereTheCountSays)
{
    struct Case
    {
        uint32_t vertices, indices; // per sprite
        uint32_t sprites;
        std::vector<uint32_t> batches; // sprites per draw
    };
    // Every 1,000th node has no geometry and is left out without counting.
    const Case cases[] = {{4, 6, 5334, {5333, 1}}, {3, 3, 8131, {8129, 2}}, {4, 6, 40, {40}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sprites);
        ASSERT_NE(nullptr, GetGfxDevice().GetDynamicVBO());
        spriteDevice.capturing->draws.clear();
        SharedSpriteRenderData* shape = NewSharedSpriteRenderData();
        for (uint32_t v = 0; v < c.vertices; ++v)
            shape->vertices.push_back(SpriteVertex{Vector3f(float(v), 0, 0), Vector2f(0, 0)});
        for (uint32_t i = 0; i < c.indices; ++i)
            shape->indices.push_back(uint16_t(i % c.vertices));
        const uint32_t nodes = c.sprites + c.sprites / 1000;
        RenderNodeQueue queue(kMemRenderer);
        PageAllocatorCursor cursor(queue.GetPageAllocator());
        queue.GetNodeStorage().resize_uninitialized(nodes);
        std::vector<RenderNodeBatchItem> items;
        for (uint32_t n = 0; n < nodes; ++n)
        {
            RenderNode& node = queue.GetNode(n);
            std::memset(static_cast<void*>(&node), 0, sizeof(node));
            node.rendererData.m_WorldMatrix.SetTranslate(Vector3f(0, float(n), 0));
            if (n % 1000 != 999)
            {
                auto* data = static_cast<SpriteRenderNodeData*>(cursor.Allocate(sizeof(SpriteRenderNodeData)));
                shape->AddRef();
                *data = {shape, uint8_t(n % 2), 0, ColorRGBAf(1, 1, 1, 1)};
                node.kindData = data;
            }
            items.push_back({n, 0});
        }
        queue.SetNodeCount(nodes);
        DrawSpriteRenderNodesBatched(queue, items.data(), nodes, nullptr);
        ASSERT_EQ(c.batches.size(), spriteDevice.capturing->draws.size());
        uint32_t firstNode = 0;
        for (size_t b = 0; b < c.batches.size(); ++b)
        {
            const CapturingDynamicVBO::Draw& draw = spriteDevice.capturing->draws[b];
            EXPECT_EQ(c.batches[b] * c.vertices, draw.ranges[0].vertexCount) << b;
            EXPECT_EQ(c.batches[b] * c.indices, draw.ranges[0].indexCount) << b;
            // Each batch starts with the next node's sprite, mirrored on odd nodes.
            while (firstNode % 1000 == 999)
                ++firstNode;
            EXPECT_EQ(float(firstNode), PositionOf(draw, 0).y) << b;
            EXPECT_EQ(firstNode % 2 != 0 ? -1.0f : 1.0f, PositionOf(draw, 1).x) << b;
            for (uint32_t s = 0; s < c.batches[b]; ++s)
                firstNode += firstNode % 1000 == 998 ? 2 : 1;
        }
        for (uint32_t n = 0; n < nodes; ++n)
            ReleaseSpriteRenderNode(queue, n);
        shape->Release(kMemSprites);
    }
}

TEST_F(SpriteRendererTest, ABatchMovesEverySpriteToWorldSpaceInOneDraw)
{
    Sprite* sprite = MakeSprite(Vector2f(0, 0));
    Sprite* empty = NewObject<Sprite>();
    assets.push_back(empty);
    RenderNodeQueue queue(kMemRenderer);
    PageAllocatorCursor cursor(queue.GetPageAllocator());
    queue.GetNodeStorage().resize_uninitialized(3);
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(100, 0, 0), Vector3f(0, 50, 0)};
    for (uint32_t i = 0; i < 3; ++i)
    {
        GameObject* go = MakeObject("tile", positions[i]);
        SpriteRenderer* r = AddSpriteRenderer(*go, i == 2 ? empty : sprite);
        r->SetFlipX(i == 1);
        r->RefreshTransformData();
        const RenderNodeRequest request = {r, 0.0f, i, &cursor};
        ASSERT_EQ(int32_t(i), r->AddAsRenderNode(queue, request));
    }
    queue.SetNodeCount(3);
    // The batcher's run: node and sub-mesh pairs.
    const RenderNodeBatchItem items[3] = {{0, 0}, {1, 0}, {2, 0}};
    DrawSpriteRenderNodesBatched(queue, items, 3, nullptr);
    EXPECT_EQ(1, spriteDevice.geometryJobBatches);
    ASSERT_EQ(1u, spriteDevice.capturing->draws.size());
    const CapturingDynamicVBO::Draw& draw = spriteDevice.capturing->draws[0];
    ASSERT_EQ(1u, draw.ranges.size());
    EXPECT_EQ(8u, draw.ranges[0].vertexCount) << "the sprite without geometry is skipped";
    EXPECT_EQ(12u, draw.ranges[0].indexCount);
    // The second sprite's indices follow the first's four vertices; its x is mirrored at 100.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}), draw.indices);
    for (uint32_t v = 0; v < 4; ++v)
    {
        EXPECT_GE(PositionOf(draw, v).x, 0.0f);
        EXPECT_LE(PositionOf(draw, v).x, 4.0f);
        EXPECT_LE(PositionOf(draw, 4 + v).x, 100.0f);
        EXPECT_GE(PositionOf(draw, 4 + v).x, 96.0f);
    }
    for (uint32_t i = 0; i < 3; ++i)
        ReleaseSpriteRenderNode(queue, i);
}

TEST_F(SpriteRendererTest, NoChunkOrNoGeometryDrawsNothing)
{
    Sprite* sprite = MakeSprite();
    GameObject* go = MakeObject("tile");
    SpriteRenderer* r = AddSpriteRenderer(*go, sprite);
    OneNode node(*r);
    ASSERT_NE(nullptr, GetGfxDevice().GetDynamicVBO());
    spriteDevice.capturing->refuse = true;
    DrawSpriteRenderNode(node.queue, 0, nullptr, 0);
    EXPECT_TRUE(spriteDevice.capturing->draws.empty());

    Sprite* empty = NewObject<Sprite>();
    assets.push_back(empty);
    r->SetSprite(empty->GetInstanceID());
    spriteDevice.capturing->refuse = false;
    OneNode emptyNode(*r);
    ASSERT_EQ(0, emptyNode.index);
    EXPECT_EQ(nullptr, static_cast<SpriteRenderNodeData*>(emptyNode.queue.GetNode(0).kindData)->shared);
    DrawSpriteRenderNode(emptyNode.queue, 0, nullptr, 0);
    EXPECT_TRUE(spriteDevice.capturing->draws.empty());
}

TEST_F(SpriteRendererTest, CulledSpritesBecomeNodesThatHoldTheirGeometry)
{
    ScreenHooks screen;
    GameObject* eye = MakeObject("eye");
    Camera* camera = static_cast<Camera*>(AddComponentOfClass(*eye, 20));
    ASSERT_NE(nullptr, camera);
    Sprite* sprite = MakeSprite();
    AddSpriteRenderer(*MakeObject("ahead", Vector3f(0, 0, 10)), sprite);
    AddSpriteRenderer(*MakeObject("behind", Vector3f(0, 0, -10)), sprite);
    AddSpriteRenderer(*MakeObject("no sprite", Vector3f(1, 0, 10)), nullptr);
    // A sprite whose UVs are due goes through the main-thread handler, which rebuilds them.
    sprite->GetRenderData().rebuild = true;
    Renderer::UpdatePendingRenderers(false);
    CullResults results;
    Camera::CullForRender(*camera, results, 0);
    RenderNodeQueue queue(kMemRenderer);
    PrepareRenderNodes(results, 0, queue);
    ASSERT_EQ(1u, queue.GetNodeCount());
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(1u, node.batchingFlags);
    auto* data = static_cast<SpriteRenderNodeData*>(node.kindData);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(&sprite->GetRenderData().GetSharedData(), data->shared);
    EXPECT_EQ(2, data->shared->GetRefCount());
    EXPECT_FALSE(sprite->GetRenderData().rebuild);
    EXPECT_NEAR(10.0f, node.rendererData.m_WorldAABB.GetCenter().z, 1e-5f);
}

// A rect transform added beside a sprite renderer takes the sprite's size in units and its pivot;
// beside one without a sprite it is a unit square, and without a sprite renderer it keeps its own.
TEST_F(SpriteRendererTest, ARectTransformAddedBesideASpriteTakesItsSizeAndPivot)
{
    RectTransform::SetSpriteLayoutQuery([](GameObject& go, RectTransform::SpriteLayout& out) {
        return QuerySpriteLayoutForRectTransform(go, out.rectWidth, out.rectHeight, out.pixelsPerUnit, out.boundsMin);
    });
    SpriteCreationSettings settings;
    settings.rect = Rectf(0, 0, 64, 32);
    settings.pivot = Vector2f(0.25f, 0.5f);
    settings.pixelsPerUnit = 100;
    settings.meshType = kSpriteMeshFullRect;
    Sprite* sprite = CreateSprite(*MakeTexture(64, 32), settings, "badge");
    assets.push_back(sprite);

    struct Case
    {
        const char* what;
        bool renderer;
        bool withSprite;
        Vector2f size, pivot;
    };
    const Case cases[] = {
        {"a 64 x 32 sprite at 100 pixels a unit", true, true, Vector2f(0.64f, 0.32f), Vector2f(0.25f, 0.5f)},
        {"a renderer whose sprite does not resolve", true, false, Vector2f(1, 1), Vector2f(0.5f, 0.5f)},
        {"no sprite renderer", false, false, Vector2f(100, 100), Vector2f(0.5f, 0.5f)},
    };
    for (const Case& c : cases)
    {
        GameObject* go = MakeObject("badge");
        if (c.renderer)
            AddSpriteRenderer(*go, c.withSprite ? sprite : nullptr);
        EngineString error;
        auto* rect = static_cast<RectTransform*>(AddComponentChecked(*go, 224, nullptr, &error));
        ASSERT_NE(rect, nullptr) << c.what << ": " << error.c_str();
        EXPECT_NEAR(rect->GetSizeDelta().x, c.size.x, 1e-5f) << c.what;
        EXPECT_NEAR(rect->GetSizeDelta().y, c.size.y, 1e-5f) << c.what;
        EXPECT_NEAR(rect->GetPivot().x, c.pivot.x, 1e-5f) << c.what;
        EXPECT_NEAR(rect->GetPivot().y, c.pivot.y, 1e-5f) << c.what;
    }
    RectTransform::SetSpriteLayoutQuery(nullptr);
}
