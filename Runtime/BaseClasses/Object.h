#pragma once
// Object: the root of every engine object. An object is identified by its instance identifier
// (negative and even for objects made at run time, positive for objects of serialized files)
// and found again through the global instance-identifier map. Objects are created through their
// type record (Object::Produce) or constructed and registered explicitly, and destroyed only
// through Object::Destroy and its variants, which free them with their own memory label.
//
//     class Ship : public EditorExtension
//     {
//         QUELLIN_OBJECT_CLASS(Ship, EditorExtension)
//     public:
//         Ship(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
//     };
//     IMPLEMENT_OBJECT_CLASS(Ship, 400, "")            // in Ship.cpp; start-up calls RegisterClass_Ship()
//
//     Object* ship = Object::Produce(TypeOf<Ship>(), 0, kMemBaseObject, kCreateObjectDefault);
//     Object* same = Object::IDToPointer(ship->GetInstanceID());
//     Object::Destroy(ship);
//
// Locks: one recursive object-creation lock guards the map, the identifier counter and the
// registration and destruction of objects. IDToPointer, the class-range walks and
// AllocateNextLowestInstanceID take no lock and belong to the main thread.

#include <cstdint>
#include <new>
#include <type_traits>

#include "Runtime/BaseClasses/OpenAddressingMap.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/BaseClasses/ScriptingObjectBridge.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialize/SerializeUtility.h"

class EngineString;

struct EventNode;
class BinaryWriteTransfer;
template<bool kSwap>
class BinaryReadTransfer;
class ReferenceRemapTransfer;
class TypeTreeBuildTransfer;
class TypeTreeReadTransfer;

class Object;
typedef OpenAddressingMap<int32_t, Object*, Int32KeyTraits> InstanceIDToObjectMap;

// Modes of AwakeAfterLoad.
enum AwakeFromLoadMode
{
    kAwakeFromLoadDefault = 0,
    kAwakeFromLoadDidLoadFromFile = 3, // after (re)loading from a serialized file
    kAwakeFromLoadCreatedOrCloned = 4, // new game objects and their components, clones
    kAwakeFromLoadActivate = 8,
};

// Bits of the execution restrictions.
enum
{
    kNoExecutionRestriction = 0,
    kDisableImmediateDestruction = 1, // physics, animation-event and particle callbacks run
    kDisableSendMessage = 4,          // the awake queue runs
};

class Object
{
public:
    // Packed word: label bits 0-10, hide flags 13-19, persistent 20, runtime type index 21-31.
    static constexpr uint32_t kMemLabelMask = 0x7FFu;
    static constexpr int kHideFlagsShift = 13;
    static constexpr uint32_t kHideFlagsMask = 0x7Fu << kHideFlagsShift;
    static constexpr uint32_t kPersistentBit = 1u << 20;
    static constexpr int kTypeIndexShift = 21;
    static constexpr uint32_t kTypeIndexMask = 0x7FFu << kTypeIndexShift;
    static constexpr uint32_t kUnassignedTypeIndex = 0x7FFu;

    static RTTI s_TypeRecord;
    static constexpr const char* kPPtrTypeName = "PPtr<Object>";

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in slot order.
    virtual ~Object();
    virtual void CleanupBeforeDestroy() {}
    virtual void AwakeAfterLoad(int32_t mode) {}
    virtual void AfterDataRead() {}
    virtual void CheckConsistency() {}
    virtual void ResetToDefaults() {}
    virtual void ResetWithScripts() {}
    virtual const RTTI* GetType() const { return &s_TypeRecord; }
    virtual const char* GetName() const { return ""; }
    // "null", or "Name (QuellinEngine.Class)"; a script behaviour names its script's class.
    static EngineString ToString(const Object* object);
    virtual void SetName(const char* name) {}
    virtual bool GetClassQueryFlag() const { return false; }
    virtual void SetHideFlags(uint32_t flags);
    virtual int32_t ReservedQuery() const { return 0; }
    virtual void SetCachedScriptObject(ScriptingObjectPtr object);
    virtual bool HasInstanceSpecificLayout() const { return false; }
    // Transfer redirects: serializable classes run their one Transfer body with each kind.
    virtual void VirtualRedirectTransfer(BinaryWriteTransfer& transfer) {}
    virtual void VirtualRedirectTransfer(BinaryReadTransfer<false>& transfer) {}
    virtual void VirtualRedirectTransfer(ReferenceRemapTransfer& transfer) {}
    virtual void VirtualRedirectTransfer(TypeTreeBuildTransfer& transfer) {}
    virtual void VirtualRedirectTransfer(BinaryReadTransfer<true>& transfer) {}
    virtual void VirtualRedirectTransfer(TypeTreeReadTransfer& transfer) {}
    virtual void ReservedHook() {}

