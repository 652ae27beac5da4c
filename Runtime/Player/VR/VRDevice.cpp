// The engine's side of a VR device (see VRDevice.h).
#include "Runtime/Player/VR/VRDevice.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ImageFilters/ImageFilters.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/RenderTexturePool.h"
#include "Runtime/Player/Application.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/VR/VREyeTextures.h"
#include "Runtime/Player/VR/VRNodeTracker.h"
#include "Runtime/Player/VR/VRSplashScreen.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
constexpr float kDefaultEyeSeparation = 0.064f;
VRPlayerHooks s_PlayerHooks;
VRControllerListener s_ControllerListener = nullptr;

void SetPlayerPause(int32_t state)
{
    if (s_PlayerHooks.setPause != nullptr)
        s_PlayerHooks.setPause(state, true);
}
constexpr int32_t kPlayerLoopVRUpdate = 25;
constexpr int32_t kPlayerLoopVRFixedUpdate = 37;
constexpr int32_t kPlayerLoopVRBeforeRender = 105;
constexpr int32_t kPlayerLoopVREndFrame = 106;
constexpr int32_t kPlayerLoopVRPresent = kPlayerLoopPostPresentPhase;
const Quaternionf kIdentity(0.0f, 0.0f, 0.0f, 1.0f);

void UpdatePhase()
{
    if (VRDevice* device = GetVRDevice())
        device->Update();
}

void FixedUpdatePhase()
{
    if (!IsWorldPlayingThisFrame())
        return;
    if (VRDevice* device = GetVRDevice())
        device->FixedUpdate();
}

void BeforeRenderPhase()
{
    if (VRDevice* device = GetVRDevice())
        device->BeforeRender();
}

void EndFramePhase()
{
    if (!IsPlayerRendering())
        return;
    if (VRDevice* device = GetVRDevice())
        device->EndFrame();
}

void PresentPhase()
{
    if (!IsPlayerRendering())
        return;
    if (VRDevice* device = GetVRDevice())
        device->Present();
}

void SendGfxEvent(int32_t code, intptr_t data)
{
    if (IsGfxDevice())
        GetGfxDevice().SendVRDeviceEvent(code, data);
}

void WaitForRenderThread()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.WaitOnCPUFence(device.InsertCPUFence());
}

IAudio* AvailableAudio()
{
    IAudio* audio = GetAudioModuleInterface();
    return audio != nullptr && !audio->IsAudioDisabled() ? audio : nullptr;
}

void CopyId(uint8_t (&to)[16], const uint8_t* from)
{
    if (from != nullptr)
        std::memcpy(to, from, 16);
    else
        std::memset(to, 0, 16);
}

bool SameId(const uint8_t (&kept)[16], const uint8_t* asked)
{
    static const uint8_t kZero[16] = {};
    return std::memcmp(kept, asked != nullptr ? asked : kZero, 16) == 0;
}

int32_t ScreenWidth()
{
    const ScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetWidth() : 0;
}

int32_t ScreenHeight()
{
    const ScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetHeight() : 0;
}

Matrix4x4f PoseToViewMatrix(const Matrix4x4f& eyeToWorld)
{
    Matrix4x4f worldToEye;
    Matrix4x4f::InvertAffine(eyeToWorld, worldToEye);
    // The view looks down -z.
    for (int column = 0; column < 4; ++column)
        worldToEye.m_Data[2 + 4 * column] = -worldToEye.m_Data[2 + 4 * column];
    return worldToEye;
}

std::set<std::string>& ControllerNamesSeen(const VRDevice* device)
{
    // One list per device object; a new device starts with none seen.
    static const VRDevice* s_Owner = nullptr;
    static std::set<std::string> s_Names;
    if (s_Owner != device)
    {
        s_Owner = device;
        s_Names.clear();
    }
    return s_Names;
}
} // namespace

Transform* CameraTransform(const Camera& camera)
{
    GameObject* owner = camera.GetGameObjectPtr();
    return owner != nullptr ? owner->QueryComponent<Transform>() : nullptr;
}

void SetVRPlayerHooks(const VRPlayerHooks& hooks)
{
    s_PlayerHooks = hooks;
}

const VRPlayerHooks& GetVRPlayerHooks()
{
    return s_PlayerHooks;
}

void SetVRControllerListener(VRControllerListener listener)
{
    s_ControllerListener = listener;
}

VRControllerListener GetVRControllerListener()
{
    return s_ControllerListener;
}

VRDevice* GetVRDevice()
{
    return dynamic_cast<VRDevice*>(GetVRDeviceInterface());
}

VRDevice::VRDevice(const VRDeviceDefinition& definition) : m_Definition(definition)
{
    std::memset(&m_State, 0, sizeof(m_State));
    if (const ScreenManager* screen = GetScreenManager())
        m_SavedOrientation =
            screen->GetRequestedOrientation() != 0 ? screen->GetRequestedOrientation() : screen->GetScreenOrientation();
}

VRDevice::~VRDevice()
{
    delete m_Splash;
    delete m_Tracker;
    delete m_EyeTextures;
    ControllerNamesSeen(nullptr);
}

// ---- Life ------------------------------------------------------------------------------------------

bool VRDevice::Initialize(bool enabled)
{
    if (m_Definition.initialize != nullptr && !m_Definition.initialize(&m_State, enabled))
        return false;
    m_State.model[sizeof(m_State.model) - 1] = '\0';
    m_Enabled = enabled;
    if (m_State.wantsNodeTracker != 0 && m_Tracker == nullptr)
        m_Tracker = new VRNodeTracker(&m_State);
    InstallPhases(true);
    ApplyAudioDrivers();
    if (ScreenManager* screen = GetScreenManager())
        screen->RequestOrientation(kLandscapeLeft);
    return true;
}

