#include "Runtime/Physics2D/Core/b2ContactSolver.h"

#include "Runtime/Physics2D/Core/b2Contact.h"

#include <cfloat>

b2ContactSolver::b2ContactSolver(b2ContactSolverDef* def)
{
    m_step = def->step;
    m_allocator = def->allocator;
    m_count = def->count;
    m_positionConstraints =
        static_cast<b2ContactPositionConstraint*>(m_allocator->Allocate(m_count * sizeof(b2ContactPositionConstraint)));
    m_velocityConstraints =
        static_cast<b2ContactVelocityConstraint*>(m_allocator->Allocate(m_count * sizeof(b2ContactVelocityConstraint)));
    m_positions = def->positions;
    m_velocities = def->velocities;
    m_contacts = def->contacts;

    for (int i = 0; i < m_count; ++i)
    {
        b2Contact* contact = m_contacts[i];
        b2ShapeBinding* fixtureA = contact->m_fixtureA;
        b2ShapeBinding* fixtureB = contact->m_fixtureB;
        b2RigidBody* bodyA = fixtureA->GetBody();
        b2RigidBody* bodyB = fixtureB->GetBody();
        b2ContactManifold* manifold = contact->GetManifold();
        int pointCount = manifold->pointCount;

        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        vc->friction = contact->m_friction;
        vc->restitution = contact->m_restitution;
        vc->tangentSpeed = contact->m_tangentSpeed;
        vc->indexA = bodyA->m_islandIndex;
        vc->indexB = bodyB->m_islandIndex;
        vc->invMassA = bodyA->m_invMass;
        vc->invMassB = bodyB->m_invMass;
        vc->invIA = bodyA->m_invI;
        vc->invIB = bodyB->m_invI;
        vc->contactIndex = i;
        vc->pointCount = pointCount;
        vc->K.SetZero();
        vc->normalMass.SetZero();

        b2ContactPositionConstraint* pc = m_positionConstraints + i;
        pc->indexA = bodyA->m_islandIndex;
        pc->indexB = bodyB->m_islandIndex;
        pc->invMassA = bodyA->m_invMass;
        pc->invMassB = bodyB->m_invMass;
        pc->localCenterA = bodyA->m_sweep.localCenter;
        pc->localCenterB = bodyB->m_sweep.localCenter;
        pc->invIA = bodyA->m_invI;
        pc->invIB = bodyB->m_invI;
        pc->localNormal = manifold->localNormal;
        pc->localPoint = manifold->localPoint;
        pc->pointCount = pointCount;
        pc->radiusA = manifold->radiusA;
        pc->radiusB = manifold->radiusB;
        pc->type = manifold->type;

        for (int j = 0; j < pointCount; ++j)
        {
            b2ManifoldPoint* cp = manifold->points + j;
            b2VelocityConstraintPoint* vcp = vc->points + j;
            if (m_step.warmStarting)
            {
                vcp->normalImpulse = m_step.dtRatio * cp->normalImpulse;
                vcp->tangentImpulse = m_step.dtRatio * cp->tangentImpulse;
            }
            else
            {
                vcp->normalImpulse = 0.0f;
                vcp->tangentImpulse = 0.0f;
            }
            vcp->rA.SetZero();
            vcp->rB.SetZero();
            vcp->normalMass = 0.0f;
            vcp->tangentMass = 0.0f;
            vcp->velocityBias = 0.0f;
            pc->localPoints[j] = cp->localPoint;
        }
    }
}

b2ContactSolver::~b2ContactSolver()
{
    m_allocator->Free(m_velocityConstraints);
    m_allocator->Free(m_positionConstraints);
}

