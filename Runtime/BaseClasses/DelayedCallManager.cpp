#include "Runtime/BaseClasses/DelayedCallManager.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Logging/LogAssert.h"

IMPLEMENT_OBJECT_CLASS(DelayedCallManager, 98, "")

namespace
{
void DestroyWithObjectModel(Object* object, bool)
{
    Object::Destroy(object);
}

DelayedDestroyFunction* s_DelayedDestroy = &DestroyWithObjectModel;

int32_t DelayedDestroyCallback(Object* object, void*)
{
    s_DelayedDestroy(object, false);
    return 0;
}
}

namespace
{
// Room for one queue node (tree links, key and call) and the nodes per block.
const size_t kNodeSlot = 128;
const size_t kNodeAlignment = alignof(std::max_align_t);
const size_t kNodesPerBlock = 256;
// Below this many queued calls a cancel walks the queue: cheaper than keeping an index.
const size_t kIndexedCancelMinimum = 64;
}

DelayedCallManager::NodePool::~NodePool()
{
    for (void* block : m_Blocks)
        ::operator delete(block, std::align_val_t(kNodeAlignment));
}

void* DelayedCallManager::NodePool::do_allocate(size_t bytes, size_t alignment)
{
    if (bytes > kNodeSlot || alignment > kNodeAlignment)
        return ::operator new(bytes, std::align_val_t(alignment));
    if (m_Free == nullptr)
    {
        char* block = static_cast<char*>(::operator new(kNodeSlot* kNodesPerBlock, std::align_val_t(kNodeAlignment)));
        m_Blocks.push_back(block);
        for (size_t i = kNodesPerBlock; i-- > 0;)
            m_Free = new (block + i * kNodeSlot) FreeNode{m_Free};
    }
    FreeNode* node = m_Free;
    m_Free = node->next;
    return node;
}

void DelayedCallManager::NodePool::do_deallocate(void* pointer, size_t bytes, size_t alignment)
{
    if (bytes > kNodeSlot || alignment > kNodeAlignment)
    {
        ::operator delete(pointer, std::align_val_t(alignment));
        return;
    }
    m_Free = new (pointer) FreeNode{m_Free};
}

DelayedCallManager::DelayedCallManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_CallQueue(&m_Pool)
    , m_OwnerIndexKeys(0)
    , m_OwnerIndexBuilt(false)
    , m_Sequence(0)
    , m_PassCounter(0)
    , m_Cursors(nullptr)
{
}

DelayedCallManager::~DelayedCallManager()
{
}

void DelayedCallManager::CleanupBeforeDestroy()
{
    ClearAll();
    GlobalGameManager::CleanupBeforeDestroy();
}

void DelayedCallManager::CallDelayed(DelayedCallFunction* callback, int32_t instanceID, void* userData,
                                     CleanupFunction* cleanup, uint32_t mode, float delaySeconds,
                                     float repeatRateSeconds)
{
    const GameClock& time = GetGameClock();
    double base = std::numeric_limits<double>::max();
    if (mode & kRunFixedFrameRate)
        base = time.GetFixedTime();
    if (mode & kRunDynamicFrameRate)
        base = std::min(base, time.GetFrameTime());
    if ((mode & (kRunFixedFrameRate | kRunDynamicFrameRate)) == 0)
        base = time.GetCurTime();

    Call call;
    call.frame = (mode & kWaitForNextFrame) ? time.GetFrameCount() + 1 : -1;
    call.repeatRate = repeatRateSeconds;
    call.repeat = repeatRateSeconds != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.instanceID = instanceID;
    call.mode = mode;
    call.passStamp = m_PassCounter;
    // The sequence puts it after every call queued before with the same time.
    const Key key = {base + static_cast<double>(delaySeconds), m_Sequence++};
    if (m_Cursors != nullptr && m_Cursors->pass)
    {
        // Nearly always the latest key (next-frame calls): kept in order at no cost.
        if (m_QueuedDuringPass.empty() || m_QueuedDuringPass.back().key < key)
            m_QueuedDuringPass.push_back(PendingCall{key, call});
        else
            m_QueuedDuringPass.insert(std::upper_bound(m_QueuedDuringPass.begin(), m_QueuedDuringPass.end(), key,
                                                       [](const Key& k, const PendingCall& p) { return k < p.key; }),
                                      PendingCall{key, call});
    }
    else
        Insert(m_CallQueue.end(), key, call);
}

