// Canvas batches drawn for one frame, on their own: the node they add, its draw, the references it
// holds, the owner going away; and the property sheet an intermediate renderer copies.
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
class FakeBuffer : public CanvasSharedBuffer
{
public:
    explicit FakeBuffer(uintptr_t id) : m_Id(id) {}
    GfxBuffer* GetBuffer() const override { return reinterpret_cast<GfxBuffer*>(m_Id); }
    ~FakeBuffer() override = default;

private:
    uintptr_t m_Id;
};

FakeBuffer* MakeBuffer(uintptr_t id)
{
    return new (LabeledNew(sizeof(FakeBuffer), kMemGfxDevice, 16, __FILE__, __LINE__)) FakeBuffer(id);
}

ShaderPropertySheet* MakeSheet(float value)
{
    auto* sheet = new (LabeledNew(sizeof(ShaderPropertySheet), kMemShader, 16, __FILE__, __LINE__))
        ShaderPropertySheet(kMemShader);
    sheet->SetFloat(FastPropertyName("_Alpha"), 0, value);
    sheet->ComputeHash();
    return sheet;
}

class BatchDevice : public TestGfxDevice
{
public:
    struct Draw
    {
        GfxBuffer* indices;
        GfxBuffer* vertices;
        uint32_t stride;
        uint32_t firstIndexByte;
        int propertiesBefore;
    };
    void SetShaderPropertiesCopied(const ShaderPropertySheet&) override { ++properties; }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration*) override
    {
        ASSERT_EQ(1, streamCount);
        for (int32_t i = 0; i < rangeCount; ++i)
            draws.push_back({indexBuffer, streams[0].buffer, streams[0].stride, ranges[i].firstIndexByte, properties});
    }
    std::vector<Draw> draws;
    int properties = 0;
};

class CanvasBatches : public testing::Test
{
protected:
    void SetUp() override
    {
        previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
        SetGfxDevice(&device);
        vertices = MakeBuffer(0x100);
        indices = MakeBuffer(0x200);
    }
    void TearDown() override
    {
        ClearAllIntermediateRenderers();
        EXPECT_EQ(1, vertices->GetRefCount());
        EXPECT_EQ(1, indices->GetRefCount());
        vertices->Release(kMemGfxDevice);
        indices->Release(kMemGfxDevice);
        SetGfxDevice(previous);
    }
    CanvasBatchIntermediateRenderer* Make(CanvasBatchOwner* owner, uint16_t tieBreaker = 7)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        return CanvasBatchIntermediateRenderer::Create(owner, vertices, nullptr, 24, indices, identity, tieBreaker,
                                                       AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1)), 0, 5, nullptr);
    }
    static DrawBuffersRange Range(uint32_t firstIndexByte)
    {
        return DrawBuffersRange{0, firstIndexByte, 6, 0, 0, 4, 1};
    }
    BatchDevice device;
    GfxDevice* previous = nullptr;
    FakeBuffer* vertices = nullptr;
    FakeBuffer* indices = nullptr;
};

struct OneNode
{
    explicit OneNode(BaseRenderer& renderer) : queue(kMemRenderer), cursor(queue.GetPageAllocator())
    {
        queue.GetNodeStorage().resize_uninitialized(1);
        const RenderNodeRequest request = {&renderer, 0.0f, 0, &cursor};
        index = renderer.AddAsRenderNode(queue, request);
        queue.SetNodeCount(index == 0 ? 1 : 0);
    }
    RenderNodeQueue queue;
    PageAllocatorCursor cursor;
    int32_t index;
};

TEST_F(CanvasBatches, ABatchWithoutSubBatchesAddsNoNode)
{
    CanvasBatchOwner owner;
    CanvasBatchIntermediateRenderer* batch = Make(&owner);
    EXPECT_EQ(-1, OneNode(*batch).index);
    EXPECT_EQ(5u, batch->GetLayer());
    EXPECT_EQ(0u, batch->GetShadowCastingMode());
    EXPECT_FALSE(batch->GetReceiveShadows());
    AABB world;
    batch->GetWorldAABB(world);
    EXPECT_FLOAT_EQ(5.0f, world.GetCenter().z);
}

