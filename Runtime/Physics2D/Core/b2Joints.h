#pragma once
// The eleven joint kinds. Each definition begins with the common head (b2JointDef) and is handed
// to b2PhysicsWorld::CreateJoint.
//
//     b2RevoluteJointDef jd;
//     jd.Initialize(bodyA, bodyB, worldAnchor);
//     b2Joint* joint = world.CreateJoint(&jd);

#include "Runtime/Physics2D/Core/b2Joint.h"

struct b2RevoluteJointDef : b2JointDef
{
    b2RevoluteJointDef() { type = e_revoluteJoint; }
    void Initialize(b2RigidBody* a, b2RigidBody* b, const b2Vector2& anchor);
    b2Vector2 localAnchorA = b2Vector2(0, 0);
    b2Vector2 localAnchorB = b2Vector2(0, 0);
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerAngle = 0.0f;
    float upperAngle = 0.0f;
    bool enableMotor = false;
    float motorSpeed = 0.0f;
    float maxMotorTorque = 0.0f;
};

struct b2PrismaticJointDef : b2JointDef
{
    b2PrismaticJointDef() { type = e_prismaticJoint; }
    void Initialize(b2RigidBody* a, b2RigidBody* b, const b2Vector2& anchor, const b2Vector2& axis);
    b2Vector2 localAnchorA = b2Vector2(0, 0);
    b2Vector2 localAnchorB = b2Vector2(0, 0);
    b2Vector2 localAxisA = b2Vector2(1, 0);
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerTranslation = 0.0f;
    float upperTranslation = 0.0f;
    bool enableMotor = false;
    float maxMotorForce = 0.0f;
    float motorSpeed = 0.0f;
};

