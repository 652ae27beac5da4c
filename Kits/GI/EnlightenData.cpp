#include "Kits/GI/EnlightenData.h"

#include <cstring>
#include <new>

namespace Enlighten
{
namespace
{
struct BlockHead
{
    uint16_t type;
    uint16_t platform;
    int32_t length;
};
static_assert(sizeof(BlockHead) == 8, "block heads are 8 bytes");

using Geo::StreamHolds;

void FreeBlocks(RadDataBlock* blocks, int count)
{
    for (int i = 0; i < count; ++i)
    {
        Geo::AlignedFree(blocks[i].m_Data);
        blocks[i] = RadDataBlock();
    }
}

template<class Object>
void FreeObject(Object* object)
{
    if (object == nullptr)
        return;
    FreeBlocks(object->m_Blocks, Object::kBlockCount);
    object->~Object();
    Geo::AlignedFree(object);
}

// How the readers of one object kind behave.
struct ObjectForm
{
    const char* readerName;
    uint32_t version;
    // Selection bit per block; 0 keeps the block always.
    uint32_t keepBits[5];
};

constexpr ObjectForm kInputWorkspaceForm = {"ReadInputWorkspace", kInputWorkspaceVersion, {0, 2, 8, 16, 0}};
constexpr ObjectForm kRadSystemCoreForm = {"ReadRadSystemCore", kRadSystemCoreVersion, {0, 4, 1, 0, 0}};
constexpr ObjectForm kRadProbeSetCoreForm = {"ReadRadProbeSetCore", kRadProbeSetCoreVersion, {1, 8, 2, 4, 16}};
constexpr ObjectForm kClusterAlbedoForm = {
    "ReadClusterAlbedoWorkspaceMaterialData", kClusterAlbedoWorkspaceMaterialDataVersion, {0, 0, 0, 0, 0}};

template<class Object>
Object* ReadObject(Geo::IGeoStream& stream, uint32_t selection, const ObjectForm& form)
{
    uint32_t magicVersion[2] = {0, 0};
    if (stream.Read(magicVersion, 4, 2) != 2)
    {
        Geo::Message(Geo::kMessageError, "%s failed : corrupt data", form.readerName);
        return nullptr;
    }
    if (magicVersion[0] != kObjectMagic)
    {
        Geo::Message(Geo::kMessageError, "%s failed : invalid data format", form.readerName);
        return nullptr;
    }
    if (magicVersion[1] != form.version)
        return nullptr;

    void* memory = Geo::AlignedMalloc(sizeof(Object), alignof(Object) < 8 ? 8 : alignof(Object), form.readerName);
    if (memory == nullptr)
        return nullptr;
    Object* object = new (memory) Object();
    bool ok = stream.Read(&object->m_Header, sizeof(object->m_Header), 1) == 1;
    for (int i = 0; ok && i < Object::kBlockCount; ++i)
    {
        BlockHead head;
        if (stream.Read(&head, sizeof(head), 1) != 1 || head.length < 0 || !StreamHolds(stream, head.length))
        {
            ok = false;
            break;
        }
        RadDataBlock& block = object->m_Blocks[i];
        const uint32_t bit = form.keepBits[i];
        if (bit != 0 && (selection & bit) == 0)
        {
            stream.SetPosition(static_cast<int64_t>(stream.GetPosition() + static_cast<uint64_t>(head.length)));
            continue;
        }
        block.m_Length = head.length;
        block.m_DataType = head.type;
        block.m_Platform = head.platform;
        if (head.length < 1)
            continue;
        block.m_Data = Geo::AlignedMalloc(static_cast<size_t>(head.length), 16, form.readerName);
        if (block.m_Data == nullptr ||
            stream.Read(block.m_Data, 1, static_cast<size_t>(head.length)) != static_cast<size_t>(head.length))
            ok = false;
    }
    if (!ok || !stream.IsOk())
    {
        Geo::Message(Geo::kMessageError, "%s failed : corrupt data", form.readerName);
        FreeObject(object);
        return nullptr;
    }
    return object;
}

template<class Object>
bool WriteObject(Geo::IGeoStream& stream, const Object& object, uint32_t version)
{
    const uint32_t magicVersion[2] = {kObjectMagic, version};
    stream.Write(magicVersion, 4, 2);
    stream.Write(&object.m_Header, sizeof(object.m_Header), 1);
    for (int i = 0; i < Object::kBlockCount; ++i)
    {
        const RadDataBlock& block = object.m_Blocks[i];
        const int32_t length = block.m_Data != nullptr && block.m_Length > 0 ? block.m_Length : 0;
        const BlockHead head = {block.m_DataType, block.m_Platform, length};
        stream.Write(&head, sizeof(head), 1);
        if (length > 0)
            stream.Write(block.m_Data, 1, static_cast<size_t>(length));
    }
    return stream.IsOk();
}

template<class Object>
Object* NewObject(const char* text)
{
    void* memory = Geo::AlignedMalloc(sizeof(Object), alignof(Object) < 8 ? 8 : alignof(Object), text);
    return memory != nullptr ? new (memory) Object() : nullptr;
}
} // namespace

InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t selection)
{
    return ReadObject<InputWorkspace>(stream, selection, kInputWorkspaceForm);
}

RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t selection)
{
    return ReadObject<RadSystemCore>(stream, selection, kRadSystemCoreForm);
}

RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t selection)
{
    return ReadObject<RadProbeSetCore>(stream, selection, kRadProbeSetCoreForm);
}

ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream)
{
    return ReadObject<ClusterAlbedoWorkspaceMaterialData>(stream, ~0u, kClusterAlbedoForm);
}

PrecomputedVisibilityData* ReadVisibilityData(Geo::IGeoStream& stream)
{
    int32_t length = 0;
    if (stream.Read(&length, 4, 1) != 1)
    {
        Geo::Message(Geo::kMessageError, "ReadVisibilityData failed : corrupt data");
        return nullptr;
    }
    if (length <= 0)
        return nullptr;
    if (!StreamHolds(stream, static_cast<uint64_t>(length)))
    {
        Geo::Message(Geo::kMessageError, "ReadVisibilityData failed : corrupt data");
        return nullptr;
    }
    PrecomputedVisibilityData* object = NewObject<PrecomputedVisibilityData>("ReadVisibilityData");
    if (object == nullptr)
        return nullptr;
    object->m_Block.m_Data = Geo::AlignedMalloc(static_cast<size_t>(length), 16, "ReadVisibilityData");
    object->m_Block.m_Length = length;
    if (object->m_Block.m_Data == nullptr)
    {
        FreeVisibilityData(object);
        return nullptr;
    }
    if (stream.Read(object->m_Block.m_Data, 1, static_cast<size_t>(length)) != static_cast<size_t>(length) ||
        !stream.IsOk())
    {
        Geo::Message(Geo::kMessageError, "ReadVisibilityData failed : corrupt data");
        FreeVisibilityData(object);
        return nullptr;
    }
    return object;
}

bool WriteInputWorkspace(Geo::IGeoStream& stream, const InputWorkspace& object)
{
    return WriteObject(stream, object, kInputWorkspaceVersion);
}

bool WriteRadSystemCore(Geo::IGeoStream& stream, const RadSystemCore& object)
{
    return WriteObject(stream, object, kRadSystemCoreVersion);
}

bool WriteRadProbeSetCore(Geo::IGeoStream& stream, const RadProbeSetCore& object)
{
    return WriteObject(stream, object, kRadProbeSetCoreVersion);
}

bool WriteClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, const ClusterAlbedoWorkspaceMaterialData& object)
{
    return WriteObject(stream, object, kClusterAlbedoWorkspaceMaterialDataVersion);
}

