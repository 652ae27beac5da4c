#include "Runtime/Scripting/Serialization/ScriptReferenceTransfers.h"

#include <mutex>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PersistentManager.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"

namespace
{
// The persistent reference moves through every transfer kind as the engine's own PPtr does:
// (file id, path id) conversion, byte order, and the remap functor.
typedef PPtr<Object> Reference;
typedef dynamic_array<Reference> References;

constexpr uint32_t kTransferLoadedByPersistentManager = 0x800000;

// A reference read before its target script behaviour has its script object: a behaviour that the
// same load produced but reads later gets its script object only when its own data is read (its
// script's class may not be known before). The slot is filled when that read ends. The holder is
// the managed object or array the slot lies in, kept alive by a handle: engine memory is no root.
struct DeferredReference
{
    int32_t target = 0;
    ScriptingGCHandle holder = 0;
    bool isArray = false;
    int64_t position = 0; // byte offset of the slot in the holder, or the element index
    ScriptingClassPtr fieldClass = nullptr;
};

std::mutex s_DeferredLock;
std::vector<DeferredReference>* s_Deferred = nullptr; // made on first use, never freed

// The object of `instanceID` when a load has produced it and not integrated it yet (its data may
// still be unread); null for registered objects, which are read already and will not be again.
Object* FindObjectBeingLoaded(int32_t instanceID)
{
    LockObjectCreation();
    const bool registered = Object::IDToPointer(instanceID) != nullptr;
    UnlockObjectCreation();
    if (registered || instanceID < 0)
        return nullptr;
    PersistentManager* persistent = GetPersistentManagerPtr();
    return persistent != nullptr ? persistent->LoadObjectLocked(instanceID) : nullptr;
}

// A script behaviour that exists but has no script object yet.
bool AwaitsScriptObject(Object* object)
{
    const ScriptingManager* manager = GetScriptingManager();
    const RTTI* behaviourType = manager != nullptr ? manager->GetCodeBehaviourType() : nullptr;
    return object != nullptr && behaviourType != nullptr && RTTI::IsDerivedFrom(object->GetType(), behaviourType) &&
           object->GetCachedScriptObject() == nullptr;
}

void Defer(int32_t target, ScriptingObjectPtr holder, bool isArray, int64_t position, ScriptingClassPtr fieldClass)
{
    DeferredReference entry;
    entry.target = target;
    entry.holder = ScriptingGCHandleNew(holder);
    if (entry.holder == 0 || entry.holder == kScriptingNoGCHandle)
        return;
    entry.isArray = isArray;
    entry.position = position;
    entry.fieldClass = fieldClass;
    std::lock_guard<std::mutex> guard(s_DeferredLock);
    if (s_Deferred == nullptr)
        s_Deferred = new std::vector<DeferredReference>();
    s_Deferred->push_back(entry);
}

// Where a deferred reference goes: a reference slot in a managed object, or an array element.
struct ReferenceSlot
{
    ScriptingObjectPtr holder = nullptr;
    bool isArray = false;
    int64_t position = 0;
};

// The lookup of a reading transfer; a target behaviour still waiting for its script object is
// remembered for the slot and null is stored for now.
ScriptingObjectPtr LookUpOrDefer(int32_t instanceID, ScriptingClassPtr fieldClass, uint32_t transferFlags,
                                 const ReferenceSlot& slot)
{
    ScriptingObjectPtr object = ScriptReferenceFromInstanceID(instanceID, fieldClass, transferFlags);
    if (object != nullptr || instanceID == 0 || slot.holder == nullptr ||
        (transferFlags & kTransferLoadedByPersistentManager) == 0)
        return object;
    if (AwaitsScriptObject(FindObjectBeingLoaded(instanceID)))
        Defer(instanceID, slot.holder, slot.isArray, slot.position, fieldClass);
    return nullptr;
}

// "PPtr<$Texture2D>" for a field of class Texture2D.
std::string ReferenceTypeName(ScriptingClassPtr klass)
{
    const char* name = klass != nullptr ? ScriptingClassGetName(klass) : nullptr;
    std::string text("PPtr<$");
    text += name != nullptr ? name : "";
    text += '>';
    return text;
}

ScriptingObjectPtr* FieldSlot(const ScriptFieldCommand& command, const ScriptCommandRunState& state)
{
    return static_cast<ScriptingObjectPtr*>(ScriptFieldStorage(state.location, command.fieldOffset));
}

Reference FieldReference(const ScriptFieldCommand& command, const ScriptCommandRunState& state)
{
    const ScriptingObjectPtr* slot = FieldSlot(command, state);
    return Reference(slot != nullptr ? ScriptingObjectToInstanceID(ScriptingSlotLoad(slot)) : 0);
}

void StoreFieldReference(const ScriptFieldCommand& command, const ScriptCommandRunState& state,
                         const Reference& reference, uint32_t transferFlags)
{
    ScriptingObjectPtr* slot = FieldSlot(command, state);
    if (slot == nullptr)
        return;
    ReferenceSlot where;
    where.holder = state.location.pointer;
    where.position = reinterpret_cast<char*>(slot) - reinterpret_cast<char*>(state.location.pointer);
    ScriptingSlotStore(slot, LookUpOrDefer(reference.GetInstanceID(), command.fieldClass, transferFlags, where));
}

int32_t RecordCount(const ScriptArrayRecord& record)
{
    if (record.array == nullptr || record.count <= 0)
        return 0;
    // A list's size field is plain managed data: never trust it beyond its item array.
    const int64_t length = ScriptingArrayLength(record.array);
    return record.count < length ? record.count : static_cast<int32_t>(length);
}

void CollectReferences(const ScriptArrayRecord& record, References& out)
{
    const int32_t count = RecordCount(record);
    out.resize_initialized(static_cast<size_t>(count), Reference());
    for (int32_t i = 0; i < count; ++i)
        out[i].SetInstanceID(ScriptingObjectToInstanceID(ScriptingArrayLoadReference(record.array, i)));
}

// The record's array as `count` elements: a new array when the count differs; null when none
// could be made.
bool PrepareRecord(ScriptArrayRecord& record, ScriptingClassPtr elementClass, int32_t count)
{
    if (record.array != nullptr && record.count == count)
        return true;
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, sizeof(ScriptingObjectPtr), count);
    if (array == nullptr)
        return false;
    record.array = array;
    record.count = count;
    return true;
}

