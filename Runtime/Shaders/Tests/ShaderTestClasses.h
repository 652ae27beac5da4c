#pragma once
// Classes of the shader module's tests: an asset holding property names, so their stored form
// goes through the engine's transfers.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/SerializedShader.h"

class PropertyNameHolder : public NamedObject
{
    QUELLIN_OBJECT_CLASS(PropertyNameHolder, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    PropertyNameHolder(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    FastPropertyName property;
    FastPropertyName builtin;
};

// The first layout of a pass's render state: one blend state held directly in the state.
struct FirstLayoutShaderState
{
    DECLARE_SERIALIZE_WITH_TYPE_STRING(FirstLayoutShaderState, "SerializedShaderState")
    std::string m_Name;
    SerializedShaderRTBlendState blend;
    SerializedShaderFloatValue zTest;
};

// Render states in the first layout and in the current one, under one field name, so a stored
// first-layout record can be read into the current one through its type tree.
class FirstLayoutStateHolder : public NamedObject
{
    QUELLIN_OBJECT_CLASS(FirstLayoutStateHolder, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    FirstLayoutStateHolder(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    FirstLayoutShaderState state;
};

class StateHolder : public NamedObject
{
    QUELLIN_OBJECT_CLASS(StateHolder, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    StateHolder(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    SerializedShaderState state;
};

// A material's stored form without "stringTagMap" (as files of an older layout hold it).
class TaglessMaterialForm : public NamedObject
{
    QUELLIN_OBJECT_CLASS(TaglessMaterialForm, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    TaglessMaterialForm(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    std::string keywords;
    float glossiness = 0.0f;
};

void RegisterShaderTestClasses();
