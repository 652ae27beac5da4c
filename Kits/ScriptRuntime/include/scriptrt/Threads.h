#pragma once
// Threads and monitors of the runtime.
//
//   std::thread t([] {
//     scriptrt::ThreadAttachment attach;   // registers with the collector; detaches at scope end
//     auto unit = Unit::New();             // an unattached thread is refused allocation
//   });
//   { scriptrt::Lock lock(obj); ... }      // Monitor.Enter / Exit (recursive)
//
// Collections stop attached threads with SIGPWR/SIGXCPU: sleeps and waits on them must retry on
// EINTR (scriptrt::SleepFor does). Threads that never touch managed memory stay unattached so
// collections do not pause them.
#include <cstddef>
#include <cstdint>

namespace System
{
class Object;
}

namespace scriptrt
{

struct Thread; // the runtime's record of an attached thread
struct Domain; // the single root domain

Domain* DomainGet();
Thread* ThreadCurrent();       // null when the calling thread is not attached
Thread* AttachCurrentThread(); // idempotent; returns the thread record
void DetachCurrentThread();
void ThreadDetach(Thread* thread); // must be the calling thread's record
bool IsMainThread();
int AttachedThreadCount();

class ThreadAttachment
{
public:
    ThreadAttachment();
    ~ThreadAttachment();
    ThreadAttachment(const ThreadAttachment&) = delete;
    ThreadAttachment& operator=(const ThreadAttachment&) = delete;

private:
    bool attachedHere_;
};

// Sleeps the whole interval even when a collection's signals interrupt it.
void SleepFor(int64_t microseconds);

// ---- Monitors (a side table keyed by object; the entry goes when the object dies) ----
void MonitorEnter(System::Object* object);
bool MonitorTryEnter(System::Object* object, int32_t timeoutMs);
void MonitorExit(System::Object* object);
// Releases the monitor, waits for a pulse (or the timeout; -1 forever), re-acquires it.
bool MonitorWait(System::Object* object, int32_t timeoutMs = -1);
void MonitorPulse(System::Object* object);
void MonitorPulseAll(System::Object* object);
bool MonitorIsEntered(System::Object* object);
size_t MonitorTableSize();

class Lock
{
public:
    explicit Lock(System::Object* object) : object_(object) { MonitorEnter(object_); }
    ~Lock() { MonitorExit(object_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    System::Object* object_;
};

} // namespace scriptrt
