#include "Runtime/Meshes/VertexData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/FloatToHalfTables.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/HalfFloat.h"
#include "Runtime/Serialize/SerializeTransfer.h"

const VertexChannelFormats kDefaultChannelFormats = {
    {kChannelFormatFloat, 3}, {kChannelFormatFloat, 3}, {kChannelFormatUNorm8, 4}, {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2},  {kChannelFormatFloat, 4},
};
const VertexStreamsLayout kVertexStreamsDefault = {{0xFF, 0, 0, 0}};
const VertexStreamsLayout kVertexStreamsSkinned = {{0x83, 0x7C, 0, 0}};

int CompareVertexChannelsLayout(const VertexChannelsLayout& a, const VertexChannelsLayout& b)
{
    return std::memcmp(&a, &b, sizeof(VertexChannelsLayout));
}

uint32_t GetVertexFormatSize(uint32_t format)
{
    static const uint8_t kSizes[5] = {4, 2, 1, 1, 4};
    return format < 5 ? kSizes[format] : 0;
}

uint32_t CalculateVertexStride(uint32_t channelMask, const VertexChannelFormats formats, uint8_t* offsetsOut)
{
    uint32_t stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        if (offsetsOut != nullptr)
            offsetsOut[c] = static_cast<uint8_t>(stride);
        stride += GetVertexFormatSize(formats[c].format) * formats[c].dimension;
    }
    return stride;
}

uint32_t BuildVertexChannelsLayoutMixed(uint32_t maskA, const VertexChannelFormats formatsA, uint32_t maskB,
                                        const VertexChannelFormats formatsB, VertexChannelsLayout& layoutOut)
{
    uint32_t stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const uint32_t bit = 1u << c;
        if (!((maskA | maskB) & bit))
            continue;
        const ChannelFormat& f = (maskA & bit) ? formatsA[c] : formatsB[c];
        layoutOut.channels[c] = {0, static_cast<uint8_t>(stride), f.format, f.dimension};
        stride += GetVertexFormatSize(f.format) * f.dimension;
    }
    return stride;
}

uint32_t BuildVertexChannelsLayout(uint32_t channelMask, const VertexChannelFormats formats,
                                   VertexChannelsLayout& layoutOut)
{
    return BuildVertexChannelsLayoutMixed(channelMask, formats, 0, formats, layoutOut);
}

namespace
{
template<uint32_t kSize>
void CopyStridedFixed(uint8_t* dest, size_t destStride, const uint8_t* source, size_t sourceStride, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, dest += destStride, source += sourceStride)
        std::memcpy(dest, source, kSize);
}
} // namespace

void CopyStridedElements(uint8_t* dest, size_t destStride, const uint8_t* source, size_t sourceStride, uint32_t size,
                         uint32_t count)
{
    if (count == 0 || size == 0)
        return;
    if (destStride == size && sourceStride == size)
    {
        std::memcpy(dest, source, size_t(size) * count);
        return;
    }
    switch (size)
    {
        case 4: CopyStridedFixed<4>(dest, destStride, source, sourceStride, count); return;
        case 8: CopyStridedFixed<8>(dest, destStride, source, sourceStride, count); return;
        case 12: CopyStridedFixed<12>(dest, destStride, source, sourceStride, count); return;
        case 16: CopyStridedFixed<16>(dest, destStride, source, sourceStride, count); return;
    }
    for (uint32_t i = 0; i < count; ++i, dest += destStride, source += sourceStride)
        std::memcpy(dest, source, size);
}

uint8_t* AllocateVertexDataBlock(uint32_t size)
{
    void* block = LabeledMalloc(size_t(size) + 16, 32, kMemVertexData, 0, __FILE__, __LINE__);
    if (block != nullptr)
        std::memset(block, 0, size_t(size) + 16);
    return static_cast<uint8_t*>(block);
}

void FreeVertexDataBlock(uint8_t* block)
{
    if (block != nullptr)
        LabeledFree(block, kMemVertexData);
}

// ---- Object --------------------------------------------------------------------------------

VertexData::VertexData()
    : m_VertexSize(0)
    , m_Data(nullptr)
    , m_CurrentChannels(0)
    , m_VertexCount(0)
    , m_DataSize(0)
    , m_Batchable(true)
    , m_IsView(false)
{
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(m_Streams, 0, sizeof(m_Streams));
}

