#include "Runtime/Physics2D/Core/b2Joints.h"

#include <cfloat>

namespace
{
const float kTwoPi = 6.2831855f;

void DumpHead(const char* def, const b2Joint* j)
{
    b2Print("  %s jd;\n", def);
    b2Print("  jd.bodyA = bodies[%d];\n", j->m_bodyA->m_islandIndex);
    b2Print("  jd.bodyB = bodies[%d];\n", j->m_bodyB->m_islandIndex);
    b2Print("  jd.collideConnected = bool(%d);\n", j->m_collideConnected);
}
void DumpVec(const char* name, const b2Vector2& v)
{
    b2Print("  jd.%s.Set(%.15lef, %.15lef);\n", name, static_cast<double>(v.x), static_cast<double>(v.y));
}
void DumpFloat(const char* name, float v)
{
    b2Print("  jd.%s = %.15lef;\n", name, static_cast<double>(v));
}
void DumpBool(const char* name, bool v)
{
    b2Print("  jd.%s = bool(%d);\n", name, v);
}
void DumpTail(const b2Joint* j)
{
    b2Print("  joints[%d] = m_world->CreateJoint(&jd);\n", j->m_index);
}

// Soft constraint coefficients; gamma and bias as the joints use them.
void Soften(float mass, float frequencyHz, float dampingRatio, float h, float C, float* gamma, float* bias)
{
    float omega = kTwoPi * frequencyHz;
    float d = 2.0f * mass * dampingRatio * omega;
    float k = mass * omega * omega;
    *gamma = h * (d + h * k);
    *gamma = *gamma != 0.0f ? 1.0f / *gamma : 0.0f;
    *bias = C * h * k * *gamma;
}
} // namespace

void b2JointScratch::Load(const b2RigidBody* a, const b2RigidBody* b)
{
    indexA = a->m_islandIndex;
    indexB = b->m_islandIndex;
    localCenterA = a->m_sweep.localCenter;
    localCenterB = b->m_sweep.localCenter;
    invMassA = a->m_invMass;
    invMassB = b->m_invMass;
    invIA = a->m_invI;
    invIB = b->m_invI;
}

// Definition initialisers.

void b2RevoluteJointDef::Initialize(b2RigidBody* a, b2RigidBody* b, const b2Vector2& anchor)
{
    bodyA = a;
    bodyB = b;
    localAnchorA = a->GetLocalPoint(anchor);
    localAnchorB = b->GetLocalPoint(anchor);
    referenceAngle = b->GetAngle() - a->GetAngle();
}

void b2PrismaticJointDef::Initialize(b2RigidBody* a, b2RigidBody* b, const b2Vector2& anchor, const b2Vector2& axis)
{
    bodyA = a;
    bodyB = b;
    localAnchorA = a->GetLocalPoint(anchor);
    localAnchorB = b->GetLocalPoint(anchor);
    localAxisA = a->GetLocalVector(axis);
    referenceAngle = b->GetAngle() - a->GetAngle();
}

void b2DistanceJointDef::Initialize(b2RigidBody* a, b2RigidBody* b, const b2Vector2& anchorA, const b2Vector2& anchorB)
{
    bodyA = a;
    bodyB = b;
    localAnchorA = a->GetLocalPoint(anchorA);
    localAnchorB = b->GetLocalPoint(anchorB);
    length = b2Distance(anchorA, anchorB);
}

void b2PulleyJointDef::Initialize(b2RigidBody* a, b2RigidBody* b, const b2Vector2& groundA, const b2Vector2& groundB,
                                  const b2Vector2& anchorA, const b2Vector2& anchorB, float r)
{
    bodyA = a;
    bodyB = b;
    groundAnchorA = groundA;
    groundAnchorB = groundB;
    localAnchorA = a->GetLocalPoint(anchorA);
    localAnchorB = b->GetLocalPoint(anchorB);
    lengthA = b2Distance(anchorA, groundA);
    lengthB = b2Distance(anchorB, groundB);
    ratio = r;
}

void b2WheelJointDef::InitFromBodies(b2RigidBody* a, b2RigidBody* b, const b2Vector2& anchor, const b2Vector2& axis)
{
    bodyA = a;
    bodyB = b;
    localAnchorA = a->GetLocalPoint(anchor);
    localAnchorB = b->GetLocalPoint(anchor);
    localAxisA = a->GetLocalVector(axis);
}

void b2WeldJointDef::Initialize(b2RigidBody* a, b2RigidBody* b, const b2Vector2& anchor)
{
    bodyA = a;
    bodyB = b;
    localAnchorA = a->GetLocalPoint(anchor);
    localAnchorB = b->GetLocalPoint(anchor);
    referenceAngle = b->GetAngle() - a->GetAngle();
}

// Revolute.

b2RevoluteJoint::b2RevoluteJoint(const b2RevoluteJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_referenceAngle = def->referenceAngle;
    m_impulse.SetZero();
    m_motorImpulse = 0.0f;
    m_lowerAngle = def->lowerAngle;
    m_upperAngle = def->upperAngle;
    m_maxMotorTorque = def->maxMotorTorque;
    m_motorSpeed = def->motorSpeed;
    m_enableLimit = def->enableLimit;
    m_enableMotor = def->enableMotor;
    m_limitState = e_inactiveLimit;
}

void b2RevoluteJoint::PrepareVelocitySolve(const b2SolverData& data)
{
    m_s.Load(m_bodyA, m_bodyB);
    float aA = data.positions[m_s.indexA].a;
    b2Vector2 vA = data.velocities[m_s.indexA].v;
    float wA = data.velocities[m_s.indexA].w;
    float aB = data.positions[m_s.indexB].a;
    b2Vector2 vB = data.velocities[m_s.indexB].v;
    float wB = data.velocities[m_s.indexB].w;
    b2Rotation qA(aA), qB(aB);
    m_rA = b2Mul(qA, m_localAnchorA - m_s.localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_s.localCenterB);
    float mA = m_s.invMassA, mB = m_s.invMassB, iA = m_s.invIA, iB = m_s.invIB;
    bool fixedRotation = (iA + iB == 0.0f);

    m_mass.ex.x = mA + mB + m_rA.y * m_rA.y * iA + m_rB.y * m_rB.y * iB;
    m_mass.ey.x = -m_rA.y * m_rA.x * iA - m_rB.y * m_rB.x * iB;
    m_mass.ez.x = -m_rA.y * iA - m_rB.y * iB;
    m_mass.ex.y = m_mass.ey.x;
    m_mass.ey.y = mA + mB + m_rA.x * m_rA.x * iA + m_rB.x * m_rB.x * iB;
    m_mass.ez.y = m_rA.x * iA + m_rB.x * iB;
    m_mass.ex.z = m_mass.ez.x;
    m_mass.ey.z = m_mass.ez.y;
    m_mass.ez.z = iA + iB;

    m_motorMass = iA + iB;
    if (m_motorMass > 0.0f)
        m_motorMass = 1.0f / m_motorMass;
    if (!m_enableMotor || fixedRotation)
        m_motorImpulse = 0.0f;

    if (m_enableLimit && !fixedRotation)
    {
        float jointAngle = aB - aA - m_referenceAngle;
        if (std::fabs(m_upperAngle - m_lowerAngle) < 2.0f * b2_angularSlop)
        {
            m_limitState = e_equalLimits;
        }
        else if (jointAngle <= m_lowerAngle)
        {
            if (m_limitState != e_atLowerLimit)
                m_impulse.z = 0.0f;
            m_limitState = e_atLowerLimit;
        }
        else if (jointAngle >= m_upperAngle)
        {
            if (m_limitState != e_atUpperLimit)
                m_impulse.z = 0.0f;
            m_limitState = e_atUpperLimit;
        }
        else
        {
            m_limitState = e_inactiveLimit;
            m_impulse.z = 0.0f;
        }
    }
    else
    {
        m_limitState = e_inactiveLimit;
        m_impulse.z = 0.0f;
    }

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        b2Vector2 P(m_impulse.x, m_impulse.y);
        vA -= mA * P;
        wA -= iA * (b2Cross(m_rA, P) + m_motorImpulse + m_impulse.z);
        vB += mB * P;
        wB += iB * (b2Cross(m_rB, P) + m_motorImpulse + m_impulse.z);
    }
    else
    {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }
    data.velocities[m_s.indexA].v = vA;
    data.velocities[m_s.indexA].w = wA;
    data.velocities[m_s.indexB].v = vB;
    data.velocities[m_s.indexB].w = wB;
}

void b2RevoluteJoint::SolveVelocities(const b2SolverData& data)
{
    b2Vector2 vA = data.velocities[m_s.indexA].v;
    float wA = data.velocities[m_s.indexA].w;
    b2Vector2 vB = data.velocities[m_s.indexB].v;
    float wB = data.velocities[m_s.indexB].w;
    float mA = m_s.invMassA, mB = m_s.invMassB, iA = m_s.invIA, iB = m_s.invIB;
    bool fixedRotation = (iA + iB == 0.0f);

    if (m_enableMotor && m_limitState != e_equalLimits && !fixedRotation)
    {
        float Cdot = wB - wA - m_motorSpeed;
        float impulse = -m_motorMass * Cdot;
        float oldImpulse = m_motorImpulse;
        float maxImpulse = data.step.dt * m_maxMotorTorque;
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        wA -= iA * impulse;
        wB += iB * impulse;
    }

    if (m_enableLimit && m_limitState != e_inactiveLimit && !fixedRotation)
    {
        b2Vector2 Cdot1 = vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA);
        float Cdot2 = wB - wA;
        b2Vector3 Cdot(Cdot1.x, Cdot1.y, Cdot2);
        b2Vector3 impulse = -m_mass.Solve33(Cdot);
        if (m_limitState == e_equalLimits)
        {
            m_impulse += impulse;
        }
        else if (m_limitState == e_atLowerLimit)
        {
            float newImpulse = m_impulse.z + impulse.z;
            if (newImpulse < 0.0f)
            {
                b2Vector2 rhs = -Cdot1 + m_impulse.z * b2Vector2(m_mass.ez.x, m_mass.ez.y);
                b2Vector2 reduced = m_mass.Solve22(rhs);
                impulse.x = reduced.x;
                impulse.y = reduced.y;
                impulse.z = -m_impulse.z;
                m_impulse.x += reduced.x;
                m_impulse.y += reduced.y;
                m_impulse.z = 0.0f;
            }
            else
            {
                m_impulse += impulse;
            }
        }
        else if (m_limitState == e_atUpperLimit)
        {
            float newImpulse = m_impulse.z + impulse.z;
            if (newImpulse > 0.0f)
            {
                b2Vector2 rhs = -Cdot1 + m_impulse.z * b2Vector2(m_mass.ez.x, m_mass.ez.y);
                b2Vector2 reduced = m_mass.Solve22(rhs);
                impulse.x = reduced.x;
                impulse.y = reduced.y;
                impulse.z = -m_impulse.z;
                m_impulse.x += reduced.x;
                m_impulse.y += reduced.y;
                m_impulse.z = 0.0f;
            }
            else
            {
                m_impulse += impulse;
            }
        }
        b2Vector2 P(impulse.x, impulse.y);
        vA -= mA * P;
        wA -= iA * (b2Cross(m_rA, P) + impulse.z);
        vB += mB * P;
        wB += iB * (b2Cross(m_rB, P) + impulse.z);
    }
    else
    {
        b2Vector2 Cdot = vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA);
        b2Vector2 impulse = m_mass.Solve22(-Cdot);
        m_impulse.x += impulse.x;
        m_impulse.y += impulse.y;
        vA -= mA * impulse;
        wA -= iA * b2Cross(m_rA, impulse);
        vB += mB * impulse;
        wB += iB * b2Cross(m_rB, impulse);
    }
    data.velocities[m_s.indexA].v = vA;
    data.velocities[m_s.indexA].w = wA;
    data.velocities[m_s.indexB].v = vB;
    data.velocities[m_s.indexB].w = wB;
}

