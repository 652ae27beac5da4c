#include "Runtime/RenderLoops/DeferredReflections.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Camera/Probes/ReflectionProbeManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Camera/Lights/ForwardObjectLights.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshDrawing.h"
#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/RenderLoops/DeferredLightPass.h"
#include "Runtime/RenderLoops/DeferredShadingRenderLoop.h"
#include "Runtime/RenderLoops/RenderJobState.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"

namespace
{
constexpr int32_t kRTFormatARGB2101010 = 8;
const FastPropertyName kLightAsQuad("_LightAsQuad");
const FastPropertyName kSrcBlend("_SrcBlend");
const FastPropertyName kDstBlend("_DstBlend");
const FastPropertyName kCameraReflectionsTexture("_CameraReflectionsTexture");
} // namespace

// ==== Decisions ==================================================================================

DeferredReflectionValues GetDeferredReflectionValues(const DeferredReflectionProbe& probe)
{
    const Vector3f lo = probe.center - probe.halfSize;
    const Vector3f hi = probe.center + probe.halfSize;
    DeferredReflectionValues values;
    values.boxMin = Vector4f(lo.x, lo.y, lo.z, 1.0f);
    values.boxMax = Vector4f(hi.x, hi.y, hi.z, 1.0f);
    values.probePosition = Vector4f(probe.position.x, probe.position.y, probe.position.z, probe.boxProjection ? 1 : 0);
    // The shader divides by the blend distance: never zero.
    values.blendDistance = Vector4f(0, 0, 0, std::max(probe.blendDistance, 0.001f));
    return values;
}

DeferredReflectionValues GetDefaultReflectionValues()
{
    const float inf = std::numeric_limits<float>::infinity();
    DeferredReflectionValues values;
    values.boxMin = Vector4f(-inf, -inf, -inf, 1.0f);
    values.boxMax = Vector4f(inf, inf, inf, 1.0f);
    values.probePosition = Vector4f(0, 0, 0, 0);
    values.blendDistance = Vector4f(0, 0, 0, 1.0f);
    return values;
}

Matrix4x4f GetReflectionProbeVolumeMatrix(const DeferredReflectionProbe& probe)
{
    const float b = probe.blendDistance;
    Matrix4x4f m;
    m.SetScale(Vector3f(2.0f * (probe.halfSize.x + b), 2.0f * (probe.halfSize.y + b), 2.0f * (probe.halfSize.z + b)));
    m.SetPosition(probe.center);
    return m;
}

ReflectionVolumeMode GetReflectionVolumeMode(const DeferredReflectionProbe& probe, float nearDistance,
                                             float farDistance, float centerDepth)
{
    const float b = probe.blendDistance;
    const Vector3f e(probe.halfSize.x + b, probe.halfSize.y + b, probe.halfSize.z + b);
    const float r = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
    ReflectionVolumeMode mode;
    mode.crossesFar = farDistance * 0.999f <= centerDepth + r;
    mode.crossesNear = nearDistance * 1.001f >= centerDepth - r;
    mode.asQuad = mode.crossesNear && mode.crossesFar;
    mode.marked = !mode.crossesNear && !mode.crossesFar;
    return mode;
}

bool ReflectionProbeDrawsBefore(const DeferredReflectionProbe& a, const DeferredReflectionProbe& b)
{
    if (a.importance != b.importance)
        return a.importance < b.importance;
    const float sa = a.halfSize.x * a.halfSize.x + a.halfSize.y * a.halfSize.y + a.halfSize.z * a.halfSize.z;
    const float sb = b.halfSize.x * b.halfSize.x + b.halfSize.y * b.halfSize.y + b.halfSize.z * b.halfSize.z;
    return sa > sb;
}

int32_t ChooseReflectionsFormat(bool hdr, const bool* supported)
{
    if (hdr && supported[kRTFormatARGBHalf])
        return kRTFormatARGBHalf;
    if (supported[kRTFormatARGB2101010])
        return kRTFormatARGB2101010;
    return kRTFormatARGB32;
}

// ==== Drawing ====================================================================================

