#pragma once
// The GI kit's precomputed data objects, their deserialisers and writers, and the albedo and
// emission buffers built from them.
//
// Every object is a fixed header (its first 16 bytes are the object's GUID) followed by block
// descriptors; the memory of the object and of each kept block comes from the kit allocator and
// is freed by its owner with Geo::AlignedFree (blocks first, then the object). Object stream form,
// little-endian:
//     uint32 magic 0xAD105174, uint32 version, the header raw, then every block of the object in
//     order as {uint16 type, uint16 platform tag index, int32 length, length bytes}.
// A reader keeps a block when its selection bit is set and skips it otherwise. Every length is
// checked against the stream before memory is taken: a damaged or truncated object yields null
// with "<Reader> failed : corrupt data", a wrong magic "<Reader> failed : invalid data format",
// a wrong version null without a message.
//
//     Enlighten::RadSystemCore* core = Enlighten::ReadRadSystemCore(stream, 4);
//     int32_t w = core->m_Header.m_OutputWidth;
//     Enlighten::FreeRadSystemCore(core);
//
// What the kit's own solver reads from the blocks (other bytes are kept but not interpreted):
// - input workspace block 1: the system's clusters, 32 bytes each (InputCluster);
// - radiosity core block 1 (m_RadiosityPrecomp): one OutputTexel (24 bytes) per output texel,
//   row-major; a block of another length leaves the texels unoriented;
// - cluster albedo workspace material data block 1: int32 width, int32 height, then width x height
//   int32 cluster indices (-1: no cluster) of the albedo texture; block 2: one material GUID
//   (16 bytes) per cluster;
// - probe-set core: the probe count in its header.

#include <cstddef>
#include <cstdint>

#include "Kits/GI/Geo.h"

namespace Enlighten
{
constexpr uint32_t kObjectMagic = 0xAD105174;

enum : uint32_t
{
    kInputWorkspaceVersion = 16,
    kRadSystemCoreVersion = 37,
    kRadProbeSetCoreVersion = 30,
    kClusterAlbedoWorkspaceMaterialDataVersion = 12,
};

// Descriptor of one data block inside an object.
struct RadDataBlock
{
    void* m_Data = nullptr;
    int32_t m_Length = 0;
    uint16_t m_DataType = 0;
    uint16_t m_Platform = 0;
};

// ---- Input workspace ("iws") ------------------------------------------------------------------

struct InputWorkspaceHeader
{
    Geo::GeoGuid m_SystemId;
};
static_assert(sizeof(InputWorkspaceHeader) == 16, "header size is part of the file form");

struct InputCluster
{
    float m_Position[3];
    float m_Normal[3];
    float m_Area;
    int32_t m_Reserved;
};
static_assert(sizeof(InputCluster) == 32, "cluster records are 32 bytes");

struct InputWorkspace
{
    enum
    {
        kClusterBlock = 0,
        kBlockCount = 4
    };
    InputWorkspaceHeader m_Header;
    RadDataBlock m_Blocks[kBlockCount];
};

// ---- Radiosity core ("rsc") -------------------------------------------------------------------

struct RadSystemCoreHeader
{
    Geo::GeoGuid m_SystemId;
    int32_t m_OutputWidth;
    int32_t m_OutputHeight;
    int32_t m_NumClusters;
    int32_t m_Flags;
    uint8_t m_Reserved[16];
};
static_assert(sizeof(RadSystemCoreHeader) == 48, "header size is part of the file form");

// One output texel of a system: where it is and which way it faces (world space).
struct OutputTexel
{
    float m_Position[3];
    float m_Normal[3];
};
static_assert(sizeof(OutputTexel) == 24, "texel records are 24 bytes");

struct RadSystemCore
{
    enum
    {
        kRadiosityPrecompBlock = 0, // m_RadiosityPrecomp
        kDirectionalPrecompBlock = 1,
        kDebugBlock = 2,
        kBlockCount = 3
    };
    RadSystemCoreHeader m_Header;
    RadDataBlock m_Blocks[kBlockCount];
};

// ---- Probe-set core ("rpc") -------------------------------------------------------------------

struct RadProbeSetCoreHeader
{
    Geo::GeoGuid m_ProbeSetId;
    int32_t m_NumProbes;
    int32_t m_ShOrder;
    uint8_t m_Reserved[104];
};
static_assert(sizeof(RadProbeSetCoreHeader) == 128, "header size is part of the file form");

struct alignas(16) RadProbeSetCore
{
    enum
    {
        kProbeSetPrecompBlock = 0,       // m_ProbeSetPrecomp
        kEntireProbeSetPrecompBlock = 1, // m_EntireProbeSetPrecomp
        kInterpolationDataBlock = 2,     // m_InterpolationData
        kVisibilityBlock = 3,
        kProbeSetDebugDataBlock = 4, // m_ProbeSetDebugData
        kBlockCount = 5
    };
    RadProbeSetCoreHeader m_Header;
    RadDataBlock m_Blocks[kBlockCount];
};

// ---- Cluster albedo workspace material data ("caw") -------------------------------------------

struct ClusterAlbedoWorkspaceMaterialDataHeader
{
    Geo::GeoGuid m_SystemId;
};
static_assert(sizeof(ClusterAlbedoWorkspaceMaterialDataHeader) == 16, "header size is part of the file form");

struct ClusterAlbedoWorkspaceMaterialData
{
    enum
    {
        kTexelClusterBlock = 0,
        kClusterMaterialBlock = 1,
        kBlockCount = 2
    };
    ClusterAlbedoWorkspaceMaterialDataHeader m_Header;
    RadDataBlock m_Blocks[kBlockCount];
};

// ---- Visibility data ("vis") ------------------------------------------------------------------

// File form: int32 length, then length bytes; no magic, no version.
struct PrecomputedVisibilityData
{
    RadDataBlock m_Block;
};

// ---- Deserialisers ----------------------------------------------------------------------------

// selection: bit per block as the engine's tables give (-1 keeps every block):
// input workspace: block 1 always, blocks 2, 3, 4 under bits 2, 8, 16;
// radiosity core: block 1 always, block 2 under bit 4, block 3 under bit 1;
// probe-set core: blocks 1-5 under bits 1, 8, 2, 4, 16;
// cluster albedo workspace material data: both blocks always.
InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t selection);
RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t selection);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t selection);
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream);
PrecomputedVisibilityData* ReadVisibilityData(Geo::IGeoStream& stream);

