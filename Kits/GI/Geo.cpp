#include "Kits/GI/Geo.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Geo
{
namespace
{
AnsiAllocator g_DefaultAllocator;
std::atomic<MemoryAllocator*> g_Allocator{nullptr};
std::atomic<MessageHandler> g_MessageHandler{nullptr};

void DefaultMessage(MessageType type, const char* text)
{
    static const char* const kPrefix[] = {"", "warning: ", "error: "};
    std::fprintf(stderr, "GI kit %s%s\n", kPrefix[type >= 0 && type <= 2 ? type : 0], text);
}
} // namespace

void* AnsiAllocator::AlignedMalloc(size_t size, size_t alignment, const char*)
{
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size == 0 ? 1 : size) != 0)
        return nullptr;
    return block;
}

void AnsiAllocator::AlignedFree(void* block)
{
    std::free(block);
}

void SetMemoryAllocator(MemoryAllocator* allocator)
{
    g_Allocator.store(allocator);
}

MemoryAllocator* GetMemoryAllocator()
{
    MemoryAllocator* allocator = g_Allocator.load();
    return allocator != nullptr ? allocator : &g_DefaultAllocator;
}

void* AlignedMalloc(size_t size, size_t alignment, const char* text)
{
    return GetMemoryAllocator()->AlignedMalloc(size, alignment, text);
}

void AlignedFree(void* block)
{
    if (block != nullptr)
        GetMemoryAllocator()->AlignedFree(block);
}

void SetMessageHandler(MessageHandler handler)
{
    g_MessageHandler.store(handler);
}

void Message(MessageType type, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    MessageHandler handler = g_MessageHandler.load();
    (handler != nullptr ? handler : DefaultMessage)(type, text);
}

bool StreamHolds(IGeoStream& stream, uint64_t length)
{
    if (length == 0)
        return true;
    const uint64_t start = stream.GetPosition();
    if (start + length < start || start + length > static_cast<uint64_t>(INT64_MAX))
        return false;
    uint8_t last = 0;
    stream.SetPosition(static_cast<int64_t>(start + length - 1));
    const bool present = stream.Read(&last, 1, 1) == 1;
    stream.SetPosition(static_cast<int64_t>(start));
    return present;
}

// ---- MemoryStream ---------------------------------------------------------------------------

MemoryStream::MemoryStream() : m_Owned(true)
{
}

MemoryStream::MemoryStream(const void* data, size_t size)
    : m_Data(static_cast<uint8_t*>(const_cast<void*>(data))), m_Size(size), m_Capacity(size)
{
}

MemoryStream::~MemoryStream()
{
    if (m_Owned)
        AlignedFree(m_Data);
}

size_t MemoryStream::Write(const void* data, size_t itemSize, size_t itemCount)
{
    if (!m_Owned || itemSize == 0 || itemCount == 0)
    {
        if (!m_Owned)
            m_Ok = false;
        return 0;
    }
    if (itemCount > SIZE_MAX / itemSize)
    {
        m_Ok = false;
        return 0;
    }
    const size_t length = itemSize * itemCount;
    const size_t end = static_cast<size_t>(m_Position) + length;
    if (end > m_Capacity)
    {
        size_t capacity = m_Capacity < 256 ? 256 : m_Capacity;
        while (capacity < end)
            capacity *= 2;
        uint8_t* grown = static_cast<uint8_t*>(AlignedMalloc(capacity, 16, "MemoryStream"));
        if (grown == nullptr)
        {
            m_Ok = false;
            return 0;
        }
        if (m_Data != nullptr)
            std::memcpy(grown, m_Data, m_Size);
        AlignedFree(m_Data);
        m_Data = grown;
        m_Capacity = capacity;
    }
    if (m_Position > m_Size)
        std::memset(m_Data + m_Size, 0, static_cast<size_t>(m_Position) - m_Size);
    std::memcpy(m_Data + m_Position, data, length);
    m_Position = end;
    if (end > m_Size)
        m_Size = end;
    return itemCount;
}

