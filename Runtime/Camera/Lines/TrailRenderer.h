#pragma once
// TrailRenderer (class 96, renderer type 5): leaves a ribbon behind a moving object. Each frame
// its transform moved it may record the object's world position with the game time; points
// older than "m_Time" drop off the far end. The ribbon runs from the object through the recorded
// points, newest first, and is built and drawn like a line. An auto-destructing trail destroys
// its object once it has died out.
//
//     trail->SetTime(2.0f);              // seconds a recorded point lives
//     trail->UpdateVisibilityRegistration();   // once a frame, from the renderer update walk
//
// Main thread only; geometry jobs read unshared copies.

#include "Runtime/Camera/Lines/LineParameters.h"
#include "Runtime/Camera/Lines/LineRendering.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"

struct TrailPoint
{
    Vector3f position;
    float time;
};

class TrailRenderer : public Renderer
{
    QUELLIN_OBJECT_CLASS(TrailRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kRendererType = 5
    };

    class TrailPoints : public ThreadSharedObject
    {
    public:
        explicit TrailPoints(MemLabelIdentifier label) : points(label), m_Label(label) {}
        static TrailPoints* Create(MemLabelIdentifier label);
        static void Unshare(TrailPoints*& record);
        MemLabelIdentifier GetLabel() const { return m_Label; }
        dynamic_array<TrailPoint> points; // a ring; its length is the element count

    private:
        ~TrailPoints() override = default;
        MemLabelIdentifier m_Label;
    };

    TrailRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TrailRenderer() override;

    void CheckConsistency() override;
    void ResetToDefaults() override;
    void UpdateTransformData() override;
    // The per-frame update: expire, record, auto-destruct.
    void UpdateVisibilityRegistration() override;
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;

    void OnTransformChanged();

    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool on) { m_Autodestruct = on; }
    float GetStartWidth() const { return m_Parameters->GetStartWidth(); }
    float GetEndWidth() const { return m_Parameters->GetEndWidth(); }
    void SetStartWidth(float width);
    void SetEndWidth(float width);

    const LineParameters& GetParameters() const { return *m_Parameters; }
    LineParameters& GetParametersForEdit();
    const LineGeometryCache& GetGeometryCache() const { return m_Cache; }

    // Recorded points, oldest first (tests and tools).
    int32_t GetPointCount() const { return m_Count; }
    TrailPoint GetPointByAge(int32_t oldestFirstIndex) const;
    int32_t GetRingLength() const { return m_RingLength; }
    int32_t GetHeadIndex() const { return m_Head; }
    int32_t GetTailIndex() const { return m_Tail; }
    bool GetHadTrail() const { return m_HadTrail != 0; }
    bool GetMovedFlag() const { return m_Moved != 0; }
    uint32_t GetVertexCount() const;
    // The job's point order: the current position, then the recorded points newest first.
    static void GatherPoints(const TrailPoint* ring, uint32_t ringLength, uint32_t tail, uint32_t count,
                             const Vector3f& current, Vector3f* out);

    static void PrepareGeometryForCamera(BaseRenderer* const* renderers, int32_t count, Camera& camera,
                                         const Matrix4x4f& worldToCamera);
    static void InitializeClass();
    static void CleanupClass();

private:
    friend struct TrailRendererSource;
    void ClearPoints();
    // Takes the ring's slots and length from the point record after it changed.
    void RefreshRing();
    // The two halves of UpdateTransformData: the world matrix from the transform, then the world
    // and local bounds around the recorded points.
    void UpdateWorldMatrix();
    void UpdateBounds();

    float m_Time;
    float m_MinVertexDistance;
    bool m_Autodestruct;
    LineParameters* m_Parameters;
    TrailPoints* m_Points;
    // The record's slots and length, kept here so that the update reaches the ring without going
    // through the record first.
    TrailPoint* m_Ring;
    int32_t m_RingLength;
    // Set when a geometry job took a reference to the point record: only then can it be shared,
    // and only then does recording need to ask it.
    uint8_t m_PointsMaybeShared;
    int32_t m_Head;
    int32_t m_Tail;
    int32_t m_Count;
    Vector3f m_BoundsMin;
    Vector3f m_BoundsMax;
    uint8_t m_Moved;
    uint8_t m_HadTrail;
    // Set while the world matrix was just taken from the transform within one update, so that the
    // bounds refresh later in that update does not take it again.
    uint8_t m_MatrixFresh;
    LineGeometryCache m_Cache;
};

template<class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Time, "m_Time");
    if constexpr (TransferFunction::IsReading())
        LineParameters::Unshare(m_Parameters);
    transfer.Transfer(*m_Parameters, "m_Parameters");
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        if (!m_Autodestruct)
            m_HadTrail = 0;
    }
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        float startWidth = 1.0f, endWidth = 1.0f;
        transfer.Transfer(startWidth, "m_StartWidth");
        transfer.Transfer(endWidth, "m_EndWidth");
        m_Parameters->ApplyStartEndWidths(startWidth, endWidth);
    }
}

void RegisterClass_TrailRenderer();