namespace
{
void WriteProbeValues(GfxDevice& device, int32_t textureID, const Vector4f& decode,
                      const DeferredReflectionValues& values)
{
    // Slot 0 is the probe; slot 1's position carries the blend distance.
    ReflectionProbeBlend blend;
    ClearReflectionProbeBlend(blend);
    ReflectionProbeSample& sample = blend.probes[0];
    sample.boxCenter = Vector3f((values.boxMin.x + values.boxMax.x) * 0.5f, (values.boxMin.y + values.boxMax.y) * 0.5f,
                                (values.boxMin.z + values.boxMax.z) * 0.5f);
    sample.boxExtents = Vector3f((values.boxMax.x - values.boxMin.x) * 0.5f, (values.boxMax.y - values.boxMin.y) * 0.5f,
                                 (values.boxMax.z - values.boxMin.z) * 0.5f);
    sample.textureID = textureID != 0 ? textureID : int32_t(builtintex::GetBlackCubeTextureID());
    sample.hdrDecode = decode;
    sample.probePosition = Vector3f(values.probePosition.x, values.probePosition.y, values.probePosition.z);
    sample.boxProjection = values.probePosition.w;
    blend.weight = 1.0f;
    blend.probes[1].boxProjection = values.blendDistance.w;
    WriteReflectionProbesToDevice(device, blend);
    // Infinite boxes do not survive the centre and extents: write the bounds as they are.
    SetBuiltinVector(device, "quellin_SpecCube0_BoxMin", values.boxMin);
    SetBuiltinVector(device, "quellin_SpecCube0_BoxMax", values.boxMax);
}

void CollectProbes(dynamic_array<DeferredReflectionProbe>& out)
{
    const ReflectionProbeManager* manager = GetReflectionProbeManager();
    if (manager == nullptr)
        return;
    const ReflectionProbeData& data = manager->GetProbeData();
    const size_t count = std::min(data.cubeBoxes.size(), data.cubeSamples.size());
    for (size_t i = 0; i < count; ++i)
    {
        const ReflectionProbeCubeSample& sample = data.cubeSamples[i];
        DeferredReflectionProbe probe;
        probe.center = data.cubeBoxes[i].m_Center;
        probe.halfSize = data.cubeBoxes[i].m_Extent;
        probe.textureID = sample.textureID;
        probe.hdrDecode = sample.hdrDecode;
        probe.position = sample.probePosition;
        probe.boxProjection = sample.boxProjection != 0.0f;
        probe.importance = sample.importance;
        probe.blendDistance = sample.blendDistance;
        out.push_back(probe);
    }
}

void SetBlend(Material& material, float source, float destination)
{
    material.SetFloat(kSrcBlend, source);
    material.SetFloat(kDstBlend, destination);
}

struct OrthoScope
{
    OrthoScope(GfxDevice& d, float farDistance) : device(d)
    {
        view = device.GetViewMatrix();
        projection = device.GetProjectionMatrix();
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, farDistance);
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(Matrix4x4f::identity);
    }
    ~OrthoScope()
    {
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
    }
    GfxDevice& device;
    Matrix4x4f view, projection;
};
} // namespace

