#include "Runtime/Physics2D/Core/b2Contact.h"

#include "Runtime/Physics2D/Core/b2Distance.h"
#include "Runtime/Physics2D/Core/b2World.h"

#include <new>

b2ContactFilter b2_defaultFilter;
b2ContactListener b2_defaultListener;

bool b2ContactFilter::AllowsCollision(b2ShapeBinding* fixtureA, b2ShapeBinding* fixtureB)
{
    const b2Filter& filterA = fixtureA->GetFilterData();
    const b2Filter& filterB = fixtureB->GetFilterData();
    if (filterA.groupIndex == filterB.groupIndex && filterA.groupIndex != 0)
        return filterA.groupIndex > 0;
    return (filterA.maskBits & filterB.categoryBits) != 0 && (filterA.categoryBits & filterB.maskBits) != 0;
}

// Evaluate of each class.

namespace
{
template<typename T>
const T* As(b2ShapeBinding* fixture)
{
    return static_cast<const T*>(fixture->GetShape());
}
} // namespace

void b2CircleContact::Evaluate(b2ContactManifold* m, const b2Pose& xfA, const b2Pose& xfB)
{
    CollideCirclePair(m, As<b2CircleShape>(m_fixtureA), xfA, As<b2CircleShape>(m_fixtureB), xfB);
}
void b2PolygonAndCircleContact::Evaluate(b2ContactManifold* m, const b2Pose& xfA, const b2Pose& xfB)
{
    CollidePolygonCircle(m, As<b2PolygonShape>(m_fixtureA), xfA, As<b2CircleShape>(m_fixtureB), xfB);
}
void b2PolygonContact::Evaluate(b2ContactManifold* m, const b2Pose& xfA, const b2Pose& xfB)
{
    CollidePolygonPair(m, As<b2PolygonShape>(m_fixtureA), xfA, As<b2PolygonShape>(m_fixtureB), xfB);
}
void b2EdgeAndCircleContact::Evaluate(b2ContactManifold* m, const b2Pose& xfA, const b2Pose& xfB)
{
    CollideEdgeCircle(m, As<b2EdgeShape>(m_fixtureA), xfA, As<b2CircleShape>(m_fixtureB), xfB);
}
void b2EdgeAndPolygonContact::Evaluate(b2ContactManifold* m, const b2Pose& xfA, const b2Pose& xfB)
{
    CollideEdgePolygon(m, As<b2EdgeShape>(m_fixtureA), xfA, As<b2PolygonShape>(m_fixtureB), xfB);
}
void b2ChainAndCircleContact::Evaluate(b2ContactManifold* m, const b2Pose& xfA, const b2Pose& xfB)
{
    CollideChainCircle(m, As<b2ChainShape>(m_fixtureA), m_indexA, xfA, As<b2CircleShape>(m_fixtureB), xfB);
}
void b2ChainAndPolygonContact::Evaluate(b2ContactManifold* m, const b2Pose& xfA, const b2Pose& xfB)
{
    CollideChainPolygon(m, As<b2ChainShape>(m_fixtureA), m_indexA, xfA, As<b2PolygonShape>(m_fixtureB), xfB);
}
void b2CapsuleContact::Evaluate(b2ContactManifold* m, const b2Pose& xfA, const b2Pose& xfB)
{
    CollideCapsulePair(m, As<b2CapsuleShape>(m_fixtureA), xfA, As<b2CapsuleShape>(m_fixtureB), xfB);
}
void b2CapsuleAndCircleContact::Evaluate(b2ContactManifold* m, const b2Pose& xfA, const b2Pose& xfB)
{
    CollideCapsuleCircle(m, As<b2CapsuleShape>(m_fixtureA), xfA, As<b2CircleShape>(m_fixtureB), xfB);
}
void b2PolygonAndCapsuleContact::Evaluate(b2ContactManifold* m, const b2Pose& xfA, const b2Pose& xfB)
{
    CollidePolygonCapsule(m, As<b2PolygonShape>(m_fixtureA), xfA, As<b2CapsuleShape>(m_fixtureB), xfB);
}
void b2EdgeAndCapsuleContact::Evaluate(b2ContactManifold* m, const b2Pose& xfA, const b2Pose& xfB)
{
    CollideEdgeCapsule(m, As<b2EdgeShape>(m_fixtureA), xfA, As<b2CapsuleShape>(m_fixtureB), xfB);
}
void b2ChainAndCapsuleContact::Evaluate(b2ContactManifold* m, const b2Pose& xfA, const b2Pose& xfB)
{
    CollideChainCapsule(m, As<b2ChainShape>(m_fixtureA), m_indexA, xfA, As<b2CapsuleShape>(m_fixtureB), xfB);
}

