#pragma once
// Fixtures of the game-object tests: recording components, a minimal transform with a parent
// and children (installed as the hierarchy access while a HierarchyScope lives), a maker that
// destroys what a test left behind, and a transfer that records the fields it is shown.

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/TestObjects.h"

// Writes "<what> <name>" lines into TestEventLog().
class RecordingComponent : public Component
{
    QUELLIN_OBJECT_CLASS(RecordingComponent, Component)
public:
    RecordingComponent(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}

    void AwakeAfterLoad(int32_t mode) override;
    void CheckConsistency() override;
    void Deactivate(int32_t mode) override;
    void WillDestroyGameObject() override;
    // supportedMessages, with 8 added while asked to answer as a transform does (when a component
    // of its game object handles "OnTransformChanged"); counts the questions.
    uint32_t GetSupportedMessages() override;
    void SupportedMessagesDidChange(uint32_t mask) override;

    std::string tag = "component";
    uint32_t supportedMessages = 0; // a change is to be announced through MessageHandler::NoteSupportChanged
    bool answersAsTransform = false;
    int32_t supportQuestions = 0;
    std::function<void()> onAwake;
    std::function<void()> onDeactivate;
    uint32_t restrictionsAtAwake = 0;
    uint32_t restrictionsAtMessages = 0;
};

class RecordingDerivedComponent : public RecordingComponent
{
    QUELLIN_OBJECT_CLASS(RecordingDerivedComponent, RecordingComponent)
public:
    RecordingDerivedComponent(MemLabelIdentifier label, ObjectCreationMode mode) : RecordingComponent(label, mode) {}
};

class PlainComponent : public Component
{
    QUELLIN_OBJECT_CLASS(PlainComponent, Component)
public:
    PlainComponent(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}
};

// Not a component: filed with the "other" objects unless a test's scripting hook says otherwise.
class AwakeRecorder : public EditorExtension
{
    QUELLIN_OBJECT_CLASS(AwakeRecorder, EditorExtension)
public:
    AwakeRecorder(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    void AwakeAfterLoad(int32_t mode) override;
    void CheckConsistency() override;

    std::string tag = "recorder";
    std::function<void()> onAwake;
};

// Parent and children only; enough for activation to walk a hierarchy.
class TestTransform : public RecordingComponent
{
    QUELLIN_OBJECT_CLASS(TestTransform, RecordingComponent)
public:
    TestTransform(MemLabelIdentifier label, ObjectCreationMode mode) : RecordingComponent(label, mode) {}
    ~TestTransform() override;

    void SetParent(TestTransform* newParent);

    TestTransform* parent = nullptr;
    std::vector<TestTransform*> children;
};

// Installs TestTransform as the transform class for its lifetime.
class HierarchyScope
{
public:
    HierarchyScope();
    ~HierarchyScope();
};

// Makes registered objects and destroys the survivors at the end of the test.
class ObjectMaker
{
public:
    ObjectMaker();
    ~ObjectMaker();

    template<class T>
    T* Make()
    {
        Object* object = Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault);
        made.push_back(object->GetInstanceID());
        object->ResetToDefaults();
        return static_cast<T*>(object);
    }

    // An active game object with a TestTransform first, then the listed components.
    GameObject* MakeGameObject(const char* name, TestTransform** outTransform = nullptr);
    template<class T>
    T* AddComponent(GameObject* gameObject, const char* tagText)
    {
        T* component = Make<T>();
        if constexpr (std::is_base_of_v<RecordingComponent, T>)
            component->tag = tagText;
        gameObject->AddComponentInternal(component);
        return component;
    }

    std::vector<int32_t> made;
};

// A transfer that records each field it is shown ("m_Layer unsigned int flags 0").
class RecordingTransfer
{
public:
    uint32_t flags = 0;
    bool reading = false;
    int32_t storedVersion = GameObject::kSerializedVersion;
    int32_t version = 1;
    // What a reading transfer hands to a stored "(class id, component)" list.
    std::vector<LegacyComponentPair> legacyComponents;
    std::vector<std::string> fields;

    uint32_t GetFlags() const { return flags; }
    bool IsReading() const { return reading; }
    void SetVersion(int32_t v) { version = v; }
    bool IsVersionSmallerOrEqual(int32_t v) const { return reading && storedVersion <= v; }
    bool DidReadLastProperty() const { return reading; }

    template<class T>
    void Transfer(T& value, const char* name, uint32_t metaFlags = 0)
    {
        fields.push_back(std::string(name) + " flags " + std::to_string(metaFlags));
        if constexpr (std::is_same_v<T, dynamic_array<LegacyComponentPair>>)
        {
            if (reading)
                for (const LegacyComponentPair& pair : legacyComponents)
                    value.push_back(pair);
        }
    }
};

void RegisterGameObjectTestClasses();
