#pragma once
// Intermediate renderers: renderers that live for one frame and have no game object. Code that
// wants something drawn this frame only (a script's Graphics.DrawMesh, a UI canvas batch) makes
// one; culling and the render loops then treat it like any other renderer through the render-node
// queue. A renderer made for one camera goes into that camera's list and only that camera draws
// it; one made without a camera goes into the scene's list and every camera that culls its layer
// draws it. All lists are emptied once per frame (ClearAllIntermediateRenderers).
//
//     CanvasBatchIntermediateRenderer* batch = CanvasBatchIntermediateRenderer::Create(
//         owner, vertices, declaration, 24, indices, matrix, 0, worldBounds, materialID, 5, nullptr);
//     batch->AddSubBatch(range, nullptr);
//
// Creation and the clear run on the main thread; render-node filling only takes counted
// references and page memory.

#include <cstdint>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Camera;
class GfxBuffer;
class ShaderPropertySheet;

class IntermediateRenderer : public BaseRenderer
{
public:
    enum
    {
        kRendererType = 9,
    };

    uint32_t GetLayer() const override { return uint32_t(m_Layer); }
    int32_t GetMaterialCount() const override { return 1; }
    int32_t GetMaterialInstanceID(int32_t) const override { return m_MaterialID; }
    // Nothing moves an intermediate renderer: its block is complete from Initialize.
    void UpdateTransformData() override {}
    uint32_t GetLayerMask() const { return 1u << (uint32_t(m_Layer) & 31u); }

    // Layers outside 0..31 are stored as 0.
    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, int32_t materialID, int32_t layer,
                    uint32_t castShadows, bool receiveShadows);
    // Points the renderer's custom properties at `sheet` (one reference taken, the old one dropped).
    void SetPropertySheet(ShaderPropertySheet* sheet);
    // Copies `sheet` into the renderer's own sheet; an unchanged sheet is not copied again.
    void CopyPropertiesFrom(ShaderPropertySheet& sheet);
    ShaderPropertySheet* GetOwnPropertySheet() const { return m_OwnProperties; }

    // The asset the renderer draws is going away.
    virtual void OnAssetDeleted() {}
    // Destructs and returns the memory to the kind's pool.
    virtual void Destroy() = 0;

protected:
    IntermediateRenderer();
    ~IntermediateRenderer() override;

    int32_t m_MaterialID = 0;
    ShaderPropertySheet* m_OwnProperties = nullptr; // one reference held
    int32_t m_Layer = 0;
};

// One frame's list: a scene record (renderer, layer) and a world box per renderer, in the layout
// culling reads.
class IntermediateRenderers
{
public:
    IntermediateRenderers();
    ~IntermediateRenderers();
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    void Add(IntermediateRenderer* renderer);
    // Destroys the renderers from `first` on and cuts the list there.
    void Clear(uint32_t first = 0);
    uint32_t GetCount() const { return uint32_t(m_Records.size()); }
    IntermediateRenderer* GetRenderer(uint32_t index) const;
    const SceneRendererRecord* GetRecords() const { return m_Records.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }

private:
    dynamic_array<SceneRendererRecord> m_Records;
    dynamic_array<AABB> m_Bounds;
};

// The list drawn by every camera.
IntermediateRenderers& GetSceneIntermediateRenderers();
// A camera's own list: made on first use, dropped with the camera.
IntermediateRenderers* FindCameraIntermediateRenderers(const Camera& camera);
IntermediateRenderers& GetOrCreateCameraIntermediateRenderers(const Camera& camera);
void ClearCameraIntermediateRenderers(const Camera& camera);
void ForgetCameraIntermediateRenderers(const Camera& camera);
// The per-frame clean-up: the scene's list, then every camera's.
void ClearAllIntermediateRenderers();
// Adds to the camera's list, or to the scene's without a camera.
void AddIntermediateRenderer(IntermediateRenderer* renderer, const Camera* camera);

// A device buffer shared by reference count between the canvas that fills it and the render nodes
// that draw it; its owner decides how the device buffer is freed. (Its name is its own: the skinned
// renderers' concrete holder of a device buffer is another class, and two classes of one name break
// the one-definition rule, the linker then giving one destructor to both.)
class CanvasSharedBuffer : public ThreadSharedObject
{
public:
    virtual GfxBuffer* GetBuffer() const = 0;
};

class CanvasBatchIntermediateRenderer;

// What a canvas batch draws from: it tells its renderers when its buffers go away.
class CanvasBatchOwner
{
public:
    CanvasBatchOwner() = default;
    CanvasBatchOwner(const CanvasBatchOwner&) = delete;
    CanvasBatchOwner& operator=(const CanvasBatchOwner&) = delete;
    ~CanvasBatchOwner() { NotifyUsersAssetDeleted(); }
    // Every renderer drawing from this owner releases its buffers and sub-batches.
    void NotifyUsersAssetDeleted();
    uint32_t GetUserCount() const { return uint32_t(m_Users.size()); }

private:
    friend class CanvasBatchIntermediateRenderer;
    dynamic_array<CanvasBatchIntermediateRenderer*> m_Users;
};

// A prepared UI canvas batch: vertex and index buffers and the ranges (with their properties)
// drawn from them.
class CanvasBatchIntermediateRenderer : public IntermediateRenderer
{
public:
    struct SubBatch
    {
        DrawBuffersRange range;
        ShaderPropertySheet* properties; // one reference held; null for none
    };

    // Registers the renderer in the camera's list, or the scene's without a camera.
    static CanvasBatchIntermediateRenderer* Create(CanvasBatchOwner* owner, CanvasSharedBuffer* vertexBuffer,
                                                   VertexDeclaration* declaration, int32_t vertexStride,
                                                   CanvasSharedBuffer* indexBuffer, const Matrix4x4f& matrix,
                                                   uint16_t sortTieBreaker, const AABB& worldBounds, int32_t materialID,
                                                   int32_t layer, const Camera* camera);
    void AddSubBatch(const DrawBuffersRange& range, ShaderPropertySheet* properties);
    uint32_t GetSubBatchCount() const { return uint32_t(m_SubBatches.size()); }

    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;
    void OnAssetDeleted() override;
    void Destroy() override;

private:
    friend class CanvasBatchOwner;
    CanvasBatchIntermediateRenderer();
    ~CanvasBatchIntermediateRenderer() override;
    void ReleaseBatches();
    void Unlink();

    CanvasBatchOwner* m_Owner = nullptr;
    CanvasSharedBuffer* m_VertexBuffer = nullptr;
    CanvasSharedBuffer* m_IndexBuffer = nullptr;
    int32_t m_VertexStride = 0;
    VertexDeclaration* m_Declaration = nullptr;
    uint16_t m_SortTieBreaker = 0;
    dynamic_array<SubBatch> m_SubBatches;
};

// The draw of a canvas batch node: each sub-batch's properties, then its range.
void DrawCanvasBatchRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, void* passState, int32_t subMesh);
void ReleaseCanvasBatchRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex);