struct b2DistanceJointDef : b2JointDef
{
    b2DistanceJointDef() { type = e_distanceJoint; }
    void Initialize(b2RigidBody* a, b2RigidBody* b, const b2Vector2& anchorA, const b2Vector2& anchorB);
    b2Vector2 localAnchorA = b2Vector2(0, 0);
    b2Vector2 localAnchorB = b2Vector2(0, 0);
    float length = 1.0f;
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

struct b2PulleyJointDef : b2JointDef
{
    b2PulleyJointDef()
    {
        type = e_pulleyJoint;
        collideConnected = true;
    }
    void Initialize(b2RigidBody* a, b2RigidBody* b, const b2Vector2& groundA, const b2Vector2& groundB,
                    const b2Vector2& anchorA, const b2Vector2& anchorB, float ratio);
    b2Vector2 groundAnchorA = b2Vector2(-1, 1);
    b2Vector2 groundAnchorB = b2Vector2(1, 1);
    b2Vector2 localAnchorA = b2Vector2(-1, 0);
    b2Vector2 localAnchorB = b2Vector2(1, 0);
    float lengthA = 0.0f;
    float lengthB = 0.0f;
    float ratio = 1.0f;
};

struct b2MouseJointDef : b2JointDef
{
    b2MouseJointDef() { type = e_mouseJoint; }
    b2Vector2 target = b2Vector2(0, 0);
    b2Vector2 localAnchorB = b2Vector2(0, 0);
    float maxForce = 0.0f;
    float frequencyHz = 5.0f;
    float dampingRatio = 0.7f;
};

struct b2GearJointDef : b2JointDef
{
    b2GearJointDef() { type = e_gearJoint; }
    b2Joint* joint1 = nullptr;
    b2Joint* joint2 = nullptr;
    float ratio = 1.0f;
};

struct b2WheelJointDef : b2JointDef
{
    b2WheelJointDef() { type = e_wheelJoint; }
    void InitFromBodies(b2RigidBody* a, b2RigidBody* b, const b2Vector2& anchor, const b2Vector2& axis);
    b2Vector2 localAnchorA = b2Vector2(0, 0);
    b2Vector2 localAnchorB = b2Vector2(0, 0);
    b2Vector2 localAxisA = b2Vector2(1, 0);
    bool enableMotor = false;
    float maxMotorTorque = 0.0f;
    float motorSpeed = 0.0f;
    float frequencyHz = 2.0f;
    float dampingRatio = 0.7f;
};

struct b2WeldJointDef : b2JointDef
{
    b2WeldJointDef() { type = e_weldJoint; }
    void Initialize(b2RigidBody* a, b2RigidBody* b, const b2Vector2& anchor);
    b2Vector2 localAnchorA = b2Vector2(0, 0);
    b2Vector2 localAnchorB = b2Vector2(0, 0);
    float referenceAngle = 0.0f;
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

struct b2FrictionJointDef : b2JointDef
{
    b2FrictionJointDef() { type = e_frictionJoint; }
    b2Vector2 localAnchorA = b2Vector2(0, 0);
    b2Vector2 localAnchorB = b2Vector2(0, 0);
    float maxForce = 0.0f;
    float maxTorque = 0.0f;
};

struct b2RopeJointDef : b2JointDef
{
    b2RopeJointDef() { type = e_ropeJoint; }
    b2Vector2 localAnchorA = b2Vector2(-1, 0);
    b2Vector2 localAnchorB = b2Vector2(1, 0);
    float maxLength = 0.0f;
};

struct b2MotorJointDef : b2JointDef
{
    b2MotorJointDef() { type = e_motorJoint; }
    b2Vector2 linearOffset = b2Vector2(0, 0);
    float angularOffset = 0.0f;
    float maxForce = 1.0f;
    float maxTorque = 1.0f;
    float correctionFactor = 0.3f;
};

enum b2LimitState
{
    e_inactiveLimit,
    e_atLowerLimit,
    e_atUpperLimit,
    e_equalLimits
};

// Per-step scratch shared by the two-body kinds.
struct b2JointScratch
{
    int32_t indexA, indexB;
    b2Vector2 localCenterA, localCenterB;
    float invMassA, invMassB;
    float invIA, invIB;
    void Load(const b2RigidBody* a, const b2RigidBody* b);
};

class b2RevoluteJoint : public b2Joint
{
public:
    explicit b2RevoluteJoint(const b2RevoluteJointDef* def);
    b2Vector2 WorldAnchorA() const override;
    b2Vector2 WorldAnchorB() const override;
    b2Vector2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void PrepareVelocitySolve(const b2SolverData& data) override;
    void SolveVelocities(const b2SolverData& data) override;
    bool SolvePositions(const b2SolverData& data) override;
    float GetJointAngle() const;
    b2LimitState GetLimitState() const { return m_limitState; }
    float GetMotorImpulse() const { return m_motorImpulse; }

    b2Vector2 m_localAnchorA, m_localAnchorB;
    b2Vector3 m_impulse;
    float m_motorImpulse;
    bool m_enableMotor;
    float m_maxMotorTorque;
    float m_motorSpeed;
    bool m_enableLimit;
    float m_referenceAngle;
    float m_lowerAngle, m_upperAngle;
    b2JointScratch m_s;
    b2Vector2 m_rA, m_rB;
    b2Matrix33 m_mass;
    float m_motorMass;
    b2LimitState m_limitState;
};

class b2PrismaticJoint : public b2Joint
{
public:
    explicit b2PrismaticJoint(const b2PrismaticJointDef* def);
    b2Vector2 WorldAnchorA() const override;
    b2Vector2 WorldAnchorB() const override;
    b2Vector2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void PrepareVelocitySolve(const b2SolverData& data) override;
    void SolveVelocities(const b2SolverData& data) override;
    bool SolvePositions(const b2SolverData& data) override;
    float GetJointTranslation() const;
    b2LimitState GetLimitState() const { return m_limitState; }

    b2Vector2 m_localAnchorA, m_localAnchorB;
    b2Vector2 m_localXAxisA, m_localYAxisA;
    float m_referenceAngle;
    b2Vector3 m_impulse;
    float m_motorImpulse;
    float m_lowerTranslation, m_upperTranslation;
    float m_maxMotorForce;
    float m_motorSpeed;
    bool m_enableLimit;
    bool m_enableMotor;
    b2LimitState m_limitState;
    b2JointScratch m_s;
    b2Vector2 m_axis, m_perp;
    float m_s1, m_s2, m_a1, m_a2;
    b2Matrix33 m_K;
    float m_motorMass;
};

class b2DistanceJoint : public b2Joint
{
public:
    explicit b2DistanceJoint(const b2DistanceJointDef* def);
    b2Vector2 WorldAnchorA() const override;
    b2Vector2 WorldAnchorB() const override;
    b2Vector2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void PrepareVelocitySolve(const b2SolverData& data) override;
    void SolveVelocities(const b2SolverData& data) override;
    bool SolvePositions(const b2SolverData& data) override;