bool WriteVisibilityData(Geo::IGeoStream& stream, const PrecomputedVisibilityData& object)
{
    const int32_t length =
        object.m_Block.m_Data != nullptr && object.m_Block.m_Length > 0 ? object.m_Block.m_Length : 0;
    stream.Write(&length, 4, 1);
    if (length > 0)
        stream.Write(object.m_Block.m_Data, 1, static_cast<size_t>(length));
    return stream.IsOk();
}

void FreeInputWorkspace(InputWorkspace* object)
{
    FreeObject(object);
}

void FreeRadSystemCore(RadSystemCore* object)
{
    FreeObject(object);
}

void FreeRadProbeSetCore(RadProbeSetCore* object)
{
    FreeObject(object);
}

void FreeClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* object)
{
    FreeObject(object);
}

void FreeVisibilityData(PrecomputedVisibilityData* object)
{
    if (object == nullptr)
        return;
    Geo::AlignedFree(object->m_Block.m_Data);
    object->~PrecomputedVisibilityData();
    Geo::AlignedFree(object);
}

// ---- Builders ---------------------------------------------------------------------------------

bool SetBlockData(RadDataBlock& block, uint16_t dataType, const void* data, int32_t length)
{
    Geo::AlignedFree(block.m_Data);
    block = RadDataBlock();
    block.m_DataType = dataType;
    if (length <= 0 || data == nullptr)
        return length <= 0;
    block.m_Data = Geo::AlignedMalloc(static_cast<size_t>(length), 16, "RadDataBlock");
    if (block.m_Data == nullptr)
        return false;
    std::memcpy(block.m_Data, data, static_cast<size_t>(length));
    block.m_Length = length;
    return true;
}

InputWorkspace* BuildInputWorkspace(const Geo::GeoGuid& systemId, const InputCluster* clusters, int32_t clusterCount)
{
    InputWorkspace* object = NewObject<InputWorkspace>("BuildInputWorkspace");
    if (object == nullptr)
        return nullptr;
    object->m_Header.m_SystemId = systemId;
    for (int i = 0; i < InputWorkspace::kBlockCount; ++i)
        object->m_Blocks[i].m_DataType = static_cast<uint16_t>(i + 1);
    if (clusterCount > 0 && !SetBlockData(object->m_Blocks[InputWorkspace::kClusterBlock], 1, clusters,
                                          clusterCount * static_cast<int32_t>(sizeof(InputCluster))))
    {
        FreeInputWorkspace(object);
        return nullptr;
    }
    return object;
}

RadSystemCore* BuildRadSystemCore(const Geo::GeoGuid& systemId, int32_t outputWidth, int32_t outputHeight,
                                  int32_t clusterCount, const OutputTexel* texels)
{
    if (outputWidth < 0 || outputHeight < 0)
        return nullptr;
    RadSystemCore* object = NewObject<RadSystemCore>("BuildRadSystemCore");
    if (object == nullptr)
        return nullptr;
    object->m_Header = RadSystemCoreHeader();
    object->m_Header.m_SystemId = systemId;
    object->m_Header.m_OutputWidth = outputWidth;
    object->m_Header.m_OutputHeight = outputHeight;
    object->m_Header.m_NumClusters = clusterCount;
    for (int i = 0; i < RadSystemCore::kBlockCount; ++i)
        object->m_Blocks[i].m_DataType = static_cast<uint16_t>(i + 1);
    const int64_t bytes = int64_t(outputWidth) * outputHeight * int64_t(sizeof(OutputTexel));
    if (texels != nullptr && bytes > 0 &&
        (bytes > INT32_MAX || !SetBlockData(object->m_Blocks[RadSystemCore::kRadiosityPrecompBlock], 1, texels,
                                            static_cast<int32_t>(bytes))))
    {
        FreeRadSystemCore(object);
        return nullptr;
    }
    return object;
}

