// System.IO: Stream, MemoryStream, File, Directory and Path over POSIX calls, with the class
// library's exceptions for missing, refused and bad paths.
#include "scriptrt/IO.h"
#include "scriptrt/Streams.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "CorlibReflect.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/String.h"
#include "scriptrt/Utf.h"

using scriptrt::Ref;
using System::String;
using namespace System::IO;
using StringArray = Ref<scriptrt::Array<Ref<String>>>;

#define SCRIPTRT_IO_EXCEPTION(T)                                                   \
    SCRIPTRT_REFLECT_CORLIB(System::IO::T, "System.IO", SCRIPTRT_CTOR_SIG(void()), \
                            SCRIPTRT_CTOR_SIG(void(Ref<String>)),                  \
                            SCRIPTRT_CTOR_SIG(void(Ref<String>, Ref<System::Exception>)))
SCRIPTRT_REFLECT_CORLIB(System::UnauthorizedAccessException, "System", SCRIPTRT_CTOR_SIG(void()),
                        SCRIPTRT_CTOR_SIG(void(Ref<String>)));
SCRIPTRT_IO_EXCEPTION(IOException);
SCRIPTRT_IO_EXCEPTION(DirectoryNotFoundException);
SCRIPTRT_IO_EXCEPTION(EndOfStreamException);
SCRIPTRT_IO_EXCEPTION(PathTooLongException);
SCRIPTRT_REFLECT_CORLIB(System::IO::FileNotFoundException, "System.IO", SCRIPT_FIELD(_fileName),
                        SCRIPTRT_CTOR_SIG(void()), SCRIPTRT_CTOR_SIG(void(Ref<String>)),
                        SCRIPTRT_CTOR_SIG(void(Ref<String>, Ref<String>)), SCRIPT_PROPERTY(FileName));

SCRIPTRT_REFLECT_CORLIB(System::IO::Stream, "System.IO", SCRIPT_PROPERTY(CanRead), SCRIPT_PROPERTY(CanWrite),
                        SCRIPT_PROPERTY(CanSeek), SCRIPT_PROPERTY(Length), SCRIPT_PROPERTY(Position),
                        SCRIPT_METHOD(Read), SCRIPT_METHOD(Write), SCRIPT_METHOD(Seek), SCRIPT_METHOD(SetLength),
                        SCRIPT_METHOD(Flush), SCRIPT_METHOD(ReadByte), SCRIPT_METHOD(WriteByte),
                        SCRIPT_METHOD_SIG(CopyTo, void(Ref<Stream>)),
                        SCRIPT_METHOD_SIG(CopyTo, void(Ref<Stream>, int32_t)), SCRIPT_METHOD(Close),
                        SCRIPT_METHOD_SIG(Dispose, void()), SCRIPT_IMPLEMENTS(System::IDisposable));

SCRIPTRT_REFLECT_CORLIB(System::IO::MemoryStream, "System.IO", SCRIPT_PRIVATE_FIELD(_buffer),
                        SCRIPT_PRIVATE_FIELD(_origin), SCRIPT_PRIVATE_FIELD(_position), SCRIPT_PRIVATE_FIELD(_length),
                        SCRIPT_PRIVATE_FIELD(_capacity), SCRIPT_PRIVATE_FIELD(_expandable),
                        SCRIPT_PRIVATE_FIELD(_writable), SCRIPT_PRIVATE_FIELD(_exposable),
                        SCRIPT_PRIVATE_FIELD(_isOpen), SCRIPTRT_CTOR_SIG(void()), SCRIPTRT_CTOR_SIG(void(int32_t)),
                        SCRIPTRT_CTOR_SIG(void(ByteArray)), SCRIPTRT_CTOR_SIG(void(ByteArray, bool)),
                        SCRIPTRT_CTOR_SIG(void(ByteArray, int32_t, int32_t)), SCRIPT_PROPERTY(Capacity),
                        SCRIPT_METHOD(GetBuffer), SCRIPT_METHOD(ToArray), SCRIPT_METHOD(WriteTo));

