#pragma once
// VRDevice: the engine's side of one VR device a plug-in defined (VRDeviceRecords.h). It sits in
// the VR module slot (IVRDevice) and is the cameras' stereo device (CameraStereoDevice): it owns
// the device state the plug-in filled, the node tracker, the eye textures and the splash screen,
// and runs the player loop's VR phases. The module (VRModule.h) makes, initialises and destroys
// it.
//
//     VRDevice* device = new (kMemVR) VRDevice(definition);
//     if (!device->Initialize(true)) ...           // the definition's Initialize fills the state
//     device->StartRendering();                     // eye textures; cameras render in stereo
//     device->StopRendering();
//     device->Shutdown();
//
// The operations keep the order of the device's slots. "If active" below means IsActive. Main
// thread only, except RunOnRenderThread.

#include <cstdint>

#include "Runtime/Camera/CameraRenders.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Player/VR/VRDeviceRecords.h"

class Camera;
class RenderTexture;
class Texture2D;
class VRNodeTracker;
class VREyeTextureManager;
class VRSplashScreen;

class VRDevice : public IVRDevice, public CameraStereoDevice
{
public:
    explicit VRDevice(const VRDeviceDefinition& definition);
    ~VRDevice() override;
    VRDevice(const VRDevice&) = delete;
    VRDevice& operator=(const VRDevice&) = delete;

    // ---- The device's slots --------------------------------------------------------------------
    virtual void Shutdown();
    bool IsActive() const { return m_RenderingActive; }
    virtual int32_t CheckAdapter();
    virtual bool IsDefinitionFlagActive() const;
    virtual bool GetDefinitionFlag() const { return m_Definition.definitionFlag != 0; }
    virtual void StopIfActive();
    virtual void SubmitEyeTexture(RenderTexture* texture);
    // The same for one eye of a set texture (a double-wide or array texture serves both).
    void SubmitEyeTextureOfEye(RenderTexture* texture, int32_t eye);
    virtual void SubmitNativeEyeTexture(void* nativeTexture);
    virtual void RequestEyeTextureRebuild() { m_RebuildPending = true; }
    virtual void BeforeRender();
    virtual void Update();
    virtual void FixedUpdate();
    virtual void DrawOcclusionMesh();
    virtual void EndFrame();
    virtual void Present();
    virtual void OnPauseChanged(bool deepPause);
    void ForwardValueEvent(intptr_t value) override;
    virtual void SetupEye(Camera& camera, int32_t eye, int32_t mode);
    virtual void EndEye();
    virtual void BlitMirror(Camera& camera);
    virtual bool ShouldRenderStereo() const { return m_StereoAllowed; }
    virtual Matrix4x4f GetEyePose(Camera& camera, int32_t eye);
    virtual Matrix4x4f GetProjection(Camera& camera, int32_t eye);
    virtual void GetCullingParameters(Camera& camera, Matrix4x4f& view, Matrix4x4f& projection, float& separation);
    virtual bool GetFrameBeginFlag() const { return IsActive() && m_State.frameBeginFlag != 0; }
    // Only in single-pass stereo (double-wide): the eye's half at the viewport scale.
    virtual bool GetDoubleWideViewport(int32_t eye, Rectf& viewport) const;
    bool GetCullingFlag() const { return IsActive() && m_State.noCulling == 0; }
    bool ProvidesFieldOfView() const { return IsActive() && m_State.providesFieldOfView != 0; }
    float GetFieldOfView() const { return m_State.fieldOfView; }
    bool ProvidesAspect() const { return IsActive() && m_State.providesAspect != 0; }
    float GetAspect() const { return m_State.aspect; }
    bool ProvidesStereoSeparation() const { return IsActive() && m_State.providesSeparation != 0; }
    float GetStereoSeparation() const;
    int32_t GetEyeTextureWidth() const;
    int32_t GetEyeTextureHeight() const;
    void* GetStatePointerA() const { return m_State.statePointerA; }
    void* GetStatePointerB() const { return m_State.statePointerB; }
    virtual void RunOnRenderThread(intptr_t a, intptr_t b);
    bool ShouldShowSplash() const;
    void ShowSplash();
    bool ControlsPause() const { return IsActive() && m_State.shouldPause != nullptr; }
    bool AllowPauseChange(int32_t state);
    virtual int32_t CreateSplashOverlay(void* texture, const float position[3], const float size[3]);
    virtual void SplashFinished();
    EngineString GetDeviceName() const { return EngineString(m_Definition.name); }
    EngineString GetModelString() const { return EngineString(m_State.model); }

    // ---- IVRDevice (the script-facing settings) -------------------------------------------------
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;
    float GetRenderScale() const override { return m_RenderScale; }
    void SetRenderScale(float scale) override;
    const char* GetModel() const override { return m_State.model; }
    void* GetNativePtr() const override { return IsActive() ? m_State.nativePointer : nullptr; }

    // ---- CameraStereoDevice --------------------------------------------------------------------
    Matrix4x4f GetEyeViewMatrix(Camera& camera, int32_t eye) override { return GetEyePose(camera, eye); }
    Matrix4x4f GetEyeProjection(Camera& camera, int32_t eye) override { return GetProjection(camera, eye); }
    void GetCombinedCulling(Camera& camera, Matrix4x4f& view, Matrix4x4f& projection, float& distance) override
    {
        GetCullingParameters(camera, view, projection, distance);
    }
    void BeginStereo(Camera& camera, bool singleCull) override {}
    void BeginEye(Camera& camera, int32_t eye, uint32_t flags) override { SetupEye(camera, eye, 0); }
    void EndEye(Camera& camera, int32_t eye) override { EndEye(); }
    void EndStereo(Camera& camera) override { BlitMirror(camera); }
    bool RendersStereo() const override { return IsActive() && m_StereoAllowed; }
    bool CullsEyesTogether() const override { return GetCullingFlag(); }
    void AfterEyeCleared(Camera& camera) override { DrawOcclusionMesh(); }

