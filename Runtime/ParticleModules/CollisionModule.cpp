#include "Runtime/ParticleModules/CollisionModule.h"

#include <algorithm>

#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleModules/ParticleSystemState.h"
#include "Runtime/ParticleModules/SubModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{

// Below 0 becomes 0, else at most high; NaN stays as it is.
void ClampResponse(MinMaxCurve& curve, float high)
{
    curve.scalar = curve.scalar < 0.0f ? 0.0f : curve.scalar > high ? high : curve.scalar;
    curve.Rebuild();
}
} // namespace

void CollisionModule::Reset()
{
    enabled = false;
    type = kParticleCollisionPlanes;
    collisionMode = kParticleCollisionMode3D;
    minKillSpeed = 0.0f;
    maxKillSpeed = 10000.0f;
    radiusScale = 1.0f;
    collidesWithDynamic = true;
    interiorCollisions = true;
    maxCollisionShapes = 256;
    quality = 0;
    voxelSize = 0.5f;
    collisionMessages = false;
    collidesWith = BitField(0xFFFFFFFFu);
    dampen.SetScalar(0.0f);
    bounce.SetScalar(1.0f);
    energyLossOnCollision.SetScalar(0.0f);
}

void CollisionModule::CheckConsistency()
{
    ClampResponse(dampen, 1.0f);
    ClampResponse(bounce, 2.0f);
    ClampResponse(energyLossOnCollision, 1.0f);
    if (maxKillSpeed < 0.0f)
        maxKillSpeed = 0.0f;
    if (minKillSpeed > maxKillSpeed)
        minKillSpeed = maxKillSpeed;
    if (radiusScale < 0.01f)
        radiusScale = 0.01f;
    if (maxCollisionShapes < 0)
        maxCollisionShapes = 0;
}

// ---- The update's hooks ---------------------------------------------------------------------

void CollisionModule::Prepare(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state) const
{
    (void)settings;
    if (type != kParticleCollisionPlanes)
        return;
    state.collisionPlanes = state.collisionPlaneStorage;
    state.collisionPlaneCount = 0;
    for (int i = 0; i < kMaxPlanes; ++i)
    {
        Object* object = plane[i].Resolve();
        if (object == nullptr || !object->IsDerivedFrom<Transform>())
            continue;
        const Transform& transform = *static_cast<Transform*>(object);
        const Vector3f p = transform.GetPosition();
        const Quaternionf q = transform.GetRotation();
        // The transform's up axis.
        Vector3f normal(2.0f * (q.x * q.y - q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z),
                        2.0f * (q.y * q.z + q.w * q.x));
        float distance = -Dot(normal, p);
        float inverseLength = 1.0f;
        normal = NormalizeRobust(normal, inverseLength);
        CollisionPlane& out = state.collisionPlaneStorage[state.collisionPlaneCount++];
        out.normal = normal;
        out.distance = distance * inverseLength;
        out.instanceID = transform.GetInstanceID();
    }
    if (state.collisionPlaneCount == 0)
        state.collisionPlanes = nullptr;
}

void CollisionModule::Update(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state) const
{
    if (type != kParticleCollisionPlanes || settings.moveWithTransform == kSimulationSpaceWorld)
        return;
    const Matrix4x4f& W = state.worldToLocal;
    for (uint32_t i = 0; i < state.collisionPlaneCount; ++i)
    {
        CollisionPlane& plane = state.collisionPlanes[i];
        Vector3f n = W.MultiplyVector3(plane.normal);
        const Vector3f c = W.MultiplyPoint3(plane.normal * -plane.distance);
        const float length = Magnitude(n);
        n = length > 1e-5f ? n / length : Vector3f(0, 0, 1);
        const float distance = -Dot(c, n);
        float inverseLength = 1.0f;
        plane.normal = NormalizeRobust(n, inverseLength);
        plane.distance = distance * inverseLength;
    }
}

void CollisionModule::Clear(ParticleSystemRuntimeState& state)
{
    if (state.collisionPlanes == nullptr)
        return;
    state.collisionPlanes = nullptr;
    state.collisionPlaneCount = 0;
}

