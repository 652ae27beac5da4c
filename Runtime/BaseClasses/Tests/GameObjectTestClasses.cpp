#include "Runtime/BaseClasses/Tests/GameObjectTestClasses.h"

#include <algorithm>

#include "Runtime/BaseClasses/MessageIdentifier.h"

IMPLEMENT_OBJECT_CLASS(RecordingComponent, 340, "")
IMPLEMENT_OBJECT_CLASS(RecordingDerivedComponent, 341, "")
IMPLEMENT_OBJECT_CLASS(PlainComponent, 342, "")
IMPLEMENT_OBJECT_CLASS(TestTransform, 343, "")
IMPLEMENT_OBJECT_CLASS(AwakeRecorder, 344, "")

void RegisterGameObjectTestClasses()
{
    RegisterClass_RecordingComponent();
    RegisterClass_RecordingDerivedComponent();
    RegisterClass_PlainComponent();
    RegisterClass_TestTransform();
    RegisterClass_AwakeRecorder();
}

namespace
{
void Record(const std::string& line)
{
    TestEventLog().push_back(line);
}
}

void RecordingComponent::AwakeAfterLoad(int32_t mode)
{
    restrictionsAtAwake = GetExecutionRestrictions();
    Record("awake " + tag + " " + std::to_string(mode));
    if (onAwake)
        onAwake();
}

void RecordingComponent::CheckConsistency()
{
    Record("check " + tag);
    Component::CheckConsistency();
}

void RecordingComponent::Deactivate(int32_t mode)
{
    Record("deactivate " + tag + " " + std::to_string(mode));
    if (onDeactivate)
        onDeactivate();
}

void RecordingComponent::WillDestroyGameObject()
{
    Record("will destroy " + tag);
}

uint32_t RecordingComponent::GetSupportedMessages()
{
    ++supportQuestions;
    GameObject* gameObject = GetGameObjectPtr();
    const bool transform =
        answersAsTransform && gameObject != nullptr && gameObject->WillHandleMessage(kOnTransformChanged);
    return supportedMessages | (transform ? 8u : 0u);
}

void RecordingComponent::SupportedMessagesDidChange(uint32_t mask)
{
    restrictionsAtMessages = GetExecutionRestrictions();
    Record("messages " + tag + " " + std::to_string(mask));
}

void AwakeRecorder::AwakeAfterLoad(int32_t mode)
{
    Record("awake " + tag + " " + std::to_string(mode));
    if (onAwake)
        onAwake();
}

void AwakeRecorder::CheckConsistency()
{
    Record("check " + tag);
}

// ---- Transform --------------------------------------------------------------------------

TestTransform::~TestTransform()
{
    SetParent(nullptr);
    for (TestTransform* child : children)
        child->parent = nullptr;
}

void TestTransform::SetParent(TestTransform* newParent)
{
    if (parent != nullptr)
        parent->children.erase(std::find(parent->children.begin(), parent->children.end(), this));
    parent = newParent;
    if (parent != nullptr)
        parent->children.push_back(this);
}

namespace
{
GameObject* ParentGameObject(Component& transform)
{
    TestTransform* parent = static_cast<TestTransform&>(transform).parent;
    return parent ? parent->GetGameObjectPtr() : nullptr;
}

int32_t ChildCount(Component& transform)
{
    return static_cast<int32_t>(static_cast<TestTransform&>(transform).children.size());
}

GameObject* ChildGameObject(Component& transform, int32_t index)
{
    return static_cast<TestTransform&>(transform).children[index]->GetGameObjectPtr();
}

const TransformHierarchyAccess kTestHierarchy = {&TestTransform::s_TypeRecord, &ParentGameObject, &ChildCount,
                                                 &ChildGameObject};
}

HierarchyScope::HierarchyScope()
{
    GameObject::SetTransformHierarchyAccess(&kTestHierarchy);
}

HierarchyScope::~HierarchyScope()
{
    GameObject::SetTransformHierarchyAccess(nullptr);
}

// ---- Maker ------------------------------------------------------------------------------

ObjectMaker::ObjectMaker()
{
    TestEventLog().clear();
}

ObjectMaker::~ObjectMaker()
{
    // Game objects first would leave components pointing at freed owners while they die.
    for (int32_t id : made)
        if (Object* object = Object::IDToPointer(id))
            if (Component* component = dynamic_cast<Component*>(object))
                component->SetGameObjectInternal(nullptr);
    for (int32_t id : made)
        Object::Destroy(Object::IDToPointer(id));
}

GameObject* ObjectMaker::MakeGameObject(const char* name, TestTransform** outTransform)
{
    GameObject* gameObject = Make<GameObject>();
    gameObject->SetName(name);
    TestTransform* transform = Make<TestTransform>();
    transform->tag = std::string(name) + ".transform";
    gameObject->AddComponentInternal(transform);
    gameObject->Activate();
    if (outTransform)
        *outTransform = transform;
    return gameObject;
}
