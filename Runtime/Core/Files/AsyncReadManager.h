#pragma once
// AsyncReadManager: one thread, "AsyncReadManager", that reads files for other threads.
// A requester fills a command, queues it, and later waits for it or polls its status. The
// five files read last stay open, so many small reads of one file do not reopen it.
//
//     AsyncReadCommand command;                 // owned by the requester
//     command.fileName = path;
//     command.buffer = destination;
//     command.offset = 4096;
//     command.size = 512;
//     AsyncReadRequest(&command);
//     ...                                       // other work
//     AsyncReadWaitDone(&command);
//     if (command.GetStatus() == kAsyncReadDone) ...
//
// A command must stay alive until it is done or failed. Commands are served one at a time
// in request order. At shut-down every queued command is still served; a command requested
// after the reader has stopped (or with no manager) fails at once, so no waiter can hang.

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"

// Status of a command.
enum : int32_t
{
    kAsyncReadDone = 0,
    kAsyncReadQueued = 1,
    kAsyncReadFailed = 2,
    kAsyncReadIdle = 3,
};

// Kind of a command.
enum : int32_t
{
    kAsyncReadCommandRead = 0,
    kAsyncReadCommandCloseFile = 1,     // close the cached file of this name
    kAsyncReadCommandCloseAllFiles = 2, // close every cached file
};

struct AsyncReadCommand
{
    AsyncReadCommand() = default;
    AsyncReadCommand(const AsyncReadCommand&) = delete;
    AsyncReadCommand& operator=(const AsyncReadCommand&) = delete;

    int32_t GetStatus() const { return status.load(std::memory_order_acquire); }

    std::string fileName;   // resolved by File::Open
    void* buffer = nullptr; // destination of a read
    uint64_t size = 0;      // bytes to read
    uint64_t offset = 0;    // position in the file
    int32_t kind = kAsyncReadCommandRead;

    // Written by the manager under its mutex; read anywhere.
    std::atomic<int32_t> status{kAsyncReadIdle};
    bool waiting = false; // a thread is blocked in WaitDone on this command
    Semaphore doneSemaphore;
};

class AsyncReadManager
{
public:
    enum
    {
        kCachedFileCount = 5,
    };

    // Starts the reader thread.
    AsyncReadManager();
    // Stops the thread (serving what is queued) and closes the cached files.
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    void Request(AsyncReadCommand* command);
    // Queues the commands in their order under one lock with one wake of the reader, so a
    // requester issuing many reads at once does not hand the lock back and forth with it.
    void Request(AsyncReadCommand* const* commands, size_t count);
    // Returns once the command is no longer queued.
    void WaitDone(AsyncReadCommand* command);
    // Closes the cached file of this path and waits until that is done.
    void CloseFile(const std::string& path);
    // Serves what is queued, then stops the thread; later requests fail at once.
    void Stop();

    // Sets the waiting flag of a command that is still queued; false when it is not.
    bool MarkWaiting(AsyncReadCommand* command);

private:
    static void* ThreadEntry(void* userData);
    void ReaderLoop();
    void Process(AsyncReadCommand* command);
    void Finish(AsyncReadCommand* command, int32_t status);
    File* GetCachedFile(const std::string& path);
    void CloseCachedFile(int slot);

    dynamic_array<AsyncReadCommand*> m_Pending;
    Mutex m_Mutex; // guards m_Pending, m_Stopped and every command's status and waiting
    Thread m_Thread;
    Semaphore m_WakeSemaphore;
    bool m_Stopped; // the reader has left: new requests fail at once

    // Touched only by the reader thread (and by the destructor after it has left).
    File m_Files[kCachedFileCount];
    std::string m_Paths[kCachedFileCount]; // resolved, as the files were opened
    uint32_t m_Stamps[kCachedFileCount];   // 0: free
    uint32_t m_Clock;
};

// The one instance used by the functions below.
void CreateAsyncReadManager();
void DestroyAsyncReadManager();
AsyncReadManager* GetAsyncReadManager();
// Without a manager the command fails at once.
void AsyncReadRequest(AsyncReadCommand* command);
void AsyncReadRequest(AsyncReadCommand* const* commands, size_t count);
void AsyncReadWaitDone(AsyncReadCommand* command);
void AsyncReadCloseFile(const std::string& path);