void StoreReferences(const References& references, ScriptingClassPtr elementClass, uint32_t transferFlags,
                     ScriptArrayRecord& record)
{
    const int32_t count = static_cast<int32_t>(references.size());
    if (!PrepareRecord(record, elementClass, count))
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        ReferenceSlot where;
        where.holder = reinterpret_cast<ScriptingObjectPtr>(record.array);
        where.isArray = true;
        where.position = i;
        ScriptingArrayStoreReference(record.array, i,
                                     LookUpOrDefer(references[i].GetInstanceID(), elementClass, transferFlags, where));
    }
}

// ---- Single fields -----------------------------------------------------------------------------

void WriteReference(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    BinaryWriteTransfer& transfer = state.GetTransfer<BinaryWriteTransfer>();
    Reference reference = FieldReference(command, state);
    transfer.Transfer(reference, command.fieldName, command.metaFlags);
}

template<bool kSwap>
void ReadReference(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    BinaryReadTransfer<kSwap>& transfer = state.GetTransfer<BinaryReadTransfer<kSwap>>();
    Reference reference;
    transfer.Transfer(reference, command.fieldName, command.metaFlags);
    StoreFieldReference(command, state, reference, transfer.GetFlags());
}

void BuildReferenceTypeTree(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    TypeTreeBuildTransfer& transfer = state.GetTransfer<TypeTreeBuildTransfer>();
    const std::string typeName = ReferenceTypeName(command.fieldClass);
    Reference reference;
    transfer.TransferWithTypeString(reference, command.fieldName, typeName.c_str(), command.metaFlags);
}