// Writers: every block is written (an absent block with length 0); false when the stream fails.
bool WriteInputWorkspace(Geo::IGeoStream& stream, const InputWorkspace& object);
bool WriteRadSystemCore(Geo::IGeoStream& stream, const RadSystemCore& object);
bool WriteRadProbeSetCore(Geo::IGeoStream& stream, const RadProbeSetCore& object);
bool WriteClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, const ClusterAlbedoWorkspaceMaterialData& object);
bool WriteVisibilityData(Geo::IGeoStream& stream, const PrecomputedVisibilityData& object);

// Frees the kept blocks, then the object. Null does nothing.
void FreeInputWorkspace(InputWorkspace* object);
void FreeRadSystemCore(RadSystemCore* object);
void FreeRadProbeSetCore(RadProbeSetCore* object);
void FreeClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* object);
void FreeVisibilityData(PrecomputedVisibilityData* object);

// ---- Builders (fixtures and tools) ------------------------------------------------------------

// Copies the given bytes into a new block of the kit allocator; length 0 leaves it empty.
bool SetBlockData(RadDataBlock& block, uint16_t dataType, const void* data, int32_t length);

InputWorkspace* BuildInputWorkspace(const Geo::GeoGuid& systemId, const InputCluster* clusters, int32_t clusterCount);
// texels: outputWidth x outputHeight records, or null for an unoriented system.
RadSystemCore* BuildRadSystemCore(const Geo::GeoGuid& systemId, int32_t outputWidth, int32_t outputHeight,
                                  int32_t clusterCount, const OutputTexel* texels);
RadProbeSetCore* BuildRadProbeSetCore(const Geo::GeoGuid& probeSetId, int32_t probeCount);
// clusterIndices: albedoWidth x albedoHeight entries (-1 for none); materials: one per cluster.
ClusterAlbedoWorkspaceMaterialData* BuildClusterAlbedoWorkspaceMaterialData(const Geo::GeoGuid& systemId,
                                                                            int32_t albedoWidth, int32_t albedoHeight,
                                                                            const int32_t* clusterIndices,
                                                                            const Geo::GeoGuid* materials,
                                                                            int32_t clusterCount);
PrecomputedVisibilityData* BuildVisibilityData(const void* data, int32_t length);

// ---- Queries ----------------------------------------------------------------------------------

Geo::GeoGuid GetInputWorkspaceGUID(const InputWorkspace* workspace);
int32_t GetNumberOfClusters(const InputWorkspace* workspace);
Geo::GeoGuid GetSystemGUID(const RadSystemCore* core);
Geo::GeoGuid GetProbeSetGUID(const RadProbeSetCore* core);
int32_t GetNumProbes(const RadProbeSetCore* core);