DelayedCallManager::CallQueue::iterator DelayedCallManager::Insert(CallQueue::const_iterator hint, const Key& key,
                                                                   const Call& call)
{
    if (m_OwnerIndexBuilt)
    {
        // Mostly keys of calls that have run since: drop it and build it again when needed.
        if (m_OwnerIndexKeys >= 2 * m_CallQueue.size() + kIndexedCancelMinimum)
        {
            m_OwnerIndex.clear();
            m_OwnerIndexKeys = 0;
            m_OwnerIndexBuilt = false;
        }
        else
        {
            m_OwnerIndex[call.instanceID].push_back(key);
            ++m_OwnerIndexKeys;
        }
    }
    return m_CallQueue.emplace_hint(hint, key, call);
}

void DelayedCallManager::BuildOwnerIndex()
{
    m_OwnerIndex.clear();
    for (const auto& entry : m_CallQueue)
        m_OwnerIndex[entry.second.instanceID].push_back(entry.first);
    m_OwnerIndexKeys = m_CallQueue.size();
    m_OwnerIndexBuilt = true;
}

void DelayedCallManager::PruneOwnerIndex(int32_t instanceID)
{
    if (!m_OwnerIndexBuilt)
        return;
    auto found = m_OwnerIndex.find(instanceID);
    if (found == m_OwnerIndex.end())
        return;
    std::vector<Key>& keys = found->second;
    const size_t before = keys.size();
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [this](const Key& key) { return m_CallQueue.find(key) == m_CallQueue.end(); }),
               keys.end());
    m_OwnerIndexKeys -= before - keys.size();
    if (keys.empty())
        m_OwnerIndex.erase(found);
}

void DelayedCallManager::MergeQueuedDuringPass()
{
    if (m_QueuedDuringPass.empty())
        return;
    // Mostly due after everything already queued (next-frame calls): in key order, those go in
    // at the end without a search.
    for (const PendingCall& pending : m_QueuedDuringPass)
    {
        Insert(m_CallQueue.end(), pending.key, pending.call);
    }
    m_QueuedDuringPass.clear();
    // A walk waiting on one of them now waits on the entry itself.
    for (Cursor* cursor = m_Cursors; cursor != nullptr; cursor = cursor->outer)
        if (cursor->afterWaitingKey)
        {
            cursor->next = m_CallQueue.find(cursor->waitingKey);
            cursor->afterWaitingKey = false;
        }
}

DelayedCallManager::CallQueue::iterator DelayedCallManager::Remove(CallQueue::iterator entry)
{
    for (Cursor* cursor = m_Cursors; cursor != nullptr; cursor = cursor->outer)
        if (cursor->next == entry)
            ++cursor->next;
    return m_CallQueue.erase(entry);
}

