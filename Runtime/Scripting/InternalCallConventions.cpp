#include "Runtime/Scripting/InternalCallConventions.h"

#include <cstring>

#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "scriptrt/ICall.h"

Object* ScriptingGetNativeOrRaise(const ScriptingObjectPtr* slot)
{
    Object* native = ScriptingObjectGetCachedPtr(slot != nullptr ? *slot : nullptr);
    if (native == nullptr)
        RaiseNullReferenceException("%s", "");
    return native;
}

Object* ScriptingGetNativeArgumentOrRaise(ScriptingObjectPtr argument)
{
    Object* native = ScriptingObjectGetCachedPtr(argument);
    if (native == nullptr)
        RaiseNullReferenceException("%s", "(null)");
    return native;
}

void* ScriptingGetRecordOrRaise(ScriptingObjectPtr self)
{
    // The record's address sits where engine objects keep their native pointer.
    void* record = ScriptingObjectGetRecordPtr(self);
    if (record == nullptr)
        RaiseNullReferenceException("%s", "GetRef");
    return record;
}

EngineString ScriptingStringArgument(ScriptingStringPtr string)
{
    ScriptingStringPtr slot = string;
    return ScriptingStringToEngineStringPtr(&slot);
}

ScriptingArrayPtr ScriptingArrayFromObjects(ScriptingClassPtr elementClass, Object* const* objects, size_t count)
{
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, sizeof(ScriptingObjectPtr), static_cast<int64_t>(count));
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < count; ++i)
        if (ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(objects[i]))
            ScriptingArrayStoreReference(array, static_cast<int64_t>(i), wrapper);
    return array;
}

ScriptingArrayPtr ScriptingArrayFromValues(ScriptingClassPtr elementClass, const void* values, size_t count,
                                           size_t elementSize)
{
    ScriptingArrayPtr array =
        ScriptingArrayNew(elementClass, static_cast<uint32_t>(elementSize), static_cast<int64_t>(count));
    if (array == nullptr || count == 0)
        return array;
    std::memcpy(ScriptingArrayElementPtr(array, 0, static_cast<uint32_t>(elementSize)), values, count * elementSize);
    return array;
}

void internalcall_detail::Register(const char* name, void* function, const char* abi)
{
    scriptrt::detail::RegisterInternalCall(name, function, abi);
}

void internalcall_detail::RegisterLeaf(const char* name, void* function, const char* abi, void* leaf,
                                       const char* leafAbi)
{
    scriptrt::detail::RegisterLeafInternalCall(name, function, abi, leaf, leafAbi);
}
