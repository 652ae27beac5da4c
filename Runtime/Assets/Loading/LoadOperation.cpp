#include "Runtime/Assets/Loading/LoadOperation.h"
#include "Runtime/Assets/Loading/PreloadManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PersistentManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Utilities/TimeUtilities.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"

namespace
{
const AsyncUploadHooks* s_UploadHooks = nullptr;

// Below this many buckets a rehash of the registry costs no more than a few integrations.
constexpr size_t kLargeRegistryBuckets = 8192;

// True when registering one more object rebuilds the whole instance-identifier registry. With
// 100,000s of objects that rebuild costs as much as thousands of integrations, all inside one
// registration.
bool RegistrationRebuildsLargeRegistry()
{
    const InstanceIDToObjectMap* map = Object::GetInstanceIDToObjectMap();
    return map != nullptr && map->bucket_count() >= kLargeRegistryBuckets && map->NextInsertionRebuilds();
}
} // namespace

// A frame's slice of integration time. Another object is started only while the last one,
// taken again, would still end inside the budget: the frame then ends within the variation of
// one object's cost around its budget, not up to a whole object past it. The last object, not
// an average, predicts the next: a registry rebuild at the start of a frame must not make the
// rest of the frame look expensive.
class LoadOperation::SliceTimer
{
public:
    // frameStart: monotonic ticks at the start of the frame whose budget is frameBudgetMs, of
    // which the last reserveNs are left to the frame's ending; or 0.
    SliceTimer(int32_t budgetMs, uint64_t frameStart, int32_t frameBudgetMs, uint64_t reserveNs)
        : m_Start(GetMonotonicTicks()), m_LastEnd(m_Start), m_BudgetNs(ToNanoseconds(budgetMs))
    {
        if (frameStart != 0)
        {
            const uint64_t spent = (m_Start > frameStart ? TicksToNanoseconds(m_Start - frameStart) : 0) + reserveNs;
            const uint64_t frameNs = ToNanoseconds(frameBudgetMs);
            m_BudgetNs = std::min(m_BudgetNs, frameNs > spent ? frameNs - spent : 0);
        }
    }
    // Monotonic ticks at the end of the last object, or 0 before the first.
    uint64_t LastEnd() const { return m_Any ? m_LastEnd : 0; }
    bool HasTimeForAnother() const { return TicksToNanoseconds(m_LastEnd - m_Start) + m_LastCostNs < m_BudgetNs; }
    void ObjectDone()
    {
        const uint64_t now = GetMonotonicTicks();
        m_LastCostNs = TicksToNanoseconds(now - m_LastEnd);
        m_LastEnd = now;
        m_Any = true;
    }

private:
    static uint64_t ToNanoseconds(int32_t milliseconds)
    {
        return milliseconds > 0 ? static_cast<uint64_t>(milliseconds) * 1000000u : 0;
    }

    uint64_t m_Start;
    uint64_t m_LastEnd;
    uint64_t m_LastCostNs = 0;
    uint64_t m_BudgetNs;
    bool m_Any = false;
};

// Preload thread, before objects are handed over. Registering them grows the registry through
// the sizes GrowthCounts lists; a rebuild into fresh memory spends most of its time touching
// new pages (many milliseconds for the largest), far beyond a frame's integration budget. The
// arrays are made and touched here instead, so a rebuild on the main thread only rehashes.
// Arrays no rebuild takes are freed when the operation's integration ends.
void LoadOperation::PrepareRegistryGrowth(size_t objectCount)
{
    InstanceIDToObjectMap* map = Object::GetInstanceIDToObjectMap();
    if (map == nullptr || objectCount == 0)
        return;
    size_t counts[16];
    LockObjectCreation();
    const size_t found = map->GrowthCounts(objectCount, kLargeRegistryBuckets, counts, 16);
    UnlockObjectCreation();
    // Largest first: should the map have fewer spare places than steps, the costliest steps
    // keep theirs.
    for (size_t i = found; i-- > 0;)
    {
        InstanceIDToObjectMap::Bucket* buckets = map->MakeEmptyBuckets(counts[i]);
        LockObjectCreation();
        map->AddSpareBuckets(buckets, counts[i]);
        UnlockObjectCreation();
    }
}

LoadOperation::LoadOperation()
    : m_InstanceIDs(kMemThread)
    , m_ObjectQueue(sizeof(int32_t), 4096, kMemSerialization)
    , m_UploadQueue(sizeof(UploadEntry), 24576, kMemSerialization)
{
}

LoadOperation::~LoadOperation()
{
}

void LoadOperation::SetAsyncUploadHooks(const AsyncUploadHooks* hooks)
{
    s_UploadHooks = hooks;
}