bool b2RevoluteJoint::SolvePositions(const b2SolverData& data)
{
    b2Vector2 cA = data.positions[m_s.indexA].c;
    float aA = data.positions[m_s.indexA].a;
    b2Vector2 cB = data.positions[m_s.indexB].c;
    float aB = data.positions[m_s.indexB].a;
    b2Rotation qA(aA), qB(aB);
    float angularError = 0.0f;
    float positionError = 0.0f;
    bool fixedRotation = (m_s.invIA + m_s.invIB == 0.0f);

    if (m_enableLimit && m_limitState != e_inactiveLimit && !fixedRotation)
    {
        float angle = aB - aA - m_referenceAngle;
        float limitImpulse = 0.0f;
        if (m_limitState == e_equalLimits)
        {
            float C = b2Clamp(angle - m_lowerAngle, -b2_maxAngularCorrection, b2_maxAngularCorrection);
            limitImpulse = -m_motorMass * C;
            angularError = std::fabs(C);
        }
        else if (m_limitState == e_atLowerLimit)
        {
            float C = angle - m_lowerAngle;
            angularError = -C;
            C = b2Clamp(C + b2_angularSlop, -b2_maxAngularCorrection, 0.0f);
            limitImpulse = -m_motorMass * C;
        }
        else if (m_limitState == e_atUpperLimit)
        {
            float C = angle - m_upperAngle;
            angularError = C;
            C = b2Clamp(C - b2_angularSlop, 0.0f, b2_maxAngularCorrection);
            limitImpulse = -m_motorMass * C;
        }
        aA -= m_s.invIA * limitImpulse;
        aB += m_s.invIB * limitImpulse;
    }

    {
        qA.Set(aA);
        qB.Set(aB);
        b2Vector2 rA = b2Mul(qA, m_localAnchorA - m_s.localCenterA);
        b2Vector2 rB = b2Mul(qB, m_localAnchorB - m_s.localCenterB);
        b2Vector2 C = cB + rB - cA - rA;
        positionError = C.Length();
        float mA = m_s.invMassA, mB = m_s.invMassB, iA = m_s.invIA, iB = m_s.invIB;
        b2Matrix22 K;
        K.ex.x = mA + mB + iA * rA.y * rA.y + iB * rB.y * rB.y;
        K.ex.y = -iA * rA.x * rA.y - iB * rB.x * rB.y;
        K.ey.x = K.ex.y;
        K.ey.y = mA + mB + iA * rA.x * rA.x + iB * rB.x * rB.x;
        b2Vector2 impulse = -K.Solve(C);
        cA -= mA * impulse;
        aA -= iA * b2Cross(rA, impulse);
        cB += mB * impulse;
        aB += iB * b2Cross(rB, impulse);
    }
    data.positions[m_s.indexA].c = cA;
    data.positions[m_s.indexA].a = aA;
    data.positions[m_s.indexB].c = cB;
    data.positions[m_s.indexB].a = aB;
    return positionError <= b2_linearSlop && angularError <= b2_angularSlop;
}

b2Vector2 b2RevoluteJoint::WorldAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vector2 b2RevoluteJoint::WorldAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vector2 b2RevoluteJoint::ReactionForce(float inv_dt) const
{
    return inv_dt * b2Vector2(m_impulse.x, m_impulse.y);
}
float b2RevoluteJoint::ReactionTorque(float inv_dt) const
{
    return inv_dt * m_impulse.z;
}
float b2RevoluteJoint::GetJointAngle() const
{
    return m_bodyB->m_sweep.a - m_bodyA->m_sweep.a - m_referenceAngle;
}
void b2RevoluteJoint::Dump()
{
    DumpHead("b2RevoluteJointDef", this);
    DumpVec("localAnchorA", m_localAnchorA);
    DumpVec("localAnchorB", m_localAnchorB);
    DumpFloat("referenceAngle", m_referenceAngle);
    DumpBool("enableLimit", m_enableLimit);
    DumpFloat("lowerAngle", m_lowerAngle);
    DumpFloat("upperAngle", m_upperAngle);
    DumpBool("enableMotor", m_enableMotor);
    DumpFloat("motorSpeed", m_motorSpeed);
    DumpFloat("maxMotorTorque", m_maxMotorTorque);
    DumpTail(this);
}

// Prismatic.

b2PrismaticJoint::b2PrismaticJoint(const b2PrismaticJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_localXAxisA = def->localAxisA;
    m_localXAxisA.Normalize();
    m_localYAxisA = b2Cross(1.0f, m_localXAxisA);
    m_referenceAngle = def->referenceAngle;
    m_impulse.SetZero();
    m_motorMass = 0.0f;
    m_motorImpulse = 0.0f;
    m_lowerTranslation = def->lowerTranslation;
    m_upperTranslation = def->upperTranslation;
    m_maxMotorForce = def->maxMotorForce;
    m_motorSpeed = def->motorSpeed;
    m_enableLimit = def->enableLimit;
    m_enableMotor = def->enableMotor;
    m_limitState = e_inactiveLimit;
    m_axis.SetZero();
    m_perp.SetZero();
}

void b2PrismaticJoint::PrepareVelocitySolve(const b2SolverData& data)
{
    m_s.Load(m_bodyA, m_bodyB);
    b2Vector2 cA = data.positions[m_s.indexA].c;
    float aA = data.positions[m_s.indexA].a;
    b2Vector2 vA = data.velocities[m_s.indexA].v;
    float wA = data.velocities[m_s.indexA].w;
    b2Vector2 cB = data.positions[m_s.indexB].c;
    float aB = data.positions[m_s.indexB].a;
    b2Vector2 vB = data.velocities[m_s.indexB].v;
    float wB = data.velocities[m_s.indexB].w;
    b2Rotation qA(aA), qB(aB);
    b2Vector2 rA = b2Mul(qA, m_localAnchorA - m_s.localCenterA);
    b2Vector2 rB = b2Mul(qB, m_localAnchorB - m_s.localCenterB);
    b2Vector2 d = (cB - cA) + rB - rA;
    float mA = m_s.invMassA, mB = m_s.invMassB, iA = m_s.invIA, iB = m_s.invIB;

    m_axis = b2Mul(qA, m_localXAxisA);
    m_a1 = b2Cross(d + rA, m_axis);
    m_a2 = b2Cross(rB, m_axis);
    m_motorMass = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;
    if (m_motorMass > 0.0f)
        m_motorMass = 1.0f / m_motorMass;

    m_perp = b2Mul(qA, m_localYAxisA);
    m_s1 = b2Cross(d + rA, m_perp);
    m_s2 = b2Cross(rB, m_perp);
    float k11 = mA + mB + iA * m_s1 * m_s1 + iB * m_s2 * m_s2;
    float k12 = iA * m_s1 + iB * m_s2;
    float k13 = iA * m_s1 * m_a1 + iB * m_s2 * m_a2;
    float k22 = iA + iB;
    if (k22 == 0.0f)
        k22 = 1.0f;
    float k23 = iA * m_a1 + iB * m_a2;
    float k33 = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;
    m_K.ex = b2Vector3(k11, k12, k13);
    m_K.ey = b2Vector3(k12, k22, k23);
    m_K.ez = b2Vector3(k13, k23, k33);

    if (m_enableLimit)
    {
        float jointTranslation = b2Dot(m_axis, d);
        if (std::fabs(m_upperTranslation - m_lowerTranslation) < 2.0f * b2_linearSlop)
        {
            m_limitState = e_equalLimits;
        }
        else if (jointTranslation <= m_lowerTranslation)
        {
            if (m_limitState != e_atLowerLimit)
            {
                m_limitState = e_atLowerLimit;
                m_impulse.z = 0.0f;
            }
        }
        else if (jointTranslation >= m_upperTranslation)
        {
            if (m_limitState != e_atUpperLimit)
            {
                m_limitState = e_atUpperLimit;
                m_impulse.z = 0.0f;
            }
        }
        else
        {
            m_limitState = e_inactiveLimit;
            m_impulse.z = 0.0f;
        }
    }
    else
    {
        m_limitState = e_inactiveLimit;
        m_impulse.z = 0.0f;
    }
    if (!m_enableMotor)
        m_motorImpulse = 0.0f;

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        b2Vector2 P = m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis;
        float LA = m_impulse.x * m_s1 + m_impulse.y + (m_motorImpulse + m_impulse.z) * m_a1;
        float LB = m_impulse.x * m_s2 + m_impulse.y + (m_motorImpulse + m_impulse.z) * m_a2;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }
    else
    {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }
    data.velocities[m_s.indexA].v = vA;
    data.velocities[m_s.indexA].w = wA;
    data.velocities[m_s.indexB].v = vB;
    data.velocities[m_s.indexB].w = wB;
}

void b2PrismaticJoint::SolveVelocities(const b2SolverData& data)
{
    b2Vector2 vA = data.velocities[m_s.indexA].v;
    float wA = data.velocities[m_s.indexA].w;
    b2Vector2 vB = data.velocities[m_s.indexB].v;
    float wB = data.velocities[m_s.indexB].w;
    float mA = m_s.invMassA, mB = m_s.invMassB, iA = m_s.invIA, iB = m_s.invIB;

    if (m_enableMotor && m_limitState != e_equalLimits)
    {
        float Cdot = b2Dot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
        float impulse = m_motorMass * (m_motorSpeed - Cdot);
        float oldImpulse = m_motorImpulse;
        float maxImpulse = data.step.dt * m_maxMotorForce;
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        b2Vector2 P = impulse * m_axis;
        float LA = impulse * m_a1;
        float LB = impulse * m_a2;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }

    b2Vector2 Cdot1;
    Cdot1.x = b2Dot(m_perp, vB - vA) + m_s2 * wB - m_s1 * wA;
    Cdot1.y = wB - wA;

    if (m_enableLimit && m_limitState != e_inactiveLimit)
    {
        float Cdot2 = b2Dot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
        b2Vector3 Cdot(Cdot1.x, Cdot1.y, Cdot2);
        b2Vector3 f1 = m_impulse;
        b2Vector3 df = m_K.Solve33(-Cdot);
        m_impulse += df;
        if (m_limitState == e_atLowerLimit)
            m_impulse.z = b2MaxF(m_impulse.z, 0.0f);
        else if (m_limitState == e_atUpperLimit)
            m_impulse.z = b2MinF(m_impulse.z, 0.0f);
        b2Vector2 b = -Cdot1 - (m_impulse.z - f1.z) * b2Vector2(m_K.ez.x, m_K.ez.y);
        b2Vector2 f2r = m_K.Solve22(b) + b2Vector2(f1.x, f1.y);
        m_impulse.x = f2r.x;
        m_impulse.y = f2r.y;
        df = m_impulse - f1;
        b2Vector2 P = df.x * m_perp + df.z * m_axis;
        float LA = df.x * m_s1 + df.y + df.z * m_a1;
        float LB = df.x * m_s2 + df.y + df.z * m_a2;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }
    else
    {
        b2Vector2 df = m_K.Solve22(-Cdot1);
        m_impulse.x += df.x;
        m_impulse.y += df.y;
        b2Vector2 P = df.x * m_perp;
        float LA = df.x * m_s1 + df.y;
        float LB = df.x * m_s2 + df.y;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }
    data.velocities[m_s.indexA].v = vA;
    data.velocities[m_s.indexA].w = wA;
    data.velocities[m_s.indexB].v = vB;
    data.velocities[m_s.indexB].w = wB;
}

