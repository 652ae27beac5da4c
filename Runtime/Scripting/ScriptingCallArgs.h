#pragma once
// ScriptingCallArgs: the arguments of one call from native into script code, at most 12,
// added in order. Values live inside the list; references and addresses are passed as given.
//
//     ScriptingCallArgs args;
//     args.AddInt(3);                 // a value parameter receives the address of its value
//     args.AddObject(target);         // a reference parameter receives the reference
//     args.AddRawPointer(&outSlot);   // a by-reference or out parameter receives the slot address
//
// Adding a thirteenth argument is refused with an error and the list stays as it was.

#include <cstdint>

#include "Runtime/Scripting/ScriptingApi.h"

class ScriptingCallArgs
{
public:
    enum : int32_t
    {
        kMaxArgs = 12
    };
    // What each argument is (kept with the argument; invocation does not consult it).
    enum Kind : int32_t
    {
        kBool = 0,
        kInt = 1,
        kFloat = 2,
        kString = 4,
        kObject = 5,
        kStruct = 6,
        kPointer = 7,
        kEnum = 8,
        kInt64 = 9,
        kIntPtr = 10,
        kRawPointer = 12,
    };

    ScriptingCallArgs() : m_Count(0) {}
    ScriptingCallArgs(const ScriptingCallArgs&) = delete; // arguments point into the values
    ScriptingCallArgs& operator=(const ScriptingCallArgs&) = delete;

    void AddBool(bool value);
    void AddInt(int32_t value);
    void AddFloat(float value);
    void AddString(const char* utf8); // a new managed string
    void AddScriptingString(ScriptingStringPtr string);
    void AddObject(ScriptingObjectPtr object); // null allowed
    void AddStruct(void* value);               // the caller's value-type value
    void AddPointer(void* pointer);            // passed unchanged
    void AddEnum(int32_t value);
    void AddInt64(int64_t value);
    void AddIntPtr(void* address);                // for a pointer-sized integer parameter
    void AddRawPointer(ScriptingObjectPtr* slot); // a slot the callee writes

    void Clear() { m_Count = 0; }
    int32_t Count() const { return m_Count; }
    // The runtime may write by-reference values back into these (converting invocations).
    void** GetArguments() { return m_Arguments; }
    int32_t GetKind(int32_t index) const { return m_Kinds[index]; }
    // Cuts the count (LimitArgCount); larger counts are ignored.
    void SetCount(int32_t count)
    {
        if (count >= 0 && count < m_Count)
            m_Count = count;
    }

private:
    bool Reserve();
    void Add(void* argument, Kind kind);

    uint64_t m_Values[kMaxArgs];
    void* m_Arguments[kMaxArgs];
    int32_t m_Kinds[kMaxArgs];
    int32_t m_Count;
};
