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
const size_t kIndexedCancelMinimum = 16;
// The object's keys a cancel copies without allocating.
const size_t kFewOwnerKeys = 8;
// Run or cancelled entries the lane keeps, at most, before or among its live ones: past this,
// and once they are half the lane, they are dropped.
const size_t kLaneDeadMinimum = 1024;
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
    , m_LaneBase(0)
    , m_LaneHead(0)
    , m_LaneLive(0)
    , m_QueuedOffLane(0)
    , m_OwnerIndexKeys(0)
    , m_RecentOwner(0)
    , m_RecentOwnerKeys(nullptr)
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
    call.lane = !call.repeat && delaySeconds == 0.0f;
    call.live = true;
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
            m_QueuedDuringPass.push_back(LaneEntry{key, call});
        else
            m_QueuedDuringPass.insert(std::upper_bound(m_QueuedDuringPass.begin(), m_QueuedDuringPass.end(), key,
                                                       [](const Key& k, const LaneEntry& p) { return k < p.key; }),
                                      LaneEntry{key, call});
        if (!call.lane)
            ++m_QueuedOffLane;
    }
    else
        Insert(key, call);
}

inline uint64_t DelayedCallManager::LaneFirstLive(uint64_t index) const
{
    const uint64_t tail = LaneTail();
    while (index < tail && !LaneAt(index).call.live)
        ++index;
    return index;
}

uint64_t DelayedCallManager::LaneUpperBound(const Key& key) const
{
    const uint64_t tail = LaneTail();
    if (m_LaneHead == tail || key < LaneAt(m_LaneHead).key)
        return m_LaneHead;
    if (!(key < LaneAt(tail - 1).key))
        return tail;
    // Removed entries keep their keys, so the whole lane stays sorted.
    uint64_t low = m_LaneHead + 1;
    uint64_t high = tail - 1;
    while (low < high)
    {
        const uint64_t middle = low + (high - low) / 2;
        if (key < LaneAt(middle).key)
            high = middle;
        else
            low = middle + 1;
    }
    return LaneFirstLive(low);
}

bool DelayedCallManager::AppendToLane(const Key& key, const Call& call)
{
    if (!call.lane || (m_LaneLive != 0 && !(m_Lane.back().key < key)))
        return false;
    // The run entries before the first live one go when they are many, here rather than as
    // a pass drains the lane: a lane that runs empty drops them all at no cost.
    if (m_LaneHead - m_LaneBase >= kLaneDeadMinimum && 2 * (m_LaneHead - m_LaneBase) >= m_Lane.size())
    {
        m_Lane.erase(m_Lane.begin(), m_Lane.begin() + static_cast<std::ptrdiff_t>(m_LaneHead - m_LaneBase));
        m_LaneBase = m_LaneHead;
    }
    m_Lane.push_back(LaneEntry{key, call});
    ++m_LaneLive;
    return true;
}

inline DelayedCallManager::Position DelayedCallManager::Earlier(CallQueue::iterator entry, uint64_t lane) const
{
    if (lane == LaneTail() || (entry != m_CallQueue.end() && entry->first < LaneAt(lane).key))
        return {entry, Position::kInMap};
    return {entry, lane};
}

inline DelayedCallManager::CallQueue::iterator DelayedCallManager::MapUpperBound(const Key& key)
{
    if (m_CallQueue.empty() || !(key < m_CallQueue.rbegin()->first))
        return m_CallQueue.end();
    return m_CallQueue.upper_bound(key);
}

DelayedCallManager::Position DelayedCallManager::First()
{
    return Earlier(m_CallQueue.begin(), m_LaneHead);
}

inline DelayedCallManager::Position DelayedCallManager::After(const Position& position)
{
    if (position.InLane())
        return Earlier(MapUpperBound(LaneAt(position.lane).key), LaneFirstLive(position.lane + 1));
    return Earlier(std::next(position.entry), LaneUpperBound(position.entry->first));
}

DelayedCallManager::Position DelayedCallManager::UpperBound(const Key& key)
{
    return Earlier(MapUpperBound(key), LaneUpperBound(key));
}

DelayedCallManager::Position DelayedCallManager::Find(const Key& key)
{
    CallQueue::iterator entry = m_CallQueue.find(key);
    if (entry != m_CallQueue.end())
        return {entry, Position::kInMap};
    // The first entry not before the key: the one sought, if it is in the lane.
    const Key before = {key.time, key.sequence - 1};
    const uint64_t lane = key.sequence != 0 ? LaneUpperBound(before) : LaneFirstLive(m_LaneHead);
    if (lane != LaneTail() && LaneAt(lane).key.sequence == key.sequence)
        return {m_CallQueue.end(), lane};
    return End();
}