VertexData::VertexData(const VertexData& other) : VertexData()
{
    std::memcpy(m_Channels, other.m_Channels, sizeof(m_Channels));
    std::memcpy(m_Streams, other.m_Streams, sizeof(m_Streams));
    m_VertexSize = other.m_VertexSize;
    m_CurrentChannels = other.m_CurrentChannels;
    m_VertexCount = other.m_VertexCount;
    m_DataSize = other.m_DataSize;
    m_Batchable = other.m_Batchable;
    if (other.m_Data != nullptr)
    {
        AllocateBlock(m_DataSize);
        if (m_Data != nullptr)
            std::memcpy(m_Data, other.m_Data, m_DataSize);
    }
}

VertexData::~VertexData()
{
    if (!m_IsView)
        FreeVertexDataBlock(m_Data);
}

void VertexData::FreeData()
{
    if (!m_IsView)
        FreeVertexDataBlock(m_Data);
    m_Data = nullptr;
}

void VertexData::AllocateBlock(uint32_t dataSize)
{
    FreeData();
    m_IsView = false;
    m_Data = AllocateVertexDataBlock(dataSize);
}

bool VertexData::HasDataForLayout() const
{
    uint64_t needed = 0;
    for (int s = 0; s < 4; ++s)
        if (m_Streams[s].channelMask != 0)
            needed = std::max<uint64_t>(needed,
                                        uint64_t(m_Streams[s].offset) + uint64_t(m_Streams[s].stride) * m_VertexCount);
    return needed == 0 || (m_Data != nullptr && needed <= m_DataSize);
}

VertexChannelsLayout VertexData::GetLayout() const
{
    VertexChannelsLayout layout;
    std::memcpy(layout.channels, m_Channels, sizeof(m_Channels));
    return layout;
}

void VertexData::GetChannelFormats(VertexChannelFormats out) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        out[c] = {m_Channels[c].format, m_Channels[c].dimension};
}

VertexStreamsLayout VertexData::GetStreamMasks() const
{
    return {{m_Streams[0].channelMask, m_Streams[1].channelMask, m_Streams[2].channelMask, m_Streams[3].channelMask}};
}

ChannelIterator VertexData::GetChannelIterator(int32_t channel, uint32_t firstVertex) const
{
    if (channel < 0 || channel >= kShaderChannelCount || m_Data == nullptr || m_Channels[channel].dimension == 0)
        return {nullptr, 1};
    const ChannelInfo& info = m_Channels[channel];
    const StreamInfo& stream = m_Streams[info.stream & 3];
    return {m_Data + stream.offset + info.offset + size_t(firstVertex) * stream.stride, stream.stride};
}

void VertexData::UpdateBatchable()
{
    const int kPositional[3] = {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTangent};
    for (int c : kPositional)
        if (m_Channels[c].dimension != 0 && m_Channels[c].format != kChannelFormatFloat)
        {
            m_Batchable = false;
            return;
        }
    uint32_t texCoordBytes = 0;
    for (int c = kShaderChannelTexCoord0; c <= kShaderChannelTexCoord3; ++c)
        texCoordBytes += GetVertexFormatSize(m_Channels[c].format) * m_Channels[c].dimension;
    m_Batchable = (texCoordBytes % 4) == 0;
}

void VertexData::UpdateStreams(uint32_t vertexCount, uint32_t add, uint32_t remove, const VertexStreamsLayout& streams,
                               const VertexChannelFormats formats)
{
    const uint32_t wanted = add | (m_CurrentChannels & ~remove);
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    m_VertexSize = 0;
    uint64_t offset = 0;
    for (int s = 0; s < 4; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        const uint32_t mask = wanted & streams.channelMasks[s];
        stream.channelMask = mask;
        m_CurrentChannels |= mask;
        uint32_t stride = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (!(mask & (1u << c)))
                continue;
            ChannelInfo& channel = m_Channels[c];
            channel.stream = static_cast<uint8_t>(s);
            channel.offset = static_cast<uint8_t>(stride);
            if (add & (1u << c))
            {
                channel.format = formats[c].format;
                channel.dimension = formats[c].dimension;
            }
            stride += GetVertexFormatSize(channel.format) * channel.dimension;
        }
        stream.stride = static_cast<uint8_t>(stride);
        if (mask == 0)
        {
            stream.offset = 0;
            stream.stride = 0;
            continue;
        }
        offset = (offset + 15) & ~uint64_t(15);
        stream.offset = static_cast<uint32_t>(offset);
        offset += uint64_t(vertexCount) * stride;
        m_VertexSize += stride;
    }
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (!(m_CurrentChannels & (1u << c)))
            m_Channels[c] = {0, 0, 0, 0};
    m_DataSize = static_cast<uint32_t>(offset);
    UpdateBatchable();
}

