// GI lights and environment: each frame the realtime lights and the ambient lighting are hashed,
// and only what changed is sent to the kit.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/CameraRenders.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Camera/Lights/ForwardObjectLights.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/MatrixStack.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GI/EnlightenCommands.h"
#include "Runtime/GI/EnlightenLightInputs.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"
#include "Runtime/Textures/TextureFormat.h"

// ==== Lights =====================================================================================

void EnlightenRuntimeManager::ClearLights()
{
    m_Lights.Clear();
    m_LastCollectedLights.clear();
}

void EnlightenRuntimeManager::UpdateLights()
{
    dynamic_array<Light*> collected(kMemTempAlloc);
    CollectRealtimeLights(kRealtimeLightMask, collected);
    dynamic_array<GILightEntry> entries(kMemTempAlloc);
    entries.resize_uninitialized(collected.size());
    for (size_t i = 0; i < collected.size(); ++i)
        entries[i] = {ComputeLightHash(*collected[i]), collected[i]->GetInstanceID()};
    if (entries.size() == m_LastCollectedLights.size() &&
        std::equal(entries.begin(), entries.end(), m_LastCollectedLights.begin(),
                   [](const GILightEntry& a, const GILightEntry& b) {
                       return a.hash == b.hash && a.instanceID == b.instanceID;
                   }))
        return;
    m_LastCollectedLights = entries;
    GILightSet current;
    for (const GILightEntry& entry : entries)
        current.Add(entry);

    dynamic_array<GILightEntry> added(kMemTempAlloc), removed(kMemTempAlloc);
    if (GILightSet::Difference(m_Lights, current, added, removed) == 0)
        return;

    if (!removed.empty())
    {
        dynamic_array<Hash128> hashes(kMemTempAlloc);
        hashes.reserve(removed.size());
        for (const GILightEntry& entry : removed)
        {
            if (m_UpdateManager != nullptr)
            {
                m_UpdateManager->EnqueueRemoveLight(ToGeoGuid(entry.hash));
                ++m_Counts.lightRemoves;
            }
            hashes.push_back(entry.hash);
        }
        m_Lights.Remove(hashes.data(), hashes.size());
    }
    for (const GILightEntry& entry : added)
    {
        m_Lights.Add(entry);
        Object* object = Object::IDToPointer(entry.instanceID);
        if (object != nullptr && object->IsDerivedFrom<Light>())
            SendLight(entry, *static_cast<Light*>(object));
    }
}

namespace
{
template<class KitLight>
void FillCommonLight(KitLight& out, const Light& light)
{
    const Vector4f colour = GetLightColour(light);
    const Vector4f direction = GetLightDirection(light);
    for (int i = 0; i < 4; ++i)
    {
        out.m_Colour[i] = colour[i];
        out.m_Direction[i] = direction[i];
    }
}

template<class KitLight>
void FillPositionedLight(KitLight& out, const Light& light, const Enlighten::LightFalloffTable& falloff)
{
    FillCommonLight(out, light);
    const Vector3f position = light.GetLightData().GetWorldPosition();
    out.m_Position[0] = position.x;
    out.m_Position[1] = position.y;
    out.m_Position[2] = position.z;
    out.m_Position[3] = 1.0f;
    out.m_Radius = light.GetRange();
    out.m_Falloff = falloff;
}
} // namespace

