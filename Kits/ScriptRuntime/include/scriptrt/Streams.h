#pragma once
// System.IO beyond memory: FileStream, the binary and text readers and writers, FileInfo.
//
//   Ref<StreamWriter> w = File::CreateText("log.txt"_s);     // UTF-8 without a byte-order mark
//   w->WriteLine("started"_s); w->Dispose();
//   Ref<StreamReader> r = File::OpenText("log.txt"_s);       // a byte-order mark picks UTF-16 or UTF-8
//   Ref<String> all = r->ReadToEnd();
//   Ref<BinaryWriter> b = BinaryWriter::New(stream);          // little-endian, strings 7-bit length-prefixed
//
// A disposed stream, reader or writer raises ObjectDisposedException; reading past the end of a
// binary reader raises EndOfStreamException.
#include <cstdint>

#include "scriptrt/IO.h"

#pragma push_macro("SCRIPTRT_IMAGE")
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"

namespace System::IO
{

enum class FileMode : int32_t
{
    CreateNew = 1,
    Create = 2,
    Open = 3,
    OpenOrCreate = 4,
    Truncate = 5,
    Append = 6
};
SCRIPT_ENUM(FileMode, "System.IO", CreateNew, Create, Open, OpenOrCreate, Truncate, Append);

// A stream over an open file; the finaliser closes a file nobody disposed.
class FileStream : public Stream
{ // "System.IO.FileStream"
    SCRIPT_CLASS(FileStream, Stream);

public:
    void ctor(scriptrt::Ref<String> path, FileMode mode); // read and write, or write only for Append
    void Finalize() override { Dispose(false); }
    bool get_CanRead() override { return fd > 0 && canRead; }
    bool get_CanWrite() override { return fd > 0 && canWrite; }
    bool get_CanSeek() override { return fd > 0; }
    int64_t get_Length() override;
    int64_t get_Position() override;
    void set_Position(int64_t value) override;
    int32_t Read(ByteArray buffer, int32_t offset, int32_t count) override;
    void Write(ByteArray buffer, int32_t offset, int32_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    void SetLength(int64_t value) override;
    void Flush() override;
    scriptrt::Ref<String> get_Name() { return name; }
    using Stream::Dispose;

protected:
    void Dispose(bool disposing) override;

private:
    void EnsureOpen();
    scriptrt::Ref<String> name;
    int32_t fd; // the descriptor plus one: 0 when none (a stream made without its constructor owns nothing)
    bool canRead;
    bool canWrite;
};

class BinaryWriter : public Object, public IDisposable
{ // "System.IO.BinaryWriter"
    SCRIPT_CLASS(BinaryWriter, Object);

public:
    void ctor(scriptrt::Ref<Stream> output); // ArgumentException unless writable
    scriptrt::Ref<Stream> get_BaseStream() { return stream; }
    void Write(uint8_t value);
    void Write(bool value);
    void Write(int16_t value);
    void Write(int32_t value);
    void Write(int64_t value);
    void Write(uint32_t value);
    void Write(float value);
    void Write(double value);
    void Write(ByteArray buffer);
    void Write(scriptrt::Ref<String> value); // UTF-8 after its byte count as a 7-bit encoded integer
    void Flush();
    void Close();
    void Dispose() override { Close(); }

private:
    void Put(const void* bytes, int32_t count);
    scriptrt::Ref<Stream> stream;
};

class BinaryReader : public Object, public IDisposable
{ // "System.IO.BinaryReader"
    SCRIPT_CLASS(BinaryReader, Object);

public:
    void ctor(scriptrt::Ref<Stream> input); // ArgumentException unless readable
    scriptrt::Ref<Stream> get_BaseStream() { return stream; }
    uint8_t ReadByte();
    bool ReadBoolean();
    int16_t ReadInt16();
    int32_t ReadInt32();
    int64_t ReadInt64();
    uint32_t ReadUInt32();
    float ReadSingle();
    double ReadDouble();
    ByteArray ReadBytes(int32_t count); // fewer at the end
    scriptrt::Ref<String> ReadString();
    void Close();
    void Dispose() override { Close(); }

private:
    void Take(void* bytes, int32_t count);
    scriptrt::Ref<Stream> stream;
};

class TextReader : public Object, public IDisposable
{ // "System.IO.TextReader"
    SCRIPT_CLASS(TextReader, Object);

public:
    virtual int32_t Peek() = 0; // -1 at the end
    virtual int32_t Read() = 0; // -1 at the end
    virtual scriptrt::Ref<String> ReadLine();
    virtual scriptrt::Ref<String> ReadToEnd();
    virtual void Close() {}
    void Dispose() override { Close(); }
};

// Reads text from a stream: UTF-8, or UTF-16 when a byte-order mark says so. The stream is read
// whole on first use.
class StreamReader : public TextReader
{ // "System.IO.StreamReader"
    SCRIPT_CLASS(StreamReader, TextReader);

public:
    void ctor(scriptrt::Ref<Stream> stream);
    void ctor(scriptrt::Ref<String> path); // FileNotFoundException and friends
    scriptrt::Ref<Stream> get_BaseStream() { return stream; }
    bool get_EndOfStream();
    int32_t Peek() override;
    int32_t Read() override;
    scriptrt::Ref<String> ReadToEnd() override;
    void Close() override;

private:
    void Load();
    scriptrt::Ref<Stream> stream;
    scriptrt::Ref<String> text;
    int32_t position;
    bool closed;
};

class TextWriter : public Object, public IDisposable
{ // "System.IO.TextWriter"
    SCRIPT_CLASS(TextWriter, Object);

public:
    virtual void Write(scriptrt::Ref<String> value) = 0;
    void Write(char16_t value);
    void WriteLine();
    void WriteLine(scriptrt::Ref<String> value);
    virtual void Flush() {}
    virtual void Close() {}
    void Dispose() override { Close(); }
    // "\n", this platform's line end.
    scriptrt::Ref<String> get_NewLine();
};

// Writes UTF-8 (no byte-order mark) into a stream as it is written.
class StreamWriter : public TextWriter
{ // "System.IO.StreamWriter"
    SCRIPT_CLASS(StreamWriter, TextWriter);

public:
    void ctor(scriptrt::Ref<Stream> stream);
    void ctor(scriptrt::Ref<String> path); // creates or truncates
    void ctor(scriptrt::Ref<String> path, bool append);
    scriptrt::Ref<Stream> get_BaseStream() { return stream; }
    using TextWriter::Write;
    void Write(scriptrt::Ref<String> value) override;
    void Flush() override;
    void Close() override;

private:
    scriptrt::Ref<Stream> stream;
};

class FileInfo : public Object
{ // "System.IO.FileInfo"
    SCRIPT_CLASS(FileInfo, Object);

public:
    void ctor(scriptrt::Ref<String> fileName); // ArgumentException for '\0' or ""
    bool get_Exists() { return File::Exists(path); }
    int64_t get_Length(); // FileNotFoundException when missing
    scriptrt::Ref<String> get_Name() { return Path::GetFileName(path); }
    scriptrt::Ref<String> get_FullName() { return Path::GetFullPath(path); }
    scriptrt::Ref<String> get_DirectoryName() { return Path::GetDirectoryName(get_FullName()); }
    scriptrt::Ref<String> get_Extension() { return Path::GetExtension(path); }
    void Delete() { File::Delete(path); }
    scriptrt::Ref<String> ToString() override { return path; }

private:
    scriptrt::Ref<String> path;
};

} // namespace System::IO

#pragma pop_macro("SCRIPTRT_IMAGE")
