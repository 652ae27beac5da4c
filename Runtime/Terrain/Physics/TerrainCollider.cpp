#include "Runtime/Terrain/Physics/TerrainCollider.h"

#include <cmath>
#include <cstdio>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

IMPLEMENT_OBJECT_CLASS_FULL(TerrainCollider, 154, "", false, &TerrainCollider::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(TerrainCollider)

const char* const TerrainCollider::kTriggerText = "TerrainColliders can no longer act as triggers since Quellin 5.0";
const char* const TerrainCollider::kUnsupportedColliderText =
    "TerrainCollider: %s is not supported on terrain at the moment.";
const char* const TerrainCollider::kTreeActorText =
    "Could not create tree colliders. Maybe there are more trees than PhysX can handle?";
const char* const TerrainCollider::kTreeShapeText =
    "Could not create tree colliders. Maybe there are more Trees than PhysX can handle?";

namespace
{
void HandleTerrainChanged(Component* receiver, int32_t, MessageData& data)
{
    if (data.GetInt() == TerrainData::kDataDestroyed)
        static_cast<TerrainCollider*>(receiver)->Cleanup();
}

// One collider of a tree prototype, kept while the tree colliders are built.
struct TreeColliderRecord
{
    enum Kind
    {
        kBox,
        kCapsule,
        kSphere
    } kind;
    Collider* collider;
    Vector3f localPosition;
    Quaternionf localRotation;
    uint32_t layer;
};

physkit::Pose TerrainPose(const Transform* transform)
{
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    return physkit::Pose(physkit::Vec3(p.x, p.y, p.z));
}
} // namespace

void TerrainCollider::InitializeClass()
{
    RegisterAllowNameConversion("TerrainCollider", "m_CreateTreeColliders", "m_EnableTreeColliders");
    GetMessageHandler().RegisterMessageCallback(TypeOf<TerrainCollider>(), kOnTerrainChanged, &HandleTerrainChanged,
                                                nullptr);
}

TerrainCollider::TerrainCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

TerrainCollider::~TerrainCollider()
{
    ReleaseTreeColliders();
}

template<class TransferFunction>
void TerrainCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_TerrainData);
    TRANSFER(m_EnableTreeColliders);
    transfer.Align();
}

void TerrainCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_EnableTreeColliders = true;
}

void TerrainCollider::CleanupBeforeDestroy()
{
    Unlink();
    Super::CleanupBeforeDestroy();
}

