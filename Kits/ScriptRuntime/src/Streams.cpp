// FileStream over POSIX descriptors, the binary reader and writer (little-endian, 7-bit encoded
// string lengths), the text reader and writer over streams, FileInfo.
#include "scriptrt/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "CorlibReflect.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/String.h"
#include "scriptrt/Utf.h"

using scriptrt::Ref;
using System::String;
using namespace System::IO;

namespace System::IO::detail
{
std::string NativePath(const Ref<String>& path, const char* parameter);
[[noreturn]] void RaiseForErrno(int error, const std::string& path, bool isFile);
} // namespace System::IO::detail

SCRIPTRT_REFLECT_CORLIB(System::IO::FileStream, "System.IO", SCRIPT_PRIVATE_FIELD(name), SCRIPT_PRIVATE_FIELD(fd),
                        SCRIPT_PRIVATE_FIELD(canRead), SCRIPT_PRIVATE_FIELD(canWrite), SCRIPT_FINALIZER(),
                        SCRIPTRT_CTOR_SIG(void(Ref<String>, FileMode)), SCRIPT_PROPERTY(Name));
SCRIPTRT_REFLECT_CORLIB(System::IO::BinaryWriter, "System.IO", SCRIPT_PRIVATE_FIELD(stream),
                        SCRIPTRT_CTOR_SIG(void(Ref<Stream>)), SCRIPT_PROPERTY(BaseStream),
                        SCRIPT_METHOD_SIG(Write, void(uint8_t)), SCRIPT_METHOD_SIG(Write, void(bool)),
                        SCRIPT_METHOD_SIG(Write, void(int16_t)), SCRIPT_METHOD_SIG(Write, void(int32_t)),
                        SCRIPT_METHOD_SIG(Write, void(int64_t)), SCRIPT_METHOD_SIG(Write, void(uint32_t)),
                        SCRIPT_METHOD_SIG(Write, void(float)), SCRIPT_METHOD_SIG(Write, void(double)),
                        SCRIPT_METHOD_SIG(Write, void(ByteArray)), SCRIPT_METHOD_SIG(Write, void(Ref<String>)),
                        SCRIPT_METHOD(Flush), SCRIPT_METHOD(Close), SCRIPT_METHOD(Dispose),
                        SCRIPT_IMPLEMENTS(System::IDisposable));
SCRIPTRT_REFLECT_CORLIB(System::IO::BinaryReader, "System.IO", SCRIPT_PRIVATE_FIELD(stream),
                        SCRIPTRT_CTOR_SIG(void(Ref<Stream>)), SCRIPT_PROPERTY(BaseStream), SCRIPT_METHOD(ReadByte),
                        SCRIPT_METHOD(ReadBoolean), SCRIPT_METHOD(ReadInt16), SCRIPT_METHOD(ReadInt32),
                        SCRIPT_METHOD(ReadInt64), SCRIPT_METHOD(ReadUInt32), SCRIPT_METHOD(ReadSingle),
                        SCRIPT_METHOD(ReadDouble), SCRIPT_METHOD(ReadBytes), SCRIPT_METHOD(ReadString),
                        SCRIPT_METHOD(Close), SCRIPT_METHOD(Dispose), SCRIPT_IMPLEMENTS(System::IDisposable));
SCRIPTRT_REFLECT_CORLIB(System::IO::TextReader, "System.IO", SCRIPT_METHOD(Peek), SCRIPT_METHOD(Read),
                        SCRIPT_METHOD(ReadLine), SCRIPT_METHOD(ReadToEnd), SCRIPT_METHOD(Close), SCRIPT_METHOD(Dispose),
                        SCRIPT_IMPLEMENTS(System::IDisposable));
SCRIPTRT_REFLECT_CORLIB(System::IO::StreamReader, "System.IO", SCRIPT_PRIVATE_FIELD(stream), SCRIPT_PRIVATE_FIELD(text),
                        SCRIPT_PRIVATE_FIELD(position), SCRIPT_PRIVATE_FIELD(closed),
                        SCRIPTRT_CTOR_SIG(void(Ref<Stream>)), SCRIPTRT_CTOR_SIG(void(Ref<String>)),
                        SCRIPT_PROPERTY(BaseStream), SCRIPT_PROPERTY(EndOfStream));
SCRIPTRT_REFLECT_CORLIB(System::IO::TextWriter, "System.IO", SCRIPT_METHOD_SIG(Write, void(Ref<String>)),
                        SCRIPT_METHOD_SIG(Write, void(char16_t)), SCRIPT_METHOD_SIG(WriteLine, void()),
                        SCRIPT_METHOD_SIG(WriteLine, void(Ref<String>)), SCRIPT_METHOD(Flush), SCRIPT_METHOD(Close),
                        SCRIPT_METHOD(Dispose), SCRIPT_PROPERTY(NewLine), SCRIPT_IMPLEMENTS(System::IDisposable));
