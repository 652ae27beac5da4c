// Standalone, cubemap and stereo camera renders (see CameraRenders.h).
#include "Runtime/Camera/CameraRenders.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ImageFilters/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/ShaderTagMap.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"

namespace
{
const char* const kDepthTextureName = "_CameraDepthTexture";
const char* const kDepthNormalsTextureName = "_CameraDepthNormalsTexture";

void LogCameraError(const char* message, int32_t instanceID)
{
    LogMessage(message, 0, "", __LINE__, kLogModeError, instanceID);
}

// Opens a device frame when none is open. False when the device cannot draw (the frame it opened
// is closed again); `began` says whether the caller must end the frame.
bool BeginFrameIfNeeded(bool& began)
{
    began = false;
    if (!IsGfxDevice())
        return true;
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        began = true;
    }
    if (!device.IsValidState())
    {
        if (began)
            device.EndFrame();
        began = false;
        return false;
    }
    return true;
}

void EndFrameIfBegun(bool began)
{
    if (began && IsGfxDevice())
        GetGfxDevice().EndFrame();
}

void MakeCurrent(Camera* camera)
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(camera);
}
} // namespace

CameraStereoDevice* GetCameraStereoDevice()
{
    return dynamic_cast<CameraStereoDevice*>(GetVRDeviceInterface());
}

Matrix4x4f CubemapFaceRotation(int32_t face)
{
    static const float kRows[6][3][3] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    Matrix4x4f m;
    m.SetIdentity();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m.Get(row, column) = kRows[face][row][column];
    return m;
}

// ---- render state ----------------------------------------------------------------------------

void Camera::SaveRenderState(SavedRenderState& state)
{
    state = SavedRenderState();
    RenderTexture* active = RenderTexture::GetActive(0);
    state.activeTexture = active != nullptr ? active->GetInstanceID() : 0;
    if (RenderManager* manager = GetRenderManagerPtr())
        state.currentCamera = manager->GetCurrentCameraID();
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        state.viewport = device.GetViewport();
        state.scissorEnabled = device.IsScissorEnabled();
        state.scissor = device.GetScissorRect();
        state.sRGBWrite = device.GetSRGBWrite();
        state.view = device.GetViewMatrix();
        state.world = device.GetWorldMatrix();
        state.projection = device.GetProjectionMatrix();
    }
    else
    {
        state.view.SetIdentity();
        state.world.SetIdentity();
        state.projection.SetIdentity();
    }
    if (GlobalShaderState* global = GetGlobalShaderState())
    {
        // Records are read by property index (FindTexture gives the value's byte offset).
        const ShaderPropertySheet& sheet = global->properties;
        const int32_t depth =
            sheet.FindProperty(FastPropertyName(kDepthTextureName), ShaderPropertySheet::kTextureType);
        if ((state.hasDepthTexture = depth >= 0))
            state.depthTexture = sheet.GetTextureRecord(depth);
        const int32_t normals =
            sheet.FindProperty(FastPropertyName(kDepthNormalsTextureName), ShaderPropertySheet::kTextureType);
        if ((state.hasDepthNormalsTexture = normals >= 0))
            state.depthNormalsTexture = sheet.GetTextureRecord(normals);
    }
}

void Camera::RestoreRenderState(const SavedRenderState& state)
{
    Camera* current = dynamic_cast<Camera*>(Object::IDToPointer(state.currentCamera));
    MakeCurrent(current);
    if (current != nullptr)
    {
        CameraRenderMatrices matrices;
        current->GetRenderMatrices(matrices);
        SetupRender(*current, matrices, 0);
    }
    RenderTexture::SetActive(dynamic_cast<RenderTexture*>(Object::IDToPointer(state.activeTexture)), 0, -1, 0, 0);
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        device.SetSRGBWrite(state.sRGBWrite);
        device.SetViewport(state.viewport);
        if (state.scissorEnabled)
            device.SetScissorRect(state.scissor);
        else
            device.DisableScissor();
        device.SetProjectionMatrix(state.projection);
        device.SetViewMatrix(state.view);
        device.SetWorldMatrix(state.world);
        SetClipPlanes(device);
    }
    if (GlobalShaderState* global = GetGlobalShaderState())
    {
        if (state.hasDepthTexture)
            global->properties.SetTextureEntry(FastPropertyName(kDepthTextureName), state.depthTexture);
        if (state.hasDepthNormalsTexture)
            global->properties.SetTextureEntry(FastPropertyName(kDepthNormalsTextureName), state.depthNormalsTexture);
    }
}

// ---- standalone render -------------------------------------------------------------------------

