// Camera rendering: the guards and script callbacks around a render, the device set-up (target,
// viewport, matrices, built-in shader values), clearing, and the clean-up. The render loops,
// depth textures and their temporaries are reached through RenderLoopHooks.
#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Billboards/Billboard.h"
#include "Runtime/Camera/Flares/FlareManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenders.h"
#include "Runtime/Camera/GUI/GUIElement.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ImageFilters/ImageFilters.h"
#include "Runtime/Camera/MatrixStack.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
void SetBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    int index = 0;
    if (FindBuiltinVectorParam(name, index))
        device.GetBuiltinParamValues().vectors[index] = value;
}

void SetBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value)
{
    int index = 0;
    if (FindBuiltinMatrixParam(name, index))
        device.GetBuiltinParamValues().matrices[index] = value;
}

float LinearChannel(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1.0f)
        return 1.0f;
    return std::pow(c, 2.2f);
}

// The hide flag that marks a camera inside its OnPreRender callbacks.
constexpr uint32_t kPreRenderHideFlag = 0x40;
} // namespace

void Camera::SetClipPlanes(GfxDevice& device)
{
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(device.GetProjectionMatrix(), device.GetViewMatrix(), viewProjection);
    Plane planes[6];
    ExtractProjectionPlanes(viewProjection, planes);
    static const char* const kNames[6] = {"quellin_CameraWorldClipPlanes0", "quellin_CameraWorldClipPlanes1",
                                          "quellin_CameraWorldClipPlanes2", "quellin_CameraWorldClipPlanes3",
                                          "quellin_CameraWorldClipPlanes4", "quellin_CameraWorldClipPlanes5"};
    for (int i = 0; i < 6; ++i)
        SetBuiltinVector(device, kNames[i],
                         Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance));
}

void Camera::GetRenderMatrices(CameraRenderMatrices& out)
{
    out.worldToCamera = GetWorldToCameraMatrix();
    out.projection = GetProjectionMatrix();
    out.position = GetCameraToWorldMatrix().GetPosition();
}

