#pragma once
// ParticleSystemGeometryJob: one particle renderer's particles turned into camera-facing quads for
// one camera, on a job thread. The render preparation (ParticleSystemRenderer::PrepareRenderers)
// fills one record per renderer, the graphics device runs ParticleSystemGeometryJob::Run for each
// with its part of a DynamicVBO chunk, and the job evaluates colour, size and sheet frame into its
// own render values (the stored particles never change), sorts when asked, and writes four
// vertices a particle through GenerateBillboardVertices.
//
//     ParticleSystemGeometryJob job;                 // filled by the preparation
//     ParticleRenderValues values;
//     values.Allocate(particles, uv, sortMode);
//     ParticleSystemGeometryJob::Prepare(job.group, values, particles, job, job.rendererData);
//     GenerateBillboardVertices<false>(out, job, job.rendererData, job.group, particles, values);
//     values.Free();

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ParticleSystem/ParticleMeshGeometry.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

struct DynamicVBOGeometryJobSet;
struct ParticleSystemGeometryJob;
class ParticleSystemRenderer;

// Bits of the renderer's vertex stream mask: one vertex attribute each.
enum ParticleSystemVertexStreams : uint32_t
{
    kParticleStreamPosition = 1u << 0,
    kParticleStreamNormal = 1u << 1,
    kParticleStreamTangent = 1u << 2,
    kParticleStreamColor = 1u << 3,
    kParticleStreamUV = 1u << 4,
    kParticleStreamUV2BlendAndFrame = 1u << 5,
    kParticleStreamCenterAndVertexID = 1u << 6,
    kParticleStreamSize = 1u << 7,
    kParticleStreamRotation = 1u << 8,
    kParticleStreamVelocity = 1u << 9,
    kParticleStreamAgeAndInverseLifetime = 1u << 10,
    kParticleStreamCustom1 = 1u << 11,
    kParticleStreamCustom2 = 1u << 12,
    kParticleStreamRandom = 1u << 13,
    kParticleStreamDefaultMask = 27u, // position, normal, colour, one texture coordinate
};

enum ParticleRenderAlignment
{
    kParticleAlignView = 0,
    kParticleAlignWorld = 1,
    kParticleAlignLocal = 2,
    kParticleAlignFacing = 3,
};

// Billboard particles in one sub-draw, matching the shared quad index chunk.
constexpr uint32_t kMaxBillboardBatchParticles = 16384;

// The renderer's draw settings as a job reads them.
struct ParticleSystemRendererData
{
    int32_t renderMode;
    int32_t sortMode;
    int32_t renderAlignment;
    Vector3f pivot;
    float minParticleSize;
    float maxParticleSize;
    float normalDirection;
    float cameraVelocityScale;
    float velocityScale;
    float lengthScale;
    // The mask the kernels write (the effective layout's, 27 without custom streams).
    uint32_t vertexStreamMask;

    static void Copy(ParticleSystemGeometryJob& job, const ParticleSystemRenderer& renderer);
};

struct ParticleSortEntry
{
    uint32_t index;
    float key;
};

// Per-particle values a job draws with; one block of job-temporary memory for all of them.
struct ParticleRenderValues
{
    uint32_t* colors = nullptr;
    float* sizeX = nullptr;
    float* sizeY = nullptr;
    float* sizeZ = nullptr;
    float* sheetFrames = nullptr;
    ParticleSortEntry* sortEntries = nullptr;
    void* memory = nullptr;
    size_t count = 0; // the live count

    // Room for the live particles rounded up to 4: colours and x sizes always, y and z sizes
    // with 3D sizes (else they alias x), sheet frames when the sheet module animates tiles, sort
    // entries when sortMode is not none. A count of 0 allocates nothing.
    void Allocate(const ParticleSystemParticles& particles, const UVModule* uv, int sortMode);
    void Free();
};

struct ParticleSystemGeometryJob
{
    enum : uint32_t
    {
        kTilesXMask = 0xFFFu,
        kTilesYShift = 12,
        kUVChannelShift = 24,
        kSheetFramesBit = 1u << 28,
        kUVFlipBit = 1u << 29,
        kUniformRotationBit = 1u << 30,
        kLocalSpaceBit = 1u << 31,
    };

