#pragma once
// System.IO: streams (Stream, MemoryStream), whole-file reads and writes (File), path texts
// (Path), folders (Directory) and the I/O exceptions. Paths are UTF-8 on disk, '/' separated.
//
//   Ref<MemoryStream> m = MemoryStream::New();
//   m->Write(bytes, 0, bytes->get_Length());
//   File::WriteAllBytes("save.dat"_s, m->ToArray());
//   Ref<Array<uint8_t>> back = File::ReadAllBytes("save.dat"_s);     // FileNotFoundException naming the path
//   Path::GetExtension("a.tar.gz"_s);                                  // ".gz"
//
// A path holding '\0' raises ArgumentException; a missing file FileNotFoundException, a missing
// folder DirectoryNotFoundException, a refused one UnauthorizedAccessException, other failures
// IOException with the system's reason.
#include <cstdint>

#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Enum.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Object.h"

#pragma push_macro("SCRIPTRT_IMAGE")
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"

namespace System
{
SCRIPTRT_SYSTEM_EXCEPTION(UnauthorizedAccessException, SystemException);
}

namespace System::IO
{

using ByteArray = scriptrt::Ref<scriptrt::Array<uint8_t>>;
class StreamReader;
class StreamWriter;

enum class SeekOrigin : int32_t
{
    Begin = 0,
    Current = 1,
    End = 2
};
SCRIPT_ENUM(SeekOrigin, "System.IO", Begin, Current, End);

SCRIPTRT_SYSTEM_EXCEPTION(IOException, SystemException);
SCRIPTRT_SYSTEM_EXCEPTION(DirectoryNotFoundException, IOException);
SCRIPTRT_SYSTEM_EXCEPTION(EndOfStreamException, IOException);
SCRIPTRT_SYSTEM_EXCEPTION(PathTooLongException, IOException);

class FileNotFoundException : public IOException
{ // "System.IO.FileNotFoundException"
    SCRIPT_EXCEPTION(FileNotFoundException, IOException);

public:
    scriptrt::Ref<String> _fileName;
    void ctor();
    void ctor(scriptrt::Ref<String> message) { _message = message; }
    void ctor(scriptrt::Ref<String> message, scriptrt::Ref<String> fileName)
    {
        _message = message;
        _fileName = fileName;
    }
    scriptrt::Ref<String> get_FileName() { return _fileName; }
};

// A stream of bytes. Subclasses give Read/Write/Seek; the base adds single bytes, CopyTo and
// the Close/Dispose protocol.
class Stream : public Object, public IDisposable
{ // "System.IO.Stream"
    SCRIPT_CLASS(Stream, Object);

public:
    virtual bool get_CanRead() = 0;
    virtual bool get_CanWrite() = 0;
    virtual bool get_CanSeek() = 0;
    virtual int64_t get_Length() = 0;
    virtual int64_t get_Position() = 0;
    virtual void set_Position(int64_t value) = 0;
    virtual int32_t Read(ByteArray buffer, int32_t offset, int32_t count) = 0;
    virtual void Write(ByteArray buffer, int32_t offset, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual void SetLength(int64_t value) = 0;
    virtual void Flush() = 0;
    virtual int32_t ReadByte(); // -1 at the end
    virtual void WriteByte(uint8_t value);
    void CopyTo(scriptrt::Ref<Stream> destination);
    void CopyTo(scriptrt::Ref<Stream> destination, int32_t bufferSize);
    virtual void Close(); // Dispose(true)
    void Dispose() override { Close(); }

protected:
    virtual void Dispose(bool disposing);
};

// A stream over a byte array that grows as it is written (unless built over a caller's array).
class MemoryStream : public Stream
{ // "System.IO.MemoryStream"
    SCRIPT_CLASS(MemoryStream, Stream);

public:
    void ctor();
    void ctor(int32_t capacity);
    void ctor(ByteArray buffer);                // fixed size, writable
    void ctor(ByteArray buffer, bool writable); // fixed size
    void ctor(ByteArray buffer, int32_t index, int32_t count);

    bool get_CanRead() override { return _isOpen; }
    bool get_CanWrite() override { return _isOpen && _writable; }
    bool get_CanSeek() override { return _isOpen; }
    int64_t get_Length() override;
    int64_t get_Position() override;
    void set_Position(int64_t value) override;
    int32_t get_Capacity();
    void set_Capacity(int32_t value);
    int32_t Read(ByteArray buffer, int32_t offset, int32_t count) override;
    void Write(ByteArray buffer, int32_t offset, int32_t count) override;
    int32_t ReadByte() override;
    void WriteByte(uint8_t value) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    void SetLength(int64_t value) override;
    void Flush() override {}
    // The backing array itself (UnauthorizedAccessException for a caller's array); ToArray copies
    // the bytes from the start to the length.
    ByteArray GetBuffer();
    ByteArray ToArray();
    void WriteTo(scriptrt::Ref<Stream> stream);
    using Stream::Dispose;

protected:
    void Dispose(bool disposing) override;

private:
    void EnsureOpen();
    bool EnsureCapacity(int32_t value);