SCRIPTRT_REFLECT_CORLIB(System::IO::File, "System.IO", SCRIPT_METHOD(Exists), SCRIPT_METHOD(ReadAllBytes),
                        SCRIPT_METHOD(WriteAllBytes), SCRIPT_METHOD(ReadAllText), SCRIPT_METHOD(ReadAllLines),
                        SCRIPT_METHOD(WriteAllText), SCRIPT_METHOD(AppendAllText), SCRIPT_METHOD(Delete),
                        SCRIPT_METHOD(Copy), SCRIPT_METHOD(Move), SCRIPT_METHOD(CreateText), SCRIPT_METHOD(OpenText));

SCRIPTRT_REFLECT_CORLIB(System::IO::Directory, "System.IO", SCRIPT_METHOD(Exists), SCRIPT_METHOD(CreateDirectory),
                        SCRIPT_METHOD(Delete), SCRIPT_METHOD_SIG(GetFiles, StringArray(Ref<String>)),
                        SCRIPT_METHOD_SIG(GetFiles, StringArray(Ref<String>, Ref<String>)),
                        SCRIPT_METHOD(GetDirectories));

SCRIPTRT_REFLECT_CORLIB(System::IO::Path, "System.IO", SCRIPT_STATIC_FIELD(DirectorySeparatorChar),
                        SCRIPT_STATIC_FIELD(AltDirectorySeparatorChar), SCRIPT_STATIC_FIELD(PathSeparator),
                        SCRIPT_STATIC_FIELD(VolumeSeparatorChar), SCRIPT_METHOD(GetExtension),
                        SCRIPT_METHOD(GetFileName), SCRIPT_METHOD(GetFileNameWithoutExtension),
                        SCRIPT_METHOD(GetDirectoryName), SCRIPT_METHOD(ChangeExtension), SCRIPT_METHOD(HasExtension),
                        SCRIPT_METHOD(IsPathRooted), SCRIPT_METHOD_SIG(Combine, Ref<String>(Ref<String>, Ref<String>)),
                        SCRIPT_METHOD_SIG(Combine, Ref<String>(Ref<String>, Ref<String>, Ref<String>)),
                        SCRIPT_METHOD(GetFullPath), SCRIPT_METHOD(GetTempPath), SCRIPT_METHOD(GetInvalidPathChars),
                        SCRIPT_METHOD(GetInvalidFileNameChars));

namespace
{

using View = std::u16string_view;

[[noreturn]] void RaiseDisposed()
{
    scriptrt::Throw(System::ObjectDisposedException::New(String::FromUTF8("Cannot access a closed Stream.")));
}

[[noreturn]] void RaiseIO(const std::string& message)
{
    scriptrt::Throw(IOException::New(String::FromUTF8(message)));
}

void CheckPathChars(const Ref<String>& path, const char* parameter)
{
    if (path->View().find(u'\0') != View::npos)
        scriptrt::RaiseArgument("Illegal characters in path.", parameter);
}

} // namespace

namespace System::IO::detail
{
// The path as UTF-8 for the system; null raises ArgumentNullException, "" and '\0' ArgumentException.
std::string NativePath(const Ref<String>& path, const char* parameter = "path")
{
    if (!path.object())
        scriptrt::RaiseArgumentNull(parameter);
    if (path->get_Length() == 0)
        scriptrt::RaiseArgument("Empty path name is not legal.", parameter);
    CheckPathChars(path, parameter);
    std::string native = path->ToUTF8();
    if (native.size() >= PATH_MAX)
        scriptrt::Throw(PathTooLongException::New(String::FromUTF8(
            "The specified path, file name, or both are too long. The fully qualified file name must be less than "
            "260 characters, and the directory name must be less than 248 characters.")));
    return native;
}

} // namespace System::IO::detail