template<class Predicate>
void DelayedCallManager::CancelMatching(int32_t instanceID, Predicate predicate)
{
    // Calls waiting aside are cancelled in queue order with the others.
    MergeQueuedDuringPass();
    // Clean-ups may cancel further calls; the cursor keeps this walk valid.
    Cursor cursor = {m_CallQueue.begin(), m_Cursors, false, false, {}};
    m_Cursors = &cursor;
    if (m_CallQueue.size() >= kIndexedCancelMinimum)
    {
        // Only the object's own calls, in queue order. As long as no clean-up queues a call this
        // visits what the walk below would; once one does, the walk goes on from where it stands.
        if (!m_OwnerIndexBuilt)
            BuildOwnerIndex();
        std::vector<Key> keys;
        auto found = m_OwnerIndex.find(instanceID);
        if (found != m_OwnerIndex.end())
            keys = found->second; // a copy: clean-ups may cancel and queue
        std::sort(keys.begin(), keys.end());
        bool queuedMeanwhile = false;
        for (const Key& key : keys)
        {
            CallQueue::iterator entry = m_CallQueue.find(key);
            if (entry == m_CallQueue.end() || !predicate(entry->second))
                continue;
            cursor.next = std::next(entry);
            CleanupFunction* cleanup = entry->second.cleanup;
            void* userData = entry->second.userData;
            const uint64_t sequence = m_Sequence;
            Remove(entry);
            if (cleanup != nullptr)
                cleanup(userData);
            if (m_Sequence != sequence)
            {
                queuedMeanwhile = true;
                break;
            }
        }
        if (!queuedMeanwhile)
            cursor.next = m_CallQueue.end();
        PruneOwnerIndex(instanceID);
    }
    while (cursor.next != m_CallQueue.end())
    {
        CallQueue::iterator entry = cursor.next;
        ++cursor.next;
        if (!predicate(entry->second))
            continue;
        CleanupFunction* cleanup = entry->second.cleanup;
        void* userData = entry->second.userData;
        Remove(entry);
        if (cleanup != nullptr)
            cleanup(userData);
    }
    m_Cursors = cursor.outer;
}

void DelayedCallManager::CancelCallDelayed(int32_t instanceID, DelayedCallFunction* callback, MatchFunction* match,
                                           void* matchData)
{
    CancelMatching(instanceID, [&](const Call& call) {
        return call.instanceID == instanceID && call.callback == callback &&
               (match == nullptr || match(call.userData, matchData));
    });
}

void DelayedCallManager::CancelCallDelayedEither(int32_t instanceID, DelayedCallFunction* first,
                                                 DelayedCallFunction* second)
{
    CancelMatching(instanceID, [&](const Call& call) {
        return call.instanceID == instanceID && (call.callback == first || call.callback == second);
    });
}

bool DelayedCallManager::HasDelayedCall(int32_t instanceID, DelayedCallFunction* callback, MatchFunction* match,
                                        void* matchData) const
{
    const auto matches = [&](const Call& call) {
        return call.instanceID == instanceID && call.callback == callback &&
               (match == nullptr || match(call.userData, matchData));
    };
    for (const auto& entry : m_CallQueue)
        if (matches(entry.second))
            return true;
    for (const PendingCall& pending : m_QueuedDuringPass)
        if (matches(pending.call))
            return true;
    return false;
}

