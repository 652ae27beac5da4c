// CollisionModule's world type: the particles' spheres swept through the 3D or the 2D physics
// world four at a time, the cast budget carried between passes, and the surface cache.

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/ParticleModules/CollisionModule.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// The rotation of a matrix's upper 3×3 part: its first two columns made orthonormal, the third
// their cross product (the identity's axes when a column has no length).
void RotationOf(const Matrix4x4f& m, Vector3f& a0, Vector3f& a1, Vector3f& a2)
{
    const Vector3f c0 = m.GetAxisX(), c1 = m.GetAxisY();
    const float length0 = Magnitude(c0);
    a0 = length0 > 1e-30f ? c0 / length0 : Vector3f(1, 0, 0);
    const Vector3f rest = c1 - a0 * Dot(a0, c1);
    const float length1 = Magnitude(rest);
    if (!(length0 > 1e-30f) || !(length1 > 1e-30f))
    {
        a0 = Vector3f(1, 0, 0);
        a1 = Vector3f(0, 1, 0);
    }
    else
    {
        a1 = rest / length1;
    }
    a2 = Cross(a0, a1);
}

float CastRadius(const ParticleSystemParticles& p, size_t i, float radiusFactor)
{
    float s = p.size[0][i];
    if (p.uses3DSize)
        s = std::max(s, std::max(p.size[1][i], p.size[2][i]));
    return s * radiusFactor;
}

Vector3f StartOfStep(const ParticleSystemParticles& p, size_t i, float h)
{
    return Vector3f(p.position[0][i] - (p.velocity[0][i] + p.animatedVelocity[0][i]) * h,
                    p.position[1][i] - (p.velocity[1][i] + p.animatedVelocity[1][i]) * h,
                    p.position[2][i] - (p.velocity[2][i] + p.animatedVelocity[2][i]) * h);
}

// One lane of a 3D packet or a 2D batch.
void SetLane(SegmentPacket& packet, int lane, int32_t index, const Vector3f& from, const Vector3f& to, float radius)
{
    packet.index[lane] = index;
    packet.startX[lane] = from.x;
    packet.startY[lane] = from.y;
    packet.startZ[lane] = from.z;
    packet.endX[lane] = to.x;
    packet.endY[lane] = to.y;
    packet.endZ[lane] = to.z;
    packet.radius[lane] = radius;
}

void SetLane(ParticleBatch2D& batch, int lane, int32_t index, const Vector3f& from, const Vector3f& to, float radius)
{
    batch.index[lane] = index;
    batch.startX[lane] = from.x;
    batch.startY[lane] = from.y;
    batch.startZ[lane] = from.z;
    batch.endX[lane] = to.x;
    batch.endY[lane] = to.y;
    batch.radius[lane] = radius;
}

// The casts of [start, end): from where each particle was at the start of the step to where it
// is (with the cache: four cells ahead along its motion), in world space.
template<class Group>
void FillGroups(dynamic_array<Group>& groups, const ParticleSystemMainSettings& settings,
                const ParticleSystemRuntimeState& state, const ParticleSystemParticles& p,
                const CollisionParameters& parameters, size_t start, size_t end, const float dt[4])
{
    const size_t n = end - start;
    groups.resize_uninitialized((n + 3) / 4);
    const bool toWorld = settings.moveWithTransform != kSimulationSpaceWorld;
    const bool lookAhead = parameters.cache != nullptr;
    const float ahead = std::max(parameters.voxelSize, 4.0f * parameters.voxelSize);
    const int32_t skipped = static_cast<int32_t>(end);
    for (size_t j = start; j < end; ++j)
    {
        const size_t lane = j - start;
        Vector3f from = StartOfStep(p, j, dt[lane & 3]);
        const Vector3f position(p.position[0][j], p.position[1][j], p.position[2][j]);
        Vector3f to = position;
        int32_t index = static_cast<int32_t>(j);
        if (lookAhead)
        {
            const Vector3f motion = position - from;
            const float length = Magnitude(motion);
            // A particle that did not move has no direction to look along: it is not cast.
            if (length > 0.0f && std::isfinite(length))
                to = from + motion * (ahead / length);
            else
            {
                to = from;
                index = skipped;
            }
        }
        if (toWorld)
        {
            from = state.localToWorld.MultiplyPoint3(from);
            to = state.localToWorld.MultiplyPoint3(to);
        }
        SetLane(groups[lane / 4], static_cast<int>(lane & 3), index, from, to,
                CastRadius(p, j, parameters.radiusFactor));
    }
    // The lanes past the end repeat the last group's first lane and are skipped by the physics.
    if (n % 4 != 0)
    {
        Group& last = groups[n / 4];
        for (int lane = static_cast<int>(n % 4); lane < 4; ++lane)
        {
            const Vector3f from(last.startX[0], last.startY[0], last.startZ[0]);
            Vector3f to(last.endX[0], last.endY[0], from.z);
            if constexpr (std::is_same_v<Group, SegmentPacket>)
                to.z = last.endZ[0];
            SetLane(last, lane, skipped, from, to, last.radius[0]);
        }
    }
}
} // namespace

