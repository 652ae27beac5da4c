#pragma once
// The base layer of the GI kit (namespace Geo): the kit's allocator hook, releasable objects,
// object GUIDs, the stream interface its deserialisers read through, its message hook, and the
// precomputed RGB texture. The engine installs the allocator and the message handler at module
// start-up; without them the kit allocates with the C library and prints to standard error.
//
//     static Geo::AnsiAllocator allocator;
//     Geo::SetMemoryAllocator(&allocator);
//     void* block = Geo::AlignedMalloc(256, 16, "probe data");
//     Geo::AlignedFree(block);
//
// Kit objects come from the allocator installed when they were made and go back through
// Geo::AlignedFree, so the allocator must stay installed while any kit object lives.

#include <cstddef>
#include <cstdint>

namespace Geo
{
// ---- Memory -----------------------------------------------------------------------------------

class MemoryAllocator
{
public:
    virtual ~MemoryAllocator() = default;
    // Null when the request cannot be met. alignment is a power of two (at least 8 is used).
    virtual void* AlignedMalloc(size_t size, size_t alignment, const char* text) = 0;
    virtual void AlignedFree(void* block) = 0;
};

// The kit's heap allocator: the C library's aligned allocation.
class AnsiAllocator : public MemoryAllocator
{
public:
    void* AlignedMalloc(size_t size, size_t alignment, const char* text) override;
    void AlignedFree(void* block) override;
};

// Null installs the kit's own AnsiAllocator again.
void SetMemoryAllocator(MemoryAllocator* allocator);
// The installed allocator (never null).
MemoryAllocator* GetMemoryAllocator();
// Size 0 still returns a distinct block. text names the allocation for the allocator's records.
void* AlignedMalloc(size_t size, size_t alignment, const char* text = "Geo");
// Null does nothing.
void AlignedFree(void* block);

// ---- Messages ---------------------------------------------------------------------------------

enum MessageType : int32_t
{
    kMessageInfo = 0,
    kMessageWarning = 1,
    kMessageError = 2,
};
// The text has no trailing newline. Called on whatever thread reports (loaders on the caller,
// solver messages on the kit's threads).
typedef void (*MessageHandler)(MessageType type, const char* text);
// Null restores the default (standard error).
void SetMessageHandler(MessageHandler handler);
void Message(MessageType type, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ---- Base interfaces --------------------------------------------------------------------------

class NonCopyable
{
protected:
    NonCopyable() = default;
    ~NonCopyable() = default;

public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

// An object the kit hands out or takes over, freed by its own Release (through the allocator
// that made it).
class IGeoReleasable : public NonCopyable
{
public:
    virtual void Release() = 0;
    virtual ~IGeoReleasable() = default;
};

// 128-bit identifier of kit objects: the first 16 bytes of a system, probe-set or workspace
// object. Ordered as two unsigned 64-bit words, A first.
struct GeoGuid
{
    uint64_t A = 0;
    uint64_t B = 0;

    bool operator==(const GeoGuid&) const = default;
    bool operator<(const GeoGuid& o) const { return A != o.A ? A < o.A : B < o.B; }
    static GeoGuid Invalid() { return GeoGuid{~0ull, ~0ull}; }
};
static_assert(sizeof(GeoGuid) == 16, "GUIDs are 16 bytes");

// ---- Streams ----------------------------------------------------------------------------------

// What the kit's deserialisers and writers transfer through. Read and Write return the number of
// whole items transferred; a stream that failed once answers false to IsOk for good.
class IGeoStream
{
public:
    virtual ~IGeoStream() = default;
    virtual size_t Write(const void* data, size_t itemSize, size_t itemCount) = 0;
    virtual size_t Read(void* data, size_t itemSize, size_t itemCount) = 0;
    // Moves the position by a signed distance; the kit's default seeks from the current position.
    virtual bool Skip(int64_t distance) { return SetPosition(static_cast<int64_t>(GetPosition()) + distance); }
    virtual uint64_t GetPosition() const = 0;
    virtual bool SetPosition(int64_t position) = 0;
    virtual bool IsEof() const = 0;
    virtual bool IsOk() const = 0;
};

// Whether the stream holds `length` more bytes from its position (it reads the last of them);
// the position is kept. Readers call it before they allocate for a length read from a stream.
bool StreamHolds(IGeoStream& stream, uint64_t length);

// A stream over memory: reads from a fixed buffer, or writes into a growing one the stream owns
// (kit allocator). Used by the kit's writers in tests and fixtures.
class MemoryStream : public IGeoStream
{
public:
    // Writing stream, empty.
    MemoryStream();
    // Reading stream over data that must outlive it.
    MemoryStream(const void* data, size_t size);
    ~MemoryStream() override;

    size_t Write(const void* data, size_t itemSize, size_t itemCount) override;
    size_t Read(void* data, size_t itemSize, size_t itemCount) override;
    uint64_t GetPosition() const override { return m_Position; }
    bool SetPosition(int64_t position) override;
    bool IsEof() const override { return m_Position >= m_Size; }
    bool IsOk() const override { return m_Ok; }

    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }

private:
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
    uint64_t m_Position = 0;
    bool m_Owned = false;
    bool m_Ok = true;
};

// ---- Precomputed RGB texture ------------------------------------------------------------------

// A width x height image of 4-byte texels (red, green, blue, unused), the precomputed colour of
// a system's output texels. File form: uint32 magic 0x58424752 ("RGBX"), uint32 version 1,
// int32 width, int32 height, width x height x 4 bytes.
class GeoRGBXTexture : public IGeoReleasable
{
public:
    static constexpr uint32_t kMagic = 0x58424752;
    static constexpr uint32_t kVersion = 1;

    // Null when the size is negative, the product overflows or memory is short.
    static GeoRGBXTexture* Create(int32_t width, int32_t height);
    void Release() override;

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    // Row-major, 4 bytes per texel, rows of width x 4 bytes. Null for an empty texture.
    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }

private:
    GeoRGBXTexture() = default;
    ~GeoRGBXTexture() override = default;

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint8_t* m_Data = nullptr;
};

// Reads a texture in the file form above. Null, with a kit error, for a wrong magic, a size that
// the stream cannot hold, or a short stream; null without a message for a wrong version.
GeoRGBXTexture* ReadRGBXTexture(IGeoStream& stream);
bool WriteRGBXTexture(IGeoStream& stream, const GeoRGBXTexture& texture);
} // namespace Geo
