#include "Runtime/Navigation/NavMeshObstacle.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS_FULL(NavMeshObstacle, 208, "", false, &NavMeshObstacle::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(NavMeshObstacle)

namespace
{
void HandleTransformChanged(Component* receiver, int32_t, MessageData& data)
{
    static_cast<NavMeshObstacle*>(receiver)->TransformChanged(static_cast<uint32_t>(data.GetInt()));
}

void HandleVelocityChanged(Component* receiver, int32_t, MessageData& data)
{
    if (const auto* velocity = reinterpret_cast<const Vector3f*>(data.data))
        static_cast<NavMeshObstacle*>(receiver)->SetVelocity(*velocity);
}

bool IsFiniteVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Each component rounded to a multiple of 0.001, as a fitted shape is stored.
Vector3f RoundToMillimetre(const Vector3f& v)
{
    Vector3f out;
    for (int i = 0; i < 3; ++i)
        out[i] = std::floor(v[i] / 0.001f + 0.5f) * 0.001f;
    return out;
}

void StoreAxis(float* out, const Vector3f& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
} // namespace

void NavMeshObstacle::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<NavMeshObstacle>(), kOnTransformChanged, &HandleTransformChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<NavMeshObstacle>(), kOnDidVelocityChange, &HandleVelocityChanged, nullptr);
}

NavMeshObstacle::NavMeshObstacle(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    NavMeshObstacle::ResetToDefaults();
}

NavMeshObstacle::~NavMeshObstacle() = default;

void NavMeshObstacle::ResetToDefaults()
{
    m_Shape = kBox;
    m_Center = Vector3f(0, 0, 0);
    m_Extents = Vector3f(0.5f, 1.0f, 0.5f);
    m_MoveThreshold = 0.1f;
    m_TimeToStationary = 0.5f;
    m_Carve = false;
    m_CarveOnlyStationary = true;
}

void NavMeshObstacle::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    m_ChangeFlags |= kShapeChanged;
}

void NavMeshObstacle::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Shape != kBox)
        m_Shape = kCapsule;
    // A stored NaN or infinity would survive the max below and reach the hull and clipping code.
    if (!IsFiniteVector(m_Center))
        m_Center = Vector3f(0, 0, 0);
    if (!IsFiniteVector(m_Extents))
        m_Extents = m_Shape == kBox ? Vector3f(0.5f, 0.5f, 0.5f) : Vector3f(0.5f, 1.0f, 0.5f);
    m_Extents = Vector3f(std::max(m_Extents.x, 1e-5f), std::max(m_Extents.y, 1e-5f), std::max(m_Extents.z, 1e-5f));
    if (!(m_MoveThreshold > 0.0f))
        m_MoveThreshold = 0.0f;
    if (!(m_TimeToStationary > 0.0f))
        m_TimeToStationary = 0.0f;
}

void NavMeshObstacle::UserReset()
{
    // Fitted to the renderer's world bounds, taken as they are even though the shape is in local
    // space; without a renderer the shape's defaults.
    Renderer* renderer = nullptr;
    if (GameObject* go = GetGameObjectPtr())
        renderer = go->QueryComponent<Renderer>();
    AABB bounds;
    if (renderer != nullptr)
        renderer->GetWorldAABB(bounds);
    const Vector3f center = renderer != nullptr ? RoundToMillimetre(bounds.GetCenter()) : Vector3f(0, 0, 0);
    const Vector3f extent = renderer != nullptr ? RoundToMillimetre(bounds.GetExtent()) : Vector3f(0, 0, 0);
    if (m_Shape == kBox)
    {
        m_Center = center;
        m_Extents = renderer != nullptr ? extent : Vector3f(0.5f, 0.5f, 0.5f);
    }
    else if (m_Shape == kCapsule)
    {
        m_Center = center;
        const float r = std::max(extent.x, extent.z);
        m_Extents = renderer != nullptr ? Vector3f(r, extent.y, r) : Vector3f(0.5f, 1.0f, 0.5f);
    }
    else
    {
        LogMessage("Unknown NavMeshObstacle shape", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    m_ChangeFlags |= kShapeChanged;
}

void NavMeshObstacle::AddToManager()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RegisterObstacle(this, m_ManagerHandle);
    m_ChangeFlags |= kShapeChanged;
}

void NavMeshObstacle::RemoveFromManager()
{
    if (NavMeshManager* manager = GetNavMeshManager(); manager != nullptr && m_ManagerHandle != -1)
        manager->UnregisterObstacle(m_ManagerHandle);
    m_ManagerHandle = -1;
}

void NavMeshObstacle::SetShape(int32_t shape)
{
    m_Shape = shape;
    m_ChangeFlags |= kShapeChanged;
}

void NavMeshObstacle::SetCenter(const Vector3f& center)
{
    m_Center = center;
    m_ChangeFlags |= kShapeChanged;
}

void NavMeshObstacle::SetExtents(const Vector3f& extents)
{
    m_Extents = extents;
    m_ChangeFlags |= kShapeChanged;
}

Transform* NavMeshObstacle::GetTransformPtr() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
}