RadProbeSetCore* BuildRadProbeSetCore(const Geo::GeoGuid& probeSetId, int32_t probeCount)
{
    RadProbeSetCore* object = NewObject<RadProbeSetCore>("BuildRadProbeSetCore");
    if (object == nullptr)
        return nullptr;
    object->m_Header = RadProbeSetCoreHeader();
    object->m_Header.m_ProbeSetId = probeSetId;
    object->m_Header.m_NumProbes = probeCount < 0 ? 0 : probeCount;
    object->m_Header.m_ShOrder = 2;
    for (int i = 0; i < RadProbeSetCore::kBlockCount; ++i)
        object->m_Blocks[i].m_DataType = static_cast<uint16_t>(i + 1);
    return object;
}

ClusterAlbedoWorkspaceMaterialData* BuildClusterAlbedoWorkspaceMaterialData(const Geo::GeoGuid& systemId,
                                                                            int32_t albedoWidth, int32_t albedoHeight,
                                                                            const int32_t* clusterIndices,
                                                                            const Geo::GeoGuid* materials,
                                                                            int32_t clusterCount)
{
    if (albedoWidth < 0 || albedoHeight < 0 || clusterCount < 0)
        return nullptr;
    const int64_t texels = int64_t(albedoWidth) * albedoHeight;
    if (texels > (INT32_MAX - 8) / 4 || int64_t(clusterCount) * 16 > INT32_MAX)
        return nullptr;
    ClusterAlbedoWorkspaceMaterialData* object =
        NewObject<ClusterAlbedoWorkspaceMaterialData>("BuildClusterAlbedoWorkspaceMaterialData");
    if (object == nullptr)
        return nullptr;
    object->m_Header.m_SystemId = systemId;
    const size_t mapBytes = 8 + static_cast<size_t>(texels) * 4;
    int32_t* map = static_cast<int32_t*>(Geo::AlignedMalloc(mapBytes, 16, "cluster map"));
    bool ok = map != nullptr;
    if (ok)
    {
        map[0] = albedoWidth;
        map[1] = albedoHeight;
        for (int64_t i = 0; i < texels; ++i)
            map[2 + i] = clusterIndices != nullptr ? clusterIndices[i] : -1;
        ok = SetBlockData(object->m_Blocks[ClusterAlbedoWorkspaceMaterialData::kTexelClusterBlock], 1, map,
                          static_cast<int32_t>(mapBytes));
    }
    Geo::AlignedFree(map);
    ok = ok && SetBlockData(object->m_Blocks[ClusterAlbedoWorkspaceMaterialData::kClusterMaterialBlock], 2, materials,
                            materials != nullptr ? clusterCount * 16 : 0);
    if (!ok)
    {
        FreeClusterAlbedoWorkspaceMaterialData(object);
        return nullptr;
    }
    return object;
}

PrecomputedVisibilityData* BuildVisibilityData(const void* data, int32_t length)
{
    PrecomputedVisibilityData* object = NewObject<PrecomputedVisibilityData>("BuildVisibilityData");
    if (object != nullptr && !SetBlockData(object->m_Block, 1, data, length))
    {
        FreeVisibilityData(object);
        return nullptr;
    }
    return object;
}

// ---- Queries ----------------------------------------------------------------------------------

Geo::GeoGuid GetInputWorkspaceGUID(const InputWorkspace* workspace)
{
    return workspace != nullptr ? workspace->m_Header.m_SystemId : Geo::GeoGuid::Invalid();
}

int32_t GetNumberOfClusters(const InputWorkspace* workspace)
{
    if (workspace == nullptr || workspace->m_Blocks[InputWorkspace::kClusterBlock].m_Data == nullptr)
        return 0;
    return workspace->m_Blocks[InputWorkspace::kClusterBlock].m_Length / static_cast<int32_t>(sizeof(InputCluster));
}

