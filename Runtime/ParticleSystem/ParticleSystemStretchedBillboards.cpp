// The quads of the Stretch, HorizontalBillboard and VerticalBillboard render modes: stretched
// along the particle's motion relative to the camera and turned about it to face the camera, or
// spanned by the two fixed axes the job prepared for the flat modes.

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/ParticleModules/ParticleFastMath.h"
#include "Runtime/ParticleSystem/ParticleQuadVertices.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

namespace
{
Vector3f Unit(const Vector3f& v)
{
    const float squared = Dot(v, v);
    return squared > 0.0f ? v / std::sqrt(squared) : Vector3f(0, 0, 0);
}

// The emitter-scaled camera basis: view-space directions to scaled world-space ones (the rows
// scaled by the emitter's x, z and y scale, as the camera-facing quads are).
struct ScaledBasis
{
    Vector3f column[3];
    Vector3f operator*(const Vector3f& v) const { return column[0] * v.x + column[1] * v.y + column[2] * v.z; }
};

ScaledBasis MakeScaledBasis(const Matrix4x4f& cameraToWorld, const Vector3f& emitterScale)
{
    const Vector3f s(emitterScale.x, emitterScale.z, emitterScale.y);
    ScaledBasis b;
    for (int c = 0; c < 3; ++c)
        b.column[c] =
            Vector3f(cameraToWorld.Get(0, c) * s.x, cameraToWorld.Get(1, c) * s.y, cameraToWorld.Get(2, c) * s.z);
    return b;
}
} // namespace

