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
#include "Runtime/Camera/GraphicsSettings.h"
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
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTimeValues.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"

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

namespace
{
int32_t QualityAntiAliasing()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
}

// The back buffer is drawn multisampled by the device itself.
bool BackBufferIsMultisampled(const GraphicsCaps& caps)
{
    return QualityAntiAliasing() >= 2 && caps.hasMsaaRenderTextures && !caps.msaaDisabledForCameras;
}

RenderTexture* ResolveRenderTexture(int32_t instanceID)
{
    return instanceID != 0 ? dynamic_cast<RenderTexture*>(Object::IDToPointer(instanceID)) : nullptr;
}

bool HasImageFilters(const Camera& camera)
{
    const ImageFilters* filters = FindImageFilters(camera);
    return filters != nullptr && filters->HasFilters();
}
} // namespace

bool Camera::IsUsingHDR()
{
    if (!m_HDR || !IsGfxDevice())
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t format = GetGfxDevice().GetDefaultHDRRTFormat();
    if (format < 0 || format >= kRTFormatCount || !caps.supportsRenderTextureFormat[format])
        return false;
    // Deferred shading draws HDR wherever the device renders its HDR format: no device here
    // keeps a separate deferred-HDR answer.
    const int32_t path = GetRenderingPath();
    return path == 2 || path == 3 || QualityAntiAliasing() == 0;
}

bool Camera::NeedsIntermediateTarget()
{
    const int32_t path = GetRenderingPath();
    if (path == 2 || path == 3)
        return true;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasMsaaRenderTextures && QualityAntiAliasing() >= 2 && !caps.msaaDisabledForCameras)
        // The back buffer is multisampled: filters read a multisampled intermediate of the same
        // samples, or nothing keeps the smoothed edges through them.
        return caps.msaaIntermediateForImageFilters && HasImageFilters(*this);
    const ImageFilters* filters = FindImageFilters(*this);
    return filters != nullptr && !filters->GetOpaqueFilters().empty();
}

int32_t Camera::GetAntiAliasingSamples()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t path = GetRenderingPath();
    if (!caps.hasMsaaRenderTextures || path == 2 || path == 3)
        return 1;
    if (const int32_t target = m_TargetTexture.GetInstanceID(); target != 0)
    {
        const CameraTargetTextures& textures = GetCameraTargetTextures();
        int32_t samples = 1;
        if (textures.getAntiAliasing != nullptr)
            samples = textures.getAntiAliasing(target);
        else if (RenderTexture* texture = ResolveRenderTexture(target))
            samples = texture->GetAntiAliasing();
        return std::max(samples, 1);
    }
    if (caps.msaaIntermediateForImageFilters)
    {
        const int32_t antiAliasing = QualityAntiAliasing();
        if (antiAliasing > 1 && !caps.msaaDisabledForCameras)
            return antiAliasing;
    }
    return 1;
}

bool Camera::RendersDirectToTarget(bool needsIntermediate) const
{
    if (needsIntermediate || m_TargetTexture.GetInstanceID() != 0)
        return false;
    if (IsGfxDevice() && m_TargetColorBufferCount > 0 && m_TargetColorBuffers[0] != nullptr &&
        m_TargetColorBuffers[0] != GetGfxDevice().GetBackBufferColorSurface())
        return false;
    if (BackBufferIsMultisampled(GetGraphicsCaps()))
        return true;
    return m_ClearFlags == kClearDepthOnly || m_ClearFlags == kClearNothing;
}

void Camera::MarkMultisampledSurfaces(RenderTexture* texture)
{
    if (texture == nullptr || !IsGfxDevice() || texture->GetAntiAliasing() < 2)
        return;
    GfxDevice& device = GetGfxDevice();
    if (RenderSurfaceBase* color = texture->GetColorSurface())
        device.SetRenderSurfaceFlags(color, 4, ~0u);
    if (RenderSurfaceBase* depth = texture->GetDepthSurface())
        device.SetRenderSurfaceFlags(depth, 4, ~0u);
}