void VertexData::Resize(uint32_t vertexCount, uint32_t add, uint32_t remove, const VertexStreamsLayout& streams,
                        const VertexChannelFormats formats)
{
    ChannelInfo oldChannels[kShaderChannelCount];
    StreamInfo oldStreams[4];
    std::memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    uint8_t* oldData = m_Data;
    const bool oldIsView = m_IsView;
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    const uint32_t oldSize = m_DataSize;

    UpdateStreams(vertexCount, add, remove, streams, formats);

    if (vertexCount == 0)
    {
        FreeData();
        return;
    }
    const bool sameLayout = std::memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
                            std::memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0;
    if (oldData != nullptr && !oldIsView && sameLayout && m_DataSize == oldSize)
        return; // the block already has this size and layout
    if (oldData != nullptr && !oldIsView && sameLayout)
    {
        void* block = LabeledRealloc(oldData, size_t(m_DataSize) + 16, 32, kMemVertexData, 0, __FILE__, __LINE__);
        if (block == nullptr)
            return; // the old block stays valid and owned
        m_Data = static_cast<uint8_t*>(block);
        if (m_DataSize > oldSize)
            std::memset(m_Data + oldSize, 0, m_DataSize - oldSize);
        std::memset(m_Data + m_DataSize, 0, 16);
        return;
    }
    m_Data = AllocateVertexDataBlock(m_DataSize);
    m_IsView = false;
    if (oldData != nullptr && m_Data != nullptr)
        CopyChannels(std::min(oldCount, vertexCount), oldMask & m_CurrentChannels, oldStreams, oldChannels, oldData,
                     m_Streams, m_Channels, m_Data);
    if (oldData != nullptr && !oldIsView)
        FreeVertexDataBlock(oldData);
}

bool VertexData::ResizeForOverwrite(uint32_t vertexCount, const VertexStreamsLayout& streams)
{
    VertexChannelFormats formats;
    GetChannelFormats(formats);
    FreeData();
    m_IsView = false;
    UpdateStreams(vertexCount, 0, 0, streams, formats);
    if (vertexCount == 0)
        return true;
    m_Data = static_cast<uint8_t*>(LabeledMalloc(size_t(m_DataSize) + 16, 32, kMemVertexData, 0, __FILE__, __LINE__));
    if (m_Data == nullptr)
        return false;
    // Streams start 16-byte aligned: the bytes before each one that the stream before left.
    size_t end = 0;
    for (int s = 0; s < 4; ++s)
    {
        if (m_Streams[s].channelMask == 0)
            continue;
        if (m_Streams[s].offset > end)
            std::memset(m_Data + end, 0, m_Streams[s].offset - end);
        end = size_t(m_Streams[s].offset) + size_t(m_Streams[s].stride) * vertexCount;
    }
    std::memset(m_Data + end, 0, size_t(m_DataSize) + 16 - end);
    return true;
}

void VertexData::VertexDataWithChannels(const VertexData& source, uint32_t channelMask, VertexData& out)
{
    out.FreeData();
    out.m_CurrentChannels = 0;
    std::memset(out.m_Channels, 0, sizeof(out.m_Channels));
    VertexChannelFormats formats;
    source.GetChannelFormats(formats);
    out.UpdateStreams(source.m_VertexCount, channelMask & source.m_CurrentChannels, 0, source.GetStreamMasks(),
                      formats);
    out.AllocateBlock(out.m_DataSize);
    if (out.m_Data == nullptr || source.m_Data == nullptr)
        return;
    if (out.m_DataSize == source.m_DataSize)
        std::memcpy(out.m_Data, source.m_Data, out.m_DataSize);
    else
        CopyChannels(source.m_VertexCount, out.m_CurrentChannels, source.m_Streams, source.m_Channels, source.m_Data,
                     out.m_Streams, out.m_Channels, out.m_Data);
}

