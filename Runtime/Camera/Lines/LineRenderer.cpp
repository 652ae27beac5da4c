#include "Runtime/Camera/Lines/LineRenderer.h"

#include <algorithm>
#include <limits>
#include <new>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

IMPLEMENT_OBJECT_CLASS_FULL(LineRenderer, 120, "", false, &LineRenderer::InitializeClass, nullptr,
                            &LineRenderer::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)

namespace
{
constexpr uint32_t kLineBatchingFlags = 0x60001;
}

struct LineRendererSource
{
    static bool HasGeometry(BaseRenderer& renderer)
    {
        return static_cast<LineRenderer&>(renderer).GetPositionCount() >= 2;
    }
    static LineGeometryCache& Cache(BaseRenderer& renderer) { return static_cast<LineRenderer&>(renderer).m_Cache; }
    static void Fill(BaseRenderer& base, const Matrix4x4f& worldToCamera, LineGeometryJob& job)
    {
        LineRenderer& line = static_cast<LineRenderer&>(base);
        line.RefreshTransformData();
        line.m_Parameters->AddRef();
        line.m_Points->AddRef();
        job.params = line.m_Parameters;
        job.points = line.m_Points;
        job.pointsLabel = line.m_Points->GetLabel();
        job.pointCount = uint32_t(line.m_Points->positions.size());
        job.positions = line.m_Points->positions.data();
        LineGeometry::GetAlignmentMatrices(line.m_Parameters->alignment, worldToCamera,
                                           line.GetRendererData().m_WorldMatrix, !line.m_UseWorldSpace, job.toAlignment,
                                           job.fromAlignment);
    }
};

LineRenderer::LinePoints* LineRenderer::LinePoints::Create(MemLabelIdentifier label)
{
    void* memory = LabeledNew(sizeof(LinePoints), label, alignof(LinePoints), __FILE__, __LINE__);
    return new (memory) LinePoints(label);
}

void LineRenderer::LinePoints::Unshare(LinePoints*& record)
{
    if (record == nullptr || record->GetRefCount() == 1)
        return;
    LinePoints* copy = Create(record->m_Label);
    copy->positions.assign(record->positions.begin(), record->positions.end());
    record->Release(record->m_Label);
    record = copy;
}

void LineRenderer::InitializeClass()
{
    RegisterAllowNameConversion("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
    auto& list = GetGlobalCallbacks().rendererTypeVisible[kRendererType];
    if (!list.Contains(&LineRenderer::PrepareGeometryForCamera))
        list.Register(&LineRenderer::PrepareGeometryForCamera);
}

void LineRenderer::CleanupClass()
{
    GetGlobalCallbacks().rendererTypeVisible[kRendererType].Unregister(&LineRenderer::PrepareGeometryForCamera);
}

LineRenderer::LineRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(kRendererType, label, mode)
    , m_UseWorldSpace(true)
    , m_Points(LinePoints::Create(label))
    , m_Parameters(LineParameters::Create(label))
{
    SetRenderable(false);
    SetMotionVectorMode(0);
    SetReflectionProbeUsage(0);
    SetLightProbeUsage(0);
}

LineRenderer::~LineRenderer()
{
    m_Parameters->Release(m_Parameters->GetLabel());
    m_Points->Release(m_Points->GetLabel());
    m_Parameters = nullptr;
    m_Points = nullptr;
}

void LineRenderer::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    SetRenderable(GetPositionCount() > 1);
    if ((mode & 1) == 0)
        SetDirty();
}

void LineRenderer::CheckConsistency()
{
    LineParameters::Unshare(m_Parameters);
    m_Parameters->CheckConsistency();
}

void LineRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_UseWorldSpace = true;
    LinePoints::Unshare(m_Points);
    m_Points->positions.clear();
    m_Points->positions.push_back(Vector3f(0.0f, 0.0f, 0.0f));
    m_Points->positions.push_back(Vector3f(0.0f, 0.0f, 1.0f));
    LineParameters::Unshare(m_Parameters);
    m_Parameters->Reset();
    SetRenderable(true);
}

