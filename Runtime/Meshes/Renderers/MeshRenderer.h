#pragma once
// MeshRenderer (class 23, renderer type 1): draws the mesh its game object's MeshFilter holds
// (or one set directly, for components that make their own mesh) with the renderer's materials.
// It caches the resolved mesh, is one of the mesh's users so that edits and destruction reach it
// as messages, gives the mesh's (or its static-batch range's) bounds as its local bounds, and
// turns itself into render nodes that capture the mesh's data.
//
//     renderer->SetSharedMesh(mesh->GetInstanceID());
//     renderer->SetMaterialCount(1);
//     renderer->SetMaterial(material->GetInstanceID(), 0);
//
// The flatten handlers for renderer type 1 are installed with the class. Main thread only, except
// the job handler, which reads without changing anything.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Renderer.h"

class Mesh;
class PageAllocatorCursor;
class RenderNodeQueue;
struct RenderNode;

class MeshRenderer : public Renderer
{
    QUELLIN_OBJECT_CLASS(MeshRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    MeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void UpdateLocalAABB() override;
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;

    int32_t GetSharedMesh() const { return m_MeshID; }
    void SetSharedMesh(int32_t meshInstanceID);
    void UpdateCachedMeshes();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetCachedAdditionalStreamsMesh() const { return m_CachedAdditionalStreams; }
    int32_t GetAdditionalVertexStreams() const { return m_AdditionalVertexStreams.GetInstanceID(); }
    void SetAdditionalVertexStreams(int32_t meshInstanceID);
    // The cached mesh's identifier while the renderer is statically batched, else 0.
    int32_t GetStaticBatchMeshID() const;

    void OnMeshModified();
    // `deleted` has already dropped every user; the other mesh keeps this renderer as a user.
    void OnMeshDeleted(Mesh* deleted);

    // The render-node work shared by the flatten handlers and AddAsRenderNode: fills the kind
    // fields of a node the basic data has already been written to. False when no page was had.
    bool FinishRenderNode(RenderNode& node, PageAllocatorCursor& cursor);
    bool HasPendingUploads() const;
    void UploadPending();
    bool IsTransformOrBoundsDirty() const { return m_TransformDirty != 0 || m_BoundsDirty != 0; }

    static void InitializeClass();
    // The batch-draw hook the renderer's nodes get (the batcher, installed at start-up); without
    // one the render loops draw the nodes one by one.
    typedef void BatchDrawFunc(const RenderNodeQueue& queue, const void* items, uint32_t count, void* drawState);
    static void SetRenderNodeBatchHook(BatchDrawFunc* hook);
    static BatchDrawFunc* GetRenderNodeBatchHook();

private:
    void SetUserLink(Mesh*& link, Mesh* mesh);

    Mesh* m_CachedMesh;
    Mesh* m_CachedAdditionalStreams;
    // The meshes whose user lists hold this renderer. They outlive the cached pointers: a deleted
    // additional-stream mesh forgets both cached meshes, while the main mesh still lists the
    // renderer until it unlinks.
    Mesh* m_MeshLink;
    Mesh* m_StreamsLink;
    int32_t m_MeshID;
    PPtr<Mesh> m_AdditionalVertexStreams;
};

template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", 1);
}

void RegisterClass_MeshRenderer();