void VRDevice::InstallPhases(bool install)
{
    PlayerLoopCallbacks[kPlayerLoopVRUpdate] = install ? &UpdatePhase : nullptr;
    PlayerLoopCallbacks[kPlayerLoopVRFixedUpdate] = install ? &FixedUpdatePhase : nullptr;
    PlayerLoopCallbacks[kPlayerLoopVRBeforeRender] = install ? &BeforeRenderPhase : nullptr;
    PlayerLoopCallbacks[kPlayerLoopVREndFrame] = install ? &EndFramePhase : nullptr;
    PlayerLoopCallbacks[kPlayerLoopVRPresent] = install ? &PresentPhase : nullptr;
    m_PhasesInstalled = install;
}

void VRDevice::Shutdown()
{
    if (m_PhasesInstalled)
        InstallPhases(false);
    delete m_Splash;
    m_Splash = nullptr;
    StopRendering();
    if (IsGfxDevice())
    {
        if (m_State.renderThreadCall != nullptr)
            SendGfxEvent(7, 0);
        WaitForRenderThread();
    }
    delete m_Tracker;
    m_Tracker = nullptr;
    delete m_EyeTextures;
    m_EyeTextures = nullptr;
    if (m_State.event != nullptr)
        m_State.event(12, 0);
    if (ScreenManager* screen = GetScreenManager())
        screen->RequestOrientation(m_SavedOrientation);
    if (IAudio* audio = AvailableAudio())
        audio->SetOutputDevice(nullptr);
}

int32_t VRDevice::CheckAdapter()
{
    m_AdapterCheckFailed = false;
    if (m_Definition.checkAdapter == nullptr)
        return 0;
    const int32_t result = m_Definition.checkAdapter();
    if (result == 0)
        m_AdapterCheckFailed = true;
    return result;
}

bool VRDevice::IsDefinitionFlagActive() const
{
    return IsActive() && m_Definition.definitionFlagActive != 0;
}

void VRDevice::StopIfActive()
{
    if (IsActive())
        StopRendering();
}

// ---- Settings ----------------------------------------------------------------------------------------

void VRDevice::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    if (enabled)
        StartRendering();
    else
        StopRendering();
}

void VRDevice::SetRenderScale(float scale)
{
    if (std::fabs(m_RenderScale - scale) <= 1e-6f)
        return;
    if (m_EyeTextures != nullptr && m_EyeTextures->Exists())
    {
        const VREyeTextureManager::Config& config = m_EyeTextures->GetConfig();
        const VREyeTextureSet* set = m_EyeTextures->GetCurrentSet();
        const RenderTexture* first = set != nullptr ? set->textures[0] : nullptr;
        const int32_t color = first != nullptr ? first->GetColorFormat() : config.colorFormat;
        const int32_t depth = first != nullptr ? first->GetDepthFormat() : kDepthFormat24;
        const int32_t samples = first != nullptr ? first->GetAntiAliasing() : 1;
        if (VREyeTextureManager::MemoryNeed(config.eyeWidth, config.eyeHeight, scale, color, depth, samples) <= 0)
        {
            char message[256];
            std::snprintf(message, sizeof(message),
                          "The Requested Render Scale: %f, is too large. Not enough memory to allocate Eye Textures. "
                          "VRSettings.renderScale reverted to %f.",
                          double(scale), double(m_RenderScale));
            LogWarningMessage(message);
            return;
        }
    }
    m_RenderScale = scale;
    if (IsActive())
    {
        if (m_State.event != nullptr)
        {
            uint32_t bits;
            std::memcpy(&bits, &scale, sizeof(bits));
            m_State.event(9, intptr_t(bits));
        }
        m_RebuildPending = true;
    }
}

void VRDevice::SetRenderViewportScale(float scale)
{
    const float clamped = scale < 0.0f ? 0.0f : (scale > 1.0f ? 1.0f : scale);
    if (std::fabs(clamped - m_ViewportScale) <= 1e-6f)
        return;
    m_ViewportScale = clamped;
    if (IsActive() && m_State.viewportScaleChanged != nullptr)
        m_State.viewportScaleChanged(clamped);
}

// ---- Rendering on and off ------------------------------------------------------------------------

bool VRDevice::CreateEyeTextures()
{
    if (m_EyeTextures == nullptr)
        m_EyeTextures = new VREyeTextureManager();
    VREyeTextureManager::Config config = VREyeTextureManager::ConfigFromState(m_State, ScreenWidth(), ScreenHeight());
    const PlayerSettings* settings = GetPlayerSettings();
    const int32_t path = settings != nullptr ? settings->m_StereoRenderingPath : 0;
    // Every back end here draws an eye into its half of a double-wide target; instancing follows
    // the device's capabilities.
    const bool singlePass = IsGfxDevice();
    const bool instancing = IsGfxDevice() && GetGraphicsCaps().supportsInstancing;
    config.engineLayout = VREyeTextureManager::EngineLayout(path, singlePass, instancing);
    config.depth16 = m_State.depthFlag != 0 && settings != nullptr && settings->m_UiUse16BitDepthBuffer;
    config.sRGB = IsActiveColorSpaceLinear();
    int32_t samples = 1;
    if (const QualitySettings* quality = GetQualitySettingsPtr())
        samples = quality->GetCurrent().antiAliasing;
    if (const GraphicsSettings* graphics = GetGraphicsSettingsPtr())
    {
        const int32_t renderingPath = graphics->GetTierSettings().renderingPath;
        if (renderingPath == 2 || renderingPath == 3)
            samples = 1;
    }
    config.samples = samples < 1 ? 1 : samples;
    config.scale = m_RenderScale;
    return m_EyeTextures->Create(config);
}

