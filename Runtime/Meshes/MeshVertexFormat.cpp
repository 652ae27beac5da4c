#include "Runtime/Meshes/MeshVertexFormat.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
MeshVertexFormatManager* s_Manager = nullptr;
uint32_t s_DefaultableChannels =
    (1u << kShaderChannelNormal) | (1u << kShaderChannelColor) | (1u << kShaderChannelTangent);

// Declarations belong to the device that made them: the next device makes its own.
void ForgetDeviceDeclarations(GfxDevice&)
{
    if (s_Manager != nullptr)
        s_Manager->ForgetDeviceDeclarations();
}

void CreateManager(void*)
{
    if (s_Manager == nullptr)
        s_Manager = new MeshVertexFormatManager();
    AddGfxDeviceCleanupCallback(&ForgetDeviceDeclarations);
}

void DestroyManager(void*)
{
    RemoveGfxDeviceCleanupCallback(&ForgetDeviceDeclarations);
    delete s_Manager;
    s_Manager = nullptr;
}

StaticInitCleanupRegistrar s_ManagerRegistrar(&CreateManager, &DestroyManager);

// Kind and byte offset of the default value of each channel.
struct DefaultSource
{
    int kind;
    uint8_t offset;
};
DefaultSource GetDefaultSource(int channel)
{
    switch (channel)
    {
        case kShaderChannelNormal: return {1, 0};
        case kShaderChannelColor: return {0, 0};
        case kShaderChannelTangent: return {1, 4};
        default: return {0, 4};
    }
}

constexpr uint32_t kMaxStaticFormats = 32;
StaticVertexFormat* s_StaticFormats[kMaxStaticFormats];
uint32_t s_StaticFormatCount = 0;
} // namespace

StaticVertexFormat g_NormalsVertexFormat;
namespace
{
StaticVertexFormat s_SpriteFormats[4];
void RegisterModuleStaticFormats(void*)
{
    if (g_NormalsVertexFormat.channelMask != 0)
        return;
    StaticVertexFormat::Register(g_NormalsVertexFormat, 1u << kShaderChannelNormal);
    const uint32_t v = 1u << kShaderChannelVertex, n = 1u << kShaderChannelNormal, c = 1u << kShaderChannelColor,
                   t0 = 1u << kShaderChannelTexCoord0, t = 1u << kShaderChannelTangent;
    StaticVertexFormat::Register(s_SpriteFormats[0], v | c | t0);
    StaticVertexFormat::Register(s_SpriteFormats[1], v | n | c | t0);
    StaticVertexFormat::Register(s_SpriteFormats[2], v | c | t0 | t);
    StaticVertexFormat::Register(s_SpriteFormats[3], v | n | c | t0 | t);
}
StaticInitCleanupRegistrar s_StaticFormatsRegistrar(&RegisterModuleStaticFormats, nullptr);
} // namespace

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    CreateManager(nullptr);
    return *s_Manager;
}

void SetDefaultableVertexChannels(uint32_t channelMask)
{
    s_DefaultableChannels = channelMask;
}

uint32_t GetDefaultableVertexChannels()
{
    return s_DefaultableChannels;
}

// ---- MeshVertexFormat ------------------------------------------------------------------------

MeshVertexFormat::MeshVertexFormat(uint32_t id, const VertexChannelsLayout& layout, bool useRealDevice)
    : m_ID(id), m_AvailableChannels(0), m_Layout(layout), m_UseRealDevice(useRealDevice)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (layout.channels[c].dimension != 0)
            m_AvailableChannels |= 1u << c;
}

uint32_t MeshVertexFormat::GetStreamCount() const
{
    uint32_t count = 1;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (m_Layout.channels[c].dimension != 0)
            count = std::max<uint32_t>(count, m_Layout.channels[c].stream + 1u);
    return count;
}

VertexChannelsLayout MeshVertexFormat::BuildDeclarationLayout(uint32_t mask, const MeshVertexFormat* extra) const
{
    uint32_t n = GetStreamCount();
    VertexChannelsLayout extraLayout = {};
    if (extra != nullptr)
    {
        extraLayout = extra->m_Layout;
        for (ChannelInfo& channel : extraLayout.channels)
            if (channel.dimension != 0)
                channel.stream = static_cast<uint8_t>(channel.stream + n);
        n += extra->GetStreamCount();
    }
    VertexChannelsLayout out = {};
    int defaultStream[2] = {-1, -1};
    const ChannelInfo* lastTexCoord = nullptr;
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= mask; ++c)
    {
        const ChannelInfo* source = (extra != nullptr && extraLayout.channels[c].dimension != 0)
                                        ? &extraLayout.channels[c]
                                        : &m_Layout.channels[c];
        const bool isTexCoord = c >= kShaderChannelTexCoord0 && c <= kShaderChannelTexCoord3;
        const ChannelInfo* earlierTexCoord = lastTexCoord;
        if (isTexCoord && source->dimension != 0)
            lastTexCoord = source;
        if (!(mask & (1u << c)))
            continue;
        if (source->dimension != 0)
            out.channels[c] = *source;
        else if (isTexCoord && earlierTexCoord != nullptr)
            out.channels[c] = *earlierTexCoord;
        else if (GetDefaultableVertexChannels() & (1u << c))
        {
            const DefaultSource d = GetDefaultSource(c);
            if (defaultStream[d.kind] < 0)
                defaultStream[d.kind] = static_cast<int>(n++);
            out.channels[c] = {static_cast<uint8_t>(defaultStream[d.kind]), d.offset, kChannelFormatUNorm8, 4};
        }
    }
    return out;
}