TEST_F(CanvasBatches, TheNodeDrawsEverySubBatchWithItsPropertiesAndOutlivesTheRenderer)
{
    CanvasBatchOwner owner;
    CanvasBatchIntermediateRenderer* batch = Make(&owner, 42);
    ShaderPropertySheet* sheet = MakeSheet(0.5f);
    batch->AddSubBatch(Range(0), nullptr);
    batch->AddSubBatch(Range(12), sheet);
    EXPECT_EQ(2, sheet->GetRefCount());
    {
        OneNode node(*batch);
        ASSERT_EQ(0, node.index);
        const RenderNode& n = node.queue.GetNode(0);
        EXPECT_EQ(42u, n.sortTieBreaker);
        EXPECT_EQ(nullptr, n.drawBatch);
        EXPECT_EQ(3, vertices->GetRefCount());
        EXPECT_EQ(3, sheet->GetRefCount());

        // The renderer goes with the frame; the queued node keeps what it draws.
        ClearAllIntermediateRenderers();
        EXPECT_EQ(0u, owner.GetUserCount());
        EXPECT_EQ(2, vertices->GetRefCount());
        EXPECT_EQ(2, sheet->GetRefCount());
        n.drawOne(node.queue, 0, nullptr, 0);
        ASSERT_EQ(2u, device.draws.size());
        EXPECT_EQ(reinterpret_cast<GfxBuffer*>(0x200), device.draws[0].indices);
        EXPECT_EQ(reinterpret_cast<GfxBuffer*>(0x100), device.draws[0].vertices);
        EXPECT_EQ(24u, device.draws[0].stride);
        EXPECT_EQ(0u, device.draws[0].firstIndexByte);
        EXPECT_EQ(0, device.draws[0].propertiesBefore);
        EXPECT_EQ(12u, device.draws[1].firstIndexByte);
        EXPECT_EQ(1, device.draws[1].propertiesBefore);
    }
    EXPECT_EQ(1, sheet->GetRefCount());
    sheet->Release(kMemShader);
}

TEST_F(CanvasBatches, AnOwnerGoingAwayEmptiesItsBatches)
{
    ShaderPropertySheet* sheet = MakeSheet(1.0f);
    CanvasBatchIntermediateRenderer* batch;
    {
        CanvasBatchOwner owner;
        batch = Make(&owner);
        batch->AddSubBatch(Range(0), sheet);
        EXPECT_EQ(1u, owner.GetUserCount());
    }
    EXPECT_EQ(0u, batch->GetSubBatchCount());
    EXPECT_EQ(1, vertices->GetRefCount());
    EXPECT_EQ(1, sheet->GetRefCount());
    EXPECT_EQ(-1, OneNode(*batch).index);
    sheet->Release(kMemShader);
}

TEST_F(CanvasBatches, CopiedPropertiesStayWithTheRendererAndAQueuedSheetIsNotWrittenOver)
{
    CanvasBatchIntermediateRenderer* batch = Make(nullptr);
    ShaderPropertySheet* given = MakeSheet(0.25f);
    batch->CopyPropertiesFrom(*given);
    ShaderPropertySheet* own = batch->GetOwnPropertySheet();
    ASSERT_NE(nullptr, own);
    EXPECT_NE(given, own);
    EXPECT_EQ(own, batch->GetRendererData().m_CustomProperties);
    // The same sheet again changes nothing.
    batch->CopyPropertiesFrom(*given);
    EXPECT_EQ(own, batch->GetOwnPropertySheet());

    // Someone else (a queued node) holds the own sheet: new values go into a private copy.
    own->AddRef();
    ShaderPropertySheet* other = MakeSheet(0.75f);
    batch->CopyPropertiesFrom(*other);
    EXPECT_NE(own, batch->GetOwnPropertySheet());
    EXPECT_EQ(batch->GetOwnPropertySheet(), batch->GetRendererData().m_CustomProperties);
    EXPECT_EQ(given->GetHash(), own->GetHash());
    EXPECT_EQ(other->GetHash(), batch->GetOwnPropertySheet()->GetHash());
    EXPECT_EQ(1, own->GetRefCount());
    own->Release(kMemShader);
    given->Release(kMemShader);
    other->Release(kMemShader);
}
} // namespace