// The registry.

namespace
{
typedef b2Contact* CreateFunction(b2ShapeBinding*, int, b2ShapeBinding*, int, b2SmallBlockPool*);
typedef void DestroyFunction(b2Contact*, b2SmallBlockPool*);

struct Register
{
    CreateFunction* createFcn;
    DestroyFunction* destroyFcn;
    bool primary;
};

Register s_registers[b2Shape::e_typeCount][b2Shape::e_typeCount];
bool s_initialized = false;

template<typename T>
b2Contact* CreateContact(b2ShapeBinding* fixtureA, int indexA, b2ShapeBinding* fixtureB, int indexB,
                         b2SmallBlockPool* allocator)
{
    void* mem = allocator->Allocate(sizeof(T));
    return new (mem) T(fixtureA, indexA, fixtureB, indexB);
}

template<typename T>
void DestroyContact(b2Contact* contact, b2SmallBlockPool* allocator)
{
    static_cast<T*>(contact)->~T();
    allocator->Free(contact, sizeof(T));
}

template<typename T>
void AddType(b2Shape::Type typeA, b2Shape::Type typeB)
{
    s_registers[typeA][typeB] = {&CreateContact<T>, &DestroyContact<T>, true};
    if (typeA != typeB)
        s_registers[typeB][typeA] = {&CreateContact<T>, &DestroyContact<T>, false};
}

void InitializeRegisters()
{
    AddType<b2CircleContact>(b2Shape::e_circle, b2Shape::e_circle);
    AddType<b2PolygonAndCircleContact>(b2Shape::e_polygon, b2Shape::e_circle);
    AddType<b2PolygonContact>(b2Shape::e_polygon, b2Shape::e_polygon);
    AddType<b2EdgeAndCircleContact>(b2Shape::e_edge, b2Shape::e_circle);
    AddType<b2EdgeAndPolygonContact>(b2Shape::e_edge, b2Shape::e_polygon);
    AddType<b2ChainAndCircleContact>(b2Shape::e_chain, b2Shape::e_circle);
    AddType<b2ChainAndPolygonContact>(b2Shape::e_chain, b2Shape::e_polygon);
    AddType<b2CapsuleContact>(b2Shape::e_capsule, b2Shape::e_capsule);
    AddType<b2CapsuleAndCircleContact>(b2Shape::e_capsule, b2Shape::e_circle);
    AddType<b2PolygonAndCapsuleContact>(b2Shape::e_polygon, b2Shape::e_capsule);
    AddType<b2EdgeAndCapsuleContact>(b2Shape::e_edge, b2Shape::e_capsule);
    AddType<b2ChainAndCapsuleContact>(b2Shape::e_chain, b2Shape::e_capsule);
}
} // namespace

