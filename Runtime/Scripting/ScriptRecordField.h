#pragma once
// The native-record field of a script class that implements an interface itself: the
// interface's table pointer follows the object's header, so the record field is not the
// header's neighbour (where ScriptingObjectGetRecordPtr looks, and where a record written there
// would overwrite that table pointer). The field is found by name, once per class. Main thread.
//
//     ScriptRecordField s_Record("m_Ptr");
//     s_Record.Set(self, record);
//     auto* record = static_cast<ComputeBufferRecord*>(s_Record.Get(self));

#include <cstdint>

#include "Runtime/Scripting/ScriptingApi.h"

class ScriptRecordField
{
public:
    explicit ScriptRecordField(const char* name) : m_Name(name) {}
    // Null for a null object or a class without the field.
    void* Get(ScriptingObjectPtr object);
    void Set(ScriptingObjectPtr object, void* record);

private:
    void** Slot(ScriptingObjectPtr object);
    const char* m_Name;
    ScriptingClassPtr m_Class = nullptr;
    int32_t m_Offset = -1;
};
