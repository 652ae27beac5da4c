#include "Runtime/Core/Files/AsyncReadManager.h"

#include <new>

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"

AsyncReadManager::AsyncReadManager() : m_Pending(kMemDynamicArray), m_Stopped(false), m_Stamps{}, m_Clock(0)
{
    m_Pending.reserve(16);
    m_Thread.SetName("AsyncReadManager");
    m_Thread.Run(&AsyncReadManager::ThreadEntry, this);
}

AsyncReadManager::~AsyncReadManager()
{
    Stop();
    for (int slot = 0; slot < kCachedFileCount; ++slot)
        CloseCachedFile(slot);
}

void AsyncReadManager::Stop()
{
    m_Thread.SignalQuit();
    m_WakeSemaphore.Signal();
    m_Thread.WaitForExit(false);
}

void AsyncReadManager::Request(AsyncReadCommand* command)
{
    Request(&command, 1);
}

void AsyncReadManager::Request(AsyncReadCommand* const* commands, size_t count)
{
    if (count == 0)
        return;
    {
        MutexLockGuard guard(m_Mutex);
        for (size_t i = 0; i < count; ++i)
        {
            AsyncReadCommand* command = commands[i];
            if (m_Stopped)
            {
                // Nobody will serve it: fail it now rather than leave a waiter hanging.
                command->waiting = false;
                command->status.store(kAsyncReadFailed, std::memory_order_release);
                continue;
            }
            command->status.store(kAsyncReadQueued, std::memory_order_release);
            m_Pending.push_back(command);
        }
        if (m_Stopped)
            return;
    }
    // One wake serves them all: the reader empties the queue before it waits again.
    m_WakeSemaphore.Signal();
}

bool AsyncReadManager::MarkWaiting(AsyncReadCommand* command)
{
    MutexLockGuard guard(m_Mutex);
    if (command->GetStatus() != kAsyncReadQueued)
        return false;
    command->waiting = true;
    return true;
}

void AsyncReadManager::WaitDone(AsyncReadCommand* command)
{
    if (command->GetStatus() != kAsyncReadQueued || !MarkWaiting(command))
        return;
    command->doneSemaphore.WaitForSignal();
    // The reader touches the command no more once it has signalled.
    command->waiting = false;
}

void AsyncReadManager::CloseFile(const std::string& path)
{
    AsyncReadCommand command;
    command.fileName = path;
    command.kind = kAsyncReadCommandCloseFile;
    Request(&command);
    WaitDone(&command);
}

void AsyncReadManager::Finish(AsyncReadCommand* command, int32_t status)
{
    MutexLockGuard guard(m_Mutex);
    // Read the flag before publishing the status: a requester that polls may drop the
    // command as soon as it sees the final status.
    const bool waiting = command->waiting;
    command->status.store(status, std::memory_order_release);
    if (waiting)
        command->doneSemaphore.Signal();
}

void* AsyncReadManager::ThreadEntry(void* userData)
{
    static_cast<AsyncReadManager*>(userData)->ReaderLoop();
    return nullptr;
}

void AsyncReadManager::ReaderLoop()
{
    dynamic_array<AsyncReadCommand*> commands(kMemFile);
    commands.reserve(16);
    for (;;)
    {
        m_WakeSemaphore.WaitForSignal();
        bool leave = false;
        for (;;)
        {
            {
                MutexLockGuard guard(m_Mutex);
                commands.swap(m_Pending);
                // Leave only with nothing queued, and refuse later requests under the same
                // lock: no command can be left behind.
                if (commands.empty() && m_Thread.IsQuitSignaled())
                {
                    m_Stopped = true;
                    leave = true;
                }
            }
            if (commands.empty())
                break;
            for (AsyncReadCommand* command : commands)
                Process(command);
            commands.clear();
        }
        if (leave)
            return;
    }
}

void AsyncReadManager::Process(AsyncReadCommand* command)
{
    switch (command->kind)
    {
        case kAsyncReadCommandCloseAllFiles:
            for (int slot = 0; slot < kCachedFileCount; ++slot)
                CloseCachedFile(slot);
            Finish(command, kAsyncReadDone);
            return;
        case kAsyncReadCommandCloseFile:
        {
            const std::string resolved = ResolvePath(command->fileName);
            for (int slot = 0; slot < kCachedFileCount; ++slot)
            {
                if (m_Stamps[slot] != 0 && m_Paths[slot] == resolved)
                    CloseCachedFile(slot);
            }
        }
            Finish(command, kAsyncReadDone);
            return;
        case kAsyncReadCommandRead:
        {
            File* file = GetCachedFile(command->fileName);
            const bool read = file && file->ReadAt(command->offset, command->buffer, command->size) == command->size;
            Finish(command, read ? kAsyncReadDone : kAsyncReadFailed);
            return;
        }
        default: Finish(command, kAsyncReadFailed); return;
    }
}

