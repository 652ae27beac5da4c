#include "Runtime/Scripting/ScriptingCallArgs.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"

bool ScriptingCallArgs::Reserve()
{
    if (m_Count < kMaxArgs)
        return true;
    LogErrorMessage("A script call takes at most 12 arguments.");
    return false;
}

void ScriptingCallArgs::Add(void* argument, Kind kind)
{
    m_Arguments[m_Count] = argument;
    m_Kinds[m_Count] = kind;
    ++m_Count;
}

// Values are stored in their slot's first bytes (little-endian), which is what the runtime reads.
#define SCRIPTING_ADD_VALUE(value, kind)                    \
    if (!Reserve())                                         \
        return;                                             \
    m_Values[m_Count] = 0;                                  \
    std::memcpy(&m_Values[m_Count], &value, sizeof(value)); \
    Add(&m_Values[m_Count], kind)

void ScriptingCallArgs::AddBool(bool value)
{
    const uint8_t byte = value ? 1 : 0;
    SCRIPTING_ADD_VALUE(byte, kBool);
}
void ScriptingCallArgs::AddInt(int32_t value)
{
    SCRIPTING_ADD_VALUE(value, kInt);
}
void ScriptingCallArgs::AddFloat(float value)
{
    SCRIPTING_ADD_VALUE(value, kFloat);
}
void ScriptingCallArgs::AddEnum(int32_t value)
{
    SCRIPTING_ADD_VALUE(value, kEnum);
}
void ScriptingCallArgs::AddInt64(int64_t value)
{
    SCRIPTING_ADD_VALUE(value, kInt64);
}
void ScriptingCallArgs::AddIntPtr(void* address)
{
    SCRIPTING_ADD_VALUE(address, kIntPtr);
}
#undef SCRIPTING_ADD_VALUE

void ScriptingCallArgs::AddString(const char* utf8)
{
    if (Reserve())
        Add(ScriptingStringNew(utf8 ? utf8 : ""), kString);
}
void ScriptingCallArgs::AddScriptingString(ScriptingStringPtr string)
{
    if (Reserve())
        Add(string, kString);
}
void ScriptingCallArgs::AddObject(ScriptingObjectPtr object)
{
    if (Reserve())
        Add(object, kObject);
}
void ScriptingCallArgs::AddStruct(void* value)
{
    if (Reserve())
        Add(value, kStruct);
}
void ScriptingCallArgs::AddPointer(void* pointer)
{
    if (Reserve())
        Add(pointer, kPointer);
}
void ScriptingCallArgs::AddRawPointer(ScriptingObjectPtr* slot)
{
    if (Reserve())
        Add(slot, kRawPointer);
}