Geo::GeoGuid GetSystemGUID(const RadSystemCore* core)
{
    return core != nullptr ? core->m_Header.m_SystemId : Geo::GeoGuid::Invalid();
}

Geo::GeoGuid GetProbeSetGUID(const RadProbeSetCore* core)
{
    return core != nullptr ? core->m_Header.m_ProbeSetId : Geo::GeoGuid::Invalid();
}

int32_t GetNumProbes(const RadProbeSetCore* core)
{
    return core != nullptr && core->m_Header.m_NumProbes > 0 ? core->m_Header.m_NumProbes : 0;
}

bool GetTextureSize(const RadSystemCore* core, int32_t type, int32_t& outWidth, int32_t& outHeight)
{
    if (core == nullptr || (type != kTextureOutput && type != kTextureAlbedo))
        return false;
    int32_t w = core->m_Header.m_OutputWidth > 0 ? core->m_Header.m_OutputWidth : 0;
    int32_t h = core->m_Header.m_OutputHeight > 0 ? core->m_Header.m_OutputHeight : 0;
    if (type == kTextureAlbedo)
    {
        w = w > 1 ? w >> 1 : 1;
        h = h > 1 ? h >> 1 : 1;
    }
    outWidth = w;
    outHeight = h;
    return true;
}

// ---- Albedo and emission ----------------------------------------------------------------------

// Albedo and emissive buffers share one layout: a cluster count, then one RGBA float record per
// cluster.
struct ClusterColourBuffer
{
    int32_t m_NumClusters;
    int32_t m_Reserved[3];
    float* Colours() { return reinterpret_cast<float*>(this + 1); }
    const float* Colours() const { return reinterpret_cast<const float*>(this + 1); }
};

struct AlbedoBuffer : ClusterColourBuffer
{
};

struct EmissiveBuffer : ClusterColourBuffer
{
};

// Per cluster: albedo (4 floats), emission (4 floats), dynamic flag and dynamic colour.
struct DynamicClusterRecord
{
    float m_Albedo[4];
    float m_Emission[4];
    float m_DynamicEmission[4];
    int32_t m_Dynamic;
    int32_t m_Reserved[3];
};

struct DynamicMaterialWorkspace
{
    int32_t m_NumClusters;
    int32_t m_Reserved[3];
    DynamicClusterRecord* Clusters() { return reinterpret_cast<DynamicClusterRecord*>(this + 1); }
    const DynamicClusterRecord* Clusters() const { return reinterpret_cast<const DynamicClusterRecord*>(this + 1); }
};

