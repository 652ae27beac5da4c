#include "Runtime/BaseClasses/Object.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

RTTI Object::s_TypeRecord = {nullptr, nullptr, "Object", "", 0, 0, RTTI::kUndefinedRuntimeTypeIndex, 0, true, false};
InstanceIDToObjectMap* Object::s_IDToObject = nullptr;
Object** Object::s_DenseIDChunks[Object::kDenseIDChunkCount];

namespace
{
constexpr int32_t kInitialLowestInstanceID = -10;
constexpr size_t kExpectedObjectCount = 0x20000;

Mutex s_ObjectCreationLock;
int32_t s_LowestInstanceID = kInitialLowestInstanceID;
uint32_t s_ExecutionRestrictions = kNoExecutionRestriction;

void InitializeObjectModule(void*)
{
    Object::StaticInitialize();
}

void CleanupObjectModule(void*)
{
    Object::StaticDestroy();
}

StaticInitCleanupRegistrar s_ObjectModuleRegistrar(&InitializeObjectModule, &CleanupObjectModule);

bool InsertIntoMap(Object* object)
{
    const int32_t instanceID = object->GetInstanceID();
    if (instanceID == 0 || instanceID == Int32KeyTraits::Empty() || instanceID == Int32KeyTraits::Deleted())
    {
        char message[96];
        std::snprintf(message, sizeof(message), "Cannot register an object under the instance ID %d.", instanceID);
        LogErrorMessage(message);
        return false;
    }
    auto inserted = Object::GetInstanceIDToObjectMap()->Insert(object->GetInstanceID(), object);
    if (!inserted.second)
        inserted.first->value = object;
    return true;
}
}

// Under the creation lock (or where the map itself is changed without it). `expected` null:
// store unconditionally; otherwise only replace that object (an erase of a stale entry).
void Object::SetDenseID(int32_t instanceID, Object* expected, Object* object)
{
    const uint32_t index = (static_cast<uint32_t>(0) - static_cast<uint32_t>(instanceID)) >> 1;
    if (instanceID >= 0 || (instanceID & 1) || index >= kDenseIDCount)
        return;
    Object**& slot = s_DenseIDChunks[index >> kDenseIDChunkBits];
    Object** chunk = __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
    if (chunk == nullptr)
    {
        if (object == nullptr)
            return;
        chunk = static_cast<Object**>(LabeledMalloc(sizeof(Object*) * kDenseIDChunkSize, 16, kMemBaseObject,
                                                    kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
        if (chunk == nullptr)
            return; // readers use the map for this range
        std::memset(static_cast<void*>(chunk), 0, sizeof(Object*) * kDenseIDChunkSize);
        __atomic_store_n(&slot, chunk, __ATOMIC_RELEASE);
    }
    Object*& entry = chunk[index & (kDenseIDChunkSize - 1)];
    if (expected != nullptr && __atomic_load_n(&entry, __ATOMIC_RELAXED) != expected)
        return;
    __atomic_store_n(&entry, object, __ATOMIC_RELEASE);
}

Object::Object(MemLabelIdentifier label)
    : m_InstanceID(0)
    , m_Bits((static_cast<uint32_t>(label) & kMemLabelMask) | kTypeIndexMask)
    , m_EventIndex(nullptr)
    , m_ScriptObjectHandle(0)
    , m_CachedScriptObject(nullptr)
{
}

Object::~Object()
{
}

void Object::SetHideFlags(uint32_t flags)
{
    m_Bits = (m_Bits & ~kHideFlagsMask) | ((flags & 0x7Fu) << kHideFlagsShift);
}

void Object::SetCachedScriptObject(ScriptingObjectPtr object)
{
    const ScriptingObjectBridge* bridge = GetScriptingObjectBridge();
    if (object != nullptr)
    {
        if (bridge == nullptr)
        {
            LogMessage("Cannot cache a script object on a native object: no scripting runtime is running.", 0, __FILE__,
                       __LINE__, kLogModeError, m_InstanceID);
            return;
        }
        const ScriptingGCHandle handle = bridge->gcHandleNew(object);
        if (handle == 0 || handle == kScriptingNoGCHandle)
        {
            // Without a handle nothing keeps the script object alive: better unbound than dangling.
            LogMessage("Cannot cache a script object on a native object: the script runtime gave no GC handle.", 0,
                       __FILE__, __LINE__, kLogModeError, m_InstanceID);
            return;
        }
        // A replaced handle would otherwise keep the old script object alive for ever.
        if (m_ScriptObjectHandle != 0)
            bridge->gcHandleFree(m_ScriptObjectHandle);
        m_ScriptObjectHandle = handle;
        m_CachedScriptObject = object;
        MessageHandler::NoteSupportChanged(); // a script behaviour answers for messages only with its instance
        return;
    }
    if (m_CachedScriptObject == nullptr)
        return;
    MessageHandler::NoteSupportChanged();
    if (bridge != nullptr)
    {
        bridge->setCachedPtr(m_CachedScriptObject, nullptr);
        bridge->gcHandleFree(m_ScriptObjectHandle);
    }
    m_ScriptObjectHandle = 0;
    m_CachedScriptObject = nullptr;
}

const char* Object::GetClassName() const
{
    TypeManager* types = TypeManager::GetPtr();
    const RTTI* type = types ? types->RuntimeTypeIndexToRTTI(GetRuntimeTypeIndex()) : nullptr;
    return type ? type->className : "";
}

// ---- Creation and registration ----------------------------------------------------------

int32_t Object::AllocateNextLowestInstanceID()
{
    s_LowestInstanceID -= 2;
    return s_LowestInstanceID;
}

void Object::SetCachedTypeIndex(Object* object)
{
    const uint32_t index = object->GetType()->runtimeTypeIndex;
    // A class that was never numbered must not pass for Object (index 0).
    const uint32_t stored = index < kUnassignedTypeIndex ? index : kUnassignedTypeIndex;
    object->m_Bits = (object->m_Bits & ~kTypeIndexMask) | (stored << kTypeIndexShift);
}

void Object::AssignTypeAndRegister(Object* object)
{
    SetCachedTypeIndex(object);
    if (InsertIntoMap(object))
        SetDenseID(object->m_InstanceID, nullptr, object);
}

void Object::RegisterInstanceIDLocked(Object* object)
{
    MutexLockGuard guard(s_ObjectCreationLock);
    if (InsertIntoMap(object))
        SetDenseID(object->m_InstanceID, nullptr, object);
}

Object* Object::AllocateAndAssignInstanceID(Object* object)
{
    MutexLockGuard guard(s_ObjectCreationLock);
    object->m_InstanceID = AllocateNextLowestInstanceID();
    AssignTypeAndRegister(object);
    return object;
}

Object* Object::Produce(const RTTI* type, int32_t instanceID, MemLabelIdentifier label, ObjectCreationMode mode)
{
    if (type == nullptr || type->factory == nullptr)
        return nullptr;
    Object* object = type->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        SetCachedTypeIndex(object);
        if (mode == kCreateObjectDefaultNoLock)
        {
            if (InsertIntoMap(object))
                SetDenseID(object->m_InstanceID, nullptr, object);
        }
        else if (mode == kCreateObjectDefault)
            RegisterInstanceIDLocked(object);
        return object;
    }

    if (mode == kCreateObjectDefaultNoLock)
    {
        object->m_InstanceID = AllocateNextLowestInstanceID();
        AssignTypeAndRegister(object);
    }
    else
    {
        AllocateAndAssignInstanceID(object);
    }
    return object;
}

size_t Object::GetOffsetOfInstanceID()
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    return offsetof(Object, m_InstanceID);
#pragma GCC diagnostic pop
}