enum TextureType : int32_t
{
    kTextureOutput = 0, // the system's output size
    kTextureAlbedo = 1, // half the output size (at least 1 x 1)
};
// False for a null core or an unknown type.
bool GetTextureSize(const RadSystemCore* core, int32_t type, int32_t& outWidth, int32_t& outHeight);

// ---- Albedo and emission ----------------------------------------------------------------------

// Per-cluster albedo and emission (linear RGBA floats, one record per cluster of the system).
struct AlbedoBuffer;
struct EmissiveBuffer;
// Per-cluster colours as last rendered plus the emissive colours of dynamic materials.
struct DynamicMaterialWorkspace;

// Sizes in bytes for the memory the Create calls lay their object into (16-byte aligned);
// 0 when the input is null or malformed.
uint32_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData);
uint32_t CalcAlbedoBufferSize(const InputWorkspace* workspace);
uint32_t CalcEmissiveBufferSize(const InputWorkspace* workspace);
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materialData,
                                                         void* memory);
AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory);
EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory);

int32_t GetNumClusters(const AlbedoBuffer* buffer);
// Linear red, green, blue, alpha of the cluster; null outside the buffer.
const float* GetClusterAlbedo(const AlbedoBuffer* buffer, int32_t cluster);
int32_t GetNumClusters(const EmissiveBuffer* buffer);
const float* GetClusterEmission(const EmissiveBuffer* buffer, int32_t cluster);

// Averages the 8-bit RGBA texels (rows of rowPitch bytes) over each cluster of the material
// data's texel map into the workspace and the buffer; texels with alpha 0 do not count. False
// when an argument is null or the image size differs from the material data's map.
bool InitialiseAlbedoBufferFromTexture(const InputWorkspace* workspace,
                                       const ClusterAlbedoWorkspaceMaterialData* materialData,
                                       DynamicMaterialWorkspace* materialWorkspace, const uint8_t* texels,
                                       int32_t width, int32_t height, int32_t rowPitch, AlbedoBuffer* buffer);
// The same for emission; a texel's colour is rgb / 255 x alpha / 255 x fixedPointMaximum.
bool InitialiseEmissiveBufferFromTexture(const InputWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         DynamicMaterialWorkspace* materialWorkspace, const uint8_t* texels,
                                         int32_t width, int32_t height, int32_t rowPitch, float fixedPointMaximum,
                                         EmissiveBuffer* buffer);
// Copy the workspace's current colours (dynamic material colours winning) into the buffers.
bool UpdateAlbedoBuffer(const ClusterAlbedoWorkspaceMaterialData* materialData,
                        const DynamicMaterialWorkspace* materialWorkspace, AlbedoBuffer* buffer);
bool UpdateEmissiveBuffer(const ClusterAlbedoWorkspaceMaterialData* materialData,
                          const DynamicMaterialWorkspace* materialWorkspace, EmissiveBuffer* buffer);

// Dynamic emissive materials: a material (by GUID; the two further identifiers narrow it to an
// instance and a sub-mesh, all ones matching any) whose clusters take one emissive colour.
uint32_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData);
bool InitialiseMaterialEmissiveAsDynamic(const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         DynamicMaterialWorkspace* materialWorkspace, void* lookupWorkspace,
                                         const Geo::GeoGuid& materialId, const Geo::GeoGuid& instanceId,
                                         const Geo::GeoGuid& meshId);
// colour: linear red, green, blue, alpha. False when the material was not made dynamic.
bool SetMaterialEmissiveColour(const ClusterAlbedoWorkspaceMaterialData* materialData,
                               DynamicMaterialWorkspace* materialWorkspace, void* lookupWorkspace,
                               const Geo::GeoGuid& materialId, const Geo::GeoGuid& instanceId,
                               const Geo::GeoGuid& meshId, const float colour[4]);
// Reads the emissive colour a dynamic material was given; false when it is not dynamic.
bool GetMaterialEmissiveColour(const ClusterAlbedoWorkspaceMaterialData* materialData,
                               const DynamicMaterialWorkspace* materialWorkspace, const Geo::GeoGuid& materialId,
                               float outColour[4]);

// What a system's albedo command carries.
struct SystemAlbedoData
{
    const AlbedoBuffer* m_AlbedoBuffer = nullptr;
    const EmissiveBuffer* m_EmissiveBuffer = nullptr;
};
} // namespace Enlighten
