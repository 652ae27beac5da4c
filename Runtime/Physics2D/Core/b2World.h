#pragma once
// The 2D world: owns every body, fixture, contact and joint, and steps them: collide contacts,
// solve islands of connected awake bodies, put resting islands to sleep, resolve bullets with
// time-of-impact sub-steps, then update sensor contacts at the final positions.
//
//     b2PhysicsWorld world(b2Vector2(0, -10));
//     b2RigidBody* body = world.CreateBody(&def);
//     world.Step(1.0f / 60.0f, 8, 3);

#include "Runtime/Physics2D/Core/b2Contact.h"
#include "Runtime/Physics2D/Core/b2ContactSolver.h"
#include "Runtime/Physics2D/Core/b2Joint.h"
#include "Runtime/Physics2D/Core/b2TimeStep.h"

class b2DestructionListener
{
public:
    virtual ~b2DestructionListener() {}
    virtual void SayGoodbye(b2Joint* joint) = 0;
    virtual void SayGoodbye(b2ShapeBinding* fixture) = 0;
};

class b2QueryCallback
{
public:
    virtual ~b2QueryCallback() {}
    virtual bool ReportShapeBinding(b2ShapeBinding* fixture) = 0;
};

class b2QueryProxyCallback
{
public:
    virtual ~b2QueryProxyCallback() {}
    virtual bool ReportProxy(b2FixtureProxy* proxy) = 0;
};

class b2RayCastCallback
{
public:
    virtual ~b2RayCastCallback() {}
    virtual float ReportShapeBinding(b2ShapeBinding* fixture, const b2Vector2& point, const b2Vector2& normal,
                                     float fraction) = 0;
};

class b2SolverIsland
{
public:
    b2SolverIsland(int bodyCapacity, int contactCapacity, int jointCapacity, b2ScratchStack* allocator,
                   b2ContactListener* listener);
    ~b2SolverIsland();
    b2SolverIsland(const b2SolverIsland&) = delete;
    b2SolverIsland& operator=(const b2SolverIsland&) = delete;

    void Clear()
    {
        m_bodyCount = 0;
        m_contactCount = 0;
        m_jointCount = 0;
    }
    void Solve(b2Profile* profile, const b2TimeStep& step, const b2Vector2& gravity, bool allowSleep);
    void SolveContinuous(const b2TimeStep& subStep, int toiIndexA, int toiIndexB);
    void Add(b2RigidBody* body)
    {
        body->m_islandIndex = m_bodyCount;
        m_bodies[m_bodyCount++] = body;
    }
    void Add(b2Contact* contact) { m_contacts[m_contactCount++] = contact; }
    void Add(b2Joint* joint) { m_joints[m_jointCount++] = joint; }
    void Report(const b2ContactVelocityConstraint* constraints);

    b2ScratchStack* m_allocator;
    b2ContactListener* m_listener;
    b2RigidBody** m_bodies;
    b2Contact** m_contacts;
    b2Joint** m_joints;
    b2Velocity* m_velocities;
    b2Position* m_positions;
    int32_t m_bodyCount;
    int32_t m_jointCount;
    int32_t m_contactCount;
    int32_t m_bodyCapacity;
    int32_t m_contactCapacity;
    int32_t m_jointCapacity;
};

class b2PhysicsWorld
{
public:
    enum
    {
        e_newFixture = 0x0001,
        e_locked = 0x0002,
        e_clearForces = 0x0004
    };

    explicit b2PhysicsWorld(const b2Vector2& gravity);
    ~b2PhysicsWorld();
    b2PhysicsWorld(const b2PhysicsWorld&) = delete;
    b2PhysicsWorld& operator=(const b2PhysicsWorld&) = delete;

    void SetDestructionListener(b2DestructionListener* listener) { m_destructionListener = listener; }
    void SetContactFilter(b2ContactFilter* filter) { m_contactManager.m_contactFilter = filter; }
    void SetContactListener(b2ContactListener* listener) { m_contactManager.m_contactListener = listener; }

    b2RigidBody* CreateBody(const b2BodyDef* def);
    void DestroyBody(b2RigidBody* body);
    b2Joint* CreateJoint(const b2JointDef* def);
    void DestroyJoint(b2Joint* joint);

    void Step(float dt, int velocityIterations, int positionIterations);
    void ClearForces();

    void QueryBounds(b2QueryCallback* callback, const b2Bounds& aabb) const;
    void QueryBounds(b2QueryProxyCallback* callback, const b2Bounds& aabb) const;
    void RayCast(b2RayCastCallback* callback, const b2Vector2& point1, const b2Vector2& point2) const;

    b2RigidBody* GetBodyList() { return m_bodyList; }
    b2Joint* GetJointList() { return m_jointList; }
    b2Contact* GetContactList() { return m_contactManager.m_contactList; }
    int GetBodyCount() const { return m_bodyCount; }
    int GetJointCount() const { return m_jointCount; }
    int GetContactCount() const { return m_contactManager.m_contactCount; }
    int GetProxyCount() const { return m_contactManager.m_broadPhase.GetProxyCount(); }
    bool IsLocked() const { return (m_flags & e_locked) != 0; }
    void SetAllowSleeping(bool flag);
    bool GetAllowSleeping() const { return m_allowSleep; }
    void SetWarmStarting(bool flag) { m_warmStarting = flag; }
    void SetContinuousPhysics(bool flag) { m_continuousPhysics = flag; }
    void SetSubStepping(bool flag) { m_subStepping = flag; }
    void SetGravity(const b2Vector2& gravity) { m_gravity = gravity; }
    const b2Vector2& GetGravity() const { return m_gravity; }
    const b2Profile& GetProfile() const { return m_profile; }
    b2ContactTracker& GetContactManager() { return m_contactManager; }
    float GetInverseDt0() const { return m_inv_dt0; }

    // Internal.
    void Solve(const b2TimeStep& step);
    void SolveContinuous(const b2TimeStep& step);

    b2SmallBlockPool m_blockAllocator;
    b2ScratchStack m_stackAllocator;
    int32_t m_flags;
    b2ContactTracker m_contactManager;
    b2RigidBody* m_bodyList;
    b2Joint* m_jointList;
    int32_t m_bodyCount;
    int32_t m_jointCount;
    b2Vector2 m_gravity;
    bool m_allowSleep;
    b2DestructionListener* m_destructionListener;
    void* m_debugDraw;
    float m_inv_dt0;
    bool m_warmStarting;
    bool m_continuousPhysics;
    bool m_subStepping;
    bool m_stepComplete;
    b2Profile m_profile;
};