InstanceIDToObjectMap* Object::GetInstanceIDToObjectMap()
{
    return s_IDToObject;
}

// ---- Destruction ------------------------------------------------------------------------

// Unregistration: destroyed event, event list released, map entry erased, clean-up hook,
// identifier cleared, script object detached.
void Object::UnregisterSteps(Object* object)
{
    // A component gone from the registry no longer answers for its game object's messages.
    MessageHandler::NoteSupportChanged();
    if (object->m_EventIndex != nullptr)
    {
        EventManager& events = GetEventManager();
        events.InvokeEvent(*object, kWillDestroyEvent);
        events.RemoveAllEvents(*object);
    }
    if (s_IDToObject != nullptr && object->m_InstanceID != 0)
    {
        Object** found = s_IDToObject->Find(object->m_InstanceID);
        if (found != nullptr && *found == object)
        {
            s_IDToObject->Erase(object->m_InstanceID);
            SetDenseID(object->m_InstanceID, object, nullptr);
        }
    }
    object->CleanupBeforeDestroy();
    object->m_InstanceID = 0;
    if (object->m_CachedScriptObject != nullptr)
        object->SetCachedScriptObject(nullptr);
}

void Object::DestructAndFree(Object* object)
{
    const MemLabelIdentifier label = object->GetMemoryLabel();
    void* memory = dynamic_cast<void*>(object);
    object->~Object();
    LabeledFree(memory, label);
}

void Object::Destroy(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
        GetPersistentManager().ForgetObject(object->m_InstanceID, PersistentManager::kForgetDropFromFile);
    MutexLockGuard guard(s_ObjectCreationLock);
    UnregisterSteps(object);
    DestructAndFree(object);
}

void Object::DeleteObjectLocked(Object* object)
{
    if (object == nullptr)
        return;
    MutexLockGuard guard(s_ObjectCreationLock);
    UnregisterSteps(object);
    DestructAndFree(object);
}

void Object::DestroyByInstanceID(int32_t instanceID)
{
    GetPersistentManager().ForgetObject(instanceID, PersistentManager::kForgetKeepFileEntry);
    MutexLockGuard guard(s_ObjectCreationLock);
    DeleteObjectLocked(IDToPointer(instanceID));
}

