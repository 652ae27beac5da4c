#include "Runtime/Physics2D/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Geometry/Polygon2D.h"
#include "Runtime/Physics2D/Core/b2World.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS_FULL(Collider2D, 53, "", true, &Collider2D::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Collider2D)

namespace
{
void HandleTransformChanged(Component* receiver, int32_t, MessageData& data)
{
    static_cast<Collider2D*>(receiver)->TransformChanged(static_cast<uint32_t>(data.GetInt()));
}

void HandleLayersChanged(Component* receiver, int32_t, MessageData&)
{
    static_cast<Collider2D*>(receiver)->ReapplyFilter();
}

void HandleSetPolygon(Component* receiver, int32_t, MessageData& data)
{
    if (const Polygon2D* polygon = data.GetObject<Polygon2D>())
        static_cast<Collider2D*>(receiver)->SetPolygon2D(*polygon);
}

// R: the rotation about z of a world rotation (x and y ignored).
Quaternionf RotationAboutZOf(Quaternionf q)
{
    if (q.w < 0)
    {
        q.z = -q.z;
        q.w = -q.w;
    }
    const float half = std::atan2(q.z, q.w);
    return Quaternionf(0, 0, std::sin(half), std::cos(half));
}

bool IsUsable(const Rigidbody2D* rigidbody, const Rigidbody2D* ignore)
{
    if (rigidbody == nullptr || rigidbody == ignore || rigidbody->GetBody() == nullptr)
        return false;
    GameObject* go = rigidbody->GetGameObjectPtr();
    return go != nullptr && go->IsActiveInHierarchy();
}

Vector3f ScaleOfBody(const b2RigidBody* body)
{
    const Rigidbody2D* rigidbody = body != nullptr ? static_cast<const Rigidbody2D*>(body->GetUserData()) : nullptr;
    Transform* transform = rigidbody != nullptr ? rigidbody->GetTransformPtr() : nullptr;
    return transform != nullptr ? transform->GetLocalScale() : Vector3f(1, 1, 1);
}

void WakeBodiesTouching(b2RigidBody* body)
{
    if (body == nullptr)
        return;
    for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
    {
        b2Contact* contact = edge->contact;
        if ((contact->m_flags & b2Contact::e_persistentDisableFlag) != 0)
            continue;
        contact->GetFixtureA()->GetBody()->SetAwake(true);
        contact->GetFixtureB()->GetBody()->SetAwake(true);
    }
}

void FlushPairsWhenNotPlaying()
{
    if (!IsWorldPlaying())
        if (b2PhysicsWorld* world = GetPhysics2DWorld())
            world->GetContactManager().FlushPairs();
}
} // namespace

void Collider2D::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<Collider2D>(), kOnTransformChanged, &HandleTransformChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Collider2D>(), kOnLayersChanged, &HandleLayersChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Collider2D>(), kOnSetPolygon2D, &HandleSetPolygon, nullptr);
}

Collider2D::Collider2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Fixtures(kMemPhysics2D)
{
    m_BuildTransform.SetIdentity();
}

Collider2D::~Collider2D()
{
}

Transform* Collider2D::GetTransformPtr() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
}

void Collider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Density = std::min(1000000.0f, std::max(0.0f, m_Density));
    if (!IsFinite2D(m_Offset))
        m_Offset = Vector2f(0, 0);
}

void Collider2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Density = 1.0f;
    m_Material = PPtr<PhysicsMaterial2D>();
    m_Offset = Vector2f(0, 0);
    m_IsTrigger = false;
    m_UsedByEffector = false;
}

void Collider2D::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    if (mode == 0 || (mode & (4 | 16)) != 0)
    {
        Recreate(true, nullptr);
        if (!m_Fixtures.empty())
            if (Rigidbody2D* rigidbody = static_cast<Rigidbody2D*>(m_Fixtures[0]->GetBody()->GetUserData()))
                rigidbody->SetAsleep(false);
    }
}

void Collider2D::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    DestroyShapes(false);
    if (Physics2DManager* manager = GetPhysics2DManager())
    {
        manager->RemovePairsOfCollider(this);
        manager->EraseIgnoredPairs(this);
    }
}

