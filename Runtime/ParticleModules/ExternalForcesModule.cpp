#include "Runtime/ParticleModules/ExternalForcesModule.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Wind/WindZone.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/ParticleModules/ParticleCurveKernels.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

void ExternalForcesModule::Prepare(ParticleSystemRuntimeState& state)
{
    // An update that never finished leaves its array: it goes first.
    Clear(state);
    BehaviourList& sources = GetWindSources();
    uint64_t count = 0;
    for (BehaviourListNode* n = sources.first(); n != sources.end(); n = n->next())
        ++count;
    state.externalForceSourceCount = count;
    state.externalForceSources = static_cast<ExternalForceSource*>(LabeledMalloc(
        static_cast<size_t>(count) * sizeof(ExternalForceSource), 4, kMemTempAlloc, 0, __FILE__, __LINE__));
    state.externalForcesTime = static_cast<float>(GetParticleTimeSinceLevelLoad());
    uint64_t i = 0;
    for (BehaviourListNode* n = sources.first(); n != sources.end(); n = n->next(), ++i)
    {
        const WindZone& zone = *static_cast<const WindZone*>(n->GetData());
        ExternalForceSource& record = state.externalForceSources[i];
        Matrix4x4f m = Matrix4x4f::identity;
        const GameObject* go = zone.GetGameObjectPtr();
        if (const Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr)
            m = transform->GetLocalToWorldMatrix();
        const Vector3f position = m.GetPosition();
        for (int c = 0; c < 3; ++c)
        {
            record.position[c] = position[c];
            record.direction[c] = m.Get(c, 2);
        }
        record.mode = zone.GetMode();
        record.radius = zone.GetRadius();
        const float theta = state.externalForcesTime * 3.1415927f * zone.GetPulseFrequency();
        record.strength = zone.GetMainStrength() *
                          (zone.GetPulseMagnitude() *
                               ((std::cos(theta) + std::cos(0.375f * theta) + std::cos(0.05f * theta)) * 0.333f) +
                           1.0f);
    }
}

void ExternalForcesModule::Clear(ParticleSystemRuntimeState& state)
{
    if (state.externalForceSources != nullptr)
        LabeledFree(state.externalForceSources, kMemTempAlloc);
    state.externalForceSources = nullptr;
    state.externalForceSourceCount = 0;
}

void ExternalForcesModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                                  ParticleSystemParticles& particles, size_t fromIndex, size_t endIndex,
                                  const float dt[4]) const
{
    const Matrix4x4f& W =
        settings.moveWithTransform == kSimulationSpaceWorld ? Matrix4x4f::identity : state.worldToLocal;
    const Vector3f boxCenter = (state.worldBoundsMin + state.worldBoundsMax) * 0.5f;
    const Vector3f boxExtents = (state.worldBoundsMax - state.worldBoundsMin) * 0.5f;
    float* velocity[3] = {particles.velocity[0].data(), particles.velocity[1].data(), particles.velocity[2].data()};
    const float* position[3] = {particles.position[0].data(), particles.position[1].data(),
                                particles.position[2].data()};
    for (uint64_t n = 0; n < state.externalForceSourceCount; ++n)
    {
        const ExternalForceSource& source = state.externalForceSources[n];
        const Vector3f p = W.MultiplyPoint3(Vector3f(source.position[0], source.position[1], source.position[2]));
        const Vector3f d = W.MultiplyVector3(Vector3f(source.direction[0], source.direction[1], source.direction[2]));
        float s[4];
        for (int k = 0; k < 4; ++k)
            s[k] = dt[k] * (source.strength * multiplier);
        if (source.mode == 0)
        {
            for (size_t i = fromIndex; i < endIndex; ++i)
            {
                const float step = s[(i - fromIndex) & 3];
                for (int c = 0; c < 3; ++c)
                    velocity[c][i] += d[c] * step;
            }
        }
        else if (source.mode == 1)
        {
            // The squared distance from the centre to the box must be strictly below the radius².
            float distance2 = 0.0f;
            for (int c = 0; c < 3; ++c)
            {
                const float outside = std::fabs(p[c] - boxCenter[c]) - boxExtents[c];
                if (outside > 0.0f)
                    distance2 += outside * outside;
            }
            if (!(distance2 < source.radius * source.radius))
                continue;
            const float k = 1.0f / source.radius;
            for (size_t i = fromIndex; i < endIndex; ++i)
            {
                const Vector3f v(p.x - position[0][i], p.y - position[1][i], p.z - position[2][i]);
                const float q = Dot(v, v);
                const float inverse = RefinedInverseSqrt(q);
                const Vector3f u = q > 0.00001f ? v * inverse : Vector3f(0, 0, 0);
                float f = q * inverse * k;
                f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
                const float push = s[(i - fromIndex) & 3] * (1.0f - f * f);
                for (int c = 0; c < 3; ++c)
                    velocity[c][i] += u[c] * push;
            }
        }
    }
}
