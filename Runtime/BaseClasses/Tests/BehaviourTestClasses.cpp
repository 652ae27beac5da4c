#include "Runtime/BaseClasses/Tests/BehaviourTestClasses.h"

IMPLEMENT_OBJECT_CLASS(TestBehaviour, 346, "")

void RegisterBehaviourTestClasses()
{
    RegisterClass_Behaviour();
    RegisterClass_TestBehaviour();
}

void TestBehaviour::Update()
{
    TestEventLog().push_back("update " + name);
    if (onUpdate)
        onUpdate();
}

void TestBehaviour::FixedUpdate()
{
    TestEventLog().push_back("fixed " + name);
}

void TestBehaviour::LateUpdate()
{
    TestEventLog().push_back("late " + name);
}

void TestBehaviour::AddToManager()
{
    TestEventLog().push_back("add " + name);
    GetBehaviourManager().AppendBehaviour(m_UpdateNode, orderKey);
    GetFixedBehaviourManager().AppendBehaviour(m_FixedNode, orderKey);
    GetLateBehaviourManager().AppendBehaviour(m_LateNode, orderKey);
}

void TestBehaviour::RemoveFromManager()
{
    TestEventLog().push_back("remove " + name);
    m_UpdateNode.RemoveFromList();
    m_FixedNode.RemoveFromList();
    m_LateNode.RemoveFromList();
}