void TerrainCollider::SetIsTrigger(bool trigger)
{
    if (trigger)
        LogMessage(kTriggerText, 0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
}

TerrainData* TerrainCollider::GetTerrainData() const
{
    return m_TerrainData.IsNull() ? nullptr : static_cast<TerrainData*>(m_TerrainData);
}

Heightmap* TerrainCollider::GetHeightmap() const
{
    TerrainData* data = GetTerrainData();
    return data != nullptr ? &data->GetHeightmap() : nullptr;
}

void TerrainCollider::SetTerrainData(TerrainData* data)
{
    const int32_t id = data != nullptr ? data->GetInstanceID() : 0;
    if (id == m_TerrainData.GetInstanceID())
        return;
    m_TerrainData.SetInstanceID(id);
    Create(nullptr);
}

Matrix4x4f TerrainCollider::GetUnscaledWorldMatrix(const Transform& transform) const
{
    // The ground stays axis-aligned at the position, however the object is turned or scaled.
    Matrix4x4f m;
    m.SetTR(transform.GetPosition(), Quaternionf(0, 0, 0, 1));
    return m;
}

void TerrainCollider::GetBounds(Vector3f& center, Vector3f& extents) const
{
    Heightmap* map = GetHeightmap();
    Transform* transform = GetTransformPtr();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    if (map == nullptr || map->GetMinMaxPatchHeights().empty())
    {
        center = position;
        extents = Vector3f(0, 0, 0);
        return;
    }
    const AABB box = map->GetPatchBounds(0, 0, map->GetLevels());
    center = box.m_Center + position;
    extents = box.m_Extent;
}

void TerrainCollider::Create(Rigidbody* ignore)
{
    Cleanup();
    TerrainData* data = GetTerrainData();
    GameObject* go = GetGameObjectPtr();
    if (data == nullptr || go == nullptr || !go->IsActiveInHierarchy() || !GetEnabled())
        return;
    ITerrainManager* terrains = GetTerrainManagerInterface();
    if (terrains == nullptr)
        return;
    Heightmap& map = data->GetHeightmap();
    physkit::HeightField* field = static_cast<physkit::HeightField*>(terrains->GetPhysicsHeightField(map));
    if (field == nullptr)
        return;
    const Vector3f& scale = map.GetScale();
    CreateWithGeometry(physkit::Geometry::HeightFieldGeometry(field, scale.y / Heightmap::kMaxHeight, scale.x, scale.z),
                       ignore);
    if (m_Shape == nullptr)
        return;
    map.LinkCollider(*this);
    if (m_EnableTreeColliders && IsWorldPlaying())
        CreateTreeColliders();
}

void TerrainCollider::Cleanup()
{
    Super::Cleanup();
    ReleaseTreeColliders();
    Unlink();
}

void TerrainCollider::HeightFieldChanged()
{
    Create(nullptr);
}

void TerrainCollider::TransformChanged(uint32_t flags)
{
    Super::TransformChanged(flags);
    if (m_Shape != nullptr)
        UpdatePoses();
}

void TerrainCollider::UpdatePoses()
{
    const physkit::Pose pose = TerrainPose(GetTransformPtr());
    if (m_Shape != nullptr && m_Shape->getActor()->userData == nullptr)
        m_Shape->getActor()->setGlobalPose(pose);
    for (physkit::RigidStatic* actor : m_TreeActors)
        if (actor != nullptr)
            actor->setGlobalPose(pose);
}

int32_t TerrainCollider::TreeGridSize(size_t treeCount)
{
    return static_cast<int32_t>(std::sqrt(float(treeCount) * 0.015625f) + 0.99999994f);
}

void TerrainCollider::ReleaseTreeColliders()
{
    for (physkit::RigidStatic* actor : m_TreeActors)
        if (actor != nullptr)
            actor->release();
    m_TreeActors.clear();
}

void TerrainCollider::CreateTreeColliders()
{
    TerrainData* data = GetTerrainData();
    ITerrainManager* terrains = GetTerrainManagerInterface();
    PhysicsGlobals& globals = GetPhysicsGlobals();
    if (data == nullptr || terrains == nullptr || m_Shape == nullptr || globals.physics == nullptr ||
        globals.scene == nullptr)
        return;
    const Vector3f size = terrains->GetHeightmapSize(data->GetHeightmap());
    const TreeDatabase& trees = data->GetTreeDatabase();
    const dynamic_array<TreePrototype>& prototypes = trees.GetTreePrototypes();
    std::vector<std::vector<TreeColliderRecord>> records(prototypes.size());
    bool any = false;
    for (size_t p = 0; p < prototypes.size(); ++p)
    {
        GameObject* prefab = prototypes[p].prefab;
        if (prefab == nullptr)
            continue;
        Transform* root = prefab->QueryComponent<Transform>();
        dynamic_array<Component*> colliders(kMemTempAlloc);
        GameObject::GetComponentsInChildrenOfType(*prefab, false, TypeOf<Collider>(), colliders);
        for (Component* component : colliders)
        {
            Collider* collider = static_cast<Collider*>(component);
            if (!collider->GetEnabled() || collider->GetGameObjectPtr() == nullptr ||
                !collider->GetGameObject().IsActiveInHierarchy())
                continue;
            TreeColliderRecord record;
            if (dynamic_cast<BoxCollider*>(collider) != nullptr)
                record.kind = TreeColliderRecord::kBox;
            else if (dynamic_cast<CapsuleCollider*>(collider) != nullptr)
                record.kind = TreeColliderRecord::kCapsule;
            else if (dynamic_cast<SphereCollider*>(collider) != nullptr)
                record.kind = TreeColliderRecord::kSphere;
            else
            {
                char text[200];
                std::snprintf(text, sizeof(text), kUnsupportedColliderText, collider->GetType()->className);
                LogMessage(text, 0, __FILE__, __LINE__, kLogModeWarning, prefab->GetInstanceID());
                continue;
            }
            Matrix4x4f local;
            if (root == nullptr || !collider->CalculateTransform(*root, local))
                continue;
            record.collider = collider;
            record.localPosition = Vector3f(local.m_Data[12], local.m_Data[13], local.m_Data[14]);
            record.localRotation = MatrixToQuaternion4x4(local);
            record.layer = collider->GetGameObject().GetLayer() & 0xFFu;
            records[p].push_back(record);
            any = true;
        }
    }
    if (!any)
        return;
    const dynamic_array<TreeInstance>& instances = trees.GetInstances();
    const int32_t n = TreeGridSize(instances.size());
    m_TreeActors.assign(size_t(n) * size_t(n), nullptr);
    const physkit::Pose pose = TerrainPose(GetTransformPtr());
    physkit::Material* material = GetKitMaterial();
    if (material == nullptr)
        material = PhysicsManager::GetKitFirstMaterial();
    const int64_t lastCell = int64_t(n) * n - 1;
    for (const TreeInstance& tree : instances)
    {
        if (tree.index < 0 || size_t(tree.index) >= records.size() || records[tree.index].empty())
            continue;
        int64_t cell = int64_t(float(n) * tree.position.x) + int64_t(float(n) * tree.position.z) * n;
        cell = cell < 0 ? 0 : (cell > lastCell ? lastCell : cell);
        physkit::RigidStatic*& actor = m_TreeActors[size_t(cell)];
        if (actor == nullptr)
        {
            actor = globals.physics->createRigidStatic(pose);
            if (actor == nullptr)
            {
                LogMessage(kTreeActorText, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
                ReleaseTreeColliders();
                return;
            }
            globals.scene->addActor(*actor);
        }
        const Vector3f treeScale(tree.widthScale, tree.heightScale, tree.widthScale);
        for (const TreeColliderRecord& record : records[tree.index])
        {
            physkit::Geometry geometry;
            switch (record.kind)
            {
                case TreeColliderRecord::kBox:
                {
                    const Vector3f half = static_cast<BoxCollider*>(record.collider)->GetScaledSize(treeScale);
                    geometry = physkit::Geometry::Box(physkit::Vec3(half.x, half.y, half.z));
                    break;
                }
                case TreeColliderRecord::kCapsule:
                {
                    float radius = 0, length = 0;
                    static_cast<CapsuleCollider*>(record.collider)->GetScaledRadiusAndHeight(treeScale, radius, length);
                    geometry = physkit::Geometry::Capsule(radius, std::max(length * 0.5f, 0.00001f));
                    break;
                }
                case TreeColliderRecord::kSphere:
                    geometry = physkit::Geometry::Sphere(
                        static_cast<SphereCollider*>(record.collider)->GetScaledRadius(treeScale));
                    break;
            }
            physkit::Shape* shape = actor->createShape(geometry, &material, 1, 11);
            if (shape == nullptr)
            {
                LogMessage(kTreeShapeText, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
                ReleaseTreeColliders();
                return;
            }
            const Vector3f at(size.x * tree.position.x + record.localPosition.x * treeScale.x,
                              size.y * tree.position.y + record.localPosition.y * treeScale.y,
                              size.z * tree.position.z + record.localPosition.z * treeScale.z);
            const Quaternionf& q = record.localRotation;
            shape->setLocalPose(physkit::Pose(physkit::Vec3(at.x, at.y, at.z), physkit::Quat(q.x, q.y, q.z, q.w)));
            shape->setFlags(m_Shape->getFlags());
            shape->setContactOffset(m_Shape->getContactOffset());
            shape->setRestOffset(m_Shape->getRestOffset());
            shape->userData = m_Shape->userData;
            physkit::FilterData simulation = m_Shape->getSimulationFilterData();
            physkit::FilterData query = m_Shape->getQueryFilterData();
            simulation.word0 = (simulation.word0 & ~0xFFu) | record.layer;
            query.word0 = (query.word0 & ~0xFFu) | record.layer;
            shape->setSimulationFilterData(simulation);
            shape->setQueryFilterData(query);
        }
    }
}