void VRDevice::DestroyEyeTextures()
{
    if (m_EyeTextures != nullptr)
        m_EyeTextures->Destroy();
}

void VRDevice::StartRendering()
{
    if (m_Tracker != nullptr)
    {
        m_Tracker->RestoreTrackedCameras();
        m_Tracker->Reset();
    }
    m_Ready = m_Definition.isReady != nullptr && m_Definition.isReady(m_Tracker);
    m_RenderScale = 1.0f;
    m_RebuildPending = false;
    SetRenderViewportScale(1.0f);
    m_FrameCounter = 0;
    if (!m_Enabled || !m_Ready)
        return;
    if (m_Definition.checkAdapter != nullptr && m_AdapterCheckFailed)
        LogWarningMessage("If your machine has multiple graphics adapters, Quellin may have created a WindowContext on "
                          "the wrong adapter. If you experience a black screen when playing, please restart the "
                          "Editor.");
    SendGfxEvent(4, 0);
    WaitForRenderThread();
    if (m_State.prepareToRender != nullptr)
        m_State.prepareToRender(&m_State);
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings != nullptr && settings->m_StereoRenderingPath == 2 && IsGfxDevice() &&
        GetGraphicsCaps().supportsInstancing)
        m_State.staging = 1;
    if (m_State.event != nullptr)
        m_State.event(7, 0);
    const bool created = CreateEyeTextures();
    m_RenderingActive = true;
    if (!created)
        StopRendering();
}

void VRDevice::StopRendering()
{
    if (m_Tracker != nullptr)
        m_Tracker->RestoreTrackedCameras();
    DestroyEyeTextures();
    if (m_RenderingActive && IsGfxDevice())
    {
        SendGfxEvent(5, 0);
        WaitForRenderThread();
    }
    if (m_RenderingActive && m_State.event != nullptr)
        m_State.event(8, 0);
    m_RenderingActive = false;
    m_StereoAllowed = true;
}

// ---- The frame -------------------------------------------------------------------------------------

void VRDevice::PauseLogic()
{
    const bool asks = IsActive() && m_State.shouldPause != nullptr && m_Splash == nullptr && m_State.shouldPause();
    if (!GetRunInBackground() || m_State.pausesInBackground != 0)
    {
        if (asks && !m_Waiting)
        {
            m_Waiting = true;
            SetPlayerPause(1);
        }
        if (m_Waiting)
        {
            if (asks)
            {
                if (m_State.waitWhilePaused != nullptr)
                    m_State.waitWhilePaused();
                else
                    Thread::Sleep(0.1);
            }
            else
            {
                SetPlayerPause(0);
                m_Waiting = false;
            }
        }
        return;
    }
    if (asks && m_StereoAllowed)
    {
        if (IsGfxDevice())
        {
            const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            GetGfxDevice().Clear(kGfxClearAll, black, 1.0f, 0);
        }
        m_StereoAllowed = false;
        DestroyEyeTextures();
    }
    else if (!asks && !m_StereoAllowed)
    {
        CreateEyeTextures();
        m_StereoAllowed = true;
    }
}

void VRDevice::PresenceCheck()
{
    if (m_State.restartRequested != nullptr && m_State.restartRequested())
    {
        StopRendering();
        StartRendering();
    }
    const bool ready = m_Definition.isReady != nullptr && m_Definition.isReady(m_Tracker);
    if (m_Ready && !ready)
        std::memset(m_State.model, 0, sizeof(m_State.model));
    else if (!m_Ready && ready && m_State.prepareToRender != nullptr)
        m_State.prepareToRender(&m_State);
    m_Ready = ready;
    if (!ready)
    {
        if (IsActive())
            StopRendering();
        if (m_Enabled)
            m_RecreationPending = true;
    }
}

void VRDevice::UpdateSplash()
{
    if (m_Splash == nullptr)
        return;
    if (!m_Splash->Update(nullptr))
    {
        delete m_Splash;
        m_Splash = nullptr;
    }
}

void VRDevice::BeforeRender()
{
    if (!IsActive())
        return;
    SendGfxEvent(0, intptr_t(m_FrameCounter));
    if (m_State.submitMode == 2 && m_KeptFence != 0 && IsGfxDevice())
    {
        GetGfxDevice().WaitOnCPUFence(m_KeptFence);
        m_KeptFence = 0;
    }
    if (m_State.event != nullptr)
        m_State.event(2, intptr_t(m_FrameCounter));
    if (m_RebuildPending && m_StereoAllowed)
    {
        if (!CreateEyeTextures())
            StopRendering();
    }
    m_RebuildPending = false;
    if (!IsActive())
        return;
    if (m_EyeTextures != nullptr)
        m_EyeTextures->SelectFrame(m_FrameCounter);
    if (m_Tracker != nullptr)
    {
        m_Tracker->Update();
        m_Tracker->UpdateTrackedCameras(IsWorldPlaying());
    }
    if (m_State.event != nullptr)
        m_State.event(3, 0);
}