SCRIPTRT_REFLECT_CORLIB(System::IO::StreamWriter, "System.IO", SCRIPT_PRIVATE_FIELD(stream),
                        SCRIPTRT_CTOR_SIG(void(Ref<Stream>)), SCRIPTRT_CTOR_SIG(void(Ref<String>)),
                        SCRIPTRT_CTOR_SIG(void(Ref<String>, bool)), SCRIPT_PROPERTY(BaseStream));
SCRIPTRT_REFLECT_CORLIB(System::IO::FileInfo, "System.IO", SCRIPT_PRIVATE_FIELD(path),
                        SCRIPTRT_CTOR_SIG(void(Ref<String>)), SCRIPT_PROPERTY(Exists), SCRIPT_PROPERTY(Length),
                        SCRIPT_PROPERTY(Name), SCRIPT_PROPERTY(FullName), SCRIPT_PROPERTY(DirectoryName),
                        SCRIPT_PROPERTY(Extension), SCRIPT_METHOD(Delete), SCRIPT_METHOD(ToString));

namespace
{

[[noreturn]] void RaiseClosed(const char* what)
{
    scriptrt::Throw(System::ObjectDisposedException::New(String::FromUTF8(what)));
}

} // namespace

namespace System::IO
{

// ============================================================================================
// [SECTION] FileStream
// ============================================================================================

void FileStream::ctor(Ref<String> path, FileMode mode)
{
    const std::string native = detail::NativePath(path, "path");
    int flags = O_CLOEXEC;
    switch (mode)
    {
        case FileMode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
        case FileMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        case FileMode::Open: flags |= O_RDWR; break;
        case FileMode::OpenOrCreate: flags |= O_RDWR | O_CREAT; break;
        case FileMode::Truncate: flags |= O_RDWR | O_TRUNC; break;
        case FileMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
        default: scriptrt::RaiseArgumentOutOfRange("mode", "Enum value was out of legal range.");
    }
    int handle;
    do
        handle = open(native.c_str(), flags, 0666);
    while (handle < 0 && errno == EINTR);
    // A file that can only be read is opened for reading.
    if (handle < 0 && (errno == EACCES || errno == EROFS) && mode == FileMode::Open)
        do
            handle = open(native.c_str(), O_RDONLY | O_CLOEXEC);
        while (handle < 0 && errno == EINTR);
    if (handle < 0)
    {
        if (errno == EEXIST)
            scriptrt::Throw(IOException::New(String::FromUTF8("The file '" + native + "' already exists.")));
        detail::RaiseForErrno(errno, native, mode == FileMode::Open || mode == FileMode::Truncate);
    }
    struct stat st;
    if (fstat(handle, &st) == 0 && S_ISDIR(st.st_mode))
    {
        close(handle);
        scriptrt::Throw(System::UnauthorizedAccessException::New(
            String::FromUTF8("Access to the path \"" + native + "\" is denied.")));
    }
    const int access = fcntl(handle, F_GETFL) & O_ACCMODE;
    name = path;
    fd = handle + 1;
    canRead = access == O_RDONLY || access == O_RDWR;
    canWrite = access == O_WRONLY || access == O_RDWR;
}

void FileStream::EnsureOpen()
{
    if (fd <= 0)
        RaiseClosed("Cannot access a closed file.");
}

int64_t FileStream::get_Length()
{
    EnsureOpen();
    struct stat st;
    if (fstat(fd - 1, &st) != 0)
        detail::RaiseForErrno(errno, name->ToUTF8(), true);
    return st.st_size;
}

int64_t FileStream::get_Position()
{
    EnsureOpen();
    return lseek(fd - 1, 0, SEEK_CUR);
}

void FileStream::set_Position(int64_t value)
{
    if (value < 0)
        scriptrt::RaiseArgumentOutOfRange("value", "Non-negative number required.");
    Seek(value, SeekOrigin::Begin);
}

int32_t FileStream::Read(ByteArray buffer, int32_t offset, int32_t count)
{
    if (!buffer.object())
        scriptrt::RaiseArgumentNull("buffer");
    if (offset < 0 || count < 0 || buffer->get_Length() - offset < count)
        scriptrt::RaiseArgument("Offset and length were out of bounds for the array or count is greater than the "
                                "number of elements from index to the end of the source collection.");
    EnsureOpen();
    if (!canRead)
        scriptrt::RaiseNotSupported("Stream does not support reading.");
    for (;;)
    {
        const ssize_t n = read(fd - 1, buffer->data() + offset, size_t(count));
        if (n >= 0)
            return int32_t(n);
        if (errno != EINTR)
            detail::RaiseForErrno(errno, name->ToUTF8(), true);
    }
}

void FileStream::Write(ByteArray buffer, int32_t offset, int32_t count)
{
    if (!buffer.object())
        scriptrt::RaiseArgumentNull("buffer");
    if (offset < 0 || count < 0 || buffer->get_Length() - offset < count)
        scriptrt::RaiseArgument("Offset and length were out of bounds for the array or count is greater than the "
                                "number of elements from index to the end of the source collection.");
    EnsureOpen();
    if (!canWrite)
        scriptrt::RaiseNotSupported("Stream does not support writing.");
    const uint8_t* p = buffer->data() + offset;
    size_t left = size_t(count);
    while (left > 0)
    {
        const ssize_t n = write(fd - 1, p, left);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            detail::RaiseForErrno(errno, name->ToUTF8(), true);
        }
        p += n;
        left -= size_t(n);
    }
}

