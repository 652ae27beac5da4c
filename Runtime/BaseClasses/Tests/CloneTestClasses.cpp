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
