#include "Runtime/Animation/Motion.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(Motion, 207, "")

void MotionUserNode::Unlink()
{
    previous->next = next;
    next->previous = previous;
    previous = next = this;
}

Motion::Motion(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

Motion::~Motion()
{
    while (m_Users.IsLinked())
        m_Users.next->Unlink();
}

void Motion::CleanupBeforeDestroy()
{
    while (m_Users.IsLinked())
        m_Users.next->Unlink();
    Super::CleanupBeforeDestroy();
}

void Motion::RegisterUser(MotionUserNode& node)
{
    node.Unlink();
    node.previous = m_Users.previous;
    node.next = &m_Users;
    m_Users.previous->next = &node;
    m_Users.previous = &node;
}

void Motion::NotifyUsers(const char* message)
{
    // A user may unlink itself (or others) while told: walk a snapshot of the order by moving each
    // node to a local list first, then back.
    MotionUserNode pending;
    while (m_Users.IsLinked())
    {
        MotionUserNode* node = m_Users.next;
        node->Unlink();
        node->previous = pending.previous;
        node->next = &pending;
        pending.previous->next = node;
        pending.previous = node;
    }
    while (pending.IsLinked())
    {
        MotionUserNode* node = pending.next;
        RegisterUser(*node);
        if (node->notify != nullptr)
            node->notify(*node, message);
    }
}