bool Camera::BindTargetSurfaces(Camera& camera)
{
    GfxDevice& device = GetGfxDevice();
    const CameraTargetTextures& textures = GetCameraTargetTextures();
    RenderTargetSetup setup = {};
    setup.cubemapFace = -1;
    const int32_t current = camera.m_CurrentTargetTexture;
    if (current != 0)
    {
        RenderTexture* texture = ResolveRenderTexture(current);
        if (texture != nullptr)
        {
            setup.color[0] = texture->GetColorSurface();
            setup.depth = texture->GetDepthSurface();
        }
        else
        {
            setup.color[0] = textures.getColorSurface != nullptr ? textures.getColorSurface(current) : nullptr;
            setup.depth = textures.getDepthSurface != nullptr ? textures.getDepthSurface(current) : nullptr;
        }
        setup.colorCount = 1;
        if (current == camera.m_TargetTexture.GetInstanceID())
            setup.depthSlice = camera.m_TargetSlice;
    }
    else
    {
        setup.colorCount = std::max(camera.m_TargetColorBufferCount, 1);
        for (int32_t i = 0; i < camera.m_TargetColorBufferCount; ++i)
            setup.color[i] = camera.m_TargetColorBuffers[i];
        setup.depth = camera.m_TargetDepthBuffer;
        camera.m_CurrentTargetTexture = camera.m_TargetBufferOwners[0];
    }
    if (setup.color[0] == nullptr)
        setup.color[0] = device.GetBackBufferColorSurface();
    if (setup.depth == nullptr)
        setup.depth = device.GetBackBufferDepthSurface();
    // Bound as render textures, so that the texture left behind is resolved when the camera
    // moves on and the pool knows what is active.
    RenderTexture* owners[8] = {};
    if (current != 0)
        owners[0] = ResolveRenderTexture(current);
    else
        for (int32_t i = 0; i < camera.m_TargetColorBufferCount; ++i)
            owners[i] = ResolveRenderTexture(camera.m_TargetBufferOwners[i]);
    if (setup.color[0] != nullptr)
        RenderTexture::SetActiveSurfaces(setup.colorCount, setup.color, setup.depth, owners, 0, -1, setup.depthSlice,
                                         kRTBindNoViewport);
    return setup.color[0] == device.GetBackBufferColorSurface();
}

RenderTexture* Camera::GetRenderTarget(int32_t index) const
{
    if (index == 2)
        return ResolveRenderTexture(m_CurrentTargetTexture);
    const RenderLoopHooks& loop = GetRenderLoopHooks();
    return loop.getRenderTarget != nullptr ? loop.getRenderTarget(const_cast<Camera&>(*this), index) : nullptr;
}

void Camera::MakeCurrentAndSetup(Camera& camera)
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(&camera);
    CameraRenderMatrices matrices;
    camera.GetRenderMatrices(matrices);
    SetupRender(camera, matrices, kRenderFlagStandalone | kRenderFlagSetRenderTarget);
}

void Camera::SetupRender(Camera& camera, const CameraRenderMatrices& matrices, uint32_t flags)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    camera.m_UsingHDR = camera.IsUsingHDR();
    GlobalShaderState* state = GetGlobalShaderState();
    if (state != nullptr)
    {
        static const int s_HdrKeyword = ShaderKeywordMap::Create("QUELLIN_HDR_ON");
        if (camera.m_UsingHDR)
            state->keywords.Enable(s_HdrKeyword);
        else
            state->keywords.Disable(s_HdrKeyword);
    }
    const bool needsIntermediate = camera.NeedsIntermediateTarget();
    const int32_t samples = camera.GetAntiAliasingSamples();
    ImageFilters* filters = FindImageFilters(camera);

    // A camera set up again while it renders (after its shadow maps, motion vectors or deferred
    // buffers) goes back to the texture it was drawing into, which is an intermediate of its
    // filters when it has one: choosing again would draw the rest of the frame past the filters,
    // which then copy their empty intermediate over it.
    const bool choose = !camera.m_IsRendering || (flags & kRenderFlagPrepareImageFilters) != 0;
    if (choose)
    {
        if ((flags & kRenderFlagPrepareImageFilters) != 0 && filters != nullptr)
            filters->PrepareTemporaries(needsIntermediate, camera.m_UsingHDR, samples);
        camera.m_CurrentTargetTexture = 0;
        if (!camera.RendersDirectToTarget(needsIntermediate) && filters != nullptr)
        {
            RenderTexture* intermediate = (flags & kRenderFlagFinalImageFilterTarget) != 0
                                              ? filters->GetFinalChainSource(needsIntermediate, false)
                                              : filters->GetFirstTemporary();
            if (intermediate != nullptr && (intermediate->IsCreated() || intermediate->Create()))
            {
                camera.m_CurrentTargetTexture = intermediate->GetInstanceID();
                if (needsIntermediate && caps.msaaIntermediateForImageFilters && !filters->HasFilters())
                    MarkMultisampledSurfaces(intermediate);
                // A camera that keeps what its target holds (depth-only and no clear) starts from
                // the target's pixels in its intermediate.
                RenderTexture* target = ResolveRenderTexture(camera.m_TargetTexture.GetInstanceID());
                if (target != nullptr && state != nullptr && (flags & kRenderFlagNoTargetCopy) == 0 &&
                    (camera.m_ClearFlags == kClearDepthOnly || camera.m_ClearFlags == kClearNothing))
                    Graphics::Blit(*state, target, intermediate);
            }
        }
        if (camera.m_CurrentTargetTexture == 0)
            camera.m_CurrentTargetTexture = camera.m_TargetTexture.GetInstanceID();
    }
    const bool intermediateBound = filters != nullptr && camera.m_CurrentTargetTexture != 0 &&
                                   camera.m_CurrentTargetTexture != camera.m_TargetTexture.GetInstanceID() &&
                                   filters->GetFirstTemporary() != nullptr &&
                                   camera.m_CurrentTargetTexture == filters->GetFirstTemporary()->GetInstanceID() &&
                                   (flags & kRenderFlagPrepareImageFilters) != 0;

    if ((flags & kRenderFlagSetRenderTarget) != 0 || intermediateBound)
    {
        if (const int32_t current = camera.m_CurrentTargetTexture; current != 0)
        {
            const CameraTargetTextures& textures = GetCameraTargetTextures();
            if (RenderTexture* texture = ResolveRenderTexture(current); texture != nullptr && !texture->IsCreated())
                texture->Create();
            else if (texture == nullptr && textures.create != nullptr)
                textures.create(current);
        }
        const bool backBuffer = BindTargetSurfaces(camera);
        const Rectf rect = backBuffer ? camera.GetScreenViewportRect() : camera.GetCameraTargetRect();
        device.SetViewport(RectfToRectInt(rect));
    }

    device.SetProjectionMatrix(matrices.projection);
    device.SetViewMatrix(matrices.worldToCamera);
    SetCameraShaderProperties(camera, matrices);

    // Billboards turn to the camera in their vertex shaders: every billboard drawn in this pass
    // (particles, trees, billboard renderers) reads these values.
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (state != nullptr)
        Billboard::SetupCameraValues(state->keywords, device.GetBuiltinParamValues(),
                                     quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition,
                                     matrices.worldToCamera, matrices.position);
}

