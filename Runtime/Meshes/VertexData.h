#pragma once
// VertexData: every per-vertex attribute of a mesh in one memory block. The block holds up to
// four streams; each of the eight channels (position, normal, colour, four texture coordinates,
// tangent) lives in one stream at a byte offset inside the stream's vertex, with a component
// format and a component count.
//
//     VertexData vertices;
//     vertices.Resize(3, (1 << kShaderChannelVertex) | (1 << kShaderChannelNormal), 0,
//                     kVertexStreamsDefault, kDefaultChannelFormats);      // zeroed block
//     ChannelIterator positions = vertices.GetChannelIterator(kShaderChannelVertex, 0);
//     float* first = reinterpret_cast<float*>(positions.pointer);        // vertex 0
//     positions.pointer + 2 * positions.stride;                           // vertex 2
//
// The block is always dataSize + 16 bytes, 32-byte aligned, label "VertexData", zero-filled when
// allocated: the 16 spare bytes let 16-byte vector loads at the last vertex stay inside it.
// Layout changes (UpdateStreams) never touch the block; Resize keeps or converts the content.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/SerializeUtility.h"

enum ShaderChannel : int32_t
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
    kShaderChannelCount = 8,
};

enum : uint32_t
{
    kShaderChannelsAll = 0xFF,
    kShaderChannelsTexCoords = 0x78,
};

enum VertexChannelFormat : uint8_t
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatUNorm8 = 2,
    kChannelFormatSNorm8 = 3,
    kChannelFormatFormat4 = 4, // stored and copied, never converted
};

// One (format, dimension) pair; the eight of a layout are a VertexChannelFormats table.
struct ChannelFormat
{
    uint8_t format;
    uint8_t dimension;
};
typedef ChannelFormat VertexChannelFormats[kShaderChannelCount];

// Position and normal Float x3, colour UNorm8 x4, texture coordinates Float x2, tangent Float x4.
extern const VertexChannelFormats kDefaultChannelFormats;

struct StreamInfo
{
    uint32_t channelMask;
    uint32_t offset; // of the stream inside the block
    uint8_t stride;  // bytes per vertex of the stream
};

// Which channels go to which of the four streams.
struct VertexStreamsLayout
{
    uint32_t channelMasks[4];
};
extern const VertexStreamsLayout kVertexStreamsDefault; // {0xFF, 0, 0, 0}
extern const VertexStreamsLayout kVertexStreamsSkinned; // {0x83, 0x7C, 0, 0}

// The eight channel descriptors as one 32-byte value; the key of vertex formats and declarations.
typedef VertexChannelsInfo VertexChannelsLayout;
// Byte-wise unsigned order of the 32 bytes: < 0, 0 or > 0.
int CompareVertexChannelsLayout(const VertexChannelsLayout& a, const VertexChannelsLayout& b);

// A pointer to one channel's value in a vertex and the step to the next vertex.
struct ChannelIterator
{
    uint8_t* pointer;
    uint32_t stride;
};

// Bytes of one component of the format (0 for unknown formats).
uint32_t GetVertexFormatSize(uint32_t format);
// For the channels of the mask in channel order: each channel's offset (when offsetsOut is given)
// as the running sum of the element sizes before it; returns the total.
uint32_t CalculateVertexStride(uint32_t channelMask, const VertexChannelFormats formats, uint8_t* offsetsOut);
// The same walk writing {stream 0, offset, format, dimension} for each channel of the mask;
// channels outside it are left as they are. Returns the stride (0 for an empty mask).
uint32_t BuildVertexChannelsLayout(uint32_t channelMask, const VertexChannelFormats formats,
                                   VertexChannelsLayout& layoutOut);
uint32_t BuildVertexChannelsLayoutMixed(uint32_t maskA, const VertexChannelFormats formatsA, uint32_t maskB,
                                        const VertexChannelFormats formatsB, VertexChannelsLayout& layoutOut);

class VertexData
{
public:
    DECLARE_SERIALIZE_NO_PPTR(VertexData)

    VertexData();
    ~VertexData();
    VertexData(const VertexData& other);
    VertexData& operator=(const VertexData&) = delete;

