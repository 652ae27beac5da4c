#include "Runtime/Physics2D/Core/b2Body.h"

#include "Runtime/Physics2D/Core/b2World.h"

#include <new>

// Fixtures.

void b2ShapeBinding::Create(b2SmallBlockPool* allocator, b2RigidBody* body, const b2FixtureDef* def)
{
    m_userData = def->userData;
    m_userID = def->userID;
    m_friction = def->friction;
    m_restitution = def->restitution;
    m_next = nullptr;
    m_body = body;
    m_filter = def->filter;
    m_isSensor = def->isSensor;
    m_shape = def->shape->Clone(allocator);
    int childCount = m_shape->GetPartCount();
    m_proxies = static_cast<b2FixtureProxy*>(allocator->Allocate(childCount * sizeof(b2FixtureProxy)));
    for (int i = 0; i < childCount; ++i)
    {
        m_proxies[i].fixture = nullptr;
        m_proxies[i].proxyId = b2PairFinder::e_nullProxy;
    }
    m_proxyCount = 0;
    m_density = def->density;
    m_massData = {0.0f, b2Vector2(0, 0), 0.0f};
    m_area = 0.0f;
}

void b2ShapeBinding::Destroy(b2SmallBlockPool* allocator)
{
    int childCount = m_shape->GetPartCount();
    allocator->Free(m_proxies, childCount * sizeof(b2FixtureProxy));
    m_proxies = nullptr;
    b2DestroyShape(m_shape, allocator);
    m_shape = nullptr;
}

void b2ShapeBinding::AddProxies(b2PairFinder* broadPhase, const b2Pose& xf)
{
    m_proxyCount = m_shape->GetPartCount();
    for (int i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        m_shape->ComputeBounds(&proxy->aabb, xf, i);
        proxy->proxyId = broadPhase->CreateProxy(proxy->aabb, proxy);
        proxy->fixture = this;
        proxy->childIndex = i;
    }
}

void b2ShapeBinding::RemoveProxies(b2PairFinder* broadPhase)
{
    for (int i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        broadPhase->DestroyProxy(proxy->proxyId);
        proxy->proxyId = b2PairFinder::e_nullProxy;
    }
    m_proxyCount = 0;
}

void b2ShapeBinding::Synchronize(b2PairFinder* broadPhase, const b2Pose& xf1, const b2Pose& xf2)
{
    for (int i = 0; i < m_proxyCount; ++i)
    {
        b2FixtureProxy* proxy = m_proxies + i;
        b2Bounds aabb1, aabb2;
        m_shape->ComputeBounds(&aabb1, xf1, proxy->childIndex);
        m_shape->ComputeBounds(&aabb2, xf2, proxy->childIndex);
        proxy->aabb.Combine(aabb1, aabb2);
        broadPhase->MoveProxy(proxy->proxyId, proxy->aabb, xf2.p - xf1.p);
    }
}

void b2ShapeBinding::ReapplyFilter()
{
    if (m_body == nullptr)
        return;
    for (b2ContactEdge* edge = m_body->GetContactList(); edge; edge = edge->next)
    {
        b2Contact* contact = edge->contact;
        if (contact->GetFixtureA() == this || contact->GetFixtureB() == this)
            contact->FlagForFiltering();
    }
    b2PhysicsWorld* world = m_body->GetWorld();
    if (world == nullptr)
        return;
    b2PairFinder* broadPhase = &world->m_contactManager.m_broadPhase;
    for (int i = 0; i < m_proxyCount; ++i)
        broadPhase->TouchProxy(m_proxies[i].proxyId);
}

// Bodies.

