#include "Runtime/BaseClasses/NamedObject.h"

#include <cstring>

#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(NamedObject, 130, "")

NamedObject::NamedObject(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode)
{
}

NamedObject::~NamedObject()
{
}

void NamedObject::SetName(const char* name)
{
    if (std::strcmp(m_Name.c_str(), name ? name : "") == 0)
        return;
    m_Name.Assign(name, GetMemoryLabel());
}

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return; // the name holds no references
    else if constexpr (TransferFunction::IsReading())
    {
        EngineString name;
        transfer.Transfer(name, "m_Name", kHideInEditorMask);
        if (transfer.DidReadLastProperty())
            m_Name.Assign(name.c_str(), kMemString);
    }
    else
    {
        EngineString name(m_Name.c_str());
        transfer.Transfer(name, "m_Name", kHideInEditorMask);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(NamedObject)