    ByteArray _buffer;
    int32_t _origin;
    int32_t _position;
    int32_t _length;
    int32_t _capacity;
    bool _expandable;
    bool _writable;
    bool _exposable;
    bool _isOpen;
};

class File : public Object
{ // "System.IO.File" (static)
    SCRIPT_CLASS(File, Object);

public:
    static bool Exists(scriptrt::Ref<String> path); // false for null, bad paths and folders
    static ByteArray ReadAllBytes(scriptrt::Ref<String> path);
    static void WriteAllBytes(scriptrt::Ref<String> path, ByteArray bytes);
    // UTF-8 unless a byte-order mark says UTF-16 or UTF-32.
    static scriptrt::Ref<String> ReadAllText(scriptrt::Ref<String> path);
    static scriptrt::Ref<scriptrt::Array<scriptrt::Ref<String>>> ReadAllLines(scriptrt::Ref<String> path);
    static void WriteAllText(scriptrt::Ref<String> path, scriptrt::Ref<String> contents); // UTF-8, no mark
    static void AppendAllText(scriptrt::Ref<String> path, scriptrt::Ref<String> contents);
    static void Delete(scriptrt::Ref<String> path); // a missing file is no error
    static void Copy(scriptrt::Ref<String> source, scriptrt::Ref<String> dest, bool overwrite);
    static void Move(scriptrt::Ref<String> source, scriptrt::Ref<String> dest);
    // A UTF-8 writer over a new (or emptied) file, and a reader of an existing one (Streams.cpp).
    static scriptrt::Ref<StreamWriter> CreateText(scriptrt::Ref<String> path);
    static scriptrt::Ref<StreamReader> OpenText(scriptrt::Ref<String> path);
};

class Directory : public Object
{ // "System.IO.Directory" (static)
    SCRIPT_CLASS(Directory, Object);

public:
    static bool Exists(scriptrt::Ref<String> path);
    // Creates the folder and its missing parents. (Returns no DirectoryInfo; none exists here.)
    static void CreateDirectory(scriptrt::Ref<String> path);
    static void Delete(scriptrt::Ref<String> path, bool recursive);
    // Full paths of the files (folders) directly inside, sorted ordinally; a pattern with * and ?.
    static scriptrt::Ref<scriptrt::Array<scriptrt::Ref<String>>> GetFiles(scriptrt::Ref<String> path);
    static scriptrt::Ref<scriptrt::Array<scriptrt::Ref<String>>> GetFiles(scriptrt::Ref<String> path,
                                                                          scriptrt::Ref<String> searchPattern);
    static scriptrt::Ref<scriptrt::Array<scriptrt::Ref<String>>> GetDirectories(scriptrt::Ref<String> path);
};

class Path : public Object
{ // "System.IO.Path" (static)
    SCRIPT_CLASS(Path, Object);

public:
    struct Statics
    {
        char16_t DirectorySeparatorChar = u'/';
        char16_t AltDirectorySeparatorChar = u'/';
        char16_t PathSeparator = u':';
        char16_t VolumeSeparatorChar = u'/';
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
    // Each of these raises ArgumentException for a path holding '\0' and returns null for null.
    static scriptrt::Ref<String> GetExtension(scriptrt::Ref<String> path);
    static scriptrt::Ref<String> GetFileName(scriptrt::Ref<String> path);
    static scriptrt::Ref<String> GetFileNameWithoutExtension(scriptrt::Ref<String> path);
    static scriptrt::Ref<String> GetDirectoryName(scriptrt::Ref<String> path);
    static scriptrt::Ref<String> ChangeExtension(scriptrt::Ref<String> path, scriptrt::Ref<String> extension);
    static bool HasExtension(scriptrt::Ref<String> path);
    static bool IsPathRooted(scriptrt::Ref<String> path);
    static scriptrt::Ref<String> Combine(scriptrt::Ref<String> a, scriptrt::Ref<String> b);
    static scriptrt::Ref<String> Combine(scriptrt::Ref<String> a, scriptrt::Ref<String> b, scriptrt::Ref<String> c);
    static scriptrt::Ref<String> GetFullPath(scriptrt::Ref<String> path);
    static scriptrt::Ref<String> GetTempPath();
    static scriptrt::Ref<scriptrt::Array<char16_t>> GetInvalidPathChars();
    static scriptrt::Ref<scriptrt::Array<char16_t>> GetInvalidFileNameChars();
};

} // namespace System::IO

#pragma pop_macro("SCRIPTRT_IMAGE")