void LoadOperation::OnObjectLoaded(Object* object, void* userData)
{
    LoadOperation* self = static_cast<LoadOperation*>(userData);
    self->SetProgress(self->m_ReadProgress);
    const int32_t instanceID = object->GetInstanceID();
    if (s_UploadHooks != nullptr && s_UploadHooks->queryPendingUpload != nullptr)
    {
        UploadEntry entry = {nullptr, 0, instanceID};
        if (s_UploadHooks->queryPendingUpload(object, &entry.record, &entry.fence) && entry.fence != 0)
        {
            self->m_UploadQueue.Push(&entry);
            return;
        }
    }
    for (const RTTI* type : self->m_EarlyTypes)
        if (type != nullptr && object->IsDerivedFrom(type))
        {
            self->m_ObjectQueue.Push(&instanceID);
            return;
        }
}

void LoadOperation::Perform()
{
    CountLoadForGeneration();
    if (TypeManager* types = TypeManager::GetPtr())
    {
        m_EarlyTypes[0] = types->ClassNameToRTTI("AnimationClip", false);
        m_EarlyTypes[1] = types->ClassNameToRTTI("Texture", false);
        m_EarlyTypes[2] = types->ClassNameToRTTI("Mesh", false);
    }
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    if (manager != nullptr)
    {
        const LoadProgress::CallbackEntry callback = {&LoadOperation::OnObjectLoaded, this};
        LoadProgress progress;
        progress.progressOut = &m_ReadProgress;
        progress.weight = 0.9f;
        progress.total = static_cast<float>(m_InstanceIDs.size());
        progress.callbacks = &callback;
        progress.callbackCount = 1;
        manager->LoadObjectsThreaded(m_InstanceIDs.data(), m_InstanceIDs.size(), &progress);

        // Everything read and still waiting (objects the list referenced included), in the
        // order of kinds the integration wants.
        dynamic_array<int32_t> waiting(kMemTempAlloc);
        manager->CollectQueuedIDs(waiting);
        PrepareRegistryGrowth(waiting.size());
        for (int32_t instanceID : waiting)
            m_ObjectQueue.Push(&instanceID);
    }
    m_InstanceIDs.clear_dealloc();
    SetProgress(1.0f);
}

bool LoadOperation::IntegrateTimeSliced(int32_t budgetMs)
{
    if (!m_ObjectQueue.IsEmpty() || !m_UploadQueue.IsEmpty())
    {
        SliceTimer slice(budgetMs, m_FrameStart, m_FrameBudgetMs, m_FrameReserveNs);
        const bool done = IntegrateSlice(slice);
        m_LastWorkEnd = slice.LastEnd();
        if (!done)
            return false;
    }
    return true;
}

bool LoadOperation::IntegrateSlice(SliceTimer& slice)
{
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    bool integrated = false;
    while (slice.HasTimeForAnother())
    {
        const void* front = m_UploadQueue.Front();
        if (front == nullptr)
            break;
        const UploadEntry& entry = *static_cast<const UploadEntry*>(front);
        const bool passed = s_UploadHooks == nullptr || s_UploadHooks->hasFencePassed == nullptr ||
                            s_UploadHooks->hasFencePassed(entry.record, entry.fence);
        if (!passed || (integrated && DeferRegistryRebuild()))
            return false;
        if (manager != nullptr && !manager->TryIntegrateQueuedObject(entry.instanceID))
            return false;
        m_UploadQueue.Pop();
        integrated = true;
        slice.ObjectDone();
    }
    while (slice.HasTimeForAnother())
    {
        const void* front = m_ObjectQueue.Front();
        if (front == nullptr)
            break;
        const int32_t instanceID = *static_cast<const int32_t*>(front);
        if (integrated && DeferRegistryRebuild())
            return false;
        if (manager != nullptr && !manager->TryIntegrateQueuedObject(instanceID))
            return false;
        m_ObjectQueue.Pop();
        integrated = true;
        slice.ObjectDone();
    }
    return m_ObjectQueue.IsEmpty() && m_UploadQueue.IsEmpty();
}

// An object whose registration rebuilds a large registry starts the next frame instead of
// ending this one: a frame then holds the rebuild and what fits after it in the budget, not a
// budget's worth of objects and the rebuild on top. Once per registry size, so that a registry
// that does not rebuild when expected costs one short frame, not one object per frame.
bool LoadOperation::DeferRegistryRebuild()
{
    if (!RegistrationRebuildsLargeRegistry())
        return false;
    const size_t buckets = Object::GetInstanceIDToObjectMap()->bucket_count();
    if (buckets == m_DeferredAtBuckets)
        return false;
    m_DeferredAtBuckets = buckets;
    return true;
}

void LoadOperation::IntegrateMainThread()
{
    m_ObjectQueue.FreeChunks();
    m_UploadQueue.FreeChunks();
    if (InstanceIDToObjectMap* map = Object::GetInstanceIDToObjectMap())
    {
        LockObjectCreation();
        map->ReleaseSpareBuckets();
        UnlockObjectCreation();
    }
}
