#pragma once
// Bodies and fixtures. A body is a rigid frame with a transform, a motion sweep, velocities,
// mass properties and lists of fixtures, joints and contacts; a fixture (b2ShapeBinding) binds
// one shape to a body with material values, filtering and broad-phase proxies.
//
//     b2BodyDef def;
//     def.type = b2_dynamicBody;
//     def.position.Set(0, 4);
//     b2RigidBody* body = world.CreateBody(&def);
//     b2FixtureDef fd;
//     fd.shape = &box;
//     fd.density = 1.0f;
//     body->CreateShapeBinding(&fd, true);
//
// Mass properties are finished by the body's owner (b2BodyOwner) when it has one: the engine's
// 2D rigid body overrides mass, inertia and centre and is called back after each mass reset.

#include "Runtime/Physics2D/Core/b2Shapes.h"

class b2PhysicsWorld;
class b2RigidBody;
class b2ShapeBinding;
class b2Contact;
class b2Joint;
class b2PairFinder;
struct b2JointEdge;
struct b2ContactEdge;

enum b2BodyType
{
    b2_staticBody = 0,
    b2_kinematicBody = 1,
    b2_dynamicBody = 2
};

// What a body asks of its owner during RecomputeMass.
class b2BodyOwner
{
public:
    virtual ~b2BodyOwner() {}
    // "m_UseAutoMass": the computed mass (clamped) is written back through SetMass.
    virtual bool UsesAutoMass() const = 0;
    // "m_Mass".
    virtual float GetMass() const = 0;
    virtual void SetMass(float mass) = 0;
    virtual bool GetExplicitInertia(float* inertia) const = 0;
    virtual bool GetExplicitCenterOfMass(b2Vector2* center) const = 0;
    // Re-applies the owner's constraints after a mass reset of a dynamic body.
    virtual void UpdateConstraints() = 0;
};

struct b2BodyDef
{
    b2BodyType type = b2_staticBody;
    b2Vector2 position = b2Vector2(0.0f, 0.0f);
    float angle = 0.0f;
    b2Vector2 linearVelocity = b2Vector2(0.0f, 0.0f);
    float angularVelocity = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool allowSleep = true;
    bool awake = true;
    bool fixedRotation = false;
    bool bullet = false;
    bool active = true;
    void* userData = nullptr;
    float gravityScale = 1.0f;
    b2BodyOwner* owner = nullptr;
};

struct b2Filter
{
    uint16_t categoryBits = 0x0001;
    uint16_t maskBits = 0xFFFF;
    int16_t groupIndex = 0;
};

struct b2FixtureDef
{
    const b2Shape* shape = nullptr;
    void* userData = nullptr;
    // A number the owner keeps with the fixture so that its hot paths need not read the owner.
    int32_t userID = 0;
    float friction = 0.2f;
    float restitution = 0.0f;
    float density = 0.0f;
    bool isSensor = false;
    b2Filter filter;
};

struct b2FixtureProxy
{
    b2Bounds aabb;
    b2ShapeBinding* fixture;
    int32_t childIndex;
    int32_t proxyId;
};

struct b2FixtureMassData
{
    float mass;
    b2Vector2 center;
    float I;
};

class b2ShapeBinding
{
public:
    b2Shape::Type GetType() const { return m_shape->GetType(); }
    b2Shape* GetShape() { return m_shape; }
    const b2Shape* GetShape() const { return m_shape; }
    bool IsSensor() const { return m_isSensor; }
    b2RigidBody* GetBody() { return m_body; }
    const b2RigidBody* GetBody() const { return m_body; }
    b2ShapeBinding* GetNext() { return m_next; }
    const b2Filter& GetFilterData() const { return m_filter; }
    void SetFilterData(const b2Filter& filter)
    {
        m_filter = filter;
        ReapplyFilter();
    }
    void ReapplyFilter();
    float GetFriction() const { return m_friction; }
    float GetRestitution() const { return m_restitution; }
    float GetDensity() const { return m_density; }
    void* GetUserData() const { return m_userData; }
    int32_t GetUserID() const { return m_userID; }
    const b2FixtureProxy* GetProxy(int index) const { return m_proxies + index; }
    int GetProxyCount() const { return m_proxyCount; }

    // Internal.
    void Create(b2SmallBlockPool* allocator, b2RigidBody* body, const b2FixtureDef* def);
    void Destroy(b2SmallBlockPool* allocator);
    void AddProxies(b2PairFinder* broadPhase, const b2Pose& xf);
    void RemoveProxies(b2PairFinder* broadPhase);
    void Synchronize(b2PairFinder* broadPhase, const b2Pose& xf1, const b2Pose& xf2);

    b2FixtureMassData m_massData;
    float m_area;
    float m_density;
    b2ShapeBinding* m_next;
    b2RigidBody* m_body;
    b2Shape* m_shape;
    float m_friction;
    float m_restitution;
    b2FixtureProxy* m_proxies;
    int32_t m_proxyCount;
    b2Filter m_filter;
    bool m_isSensor;
    void* m_userData;
    int32_t m_userID;
};

