#include "Runtime/Assets/Misc/ResourceManager.h"

#include <algorithm>
#include <unordered_set>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(ResourceManager, 147, "")

template<class TransferFunction>
void ResourceManager_Dependency::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Object);
    TRANSFER(m_Dependencies);
}

ResourceManager::ResourceManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

ResourceManager::~ResourceManager()
{
}

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Container);
    TRANSFER(m_DependentAssets);
    // Lookups are binary searches: the table is sorted after every read, and again after a
    // remapping pass that rewrote identifiers (new identifiers need not keep the old order).
    if constexpr (TransferFunction::IsReading())
        SortDependencies();
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        if (transfer.IsReadingPPtr())
            SortDependencies();
    }
}

IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

void ResourceManager::SortDependencies()
{
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(),
                     [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b) {
                         return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
                     });
}

void ResourceManager::AddResource(const char* path, int32_t instanceID)
{
    m_Container.insert(std::make_pair(EngineString(path), PPtr<Object>(instanceID)));
}

void ResourceManager::SetDependencies(int32_t instanceID, const std::vector<int32_t>& dependencies)
{
    ResourceManager_Dependency entry;
    entry.m_Object = PPtr<Object>(instanceID);
    for (int32_t id : dependencies)
        entry.m_Dependencies.push_back(PPtr<Object>(id));
    auto position = std::lower_bound(
        m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
        [](const ResourceManager_Dependency& existing, int32_t id) { return existing.m_Object.GetInstanceID() < id; });
    if (position != m_DependentAssets.end() && position->m_Object.GetInstanceID() == instanceID)
        *position = std::move(entry);
    else
        m_DependentAssets.insert(position, std::move(entry));
}

const ResourceManager_Dependency* ResourceManager::FindDependencies(int32_t instanceID) const
{
    auto found = std::lower_bound(
        m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
        [](const ResourceManager_Dependency& entry, int32_t id) { return entry.m_Object.GetInstanceID() < id; });
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != instanceID)
        return nullptr;
    return &*found;
}

namespace
{
const RTTI* CodeScriptType()
{
    TypeManager* types = TypeManager::GetPtr();
    return types != nullptr ? types->ClassNameToRTTI("CodeScript", false) : nullptr;
}

// The class of an object, from memory when it is loaded, else from its file without loading it.
const RTTI* ObjectTypeWithoutLoading(int32_t instanceID)
{
    if (Object* object = Object::IDToPointer(instanceID))
        return object->GetType();
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    return manager != nullptr ? manager->GetObjectType(instanceID) : nullptr;
}
} // namespace