void NavMeshObstacle::TransformChanged(uint32_t transformBits)
{
    if (transformBits & 1)
        m_ChangeFlags |= kPositionChanged;
    if (transformBits & 2)
        m_ChangeFlags |= kRotationChanged;
    if (transformBits & 8)
        m_ChangeFlags |= kScaleChanged;
}

Vector3f NavMeshObstacle::GetScaledExtents() const
{
    const Transform* transform = GetTransformPtr();
    const Vector3f s = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    if (m_Shape == kBox)
        return Vector3f(std::fabs(s.x) * m_Extents.x, std::fabs(s.y) * m_Extents.y, std::fabs(s.z) * m_Extents.z);
    const float r = std::max(std::fabs(s.x), std::fabs(s.z)) * m_Extents.x;
    return Vector3f(r, std::fabs(s.y) * m_Extents.y, r);
}

void NavMeshObstacle::GetWorldCenterAndAxes(Vector3f& center, Vector3f& axisX, Vector3f& axisY, Vector3f& axisZ) const
{
    const Transform* transform = GetTransformPtr();
    if (transform == nullptr)
    {
        center = m_Center;
        axisX = Vector3f(1, 0, 0);
        axisY = Vector3f(0, 1, 0);
        axisZ = Vector3f(0, 0, 1);
        return;
    }
    center = transform->TransformPoint(m_Center);
    const Quaternionf rotation = transform->GetRotation();
    axisX = RotateVectorByQuat(rotation, Vector3f(1, 0, 0));
    axisY = RotateVectorByQuat(rotation, Vector3f(0, 1, 0));
    axisZ = RotateVectorByQuat(rotation, Vector3f(0, 0, 1));
}

void NavMeshObstacle::FillCarveRecord(CarveRecord& record) const
{
    Vector3f center, ax, ay, az;
    GetWorldCenterAndAxes(center, ax, ay, az);
    const Vector3f e = GetScaledExtents();
    record.shape = m_Shape;
    StoreAxis(record.center, center);
    StoreAxis(record.extents, e);
    StoreAxis(record.axisX, ax);
    StoreAxis(record.axisY, ay);
    StoreAxis(record.axisZ, az);
    Vector3f half;
    if (m_Shape == kBox)
        for (int i = 0; i < 3; ++i)
            half[i] = e.x * std::fabs(ax[i]) + e.y * std::fabs(ay[i]) + e.z * std::fabs(az[i]);
    else
    {
        const float r = std::max(e.x, e.z);
        const float s = std::max(e.y - r, 0.0f);
        half = Vector3f(r + s * std::fabs(ay.x), r + s * std::fabs(ay.y), r + s * std::fabs(ay.z));
    }
    record.bounds = MinMaxAABB(center - half, center + half);
}

bool NavMeshObstacle::HasMoved(float t) const
{
    if (m_ChangeFlags == 0)
        return false;
    if (m_ChangeFlags & kShapeChanged)
        return true;
    const Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return false;
    if ((m_ChangeFlags & kPositionChanged) && SqrMagnitude(transform->GetPosition() - m_LastPosition) > t * t)
        return true;
    if (m_ChangeFlags & kRotationChanged)
    {
        const float dot = std::min(std::fabs(Dot(m_LastRotation, transform->GetRotation())), 1.0f);
        const float angle = 2.0f * std::acos(dot);
        if (angle * angle * (SqrMagnitude(m_LastScale) * m_LastExtentsSq) > t * t)
            return true;
    }
    if ((m_ChangeFlags & kScaleChanged) &&
        m_LastExtentsSq * SqrMagnitude(transform->GetWorldScaleLossy() - m_LastScale) > t * t)
        return true;
    return false;
}

void NavMeshObstacle::Snapshot()
{
    if (const Transform* transform = GetTransformPtr())
    {
        m_LastPosition = transform->GetPosition();
        m_LastRotation = transform->GetRotation();
        m_LastScale = transform->GetWorldScaleLossy();
    }
    m_LastExtentsSq = SqrMagnitude(GetScaledExtents());
    m_ChangeFlags = 0;
}

void NavMeshObstacle::UpdateState(float deltaTime)
{
    if (m_ChangeFlags & kShapeChanged)
    {
        ++m_CarveVersion;
        Snapshot();
    }
    const float t = std::max(m_MoveThreshold, 1e-5f);
    if (m_CarveOnlyStationary)
    {
        if (m_IsMoving)
        {
            // While moving, a ten times finer threshold tells whether it has come to rest.
            if (!HasMoved(std::max(0.1f * m_MoveThreshold, 1e-5f)))
            {
                m_StationaryTime += deltaTime;
                if (m_StationaryTime > m_TimeToStationary)
                {
                    m_IsMoving = 0;
                    ++m_CarveVersion;
                }
                return;
            }
            m_StationaryTime = 0.0f;
            Snapshot();
            return;
        }
        if (!HasMoved(t))
            return;
        m_IsMoving = 1;
        m_StationaryTime = 0.0f;
        ++m_CarveVersion;
        Snapshot();
        return;
    }
    if (HasMoved(t))
    {
        ++m_CarveVersion;
        Snapshot();
    }
    m_IsMoving = 0;
    m_StationaryTime = 0.0f;
}