DeferredReflectionsStats RenderReflectionProbesToBuffer(const DeferredReflectionsSetup& setup,
                                                        RenderTexture*& outTexture)
{
    DeferredReflectionsStats stats;
    outTexture = nullptr;
    if (setup.context == nullptr || setup.context->camera == nullptr || setup.material == nullptr ||
        setup.passState == nullptr || setup.material->GetShader() == nullptr || !IsGfxDevice())
        return stats;
    RenderLoopContext& context = *setup.context;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    Material& material = *setup.material;
    GlobalShaderState& passState = *setup.passState;
    const int32_t subShader = material.GetShader()->GetActiveSubShaderIndex();

    const int32_t format = ChooseReflectionsFormat(setup.hdr, GetGraphicsCaps().supportsRenderTextureFormat);
    const RectInt& rect = context.targetRect;
    RenderTexture* texture =
        rect.width > 0 && rect.height > 0
            ? GetRenderTextureTempManager().GetTemporary(rect.width, rect.height, kDepthFormatNone, format, 0, 0, 0, 1)
            : nullptr;
    if (texture == nullptr || !texture->Create())
    {
        LogMessage(FormatString("Failed to create RenderTexture with format %d", format).c_str(), 0, "", __LINE__,
                   kLogModeError, 0);
        if (texture != nullptr)
            GetRenderTextureTempManager().ReleaseTemporary(texture);
        return stats;
    }
    texture->SetName("Deferred Reflections");
    texture->SetFilterMode(kTexFilterNearest);
    texture->ApplySettings();
    outTexture = texture;
    if (context.renderLoop != nullptr)
        context.renderLoop->SetBuiltinTexture(kDeferredReflectionsSlot, texture);

    RenderSurfaceBase* color = texture->GetColorSurface();
    RenderTexture::SetActiveSurfaces(1, &color, setup.depth, &texture, 0, -1, 0, 0);
    const float clearColor[4] = {0, 0, 0, 0};
    device.Clear(kGfxClearColor, clearColor, 1.0f, 0);
    device.SetOddNegativeScale(false);
    RunCameraEvent(camera, kCameraEventBeforeReflections);

    const float nearDistance = camera.GetNear();
    const float farDistance = camera.GetFar();
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    Vector3f forward(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2));
    const float length = Magnitude(forward);
    forward = length > 1e-5f ? forward / length : Vector3f(0, 0, 0);
    const GfxRasterState cullFront = {1, 0.0f, 0.0f};
    const GfxDepthState depthGreater = {0, kGfxCompareGreater};
    const GfxDepthState depthAlways = {0, kGfxCompareAlways};
    const DeviceStencilState* neutral = device.CreateStencilState(MakeNeutralStencil());
    device.SetStencilState(neutral, 0);
    Mesh* cube = dynamic_cast<Mesh*>(GetBuiltinResourceManager() != nullptr
                                         ? GetBuiltinResourceManager()->GetResource(TypeOf<Mesh>(), "Cube.fbx")
                                         : nullptr);

    // The default reflection under everything.
    const ReflectionProbeManager* manager = GetReflectionProbeManager();
    const int32_t defaultID = manager != nullptr ? manager->GetDefaultReflection() : 0;
    bool fallback = true;
    Texture* defaultTexture = defaultID != 0 ? ResolveReflectionTextureOrBlackCube(defaultID, fallback) : nullptr;
    const DeferredReflectionValues defaults = GetDefaultReflectionValues();
    WriteProbeValues(
        device, defaultTexture != nullptr ? int32_t(defaultTexture->GetTextureID()) : 0,
        GetReflectionTextureDecode(defaultTexture, manager != nullptr ? manager->GetDefaultIntensity() : 1), defaults);
    passState.properties.SetFloat(kLightAsQuad, 0, 1.0f);
    SetBlend(material, 1.0f, 0.0f);
    if (defaultTexture != nullptr && !fallback)
    {
        OrthoScope ortho(device, farDistance);
        if (material.SetPass(0, passState, subShader) != nullptr)
        {
            device.SetDepthState(device.CreateDepthState(depthAlways));
            DrawViewportQuad(device, camera, Rectf(0, 0, 1, 1), nearDistance * 1.001f);
            stats.drewDefault = true;
        }
    }

    dynamic_array<DeferredReflectionProbe> probes(kMemTempJobAlloc);
    CollectProbes(probes);
    std::stable_sort(probes.begin(), probes.end(), ReflectionProbeDrawsBefore);
    SetBlend(material, 5.0f, 10.0f);
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    for (const DeferredReflectionProbe& probe : probes)
    {
        WriteProbeValues(device, probe.textureID, probe.hdrDecode, GetDeferredReflectionValues(probe));
        const Vector3f toCenter = probe.center - cameraPosition;
        const float centerDepth = Dot(toCenter, forward);
        const ReflectionVolumeMode mode = GetReflectionVolumeMode(probe, nearDistance, farDistance, centerDepth);
        passState.properties.SetFloat(kLightAsQuad, 0, mode.asQuad ? 1.0f : 0.0f);
        const Matrix4x4f volume = GetReflectionProbeVolumeMatrix(probe);
        const MeshDrawPassState positions = {1u};
        bool marked = false;
        if (mode.marked && cube != nullptr && BeginStencilVolumeMarking(device, passState, 0, 0x80))
        {
            DrawMeshWithMatrix(positions, *cube, volume, -1);
            RestoreColorWrites(device);
            marked = true;
            ++stats.marked;
        }
        if (material.SetPass(0, passState, subShader) == nullptr)
            continue;
        if (mode.asQuad)
        {
            OrthoScope ortho(device, farDistance);
            DrawViewportQuad(device, camera, Rectf(0, 0, 1, 1), nearDistance * 1.001f);
            ++stats.quads;
            continue;
        }
        if (cube == nullptr)
            continue;
        if (mode.crossesNear)
        {
            device.SetRasterState(device.CreateRasterState(cullFront));
            device.SetDepthState(device.CreateDepthState(depthGreater));
        }
        GfxStencilState stencil;
        std::memset(&stencil, 0, sizeof(stencil));
        stencil.stencilEnable = 1;
        stencil.writeMask = 0xFF;
        stencil.readMask = 0x80;
        uint32_t reference = 0x80;
        stencil.stencilFuncFront = stencil.stencilFuncBack = kGfxCompareEqual;
        if (marked)
        {
            stencil.readMask = 0x90;
            stencil.writeMask = 0x10;
            reference = 0x90;
            stencil.stencilPassOpFront = stencil.stencilPassOpBack = kGfxStencilZero;
            stencil.stencilFailOpFront = stencil.stencilFailOpBack = kGfxStencilZero;
            stencil.stencilZFailOpFront = stencil.stencilZFailOpBack = kGfxStencilZero;
        }
        device.SetStencilState(device.CreateStencilState(stencil), int32_t(reference | device.GetStencilRefMask()));
        DrawMeshWithMatrix(positions, *cube, volume, -1);
        ++stats.volumes;
    }
    device.SetStencilState(neutral, 0);
    RunCameraEvent(camera, kCameraEventAfterReflections);
    return stats;
}