void Camera::SetupRender(Camera& camera, const CameraRenderMatrices& matrices, uint32_t flags)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t path = camera.GetRenderingPath();
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int32_t antiAliasing = quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
    const int32_t hdrFormat = device.GetDefaultHDRRTFormat();
    camera.m_UsingHDR = camera.m_HDR && hdrFormat >= 0 && hdrFormat < kRTFormatCount &&
                        caps.supportsRenderTextureFormat[hdrFormat] && (path == 2 || path == 3 || antiAliasing == 0);

    // A camera set up again while it renders (after its shadow maps, motion vectors or deferred
    // buffers) goes back to the target it was drawing into, which is an image filter's temporary
    // when it has filters: resetting it to the camera's own target would draw the rest of the
    // frame past the filters, which then blit their empty temporary over it.
    if (!camera.m_IsRendering || (flags & kRenderFlagPrepareImageFilters) != 0)
        camera.m_CurrentTargetTexture = camera.m_TargetTexture.GetInstanceID();
    // With image filters the camera draws into the first filter temporary; the chains bring the
    // result to its target.
    RenderTexture* filterTarget = nullptr;
    if ((flags & kRenderFlagPrepareImageFilters) != 0)
        if (ImageFilters* filters = FindImageFilters(camera); filters != nullptr && filters->HasFilters())
        {
            filters->PrepareTemporaries(false, camera.m_UsingHDR, 1);
            filterTarget = filters->GetFirstTemporary();
            if (filterTarget != nullptr && (filterTarget->IsCreated() || filterTarget->Create()))
                camera.m_CurrentTargetTexture = filterTarget->GetInstanceID();
            else
                filterTarget = nullptr;
        }

    if ((flags & kRenderFlagSetRenderTarget) != 0 || filterTarget != nullptr)
    {
        const CameraTargetTextures& textures = GetCameraTargetTextures();
        RenderTargetSetup setup = {};
        setup.cubemapFace = -1;
        const int32_t current = camera.m_CurrentTargetTexture;
        if (filterTarget != nullptr)
        {
            setup.color[0] = filterTarget->GetColorSurface();
            setup.depth = filterTarget->GetDepthSurface();
            setup.colorCount = 1;
        }
        else if (current != 0)
        {
            if (textures.create != nullptr)
                textures.create(current);
            setup.color[0] = textures.getColorSurface != nullptr ? textures.getColorSurface(current) : nullptr;
            setup.depth = textures.getDepthSurface != nullptr ? textures.getDepthSurface(current) : nullptr;
            setup.colorCount = 1;
            if (current == camera.m_TargetTexture.GetInstanceID())
                setup.depthSlice = camera.m_TargetSlice;
        }
        else
        {
            setup.colorCount = camera.m_TargetColorBufferCount;
            for (int32_t i = 0; i < setup.colorCount; ++i)
                setup.color[i] = camera.m_TargetColorBuffers[i];
            setup.depth = camera.m_TargetDepthBuffer;
            camera.m_CurrentTargetTexture = camera.m_TargetBufferOwners[0];
        }
        if (setup.color[0] == nullptr)
            setup.color[0] = device.GetBackBufferColorSurface();
        if (setup.depth == nullptr)
            setup.depth = device.GetBackBufferDepthSurface();
        const bool backBuffer = setup.color[0] == device.GetBackBufferColorSurface();
        if (setup.color[0] != nullptr)
            device.SetRenderTargetSetup(setup);
        const Rectf rect = backBuffer ? camera.GetScreenViewportRect() : camera.GetCameraTargetRect();
        device.SetViewport(RectfToRectInt(rect));
    }

    device.SetProjectionMatrix(matrices.projection);
    device.SetViewMatrix(matrices.worldToCamera);

    // The built-in camera values.
    SetBuiltinVector(device, "_WorldSpaceCameraPos",
                     Vector4f(matrices.position.x, matrices.position.y, matrices.position.z, 0));
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    Matrix4x4f worldToCamera;
    MultiplyMatrices4x4(flip, matrices.worldToCamera, worldToCamera);
    Matrix4x4f cameraToWorld;
    Matrix4x4f::InvertAffine(worldToCamera, cameraToWorld);
    SetBuiltinMatrix(device, "quellin_WorldToCamera", worldToCamera);
    SetBuiltinMatrix(device, "quellin_CameraToWorld", cameraToWorld);
    SetClipPlanes(device);
    const float nearPlane = camera.GetProjectionNear();
    const float farPlane = camera.GetProjectionFar();
    SetBuiltinVector(
        device, "_ProjectionParams",
        Vector4f(device.IsInverted() ? -1.0f : 1.0f, nearPlane, farPlane, farPlane != 0.0f ? 1.0f / farPlane : 1.0f));
    const Rectf screen = camera.GetScreenViewportRect();
    SetBuiltinVector(device, "_ScreenParams",
                     Vector4f(screen.width, screen.height, 1.0f + 1.0f / screen.width, 1.0f + 1.0f / screen.height));
    const float r = nearPlane != 0.0f ? farPlane / nearPlane : farPlane;
    SetBuiltinVector(device, "_ZBufferParams", Vector4f(1.0f - r, r, (1.0f - r) / farPlane, r / farPlane));
    const Matrix4x4f& projection = matrices.projection;
    const bool orthographicMatrix = projection.Get(3, 0) == 0.0f && projection.Get(3, 1) == 0.0f &&
                                    projection.Get(3, 2) == 0.0f && projection.Get(3, 3) == 1.0f;
    SetBuiltinVector(device, "quellin_OrthoParams",
                     Vector4f(camera.m_OrthographicSize * camera.m_Aspect, camera.m_OrthographicSize, 0,
                              orthographicMatrix ? 1.0f : 0.0f));
    SetBuiltinMatrix(device, "quellin_CameraProjection", projection);
    Matrix4x4f inverseProjection;
    Matrix4x4f::Invert_Full(projection, inverseProjection);
    SetBuiltinMatrix(device, "quellin_CameraInvProjection", inverseProjection);

    // Billboards turn to the camera in their vertex shaders: every billboard drawn in this pass
    // (particles, trees, billboard renderers) reads these values.
    if (GlobalShaderState* state = GetGlobalShaderState())
        Billboard::SetupCameraValues(state->keywords, device.GetBuiltinParamValues(),
                                     quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition,
                                     matrices.worldToCamera, matrices.position);
}

