#include "Runtime/Camera/Lines/TrailRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS_FULL(TrailRenderer, 96, "", false, &TrailRenderer::InitializeClass, nullptr,
                            &TrailRenderer::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)

namespace
{
constexpr uint32_t kTrailBatchingFlags = 0x50001;
constexpr float kInf = std::numeric_limits<float>::infinity();

void HandleTrailTransformChanged(Component* receiver, int32_t, MessageData&)
{
    static_cast<TrailRenderer*>(receiver)->OnTransformChanged();
}

bool IsBits(float value, uint32_t bits)
{
    uint32_t stored;
    std::memcpy(&stored, &value, sizeof(stored));
    return stored == bits;
}

// The inverse of a trail's world matrix, for turning its world bounds into local ones every
// update. Trails mostly ride objects that only move: for those the general inverse's divides all
// divide by a determinant of exactly 1, so its result is written directly, value for value.
void InvertWorldMatrix(const Matrix4x4f& in, Matrix4x4f& out)
{
    const float* m = in.GetPtr();
    constexpr uint32_t kOne = 0x3F800000u;
    const bool translationOnly = IsBits(m[0], kOne) && IsBits(m[5], kOne) && IsBits(m[10], kOne) && IsBits(m[1], 0) &&
                                 IsBits(m[2], 0) && IsBits(m[4], 0) && IsBits(m[6], 0) && IsBits(m[8], 0) &&
                                 IsBits(m[9], 0);
    if (!translationOnly)
    {
        Matrix4x4f::InvertAffine(in, out);
        return;
    }
    const float tx = m[12], ty = m[13], tz = m[14];
    float* r = out.GetPtr();
    for (int i = 0; i < 16; ++i)
        r[i] = 0.0f;
    r[0] = r[5] = r[10] = r[15] = 1.0f;
    // The general inverse's sums with its exact ones and zeros, so signed zeros and NaNs match.
    const float zero = 0.0f;
    r[12] = -(tx + zero * ty + zero * tz);
    r[13] = -(zero * tx + ty + zero * tz);
    r[14] = -(zero * tx + zero * ty + tz);
}

void GatherTrailJobPoints(const LineGeometryJob& job, Vector3f* out)
{
    const auto* record = static_cast<const TrailRenderer::TrailPoints*>(job.points);
    TrailRenderer::GatherPoints(record->points.data(), job.ringLength, job.tail, job.pointCount - 1, job.current, out);
}
} // namespace

struct TrailRendererSource
{
    static bool HasGeometry(BaseRenderer& renderer) { return static_cast<TrailRenderer&>(renderer).m_Count >= 1; }
    static LineGeometryCache& Cache(BaseRenderer& renderer) { return static_cast<TrailRenderer&>(renderer).m_Cache; }
    static void Fill(BaseRenderer& base, const Matrix4x4f& worldToCamera, LineGeometryJob& job)
    {
        TrailRenderer& trail = static_cast<TrailRenderer&>(base);
        trail.m_Parameters->AddRef();
        trail.m_Points->AddRef();
        trail.m_PointsMaybeShared = 1;
        job.params = trail.m_Parameters;
        job.points = trail.m_Points;
        job.pointsLabel = trail.m_Points->GetLabel();
        job.pointCount = uint32_t(trail.m_Count) + 1;
        job.gather = &GatherTrailJobPoints;
        job.tail = uint32_t(trail.m_Tail);
        job.ringLength = uint32_t(trail.m_Points->points.size());
        job.current = trail.GetRendererData().m_WorldMatrix.GetPosition();
        LineGeometry::GetAlignmentMatrices(trail.m_Parameters->alignment, worldToCamera,
                                           trail.GetRendererData().m_WorldMatrix, false, job.toAlignment,
                                           job.fromAlignment);
    }
};

TrailRenderer::TrailPoints* TrailRenderer::TrailPoints::Create(MemLabelIdentifier label)
{
    void* memory = LabeledNew(sizeof(TrailPoints), label, alignof(TrailPoints), __FILE__, __LINE__);
    return new (memory) TrailPoints(label);
}

void TrailRenderer::TrailPoints::Unshare(TrailPoints*& record)
{
    if (record == nullptr || record->GetRefCount() == 1)
        return;
    TrailPoints* copy = Create(record->m_Label);
    copy->points.assign(record->points.begin(), record->points.end());
    record->Release(record->m_Label);
    record = copy;
}

void TrailRenderer::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<TrailRenderer>(), kOnTransformChanged,
                                                &HandleTrailTransformChanged, nullptr);
    auto& list = GetGlobalCallbacks().rendererTypeVisible[kRendererType];
    if (!list.Contains(&TrailRenderer::PrepareGeometryForCamera))
        list.Register(&TrailRenderer::PrepareGeometryForCamera);
}

