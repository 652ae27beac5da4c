#include "Kits/SystemShell/Foundation/OperationQueue.h"

#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"

#include <algorithm>
#include <pthread.h>

namespace plat
{
namespace
{
thread_local OperationQueue* t_CurrentQueue = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Operation
// ---------------------------------------------------------------------------------------------

Operation::Operation(std::function<void()> block) : m_Block(std::move(block))
{
}

void Operation::cancel()
{
    m_Cancelled.store(true);
}

bool Operation::isExecuting() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Executing;
}

bool Operation::isFinished() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Done;
}

void Operation::waitUntilFinished()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Finished.wait(lock, [this] { return m_Done; });
}

void Operation::setCompletionBlock(std::function<void()> block)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Completion = std::move(block);
}

void Operation::main()
{
    if (m_Block)
        m_Block();
}

void Operation::start()
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_Executing || m_Done)
            return;
        m_Executing = !isCancelled();
    }
    if (!isCancelled())
        main();
    std::function<void()> completion;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Executing = false;
        m_Done = true;
        completion = std::move(m_Completion);
    }
    m_Finished.notify_all();
    if (completion)
        completion();
}

// ---------------------------------------------------------------------------------------------
// OperationQueue
// ---------------------------------------------------------------------------------------------

OperationQueue::OperationQueue(std::string name, int maxConcurrentOperationCount)
    : m_Name(std::move(name))
    , m_Maximum(maxConcurrentOperationCount < 0 ? kDefaultMaxConcurrentOperationCount : maxConcurrentOperationCount)
{
}

OperationQueue::OperationQueue(MainQueueTag) : m_Name("com.apple.main-thread"), m_IsMain(true), m_Maximum(1)
{
}

OperationQueue::~OperationQueue()
{
    if (m_IsMain)
        return;
    setSuspended(false); // pending operations still run
    waitUntilAllOperationsAreFinished();
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_ShuttingDown = true;
    }
    m_WorkChanged.notify_all();
    for (std::thread& thread : m_Threads)
        thread.join();
}

OperationQueue& OperationQueue::mainQueue()
{
    static OperationQueue s_Main{MainQueueTag()};
    return s_Main;
}

OperationQueue* OperationQueue::currentQueue()
{
    if (t_CurrentQueue)
        return t_CurrentQueue;
    return RunLoop::isMainThread() ? &mainQueue() : nullptr;
}

int OperationQueue::effectiveMaximumLocked() const
{
    if (m_IsMain)
        return 1;
    return m_Maximum < 0 ? ProcessInfo::activeProcessorCount() : m_Maximum;
}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    if (m_IsMain)
        return;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Maximum = count < 0 ? kDefaultMaxConcurrentOperationCount : count;
        spawnWorkersLocked();
    }
    m_WorkChanged.notify_all();
}

int OperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Maximum;
}

void OperationQueue::spawnWorkersLocked()
{
    // One thread per pending operation that no idle thread will take, up to the maximum.
    int spare = m_Idle;
    while (static_cast<int>(m_Threads.size()) < effectiveMaximumLocked() && static_cast<int>(m_Pending.size()) > spare)
    {
        m_Threads.emplace_back(&OperationQueue::workerLoop, this);
        ++spare;
    }
}

void OperationQueue::finishOne()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    --m_Unfinished;
    if (m_Unfinished == 0)
        m_AllFinished.notify_all();
}

void OperationQueue::addOperation(const std::shared_ptr<Operation>& operation)
{
    if (!operation)
        return;
    if (m_IsMain)
    {
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            ++m_Unfinished;
        }
        RunLoop::main().performBlock([this, operation] {
            OperationQueue* previous = t_CurrentQueue;
            t_CurrentQueue = this;
            operation->start();
            t_CurrentQueue = previous;
            finishOne();
        });
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Pending.push_back(operation);
        ++m_Unfinished;
        spawnWorkersLocked();
    }
    m_WorkChanged.notify_one();
}

std::shared_ptr<Operation> OperationQueue::addOperationWithBlock(std::function<void()> block)
{
    auto operation = std::make_shared<Operation>(std::move(block));
    addOperation(operation);
    return operation;
}

void OperationQueue::cancelAllOperations()
{
    std::deque<std::shared_ptr<Operation>> pending;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        pending.swap(m_Pending);
        // Running ones only get the flag their work may check.
        for (const std::shared_ptr<Operation>& operation : m_Executing)
            operation->cancel();
    }
    // Finished here, without running; their completion blocks run on this thread.
    for (const std::shared_ptr<Operation>& operation : pending)
    {
        operation->cancel();
        operation->start();
        finishOne();
    }
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    m_AllFinished.wait(lock, [this] { return m_Unfinished == 0; });
}

size_t OperationQueue::operationCount() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Unfinished;
}

void OperationQueue::setSuspended(bool suspended)
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Suspended = suspended;
        if (!suspended)
            spawnWorkersLocked();
    }
    m_WorkChanged.notify_all();
}

bool OperationQueue::isSuspended() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Suspended;
}

void OperationQueue::workerLoop()
{
    const std::string threadName = (m_Name.empty() ? std::string("OperationQueue") : m_Name).substr(0, 15);
    pthread_setname_np(pthread_self(), threadName.c_str());
    t_CurrentQueue = this;

    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;)
    {
        ++m_Idle;
        m_WorkChanged.wait(lock, [this] {
            return m_ShuttingDown || (!m_Suspended && !m_Pending.empty() && m_Running < effectiveMaximumLocked());
        });
        --m_Idle;
        if (m_ShuttingDown)
            return;
        std::shared_ptr<Operation> operation = std::move(m_Pending.front());
        m_Pending.pop_front();
        ++m_Running;
        m_Executing.push_back(operation);
        lock.unlock();

        operation->start();

        lock.lock();
        m_Executing.erase(std::find(m_Executing.begin(), m_Executing.end(), operation));
        operation.reset();
        --m_Running;
        --m_Unfinished;
        if (m_Unfinished == 0)
            m_AllFinished.notify_all();
        // A slot is free: another worker may take the next operation.
        m_WorkChanged.notify_one();
    }
}
} // namespace plat