void DelayedCallManager::Insert(const Key& key, const Call& call)
{
    if (m_OwnerIndexBuilt)
    {
        // Mostly keys of calls that have run since: drop it and build it again when needed.
        if (m_OwnerIndexKeys >= 2 * (m_CallQueue.size() + m_LaneLive) + kIndexedCancelMinimum)
        {
            ClearOwnerIndex();
            m_OwnerIndexBuilt = false;
        }
        else
        {
            OwnerKeysToAdd(call.instanceID).push_back(key);
            ++m_OwnerIndexKeys;
        }
    }
    if (!AppendToLane(key, call))
        m_CallQueue.emplace_hint(m_CallQueue.end(), key, call);
}

std::vector<DelayedCallManager::Key>* DelayedCallManager::OwnerKeys(int32_t instanceID)
{
    if (m_RecentOwnerKeys != nullptr && m_RecentOwner == instanceID)
        return m_RecentOwnerKeys;
    auto found = m_OwnerIndex.find(instanceID);
    if (found == m_OwnerIndex.end())
        return nullptr;
    m_RecentOwner = instanceID;
    m_RecentOwnerKeys = &found->second;
    return m_RecentOwnerKeys;
}

std::vector<DelayedCallManager::Key>& DelayedCallManager::OwnerKeysToAdd(int32_t instanceID)
{
    if (m_RecentOwnerKeys != nullptr && m_RecentOwner == instanceID)
        return *m_RecentOwnerKeys;
    std::vector<Key>& keys = m_OwnerIndex[instanceID];
    m_RecentOwner = instanceID;
    m_RecentOwnerKeys = &keys;
    return keys;
}

void DelayedCallManager::ClearOwnerIndex()
{
    m_OwnerIndex.clear();
    m_OwnerIndexKeys = 0;
    m_RecentOwnerKeys = nullptr;
}

void DelayedCallManager::EraseOwnerKeys(std::unordered_map<int32_t, std::vector<Key>>::iterator entry)
{
    if (&entry->second == m_RecentOwnerKeys)
        m_RecentOwnerKeys = nullptr;
    m_OwnerIndex.erase(entry);
}

void DelayedCallManager::BuildOwnerIndex()
{
    ClearOwnerIndex();
    for (const auto& entry : m_CallQueue)
        OwnerKeysToAdd(entry.second.instanceID).push_back(entry.first);
    for (uint64_t i = m_LaneHead; i < LaneTail(); ++i)
        if (LaneAt(i).call.live)
            OwnerKeysToAdd(LaneAt(i).call.instanceID).push_back(LaneAt(i).key);
    m_OwnerIndexKeys = m_CallQueue.size() + m_LaneLive;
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
    keys.erase(std::remove_if(keys.begin(), keys.end(), [this](const Key& key) { return IsEnd(Find(key)); }),
               keys.end());
    m_OwnerIndexKeys -= before - keys.size();
    // An object that cancels and queues again, turn after turn, keeps its entry (and its
    // storage) while the index does not hold many more objects than the queue holds calls.
    if (keys.empty() && m_OwnerIndex.size() > 2 * (m_CallQueue.size() + m_LaneLive) + kIndexedCancelMinimum)
        EraseOwnerKeys(found);
}

void DelayedCallManager::KeepOwnerKeys(int32_t instanceID, const Key* keys, size_t count)
{
    std::vector<Key>* owned = OwnerKeys(instanceID);
    if (owned == nullptr)
        return;
    m_OwnerIndexKeys -= owned->size();
    owned->assign(keys, keys + count);
    m_OwnerIndexKeys += count;
    if (count == 0 && m_OwnerIndex.size() > 2 * (m_CallQueue.size() + m_LaneLive) + kIndexedCancelMinimum)
        EraseOwnerKeys(m_OwnerIndex.find(instanceID));
}

