#pragma once
// ResourceManager (class 147, global manager 12): the index of the application's resources, the
// assets a build placed in resources folders and scripts load by path. Read from
// "globalgamemanagers" at start-up and never changed afterwards. Two tables:
//   - the container: resource path (lower case) to asset, several assets allowed under one path,
//     ordered byte-wise with equal keys in stream order;
//   - the dependency table: per asset, the objects that must be loaded with it, kept sorted by
//     the asset's instance identifier for binary search.
//
//     ResourceManager* resources = GetResourceManager();
//     Object* sprite = Resources::FindResource(*resources, "Ships\\Hull", TypeOf<Sprite>());
//     std::vector<Object*> all;
//     Resources::FindAllResources(*resources, "ships", TypeOf<Object>(), all);
//     dynamic_array<int32_t> load(kMemTempAlloc);
//     resources->CollectDependencies(sprite->GetInstanceID(), load);   // asset first, each once
//
// Main thread only.

#include <cstring>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Serialize/SerializeUtility.h"

struct ResourceManager_Dependency
{
    DECLARE_SERIALIZE(ResourceManager_Dependency)

    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;
};

class ResourceManager : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(ResourceManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Unsigned bytes over the common length, then the shorter key first.
    struct ByteWiseLess
    {
        bool operator()(const EngineString& a, const EngineString& b) const
        {
            const size_t common = a.size() < b.size() ? a.size() : b.size();
            const int order = std::memcmp(a.data(), b.data(), common);
            return order != 0 ? order < 0 : a.size() < b.size();
        }
    };
    typedef std::multimap<EngineString, PPtr<Object>, ByteWiseLess> Container;
    typedef Container::const_iterator iterator;
    typedef std::pair<iterator, iterator> range;
    typedef std::vector<ResourceManager_Dependency> DependencyTable;

    ResourceManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ResourceManager() override;

    const Container& GetContainer() const { return m_Container; }
    const DependencyTable& GetDependentAssets() const { return m_DependentAssets; }

    // For the tools that build the record: an entry after the ones with the same key.
    void AddResource(const char* path, int32_t instanceID);
    // Adds (or replaces) the asset's dependency entry, keeping the table sorted.
    void SetDependencies(int32_t instanceID, const std::vector<int32_t>& dependencies);

    // The dependency entry of the asset; null when it has none.
    const ResourceManager_Dependency* FindDependencies(int32_t instanceID) const;
    // Loads what the asset depends on (not the asset): every script the graph reaches first, then
    // everything else; cycles end at a visited set.
    void PreloadDependencies(int32_t instanceID);
    // Appends the asset and every object it depends on, each once, in depth-first pre-order.
    void CollectDependencies(int32_t instanceID, dynamic_array<int32_t>& list) const;

private:
    void SortDependencies();
    void PreloadWalk(int32_t instanceID, bool scriptsOnly, std::unordered_set<int32_t>& visited);

    Container m_Container;
    DependencyTable m_DependentAssets;
};

void RegisterClass_ResourceManager();

// The manager at global index 12; null when none was loaded.
ResourceManager* GetResourceManager();

namespace Resources
{
// Entries whose key equals the ASCII-lower-cased path, in container order.
ResourceManager::range Load(const ResourceManager& manager, const char* path);
// The whole container.
ResourceManager::range LoadAll(const ResourceManager& manager);
// The folder match of a LoadAll: the key is at least as long as the path, starts with it
// (ASCII case ignored), and ends there, continues with '/', or the path ends with '/'. An empty
// path matches every key.
bool MatchesLoadAllPath(const EngineString& key, const char* path);

// The native walks behind the script API's loads. Backslashes of the path become '/'. Each entry's
// object is loaded, its dependencies preloaded, and taken when its class is `type` or derives
// from it; a game object gives its first component of `type` instead.
Object* FindResource(ResourceManager& manager, const char* path, const RTTI* type);
// Every match of a LoadAll, in container order, duplicates kept.
void FindAllResources(ResourceManager& manager, const char* path, const RTTI* type, std::vector<Object*>& out);
} // namespace Resources