namespace
{
int32_t MaterialClusterCount(const ClusterAlbedoWorkspaceMaterialData* data)
{
    if (data == nullptr)
        return -1;
    const RadDataBlock& block = data->m_Blocks[ClusterAlbedoWorkspaceMaterialData::kClusterMaterialBlock];
    return block.m_Data != nullptr ? block.m_Length / 16 : 0;
}

const Geo::GeoGuid* ClusterMaterials(const ClusterAlbedoWorkspaceMaterialData* data)
{
    return static_cast<const Geo::GeoGuid*>(
        data->m_Blocks[ClusterAlbedoWorkspaceMaterialData::kClusterMaterialBlock].m_Data);
}

// The texel-to-cluster map: null unless the block holds the whole map it announces.
const int32_t* ClusterMap(const ClusterAlbedoWorkspaceMaterialData* data, int32_t& width, int32_t& height)
{
    const RadDataBlock& block = data->m_Blocks[ClusterAlbedoWorkspaceMaterialData::kTexelClusterBlock];
    if (block.m_Data == nullptr || block.m_Length < 8)
        return nullptr;
    const int32_t* words = static_cast<const int32_t*>(block.m_Data);
    width = words[0];
    height = words[1];
    if (width < 0 || height < 0 || int64_t(width) * height > (int64_t(block.m_Length) - 8) / 4)
        return nullptr;
    return words + 2;
}

template<class Decode>
bool AverageClusters(const ClusterAlbedoWorkspaceMaterialData* materialData, const uint8_t* texels, int32_t width,
                     int32_t height, int32_t rowPitch, int32_t clusterCount, float* outColours, Decode decode)
{
    int32_t mapWidth = 0, mapHeight = 0;
    const int32_t* map = ClusterMap(materialData, mapWidth, mapHeight);
    if (map == nullptr || mapWidth != width || mapHeight != height || rowPitch < width * 4)
        return false;
    float* weights = static_cast<float*>(Geo::AlignedMalloc(sizeof(float) * (clusterCount + 1), 16, "weights"));
    if (weights == nullptr)
        return false;
    std::memset(weights, 0, sizeof(float) * (clusterCount + 1));
    std::memset(outColours, 0, sizeof(float) * 4 * clusterCount);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const int32_t cluster = map[y * width + x];
            const uint8_t* texel = texels + size_t(y) * rowPitch + size_t(x) * 4;
            if (cluster < 0 || cluster >= clusterCount || texel[3] == 0)
                continue;
            float colour[3];
            decode(texel, colour);
            for (int c = 0; c < 3; ++c)
                outColours[cluster * 4 + c] += colour[c];
            weights[cluster] += 1.0f;
        }
    for (int32_t i = 0; i < clusterCount; ++i)
    {
        if (weights[i] > 0)
            for (int c = 0; c < 3; ++c)
                outColours[i * 4 + c] /= weights[i];
        outColours[i * 4 + 3] = 1.0f;
    }
    Geo::AlignedFree(weights);
    return true;
}
} // namespace

uint32_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    const int32_t count = MaterialClusterCount(materialData);
    if (count < 0)
        return 0;
    return static_cast<uint32_t>(sizeof(DynamicMaterialWorkspace) + sizeof(DynamicClusterRecord) * size_t(count));
}

namespace
{
uint32_t ColourBufferSize(const InputWorkspace* workspace)
{
    if (workspace == nullptr)
        return 0;
    return static_cast<uint32_t>(sizeof(ClusterColourBuffer) + 16u * uint32_t(GetNumberOfClusters(workspace)));
}

template<class Buffer>
Buffer* CreateColourBuffer(const InputWorkspace* workspace, void* memory)
{
    if (workspace == nullptr || memory == nullptr)
        return nullptr;
    std::memset(memory, 0, ColourBufferSize(workspace));
    Buffer* buffer = static_cast<Buffer*>(memory);
    buffer->m_NumClusters = GetNumberOfClusters(workspace);
    return buffer;
}

const float* ClusterColour(const ClusterColourBuffer* buffer, int32_t cluster)
{
    if (buffer == nullptr || cluster < 0 || cluster >= buffer->m_NumClusters)
        return nullptr;
    return buffer->Colours() + cluster * 4;
}
} // namespace

uint32_t CalcAlbedoBufferSize(const InputWorkspace* workspace)
{
    return ColourBufferSize(workspace);
}

uint32_t CalcEmissiveBufferSize(const InputWorkspace* workspace)
{
    return ColourBufferSize(workspace);
}

DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materialData,
                                                         void* memory)
{
    if (materialData == nullptr || memory == nullptr)
        return nullptr;
    std::memset(memory, 0, CalcDynamicMaterialWorkspaceSize(materialData));
    DynamicMaterialWorkspace* workspace = static_cast<DynamicMaterialWorkspace*>(memory);
    workspace->m_NumClusters = MaterialClusterCount(materialData);
    return workspace;
}

AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory)
{
    return CreateColourBuffer<AlbedoBuffer>(workspace, memory);
}

EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory)
{
    return CreateColourBuffer<EmissiveBuffer>(workspace, memory);
}

int32_t GetNumClusters(const AlbedoBuffer* buffer)
{
    return buffer != nullptr ? buffer->m_NumClusters : 0;
}