int64_t FileStream::Seek(int64_t offset, SeekOrigin origin)
{
    EnsureOpen();
    const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    if (int32_t(origin) < 0 || int32_t(origin) > 2)
        scriptrt::RaiseArgument("Invalid seek origin.");
    const off_t at = lseek(fd - 1, off_t(offset), whence);
    if (at < 0)
        scriptrt::Throw(IOException::New(
            String::FromUTF8("An attempt was made to move the position before the beginning of the stream.")));
    return at;
}

void FileStream::SetLength(int64_t value)
{
    EnsureOpen();
    if (value < 0)
        scriptrt::RaiseArgumentOutOfRange("value", "Non-negative number required.");
    if (!canWrite)
        scriptrt::RaiseNotSupported("Stream does not support writing.");
    if (ftruncate(fd - 1, off_t(value)) != 0)
        detail::RaiseForErrno(errno, name->ToUTF8(), true);
}

void FileStream::Flush()
{
    EnsureOpen();
}

void FileStream::Dispose(bool)
{
    if (fd > 0)
    {
        close(fd - 1);
        fd = 0;
    }
}

// ============================================================================================
// [SECTION] BinaryWriter and BinaryReader
// ============================================================================================

void BinaryWriter::ctor(Ref<Stream> output)
{
    if (!output.object())
        scriptrt::RaiseArgumentNull("output");
    if (!output->get_CanWrite())
        scriptrt::RaiseArgument("Stream was not writable.");
    stream = output;
}

void BinaryWriter::Put(const void* bytes, int32_t count)
{
    if (!stream)
        RaiseClosed("Cannot write to a closed BinaryWriter.");
    ByteArray b = scriptrt::Array<uint8_t>::New(count);
    memcpy(b->data(), bytes, size_t(count));
    stream->Write(b, 0, count);
}

void BinaryWriter::Write(uint8_t value)
{
    if (!stream)
        RaiseClosed("Cannot write to a closed BinaryWriter.");
    stream->WriteByte(value);
}
void BinaryWriter::Write(bool value)
{
    Write(uint8_t(value ? 1 : 0));
}
void BinaryWriter::Write(int16_t value)
{
    Put(&value, 2);
}
void BinaryWriter::Write(int32_t value)
{
    Put(&value, 4);
}
void BinaryWriter::Write(int64_t value)
{
    Put(&value, 8);
}
void BinaryWriter::Write(uint32_t value)
{
    Put(&value, 4);
}
void BinaryWriter::Write(float value)
{
    Put(&value, 4);
}
void BinaryWriter::Write(double value)
{
    Put(&value, 8);
}
void BinaryWriter::Write(ByteArray buffer)
{
    if (!buffer.object())
        scriptrt::RaiseArgumentNull("buffer");
    if (!stream)
        RaiseClosed("Cannot write to a closed BinaryWriter.");
    stream->Write(buffer, 0, buffer->get_Length());
}
void BinaryWriter::Write(Ref<String> value)
{
    if (!value.object())
        scriptrt::RaiseArgumentNull("value");
    const std::string utf8 = value->ToUTF8();
    uint8_t prefix[5];
    int32_t n = 0;
    for (uint32_t v = uint32_t(utf8.size());; v >>= 7)
    {
        prefix[n++] = uint8_t((v & 0x7F) | (v >= 0x80 ? 0x80 : 0));
        if (v < 0x80)
            break;
    }
    Put(prefix, n);
    if (!utf8.empty())
        Put(utf8.data(), int32_t(utf8.size()));
}
void BinaryWriter::Flush()
{
    if (stream)
        stream->Flush();
}
void BinaryWriter::Close()
{
    if (stream)
        stream->Close();
    stream = nullptr;
}

