#pragma once
// Motion (class 207, abstract): the base of what an animation state can play. It keeps a list of
// users, which it tells when the motion changed ("OnDidModifyMotion") or goes away
// ("OnDidDeleteMotion"); the clip (AnimationClip.h) is the concrete motion.
//
//     MotionUserNode node;
//     node.notify = &OnMotionMessage;      // void(MotionUserNode&, const char* message)
//     clip->RegisterUser(node);            // unlinked again by node.Unlink() or the motion's end
//
// Main thread only.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Math/Vector3.h"

struct MotionUserNode
{
    MotionUserNode* previous = this;
    MotionUserNode* next = this;
    void (*notify)(MotionUserNode& node, const char* message) = nullptr;
    void* user = nullptr;

    ~MotionUserNode() { Unlink(); }
    bool IsLinked() const { return next != this; }
    void Unlink();

    // As a list head (the motion's, the animator controller's): links `node` last (leaving any
    // list it was in), passes a message to every user in their order (a user may unlink itself
    // or another while told), or detaches them all.
    void LinkLast(MotionUserNode& node);
    void NotifyAll(const char* message);
    void UnlinkAll();
};

class Motion : public NamedObject
{
    QUELLIN_OBJECT_CLASS(Motion, NamedObject)
public:
    Motion(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Motion() override;

    // Detaches every user.
    void CleanupBeforeDestroy() override;

    virtual float GetLength() const = 0;
    virtual float GetAverageAngularSpeed() const = 0;
    virtual Vector3f GetAverageSpeed() const = 0;
    virtual float GetApparentSpeed() const = 0;
    virtual bool IsHumanMotion() const = 0;
    virtual bool IsLooping() const = 0;
    virtual bool IsLegacy() const = 0;
    // Links the node into the user list (leaving any list it was in).
    virtual void RegisterUser(MotionUserNode& node);

    // Passes the message to every user, in the order they registered; a user may unlink itself.
    void NotifyUsers(const char* message);
    bool HasUsers() const { return m_Users.IsLinked(); }

private:
    MotionUserNode m_Users; // the list head
};

void RegisterClass_Motion();