const float* GetClusterAlbedo(const AlbedoBuffer* buffer, int32_t cluster)
{
    return ClusterColour(buffer, cluster);
}

int32_t GetNumClusters(const EmissiveBuffer* buffer)
{
    return buffer != nullptr ? buffer->m_NumClusters : 0;
}

const float* GetClusterEmission(const EmissiveBuffer* buffer, int32_t cluster)
{
    return ClusterColour(buffer, cluster);
}

namespace
{
int32_t SharedClusterCount(int32_t a, int32_t b)
{
    return a < b ? a : b;
}
} // namespace

bool InitialiseAlbedoBufferFromTexture(const InputWorkspace* workspace,
                                       const ClusterAlbedoWorkspaceMaterialData* materialData,
                                       DynamicMaterialWorkspace* materialWorkspace, const uint8_t* texels,
                                       int32_t width, int32_t height, int32_t rowPitch, AlbedoBuffer* buffer)
{
    if (workspace == nullptr || materialData == nullptr || materialWorkspace == nullptr || texels == nullptr ||
        buffer == nullptr)
        return false;
    const int32_t count = SharedClusterCount(materialWorkspace->m_NumClusters, buffer->m_NumClusters);
    float* colours = buffer->Colours();
    if (!AverageClusters(materialData, texels, width, height, rowPitch, count, colours,
                         [](const uint8_t* t, float* out) {
                             for (int c = 0; c < 3; ++c)
                                 out[c] = t[c] / 255.0f;
                         }))
        return false;
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(materialWorkspace->Clusters()[i].m_Albedo, colours + i * 4, 16);
    return true;
}

bool InitialiseEmissiveBufferFromTexture(const InputWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         DynamicMaterialWorkspace* materialWorkspace, const uint8_t* texels,
                                         int32_t width, int32_t height, int32_t rowPitch, float fixedPointMaximum,
                                         EmissiveBuffer* buffer)
{
    if (workspace == nullptr || materialData == nullptr || materialWorkspace == nullptr || texels == nullptr ||
        buffer == nullptr)
        return false;
    const int32_t count = SharedClusterCount(materialWorkspace->m_NumClusters, buffer->m_NumClusters);
    float* colours = buffer->Colours();
    if (!AverageClusters(materialData, texels, width, height, rowPitch, count, colours,
                         [fixedPointMaximum](const uint8_t* t, float* out) {
                             const float scale = t[3] / 255.0f * fixedPointMaximum;
                             for (int c = 0; c < 3; ++c)
                                 out[c] = t[c] / 255.0f * scale;
                         }))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        DynamicClusterRecord& record = materialWorkspace->Clusters()[i];
        std::memcpy(record.m_Emission, colours + i * 4, 16);
        if (record.m_Dynamic)
            std::memcpy(colours + i * 4, record.m_DynamicEmission, 16);
    }
    return true;
}

bool UpdateAlbedoBuffer(const ClusterAlbedoWorkspaceMaterialData* materialData,
                        const DynamicMaterialWorkspace* materialWorkspace, AlbedoBuffer* buffer)
{
    if (materialData == nullptr || materialWorkspace == nullptr || buffer == nullptr)
        return false;
    const int32_t count = SharedClusterCount(materialWorkspace->m_NumClusters, buffer->m_NumClusters);
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(buffer->Colours() + i * 4, materialWorkspace->Clusters()[i].m_Albedo, 16);
    return true;
}

bool UpdateEmissiveBuffer(const ClusterAlbedoWorkspaceMaterialData* materialData,
                          const DynamicMaterialWorkspace* materialWorkspace, EmissiveBuffer* buffer)
{
    if (materialData == nullptr || materialWorkspace == nullptr || buffer == nullptr)
        return false;
    const int32_t count = SharedClusterCount(materialWorkspace->m_NumClusters, buffer->m_NumClusters);
    for (int32_t i = 0; i < count; ++i)
    {
        const DynamicClusterRecord& record = materialWorkspace->Clusters()[i];
        std::memcpy(buffer->Colours() + i * 4, record.m_Dynamic ? record.m_DynamicEmission : record.m_Emission, 16);
    }
    return true;
}