bool b2PrismaticJoint::SolvePositions(const b2SolverData& data)
{
    b2Vector2 cA = data.positions[m_s.indexA].c;
    float aA = data.positions[m_s.indexA].a;
    b2Vector2 cB = data.positions[m_s.indexB].c;
    float aB = data.positions[m_s.indexB].a;
    b2Rotation qA(aA), qB(aB);
    float mA = m_s.invMassA, mB = m_s.invMassB, iA = m_s.invIA, iB = m_s.invIB;
    b2Vector2 rA = b2Mul(qA, m_localAnchorA - m_s.localCenterA);
    b2Vector2 rB = b2Mul(qB, m_localAnchorB - m_s.localCenterB);
    b2Vector2 d = cB + rB - cA - rA;
    b2Vector2 axis = b2Mul(qA, m_localXAxisA);
    float a1 = b2Cross(d + rA, axis);
    float a2 = b2Cross(rB, axis);
    b2Vector2 perp = b2Mul(qA, m_localYAxisA);
    float s1 = b2Cross(d + rA, perp);
    float s2 = b2Cross(rB, perp);

    b2Vector2 C1(b2Dot(perp, d), aB - aA - m_referenceAngle);
    float linearError = std::fabs(C1.x);
    float angularError = std::fabs(C1.y);
    bool active = false;
    float C2 = 0.0f;
    if (m_enableLimit)
    {
        float translation = b2Dot(axis, d);
        if (std::fabs(m_upperTranslation - m_lowerTranslation) < 2.0f * b2_linearSlop)
        {
            C2 = b2Clamp(translation, -b2_maxLinearCorrection, b2_maxLinearCorrection);
            linearError = b2MaxF(linearError, std::fabs(translation));
            active = true;
        }
        else if (translation <= m_lowerTranslation)
        {
            C2 = b2Clamp(translation - m_lowerTranslation + b2_linearSlop, -b2_maxLinearCorrection, 0.0f);
            linearError = b2MaxF(linearError, m_lowerTranslation - translation);
            active = true;
        }
        else if (translation >= m_upperTranslation)
        {
            C2 = b2Clamp(translation - m_upperTranslation - b2_linearSlop, 0.0f, b2_maxLinearCorrection);
            linearError = b2MaxF(linearError, translation - m_upperTranslation);
            active = true;
        }
    }

    b2Vector3 impulse;
    if (active)
    {
        float k11 = mA + mB + iA * s1 * s1 + iB * s2 * s2;
        float k12 = iA * s1 + iB * s2;
        float k13 = iA * s1 * a1 + iB * s2 * a2;
        float k22 = iA + iB;
        if (k22 == 0.0f)
            k22 = 1.0f;
        float k23 = iA * a1 + iB * a2;
        float k33 = mA + mB + iA * a1 * a1 + iB * a2 * a2;
        b2Matrix33 K;
        K.ex = b2Vector3(k11, k12, k13);
        K.ey = b2Vector3(k12, k22, k23);
        K.ez = b2Vector3(k13, k23, k33);
        impulse = K.Solve33(-b2Vector3(C1.x, C1.y, C2));
    }
    else
    {
        float k11 = mA + mB + iA * s1 * s1 + iB * s2 * s2;
        float k12 = iA * s1 + iB * s2;
        float k22 = iA + iB;
        if (k22 == 0.0f)
            k22 = 1.0f;
        b2Matrix22 K(b2Vector2(k11, k12), b2Vector2(k12, k22));
        b2Vector2 impulse1 = K.Solve(-C1);
        impulse = b2Vector3(impulse1.x, impulse1.y, 0.0f);
    }
    b2Vector2 P = impulse.x * perp + impulse.z * axis;
    float LA = impulse.x * s1 + impulse.y + impulse.z * a1;
    float LB = impulse.x * s2 + impulse.y + impulse.z * a2;
    cA -= mA * P;
    aA -= iA * LA;
    cB += mB * P;
    aB += iB * LB;
    data.positions[m_s.indexA].c = cA;
    data.positions[m_s.indexA].a = aA;
    data.positions[m_s.indexB].c = cB;
    data.positions[m_s.indexB].a = aB;
    return linearError <= b2_linearSlop && angularError <= b2_angularSlop;
}

b2Vector2 b2PrismaticJoint::WorldAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vector2 b2PrismaticJoint::WorldAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vector2 b2PrismaticJoint::ReactionForce(float inv_dt) const
{
    return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis);
}
float b2PrismaticJoint::ReactionTorque(float inv_dt) const
{
    return inv_dt * m_impulse.y;
}
float b2PrismaticJoint::GetJointTranslation() const
{
    b2Vector2 pA = m_bodyA->GetWorldPoint(m_localAnchorA);
    b2Vector2 pB = m_bodyB->GetWorldPoint(m_localAnchorB);
    return b2Dot(pB - pA, b2Mul(m_bodyA->GetTransform().q, m_localXAxisA));
}
void b2PrismaticJoint::Dump()
{
    DumpHead("b2PrismaticJointDef", this);
    DumpVec("localAnchorA", m_localAnchorA);
    DumpVec("localAnchorB", m_localAnchorB);
    DumpVec("localAxisA", m_localXAxisA);
    DumpFloat("referenceAngle", m_referenceAngle);
    DumpBool("enableLimit", m_enableLimit);
    DumpFloat("lowerTranslation", m_lowerTranslation);
    DumpFloat("upperTranslation", m_upperTranslation);
    DumpBool("enableMotor", m_enableMotor);
    DumpFloat("motorSpeed", m_motorSpeed);
    DumpFloat("maxMotorForce", m_maxMotorForce);
    DumpTail(this);
}

// Distance.

b2DistanceJoint::b2DistanceJoint(const b2DistanceJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_length = def->length;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_impulse = 0.0f;
    m_gamma = 0.0f;
    m_bias = 0.0f;
    m_mass = 0.0f;
}

void b2DistanceJoint::PrepareVelocitySolve(const b2SolverData& data)
{
    m_s.Load(m_bodyA, m_bodyB);
    b2Vector2 cA = data.positions[m_s.indexA].c;
    float aA = data.positions[m_s.indexA].a;
    b2Vector2 vA = data.velocities[m_s.indexA].v;
    float wA = data.velocities[m_s.indexA].w;
    b2Vector2 cB = data.positions[m_s.indexB].c;
    float aB = data.positions[m_s.indexB].a;
    b2Vector2 vB = data.velocities[m_s.indexB].v;
    float wB = data.velocities[m_s.indexB].w;
    b2Rotation qA(aA), qB(aB);
    m_rA = b2Mul(qA, m_localAnchorA - m_s.localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_s.localCenterB);
    m_u = cB + m_rB - cA - m_rA;
    float length = m_u.Length();
    if (length > b2_linearSlop)
        m_u *= 1.0f / length;
    else
        m_u.Set(0.0f, 0.0f);
    float crAu = b2Cross(m_rA, m_u);
    float crBu = b2Cross(m_rB, m_u);
    float invMass = m_s.invMassA + m_s.invIA * crAu * crAu + m_s.invMassB + m_s.invIB * crBu * crBu;
    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
    if (m_frequencyHz > 0.0f)
    {
        Soften(m_mass, m_frequencyHz, m_dampingRatio, data.step.dt, length - m_length, &m_gamma, &m_bias);
        invMass += m_gamma;
        m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
    }
    else
    {
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }
    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        b2Vector2 P = m_impulse * m_u;
        vA -= m_s.invMassA * P;
        wA -= m_s.invIA * b2Cross(m_rA, P);
        vB += m_s.invMassB * P;
        wB += m_s.invIB * b2Cross(m_rB, P);
    }
    else
    {
        m_impulse = 0.0f;
    }
    data.velocities[m_s.indexA].v = vA;
    data.velocities[m_s.indexA].w = wA;
    data.velocities[m_s.indexB].v = vB;
    data.velocities[m_s.indexB].w = wB;
}

void b2DistanceJoint::SolveVelocities(const b2SolverData& data)
{
    b2Vector2 vA = data.velocities[m_s.indexA].v;
    float wA = data.velocities[m_s.indexA].w;
    b2Vector2 vB = data.velocities[m_s.indexB].v;
    float wB = data.velocities[m_s.indexB].w;
    b2Vector2 vpA = vA + b2Cross(wA, m_rA);
    b2Vector2 vpB = vB + b2Cross(wB, m_rB);
    float Cdot = b2Dot(m_u, vpB - vpA);
    float impulse = -m_mass * (Cdot + m_bias + m_gamma * m_impulse);
    m_impulse += impulse;
    b2Vector2 P = impulse * m_u;
    vA -= m_s.invMassA * P;
    wA -= m_s.invIA * b2Cross(m_rA, P);
    vB += m_s.invMassB * P;
    wB += m_s.invIB * b2Cross(m_rB, P);
    data.velocities[m_s.indexA].v = vA;
    data.velocities[m_s.indexA].w = wA;
    data.velocities[m_s.indexB].v = vB;
    data.velocities[m_s.indexB].w = wB;
}

bool b2DistanceJoint::SolvePositions(const b2SolverData& data)
{
    // A soft distance joint leaves the position to its spring.
    if (m_frequencyHz > 0.0f)
        return true;
    b2Vector2 cA = data.positions[m_s.indexA].c;
    float aA = data.positions[m_s.indexA].a;
    b2Vector2 cB = data.positions[m_s.indexB].c;
    float aB = data.positions[m_s.indexB].a;
    b2Rotation qA(aA), qB(aB);
    b2Vector2 rA = b2Mul(qA, m_localAnchorA - m_s.localCenterA);
    b2Vector2 rB = b2Mul(qB, m_localAnchorB - m_s.localCenterB);
    b2Vector2 u = cB + rB - cA - rA;
    float length = u.Normalize();
    float C = b2Clamp(length - m_length, -b2_maxLinearCorrection, b2_maxLinearCorrection);
    float impulse = -m_mass * C;
    b2Vector2 P = impulse * u;
    cA -= m_s.invMassA * P;
    aA -= m_s.invIA * b2Cross(rA, P);
    cB += m_s.invMassB * P;
    aB += m_s.invIB * b2Cross(rB, P);
    data.positions[m_s.indexA].c = cA;
    data.positions[m_s.indexA].a = aA;
    data.positions[m_s.indexB].c = cB;
    data.positions[m_s.indexB].a = aB;
    return std::fabs(C) < b2_linearSlop;
}

b2Vector2 b2DistanceJoint::WorldAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vector2 b2DistanceJoint::WorldAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vector2 b2DistanceJoint::ReactionForce(float inv_dt) const
{
    return (inv_dt * m_impulse) * m_u;
}
float b2DistanceJoint::ReactionTorque(float) const
{
    return 0.0f;
}
void b2DistanceJoint::Dump()
{
    DumpHead("b2DistanceJointDef", this);
    DumpVec("localAnchorA", m_localAnchorA);
    DumpVec("localAnchorB", m_localAnchorB);
    DumpFloat("length", m_length);
    DumpFloat("frequencyHz", m_frequencyHz);
    DumpFloat("dampingRatio", m_dampingRatio);
    DumpTail(this);
}

// Pulley.