void Camera::Clear(Camera& camera, bool colourOnly)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // A skybox camera without any sky material clears with its background colour.
    const bool skyboxMaterial = camera.m_ClearFlags == kClearSkybox && camera.GetSkyboxMaterial() != nullptr;
    ColorRGBAf color(0, 0, 0, 0);
    uint32_t mode = camera.m_ClearFlags;
    if (!(mode == kClearSkybox && skyboxMaterial))
    {
        color = camera.m_BackGroundColor;
        if (IsActiveColorSpaceLinear())
        {
            color.r = LinearChannel(color.r);
            color.g = LinearChannel(color.g);
            color.b = LinearChannel(color.b);
        }
    }
    uint32_t bits = 0;
    switch (mode)
    {
        case kClearSkybox: bits = skyboxMaterial ? 6u : 7u; break;
        case kClearSolidColor: bits = 7u; break;
        case kClearDepthOnly: bits = 6u; break;
        default: return; // clear flags 4: nothing, and no scissor
    }
    if (colourOnly)
        bits &= 1u;
    const RectInt rect = RectfToRectInt(camera.GetCameraTargetRect());
    device.SetScissorRect(rect);
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    GraphicsHelper::Clear(bits, rgba, 1.0f, 0);
    device.DisableScissor();
    if (camera.m_IsRenderingStereo)
        if (CameraStereoDevice* stereo = GetCameraStereoDevice())
            stereo->AfterEyeCleared(camera);
}

Material* Camera::GetSkyboxMaterial() const
{
    if (GameObject* go = GetGameObjectPtr())
        if (Skybox* skybox = go->QueryComponent<Skybox>(); skybox != nullptr && skybox->GetEnabled())
            if (Material* material = skybox->GetMaterial())
                return material;
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}

void Camera::DrawSkybox(Camera& camera)
{
    if (camera.m_ClearFlags != kClearSkybox)
        return;
    if (camera.GetSkyboxMaterial() == nullptr)
        return;
    RunCameraEvent(camera, kCameraEventBeforeSkybox);
    RenderSkybox(camera.GetSkyboxMaterial(), camera);
    RunCameraEvent(camera, kCameraEventAfterSkybox);
}

void Camera::CleanupAfterRender(Camera& camera, CullResults* results)
{
    (void)results;
    if (ImageFilters* filters = FindImageFilters(camera))
        filters->ReleaseTemporaries();
    // Both eyes of a stereo render share the maps of the first.
    if (!camera.GetStereoEnabled())
        camera.m_LightShadowCache.Clear();
    ResetCameraEvents(camera);
    ResetAllLightEvents();
    if (GetRenderLoopHooks().cleanupAfterRender != nullptr)
        GetRenderLoopHooks().cleanupAfterRender(camera);
}

void Camera::RenderOpaqueImageFilters(Camera& camera)
{
    ImageFilters* filters = FindImageFilters(camera);
    GlobalShaderState* state = GetGlobalShaderState();
    if (filters == nullptr || filters->GetOpaqueFilters().empty() || filters->GetFirstTemporary() == nullptr ||
        state == nullptr)
        return;
    RenderTexture* target = dynamic_cast<RenderTexture*>(Object::IDToPointer(camera.m_TargetTexture.GetInstanceID()));
    RunCameraEvent(camera, kCameraEventBeforeImageEffectsOpaque);
    filters->RenderImageFilters(*state, target, false, true, false, camera.m_UsingHDR);
    RunCameraEvent(camera, kCameraEventAfterImageEffectsOpaque);
    // Transparent geometry lands where the final chain reads.
    if (RenderTexture* next = filters->GetFinalChainSource(false, false))
    {
        camera.m_CurrentTargetTexture = next->GetInstanceID();
        RenderTexture::SetActive(next, 0, -1, 0, 0);
    }
}

void Camera::RenderFinalImageFilters(Camera& camera)
{
    ImageFilters* filters = FindImageFilters(camera);
    GlobalShaderState* state = GetGlobalShaderState();
    if (filters == nullptr || filters->GetFirstTemporary() == nullptr || state == nullptr)
        return;
    RenderTexture* target = dynamic_cast<RenderTexture*>(Object::IDToPointer(camera.m_TargetTexture.GetInstanceID()));
    RunCameraEvent(camera, kCameraEventBeforeImageEffects);
    filters->RenderImageFilters(*state, target, false, false, false, camera.m_UsingHDR);
    RunCameraEvent(camera, kCameraEventAfterImageEffects);
    // The back buffer's viewport again for whatever draws after this camera.
    if (target == nullptr && IsGfxDevice())
        GetGfxDevice().SetViewport(RectfToRectInt(camera.GetScreenViewportRect()));
}

