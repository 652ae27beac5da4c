#pragma once
// What the cloud-service tests share: the engine start-up they need (files, memory, the manager
// table and the cloud manager's class), a stepped clock, a scratch folder that stands in for the
// persistent data folder, a loopback event server with scripted answers, and frame pumping with
// a bound.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/CloudServices/CloudServiceHandler.h"
#include "Tests/Support/LoopbackHttpServer.h"

namespace cloudtest
{
// Unix seconds the stepped clock starts at (2027-01-15).
constexpr uint32_t kStartTime = 1800000000u;

// Installs the stepped clock for the fixture's life.
class SteppedClock
{
public:
    SteppedClock();
    ~SteppedClock();
    static void Set(uint32_t seconds);
    static void Advance(uint32_t seconds);
    static uint32_t Now();
};

// A fresh folder under /tmp standing in for the persistent data path; removed at the end.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& Path() const { return m_Path; }
    // Makes it the cloud services' root (persistent data path).
    void UseAsRoot();

private:
    std::string m_Path;
};

// The loopback server's event routes: each answers the next scripted status (200 once the
// script is used up) with an empty body.
class EventServer
{
public:
    EventServer();
    void Script(std::vector<int> statuses);
    std::string Url(const std::string& path) const { return server.url(path); }
    std::vector<LoopbackHttpServer::Request> Requests(const std::string& path) const { return server.requests(path); }
    void Route(const std::string& path);

    LoopbackHttpServer server;

private:
    std::mutex m_Lock;
    std::deque<int> m_Statuses;
};

// Calls step (a frame) until done answers true or the bound passes; true when done.
bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done,
               std::chrono::milliseconds bound = std::chrono::milliseconds(5000));
// Runs every job scheduled on the scheduler so far (it is first in, first out).
void DrainScheduler(QuellinEngine::CloudWebService::CloudJobScheduler& scheduler);

// A plain event with one extra member.
std::string EventText(int index);
QuellinEngine::CloudWebService::EventRecord* MakeRecord(const std::string& text, uint32_t priority = 0,
                                                        uint32_t kind = 0, const std::string& address = "");

// Entries directly in the folder can no longer be removed (read-only, or immutable when the
// tests run as root, whom permissions do not stop) until Thaw or the end of the scope.
class FrozenFolder
{
public:
    explicit FrozenFolder(const std::string& path);
    ~FrozenFolder() { Thaw(); }
    bool IsFrozen() const { return m_Frozen; }
    void Thaw();

private:
    std::string m_Path;
    bool m_Frozen = false;
    bool m_Immutable = false;
};

std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);
// The sub-folders of a folder, by name.
std::vector<std::string> Folders(const std::string& path);
} // namespace cloudtest