b2RigidBody::b2RigidBody(const b2BodyDef* def, b2PhysicsWorld* world)
{
    m_flags = 0;
    if (def->bullet)
        m_flags |= e_bulletFlag;
    if (def->fixedRotation)
        m_flags |= e_fixedRotationFlag;
    if (def->allowSleep)
        m_flags |= e_autoSleepFlag;
    if (def->awake)
        m_flags |= e_awakeFlag;
    if (def->active)
        m_flags |= e_activeFlag;
    m_world = world;
    m_xf.p = def->position;
    m_xf.q.Set(def->angle);
    m_sweep.localCenter.SetZero();
    m_sweep.c0 = m_xf.p;
    m_sweep.c = m_xf.p;
    m_sweep.a0 = def->angle;
    m_sweep.a = def->angle;
    m_sweep.alpha0 = 0.0f;
    m_jointList = nullptr;
    m_contactList = nullptr;
    m_prev = nullptr;
    m_next = nullptr;
    m_linearVelocity = def->linearVelocity;
    m_angularVelocity = def->angularVelocity;
    m_linearDamping = def->linearDamping;
    m_angularDamping = def->angularDamping;
    m_gravityScale = def->gravityScale;
    m_force.SetZero();
    m_torque = 0.0f;
    m_sleepTime = 0.0f;
    m_type = def->type;
    m_islandIndex = 0;
    if (m_type == b2_dynamicBody)
    {
        m_mass = 1.0f;
        m_invMass = 1.0f;
    }
    else
    {
        m_mass = 0.0f;
        m_invMass = 0.0f;
    }
    m_I = 0.0f;
    m_invI = 0.0f;
    m_userData = def->userData;
    m_owner = def->owner;
    m_fixtureList = nullptr;
    m_fixtureCount = 0;
}

b2ShapeBinding* b2RigidBody::CreateShapeBinding(const b2FixtureDef* def, bool resetMass)
{
    if (m_world->IsLocked())
        return nullptr;
    b2SmallBlockPool* allocator = &m_world->m_blockAllocator;
    void* memory = allocator->Allocate(sizeof(b2ShapeBinding));
    b2ShapeBinding* fixture = new (memory) b2ShapeBinding;
    fixture->Create(allocator, this, def);
    if (m_flags & e_activeFlag)
        fixture->AddProxies(&m_world->m_contactManager.m_broadPhase, m_xf);
    fixture->m_next = m_fixtureList;
    m_fixtureList = fixture;
    ++m_fixtureCount;
    fixture->m_body = this;
    if (resetMass && fixture->m_density > 0.0f)
        RecomputeMass();
    m_world->m_flags |= b2PhysicsWorld::e_newFixture;
    return fixture;
}

void b2RigidBody::DestroyShapeBinding(b2ShapeBinding* fixture, bool resetMass)
{
    if (fixture == nullptr || m_world->IsLocked())
        return;
    b2ShapeBinding** node = &m_fixtureList;
    while (*node != nullptr)
    {
        if (*node == fixture)
        {
            *node = fixture->m_next;
            break;
        }
        node = &(*node)->m_next;
    }
    b2ContactEdge* edge = m_contactList;
    while (edge)
    {
        b2Contact* c = edge->contact;
        edge = edge->next;
        if (fixture == c->GetFixtureA() || fixture == c->GetFixtureB())
            m_world->m_contactManager.Destroy(c);
    }
    b2SmallBlockPool* allocator = &m_world->m_blockAllocator;
    if (m_flags & e_activeFlag)
        fixture->RemoveProxies(&m_world->m_contactManager.m_broadPhase);
    fixture->Destroy(allocator);
    fixture->m_body = nullptr;
    fixture->m_next = nullptr;
    fixture->~b2ShapeBinding();
    allocator->Free(fixture, sizeof(b2ShapeBinding));
    --m_fixtureCount;
    if (resetMass)
        RecomputeMass();
}