void VertexData::SetChannelsToDefault(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & (1u << c)) || !HasChannel(c))
            continue;
        ChannelIterator it = GetChannelIterator(c, firstVertex);
        if (it.pointer == nullptr)
            continue;
        const uint32_t size = GetVertexFormatSize(m_Channels[c].format) * m_Channels[c].dimension;
        const int fill = c == kShaderChannelColor ? 0xFF : 0;
        for (uint32_t i = 0; i < vertexCount; ++i)
            std::memset(it.pointer + size_t(i) * it.stride, fill, size);
    }
}

void VertexData::SwapEndianess()
{
    if (m_Data == nullptr)
        return;
    for (int s = 0; s < 4; ++s)
    {
        const StreamInfo& stream = m_Streams[s];
        if (stream.stride == 0)
            continue;
        for (uint32_t v = 0; v < m_VertexCount; ++v)
        {
            uint8_t* p = m_Data + stream.offset + size_t(v) * stream.stride;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                if (!(stream.channelMask & (1u << c)))
                    continue;
                const ChannelInfo& channel = m_Channels[c];
                const uint32_t componentSize = GetVertexFormatSize(channel.format);
                for (uint32_t k = 0; k < channel.dimension; ++k, p += componentSize)
                {
                    if (channel.format == kChannelFormatFloat)
                    {
                        std::swap(p[0], p[3]);
                        std::swap(p[1], p[2]);
                    }
                    else if (channel.format == kChannelFormatFloat16)
                        std::swap(p[0], p[1]);
                }
            }
        }
    }
}

void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_Batchable, other.m_Batchable);
    std::swap(m_IsView, other.m_IsView);
}

void VertexData::InitSingleChannelView(void* externalMemory, uint32_t vertexCount, ShaderChannel channel,
                                       ChannelFormat formatAndDimension)
{
    FreeData();
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(m_Streams, 0, sizeof(m_Streams));
    const uint32_t size = GetVertexFormatSize(formatAndDimension.format) * formatAndDimension.dimension;
    m_Channels[channel] = {0, 0, formatAndDimension.format, formatAndDimension.dimension};
    m_Streams[0] = {1u << channel, 0, static_cast<uint8_t>(size)};
    m_VertexSize = size;
    m_CurrentChannels = 1u << channel;
    m_VertexCount = vertexCount;
    m_DataSize = vertexCount * size;
    m_Data = static_cast<uint8_t*>(externalMemory);
    m_IsView = true;
    UpdateBatchable();
}

void VertexData::ReleaseView()
{
    if (m_IsView)
    {
        m_Data = nullptr;
        m_IsView = false;
    }
}

// ---- Copying and conversion ------------------------------------------------------------------