void Collider2D::CleanupBeforeDestroy()
{
    DestroyShapes(false);
    if (Physics2DManager* manager = GetPhysics2DManager())
    {
        manager->RemovePairsOfCollider(this);
        manager->EraseIgnoredPairs(this);
    }
    Super::CleanupBeforeDestroy();
}

void Collider2D::AddToManager()
{
    if (m_Fixtures.empty())
        CreateShapes(nullptr);
}

void Collider2D::RemoveFromManager()
{
    DestroyShapes(false);
}

void Collider2D::WakeTouchingBodies()
{
    if (!m_Fixtures.empty() && m_FixturesGeneration == GetPhysics2DWorldGeneration())
        WakeBodiesTouching(m_Fixtures[0]->GetBody());
}

void Collider2D::Recreate(bool withMessages, Rigidbody2D* ignore)
{
    WakeTouchingBodies();
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
    {
        DestroyShapes(false);
        return;
    }
    DestroyShapes(GetEnabled() && withMessages);
    if (GetEnabled())
        CreateShapes(ignore);
}

void Collider2D::DestroyShapes(bool withMessages)
{
    // Fixtures of a world that is gone went with it.
    if (!m_Fixtures.empty() && m_FixturesGeneration != GetPhysics2DWorldGeneration())
        m_Fixtures.clear();
    if (!m_Fixtures.empty())
    {
        if (Physics2DManager* manager = GetPhysics2DManager())
            manager->MarkPairsOfCollider(this,
                                         withMessages ? Collision2DRecord::kRecheck : Collision2DRecord::kDropped);
        b2RigidBody* body = m_Fixtures[0]->GetBody();
        for (b2ShapeBinding* fixture : m_Fixtures)
            body->DestroyShapeBinding(fixture, false);
        body->RecomputeMass();
        m_Fixtures.clear();
        FlushPairsWhenNotPlaying();
    }
    m_BuildTransform.SetIdentity();
}

b2RigidBody* Collider2D::ComputeBodyTransform(Rigidbody2D* ignore, Matrix4x4f& matrix) const
{
    Transform* transform = GetTransformPtr();
    GameObject* go = GetGameObjectPtr();
    if (transform == nullptr || go == nullptr)
    {
        matrix.SetIdentity();
        return GetPhysics2DGroundBody();
    }
    const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrix();
    Rigidbody2D* own = go->QueryComponent<Rigidbody2D>();
    if (IsUsable(own, ignore))
    {
        Matrix4x4f untranslated = localToWorld;
        untranslated.m_Data[12] = untranslated.m_Data[13] = untranslated.m_Data[14] = 0;
        Matrix4x4f inverseRotation;
        inverseRotation.SetTRInverse(Vector3f(0, 0, 0), RotationAboutZOf(transform->GetRotation()));
        MultiplyMatrices4x4(inverseRotation, untranslated, matrix);
        return own->GetBody();
    }
    for (Transform* parent = transform->GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        GameObject* owner = parent->GetGameObjectPtr();
        Rigidbody2D* rigidbody = owner != nullptr ? owner->QueryComponent<Rigidbody2D>() : nullptr;
        if (!IsUsable(rigidbody, ignore))
            continue;
        Matrix4x4f inverseFrame;
        inverseFrame.SetTRInverse(parent->GetPosition(), RotationAboutZOf(parent->GetRotation()));
        MultiplyMatrices4x4(inverseFrame, localToWorld, matrix);
        return rigidbody->GetBody();
    }
    matrix = localToWorld;
    return GetPhysics2DGroundBody();
}

void Collider2D::AttachShapes(const Matrix4x4f& buildTransform, b2RigidBody* body, const b2Shape* const* shapes,
                              int count)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy() || !GetEnabled() || body == nullptr)
        return;
    b2FixtureDef def;
    GetMaterialValues(def.friction, def.restitution);
    const Rigidbody2D* rigidbody = static_cast<const Rigidbody2D*>(body->GetUserData());
    def.density =
        (rigidbody != nullptr && rigidbody->GetUseAutoMass() && rigidbody->GetBodyType() == Rigidbody2D::kDynamic)
            ? m_Density
            : 1.0f;
    def.userData = this;
    // The contact listener keys its pairs by instance identifier on every pre-solve call.
    def.userID = GetInstanceID();
    def.isSensor = m_IsTrigger;
    m_FixturesGeneration = GetPhysics2DWorldGeneration();
    for (int i = 0; i < count; ++i)
    {
        def.shape = shapes[i];
        if (b2ShapeBinding* fixture = body->CreateShapeBinding(&def, false))
            m_Fixtures.push_back(fixture);
    }
    body->RecomputeMass();
    m_BuildTransform = buildTransform;
    m_BuildScale = ScaleOfBody(body);
}