    float m_frequencyHz, m_dampingRatio, m_bias;
    b2Vector2 m_localAnchorA, m_localAnchorB;
    float m_gamma, m_impulse, m_length;
    b2JointScratch m_s;
    b2Vector2 m_u, m_rA, m_rB;
    float m_mass;
};

class b2PulleyJoint : public b2Joint
{
public:
    explicit b2PulleyJoint(const b2PulleyJointDef* def);
    b2Vector2 WorldAnchorA() const override;
    b2Vector2 WorldAnchorB() const override;
    b2Vector2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void MoveOrigin(const b2Vector2& newOrigin) override;
    void PrepareVelocitySolve(const b2SolverData& data) override;
    void SolveVelocities(const b2SolverData& data) override;
    bool SolvePositions(const b2SolverData& data) override;
    float GetCurrentLengthA() const;
    float GetCurrentLengthB() const;

    b2Vector2 m_groundAnchorA, m_groundAnchorB;
    float m_lengthA, m_lengthB;
    b2Vector2 m_localAnchorA, m_localAnchorB;
    float m_constant, m_ratio, m_impulse;
    b2JointScratch m_s;
    b2Vector2 m_uA, m_uB, m_rA, m_rB;
    float m_mass;
};

class b2MouseJoint : public b2Joint
{
public:
    explicit b2MouseJoint(const b2MouseJointDef* def);
    b2Vector2 WorldAnchorA() const override;
    b2Vector2 WorldAnchorB() const override;
    b2Vector2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void MoveOrigin(const b2Vector2& newOrigin) override;
    void PrepareVelocitySolve(const b2SolverData& data) override;
    void SolveVelocities(const b2SolverData& data) override;
    bool SolvePositions(const b2SolverData& data) override;
    void SetTarget(const b2Vector2& target);

    b2Vector2 m_localAnchorB;
    b2Vector2 m_targetA;
    float m_frequencyHz, m_dampingRatio, m_beta;
    b2Vector2 m_impulse;
    float m_maxForce, m_gamma;
    int32_t m_indexB;
    b2Vector2 m_rB, m_localCenterB;
    float m_invMassB, m_invIB;
    b2Matrix22 m_mass;
    b2Vector2 m_C;
};

class b2GearJoint : public b2Joint
{
public:
    explicit b2GearJoint(const b2GearJointDef* def);
    b2Vector2 WorldAnchorA() const override;
    b2Vector2 WorldAnchorB() const override;
    b2Vector2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void PrepareVelocitySolve(const b2SolverData& data) override;
    void SolveVelocities(const b2SolverData& data) override;
    bool SolvePositions(const b2SolverData& data) override;

    b2Joint* m_joint1;
    b2Joint* m_joint2;
    int32_t m_typeA, m_typeB;
    b2RigidBody* m_bodyC;
    b2RigidBody* m_bodyD;
    b2Vector2 m_localAnchorA, m_localAnchorB, m_localAnchorC, m_localAnchorD;
    b2Vector2 m_localAxisC, m_localAxisD;
    float m_referenceAngleA, m_referenceAngleB;
    float m_constant, m_ratio, m_impulse;
    int32_t m_indexA, m_indexB, m_indexC, m_indexD;
    b2Vector2 m_lcA, m_lcB, m_lcC, m_lcD;
    float m_mA, m_mB, m_mC, m_mD;
    float m_iA, m_iB, m_iC, m_iD;
    b2Vector2 m_JvAC, m_JvBD;
    float m_JwA, m_JwB, m_JwC, m_JwD;
    float m_mass;
};

class b2WheelJoint : public b2Joint
{
public:
    explicit b2WheelJoint(const b2WheelJointDef* def);
    b2Vector2 WorldAnchorA() const override;
    b2Vector2 WorldAnchorB() const override;
    b2Vector2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void PrepareVelocitySolve(const b2SolverData& data) override;
    void SolveVelocities(const b2SolverData& data) override;
    bool SolvePositions(const b2SolverData& data) override;