void CollisionModule::CastWorldCollisions(std::vector<ParticleCollisionHit>& hits,
                                          const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state,
                                          const ParticleSystemParticles& particles,
                                          const CollisionParameters& parameters, size_t fromIndex, uint32_t layerMask,
                                          bool includeDynamic, int32_t maxShapes, bool interior, const float dt[4])
{
    const size_t N = particles.GetParticleCount();
    const uint64_t B = parameters.castBudget;
    const uint64_t s0 = parameters.castStart;
    size_t start, end;
    if (parameters.cache != nullptr)
    {
        start = static_cast<size_t>(std::min<uint64_t>(s0, N));
        end = static_cast<size_t>(std::min<uint64_t>(N, s0 + B));
    }
    else
    {
        start = fromIndex;
        end = N;
    }
    // What is left of the budget goes to the next pass of this update, rounded up to whole
    // groups; the next pass starts behind this one's share.
    const size_t n = end > start ? end - start : 0;
    state.collisionCastStart = s0 + B;
    const int32_t left = static_cast<int32_t>(B) - static_cast<int32_t>(n);
    state.collisionCastBudget = B > n ? ((left + 3) / 4) * 4 : 0;

    if (n != 0)
    {
        const size_t first = hits.size();
        if (parameters.raycast != nullptr)
        {
            if (maxShapes > 0)
            {
                dynamic_array<SegmentPacket> packets(kMemTempAlloc);
                FillGroups(packets, settings, state, particles, parameters, start, end, dt);
                parameters.raycast->SegmentCastAll(packets.data(), packets.size(), static_cast<int32_t>(end), hits,
                                                   layerMask, includeDynamic, maxShapes, 0, interior);
            }
        }
        else if (parameters.physics2D != nullptr)
        {
            dynamic_array<ParticleBatch2D> batches(kMemTempAlloc);
            FillGroups(batches, settings, state, particles, parameters, start, end, dt);
            parameters.physics2D->CastParticles(batches.data(), batches.size(), static_cast<int32_t>(end),
                                                static_cast<int32_t>(layerMask), hits);
        }
        if (settings.moveWithTransform != kSimulationSpaceWorld)
        {
            Vector3f a0, a1, a2;
            RotationOf(state.worldToLocal, a0, a1, a2);
            for (size_t k = first; k < hits.size(); ++k)
            {
                ParticleCollisionHit& hit = hits[k];
                hit.position = state.worldToLocal.MultiplyPoint3(hit.position);
                hit.normal = a0 * hit.normal.x + a1 * hit.normal.y + a2 * hit.normal.z;
            }
        }
        if (parameters.cache != nullptr)
            for (size_t k = first; k < hits.size(); ++k)
            {
                const ParticleCollisionHit& hit = hits[k];
                parameters.cache->Store(hit.start, hit.direction, hit.normal, hit.position, hit.colliderID,
                                        hit.reporterID, parameters.voxelSize);
            }
    }
    if (parameters.cache == nullptr)
        return;
    if (fromIndex < start)
        FindCachedCollisions(hits, settings, state, particles, parameters, fromIndex, start, dt);
    if (end < N)
        FindCachedCollisions(hits, settings, state, particles, parameters, std::max(end, fromIndex), N, dt);
}

void CollisionModule::FindCachedCollisions(std::vector<ParticleCollisionHit>& hits,
                                           const ParticleSystemMainSettings& settings,
                                           const ParticleSystemRuntimeState& state,
                                           const ParticleSystemParticles& particles,
                                           const CollisionParameters& parameters, size_t first, size_t end,
                                           const float dt[4])
{
    if (parameters.cache == nullptr || parameters.cache->GetEntryCount() == 0)
        return;
    const bool toWorld = settings.moveWithTransform != kSimulationSpaceWorld;
    for (size_t j = first; j < end; ++j)
    {
        Vector3f previous = StartOfStep(particles, j, dt[(j - first) & 3]);
        Vector3f current(particles.position[0][j], particles.position[1][j], particles.position[2][j]);
        if (toWorld)
        {
            previous = state.localToWorld.MultiplyPoint3(previous);
            current = state.localToWorld.MultiplyPoint3(current);
        }
        const Vector3f direction = current - previous;
        CollisionCacheEntry entry;
        if (!parameters.cache->Find(previous, direction, entry, parameters.voxelSize))
            continue;
        ParticleCollisionHit hit;
        hit.particleIndex = static_cast<int32_t>(j);
        hit.start = previous;
        hit.direction = direction;
        hit.normal = entry.normal;
        hit.position = entry.contactCentre;
        hit.colliderID = entry.colliderID;
        hit.reporterID = entry.receiverID;
        hits.push_back(hit);
    }
}
