#pragma once
// MeshVertexFormat: one mesh channel layout and the device vertex declarations made from it, one
// per combination of channels a shader wants (and an optional second layout appended as extra
// streams). Channels the mesh lacks are fed from a lower texture-coordinate set or from the two
// constant default vertex streams (kind 0: FF FF FF FF 00 00 00 00 per vertex, kind 1:
// 00 00 FF 00 FF 00 00 00), read as UNorm8 x 4.
//
//     MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormat(vertexData.GetLayout());
//     VertexDeclaration* declaration = format->GetVertexFormat(shaderChannels, nullptr);
//     AddDefaultStreamsToMeshBuffers(device, buffers, vertexCount, shaderChannels, format->GetAvailableChannels());
//
// The manager hands out one format per distinct layout for the whole program; formats live until
// shut-down, their declarations only as long as the device that made them. Neither takes a lock:
// callers use them from the thread that draws.

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Meshes/VertexData.h"

class GfxBuffer;
class GfxDevice;
class VertexDeclaration;

// The record a draw takes its geometry from.
struct MeshBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    int32_t streamCount = 0;
    VertexStreamSource streams[4] = {};
    VertexDeclaration* vertexDeclaration = nullptr;
};

class MeshVertexFormat
{
public:
    MeshVertexFormat(uint32_t id, const VertexChannelsLayout& layout, bool useRealDevice);

    // The declaration for drawing this layout with the wanted channels, followed by the extra
    // format's streams when one is given. Created once per key; may be null (no device).
    VertexDeclaration* GetVertexFormat(uint32_t wantedChannels, const MeshVertexFormat* extraFormat);
    // The layout GetVertexFormat hands the device for (mask, extra); exposed for tests.
    VertexChannelsLayout BuildDeclarationLayout(uint32_t mask, const MeshVertexFormat* extraFormat) const;

    uint32_t GetID() const { return m_ID; }
    uint32_t GetAvailableChannels() const { return m_AvailableChannels; }
    const VertexChannelsLayout& GetLayout() const { return m_Layout; }
    // 1 + the largest stream index among present channels (1 when there are none).
    uint32_t GetStreamCount() const;
    size_t GetDeclarationCount() const { return m_Declarations.size(); }
    // Drops the declarations of the device that is going; the next device is asked anew.
    void ForgetDeviceDeclarations() { m_Declarations.clear(); }

private:
    struct Entry
    {
        uint64_t key;
        VertexDeclaration* declaration;
    };
    uint32_t m_ID;
    uint32_t m_AvailableChannels;
    VertexChannelsLayout m_Layout;
    std::vector<Entry> m_Declarations; // sorted by key
    bool m_UseRealDevice;
};

class MeshVertexFormatManager
{
public:
    MeshVertexFormat* GetMeshVertexFormat(const VertexChannelsLayout& layout);
    uint32_t GetFormatCount() const { return m_Count; }
    // Every format forgets its declarations (the device that made them is going).
    void ForgetDeviceDeclarations();

private:
    struct Less
    {
        bool operator()(const VertexChannelsLayout& a, const VertexChannelsLayout& b) const
        {
            return CompareVertexChannelsLayout(a, b) < 0;
        }
    };
    std::map<VertexChannelsLayout, MeshVertexFormat, Less> m_Formats;
    uint32_t m_Count = 0;
};

// The program's one manager (created by the static initialisers, destroyed at shut-down).
MeshVertexFormatManager& GetMeshVertexFormatManager();

// Channel masks declared before graphics start, resolved to formats once the device exists.
struct StaticVertexFormat
{
    uint32_t channelMask = 0;
    MeshVertexFormat* format = nullptr;

    static void Register(StaticVertexFormat& record, uint32_t channelMask);
    static void ResolveAll();
};
// The formats this module registers: {Normal} (the extra normals stream) and the sprite
// renderer's four layouts.
extern StaticVertexFormat g_NormalsVertexFormat;

// Which channels may be fed from a default stream; the graphics setup installs the device's answer
// (Normal, Color and Tangent until it does).
void SetDefaultableVertexChannels(uint32_t channelMask);
uint32_t GetDefaultableVertexChannels();

// The device's constant buffer of a default-stream kind (0 or 1) for at least vertexCount vertices
// of 8 bytes; kept per device and grown on demand. ReleaseDefaultVertexBuffers frees them (before
// the device goes away).
GfxBuffer* GetDefaultVertexBuffer(GfxDevice& device, int32_t kind, uint32_t vertexCount);
void ReleaseDefaultVertexBuffers();

// Appends one stream per default kind the missing defaultable wanted channels need.
void AddDefaultStreamsToMeshBuffers(GfxDevice& device, MeshBuffers& buffers, uint32_t vertexCount,
                                    uint32_t wantedChannels, uint32_t availableChannels);
