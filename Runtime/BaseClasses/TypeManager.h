#pragma once
// TypeManager: the global registry of native classes. Start-up registers every class once,
// then numbers them all; afterwards the registry is read-only (except for unregistered ids).
//
//     TypeManager& types = TypeManager::Get();
//     types.RegisterType(record);                 // once per class (RegisterEngineClasses)
//     types.RegisterBuiltinTypes();
//     types.InitializeAllTypes();                  // number the classes
//     types.CallStartupCallbacks();
//     const RTTI* t = types.ClassNameToRTTI("GameObject", false);
//
// Numbering: each class and its subclasses get one contiguous range of runtime type indices,
// siblings in byte-wise name order, Object at index 0; see RTTI::IsDerivedFrom.

#include <atomic>
#include <cstdint>

#include "Runtime/BaseClasses/OpenAddressingMap.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Core/Containers/dynamic_array.h"

typedef void TypeCallback();

// What each class passes to registration.
struct TypeRegistrationRecord
{
    const RTTI* base;
    RTTI::FactoryFunction* factory;
    const char* className;
    const char* classNamespace;
    int32_t persistentTypeID;
    int32_t size;
    uint32_t runtimeTypeIndex; // kUndefinedRuntimeTypeIndex
    uint32_t descendantCount;  // 0
    bool isAbstract;
    RTTI* type;                     // the class's static record to fill
    TypeCallback* initCallback;     // start-up
    TypeCallback* postInitCallback; // late start-up (graphics)
    TypeCallback* cleanupCallback;  // shut-down
};

class TypeManager
{
public:
    static constexpr int32_t kClassIDTableSize = 365; // persistent ids 0..364
    static constexpr int32_t kFirstBuiltinTypeID = 100000;
    static constexpr int32_t kBuiltinTypeCount = 12;         // ids 100000..100011
    static constexpr uint32_t kMaxRuntimeTypeIndices = 2047; // 11 bits in every object

    // Runtime type range of a class id, as filled by InitializeAllTypes.
    struct RuntimeTypeRange
    {
        uint32_t runtimeTypeIndex; // kUndefinedRuntimeTypeIndex when no class has the id
        uint32_t descendantCount;
    };

    TypeManager();
    ~TypeManager();
    TypeManager(const TypeManager&) = delete;
    TypeManager& operator=(const TypeManager&) = delete;

    // The global registry; exists between InitializeGlobal and CleanupGlobal (object module start/end).
    static TypeManager& Get() { return *s_Instance; }
    static TypeManager* GetPtr() { return s_Instance; }
    static void InitializeGlobal();
    static void CleanupGlobal();

    void RegisterType(const TypeRegistrationRecord& record);
    void RegisterBuiltinType(int32_t classID, RTTI* type, const char* name, const char* classNamespace);
    void RegisterBuiltinTypes();
    void InitializeAllTypes();

    void CallStartupCallbacks();
    void CallLateStartupCallbacks();
    void CallShutdownCallbacks();

    const RTTI* ClassIDToRTTI(int32_t classID) const;
    const char* ClassIDToName(int32_t classID) const; // "" when no class has the id
    const RTTI* ClassNameToRTTI(const char* name, bool caseInsensitive) const;
    int32_t ClassNameToClassID(const char* name) const; // -1 when no class has the name
    // Never null: a shared "[UNREGISTERED]" record per id. Safe from any thread.
    const RTTI* GetUnregisteredType(int32_t classID);

    void FindAllDerivedClasses(const RTTI* type, dynamic_array<const RTTI*>& result, bool onlyNonAbstract) const;
    void FindAllDerivedClassIDs(int32_t classID, dynamic_array<int32_t>& result, bool onlyNonAbstract) const;
    void SetClassFlag(int32_t classID);

    RuntimeTypeRange GetRuntimeTypeRange(int32_t classID) const;
    // Runtime type table: one record per runtime type index.
    uint32_t GetRuntimeTypeCount() const { return static_cast<uint32_t>(m_RuntimeTypes.size()); }
    const RTTI* RuntimeTypeIndexToRTTI(uint32_t index) const
    {
        return index < m_RuntimeTypes.size() ? m_RuntimeTypes[index] : nullptr;
    }
    int32_t GetHighestClassID() const { return m_HighestClassID; }

    // Changes whenever any registry registers a class or numbers its classes, and whenever the
    // global one is made or freed: an answer worked out from class ids, records, indices or
    // ranges is still right while this stays the same; never 0.
    static uint64_t GetRegistryGeneration() { return s_RegistryGeneration.load(std::memory_order_relaxed); }

private:
    struct ClassCallbacks
    {
        TypeCallback* init;
        TypeCallback* postInit;
        TypeCallback* cleanup;
    };
    struct UnregisteredTypes;

    typedef OpenAddressingMap<int32_t, RTTI*, Int32KeyTraits> ClassIDMap;
    typedef OpenAddressingMap<const char*, RTTI*, CStringKeyTraits> ClassNameMap;

    int32_t m_HighestClassID = -1;
    RuntimeTypeRange m_ClassIDTable[kClassIDTableSize];
    RuntimeTypeRange m_BuiltinTable[kBuiltinTypeCount];
    dynamic_array<const RTTI*> m_RuntimeTypes;
    dynamic_array<ClassCallbacks> m_Callbacks;
    ClassNameMap m_NameMap;
    ClassIDMap m_ClassIDMap;
    UnregisteredTypes* m_Unregistered;
    RTTI m_BuiltinRecords[kBuiltinTypeCount];

    static TypeManager* s_Instance;
    static std::atomic<uint64_t> s_RegistryGeneration;
    static void NoteRegistryChanged() { s_RegistryGeneration.fetch_add(1, std::memory_order_relaxed); }
};