void Collider2D::GetMaterialValues(float& friction, float& bounciness) const
{
    const PhysicsMaterial2D* material = m_Material;
    if (material == nullptr)
        if (Rigidbody2D* rigidbody = GetAttachedRigidbody(true))
            material = rigidbody->GetMaterial();
    if (material == nullptr)
        if (Physics2DSettings* settings = GetPhysics2DSettings())
            material = settings->GetDefaultMaterial();
    friction = material != nullptr ? material->GetFriction() : PhysicsMaterial2D::kDefaultFriction;
    bounciness = material != nullptr ? material->GetBounciness() : PhysicsMaterial2D::kDefaultBounciness;
}

void Collider2D::ApplyMaterial()
{
    float friction, bounciness;
    GetMaterialValues(friction, bounciness);
    for (b2ShapeBinding* fixture : m_Fixtures)
    {
        fixture->m_friction = friction;
        fixture->m_restitution = bounciness;
    }
}

void Collider2D::ReapplyFilter()
{
    for (b2ShapeBinding* fixture : m_Fixtures)
        fixture->ReapplyFilter();
    if (!m_Fixtures.empty())
        m_Fixtures[0]->GetBody()->SetAwake(true);
}

void Collider2D::RefilterRigidbodyColliders(Rigidbody2D& rigidbody)
{
    if (rigidbody.GetBody() == nullptr)
        return;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    const int count = rigidbody.GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
    {
        if (!collider->GetEnabled() || collider->m_UsedByEffector || collider->m_Fixtures.empty())
            continue;
        collider->ReapplyFilter();
        if (rigidbody.GetBodyType() == Rigidbody2D::kStatic)
            collider->WakeTouchingBodies();
    }
    if (count > 0)
        rigidbody.SetAsleep(false);
}

void Collider2D::TransformChanged(uint32_t flags)
{
    Physics2DManager* manager = GetPhysics2DManager();
    if (!IsAddedToManager() || (manager != nullptr && !manager->GetTransformHandling()))
        return;
    if ((flags & kParentChanged) != 0)
    {
        Rigidbody2D* current = GetAttachedRigidbody(false);
        if (current != Rigidbody2D::FindForGameObject(GetGameObjectPtr(), nullptr))
        {
            Recreate(true, nullptr);
            return;
        }
    }
    Matrix4x4f matrix;
    b2RigidBody* body = ComputeBodyTransform(nullptr, matrix);
    const Vector3f scale = ScaleOfBody(body);
    const Vector3f d(scale.x - m_BuildScale.x, scale.y - m_BuildScale.y, scale.z - m_BuildScale.z);
    bool same = d.x * d.x + d.y * d.y + d.z * d.z <= 9.9999994e-11f;
    for (int i = 0; same && i < 16; ++i)
        same = std::fabs(matrix.m_Data[i] - m_BuildTransform.m_Data[i]) <= 0.00001f;
    if (same)
        return;
    if ((flags & (kPositionChanged | kRotationChanged | kScaleChanged)) != 0)
        Recreate(true, nullptr);
}

Rigidbody2D* Collider2D::GetAttachedRigidbody(bool search) const
{
    if (!m_Fixtures.empty())
    {
        Rigidbody2D* rigidbody = static_cast<Rigidbody2D*>(m_Fixtures[0]->GetBody()->GetUserData());
        if (rigidbody != nullptr || !search)
            return rigidbody;
    }
    if (!search)
        return nullptr;
    for (Transform* t = GetTransformPtr(); t != nullptr; t = t->GetParent())
        if (GameObject* owner = t->GetGameObjectPtr())
            if (Rigidbody2D* rigidbody = owner->QueryComponent<Rigidbody2D>())
                return rigidbody;
    return nullptr;
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    for (b2ShapeBinding* fixture : m_Fixtures)
        if (fixture->GetShape()->ContainsPoint(fixture->GetBody()->GetTransform(), b2Vector2(point.x, point.y)))
            return true;
    return false;
}