b2Contact* b2Contact::Create(b2ShapeBinding* fixtureA, int indexA, b2ShapeBinding* fixtureB, int indexB,
                             b2SmallBlockPool* allocator)
{
    if (!s_initialized)
    {
        InitializeRegisters();
        s_initialized = true;
    }
    b2Shape::Type type1 = fixtureA->GetType();
    b2Shape::Type type2 = fixtureB->GetType();
    const Register& reg = s_registers[type1][type2];
    if (reg.createFcn == nullptr)
        return nullptr;
    if (reg.primary)
        return reg.createFcn(fixtureA, indexA, fixtureB, indexB, allocator);
    return reg.createFcn(fixtureB, indexB, fixtureA, indexA, allocator);
}

void b2Contact::Destroy(b2Contact* contact, b2SmallBlockPool* allocator)
{
    b2ShapeBinding* fixtureA = contact->m_fixtureA;
    b2ShapeBinding* fixtureB = contact->m_fixtureB;
    if (contact->m_manifold.pointCount > 0 && !fixtureA->IsSensor() && !fixtureB->IsSensor())
    {
        fixtureA->GetBody()->SetAwake(true);
        fixtureB->GetBody()->SetAwake(true);
    }
    s_registers[fixtureA->GetType()][fixtureB->GetType()].destroyFcn(contact, allocator);
}

b2Contact::b2Contact(b2ShapeBinding* fA, int indexA, b2ShapeBinding* fB, int indexB)
{
    m_flags = e_enabledFlag;
    m_fixtureA = fA;
    m_fixtureB = fB;
    m_indexA = indexA;
    m_indexB = indexB;
    m_manifold.pointCount = 0;
    m_prev = nullptr;
    m_next = nullptr;
    m_nodeA = {nullptr, nullptr, nullptr, nullptr};
    m_nodeB = {nullptr, nullptr, nullptr, nullptr};
    m_toiCount = 0;
    m_toi = 0.0f;
    m_friction = std::sqrt(fA->m_friction * fB->m_friction);
    m_restitution = fA->m_restitution > fB->m_restitution ? fA->m_restitution : fB->m_restitution;
    m_tangentSpeed = 0.0f;
    m_manifold.radiusA = fA->GetShape()->m_radius;
    m_manifold.radiusB = fB->GetShape()->m_radius;
}

void b2Contact::GetWorldManifold(b2WorldContactManifold* worldManifold) const
{
    const b2RigidBody* bodyA = m_fixtureA->GetBody();
    const b2RigidBody* bodyB = m_fixtureB->GetBody();
    worldManifold->Initialize(&m_manifold, bodyA->GetTransform(), m_manifold.radiusA, bodyB->GetTransform(),
                              m_manifold.radiusB);
}

void b2Contact::Update(b2ContactListener* listener)
{
    b2ContactManifold oldManifold = m_manifold;
    if ((m_flags & e_persistentDisableFlag) == 0)
        m_flags |= e_enabledFlag;
    bool touching = false;
    bool wasTouching = (m_flags & e_touchingFlag) != 0;
    bool sensor = m_fixtureA->IsSensor() || m_fixtureB->IsSensor();
    b2RigidBody* bodyA = m_fixtureA->GetBody();
    b2RigidBody* bodyB = m_fixtureB->GetBody();
    const b2Pose& xfA = bodyA->GetTransform();
    const b2Pose& xfB = bodyB->GetTransform();

    if (sensor)
    {
        touching = b2TestShapeOverlap(m_fixtureA->GetShape(), m_indexA, m_fixtureB->GetShape(), m_indexB, xfA, xfB);
        m_manifold.pointCount = 0;
    }
    else
    {
        m_manifold.radiusA = m_fixtureA->GetShape()->m_radius;
        m_manifold.radiusB = m_fixtureB->GetShape()->m_radius;
        Evaluate(&m_manifold, xfA, xfB);
        touching = m_manifold.pointCount > 0;
        for (int i = 0; i < m_manifold.pointCount; ++i)
        {
            b2ManifoldPoint* mp2 = m_manifold.points + i;
            mp2->normalImpulse = 0.0f;
            mp2->tangentImpulse = 0.0f;
            uint32_t id2 = mp2->id.Key();
            for (int j = 0; j < oldManifold.pointCount; ++j)
            {
                const b2ManifoldPoint* mp1 = oldManifold.points + j;
                if (mp1->id.Key() == id2)
                {
                    mp2->normalImpulse = mp1->normalImpulse;
                    mp2->tangentImpulse = mp1->tangentImpulse;
                    break;
                }
            }
        }
        if (touching != wasTouching)
        {
            bodyA->SetAwake(true);
            bodyB->SetAwake(true);
        }
    }

    if (touching)
        m_flags |= e_touchingFlag;
    else
        m_flags &= ~e_touchingFlag;

    if (listener)
    {
        if (!wasTouching && touching)
            listener->OnContactBegin(this);
        if (wasTouching && !touching)
            listener->OnContactEnd(this);
        if (!sensor && touching)
            listener->BeforeSolve(this, &oldManifold);
    }
}

