#include "Runtime/Camera/RenderManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/LightProbes/LightProbeProxyVolume.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

namespace
{
RenderManager* s_RenderManager = nullptr;

// A loaded scene may bring static renderers: the next camera rebuilds the static part first.
void RequestStaticSetup(int32_t, LoadedObjectLists&, int32_t)
{
    GetRendererScene().SetStaticSetupPending();
}

Camera* ResolveCamera(int32_t id)
{
    Object* object = Object::IDToPointer(id);
    return object != nullptr && object->IsDerivedFrom<Camera>() ? static_cast<Camera*>(object) : nullptr;
}

bool IsActiveAndEnabled(const Camera& camera)
{
    GameObject* go = camera.GetGameObjectPtr();
    return go != nullptr && go->IsActiveInHierarchy() && camera.GetEnabled();
}

void Erase(RenderManager::CameraList& list, int32_t id)
{
    list.remove(id);
}

// Inserted before the first camera of greater depth: equal depths keep the order of adding.
void InsertByDepth(RenderManager::CameraList& list, Camera& camera)
{
    auto it = list.begin();
    for (; it != list.end(); ++it)
    {
        Camera* other = ResolveCamera(*it);
        if (other != nullptr && other->GetDepth() > camera.GetDepth())
            break;
    }
    list.insert(it, camera.GetInstanceID());
}
} // namespace

namespace
{
RenderManager::RenderObjectInvoker* s_RenderObjectInvoker = nullptr;
}

void RenderManager::SetRenderObjectInvoker(RenderObjectInvoker* invoker)
{
    s_RenderObjectInvoker = invoker;
}

void RenderManager::RunRenderObjectBehaviours()
{
    if (s_RenderObjectInvoker == nullptr || m_RenderObjects.empty())
        return;
    // Each node goes back to the list before its script runs: a script that disables itself (or
    // another listed behaviour) unlinks a node no walk still points at.
    BehaviourList work;
    work.splice_back(m_RenderObjects);
    while (!work.empty())
    {
        BehaviourListNode* node = work.first();
        m_RenderObjects.push_back(*node);
        s_RenderObjectInvoker(*node->GetData());
    }
}

RenderManager& GetRenderManager()
{
    return *s_RenderManager;
}

RenderManager* GetRenderManagerPtr()
{
    return s_RenderManager;
}

void CreateRenderManager()
{
    if (s_RenderManager != nullptr)
        return;
    s_RenderManager = new RenderManager();
    GetGlobalCallbacks().sceneLoadedAfterAwake.Register(&RequestStaticSetup);
}

void DestroyRenderManager()
{
    if (s_RenderManager != nullptr)
        GetGlobalCallbacks().sceneLoadedAfterAwake.Unregister(&RequestStaticSetup);
    delete s_RenderManager;
    s_RenderManager = nullptr;
}

void RenderManager::AddCamera(Camera* camera)
{
    const int32_t id = camera->GetInstanceID();
    if (m_InsideRendering)
    {
        Erase(m_PendingRemovals, id);
        Erase(m_PendingAdditions, id);
        m_PendingAdditions.push_back(id);
        return;
    }
    Erase(m_PendingAdditions, id);
    Erase(m_PendingRemovals, id);
    Erase(m_OnscreenCameras, id);
    Erase(m_OffscreenCameras, id);
    InsertByDepth(camera->GetTargetTexture() != 0 ? m_OffscreenCameras : m_OnscreenCameras, *camera);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    const int32_t id = camera->GetInstanceID();
    Erase(m_PendingAdditions, id);
    Erase(m_PendingRemovals, id);
    if (m_InsideRendering)
        m_PendingRemovals.push_back(id);
    else
    {
        Erase(m_OnscreenCameras, id);
        Erase(m_OffscreenCameras, id);
    }
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_OnscreenCameras.empty() ? 0 : m_OnscreenCameras.front();
}

Camera* RenderManager::GetCurrentCamera() const
{
    return m_CurrentCamera != 0 ? ResolveCamera(m_CurrentCamera) : nullptr;
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : 0;
}

void RenderManager::ApplyPendingChanges()
{
    const CameraList removals = m_PendingRemovals;
    for (int32_t id : removals)
    {
        Camera* camera = ResolveCamera(id);
        if (camera != nullptr)
            RemoveCamera(camera);
        else
        {
            // A destroyed camera leaves only its identifier.
            Erase(m_OnscreenCameras, id);
            Erase(m_OffscreenCameras, id);
        }
    }
    m_PendingRemovals.clear();
    const CameraList additions = m_PendingAdditions;
    m_PendingAdditions.clear();
    for (int32_t id : additions)
        if (Camera* camera = ResolveCamera(id))
            AddCamera(camera);
}

namespace
{
void RenderStereoEye(Camera& camera, CullResults& results, const CameraRenderMatrices& matrices, uint32_t flags)
{
    Camera::Render(camera, results, &matrices, flags);
}
} // namespace

