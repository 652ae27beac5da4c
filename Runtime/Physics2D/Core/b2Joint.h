#pragma once
// The base of the joints: a constraint between two bodies that the island solver solves together
// with the contacts.

#include "Runtime/Physics2D/Core/b2Body.h"
#include "Runtime/Physics2D/Core/b2TimeStep.h"

enum b2JointKind
{
    e_unknownJoint = 0,
    e_revoluteJoint = 1,
    e_prismaticJoint = 2,
    e_distanceJoint = 3,
    e_pulleyJoint = 4,
    e_mouseJoint = 5,
    e_gearJoint = 6,
    e_wheelJoint = 7,
    e_weldJoint = 8,
    e_frictionJoint = 9,
    e_ropeJoint = 10,
    e_motorJoint = 11
};

struct b2JointEdge
{
    b2RigidBody* other;
    b2Joint* joint;
    b2JointEdge* prev;
    b2JointEdge* next;
};

// The common head of every joint definition.
struct b2JointDef
{
    int32_t type = e_unknownJoint;
    void* userData = nullptr;
    b2RigidBody* bodyA = nullptr;
    b2RigidBody* bodyB = nullptr;
    bool collideConnected = false;
};

class b2Joint
{
public:
    int32_t GetType() const { return m_type; }
    b2RigidBody* GetBodyA() { return m_bodyA; }
    b2RigidBody* GetBodyB() { return m_bodyB; }
    b2Joint* GetNext() { return m_next; }
    void* GetUserData() const { return m_userData; }
    bool GetCollideConnected() const { return m_collideConnected; }

    virtual b2Vector2 WorldAnchorA() const = 0;
    virtual b2Vector2 WorldAnchorB() const = 0;
    virtual b2Vector2 ReactionForce(float inv_dt) const = 0;
    virtual float ReactionTorque(float inv_dt) const = 0;
    virtual void Dump() = 0;
    virtual void MoveOrigin(const b2Vector2&) {}
    virtual ~b2Joint() {}
    virtual void PrepareVelocitySolve(const b2SolverData& data) = 0;
    virtual void SolveVelocities(const b2SolverData& data) = 0;
    virtual bool SolvePositions(const b2SolverData& data) = 0;

    // Internal.
    static b2Joint* Create(const b2JointDef* def, b2SmallBlockPool* allocator);
    static void Destroy(b2Joint* joint, b2SmallBlockPool* allocator);
    explicit b2Joint(const b2JointDef* def);

    int32_t m_type;
    b2Joint* m_prev;
    b2Joint* m_next;
    b2JointEdge m_edgeA;
    b2JointEdge m_edgeB;
    b2RigidBody* m_bodyA;
    b2RigidBody* m_bodyB;
    int32_t m_index;
    bool m_islandFlag;
    bool m_collideConnected;
    void* m_userData;
};
