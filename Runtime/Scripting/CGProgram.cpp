#include "Runtime/Scripting/CGProgram.h"

#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(CGProgram, 109, "")

CGProgram::CGProgram(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

CGProgram::~CGProgram() = default;

// Stored exactly as a text asset: the two own strings are never written.
template<class TransferFunction>
void CGProgram::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(CGProgram)