b2PulleyJoint::b2PulleyJoint(const b2PulleyJointDef* def) : b2Joint(def)
{
    m_groundAnchorA = def->groundAnchorA;
    m_groundAnchorB = def->groundAnchorB;
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_lengthA = def->lengthA;
    m_lengthB = def->lengthB;
    m_ratio = def->ratio;
    m_constant = def->lengthA + m_ratio * def->lengthB;
    m_impulse = 0.0f;
    m_mass = 0.0f;
}

void b2PulleyJoint::PrepareVelocitySolve(const b2SolverData& data)
{
    m_s.Load(m_bodyA, m_bodyB);
    b2Vector2 cA = data.positions[m_s.indexA].c;
    float aA = data.positions[m_s.indexA].a;
    b2Vector2 vA = data.velocities[m_s.indexA].v;
    float wA = data.velocities[m_s.indexA].w;
    b2Vector2 cB = data.positions[m_s.indexB].c;
    float aB = data.positions[m_s.indexB].a;
    b2Vector2 vB = data.velocities[m_s.indexB].v;
    float wB = data.velocities[m_s.indexB].w;
    b2Rotation qA(aA), qB(aB);
    m_rA = b2Mul(qA, m_localAnchorA - m_s.localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_s.localCenterB);
    m_uA = cA + m_rA - m_groundAnchorA;
    m_uB = cB + m_rB - m_groundAnchorB;
    float lengthA = m_uA.Length();
    float lengthB = m_uB.Length();
    if (lengthA > 10.0f * b2_linearSlop)
        m_uA *= 1.0f / lengthA;
    else
        m_uA.SetZero();
    if (lengthB > 10.0f * b2_linearSlop)
        m_uB *= 1.0f / lengthB;
    else
        m_uB.SetZero();
    float ruA = b2Cross(m_rA, m_uA);
    float ruB = b2Cross(m_rB, m_uB);
    float mA = m_s.invMassA + m_s.invIA * ruA * ruA;
    float mB = m_s.invMassB + m_s.invIB * ruB * ruB;
    m_mass = mA + m_ratio * m_ratio * mB;
    if (m_mass > 0.0f)
        m_mass = 1.0f / m_mass;
    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        b2Vector2 PA = -m_impulse * m_uA;
        b2Vector2 PB = (-m_ratio * m_impulse) * m_uB;
        vA += m_s.invMassA * PA;
        wA += m_s.invIA * b2Cross(m_rA, PA);
        vB += m_s.invMassB * PB;
        wB += m_s.invIB * b2Cross(m_rB, PB);
    }
    else
    {
        m_impulse = 0.0f;
    }
    data.velocities[m_s.indexA].v = vA;
    data.velocities[m_s.indexA].w = wA;
    data.velocities[m_s.indexB].v = vB;
    data.velocities[m_s.indexB].w = wB;
}

void b2PulleyJoint::SolveVelocities(const b2SolverData& data)
{
    b2Vector2 vA = data.velocities[m_s.indexA].v;
    float wA = data.velocities[m_s.indexA].w;
    b2Vector2 vB = data.velocities[m_s.indexB].v;
    float wB = data.velocities[m_s.indexB].w;
    b2Vector2 vpA = vA + b2Cross(wA, m_rA);
    b2Vector2 vpB = vB + b2Cross(wB, m_rB);
    float Cdot = -b2Dot(m_uA, vpA) - m_ratio * b2Dot(m_uB, vpB);
    float impulse = -m_mass * Cdot;
    m_impulse += impulse;
    b2Vector2 PA = -impulse * m_uA;
    b2Vector2 PB = -m_ratio * impulse * m_uB;
    vA += m_s.invMassA * PA;
    wA += m_s.invIA * b2Cross(m_rA, PA);
    vB += m_s.invMassB * PB;
    wB += m_s.invIB * b2Cross(m_rB, PB);
    data.velocities[m_s.indexA].v = vA;
    data.velocities[m_s.indexA].w = wA;
    data.velocities[m_s.indexB].v = vB;
    data.velocities[m_s.indexB].w = wB;
}

bool b2PulleyJoint::SolvePositions(const b2SolverData& data)
{
    b2Vector2 cA = data.positions[m_s.indexA].c;
    float aA = data.positions[m_s.indexA].a;
    b2Vector2 cB = data.positions[m_s.indexB].c;
    float aB = data.positions[m_s.indexB].a;
    b2Rotation qA(aA), qB(aB);
    b2Vector2 rA = b2Mul(qA, m_localAnchorA - m_s.localCenterA);
    b2Vector2 rB = b2Mul(qB, m_localAnchorB - m_s.localCenterB);
    b2Vector2 uA = cA + rA - m_groundAnchorA;
    b2Vector2 uB = cB + rB - m_groundAnchorB;
    float lengthA = uA.Length();
    float lengthB = uB.Length();
    if (lengthA > 10.0f * b2_linearSlop)
        uA *= 1.0f / lengthA;
    else
        uA.SetZero();
    if (lengthB > 10.0f * b2_linearSlop)
        uB *= 1.0f / lengthB;
    else
        uB.SetZero();
    float ruA = b2Cross(rA, uA);
    float ruB = b2Cross(rB, uB);
    float mA = m_s.invMassA + m_s.invIA * ruA * ruA;
    float mB = m_s.invMassB + m_s.invIB * ruB * ruB;
    float mass = mA + m_ratio * m_ratio * mB;
    if (mass > 0.0f)
        mass = 1.0f / mass;
    float C = m_constant - lengthA - m_ratio * lengthB;
    float linearError = std::fabs(C);
    float impulse = -mass * C;
    b2Vector2 PA = -impulse * uA;
    b2Vector2 PB = -m_ratio * impulse * uB;
    cA += m_s.invMassA * PA;
    aA += m_s.invIA * b2Cross(rA, PA);
    cB += m_s.invMassB * PB;
    aB += m_s.invIB * b2Cross(rB, PB);
    data.positions[m_s.indexA].c = cA;
    data.positions[m_s.indexA].a = aA;
    data.positions[m_s.indexB].c = cB;
    data.positions[m_s.indexB].a = aB;
    return linearError < b2_linearSlop;
}

b2Vector2 b2PulleyJoint::WorldAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vector2 b2PulleyJoint::WorldAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vector2 b2PulleyJoint::ReactionForce(float inv_dt) const
{
    return (inv_dt * m_impulse) * m_uB;
}
float b2PulleyJoint::ReactionTorque(float) const
{
    return 0.0f;
}
float b2PulleyJoint::GetCurrentLengthA() const
{
    return b2Distance(m_bodyA->GetWorldPoint(m_localAnchorA), m_groundAnchorA);
}
float b2PulleyJoint::GetCurrentLengthB() const
{
    return b2Distance(m_bodyB->GetWorldPoint(m_localAnchorB), m_groundAnchorB);
}
void b2PulleyJoint::MoveOrigin(const b2Vector2& newOrigin)
{
    m_groundAnchorA -= newOrigin;
    m_groundAnchorB -= newOrigin;
}
void b2PulleyJoint::Dump()
{
    DumpHead("b2PulleyJointDef", this);
    DumpVec("groundAnchorA", m_groundAnchorA);
    DumpVec("groundAnchorB", m_groundAnchorB);
    DumpVec("localAnchorA", m_localAnchorA);
    DumpVec("localAnchorB", m_localAnchorB);
    DumpFloat("lengthA", m_lengthA);
    DumpFloat("lengthB", m_lengthB);
    DumpFloat("ratio", m_ratio);
    DumpTail(this);
}

// Mouse.

b2MouseJoint::b2MouseJoint(const b2MouseJointDef* def) : b2Joint(def)
{
    m_targetA = def->target;
    m_localAnchorB = def->localAnchorB;
    m_maxForce = def->maxForce;
    m_impulse.SetZero();
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_beta = 0.0f;
    m_gamma = 0.0f;
}

void b2MouseJoint::SetTarget(const b2Vector2& target)
{
    if (target.x != m_targetA.x || target.y != m_targetA.y)
        m_bodyB->SetAwake(true);
    m_targetA = target;
}

void b2MouseJoint::PrepareVelocitySolve(const b2SolverData& data)
{
    m_indexB = m_bodyB->m_islandIndex;
    m_localCenterB = m_bodyB->m_sweep.localCenter;
    m_invMassB = m_bodyB->m_invMass;
    m_invIB = m_bodyB->m_invI;
    b2Vector2 cB = data.positions[m_indexB].c;
    float aB = data.positions[m_indexB].a;
    b2Vector2 vB = data.velocities[m_indexB].v;
    float wB = data.velocities[m_indexB].w;
    b2Rotation qB(aB);
    float mass = m_bodyB->GetMass();

    float omega = kTwoPi * b2MaxF(m_frequencyHz, 0.0001f);
    float d = 2.0f * mass * m_dampingRatio * omega;
    float k = mass * (omega * omega);
    float h = data.step.dt;
    if (d + h * k <= b2_epsilon)
        k = b2_epsilon;
    m_gamma = h * (d + h * k);
    if (m_gamma != 0.0f)
        m_gamma = 1.0f / m_gamma;
    m_beta = h * k * m_gamma;

    m_rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    b2Matrix22 K;
    K.ex.x = m_invMassB + m_invIB * m_rB.y * m_rB.y + m_gamma;
    K.ex.y = -m_invIB * m_rB.x * m_rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = m_invMassB + m_invIB * m_rB.x * m_rB.x + m_gamma;
    m_mass = K.GetInverse();
    m_C = cB + m_rB - m_targetA;
    m_C *= m_beta;
    wB *= 0.98f;

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        vB += m_invMassB * m_impulse;
        wB += m_invIB * b2Cross(m_rB, m_impulse);
    }
    else
    {
        m_impulse.SetZero();
    }
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

