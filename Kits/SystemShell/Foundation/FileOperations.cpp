#include "Kits/SystemShell/Foundation/FileOperations.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat
{
namespace
{
int SystemOpen(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

const FileOperations kSystemOperations = {&SystemOpen, &::write, &::fsync, &::close, &::rename, &::unlink};

FileOperations s_Operations = kSystemOperations;
std::atomic<unsigned> s_TemporaryCounter{0};

std::string ErrorText(const char* what, const std::string& path, int error)
{
    return std::string(what) + " '" + path + "': " + std::strerror(error);
}

void CloseRetrying(int fd)
{
    ::close(fd);
}
} // namespace

FileOperations& GetFileOperations()
{
    return s_Operations;
}

void ResetFileOperations()
{
    s_Operations = kSystemOperations;
}

ReadResult ReadWholeFile(const std::string& path, std::string& out, size_t maximumSize, std::string* error)
{
    out.clear();
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            return ReadResult::Missing;
        if (error)
            *error = ErrorText("cannot open", path, code);
        return ReadResult::Failed;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        if (error)
            *error = "'" + path + "' is not a regular file";
        CloseRetrying(fd);
        return ReadResult::Failed;
    }
    if (static_cast<unsigned long long>(info.st_size) > maximumSize)
    {
        if (error)
            *error = "'" + path + "' is larger than " + std::to_string(maximumSize) + " bytes";
        CloseRetrying(fd);
        return ReadResult::TooLarge;
    }
    out.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    for (;;)
    {
        if (done == out.size())
        {
            // The file may have grown since fstat; read on up to the limit.
            if (out.size() >= maximumSize)
                break;
            out.resize(std::min(maximumSize, out.size() + 4096));
        }
        const ssize_t got = ::read(fd, &out[done], out.size() - done);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            if (error)
                *error = ErrorText("cannot read", path, errno);
            CloseRetrying(fd);
            out.clear();
            return ReadResult::Failed;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    out.resize(done);
    CloseRetrying(fd);
    return ReadResult::Ok;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error)
{
    FileOperations& ops = s_Operations;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        temporary = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(s_TemporaryCounter.fetch_add(1));
        fd = ops.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST && errno != EINTR)
            break;
    }
    if (fd < 0)
    {
        if (error)
            *error = ErrorText("cannot create", temporary, errno);
        return false;
    }

    auto fail = [&](const char* what, const std::string& name, int code) {
        if (fd >= 0)
            ops.close(fd);
        ops.unlink(temporary.c_str());
        if (error)
            *error = ErrorText(what, name, code);
        return false;
    };

    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t wrote = ops.write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0)
        {
            if (errno == EINTR)
                continue;
            return fail("cannot write", temporary, errno);
        }
        if (wrote == 0)
            return fail("cannot write", temporary, ENOSPC);
        done += static_cast<size_t>(wrote);
    }
    if (ops.fsync(fd) != 0)
        return fail("cannot flush", temporary, errno);
    const int closed = ops.close(fd);
    fd = -1;
    if (closed != 0)
        return fail("cannot close", temporary, errno);
    if (ops.rename(temporary.c_str(), path.c_str()) != 0)
        return fail("cannot rename the new file over", path, errno);

    // The rename itself is durable only once the folder is flushed.
    const std::string folder = DeleteLastPathComponent(path);
    const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        ops.fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool CreateDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    if (IsDirectory(path))
        return true;
    const std::string parent = DeleteLastPathComponent(path);
    if (!parent.empty() && parent != path && !CreateDirectories(parent))
        return false;
    if (mkdir(path.c_str(), 0755) == 0)
        return true;
    return errno == EEXIST && IsDirectory(path);
}

std::string AppendPath(std::string_view base, std::string_view component)
{
    if (component.empty())
        return std::string(base);
    if (base.empty())
        return std::string(component);
    std::string result;
    result.reserve(base.size() + component.size() + 1);
    result.append(base);
    const bool baseSlash = base.back() == '/';
    const bool componentSlash = component.front() == '/';
    if (baseSlash && componentSlash)
        result.append(component.substr(1));
    else if (baseSlash || componentSlash)
        result.append(component);
    else
    {
        result.push_back('/');
        result.append(component);
    }
    return result;
}

std::string LastPathComponent(std::string_view path)
{
    const size_t end = path.find_last_not_of('/');
    if (end == std::string_view::npos)
        return std::string();
    const size_t slash = path.rfind('/', end);
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    return std::string(path.substr(start, end + 1 - start));
}

std::string DeleteLastPathComponent(std::string_view path)
{
    const size_t lastName = path.find_last_not_of('/');
    if (lastName == std::string_view::npos)
        return std::string();
    const size_t separator = path.rfind('/', lastName);
    if (separator == std::string_view::npos)
        return std::string();
    if (separator == 0)
        return std::string("/");
    const size_t parentEnd = path.find_last_not_of('/', separator - 1);
    if (parentEnd == std::string_view::npos)
        return std::string("/");
    return std::string(path.substr(0, parentEnd + 1));
}
} // namespace plat
