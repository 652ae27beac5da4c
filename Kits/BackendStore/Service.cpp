#include "Kits/BackendStore/Service.h"

#include <chrono>

namespace backend
{
Service::Service() = default;

Service::~Service()
{
    Close();
}

bool Service::Open(const StoreOptions& options, std::string* error)
{
    Close();
    if (!m_Store.Open(options, error))
        return false;
    m_Stop = false;
    m_Worker = std::thread([this] { Run(); });
    return true;
}

void Service::Close()
{
    if (m_Worker.joinable())
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
        }
        m_Wake.notify_all();
        m_Worker.join();
    }
    m_Store.Close();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Queue.clear();
    m_Done.clear();
}

void Service::Submit(Operation operation, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Worker.joinable())
    {
        Job job{nullptr, std::move(handler), {}};
        job.answer.status = kServerError;
        job.answer.reason = "the backend service is not open";
        m_Done.push_back(std::move(job));
        return;
    }
    m_Queue.push_back({std::move(operation), std::move(handler), {}});
    m_Wake.notify_one();
}

void Service::Run()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_Stop || !m_Queue.empty(); });
        if (m_Queue.empty())
            return; // stopping, and every request is answered
        Job job = std::move(m_Queue.front());
        m_Queue.pop_front();
        m_Busy = true;
        lock.unlock();
        job.answer = job.operation(m_Store);
        job.operation = nullptr;
        lock.lock();
        m_Busy = false;
        m_Done.push_back(std::move(job));
        if (m_Queue.empty())
            m_Idle.notify_all();
    }
}

size_t Service::Dispatch()
{
    std::deque<Job> ready;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ready.swap(m_Done);
    }
    for (Job& job : ready)
        if (job.handler)
            job.handler(std::move(job.answer));
    return ready.size();
}

bool Service::WaitIdle(int32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_Idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_Queue.empty() && !m_Busy; });
}

size_t Service::Outstanding()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Queue.size() + m_Done.size() + (m_Busy ? 1 : 0);
}
} // namespace backend