void b2RigidBody::RecomputeMass()
{
    m_mass = 0.0f;
    m_invMass = 0.0f;
    m_I = 0.0f;
    m_invI = 0.0f;
    m_sweep.localCenter.SetZero();

    if (m_type == b2_staticBody || m_type == b2_kinematicBody)
    {
        m_sweep.c0 = m_xf.p;
        m_sweep.c = m_xf.p;
        m_sweep.a0 = m_sweep.a;
        return;
    }

    b2Vector2 localCenter(0.0f, 0.0f);
    for (b2ShapeBinding* f = m_fixtureList; f; f = f->m_next)
    {
        if (f->m_density == 0.0f || f->m_isSensor)
            continue;
        b2MassProperties massData;
        f->GetShape()->ComputeMassProperties(&massData, f->m_density);
        m_mass += massData.mass;
        localCenter += massData.mass * massData.center;
        m_I += massData.I;
        f->m_massData = {massData.mass, massData.center, massData.I};
        f->m_area = massData.area;
    }
    if (m_mass > 0.0f)
    {
        m_invMass = 1.0f / m_mass;
        localCenter *= m_invMass;
    }
    else
    {
        m_mass = 1.0f;
        m_invMass = 1.0f;
    }

    // Without an owner the computed values stand: "m_Mass" reads as the computed mass.
    if (m_owner && m_owner->UsesAutoMass())
    {
        m_mass = b2Clamp(m_mass, 0.0001f, 1000000.0f);
        m_owner->SetMass(m_mass);
    }
    float ownerMass = m_owner ? m_owner->GetMass() : m_mass;
    float explicitInertia = 0.0f;
    bool hasExplicitInertia = m_owner && m_owner->GetExplicitInertia(&explicitInertia);

    if (m_flags & e_fixedRotationFlag)
    {
        m_mass = ownerMass;
        m_invMass = 1.0f / m_mass;
        m_I = 0.0f;
        m_invI = 0.0f;
    }
    else
    {
        if (m_I > 0.0f)
        {
            m_I -= m_mass * b2Dot(localCenter, localCenter);
            float computedMass = m_mass;
            m_mass = ownerMass;
            m_I = hasExplicitInertia ? explicitInertia : m_I * (ownerMass / computedMass);
        }
        else
        {
            m_I = hasExplicitInertia ? explicitInertia : 1.0f;
            m_mass = ownerMass;
        }
        m_invI = 1.0f / m_I;
        m_invMass = 1.0f / m_mass;
    }

    b2Vector2 explicitCenter;
    if (m_owner && m_owner->GetExplicitCenterOfMass(&explicitCenter))
        localCenter = explicitCenter;

    b2Vector2 oldCenter = m_sweep.c;
    m_sweep.localCenter = localCenter;
    m_sweep.c0 = m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);
    m_linearVelocity += b2Cross(m_angularVelocity, m_sweep.c - oldCenter);

    if (m_owner)
        m_owner->UpdateConstraints();
}

void b2RigidBody::SetTransform(const b2Vector2& position, float angle)
{
    if (m_world->IsLocked())
        return;
    m_xf.q.Set(angle);
    m_xf.p = position;
    m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);
    m_sweep.a = angle;
    m_sweep.c0 = m_sweep.c;
    m_sweep.a0 = angle;
    b2PairFinder* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2ShapeBinding* f = m_fixtureList; f; f = f->m_next)
        f->Synchronize(broadPhase, m_xf, m_xf);
}

void b2RigidBody::SyncShapeProxies()
{
    b2Pose xf1;
    xf1.q.Set(m_sweep.a0);
    xf1.p = m_sweep.c0 - b2Mul(xf1.q, m_sweep.localCenter);
    b2PairFinder* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2ShapeBinding* f = m_fixtureList; f; f = f->m_next)
        f->Synchronize(broadPhase, xf1, m_xf);
}

void b2RigidBody::SetLinearVelocity(const b2Vector2& v)
{
    if (m_type == b2_staticBody)
        return;
    if (b2Dot(v, v) > 0.0f)
        SetAwake(true);
    m_linearVelocity = v;
}

void b2RigidBody::SetAngularVelocity(float w)
{
    if (m_type == b2_staticBody)
        return;
    if (w * w > 0.0f)
        SetAwake(true);
    m_angularVelocity = w;
}

void b2RigidBody::ApplyForce(const b2Vector2& force, const b2Vector2& point, bool wake)
{
    if (m_type != b2_dynamicBody)
        return;
    if (wake && !IsAwake())
        SetAwake(true);
    if (IsAwake())
    {
        m_force += force;
        m_torque += b2Cross(point - m_sweep.c, force);
    }
}