    // Object stores no fields of its own; subclasses start their Transfer with Super::Transfer.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
    }

    int32_t GetInstanceID() const { return m_InstanceID; }
    MemLabelIdentifier GetMemoryLabel() const { return static_cast<MemLabelIdentifier>(m_Bits & kMemLabelMask); }
    uint32_t GetHideFlags() const { return (m_Bits & kHideFlagsMask) >> kHideFlagsShift; }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent)
    {
        m_Bits = persistent ? (m_Bits | kPersistentBit) : (m_Bits & ~kPersistentBit);
    }
    uint32_t GetRuntimeTypeIndex() const { return m_Bits >> kTypeIndexShift; }
    uint32_t GetPackedBits() const { return m_Bits; }

    bool IsDerivedFrom(const RTTI* type) const
    {
        return RTTI::IsDerivedFromRuntimeTypeIndex(GetRuntimeTypeIndex(), type);
    }
    template<class T>
    bool IsDerivedFrom() const
    {
        return IsDerivedFrom(&T::s_TypeRecord);
    }
    // The class name through the runtime type index; "" when no record is found.
    const char* GetClassName() const;

    ScriptingObjectPtr GetCachedScriptObject() const { return m_CachedScriptObject; }
    ScriptingGCHandle GetScriptObjectHandle() const { return m_ScriptObjectHandle; }
    bool HasEvents() const { return m_EventIndex != nullptr; }

    // Creation and registration.
    static int32_t AllocateNextLowestInstanceID();
    static void SetCachedTypeIndex(Object* object);
    static void AssignTypeAndRegister(Object* object);    // caller holds the lock
    static void RegisterInstanceIDLocked(Object* object); // takes the lock
    static Object* AllocateAndAssignInstanceID(Object* object);
    static Object* Produce(const RTTI* type, int32_t instanceID, MemLabelIdentifier label, ObjectCreationMode mode);
    static size_t GetOffsetOfInstanceID();

    // The registered object of an identifier; no lock, never loads. Identifiers made at run
    // time (-2, -4, ... counting down) are also kept in a dense table beside the map, read
    // with two loads instead of a hash and a probe into the map's large bucket array; the map
    // stays the record (its bucket order is the order of the class-range walks).
    static Object* IDToPointer(int32_t instanceID)
    {
        const uint32_t index = (static_cast<uint32_t>(0) - static_cast<uint32_t>(instanceID)) >> 1;
        if (instanceID < 0 && !(instanceID & 1) && index < kDenseIDCount)
        {
            Object** chunk = __atomic_load_n(&s_DenseIDChunks[index >> kDenseIDChunkBits], __ATOMIC_ACQUIRE);
            if (chunk != nullptr)
                return __atomic_load_n(&chunk[index & (kDenseIDChunkSize - 1)], __ATOMIC_RELAXED);
        }
        return IDToPointerInMap(instanceID);
    }
    static Object* IDToPointerInMap(int32_t instanceID)
    {
        if (s_IDToObject == nullptr)
            return nullptr;
        Object* const* found = s_IDToObject->Find(instanceID);
        return found ? *found : nullptr;
    }
    // The global map (walks of all live objects); null before the module starts.
    static InstanceIDToObjectMap* GetInstanceIDToObjectMap();

    // Destruction; every variant ignores null.
    static void Destroy(Object* object);
    static void DeleteObjectLocked(Object* object);
    static void DestroyByInstanceID(int32_t instanceID);
    // An asset freed while its identifier stays mapped to its file: a reference loads it again.
    static void UnloadByInstanceID(int32_t instanceID);
    static void DeleteImmediate(Object* object);
    static void DeleteUnregistered(Object* object);
    static void UnregisterAndNotifyDestroy(Object* object);

    // Module start and end, run by the static initialisation registry (both may run again):
    // the map, the type registry with Object's record, and the event manager.
    static void StaticInitialize();
    static void StaticDestroy();

protected:
    explicit Object(MemLabelIdentifier label);

private:
    friend class EventManager;
    static InstanceIDToObjectMap* s_IDToObject;
    // The dense table: chunks of identifiers created on first use and kept until the module
    // ends (readers take no lock, so a chunk is never freed under them). Identifiers beyond
    // it are found through the map alone.
    static constexpr uint32_t kDenseIDChunkBits = 10;
    static constexpr uint32_t kDenseIDChunkSize = 1u << kDenseIDChunkBits;
    static constexpr uint32_t kDenseIDChunkCount = 1024;
    static constexpr uint32_t kDenseIDCount = kDenseIDChunkSize * kDenseIDChunkCount;
    static Object** s_DenseIDChunks[kDenseIDChunkCount];
    static void SetDenseID(int32_t instanceID, Object* expected, Object* object);
    static void UnregisterSteps(Object* object);
    static void DestructAndFree(Object* object);

    int32_t m_InstanceID;
    uint32_t m_Bits;
    EventNode* m_EventIndex;
    ScriptingGCHandle m_ScriptObjectHandle;
    ScriptingObjectPtr m_CachedScriptObject;
};