void Camera::SetCameraShaderProperties(Camera& camera, const CameraRenderMatrices& matrices)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    SetShaderTimeValues(-1.0f);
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
    // The camera's textures (depth, depth-normals, motion vectors) cover its pixels from their own
    // corner, while a fragment's position counts from the corner of the surface drawn into: a
    // shader reads the texel under a fragment at (position - xy) / _ScreenParams.xy. The rectangle
    // is the viewport as bound, so a whole viewport gives a corner of exactly 0.
    const RectInt viewport = device.GetViewport();
    static const FastPropertyName s_CameraPixelRect("_CameraPixelRect");
    GlobalShaders::SetVector(s_CameraPixelRect, Vector4f(float(viewport.x), float(viewport.y), float(viewport.width),
                                                         float(viewport.height)));
    // The SH hold linear light in every colour space (probes are baked, and the ambient colours
    // turned, in linear space), while a gamma project lights in gamma space: its shaders turn the
    // SH's light to gamma before it meets the surface, and this says which project they draw.
    static const FastPropertyName s_ColorSpaceGamma("quellin_ColorSpaceGamma");
    GlobalShaders::SetFloat(s_ColorSpaceGamma, IsActiveColorSpaceLinear() ? 0.0f : 1.0f);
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
    // The reflection matrix of the pass (mirror-planar reflections read it).
    if (GlobalShaderState* state = GetGlobalShaderState())
    {
        Matrix4x4f flipY;
        flipY.SetScale(Vector3f(1, -1, 1));
        Matrix4x4f reflection;
        MultiplyMatrices4x4(worldToCamera, flipY, reflection);
        static const FastPropertyName s_Reflection("_Reflection");
        state->properties.SetMatrix(s_Reflection, reflection, 0);
    }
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