// The contact manager.

b2ContactTracker::b2ContactTracker()
{
    m_contactList = nullptr;
    m_contactCount = 0;
    m_contactFilter = &b2_defaultFilter;
    m_contactListener = &b2_defaultListener;
    m_allocator = nullptr;
    m_suppressNewContacts = false;
}

void b2ContactTracker::Destroy(b2Contact* c)
{
    b2ShapeBinding* fixtureA = c->GetFixtureA();
    b2ShapeBinding* fixtureB = c->GetFixtureB();
    b2RigidBody* bodyA = fixtureA->GetBody();
    b2RigidBody* bodyB = fixtureB->GetBody();
    if (m_contactListener && c->IsTouching())
        m_contactListener->OnContactEnd(c);

    if (c->m_prev)
        c->m_prev->m_next = c->m_next;
    if (c->m_next)
        c->m_next->m_prev = c->m_prev;
    if (c == m_contactList)
        m_contactList = c->m_next;

    if (c->m_nodeA.prev)
        c->m_nodeA.prev->next = c->m_nodeA.next;
    if (c->m_nodeA.next)
        c->m_nodeA.next->prev = c->m_nodeA.prev;
    if (&c->m_nodeA == bodyA->m_contactList)
        bodyA->m_contactList = c->m_nodeA.next;

    if (c->m_nodeB.prev)
        c->m_nodeB.prev->next = c->m_nodeB.next;
    if (c->m_nodeB.next)
        c->m_nodeB.next->prev = c->m_nodeB.prev;
    if (&c->m_nodeB == bodyB->m_contactList)
        bodyB->m_contactList = c->m_nodeB.next;

    b2Contact::Destroy(c, m_allocator);
    --m_contactCount;
}

void b2ContactTracker::Collide()
{
    b2Contact* c = m_contactList;
    while (c)
    {
        b2ShapeBinding* fixtureA = c->GetFixtureA();
        b2ShapeBinding* fixtureB = c->GetFixtureB();
        int indexA = c->GetChildIndexA();
        int indexB = c->GetChildIndexB();
        b2RigidBody* bodyA = fixtureA->GetBody();
        b2RigidBody* bodyB = fixtureB->GetBody();

        if (c->m_flags & b2Contact::e_filterFlag)
        {
            if (!bodyB->AllowsCollision(bodyA) ||
                (m_contactFilter && !m_contactFilter->AllowsCollision(fixtureA, fixtureB)))
            {
                b2Contact* cNuke = c;
                c = cNuke->GetNext();
                Destroy(cNuke);
                continue;
            }
            c->m_flags &= ~b2Contact::e_filterFlag;
        }

        bool activeA = bodyA->IsAwake() && bodyA->m_type != b2_staticBody;
        bool activeB = bodyB->IsAwake() && bodyB->m_type != b2_staticBody;
        if (!activeA && !activeB)
        {
            c = c->GetNext();
            continue;
        }

        int proxyIdA = fixtureA->m_proxies[indexA].proxyId;
        int proxyIdB = fixtureB->m_proxies[indexB].proxyId;
        if (!m_broadPhase.ProxiesOverlap(proxyIdA, proxyIdB))
        {
            b2Contact* cNuke = c;
            c = cNuke->GetNext();
            Destroy(cNuke);
            continue;
        }
        c->Update(m_contactListener);
        c = c->GetNext();
    }
}

