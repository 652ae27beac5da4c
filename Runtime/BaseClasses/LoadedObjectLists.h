#pragma once
// LoadedObjectLists: the awake queue. Objects that arrive together (a file's objects, a clone,
// the components of an activated game object) are filed into 14 lists by kind and announced in
// that order: settings managers, game objects, transforms, textures, shaders, materials, ...,
// other components, script behaviours last (by their scripts' execution order).
//
//     LoadedObjectLists queue;
//     queue.Init(kMemTempAlloc);
//     for (Object* object : arrived) queue.Add(object);
//     queue.AwakeAll(kAwakeFromLoadCreatedOrCloned, false);
//     queue.Clear(true);
//
// An object destroyed by an earlier object's after-load call is skipped (records are looked
// up by instance identifier). Main thread only.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

class Object;
struct RTTI;

// Kinds, in awake order.
enum LoadedObjectKind
{
    kLoadKindGameManager = 0,
    kLoadKindGameObject = 1,
    kLoadKindTransform = 2,
    kLoadKindTexture = 3,
    kLoadKindShader = 4,
    kLoadKindMaterial = 5,
    kLoadKindTerrainData = 6,
    kLoadKindOther = 7,
    kLoadKindCanvas = 8,
    kLoadKindRigidbody = 9,
    kLoadKindCollider2D = 10,
    kLoadKindComponent = 11,
    kLoadKindAnimator = 12,
    kLoadKindCodeBehaviour = 13,
    kLoadKindCount = 14,
    kLoadKindNone = 14, // a group override of 14 means the type has none
};

// What the scripting layer answers; with none installed every type has no group override,
// every object sorts with order 0 and no thread attachment is touched.
struct LoadedObjectScriptingHooks
{
    // The type's group override from the per-type load-order table (14 = none).
    int32_t (*getTypeLoadGroupOverride)(const RTTI* type);
    // A script behaviour's script execution order, else the type's awake order.
    int32_t (*getObjectAwakeOrder)(int32_t instanceID, const RTTI* type);
    // Clears the calling thread's scripting attachment record and returns the old one.
    void* (*clearThreadAttachment)();
    void (*restoreThreadAttachment)(void* saved);
    // getObjectAwakeOrder for an object in hand, which need not be found by its identifier again
    // (an activation's objects, none awakened yet); null: getObjectAwakeOrder is asked.
    int32_t (*getAwakeOrderOf)(Object* object, const RTTI* type);
};

class LoadedObjectLists
{
public:
    struct Record
    {
        Object* object;
        int32_t instanceID;
        const RTTI* type;
    };

    LoadedObjectLists();
    ~LoadedObjectLists();
    LoadedObjectLists(const LoadedObjectLists&) = delete;
    LoadedObjectLists& operator=(const LoadedObjectLists&) = delete;

    // Empties the lists and gives them the label.
    void Init(MemLabelIdentifier label);
    // Room for `count` records in lists 1 to 13.
    void Reserve(size_t count);
    void Add(Object* object);
    // Registers every listed object under its identifier (takes the object-creation lock).
    void RegisterAll();
    // Sorts the kind's list by ascending identifier, then calls AwakeAfterLoad(mode) on every
    // object that still exists. Game objects run under execution restriction 4.
    void AwakeSortedByID(int32_t kind, int32_t mode);
    // AwakeSortedByID for every kind in order (the persistent manager uses kAwakeFromLoadDidLoadFromFile).
    void AwakeAllSortedByID(int32_t mode);
    // Cloning and activation: consistency checks (when asked; game objects, then transforms,
    // then each other kind before its awake), then AwakeAfterLoad(mode) kind by kind; script
    // behaviours sorted by execution order, equal orders by descending identifier.
    void AwakeAll(int32_t mode, bool checkConsistency);
    // Empties every list; with `freeStorage` their memory is released too.
    void Clear(bool freeStorage);

    const dynamic_array<Record>& GetList(int32_t kind) const { return m_Lists[kind]; }
    size_t GetTotalCount() const;
    // The first listed object, in kind order, of class `type` or a subclass that still exists;
    // null when there is none. Records are matched by the class recorded with them, so a scene's
    // many objects of other classes are neither looked up nor read.
    Object* FindFirstDerivedFrom(const RTTI* type) const;

    // The kind an object of the type is filed under.
    static int32_t GetLoadKind(const RTTI* type);

    static void SetScriptingHooks(const LoadedObjectScriptingHooks* hooks);

private:
    void CheckConsistencyOfKind(int32_t kind);
    void AwakeKind(int32_t kind, int32_t mode);

    dynamic_array<Record> m_Lists[kLoadKindCount];
};

// The awake queue of one activation: what AwakeAll(mode, false) of LoadedObjectLists does with
// the same objects added in the same order (kind by kind, script behaviours by execution order,
// equal orders by descending identifier, each kind under its own scripting-attachment scope), in
// one list in arrival order instead of fourteen. The first kInlineCount records live in the
// queue itself: switching a pooled object on or off allocates nothing.
//
//     ActivationAwakeQueue queue;
//     for (Component* component : activated) queue.Add(component);
//     queue.AwakeAll(kAwakeFromLoadActivate);
//
// Main thread only; one awake pass per queue.
class ActivationAwakeQueue
{
public:
    static constexpr size_t kInlineCount = 16;

    ActivationAwakeQueue() : m_More(kMemTempAlloc) {}
    ActivationAwakeQueue(const ActivationAwakeQueue&) = delete;
    ActivationAwakeQueue& operator=(const ActivationAwakeQueue&) = delete;

    void Add(Object* object);
    void AwakeAll(int32_t mode);
    size_t GetCount() const { return m_Count; }

private:
    struct Entry
    {
        LoadedObjectLists::Record record;
        int32_t kind;
    };
    const Entry& At(size_t i) const { return i < kInlineCount ? m_Inline[i] : m_More[i - kInlineCount]; }

    size_t m_Count = 0;
    uint32_t m_Kinds = 0; // one bit for every kind that has a record
    Entry m_Inline[kInlineCount];
    dynamic_array<Entry> m_More; // beyond the inline records, in arrival order
};