void b2MouseJoint::SolveVelocities(const b2SolverData& data)
{
    b2Vector2 vB = data.velocities[m_indexB].v;
    float wB = data.velocities[m_indexB].w;
    b2Vector2 Cdot = vB + b2Cross(wB, m_rB);
    b2Vector2 impulse = b2Mul(m_mass, -(Cdot + m_C + m_gamma * m_impulse));
    b2Vector2 oldImpulse = m_impulse;
    m_impulse += impulse;
    float maxImpulse = data.step.dt * m_maxForce;
    if (m_impulse.LengthSquared() > maxImpulse * maxImpulse)
        m_impulse *= maxImpulse / m_impulse.Length();
    impulse = m_impulse - oldImpulse;
    vB += m_invMassB * impulse;
    wB += m_invIB * b2Cross(m_rB, impulse);
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

bool b2MouseJoint::SolvePositions(const b2SolverData&)
{
    return true;
}

b2Vector2 b2MouseJoint::WorldAnchorA() const
{
    return m_targetA;
}
b2Vector2 b2MouseJoint::WorldAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vector2 b2MouseJoint::ReactionForce(float inv_dt) const
{
    return inv_dt * m_impulse;
}
float b2MouseJoint::ReactionTorque(float) const
{
    return 0.0f;
}
void b2MouseJoint::MoveOrigin(const b2Vector2& newOrigin)
{
    m_targetA -= newOrigin;
}
void b2MouseJoint::Dump()
{
    b2Print("Mouse joint dumping is not supported.\n");
}

// Gear.

b2GearJoint::b2GearJoint(const b2GearJointDef* def) : b2Joint(def)
{
    m_joint1 = def->joint1;
    m_joint2 = def->joint2;
    m_typeA = m_joint1->GetType();
    m_typeB = m_joint2->GetType();
    float coordinateA, coordinateB;

    m_bodyC = m_joint1->GetBodyA();
    m_bodyA = m_joint1->GetBodyB();
    b2Pose xfA = m_bodyA->m_xf;
    float aA = m_bodyA->m_sweep.a;
    b2Pose xfC = m_bodyC->m_xf;
    float aC = m_bodyC->m_sweep.a;
    m_localAnchorA.SetZero();
    m_localAnchorC.SetZero();
    m_localAxisC.SetZero();
    if (m_typeA == e_revoluteJoint)
    {
        b2RevoluteJoint* revolute = static_cast<b2RevoluteJoint*>(def->joint1);
        m_referenceAngleA = revolute->m_referenceAngle;
        coordinateA = aA - aC - m_referenceAngleA;
    }
    else
    {
        b2PrismaticJoint* prismatic = static_cast<b2PrismaticJoint*>(def->joint1);
        m_localAnchorC = prismatic->m_localAnchorA;
        m_localAnchorA = prismatic->m_localAnchorB;
        m_referenceAngleA = prismatic->m_referenceAngle;
        m_localAxisC = prismatic->m_localXAxisA;
        b2Vector2 pC = m_localAnchorC;
        b2Vector2 pA = b2MulT(xfC.q, b2Mul(xfA.q, m_localAnchorA) + (xfA.p - xfC.p));
        coordinateA = b2Dot(pA - pC, m_localAxisC);
    }

    m_bodyD = m_joint2->GetBodyA();
    m_bodyB = m_joint2->GetBodyB();
    b2Pose xfB = m_bodyB->m_xf;
    float aB = m_bodyB->m_sweep.a;
    b2Pose xfD = m_bodyD->m_xf;
    float aD = m_bodyD->m_sweep.a;
    m_localAnchorB.SetZero();
    m_localAnchorD.SetZero();
    m_localAxisD.SetZero();
    if (m_typeB == e_revoluteJoint)
    {
        b2RevoluteJoint* revolute = static_cast<b2RevoluteJoint*>(def->joint2);
        m_referenceAngleB = revolute->m_referenceAngle;
        coordinateB = aB - aD - m_referenceAngleB;
    }
    else
    {
        b2PrismaticJoint* prismatic = static_cast<b2PrismaticJoint*>(def->joint2);
        m_localAnchorD = prismatic->m_localAnchorA;
        m_localAnchorB = prismatic->m_localAnchorB;
        m_referenceAngleB = prismatic->m_referenceAngle;
        m_localAxisD = prismatic->m_localXAxisA;
        b2Vector2 pD = m_localAnchorD;
        b2Vector2 pB = b2MulT(xfD.q, b2Mul(xfB.q, m_localAnchorB) + (xfB.p - xfD.p));
        coordinateB = b2Dot(pB - pD, m_localAxisD);
    }
    m_ratio = def->ratio;
    m_constant = coordinateA + m_ratio * coordinateB;
    m_impulse = 0.0f;
    m_mass = 0.0f;
}

void b2GearJoint::PrepareVelocitySolve(const b2SolverData& data)
{
    m_indexA = m_bodyA->m_islandIndex;
    m_indexB = m_bodyB->m_islandIndex;
    m_indexC = m_bodyC->m_islandIndex;
    m_indexD = m_bodyD->m_islandIndex;
    m_lcA = m_bodyA->m_sweep.localCenter;
    m_lcB = m_bodyB->m_sweep.localCenter;
    m_lcC = m_bodyC->m_sweep.localCenter;
    m_lcD = m_bodyD->m_sweep.localCenter;
    m_mA = m_bodyA->m_invMass;
    m_mB = m_bodyB->m_invMass;
    m_mC = m_bodyC->m_invMass;
    m_mD = m_bodyD->m_invMass;
    m_iA = m_bodyA->m_invI;
    m_iB = m_bodyB->m_invI;
    m_iC = m_bodyC->m_invI;
    m_iD = m_bodyD->m_invI;

    float aA = data.positions[m_indexA].a;
    b2Vector2 vA = data.velocities[m_indexA].v;
    float wA = data.velocities[m_indexA].w;
    float aB = data.positions[m_indexB].a;
    b2Vector2 vB = data.velocities[m_indexB].v;
    float wB = data.velocities[m_indexB].w;
    float aC = data.positions[m_indexC].a;
    b2Vector2 vC = data.velocities[m_indexC].v;
    float wC = data.velocities[m_indexC].w;
    float aD = data.positions[m_indexD].a;
    b2Vector2 vD = data.velocities[m_indexD].v;
    float wD = data.velocities[m_indexD].w;
    b2Rotation qA(aA), qB(aB), qC(aC), qD(aD);

    m_mass = 0.0f;
    if (m_typeA == e_revoluteJoint)
    {
        m_JvAC.SetZero();
        m_JwA = 1.0f;
        m_JwC = 1.0f;
        m_mass += m_iA + m_iC;
    }
    else
    {
        b2Vector2 u = b2Mul(qC, m_localAxisC);
        b2Vector2 rC = b2Mul(qC, m_localAnchorC - m_lcC);
        b2Vector2 rA = b2Mul(qA, m_localAnchorA - m_lcA);
        m_JvAC = u;
        m_JwC = b2Cross(rC, u);
        m_JwA = b2Cross(rA, u);
        m_mass += m_mC + m_mA + m_iC * m_JwC * m_JwC + m_iA * m_JwA * m_JwA;
    }
    if (m_typeB == e_revoluteJoint)
    {
        m_JvBD.SetZero();
        m_JwB = m_ratio;
        m_JwD = m_ratio;
        m_mass += m_ratio * m_ratio * (m_iB + m_iD);
    }
    else
    {
        b2Vector2 u = b2Mul(qD, m_localAxisD);
        b2Vector2 rD = b2Mul(qD, m_localAnchorD - m_lcD);
        b2Vector2 rB = b2Mul(qB, m_localAnchorB - m_lcB);
        m_JvBD = m_ratio * u;
        m_JwD = m_ratio * b2Cross(rD, u);
        m_JwB = m_ratio * b2Cross(rB, u);
        m_mass += m_ratio * m_ratio * (m_mD + m_mB) + m_iD * m_JwD * m_JwD + m_iB * m_JwB * m_JwB;
    }
    m_mass = m_mass > 0.0f ? 1.0f / m_mass : 0.0f;

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        vA += (m_mA * m_impulse) * m_JvAC;
        wA += m_iA * m_impulse * m_JwA;
        vB += (m_mB * m_impulse) * m_JvBD;
        wB += m_iB * m_impulse * m_JwB;
        vC -= (m_mC * m_impulse) * m_JvAC;
        wC -= m_iC * m_impulse * m_JwC;
        vD -= (m_mD * m_impulse) * m_JvBD;
        wD -= m_iD * m_impulse * m_JwD;
    }
    else
    {
        m_impulse = 0.0f;
    }
    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
    data.velocities[m_indexC].v = vC;
    data.velocities[m_indexC].w = wC;
    data.velocities[m_indexD].v = vD;
    data.velocities[m_indexD].w = wD;
}

void b2GearJoint::SolveVelocities(const b2SolverData& data)
{
    b2Vector2 vA = data.velocities[m_indexA].v;
    float wA = data.velocities[m_indexA].w;
    b2Vector2 vB = data.velocities[m_indexB].v;
    float wB = data.velocities[m_indexB].w;
    b2Vector2 vC = data.velocities[m_indexC].v;
    float wC = data.velocities[m_indexC].w;
    b2Vector2 vD = data.velocities[m_indexD].v;
    float wD = data.velocities[m_indexD].w;
    float Cdot = b2Dot(m_JvAC, vA - vC) + b2Dot(m_JvBD, vB - vD);
    Cdot += (m_JwA * wA - m_JwC * wC) + (m_JwB * wB - m_JwD * wD);
    float impulse = -m_mass * Cdot;
    m_impulse += impulse;
    vA += (m_mA * impulse) * m_JvAC;
    wA += m_iA * impulse * m_JwA;
    vB += (m_mB * impulse) * m_JvBD;
    wB += m_iB * impulse * m_JwB;
    vC -= (m_mC * impulse) * m_JvAC;
    wC -= m_iC * impulse * m_JwC;
    vD -= (m_mD * impulse) * m_JvBD;
    wD -= m_iD * impulse * m_JwD;
    data.velocities[m_indexA].v = vA;
    data.velocities[m_indexA].w = wA;
    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
    data.velocities[m_indexC].v = vC;
    data.velocities[m_indexC].w = wC;
    data.velocities[m_indexD].v = vD;
    data.velocities[m_indexD].w = wD;
}

bool b2GearJoint::SolvePositions(const b2SolverData& data)
{
    b2Vector2 cA = data.positions[m_indexA].c;
    float aA = data.positions[m_indexA].a;
    b2Vector2 cB = data.positions[m_indexB].c;
    float aB = data.positions[m_indexB].a;
    b2Vector2 cC = data.positions[m_indexC].c;
    float aC = data.positions[m_indexC].a;
    b2Vector2 cD = data.positions[m_indexD].c;
    float aD = data.positions[m_indexD].a;
    b2Rotation qA(aA), qB(aB), qC(aC), qD(aD);
    float coordinateA, coordinateB;
    b2Vector2 JvAC, JvBD;
    float JwA, JwB, JwC, JwD;
    float mass = 0.0f;
    if (m_typeA == e_revoluteJoint)
    {
        JvAC.SetZero();
        JwA = 1.0f;
        JwC = 1.0f;
        mass += m_iA + m_iC;
        coordinateA = aA - aC - m_referenceAngleA;
    }
    else
    {
        b2Vector2 u = b2Mul(qC, m_localAxisC);
        b2Vector2 rC = b2Mul(qC, m_localAnchorC - m_lcC);
        b2Vector2 rA = b2Mul(qA, m_localAnchorA - m_lcA);
        JvAC = u;
        JwC = b2Cross(rC, u);
        JwA = b2Cross(rA, u);
        mass += m_mC + m_mA + m_iC * JwC * JwC + m_iA * JwA * JwA;
        b2Vector2 pC = m_localAnchorC - m_lcC;
        b2Vector2 pA = b2MulT(qC, rA + (cA - cC));
        coordinateA = b2Dot(pA - pC, m_localAxisC);
    }
    if (m_typeB == e_revoluteJoint)
    {
        JvBD.SetZero();
        JwB = m_ratio;
        JwD = m_ratio;
        mass += m_ratio * m_ratio * (m_iB + m_iD);
        coordinateB = aB - aD - m_referenceAngleB;
    }
    else
    {
        b2Vector2 u = b2Mul(qD, m_localAxisD);
        b2Vector2 rD = b2Mul(qD, m_localAnchorD - m_lcD);
        b2Vector2 rB = b2Mul(qB, m_localAnchorB - m_lcB);
        JvBD = m_ratio * u;
        JwD = m_ratio * b2Cross(rD, u);
        JwB = m_ratio * b2Cross(rB, u);
        mass += m_ratio * m_ratio * (m_mD + m_mB) + m_iD * JwD * JwD + m_iB * JwB * JwB;
        b2Vector2 pD = m_localAnchorD - m_lcD;
        b2Vector2 pB = b2MulT(qD, rB + (cB - cD));
        coordinateB = b2Dot(pB - pD, m_localAxisD);
    }
    float C = (coordinateA + m_ratio * coordinateB) - m_constant;
    float impulse = mass > 0.0f ? -C / mass : 0.0f;
    cA += (m_mA * impulse) * JvAC;
    aA += m_iA * impulse * JwA;
    cB += (m_mB * impulse) * JvBD;
    aB += m_iB * impulse * JwB;
    cC -= (m_mC * impulse) * JvAC;
    aC -= m_iC * impulse * JwC;
    cD -= (m_mD * impulse) * JvBD;
    aD -= m_iD * impulse * JwD;
    data.positions[m_indexA].c = cA;
    data.positions[m_indexA].a = aA;
    data.positions[m_indexB].c = cB;
    data.positions[m_indexB].a = aB;
    data.positions[m_indexC].c = cC;
    data.positions[m_indexC].a = aC;
    data.positions[m_indexD].c = cD;
    data.positions[m_indexD].a = aD;
    return true;
}

