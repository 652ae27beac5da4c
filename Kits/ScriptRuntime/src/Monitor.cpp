// Monitors live in a side table keyed by object address. Each record carries a disappearing link
// to its object, so a record whose object died is recognised and replaced.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "scriptrt/Failures.h"
#include "scriptrt/GC.h"
#include "scriptrt/Log.h"
#include "scriptrt/Threads.h"

namespace scriptrt
{

namespace
{

struct MonitorRecord
{
    GC_word link = 0; // hidden object pointer, cleared by the collector when it dies
    std::mutex mutex;
    std::condition_variable entry; // waiting to own
    std::condition_variable pulse; // Monitor.Wait
    std::thread::id owner;
    int count = 0;
    std::deque<bool*> waiting; // Monitor.Wait queue, oldest first; Pulse releases the front
    int users = 0;             // threads inside Enter/Wait (keeps the record)
};

struct MonitorTable
{
    std::mutex mutex;
    std::unordered_map<uintptr_t, MonitorRecord*> records;
    size_t sweepAt = 64;
};

MonitorTable& Table()
{
    static MonitorTable* table = new MonitorTable;
    return *table;
}

void ForgetLocked(MonitorTable& t, uintptr_t key, MonitorRecord* r)
{
    if (r->link)
        GC_unregister_disappearing_link(reinterpret_cast<void**>(&r->link));
    t.records.erase(key);
    delete r;
}

// Drops records whose objects died and that nobody uses.
void SweepLocked(MonitorTable& t)
{
    for (auto it = t.records.begin(); it != t.records.end();)
    {
        MonitorRecord* r = it->second;
        if (r->link == 0 && r->users == 0)
        {
            delete r;
            it = t.records.erase(it);
        }
        else
        {
            ++it;
        }
    }
    t.sweepAt = t.records.size() * 2 + 64;
}

// The record of `object`, with its user count raised.
MonitorRecord* Acquire(System::Object* object)
{
    if (!object)
        RaiseArgumentNull("obj");
    MonitorTable& t = Table();
    std::lock_guard lock(t.mutex);
    const uintptr_t key = reinterpret_cast<uintptr_t>(object);
    auto it = t.records.find(key);
    MonitorRecord* r = it != t.records.end() ? it->second : nullptr;
    if (r && r->link == 0 && r->users == 0)
    { // a dead object's record at a reused address
        ForgetLocked(t, key, r);
        r = nullptr;
    }
    if (!r)
    {
        if (t.records.size() >= t.sweepAt)
            SweepLocked(t);
        r = new MonitorRecord;
        r->link = GC_HIDE_POINTER(object);
        GC_general_register_disappearing_link(reinterpret_cast<void**>(&r->link), object);
        t.records[key] = r;
    }
    ++r->users;
    return r;
}

void Release(MonitorRecord* r)
{
    MonitorTable& t = Table();
    std::lock_guard lock(t.mutex);
    --r->users;
}

MonitorRecord* Find(System::Object* object)
{
    MonitorTable& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.records.find(reinterpret_cast<uintptr_t>(object));
    if (it == t.records.end() || it->second->link == 0)
        return nullptr;
    ++it->second->users;
    return it->second;
}

bool EnterRecord(MonitorRecord* r, int32_t timeoutMs)
{
    const auto me = std::this_thread::get_id();
    std::unique_lock lock(r->mutex);
    if (r->owner == me)
    {
        ++r->count;
        return true;
    }
    auto free = [&] { return r->owner == std::thread::id(); };
    if (timeoutMs < 0)
        r->entry.wait(lock, free);
    else if (!r->entry.wait_for(lock, std::chrono::milliseconds(timeoutMs), free))
        return false;
    r->owner = me;
    r->count = 1;
    return true;
}

} // namespace

void MonitorEnter(System::Object* object)
{
    MonitorRecord* r = Acquire(object);
    EnterRecord(r, -1);
}

bool MonitorTryEnter(System::Object* object, int32_t timeoutMs)
{
    MonitorRecord* r = Acquire(object);
    if (EnterRecord(r, timeoutMs < 0 ? -1 : timeoutMs))
        return true;
    Release(r);
    return false;
}

void MonitorExit(System::Object* object)
{
    MonitorRecord* r = Find(object);
    if (!r)
        RaiseInvalidOperation("Object synchronization method was called from an unsynchronized block of code.");
    bool owned;
    {
        std::lock_guard lock(r->mutex);
        owned = r->owner == std::this_thread::get_id();
        if (owned && --r->count == 0)
        {
            r->owner = std::thread::id();
            r->entry.notify_one();
        }
    }
    Release(r); // Find's use
    if (!owned)
        RaiseInvalidOperation("Object synchronization method was called from an unsynchronized block of code.");
    Release(r); // the matching Enter's use
}

bool MonitorIsEntered(System::Object* object)
{
    MonitorRecord* r = Find(object);
    if (!r)
        return false;
    bool mine;
    {
        std::lock_guard lock(r->mutex);
        mine = r->owner == std::this_thread::get_id();
    }
    Release(r);
    return mine;
}

bool MonitorWait(System::Object* object, int32_t timeoutMs)
{
    MonitorRecord* r = Find(object);
    if (!r)
        RaiseInvalidOperation("Object synchronization method was called from an unsynchronized block of code.");
    const auto me = std::this_thread::get_id();
    std::unique_lock lock(r->mutex);
    if (r->owner != me)
    {
        lock.unlock();
        Release(r);
        RaiseInvalidOperation("Object synchronization method was called from an unsynchronized block of code.");
    }
    const int saved = r->count;
    r->owner = std::thread::id();
    r->count = 0;
    r->entry.notify_one();
    bool released = false;
    r->waiting.push_back(&released);
    auto pulsed = [&] { return released; };
    if (timeoutMs < 0)
        r->pulse.wait(lock, pulsed);
    else
        r->pulse.wait_for(lock, std::chrono::milliseconds(timeoutMs), pulsed);
    const bool signalled = released;
    if (!signalled)
        r->waiting.erase(std::find(r->waiting.begin(), r->waiting.end(), &released));
    r->entry.wait(lock, [&] { return r->owner == std::thread::id(); });
    r->owner = me;
    r->count = saved;
    lock.unlock();
    Release(r);
    return signalled;
}

void MonitorPulse(System::Object* object)
{
    MonitorRecord* r = Find(object);
    if (!r)
        return;
    {
        std::lock_guard lock(r->mutex);
        if (!r->waiting.empty())
        {
            *r->waiting.front() = true;
            r->waiting.pop_front();
            r->pulse.notify_all();
        }
    }
    Release(r);
}

void MonitorPulseAll(System::Object* object)
{
    MonitorRecord* r = Find(object);
    if (!r)
        return;
    {
        std::lock_guard lock(r->mutex);
        for (bool* w : r->waiting)
            *w = true;
        r->waiting.clear();
        r->pulse.notify_all();
    }
    Release(r);
}

size_t MonitorTableSize()
{
    MonitorTable& t = Table();
    std::lock_guard lock(t.mutex);
    return t.records.size();
}

} // namespace scriptrt