class b2RigidBody
{
public:
    enum
    {
        e_islandFlag = 0x0001,
        e_awakeFlag = 0x0002,
        e_autoSleepFlag = 0x0004,
        e_bulletFlag = 0x0008,
        e_fixedRotationFlag = 0x0010,
        e_activeFlag = 0x0020,
    };

    b2ShapeBinding* CreateShapeBinding(const b2FixtureDef* def, bool resetMass);
    void DestroyShapeBinding(b2ShapeBinding* fixture, bool resetMass);
    void RecomputeMass();

    void SetTransform(const b2Vector2& position, float angle);
    const b2Pose& GetTransform() const { return m_xf; }
    const b2Vector2& GetPosition() const { return m_xf.p; }
    float GetAngle() const { return m_sweep.a; }
    b2Vector2 GetWorldCenter() const { return m_sweep.c; }
    b2Vector2 GetLocalCenter() const { return m_sweep.localCenter; }
    void SetLinearVelocity(const b2Vector2& v);
    const b2Vector2& GetLinearVelocity() const { return m_linearVelocity; }
    void SetAngularVelocity(float w);
    float GetAngularVelocity() const { return m_angularVelocity; }
    void ApplyForce(const b2Vector2& force, const b2Vector2& point, bool wake);
    void ApplyForceToCenter(const b2Vector2& force, bool wake);
    void ApplyTorque(float torque, bool wake);
    void ApplyLinearImpulse(const b2Vector2& impulse, const b2Vector2& point, bool wake);
    float GetMass() const { return m_mass; }
    float GetInertia() const { return m_I + m_mass * b2Dot(m_sweep.localCenter, m_sweep.localCenter); }
    b2Vector2 GetWorldPoint(const b2Vector2& localPoint) const { return b2Mul(m_xf, localPoint); }
    b2Vector2 GetLocalPoint(const b2Vector2& worldPoint) const { return b2MulT(m_xf, worldPoint); }
    b2Vector2 GetLocalVector(const b2Vector2& worldVector) const { return b2MulT(m_xf.q, worldVector); }
    b2Vector2 GetLinearVelocityFromWorldPoint(const b2Vector2& worldPoint) const
    {
        return m_linearVelocity + b2Cross(m_angularVelocity, worldPoint - m_sweep.c);
    }

    void SetType(b2BodyType type);
    b2BodyType GetType() const { return static_cast<b2BodyType>(m_type); }
    void SetBullet(bool flag)
    {
        if (flag)
            m_flags |= e_bulletFlag;
        else
            m_flags &= ~e_bulletFlag;
    }
    bool IsBullet() const { return (m_flags & e_bulletFlag) != 0; }
    void SetSleepingAllowed(bool flag);
    bool IsSleepingAllowed() const { return (m_flags & e_autoSleepFlag) != 0; }
    void SetAwake(bool flag);
    bool IsAwake() const { return (m_flags & e_awakeFlag) != 0; }
    void SetActive(bool flag);
    bool IsActive() const { return (m_flags & e_activeFlag) != 0; }
    void SetFixedRotation(bool flag);
    bool IsFixedRotation() const { return (m_flags & e_fixedRotationFlag) != 0; }

    b2ShapeBinding* GetFixtureList() { return m_fixtureList; }
    b2JointEdge* GetJointList() { return m_jointList; }
    b2ContactEdge* GetContactList() { return m_contactList; }
    b2RigidBody* GetNext() { return m_next; }
    void* GetUserData() const { return m_userData; }
    b2BodyOwner* GetOwner() const { return m_owner; }
    b2PhysicsWorld* GetWorld() { return m_world; }
    float GetSleepTime() const { return m_sleepTime; }

    bool AllowsCollision(const b2RigidBody* other) const;

    // Internal.
    b2RigidBody(const b2BodyDef* def, b2PhysicsWorld* world);
    void SyncShapeProxies();
    void SynchronizeTransform()
    {
        m_xf.q.Set(m_sweep.a);
        m_xf.p = m_sweep.c - b2Mul(m_xf.q, m_sweep.localCenter);
    }
    void Advance(float alpha)
    {
        m_sweep.Advance(alpha);
        m_sweep.c = m_sweep.c0;
        m_sweep.a = m_sweep.a0;
        m_xf.q.Set(m_sweep.a);
        m_xf.p = m_sweep.c - b2Mul(m_xf.q, m_sweep.localCenter);
    }
    void DestroyContacts();

    int32_t m_type;
    uint16_t m_flags;
    int32_t m_islandIndex;
    b2Pose m_xf;
    b2MotionSweep m_sweep;
    b2Vector2 m_linearVelocity;
    float m_angularVelocity;
    b2Vector2 m_force;
    float m_torque;
    b2PhysicsWorld* m_world;
    b2RigidBody* m_prev;
    b2RigidBody* m_next;
    b2ShapeBinding* m_fixtureList;
    int32_t m_fixtureCount;
    b2JointEdge* m_jointList;
    b2ContactEdge* m_contactList;
    float m_mass, m_invMass;
    float m_I, m_invI;
    float m_linearDamping;
    float m_angularDamping;
    float m_gravityScale;
    float m_sleepTime;
    void* m_userData;
    b2BodyOwner* m_owner;
};