void VRDevice::Update()
{
    if (!IsActive())
        return;
    if (m_State.event != nullptr)
        m_State.event(0, intptr_t(m_FrameCounter));
    if (m_Tracker != nullptr)
    {
        m_Tracker->Update();
        m_Tracker->UpdateTrackedCameras(IsWorldPlaying());
    }
    FeedControllerInput();
    if (m_Definition.getAudioOutputDriverId != nullptr && m_Definition.getAudioInputDriverId != nullptr &&
        (!SameId(m_AudioOutputId, m_Definition.getAudioOutputDriverId()) ||
         !SameId(m_AudioInputId, m_Definition.getAudioInputDriverId())))
        ApplyAudioDrivers();
}

void VRDevice::FixedUpdate()
{
    if (IsActive() && m_State.event != nullptr)
        m_State.event(1, 0);
}

void VRDevice::EndFrame()
{
    if (!IsActive())
        return;
    if (m_EyeTextures != nullptr)
    {
        m_EyeTextures->CopyStagingIntoFrameSet(m_ViewportScale);
        // Both eyes of the frame's set go to the device.
        if (const VREyeTextureSet* set = m_EyeTextures->GetCurrentSet())
            for (int32_t eye = 0; eye < 2; ++eye)
                SubmitEyeTextureOfEye(set->layout == kVRLayoutSeparate ? set->textures[eye] : set->textures[0], eye);
    }
    SendGfxEvent(2, intptr_t(m_FrameCounter));
    if (m_State.submitMode == 1)
        WaitForRenderThread();
    if (m_State.event != nullptr)
        m_State.event(5, intptr_t(m_FrameCounter));
}

void VRDevice::Present()
{
    if (!IsActive())
        return;
    SendGfxEvent(3, intptr_t(m_FrameCounter));
    if (m_State.event != nullptr)
        m_State.event(6, intptr_t(m_FrameCounter));
    if (m_State.submitMode == 2 && IsGfxDevice())
        m_KeptFence = GetGfxDevice().InsertCPUFence();
    ++m_FrameCounter;
}

void VRDevice::OnPauseChanged(bool deepPause)
{
    if (!IsActive())
        return;
    if (!deepPause && IsGfxDevice() && !GetGfxDevice().HandleInvalidState())
        LogInfoMessage("Could not recreate Oculus VR window because GfxDevice is in an invalid state (device lost)");
    SendGfxEvent(6, deepPause ? 1 : 0);
}

void VRDevice::ForwardValueEvent(intptr_t value)
{
    if (IsActive() && m_State.event != nullptr)
        m_State.event(4, value);
}

bool VRDevice::AllowPauseChange(int32_t state)
{
    if (state != 0 || !IsActive() || !m_Waiting || m_Splash != nullptr || m_State.shouldPause == nullptr)
        return true;
    return !m_State.shouldPause();
}

void VRDevice::OnSceneLoaded(int32_t loadMode)
{
    if (loadMode != 0 || m_Tracker == nullptr)
        return;
    m_Tracker->RestoreTrackedCameras();
    m_Tracker->Reset();
}

int32_t VRDevice::GetCurrentEyeTextureSet() const
{
    return m_EyeTextures != nullptr ? m_EyeTextures->GetCurrentSetIndex() : 0;
}

// ---- Eye textures to the device --------------------------------------------------------------------

void VRDevice::SubmitEyeTexture(RenderTexture* texture)
{
    SubmitEyeTextureOfEye(texture, -1);
}

void VRDevice::SubmitEyeTextureOfEye(RenderTexture* texture, int32_t eye)
{
    if (m_EyeTextures == nullptr || m_State.submitEyeTexture == nullptr || texture == nullptr)
        return;
    int32_t foundEye = 0;
    int32_t set = 0;
    if (!m_EyeTextures->FindTexture(texture, foundEye, set))
        return;
    if (eye < 0)
        eye = foundEye;
    const uint32_t formatBits = uint32_t(texture->GetColorFormat()) | (texture->GetSRGBReadWrite() ? 0x100u : 0u);
    m_State.submitEyeTexture(eye, set, m_EyeTextures->IsFlipped(), texture->GetWidth(), texture->GetHeight(),
                             formatBits, m_EyeTextures->GetNativeColor(set, eye));
}

void VRDevice::SubmitNativeEyeTexture(void* nativeTexture)
{
    if (m_EyeTextures == nullptr || m_State.submitNativeEyeTexture == nullptr)
        return;
    int32_t eye = 0;
    int32_t set = 0;
    if (m_EyeTextures->FindNativeTexture(nativeTexture, eye, set))
        m_State.submitNativeEyeTexture(eye, set, nativeTexture);
}

// ---- Eyes --------------------------------------------------------------------------------------------

Rectf VRDevice::ComputeEyeViewport(const Rectf& rect, float s, bool doubleWide, int32_t eye, int32_t mode,
                                   bool useOverride, const float overrideRect[4])
{
    if (doubleWide)
    {
        const float k = mode == 1 ? 1.0f : 0.5f;
        const float x = mode == 1 ? rect.x * s * k : float(eye) * 0.5f + rect.x * s * k;
        return Rectf(x, rect.y * s, rect.width * s * k, rect.height * s);
    }
    if (useOverride)
        return Rectf(overrideRect[0], overrideRect[1], overrideRect[2] * s, overrideRect[3] * s);
    return Rectf(rect.x * s, rect.y * s, rect.width * s, rect.height * s);
}