void Object::UnloadByInstanceID(int32_t instanceID)
{
    GetPersistentManager().ForgetObject(instanceID, PersistentManager::kForgetUnloaded);
    MutexLockGuard guard(s_ObjectCreationLock);
    DeleteObjectLocked(IDToPointer(instanceID));
}

void Object::DeleteImmediate(Object* object)
{
    if (object == nullptr)
        return;
    UnregisterSteps(object);
    DestructAndFree(object);
}

void Object::DeleteUnregistered(Object* object)
{
    if (object == nullptr)
        return;
    DestructAndFree(object);
}

void Object::UnregisterAndNotifyDestroy(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
        GetPersistentManager().ForgetObject(object->m_InstanceID, PersistentManager::kForgetDropFromFile);
    UnregisterSteps(object);
}

// ---- Module start and end ---------------------------------------------------------------

void Object::StaticInitialize()
{
    if (s_IDToObject == nullptr)
    {
        void* memory = LabeledNew(sizeof(InstanceIDToObjectMap), kMemBaseObject, alignof(InstanceIDToObjectMap),
                                  __FILE__, __LINE__);
        s_IDToObject = new (memory) InstanceIDToObjectMap(kMemSTL, kExpectedObjectCount);
    }
    if (TypeManager::GetPtr() == nullptr)
    {
        TypeManager::InitializeGlobal();
        TypeRegistrationRecord record = {};
        record.className = "Object";
        record.classNamespace = "";
        record.persistentTypeID = 0;
        record.size = static_cast<int32_t>(sizeof(Object));
        record.runtimeTypeIndex = RTTI::kUndefinedRuntimeTypeIndex;
        record.isAbstract = true;
        record.type = &Object::s_TypeRecord;
        TypeManager::Get().RegisterType(record);
    }
    EventManager::InitializeGlobal();
}

void Object::StaticDestroy()
{
    EventManager::CleanupGlobal();
    TypeManager::CleanupGlobal();
    if (s_IDToObject != nullptr)
    {
        s_IDToObject->~InstanceIDToObjectMap();
        LabeledDelete(s_IDToObject, kMemBaseObject);
        s_IDToObject = nullptr;
    }
    for (Object**& chunk : s_DenseIDChunks)
    {
        LabeledFree(chunk, kMemBaseObject);
        chunk = nullptr;
    }
}

// ---- Free functions ---------------------------------------------------------------------

void LockObjectCreation()
{
    s_ObjectCreationLock.Lock();
}

void UnlockObjectCreation()
{
    s_ObjectCreationLock.Unlock();
}

Object* InstanceIDToObjectThreadSafe(int32_t instanceID, uint32_t flags)
{
    if ((flags & 1u) == 0)
        return PPtr<Object>(instanceID).Resolve();
    if (instanceID == 0)
        return nullptr;
    {
        MutexLockGuard guard(s_ObjectCreationLock);
        if (Object* object = Object::IDToPointer(instanceID))
            return object;
    }
    return GetPersistentManager().FindLoadedObjectLocked(instanceID);
}

bool IsInstanceIDLoadedOrLoadable(int32_t instanceID)
{
    if (Object::IDToPointer(instanceID) != nullptr)
        return true;
    return GetPersistentManager().InstanceIDExistsOnDisk(instanceID);
}

void ClearLoadedInstanceIDs(int32_t* instanceIDs, size_t count)
{
    MutexLockGuard guard(s_ObjectCreationLock);
    for (size_t i = 0; i < count; ++i)
        if (instanceIDs[i] != 0 && Object::IDToPointer(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
}

void FindObjectsOfType(const RTTI* type, dynamic_array<Object*>& result, bool sortByInstanceID)
{
    InstanceIDToObjectMap* map = Object::GetInstanceIDToObjectMap();
    if (type == nullptr || map == nullptr)
        return;
    const size_t first = result.size();
    for (auto& bucket : *map)
    {
        Object* object = bucket.value;
        if (object != nullptr && object->IsDerivedFrom(type))
            result.push_back(object);
    }
    if (sortByInstanceID)
        std::sort(result.begin() + first, result.end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void FindObjectsOfTypeIDs(const RTTI* type, dynamic_array<int32_t>& result, bool sortByInstanceID)
{
    InstanceIDToObjectMap* map = Object::GetInstanceIDToObjectMap();
    if (type == nullptr || map == nullptr)
        return;
    const size_t first = result.size();
    for (auto& bucket : *map)
    {
        Object* object = bucket.value;
        if (object != nullptr && object->IsDerivedFrom(type))
            result.push_back(bucket.key);
    }
    if (sortByInstanceID)
        std::sort(result.begin() + first, result.end());
}

uint32_t GetExecutionRestrictions()
{
    return s_ExecutionRestrictions;
}

uint32_t SetExecutionRestrictions(uint32_t restrictions)
{
    const uint32_t previous = s_ExecutionRestrictions;
    s_ExecutionRestrictions = restrictions;
    return previous;
}