void b2ContactTracker::CollectNewPairs()
{
    m_broadPhase.EmitPairs(this);
}

void b2ContactTracker::FlushPairs()
{
    m_suppressNewContacts = true;
    m_broadPhase.EmitPairs(this);
    m_suppressNewContacts = false;
}

void b2ContactTracker::AddPair(void* proxyUserDataA, void* proxyUserDataB)
{
    if (m_suppressNewContacts)
        return;
    b2FixtureProxy* proxyA = static_cast<b2FixtureProxy*>(proxyUserDataA);
    b2FixtureProxy* proxyB = static_cast<b2FixtureProxy*>(proxyUserDataB);
    b2ShapeBinding* fixtureA = proxyA->fixture;
    b2ShapeBinding* fixtureB = proxyB->fixture;
    int indexA = proxyA->childIndex;
    int indexB = proxyB->childIndex;
    b2RigidBody* bodyA = fixtureA->GetBody();
    b2RigidBody* bodyB = fixtureB->GetBody();
    if (bodyA == bodyB)
        return;

    for (b2ContactEdge* edge = bodyB->GetContactList(); edge; edge = edge->next)
    {
        if (edge->other != bodyA)
            continue;
        b2ShapeBinding* fA = edge->contact->GetFixtureA();
        b2ShapeBinding* fB = edge->contact->GetFixtureB();
        int iA = edge->contact->GetChildIndexA();
        int iB = edge->contact->GetChildIndexB();
        if (fA == fixtureA && fB == fixtureB && iA == indexA && iB == indexB)
            return;
        if (fA == fixtureB && fB == fixtureA && iA == indexB && iB == indexA)
            return;
    }
    if (!bodyB->AllowsCollision(bodyA))
        return;
    if (m_contactFilter && !m_contactFilter->AllowsCollision(fixtureA, fixtureB))
        return;

    b2Contact* c = b2Contact::Create(fixtureA, indexA, fixtureB, indexB, m_allocator);
    if (c == nullptr)
        return;
    fixtureA = c->GetFixtureA();
    fixtureB = c->GetFixtureB();
    bodyA = fixtureA->GetBody();
    bodyB = fixtureB->GetBody();

    c->m_prev = nullptr;
    c->m_next = m_contactList;
    if (m_contactList)
        m_contactList->m_prev = c;
    m_contactList = c;

    c->m_nodeA.contact = c;
    c->m_nodeA.other = bodyB;
    c->m_nodeA.prev = nullptr;
    c->m_nodeA.next = bodyA->m_contactList;
    if (bodyA->m_contactList)
        bodyA->m_contactList->prev = &c->m_nodeA;
    bodyA->m_contactList = &c->m_nodeA;

    c->m_nodeB.contact = c;
    c->m_nodeB.other = bodyA;
    c->m_nodeB.prev = nullptr;
    c->m_nodeB.next = bodyB->m_contactList;
    if (bodyB->m_contactList)
        bodyB->m_contactList->prev = &c->m_nodeB;
    bodyB->m_contactList = &c->m_nodeB;

    bool sensorA = fixtureA->IsSensor(), sensorB = fixtureB->IsSensor();
    if ((!sensorA && !sensorB) || (sensorA && bodyA->m_type == b2_staticBody) ||
        (sensorB && bodyB->m_type == b2_staticBody))
    {
        bodyA->SetAwake(true);
        bodyB->SetAwake(true);
    }
    ++m_contactCount;
}