template<bool kGeneral>
void GenerateStretchedAndFlatBillboards(uint8_t* out, const ParticleSystemGeometryJob& job,
                                        const ParticleSystemRendererData& rendererData,
                                        const ParticleRenderGroup& modules, const ParticleSystemParticles& particles,
                                        const ParticleRenderValues& renderValues)
{
    const size_t count = particles.GetParticleCount();
    if (count == 0)
        return;
    const size_t rounded = (count + 3) & ~size_t(3);
    const uint32_t mask = rendererData.vertexStreamMask | kParticleStreamPosition;
    const bool sheetStreams = (mask & (kParticleStreamUV | kParticleStreamUV2BlendAndFrame)) != 0;
    const bool animateSheet = sheetStreams && (job.flags & ParticleSystemGeometryJob::kSheetFramesBit) != 0;
    const bool flips = sheetStreams && (job.flags & ParticleSystemGeometryJob::kUVFlipBit) != 0;
    const int mode = rendererData.renderMode;
    const bool stretch = mode == ParticleSystemRenderer::kRenderStretch;
    const bool vertical = mode == ParticleSystemRenderer::kRenderVerticalBillboard;

    const ScaledBasis S = MakeScaledBasis(job.cameraToWorld, job.emitterScale);
    Matrix4x4f worldToCamera;
    Matrix4x4f::InvertAffine(job.cameraToWorld, worldToCamera);
    const float scaleX = job.emitterScale.x;
    const Vector3f cameraMotion = job.cameraVelocity * (rendererData.cameraVelocityScale * scaleX);
    const float* rotZ = particles.rotation[2].empty() ? nullptr : particles.rotation[2].data();

    for (size_t i = 0; i < rounded; ++i)
    {
        const size_t p =
            renderValues.sortEntries != nullptr ? renderValues.sortEntries[i].index : std::min(i, count - 1);
        const Vector3f local(particles.position[0][p], particles.position[1][p], particles.position[2][p]);
        const Vector3f P = job.simulationToWorld.MultiplyPoint3(local);
        const float depth = job.viewDepthRow[0] * local.x + job.viewDepthRow[1] * local.y +
                            job.viewDepthRow[2] * local.z + job.viewDepthRow[3];
        const ParticleQuadSize qs = ComputeParticleQuadSize(job, rendererData, renderValues, particles.lifePercent[p],
                                                            p, depth, kGeneral, kGeneral);
        ParticleQuadSheet sheet;
        ComputeParticleQuadSheet(job, modules.uv, renderValues, particles.randomSeed[p], p, animateSheet, flips, sheet);
        const float rz = rotZ != nullptr ? rotZ[p] : 0.0f;

        ParticleQuadValues quad;
        quad.centre = P;
        quad.rotation = Vector3f(rz, rz, rz);
        if (stretch)
        {
            const Vector3f Pv = worldToCamera.MultiplyPoint3(P);
            const Vector3f velocity(particles.velocity[0][p] + particles.animatedVelocity[0][p],
                                    particles.velocity[1][p] + particles.animatedVelocity[1][p],
                                    particles.velocity[2][p] + particles.animatedVelocity[2][p]);
            const Vector3f w = job.simulationToView.MultiplyVector3(velocity) - cameraMotion;
            const float speedSquared = Dot(w, w);
            const float inv = speedSquared <= 1e-5f ? 0.0f : 1.0f / std::sqrt(speedSquared);
            // The head leads by the pivot's y in sizes along the motion; the tail trails by the
            // velocity's share and the length in sizes (the unlimited size).
            const Vector3f H = Pv + w * (qs.py * inv);
            const float k = rendererData.velocityScale * scaleX + rendererData.lengthScale * scaleX * qs.sizeY * inv;
            const Vector3f T = H - w * k;
            // Across: the view-plane part of the normal of the camera, head and tail triangle.
            // Head and tail in line with the camera leave no direction: the quad is a line.
            const float a = T.y * H.z - T.z * H.y;
            const float b = T.z * H.x - T.x * H.z;
            const float across = a * a + b * b;
            const float f = across > 0.0f ? qs.halfWidth / std::sqrt(across) : 0.0f;
            const Vector3f e(a * f, b * f, 0.0f);
            const Vector3f head = job.cameraToWorld.MultiplyPoint3(H + e * qs.px);
            const Vector3f tail = job.cameraToWorld.MultiplyPoint3(T + e * qs.px);
            const Vector3f Wd = S * e;
            quad.corner[0] = head + Wd;
            quad.corner[1] = tail + Wd;
            quad.corner[2] = tail - Wd;
            quad.corner[3] = head - Wd;
            const Vector3f bend = Unit(Wd) * job.normalBendCos;
            quad.normal[0] = quad.normal[1] = job.normalBendVector + bend;
            quad.normal[2] = quad.normal[3] = job.normalBendVector - bend;
            const bool hidden = !(particles.lifePercent[p] < 100.0f);
            quad.size = Vector3f(2.0f * qs.halfWidth, hidden ? 0.0f : 2.0f * qs.sizeY * qs.scale, 0.0f);
        }
        else
        {
            float s, c;
            FastSinCos(rz + 0.7853981f, s, c);
            const Vector3f& A = job.axisRight;
            const Vector3f& B = job.axisUp;
            const Vector3f D1 = S * (A * (c * qs.halfWidth) + B * (s * qs.halfHeight));
            const Vector3f D2 = S * (B * (c * qs.halfHeight) - A * (s * qs.halfWidth));
            Vector3f Q(0, 0, 0);
            if (kGeneral)
            {
                float sr, cr;
                FastSinCos(rz, sr, cr);
                const float pz = vertical ? -qs.pz : qs.pz;
                Q = S * Vector3f(qs.px, pz * cr - qs.py * sr, qs.py * cr + pz * sr);
            }
            const Vector3f C = P + Q;
            quad.corner[0] = C + D1;
            quad.corner[1] = C + D2;
            quad.corner[2] = C - D1;
            quad.corner[3] = C - D2;
            const Vector3f bend1 = Unit(D1) * job.normalBendCos, bend2 = Unit(D2) * job.normalBendCos;
            quad.normal[0] = job.normalBendVector + bend1;
            quad.normal[1] = job.normalBendVector + bend2;
            quad.normal[2] = job.normalBendVector - bend1;
            quad.normal[3] = job.normalBendVector - bend2;
            quad.size = Vector3f(2.0f * qs.halfWidth, 2.0f * qs.halfHeight, 0.0f);
        }
        out = WriteParticleQuad(out, mask, job, particles, renderValues, p, quad, sheet);
    }
}

template void GenerateStretchedAndFlatBillboards<true>(uint8_t*, const ParticleSystemGeometryJob&,
                                                       const ParticleSystemRendererData&, const ParticleRenderGroup&,
                                                       const ParticleSystemParticles&, const ParticleRenderValues&);
template void GenerateStretchedAndFlatBillboards<false>(uint8_t*, const ParticleSystemGeometryJob&,
                                                        const ParticleSystemRendererData&, const ParticleRenderGroup&,
                                                        const ParticleSystemParticles&, const ParticleRenderValues&);
