#pragma once
// Static initialisation and clean-up registry. Engine modules do no real work in static
// constructors: they register an initialise and a clean-up function instead, and the
// engine runs the initialisers (smallest order value first) once its foundations exist,
// and every clean-up in reverse registration order at shut-down.
//
//     static void CreateTable(void*);
//     static void DestroyTable(void*);
//     static StaticInitCleanupRegistrar s_TableRegistrar(CreateTable, DestroyTable, 0, nullptr);
//
//     // a global object allocated with a label when the registry runs (mode 1), freed by it:
//     static StaticObjectHolder<NameSet> s_Names(kMemUtility, "Area", "Names", 1, 0);
//     s_Names.Get()->insert(...);
//
// At most 400 records: one more ends the process at once with status -1.

#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Core/Memory/MemoryLabels.h"

class StaticInitCleanupRegistry
{
public:
    typedef void (*Function)(void* userData);

    enum
    {
        kMaxRecords = 400,
    };

    struct Record
    {
        int32_t order;       // smaller runs first
        void* userData;      // passed to both functions
        Function initialize; // may be null
        Function cleanup;    // may be null
        bool done;           // the initialiser has run
    };

    // A registered static variable: its object is allocated with the label either at once
    // (mode 0) or when the registry runs (mode 1), and destroyed and freed by the clean-up.
    struct Entry
    {
        // How to make and unmake the object; filled by StaticObjectHolder.
        struct ObjectType
        {
            size_t size;
            void (*construct)(void* memory);
            void (*destroy)(void* object);
        };

        void* object;
        int32_t memoryLabel;
        int32_t alignment;
        char areaName[32];
        char objectName[32];
        const ObjectType* type;

        // Names are copied (null counts as empty) and cut to 31 characters. Registers with
        // the process-wide registry unless another is given.
        void Init(const char* area, const char* name, int mode, int order,
                  StaticInitCleanupRegistry* registry = nullptr);
        void Allocate();
        void Destroy();
    };

    // The process-wide registry.
    static void Register(Function initialize, Function cleanup, int order, void* userData);
    static void ExecuteInitializations();
    static void ExecuteCleanups();

    // The same on a registry of one's own (zero-initialised, as the process-wide one is).
    void AddRecord(Function initialize, Function cleanup, int order, void* userData);
    void RunInitializations();
    void RunCleanups();

    int32_t count;
    Record records[kMaxRecords];
};

// Declared at namespace scope by a module; registers with the process-wide registry.
class StaticInitCleanupRegistrar
{
public:
    StaticInitCleanupRegistrar(StaticInitCleanupRegistry::Function initialize,
                               StaticInitCleanupRegistry::Function cleanup, int order = 0, void* userData = nullptr)
    {
        StaticInitCleanupRegistry::Register(initialize, cleanup, order, userData);
    }
};

// A registered static variable of type T (see the header's example). Mode 0 allocates at
// once, mode 1 when the registry runs; other modes register only the clean-up.
template<class T>
class StaticObjectHolder : public StaticInitCleanupRegistry::Entry
{
public:
    StaticObjectHolder(MemLabelIdentifier label, const char* area, const char* name, int mode, int order = 0,
                       StaticInitCleanupRegistry* registry = nullptr)
    {
        object = nullptr;
        memoryLabel = label;
        alignment = 16;
        type = &kType;
        Init(area, name, mode, order, registry);
    }
    StaticObjectHolder(const StaticObjectHolder&) = delete;
    StaticObjectHolder& operator=(const StaticObjectHolder&) = delete;

    T* Get() const { return static_cast<T*>(object); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

private:
    static void Construct(void* memory) { new (memory) T(); }
    static void DestroyObject(void* obj) { static_cast<T*>(obj)->~T(); }
    static constexpr ObjectType kType = {sizeof(T), &Construct, &DestroyObject};
};