void ReadReferenceTypeTree(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    TypeTreeReadTransfer& transfer = state.GetTransfer<TypeTreeReadTransfer>();
    // A reference is a compound node: found under any type name, its members then by name.
    const std::string typeName = ReferenceTypeName(command.fieldClass);
    Reference reference;
    transfer.TransferWithTypeString(reference, command.fieldName, typeName.c_str(), command.metaFlags);
    if (transfer.DidReadLastProperty())
        StoreFieldReference(command, state, reference, transfer.GetFlags());
}

void RemapReference(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    ReferenceRemapTransfer& transfer = state.GetTransfer<ReferenceRemapTransfer>();
    Reference reference = FieldReference(command, state);
    // Pushes the command's meta flags around the functor call; replaced only with write-back.
    transfer.Transfer(reference, command.fieldName, command.metaFlags);
    StoreFieldReference(command, state, reference, transfer.GetFlags());
}

// ---- Arrays and lists --------------------------------------------------------------------------

void WriteReferenceArray(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    BinaryWriteTransfer& transfer = state.GetTransfer<BinaryWriteTransfer>();
    References references(kMemTempAlloc);
    if (state.array != nullptr)
        CollectReferences(*state.array, references);
    transfer.Transfer(references, command.fieldName, command.metaFlags);
}

template<bool kSwap>
void ReadReferenceArray(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    BinaryReadTransfer<kSwap>& transfer = state.GetTransfer<BinaryReadTransfer<kSwap>>();
    References references(kMemTempAlloc);
    transfer.Transfer(references, command.fieldName, command.metaFlags);
    if (state.array != nullptr)
        StoreReferences(references, command.targetClass, transfer.GetFlags(), *state.array);
}

void BuildReferenceArrayTypeTree(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    TypeTreeBuildTransfer& transfer = state.GetTransfer<TypeTreeBuildTransfer>();
    // The "vector" form of every array; only the element's type name is the field's own.
    const std::string elementTypeName = ReferenceTypeName(command.targetClass);
    transfer.BeginTransfer(command.fieldName, "vector", nullptr, command.metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", kNoTransferFlags);
    Reference element;
    transfer.TransferWithTypeString(element, "data", elementTypeName.c_str(), kNoTransferFlags);
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}

void ReadReferenceArrayTypeTree(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    TypeTreeReadTransfer& transfer = state.GetTransfer<TypeTreeReadTransfer>();
    References references(kMemTempAlloc);
    transfer.Transfer(references, command.fieldName, command.metaFlags);
    if (transfer.DidReadLastProperty() && state.array != nullptr)
        StoreReferences(references, command.targetClass, transfer.GetFlags(), *state.array);
}

void RemapReferenceArray(const ScriptFieldCommand& command, ScriptCommandRunState& state)
{
    ReferenceRemapTransfer& transfer = state.GetTransfer<ReferenceRemapTransfer>();
    if (state.array == nullptr)
        return;
    References references(kMemTempAlloc);
    CollectReferences(*state.array, references);
    transfer.Transfer(references, command.fieldName, command.metaFlags);
    StoreReferences(references, command.targetClass, transfer.GetFlags(), *state.array);
}
} // namespace

ScriptFieldHandlerSet GetScriptReferenceHandlers(ScriptTransferKind kind)
{
    switch (kind)
    {
        case kScriptBinaryRead: return ScriptFieldHandlerSet{&ReadReference<false>, &ReadReferenceArray<false>};
        case kScriptSwappedBinaryRead: return ScriptFieldHandlerSet{&ReadReference<true>, &ReadReferenceArray<true>};
        case kScriptBinaryWrite: return ScriptFieldHandlerSet{&WriteReference, &WriteReferenceArray};
        case kScriptTypeTreeRead: return ScriptFieldHandlerSet{&ReadReferenceTypeTree, &ReadReferenceArrayTypeTree};
        case kScriptTypeTreeBuild: return ScriptFieldHandlerSet{&BuildReferenceTypeTree, &BuildReferenceArrayTypeTree};
        case kScriptRemapReferences: return ScriptFieldHandlerSet{&RemapReference, &RemapReferenceArray};
        default: return ScriptFieldHandlerSet{};
    }
}