namespace
{
float ReadComponent(const uint8_t* p, uint32_t format)
{
    switch (format)
    {
        case kChannelFormatFloat:
        {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
        case kChannelFormatFloat16:
        {
            uint16_t h;
            std::memcpy(&h, p, 2);
            return HalfToFloat(h);
        }
        case kChannelFormatUNorm8: return *p / 255.0f;
        case kChannelFormatSNorm8: return static_cast<int8_t>(*p) * 0.007874016f;
    }
    return 0.0f;
}

void WriteComponent(uint8_t* p, uint32_t format, float v)
{
    switch (format)
    {
        case kChannelFormatFloat: std::memcpy(p, &v, 4); break;
        case kChannelFormatFloat16:
        {
            const uint16_t h = FloatToHalfTableDriven(v);
            std::memcpy(p, &h, 2);
            break;
        }
        case kChannelFormatUNorm8:
        {
            const float c = std::min(std::max(v, 0.0f), 1.0f);
            *p = static_cast<uint8_t>(c * 255.0f + 0.5f);
            break;
        }
        case kChannelFormatSNorm8:
        {
            const float c = std::min(std::max(v, -1.0f), 1.0f);
            *p = static_cast<uint8_t>(static_cast<int8_t>(std::floor(c * 127.0f + 0.5f)));
            break;
        }
    }
}

bool IsSupportedConversion(uint32_t from, uint32_t to)
{
    if (to == kChannelFormatFloat)
        return from == kChannelFormatFloat16 || from == kChannelFormatUNorm8 || from == kChannelFormatSNorm8;
    if (from == kChannelFormatFloat)
        return to == kChannelFormatFloat16 || to == kChannelFormatUNorm8 || to == kChannelFormatSNorm8;
    return false;
}
} // namespace

void VertexData::CopyChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* sourceStreams,
                              const ChannelInfo* sourceChannels, const uint8_t* sourceData,
                              const StreamInfo* destStreams, const ChannelInfo* destChannels, uint8_t* destData)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        const ChannelInfo& sc = sourceChannels[c];
        const ChannelInfo& dc = destChannels[c];
        if (sc.dimension == 0 || dc.dimension == 0)
            continue;
        const StreamInfo& ss = sourceStreams[sc.stream & 3];
        const StreamInfo& ds = destStreams[dc.stream & 3];
        const uint8_t* src = sourceData + ss.offset + sc.offset;
        uint8_t* dst = destData + ds.offset + dc.offset;
        const uint32_t sourceSize = GetVertexFormatSize(sc.format) * sc.dimension;
        const uint32_t destSize = GetVertexFormatSize(dc.format) * dc.dimension;
        if (sc.format == dc.format)
        {
            const uint32_t copy = std::min(sourceSize, destSize);
            CopyStridedElements(dst, ds.stride, src, ss.stride, copy, vertexCount);
            if (destSize > copy)
                for (uint32_t v = 0; v < vertexCount; ++v)
                    std::memset(dst + size_t(v) * ds.stride + copy, 0, destSize - copy);
            continue;
        }
        if (!IsSupportedConversion(sc.format, dc.format))
        {
            LogErrorMessage("Unsupported conversion of vertex formats");
            continue;
        }
        const uint32_t sourceComponent = GetVertexFormatSize(sc.format);
        const uint32_t destComponent = GetVertexFormatSize(dc.format);
        const uint32_t common = std::min(sc.dimension, dc.dimension);
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            const uint8_t* s = src + size_t(v) * ss.stride;
            uint8_t* d = dst + size_t(v) * ds.stride;
            uint32_t k = 0;
            for (; k < common; ++k)
                WriteComponent(d + k * destComponent, dc.format, ReadComponent(s + k * sourceComponent, sc.format));
            for (; k < dc.dimension; ++k)
                WriteComponent(d + k * destComponent, dc.format, (k == 3 && c == kShaderChannelVertex) ? 1.0f : 0.0f);
        }
    }
}

void VertexData::ConvertChannelsFrom(uint32_t vertexCount, uint32_t channelMask, const VertexData& source,
                                     VertexData& dest)
{
    if (source.m_Data == nullptr || dest.m_Data == nullptr)
        return;
    CopyChannels(vertexCount, channelMask, source.m_Streams, source.m_Channels, source.m_Data, dest.m_Streams,
                 dest.m_Channels, dest.m_Data);
}

// ---- Serialization ---------------------------------------------------------------------------

namespace
{
// One stored channel descriptor: four "UInt8" fields.
struct StoredChannelInfo
{
    DECLARE_SERIALIZE_NO_PPTR(ChannelInfo)
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;
};

template<class TransferFunction>
void StoredChannelInfo::Transfer(TransferFunction& transfer)
{
    TRANSFER(stream);
    TRANSFER(offset);
    TRANSFER(format);
    TRANSFER(dimension);
}
} // namespace

