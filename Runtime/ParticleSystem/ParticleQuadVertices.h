#pragma once
// The per-particle pieces every quad kernel of the geometry job shares: the on-screen size with
// its limits, the sheet corners with their flips, and the writing of one quad's four vertices in
// the layout of a vertex stream mask. Included by the kernels' sources only.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"

class ParticleSystemParticles;
class UVModule;
struct ParticleRenderValues;
struct ParticleSystemGeometryJob;
struct ParticleSystemRendererData;

struct SheetCorner
{
    float u, v;
};

// A particle's quad size after the camera's size limits: half width and height (0 when the
// particle is hidden, its age 100 or more), the limit's scale factor, and the pivot in sizes.
struct ParticleQuadSize
{
    float sizeX, sizeY;
    float halfWidth, halfHeight;
    float scale;
    float px, py, pz;
};
// separateSizes: the y sizes apply (else sizeY = sizeX); pivot: the pivot applies (else 0).
ParticleQuadSize ComputeParticleQuadSize(const ParticleSystemGeometryJob& job,
                                         const ParticleSystemRendererData& rendererData,
                                         const ParticleRenderValues& renderValues, float lifePercent, size_t p,
                                         float depth, bool separateSizes, bool pivot);

// The sheet corners (UV and next-frame UV) of particle p, with its flips.
struct ParticleQuadSheet
{
    SheetCorner sheet[4];
    SheetCorner next[4];
    const uint8_t* perm;
    float blend, framePosition;
};
void ComputeParticleQuadSheet(const ParticleSystemGeometryJob& job, const UVModule* uv,
                              const ParticleRenderValues& renderValues, uint32_t seed, size_t p, bool animateSheet,
                              bool flips, ParticleQuadSheet& out);

// What one quad writes besides the sheet: corners, normals, centre, size and rotation streams.
struct ParticleQuadValues
{
    Vector3f corner[4];
    Vector3f normal[4];
    Vector3f centre;
    Vector3f size;
    Vector3f rotation;
};
// The four vertices of particle p in the layout of mask (position always first); returns the end.
uint8_t* WriteParticleQuad(uint8_t* out, uint32_t mask, const ParticleSystemGeometryJob& job,
                           const ParticleSystemParticles& particles, const ParticleRenderValues& renderValues, size_t p,
                           const ParticleQuadValues& quad, const ParticleQuadSheet& sheet);
