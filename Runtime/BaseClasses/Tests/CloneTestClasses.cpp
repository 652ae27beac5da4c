#include "Runtime/BaseClasses/Tests/CloneTestClasses.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(ReferenceHolder, 370, "")
IMPLEMENT_OBJECT_CLASS(TestAsset, 371, "")
IMPLEMENT_OBJECT_CLASS(VariableLayoutObject, 372, "")

void RegisterCloneTestClasses()
{
    RegisterClass_ReferenceHolder();
    RegisterClass_TestAsset();
    RegisterClass_VariableLayoutObject();
}

template<class TransferFunction>
void ReferenceHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Owned, "m_Owned", kStrongPPtrMask);
    transfer.Transfer(m_Plain, "m_Plain");
    transfer.Transfer(m_Sibling, "m_Sibling");
    transfer.Transfer(m_OwnedList, "m_OwnedList", kStrongPPtrMask);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Label, "m_Label");
}

IMPLEMENT_OBJECT_SERIALIZE(ReferenceHolder)

template<class TransferFunction>
void TestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Owned, "m_Owned", kStrongPPtrMask);
    transfer.Transfer(m_Value, "m_Value");
}

IMPLEMENT_OBJECT_SERIALIZE(TestAsset)

template<class TransferFunction>
void VariableLayoutObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    static const char* const kNames[4] = {"m_A", "m_B", "m_C", "m_D"};
    for (int32_t i = 0; i < fieldCount && i < 4; ++i)
        transfer.Transfer(m_Values[i], kNames[i]);
}

IMPLEMENT_OBJECT_SERIALIZE(VariableLayoutObject)

void CloneTestBase::TearDown()
{
    for (int32_t id : m_Loose)
        Object::Destroy(Object::IDToPointer(id));
    TransformTestBase::TearDown();
}

Object* CloneTestBase::LooseOfType(const RTTI* type)
{
    Object* object = Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault);
    m_Loose.push_back(object->GetInstanceID());
    return object;
}

TestAsset* CloneTestBase::Asset(const char* name)
{
    TestAsset* asset = Loose<TestAsset>();
    asset->SetName(name);
    return asset;
}

ReferenceHolder* CloneTestBase::Holder(Transform* owner)
{
    ReferenceHolder* holder = static_cast<ReferenceHolder*>(
        Object::Produce(TypeOf<ReferenceHolder>(), 0, kMemBaseObject, kCreateObjectDefault));
    owner->GetGameObjectPtr()->AddComponentInternal(holder);
    return holder;
}