void Camera::RenderDepthTextures(Camera& camera, CullResults& results, const CameraRenderMatrices& matrices)
{
    static const char* const kSoftParticles = "SOFTPARTICLES_ON";
    GlobalShaders::DisableKeyword(kSoftParticles);
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool noSoft = camera.m_Orthographic || quality == nullptr || !quality->GetCurrent().softParticles;
    uint32_t mode = camera.m_DepthTextureMode;
    const int32_t path = camera.GetRenderingPath();
    const bool deferred = path == 2 || path == 3;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (deferred && !noSoft)
        GlobalShaders::EnableKeyword(kSoftParticles);
    if (deferred && !caps.hasNativeDepthTexture)
        mode |= kDepthTexture;
    // The G-buffer gives the deferred paths their depth and their depth-normals.
    if (deferred && caps.hasNativeDepthTexture)
        mode &= ~uint32_t(kDepthTexture);
    if (deferred)
        mode &= ~uint32_t(kDepthNormalsTexture);

    // The render loop draws the depth texture (it also makes one for cascaded shadows of the main
    // light, collected in screen space, which only it knows of).
    const RenderLoopHooks& loop = GetRenderLoopHooks();
    if (loop.renderDepthTextures != nullptr && camera.IsValidToRender())
    {
        const bool asked = (mode & kDepthTexture) != 0;
        if (asked && !noSoft)
            GlobalShaders::EnableKeyword(kSoftParticles);
        if (asked)
            RunCameraEvent(camera, kCameraEventBeforeDepthTexture);
        loop.renderDepthTextures(camera, results);
        if (asked)
            RunCameraEvent(camera, kCameraEventAfterDepthTexture);
    }
    if ((mode & kDepthNormalsTexture) != 0 && camera.IsValidToRender() && IsGfxDevice())
    {
        RenderDepthNormalsTexture(camera, results, matrices);
        // The camera's own target again for what comes next.
        RenderTexture::SetActive(ResolveRenderTexture(camera.m_CurrentTargetTexture), 0, -1, 0, 0);
    }
}

void Camera::RenderDepthNormalsTexture(Camera& camera, CullResults& results, const CameraRenderMatrices& matrices)
{
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    if (graphics == nullptr)
        return;
    const BuiltinShaderSettings& entry = graphics->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals);
    Shader* shader = entry.m_Mode != 0 ? static_cast<Shader*>(PPtr<Shader>(entry.m_Shader.GetInstanceID())) : nullptr;
    const RenderLoopHooks& loop = GetRenderLoopHooks();
    if (shader == nullptr || loop.renderReplacementPass == nullptr)
        return;
    ReleaseDepthTextures(camera);
    RenderTexture* texture = GetRenderTextureTempManager().GetTemporary(-1, -1, kDepthFormat24, 0, 0, 0, 0, 1);
    if (texture == nullptr)
        return;
    texture->SetName("Camera DepthNormalsTexture");
    if (!RenderTexture::SetActive(texture, 0, -1, 0, 0))
    {
        GetRenderTextureTempManager().ReleaseTemporary(texture);
        return;
    }
    texture->SetFilterMode(kTexFilterNearest);
    texture->ApplySettings();
    camera.m_DepthNormalsTexture = texture;
    GfxDevice& device = GetGfxDevice();
    device.SetViewport({0, 0, texture->GetWidth(), texture->GetHeight()});
    // Facing the camera at the far plane where nothing is drawn.
    const float background[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    GraphicsHelper::Clear(kGfxClearAll, background, 1.0f, 0);
    SetupRender(camera, matrices, 0);
    RunCameraEvent(camera, kCameraEventBeforeDepthNormalsTexture);
    loop.renderReplacementPass(camera, results, *shader, "RenderType");
    device.SetOddNegativeScale(false);
    ShaderTextureInfo info;
    texture->GetShaderTextureInfo(info);
    GlobalShaders::SetTexture(FastPropertyName("_CameraDepthNormalsTexture"), &info);
    GlobalShaders::SetTexture(FastPropertyName("_LastCameraDepthNormalsTexture"), &info);
    RunCameraEvent(camera, kCameraEventAfterDepthNormalsTexture);
}

void Camera::ReleaseDepthTextures(Camera& camera)
{
    if (camera.m_DepthNormalsTexture == nullptr)
        return;
    if (RenderTexture::GetActive(0) == camera.m_DepthNormalsTexture)
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    GetRenderTextureTempManager().ReleaseTemporary(camera.m_DepthNormalsTexture);
    camera.m_DepthNormalsTexture = nullptr;
}

void Camera::CleanupAfterRender(Camera& camera, CullResults* results)
{
    (void)results;
    ReleaseDepthTextures(camera);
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
    filters->RenderImageFilters(*state, target, camera.NeedsIntermediateTarget(), true, false, camera.m_UsingHDR);
    RunCameraEvent(camera, kCameraEventAfterImageEffectsOpaque);
    // Transparent geometry lands where the final chain reads.
    if (RenderTexture* next = filters->GetFinalChainSource(camera.NeedsIntermediateTarget(), false))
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
    // Without final filters an intermediate is copied (resolved first when multisampled) into
    // the target.
    RunCameraEvent(camera, kCameraEventBeforeImageEffects);
    filters->RenderImageFilters(*state, target, camera.NeedsIntermediateTarget(), false, false, camera.m_UsingHDR);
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
    // Renderer draws of the command buffers become nodes of this render's queue.
    CullResults* const outerResults = BeginCommandBufferNodes(camera, results);
    RenderDepthTextures(camera, results, *matrices);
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
    SetCommandBufferCullResults(outerResults);
}