void Camera::StandaloneRender(Camera& camera, uint32_t flags, Shader* replacement, const char* replacementTag)
{
    PrepareFrameRendering();
    if (camera.m_CameraType != kCameraTypePreview)
        GetGlobalCallbacks().beforeStandaloneRender.Invoke(camera);
    const bool restore = (flags & kRenderFlagDontRestoreRenderState) == 0;
    SavedRenderState saved;
    if (restore)
        SaveRenderState(saved);
    MakeCurrent(&camera);
    if (camera.m_ImplicitAspect)
        camera.ResetAspect();

    {
        CullResults results;
        results.replacementShader = replacement;
        results.replacementTagIndex = replacement != nullptr && replacementTag != nullptr && replacementTag[0] != '\0'
                                          ? ShaderTagMap::GetOrCreate(replacementTag)
                                          : -1;
        CullStandalone(camera, results);
        bool began = false;
        if (BeginFrameIfNeeded(began))
        {
            camera.UpdateVelocity();
            Render(camera, results, nullptr,
                   flags | kRenderFlagStandalone |
                       (replacement != nullptr ? uint32_t(kRenderFlagNoScriptCallbacks) : 0u));
            if (restore)
                RestoreRenderState(saved);
            EndFrameIfBegun(began);
            return;
        }
    }
    if (restore)
        RestoreRenderState(saved);
}

// ---- cubemap render ----------------------------------------------------------------------------

bool Camera::RenderToCubemap(Camera& camera, Texture* texture, int32_t faceMask)
{
    const int32_t id = camera.GetInstanceID();
    Cubemap* cubemap = dynamic_cast<Cubemap*>(texture);
    RenderTexture* cubeTarget = nullptr;
    int32_t colorFormat = 0;
    int32_t antiAliasing = 1;
    if (cubemap != nullptr)
    {
        if (!cubemap->IsReadable())
        {
            LogCameraError("Unable to render to cubemap, make sure it's marked as'Readable'", 0);
            return false;
        }
        const int32_t format = cubemap->GetTextureFormat();
        if (format != 5 && format != 4 && format != 3 && format != -1)
        {
            LogCameraError("Unsupported cubemap format - needs to be RGBA32, ARGB32 or RGB24", id);
            return false;
        }
        colorFormat = IsGfxDevice() ? GetGfxDevice().GetDefaultRTFormat() : 0;
    }
    else
    {
        cubeTarget = dynamic_cast<RenderTexture*>(texture);
        if (cubeTarget == nullptr)
        {
            LogCameraError("A valid Cubemap texture or render texture must be provided", id);
            return false;
        }
        if (cubeTarget->GetDimension() != kTexDimCube)
        {
            LogCameraError("Render texture must be a cubemap", id);
            return false;
        }
        colorFormat = cubeTarget->GetColorFormat();
        antiAliasing = cubeTarget->GetAntiAliasing();
    }
    if (!GetGraphicsCaps().supportsRenderToCubemap)
        return false;

    bool began = false;
    if (!BeginFrameIfNeeded(began))
        return false;
    PrepareFrameRendering();
    const int32_t size = texture->GetDataWidth();
    RenderTexturePool& pool = GetRenderTextureTempManager();
    RenderTexture* temporary = pool.GetTemporary(size, size, 2, colorFormat, 0, 0, 0, antiAliasing);
    if (temporary == nullptr || (!temporary->IsCreated() && !temporary->Create()))
    {
        if (temporary != nullptr)
            pool.ReleaseTemporary(temporary);
        LogCameraError("Error while rendering to cubemap - failed to get temporary render texture", id);
        EndFrameIfBegun(began);
        return false;
    }

    SavedRenderState saved;
    SaveRenderState(saved);
    MakeCurrent(&camera);
    const int32_t oldTarget = camera.GetTargetTexture();
    const int32_t oldPath = camera.m_RenderingPath;
    const float oldFov = camera.m_FieldOfView;
    const float oldAspect = camera.m_Aspect;
    const bool oldImplicitAspect = camera.m_ImplicitAspect;
    const bool oldImplicitFov = camera.m_ImplicitFieldOfView;
    camera.SetTargetTexture(temporary->GetInstanceID());
    camera.m_FieldOfView = 90.0f;
    camera.m_Aspect = 1.0f;
    camera.m_ImplicitAspect = false;
    camera.m_ImplicitFieldOfView = false;
    camera.MarkProjectionDirty();
    // Faces render forward: the deferred paths' buffers do not exist per face.
    if (camera.m_RenderingPath == 2 || camera.m_RenderingPath == 3)
        camera.m_RenderingPath = 1;
    if (IsGfxDevice())
        GetGfxDevice().SetUserBackfaceMode(true);

    Matrix4x4f toCentre;
    toCentre.SetTranslate(-camera.GetPosition());
    for (int32_t face = 0; face < 6; ++face)
    {
        if ((faceMask & (1 << face)) == 0)
            continue;
        RenderTexture::SetActive(temporary, 0, -1, 0, 0);
        Matrix4x4f worldToCamera;
        MultiplyMatrices4x4(CubemapFaceRotation(face), toCentre, worldToCamera);
        camera.SetWorldToCameraMatrix(worldToCamera);
        {
            CullResults results;
            CullStandalone(camera, results);
            camera.UpdateVelocity();
            Render(camera, results, nullptr, kRenderFlagStandalone | kRenderFlagSetRenderTarget);
        }
        if (cubemap != nullptr)
        {
            RenderTexture::SetActive(temporary, 0, -1, 0, 0);
            cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, 0);
        }
        else if (GlobalShaderState* state = GetGlobalShaderState())
        {
            ImageFilters::Blit(*state, temporary, cubeTarget, ImageFilters::GetBlitCopyMaterial(), 0,
                               kBlitSetRenderTarget | kBlitSetMainTexture, face, Vector2f(1, 1), Vector2f(0, 0));
        }
    }

    camera.SetTargetTexture(oldTarget);
    camera.m_RenderingPath = oldPath;
    camera.m_FieldOfView = oldFov;
    camera.m_Aspect = oldAspect;
    camera.m_ImplicitAspect = oldImplicitAspect;
    camera.m_ImplicitFieldOfView = oldImplicitFov;
    camera.ResetWorldToCameraMatrix();
    camera.MarkProjectionDirty();
    RestoreRenderState(saved);
    if (IsGfxDevice())
        GetGfxDevice().SetUserBackfaceMode(false);
    pool.ReleaseTemporary(temporary);
    if (cubemap != nullptr)
        cubemap->Apply(true, false);
    EndFrameIfBegun(began);
    return true;
}

