#include "Runtime/Serialize/FileReadService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

FileReadService::~FileReadService()
{
}

namespace
{
// One reader thread over pread; the last kOpenFiles files stay open.
class PosixFileReadService final : public FileReadService
{
public:
    PosixFileReadService() : m_Quit(false), m_Thread(&PosixFileReadService::Run, this) {}

    ~PosixFileReadService() override
    {
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            m_Quit = true;
        }
        m_Wake.notify_all();
        m_Thread.join();
        for (auto& entry : m_Open)
            ::close(entry.second);
    }

    void Request(FileReadCommand& command) override
    {
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            command.status.store(FileReadCommand::kInProgress);
            command.bytesRead = 0;
            m_Pending.push_back({&command, std::string()});
        }
        m_Wake.notify_all();
    }

    void WaitDone(FileReadCommand& command) override
    {
        if (command.status.load() != FileReadCommand::kInProgress)
            return;
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Done.wait(lock, [&] { return command.status.load() != FileReadCommand::kInProgress; });
    }

    void CloseFile(const char* path) override
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Pending.push_back({nullptr, path});
        const uint64_t ticket = ++m_CloseRequested;
        m_Wake.notify_all();
        m_Done.wait(lock, [&] { return m_CloseServed >= ticket; });
    }

    bool GetFileSize(const char* path, size_t& outSize) override
    {
        struct stat info;
        if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode))
            return false;
        outSize = static_cast<size_t>(info.st_size);
        return true;
    }

private:
    enum { kOpenFiles = 5 };

    struct Job
    {
        FileReadCommand* command;  // null: close the path
        std::string closePath;
    };

    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        while (true)
        {
            m_Wake.wait(lock, [&] { return m_Quit || !m_Pending.empty(); });
            if (m_Pending.empty())
                return; // quit once everything queued is served
            Job job = std::move(m_Pending.front());
            m_Pending.pop_front();
            lock.unlock();
            int32_t status = FileReadCommand::kDone;
            if (job.command == nullptr)
                Close(job.closePath);
            else
                status = Read(*job.command);
            lock.lock();
            if (job.command == nullptr)
                ++m_CloseServed;
            else
                job.command->status.store(status);
            m_Done.notify_all();
        }
    }

    int32_t Read(FileReadCommand& command)
    {
        const int fd = Open(command.path);
        if (fd < 0)
            return FileReadCommand::kFailed;
        uint8_t* out = static_cast<uint8_t*>(command.buffer);
        size_t done = 0;
        while (done < command.size)
        {
            const ssize_t got = ::pread(fd, out + done, command.size - done, static_cast<off_t>(command.offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        command.bytesRead = done;
        return done == command.size ? FileReadCommand::kDone : FileReadCommand::kFailed;
    }

    int Open(const std::string& path)
    {
        for (size_t i = 0; i < m_Open.size(); ++i)
            if (m_Open[i].first == path)
            {
                std::pair<std::string, int> entry = m_Open[i];
                m_Open.erase(m_Open.begin() + static_cast<long>(i));
                m_Open.push_back(entry); // most recent last
                return entry.second;
            }
        int fd;
        do
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return -1;
        if (m_Open.size() == kOpenFiles)
        {
            ::close(m_Open.front().second);
            m_Open.erase(m_Open.begin());
        }
        m_Open.push_back({path, fd});
        return fd;
    }

    void Close(const std::string& path)
    {
        for (size_t i = 0; i < m_Open.size(); ++i)
            if (m_Open[i].first == path)
            {
                ::close(m_Open[i].second);
                m_Open.erase(m_Open.begin() + static_cast<long>(i));
                return;
            }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Done;
    std::deque<Job> m_Pending;
    uint64_t m_CloseRequested = 0;
    uint64_t m_CloseServed = 0;
    bool m_Quit;
    std::vector<std::pair<std::string, int>> m_Open; // reader thread only
    std::thread m_Thread;
};

std::atomic<FileReadService*> s_Installed{nullptr};
}

FileReadService& GetFileReadService()
{
    if (FileReadService* installed = s_Installed.load())
        return *installed;
    static PosixFileReadService s_Builtin;
    return s_Builtin;
}

void SetFileReadService(FileReadService* service)
{
    s_Installed.store(service);
}
