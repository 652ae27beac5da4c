#include "Runtime/Scripting/ScriptRecordField.h"

void** ScriptRecordField::Slot(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return nullptr;
    const ScriptingClassPtr klass = ScriptingObjectGetClass(object);
    if (klass != m_Class)
    {
        const ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, m_Name);
        m_Offset = field != nullptr ? ScriptingFieldGetOffset(field) : -1;
        m_Class = klass;
    }
    return m_Offset < 0 ? nullptr : reinterpret_cast<void**>(reinterpret_cast<char*>(object) + m_Offset);
}

void* ScriptRecordField::Get(ScriptingObjectPtr object)
{
    void** slot = Slot(object);
    return slot != nullptr ? *slot : nullptr;
}

void ScriptRecordField::Set(ScriptingObjectPtr object, void* record)
{
    if (void** slot = Slot(object))
        *slot = record;
}