void b2ContactSolver::InitializeVelocityConstraints()
{
    for (int i = 0; i < m_count; ++i)
    {
        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        b2ContactPositionConstraint* pc = m_positionConstraints + i;
        float radiusA = pc->radiusA;
        float radiusB = pc->radiusB;
        b2ContactManifold* manifold = m_contacts[vc->contactIndex]->GetManifold();
        int indexA = vc->indexA;
        int indexB = vc->indexB;
        float mA = vc->invMassA, mB = vc->invMassB;
        float iA = vc->invIA, iB = vc->invIB;
        b2Vector2 localCenterA = pc->localCenterA;
        b2Vector2 localCenterB = pc->localCenterB;

        b2Vector2 cA = m_positions[indexA].c;
        float aA = m_positions[indexA].a;
        b2Vector2 vA = m_velocities[indexA].v;
        float wA = m_velocities[indexA].w;
        b2Vector2 cB = m_positions[indexB].c;
        float aB = m_positions[indexB].a;
        b2Vector2 vB = m_velocities[indexB].v;
        float wB = m_velocities[indexB].w;

        b2Pose xfA, xfB;
        xfA.q.Set(aA);
        xfB.q.Set(aB);
        xfA.p = cA - b2Mul(xfA.q, localCenterA);
        xfB.p = cB - b2Mul(xfB.q, localCenterB);

        b2WorldContactManifold worldManifold;
        worldManifold.Initialize(manifold, xfA, radiusA, xfB, radiusB);
        vc->normal = worldManifold.normal;

        int pointCount = vc->pointCount;
        for (int j = 0; j < pointCount; ++j)
        {
            b2VelocityConstraintPoint* vcp = vc->points + j;
            vcp->rA = worldManifold.points[j] - cA;
            vcp->rB = worldManifold.points[j] - cB;
            float rnA = b2Cross(vcp->rA, vc->normal);
            float rnB = b2Cross(vcp->rB, vc->normal);
            float kNormal = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            vcp->normalMass = kNormal > 0.0f ? 1.0f / kNormal : 0.0f;
            b2Vector2 tangent = b2Cross(vc->normal, 1.0f);
            float rtA = b2Cross(vcp->rA, tangent);
            float rtB = b2Cross(vcp->rB, tangent);
            float kTangent = mA + mB + iA * rtA * rtA + iB * rtB * rtB;
            vcp->tangentMass = kTangent > 0.0f ? 1.0f / kTangent : 0.0f;
            vcp->velocityBias = 0.0f;
            float vRel = b2Dot(vc->normal, vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA));
            if (vRel < -b2_velocityThreshold)
                vcp->velocityBias = -vc->restitution * vRel;
        }

        if (vc->pointCount == 2)
        {
            b2VelocityConstraintPoint* vcp1 = vc->points + 0;
            b2VelocityConstraintPoint* vcp2 = vc->points + 1;
            float rn1A = b2Cross(vcp1->rA, vc->normal);
            float rn1B = b2Cross(vcp1->rB, vc->normal);
            float rn2A = b2Cross(vcp2->rA, vc->normal);
            float rn2B = b2Cross(vcp2->rB, vc->normal);
            float k11 = mA + mB + iA * rn1A * rn1A + iB * rn1B * rn1B;
            float k22 = mA + mB + iA * rn2A * rn2A + iB * rn2B * rn2B;
            float k12 = mA + mB + iA * rn1A * rn2A + iB * rn1B * rn2B;
            const float kMaxConditionNumber = 1000.0f;
            if (k11 * k11 < kMaxConditionNumber * (k11 * k22 - k12 * k12))
            {
                vc->K.ex.Set(k11, k12);
                vc->K.ey.Set(k12, k22);
                vc->normalMass = vc->K.GetInverse();
            }
            else
            {
                // Nearly singular: keep the first point only.
                vc->pointCount = 1;
            }
        }
    }
}

void b2ContactSolver::WarmStart()
{
    for (int i = 0; i < m_count; ++i)
    {
        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        int indexA = vc->indexA, indexB = vc->indexB;
        float mA = vc->invMassA, iA = vc->invIA, mB = vc->invMassB, iB = vc->invIB;
        int pointCount = vc->pointCount;
        b2Vector2 vA = m_velocities[indexA].v;
        float wA = m_velocities[indexA].w;
        b2Vector2 vB = m_velocities[indexB].v;
        float wB = m_velocities[indexB].w;
        b2Vector2 normal = vc->normal;
        b2Vector2 tangent = b2Cross(normal, 1.0f);
        for (int j = 0; j < pointCount; ++j)
        {
            b2VelocityConstraintPoint* vcp = vc->points + j;
            b2Vector2 P = vcp->normalImpulse * normal + vcp->tangentImpulse * tangent;
            wA -= iA * b2Cross(vcp->rA, P);
            vA -= mA * P;
            wB += iB * b2Cross(vcp->rB, P);
            vB += mB * P;
        }
        m_velocities[indexA].v = vA;
        m_velocities[indexA].w = wA;
        m_velocities[indexB].v = vB;
        m_velocities[indexB].w = wB;
    }
}

