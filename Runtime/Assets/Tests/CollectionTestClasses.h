#pragma once
// Stand-ins for the unused-asset collection tests: an asset and a scene component that refer to
// other objects, and an object of a class the collection keeps without following its references
// (class 158). Registered by the asset tests' start-up.

#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace assets_test
{
class ReferringAsset : public NamedObject
{
    QUELLIN_OBJECT_CLASS(ReferringAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    ReferringAsset(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    std::vector<PPtr<Object>> m_References;
};

class ReferringComponent : public Component
{
    QUELLIN_OBJECT_CLASS(ReferringComponent, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    ReferringComponent(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}
    std::vector<PPtr<Object>> m_References;
};

class UnvisitedAsset : public NamedObject
{
    QUELLIN_OBJECT_CLASS(UnvisitedAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    UnvisitedAsset(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    std::vector<PPtr<Object>> m_References;
};
} // namespace assets_test

void RegisterCollectionTestClasses();