    // A new object with the channels of the mask the source has, in the source's stream masks and
    // formats, holding the source's vertices.
    static void VertexDataWithChannels(const VertexData& source, uint32_t channelMask, VertexData& out);

    // Recomputes the layout; the block is not touched. `formats` supplies the channels being added.
    void UpdateStreams(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                       const VertexStreamsLayout& streams, const VertexChannelFormats formats);
    // A new layout with the data kept: count 0 frees the block; an unchanged layout reallocates in
    // place and zeroes the added tail; otherwise the common channels are copied or converted.
    void Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const VertexStreamsLayout& streams,
                const VertexChannelFormats formats);
    // A new block for `vertexCount` vertices of the current channels and formats in `streams`, for
    // a caller that writes every channel of every vertex next: the old contents are dropped and
    // the channels' bytes left as allocated; only the bytes no channel covers (the gaps between
    // streams and the 16 spare bytes) are zeroed. False when no block could be allocated.
    bool ResizeForOverwrite(uint32_t vertexCount, const VertexStreamsLayout& streams);
    void FreeData();
    // Fills a run of vertices: 0xFF bytes for colours (white), zero bytes otherwise.
    void SetChannelsToDefault(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask);
    // Byte order swap of Float and Float16 components in place.
    void SwapEndianess();
    void Swap(VertexData& other);
    // Turns an empty object into a one-channel view over memory the caller owns (never freed
    // through this object: call ReleaseView before it is destroyed).
    void InitSingleChannelView(void* externalMemory, uint32_t vertexCount, ShaderChannel channel,
                               ChannelFormat formatAndDimension);
    void ReleaseView();

    // Copies or converts channel contents between two layouts. Unsupported format pairs log
    // "Unsupported conversion of vertex formats" and leave that channel of the destination.
    static void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* sourceStreams,
                             const ChannelInfo* sourceChannels, const uint8_t* sourceData,
                             const StreamInfo* destStreams, const ChannelInfo* destChannels, uint8_t* destData);
    static void ConvertChannelsFrom(uint32_t vertexCount, uint32_t channelMask, const VertexData& source,
                                    VertexData& dest);

    void GetChannelFormats(VertexChannelFormats out) const;
    VertexStreamsLayout GetStreamMasks() const;
    // Null (stride 1) for channel -1, no data or an absent channel.
    ChannelIterator GetChannelIterator(int32_t channel, uint32_t firstVertex) const;

    bool HasChannel(int32_t channel) const
    {
        return channel >= 0 && channel < kShaderChannelCount && m_Channels[channel].dimension != 0;
    }
    const ChannelInfo& GetChannel(int32_t channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const StreamInfo& GetStream(int32_t stream) const { return m_Streams[stream]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    VertexChannelsLayout GetLayout() const;
    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint64_t GetVertexSize() const { return m_VertexSize; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    bool IsBatchable() const { return m_Batchable; }
    // Bytes [0, dataSize) of the block, or true when none are needed.
    bool HasDataForLayout() const;
    // Set by a read that met descriptors or a data size no writer produces; the data is then
    // empty and the owner reports it.
    bool WasStoredLayoutDamaged() const { return m_StoredLayoutDamaged; }

private:
    void AllocateBlock(uint32_t dataSize);
    void UpdateBatchable();

    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_Streams[4];
    uint64_t m_VertexSize;
    uint8_t* m_Data;
    uint32_t m_CurrentChannels;
    uint32_t m_VertexCount;
    uint32_t m_DataSize;
    bool m_Batchable;
    bool m_IsView;
    bool m_StoredLayoutDamaged = false;
};

// Copies `count` elements of `size` bytes from one strided run to another: one copy when both are
// packed, fixed-size moves for the usual element sizes.
void CopyStridedElements(uint8_t* dest, size_t destStride, const uint8_t* source, size_t sourceStride, uint32_t size,
                         uint32_t count);

// Allocates a zeroed block of size + 16 bytes (32-byte aligned, label "VertexData"); null on failure.
uint8_t* AllocateVertexDataBlock(uint32_t size);
void FreeVertexDataBlock(uint8_t* block);
