#pragma once
// DelayedCallManager: the engine's timer queue (global manager, table index 8). A call belongs
// to an object, named by its instance identifier, and is dropped with only its clean-up when
// that object is gone by the time the call is due.
//
//     static int Tick(Object* o, void* userData) { ...; return 1; }      // 1: run the clean-up too
//     GetDelayedCallManager()->CallDelayed(&Tick, object->GetInstanceID(), data, &FreeData,
//                                          DelayedCallManager::kRunDynamicFrameRate, 0.5f, 0.0f);
//     GetDelayedCallManager()->CancelCallDelayed(object->GetInstanceID(), &Tick, nullptr, nullptr);
//
// The player loop runs Update with one pass mode per place in the frame. Calls queued during a
// pass run in a later pass; callbacks may queue, cancel and query calls. Main thread only.

#include <cstdint>
#include <map>
#include <memory_resource>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"

class DelayedCallManager : public GlobalGameManager
{
    QUELLIN_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)
public:
    // Returns, for a one-shot call, 1 when the clean-up must still run and 0 when the callback
    // disposed of the user data itself. Ignored for repeating calls.
    typedef int32_t DelayedCallFunction(Object* object, void* userData);
    typedef void CleanupFunction(void* userData);
    typedef bool MatchFunction(void* userData, void* matchData);

    // Mode bits. A call runs only in a pass whose mask shares a bit with its mode; 8 and 64 are
    // conditions, not passes.
    enum
    {
        kRunFixedFrameRate = 1,      // fixed-step pass; timed from the fixed-step time
        kRunDynamicFrameRate = 2,    // frame pass; timed from the frame time
        kRunStartupFrame = 4,        // start of frame, before the fixed steps
        kWaitForNextFrame = 8,       // not before the next frame
        kAfterLoadingCompleted = 16, // before a level loads
        kEndOfFrame = 32,
        kCallOnClearAll = 64, // runs once more when the queue is cleared
    };

    DelayedCallManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~DelayedCallManager() override;

    void CleanupBeforeDestroy() override;

    // Queues a call due `delaySeconds` from now (negative: due at once). A non-zero
    // `repeatRateSeconds` repeats it at that interval until cancelled (negative is accepted).
    void CallDelayed(DelayedCallFunction* callback, int32_t instanceID, void* userData, CleanupFunction* cleanup,
                     uint32_t mode, float delaySeconds, float repeatRateSeconds);
    // Removes the object's calls with this callback (and, with a match function, only those whose
    // user data it accepts), running their clean-ups.
    void CancelCallDelayed(int32_t instanceID, DelayedCallFunction* callback, MatchFunction* match, void* matchData);
    void CancelCallDelayedEither(int32_t instanceID, DelayedCallFunction* first, DelayedCallFunction* second);
    bool HasDelayedCall(int32_t instanceID, DelayedCallFunction* callback, MatchFunction* match, void* matchData) const;

    // Runs the due calls of the passes in `modeMask`.
    virtual void Update(uint32_t modeMask);
    // Runs the calls marked kCallOnClearAll whose objects exist, then every clean-up; the queue
    // is left empty.
    void ClearAll();

    size_t GetQueuedCallCount() const { return m_CallQueue.size() + m_LaneLive + m_QueuedDuringPass.size(); }

