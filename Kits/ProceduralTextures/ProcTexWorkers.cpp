// The engine's worker threads. Rows go out in chunks from one counter; a row's result never
// depends on which thread computed it.
#include <algorithm>

#include "Kits/ProceduralTextures/ProcTexInternal.h"

namespace proctex
{
WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Wake.notify_all();
    for (std::thread& t : m_Threads)
        t.join();
}

void WorkerPool::Work()
{
    for (;;)
    {
        int32_t y0;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_NextRow >= m_Rows)
                return;
            y0 = m_NextRow;
            m_NextRow += m_Chunk;
        }
        (*m_Body)(y0, std::min(y0 + m_Chunk, m_Rows));
    }
}

void WorkerPool::Loop()
{
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Wake.wait(lock, [&] { return m_Stop || (m_Job != seen && m_Joined < m_Wanted); });
        if (m_Stop)
            return;
        seen = m_Job;
        ++m_Joined;
        ++m_Active;
        lock.unlock();
        Work();
        lock.lock();
        if (--m_Active == 0)
            m_Done.notify_all();
    }
}

void WorkerPool::ParallelRows(int32_t rows, int32_t workers, const std::function<void(int32_t, int32_t)>& body)
{
    if (rows <= 0)
        return;
    workers = std::clamp(workers, 1, 32);
    if (workers == 1 || rows < 16)
    {
        body(0, rows);
        return;
    }
    std::lock_guard<std::mutex> job(m_JobMutex);
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        while (int32_t(m_Threads.size()) < workers - 1)
            m_Threads.emplace_back([this] { Loop(); });
        m_Body = &body;
        m_Rows = rows;
        m_Chunk = std::max(1, rows / (workers * 4));
        m_NextRow = 0;
        m_Wanted = workers - 1;
        m_Joined = 0;
        ++m_Job;
    }
    m_Wake.notify_all();
    Work();
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Helpers that have not joined yet are not waited for: the job is closed to them.
    m_Wanted = 0;
    m_Done.wait(lock, [&] { return m_Active == 0; });
    m_Body = nullptr;
}
} // namespace proctex
