#pragma once
// BillboardRenderer (class 227): draws its BillboardAsset as one billboard facing the camera at
// its object's place, scaled by the object's scale and turned by its yaw. On the last level of a
// tree prefab's LODGroup it is the tree's far stand-in; alone it is one billboard node like any
// other renderer's. Without an asset it adds no node. Its material is its own first material, or
// the asset's when it has none.
//
//     BillboardRenderer* r = static_cast<BillboardRenderer*>(AddComponentOfClass(go, 227));
//     r->SetBillboard(asset->GetInstanceID());
//
// Main thread only.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Renderer.h"

class BillboardAsset;

class BillboardRenderer : public Renderer
{
    QUELLIN_OBJECT_CLASS(BillboardRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kRendererType = 10,
    };
    BillboardRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~BillboardRenderer() override;

    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;
    int32_t GetMaterialCount() const override { return 1; }
    int32_t GetMaterialInstanceID(int32_t index) const override;
    void UpdateLocalAABB() override;

    BillboardAsset* GetBillboard() const;
    int32_t GetBillboardID() const { return m_Billboard.GetInstanceID(); }
    void SetBillboard(int32_t assetID);

private:
    PPtr<BillboardAsset> m_Billboard;
};

template<class TransferFunction>
void BillboardRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Billboard, "m_Billboard");
}

void RegisterClass_BillboardRenderer();