void BinaryReader::ctor(Ref<Stream> input)
{
    if (!input.object())
        scriptrt::RaiseArgumentNull("input");
    if (!input->get_CanRead())
        scriptrt::RaiseArgument("Stream was not readable.");
    stream = input;
}

void BinaryReader::Take(void* bytes, int32_t count)
{
    if (!stream)
        RaiseClosed("Cannot access a closed file.");
    ByteArray b = scriptrt::Array<uint8_t>::New(count);
    int32_t got = 0;
    while (got < count)
    {
        const int32_t n = stream->Read(b, got, count - got);
        if (n == 0)
            scriptrt::Throw(EndOfStreamException::New());
        got += n;
    }
    memcpy(bytes, b->data(), size_t(count));
}

namespace
{
// A value of T read from the reader's next sizeof(T) bytes, in the machine's (little-endian) order.
template<class T>
T TakeValue(BinaryReader& reader, void (BinaryReader::*take)(void*, int32_t))
{
    T v;
    (reader.*take)(&v, int32_t(sizeof(T)));
    return v;
}
} // namespace

uint8_t BinaryReader::ReadByte()
{
    return TakeValue<uint8_t>(*this, &BinaryReader::Take);
}
bool BinaryReader::ReadBoolean()
{
    return ReadByte() != 0;
}
int16_t BinaryReader::ReadInt16()
{
    return TakeValue<int16_t>(*this, &BinaryReader::Take);
}
int32_t BinaryReader::ReadInt32()
{
    return TakeValue<int32_t>(*this, &BinaryReader::Take);
}
int64_t BinaryReader::ReadInt64()
{
    return TakeValue<int64_t>(*this, &BinaryReader::Take);
}
uint32_t BinaryReader::ReadUInt32()
{
    return TakeValue<uint32_t>(*this, &BinaryReader::Take);
}
float BinaryReader::ReadSingle()
{
    return TakeValue<float>(*this, &BinaryReader::Take);
}
double BinaryReader::ReadDouble()
{
    return TakeValue<double>(*this, &BinaryReader::Take);
}
ByteArray BinaryReader::ReadBytes(int32_t count)
{
    if (count < 0)
        scriptrt::RaiseArgumentOutOfRange("count", "Non-negative number required.");
    if (!stream)
        RaiseClosed("Cannot access a closed file.");
    ByteArray b = scriptrt::Array<uint8_t>::New(count);
    int32_t got = 0;
    while (got < count)
    {
        const int32_t n = stream->Read(b, got, count - got);
        if (n == 0)
            break;
        got += n;
    }
    if (got == count)
        return b;
    ByteArray shorter = scriptrt::Array<uint8_t>::New(got);
    memcpy(shorter->data(), b->data(), size_t(got));
    return shorter;
}
Ref<String> BinaryReader::ReadString()
{
    uint32_t length = 0;
    for (int shift = 0;; shift += 7)
    {
        if (shift > 28)
            scriptrt::RaiseFormat("Too many bytes in what should have been a 7 bit encoded Int32.");
        const uint8_t b = ReadByte();
        length |= uint32_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    if (length > uint32_t(INT32_MAX))
        scriptrt::RaiseFormat("Too many bytes in what should have been a 7 bit encoded Int32.");
    ByteArray bytes = ReadBytes(int32_t(length));
    if (bytes->get_Length() != int32_t(length))
        scriptrt::Throw(EndOfStreamException::New());
    return String::FromUTF8(std::string_view(reinterpret_cast<const char*>(bytes->data()), length));
}
void BinaryReader::Close()
{
    if (stream)
        stream->Close();
    stream = nullptr;
}

// ============================================================================================
// [SECTION] Text readers and writers
// ============================================================================================

Ref<String> TextReader::ReadLine()
{
    if (Peek() < 0)
        return nullptr;
    std::u16string line;
    for (;;)
    {
        const int32_t c = Read();
        if (c < 0 || c == u'\n')
            break;
        if (c == u'\r')
        {
            if (Peek() == u'\n')
                Read();
            break;
        }
        line += char16_t(c);
    }
    return String::FromUTF16(line);
}

Ref<String> TextReader::ReadToEnd()
{
    std::u16string all;
    for (int32_t c; (c = Read()) >= 0;)
        all += char16_t(c);
    return String::FromUTF16(all);
}

void StreamReader::ctor(Ref<Stream> s)
{
    if (!s.object())
        scriptrt::RaiseArgumentNull("stream");
    if (!s->get_CanRead())
        scriptrt::RaiseArgument("Stream was not readable.");
    stream = s;
}

void StreamReader::ctor(Ref<String> path)
{
    stream = FileStream::New(path, FileMode::Open);
}

void StreamReader::Load()
{
    if (closed)
        RaiseClosed("Cannot read from a closed TextReader.");
    if (text)
        return;
    std::string bytes;
    ByteArray chunk = scriptrt::Array<uint8_t>::New(65536);
    for (int32_t n; (n = stream->Read(chunk, 0, 65536)) > 0;)
        bytes.append(reinterpret_cast<const char*>(chunk->data()), size_t(n));
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)))
    {
        const bool little = b[0] == 0xFF;
        std::u16string units;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            units += little ? char16_t(b[i] | b[i + 1] << 8) : char16_t(b[i] << 8 | b[i + 1]);
        text = String::FromUTF16(units);
    }
    else if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        text = String::FromUTF8(std::string_view(bytes).substr(3));
    else
        text = String::FromUTF8(bytes);
}