void LineRenderer::UpdateTransformData()
{
    if (m_TransformDirty != 0)
    {
        Transform* t = GetTransformForRendering();
        if (t != nullptr)
            m_Data.m_WorldMatrix = t->GetLocalToWorldMatrix();
        else
            m_Data.m_WorldMatrix.SetIdentity();
        m_Data.m_TransformType = m_Data.m_WorldMatrix.ComputeScaleType(1e-5f);
    }
    if (m_BoundsDirty == 0)
        return;
    const dynamic_array<Vector3f>& points = m_Points->positions;
    AABB box(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (!points.empty())
    {
        Vector3f lo = points[0], hi = points[0];
        for (const Vector3f& p : points)
        {
            lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        box = AABB((hi + lo) * 0.5f, (hi - lo) * 0.5f);
    }
    if (!m_UseWorldSpace)
    {
        m_Data.m_LocalAABB = box;
        TransformAABB(box, m_Data.m_WorldMatrix, m_Data.m_WorldAABB);
    }
    else
    {
        m_Data.m_WorldAABB = box;
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(m_Data.m_WorldMatrix, inverse);
        TransformAABB(box, inverse, m_Data.m_LocalAABB);
    }
}

void LineRenderer::UpdateVisibilityRegistration()
{
    Super::UpdateVisibilityRegistration();
    if (m_BoundsDirty != 0)
        SetDirty();
}

uint32_t LineRenderer::GetVertexCount() const
{
    return LineGeometry::GetVertexCount(*m_Parameters, uint32_t(GetPositionCount()));
}

int32_t LineRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    if (GetPositionCount() < 2)
        return -1;
    const int32_t index = Super::AddAsRenderNode(queue, request);
    return AddLineRenderNode(*this, index, queue, request, m_Cache, GetVertexCount(), kLineBatchingFlags);
}

void LineRenderer::SetPosition(int32_t index, const Vector3f& position)
{
    LinePoints::Unshare(m_Points);
    if (!IsInUpdateList())
        SetInUpdateList(true);
    if (index < 0 || index >= GetPositionCount())
        LogMessage("LineRenderer.SetPosition index out of bounds!", 0, "", __LINE__, kLogModeError, GetInstanceID());
    else
        m_Points->positions[size_t(index)] = position;
    SetDirty();
}

Vector3f LineRenderer::GetPosition(int32_t index) const
{
    if (index < 0 || index >= GetPositionCount())
        return Vector3f(0.0f, 0.0f, 0.0f);
    return m_Points->positions[size_t(index)];
}

void LineRenderer::SetPositions(const Vector3f* positions, int32_t count)
{
    LinePoints::Unshare(m_Points);
    m_Points->positions.assign(positions, positions + std::max(count, 0));
    SetRenderable(GetPositionCount() > 1);
    SetDirty();
}

void LineRenderer::SetUseWorldSpace(bool on)
{
    m_UseWorldSpace = on;
    SetDirty();
}

LineParameters& LineRenderer::GetParametersForEdit()
{
    LineParameters::Unshare(m_Parameters);
    SetDirty();
    return *m_Parameters;
}

void LineRenderer::SetStartWidth(float width)
{
    GetParametersForEdit().SetStartWidth(width);
}

void LineRenderer::SetEndWidth(float width)
{
    GetParametersForEdit().SetEndWidth(width);
}

void LineRenderer::SetWidthMultiplier(float multiplier)
{
    GetParametersForEdit().widthMultiplier = multiplier;
}

void LineRenderer::SetStartColor(const ColorRGBAf& color)
{
    GetParametersForEdit().SetStartColor(color);
}

void LineRenderer::SetEndColor(const ColorRGBAf& color)
{
    GetParametersForEdit().SetEndColor(color);
}

void LineRenderer::PrepareGeometryForCamera(BaseRenderer* const* renderers, int32_t count, Camera& camera,
                                            const Matrix4x4f& worldToCamera)
{
    static const LineGeometrySource source = {&LineRendererSource::HasGeometry, &LineRendererSource::Cache,
                                              &LineRendererSource::Fill};
    ScheduleLineGeometry(renderers, count, camera.GetCullingMask(), worldToCamera, camera.GetWorldToClipMatrix(),
                         source);
}