void TrailRenderer::CleanupClass()
{
    GetGlobalCallbacks().rendererTypeVisible[kRendererType].Unregister(&TrailRenderer::PrepareGeometryForCamera);
}

TrailRenderer::TrailRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(kRendererType, label, mode)
    , m_Time(0.0f)
    , m_MinVertexDistance(0.0f)
    , m_Autodestruct(false)
    , m_Parameters(LineParameters::Create(label))
    , m_Points(TrailPoints::Create(label))
    , m_Ring(nullptr)
    , m_RingLength(0)
    , m_PointsMaybeShared(0)
    , m_Head(0)
    , m_Tail(0)
    , m_Count(0)
    , m_BoundsMin(kInf, kInf, kInf)
    , m_BoundsMax(-kInf, -kInf, -kInf)
    , m_Moved(0)
    , m_HadTrail(0)
    , m_MatrixFresh(0)
{
    SetReflectionProbeUsage(0);
    SetLightProbeUsage(0);
    RefreshRing();
}

TrailRenderer::~TrailRenderer()
{
    m_Parameters->Release(m_Parameters->GetLabel());
    m_Points->Release(m_Points->GetLabel());
    m_Parameters = nullptr;
    m_Points = nullptr;
}

void TrailRenderer::CheckConsistency()
{
    LineParameters::Unshare(m_Parameters);
    m_Parameters->CheckConsistency();
    // Stored data may hold anything: a NaN takes the default, a negative lifetime or distance 0.
    if (std::isnan(m_Time))
        m_Time = 5.0f;
    m_Time = std::max(m_Time, 0.0f);
    if (std::isnan(m_MinVertexDistance))
        m_MinVertexDistance = 0.1f;
    m_MinVertexDistance = std::max(m_MinVertexDistance, 0.0f);
}

void TrailRenderer::ClearPoints()
{
    TrailPoints::Unshare(m_Points);
    m_Points->points.clear();
    m_Points->points.shrink_to_fit();
    m_PointsMaybeShared = 0;
    RefreshRing();
    m_Head = m_Tail = m_Count = 0;
    m_BoundsMin = Vector3f(kInf, kInf, kInf);
    m_BoundsMax = Vector3f(-kInf, -kInf, -kInf);
}

void TrailRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Time = 5.0f;
    m_Moved = 1;
    m_MinVertexDistance = 0.1f;
    LineParameters::Unshare(m_Parameters);
    m_Parameters->Reset();
    ClearPoints();
}

void TrailRenderer::OnTransformChanged()
{
    MarkTransformDirty();
    m_Moved = 1;
}

TrailPoint TrailRenderer::GetPointByAge(int32_t oldestFirstIndex) const
{
    const int32_t length = GetRingLength();
    if (oldestFirstIndex < 0 || oldestFirstIndex >= m_Count || length == 0)
        return TrailPoint{Vector3f(0, 0, 0), 0.0f};
    return m_Ring[(m_Tail + oldestFirstIndex) % length];
}

void TrailRenderer::RefreshRing()
{
    m_Ring = m_Points->points.data();
    m_RingLength = int32_t(m_Points->points.size());
}

void TrailRenderer::UpdateVisibilityRegistration()
{
    const float now = float(GetGameClock().GetCurTime());
    while (m_Count > 0 && now > m_Ring[m_Tail].time + m_Time)
    {
        m_Tail = m_Tail + 1 == m_RingLength ? 0 : m_Tail + 1;
        --m_Count;
    }
    // A moved trail records its point before the renderer's own update, which then takes the
    // bounds with the point in them and writes the scene record once: the matrix is taken from
    // the transform once and the record is not marked stale again right after it was written.
    const bool moved = m_Moved != 0;
    if (moved)
    {
        if (m_TransformDirty != 0 || m_BoundsDirty != 0)
        {
            UpdateWorldMatrix();
            m_MatrixFresh = 1;
        }
        const Vector3f p = m_Data.m_WorldMatrix.GetPosition();
        bool record = true;
        if (m_Count > 0)
        {
            const Vector3f d = m_Ring[m_Head].position - p;
            record = d.x * d.x + d.y * d.y + d.z * d.z > m_MinVertexDistance * m_MinVertexDistance;
        }
        if (record)
        {
            if (m_PointsMaybeShared != 0)
            {
                TrailPoints::Unshare(m_Points);
                m_PointsMaybeShared = 0;
                RefreshRing();
            }
            if (m_Count < m_RingLength)
                m_Head = m_Head + 1 == m_RingLength ? 0 : m_Head + 1;
            else
            {
                // Full (or empty and slotless): one more slot, live points moved to the front.
                dynamic_array<TrailPoint>& ring = m_Points->points;
                const int32_t length = m_RingLength;
                dynamic_array<TrailPoint> ordered(kMemTempAlloc);
                ordered.resize_uninitialized(size_t(m_Count));
                for (int32_t i = 0; i < m_Count; ++i)
                    ordered[size_t(i)] = ring[size_t((m_Tail + i) % std::max(length, 1))];
                ring.push_back(TrailPoint{Vector3f(0, 0, 0), 0.0f});
                for (int32_t i = 0; i < m_Count; ++i)
                    ring[size_t(i)] = ordered[size_t(i)];
                RefreshRing();
                m_Tail = 0;
                m_Head = m_Count;
            }
            ++m_Count;
            m_Ring[m_Head] = TrailPoint{p, now};
            m_BoundsMin =
                Vector3f(std::min(m_BoundsMin.x, p.x), std::min(m_BoundsMin.y, p.y), std::min(m_BoundsMin.z, p.z));
            m_BoundsMax =
                Vector3f(std::max(m_BoundsMax.x, p.x), std::max(m_BoundsMax.y, p.y), std::max(m_BoundsMax.z, p.z));
        }
        m_BoundsDirty = 1;
    }
    Super::UpdateVisibilityRegistration();
    if (moved && m_BoundsDirty != 0)
    {
        // Not refreshed by a scene record (the renderer is not in the scene): the next reader
        // refreshes, and takes the matrix again then.
        m_MatrixFresh = 0;
        SetDirty();
    }
    if (m_Count >= 2)
        m_HadTrail = 1;
    else if (m_Autodestruct && m_HadTrail != 0 && IsWorldPlaying())
    {
        if (GameObject* go = GetGameObjectPtr())
            DestroyObjectDelayed(go, -100.0f);
    }
    SetInUpdateList(true);
    m_Moved = 0;
}