void DelayedCallManager::Update(uint32_t modeMask)
{
    const GameClock& time = GetGameClock();
    const double now = time.GetCurTime();
    const int32_t frameNow = time.GetFrameCount();
    // A pass run from inside another one's callback may run what that one queued.
    MergeQueuedDuringPass();
    m_PassCounter = static_cast<int32_t>(static_cast<uint32_t>(m_PassCounter) + 1u);
    if (m_CallQueue.empty())
        return;

    Cursor cursor = {m_CallQueue.begin(), m_Cursors, true, false, {}};
    m_Cursors = &cursor;
    for (;;)
    {
        if (cursor.afterWaitingKey)
        {
            cursor.next = m_CallQueue.upper_bound(cursor.waitingKey);
            cursor.afterWaitingKey = false;
        }
        if (cursor.next == m_CallQueue.end() || cursor.next->first.time > now)
            break;
        CallQueue::iterator entry = cursor.next;
        ++cursor.next;
        // Had the calls waiting aside been queued, the next position could be one of them.
        if (!m_QueuedDuringPass.empty() && entry->first < m_QueuedDuringPass.back().key)
        {
            const Key& after = entry->first;
            auto waiting = after < m_QueuedDuringPass.front().key
                               ? m_QueuedDuringPass.begin()
                               : std::upper_bound(m_QueuedDuringPass.begin(), m_QueuedDuringPass.end(), after,
                                                  [](const Key& k, const PendingCall& p) { return k < p.key; });
            if (cursor.next == m_CallQueue.end() || waiting->key < cursor.next->first)
            {
                cursor.afterWaitingKey = true;
                cursor.waitingKey = waiting->key;
            }
        }
        const Call call = entry->second;
        // Calls queued during this pass wait for the next one.
        if ((call.mode & modeMask) == 0 || call.passStamp == m_PassCounter || frameNow < call.frame)
            continue;

        Object* object = Object::IDToPointer(call.instanceID);
        if (object != nullptr && call.repeat)
        {
            Call next = call;
            if (next.mode & kWaitForNextFrame)
                next.frame = time.GetFrameCount() + 1;
            const Key nextKey = {entry->first.time + static_cast<double>(next.repeatRate), m_Sequence++};
            // Straight into the queue: this pass may still reach it (it keeps its old stamp).
            Insert(m_CallQueue.end(), nextKey, next);
            Remove(entry);
            call.callback(object, call.userData);
        }
        else if (object != nullptr)
        {
            Remove(entry);
            const int32_t status = call.callback(object, call.userData);
            if (call.cleanup != nullptr && status == 1)
                call.cleanup(call.userData);
        }
        else
        {
            Remove(entry);
            if (call.cleanup != nullptr)
                call.cleanup(call.userData);
        }
    }
    m_Cursors = cursor.outer;
    MergeQueuedDuringPass();
}

void DelayedCallManager::ClearAll()
{
    MergeQueuedDuringPass();
    {
        // Last calls first; they may cancel or queue calls while the walk runs.
        Cursor cursor = {m_CallQueue.begin(), m_Cursors, false, false, {}};
        m_Cursors = &cursor;
        while (cursor.next != m_CallQueue.end())
        {
            CallQueue::iterator entry = cursor.next;
            ++cursor.next;
            const Call call = entry->second;
            if ((call.mode & kCallOnClearAll) == 0)
                continue;
            if (Object* object = Object::IDToPointer(call.instanceID))
                call.callback(object, call.userData);
        }
        m_Cursors = cursor.outer;
    }

    // Detach the queue before the clean-ups run, so a clean-up that cancels finds nothing twice;
    // walks still running end with it.
    CallQueue calls(&m_Pool);
    calls.swap(m_CallQueue);
    m_OwnerIndex.clear();
    m_OwnerIndexKeys = 0;
    m_OwnerIndexBuilt = false;
    for (Cursor* cursor = m_Cursors; cursor != nullptr; cursor = cursor->outer)
    {
        cursor->next = m_CallQueue.end();
        cursor->afterWaitingKey = false;
    }
    for (auto& entry : calls)
        if (entry.second.cleanup != nullptr)
            entry.second.cleanup(entry.second.userData);
}

DelayedCallManager* GetDelayedCallManager()
{
    return static_cast<DelayedCallManager*>(GetGlobalManager(ManagerContext::kDelayedCallManager));
}

void DestroyObjectDelayed(Object* object, float delaySeconds)
{
    DelayedCallManager* manager = GetDelayedCallManager();
    if (manager == nullptr)
    {
        LogMessage("Cannot destroy an object with a delay: there is no DelayedCallManager.", 0, "", __LINE__,
                   kLogModeError, object ? object->GetInstanceID() : 0);
        return;
    }
    manager->CallDelayed(&DelayedDestroyCallback, object ? object->GetInstanceID() : 0, nullptr, nullptr,
                         DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate |
                             DelayedCallManager::kCallOnClearAll,
                         delaySeconds, 0.0f);
}

void SetDelayedDestroyFunction(DelayedDestroyFunction* function)
{
    s_DelayedDestroy = function ? function : &DestroyWithObjectModel;
}
