#pragma once
// The contact solver: velocity constraints (non-penetration with restitution, Coulomb friction)
// by sequential impulses with warm starting and a two-point block solver, and position
// constraints by non-linear Gauss-Seidel. Skin radii come from each contact's manifold.

#include "Runtime/Physics2D/Core/b2Collision.h"
#include "Runtime/Physics2D/Core/b2TimeStep.h"

class b2Contact;

struct b2ContactSolverDef
{
    b2TimeStep step;
    b2Contact** contacts;
    int32_t count;
    b2Position* positions;
    b2Velocity* velocities;
    b2ScratchStack* allocator;
};

struct b2VelocityConstraintPoint
{
    b2Vector2 rA;
    b2Vector2 rB;
    float normalImpulse;
    float tangentImpulse;
    float normalMass;
    float tangentMass;
    float velocityBias;
};

struct b2ContactVelocityConstraint
{
    b2VelocityConstraintPoint points[b2_maxManifoldPoints];
    b2Vector2 normal;
    b2Matrix22 normalMass;
    b2Matrix22 K;
    int32_t indexA;
    int32_t indexB;
    float invMassA, invMassB;
    float invIA, invIB;
    float friction;
    float restitution;
    float tangentSpeed;
    int32_t pointCount;
    int32_t contactIndex;
};

struct b2ContactPositionConstraint
{
    b2Vector2 localPoints[b2_maxManifoldPoints];
    b2Vector2 localNormal;
    b2Vector2 localPoint;
    int32_t indexA;
    int32_t indexB;
    float invMassA, invMassB;
    b2Vector2 localCenterA, localCenterB;
    float invIA, invIB;
    int32_t type;
    float radiusA, radiusB;
    int32_t pointCount;
};

class b2ContactSolver
{
public:
    explicit b2ContactSolver(b2ContactSolverDef* def);
    ~b2ContactSolver();
    b2ContactSolver(const b2ContactSolver&) = delete;
    b2ContactSolver& operator=(const b2ContactSolver&) = delete;

    void InitializeVelocityConstraints();
    void WarmStart();
    void SolveVelocityConstraints();
    void StoreImpulses();
    bool SolvePositionConstraints();
    bool SolveTOIPositionConstraints(int toiIndexA, int toiIndexB);

    b2TimeStep m_step;
    b2Position* m_positions;
    b2Velocity* m_velocities;
    b2ScratchStack* m_allocator;
    b2ContactPositionConstraint* m_positionConstraints;
    b2ContactVelocityConstraint* m_velocityConstraints;
    b2Contact** m_contacts;
    int m_count;
};