uint32_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    const int32_t count = MaterialClusterCount(materialData);
    return count < 0 ? 0 : static_cast<uint32_t>(16 + 4 * size_t(count));
}

namespace
{
// Fills the lookup workspace with the clusters of the material; returns how many.
int32_t LookupMaterialClusters(const ClusterAlbedoWorkspaceMaterialData* materialData,
                               const DynamicMaterialWorkspace* materialWorkspace, void* lookupWorkspace,
                               const Geo::GeoGuid& materialId)
{
    if (materialData == nullptr || materialWorkspace == nullptr || lookupWorkspace == nullptr)
        return 0;
    const int32_t count = SharedClusterCount(MaterialClusterCount(materialData), materialWorkspace->m_NumClusters);
    const Geo::GeoGuid* materials = ClusterMaterials(materialData);
    int32_t* found = static_cast<int32_t*>(lookupWorkspace) + 4;
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i)
        if (materials[i] == materialId)
            found[n++] = i;
    static_cast<int32_t*>(lookupWorkspace)[0] = n;
    return n;
}
} // namespace

bool InitialiseMaterialEmissiveAsDynamic(const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         DynamicMaterialWorkspace* materialWorkspace, void* lookupWorkspace,
                                         const Geo::GeoGuid& materialId, const Geo::GeoGuid&, const Geo::GeoGuid&)
{
    const int32_t n = LookupMaterialClusters(materialData, materialWorkspace, lookupWorkspace, materialId);
    const int32_t* found = static_cast<const int32_t*>(lookupWorkspace) + 4;
    for (int32_t i = 0; i < n; ++i)
    {
        DynamicClusterRecord& record = materialWorkspace->Clusters()[found[i]];
        if (!record.m_Dynamic)
            std::memcpy(record.m_DynamicEmission, record.m_Emission, 16);
        record.m_Dynamic = 1;
    }
    return n > 0;
}

bool SetMaterialEmissiveColour(const ClusterAlbedoWorkspaceMaterialData* materialData,
                               DynamicMaterialWorkspace* materialWorkspace, void* lookupWorkspace,
                               const Geo::GeoGuid& materialId, const Geo::GeoGuid&, const Geo::GeoGuid&,
                               const float colour[4])
{
    const int32_t n = LookupMaterialClusters(materialData, materialWorkspace, lookupWorkspace, materialId);
    const int32_t* found = static_cast<const int32_t*>(lookupWorkspace) + 4;
    bool any = false;
    for (int32_t i = 0; i < n; ++i)
    {
        DynamicClusterRecord& record = materialWorkspace->Clusters()[found[i]];
        if (!record.m_Dynamic)
            continue;
        std::memcpy(record.m_DynamicEmission, colour, 16);
        any = true;
    }
    return any;
}

bool GetMaterialEmissiveColour(const ClusterAlbedoWorkspaceMaterialData* materialData,
                               const DynamicMaterialWorkspace* materialWorkspace, const Geo::GeoGuid& materialId,
                               float outColour[4])
{
    if (materialData == nullptr || materialWorkspace == nullptr)
        return false;
    const int32_t count = SharedClusterCount(MaterialClusterCount(materialData), materialWorkspace->m_NumClusters);
    const Geo::GeoGuid* materials = ClusterMaterials(materialData);
    for (int32_t i = 0; i < count; ++i)
    {
        const DynamicClusterRecord& record = materialWorkspace->Clusters()[i];
        if (materials[i] == materialId && record.m_Dynamic)
        {
            std::memcpy(outColour, record.m_DynamicEmission, 16);
            return true;
        }
    }
    return false;
}
} // namespace Enlighten
