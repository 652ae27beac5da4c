#include "Runtime/BaseClasses/LoadedObjectLists.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"

namespace
{
// Persistent class ids of the classes that decide a kind.
enum
{
    kGameObjectClassID = 1,
    kComponentClassID = 2,
    kGameManagerClassID = 9,
    kMaterialClassID = 21,
    kTextureClassID = 27,
    kShaderClassID = 48,
    kRigidbody2DClassID = 50,
    kCollider2DClassID = 53,
    kRigidbodyClassID = 54,
    kAnimatorClassID = 95,
    kCodeBehaviourClassID = 114,
    kTerrainDataClassID = 156,
    kCanvasClassID = 223,
};

const LoadedObjectScriptingHooks* s_Hooks = nullptr;

bool IsClass(const TypeManager& types, uint32_t index, int32_t classID)
{
    const TypeManager::RuntimeTypeRange range = types.GetRuntimeTypeRange(classID);
    return range.runtimeTypeIndex != RTTI::kUndefinedRuntimeTypeIndex && index == range.runtimeTypeIndex;
}

bool IsClassOrSubclass(const TypeManager& types, uint32_t index, int32_t classID)
{
    const TypeManager::RuntimeTypeRange range = types.GetRuntimeTypeRange(classID);
    return index - range.runtimeTypeIndex < range.descendantCount;
}

// Clears the thread's scripting attachment for the duration of a list's calls.
class ScriptingAttachmentScope
{
public:
    ScriptingAttachmentScope()
    {
        if (s_Hooks != nullptr && s_Hooks->clearThreadAttachment != nullptr)
            m_Saved = s_Hooks->clearThreadAttachment();
    }
    ~ScriptingAttachmentScope()
    {
        if (s_Hooks != nullptr && s_Hooks->restoreThreadAttachment != nullptr)
            s_Hooks->restoreThreadAttachment(m_Saved);
    }

private:
    void* m_Saved = nullptr;
};

class ExecutionRestrictionScope
{
public:
    explicit ExecutionRestrictionScope(bool active)
        : m_Active(active), m_Previous(active ? SetExecutionRestrictions(kDisableSendMessage) : 0)
    {
    }
    ~ExecutionRestrictionScope()
    {
        if (m_Active)
            SetExecutionRestrictions(m_Previous);
    }

private:
    bool m_Active;
    uint32_t m_Previous;
};

// Script behaviours by their execution order, equal orders by descending identifier, equal
// records in arrival order. A few records are sorted in place on the stack; many by
// std::stable_sort, which gives the same order.
// liveObjects: every record's object pointer is the live object (an activation's records, sorted
// before any of them awakes); else each object is found again by its identifier.
void SortByAwakeOrder(LoadedObjectLists::Record* records, size_t count, bool liveObjects)
{
    struct Keyed
    {
        int32_t order;
        LoadedObjectLists::Record record;
    };
    auto before = [](const Keyed& a, const Keyed& b) {
        if (a.order != b.order)
            return a.order < b.order;
        return a.record.instanceID > b.record.instanceID;
    };
    constexpr size_t kOnStack = 16;
    Keyed onStack[kOnStack];
    dynamic_array<Keyed> many(kMemTempAlloc);
    Keyed* keyed = onStack;
    if (count > kOnStack)
    {
        many.resize_uninitialized(count);
        keyed = many.data();
    }
    for (size_t i = 0; i < count; ++i)
    {
        int32_t order = 0;
        if (s_Hooks != nullptr && liveObjects && s_Hooks->getAwakeOrderOf != nullptr)
            order = s_Hooks->getAwakeOrderOf(records[i].object, records[i].type);
        else if (s_Hooks != nullptr && s_Hooks->getObjectAwakeOrder != nullptr)
            order = s_Hooks->getObjectAwakeOrder(records[i].instanceID, records[i].type);
        keyed[i] = Keyed{order, records[i]};
    }
    if (count > kOnStack)
        std::stable_sort(keyed, keyed + count, before);
    else
        for (size_t i = 1; i < count; ++i)
        {
            const Keyed moving = keyed[i];
            size_t j = i;
            for (; j > 0 && before(moving, keyed[j - 1]); --j)
                keyed[j] = keyed[j - 1];
            keyed[j] = moving;
        }
    for (size_t i = 0; i < count; ++i)
        records[i] = keyed[i].record;
}
}