b2Vector2 b2GearJoint::WorldAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vector2 b2GearJoint::WorldAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vector2 b2GearJoint::ReactionForce(float inv_dt) const
{
    return (inv_dt * m_impulse) * m_JvAC;
}
float b2GearJoint::ReactionTorque(float inv_dt) const
{
    return inv_dt * m_impulse * m_JwA;
}
void b2GearJoint::Dump()
{
    DumpHead("b2GearJointDef", this);
    b2Print("  jd.joint1 = joints[%d];\n", m_joint1->m_index);
    b2Print("  jd.joint2 = joints[%d];\n", m_joint2->m_index);
    DumpFloat("ratio", m_ratio);
    DumpTail(this);
}

// Wheel.

b2WheelJoint::b2WheelJoint(const b2WheelJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    // Kept as given (not normalised), with its perpendicular.
    m_localXAxisA = def->localAxisA;
    m_localYAxisA = b2Cross(1.0f, m_localXAxisA);
    m_mass = 0.0f;
    m_impulse = 0.0f;
    m_motorMass = 0.0f;
    m_motorImpulse = 0.0f;
    m_springMass = 0.0f;
    m_springImpulse = 0.0f;
    m_maxMotorTorque = def->maxMotorTorque;
    m_motorSpeed = def->motorSpeed;
    m_enableMotor = def->enableMotor;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_bias = 0.0f;
    m_gamma = 0.0f;
    m_ax.SetZero();
    m_ay.SetZero();
}

void b2WheelJoint::PrepareVelocitySolve(const b2SolverData& data)
{
    m_s.Load(m_bodyA, m_bodyB);
    float mA = m_s.invMassA, mB = m_s.invMassB, iA = m_s.invIA, iB = m_s.invIB;
    b2Vector2 cA = data.positions[m_s.indexA].c;
    float aA = data.positions[m_s.indexA].a;
    b2Vector2 vA = data.velocities[m_s.indexA].v;
    float wA = data.velocities[m_s.indexA].w;
    b2Vector2 cB = data.positions[m_s.indexB].c;
    float aB = data.positions[m_s.indexB].a;
    b2Vector2 vB = data.velocities[m_s.indexB].v;
    float wB = data.velocities[m_s.indexB].w;
    b2Rotation qA(aA), qB(aB);
    b2Vector2 rA = b2Mul(qA, m_localAnchorA - m_s.localCenterA);
    b2Vector2 rB = b2Mul(qB, m_localAnchorB - m_s.localCenterB);
    b2Vector2 d = cB + rB - cA - rA;

    m_ay = b2Mul(qA, m_localYAxisA);
    m_sAy = b2Cross(d + rA, m_ay);
    m_sBy = b2Cross(rB, m_ay);
    m_mass = mA + mB + iA * m_sAy * m_sAy + iB * m_sBy * m_sBy;
    if (m_mass > 0.0f)
        m_mass = 1.0f / m_mass;

    m_springMass = 0.0f;
    m_bias = 0.0f;
    m_gamma = 0.0f;
    if (m_frequencyHz > 0.0f)
    {
        m_ax = b2Mul(qA, m_localXAxisA);
        m_sAx = b2Cross(d + rA, m_ax);
        m_sBx = b2Cross(rB, m_ax);
        float invMass = mA + mB + iA * m_sAx * m_sAx + iB * m_sBx * m_sBx;
        if (invMass > 0.0f)
        {
            m_springMass = 1.0f / invMass;
            float C = b2Dot(d, m_ax);
            float omega = kTwoPi * m_frequencyHz;
            float damp = 2.0f * m_springMass * m_dampingRatio * omega;
            float k = m_springMass * omega * omega;
            float h = data.step.dt;
            m_gamma = h * (damp + h * k);
            if (m_gamma > 0.0f)
                m_gamma = 1.0f / m_gamma;
            m_bias = C * h * k * m_gamma;
            m_springMass = invMass + m_gamma;
            if (m_springMass > 0.0f)
                m_springMass = 1.0f / m_springMass;
        }
    }
    else
    {
        m_springImpulse = 0.0f;
    }

    if (m_enableMotor)
    {
        m_motorMass = iA + iB;
        if (m_motorMass > 0.0f)
            m_motorMass = 1.0f / m_motorMass;
    }
    else
    {
        m_motorMass = 0.0f;
        m_motorImpulse = 0.0f;
    }

    // Without a spring or a motor nothing carries over: the frozen-axis wheel starts from zero.
    if (data.step.warmStarting && (m_frequencyHz > 0.0f || m_enableMotor))
    {
        m_impulse *= data.step.dtRatio;
        m_springImpulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        b2Vector2 P = m_impulse * m_ay + m_springImpulse * m_ax;
        float LA = m_impulse * m_sAy + m_springImpulse * m_sAx + m_motorImpulse;
        float LB = m_impulse * m_sBy + m_springImpulse * m_sBx + m_motorImpulse;
        vA -= m_s.invMassA * P;
        wA -= m_s.invIA * LA;
        vB += m_s.invMassB * P;
        wB += m_s.invIB * LB;
    }
    else
    {
        m_impulse = 0.0f;
        m_springImpulse = 0.0f;
        m_motorImpulse = 0.0f;
    }
    data.velocities[m_s.indexA].v = vA;
    data.velocities[m_s.indexA].w = wA;
    data.velocities[m_s.indexB].v = vB;
    data.velocities[m_s.indexB].w = wB;
}

void b2WheelJoint::SolveVelocities(const b2SolverData& data)
{
    float mA = m_s.invMassA, mB = m_s.invMassB, iA = m_s.invIA, iB = m_s.invIB;
    b2Vector2 vA = data.velocities[m_s.indexA].v;
    float wA = data.velocities[m_s.indexA].w;
    b2Vector2 vB = data.velocities[m_s.indexB].v;
    float wB = data.velocities[m_s.indexB].w;
    if (m_frequencyHz > 0.0f)
    {
        float Cdot = b2Dot(m_ax, vB - vA) + m_sBx * wB - m_sAx * wA;
        float impulse = -m_springMass * (Cdot + m_bias + m_gamma * m_springImpulse);
        m_springImpulse += impulse;
        b2Vector2 P = impulse * m_ax;
        float LA = impulse * m_sAx;
        float LB = impulse * m_sBx;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }
    if (m_enableMotor)
    {
        float Cdot = wB - wA - m_motorSpeed;
        float impulse = -m_motorMass * Cdot;
        float oldImpulse = m_motorImpulse;
        float maxImpulse = data.step.dt * m_maxMotorTorque;
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        wA -= iA * impulse;
        wB += iB * impulse;
    }
    {
        float Cdot = b2Dot(m_ay, vB - vA) + m_sBy * wB - m_sAy * wA;
        float impulse = -m_mass * Cdot;
        m_impulse += impulse;
        b2Vector2 P = impulse * m_ay;
        float LA = impulse * m_sAy;
        float LB = impulse * m_sBy;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }
    data.velocities[m_s.indexA].v = vA;
    data.velocities[m_s.indexA].w = wA;
    data.velocities[m_s.indexB].v = vB;
    data.velocities[m_s.indexB].w = wB;
}

bool b2WheelJoint::SolvePositions(const b2SolverData& data)
{
    b2Vector2 cA = data.positions[m_s.indexA].c;
    float aA = data.positions[m_s.indexA].a;
    b2Vector2 cB = data.positions[m_s.indexB].c;
    float aB = data.positions[m_s.indexB].a;
    b2Rotation qA(aA), qB(aB);
    b2Vector2 rA = b2Mul(qA, m_localAnchorA - m_s.localCenterA);
    b2Vector2 rB = b2Mul(qB, m_localAnchorB - m_s.localCenterB);
    b2Vector2 d = (cB - cA) + rB - rA;
    b2Vector2 ay = b2Mul(qA, m_localYAxisA);
    float sAy = b2Cross(d + rA, ay);
    float sBy = b2Cross(rB, ay);
    float C = b2Dot(d, ay);
    // The effective mass uses the lever arms stored by PrepareVelocitySolve.
    float k = m_s.invMassA + m_s.invMassB + m_s.invIA * m_sAy * m_sAy + m_s.invIB * m_sBy * m_sBy;
    float impulse = k != 0.0f ? -C / k : 0.0f;
    b2Vector2 P = impulse * ay;
    float LA = impulse * sAy;
    float LB = impulse * sBy;
    cA -= m_s.invMassA * P;
    aA -= m_s.invIA * LA;
    cB += m_s.invMassB * P;
    aB += m_s.invIB * LB;
    data.positions[m_s.indexA].c = cA;
    data.positions[m_s.indexA].a = aA;
    data.positions[m_s.indexB].c = cB;
    data.positions[m_s.indexB].a = aB;
    return std::fabs(C) <= b2_linearSlop;
}

b2Vector2 b2WheelJoint::WorldAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vector2 b2WheelJoint::WorldAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vector2 b2WheelJoint::ReactionForce(float inv_dt) const
{
    return inv_dt * (m_impulse * m_ay + m_springImpulse * m_ax);
}
float b2WheelJoint::ReactionTorque(float inv_dt) const
{
    return inv_dt * m_motorImpulse;
}
void b2WheelJoint::Dump()
{
    DumpHead("b2WheelJointDef", this);
    DumpVec("localAnchorA", m_localAnchorA);
    DumpVec("localAnchorB", m_localAnchorB);
    DumpVec("localAxisA", m_localXAxisA);
    DumpBool("enableMotor", m_enableMotor);
    DumpFloat("motorSpeed", m_motorSpeed);
    DumpFloat("maxMotorTorque", m_maxMotorTorque);
    DumpFloat("frequencyHz", m_frequencyHz);
    DumpFloat("dampingRatio", m_dampingRatio);
    DumpTail(this);
}

// Weld.

b2WeldJoint::b2WeldJoint(const b2WeldJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_referenceAngle = def->referenceAngle;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_impulse.SetZero();
    m_bias = 0.0f;
    m_gamma = 0.0f;
}

