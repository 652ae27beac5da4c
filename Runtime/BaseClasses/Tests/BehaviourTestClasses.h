#pragma once
// Fixtures of the behaviour tests: a behaviour that joins all three update managers under one
// order key and records every call it gets ("update A", "fixed A", "late A", "add A", ...)
// in TestEventLog().

#include <functional>
#include <string>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestClasses.h"

class TestBehaviour : public Behaviour
{
    QUELLIN_OBJECT_CLASS(TestBehaviour, Behaviour)
public:
    TestBehaviour(MemLabelIdentifier label, ObjectCreationMode mode)
        : Behaviour(label, mode), m_UpdateNode(this), m_FixedNode(this), m_LateNode(this)
    {
    }

    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    std::string name = "behaviour";
    int32_t orderKey = 0;
    std::function<void()> onUpdate; // runs after the update is recorded

private:
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedNode;
    BehaviourListNode m_LateNode;
};

void RegisterBehaviourTestClasses();