void VRDevice::SetupEye(Camera& camera, int32_t eye, int32_t mode)
{
    m_CurrentEye = eye;
    bool doubleWide = false;
    if (m_EyeTextures != nullptr && m_EyeTextures->Exists())
    {
        RenderTexture* target = m_EyeTextures->GetRenderTarget(eye);
        camera.SetTargetTexture(target != nullptr ? target->GetInstanceID() : 0);
        // A new target moves the camera between the render manager's lists; it stays the camera
        // being rendered.
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->SetCurrentCamera(&camera);
        doubleWide = m_EyeTextures->GetRenderLayout() == kVRLayoutDoubleWide;
        // Both eyes of the array layout share one texture, each drawing into its own slice.
        camera.SetTargetSlice(m_EyeTextures->GetRenderLayout() == kVRLayoutArray ? eye : 0);
    }
    else if (m_Definition.definitionFlag != 0 && IsGfxDevice())
        GetGfxDevice().SetStereoTarget(eye);
    camera.SetNormalizedViewportRect(ComputeEyeViewport(camera.GetNormalizedViewportRect(), m_ViewportScale, doubleWide,
                                                        eye, mode, m_State.overrideViewportFlag != 0,
                                                        m_State.overrideViewport));
}

void VRDevice::EndEye()
{
    // A multisampled eye resolves now: the next eye's target replaces it without a resolve.
    if (m_CurrentEye >= 0 && m_EyeTextures != nullptr && IsGfxDevice())
        if (RenderTexture* target = m_EyeTextures->GetRenderTarget(m_CurrentEye))
            if (target->GetAntiAliasing() > 1)
                RenderTexture::ResolveAntiAliasedSurface(target);
    m_CurrentEye = -1;
    SendGfxEvent(1, 0);
}

Matrix4x4f VRDevice::GetEyePose(Camera& camera, int32_t eye)
{
    Transform* transform = CameraTransform(camera);
    if (m_Tracker == nullptr || transform == nullptr)
    {
        Matrix4x4f view = camera.GetWorldToCameraMatrix();
        if (eye == 0 || eye == 1)
        {
            // The left eye sits half the separation to the camera's left, the right one to its right.
            float offset = (float(eye) * 2.0f - 1.0f) * 0.5f * camera.GetStereoSeparation();
            if (m_State.flipEyeOffset != 0)
                offset = -offset;
            view.m_Data[12] -= offset;
        }
        return view;
    }
    static const char* const kNodes[] = {VRNodeTracker::kLeftEye,   VRNodeTracker::kRightEye,
                                         VRNodeTracker::kCenterEye, VRNodeTracker::kCenterEye,
                                         VRNodeTracker::kLeftHand,  VRNodeTracker::kRightHand};
    const char* name = eye >= 0 && eye < 6 ? kNodes[eye] : "";
    const VRNodeTracker::Pose* node = m_Tracker->FindNode(name);
    const Vector3f nodePosition = node != nullptr ? node->position : Vector3f(0.0f, 0.0f, 0.0f);
    const Quaternionf nodeRotation = node != nullptr ? node->rotation : kIdentity;
    Vector3f savedPosition(0.0f, 0.0f, 0.0f);
    Quaternionf savedRotation = kIdentity;
    m_Tracker->GetSavedPose(transform->GetInstanceID(), savedPosition, savedRotation);
    Vector3f position = savedPosition + RotateVectorByQuat(savedRotation, nodePosition);
    Quaternionf rotation = savedRotation * nodeRotation;
    // The eye sits where the rig's scale puts the head: a rig scaled up is a taller head with its
    // eyes wider apart, the same place the camera's transform reaches. Only the view itself keeps
    // unit scale.
    if (Transform* parent = transform->GetParent())
    {
        position = parent->TransformPoint(position);
        rotation = parent->GetRotation() * rotation;
    }
    Matrix4x4f eyeToWorld;
    eyeToWorld.SetTRS(position, rotation, Vector3f(1.0f, 1.0f, 1.0f));
    return PoseToViewMatrix(eyeToWorld);
}

Matrix4x4f VRDevice::GetProjection(Camera& camera, int32_t eye)
{
    const float nearPlane = camera.GetNear();
    const float farPlane = camera.GetFar();
    Matrix4x4f projection;
    if (m_State.overrideProjection != nullptr &&
        m_State.overrideProjection(eye, projection.m_Data, nearPlane, farPlane))
        return projection;
    const float fov = ProvidesFieldOfView() ? GetFieldOfView() : camera.GetFov();
    const float aspect = ProvidesAspect() ? GetAspect() : camera.GetAspect();
    projection.SetPerspective(fov, aspect, nearPlane, farPlane);
    return projection;
}

void VRDevice::GetCullingParameters(Camera& camera, Matrix4x4f& view, Matrix4x4f& projection, float& separation)
{
    view = GetEyePose(camera, 2);
    separation = m_Tracker != nullptr ? GetStereoSeparation() : camera.GetStereoSeparation();
    const float fov = ProvidesFieldOfView() ? GetFieldOfView() : camera.GetFov();
    const float along = separation * 0.5f / std::tan(fov * 0.5f * 0.017453292f);
    Vector3f scale(1.0f, 1.0f, 1.0f);
    if (Transform* transform = CameraTransform(camera))
        if (Transform* parent = transform->GetParent())
            scale = parent->GetWorldScaleLossy();
    const Vector3f d = scale * along;
    const float back = Magnitude(d);
    // The combined view sits behind both eyes, far enough back to see what either sees.
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(0.0f, 0.0f, -back));
    Matrix4x4f combined;
    MultiplyMatrices4x4(moved, view, combined);
    view = combined;
    const float nearPlane = camera.GetNear() + back;
    const float farPlane = camera.GetFar() + back;
    const float aspect = ProvidesAspect() ? GetAspect() : camera.GetAspect();
    if (m_State.overrideProjection == nullptr || !m_State.overrideProjection(2, projection.m_Data, nearPlane, farPlane))
        projection.SetPerspective(fov, aspect, nearPlane, farPlane);
}

