#pragma once
// UI::CanvasRenderer: the component through which one UI element hands its geometry and drawing
// state to its canvas. The UI library sets a mesh, a colour, materials, a texture and clipping
// on it; the renderer keeps the values, records what changed in its change mask and queues
// itself with the canvas manager; the canvas's frame update writes the changes into the
// renderer's element (and its pop element) and rebuilds the batches when needed. It never draws.
//
//     UI::CanvasRenderer* r = go->QueryComponent<UI::CanvasRenderer>();
//     r->SetMesh(quad);
//     r->SetMaterialCount(1);
//     r->SetMaterial(UI::Canvas::GetDefaultCanvasMaterial(), 0);
//     r->SetColor(ColorRGBAf(1, 0, 0, 1));
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/MinMaxAABB.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/UI/CanvasElement.h"

class Material;
class Mesh;
class Texture;
class Transform;

namespace UI
{
class Canvas;

enum CanvasRendererDirtyFlags : uint16_t
{
    kRendererBounds = 0x001,
    kRendererMatrix = 0x002,
    kRendererLocalBounds = 0x004,
    kRendererMaterials = 0x008,
    kRendererClip = 0x010,
    kRendererGeometry = 0x020,
    kRendererColor = 0x040,
    kRendererInheritedAlpha = 0x080,
    kRendererElementIndex = 0x100,
    kRendererCullFlag = 0x200,
    kRendererSyncWhenInactive = 0x400,
    kRendererNeedsRebuild = 0x800,
    kRendererAllButSyncWhenInactive = 0xBFF,
};

class CanvasRenderer : public Component
{
    QUELLIN_OBJECT_CLASS(CanvasRenderer, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    CanvasRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CanvasRenderer() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void CheckConsistency() override;
    void WillDestroyGameObject() override;
    // A renderer switched off leaves its canvas's elements at the next collection.
    void Deactivate(int32_t mode) override;

    static void InitializeClass();

    // ---- The managed API
    void SetColor(const ColorRGBAf& color);
    ColorRGBAf GetColor() const { return m_Color; }
    void EnableRectClipping(const Vector4f& rect);
    void DisableRectClipping();
    void SetHasPopInstruction(bool pop);
    bool GetHasPopInstruction() const { return m_HasPopInstruction; }
    int32_t GetMaterialCount() const { return int32_t(m_Materials.size()); }
    void SetMaterialCount(int32_t count);
    void SetMaterial(Material* material, int32_t index);
    int32_t GetPopMaterialCount() const { return int32_t(m_PopMaterials.size()); }
    void SetPopMaterialCount(int32_t count);
    void SetPopMaterial(Material* material, int32_t index);
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    // The texture id (GetTextureID) of the alpha texture set last; 0 for none.
    int32_t GetAlphaTextureID() const { return m_AlphaTextureID; }
    void SetMesh(Mesh* mesh);
    void Clear();
    bool GetCull() const { return m_Cull; }
    void SetCull(bool cull);
    int32_t GetAbsoluteDepth() const { return m_MainSlot.IsAttached() ? m_MainSlot.absoluteDepth : -1; }
    bool GetHasMoved() const { return (m_Dirty & 0x407) != 0; }

    // ---- What the canvas uses
    void SyncToCanvas();
    void AttachToCanvas(Canvas& canvas, bool pop);
    void UpdateGeometryCounts();
    void ReleaseSlot(CanvasElementSlot& slot);
    void DetachFromCanvas();
    void UpdateCanvas();
    void OnTransformChanged(uint32_t flags);
    void OnCanvasGroupChanged();
    void SetMovedWithCanvas() { m_MovedWithCanvas = true; }

    Canvas* GetCanvas() const { return m_Canvas; }
    void ForgetCanvas() { m_Canvas = nullptr; }
    uint16_t GetDirtyFlags() const { return m_Dirty; }
    void RaiseDirty(uint16_t flags) { m_Dirty |= flags; }
    CanvasElementSlot& GetMainSlot() { return m_MainSlot; }
    CanvasElementSlot& GetPopSlot() { return m_PopSlot; }
    const MinMaxAABB& GetLocalBounds() const { return m_LocalBounds; }
    int32_t GetTextureID() const { return m_TextureID; }
    const Vector4f& GetTextureInfo() const { return m_TextureInfo; }
    bool GetAlphaOnlyTexture() const { return m_AlphaOnlyTexture; }
    const dynamic_array<SubMesh>& GetSubMeshes() const { return m_SubMeshes; }

    // Queues the renderer with the canvas manager.
    void Queue();

private:
    Transform* GetTransformPtr() const;
    bool IsPixelSnapped();
    void RaiseHierarchyChangedUpwards(Canvas* from);
    void SyncSlot(CanvasElementSlot& slot, uint16_t flags);
    bool SetMaterialIn(dynamic_array<int32_t>& list, Material* material, int32_t index);

    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 1);
    SharedMeshData* m_MeshData = nullptr; // one reference held
    MinMaxAABB m_LocalBounds;
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<int32_t> m_Materials;
    dynamic_array<int32_t> m_PopMaterials;
    int32_t m_TextureID = 0;
    int32_t m_AlphaTextureID = 0;
    Vector4f m_TextureInfo = Vector4f(0, 0, 0, 0);
    bool m_AlphaOnlyTexture = false;
    uint16_t m_Dirty = 0;
    bool m_Cull = false;
    bool m_RectClipping = false;
    Vector4f m_ClipRect = Vector4f(0, 0, 0, 0);
    bool m_HasPopInstruction = false;
    Canvas* m_Canvas = nullptr;
    int32_t m_VertexContribution = 0;
    int32_t m_IndexContribution = 0;
    bool m_MovedWithCanvas = false;
    CanvasElementSlot m_MainSlot;
    CanvasElementSlot m_PopSlot;
};

void RegisterClass_CanvasRenderer();
} // namespace UI

template<class TransferFunction>
void UI::CanvasRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
