#pragma once
// Fixtures of the cloning, identifier-collection and object-copy tests: a component and an asset
// with owning and plain references, and an object whose stored layout depends on the instance.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform/Tests/TransformTestFixtures.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Serialize/SerializeUtility.h"

// A component with one reference of each kind and a few plain values.
class ReferenceHolder : public Component
{
    QUELLIN_OBJECT_CLASS(ReferenceHolder, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    ReferenceHolder(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}
    void AwakeAfterLoad(int32_t mode) override { awakeModes.push_back(mode); }

    PPtr<Object> m_Owned;                  // owning (kStrongPPtrMask)
    PPtr<Object> m_Plain;                  // not owning
    DirectPPtr<Component> m_Sibling;       // not owning, held as a pointer
    std::vector<PPtr<Object>> m_OwnedList; // owning elements
    int32_t m_Value = 0;
    EngineString m_Label;

    std::vector<int32_t> awakeModes; // not stored
};

// An asset (no game object) with an owning reference and a value.
class TestAsset : public NamedObject
{
    QUELLIN_OBJECT_CLASS(TestAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    TestAsset(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    PPtr<Object> m_Owned;
    float m_Value = 0.0f;
};

// Stores `fieldCount` integers: two instances with different counts have different layouts.
class VariableLayoutObject : public EditorExtension
{
    QUELLIN_OBJECT_CLASS(VariableLayoutObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    VariableLayoutObject(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    bool HasInstanceSpecificLayout() const override { return true; }

    int32_t fieldCount = 1; // not stored
    int32_t m_Values[4] = {};
};

void RegisterCloneTestClasses();

// Transform trees plus loose objects (assets, copies) that are destroyed after each test.
class CloneTestBase : public TransformTestBase
{
protected:
    void TearDown() override;
    template<class T>
    T* Loose()
    {
        return static_cast<T*>(LooseOfType(TypeOf<T>()));
    }
    Object* LooseOfType(const RTTI* type);
    TestAsset* Asset(const char* name);
    // A holder added to the owner's game object.
    ReferenceHolder* Holder(Transform* owner);

    std::vector<int32_t> m_Loose;
};
