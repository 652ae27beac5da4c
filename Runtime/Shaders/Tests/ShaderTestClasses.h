#pragma once
// Classes of the shader module's tests: an asset holding property names, so their stored form
// goes through the engine's transfers.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Shaders/FastPropertyName.h"

class PropertyNameHolder : public NamedObject
{
    QUELLIN_OBJECT_CLASS(PropertyNameHolder, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    PropertyNameHolder(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    FastPropertyName property;
    FastPropertyName builtin;
};

void RegisterShaderTestClasses();
