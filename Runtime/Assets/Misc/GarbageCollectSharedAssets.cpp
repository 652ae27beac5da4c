#include "Runtime/Assets/Misc/GarbageCollectSharedAssets.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/OpenAddressingMap.h"
#include "Runtime/BaseClasses/Transform/QuellinScene.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/TimeUtilities.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

namespace
{
const UnusedAssetScriptingHooks* s_ScriptingHooks = nullptr;

enum : uint32_t
{
    kClassIDMask = 0x1FFFFFFFu,
    kMarkedBit = 1u << 29,
    kPersistentBit = 1u << 30,
    kDontUnloadBit = 1u << 31,
};

enum
{
    kGameObjectClassID = 1,
    kTransformClassID = 4,
    kCodeBehaviourClassID = 114,
    kAssetBundleClassID = 142,
};

// The hide flag that keeps an object (and what it refers to) whatever refers to it.
constexpr uint32_t kHideFlagDontUnloadUnusedAsset = 32;
// Set up as the reference-visiting transfer of a collection pass is.
constexpr uint32_t kCollectionTransferFlags = 0x2002000;

// Objects of these classes refer to nothing a collection needs to follow (managers that only list
// names, scripts, textures, meshes): they are kept when reached, and not visited.
bool IsNoVisitClass(uint32_t classID)
{
    switch (classID)
    {
        case 78:  // TagManager
        case 149: // NetworkManager
        case 115: // CodeScript
        case 147: // ResourceManager
        case 150: // PreloadData
        case 27:  // Texture
        case 28:  // Texture2D
        case 117: // Texture3D
        case 187: // Texture2DArray
        case 188:
        case 89: // Cubemap
        case 171:
        case 158:
        case 84: // RenderTexture
        case 142:
        case 43: // Mesh
            return true;
        default: return false;
    }
}

double MillisecondsSince(uint64_t start)
{
    return double(TicksToNanoseconds(GetMonotonicTicks() - start)) * 1e-6;
}

size_t RegisteredObjectCount()
{
    InstanceIDToObjectMap* map = Object::GetInstanceIDToObjectMap();
    return map ? map->size() : 0;
}
} // namespace

// One per registered object. The identifier is kept beside the pointer so that an object
// destroyed during the pass is recognised (its identifier no longer resolves to it) without
// reading freed memory.
struct UnusedAssetEntry
{
    Object* object;
    int32_t instanceID;
    uint32_t bits;
};

struct UnusedAssetCollection
{
    dynamic_array<UnusedAssetEntry> entries = dynamic_array<UnusedAssetEntry>(kMemTempAlloc);
    dynamic_array<uint32_t> roots = dynamic_array<uint32_t>(kMemTempAlloc);
    size_t unvisitedRoots = 0;
    // Identifier to entry index of every entry not marked when the map was built.
    std::unique_ptr<OpenAddressingMap<int32_t, uint32_t, Int32KeyTraits>> candidates;
    // Script mode: (pointer, entry index) of every entry, sorted, to check reported natives.
    dynamic_array<std::pair<Object*, uint32_t>> byPointer = dynamic_array<std::pair<Object*, uint32_t>>(kMemTempAlloc);
    bool followScriptReferences = false;
    const UnusedAssetScriptingHooks* scripting = nullptr;
    void* scriptPass = nullptr;
    // From the collector's own visits on, marks go to its stack instead of the root list.
    bool visiting = false;
    dynamic_array<uint32_t> stack = dynamic_array<uint32_t>(kMemTempAlloc);

    void Mark(uint32_t index)
    {
        UnusedAssetEntry& entry = entries[index];
        if (entry.bits & kMarkedBit)
            return;
        entry.bits |= kMarkedBit;
        if (IsNoVisitClass(entry.bits & kClassIDMask))
            return;
        if (visiting)
            stack.push_back(index);
        else
        {
            roots.push_back(index);
            ++unvisitedRoots;
        }
    }

    void MarkInstanceID(int32_t instanceID)
    {
        if (instanceID == 0 || !candidates)
            return;
        const uint32_t* found = candidates->Find(instanceID);
        if (found != nullptr)
            Mark(*found);
    }

    void MarkReported(Object* const* natives, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            Object* native = natives[i];
            auto it = std::lower_bound(byPointer.begin(), byPointer.end(), native,
                                       [](const std::pair<Object*, uint32_t>& e, Object* p) { return e.first < p; });
            if (it == byPointer.end() || it->first != native)
                continue; // not an engine object of this pass
            if (candidates && candidates->Find(entries[it->second].instanceID) != nullptr)
                Mark(it->second);
        }
    }
};

GenericSlowGarbageCollector::GenericSlowGarbageCollector(UnusedAssetCollection& collection) : m_Collection(collection)
{
}