void b2WeldJoint::PrepareVelocitySolve(const b2SolverData& data)
{
    m_s.Load(m_bodyA, m_bodyB);
    float aA = data.positions[m_s.indexA].a;
    b2Vector2 vA = data.velocities[m_s.indexA].v;
    float wA = data.velocities[m_s.indexA].w;
    float aB = data.positions[m_s.indexB].a;
    b2Vector2 vB = data.velocities[m_s.indexB].v;
    float wB = data.velocities[m_s.indexB].w;
    b2Rotation qA(aA), qB(aB);
    m_rA = b2Mul(qA, m_localAnchorA - m_s.localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_s.localCenterB);
    float mA = m_s.invMassA, mB = m_s.invMassB, iA = m_s.invIA, iB = m_s.invIB;
    b2Matrix33 K;
    K.ex.x = mA + mB + m_rA.y * m_rA.y * iA + m_rB.y * m_rB.y * iB;
    K.ey.x = -m_rA.y * m_rA.x * iA - m_rB.y * m_rB.x * iB;
    K.ez.x = -m_rA.y * iA - m_rB.y * iB;
    K.ex.y = K.ey.x;
    K.ey.y = mA + mB + m_rA.x * m_rA.x * iA + m_rB.x * m_rB.x * iB;
    K.ez.y = m_rA.x * iA + m_rB.x * iB;
    K.ex.z = K.ez.x;
    K.ey.z = K.ez.y;
    K.ez.z = iA + iB;

    if (m_frequencyHz > 0.0f)
    {
        K.GetInverse22(&m_mass);
        float invM = iA + iB;
        float m = invM > 0.0f ? 1.0f / invM : 0.0f;
        float C = aB - aA - m_referenceAngle;
        Soften(m, m_frequencyHz, m_dampingRatio, data.step.dt, C, &m_gamma, &m_bias);
        invM += m_gamma;
        m_mass.ez.z = invM != 0.0f ? 1.0f / invM : 0.0f;
    }
    else if (K.ez.z == 0.0f)
    {
        K.GetInverse22(&m_mass);
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }
    else
    {
        K.GetSymInverse33(&m_mass);
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        b2Vector2 P(m_impulse.x, m_impulse.y);
        vA -= mA * P;
        wA -= iA * (b2Cross(m_rA, P) + m_impulse.z);
        vB += mB * P;
        wB += iB * (b2Cross(m_rB, P) + m_impulse.z);
    }
    else
    {
        m_impulse.SetZero();
    }
    data.velocities[m_s.indexA].v = vA;
    data.velocities[m_s.indexA].w = wA;
    data.velocities[m_s.indexB].v = vB;
    data.velocities[m_s.indexB].w = wB;
}

void b2WeldJoint::SolveVelocities(const b2SolverData& data)
{
    b2Vector2 vA = data.velocities[m_s.indexA].v;
    float wA = data.velocities[m_s.indexA].w;
    b2Vector2 vB = data.velocities[m_s.indexB].v;
    float wB = data.velocities[m_s.indexB].w;
    float mA = m_s.invMassA, mB = m_s.invMassB, iA = m_s.invIA, iB = m_s.invIB;
    if (m_frequencyHz > 0.0f)
    {
        float Cdot2 = wB - wA;
        float impulse2 = -m_mass.ez.z * (Cdot2 + m_bias + m_gamma * m_impulse.z);
        m_impulse.z += impulse2;
        wA -= iA * impulse2;
        wB += iB * impulse2;
        b2Vector2 Cdot1 = vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA);
        b2Vector2 impulse1 = -b2Mul22(m_mass, Cdot1);
        m_impulse.x += impulse1.x;
        m_impulse.y += impulse1.y;
        vA -= mA * impulse1;
        wA -= iA * b2Cross(m_rA, impulse1);
        vB += mB * impulse1;
        wB += iB * b2Cross(m_rB, impulse1);
    }
    else
    {
        b2Vector2 Cdot1 = vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA);
        float Cdot2 = wB - wA;
        b2Vector3 Cdot(Cdot1.x, Cdot1.y, Cdot2);
        b2Vector3 impulse = -b2Mul(m_mass, Cdot);
        m_impulse += impulse;
        b2Vector2 P(impulse.x, impulse.y);
        vA -= mA * P;
        wA -= iA * (b2Cross(m_rA, P) + impulse.z);
        vB += mB * P;
        wB += iB * (b2Cross(m_rB, P) + impulse.z);
    }
    data.velocities[m_s.indexA].v = vA;
    data.velocities[m_s.indexA].w = wA;
    data.velocities[m_s.indexB].v = vB;
    data.velocities[m_s.indexB].w = wB;
}

bool b2WeldJoint::SolvePositions(const b2SolverData& data)
{
    b2Vector2 cA = data.positions[m_s.indexA].c;
    float aA = data.positions[m_s.indexA].a;
    b2Vector2 cB = data.positions[m_s.indexB].c;
    float aB = data.positions[m_s.indexB].a;
    b2Rotation qA(aA), qB(aB);
    float mA = m_s.invMassA, mB = m_s.invMassB, iA = m_s.invIA, iB = m_s.invIB;
    b2Vector2 rA = b2Mul(qA, m_localAnchorA - m_s.localCenterA);
    b2Vector2 rB = b2Mul(qB, m_localAnchorB - m_s.localCenterB);
    float positionError, angularError;
    b2Matrix33 K;
    K.ex.x = mA + mB + rA.y * rA.y * iA + rB.y * rB.y * iB;
    K.ey.x = -rA.y * rA.x * iA - rB.y * rB.x * iB;
    K.ez.x = -rA.y * iA - rB.y * iB;
    K.ex.y = K.ey.x;
    K.ey.y = mA + mB + rA.x * rA.x * iA + rB.x * rB.x * iB;
    K.ez.y = rA.x * iA + rB.x * iB;
    K.ex.z = K.ez.x;
    K.ey.z = K.ez.y;
    K.ez.z = iA + iB;
    if (m_frequencyHz > 0.0f)
    {
        b2Vector2 C1 = cB + rB - cA - rA;
        positionError = C1.Length();
        angularError = 0.0f;
        b2Vector2 P = -K.Solve22(C1);
        cA -= mA * P;
        aA -= iA * b2Cross(rA, P);
        cB += mB * P;
        aB += iB * b2Cross(rB, P);
    }
    else
    {
        b2Vector2 C1 = cB + rB - cA - rA;
        float C2 = aB - aA - m_referenceAngle;
        positionError = C1.Length();
        angularError = std::fabs(C2);
        b2Vector3 impulse;
        if (K.ez.z > 0.0f)
        {
            impulse = -K.Solve33(b2Vector3(C1.x, C1.y, C2));
        }
        else
        {
            b2Vector2 impulse2 = -K.Solve22(C1);
            impulse = b2Vector3(impulse2.x, impulse2.y, 0.0f);
        }
        b2Vector2 P(impulse.x, impulse.y);
        cA -= mA * P;
        aA -= iA * (b2Cross(rA, P) + impulse.z);
        cB += mB * P;
        aB += iB * (b2Cross(rB, P) + impulse.z);
    }
    data.positions[m_s.indexA].c = cA;
    data.positions[m_s.indexA].a = aA;
    data.positions[m_s.indexB].c = cB;
    data.positions[m_s.indexB].a = aB;
    return positionError <= b2_linearSlop && angularError <= b2_angularSlop;
}

b2Vector2 b2WeldJoint::WorldAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vector2 b2WeldJoint::WorldAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vector2 b2WeldJoint::ReactionForce(float inv_dt) const
{
    return inv_dt * b2Vector2(m_impulse.x, m_impulse.y);
}
float b2WeldJoint::ReactionTorque(float inv_dt) const
{
    return inv_dt * m_impulse.z;
}
void b2WeldJoint::Dump()
{
    DumpHead("b2WeldJointDef", this);
    DumpVec("localAnchorA", m_localAnchorA);
    DumpVec("localAnchorB", m_localAnchorB);
    DumpFloat("referenceAngle", m_referenceAngle);
    DumpFloat("frequencyHz", m_frequencyHz);
    DumpFloat("dampingRatio", m_dampingRatio);
    DumpTail(this);
}

// Friction.

b2FrictionJoint::b2FrictionJoint(const b2FrictionJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_linearImpulse.SetZero();
    m_angularImpulse = 0.0f;
    m_maxForce = def->maxForce;
    m_maxTorque = def->maxTorque;
    m_angularMass = 0.0f;
}

void b2FrictionJoint::PrepareVelocitySolve(const b2SolverData& data)
{
    m_s.Load(m_bodyA, m_bodyB);
    float aA = data.positions[m_s.indexA].a;
    b2Vector2 vA = data.velocities[m_s.indexA].v;
    float wA = data.velocities[m_s.indexA].w;
    float aB = data.positions[m_s.indexB].a;
    b2Vector2 vB = data.velocities[m_s.indexB].v;
    float wB = data.velocities[m_s.indexB].w;
    b2Rotation qA(aA), qB(aB);
    m_rA = b2Mul(qA, m_localAnchorA - m_s.localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_s.localCenterB);
    float mA = m_s.invMassA, mB = m_s.invMassB, iA = m_s.invIA, iB = m_s.invIB;
    b2Matrix22 K;
    K.ex.x = mA + mB + iA * m_rA.y * m_rA.y + iB * m_rB.y * m_rB.y;
    K.ex.y = -iA * m_rA.x * m_rA.y - iB * m_rB.x * m_rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mA + mB + iA * m_rA.x * m_rA.x + iB * m_rB.x * m_rB.x;
    m_linearMass = K.GetInverse();
    m_angularMass = iA + iB;
    if (m_angularMass > 0.0f)
        m_angularMass = 1.0f / m_angularMass;
    if (data.step.warmStarting)
    {
        m_linearImpulse *= data.step.dtRatio;
        m_angularImpulse *= data.step.dtRatio;
        b2Vector2 P = m_linearImpulse;
        vA -= mA * P;
        wA -= iA * (b2Cross(m_rA, P) + m_angularImpulse);
        vB += mB * P;
        wB += iB * (b2Cross(m_rB, P) + m_angularImpulse);
    }
    else
    {
        m_linearImpulse.SetZero();
        m_angularImpulse = 0.0f;
    }
    data.velocities[m_s.indexA].v = vA;
    data.velocities[m_s.indexA].w = wA;
    data.velocities[m_s.indexB].v = vB;
    data.velocities[m_s.indexB].w = wB;
}

void b2FrictionJoint::SolveVelocities(const b2SolverData& data)
{
    b2Vector2 vA = data.velocities[m_s.indexA].v;
    float wA = data.velocities[m_s.indexA].w;
    b2Vector2 vB = data.velocities[m_s.indexB].v;
    float wB = data.velocities[m_s.indexB].w;
    float mA = m_s.invMassA, mB = m_s.invMassB, iA = m_s.invIA, iB = m_s.invIB;
    float h = data.step.dt;
    {
        float Cdot = wB - wA;
        float impulse = -m_angularMass * Cdot;
        float oldImpulse = m_angularImpulse;
        float maxImpulse = h * m_maxTorque;
        m_angularImpulse = b2Clamp(m_angularImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_angularImpulse - oldImpulse;
        wA -= iA * impulse;
        wB += iB * impulse;
    }
    {
        b2Vector2 Cdot = vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA);
        b2Vector2 impulse = -b2Mul(m_linearMass, Cdot);
        b2Vector2 oldImpulse = m_linearImpulse;
        m_linearImpulse += impulse;
        float maxImpulse = h * m_maxForce;
        if (m_linearImpulse.LengthSquared() > maxImpulse * maxImpulse)
        {
            m_linearImpulse.Normalize();
            m_linearImpulse *= maxImpulse;
        }
        impulse = m_linearImpulse - oldImpulse;
        vA -= mA * impulse;
        wA -= iA * b2Cross(m_rA, impulse);
        vB += mB * impulse;
        wB += iB * b2Cross(m_rB, impulse);
    }
    data.velocities[m_s.indexA].v = vA;
    data.velocities[m_s.indexA].w = wA;
    data.velocities[m_s.indexB].v = vB;
    data.velocities[m_s.indexB].w = wB;
}

bool b2FrictionJoint::SolvePositions(const b2SolverData&)
{
    return true;
}

b2Vector2 b2FrictionJoint::WorldAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vector2 b2FrictionJoint::WorldAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vector2 b2FrictionJoint::ReactionForce(float inv_dt) const
{
    return inv_dt * m_linearImpulse;
}
float b2FrictionJoint::ReactionTorque(float inv_dt) const
{
    return inv_dt * m_angularImpulse;
}
void b2FrictionJoint::Dump()
{
    DumpHead("b2FrictionJointDef", this);
    DumpVec("localAnchorA", m_localAnchorA);
    DumpVec("localAnchorB", m_localAnchorB);
    DumpFloat("maxForce", m_maxForce);
    DumpFloat("maxTorque", m_maxTorque);
    DumpTail(this);
}