LoadedObjectLists::LoadedObjectLists()
{
}

LoadedObjectLists::~LoadedObjectLists()
{
    Clear(true);
}

void LoadedObjectLists::SetScriptingHooks(const LoadedObjectScriptingHooks* hooks)
{
    s_Hooks = hooks;
}

int32_t LoadedObjectLists::GetLoadKind(const RTTI* type)
{
    if (s_Hooks != nullptr && s_Hooks->getTypeLoadGroupOverride != nullptr)
    {
        const int32_t kind = s_Hooks->getTypeLoadGroupOverride(type);
        if (kind >= 0 && kind < kLoadKindCount)
            return kind;
    }
    TypeManager* types = TypeManager::GetPtr();
    if (types == nullptr || type == nullptr)
        return kLoadKindOther;
    const uint32_t index = type->runtimeTypeIndex;

    const RTTI* transformType = GameObject::GetTransformType();
    if (transformType != nullptr && RTTI::IsDerivedFromRuntimeTypeIndex(index, transformType))
        return kLoadKindTransform;
    if (IsClass(*types, index, kCodeBehaviourClassID))
        return kLoadKindCodeBehaviour;
    if (IsClass(*types, index, kGameObjectClassID))
        return kLoadKindGameObject;
    if (IsClass(*types, index, kTerrainDataClassID))
        return kLoadKindTerrainData;
    if (IsClass(*types, index, kAnimatorClassID))
        return kLoadKindAnimator;
    if (IsClass(*types, index, kRigidbodyClassID) || IsClass(*types, index, kRigidbody2DClassID))
        return kLoadKindRigidbody;
    if (IsClassOrSubclass(*types, index, kCollider2DClassID))
        return kLoadKindCollider2D;
    if (IsClass(*types, index, kCanvasClassID))
        return kLoadKindCanvas;
    if (IsClassOrSubclass(*types, index, kComponentClassID))
        return kLoadKindComponent;
    if (IsClassOrSubclass(*types, index, kGameManagerClassID))
        return kLoadKindGameManager;
    if (IsClass(*types, index, kMaterialClassID))
        return kLoadKindMaterial;
    if (IsClass(*types, index, kShaderClassID))
        return kLoadKindShader;
    if (IsClassOrSubclass(*types, index, kTextureClassID))
        return kLoadKindTexture;
    return kLoadKindOther;
}

void LoadedObjectLists::Init(MemLabelIdentifier label)
{
    for (dynamic_array<Record>& list : m_Lists)
    {
        list.clear_dealloc();
        list.set_memory_label(label);
    }
}

void LoadedObjectLists::Reserve(size_t count)
{
    for (int32_t kind = 1; kind < kLoadKindCount; ++kind)
        m_Lists[kind].reserve(count);
}

void LoadedObjectLists::Add(Object* object)
{
    if (object == nullptr)
        return;
    const RTTI* type = object->GetType();
    m_Lists[GetLoadKind(type)].push_back(Record{object, object->GetInstanceID(), type});
}

Object* LoadedObjectLists::FindFirstDerivedFrom(const RTTI* type) const
{
    for (const dynamic_array<Record>& list : m_Lists)
        for (const Record& record : list)
        {
            if (!RTTI::IsDerivedFrom(record.type, type))
                continue;
            Object* object = Object::IDToPointer(record.instanceID);
            if (object != nullptr && object->IsDerivedFrom(type))
                return object;
        }
    return nullptr;
}

void LoadedObjectLists::RegisterAll()
{
    LockObjectCreation();
    for (dynamic_array<Record>& list : m_Lists)
        for (Record& record : list)
            Object::AssignTypeAndRegister(record.object);
    UnlockObjectCreation();
}

size_t LoadedObjectLists::GetTotalCount() const
{
    size_t total = 0;
    for (const dynamic_array<Record>& list : m_Lists)
        total += list.size();
    return total;
}

void LoadedObjectLists::AwakeKind(int32_t kind, int32_t mode)
{
    ExecutionRestrictionScope restriction(kind == kLoadKindGameObject);
    dynamic_array<Record>& list = m_Lists[kind];
    // A call may destroy a later object: find each one again by its identifier.
    for (size_t i = 0; i < list.size(); ++i)
        if (Object* object = Object::IDToPointer(list[i].instanceID))
            object->AwakeAfterLoad(mode);
}