void CollisionModule::UpdatePostSimulation(const ParticleSystemMainSettings& settings,
                                           ParticleSystemRuntimeState& state, ParticleSystemParticles& particles,
                                           size_t fromIndex, const float dt[4])
{
    const size_t count = particles.GetParticleCount();
    if (fromIndex >= count)
        return;
    particles.SetUsesCollisionEvents(collisionMessages);
    CollisionParameters parameters;
    parameters.bounce = &bounce;
    parameters.energyLoss = &energyLossOnCollision;
    parameters.dampen = &dampen;
    parameters.minKillSpeedSquared = minKillSpeed * minKillSpeed;
    parameters.maxKillSpeedSquared = maxKillSpeed * maxKillSpeed;
    parameters.radiusFactor = radiusScale * 0.5f;
    parameters.cache = type == kParticleCollisionWorld && quality > 0 ? &cache : nullptr;
    parameters.raycast = collisionMode == kParticleCollisionMode3D ? GetRaycastInterface() : nullptr;
    parameters.physics2D = collisionMode == kParticleCollisionMode2D ? GetPhysics2DInterface() : nullptr;
    parameters.castBudget = state.collisionCastBudget > 0 ? static_cast<uint64_t>(state.collisionCastBudget) : 0;
    parameters.castStart = state.collisionCastStart < count ? std::max<uint64_t>(fromIndex, state.collisionCastStart)
                                                            : static_cast<uint64_t>(fromIndex);
    parameters.voxelSize = voxelSize;

    // The hit array of this thread, kept between passes: it grows by doubling from
    // min(count, 32) the first time and is only emptied afterwards.
    static thread_local std::vector<ParticleCollisionHit> t_Hits;
    std::vector<ParticleCollisionHit>& hits = t_Hits;
    hits.clear();
    if (hits.capacity() == 0)
        hits.reserve(std::min<size_t>(count, 32));
    const bool includeDynamic = quality <= 0 ? collidesWithDynamic : false;
    if (type == kParticleCollisionPlanes)
        FindPlaneCollisions(hits, state, particles, parameters, fromIndex);
    else if (parameters.raycast != nullptr || parameters.physics2D != nullptr)
        CastWorldCollisions(hits, settings, state, particles, parameters, fromIndex, collidesWith.m_Bits,
                            includeDynamic, maxCollisionShapes, interiorCollisions, dt);
    if (hits.empty())
        return;
    ApplyCollisions(hits, settings, state, particles, parameters, random, dt);
    if (particles.usesCollisionEvents)
        std::sort(particles.collisionEvents.begin(), particles.collisionEvents.end(),
                  [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) {
                      return a.receiverInstanceID < b.receiverInstanceID;
                  });
}