    // ---- The module's calls --------------------------------------------------------------------
    // The definition's Initialize with the enabled value; on success the enabled flag, the node
    // tracker, the five player-loop phases, the audio drivers and orientation 3.
    bool Initialize(bool enabled);
    void StartRendering();
    void StopRendering();
    // The pause logic and the presence check of the frame begin, then the splash's step.
    void PauseLogic();
    void PresenceCheck();
    void UpdateSplash();
    void ApplyAudioDrivers();
    // A non-additive scene load: tracked cameras back on their saved poses, the nodes reset.
    void OnSceneLoaded(int32_t loadMode);
    void SetRenderViewportScale(float scale);
    float GetRenderViewportScale() const { return m_ViewportScale; }
    bool IsReady() const { return m_Ready; }
    bool IsRecreationPending() const { return m_RecreationPending; }
    void ClearRecreationPending() { m_RecreationPending = false; }
    bool IsWaiting() const { return m_Waiting; }
    uint32_t GetFrameCounter() const { return m_FrameCounter; }
    // The first eye-texture set's index of this frame (frame counter modulo the set count).
    int32_t GetCurrentEyeTextureSet() const;

    const VRDeviceDefinition& GetDefinition() const { return m_Definition; }
    VRDeviceState& GetState() { return m_State; }
    const VRDeviceState& GetState() const { return m_State; }
    VRNodeTracker* GetNodeTracker() const { return m_Tracker; }
    VREyeTextureManager* GetEyeTextures() const { return m_EyeTextures; }
    VRSplashScreen* GetSplashScreen() const { return m_Splash; }
    int32_t GetSavedOrientation() const { return m_SavedOrientation; }
    void SetMirrorTarget(RenderTexture* target) { m_MirrorTarget = target; }

    // The viewport of an eye from the camera's normalised rectangle (SetupEye's rule).
    static Rectf ComputeEyeViewport(const Rectf& cameraRect, float viewportScale, bool doubleWide, int32_t eye,
                                    int32_t mode, bool useOverride, const float overrideRect[4]);
    // The mirror's source rectangle cropped about its centre to a destination aspect
    // (destination width ÷ height) and scaled by the viewport scale.
    static Rectf CropMirrorSource(const Rectf& source, float destinationAspect, float viewportScale);
    // Controller input of a frame: joystick rows and key states, and the connected marks.
    void FeedControllerInput();

private:
    bool CreateEyeTextures();
    void DestroyEyeTextures();
    void InstallPhases(bool install);
    void DrawMirrorEye(RenderTexture* source, const Rectf& sourceRect, float pictureAspect, const Rectf& destination,
                       bool flip, RenderTexture* target, int32_t targetWidth, int32_t targetHeight);
    // The eye's picture as a 2D texture the mirror can draw: the eye texture itself, or for the
    // array layout the eye's slice copied into `temporary` (the caller releases it).
    RenderTexture* MirrorSource(int32_t eye, RenderTexture*& temporary);

    VRDeviceDefinition m_Definition;
    VRDeviceState m_State;
    VRNodeTracker* m_Tracker = nullptr;
    VRSplashScreen* m_Splash = nullptr;
    VREyeTextureManager* m_EyeTextures = nullptr;
    int32_t m_SavedOrientation = 0;
    bool m_Enabled = false;
    bool m_Ready = false;
    bool m_RenderingActive = false;
    bool m_StereoAllowed = true;
    bool m_RebuildPending = false;
    bool m_RecreationPending = false;
    float m_RenderScale = 1.0f;
    float m_ViewportScale = 1.0f;
    int32_t m_CurrentEye = -1;
    uint32_t m_FrameCounter = 0;
    int32_t m_KeptFence = 0;
    RenderTexture* m_MirrorTarget = nullptr;
    bool m_Waiting = false;
    bool m_AdapterCheckFailed = false;
    bool m_PhasesInstalled = false;
    uint8_t m_AudioOutputId[16] = {};
    uint8_t m_AudioInputId[16] = {};
};

// The device in the VR slot, or null.
VRDevice* GetVRDevice();
// What the VR layer reaches of the player's shell side: the pause (PlayerSetPause), the joystick
// names and the first scene's load. Installed by the native entry points, which programs without
// the shell (the tools) do not link; a null entry does nothing there.
class AsyncOperation;
struct VRPlayerHooks
{
    void (*setPause)(int32_t state, bool notify) = nullptr;
    int32_t (*findOrAddJoystick)(const char* name) = nullptr;
    void (*setJoystickFlag)(const char* name, int32_t flag) = nullptr;
    AsyncOperation* (*loadFirstScene)(bool async) = nullptr;
};
void SetVRPlayerHooks(const VRPlayerHooks& hooks);
const VRPlayerHooks& GetVRPlayerHooks();
// Hears each frame's controller records as the device reported them (names ended, the first
// empty name ends the list; `count` may be 0), before they go to the joystick rows: the player
// program hands them to the VR controller package, which this layer cannot see. Null: none.
using VRControllerListener = void (*)(const VRControllerRecord* records, int32_t count);
void SetVRControllerListener(VRControllerListener listener);
VRControllerListener GetVRControllerListener();
// The camera's transform, or null.
class Transform;
Transform* CameraTransform(const Camera& camera);