namespace
{
using System::IO::detail::NativePath;

bool ParentExists(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return true;
    struct stat st;
    return stat(path.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

namespace System::IO::detail
{
// The class library's exception for a failed call on `path` (errno `error`).
[[noreturn]] void RaiseForErrno(int error, const std::string& path, bool isFile)
{
    if (error == ENOENT || error == ENOTDIR)
    {
        if (isFile && ParentExists(path))
            scriptrt::Throw(FileNotFoundException::New(String::FromUTF8("Could not find file \"" + path + "\""),
                                                       String::FromUTF8(path)));
        scriptrt::Throw(
            DirectoryNotFoundException::New(String::FromUTF8("Could not find a part of the path \"" + path + "\".")));
    }
    if (error == EACCES || error == EPERM || error == EROFS)
        scriptrt::Throw(System::UnauthorizedAccessException::New(
            String::FromUTF8("Access to the path \"" + path + "\" is denied.")));
    if (error == ENAMETOOLONG)
        scriptrt::Throw(PathTooLongException::New(String::FromUTF8("The specified path, file name, or both are too "
                                                                   "long.")));
    RaiseIO(std::string(strerror(error)) + " : '" + path + "'");
}

} // namespace System::IO::detail

namespace
{
using System::IO::detail::RaiseForErrno;

std::string ReadWhole(const std::string& path)
{
    int fd;
    do
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        RaiseForErrno(errno, path, true);
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
    {
        close(fd);
        scriptrt::Throw(System::UnauthorizedAccessException::New(
            String::FromUTF8("Access to the path \"" + path + "\" is denied.")));
    }
    std::string data;
    if (st.st_size > 0)
    {
        if (st.st_size > INT32_MAX)
        {
            close(fd);
            RaiseIO("The file is too long. This operation is currently limited to supporting files less than 2 "
                    "gigabytes in size.");
        }
        data.reserve(size_t(st.st_size));
    }
    char chunk[65536];
    for (;;)
    {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            const int error = errno;
            close(fd);
            RaiseForErrno(error, path, true);
        }
        if (n == 0)
            break;
        data.append(chunk, size_t(n));
        if (data.size() > size_t(INT32_MAX))
        {
            close(fd);
            RaiseIO("The file is too long.");
        }
    }
    close(fd);
    return data;
}

void WriteWhole(const std::string& path, const void* data, size_t size, bool append)
{
    int fd;
    do
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        RaiseForErrno(errno, path, false);
    const char* p = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t n = write(fd, p, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            const int error = errno;
            close(fd);
            RaiseForErrno(error, path, false);
        }
        p += n;
        size -= size_t(n);
    }
    if (close(fd) != 0 && errno != EINTR)
        RaiseForErrno(errno, path, false);
}

// Text of a file's bytes: byte-order marks for UTF-8, UTF-16 and UTF-32, UTF-8 otherwise.
Ref<String> DecodeText(const std::string& bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    if (n >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0)
    {
        std::string utf8;
        std::u16string units;
        for (size_t i = 4; i + 3 < n; i += 4)
        {
            uint32_t cp =
                uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 | uint32_t(b[i + 3]) << 24;
            if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                cp = 0xFFFD;
            if (cp >= 0x10000)
            {
                units += char16_t(0xD800 + ((cp - 0x10000) >> 10));
                units += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
            }
            else
                units += char16_t(cp);
        }
        return String::FromUTF16(units);
    }
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)))
    {
        const bool little = b[0] == 0xFF;
        std::u16string units;
        for (size_t i = 2; i + 1 < n; i += 2)
            units += little ? char16_t(b[i] | b[i + 1] << 8) : char16_t(b[i] << 8 | b[i + 1]);
        return String::FromUTF16(units);
    }
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return String::FromUTF8(std::string_view(bytes).substr(3));
    return String::FromUTF8(bytes);
}

bool WildcardMatch(View pattern, View name)
{
    size_t p = 0, n = 0, star = View::npos, mark = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n]))
        {
            ++p;
            ++n;
        }
        else if (p < pattern.size() && pattern[p] == u'*')
        {
            star = p++;
            mark = n;
        }
        else if (star != View::npos)
        {
            p = star + 1;
            n = ++mark;
        }
        else
            return false;
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

StringArray ListFolder(const Ref<String>& path, const Ref<String>& pattern, bool folders)
{
    const std::string native = NativePath(path);
    if (pattern.object())
        CheckPathChars(pattern, "searchPattern");
    DIR* dir = opendir(native.c_str());
    if (!dir)
        RaiseForErrno(errno, native, false);
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
    {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
            continue;
        struct stat st;
        const std::string full = native + (native.back() == '/' ? "" : "/") + e->d_name;
        if (stat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode) != folders)
            continue;
        if (pattern.object() && !WildcardMatch(pattern->View(), scriptrt::Utf8ToUtf16(e->d_name)))
            continue;
        names.push_back(full);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    StringArray out = scriptrt::Array<Ref<String>>::New(int32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        (*out)[int32_t(i)] = String::FromUTF8(names[i]);
    return out;
}

void CheckBufferArguments(const ByteArray& buffer, int32_t offset, int32_t count)
{
    if (!buffer.object())
        scriptrt::RaiseArgumentNull("buffer");
    if (offset < 0)
        scriptrt::RaiseArgumentOutOfRange("offset", "Non-negative number required.");
    if (count < 0)
        scriptrt::RaiseArgumentOutOfRange("count", "Non-negative number required.");
    if (buffer->get_Length() - offset < count)
        scriptrt::RaiseArgument("Offset and length were out of bounds for the array or count is greater than the "
                                "number of elements from index to the end of the source collection.");
}

} // namespace