File* AsyncReadManager::GetCachedFile(const std::string& name)
{
    // Kept by the file the name stands for now: a relative name (a data file's companion) names
    // another file once the current directory moves to another data folder, and a handle kept by
    // the bare name would go on reading the old one.
    const std::string path = ResolvePath(name);
    ++m_Clock;
    for (int slot = 0; slot < kCachedFileCount; ++slot)
    {
        if (m_Stamps[slot] != 0 && m_Paths[slot] == path)
        {
            m_Stamps[slot] = m_Clock;
            return &m_Files[slot];
        }
    }

    int oldest = 0;
    for (int slot = 1; slot < kCachedFileCount; ++slot)
    {
        if (m_Stamps[slot] < m_Stamps[oldest])
            oldest = slot;
    }
    if (m_Files[oldest].IsOpen())
        m_Files[oldest].Close();
    if (m_Files[oldest].Open(path, FileOpenMode::Read))
    {
        m_Stamps[oldest] = m_Clock;
        m_Paths[oldest] = path;
        return &m_Files[oldest];
    }
    const std::string message = FormatString("Could not open file %s for read", path.c_str());
    LogErrorMessage(message);
    m_Stamps[oldest] = 0;
    m_Paths[oldest].clear();
    return nullptr;
}

void AsyncReadManager::CloseCachedFile(int slot)
{
    if (m_Files[slot].IsOpen())
        m_Files[slot].Close();
    m_Stamps[slot] = 0;
    m_Paths[slot].clear();
}

// ---------------------------------------------------------------------------------------
// The one instance
// ---------------------------------------------------------------------------------------

namespace
{
// Guards the instance pointer, so a request never reaches a manager being destroyed.
Mutex& InstanceLock()
{
    static Mutex lock;
    return lock;
}

AsyncReadManager* s_Instance = nullptr;

void FailAtOnce(AsyncReadCommand* command)
{
    command->status.store(kAsyncReadFailed, std::memory_order_release);
}
} // namespace

void CreateAsyncReadManager()
{
    MutexLockGuard guard(InstanceLock());
    if (!s_Instance)
        s_Instance = new AsyncReadManager();
}

void DestroyAsyncReadManager()
{
    AsyncReadManager* instance = GetAsyncReadManager();
    if (!instance)
        return;
    // While the reader drains, requests still reach it; once it has stopped they fail at
    // once, so after the join no command is queued and no waiter can be left behind.
    instance->Stop();
    {
        MutexLockGuard guard(InstanceLock());
        if (s_Instance != instance)
            return; // destroyed by another caller meanwhile
        s_Instance = nullptr;
    }
    delete instance;
}

AsyncReadManager* GetAsyncReadManager()
{
    MutexLockGuard guard(InstanceLock());
    return s_Instance;
}

void AsyncReadRequest(AsyncReadCommand* command)
{
    AsyncReadRequest(&command, 1);
}

void AsyncReadRequest(AsyncReadCommand* const* commands, size_t count)
{
    MutexLockGuard guard(InstanceLock());
    if (s_Instance)
        s_Instance->Request(commands, count);
    else
        for (size_t i = 0; i < count; ++i)
            FailAtOnce(commands[i]);
}

void AsyncReadWaitDone(AsyncReadCommand* command)
{
    if (command->GetStatus() != kAsyncReadQueued)
        return;
    AsyncReadManager* instance;
    {
        // The instance stays alive while the lock is held; a queued command means its
        // reader has not stopped yet. Blocking happens on the command's own semaphore,
        // after the lock is dropped.
        MutexLockGuard guard(InstanceLock());
        instance = s_Instance;
        if (!instance || !instance->MarkWaiting(command))
            return;
    }
    command->doneSemaphore.WaitForSignal();
    command->waiting = false;
}

void AsyncReadCloseFile(const std::string& path)
{
    AsyncReadCommand command;
    command.fileName = path;
    command.kind = kAsyncReadCommandCloseFile;
    AsyncReadRequest(&command);
    AsyncReadWaitDone(&command);
}