void CollisionModule::FindPlaneCollisions(std::vector<ParticleCollisionHit>& hits,
                                          const ParticleSystemRuntimeState& state,
                                          const ParticleSystemParticles& particles,
                                          const CollisionParameters& parameters, size_t fromIndex)
{
    const size_t count = particles.GetParticleCount();
    const uint32_t planeCount = state.collisionPlanes != nullptr ? state.collisionPlaneCount : 0;
    if (planeCount == 0)
        return;
    const float* position[3] = {particles.position[0].data(), particles.position[1].data(),
                                particles.position[2].data()};
    const float* velocity[3] = {particles.velocity[0].data(), particles.velocity[1].data(),
                                particles.velocity[2].data()};
    const float* animated[3] = {particles.animatedVelocity[0].data(), particles.animatedVelocity[1].data(),
                                particles.animatedVelocity[2].data()};
    const float* sizeX = particles.size[0].data();
    const bool size3D = particles.uses3DSize;
    // The planes in registers' reach: the hit array's stores cannot change them.
    CollisionPlane planes[CollisionModule::kMaxPlanes];
    for (uint32_t k = 0; k < planeCount; ++k)
        planes[k] = state.collisionPlanes[k];
    const float radiusFactor = parameters.radiusFactor;
    for (size_t i = fromIndex; i < count; ++i)
    {
        const Vector3f p(position[0][i], position[1][i], position[2][i]);
        const Vector3f v(velocity[0][i] + animated[0][i], velocity[1][i] + animated[1][i],
                         velocity[2][i] + animated[2][i]);
        float s = sizeX[i];
        if (size3D)
            s = std::max(s, std::max(particles.size[1][i], particles.size[2][i]));
        const float r = s * radiusFactor;
        for (uint32_t k = 0; k < planeCount; ++k)
        {
            const CollisionPlane& plane = planes[k];
            const float w = Dot(plane.normal, p) + plane.distance;
            if (r < w)
                continue;
            const float c = Dot(v, plane.normal);
            if (c == 0.0f)
                continue;
            ParticleCollisionHit hit;
            hit.particleIndex = static_cast<int32_t>(i);
            hit.start = p;
            hit.direction = v;
            hit.normal = plane.normal;
            hit.position = p + v * (-(w - r) / c);
            hit.colliderID = plane.instanceID;
            hit.reporterID = plane.instanceID;
            hits.push_back(hit);
            break;
        }
    }
}

