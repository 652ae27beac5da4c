#pragma once
// NavMeshObstacle: a box or capsule that moving agents must avoid. While enabled it is registered
// with the navigation manager, which polls it once per frame (UpdateState) and, from whether it
// carves and whether it is moving, hands it to carving (a hole cut into the tiles) or to the crowd
// (an obstacle agents steer around). The obstacle itself only keeps its shape and tracks its
// transform: whether it moved more than its threshold, and whether it has come to rest.
//
//     NavMeshObstacle* box = ...AddComponent<NavMeshObstacle>();
//     box->SetCarving(true);                  // cut the mesh while it stands still
//     box->SetExtents(Vector3f(2, 1, 0.5f));
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/ObstacleHull.h"

class Transform;

class NavMeshObstacle : public Behaviour
{
    QUELLIN_OBJECT_CLASS(NavMeshObstacle, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum Shape : int32_t
    {
        kCapsule = 0,
        kBox = 1,
    };
    // Change bits.
    static constexpr uint32_t kPositionChanged = 1;
    static constexpr uint32_t kRotationChanged = 2;
    static constexpr uint32_t kScaleChanged = 4;
    static constexpr uint32_t kShapeChanged = 8;

    NavMeshObstacle(MemLabelIdentifier label, ObjectCreationMode mode);
    ~NavMeshObstacle() override;

    void AwakeAfterLoad(int32_t mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    uint32_t GetSupportedMessages() override { return 32; } // wants "OnDidVelocityChange"
    void AddToManager() override;
    void RemoveFromManager() override;

    // Fits the shape to the object's renderer's world bounds; the shape's defaults when it has none.
    void UserReset();

    // World-space values.
    Vector3f GetScaledExtents() const;
    void GetWorldCenterAndAxes(Vector3f& center, Vector3f& axisX, Vector3f& axisY, Vector3f& axisZ) const;
    void FillCarveRecord(CarveRecord& record) const;
    // Whether the transform moved beyond `threshold` since the last snapshot, per change bit.
    bool HasMoved(float threshold) const;
    // The per-frame movement update with the frame's time step.
    void UpdateState(float deltaTime);
    void OnNavMeshLoaded() {}
    void OnNavMeshUnloaded() {}

    // The "OnTransformChanged" bits (1 position, 2 rotation, 8 scale) and "OnDidVelocityChange".
    void TransformChanged(uint32_t transformBits);
    void SetVelocity(const Vector3f& velocity) { m_Velocity = velocity; }

    int32_t GetShape() const { return m_Shape; }
    void SetShape(int32_t shape);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetExtents() const { return m_Extents; }
    void SetExtents(const Vector3f& extents);
    float GetMoveThreshold() const { return m_MoveThreshold; }
    void SetMoveThreshold(float value) { m_MoveThreshold = value; }
    float GetTimeToStationary() const { return m_TimeToStationary; }
    void SetTimeToStationary(float value) { m_TimeToStationary = value; }
    bool GetCarving() const { return m_Carve; }
    void SetCarving(bool carve) { m_Carve = carve; }
    bool GetCarveOnlyStationary() const { return m_CarveOnlyStationary; }
    void SetCarveOnlyStationary(bool value) { m_CarveOnlyStationary = value; }

    int32_t GetManagerHandle() const { return m_ManagerHandle; }
    void SetManagerHandle(int32_t handle) { m_ManagerHandle = handle; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    uint32_t GetChangeFlags() const { return m_ChangeFlags; }
    bool IsMoving() const { return m_IsMoving != 0; }
    uint32_t GetCarveVersion() const { return m_CarveVersion; }
    float GetStationaryTime() const { return m_StationaryTime; }

private:
    static void InitializeClass();
    Transform* GetTransformPtr() const;
    void Snapshot();

    int32_t m_ManagerHandle = -1;
    int32_t m_Shape = kBox;
    Vector3f m_Center = Vector3f(0, 0, 0);
    Vector3f m_Extents = Vector3f(0.5f, 0.5f, 0.5f);
    bool m_Carve = true;
    bool m_CarveOnlyStationary = true;
    float m_MoveThreshold = 0.1f;
    float m_TimeToStationary = 0.5f;
    Vector3f m_Velocity = Vector3f(0, 0, 0);
    Vector3f m_LastPosition = Vector3f(0, 0, 0);
    Quaternionf m_LastRotation = Quaternionf(0, 0, 0, 1);
    Vector3f m_LastScale = Vector3f(1, 1, 1);
    float m_LastExtentsSq = 0.0f;
    uint32_t m_ChangeFlags = kShapeChanged;
    uint32_t m_IsMoving = 0;
    float m_StationaryTime = 0.0f;
    uint32_t m_CarveVersion = 0;
};

template<class TransferFunction>
void NavMeshObstacle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Shape, "m_Shape");
    transfer.Transfer(m_Extents, "m_Extents");
    transfer.Transfer(m_MoveThreshold, "m_MoveThreshold");
    transfer.Transfer(m_Carve, "m_Carve");
    transfer.Transfer(m_CarveOnlyStationary, "m_CarveOnlyStationary");
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_TimeToStationary, "m_TimeToStationary");
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        float radius = m_Extents.x;
        float height = m_Extents.y * 2.0f;
        transfer.Transfer(radius, "m_Radius");
        const bool readRadius = transfer.DidReadLastProperty();
        transfer.Transfer(height, "m_Height");
        if (readRadius || transfer.DidReadLastProperty())
        {
            m_Extents = Vector3f(radius, height * 0.5f, radius);
            m_Center.y = height * 0.5f;
            m_Shape = kCapsule;
            m_CarveOnlyStationary = false;
        }
    }
    else if (transfer.IsVersionSmallerOrEqual(2))
    {
        Vector3f size = m_Extents * 2.0f;
        transfer.Transfer(size, "m_Size");
        if (transfer.DidReadLastProperty())
        {
            if (m_Shape == kBox)
                m_Extents = size * 0.5f;
            else
            {
                m_Extents = Vector3f(size.x, size.y * 0.5f, size.z);
                m_Center.y = size.y * 0.5f;
            }
            m_CarveOnlyStationary = false;
        }
    }
}

void RegisterClass_NavMeshObstacle();
