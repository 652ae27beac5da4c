#pragma once
// Operations and operation queues. A queue runs its operations on worker threads of its own,
// at most maxConcurrentOperationCount at once, in the order they were added; the threads are
// made as they are needed, up to that maximum, named after the queue (cut to the 15
// characters Linux allows), and kept until the queue is destroyed.
//
//     plat::OperationQueue queue("com.quellin.WebQueue", 4);
//     auto op = queue.addOperationWithBlock([] { download(); });
//     op->cancel();                             // never runs if it has not started
//     queue.waitUntilAllOperationsAreFinished();
//
// Cancelling a pending operation keeps it from running (it finishes at once, its completion
// block still runs); cancelling a running one only sets the flag its work may check.
// mainQueue() runs its operations as blocks on the main run loop. Destroying a queue waits
// for all its operations, pending ones included. Thread-safe.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat
{
class Operation
{
public:
    Operation() = default;
    // A block operation.
    explicit Operation(std::function<void()> block);
    virtual ~Operation() = default;

    void cancel();
    bool isCancelled() const { return m_Cancelled.load(); }
    bool isExecuting() const;
    bool isFinished() const;
    void waitUntilFinished();
    // Runs on the operation's thread after it finished (or was cancelled before starting).
    void setCompletionBlock(std::function<void()> block);

    // Runs the operation on the calling thread unless it was cancelled, then finishes it.
    void start();

protected:
    // The work; by default the block.
    virtual void main();

private:
    std::function<void()> m_Block;
    std::function<void()> m_Completion;
    std::atomic<bool> m_Cancelled{false};
    mutable std::mutex m_Lock;
    std::condition_variable m_Finished;
    bool m_Executing = false;
    bool m_Done = false;
};

class OperationQueue
{
public:
    // Let the queue choose: the number of processors this process may use.
    static constexpr int kDefaultMaxConcurrentOperationCount = -1;

    explicit OperationQueue(std::string name = std::string(),
                            int maxConcurrentOperationCount = kDefaultMaxConcurrentOperationCount);
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    // Operations on the main thread, as blocks of the main run loop.
    static OperationQueue& mainQueue();
    // The queue whose operation the calling thread is running; null elsewhere.
    static OperationQueue* currentQueue();

    const std::string& name() const { return m_Name; }
    // 0 runs nothing until raised; below 0 means the default.
    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;

    void addOperation(const std::shared_ptr<Operation>& operation);
    std::shared_ptr<Operation> addOperationWithBlock(std::function<void()> block);
    // Cancels every operation of the queue; pending ones are finished without running.
    void cancelAllOperations();
    // Blocks until every added operation has finished.
    void waitUntilAllOperationsAreFinished();
    // Operations added and not yet finished.
    size_t operationCount() const;
    // A suspended queue starts no operation (running ones go on).
    void setSuspended(bool suspended);
    bool isSuspended() const;

private:
    struct MainQueueTag
    {
    };
    explicit OperationQueue(MainQueueTag);

    int effectiveMaximumLocked() const;
    void spawnWorkersLocked();
    void workerLoop();
    void finishOne();

    const std::string m_Name;
    const bool m_IsMain = false;
    mutable std::mutex m_Lock;
    std::condition_variable m_WorkChanged;
    std::condition_variable m_AllFinished;
    std::deque<std::shared_ptr<Operation>> m_Pending;
    std::vector<std::shared_ptr<Operation>> m_Executing;
    std::vector<std::thread> m_Threads;
    int m_Maximum;
    int m_Running = 0;
    int m_Idle = 0;
    size_t m_Unfinished = 0;
    bool m_Suspended = false;
    bool m_ShuttingDown = false;
};
} // namespace plat
