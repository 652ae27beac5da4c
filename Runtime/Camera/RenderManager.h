#pragma once
// RenderManager: which cameras render, in which order, and which camera is current. Two lists of
// camera instance identifiers ordered by depth (cameras with a target texture render first, then
// the on-screen cameras of the display); list changes made while cameras render are deferred until
// the walk is over.
//
//     RenderManager& manager = GetRenderManager();
//     manager.RenderOffscreenCameras();
//     manager.RenderCameras(0, nullptr);           // display 0
//     Camera* current = manager.GetCurrentCamera();
//
// Created with the camera class (RegisterClass_Camera's initialiser) and destroyed with it. Main
// thread only.

#include <cstdint>
#include <list>
#include <map>

#include "Runtime/BaseClasses/BehaviourListNode.h"

class Behaviour;
class Camera;
class Projector;
class RendererScene;

class RenderManager
{
public:
    typedef std::list<int32_t> CameraList;
    typedef void PerCameraCallback(RendererScene& scene);
    // Enabled projectors by render queue, ascending (equal queues in the order they were added).
    typedef std::multimap<int32_t, Projector*> ProjectorMap;

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);
    int32_t GetCurrentCameraID() const { return m_CurrentCamera; }

    void RenderOffscreenCameras();
    void RenderCameras(int32_t displayIndex, PerCameraCallback* callback);

    bool AnyCameraWantsMotionVectors() const;
    void ResetAfterSkippedFrame();
    // At frame start: when a camera wants motion vectors, the renderers' previous world matrices.
    void BeginFrameBookkeeping();
    void ResetAspects();
    void CheckTextureRelease(int32_t textureID, void* colorSurface);
    void CheckTargetTextureRelease(int32_t textureID);

    const CameraList& GetOnscreenCameras() const { return m_OnscreenCameras; }
    const CameraList& GetOffscreenCameras() const { return m_OffscreenCameras; }
    bool IsInsideRendering() const { return m_InsideRendering; }
    ProjectorMap& GetProjectors() { return m_Projectors; }

    // Behaviours whose scripts draw in "OnRenderObject", after each camera's render loop. The
    // scripting layer installs the call that runs one behaviour.
    typedef void RenderObjectInvoker(Behaviour& behaviour);
    static void SetRenderObjectInvoker(RenderObjectInvoker* invoker);
    void AddRenderObjectBehaviour(BehaviourListNode& node) { m_RenderObjects.push_back(node); }
    const BehaviourList& GetRenderObjectBehaviours() const { return m_RenderObjects; }
    // Runs every listed behaviour once; those added or removed meanwhile are handled safely.
    void RunRenderObjectBehaviours();

private:
    void RenderOneCamera(Camera& camera);
    void ApplyPendingChanges();

    int32_t m_CurrentCamera = 0;
    CameraList m_OnscreenCameras;
    CameraList m_OffscreenCameras;
    CameraList m_PendingAdditions;
    CameraList m_PendingRemovals;
    bool m_InsideRendering = false;
    BehaviourList m_RenderObjects;
    ProjectorMap m_Projectors;
};

// The manager; exists while the camera class is registered.
RenderManager& GetRenderManager();
RenderManager* GetRenderManagerPtr();
void CreateRenderManager();
void DestroyRenderManager();

// Before the frame's cameras render: the particle module's
// pre-render step when the module is present, the light-probe proxy volumes, then the renderers'
// pending updates (with the deferred ones).
void PrepareFrameRendering();
