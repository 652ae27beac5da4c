#pragma once
// Contacts (one per overlapping pair of fixture children that may collide), the contact filter
// and listener interfaces, and the contact manager that creates contacts from broad-phase pairs,
// updates them every step and destroys them.

#include "Runtime/Physics2D/Core/b2Body.h"
#include "Runtime/Physics2D/Core/b2BroadPhase.h"
#include "Runtime/Physics2D/Core/b2Collision.h"

struct b2ContactEdge
{
    b2RigidBody* other;
    b2Contact* contact;
    b2ContactEdge* prev;
    b2ContactEdge* next;
};

struct b2ContactImpulse
{
    float normalImpulses[b2_maxManifoldPoints];
    float tangentImpulses[b2_maxManifoldPoints];
    int32_t count;
};

class b2ContactFilter
{
public:
    virtual ~b2ContactFilter() {}
    virtual bool AllowsCollision(b2ShapeBinding* fixtureA, b2ShapeBinding* fixtureB);
};

class b2ContactListener
{
public:
    virtual ~b2ContactListener() {}
    virtual void OnContactBegin(b2Contact* contact) {}
    virtual void OnContactEnd(b2Contact* contact) {}
    virtual void BeforeSolve(b2Contact* contact, const b2ContactManifold* oldManifold) {}
    virtual void AfterSolve(b2Contact* contact, const b2ContactImpulse* impulse) {}
};

class b2Contact
{
public:
    enum
    {
        e_islandFlag = 0x0001,
        e_touchingFlag = 0x0002,
        e_enabledFlag = 0x0004,
        e_filterFlag = 0x0008,
        e_toiFlag = 0x0020,
        e_persistentDisableFlag = 0x0040,
    };

    virtual void Evaluate(b2ContactManifold* manifold, const b2Pose& xfA, const b2Pose& xfB) = 0;
    virtual ~b2Contact() {}

    b2ContactManifold* GetManifold() { return &m_manifold; }
    const b2ContactManifold* GetManifold() const { return &m_manifold; }
    void GetWorldManifold(b2WorldContactManifold* worldManifold) const;
    bool IsTouching() const { return (m_flags & e_touchingFlag) != 0; }
    void SetEnabled(bool flag)
    {
        if (flag)
            m_flags |= e_enabledFlag;
        else
            m_flags &= ~e_enabledFlag;
    }
    bool IsEnabled() const { return (m_flags & e_enabledFlag) != 0; }
    b2Contact* GetNext() { return m_next; }
    b2ShapeBinding* GetFixtureA() { return m_fixtureA; }
    b2ShapeBinding* GetFixtureB() { return m_fixtureB; }
    int GetChildIndexA() const { return m_indexA; }
    int GetChildIndexB() const { return m_indexB; }
    float GetFriction() const { return m_friction; }
    float GetRestitution() const { return m_restitution; }
    void SetTangentSpeed(float speed) { m_tangentSpeed = speed; }
    float GetTangentSpeed() const { return m_tangentSpeed; }
    void FlagForFiltering() { m_flags |= e_filterFlag; }

    // Internal.
    static b2Contact* Create(b2ShapeBinding* fixtureA, int indexA, b2ShapeBinding* fixtureB, int indexB,
                             b2SmallBlockPool* allocator);
    static void Destroy(b2Contact* contact, b2SmallBlockPool* allocator);
    void Update(b2ContactListener* listener);

    b2Contact(b2ShapeBinding* fixtureA, int indexA, b2ShapeBinding* fixtureB, int indexB);

    uint32_t m_flags;
    b2Contact* m_prev;
    b2Contact* m_next;
    b2ContactEdge m_nodeA;
    b2ContactEdge m_nodeB;
    b2ShapeBinding* m_fixtureA;
    b2ShapeBinding* m_fixtureB;
    int32_t m_indexA;
    int32_t m_indexB;
    b2ContactManifold m_manifold;
    int32_t m_toiCount;
    float m_toi;
    float m_friction;
    float m_restitution;
    float m_tangentSpeed;
};

// The contact classes, one per registry entry.
#define B2_CONTACT_CLASS(Name)                                                                     \
    class Name : public b2Contact                                                                  \
    {                                                                                              \
    public:                                                                                        \
        using b2Contact::b2Contact;                                                                \
        void Evaluate(b2ContactManifold* manifold, const b2Pose& xfA, const b2Pose& xfB) override; \
    };
B2_CONTACT_CLASS(b2CircleContact)
B2_CONTACT_CLASS(b2PolygonAndCircleContact)
B2_CONTACT_CLASS(b2PolygonContact)
B2_CONTACT_CLASS(b2EdgeAndCircleContact)
B2_CONTACT_CLASS(b2EdgeAndPolygonContact)
B2_CONTACT_CLASS(b2ChainAndCircleContact)
B2_CONTACT_CLASS(b2ChainAndPolygonContact)
B2_CONTACT_CLASS(b2CapsuleContact)
B2_CONTACT_CLASS(b2CapsuleAndCircleContact)
B2_CONTACT_CLASS(b2PolygonAndCapsuleContact)
B2_CONTACT_CLASS(b2EdgeAndCapsuleContact)
B2_CONTACT_CLASS(b2ChainAndCapsuleContact)
#undef B2_CONTACT_CLASS

class b2ContactTracker
{
public:
    b2ContactTracker();
    void AddPair(void* proxyUserDataA, void* proxyUserDataB);
    void CollectNewPairs();
    void FlushPairs();
    void Destroy(b2Contact* contact);
    void Collide();

    b2PairFinder m_broadPhase;
    b2Contact* m_contactList;
    int32_t m_contactCount;
    b2ContactFilter* m_contactFilter;
    b2ContactListener* m_contactListener;
    b2SmallBlockPool* m_allocator;
    bool m_suppressNewContacts;
};

extern b2ContactFilter b2_defaultFilter;
extern b2ContactListener b2_defaultListener;