void DelayedCallManager::MergeQueuedDuringPass()
{
    if (m_QueuedDuringPass.empty())
        return;
    if (m_LaneLive == 0 && m_QueuedOffLane == 0 && !m_OwnerIndexBuilt)
    {
        // In key order and all without delay: as the lane would take them one by one.
        m_Lane.swap(m_QueuedDuringPass);
        m_LaneLive = m_Lane.size();
    }
    else
    {
        // Mostly due after everything already queued (next-frame calls): in key order, those go
        // to the end of the lane or of the map without a search.
        for (const LaneEntry& pending : m_QueuedDuringPass)
            Insert(pending.key, pending.call);
    }
    m_QueuedDuringPass.clear();
    m_QueuedOffLane = 0;
    // A walk waiting on one of them now waits on the entry itself.
    for (Cursor* cursor = m_Cursors; cursor != nullptr; cursor = cursor->outer)
        if (cursor->afterWaitingKey)
        {
            cursor->next = Find(cursor->waitingKey);
            cursor->afterWaitingKey = false;
        }
}

void DelayedCallManager::Remove(const Position& position)
{
    bool moved = false;
    Position after;
    for (Cursor* cursor = m_Cursors; cursor != nullptr; cursor = cursor->outer)
        if (cursor->next == position)
        {
            if (!moved)
                after = After(position);
            moved = true;
            cursor->next = after;
        }
    if (!position.InLane())
    {
        m_CallQueue.erase(position.entry);
        return;
    }
    LaneAt(position.lane).call.live = false;
    --m_LaneLive;
    const uint64_t tail = LaneTail();
    while (m_LaneHead != tail && !LaneAt(m_LaneHead).call.live)
        ++m_LaneHead;
    if (m_LaneHead == tail)
    {
        // Empty: the storage is kept for the next frame's calls.
        m_Lane.clear();
        m_LaneBase = tail;
        m_LaneHead = tail;
    }
    else
    {
        // Cancelled or run behind a call that stays (one no pass has run yet, say): dropped once
        // they are as many as the live ones, so walks do not step over ever more of them.
        const size_t deadBehind = static_cast<size_t>(tail - m_LaneHead) - m_LaneLive;
        if (deadBehind >= kLaneDeadMinimum && deadBehind >= m_LaneLive)
            CompactLane();
    }
}

void DelayedCallManager::CompactLane()
{
    // Live entries are numbered again from the first; walks standing on one move with it.
    size_t kept = 0;
    for (size_t i = 0; i < m_Lane.size(); ++i)
    {
        if (!m_Lane[i].call.live)
            continue;
        for (Cursor* cursor = m_Cursors; cursor != nullptr; cursor = cursor->outer)
            if (cursor->next.lane == m_LaneBase + i)
                cursor->next.lane = m_LaneBase + kept;
        if (kept != i)
            m_Lane[kept] = m_Lane[i];
        ++kept;
    }
    m_Lane.resize(kept);
    m_LaneHead = m_LaneBase;
}

