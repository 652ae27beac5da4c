// Monitors live in records found through a side table keyed by object address. Each record
// carries a disappearing link to its object, so a record whose object died is recognised and
// recycled.
//
// The uncontended path is a compare-and-swap on the record's owner word: each thread keeps a
// small cache of the records it used, checked against the record's link, so Enter and Exit take
// no shared lock. The record's mutex and condition variables come in only when a thread must
// block (contention, Wait, Pulse). Records are never freed, only recycled, so a cached record
// pointer always names a record; its link tells whether it still belongs to the object.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "scriptrt/Failures.h"
#include "scriptrt/GC.h"
#include "scriptrt/Log.h"
#include "scriptrt/Threads.h"

namespace scriptrt
{

namespace
{

constexpr const char* kUnownedText = "Object synchronization method was called from an unsynchronized block of code.";

struct MonitorRecord
{
    GC_word link = 0;                  // hidden object pointer, cleared by the collector when it dies
    std::atomic<uintptr_t> owner{0};   // the owning thread's token; 0 when free
    int count = 0;                     // recursion depth, touched only by the owner
    std::atomic<int> contenders{0};    // threads blocked waiting to own
    std::atomic<int> users{0};         // threads blocked in Enter or Wait (keeps the record)
    std::mutex mutex;                  // guards the condition variables and `waiting`
    std::condition_variable entry;     // waiting to own
    std::condition_variable pulse;     // Monitor.Wait
    std::deque<bool*> waiting;         // Monitor.Wait queue, oldest first; Pulse releases the front
    MonitorRecord* nextFree = nullptr; // the table's free list
};

GC_word LoadLink(MonitorRecord* r)
{
    return std::atomic_ref<GC_word>(r->link).load(std::memory_order_acquire);
}

void StoreLink(MonitorRecord* r, GC_word value)
{
    std::atomic_ref<GC_word>(r->link).store(value, std::memory_order_release);
}

// A token per thread, never given to another: a thread's pthread_self is reused by a thread
// started after it ends, which would then own whatever monitors the first one left held.
std::atomic<uintptr_t> g_NextThreadToken{1};

uintptr_t Me()
{
    constinit thread_local uintptr_t token = 0;
    if (token == 0) [[unlikely]]
        token = g_NextThreadToken.fetch_add(1, std::memory_order_relaxed);
    return token;
}

struct MonitorTable
{
    std::mutex mutex;
    std::unordered_map<uintptr_t, MonitorRecord*> records;
    std::vector<MonitorRecord*> orphans; // dead objects' records still blocked on, out of the map
    MonitorRecord* free = nullptr;
    size_t sweepAt = 64;
};

MonitorTable& Table()
{
    static MonitorTable* table = new MonitorTable;
    return *table;
}

void Recycle(MonitorTable& t, MonitorRecord* r)
{
    r->owner.store(0, std::memory_order_relaxed);
    r->count = 0;
    r->waiting.clear();
    r->nextFree = t.free;
    t.free = r;
}

// Drops records whose objects died and that nobody blocks on.
void SweepLocked(MonitorTable& t)
{
    for (auto it = t.records.begin(); it != t.records.end();)
    {
        MonitorRecord* r = it->second;
        if (LoadLink(r) == 0 && r->users.load() == 0)
        {
            Recycle(t, r);
            it = t.records.erase(it);
        }
        else
        {
            ++it;
        }
    }
    std::erase_if(t.orphans, [&](MonitorRecord* r) {
        if (r->users.load() != 0)
            return false;
        Recycle(t, r);
        return true;
    });
    t.sweepAt = t.records.size() * 2 + 64;
}

// Each thread's cache of the records it used last, keyed by the hidden object address (a plain
// address in thread-local memory would keep a dead object alive for the collector).
struct CacheSlot
{
    GC_word key = 0;
    MonitorRecord* record = nullptr;
};
constexpr size_t kCacheSlots = 16;
thread_local CacheSlot t_cache[kCacheSlots];

CacheSlot& SlotOf(GC_word key)
{
    return t_cache[(key >> 4) & (kCacheSlots - 1)];
}

// The object's record from this thread's cache, or null. A cached record recycled for another
// object carries another link; the object is alive while the caller holds it, so a matching link
// cannot be cleared under us.
MonitorRecord* Cached(System::Object* object)
{
    const GC_word key = GC_HIDE_POINTER(object);
    CacheSlot& slot = SlotOf(key);
    if (slot.key == key && slot.record && LoadLink(slot.record) == key)
        return slot.record;
    return nullptr;
}

void Remember(System::Object* object, MonitorRecord* r)
{
    const GC_word key = GC_HIDE_POINTER(object);
    CacheSlot& slot = SlotOf(key);
    slot.key = key;
    slot.record = r;
}

// The record of `object`, made when it has none.
MonitorRecord* Acquire(System::Object* object)
{
    if (MonitorRecord* r = Cached(object))
        return r;
    MonitorTable& t = Table();
    MonitorRecord* r;
    {
        std::lock_guard lock(t.mutex);
        const uintptr_t key = reinterpret_cast<uintptr_t>(object);
        auto it = t.records.find(key);
        r = it != t.records.end() ? it->second : nullptr;
        if (r && LoadLink(r) == 0)
        { // a dead object's record at a reused address
            if (r->users.load() == 0)
                Recycle(t, r);
            else
                t.orphans.push_back(r);
            t.records.erase(it);
            r = nullptr;
        }
        if (!r)
        {
            if (t.records.size() >= t.sweepAt)
                SweepLocked(t);
            if (t.free)
            {
                r = t.free;
                t.free = r->nextFree;
                r->nextFree = nullptr;
            }
            else
            {
                r = new MonitorRecord;
            }
            StoreLink(r, GC_HIDE_POINTER(object));
            GC_general_register_disappearing_link(reinterpret_cast<void**>(&r->link), object);
            t.records[key] = r;
        }
    }
    Remember(object, r);
    return r;
}

// The record of `object` when it has a live one, or null.
MonitorRecord* Find(System::Object* object)
{
    if (MonitorRecord* r = Cached(object))
        return r;
    MonitorTable& t = Table();
    MonitorRecord* r;
    {
        std::lock_guard lock(t.mutex);
        auto it = t.records.find(reinterpret_cast<uintptr_t>(object));
        if (it == t.records.end() || LoadLink(it->second) == 0)
            return nullptr;
        r = it->second;
    }
    Remember(object, r);
    return r;
}

bool TryOwn(MonitorRecord* r, uintptr_t me)
{
    uintptr_t expected = 0;
    return r->owner.compare_exchange_strong(expected, me, std::memory_order_seq_cst, std::memory_order_relaxed);
}

// Blocks until the record is owned by `me` (or the deadline passes). Called with the record's
// mutex held through `lock`. Contenders announce themselves before testing the owner word, and a
// releasing owner reads the count after clearing it, so one of the two always sees the other.
template<class Lock>
bool OwnBlocking(MonitorRecord* r, uintptr_t me, Lock& lock, int32_t timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    r->contenders.fetch_add(1);
    bool owned = true;
    while (!TryOwn(r, me))
    {
        if (timeoutMs < 0)
        {
            r->entry.wait(lock);
        }
        else if (r->entry.wait_until(lock, deadline) == std::cv_status::timeout)
        {
            owned = TryOwn(r, me);
            break;
        }
    }
    r->contenders.fetch_sub(1);
    return owned;
}

// Clears the owner word and wakes blocked contenders, if any.
void ReleaseOwner(MonitorRecord* r)
{
    r->owner.store(0, std::memory_order_seq_cst);
    if (r->contenders.load(std::memory_order_seq_cst) > 0)
    {
        std::lock_guard lock(r->mutex);
        r->entry.notify_all();
    }
}

bool EnterRecord(MonitorRecord* r, int32_t timeoutMs)
{
    const uintptr_t me = Me();
    const uintptr_t current = r->owner.load(std::memory_order_relaxed);
    if (current == me)
    {
        ++r->count;
        return true;
    }
    if (current == 0 && TryOwn(r, me))
    {
        r->count = 1;
        return true;
    }
    if (timeoutMs == 0)
        return false;
    r->users.fetch_add(1);
    bool owned;
    {
        std::unique_lock lock(r->mutex);
        owned = OwnBlocking(r, me, lock, timeoutMs);
    }
    r->users.fetch_sub(1);
    if (owned)
        r->count = 1;
    return owned;
}

} // namespace

void MonitorEnter(System::Object* object)
{
    if (!object)
        RaiseArgumentNull("obj");
    EnterRecord(Acquire(object), -1);
}

bool MonitorTryEnter(System::Object* object, int32_t timeoutMs)
{
    if (!object)
        RaiseArgumentNull("obj");
    return EnterRecord(Acquire(object), timeoutMs < 0 ? -1 : timeoutMs);
}

void MonitorExit(System::Object* object)
{
    MonitorRecord* r = object ? Find(object) : nullptr;
    if (!r || r->owner.load(std::memory_order_relaxed) != Me())
        RaiseInvalidOperation(kUnownedText);
    if (--r->count == 0)
        ReleaseOwner(r);
}

bool MonitorIsEntered(System::Object* object)
{
    MonitorRecord* r = object ? Find(object) : nullptr;
    return r && r->owner.load(std::memory_order_relaxed) == Me();
}

bool MonitorWait(System::Object* object, int32_t timeoutMs)
{
    MonitorRecord* r = object ? Find(object) : nullptr;
    const uintptr_t me = Me();
    if (!r || r->owner.load(std::memory_order_relaxed) != me)
        RaiseInvalidOperation(kUnownedText);
    r->users.fetch_add(1);
    bool signalled;
    {
        std::unique_lock lock(r->mutex);
        const int saved = r->count;
        bool released = false;
        r->waiting.push_back(&released); // queued before the owner word is cleared: no pulse is missed
        r->count = 0;
        r->owner.store(0, std::memory_order_seq_cst);
        if (r->contenders.load(std::memory_order_seq_cst) > 0)
            r->entry.notify_all();
        auto pulsed = [&] { return released; };
        if (timeoutMs < 0)
            r->pulse.wait(lock, pulsed);
        else
            r->pulse.wait_for(lock, std::chrono::milliseconds(timeoutMs), pulsed);
        signalled = released;
        if (!signalled)
            r->waiting.erase(std::find(r->waiting.begin(), r->waiting.end(), &released));
        OwnBlocking(r, me, lock, -1);
        r->count = saved;
    }
    r->users.fetch_sub(1);
    return signalled;
}

void MonitorPulse(System::Object* object)
{
    MonitorRecord* r = object ? Find(object) : nullptr;
    if (!r)
        return;
    std::lock_guard lock(r->mutex);
    if (!r->waiting.empty())
    {
        *r->waiting.front() = true;
        r->waiting.pop_front();
        r->pulse.notify_all();
    }
}

void MonitorPulseAll(System::Object* object)
{
    MonitorRecord* r = object ? Find(object) : nullptr;
    if (!r)
        return;
    std::lock_guard lock(r->mutex);
    for (bool* w : r->waiting)
        *w = true;
    r->waiting.clear();
    r->pulse.notify_all();
}

size_t MonitorTableSize()
{
    MonitorTable& t = Table();
    std::lock_guard lock(t.mutex);
    return t.records.size();
}

} // namespace scriptrt
