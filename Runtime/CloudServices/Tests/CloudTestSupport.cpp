#include "Runtime/CloudServices/Tests/CloudTestSupport.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "Runtime/Assets/WebRequest/WebRequestShellLink.h"
#include "Runtime/CloudServices/CloudClock.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/CloudServices/QuellinAnalytics.h"
#include "Runtime/CloudServices/QuellinConnectSettings.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace cloudtest
{
namespace
{
std::atomic<uint32_t> s_Now{kStartTime};
uint32_t SteppedNow()
{
    return s_Now.load();
}

std::string s_Root;
std::string RootFolder()
{
    return s_Root;
}

void RegisterCloudTestClasses()
{
    RegisterClass_CloudWebServicesManager();
    RegisterClass_QuellinConnectSettings();
    RegisterClass_QuellinAnalyticsManager();
    RegisterClass_PlayerSettings();
    RegisterClass_BuildSettings();
}

EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.memoryManager = true;
    options.fileSystem = true;
    options.managerTable = true;
    options.classRegistrations = {&RegisterCloudTestClasses};
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(
    Options(), [] { SetWebRequestShellLink(QUELLIN_WEB_REQUEST_SHELL_LINK); },
    [] { SetWebRequestShellLink(WebRequestShellLink()); });
} // namespace

using namespace QuellinEngine::CloudWebService;

SteppedClock::SteppedClock()
{
    s_Now.store(kStartTime);
    SetCloudServiceTimeFunction(&SteppedNow);
}

SteppedClock::~SteppedClock()
{
    SetCloudServiceTimeFunction(nullptr);
}

void SteppedClock::Set(uint32_t seconds)
{
    s_Now.store(seconds);
}

void SteppedClock::Advance(uint32_t seconds)
{
    s_Now.fetch_add(seconds);
}

uint32_t SteppedClock::Now()
{
    return s_Now.load();
}

ScratchFolder::ScratchFolder()
{
    char pattern[] = "/tmp/quellin-cloud-XXXXXX";
    const char* made = mkdtemp(pattern);
    m_Path = made != nullptr ? made : "";
}

ScratchFolder::~ScratchFolder()
{
    SetCloudServiceFolderFunctions(nullptr, nullptr);
    if (!m_Path.empty())
        DeleteFileOrDirectory(m_Path);
}

void ScratchFolder::UseAsRoot()
{
    s_Root = m_Path;
    SetCloudServiceFolderFunctions(&RootFolder, &RootFolder);
}

EventServer::EventServer()
{
    Route("/v1/events");
    Route("/v2/events");
    Route("/own");
}

void EventServer::Route(const std::string& path)
{
    server.setHandler(path, [this](const LoopbackHttpServer::Request&) {
        int status = 200;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            if (!m_Statuses.empty())
            {
                status = m_Statuses.front();
                m_Statuses.pop_front();
            }
        }
        return "HTTP/1.1 " + std::to_string(status) + " Scripted\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    });
}

void EventServer::Script(std::vector<int> statuses)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Statuses.assign(statuses.begin(), statuses.end());
}

bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end)
    {
        step();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    step();
    return done();
}

void DrainScheduler(CloudJobScheduler& scheduler)
{
    std::atomic<bool> ran{false};
    scheduler.ScheduleJob([](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &ran);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ran.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

std::string EventText(int index)
{
    return "{\"type\":\"custom\",\"n\":" + std::to_string(index) + "}";
}

EventRecord* MakeRecord(const std::string& text, uint32_t priority, uint32_t kind, const std::string& address)
{
    EventRecord* record = EventRecord::Create();
    record->text = text;
    record->priority = priority;
    record->kind = kind;
    record->address = address;
    return record;
}

namespace
{
bool SetImmutable(const std::string& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok)
    {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}
} // namespace

FrozenFolder::FrozenFolder(const std::string& path) : m_Path(path)
{
    if (::geteuid() == 0)
        m_Frozen = m_Immutable = SetImmutable(path, true);
    else
        m_Frozen = ::chmod(path.c_str(), 0555) == 0;
}

void FrozenFolder::Thaw()
{
    if (!m_Frozen)
        return;
    if (m_Immutable)
        SetImmutable(m_Path, false);
    else
        ::chmod(m_Path.c_str(), 0755);
    m_Frozen = false;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<std::string> Folders(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            struct stat info;
            if (name != "." && name != ".." && stat((path + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace cloudtest