void CollisionModule::ApplyCollisions(const std::vector<ParticleCollisionHit>& hits,
                                      const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state,
                                      ParticleSystemParticles& particles, const CollisionParameters& parameters,
                                      Xorshift128x4& random, const float dt[4])
{
    const size_t n = hits.size();
    const size_t rounded = (n + 3) & ~size_t(3);
    // The response values, four hits per step of each draw: 1 − bounce, the lifetime loss and
    // 1 − dampen, every curve taken at normalised time 0 by one kernel for the pass. Three constant
    // curves give every hit the same three values: the generator still takes its three steps a
    // group, and no array is filled.
    const MinMaxCurve* curves[3] = {parameters.bounce, parameters.energyLoss, parameters.dampen};
    const MinMaxCurveKernel kernels[3] = {ChooseKernel(*curves[0]), ChooseKernel(*curves[1]), ChooseKernel(*curves[2])};
    const bool uniform = kernels[0] == kMinMaxKernelConstant && kernels[1] == kMinMaxKernelConstant &&
                         kernels[2] == kMinMaxKernelConstant;
    const size_t kStackValues = 496;
    float stackValues[3][kStackValues];
    float constants[3];
    dynamic_array<float> heapValues(kMemTempAlloc);
    float* values[3];
    if (uniform)
    {
        for (int k = 0; k < 3; ++k)
        {
            constants[k] = k == 1 ? curves[k]->scalar : 1.0f - curves[k]->scalar;
            values[k] = &constants[k];
        }
        for (size_t group = 0; group < rounded; group += 4)
            for (int k = 0; k < 3; ++k)
                random.Get4();
    }
    else
    {
        if (rounded <= kStackValues)
        {
            for (int k = 0; k < 3; ++k)
                values[k] = stackValues[k];
        }
        else
        {
            heapValues.resize_uninitialized(rounded * 3);
            for (int k = 0; k < 3; ++k)
                values[k] = heapValues.data() + rounded * k;
        }
        const float4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
        const float4 one = {1.0f, 1.0f, 1.0f, 1.0f};
        for (size_t group = 0; group < rounded; group += 4)
        {
            for (int k = 0; k < 3; ++k)
            {
                const float4 u = Random01(random.Get4());
                float4 value = EvaluateKernel4(kernels[k], *curves[k], zero, u);
                if (k != 1)
                    value = one - value;
                __builtin_memcpy(values[k] + group, &value, sizeof(value));
            }
        }
    }
    const size_t stride = uniform ? 0 : 1;

    const float h = dt[0];
    const bool worldSpace = settings.moveWithTransform == kSimulationSpaceWorld;
    const int32_t collisionEntries = state.GetSubEmitterCount(kSubEmitterCollision);
    const ParticleSystemState* collisionStates = state.GetSubEmitterStates(kSubEmitterCollision);
    float* position[3] = {particles.position[0].data(), particles.position[1].data(), particles.position[2].data()};
    float* velocity[3] = {particles.velocity[0].data(), particles.velocity[1].data(), particles.velocity[2].data()};
    const float* animated[3] = {particles.animatedVelocity[0].data(), particles.animatedVelocity[1].data(),
                                particles.animatedVelocity[2].data()};
    float* life = particles.lifePercent.data();
    const float minKillSpeedSquared = parameters.minKillSpeedSquared;
    const float maxKillSpeedSquared = parameters.maxKillSpeedSquared;
    const bool cached = parameters.cache != nullptr;
    const bool events = particles.usesCollisionEvents;
    for (size_t k = n; k-- > 0;)
    {
        const ParticleCollisionHit& hit = hits[k];
        const size_t g = static_cast<size_t>(hit.particleIndex);
        const Vector3f m = hit.normal;
        Vector3f cp = hit.position;
        const Vector3f p(position[0][g], position[1][g], position[2][g]);
        const Vector3f animatedV(animated[0][g], animated[1][g], animated[2][g]);
        const Vector3f V = Vector3f(velocity[0][g], velocity[1][g], velocity[2][g]) + animatedV;
        if (cached)
        {
            // A remembered surface counts only when this step's motion crosses it.
            const Vector3f d = V * h;
            const float S = Dot(m, d);
            if (S >= 0.0f || std::fabs(S) < 1.1920929e-7f)
                continue;
            const Vector3f previous = p - d;
            const float P = (Dot(m, cp) - Dot(m, previous)) / S;
            if (P < 0.0f || P > 1.0f)
                continue;
            cp = previous + d * P;
        }
        const float oneMinusBounce = values[0][k * stride];
        const float lifetimeLoss = values[1][k * stride];
        const float oneMinusDampen = values[2][k * stride];

        life[g] += lifetimeLoss * 100.0f;
        const float speedSquared = SqrMagnitude(V);
        if (life[g] > 100.0f || speedSquared < minKillSpeedSquared || speedSquared > maxKillSpeedSquared)
            life[g] = ParticleSystemParticles::kMaxLifePercent;

        const Vector3f q = p - cp;
        const Vector3f q1 = (q - m * (2.0f * Dot(q, m))) * oneMinusDampen;
        const Vector3f q2 = q1 - m * (oneMinusBounce * Dot(m, q1));
        const Vector3f moved = cp + q2;
        const Vector3f V1 = (V - m * (2.0f * Dot(V, m))) * oneMinusDampen;
        const Vector3f V2 = V1 - m * (oneMinusBounce * Dot(m, V1));
        const Vector3f kept = V2 - animatedV;
        position[0][g] = moved.x;
        position[1][g] = moved.y;
        position[2][g] = moved.z;
        velocity[0][g] = kept.x;
        velocity[1][g] = kept.y;
        velocity[2][g] = kept.z;

        for (int32_t i = 0; i < collisionEntries; ++i)
        {
            ParticleSystemEmissionState emission;
            emission.inverseEmissionAmount = 0.0f;
            emission.emissionRemainder = 0.0f;
            emission.random.SetSeed(state.emissionState.random.x);
            ParticleSystem::RecordSubEmitterEvent(emission, collisionStates[i], settings, state, particles,
                                                  kSubEmitterCollision, i, g, 0.0001f, 0.0001f, 1.0f);
        }

        if (events && hit.colliderID != 0)
        {
            ParticleCollisionEvent event;
            event.intersection = cp;
            event.normal = m;
            event.velocity = V;
            if (!worldSpace)
            {
                event.intersection = state.localToWorld.MultiplyPoint3(cp);
                event.normal = state.localToWorld.MultiplyVector3(m);
                event.velocity = state.localToWorld.MultiplyVector3(V);
            }
            event.colliderInstanceID = hit.colliderID;
            event.receiverInstanceID = hit.reporterID;
            particles.collisionEvents.push_back(event);
        }
    }
}
