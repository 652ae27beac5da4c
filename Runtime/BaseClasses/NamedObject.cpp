#include "Runtime/BaseClasses/NamedObject.h"

#include <cstring>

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