void Camera::Render(Camera& camera, CullResults& results, const CameraRenderMatrices* matrices, uint32_t flags)
{
    if (!camera.IsValidToRender() || !results.IsCulled())
        return;
    if (camera.m_IsRendering)
    {
        LogMessage("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                   "(Camera.CopyFrom) if you wish to do this.",
                   0, "", __LINE__, kLogModeWarning, camera.GetInstanceID());
        return;
    }
    if (IsGfxDevice() && !GetGfxDevice().IsInsideFrame())
        GetGfxDevice().BeginFrame();
    camera.m_IsRendering = true;
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(&camera);
    GetGlobalCallbacks().beforeCameraRender.Invoke(camera);

    const CameraHooks& hooks = GetCameraHooks();
    if ((flags & kRenderFlagNoScriptCallbacks) == 0)
    {
        RendererScene& scene = GetRendererScene();
        scene.SetRendering(true);
        const bool hadFlag = (camera.GetHideFlags() & kPreRenderHideFlag) != 0;
        camera.SetHideFlags(camera.GetHideFlags() | kPreRenderHideFlag);
        if (GameObject* go = camera.GetGameObjectPtr())
        {
            MessageData data;
            go->SendMessageAny(kOnPreRender, data);
        }
        if (hooks.fireScriptEvent != nullptr)
            hooks.fireScriptEvent("FireOnPreRender", camera);
        if (!hadFlag)
            camera.SetHideFlags(camera.GetHideFlags() & ~kPreRenderHideFlag);
        scene.SetRendering(false);
    }
    if (!camera.IsValidToRender())
    {
        LogMessage("After executing OnPreRender callback Camera is no longer valid to render.", 0, "", __LINE__,
                   kLogModeWarning, camera.GetInstanceID());
        camera.m_IsRendering = false;
        return;
    }

    CameraRenderMatrices computed;
    if (matrices == nullptr)
    {
        camera.GetRenderMatrices(computed);
        matrices = &computed;
    }
    const RenderLoopHooks& loop = GetRenderLoopHooks();
    if (loop.renderDepthTextures != nullptr)
        loop.renderDepthTextures(camera, results);
    SetupRender(camera, *matrices, flags | kRenderFlagPrepareImageFilters);

    if (camera.IsValidToRender())
    {
        if (loop.runRenderLoop != nullptr)
            loop.runRenderLoop(camera, results);
        else
        {
            // Without a render loop the camera still clears its rectangle and draws its sky, so a
            // scene shows what its cameras are set to.
            Clear(camera, false);
            DrawSkybox(camera);
        }
        // After-render steps.
        if ((flags & kRenderFlagNoScriptCallbacks) == 0)
        {
            for (size_t i = 0; i < camera.m_RenderCallbacks.size(); ++i)
                camera.m_RenderCallbacks[i].function(camera, camera.m_RenderCallbacks[i].userData);
            if (GameObject* go = camera.GetGameObjectPtr())
            {
                MessageData data;
                go->SendMessageAny(kOnPostRender, data);
            }
            if (hooks.fireScriptEvent != nullptr)
                hooks.fireScriptEvent("FireOnPostRender", camera);
        }
        if (IsGfxDevice())
            GetGfxDevice().SetOddNegativeScale(false);
    }
    if ((flags & kRenderFlagStandalone) != 0 || camera.GetEnabled())
    {
        RenderHalosAndFlares(camera);
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->RunRenderObjectBehaviours();
        RenderFinalImageFilters(camera);
    }
    if (((flags & kRenderFlagStandalone) != 0 || camera.GetEnabled()) && loop.finishRenderLoop != nullptr)
        loop.finishRenderLoop(camera, results);

    camera.m_CurrentTargetTexture = camera.m_TargetTexture.GetInstanceID();
    camera.m_IsRendering = false;
    // The GUI layer draws over the finished image (after the final filters), so it is never filtered.
    if (((flags & kRenderFlagStandalone) != 0 || camera.GetEnabled()) && (flags & kRenderFlagNoScriptCallbacks) == 0)
        RenderCameraGUILayer(camera);
    results.SyncJobs();
    CleanupAfterRender(camera, &results);
}