size_t MemoryStream::Read(void* data, size_t itemSize, size_t itemCount)
{
    if (itemSize == 0 || itemCount == 0)
        return 0;
    const size_t available = m_Position < m_Size ? m_Size - static_cast<size_t>(m_Position) : 0;
    size_t items = available / itemSize;
    if (items > itemCount)
        items = itemCount;
    if (items > 0)
        std::memcpy(data, m_Data + m_Position, items * itemSize);
    m_Position += items * itemSize;
    if (items < itemCount)
        m_Ok = false;
    return items;
}

bool MemoryStream::SetPosition(int64_t position)
{
    m_Position = position < 0 ? 0 : static_cast<uint64_t>(position);
    return true;
}

// ---- GeoRGBXTexture -------------------------------------------------------------------------

GeoRGBXTexture* GeoRGBXTexture::Create(int32_t width, int32_t height)
{
    if (width < 0 || height < 0)
        return nullptr;
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
    if (bytes > (1ull << 32))
        return nullptr;
    void* memory = AlignedMalloc(sizeof(GeoRGBXTexture), 16, "GeoRGBXTexture");
    if (memory == nullptr)
        return nullptr;
    GeoRGBXTexture* texture = new (memory) GeoRGBXTexture();
    texture->m_Width = width;
    texture->m_Height = height;
    if (bytes > 0)
    {
        texture->m_Data = static_cast<uint8_t*>(AlignedMalloc(static_cast<size_t>(bytes), 16, "GeoRGBXTexture data"));
        if (texture->m_Data == nullptr)
        {
            texture->Release();
            return nullptr;
        }
        std::memset(texture->m_Data, 0, static_cast<size_t>(bytes));
    }
    return texture;
}

void GeoRGBXTexture::Release()
{
    AlignedFree(m_Data);
    m_Data = nullptr;
    this->~GeoRGBXTexture();
    AlignedFree(this);
}

GeoRGBXTexture* ReadRGBXTexture(IGeoStream& stream)
{
    uint32_t magicVersion[2] = {0, 0};
    if (stream.Read(magicVersion, 4, 2) != 2)
    {
        Message(kMessageError, "ReadRGBXTexture failed : corrupt data");
        return nullptr;
    }
    if (magicVersion[0] != GeoRGBXTexture::kMagic)
    {
        Message(kMessageError, "ReadRGBXTexture failed : invalid data format");
        return nullptr;
    }
    if (magicVersion[1] != GeoRGBXTexture::kVersion)
        return nullptr;
    int32_t size[2] = {0, 0};
    if (stream.Read(size, 4, 2) != 2 || size[0] < 0 || size[1] < 0 ||
        static_cast<uint64_t>(size[0]) * static_cast<uint64_t>(size[1]) * 4u > (1ull << 32))
    {
        Message(kMessageError, "ReadRGBXTexture failed : corrupt data");
        return nullptr;
    }
    const uint64_t bytes = static_cast<uint64_t>(size[0]) * static_cast<uint64_t>(size[1]) * 4u;
    // The last byte must exist before the texels are allocated.
    if (!StreamHolds(stream, bytes))
    {
        Message(kMessageError, "ReadRGBXTexture failed : corrupt data");
        return nullptr;
    }
    GeoRGBXTexture* texture = GeoRGBXTexture::Create(size[0], size[1]);
    if (texture == nullptr)
        return nullptr;
    if (bytes > 0 && stream.Read(texture->GetData(), 1, static_cast<size_t>(bytes)) != bytes)
    {
        Message(kMessageError, "ReadRGBXTexture failed : corrupt data");
        texture->Release();
        return nullptr;
    }
    return texture;
}

bool WriteRGBXTexture(IGeoStream& stream, const GeoRGBXTexture& texture)
{
    const uint32_t head[2] = {GeoRGBXTexture::kMagic, GeoRGBXTexture::kVersion};
    const int32_t size[2] = {texture.GetWidth(), texture.GetHeight()};
    stream.Write(head, 4, 2);
    stream.Write(size, 4, 2);
    const size_t bytes = static_cast<size_t>(size[0]) * static_cast<size_t>(size[1]) * 4u;
    if (bytes > 0)
        stream.Write(texture.GetData(), 1, bytes);
    return stream.IsOk();
}
} // namespace Geo
