#pragma once
// Mesh particles: every particle drawn as a copy of one of up to four meshes, moved, turned and
// sized by the particle. 16-bit indices cap a draw below 65535 vertices, so the particles are
// split into at most eight draw ranges; the render preparation counts them
// (ParticleSystemRenderer::BuildMeshParticleRanges) and the geometry job fills them
// (GenerateMeshParticles), both picking each particle's mesh from its seed alike.
//
//     MeshParticleRanges ranges;
//     ParticleSystemRenderer::BuildMeshParticleRanges(renderer, ranges, system);
//     ranges.rangeVertexEnd[ranges.rangeCount - 1];   // the job's vertices
//     ranges.ReleaseMeshes();                         // the job does this when it ends

#include <cstddef>
#include <cstdint>

class ParticleSystemParticles;
class SharedMeshData;
struct ParticleRenderValues;
struct ParticleSystemGeometryJob;

constexpr uint32_t kMaxMeshParticleRanges = 8;
// A range closes before the particle that would bring it to this many vertices.
constexpr uint32_t kMeshParticleRangeVertexLimit = 65535;
constexpr uint32_t kMeshParticleVertexLimit = kMaxMeshParticleRanges * kMeshParticleRangeVertexLimit;

struct MeshParticleRanges
{
    uint16_t meshCount;
    uint16_t rangeCount;
    int32_t maxMeshVertexCount;
    // In drawing order: the particle that ends each range, and the vertex and index totals
    // before each range's end (cumulative).
    int32_t rangeFirstParticle[kMaxMeshParticleRanges];
    int32_t rangeVertexEnd[kMaxMeshParticleRanges];
    int32_t rangeIndexEnd[kMaxMeshParticleRanges];
    struct Entry
    {
        int32_t indexCount;
        const uint16_t* indices;
        SharedMeshData* data; // one reference held while the ranges are a job's
    };
    Entry meshes[4];

    uint32_t TotalVertices() const { return rangeCount != 0 ? uint32_t(rangeVertexEnd[rangeCount - 1]) : 0u; }
    uint32_t TotalIndices() const { return rangeCount != 0 ? uint32_t(rangeIndexEnd[rangeCount - 1]) : 0u; }
    // Drops the mesh data references and the meshes.
    void ReleaseMeshes();
};

// The mesh (0 … meshCount - 1) of a particle with this seed.
uint32_t PickParticleMesh(uint32_t seed, uint32_t meshCount);

// The mesh copies of the job's particles into vertexOut (the job's layout) and indexOut (16-bit,
// per range from 0), at most the counts given; what is left of them is written degenerate.
void GenerateMeshParticles(uint8_t* vertexOut, uint32_t vertexCount, uint16_t* indexOut, uint32_t indexCount,
                           const ParticleSystemGeometryJob& job, const ParticleSystemParticles& particles,
                           const ParticleRenderValues& renderValues);