bool VRDevice::GetDoubleWideViewport(int32_t eye, Rectf& viewport) const
{
    if (m_EyeTextures == nullptr || m_EyeTextures->GetRenderLayout() != kVRLayoutDoubleWide)
        return false;
    const float s = m_ViewportScale;
    viewport = Rectf(float(eye) * s * 0.5f, 0.0f, s * 0.5f, s);
    return true;
}

float VRDevice::GetStereoSeparation() const
{
    if (m_Tracker == nullptr)
        return kDefaultEyeSeparation;
    const VRNodeTracker::Pose* left = m_Tracker->FindNode(VRNodeTracker::kLeftEye);
    const VRNodeTracker::Pose* right = m_Tracker->FindNode(VRNodeTracker::kRightEye);
    if (left == nullptr || right == nullptr)
        return kDefaultEyeSeparation;
    const Vector3f l = RotateVectorByQuat(Inverse(left->rotation), left->position);
    const Vector3f r = RotateVectorByQuat(Inverse(right->rotation), right->position);
    return std::fabs(l.x - r.x);
}

int32_t VRDevice::GetEyeTextureWidth() const
{
    if (m_EyeTextures == nullptr || !m_EyeTextures->Exists())
        return ScreenWidth();
    return VREyeTextureManager::ScaledSize(m_EyeTextures->GetConfig().eyeWidth,
                                           VREyeTextureManager::ClampScale(m_RenderScale));
}

int32_t VRDevice::GetEyeTextureHeight() const
{
    if (m_EyeTextures == nullptr || !m_EyeTextures->Exists())
        return ScreenHeight();
    return VREyeTextureManager::ScaledSize(m_EyeTextures->GetConfig().eyeHeight,
                                           VREyeTextureManager::ClampScale(m_RenderScale));
}

// ---- Occlusion mesh and mirror -----------------------------------------------------------------------