// ---- stereo render -----------------------------------------------------------------------------

bool Camera::GetStereoEnabled() const
{
    const CameraStereoDevice* device = GetCameraStereoDevice();
    return device != nullptr && m_TargetEye != 0 && device->RendersStereo();
}

bool Camera::UsesSingleStereoCull() const
{
    if (m_StereoMirrorMode)
        return true;
    IVRDevice* vr = GetVRDeviceInterface();
    return vr != nullptr && vr->GetEnabled() && m_TargetEye == 3;
}

void Camera::StereoRender(Camera& camera, uint32_t renderFlags, uint32_t cullFlags, StereoRenderFunction* render)
{
    CameraStereoDevice* device = GetCameraStereoDevice();
    if (device == nullptr || render == nullptr)
        return;
    camera.m_IsRenderingStereo = true;
    MatricesState matrices;
    camera.GetMatricesState(matrices);
    const Rectf viewport = camera.m_NormalizedViewPortRect;

    int32_t firstEye = 0;
    int32_t lastEye = 0;
    if (!camera.m_StereoMirrorMode)
    {
        firstEye = (camera.m_TargetEye & 1) != 0 ? 0 : 1;
        lastEye = (camera.m_TargetEye & 2) != 0 ? 1 : 0;
    }
    const bool single = camera.UsesSingleStereoCull() && device->CullsEyesTogether();
    device->BeginStereo(camera, single);

    CullResults eyeResults[2];
    if (single)
    {
        Matrix4x4f view, projection;
        float distance = 0.0f;
        device->GetCombinedCulling(camera, view, projection, distance);
        camera.SetWorldToCameraMatrix(view);
        camera.SetProjectionMatrix(projection);
        Cull(camera, cullFlags | 8u, eyeResults[0]);
    }
    else
        for (int32_t eye = firstEye; eye <= lastEye; ++eye)
        {
            camera.SetWorldToCameraMatrix(device->GetEyeViewMatrix(camera, eye));
            camera.SetProjectionMatrix(device->GetEyeProjection(camera, eye));
            Cull(camera, cullFlags, eyeResults[eye]);
        }
    camera.UpdateVelocity();

    for (int32_t eye = firstEye; eye <= lastEye; ++eye)
    {
        device->BeginEye(camera, eye, renderFlags);
        camera.SetWorldToCameraMatrix(device->GetEyeViewMatrix(camera, eye));
        camera.SetProjectionMatrix(device->GetEyeProjection(camera, eye));
        CameraRenderMatrices eyeMatrices;
        camera.GetRenderMatrices(eyeMatrices);
        render(camera, eyeResults[single ? 0 : eye], eyeMatrices, renderFlags);
        device->EndEye(camera, eye);
        camera.SetNormalizedViewportRect(viewport);
    }

    // The device managed the target while the eyes rendered; the camera ends on the back buffer.
    camera.SetTargetTexture(0);
    camera.SetTargetSlice(0);
    device->EndStereo(camera);
    camera.m_CurrentTargetTexture = camera.GetTargetTexture();
    camera.SetNormalizedViewportRect(viewport);
    camera.SetMatricesState(matrices);
    camera.m_IsRenderingStereo = false;
}