void EnlightenRuntimeManager::SendLight(const GILightEntry& entry, Light& light)
{
    if (m_UpdateManager == nullptr || light.GetBounceIntensity() == 0.0f || light.GetLightType() == 3)
        return;
    if (m_FalloffTable == nullptr)
    {
        void* memory = LabeledMalloc(sizeof(Enlighten::LightFalloffTable), 16, kMemGI, 0, __FILE__, __LINE__);
        m_FalloffTable = new (memory) Enlighten::LightFalloffTable();
        BuildLightFalloffTable(m_FalloffTable->m_Values);
    }
    const Geo::GeoGuid id = ToGeoGuid(entry.hash);
    const int32_t flags = Enlighten::kLightFlagsAll;
    switch (light.GetLightType())
    {
        case 0:
        {
            Enlighten::Spotlight spot = {};
            FillPositionedLight(spot, light, *m_FalloffTable);
            const float angle = light.GetSpotAngle() / 360.0f * 2.0f * 3.14159265f;
            spot.m_ConeAngle = angle;
            spot.m_InnerAngle = 2.0f * std::atan(std::tan(angle * 0.5f) * 0.71875f);
            EnqueueCommand(*m_UpdateManager, Enlighten::UpdateLightCommandGeneric<Enlighten::Spotlight>(
                                                 spot, id, Enlighten::kLightSpot, flags));
            break;
        }
        case 1:
        {
            Enlighten::DirectionalLight directional = {};
            FillCommonLight(directional, light);
            EnqueueCommand(*m_UpdateManager, Enlighten::UpdateLightCommandGeneric<Enlighten::DirectionalLight>(
                                                 directional, id, Enlighten::kLightDirectional, flags));
            break;
        }
        case 2:
        {
            Enlighten::PointLight point = {};
            FillPositionedLight(point, light, *m_FalloffTable);
            EnqueueCommand(*m_UpdateManager, Enlighten::UpdateLightCommandGeneric<Enlighten::PointLight>(
                                                 point, id, Enlighten::kLightPoint, flags));
            break;
        }
        default: return;
    }
    ++m_Counts.lightUpdates;
}

// ==== Environment ================================================================================

void EnlightenRuntimeManager::UpdateAmbientEnvironment()
{
    const LightmapSettings* lightmaps = GetLightmapSettings();
    const Hash128 hash =
        ComputeEnvironmentHash(GetRenderSettings(), lightmaps != nullptr ? &lightmaps->GetGISettings() : nullptr);
    if (hash == m_EnvironmentHash)
        return;
    if (m_UpdateManager == nullptr)
        return;
    if (hash.IsValid())
    {
        const size_t size = size_t(m_EnvironmentResolution) * size_t(m_EnvironmentResolution) * 96;
        if (m_EnvironmentBufferSize != size)
        {
            // The kit may still read the old buffer from a queued command.
            m_UpdateManager->FlushCommands();
            if (m_EnvironmentBuffer != nullptr)
                LabeledFree(m_EnvironmentBuffer, kMemGI);
            m_EnvironmentBuffer = static_cast<float*>(LabeledMalloc(size, 16, kMemGI, 0, __FILE__, __LINE__));
            m_EnvironmentBufferSize = m_EnvironmentBuffer != nullptr ? size : 0;
        }
        else
            m_UpdateManager->FlushCommands();
        if (RenderEnvironment(m_EnvironmentResolution, m_EnvironmentBuffer))
        {
            m_UpdateManager->EnqueueUpdateEnvironment(kEnvironmentGuid, m_EnvironmentResolution, m_EnvironmentBuffer);
            ++m_Counts.environmentUpdates;
        }
        else
        {
            m_UpdateManager->EnqueueRemoveEnvironment(kEnvironmentGuid);
            ++m_Counts.environmentRemoves;
        }
    }
    else
    {
        m_UpdateManager->EnqueueRemoveEnvironment(kEnvironmentGuid);
        ++m_Counts.environmentRemoves;
    }
    m_UpdateManager->EnqueueSetAllObjectsDirty();
    m_EnvironmentHash = hash;
}

