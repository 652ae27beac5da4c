#pragma once
// UI::Canvas: the component that turns the UI elements below it in the transform hierarchy into
// drawn batches. A canvas with no canvas above it is a root (listed with the canvas manager); a
// nested canvas draws inside its parent's batches unless it overrides sorting, in which case it
// is listed and sorted as if it were a root. A root in one of the two screen-space modes lays out
// its own rect transform over the screen or the camera's view.
//
//     UI::Canvas* canvas = go->QueryComponent<UI::Canvas>();
//     canvas->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
//     canvas->SetScaleFactor(2.0f);           // the root's rect is half the screen in units
//     canvas->SetSortingOrder(10);            // drawn after overlays of smaller order
//
// Elements, batch output and drawing: CanvasElement.h, CanvasBatchJobs.h. Main thread only; the
// batch jobs read the element array until the batch fence is done.

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/MinMaxAABB.h"
#include "Runtime/UI/CanvasElement.h"

class Camera;
class Material;
class RectTransform;
class Transform;

namespace UI
{
class CanvasRenderer;

enum CanvasDirtyFlags : uint16_t
{
    kCanvasRebuildBatches = 0x2,
    kCanvasHierarchyChanged = 0x4,
};

// Told when its canvas is cleaned up before destruction (event 0), then unlinked.
class CanvasDestructionListener
{
public:
    virtual ~CanvasDestructionListener() = default;
    virtual void OnCanvasEvent(Canvas& canvas, int32_t event) = 0;
};

class Canvas : public Behaviour
{
    QUELLIN_OBJECT_CLASS(Canvas, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum RenderMode : int32_t
    {
        kScreenSpaceOverlay = 0,
        kScreenSpaceCamera = 1,
        kWorldSpace = 2,
    };

    Canvas(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Canvas() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Frees the batch output; the next frame rebuilds it from scratch.
    virtual void ReleaseBatchData();

    static void InitializeClass();
    static void CleanupClass();

    // ---- Chain and effective values
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    Canvas& GetRootCanvas();
    // Walking up while the canvas has a parent and does not override sorting.
    Canvas& GetSortingCanvas();
    RenderMode GetRenderMode();
    RenderMode GetStoredRenderMode() const { return RenderMode(m_RenderMode); }
    Camera* GetWorldCameraPtr();
    int32_t GetWorldCamera();
    float GetScaleFactor();
    float GetReferencePixelsPerUnit();
    bool GetPixelPerfect();
    int32_t GetSortingOrder();
    int32_t GetSortingLayerID();
    int32_t GetSortingLayerValue();
    int32_t GetTargetDisplay();
    float GetPlaneDistance() const { return m_PlaneDistance; }
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    bool GetOverridePixelPerfect() const { return m_OverridePixelPerfect; }
    bool GetReceivesEvents() const { return m_ReceivesEvents; }
    int16_t GetStoredSortingOrder() const { return m_SortingOrder; }
    int32_t GetStoredSortingLayerID() const { return m_SortingLayerID; }
    float GetStoredScaleFactor() const { return m_ScaleFactor; }
    float GetSortingBucketNormalizedSize() const { return m_SortingBucketNormalizedSize; }

    // ---- Setters (the managed properties)
    void SetRenderMode(int32_t mode);
    void SetWorldCamera(int32_t cameraInstanceID);
    void SetScaleFactor(float value);
    void SetReferencePixelsPerUnit(float value);
    void SetPlaneDistance(float value);
    void SetOverrideSorting(bool value);
    void SetSortingOrder(int16_t value);
    void SetSortingLayerID(int32_t id);
    void SetPixelPerfect(bool value);
    void SetOverridePixelPerfect(bool value);
    void SetTargetDisplay(int8_t display) { m_TargetDisplay = display; }
    void SetSortingBucketNormalizedSize(float value);

    // ---- Layout
    // Lays out a screen-space root; with placeInFront also moves a screen-camera root in front of
    // its camera. Recurses into the nested canvases.
    void UpdateCanvasRectTransform(bool placeInFront);
    void PlaceInFrontOfCamera(uint32_t& flags);
    void UpdateCameraPlacement();
    void UpdateParentCanvas();
    void CacheRootWorldToLocal();
    const Matrix4x4f& GetRootWorldToLocal() const { return m_RootWorldToLocal; }

    // ---- Elements and batches
    void UpdateBatches(bool relayout);
    void SyncHierarchy();
    void CompleteBatchBuild();
    float ComputeCanvasAlpha();
    int32_t GetSortingBucketSize();
    const MinMaxAABB& GetHierarchyBounds();
    void MarkHierarchyBoundsDirtyUpwards();
    // Orthographic projection of the root's display times the root transform's local-to-world.
    Matrix4x4f GetOverlayProjection();

    void RaiseFlags(uint16_t flags) { m_Flags |= flags; }
    void ClearFlags(uint16_t flags) { m_Flags &= uint16_t(~flags); }
    uint16_t GetFlags() const { return m_Flags; }
    // Raises HierarchyChanged here and on every nested canvas below.
    void RaiseHierarchyChangedRecursive();

    void AddNestedCanvas(Canvas& nested);
    void RemoveNestedCanvas(Canvas& nested);
    const dynamic_array<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
    float GetNestedOrderKey() const { return m_NestedOrderKey; }

    dynamic_array<CanvasElement>& GetElements() { return m_Elements; }
    dynamic_array<CanvasElementSlot*>& GetBackLinks() { return m_BackLinks; }
    CanvasBatchData& GetBatchData() { return m_Batch; }
    int32_t& VertexTotal() { return m_VertexTotal; }
    int32_t& IndexTotal() { return m_IndexTotal; }
    // Detaches every renderer recorded in the back links, releases the elements' meshes and
    // empties both arrays (waiting for the batch jobs first).
    void DetachAllRenderers();

    void AddDestructionListener(CanvasDestructionListener* listener);
    void RemoveDestructionListener(CanvasDestructionListener* listener);

    // Messages.
    void OnTransformChanged(uint32_t flags);
    void OnCanvasHierarchyChanged();

    // The built-in materials, made on first use.
    static Material* GetDefaultCanvasMaterial();
    static Material* GetETC1SupportedCanvasMaterial();

    // Sends the message to the canvas's game object and every descendant.
    void SendToHierarchy(const struct MessageIdentifier& message);

    RectTransform* GetRectTransform() const;

private:
    void RecomputeSortingLayerValue();
    void PlaneDistanceChanged();
    void OverrideSortingChanged();
    void CollectElements(Transform& transform, int32_t& counter);
    void AssignAbsoluteDepths(int32_t& counter);
    void SendDimensionsChangeToHierarchy();

    // Serialized.
    int32_t m_RenderMode;
    PPtr<Camera> m_Camera;
    float m_PlaneDistance;
    bool m_PixelPerfect;
    bool m_ReceivesEvents;
    bool m_OverrideSorting;
    bool m_OverridePixelPerfect;
    float m_SortingBucketNormalizedSize;
    int32_t m_SortingLayerID;
    int16_t m_SortingOrder;
    int8_t m_TargetDisplay;

    // Runtime.
    Canvas* m_ParentCanvas = nullptr;
    dynamic_array<Canvas*> m_NestedCanvases;
    float m_ScaleFactor = 1.0f;
    float m_ReferencePixelsPerUnit = 100.0f;
    int16_t m_SortingLayerValue = 0;
    uint16_t m_Flags = 0;
    float m_NestedOrderKey = -1.0f;
    Matrix4x4f m_RootWorldToLocal = Matrix4x4f::identity;
    MinMaxAABB m_HierarchyBounds;
    bool m_HierarchyBoundsDirty = true;
    float m_LastPlaneDistance = 100.0f;
    bool m_LastPixelPerfect = false;
    bool m_LastOverrideSorting = false;
    float m_LastBucketSize = 0.0f;
    dynamic_array<CanvasElement> m_Elements;
    dynamic_array<CanvasElementSlot*> m_BackLinks;
    int32_t m_VertexTotal = 0;
    int32_t m_IndexTotal = 0;
    CanvasBatchOwner m_BatchOwner;
    CanvasBatchData m_Batch;
    dynamic_array<CanvasDestructionListener*> m_DestructionListeners;
};

// ComputeGroupAlpha: the canvas-group alphas from `start` up to, not including, `stop` (to the
// top when stop is null), times factor unless a group that ignores its parents ends the walk.
float ComputeGroupAlpha(Transform* start, Transform* stop, float factor);
// The nearest active, enabled canvas on the game object or above it (FindComponentMatching over
// class 223, passing over canvases that are not in use).
Canvas* FindCanvasInParents(Transform& transform);

// The strict orders of the listed and of the nested canvases.
bool CompareListedCanvases(Canvas* a, Canvas* b);
bool CompareNestedCanvases(Canvas* a, Canvas* b);

// The render-queue sorting key of the sorting canvas's layer value and order.
uint32_t ComputeCanvasSortingKey(int32_t layerValue, int32_t order);

void RegisterClass_Canvas();
} // namespace UI

template<class TransferFunction>
void UI::Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera");
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID");
    transfer.Transfer(m_SortingOrder, "m_SortingOrder");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
}