VertexDeclaration* MeshVertexFormat::GetVertexFormat(uint32_t wanted, const MeshVertexFormat* extra)
{
    const uint32_t mask = wanted & (m_AvailableChannels | GetDefaultableVertexChannels() | kShaderChannelsTexCoords);
    const uint64_t key = uint64_t(mask) | (extra != nullptr ? uint64_t(extra->m_ID) << 32 : 0);
    auto it = std::lower_bound(m_Declarations.begin(), m_Declarations.end(), key,
                               [](const Entry& e, uint64_t k) { return e.key < k; });
    if (it != m_Declarations.end() && it->key == key)
        return it->declaration;
    const VertexChannelsLayout layout = BuildDeclarationLayout(mask, extra);
    GfxDevice* device = m_UseRealDevice ? GetRealGfxDevicePointer() : GetGfxDevicePointer();
    VertexDeclaration* declaration = device != nullptr ? device->GetVertexDeclaration(layout) : nullptr;
    // No answer (no device yet) is not remembered: a device made later must still be asked.
    if (declaration != nullptr)
        m_Declarations.insert(it, Entry{key, declaration});
    return declaration;
}

// ---- Manager and static formats ----------------------------------------------------------------

MeshVertexFormat* MeshVertexFormatManager::GetMeshVertexFormat(const VertexChannelsLayout& layout)
{
    auto it = m_Formats.find(layout);
    if (it != m_Formats.end())
        return &it->second;
    ++m_Count;
    return &m_Formats.emplace(layout, MeshVertexFormat(m_Count, layout, false)).first->second;
}

void MeshVertexFormatManager::ForgetDeviceDeclarations()
{
    for (auto& entry : m_Formats)
        entry.second.ForgetDeviceDeclarations();
}

void StaticVertexFormat::Register(StaticVertexFormat& record, uint32_t channelMask)
{
    record.channelMask = channelMask;
    record.format = nullptr;
    if (s_StaticFormatCount < kMaxStaticFormats)
        s_StaticFormats[s_StaticFormatCount++] = &record;
}

void StaticVertexFormat::ResolveAll()
{
    for (uint32_t i = 0; i < s_StaticFormatCount; ++i)
    {
        VertexChannelsLayout layout = {};
        BuildVertexChannelsLayout(s_StaticFormats[i]->channelMask, kDefaultChannelFormats, layout);
        s_StaticFormats[i]->format = GetMeshVertexFormatManager().GetMeshVertexFormat(layout);
    }
}

// ---- Default streams -------------------------------------------------------------------------

namespace
{
struct DefaultBuffers
{
    GfxDevice* device;
    GfxBuffer* buffers[2];
    uint32_t vertexCount[2];
};
std::vector<DefaultBuffers> s_DefaultBuffers;
} // namespace

GfxBuffer* GetDefaultVertexBuffer(GfxDevice& device, int32_t kind, uint32_t vertexCount)
{
    static const uint8_t kPatterns[2][8] = {{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, {0, 0, 0xFF, 0, 0xFF, 0, 0, 0}};
    if (kind < 0 || kind > 1)
        return nullptr;
    DefaultBuffers* entry = nullptr;
    for (DefaultBuffers& e : s_DefaultBuffers)
        if (e.device == &device)
            entry = &e;
    if (entry == nullptr)
    {
        s_DefaultBuffers.push_back({&device, {nullptr, nullptr}, {0, 0}});
        entry = &s_DefaultBuffers.back();
    }
    vertexCount = std::max<uint32_t>(vertexCount, 1);
    if (entry->buffers[kind] != nullptr && entry->vertexCount[kind] >= vertexCount)
        return entry->buffers[kind];
    if (entry->buffers[kind] == nullptr)
        entry->buffers[kind] = device.CreateVertexBuffer();
    if (entry->buffers[kind] == nullptr)
        return nullptr;
    std::vector<uint8_t> bytes(size_t(vertexCount) * 8);
    for (uint32_t v = 0; v < vertexCount; ++v)
        std::memcpy(bytes.data() + size_t(v) * 8, kPatterns[kind], 8);
    device.UpdateBuffer(entry->buffers[kind], 0, 0, static_cast<uint32_t>(bytes.size()), bytes.data(), 0);
    entry->vertexCount[kind] = vertexCount;
    return entry->buffers[kind];
}

void ReleaseDefaultVertexBuffers()
{
    for (DefaultBuffers& e : s_DefaultBuffers)
        for (GfxBuffer* buffer : e.buffers)
            if (buffer != nullptr)
                e.device->DeleteBuffer(buffer);
    s_DefaultBuffers.clear();
}

void AddDefaultStreamsToMeshBuffers(GfxDevice& device, MeshBuffers& buffers, uint32_t vertexCount, uint32_t wanted,
                                    uint32_t available)
{
    const uint32_t missing = wanted & ~available & GetDefaultableVertexChannels();
    bool added[2] = {false, false};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(missing & (1u << c)))
            continue;
        const int kind = GetDefaultSource(c).kind;
        if (added[kind] || buffers.streamCount >= 4)
            continue;
        added[kind] = true;
        buffers.streams[buffers.streamCount++] = {GetDefaultVertexBuffer(device, kind, vertexCount), 8};
    }
}