namespace
{
// Faces +X, -X, +Y, -Y, +Z, -Z of a six-pass skybox are its passes 2, 3, 4, 5, 0, 1.
const int32_t kSixPassFaceOrder[6] = {2, 3, 4, 5, 0, 1};

bool RenderSkyboxEnvironment(Material& skybox, const RenderSettings& settings, int32_t resolution, float* buffer)
{
    if (!IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    if (!device.IsValidState())
    {
        if (beganFrame)
            device.EndFrame();
        return false;
    }
    // A half-float target keeps skies brighter than white.
    const bool half = GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGBHalf];
    RenderTexturePool& pool = GetRenderTextureTempManager();
    RenderTexture* target =
        pool.GetTemporary(resolution, resolution, 2, half ? kRTFormatARGBHalf : kRTFormatARGB32, 0, 0, 0, 1);
    if (target == nullptr)
    {
        if (beganFrame)
            device.EndFrame();
        return false;
    }
    Image face(resolution, resolution, half ? kTexFormatARGBFloat : kTexFormatARGB32);
    const EnvironmentFaceTarget out = {buffer, resolution, settings.GetAmbientIntensity()};
    const uint32_t flags =
        (target->GetSRGBReadWrite() || GetActiveColorSpace() != 1) ? uint32_t(kEnvironmentFaceLinearInput) : 0u;

    SavedDeviceMatrices saved(device);
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    device.SetUserBackfaceMode(true);
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
    device.SetProjectionMatrix(projection);
    device.SetWorldMatrix(Matrix4x4f::identity);
    const Vector3f sun = GetGISunDirection(settings);
    SetBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(sun.x, sun.y, sun.z, 0));
    SetBuiltinVector(device, "_LightColor0", Vector4f(0, 0, 0, 0));
    bool complete = true;
    for (int32_t f = 0; f < 6 && complete; ++f)
    {
        device.SetViewMatrix(CubemapFaceRotation(f));
        const float black[4] = {0, 0, 0, 0};
        device.Clear(kGfxClearAll, black, 1.0f, 0);
        DrawSkyboxForCapture(&skybox, kSixPassFaceOrder[f]);
        // A face that cannot be read back would leave stale values in the buffer: no environment.
        complete = device.ReadbackImage(face, 0, 0, resolution, resolution, 0, 0);
        if (!complete)
            break;
        face.FlipImageY();
        ConvertEnvironmentFace(out, {face.GetFormat(), face.GetRowBytes(), face.GetImageData()}, f, flags);
    }
    device.SetUserBackfaceMode(false);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    pool.ReleaseTemporary(target);
    if (beganFrame)
        device.EndFrame();
    return complete;
}

void FillSolidColour(const ColorRGBAf& colour, int32_t resolution, float* buffer, int32_t face)
{
    // Quantised to 8 bits as an image of one colour would be, then converted like a rendered face.
    auto quantise = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    std::vector<uint8_t> pixels(size_t(resolution) * size_t(resolution) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = quantise(colour.a);
        pixels[i + 1] = quantise(colour.r);
        pixels[i + 2] = quantise(colour.g);
        pixels[i + 3] = quantise(colour.b);
    }
    ConvertEnvironmentFace({buffer, resolution, 1.0f}, {kEnvironmentFaceFormatARGB32, resolution * 4, pixels.data()},
                           face, kEnvironmentFaceLinearInput);
}
} // namespace

bool EnlightenRuntimeManager::RenderEnvironment(int32_t resolution, float* buffer)
{
    const RenderSettings* settings = GetRenderSettings();
    if (buffer == nullptr || settings == nullptr)
        return false;
    const int32_t mode = settings->GetAmbientMode();
    Material* skybox = settings->GetSkyboxMaterial();
    if (mode == 0 && skybox != nullptr)
        return RenderSkyboxEnvironment(*skybox, *settings, resolution, buffer);
    if (mode == 1)
    {
        const ColorRGBAf& equator = settings->GetAmbientEquatorColor();
        const ColorRGBAf faces[6] = {
            equator, equator, settings->GetAmbientSkyColor(), settings->GetAmbientGroundColor(), equator, equator};
        for (int32_t f = 0; f < 6; ++f)
            FillSolidColour(faces[f], resolution, buffer, f);
        return true;
    }
    const ColorRGBAf& sky = settings->GetAmbientSkyColor();
    const float texel[4] = {LineariseColourChannel(sky.r), LineariseColourChannel(sky.g), LineariseColourChannel(sky.b),
                            sky.a};
    const size_t texels = size_t(6) * size_t(resolution) * size_t(resolution);
    for (size_t i = 0; i < texels; ++i)
        std::copy(texel, texel + 4, buffer + i * 4);
    return true;
}