template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return; // vertex bytes hold no references
    else
    {
        dynamic_array<StoredChannelInfo> stored(kMemTempAlloc);
        uint32_t currentChannels = m_CurrentChannels;
        // Vertex data whose block was dropped (an unreadable mesh after its upload) is stored as
        // its layout without vertices.
        uint32_t vertexCount = m_Data != nullptr ? m_VertexCount : 0;
        if constexpr (!TransferFunction::IsReading())
        {
            stored.resize_initialized(kShaderChannelCount);
            for (int c = 0; c < kShaderChannelCount; ++c)
                stored[c] = {m_Channels[c].stream, m_Channels[c].offset, m_Channels[c].format, m_Channels[c].dimension};
        }
        transfer.Transfer(currentChannels, "m_CurrentChannels");
        transfer.Transfer(vertexCount, "m_VertexCount");
        transfer.Transfer(stored, "m_Channels");

        uint32_t byteCount = 0;
        if constexpr (!TransferFunction::IsReading())
        {
            byteCount = m_Data != nullptr ? m_DataSize : 0;
            transfer.TransferTypelessData(byteCount, "m_DataSize");
            transfer.TransferTypelessDataBytes(byteCount, m_Data);
        }
        else
        {
            FreeData();
            m_StoredLayoutDamaged = false;
            std::memset(m_Channels, 0, sizeof(m_Channels));
            std::memset(m_Streams, 0, sizeof(m_Streams));
            m_CurrentChannels = currentChannels;
            if (stored.size() == 0)
            {
                m_CurrentChannels = (currentChannels & 0x1F) | ((currentChannels & 0x20) << 2);
            }
            else if (stored.size() == 6)
            {
                const int kTargets[6] = {0, 1, 2, 3, 4, 7};
                for (int i = 0; i < 6; ++i)
                    m_Channels[kTargets[i]] = {stored[i].stream, stored[i].offset, stored[i].format,
                                               stored[i].dimension};
                if (m_Channels[kShaderChannelColor].format == kChannelFormatUNorm8 &&
                    m_Channels[kShaderChannelColor].dimension != 0)
                    m_Channels[kShaderChannelColor].dimension = 4;
            }
            else if (stored.size() == 8)
            {
                for (int c = 0; c < kShaderChannelCount; ++c)
                    m_Channels[c] = {stored[c].stream, stored[c].offset, stored[c].format, stored[c].dimension};
            }
            else
            {
                LogErrorMessage("Unknown shader channel count");
                m_CurrentChannels = 0;
            }
            // Descriptors no writer produces (stream above 3, unknown format, more than four
            // components) would address memory outside the block: the layout is refused whole.
            for (int c = 0; c < kShaderChannelCount; ++c)
                if (m_Channels[c].dimension != 0 &&
                    (m_Channels[c].stream > 3 || m_Channels[c].format > kChannelFormatFormat4 ||
                     m_Channels[c].dimension > 4))
                    m_StoredLayoutDamaged = true;
            VertexStreamsLayout streams = {{0, 0, 0, 0}};
            uint32_t present = 0;
            VertexChannelFormats formats;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                formats[c] = {m_Channels[c].format, m_Channels[c].dimension};
                if (m_Channels[c].dimension != 0 && !m_StoredLayoutDamaged)
                {
                    streams.channelMasks[m_Channels[c].stream] |= 1u << c;
                    present |= 1u << c;
                }
            }
            if (m_StoredLayoutDamaged)
            {
                std::memset(m_Channels, 0, sizeof(m_Channels));
                m_CurrentChannels = 0;
                UpdateStreams(0, 0, kShaderChannelsAll, kVertexStreamsDefault, kDefaultChannelFormats);
            }
            else if (present != 0)
                UpdateStreams(vertexCount, present, ~present, streams, formats);
            else
            {
                const uint32_t add = m_CurrentChannels;
                m_CurrentChannels = 0;
                UpdateStreams(vertexCount, add, ~add, kVertexStreamsDefault, kDefaultChannelFormats);
            }
            const uint32_t layoutSize = m_DataSize;
            transfer.TransferTypelessData(byteCount, "m_DataSize");
            if (m_StoredLayoutDamaged || byteCount < layoutSize)
            {
                // Fewer bytes than the layout needs would be read past: refused, reported by the owner.
                if (byteCount < layoutSize)
                    m_StoredLayoutDamaged = true;
                transfer.TransferTypelessDataBytes(byteCount, nullptr);
                std::memset(m_Channels, 0, sizeof(m_Channels));
                m_CurrentChannels = 0;
                UpdateStreams(0, 0, kShaderChannelsAll, kVertexStreamsDefault, kDefaultChannelFormats);
                return;
            }
            m_DataSize = byteCount;
            if (byteCount != 0)
            {
                AllocateBlock(byteCount);
                transfer.TransferTypelessDataBytes(byteCount, m_Data);
            }
            else
                transfer.TransferTypelessDataBytes(0, nullptr);
        }
    }
}

INSTANTIATE_TEMPLATE_TRANSFER(VertexData)