template<class Predicate>
void DelayedCallManager::CancelMatching(int32_t instanceID, Predicate predicate)
{
    // Calls waiting aside are cancelled in queue order with the others.
    MergeQueuedDuringPass();
    // Clean-ups may cancel further calls; the cursor keeps this walk valid.
    Cursor cursor = {First(), m_Cursors, false, false, {}};
    m_Cursors = &cursor;
    if (m_CallQueue.size() + m_LaneLive >= kIndexedCancelMinimum)
    {
        // Only the object's own calls, in queue order. As long as no clean-up queues a call this
        // visits what the walk below would; once one does, the walk goes on from where it stands.
        if (!m_OwnerIndexBuilt)
            BuildOwnerIndex();
        // A copy (clean-ups may cancel and queue): on the stack for the usual few calls.
        Key fewKeys[kFewOwnerKeys];
        std::vector<Key> manyKeys;
        Key* keys = fewKeys;
        size_t keyCount = 0;
        if (const std::vector<Key>* owned = OwnerKeys(instanceID))
        {
            keyCount = owned->size();
            if (keyCount <= kFewOwnerKeys)
                std::copy(owned->begin(), owned->end(), fewKeys);
            else
            {
                manyKeys = *owned;
                keys = manyKeys.data();
            }
        }
        std::sort(keys, keys + keyCount);
        bool queuedMeanwhile = false;
        // The keys whose calls stay, gathered at the front as the walk goes: once it is over they
        // are the object's keys, with no second search for each.
        size_t kept = 0;
        for (size_t k = 0; k < keyCount; ++k)
        {
            const Key key = keys[k];
            const Position entry = Find(key);
            if (IsEnd(entry))
                continue;
            if (!predicate(CallAt(entry)))
            {
                keys[kept++] = key;
                continue;
            }
            cursor.next = After(entry);
            CleanupFunction* cleanup = CallAt(entry).cleanup;
            void* userData = CallAt(entry).userData;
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
        {
            cursor.next = End();
            // Nothing was queued, so the index gained no key of this object meanwhile; clean-ups
            // that cancelled may have removed some of the kept calls, whose keys may stay.
            if (m_OwnerIndexBuilt)
                KeepOwnerKeys(instanceID, keys, kept);
        }
        else
            PruneOwnerIndex(instanceID);
    }
    while (!IsEnd(cursor.next))
    {
        const Position entry = cursor.next;
        cursor.next = After(entry);
        if (!predicate(CallAt(entry)))
            continue;
        CleanupFunction* cleanup = CallAt(entry).cleanup;
        void* userData = CallAt(entry).userData;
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
    for (uint64_t i = m_LaneHead; i < LaneTail(); ++i)
        if (LaneAt(i).call.live && matches(LaneAt(i).call))
            return true;
    for (const LaneEntry& pending : m_QueuedDuringPass)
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
    if (m_CallQueue.empty() && m_LaneLive == 0)
        return;

    Cursor cursor = {First(), m_Cursors, true, false, {}};
    m_Cursors = &cursor;
    for (;;)
    {
        if (cursor.afterWaitingKey)
        {
            cursor.next = UpperBound(cursor.waitingKey);
            cursor.afterWaitingKey = false;
        }
        if (IsEnd(cursor.next) || KeyAt(cursor.next).time > now)
            break;
        const Position entry = cursor.next;
        const Key entryKey = KeyAt(entry);
        if (entry.InLane() && m_CallQueue.empty())
        {
            // The lane alone (a frame of next-frame calls): its next live entry.
            const uint64_t lane = LaneFirstLive(entry.lane + 1);
            cursor.next = lane != LaneTail() ? Position{m_CallQueue.end(), lane} : End();
        }
        else
            cursor.next = After(entry);
        // Had the calls waiting aside been queued, the next position could be one of them.
        if (!m_QueuedDuringPass.empty() && entryKey < m_QueuedDuringPass.back().key)
        {
            auto waiting = entryKey < m_QueuedDuringPass.front().key
                               ? m_QueuedDuringPass.begin()
                               : std::upper_bound(m_QueuedDuringPass.begin(), m_QueuedDuringPass.end(), entryKey,
                                                  [](const Key& k, const LaneEntry& p) { return k < p.key; });
            if (IsEnd(cursor.next) || waiting->key < KeyAt(cursor.next))
            {
                cursor.afterWaitingKey = true;
                cursor.waitingKey = waiting->key;
            }
        }
        const Call call = CallAt(entry);
        // Calls queued during this pass wait for the next one.
        if ((call.mode & modeMask) == 0 || call.passStamp == m_PassCounter || frameNow < call.frame)
            continue;

        Object* object = Object::IDToPointer(call.instanceID);
        if (object != nullptr && call.repeat)
        {
            Call next = call;
            if (next.mode & kWaitForNextFrame)
                next.frame = time.GetFrameCount() + 1;
            const Key nextKey = {entryKey.time + static_cast<double>(next.repeatRate), m_Sequence++};
            // Straight into the queue: this pass may still reach it (it keeps its old stamp).
            Insert(nextKey, next);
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
        Cursor cursor = {First(), m_Cursors, false, false, {}};
        m_Cursors = &cursor;
        while (!IsEnd(cursor.next))
        {
            const Position entry = cursor.next;
            cursor.next = After(entry);
            const Call call = CallAt(entry);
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
    std::vector<LaneEntry> lane;
    lane.swap(m_Lane);
    size_t laneIndex = static_cast<size_t>(m_LaneHead - m_LaneBase);
    m_LaneBase = m_LaneHead = 0;
    m_LaneLive = 0;
    ClearOwnerIndex();
    m_OwnerIndexBuilt = false;
    for (Cursor* cursor = m_Cursors; cursor != nullptr; cursor = cursor->outer)
    {
        cursor->next = End();
        cursor->afterWaitingKey = false;
    }
    // The clean-ups in queue order: the map and the lane merged by key.
    CallQueue::iterator entry = calls.begin();
    for (;;)
    {
        while (laneIndex != lane.size() && !lane[laneIndex].call.live)
            ++laneIndex;
        const Call* call;
        if (laneIndex != lane.size() && (entry == calls.end() || lane[laneIndex].key < entry->first))
            call = &lane[laneIndex++].call;
        else if (entry != calls.end())
            call = &(entry++)->second;
        else
            break;
        if (call->cleanup != nullptr)
            call->cleanup(call->userData);
    }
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
