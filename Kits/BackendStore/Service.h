#pragma once
// The backend service: one Store on a worker thread of its own. Requests run there in the order
// they were submitted; their answers wait until the owner's thread calls Dispatch (once a frame),
// so an answer never reaches its caller inside the call that started it, and an answer whose
// handler submits again is answered at a later Dispatch.
//
//     backend::Service service;
//     service.Open(options, &error);
//     service.Submit([=](backend::Store& s) { return s.SignInWithDevice(key, id); },
//                    [](backend::Answer a) { ... });                 // later, inside Dispatch()
//     service.Dispatch();                                              // each frame

#include "Kits/BackendStore/Store.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace backend
{
class Service
{
public:
    using Operation = std::function<Answer(Store&)>;
    using Handler = std::function<void(Answer)>;

    Service();
    // Runs the requests already submitted, drops their answers and ends the worker.
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Opens the store (see Store::Open) and starts the worker.
    bool Open(const StoreOptions& options, std::string* error);
    bool IsOpen() const { return m_Worker.joinable(); }
    void Close();

    // Not open, the request is answered 500 at the next Dispatch.
    void Submit(Operation operation, Handler handler);
    // Runs the handlers of the answers that were ready when it was called; answers their count.
    size_t Dispatch();
    // Waits until every submitted request has been answered (not dispatched); false on time-out.
    bool WaitIdle(int32_t timeoutMs);
    // Requests submitted and not yet dispatched.
    size_t Outstanding();

private:
    struct Job
    {
        Operation operation;
        Handler handler;
        Answer answer;
    };
    void Run();

    Store m_Store;
    std::thread m_Worker;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<Job> m_Queue;
    std::deque<Job> m_Done;
    bool m_Busy = false;
    bool m_Stop = false;
};
} // namespace backend