void System::UnauthorizedAccessException::ctor()
{
    _message = String::FromUTF8("Attempted to perform an unauthorized operation.");
}

namespace System::IO
{

void IOException::ctor()
{
    _message = String::FromUTF8("I/O error occurred.");
}
void DirectoryNotFoundException::ctor()
{
    _message = String::FromUTF8("Attempted to access a path that is not on the disk.");
}
void EndOfStreamException::ctor()
{
    _message = String::FromUTF8("Attempted to read past the end of the stream.");
}
void PathTooLongException::ctor()
{
    _message = String::FromUTF8("The specified path, file name, or both are too long.");
}
void FileNotFoundException::ctor()
{
    _message = String::FromUTF8("Unable to find the specified file.");
}

// ============================================================================================
// [SECTION] Stream
// ============================================================================================

int32_t Stream::ReadByte()
{
    ByteArray one = scriptrt::Array<uint8_t>::New(1);
    return Read(one, 0, 1) == 0 ? -1 : one->data()[0];
}

void Stream::WriteByte(uint8_t value)
{
    ByteArray one = scriptrt::Array<uint8_t>::New(1);
    one->data()[0] = value;
    Write(one, 0, 1);
}

void Stream::CopyTo(Ref<Stream> destination)
{
    CopyTo(destination, 81920);
}

void Stream::CopyTo(Ref<Stream> destination, int32_t bufferSize)
{
    if (!destination.object())
        scriptrt::RaiseArgumentNull("destination");
    if (bufferSize <= 0)
        scriptrt::RaiseArgumentOutOfRange("bufferSize", "Positive number required.");
    if (!get_CanRead() && !get_CanWrite())
        RaiseDisposed();
    if (!destination->get_CanRead() && !destination->get_CanWrite())
        RaiseDisposed();
    if (!get_CanRead())
        scriptrt::RaiseNotSupported("Stream does not support reading.");
    if (!destination->get_CanWrite())
        scriptrt::RaiseNotSupported("Stream does not support writing.");
    ByteArray buffer = scriptrt::Array<uint8_t>::New(bufferSize);
    int32_t n;
    while ((n = Read(buffer, 0, bufferSize)) != 0)
        destination->Write(buffer, 0, n);
}

void Stream::Close()
{
    Dispose(true);
}

void Stream::Dispose(bool)
{
}

// ============================================================================================
// [SECTION] MemoryStream
// ============================================================================================

void MemoryStream::ctor()
{
    ctor(0);
}

void MemoryStream::ctor(int32_t capacity)
{
    if (capacity < 0)
        scriptrt::RaiseArgumentOutOfRange("capacity", "Capacity must be positive.");
    _buffer = scriptrt::Array<uint8_t>::New(capacity);
    _capacity = capacity;
    _expandable = true;
    _writable = true;
    _exposable = true;
    _origin = 0;
    _isOpen = true;
}

void MemoryStream::ctor(ByteArray buffer)
{
    ctor(buffer, true);
}

void MemoryStream::ctor(ByteArray buffer, bool writable)
{
    if (!buffer.object())
        scriptrt::RaiseArgumentNull("buffer");
    _buffer = buffer;
    _length = _capacity = buffer->get_Length();
    _writable = writable;
    _exposable = false;
    _origin = 0;
    _isOpen = true;
}

void MemoryStream::ctor(ByteArray buffer, int32_t index, int32_t count)
{
    CheckBufferArguments(buffer, index, count);
    _buffer = buffer;
    _origin = _position = index;
    _length = _capacity = index + count;
    _writable = true;
    _exposable = false;
    _expandable = false;
    _isOpen = true;
}

void MemoryStream::EnsureOpen()
{
    if (!_isOpen)
        RaiseDisposed();
}

bool MemoryStream::EnsureCapacity(int32_t value)
{
    if (value < 0)
        RaiseIO("Stream was too long.");
    if (value <= _capacity)
        return false;
    int32_t next = value;
    if (next < 256)
        next = 256;
    if (next < _capacity * 2)
        next = _capacity * 2;
    if (uint32_t(_capacity) * 2 > 0x7FFFFFC7u)
        next = value > 0x7FFFFFC7 ? value : 0x7FFFFFC7;
    set_Capacity(next);
    return true;
}

int64_t MemoryStream::get_Length()
{
    EnsureOpen();
    return _length - _origin;
}

int64_t MemoryStream::get_Position()
{
    EnsureOpen();
    return _position - _origin;
}

void MemoryStream::set_Position(int64_t value)
{
    EnsureOpen();
    if (value < 0)
        scriptrt::RaiseArgumentOutOfRange("value", "Non-negative number required.");
    if (value > INT32_MAX)
        scriptrt::RaiseArgumentOutOfRange("value", "Stream length must be non-negative and less than 2^31 - 1 - "
                                                   "origin.");
    _position = _origin + int32_t(value);
}

int32_t MemoryStream::get_Capacity()
{
    EnsureOpen();
    return _capacity - _origin;
}

void MemoryStream::set_Capacity(int32_t value)
{
    EnsureOpen();
    if (value < get_Length())
        scriptrt::RaiseArgumentOutOfRange("value", "capacity was less than the current size.");
    if (!_expandable && value != get_Capacity())
        scriptrt::RaiseNotSupported("Memory stream is not expandable.");
    if (_expandable && value != _capacity)
    {
        ByteArray next = scriptrt::Array<uint8_t>::New(value);
        if (_length > 0)
            memcpy(next->data(), _buffer->data(), size_t(_length));
        _buffer = next;
        _capacity = value;
    }
}

int32_t MemoryStream::Read(ByteArray buffer, int32_t offset, int32_t count)
{
    CheckBufferArguments(buffer, offset, count);
    EnsureOpen();
    int32_t n = _length - _position;
    if (n > count)
        n = count;
    if (n <= 0)
        return 0;
    memcpy(buffer->data() + offset, _buffer->data() + _position, size_t(n));
    _position += n;
    return n;
}

int32_t MemoryStream::ReadByte()
{
    EnsureOpen();
    if (_position >= _length)
        return -1;
    return _buffer->data()[_position++];
}

void MemoryStream::Write(ByteArray buffer, int32_t offset, int32_t count)
{
    CheckBufferArguments(buffer, offset, count);
    EnsureOpen();
    if (!_writable)
        scriptrt::RaiseNotSupported("Stream does not support writing.");
    int64_t end = int64_t(_position) + count;
    if (end > INT32_MAX)
        RaiseIO("Stream was too long.");
    const int32_t i = int32_t(end);
    if (i > _length)
    {
        const bool mustZero = _position > _length;
        if (i > _capacity)
        {
            if (!_expandable)
                scriptrt::RaiseNotSupported("Memory stream is not expandable.");
            EnsureCapacity(i);
        }
        // Writing past the end leaves a gap that reads as zeros.
        if (mustZero)
            memset(_buffer->data() + _length, 0, size_t(i - _length));
        _length = i;
    }
    if (count > 0)
        memmove(_buffer->data() + _position, buffer->data() + offset, size_t(count));
    _position = i;
}

void MemoryStream::WriteByte(uint8_t value)
{
    ByteArray one = scriptrt::Array<uint8_t>::New(1);
    one->data()[0] = value;
    Write(one, 0, 1);
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin)
{
    EnsureOpen();
    if (offset > INT32_MAX)
        scriptrt::RaiseArgumentOutOfRange("offset", "Stream length must be non-negative and less than 2^31 - 1 - "
                                                    "origin.");
    int64_t base;
    switch (origin)
    {
        case SeekOrigin::Begin: base = _origin; break;
        case SeekOrigin::Current: base = _position; break;
        case SeekOrigin::End: base = _length; break;
        default: scriptrt::RaiseArgument("Invalid seek origin.");
    }
    const int64_t target = base + offset;
    if (target < _origin)
        RaiseIO("An attempt was made to move the position before the beginning of the stream.");
    if (target > INT32_MAX)
        scriptrt::RaiseArgumentOutOfRange("offset", "Stream length must be non-negative and less than 2^31 - 1 - "
                                                    "origin.");
    _position = int32_t(target);
    return _position - _origin;
}

void MemoryStream::SetLength(int64_t value)
{
    EnsureOpen();
    if (value < 0 || value > INT32_MAX - _origin)
        scriptrt::RaiseArgumentOutOfRange("value", "Stream length must be non-negative and less than 2^31 - 1 - "
                                                   "origin.");
    if (!_writable)
        scriptrt::RaiseNotSupported("Stream does not support writing.");
    const int32_t newLength = _origin + int32_t(value);
    if (newLength > _capacity && !_expandable)
        scriptrt::RaiseNotSupported("Memory stream is not expandable.");
    if (!EnsureCapacity(newLength) && newLength > _length)
        memset(_buffer->data() + _length, 0, size_t(newLength - _length));
    _length = newLength;
    if (_position > newLength)
        _position = newLength;
}

ByteArray MemoryStream::GetBuffer()
{
    if (!_exposable)
        scriptrt::Throw(System::UnauthorizedAccessException::New(
            String::FromUTF8("MemoryStream's internal buffer cannot be accessed.")));
    return _buffer;
}

ByteArray MemoryStream::ToArray()
{
    // Allowed after Close, as in the class library.
    const int32_t n = _length - _origin;
    ByteArray out = scriptrt::Array<uint8_t>::New(n);
    if (n > 0)
        memcpy(out->data(), _buffer->data() + _origin, size_t(n));
    return out;
}

void MemoryStream::WriteTo(Ref<Stream> stream)
{
    EnsureOpen();
    if (!stream.object())
        scriptrt::RaiseArgumentNull("stream");
    stream->Write(_buffer, _origin, _length - _origin);
}

void MemoryStream::Dispose(bool)
{
    _isOpen = false;
    _writable = false;
    _expandable = false;
}

// ============================================================================================
// [SECTION] File and Directory
// ============================================================================================

bool File::Exists(Ref<String> path)
{
    if (!path.object() || path->get_Length() == 0 || path->View().find(u'\0') != View::npos)
        return false;
    struct stat st;
    return stat(path->ToUTF8().c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

ByteArray File::ReadAllBytes(Ref<String> path)
{
    const std::string data = ReadWhole(NativePath(path));
    ByteArray out = scriptrt::Array<uint8_t>::New(int32_t(data.size()));
    if (!data.empty())
        memcpy(out->data(), data.data(), data.size());
    return out;
}

void File::WriteAllBytes(Ref<String> path, ByteArray bytes)
{
    const std::string native = NativePath(path);
    if (!bytes.object())
        scriptrt::RaiseArgumentNull("bytes");
    WriteWhole(native, bytes->data(), size_t(bytes->get_Length()), false);
}

Ref<String> File::ReadAllText(Ref<String> path)
{
    return DecodeText(ReadWhole(NativePath(path)));
}

StringArray File::ReadAllLines(Ref<String> path)
{
    Ref<String> text = ReadAllText(path);
    const View s = text->View();
    auto lines = System::Collections::Generic::List<Ref<String>>::New();
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == u'\r' || s[i] == u'\n')
        {
            lines->Add(String::FromUTF16(s.substr(start, i - start)));
            if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < s.size())
        lines->Add(String::FromUTF16(s.substr(start)));
    return lines->ToArray();
}

void File::WriteAllText(Ref<String> path, Ref<String> contents)
{
    const std::string native = NativePath(path);
    const std::string utf8 = contents.object() ? contents->ToUTF8() : std::string();
    WriteWhole(native, utf8.data(), utf8.size(), false);
}

void File::AppendAllText(Ref<String> path, Ref<String> contents)
{
    const std::string native = NativePath(path);
    const std::string utf8 = contents.object() ? contents->ToUTF8() : std::string();
    WriteWhole(native, utf8.data(), utf8.size(), true);
}

void File::Delete(Ref<String> path)
{
    const std::string native = NativePath(path);
    struct stat st;
    if (stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        scriptrt::Throw(System::UnauthorizedAccessException::New(
            String::FromUTF8("Access to the path \"" + native + "\" is denied.")));
    if (unlink(native.c_str()) == 0)
        return;
    if (errno != ENOENT || !ParentExists(native))
        RaiseForErrno(errno, native, false);
}

void File::Copy(Ref<String> source, Ref<String> dest, bool overwrite)
{
    const std::string from = NativePath(source, "sourceFileName");
    const std::string to = NativePath(dest, "destFileName");
    struct stat st;
    if (!overwrite && stat(to.c_str(), &st) == 0)
        RaiseIO("The file '" + to + "' already exists.");
    const std::string data = ReadWhole(from);
    WriteWhole(to, data.data(), data.size(), false);
}

void File::Move(Ref<String> source, Ref<String> dest)
{
    const std::string from = NativePath(source, "sourceFileName");
    const std::string to = NativePath(dest, "destFileName");
    struct stat st;
    if (stat(from.c_str(), &st) != 0)
        RaiseForErrno(errno, from, true);
    if (stat(to.c_str(), &st) == 0)
        RaiseIO("Cannot create a file when that file already exists.");
    if (rename(from.c_str(), to.c_str()) != 0)
        RaiseForErrno(errno, to, false);
}

bool Directory::Exists(Ref<String> path)
{
    if (!path.object() || path->get_Length() == 0 || path->View().find(u'\0') != View::npos)
        return false;
    struct stat st;
    return stat(path->ToUTF8().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Directory::CreateDirectory(Ref<String> path)
{
    const std::string native = NativePath(path);
    for (size_t i = 1; i <= native.size(); ++i)
    {
        if (i < native.size() && native[i] != '/')
            continue;
        const std::string part = native.substr(0, i);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            RaiseForErrno(errno, native, false);
    }
    struct stat st;
    if (stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        RaiseIO("Cannot create \"" + native + "\" because a file with the same name already exists.");
}

namespace
{
void RemoveTree(const std::string& path)
{
    if (DIR* dir = opendir(path.c_str()))
    {
        while (dirent* e = readdir(dir))
        {
            if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
                continue;
            const std::string full = path + "/" + e->d_name;
            struct stat st;
            if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                RemoveTree(full);
            else if (unlink(full.c_str()) != 0)
            {
                const int error = errno;
                closedir(dir);
                RaiseForErrno(error, full, false);
            }
        }
        closedir(dir);
    }
    if (rmdir(path.c_str()) != 0)
        RaiseForErrno(errno, path, false);
}
} // namespace

void Directory::Delete(Ref<String> path, bool recursive)
{
    const std::string native = NativePath(path);
    struct stat st;
    if (stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        RaiseForErrno(ENOENT, native, false);
    if (recursive)
        RemoveTree(native);
    else if (rmdir(native.c_str()) != 0)
    {
        if (errno == ENOTEMPTY || errno == EEXIST)
            RaiseIO("Directory not empty : '" + native + "'");
        RaiseForErrno(errno, native, false);
    }
}

StringArray Directory::GetFiles(Ref<String> path)
{
    return ListFolder(path, nullptr, false);
}

StringArray Directory::GetFiles(Ref<String> path, Ref<String> searchPattern)
{
    if (!searchPattern.object())
        scriptrt::RaiseArgumentNull("searchPattern");
    return ListFolder(path, searchPattern, false);
}

StringArray Directory::GetDirectories(Ref<String> path)
{
    return ListFolder(path, nullptr, true);
}

// ============================================================================================
// [SECTION] Path
// ============================================================================================

namespace
{
// Index just past the last separator (0 when none).
size_t NameStart(View s)
{
    const size_t slash = s.find_last_of(u'/');
    return slash == View::npos ? 0 : slash + 1;
}
// Index of the extension's '.', or npos; a dot that ends the name counts as none.
size_t ExtensionDot(View s)
{
    const size_t start = NameStart(s);
    const size_t dot = s.rfind(u'.');
    if (dot == View::npos || dot < start || dot + 1 == s.size())
        return View::npos;
    return dot;
}
bool Checked(const Ref<String>& path)
{
    if (!path.object())
        return false;
    CheckPathChars(path, "path");
    return true;
}
} // namespace

Ref<String> Path::GetExtension(Ref<String> path)
{
    if (!Checked(path))
        return nullptr;
    const View s = path->View();
    const size_t dot = ExtensionDot(s);
    return dot == View::npos ? String::Empty() : String::FromUTF16(s.substr(dot));
}

Ref<String> Path::GetFileName(Ref<String> path)
{
    if (!Checked(path))
        return nullptr;
    const View s = path->View();
    return String::FromUTF16(s.substr(NameStart(s)));
}

Ref<String> Path::GetFileNameWithoutExtension(Ref<String> path)
{
    if (!Checked(path))
        return nullptr;
    const View s = path->View();
    const size_t start = NameStart(s);
    const size_t dot = s.rfind(u'.');
    if (dot == View::npos || dot < start)
        return String::FromUTF16(s.substr(start));
    return String::FromUTF16(s.substr(start, dot - start));
}

Ref<String> Path::GetDirectoryName(Ref<String> path)
{
    if (!Checked(path))
        return nullptr;
    const View s = path->View();
    if (s.empty())
        scriptrt::RaiseArgument("The path is not of a legal form.");
    const size_t start = NameStart(s);
    if (start == 0)
        return String::Empty();
    if (start == 1 && s[0] == u'/')
        return s.size() == 1 ? nullptr : String::FromUTF16(u"/");
    // Repeated separators before the name fold into one.
    size_t end = start - 1;
    while (end > 0 && s[end - 1] == u'/')
        --end;
    return String::FromUTF16(s.substr(0, end == 0 ? 1 : end));
}

Ref<String> Path::ChangeExtension(Ref<String> path, Ref<String> extension)
{
    if (!Checked(path))
        return nullptr;
    const View s = path->View();
    const size_t start = NameStart(s);
    const size_t dot = s.rfind(u'.');
    std::u16string out(dot == View::npos || dot < start ? s : s.substr(0, dot));
    if (!extension.object())
        return String::FromUTF16(out);
    if (s.empty())
        return String::Empty();
    if (extension->get_Length() == 0 || extension->get_Chars(0) != u'.')
        out += u'.';
    out += extension->View();
    return String::FromUTF16(out);
}

bool Path::HasExtension(Ref<String> path)
{
    if (!Checked(path))
        return false;
    return ExtensionDot(path->View()) != View::npos;
}

bool Path::IsPathRooted(Ref<String> path)
{
    if (!Checked(path))
        return false;
    return path->get_Length() > 0 && path->get_Chars(0) == u'/';
}

Ref<String> Path::Combine(Ref<String> a, Ref<String> b)
{
    if (!a.object())
        scriptrt::RaiseArgumentNull("path1");
    if (!b.object())
        scriptrt::RaiseArgumentNull("path2");
    CheckPathChars(a, "path1");
    CheckPathChars(b, "path2");
    if (b->get_Length() == 0)
        return a;
    if (a->get_Length() == 0 || IsPathRooted(b))
        return b;
    if (a->get_Chars(a->get_Length() - 1) == u'/')
        return String::Concat(a, b);
    return String::Concat(a, String::FromUTF16(u"/"), b);
}

Ref<String> Path::Combine(Ref<String> a, Ref<String> b, Ref<String> c)
{
    if (!c.object())
        scriptrt::RaiseArgumentNull("path3");
    return Combine(Combine(a, b), c);
}

Ref<String> Path::GetFullPath(Ref<String> path)
{
    const std::string native = NativePath(path);
    std::string full = native;
    if (native[0] != '/')
    {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            RaiseIO("The current directory cannot be read.");
        full = std::string(cwd) + "/" + native;
    }
    // Fold ".", ".." and repeated separators.
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= full.size())
    {
        size_t j = full.find('/', i);
        if (j == std::string::npos)
            j = full.size();
        const std::string part = full.substr(i, j - i);
        if (part == "..")
        {
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        i = j + 1;
    }
    std::string out;
    for (const std::string& p : parts)
        out += "/" + p;
    if (out.empty() || (!native.empty() && native.back() == '/'))
        out += "/";
    return String::FromUTF8(out);
}

Ref<String> Path::GetTempPath()
{
    const char* dir = getenv("TMPDIR");
    std::string path = dir && *dir ? dir : "/tmp";
    if (path.back() != '/')
        path += '/';
    return String::FromUTF8(path);
}

Ref<scriptrt::Array<char16_t>> Path::GetInvalidPathChars()
{
    Ref<scriptrt::Array<char16_t>> out = scriptrt::Array<char16_t>::New(1);
    out->data()[0] = u'\0';
    return out;
}

Ref<scriptrt::Array<char16_t>> Path::GetInvalidFileNameChars()
{
    Ref<scriptrt::Array<char16_t>> out = scriptrt::Array<char16_t>::New(2);
    out->data()[0] = u'\0';
    out->data()[1] = u'/';
    return out;
}

} // namespace System::IO
