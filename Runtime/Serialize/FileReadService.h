#pragma once
// FileReadService: the asynchronous file reads the block caches use. A requester fills a
// FileReadCommand, queues it with Request and later waits for it with WaitDone (or polls its
// status) while doing other work. The built-in service is plain POSIX with one reader thread that
// keeps the last few files open; SetFileReadService installs another (tests count reads with it).
//
//     FileReadCommand command;
//     command.path = "data.assets"; command.buffer = block; command.size = 7168; command.offset = 0;
//     GetFileReadService().Request(command);
//     ...
//     GetFileReadService().WaitDone(command);     // status 0 done, 2 failed; bytesRead set

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

struct FileReadCommand
{
    enum : int32_t
    {
        kDone = 0,
        kInProgress = 1,
        kFailed = 2,
    };

    std::string path;
    void* buffer = nullptr;
    size_t size = 0;
    size_t offset = 0;
    size_t bytesRead = 0;
    std::atomic<int32_t> status{kDone};
};

class FileReadService
{
public:
    virtual ~FileReadService();
    // Queues the command (status becomes in progress). The command must stay alive until done.
    virtual void Request(FileReadCommand& command) = 0;
    // Returns at once unless the command is in progress; else blocks until it completes.
    virtual void WaitDone(FileReadCommand& command) = 0;
    // Closes the service's cached handle of the path (after the reads queued before it).
    virtual void CloseFile(const char* path) = 0;
    // The file's length; false when there is no such file.
    virtual bool GetFileSize(const char* path, size_t& outSize) = 0;
};

// The installed service, else the built-in POSIX one (started on first use). Never null.
FileReadService& GetFileReadService();
// Installs a service (null restores the built-in one). The caller owns it.
void SetFileReadService(FileReadService* service);