void TrailRenderer::UpdateWorldMatrix()
{
    Transform* t = GetTransformForRendering();
    if (t != nullptr)
        m_Data.m_WorldMatrix = t->GetLocalToWorldMatrix();
    else
        m_Data.m_WorldMatrix.SetIdentity();
    m_Data.m_TransformType = m_Data.m_WorldMatrix.ComputeScaleType(1e-5f);
}

void TrailRenderer::UpdateBounds()
{
    const bool empty = m_BoundsMin.x == kInf && m_BoundsMin.y == kInf && m_BoundsMin.z == kInf &&
                       m_BoundsMax.x == -kInf && m_BoundsMax.y == -kInf && m_BoundsMax.z == -kInf;
    if (empty)
        m_Data.m_WorldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    else
        m_Data.m_WorldAABB = AABB((m_BoundsMin + m_BoundsMax) * 0.5f, (m_BoundsMax - m_BoundsMin) * 0.5f);
    Matrix4x4f inverse;
    InvertWorldMatrix(m_Data.m_WorldMatrix, inverse);
    // The box around the eight transformed corners, computed from centre and extents.
    TransformAABB(m_Data.m_WorldAABB, inverse, m_Data.m_LocalAABB);
}

void TrailRenderer::UpdateTransformData()
{
    if (m_MatrixFresh == 0)
        UpdateWorldMatrix();
    m_MatrixFresh = 0;
    UpdateBounds();
}

uint32_t TrailRenderer::GetVertexCount() const
{
    return m_Count <= 0 ? 0 : LineGeometry::GetVertexCount(*m_Parameters, uint32_t(m_Count) + 1);
}

int32_t TrailRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    if (m_Count <= 0)
        return -1;
    const int32_t index = Super::AddAsRenderNode(queue, request);
    return AddLineRenderNode(*this, index, queue, request, m_Cache, GetVertexCount(), kTrailBatchingFlags);
}

LineParameters& TrailRenderer::GetParametersForEdit()
{
    LineParameters::Unshare(m_Parameters);
    SetDirty();
    return *m_Parameters;
}

void TrailRenderer::SetStartWidth(float width)
{
    GetParametersForEdit().SetStartWidth(width);
}

void TrailRenderer::SetEndWidth(float width)
{
    GetParametersForEdit().SetEndWidth(width);
}

void TrailRenderer::GatherPoints(const TrailPoint* ring, uint32_t ringLength, uint32_t tail, uint32_t count,
                                 const Vector3f& current, Vector3f* out)
{
    out[0] = current;
    if (ringLength == 0)
        return;
    for (uint32_t i = 0; i < count; ++i)
        out[count - i] = ring[(tail + i) % ringLength].position;
}

void TrailRenderer::PrepareGeometryForCamera(BaseRenderer* const* renderers, int32_t count, Camera& camera,
                                             const Matrix4x4f& worldToCamera)
{
    static const LineGeometrySource source = {&TrailRendererSource::HasGeometry, &TrailRendererSource::Cache,
                                              &TrailRendererSource::Fill};
    ScheduleLineGeometry(renderers, count, camera.GetCullingMask(), worldToCamera, camera.GetWorldToClipMatrix(),
                         source);
}