void b2ContactSolver::SolveVelocityConstraints()
{
    for (int i = 0; i < m_count; ++i)
    {
        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        int indexA = vc->indexA, indexB = vc->indexB;
        float mA = vc->invMassA, iA = vc->invIA, mB = vc->invMassB, iB = vc->invIB;
        int pointCount = vc->pointCount;
        b2Vector2 vA = m_velocities[indexA].v;
        float wA = m_velocities[indexA].w;
        b2Vector2 vB = m_velocities[indexB].v;
        float wB = m_velocities[indexB].w;
        b2Vector2 normal = vc->normal;
        b2Vector2 tangent = b2Cross(normal, 1.0f);
        float friction = vc->friction;

        // Friction first: its bound depends on the normal impulse.
        for (int j = 0; j < pointCount; ++j)
        {
            b2VelocityConstraintPoint* vcp = vc->points + j;
            b2Vector2 dv = vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA);
            float vt = b2Dot(dv, tangent) - vc->tangentSpeed;
            float lambda = vcp->tangentMass * (-vt);
            float maxFriction = friction * vcp->normalImpulse;
            float newImpulse = b2Clamp(vcp->tangentImpulse + lambda, -maxFriction, maxFriction);
            lambda = newImpulse - vcp->tangentImpulse;
            vcp->tangentImpulse = newImpulse;
            b2Vector2 P = lambda * tangent;
            vA -= mA * P;
            wA -= iA * b2Cross(vcp->rA, P);
            vB += mB * P;
            wB += iB * b2Cross(vcp->rB, P);
        }

        if (pointCount == 1)
        {
            b2VelocityConstraintPoint* vcp = vc->points + 0;
            b2Vector2 dv = vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA);
            float vn = b2Dot(dv, normal);
            float lambda = -vcp->normalMass * (vn - vcp->velocityBias);
            float newImpulse = b2MaxF(vcp->normalImpulse + lambda, 0.0f);
            lambda = newImpulse - vcp->normalImpulse;
            vcp->normalImpulse = newImpulse;
            b2Vector2 P = lambda * normal;
            vA -= mA * P;
            wA -= iA * b2Cross(vcp->rA, P);
            vB += mB * P;
            wB += iB * b2Cross(vcp->rB, P);
        }
        else if (pointCount == 2)
        {
            b2VelocityConstraintPoint* cp1 = vc->points + 0;
            b2VelocityConstraintPoint* cp2 = vc->points + 1;
            b2Vector2 a(cp1->normalImpulse, cp2->normalImpulse);
            b2Vector2 dv1 = vB + b2Cross(wB, cp1->rB) - vA - b2Cross(wA, cp1->rA);
            b2Vector2 dv2 = vB + b2Cross(wB, cp2->rB) - vA - b2Cross(wA, cp2->rA);
            float vn1 = b2Dot(dv1, normal);
            float vn2 = b2Dot(dv2, normal);
            b2Vector2 b(vn1 - cp1->velocityBias, vn2 - cp2->velocityBias);
            b -= b2Mul(vc->K, a);

            auto apply = [&](const b2Vector2& x) {
                b2Vector2 d = x - a;
                b2Vector2 P1 = d.x * normal;
                b2Vector2 P2 = d.y * normal;
                vA -= mA * (P1 + P2);
                wA -= iA * (b2Cross(cp1->rA, P1) + b2Cross(cp2->rA, P2));
                vB += mB * (P1 + P2);
                wB += iB * (b2Cross(cp1->rB, P1) + b2Cross(cp2->rB, P2));
                cp1->normalImpulse = x.x;
                cp2->normalImpulse = x.y;
            };
            for (;;)
            {
                // Both points active.
                b2Vector2 x = -b2Mul(vc->normalMass, b);
                if (x.x >= 0.0f && x.y >= 0.0f)
                {
                    apply(x);
                    break;
                }
                // Only point 1.
                x.x = -cp1->normalMass * b.x;
                x.y = 0.0f;
                vn2 = vc->K.ex.y * x.x + b.y;
                if (x.x >= 0.0f && vn2 >= 0.0f)
                {
                    apply(x);
                    break;
                }
                // Only point 2.
                x.x = 0.0f;
                x.y = -cp2->normalMass * b.y;
                vn1 = vc->K.ey.x * x.y + b.x;
                if (x.y >= 0.0f && vn1 >= 0.0f)
                {
                    apply(x);
                    break;
                }
                // Neither.
                x.x = 0.0f;
                x.y = 0.0f;
                if (b.x >= 0.0f && b.y >= 0.0f)
                {
                    apply(x);
                    break;
                }
                // No case holds: nothing is applied.
                break;
            }
        }

        m_velocities[indexA].v = vA;
        m_velocities[indexA].w = wA;
        m_velocities[indexB].v = vB;
        m_velocities[indexB].w = wB;
    }
}

void b2ContactSolver::StoreImpulses()
{
    for (int i = 0; i < m_count; ++i)
    {
        b2ContactVelocityConstraint* vc = m_velocityConstraints + i;
        b2ContactManifold* manifold = m_contacts[vc->contactIndex]->GetManifold();
        for (int j = 0; j < vc->pointCount; ++j)
        {
            manifold->points[j].normalImpulse = vc->points[j].normalImpulse;
            manifold->points[j].tangentImpulse = vc->points[j].tangentImpulse;
        }
    }
}