void LoadedObjectLists::CheckConsistencyOfKind(int32_t kind)
{
    dynamic_array<Record>& list = m_Lists[kind];
    for (size_t i = 0; i < list.size(); ++i)
        if (Object* object = Object::IDToPointer(list[i].instanceID))
            object->CheckConsistency();
}

void LoadedObjectLists::AwakeSortedByID(int32_t kind, int32_t mode)
{
    if (kind < 0 || kind >= kLoadKindCount)
        return;
    dynamic_array<Record>& list = m_Lists[kind];
    std::sort(list.begin(), list.end(), [](const Record& a, const Record& b) { return a.instanceID < b.instanceID; });
    ScriptingAttachmentScope attachment;
    AwakeKind(kind, mode);
}

void LoadedObjectLists::AwakeAllSortedByID(int32_t mode)
{
    for (int32_t kind = 0; kind < kLoadKindCount; ++kind)
        AwakeSortedByID(kind, mode);
}

void LoadedObjectLists::AwakeAll(int32_t mode, bool checkConsistency)
{
    if (checkConsistency)
    {
        ScriptingAttachmentScope attachment;
        CheckConsistencyOfKind(kLoadKindGameObject);
        CheckConsistencyOfKind(kLoadKindTransform);
    }

    for (int32_t kind = 0; kind < kLoadKindCount; ++kind)
    {
        dynamic_array<Record>& list = m_Lists[kind];
        if (list.empty())
            continue;
        if (kind == kLoadKindCodeBehaviour)
            SortByAwakeOrder(list.data(), list.size(), false);

        ScriptingAttachmentScope attachment;
        if (checkConsistency && kind != kLoadKindGameObject && kind != kLoadKindTransform)
            CheckConsistencyOfKind(kind);
        AwakeKind(kind, mode);
    }
}

void LoadedObjectLists::Clear(bool freeStorage)
{
    for (dynamic_array<Record>& list : m_Lists)
    {
        if (freeStorage)
            list.clear_dealloc();
        else
            list.clear();
    }
}

// ---- ActivationAwakeQueue ------------------------------------------------------------------

void ActivationAwakeQueue::Add(Object* object)
{
    if (object == nullptr)
        return;
    const RTTI* type = object->GetType();
    const Entry entry{LoadedObjectLists::Record{object, object->GetInstanceID(), type},
                      LoadedObjectLists::GetLoadKind(type)};
    if (m_Count < kInlineCount)
        m_Inline[m_Count] = entry;
    else
        m_More.push_back(entry);
    ++m_Count;
    m_Kinds |= 1u << entry.kind;
}

void ActivationAwakeQueue::AwakeAll(int32_t mode)
{
    for (uint32_t kinds = m_Kinds; kinds != 0; kinds &= kinds - 1)
    {
        const int32_t kind = __builtin_ctz(kinds); // the lowest kind left
        if (kind == kLoadKindCodeBehaviour)
        {
            // Sorted apart, as the lists sort theirs, then awakened in that order.
            constexpr size_t kOnStack = 16;
            LoadedObjectLists::Record onStack[kOnStack];
            dynamic_array<LoadedObjectLists::Record> many(kMemTempAlloc);
            size_t count = 0;
            for (size_t i = 0; i < m_Count; ++i)
                count += At(i).kind == kind ? 1 : 0;
            LoadedObjectLists::Record* records = onStack;
            if (count > kOnStack)
            {
                many.resize_uninitialized(count);
                records = many.data();
            }
            size_t filled = 0;
            for (size_t i = 0; i < m_Count; ++i)
                if (At(i).kind == kind)
                    records[filled++] = At(i).record;
            SortByAwakeOrder(records, count, true);

            ScriptingAttachmentScope attachment;
            for (size_t i = 0; i < count; ++i)
                if (Object* object = Object::IDToPointer(records[i].instanceID))
                    object->AwakeAfterLoad(mode);
            continue;
        }

        ScriptingAttachmentScope attachment;
        ExecutionRestrictionScope restriction(kind == kLoadKindGameObject);
        // A call may destroy a later object: find each one again by its identifier.
        for (size_t i = 0; i < m_Count; ++i)
        {
            const Entry& entry = At(i);
            if (entry.kind == kind)
                if (Object* object = Object::IDToPointer(entry.record.instanceID))
                    object->AwakeAfterLoad(mode);
        }
    }
}
