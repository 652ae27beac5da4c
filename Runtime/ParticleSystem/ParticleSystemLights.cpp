// The last post-simulation passes (lights and trails) and the light-gathering callback through
// which cameras see the particles' lights.

#include <atomic>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

namespace
{
bool s_LightCallbackRegistered = false;
} // namespace

void ParticleSystem::UpdateLightsAndTrails(size_t fromIndex, const float dt[4])
{
    ParticleSystemParticles& p = *m_Particles;
    if (m_LightsModule->enabled)
    {
        const ParticleSystemRenderer* renderer = GetRenderer();
        const bool meshSizing =
            p.uses3DSize && renderer != nullptr && renderer->GetRenderMode() == ParticleSystemRenderer::kRenderMesh;
        ParticleRenderGroup modules;
        modules.color = m_ColorModule;
        modules.colorBySpeed = m_ColorBySpeedModule;
        modules.size = m_SizeModule;
        modules.sizeBySpeed = m_SizeBySpeedModule;
        m_LightsModule->UpdatePostSimulation(*m_MainSettings, *m_State, p, modules, meshSizing);
    }
    if (m_TrailModule->enabled)
        m_TrailModule->UpdatePostSimulation(*m_MainSettings, *m_State, p, fromIndex, dt);
    else if (p.trailData.trailHistoryLength != 0)
        p.ResetTrails();
}

void ParticleSystem::RegisterLightCallback()
{
    if (s_LightCallbackRegistered)
        return;
    RegisterLightCullingCallback(&ParticleSystem::GatherParticleLights);
    s_LightCallbackRegistered = true;
}

void ParticleSystem::UnregisterLightCallback()
{
    if (!s_LightCallbackRegistered)
        return;
    UnregisterLightCullingCallback(&ParticleSystem::GatherParticleLights);
    s_LightCallbackRegistered = false;
}

void ParticleSystem::GatherParticleLights(const CameraDepthRecord& depth, const LightCullingParameters& parameters,
                                          ActiveLights& active, int64_t& counter, int32_t lightType)
{
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager == nullptr)
        return;
    // The updates write the nodes; they are done before a camera reads them.
    manager->SyncJobs(false);
    for (ParticleSystem* system : manager->systems)
    {
        if (!system->m_LightsModule->enabled)
            continue;
        // The systems whose renderer this view would list: enabled, on a layer the camera
        // draws, with bounds inside the view.
        const ParticleSystemRenderer* renderer = system->GetRenderer();
        if (renderer == nullptr || !renderer->GetEnabled())
            continue;
        GameObject* go = system->GetGameObjectPtr();
        if (go == nullptr || !go->IsActive() || (go->GetLayerMask() & parameters.cullingMask) == 0)
            continue;
        if (!IntersectAABBPlaneBounds(renderer->GetWorldAABB(), parameters.cullingPlanes, parameters.cullingPlaneCount))
            continue;
        system->m_LightsModule->SubmitLights(depth, parameters, active, counter, lightType);
    }
}