    Matrix4x4f viewMatrix;
    Matrix4x4f cameraToWorld;
    Matrix4x4f simulationToWorld;
    Matrix4x4f simulationToView;
    Matrix4x4f emitterRotation;
    Vector3f cameraVelocity;
    uint32_t flags;
    float viewDepthRow[4];
    float perspMinSizeFactor, perspMaxSizeFactor;
    float orthoMinSize, orthoMaxSize;
    float frameCount;
    float inverseTilesX, inverseTilesY;
    Vector3f axisRight;
    Vector3f axisUp;
    float normalBendCos;
    Vector3f normalBendVector;
    Vector3f emitterScale;
    uint32_t meshCount; // not 0: the mesh path draws the particles as meshRanges' meshes
    // Mesh mode: the ranges (with their mesh references), the vertex stride, and the floats of
    // each texture-coordinate set of the layout (0 past the last).
    MeshParticleRanges meshRanges;
    uint32_t meshVertexStride;
    uint8_t meshTexCoordFloats[4];
    ParticleSystemRendererData rendererData;
    // The storage and the nine render modules; one reference of the storage is held.
    ParticleRenderGroup group;

    uint32_t TilesX() const { return flags & kTilesXMask; }
    uint32_t TilesY() const { return (flags >> kTilesYShift) & kTilesXMask; }

    // Device entry: the instruction entry and record of index in set (a ParticleGeometryJobList).
    static void Run(DynamicVBOGeometryJobSet* set, uint32_t index);
    // Frees the list once every job ran.
    static void ReleaseJobData(DynamicVBOGeometryJobSet* set);
    static void Prepare(const ParticleRenderGroup& modules, ParticleRenderValues& renderValues,
                        const ParticleSystemParticles& particles, ParticleSystemGeometryJob& job,
                        const ParticleSystemRendererData& rendererData);
    static void SortParticles(const Matrix4x4f& simulationToView, const Matrix4x4f& viewToSimulation,
                              const ParticleSystemParticles& particles, int sortMode,
                              ParticleRenderValues& renderValues);
    // The shared quad indices: q, q+1, q+2, q, q+2, q+3 for whole quads of indexCount.
    static void WriteQuadIndices(uint16_t* out, uint32_t indexCount);
};

// The job list one preparation hands the device: header, instruction entries, records.
struct ParticleGeometryJobList
{
    ParticleSystemGeometryJob* jobs;
    uint32_t count;
};

// The quads of every live particle (4 × count rounded up to 4 vertices of the stride of the
// job's mask). kGeneral: the pivot and separate y sizes apply.
template<bool kGeneral>
void GenerateBillboardVertices(uint8_t* out, const ParticleSystemGeometryJob& job,
                               const ParticleSystemRendererData& rendererData, const ParticleRenderGroup& modules,
                               const ParticleSystemParticles& particles, const ParticleRenderValues& renderValues);
// The Stretch, HorizontalBillboard and VerticalBillboard quads (same layout and count).
template<bool kGeneral>
void GenerateStretchedAndFlatBillboards(uint8_t* out, const ParticleSystemGeometryJob& job,
                                        const ParticleSystemRendererData& rendererData,
                                        const ParticleRenderGroup& modules, const ParticleSystemParticles& particles,
                                        const ParticleRenderValues& renderValues);
template<bool kGeneral, bool k3DRotation>
void GenerateCameraBillboards(uint8_t* out, const ParticleSystemGeometryJob& job,
                              const ParticleSystemRendererData& rendererData, const ParticleRenderGroup& modules,
                              const ParticleSystemParticles& particles, const ParticleRenderValues& renderValues);

// Bytes a vertex of mask takes (position always).
uint32_t GetParticleVertexStride(uint32_t mask);
// Rand(a) of the vertex streams: the first Xorshift128 output of seed a as a float in [0, 1).
float ParticleVertexRandom(uint32_t a);
