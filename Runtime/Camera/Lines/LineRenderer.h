#pragma once
// LineRenderer (class 120, renderer type 6): draws an explicit list of points as a ribbon facing
// the camera (or lying across the transform's axes). The geometry is built per camera on worker
// threads into the shared streamed chunk and kept while that camera does not change; the render
// node draws the renderer's range of the chunk.
//
//     line->SetPosition(1, Vector3f(0, 2, 0));       // the count changes only by loading or reset
//     line->SetStartWidth(0.25f);
//
// Main thread only; geometry jobs read unshared copies.

#include "Runtime/Camera/Lines/LineParameters.h"
#include "Runtime/Camera/Lines/LineRendering.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"

class LineRenderer : public Renderer
{
    QUELLIN_OBJECT_CLASS(LineRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kRendererType = 6
    };

    class LinePoints : public ThreadSharedObject
    {
    public:
        explicit LinePoints(MemLabelIdentifier label) : positions(label), m_Label(label) {}
        static LinePoints* Create(MemLabelIdentifier label);
        static void Unshare(LinePoints*& record);
        MemLabelIdentifier GetLabel() const { return m_Label; }
        dynamic_array<Vector3f> positions;

    private:
        ~LinePoints() override = default;
        MemLabelIdentifier m_Label;
    };

    LineRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LineRenderer() override;

    void AwakeAfterLoad(int32_t mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void UpdateTransformData() override;
    void UpdateVisibilityRegistration() override;
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;

    void SetPosition(int32_t index, const Vector3f& position);
    Vector3f GetPosition(int32_t index) const;
    int32_t GetPositionCount() const { return int32_t(m_Points->positions.size()); }
    // Replaces the point list (loading and tools; scripts change single points).
    void SetPositions(const Vector3f* positions, int32_t count);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool on);

    float GetStartWidth() const { return m_Parameters->GetStartWidth(); }
    float GetEndWidth() const { return m_Parameters->GetEndWidth(); }
    void SetStartWidth(float width);
    void SetEndWidth(float width);
    float GetWidthMultiplier() const { return m_Parameters->widthMultiplier; }
    void SetWidthMultiplier(float multiplier);
    ColorRGBAf GetStartColor() const { return m_Parameters->GetStartColor(); }
    ColorRGBAf GetEndColor() const { return m_Parameters->GetEndColor(); }
    void SetStartColor(const ColorRGBAf& color);
    void SetEndColor(const ColorRGBAf& color);

    const LineParameters& GetParameters() const { return *m_Parameters; }
    // The record to change, made private first; the renderer is marked dirty.
    LineParameters& GetParametersForEdit();
    const LineGeometryCache& GetGeometryCache() const { return m_Cache; }
    uint32_t GetVertexCount() const;

    static void PrepareGeometryForCamera(BaseRenderer* const* renderers, int32_t count, Camera& camera,
                                         const Matrix4x4f& worldToCamera);
    static void InitializeClass();
    static void CleanupClass();

private:
    friend struct LineRendererSource;
    bool m_UseWorldSpace;
    LinePoints* m_Points;
    LineParameters* m_Parameters;
    LineGeometryCache m_Cache;
};

template<class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    if constexpr (TransferFunction::IsReading())
        LinePoints::Unshare(m_Points);
    transfer.Transfer(m_Points->positions, "m_Positions");
    if constexpr (TransferFunction::IsReading())
        LineParameters::Unshare(m_Parameters);
    transfer.Transfer(*m_Parameters, "m_Parameters");
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
    transfer.Align();
}

void RegisterClass_LineRenderer();