ScriptingObjectPtr ScriptReferenceFromInstanceID(int32_t instanceID, ScriptingClassPtr fieldClass,
                                                 uint32_t transferFlags)
{
    if (instanceID == 0)
        return nullptr;
    ScriptingObjectPtr object = InstanceIDToScriptingObject(instanceID, transferFlags);
    // A field never holds an object of another class (stored data may name any object).
    if (object != nullptr && fieldClass != nullptr &&
        !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(object), fieldClass))
        return nullptr;
    return object;
}

void ManagedObjectsToInstanceIDs(ScriptingArrayPtr array, int32_t count, int32_t* outInstanceIDs)
{
    const int32_t clamped = RecordCount(ScriptArrayRecord{array, count});
    for (int32_t i = 0; i < count; ++i)
        outInstanceIDs[i] = i < clamped ? ScriptingObjectToInstanceID(ScriptingArrayLoadReference(array, i)) : 0;
}

void InstanceIDsToManagedObjects(const int32_t* instanceIDs, int32_t count, ScriptingClassPtr elementClass,
                                 uint32_t transferFlags, ScriptArrayRecord& record)
{
    if (count < 0 || !PrepareRecord(record, elementClass, count))
        return;
    for (int32_t i = 0; i < count; ++i)
        ScriptingArrayStoreReference(record.array, i,
                                     ScriptReferenceFromInstanceID(instanceIDs[i], elementClass, transferFlags));
}

namespace
{
std::vector<DeferredReference> TakeDeferred(int32_t target)
{
    std::vector<DeferredReference> waiting;
    std::lock_guard<std::mutex> guard(s_DeferredLock);
    if (s_Deferred == nullptr || s_Deferred->empty())
        return waiting;
    auto kept = s_Deferred->begin();
    for (auto it = s_Deferred->begin(); it != s_Deferred->end(); ++it)
    {
        if (it->target == target)
            waiting.push_back(*it);
        else
            *kept++ = *it;
    }
    s_Deferred->erase(kept, s_Deferred->end());
    return waiting;
}
} // namespace

void ForgetDeferredScriptReferences(int32_t targetInstanceID)
{
    for (const DeferredReference& entry : TakeDeferred(targetInstanceID))
        ScriptingGCHandleFree(entry.holder);
}

void ResolveDeferredScriptReferences(Object& target)
{
    const std::vector<DeferredReference> waiting = TakeDeferred(target.GetInstanceID());
    ScriptingObjectPtr object = waiting.empty() ? nullptr : target.GetCachedScriptObject();
    for (const DeferredReference& entry : waiting)
    {
        ScriptingObjectPtr holder = ScriptingGCHandleGetTarget(entry.holder);
        // A field never holds an object of another class; a slot given a value since is kept.
        if (holder != nullptr && object != nullptr &&
            (entry.fieldClass == nullptr ||
             ScriptingClassIsSubclassOf(ScriptingObjectGetClass(object), entry.fieldClass)))
        {
            if (entry.isArray)
            {
                ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(holder);
                if (entry.position < ScriptingArrayLength(array) &&
                    ScriptingArrayLoadReference(array, entry.position) == nullptr)
                    ScriptingArrayStoreReference(array, entry.position, object);
            }
            else
            {
                auto* slot = reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<char*>(holder) + entry.position);
                if (ScriptingSlotLoad(slot) == nullptr)
                    ScriptingSlotStore(slot, object);
            }
        }
        ScriptingGCHandleFree(entry.holder);
    }
}

size_t DeferredScriptReferenceCount()
{
    std::lock_guard<std::mutex> guard(s_DeferredLock);
    return s_Deferred != nullptr ? s_Deferred->size() : 0;
}
