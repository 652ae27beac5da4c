#include "Runtime/BaseClasses/EditorExtension.h"

#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(EditorExtension, 18, "")

IMPLEMENT_OBJECT_SERIALIZE(EditorExtension)
