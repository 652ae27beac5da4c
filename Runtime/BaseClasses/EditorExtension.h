#pragma once
// EditorExtension: the empty abstract class between Object and most engine classes (class id 18).

#include "Runtime/BaseClasses/Object.h"

class EditorExtension : public Object
{
    QUELLIN_OBJECT_CLASS(EditorExtension, Object)
    DECLARE_OBJECT_SERIALIZE()
public:
    EditorExtension(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label) {}
};

// No fields of its own; subclasses stream theirs after it.
template<class TransferFunction>
void EditorExtension::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void RegisterClass_EditorExtension();