void ResourceManager::PreloadWalk(int32_t instanceID, bool scriptsOnly, std::unordered_set<int32_t>& visited)
{
    // Depth first with an explicit stack: a long (or corrupted) dependency chain cannot exhaust
    // the thread's stack. Each frame holds a copy of its list, since loading may run code.
    struct Frame
    {
        std::vector<PPtr<Object>> dependencies;
        size_t next;
    };
    const RTTI* codeScript = scriptsOnly ? CodeScriptType() : nullptr;
    std::vector<Frame> stack;
    auto enter = [&](int32_t id) {
        if (visited.count(id) != 0)
            return;
        const ResourceManager_Dependency* entry = FindDependencies(id);
        if (entry == nullptr)
            return; // stays unvisited
        visited.insert(id);
        stack.push_back(Frame{entry->m_Dependencies, 0});
    };
    enter(instanceID);
    while (!stack.empty())
    {
        if (stack.back().next == stack.back().dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        const PPtr<Object> dependency = stack.back().dependencies[stack.back().next++];
        const int32_t id = dependency.GetInstanceID();
        if (!scriptsOnly)
            dependency.Resolve();
        else if (codeScript != nullptr && ObjectTypeWithoutLoading(id) == codeScript)
            dependency.Resolve();
        enter(id);
    }
}

void ResourceManager::PreloadDependencies(int32_t instanceID)
{
    std::unordered_set<int32_t> visited;
    PreloadWalk(instanceID, true, visited);
    visited.clear();
    PreloadWalk(instanceID, false, visited);
}

void ResourceManager::CollectDependencies(int32_t instanceID, dynamic_array<int32_t>& list) const
{
    // A side set replaces the search of the list, so long lists stay linear; the order is the
    // depth-first pre-order with first occurrences kept, walked with an explicit stack so a deep
    // (or corrupted) graph cannot exhaust the thread's stack.
    std::unordered_set<int32_t> listed(list.begin(), list.end());
    struct Frame
    {
        const ResourceManager_Dependency* entry;
        size_t next;
    };
    std::vector<Frame> stack;
    auto visit = [&](int32_t id) {
        if (!listed.insert(id).second)
            return;
        list.push_back(id);
        if (const ResourceManager_Dependency* entry = FindDependencies(id))
            stack.push_back(Frame{entry, 0});
    };
    visit(instanceID);
    while (!stack.empty())
    {
        Frame& top = stack.back();
        if (top.next == top.entry->m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        const int32_t id = top.entry->m_Dependencies[top.next++].GetInstanceID();
        visit(id);
    }
}

ResourceManager* GetResourceManager()
{
    Object* manager = GetGlobalManager(ManagerContext::kResourceManager);
    return manager != nullptr && manager->IsDerivedFrom(TypeOf<ResourceManager>())
               ? static_cast<ResourceManager*>(manager)
               : nullptr;
}

// ---- The resources rules -----------------------------------------------------------------

namespace
{
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

EngineString WithForwardSlashes(const char* path)
{
    EngineString result(path != nullptr ? path : "");
    for (size_t i = 0; i < result.size(); ++i)
        if (result[i] == '\\')
            result[i] = '/';
    return result;
}

// The object (or the game object's component) an entry gives for `type`; null when none.
Object* TakeEntry(ResourceManager& manager, const PPtr<Object>& pointer, const RTTI* type)
{
    Object* object = pointer.Resolve();
    if (object == nullptr)
        return nullptr;
    manager.PreloadDependencies(object->GetInstanceID());
    // Preloading may have run code that destroyed it.
    object = Object::IDToPointer(pointer.GetInstanceID());
    if (object == nullptr)
        return nullptr;
    if (object->IsDerivedFrom(type))
        return object;
    if (object->IsDerivedFrom(TypeOf<GameObject>()))
        return static_cast<GameObject*>(object)->QueryComponentByType(type);
    return nullptr;
}
} // namespace

namespace Resources
{
ResourceManager::range Load(const ResourceManager& manager, const char* path)
{
    EngineString lower(path != nullptr ? path : "");
    for (size_t i = 0; i < lower.size(); ++i)
        lower[i] = AsciiLower(lower[i]);
    return manager.GetContainer().equal_range(lower);
}

ResourceManager::range LoadAll(const ResourceManager& manager)
{
    return {manager.GetContainer().begin(), manager.GetContainer().end()};
}

bool MatchesLoadAllPath(const EngineString& key, const char* path)
{
    const size_t length = path != nullptr ? std::strlen(path) : 0;
    if (length == 0)
        return true;
    if (key.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (AsciiLower(key[i]) != AsciiLower(path[i]))
            return false;
    return key.size() == length || key[length] == '/' || path[length - 1] == '/';
}

Object* FindResource(ResourceManager& manager, const char* path, const RTTI* type)
{
    const EngineString slashed = WithForwardSlashes(path);
    const ResourceManager::range entries = Load(manager, slashed.c_str());
    // Copied: loading objects may run code, and the walk must not depend on the container's nodes.
    const std::vector<PPtr<Object>> pointers = [&] {
        std::vector<PPtr<Object>> result;
        for (auto it = entries.first; it != entries.second; ++it)
            result.push_back(it->second);
        return result;
    }();
    for (const PPtr<Object>& pointer : pointers)
        if (Object* found = TakeEntry(manager, pointer, type))
            return found;
    return nullptr;
}

void FindAllResources(ResourceManager& manager, const char* path, const RTTI* type, std::vector<Object*>& out)
{
    const EngineString slashed = WithForwardSlashes(path);
    std::vector<PPtr<Object>> pointers;
    for (const auto& entry : manager.GetContainer())
        if (MatchesLoadAllPath(entry.first, slashed.c_str()))
            pointers.push_back(entry.second);
    for (const PPtr<Object>& pointer : pointers)
        if (Object* found = TakeEntry(manager, pointer, type))
            out.push_back(found);
}
} // namespace Resources
