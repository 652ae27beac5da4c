#pragma once
// EditorExtension: the empty abstract class between Object and most engine classes (class id 18).

#include "Runtime/BaseClasses/Object.h"

class EditorExtension : public Object
{
    QUELLIN_OBJECT_CLASS(EditorExtension, Object)
public:
    EditorExtension(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label) {}
};

void RegisterClass_EditorExtension();
