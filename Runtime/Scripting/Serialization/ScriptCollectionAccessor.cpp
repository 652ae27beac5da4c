#include "Runtime/Scripting/Serialization/ScriptCollectionAccessor.h"

#include <cstring>

#include "Runtime/Scripting/Serialization/ScriptCommandRunner.h"

namespace
{
// The list's 32-bit size follows its item array reference.
int32_t* ListSizeSlot(ScriptingObjectPtr list, ScriptingFieldPtr itemsField)
{
    return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list) + ScriptingFieldGetOffset(itemsField) +
                                      sizeof(ScriptingObjectPtr));
}

ScriptingClassPtr FieldClass(ScriptingFieldPtr field)
{
    return ScriptingClassFromType(ScriptingFieldGetType(field));
}

ScriptingClassPtr ElementClassOfArrayField(ScriptingFieldPtr arrayField)
{
    return ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(arrayField));
}
} // namespace

ScriptCollectionAccessor::ScriptCollectionAccessor(ScriptingFieldPtr field, const ScriptInstanceLocation& owner)
    : m_IsList(0)
    , m_ArrayField(field)
    , m_CollectionLocation(owner)
    , m_ElementClass(nullptr)
    , m_CollectionClass(FieldClass(field))
    , m_ListField(nullptr)
{
    // Only a generic instance can be the core library's list (arrays skip the name test).
    if (ScriptingTypeGetTypeCode(ScriptingFieldGetType(field)) == 21 && IsGenericListClass(m_CollectionClass))
    {
        m_IsList = 1;
        m_ListField = field;
        m_OwnerLocation = owner;
        m_ArrayField = GetGenericListItemsField(m_CollectionClass);
        // A null list field gets a new list; it reaches the field only when stored back.
        m_CollectionLocation = GetReferenceFieldLocation(field, owner, false);
        m_CollectionLocation.klass = m_CollectionClass;
    }
    if (m_ArrayField != nullptr)
        m_ElementClass = ElementClassOfArrayField(m_ArrayField);
}

ScriptingClassPtr ScriptCollectionAccessor::ElementClassOf(ScriptingClassPtr collectionClass)
{
    if (collectionClass == nullptr)
        return nullptr;
    if (IsGenericListClass(collectionClass))
    {
        ScriptingFieldPtr items = GetGenericListItemsField(collectionClass);
        return items != nullptr ? ElementClassOfArrayField(items) : nullptr;
    }
    if (ScriptingTypeGetTypeCode(ScriptingClassGetType(collectionClass)) == 29)
        return ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(collectionClass));
    return nullptr;
}

ScriptArrayRecord ScriptCollectionAccessor::GetCollectionArray() const
{
    ScriptArrayRecord record;
    if (m_ArrayField == nullptr || m_CollectionLocation.pointer == nullptr)
        return record;
    void* slot = ScriptFieldStorage(m_CollectionLocation, ScriptingFieldGetOffset(m_ArrayField));
    ScriptingArrayPtr array = ScriptingSlotLoad(static_cast<ScriptingObjectPtr*>(slot));
    if (array == nullptr)
        return record;
    record.array = array;
    if (m_IsList)
    {
        int32_t size;
        std::memcpy(&size, ListSizeSlot(m_CollectionLocation.pointer, m_ArrayField), sizeof(size));
        // A size beyond the item array would make every element walk read past it.
        const int64_t length = ScriptingArrayLength(array);
        record.count = size < 0 ? 0 : (size > length ? static_cast<int32_t>(length) : size);
    }
    else
    {
        record.count = static_cast<int32_t>(ScriptingArrayLength(array));
    }
    return record;
}

void ScriptCollectionAccessor::StoreCollectionArray(const ScriptArrayRecord& record) const
{
    if (m_ArrayField == nullptr || m_CollectionLocation.pointer == nullptr)
        return;
    void* slot = ScriptFieldStorage(m_CollectionLocation, ScriptingFieldGetOffset(m_ArrayField));
    ScriptingSlotStore(static_cast<ScriptingObjectPtr*>(slot), record.array);
    if (!m_IsList)
        return;
    const int32_t size = record.count < 0 ? 0 : record.count;
    std::memcpy(ListSizeSlot(m_CollectionLocation.pointer, m_ArrayField), &size, sizeof(size));
    if (m_OwnerLocation.pointer != nullptr)
    {
        void* listSlot = ScriptFieldStorage(m_OwnerLocation, ScriptingFieldGetOffset(m_ListField));
        ScriptingSlotStore(static_cast<ScriptingObjectPtr*>(listSlot), m_CollectionLocation.pointer);
    }
}