GenericSlowGarbageCollector::~GenericSlowGarbageCollector() = default;

int32_t GenericSlowGarbageCollector::GenerateInstanceID(int32_t instanceID, TransferMetaFlags)
{
    m_Collection.MarkInstanceID(instanceID);
    return instanceID;
}

void GenericSlowGarbageCollector::MarkInstanceID(int32_t instanceID)
{
    m_Collection.MarkInstanceID(instanceID);
}

void SetUnusedAssetScriptingHooks(const UnusedAssetScriptingHooks* hooks)
{
    s_ScriptingHooks = hooks;
}

const UnusedAssetScriptingHooks* GetUnusedAssetScriptingHooks()
{
    return s_ScriptingHooks;
}

namespace
{
void ReportFromScripts(Object* const* natives, uint32_t count, void* userData)
{
    if (natives != nullptr)
        static_cast<UnusedAssetCollection*>(userData)->MarkReported(natives, count);
}

void FindLiveObjects(UnusedAssetCollection& c)
{
    InstanceIDToObjectMap* map = Object::GetInstanceIDToObjectMap();
    if (map == nullptr)
        return;
    c.entries.reserve(map->size());
    for (auto& bucket : *map)
    {
        Object* object = bucket.value;
        uint32_t bits = uint32_t(object->GetType()->persistentTypeID) & kClassIDMask;
        if (object->IsPersistent())
            bits |= kPersistentBit;
        if (object->GetHideFlags() & kHideFlagDontUnloadUnusedAsset)
            bits |= kDontUnloadBit;
        c.entries.push_back(UnusedAssetEntry{object, bucket.key, bits});
    }
}

// Scene objects made at run time are owned by their scene, never collected; bundles are unloaded
// explicitly. The remaining scene components are the roots.
void SelectRoots(UnusedAssetCollection& c)
{
    const RTTI* componentType = TypeOf<Component>();
    size_t i = 0;
    while (i < c.entries.size())
    {
        UnusedAssetEntry& entry = c.entries[i];
        const uint32_t classID = entry.bits & kClassIDMask;
        const bool persistent = (entry.bits & kPersistentBit) != 0;
        if ((!persistent && (classID == kGameObjectClassID || classID == kTransformClassID)) ||
            classID == kAssetBundleClassID)
        {
            entry = c.entries.back();
            c.entries.pop_back();
            continue; // the last entry is examined in its place
        }
        if (!persistent && entry.object->IsDerivedFrom(componentType))
        {
            const bool detachedBehaviour = classID == kCodeBehaviourClassID &&
                                           static_cast<Component*>(entry.object)->GetGameObjectPtr() == nullptr;
            if (!detachedBehaviour)
                c.Mark(uint32_t(i));
        }
        else if (entry.bits & kDontUnloadBit)
            c.Mark(uint32_t(i));
        ++i;
    }
}

void CreateObjectMapping(UnusedAssetCollection& c)
{
    c.candidates =
        std::make_unique<OpenAddressingMap<int32_t, uint32_t, Int32KeyTraits>>(kMemTempAlloc, c.entries.size() * 2);
    for (size_t i = 0; i < c.entries.size(); ++i)
        if (!(c.entries[i].bits & kMarkedBit))
            c.candidates->Insert(c.entries[i].instanceID, uint32_t(i));
    if (c.followScriptReferences)
    {
        c.byPointer.reserve(c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i)
            c.byPointer.push_back(std::make_pair(c.entries[i].object, uint32_t(i)));
        std::sort(c.byPointer.begin(), c.byPointer.end());
    }
}

void VisitEntry(UnusedAssetCollection& c, GenericSlowGarbageCollector& collector, ReferenceRemapTransfer& transfer,
                uint32_t index)
{
    const UnusedAssetEntry entry = c.entries[index];
    // Destroyed since it was listed (by a callback of this pass): nothing to follow.
    if (Object::IDToPointer(entry.instanceID) != entry.object)
        return;
    Object* object = entry.object;
    const uint32_t classID = entry.bits & kClassIDMask;
    const bool persistent = (entry.bits & kPersistentBit) != 0;
    switch (classID)
    {
        case kGameObjectClassID:
        {
            if (!persistent)
                return;
            GameObject& gameObject = *static_cast<GameObject*>(object);
            for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
                c.MarkInstanceID(gameObject.GetComponentAtIndex(i).GetInstanceID());
            return;
        }
        case kTransformClassID:
        {
            Transform& transform = *static_cast<Transform*>(object);
            if (persistent)
                c.MarkInstanceID(transform.GetGameObjectInstanceID());
            for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
                c.MarkInstanceID(transform.GetChild(i).GetInstanceID());
            if (Transform* parent = transform.GetParent())
                c.MarkInstanceID(parent->GetInstanceID());
            return;
        }
        case kCodeBehaviourClassID:
            if (c.scriptPass != nullptr && object->IsDerivedFrom(TypeOf<Component>()))
            {
                if (persistent)
                    c.MarkInstanceID(static_cast<Component*>(object)->GetGameObjectInstanceID());
                c.MarkInstanceID(c.scripting->walkBehaviour(c.scriptPass, object));
                return;
            }
            break;
        default: break;
    }
    object->VirtualRedirectTransfer(transfer);
    (void)collector;
}

void MarkObjects(UnusedAssetCollection& c, GenericSlowGarbageCollector& collector)
{
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
        if (Object* manager = GetGlobalManager(index))
            c.MarkInstanceID(manager->GetInstanceID());

    if (c.followScriptReferences && c.scripting != nullptr && c.scripting->begin != nullptr)
        c.scriptPass = c.scripting->begin(uint32_t(c.entries.size()), &ReportFromScripts, &c);

    GetGlobalCallbacks().collectUnusedAssetRoots.Invoke(collector);

    if (c.scriptPass != nullptr && c.scripting->fromStatics != nullptr)
        c.scripting->fromStatics(c.scriptPass);

    ReferenceRemapTransfer transfer(kCollectionTransferFlags, false);
    transfer.SetGenerateIDFunctor(&collector);
    c.visiting = true;
    while (c.unvisitedRoots > 0)
    {
        --c.unvisitedRoots;
        VisitEntry(c, collector, transfer, c.roots[c.unvisitedRoots]);
        while (!c.stack.empty())
        {
            const uint32_t next = c.stack.back();
            c.stack.pop_back();
            VisitEntry(c, collector, transfer, next);
        }
    }
    c.visiting = false;

    if (c.scriptPass != nullptr && c.scripting->end != nullptr)
        c.scripting->end(c.scriptPass);
    c.scriptPass = nullptr;
}

void DeleteObjects(UnusedAssetCollection& c)
{
    dynamic_array<int32_t> doomed(kMemTempAlloc);
    dynamic_array<int32_t> behaviours(kMemTempAlloc);
    for (const UnusedAssetEntry& entry : c.entries)
    {
        if (entry.bits & kMarkedBit)
            continue;
        doomed.push_back(entry.instanceID);
        if ((entry.bits & kClassIDMask) == kCodeBehaviourClassID)
            behaviours.push_back(entry.instanceID);
    }
    const UnusedAssetScriptingHooks* scripting = s_ScriptingHooks;
    if (scripting != nullptr && scripting->runUnloadCallbacks != nullptr)
        for (int32_t id : behaviours)
            if (Object* behaviour = Object::IDToPointer(id))
                scripting->runUnloadCallbacks(behaviour);
    BatchUnloadByInstanceIDs(doomed.data(), uint32_t(doomed.size()));
}
} // namespace