private:
    struct Call
    {
        int32_t frame; // first frame it may run in; -1 any
        float repeatRate;
        void* userData;
        DelayedCallFunction* callback;
        CleanupFunction* cleanup;
        int32_t instanceID;
        uint32_t mode;
        int32_t passStamp; // pass counter when queued
        bool repeat;
        bool lane; // one-shot without delay: may go to the lane
        bool live; // in the lane: false once run or cancelled, until dropped
    };
    // Due time, then order of queueing: equal times run first in, first out.
    struct Key
    {
        double time;
        uint64_t sequence;
        bool operator<(const Key& other) const
        {
            return time < other.time || (time == other.time && sequence < other.sequence);
        }
    };
    typedef std::pmr::map<Key, Call> CallQueue;
    // A call of the lane, or one waiting aside during a pass: one cache line.
    struct LaneEntry
    {
        Key key;
        Call call;
    };

    // One entry of the queue, in the map or in the lane, or the end of the queue.
    // Two words, so that it travels in registers.
    struct Position
    {
        static constexpr uint64_t kInMap = ~uint64_t(0);
        CallQueue::iterator entry; // in the map; the map's end for the end of the queue
        uint64_t lane;             // the lane's entry, counted from the lane's first ever; kInMap
        bool InLane() const { return lane != kInMap; }
        bool operator==(const Position& other) const
        {
            return lane == other.lane && (lane != kInMap || entry == other.entry);
        }
    };

    // A walk over the queue whose next position removals move on (passes and cancels may nest).
    struct Cursor
    {
        Position next;
        Cursor* outer;
        bool pass; // an Update pass: the calls it queues wait aside until it ends
        // The next position is a call waiting aside (it would be the next entry, were it in the
        // queue): the walk goes on after its key, with whatever the queue holds by then.
        bool afterWaitingKey;
        Key waitingKey;
    };

    // The queue is the map and the lane merged by key; these walk and search it as one.
    Position End() { return {m_CallQueue.end(), Position::kInMap}; }
    bool IsEnd(const Position& position) const { return !position.InLane() && position.entry == m_CallQueue.end(); }
    const Key& KeyAt(const Position& position) const
    {
        return position.InLane() ? LaneAt(position.lane).key : position.entry->first;
    }
    const Call& CallAt(const Position& position) const
    {
        return position.InLane() ? LaneAt(position.lane).call : position.entry->second;
    }
    Position First();
    // The entry that follows `position`, which must be an entry.
    Position After(const Position& position);
    // The first entry whose key is greater than `key`.
    Position UpperBound(const Key& key);
    Position Find(const Key& key);
    // The earlier of a map entry and a lane entry (either may be at its end).
    Position Earlier(CallQueue::iterator entry, uint64_t lane) const;
    CallQueue::iterator MapUpperBound(const Key& key);

    LaneEntry& LaneAt(uint64_t index) { return m_Lane[index - m_LaneBase]; }
    const LaneEntry& LaneAt(uint64_t index) const { return m_Lane[index - m_LaneBase]; }
    uint64_t LaneTail() const { return m_LaneBase + m_Lane.size(); }
    uint64_t LaneFirstLive(uint64_t index) const;
    uint64_t LaneUpperBound(const Key& key) const;
    // Appends when the call may go to the lane and sorts after everything in it.
    bool AppendToLane(const Key& key, const Call& call);
    // Drops the lane's run and cancelled entries.
    void CompactLane();

    void Remove(const Position& position);
    // Inserts into the queue, keeping the owner index, when there is one, up to date.
    void Insert(const Key& key, const Call& call);
    // Removes, in queue order, the calls of `instanceID` the predicate accepts, running their
    // clean-ups. The predicate must accept no call of another object.
    template<class Predicate>
    void CancelMatching(int32_t instanceID, Predicate predicate);
    void BuildOwnerIndex();
    // The object's keys in the owner index, or null. The object last asked for is remembered: one
    // that cancels a call and queues it again (a delay restarted, turn after turn) asks twice.
    std::vector<Key>* OwnerKeys(int32_t instanceID);
    std::vector<Key>& OwnerKeysToAdd(int32_t instanceID);
    void ClearOwnerIndex();
    void EraseOwnerKeys(std::unordered_map<int32_t, std::vector<Key>>::iterator entry);
    // Drops the object's keys whose calls are gone.
    void PruneOwnerIndex(int32_t instanceID);
    // Makes `keys`, which are sorted and among the object's, its keys in the index.
    void KeepOwnerKeys(int32_t instanceID, const Key* keys, size_t count);
    // Moves the calls queued during a pass into the queue, each where it would have gone when
    // it was queued.
    void MergeQueuedDuringPass();

    // The queue's nodes, all of one size: a free list over blocks that are kept until the
    // manager goes, so a pass that runs and requeues its calls allocates nothing.
    class NodePool final : public std::pmr::memory_resource
    {
    public:
        NodePool() = default;
        NodePool(const NodePool&) = delete;
        NodePool& operator=(const NodePool&) = delete;
        ~NodePool() override;

    private:
        void* do_allocate(size_t bytes, size_t alignment) override;
        void do_deallocate(void* pointer, size_t bytes, size_t alignment) override;
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

        struct FreeNode
        {
            FreeNode* next;
        };
        FreeNode* m_Free = nullptr;
        std::vector<void*> m_Blocks;
    };

    NodePool m_Pool;
    CallQueue m_CallQueue;
    // The lane: one-shot calls without delay (next-frame continuations, mostly), first in, first
    // out. Queued in key order, as they nearly always are, they go here instead of the map: a
    // frame's thousands of them then cost no tree rebalancing. A call that would not sort last
    // goes to the map, so the lane stays in key order and the queue is the two merged. Entries
    // are numbered from the lane's first ever, so that walks keep their place when the run
    // entries before the first live one are dropped.
    std::vector<LaneEntry> m_Lane;
    uint64_t m_LaneBase; // the number of m_Lane[0]
    uint64_t m_LaneHead; // the first live entry, or the tail when the lane is empty
    size_t m_LaneLive;
    // Calls queued by the callbacks of a running pass, in key order. That pass never runs them
    // (they carry its stamp), so they wait here instead of lengthening the walk; their keys keep
    // their place. When they may all go to an empty lane, they become the lane as they stand.
    std::vector<LaneEntry> m_QueuedDuringPass;
    size_t m_QueuedOffLane; // how many of them may not go to the lane
    // The keys of each object's calls, built by the first cancel over a long queue so that
    // tearing down many objects does not walk the whole queue for each. Keys of calls that have
    // since run or gone stay until the object's next cancel (a key is never reused); when they
    // outnumber the queue, the index is dropped and built again on demand.
    std::unordered_map<int32_t, std::vector<Key>> m_OwnerIndex;
    size_t m_OwnerIndexKeys;
    int32_t m_RecentOwner;               // valid while m_RecentOwnerKeys is not null
    std::vector<Key>* m_RecentOwnerKeys; // its entry: entries stay put as the index grows
    bool m_OwnerIndexBuilt;
    uint64_t m_Sequence;
    int32_t m_PassCounter;
    Cursor* m_Cursors; // innermost running walk, or null
};

// The manager at table index 8; null until the global managers exist.
DelayedCallManager* GetDelayedCallManager();

// Queues the destruction of `object` (null: nothing is destroyed) after `delaySeconds`, in the
// fixed-step and frame passes, or when the queue is cleared.
void DestroyObjectDelayed(Object* object, float delaySeconds);

// The destruction the delayed destroy runs (object, allow-assets flag); until the asset module
// installs its checked destruction, the object model's own Object::Destroy. Null restores it.
typedef void DelayedDestroyFunction(Object* object, bool allowDestroyingAssets);
void SetDelayedDestroyFunction(DelayedDestroyFunction* function);

void RegisterClass_DelayedCallManager();