void RenderManager::RenderOneCamera(Camera& camera)
{
    // Before the first camera after a scene load culls against the static part. Off-screen cameras
    // render first in a frame, so they check too.
    RendererScene& scene = GetRendererScene();
    if (scene.IsStaticSetupPending())
        scene.UpdateStaticRenderers();
    m_CurrentCamera = camera.GetInstanceID();
    // A VR camera renders once per eye into the device's eye targets; the device mirrors them.
    if (camera.GetStereoEnabled() && IsActiveAndEnabled(camera))
    {
        // Culled with the lights (request bit 4), as a camera that renders for the screen.
        Camera::StereoRender(camera, Camera::kRenderFlagSetRenderTarget, 4u, &RenderStereoEye);
        camera.ComputePreviousViewProjection();
        ClearCameraIntermediateRenderers(camera);
        return;
    }
    CullResults results;
    if (IsActiveAndEnabled(camera))
        Camera::CullForRender(camera, results, 0);
    if (IsActiveAndEnabled(camera))
    {
        camera.UpdateVelocity();
        Camera::Render(camera, results, nullptr, Camera::kRenderFlagSetRenderTarget);
        // The next frame's motion vectors compare with this render's view; taken now, before
        // scripts move the camera again.
        camera.ComputePreviousViewProjection();
    }
    ClearCameraIntermediateRenderers(camera);
}

void RenderManager::RenderOffscreenCameras()
{
    m_InsideRendering = true;
    // A copy of the identifiers: a destroyed camera's entry stays until the pending changes.
    const CameraList cameras = m_OffscreenCameras;
    for (int32_t id : cameras)
    {
        Camera* camera = ResolveCamera(id);
        if (camera == nullptr)
        {
            m_CurrentCamera = 0;
            continue;
        }
        RenderOneCamera(*camera);
    }
    m_InsideRendering = false;
    ApplyPendingChanges();
}

void RenderManager::RenderCameras(int32_t displayIndex, PerCameraCallback* callback)
{
    m_InsideRendering = true;
    const CameraList cameras = m_OnscreenCameras;
    for (int32_t id : cameras)
    {
        Camera* camera = ResolveCamera(id);
        if (camera == nullptr)
        {
            m_CurrentCamera = 0;
            continue;
        }
        // Other displays render no cameras.
        if (camera->GetTargetDisplay() != displayIndex || displayIndex != 0)
            continue;
        RenderOneCamera(*camera);
        RendererScene& scene = GetRendererScene();
        scene.ApplyPendingRemovals();
        if (callback != nullptr)
            callback(scene);
    }
    m_InsideRendering = false;
    ApplyPendingChanges();
}

bool RenderManager::AnyCameraWantsMotionVectors() const
{
    for (const CameraList* list : {&m_OffscreenCameras, &m_OnscreenCameras})
        for (int32_t id : *list)
        {
            Camera* camera = ResolveCamera(id);
            if (camera != nullptr && IsActiveAndEnabled(*camera) &&
                (camera->GetDepthTextureMode() & Camera::kMotionVectors) != 0)
                return true;
        }
    return false;
}

void RenderManager::ResetAfterSkippedFrame()
{
    GetRendererScene().UpdateDirtyBounds();
    // What was asked to be drawn this frame is dropped with it.
    ClearAllIntermediateRenderers();
}

void RenderManager::BeginFrameBookkeeping()
{
    // Motion vectors compare with the previous frame: the renderers' matrices are refreshed lazily,
    // so what they hold now is still what the last frame drew. (A camera's view is stale-marked
    // as soon as its transform moves; it keeps its previous view after each render instead.)
    if (!AnyCameraWantsMotionVectors())
        return;
    GetRendererScene().StorePreviousWorldMatrices();
}

void RenderManager::ResetAspects()
{
    for (int32_t id : m_OnscreenCameras)
    {
        Camera* camera = ResolveCamera(id);
        if (camera != nullptr && camera->IsImplicitAspect())
            camera->ResetAspect();
    }
}

void RenderManager::CheckTextureRelease(int32_t textureID, void* colorSurface)
{
    for (const CameraList* list : {&m_OffscreenCameras, &m_OnscreenCameras})
    {
        const CameraList ids = *list;
        for (int32_t id : ids)
            if (Camera* camera = ResolveCamera(id))
                camera->OnRenderTextureSurfacesRelease(static_cast<RenderSurfaceBase*>(colorSurface), textureID);
    }
}

void RenderManager::CheckTargetTextureRelease(int32_t textureID)
{
    const CameraList ids = m_OffscreenCameras;
    for (int32_t id : ids)
        if (Camera* camera = ResolveCamera(id))
            camera->OnRenderTextureRelease(textureID);
}

void PrepareFrameRendering()
{
    // The particle module's step first: what it prepares is among the renderers updated below.
    if (IParticleSystem* particles = GetParticlesModuleInterface())
        particles->PreRender();
    // Proxy volumes first: the render nodes built while the cameras render read their indices.
    if (LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager())
        volumes->Update();
    // Every queued renderer enters the scene before the cameras cull.
    Renderer::UpdatePendingRenderers(true);
}
