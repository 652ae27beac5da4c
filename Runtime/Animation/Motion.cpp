#include "Runtime/Animation/Motion.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(Motion, 207, "")

void MotionUserNode::Unlink()
{
    previous->next = next;
    next->previous = previous;
    previous = next = this;
}

void MotionUserNode::LinkLast(MotionUserNode& node)
{
    node.Unlink();
    node.previous = previous;
    node.next = this;
    previous->next = &node;
    previous = &node;
}

void MotionUserNode::NotifyAll(const char* message)
{
    // Every node moves to a local list first, then goes back before it is told, so a user that
    // unlinks itself (or another) while told leaves the walk intact.
    MotionUserNode pending;
    while (IsLinked())
        pending.LinkLast(*next);
    while (pending.IsLinked())
    {
        MotionUserNode* node = pending.next;
        LinkLast(*node);
        if (node->notify != nullptr)
            node->notify(*node, message);
    }
}

void MotionUserNode::UnlinkAll()
{
    while (IsLinked())
        next->Unlink();
}

Motion::Motion(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

Motion::~Motion()
{
    m_Users.UnlinkAll();
}

void Motion::CleanupBeforeDestroy()
{
    m_Users.UnlinkAll();
    Super::CleanupBeforeDestroy();
}

void Motion::RegisterUser(MotionUserNode& node)
{
    m_Users.LinkLast(node);
}

void Motion::NotifyUsers(const char* message)
{
    m_Users.NotifyAll(message);
}
