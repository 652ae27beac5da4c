#pragma once
// ScriptCollectionAccessor: one array field, or one field of the core library's List`1, of the
// value at a location, seen as an array record {element array, count}.
//
//     ScriptCollectionAccessor accessor(command.field, state.location);
//     ScriptArrayRecord record = accessor.GetCollectionArray();   // {none, -1} without an array
//     ... read into record ...
//     accessor.StoreCollectionArray(record);                        // for a list: items, size, list
//
// A List`1 keeps its item array in its second field and its 32-bit size right after it; both are
// read and written directly. A null list field gets a new, constructed list, written back into
// the field only by StoreCollectionArray.

#include <cstdint>

#include "Runtime/Scripting/Serialization/ScriptFieldCommand.h"

class ScriptCollectionAccessor
{
public:
    ScriptCollectionAccessor(ScriptingFieldPtr field, const ScriptInstanceLocation& owner);

    bool IsList() const { return m_IsList != 0; }
    ScriptArrayRecord GetCollectionArray() const;
    void StoreCollectionArray(const ScriptArrayRecord& record) const;
    ScriptingClassPtr GetCollectionElementClass() const { return m_ElementClass; }
    // The class of the collection itself (the array class or the list class).
    ScriptingClassPtr GetCollectionClass() const { return m_CollectionClass; }

    // The element class of a field's array or list type without an owner instance; null when the
    // class is neither.
    static ScriptingClassPtr ElementClassOf(ScriptingClassPtr collectionClass);

private:
    uint8_t m_IsList;
    ScriptingFieldPtr m_ArrayField;              // the array field, or the list's item field
    ScriptInstanceLocation m_CollectionLocation; // the owner for arrays, the list object for lists
    ScriptingClassPtr m_ElementClass;
    ScriptingClassPtr m_CollectionClass;
    ScriptingFieldPtr m_ListField;          // lists only
    ScriptInstanceLocation m_OwnerLocation; // lists only
};
