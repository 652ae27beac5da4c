#include "Runtime/Scripting/TypeLoadOrderTable.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/ScriptingLoadHooks.h"

namespace
{
dynamic_array<TypeLoadOrder>* s_Table = nullptr;

const TypeLoadOrder* EntryOf(const RTTI* type)
{
    if (s_Table == nullptr || type == nullptr || type->runtimeTypeIndex >= s_Table->size())
        return nullptr;
    return &(*s_Table)[type->runtimeTypeIndex];
}
} // namespace

void CreateTypeLoadOrderTable()
{
    if (s_Table == nullptr)
    {
        void* memory = LabeledNew(sizeof(dynamic_array<TypeLoadOrder>), kMemBaseObject, 16, __FILE__, __LINE__);
        if (memory == nullptr)
            return;
        s_Table = new (memory) dynamic_array<TypeLoadOrder>(kMemBaseObject);
    }
    TypeManager* types = TypeManager::GetPtr();
    const size_t count = types != nullptr ? types->GetRuntimeTypeCount() : 0;
    s_Table->clear();
    s_Table->resize_initialized(count, TypeLoadOrder{kNoLoadGroupOverride, 0});
}

void DestroyTypeLoadOrderTable()
{
    if (s_Table == nullptr)
        return;
    s_Table->~dynamic_array<TypeLoadOrder>();
    LabeledDelete(s_Table, kMemBaseObject);
    s_Table = nullptr;
}

dynamic_array<TypeLoadOrder>* GetTypeLoadOrderTable()
{
    return s_Table;
}

int32_t GetTypeLoadGroupOverride(const RTTI* type)
{
    const TypeLoadOrder* entry = EntryOf(type);
    return entry != nullptr ? entry->groupOverride : kNoLoadGroupOverride;
}

int32_t GetObjectAwakeOrder(int32_t instanceID, const RTTI* type)
{
    return GetAwakeOrderOf(ResolvePPtrInstanceID(instanceID), type);
}

int32_t GetAwakeOrderOf(Object* object, const RTTI* type)
{
    if (IsCodeBehaviourObject(object))
    {
        const CodeScriptCache* cache = GetBehaviourScriptCache(object);
        return cache != nullptr ? cache->GetExecutionOrder() : 0;
    }
    const TypeLoadOrder* entry = EntryOf(type);
    return entry != nullptr ? entry->awakeOrder : 0;
}