// Rope.

b2RopeJoint::b2RopeJoint(const b2RopeJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_maxLength = def->maxLength;
    m_mass = 0.0f;
    m_impulse = 0.0f;
    m_state = e_inactiveLimit;
    m_length = 0.0f;
    m_skipStep = false;
}

void b2RopeJoint::PrepareVelocitySolve(const b2SolverData& data)
{
    m_s.Load(m_bodyA, m_bodyB);
    b2Vector2 cA = data.positions[m_s.indexA].c;
    float aA = data.positions[m_s.indexA].a;
    b2Vector2 vA = data.velocities[m_s.indexA].v;
    float wA = data.velocities[m_s.indexA].w;
    b2Vector2 cB = data.positions[m_s.indexB].c;
    float aB = data.positions[m_s.indexB].a;
    b2Vector2 vB = data.velocities[m_s.indexB].v;
    float wB = data.velocities[m_s.indexB].w;
    b2Rotation qA(aA), qB(aB);
    m_rA = b2Mul(qA, m_localAnchorA - m_s.localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_s.localCenterB);
    m_u = cB + m_rB - cA - m_rA;
    m_length = m_u.Length();
    float C = m_length - m_maxLength;
    m_state = C > 0.0f ? e_atUpperLimit : e_inactiveLimit;
    m_skipStep = false;
    if (m_length > b2_linearSlop)
    {
        m_u *= 1.0f / m_length;
    }
    else
    {
        // Anchors on top of each other: no direction, nothing to do this step.
        m_u.SetZero();
        m_mass = 0.0f;
        m_impulse = 0.0f;
        m_skipStep = true;
        return;
    }
    float crA = b2Cross(m_rA, m_u);
    float crB = b2Cross(m_rB, m_u);
    float invMass = m_s.invMassA + m_s.invIA * crA * crA + m_s.invMassB + m_s.invIB * crB * crB;
    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        b2Vector2 P = m_impulse * m_u;
        vA -= m_s.invMassA * P;
        wA -= m_s.invIA * b2Cross(m_rA, P);
        vB += m_s.invMassB * P;
        wB += m_s.invIB * b2Cross(m_rB, P);
    }
    else
    {
        m_impulse = 0.0f;
    }
    data.velocities[m_s.indexA].v = vA;
    data.velocities[m_s.indexA].w = wA;
    data.velocities[m_s.indexB].v = vB;
    data.velocities[m_s.indexB].w = wB;
}

void b2RopeJoint::SolveVelocities(const b2SolverData& data)
{
    if (m_skipStep)
        return;
    b2Vector2 vA = data.velocities[m_s.indexA].v;
    float wA = data.velocities[m_s.indexA].w;
    b2Vector2 vB = data.velocities[m_s.indexB].v;
    float wB = data.velocities[m_s.indexB].w;
    b2Vector2 vpA = vA + b2Cross(wA, m_rA);
    b2Vector2 vpB = vB + b2Cross(wB, m_rB);
    float C = m_length - m_maxLength;
    float Cdot = b2Dot(m_u, vpB - vpA);
    if (C < 0.0f)
        Cdot += data.step.inv_dt * C;
    float impulse = -m_mass * Cdot;
    float oldImpulse = m_impulse;
    m_impulse = b2MinF(0.0f, m_impulse + impulse);
    impulse = m_impulse - oldImpulse;
    b2Vector2 P = impulse * m_u;
    vA -= m_s.invMassA * P;
    wA -= m_s.invIA * b2Cross(m_rA, P);
    vB += m_s.invMassB * P;
    wB += m_s.invIB * b2Cross(m_rB, P);
    data.velocities[m_s.indexA].v = vA;
    data.velocities[m_s.indexA].w = wA;
    data.velocities[m_s.indexB].v = vB;
    data.velocities[m_s.indexB].w = wB;
}

bool b2RopeJoint::SolvePositions(const b2SolverData& data)
{
    if (m_skipStep)
        return true;
    b2Vector2 cA = data.positions[m_s.indexA].c;
    float aA = data.positions[m_s.indexA].a;
    b2Vector2 cB = data.positions[m_s.indexB].c;
    float aB = data.positions[m_s.indexB].a;
    b2Rotation qA(aA), qB(aB);
    b2Vector2 rA = b2Mul(qA, m_localAnchorA - m_s.localCenterA);
    b2Vector2 rB = b2Mul(qB, m_localAnchorB - m_s.localCenterB);
    b2Vector2 u = cB + rB - cA - rA;
    float length = u.Normalize();
    float C = b2Clamp(length - m_maxLength, 0.0f, b2_maxLinearCorrection);
    float impulse = -m_mass * C;
    b2Vector2 P = impulse * u;
    cA -= m_s.invMassA * P;
    aA -= m_s.invIA * b2Cross(rA, P);
    cB += m_s.invMassB * P;
    aB += m_s.invIB * b2Cross(rB, P);
    data.positions[m_s.indexA].c = cA;
    data.positions[m_s.indexA].a = aA;
    data.positions[m_s.indexB].c = cB;
    data.positions[m_s.indexB].a = aB;
    return length - m_maxLength < b2_linearSlop;
}

b2Vector2 b2RopeJoint::WorldAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vector2 b2RopeJoint::WorldAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vector2 b2RopeJoint::ReactionForce(float inv_dt) const
{
    return (inv_dt * m_impulse) * m_u;
}
float b2RopeJoint::ReactionTorque(float) const
{
    return 0.0f;
}
void b2RopeJoint::Dump()
{
    DumpHead("b2RopeJointDef", this);
    DumpVec("localAnchorA", m_localAnchorA);
    DumpVec("localAnchorB", m_localAnchorB);
    DumpFloat("maxLength", m_maxLength);
    DumpTail(this);
}

// Motor.

b2MotorJoint::b2MotorJoint(const b2MotorJointDef* def) : b2Joint(def)
{
    m_linearOffset = def->linearOffset;
    m_angularOffset = def->angularOffset;
    m_linearImpulse.SetZero();
    m_angularImpulse = 0.0f;
    m_maxForce = def->maxForce;
    m_maxTorque = def->maxTorque;
    m_correctionFactor = def->correctionFactor;
    m_angularMass = 0.0f;
    m_angularError = 0.0f;
}

void b2MotorJoint::PrepareVelocitySolve(const b2SolverData& data)
{
    m_s.Load(m_bodyA, m_bodyB);
    b2Vector2 cA = data.positions[m_s.indexA].c;
    float aA = data.positions[m_s.indexA].a;
    b2Vector2 vA = data.velocities[m_s.indexA].v;
    float wA = data.velocities[m_s.indexA].w;
    b2Vector2 cB = data.positions[m_s.indexB].c;
    float aB = data.positions[m_s.indexB].a;
    b2Vector2 vB = data.velocities[m_s.indexB].v;
    float wB = data.velocities[m_s.indexB].w;
    b2Rotation qA(aA), qB(aB);
    m_rA = b2Mul(qA, -m_s.localCenterA);
    m_rB = b2Mul(qB, -m_s.localCenterB);
    float mA = m_s.invMassA, mB = m_s.invMassB, iA = m_s.invIA, iB = m_s.invIB;
    b2Matrix22 K;
    K.ex.x = mA + mB + iA * m_rA.y * m_rA.y + iB * m_rB.y * m_rB.y;
    K.ex.y = -iA * m_rA.x * m_rA.y - iB * m_rB.x * m_rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mA + mB + iA * m_rA.x * m_rA.x + iB * m_rB.x * m_rB.x;
    m_linearMass = K.GetInverse();
    m_angularMass = iA + iB;
    if (m_angularMass > 0.0f)
        m_angularMass = 1.0f / m_angularMass;
    m_linearError = cB + m_rB - cA - m_rA - b2Mul(qA, m_linearOffset);
    m_angularError = aB - aA - m_angularOffset;
    if (data.step.warmStarting)
    {
        m_linearImpulse *= data.step.dtRatio;
        m_angularImpulse *= data.step.dtRatio;
        b2Vector2 P = m_linearImpulse;
        vA -= mA * P;
        wA -= iA * (b2Cross(m_rA, P) + m_angularImpulse);
        vB += mB * P;
        wB += iB * (b2Cross(m_rB, P) + m_angularImpulse);
    }
    else
    {
        m_linearImpulse.SetZero();
        m_angularImpulse = 0.0f;
    }
    data.velocities[m_s.indexA].v = vA;
    data.velocities[m_s.indexA].w = wA;
    data.velocities[m_s.indexB].v = vB;
    data.velocities[m_s.indexB].w = wB;
}

void b2MotorJoint::SolveVelocities(const b2SolverData& data)
{
    b2Vector2 vA = data.velocities[m_s.indexA].v;
    float wA = data.velocities[m_s.indexA].w;
    b2Vector2 vB = data.velocities[m_s.indexB].v;
    float wB = data.velocities[m_s.indexB].w;
    float mA = m_s.invMassA, mB = m_s.invMassB, iA = m_s.invIA, iB = m_s.invIB;
    float h = data.step.dt;
    float inv_h = data.step.inv_dt;
    {
        float Cdot = wB - wA + inv_h * m_correctionFactor * m_angularError;
        float impulse = -m_angularMass * Cdot;
        float oldImpulse = m_angularImpulse;
        float maxImpulse = h * m_maxTorque;
        m_angularImpulse = b2Clamp(m_angularImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_angularImpulse - oldImpulse;
        wA -= iA * impulse;
        wB += iB * impulse;
    }
    {
        b2Vector2 Cdot = vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA) + inv_h * m_correctionFactor * m_linearError;
        b2Vector2 impulse = -b2Mul(m_linearMass, Cdot);
        b2Vector2 oldImpulse = m_linearImpulse;
        m_linearImpulse += impulse;
        float maxImpulse = h * m_maxForce;
        if (m_linearImpulse.LengthSquared() > maxImpulse * maxImpulse)
        {
            m_linearImpulse.Normalize();
            m_linearImpulse *= maxImpulse;
        }
        impulse = m_linearImpulse - oldImpulse;
        vA -= mA * impulse;
        wA -= iA * b2Cross(m_rA, impulse);
        vB += mB * impulse;
        wB += iB * b2Cross(m_rB, impulse);
    }
    data.velocities[m_s.indexA].v = vA;
    data.velocities[m_s.indexA].w = wA;
    data.velocities[m_s.indexB].v = vB;
    data.velocities[m_s.indexB].w = wB;
}

bool b2MotorJoint::SolvePositions(const b2SolverData&)
{
    return true;
}

b2Vector2 b2MotorJoint::WorldAnchorA() const
{
    return m_bodyA->GetPosition();
}
b2Vector2 b2MotorJoint::WorldAnchorB() const
{
    return m_bodyB->GetPosition();
}
b2Vector2 b2MotorJoint::ReactionForce(float inv_dt) const
{
    return inv_dt * m_linearImpulse;
}
float b2MotorJoint::ReactionTorque(float inv_dt) const
{
    return inv_dt * m_angularImpulse;
}
void b2MotorJoint::Dump()
{
    DumpHead("b2MotorJointDef", this);
    DumpVec("linearOffset", m_linearOffset);
    DumpFloat("angularOffset", m_angularOffset);
    DumpFloat("maxForce", m_maxForce);
    DumpFloat("maxTorque", m_maxTorque);
    DumpFloat("correctionFactor", m_correctionFactor);
    DumpTail(this);
}