bool AddReflectionsToEmission(const DeferredReflectionsSetup& setup, RenderTexture* reflections)
{
    if (reflections == nullptr || setup.material == nullptr || setup.material->GetShader() == nullptr ||
        setup.passState == nullptr || setup.context == nullptr || setup.context->camera == nullptr ||
        setup.lightBuffer == nullptr || !IsGfxDevice())
        return false;
    const Velmar::Shader* runtime = setup.material->GetShader()->GetRuntimeShader();
    const int32_t subShader = setup.material->GetShader()->GetActiveSubShaderIndex();
    if (runtime == nullptr || subShader < 0 || size_t(subShader) >= runtime->subShaders.size() ||
        runtime->subShaders[size_t(subShader)]->passCount <= 1)
        return false;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *setup.context->camera;
    GlobalShaderState& passState = *setup.passState;
    SetBlend(*setup.material, setup.hdr ? 1.0f : 2.0f, setup.hdr ? 1.0f : 0.0f);
    ShaderTextureInfo info;
    reflections->GetShaderTextureInfo(info);
    passState.properties.SetTexture(kCameraReflectionsTexture, &info);
    passState.properties.SetFloat(kLightAsQuad, 0, 1.0f);
    RenderSurfaceBase* target = setup.lightBuffer;
    RenderTexture* targetTexture = setup.lightBufferTexture;
    RenderTexture::SetActiveSurfaces(1, &target, setup.depth, &targetTexture, 0, -1, 0, 0);
    OrthoScope ortho(device, camera.GetFar());
    if (setup.material->SetPass(1, passState, subShader) == nullptr)
        return false;
    DrawViewportQuad(device, camera, Rectf(0, 0, 1, 1), camera.GetNear() * 1.001f);
    return true;
}