void VRDevice::DrawOcclusionMesh()
{
    if (!IsActive() || m_CurrentEye < 0)
        return;
    if (m_State.setOcclusionMeshEye != nullptr)
        m_State.setOcclusionMeshEye(m_CurrentEye);
    if (m_State.getOcclusionMesh == nullptr || !IsGfxDevice())
        return;
    const float* points = nullptr;
    const uint16_t* indices = nullptr;
    int32_t count = 0;
    if (!m_State.getOcclusionMesh(m_CurrentEye, &points, &indices, &count) || points == nullptr || indices == nullptr ||
        count <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const int32_t savedMode = device.GetSinglePassStereo();
    if (savedMode != 0)
        device.SetSinglePassStereo(0);
    Rectf half;
    if (GetDoubleWideViewport(m_CurrentEye, half))
    {
        const float width = float(ScreenWidth());
        const float height = float(ScreenHeight());
        device.SetViewport(RectInt{int32_t(half.x * width), int32_t(half.y * height), int32_t(half.width * width),
                                   int32_t(half.height * height)});
    }
    // The device's 2D triangles (normalised coordinates) with the clear shader's last pass, which
    // writes colour, depth and stencil: what the lenses hide is never shaded.
    Shader* shader = Shader::GetClearShader();
    Velmar::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    GlobalShaderState* context = GetGlobalShaderState();
    if (runtime != nullptr && !runtime->subShaders.empty() && context != nullptr &&
        runtime->GetActiveSubShader().passes.size() == 8)
    {
        const Matrix4x4f world = device.GetWorldMatrix();
        const Matrix4x4f view = device.GetViewMatrix();
        const Matrix4x4f projection = device.GetProjectionMatrix();
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
        runtime->GetActiveSubShader().passes[7]->ApplyPass(0, nullptr, *context, shader, nullptr, nullptr);
        device.ImmediateBegin(kPrimitiveTriangles, nullptr);
        device.ImmediateColor(0.0f, 0.0f, 0.0f, 1.0f);
        for (int32_t i = 0; i < count; ++i)
        {
            const float* point = points + 2 * size_t(indices[i]);
            device.ImmediateVertex(point[0], point[1], -100.0f);
        }
        device.ImmediateEnd();
        device.SetWorldMatrix(world);
        device.SetViewMatrix(view);
        device.SetProjectionMatrix(projection);
    }
    if (savedMode != 0)
        device.SetSinglePassStereo(savedMode);
}

Rectf VRDevice::CropMirrorSource(const Rectf& source, float destinationAspect, float viewportScale)
{
    Rectf rect = source;
    if (destinationAspect > 0.0f && source.width > 0.0f && source.height > 0.0f)
    {
        const float sourceAspect = source.width / source.height;
        if (sourceAspect > destinationAspect)
        {
            const float width = source.height * destinationAspect;
            rect.x += (source.width - width) * 0.5f;
            rect.width = width;
        }
        else if (sourceAspect < destinationAspect)
        {
            const float height = source.width / destinationAspect;
            rect.y += (source.height - height) * 0.5f;
            rect.height = height;
        }
    }
    return Rectf(rect.x * viewportScale, rect.y * viewportScale, rect.width * viewportScale,
                 rect.height * viewportScale);
}

void VRDevice::DrawMirrorEye(RenderTexture* source, const Rectf& sourceRect, float pictureAspect,
                             const Rectf& destination, bool flip, RenderTexture* target, int32_t targetWidth,
                             int32_t targetHeight)
{
    Material* material = ImageFilters::GetBlitCopyMaterial();
    if (material == nullptr || source == nullptr)
        return;
    const RectInt pixels = {int32_t(destination.x * float(targetWidth)), int32_t(destination.y * float(targetHeight)),
                            int32_t(destination.width * float(targetWidth)),
                            int32_t(destination.height * float(targetHeight))};
    if (pixels.width <= 0 || pixels.height <= 0)
        return;
    // Cropped in the picture's proportions, so that it keeps them on screen. They are not always the
    // texels': a double-wide texture is padded to a multiple of 256 texels, each eye drawn over
    // its wider half at the eye's own aspect.
    const float texelAspect = pictureAspect > 0.0f ? pictureAspect : 1.0f;
    const Rectf texels(sourceRect.x, sourceRect.y, sourceRect.width * texelAspect, sourceRect.height);
    Rectf cropped = CropMirrorSource(texels, float(pixels.width) / float(pixels.height), m_ViewportScale);
    cropped.width /= texelAspect;
    cropped.x = sourceRect.x * m_ViewportScale + (sourceRect.width * m_ViewportScale - cropped.width) * 0.5f;
    Vector2f scale(cropped.width, cropped.height);
    Vector2f offset(cropped.x, cropped.y);
    if (flip)
    {
        scale.y = -scale.y;
        offset.y += cropped.height;
    }
    ImageFilters::SetBlitTarget(target, kBlitSetRenderTarget, 0);
    GetGfxDevice().SetViewport(pixels);
    ImageFilters::BlitMaterial(*GetGlobalShaderState(), source, target, material, "VR mirror", material->GetShader(), 0,
                               kBlitSetMainTexture, 0, scale, offset);
}

RenderTexture* VRDevice::MirrorSource(int32_t eye, RenderTexture*& temporary)
{
    RenderTexture* texture = m_EyeTextures->GetRenderTarget(eye);
    if (texture == nullptr || m_EyeTextures->GetRenderLayout() != kVRLayoutArray)
        return texture;
    // The copy shader samples 2D textures: the slice goes through a temporary of its size. Eye 0 is
    // drawn before eye 1 is copied, so one temporary serves both.
    if (temporary == nullptr)
        temporary = GetRenderTextureTempManager().GetTemporary(texture->GetWidth(), texture->GetHeight(), 0,
                                                               texture->GetColorFormat(), 0, 0, 0, 1);
    if (temporary == nullptr || !(temporary->IsCreated() || temporary->Create()))
        return nullptr;
    if (!Graphics::CopyTexture(texture, eye, 0, 0, 0, texture->GetWidth(), texture->GetHeight(), temporary, 0, 0, 0, 0))
        return nullptr;
    return temporary;
}

void VRDevice::BlitMirror(Camera& camera)
{
    if (m_EyeTextures == nullptr || !m_EyeTextures->Exists() || !IsGfxDevice())
        return;
    if (camera.GetStereoMirrorMode() && m_EyeTextures->GetRenderLayout() == kVRLayoutSeparate)
    {
        ImageFilters::Blit(*GetGlobalShaderState(), m_EyeTextures->GetRenderTarget(0),
                           m_EyeTextures->GetRenderTarget(1), ImageFilters::GetBlitCopyMaterial(), 0,
                           kBlitSetRenderTarget, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
        EndEye();
    }
    const int32_t mode = m_State.mirrorMode;
    if (mode < 1 || mode > 3)
        return;
    Rectf source = m_State.mirrorRectFlag != 0 ? Rectf(m_State.mirrorRect[0], m_State.mirrorRect[1],
                                                       m_State.mirrorRect[2], m_State.mirrorRect[3])
                                               : Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    const bool doubleWide = m_EyeTextures->GetRenderLayout() == kVRLayoutDoubleWide;
    const bool flip = m_EyeTextures->IsFlipped();
    const VREyeTextureManager::Config& config = m_EyeTextures->GetConfig();
    const float eyeAspect = config.eyeHeight > 0 ? float(config.eyeWidth) / float(config.eyeHeight) : 1.0f;
    RenderTexture* target = m_MirrorTarget;
    const int32_t width = target != nullptr ? target->GetWidth() : ScreenWidth();
    const int32_t height = target != nullptr ? target->GetHeight() : ScreenHeight();
    RenderTexture* temporary = nullptr;
    if (mode == 3 && !doubleWide)
    {
        DrawMirrorEye(MirrorSource(0, temporary), source, eyeAspect, Rectf(0.0f, 0.0f, 0.5f, 1.0f), flip, target, width,
                      height);
        if (target == nullptr)
            DrawMirrorEye(MirrorSource(1, temporary), source, eyeAspect, Rectf(0.5f, 0.0f, 0.5f, 1.0f), flip, nullptr,
                          width, height);
    }
    else if (mode == 3)
        DrawMirrorEye(m_EyeTextures->GetRenderTarget(0), source, 2.0f * eyeAspect, Rectf(0.0f, 0.0f, 1.0f, 1.0f), flip,
                      target, width, height);
    else
    {
        const int32_t eye = mode == 1 ? 0 : 1;
        if (doubleWide)
            source = Rectf(source.x + float(eye) * source.width * 0.5f, source.y, source.width * 0.5f, source.height);
        DrawMirrorEye(MirrorSource(eye, temporary), source, doubleWide ? 2.0f * eyeAspect : eyeAspect,
                      Rectf(0.0f, 0.0f, 1.0f, 1.0f), flip, target, width, height);
    }
    if (temporary != nullptr)
        GetRenderTextureTempManager().ReleaseTemporary(temporary);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
}

// ---- Render thread, splash -------------------------------------------------------------------------

void VRDevice::RunOnRenderThread(intptr_t a, intptr_t b)
{
    GfxDevice* real = GetRealGfxDevicePointer();
    if (real == nullptr || m_State.renderThreadCall == nullptr)
        return;
    real->BeginPluginRendering();
    m_State.renderThreadCall(a, b);
    real->EndPluginRendering();
}

bool VRDevice::ShouldShowSplash() const
{
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings == nullptr)
        return false;
    const SplashScreenSettings& splash = settings->GetSplashScreenSettings();
    return splash.GetShowSplashScreen() || splash.m_VirtualRealitySplashScreen.GetInstanceID() != 0;
}

void VRDevice::ShowSplash()
{
    if (m_Splash != nullptr)
        return;
    m_Splash =
        new VRSplashScreen(true, 1, Vector3f(0.0f, 0.0f, 0.0f), 4.5, 0.3019608f, 0.3019608f, 0.3019608f, 1.0f, 1.0f);
}

int32_t VRDevice::CreateSplashOverlay(void* texture, const float position[3], const float size[3])
{
    return m_State.createSplashOverlay != nullptr ? m_State.createSplashOverlay(texture, position, size) : 0;
}

void VRDevice::SplashFinished()
{
    if (m_State.splashFinished != nullptr)
        m_State.splashFinished();
}

// ---- Controllers and audio ---------------------------------------------------------------------------

void VRDevice::FeedControllerInput()
{
    if (m_State.fillControllerInput == nullptr)
        return;
    constexpr int32_t kRecords = InputManager::kJoystickRowCount;
    VRControllerRecord records[kRecords];
    for (VRControllerRecord& record : records)
    {
        std::memset(record.name, 0, sizeof(record.name));
        for (float& axis : record.axes)
            axis = VRControllerRecord::kNoAxisValue;
        std::memset(record.buttons, 0xFF, sizeof(record.buttons));
    }
    m_State.fillControllerInput(records, kRecords);
    int32_t reported = 0;
    for (VRControllerRecord& record : records)
    {
        record.name[sizeof(record.name) - 1] = '\0';
        if (record.name[0] == '\0')
            break;
        ++reported;
    }
    if (s_ControllerListener != nullptr)
        s_ControllerListener(records, reported);
    InputManager* input = GetInputManager();
    if (input == nullptr || s_PlayerHooks.findOrAddJoystick == nullptr)
        return;
    std::set<std::string>& seen = ControllerNamesSeen(this);
    std::set<std::string> thisFrame;
    int8_t anyJoystick[VRControllerRecord::kButtonCount];
    std::memset(anyJoystick, 0xFF, sizeof(anyJoystick));
    for (VRControllerRecord& record : records)
    {
        record.name[sizeof(record.name) - 1] = '\0';
        if (record.name[0] == '\0')
            break;
        const int32_t index = s_PlayerHooks.findOrAddJoystick(record.name);
        const int32_t joystick = index + 1;
        const bool hasRow = index >= 0 && joystick < InputManager::kJoystickRowCount;
        for (int32_t button = 0; button < VRControllerRecord::kButtonCount; ++button)
        {
            const int8_t value = record.buttons[button];
            if (value < 0)
                continue;
            if (hasRow)
                input->SetKeyState(JoystickButtonToKey(joystick, button), value != 0);
            anyJoystick[button] = int8_t((anyJoystick[button] < 0 ? 0 : anyJoystick[button]) | value);
        }
        if (hasRow)
            for (int32_t axis = 0; axis < VRControllerRecord::kAxisCount; ++axis)
                if (record.axes[axis] < VRControllerRecord::kNoAxisValue)
                    input->SetJoystickAxis(joystick, axis, record.axes[axis]);
        seen.insert(record.name);
        thisFrame.insert(record.name);
    }
    for (int32_t button = 0; button < VRControllerRecord::kButtonCount; ++button)
        if (anyJoystick[button] >= 0)
            input->SetKeyState(JoystickButtonToKey(0, button), anyJoystick[button] != 0);
    if (s_PlayerHooks.setJoystickFlag != nullptr)
        for (const std::string& name : seen)
            s_PlayerHooks.setJoystickFlag(name.c_str(), thisFrame.count(name) != 0 ? 1 : 0);
}

void VRDevice::ApplyAudioDrivers()
{
    IAudio* audio = AvailableAudio();
    if (audio == nullptr)
        return;
    if (m_Definition.getAudioOutputDriverId != nullptr)
    {
        const uint8_t* id = m_Definition.getAudioOutputDriverId();
        if (!audio->SetOutputDevice(id))
            LogWarningMessage("VR: Error setting active audio output driver.  Falling back to default.");
        else
            CopyId(m_AudioOutputId, m_Definition.getAudioOutputDriverId());
    }
    if (m_Definition.getAudioInputDriverId != nullptr)
        CopyId(m_AudioInputId, m_Definition.getAudioInputDriverId());
}