template<class T>
inline const RTTI* TypeOf()
{
    return &T::s_TypeRecord;
}

void LockObjectCreation();
void UnlockObjectCreation();

// With flag bit 0: the map under the lock, else an already loaded object of the persistent
// manager. Without it: the plain lookup of persistent references (PPtr).
Object* InstanceIDToObjectThreadSafe(int32_t instanceID, uint32_t flags);
bool IsInstanceIDLoadedOrLoadable(int32_t instanceID);
// Sets to 0 every identifier the map already holds (before a batch load).
void ClearLoadedInstanceIDs(int32_t* instanceIDs, size_t count);
// Every registered object of the class or a subclass, in map order or sorted by identifier.
void FindObjectsOfType(const RTTI* type, dynamic_array<Object*>& result, bool sortByInstanceID);
void FindObjectsOfTypeIDs(const RTTI* type, dynamic_array<int32_t>& result, bool sortByInstanceID);

uint32_t GetExecutionRestrictions();
// Replaces the bits and returns the previous ones (restore them when the scope ends).
uint32_t SetExecutionRestrictions(uint32_t restrictions);

// ---- Class declaration and registration -------------------------------------------------

// At the top of every engine class body.
#define QUELLIN_OBJECT_CLASS(klass, baseKlass)                       \
public:                                                              \
    typedef baseKlass Super;                                         \
    static RTTI s_TypeRecord;                                        \
    static constexpr const char* kPPtrTypeName = "PPtr<" #klass ">"; \
    const RTTI* GetType() const override                             \
    {                                                                \
        return &s_TypeRecord;                                        \
    }                                                                \
    static TypeRegistrationRecord GetTypeRegistrationRecord();

template<class T>
Object* ProduceObjectOfClass(MemLabelIdentifier label, ObjectCreationMode mode)
{
    constexpr size_t alignment = alignof(T) > 16 ? alignof(T) : 16;
    void* memory = LabeledNew(sizeof(T), label, alignment, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(label, mode);
}

inline Object* ProduceAbstractObject(MemLabelIdentifier, ObjectCreationMode)
{
    return nullptr;
}

template<class T, bool kAbstract>
TypeRegistrationRecord MakeTypeRegistrationRecord(int32_t classID, const char* classNamespace, TypeCallback* init,
                                                  TypeCallback* postInit, TypeCallback* cleanup, const char* className)
{
    TypeRegistrationRecord record = {};
    record.base = &T::Super::s_TypeRecord;
    if constexpr (kAbstract)
        record.factory = &ProduceAbstractObject;
    else
        record.factory = &ProduceObjectOfClass<T>;
    record.className = className;
    record.classNamespace = classNamespace;
    record.persistentTypeID = classID;
    record.size = static_cast<int32_t>(sizeof(T));
    record.runtimeTypeIndex = RTTI::kUndefinedRuntimeTypeIndex;
    record.descendantCount = 0;
    record.isAbstract = kAbstract;
    record.type = &T::s_TypeRecord;
    record.initCallback = init;
    record.postInitCallback = postInit;
    record.cleanupCallback = cleanup;
    return record;
}

// In the class's .cpp: defines its type record and RegisterClass_<klass>(), which the start-up
// class list calls. The callbacks run at start-up, late start-up and shut-down (may be nullptr).
#define IMPLEMENT_OBJECT_CLASS_FULL(klass, classID, classNamespace, isAbstract, init, postInit, cleanup)               \
    RTTI klass::s_TypeRecord = {                                                                                       \
        nullptr, nullptr, #klass, classNamespace, classID, 0, RTTI::kUndefinedRuntimeTypeIndex, 0, isAbstract, false}; \
    TypeRegistrationRecord klass::GetTypeRegistrationRecord()                                                          \
    {                                                                                                                  \
        return MakeTypeRegistrationRecord<klass, isAbstract>(classID, classNamespace, init, postInit, cleanup,         \
                                                             #klass);                                                  \
    }                                                                                                                  \
    void RegisterClass_##klass()                                                                                       \
    {                                                                                                                  \
        TypeManager::Get().RegisterType(klass::GetTypeRegistrationRecord());                                           \
    }

#define IMPLEMENT_OBJECT_CLASS(klass, classID, classNamespace) \
    IMPLEMENT_OBJECT_CLASS_FULL(klass, classID, classNamespace, false, nullptr, nullptr, nullptr)
#define IMPLEMENT_ABSTRACT_OBJECT_CLASS(klass, classID, classNamespace) \
    IMPLEMENT_OBJECT_CLASS_FULL(klass, classID, classNamespace, true, nullptr, nullptr, nullptr)