    float m_frequencyHz, m_dampingRatio;
    b2Vector2 m_localAnchorA, m_localAnchorB;
    b2Vector2 m_localXAxisA, m_localYAxisA;
    float m_impulse, m_motorImpulse, m_springImpulse;
    float m_maxMotorTorque, m_motorSpeed;
    bool m_enableMotor;
    b2JointScratch m_s;
    b2Vector2 m_ax, m_ay;
    float m_sAx, m_sBx, m_sAy, m_sBy;
    float m_mass, m_motorMass, m_springMass;
    float m_bias, m_gamma;
};

class b2WeldJoint : public b2Joint
{
public:
    explicit b2WeldJoint(const b2WeldJointDef* def);
    b2Vector2 WorldAnchorA() const override;
    b2Vector2 WorldAnchorB() const override;
    b2Vector2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void PrepareVelocitySolve(const b2SolverData& data) override;
    void SolveVelocities(const b2SolverData& data) override;
    bool SolvePositions(const b2SolverData& data) override;

    float m_frequencyHz, m_dampingRatio, m_bias;
    b2Vector2 m_localAnchorA, m_localAnchorB;
    float m_referenceAngle, m_gamma;
    b2Vector3 m_impulse;
    b2JointScratch m_s;
    b2Vector2 m_rA, m_rB;
    b2Matrix33 m_mass;
};

class b2FrictionJoint : public b2Joint
{
public:
    explicit b2FrictionJoint(const b2FrictionJointDef* def);
    b2Vector2 WorldAnchorA() const override;
    b2Vector2 WorldAnchorB() const override;
    b2Vector2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void PrepareVelocitySolve(const b2SolverData& data) override;
    void SolveVelocities(const b2SolverData& data) override;
    bool SolvePositions(const b2SolverData& data) override;

    b2Vector2 m_localAnchorA, m_localAnchorB;
    b2Vector2 m_linearImpulse;
    float m_angularImpulse, m_maxForce, m_maxTorque;
    b2JointScratch m_s;
    b2Vector2 m_rA, m_rB;
    b2Matrix22 m_linearMass;
    float m_angularMass;
};

class b2RopeJoint : public b2Joint
{
public:
    explicit b2RopeJoint(const b2RopeJointDef* def);
    b2Vector2 WorldAnchorA() const override;
    b2Vector2 WorldAnchorB() const override;
    b2Vector2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void PrepareVelocitySolve(const b2SolverData& data) override;
    void SolveVelocities(const b2SolverData& data) override;
    bool SolvePositions(const b2SolverData& data) override;

    b2Vector2 m_localAnchorA, m_localAnchorB;
    float m_maxLength, m_length, m_impulse;
    b2JointScratch m_s;
    b2Vector2 m_u, m_rA, m_rB;
    float m_mass;
    b2LimitState m_state;
    bool m_skipStep;
};

class b2MotorJoint : public b2Joint
{
public:
    explicit b2MotorJoint(const b2MotorJointDef* def);
    b2Vector2 WorldAnchorA() const override;
    b2Vector2 WorldAnchorB() const override;
    b2Vector2 ReactionForce(float inv_dt) const override;
    float ReactionTorque(float inv_dt) const override;
    void Dump() override;
    void PrepareVelocitySolve(const b2SolverData& data) override;
    void SolveVelocities(const b2SolverData& data) override;
    bool SolvePositions(const b2SolverData& data) override;

    b2Vector2 m_linearOffset;
    float m_angularOffset;
    b2Vector2 m_linearImpulse;
    float m_angularImpulse, m_maxForce, m_maxTorque, m_correctionFactor;
    b2JointScratch m_s;
    b2Vector2 m_rA, m_rB, m_linearError;
    float m_angularError;
    b2Matrix22 m_linearMass;
    float m_angularMass;
};