namespace
{
struct PositionSolverManifold
{
    void Initialize(const b2ContactPositionConstraint* pc, const b2Pose& xfA, const b2Pose& xfB, int index)
    {
        switch (pc->type)
        {
            case b2ContactManifold::e_circles:
            {
                b2Vector2 pointA = b2Mul(xfA, pc->localPoint);
                b2Vector2 pointB = b2Mul(xfB, pc->localPoints[0]);
                normal = pointB - pointA;
                normal.Normalize();
                point = 0.5f * (pointA + pointB);
                separation = b2Dot(pointB - pointA, normal) - pc->radiusA - pc->radiusB;
                break;
            }
            case b2ContactManifold::e_faceA:
            {
                normal = b2Mul(xfA.q, pc->localNormal);
                b2Vector2 planePoint = b2Mul(xfA, pc->localPoint);
                b2Vector2 clipPoint = b2Mul(xfB, pc->localPoints[index]);
                separation = b2Dot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
                point = clipPoint;
                break;
            }
            default:
            {
                normal = b2Mul(xfB.q, pc->localNormal);
                b2Vector2 planePoint = b2Mul(xfB, pc->localPoint);
                b2Vector2 clipPoint = b2Mul(xfA, pc->localPoints[index]);
                separation = b2Dot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
                point = clipPoint;
                normal = -normal;
                break;
            }
        }
    }
    b2Vector2 normal;
    b2Vector2 point;
    float separation;
};

template<bool kTOI>
bool SolvePositions(b2ContactPositionConstraint* constraints, int count, b2Position* positions, int toiIndexA,
                    int toiIndexB)
{
    float minSeparation = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        b2ContactPositionConstraint* pc = constraints + i;
        int indexA = pc->indexA, indexB = pc->indexB;
        b2Vector2 localCenterA = pc->localCenterA, localCenterB = pc->localCenterB;
        float mA = pc->invMassA, iA = pc->invIA, mB = pc->invMassB, iB = pc->invIB;
        if (kTOI)
        {
            // Only the two time-of-impact bodies move.
            if (indexA != toiIndexA && indexA != toiIndexB)
                mA = iA = 0.0f;
            if (indexB != toiIndexA && indexB != toiIndexB)
                mB = iB = 0.0f;
        }
        int pointCount = pc->pointCount;
        b2Vector2 cA = positions[indexA].c;
        float aA = positions[indexA].a;
        b2Vector2 cB = positions[indexB].c;
        float aB = positions[indexB].a;
        for (int j = 0; j < pointCount; ++j)
        {
            b2Pose xfA, xfB;
            xfA.q.Set(aA);
            xfB.q.Set(aB);
            xfA.p = cA - b2Mul(xfA.q, localCenterA);
            xfB.p = cB - b2Mul(xfB.q, localCenterB);
            PositionSolverManifold psm;
            psm.Initialize(pc, xfA, xfB, j);
            b2Vector2 normal = psm.normal;
            b2Vector2 point = psm.point;
            float separation = psm.separation;
            b2Vector2 rA = point - cA;
            b2Vector2 rB = point - cB;
            minSeparation = b2MinF(minSeparation, separation);
            float baumgarte = kTOI ? b2_toiBaumgarte : b2_baumgarte;
            float C = b2Clamp(baumgarte * (separation + b2_linearSlop), -b2_maxLinearCorrection, 0.0f);
            float rnA = b2Cross(rA, normal);
            float rnB = b2Cross(rB, normal);
            float K = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            float impulse = K > 0.0f ? -C / K : 0.0f;
            b2Vector2 P = impulse * normal;
            cA -= mA * P;
            aA -= iA * b2Cross(rA, P);
            cB += mB * P;
            aB += iB * b2Cross(rB, P);
        }
        positions[indexA].c = cA;
        positions[indexA].a = aA;
        positions[indexB].c = cB;
        positions[indexB].a = aB;
    }
    return minSeparation >= (kTOI ? -1.5f * b2_linearSlop : -3.0f * b2_linearSlop);
}
} // namespace

bool b2ContactSolver::SolvePositionConstraints()
{
    return SolvePositions<false>(m_positionConstraints, m_count, m_positions, -1, -1);
}

bool b2ContactSolver::SolveTOIPositionConstraints(int toiIndexA, int toiIndexB)
{
    return SolvePositions<true>(m_positionConstraints, m_count, m_positions, toiIndexA, toiIndexB);
}
