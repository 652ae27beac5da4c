#pragma once
// Camera renders outside the render manager's per-frame loop: standalone renders a script asks for
// (Camera.Render, Camera.RenderWithShader), renders into the six faces of a cubemap
// (Camera.RenderToCubemap, realtime reflection probes) and stereo renders, one per eye of a VR
// device. Each wraps the ordinary cull and render of the camera.
//
//     Camera::StandaloneRender(camera, Camera::kRenderFlagSetRenderTarget);   // restores state
//     bool ok = Camera::RenderToCubemap(camera, cubeTexture, 63);             // all six faces
//
// A VR device that renders stereo implements CameraStereoDevice besides IVRDevice; without such a
// device in the VR slot a stereo render does nothing. Main thread only.

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class Camera;

// What a standalone or cubemap render changes on the device and puts back afterwards.
struct SavedRenderState
{
    RectInt viewport = {};
    RectInt scissor = {};
    bool scissorEnabled = false;
    int32_t activeTexture = 0;
    bool sRGBWrite = false;
    int32_t currentCamera = 0;
    Matrix4x4f view;
    Matrix4x4f world;
    Matrix4x4f projection;
    bool hasDepthTexture = false;
    bool hasDepthNormalsTexture = false;
    ShaderPropertySheet::TextureRecord depthTexture = {};
    ShaderPropertySheet::TextureRecord depthNormalsTexture = {};
};

// The stereo half of a VR device: per-eye matrices, the combined culling view, and the calls that
// frame the eyes (BeginEye points the camera at the eye's target and viewport).
class CameraStereoDevice
{
public:
    virtual ~CameraStereoDevice() {}
    virtual Matrix4x4f GetEyeViewMatrix(Camera& camera, int32_t eye) = 0;
    virtual Matrix4x4f GetEyeProjection(Camera& camera, int32_t eye) = 0;
    // One view and projection that cover both eyes, for a single cull.
    virtual void GetCombinedCulling(Camera& camera, Matrix4x4f& view, Matrix4x4f& projection, float& distance) = 0;
    virtual void BeginStereo(Camera& camera, bool singleCull) = 0;
    virtual void BeginEye(Camera& camera, int32_t eye, uint32_t flags) = 0;
    virtual void EndEye(Camera& camera, int32_t eye) = 0;
    virtual void EndStereo(Camera& camera) = 0;
    // Whether cameras with a target eye render in stereo now (the device renders and allows it).
    virtual bool RendersStereo() const { return true; }
    // Whether a camera that renders both eyes may cull them once with the combined view; a device
    // can ask for a cull per eye instead.
    virtual bool CullsEyesTogether() const { return true; }
    // Called after a camera cleared its target for an eye, before anything is drawn: the place to
    // mask out what the lenses never show.
    virtual void AfterEyeCleared(Camera& camera) {}
};

// The device in the VR slot when it renders stereo, else null.
CameraStereoDevice* GetCameraStereoDevice();

// The world-to-camera rotation of cube face `face` (0..5), before the translation to the centre.
Matrix4x4f CubemapFaceRotation(int32_t face);