void b2RigidBody::ApplyForceToCenter(const b2Vector2& force, bool wake)
{
    if (m_type != b2_dynamicBody)
        return;
    if (wake && !IsAwake())
        SetAwake(true);
    if (IsAwake())
        m_force += force;
}

void b2RigidBody::ApplyTorque(float torque, bool wake)
{
    if (m_type != b2_dynamicBody)
        return;
    if (wake && !IsAwake())
        SetAwake(true);
    if (IsAwake())
        m_torque += torque;
}

void b2RigidBody::ApplyLinearImpulse(const b2Vector2& impulse, const b2Vector2& point, bool wake)
{
    if (m_type != b2_dynamicBody)
        return;
    if (wake && !IsAwake())
        SetAwake(true);
    if (IsAwake())
    {
        m_linearVelocity += m_invMass * impulse;
        m_angularVelocity += m_invI * b2Cross(point - m_sweep.c, impulse);
    }
}

void b2RigidBody::DestroyContacts()
{
    b2ContactEdge* ce = m_contactList;
    while (ce)
    {
        b2ContactEdge* ce0 = ce;
        ce = ce->next;
        m_world->m_contactManager.Destroy(ce0->contact);
    }
    m_contactList = nullptr;
}

void b2RigidBody::SetType(b2BodyType type)
{
    if (m_world->IsLocked() || m_type == type)
        return;
    m_type = type;
    RecomputeMass();
    if (m_type == b2_staticBody)
    {
        m_linearVelocity.SetZero();
        m_angularVelocity = 0.0f;
        m_sweep.a0 = m_sweep.a;
        m_sweep.c0 = m_sweep.c;
        SyncShapeProxies();
    }
    SetAwake(true);
    m_force.SetZero();
    m_torque = 0.0f;
    DestroyContacts();
    b2PairFinder* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2ShapeBinding* f = m_fixtureList; f; f = f->m_next)
        for (int i = 0; i < f->m_proxyCount; ++i)
            broadPhase->TouchProxy(f->m_proxies[i].proxyId);
}

void b2RigidBody::SetSleepingAllowed(bool flag)
{
    if (flag)
    {
        m_flags |= e_autoSleepFlag;
    }
    else
    {
        m_flags &= ~e_autoSleepFlag;
        SetAwake(true);
    }
}

void b2RigidBody::SetAwake(bool flag)
{
    // A static body is never awake.
    if (flag && m_type != b2_staticBody)
    {
        if ((m_flags & e_awakeFlag) == 0)
        {
            m_flags |= e_awakeFlag;
            m_sleepTime = 0.0f;
        }
        return;
    }
    m_flags &= ~e_awakeFlag;
    m_sleepTime = 0.0f;
    m_linearVelocity.SetZero();
    m_angularVelocity = 0.0f;
    m_force.SetZero();
    m_torque = 0.0f;
}

void b2RigidBody::SetActive(bool flag)
{
    if (flag == IsActive())
        return;
    b2PairFinder* broadPhase = &m_world->m_contactManager.m_broadPhase;
    if (flag)
    {
        m_flags |= e_activeFlag;
        for (b2ShapeBinding* f = m_fixtureList; f; f = f->m_next)
            f->AddProxies(broadPhase, m_xf);
        m_world->m_flags |= b2PhysicsWorld::e_newFixture;
    }
    else
    {
        m_flags &= ~e_activeFlag;
        for (b2ShapeBinding* f = m_fixtureList; f; f = f->m_next)
            f->RemoveProxies(broadPhase);
        DestroyContacts();
    }
}

void b2RigidBody::SetFixedRotation(bool flag)
{
    if (flag == IsFixedRotation())
        return;
    if (flag)
        m_flags |= e_fixedRotationFlag;
    else
        m_flags &= ~e_fixedRotationFlag;
    m_angularVelocity = 0.0f;
    RecomputeMass();
}

bool b2RigidBody::AllowsCollision(const b2RigidBody* other) const
{
    if (m_type == b2_staticBody && other->m_type == b2_staticBody)
        return false;
    for (b2JointEdge* jn = m_jointList; jn; jn = jn->next)
    {
        if (jn->other == other && !jn->joint->m_collideConnected)
            return false;
    }
    return true;
}
