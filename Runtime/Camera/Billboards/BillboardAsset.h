#pragma once
// BillboardAsset (class 226): a flat stand-in for a tree or any distant object: its size (width,
// height, bottom), one image rectangle per view angle, the polygon cut from the quad and its
// triangles, and the material that draws it. The engine's billboard draw functions read it as
// BillboardData; renderers hold one reference to that data per render node.
//
//     BillboardAsset* asset = ...;                    // "@asset:billboards/<name>"
//     AABB box = asset->GetBounds();                  // centre (0, bottom + height / 2, 0)
//     BillboardData* data = asset->GetData();         // shared with the render nodes
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Billboards/Billboard.h"
#include "Runtime/Core/Math/AABB.h"

class Material;

class BillboardAsset : public NamedObject
{
    QUELLIN_OBJECT_CLASS(BillboardAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    BillboardAsset(MemLabelIdentifier label, ObjectCreationMode mode);
    ~BillboardAsset() override;

    // The data the render nodes share (one reference held by the asset).
    BillboardData* GetData() const { return m_Data; }
    // Edits go into a fresh copy when render nodes still read the current one.
    BillboardData& GetDataForEdit();
    float GetWidth() const { return m_Data->width; }
    float GetHeight() const { return m_Data->height; }
    float GetBottom() const { return m_Data->bottom; }
    void SetSize(float width, float height, float bottom);
    Material* GetMaterial() const;
    int32_t GetMaterialID() const { return m_Material.GetInstanceID(); }
    void SetMaterial(int32_t materialID) { m_Material = PPtr<Material>(materialID); }
    // Centre (0, bottom + height / 2, 0), extents (width / 2, height / 2, width / 2).
    AABB GetBounds() const;

private:
    BillboardData* m_Data;
    PPtr<Material> m_Material;
};

template<class TransferFunction>
void BillboardAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    BillboardData& data = TransferFunction::IsReading() ? GetDataForEdit() : *m_Data;
    transfer.Transfer(data.width, "width");
    transfer.Transfer(data.bottom, "bottom");
    transfer.Transfer(data.height, "height");
    transfer.Transfer(data.imageTexCoords, "imageTexCoords");
    transfer.Transfer(data.vertices, "vertices");
    transfer.Transfer(data.indices, "indices");
    transfer.Align();
    transfer.Transfer(m_Material, "material");
}

void RegisterClass_BillboardAsset();
