#pragma once
// RTTI: one type record per native class, filled by TypeManager::RegisterType and numbered by
// TypeManager::InitializeAllTypes so that a class and all its subclasses occupy one contiguous
// range of runtime type indices. A class test is then one subtraction and one unsigned compare:
//
//     if (RTTI::IsDerivedFrom(object->GetType(), TypeOf<Component>())) ...

#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"

class Object;

// How Object::Produce registers a new object (and what a factory is told).
enum ObjectCreationMode
{
    kCreateObjectDefault = 0,           // register under the object-creation lock
    kCreateObjectFromNonMainThread = 1, // leave unregistered; the caller registers later
    kCreateObjectDefaultNoLock = 2,     // register; the caller already holds the lock
};

struct RTTI
{
    typedef Object* FactoryFunction(MemLabelIdentifier label, ObjectCreationMode mode);

    static constexpr uint32_t kUndefinedRuntimeTypeIndex = 0x80000000u;

    const RTTI* base;         // null for Object and the built-in types
    FactoryFunction* factory; // null for Object and the built-in types
    const char* className;
    const char* classNamespace;
    int32_t persistentTypeID;  // the class id stored in serialized files
    int32_t size;              // instance size; 0 built-in, -1 unregistered
    uint32_t runtimeTypeIndex; // kUndefinedRuntimeTypeIndex until numbered
    uint32_t descendantCount;  // the class itself included
    bool isAbstract;
    bool classFlag; // set through TypeManager::SetClassFlag

    // True when `type` is `base` or one of its subclasses.
    static bool IsDerivedFrom(const RTTI* type, const RTTI* base)
    {
        return type->runtimeTypeIndex - base->runtimeTypeIndex < base->descendantCount;
    }

    static bool IsDerivedFromRuntimeTypeIndex(uint32_t runtimeTypeIndex, const RTTI* base)
    {
        return runtimeTypeIndex - base->runtimeTypeIndex < base->descendantCount;
    }
};