bool StreamReader::get_EndOfStream()
{
    Load();
    return position >= text->get_Length();
}

int32_t StreamReader::Peek()
{
    Load();
    return position < text->get_Length() ? text->get_Chars(position) : -1;
}

int32_t StreamReader::Read()
{
    Load();
    return position < text->get_Length() ? text->get_Chars(position++) : -1;
}

Ref<String> StreamReader::ReadToEnd()
{
    Load();
    Ref<String> rest = String::FromUTF16(text->View().substr(size_t(position)));
    position = text->get_Length();
    return rest;
}

void StreamReader::Close()
{
    if (!closed && stream)
        stream->Close();
    closed = true;
}

void TextWriter::Write(char16_t value)
{
    Write(String::FromUTF16(&value, 1));
}

void TextWriter::WriteLine()
{
    Write(get_NewLine());
}

void TextWriter::WriteLine(Ref<String> value)
{
    if (value.object())
        Write(value);
    Write(get_NewLine());
}

Ref<String> TextWriter::get_NewLine()
{
    return String::FromUTF16(u"\n");
}

void StreamWriter::ctor(Ref<Stream> s)
{
    if (!s.object())
        scriptrt::RaiseArgumentNull("stream");
    if (!s->get_CanWrite())
        scriptrt::RaiseArgument("Stream was not writable.");
    stream = s;
}

void StreamWriter::ctor(Ref<String> path)
{
    stream = FileStream::New(path, FileMode::Create);
}

void StreamWriter::ctor(Ref<String> path, bool append)
{
    stream = FileStream::New(path, append ? FileMode::Append : FileMode::Create);
}

void StreamWriter::Write(Ref<String> value)
{
    if (!stream)
        RaiseClosed("Cannot write to a closed TextWriter.");
    if (!value.object() || value->get_Length() == 0)
        return;
    const std::string utf8 = value->ToUTF8();
    ByteArray b = scriptrt::Array<uint8_t>::New(int32_t(utf8.size()));
    memcpy(b->data(), utf8.data(), utf8.size());
    stream->Write(b, 0, b->get_Length());
}

void StreamWriter::Flush()
{
    if (!stream)
        RaiseClosed("Cannot write to a closed TextWriter.");
    stream->Flush();
}

void StreamWriter::Close()
{
    if (stream)
        stream->Close();
    stream = nullptr;
}

// ============================================================================================
// [SECTION] File's text members, FileInfo
// ============================================================================================

Ref<StreamWriter> File::CreateText(Ref<String> path)
{
    return StreamWriter::New(path);
}

Ref<StreamReader> File::OpenText(Ref<String> path)
{
    return StreamReader::New(path);
}

void FileInfo::ctor(Ref<String> fileName)
{
    if (!fileName.object())
        scriptrt::RaiseArgumentNull("fileName");
    if (fileName->get_Length() == 0 || fileName->View().find(u'\0') != std::u16string_view::npos)
        scriptrt::RaiseArgument("The path is not of a legal form.");
    path = fileName;
}

int64_t FileInfo::get_Length()
{
    const std::string native = detail::NativePath(path, "path");
    struct stat st;
    if (stat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        scriptrt::Throw(FileNotFoundException::New(String::FromUTF8("Could not find file \"" + native + "\""), path));
    return st.st_size;
}

} // namespace System::IO
