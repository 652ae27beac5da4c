#include "Runtime/Physics2D/Core/b2Joint.h"

#include "Runtime/Physics2D/Core/b2Joints.h"

#include <new>

b2Joint::b2Joint(const b2JointDef* def)
{
    m_type = def->type;
    m_prev = nullptr;
    m_next = nullptr;
    m_bodyA = def->bodyA;
    m_bodyB = def->bodyB;
    m_index = 0;
    m_collideConnected = def->collideConnected;
    m_islandFlag = false;
    m_userData = def->userData;
    m_edgeA = {nullptr, nullptr, nullptr, nullptr};
    m_edgeB = {nullptr, nullptr, nullptr, nullptr};
}

namespace
{
template<typename T, typename D>
b2Joint* Make(const b2JointDef* def, b2SmallBlockPool* allocator)
{
    void* mem = allocator->Allocate(sizeof(T));
    return new (mem) T(static_cast<const D*>(def));
}

int JointSize(int type)
{
    switch (type)
    {
        case e_revoluteJoint: return sizeof(b2RevoluteJoint);
        case e_prismaticJoint: return sizeof(b2PrismaticJoint);
        case e_distanceJoint: return sizeof(b2DistanceJoint);
        case e_pulleyJoint: return sizeof(b2PulleyJoint);
        case e_mouseJoint: return sizeof(b2MouseJoint);
        case e_gearJoint: return sizeof(b2GearJoint);
        case e_wheelJoint: return sizeof(b2WheelJoint);
        case e_weldJoint: return sizeof(b2WeldJoint);
        case e_frictionJoint: return sizeof(b2FrictionJoint);
        case e_ropeJoint: return sizeof(b2RopeJoint);
        case e_motorJoint: return sizeof(b2MotorJoint);
        default: return 0;
    }
}
} // namespace

b2Joint* b2Joint::Create(const b2JointDef* def, b2SmallBlockPool* allocator)
{
    switch (def->type)
    {
        case e_revoluteJoint: return Make<b2RevoluteJoint, b2RevoluteJointDef>(def, allocator);
        case e_prismaticJoint: return Make<b2PrismaticJoint, b2PrismaticJointDef>(def, allocator);
        case e_distanceJoint: return Make<b2DistanceJoint, b2DistanceJointDef>(def, allocator);
        case e_pulleyJoint: return Make<b2PulleyJoint, b2PulleyJointDef>(def, allocator);
        case e_mouseJoint: return Make<b2MouseJoint, b2MouseJointDef>(def, allocator);
        case e_gearJoint: return Make<b2GearJoint, b2GearJointDef>(def, allocator);
        case e_wheelJoint: return Make<b2WheelJoint, b2WheelJointDef>(def, allocator);
        case e_weldJoint: return Make<b2WeldJoint, b2WeldJointDef>(def, allocator);
        case e_frictionJoint: return Make<b2FrictionJoint, b2FrictionJointDef>(def, allocator);
        case e_ropeJoint: return Make<b2RopeJoint, b2RopeJointDef>(def, allocator);
        case e_motorJoint: return Make<b2MotorJoint, b2MotorJointDef>(def, allocator);
        default: return nullptr;
    }
}

void b2Joint::Destroy(b2Joint* joint, b2SmallBlockPool* allocator)
{
    int size = JointSize(joint->m_type);
    joint->~b2Joint();
    allocator->Free(joint, size);
}