void CollectUnusedAssets(bool followScriptReferences)
{
    const uint64_t passStart = GetMonotonicTicks();
    const size_t objectsBefore = RegisteredObjectCount();

    UnusedAssetCollection collection;
    collection.followScriptReferences = followScriptReferences;
    collection.scripting = s_ScriptingHooks;
    GenericSlowGarbageCollector collector(collection);

    uint64_t stepStart = GetMonotonicTicks();
    FindLiveObjects(collection);
    SelectRoots(collection);
    const double findMs = MillisecondsSince(stepStart);

    stepStart = GetMonotonicTicks();
    CreateObjectMapping(collection);
    const double mappingMs = MillisecondsSince(stepStart);

    stepStart = GetMonotonicTicks();
    MarkObjects(collection, collector);
    const double markMs = MillisecondsSince(stepStart);

    if (RegisteredObjectCount() != objectsBefore)
        LogErrorMessage("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                        "crashes.");

    stepStart = GetMonotonicTicks();
    DeleteObjects(collection);
    const double deleteMs = MillisecondsSince(stepStart);

    const size_t objectsNow = RegisteredObjectCount();
    PrintConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                 int(objectsBefore) - int(objectsNow), int(objectsNow));
    PrintConsole("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: "
                 "%f ms)\n\n",
                 MillisecondsSince(passStart), findMs, mappingMs, markMs, deleteMs);
}

void MarkSceneManagersForCollection(GenericSlowGarbageCollector& collector)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    if (scenes == nullptr)
        return;
    for (QuellinScene* scene : scenes->GetScenes())
        for (int slot = 0; slot < QuellinScene::kSceneManagerCount; ++slot)
            collector.MarkInstanceID(scene->GetSceneManagerID(slot));
}
