// The default reflection rendered from the sky: one cube render texture, its mips blurred.
#include "Runtime/Camera/Probes/SkyboxReflection.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Probes/CubemapFilters.h"
#include "Runtime/Camera/Probes/ReflectionProbeManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
constexpr int32_t kAllFaces = 63;

// What the cube was made from; a change of any makes it again.
struct SkyKey
{
    int32_t material = 0;
    int32_t resolution = 0;
    bool linear = false;

    bool operator==(const SkyKey& o) const
    {
        return material == o.material && resolution == o.resolution && linear == o.linear;
    }
};

struct SkyState
{
    PPtr<RenderTexture> texture;
    SkyKey key;
    bool made = false; // `key` describes the last attempt
    int32_t count = 0;
};

SkyState s_Sky;

void DestroyTexture(PPtr<RenderTexture>& slot)
{
    if (RenderTexture* texture = slot.Resolve())
        DestroyObjectChecked(texture, true);
    slot = PPtr<RenderTexture>();
}

ReflectionProbe SkyProbe(int32_t resolution)
{
    ReflectionProbe probe;
    probe.name = "Skybox Reflection";
    probe.resolution = resolution;
    probe.hdr = true;
    probe.type = ReflectionProbe::kTypeCube;
    return probe;
}

// Draws the sky alone into all six faces of `target` from the origin.
bool RenderSky(ReflectionProbeManager& probes, RenderTexture& target)
{
    Camera* camera = probes.CreateReflectionProbesCamera();
    if (camera == nullptr)
        return false;
    if (Transform* transform = camera->GetGameObject().QueryComponent<Transform>())
    {
        transform->SetPosition(Vector3f(0, 0, 0));
        transform->SetRotation(Quaternionf(0, 0, 0, 1));
    }
    camera->SetOrthographic(false);
    camera->SetNear(0.3f);
    camera->SetFar(1000.0f);
    camera->SetClearFlags(1); // the skybox
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    camera->SetCullingMask(0);
    camera->SetAspect(1.0f);
    camera->SetOcclusionCulling(false);
    target.DiscardContents();
    return Camera::RenderToCubemap(*camera, &target, kAllFaces);
}

void HandOver(RenderSettings* settings)
{
    if (settings != nullptr)
        settings->HandDefaultReflectionToProbes();
}
} // namespace

bool WantsSkyReflection(const RenderSettings& settings)
{
    return settings.GetDefaultReflectionMode() == 0 && settings.HasSkybox() && !settings.HasStoredSkyboxReflection();
}

int32_t GetSkyReflection()
{
    RenderTexture* texture = s_Sky.texture.Resolve();
    return texture != nullptr ? texture->GetInstanceID() : 0;
}

int32_t GetSkyReflectionRenderCount()
{
    return s_Sky.count;
}

void InvalidateSkyReflection()
{
    s_Sky.made = false;
}

void ReleaseSkyReflection()
{
    DestroyTexture(s_Sky.texture);
    s_Sky.made = false;
}

bool UpdateSkyReflection()
{
    RenderSettings* settings = GetRenderSettings();
    ReflectionProbeManager* probes = GetReflectionProbeManager();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The cube and the temporary its faces render into are HDR render textures: where the device
    // makes cubes but not the HDR format (the device-less client, a device without half-float
    // targets), the sky gives no reflection, quietly, as where no cube can be made at all.
    const int32_t hdrFormat = IsGfxDevice() ? GetGfxDevice().GetDefaultHDRRTFormat() : -1;
    const bool canMake = caps.supportsRenderToCubemap && hdrFormat >= 0 && hdrFormat < kRTFormatCount &&
                         caps.supportsRenderTextureFormat[hdrFormat];
    const bool wanted =
        settings != nullptr && probes != nullptr && WantsSkyReflection(*settings) && IsGfxDevice() && canMake;
    if (!wanted)
    {
        if (s_Sky.texture.GetInstanceID() != 0)
        {
            ReleaseSkyReflection();
            HandOver(settings);
        }
        s_Sky.made = false;
        return false;
    }

    SkyKey key;
    key.material = settings->GetSkyboxMaterial()->GetInstanceID();
    key.resolution = settings->GetDefaultReflectionResolution();
    key.linear = IsActiveColorSpaceLinear();
    // A failed attempt is not repeated every frame: only a change of its sources tries again.
    if (s_Sky.made && s_Sky.key == key)
        return false;
    ReleaseSkyReflection();
    s_Sky.made = true;
    s_Sky.key = key;

    const ReflectionProbe probe = SkyProbe(key.resolution);
    RenderTexture* cube = CreateReflectionProbeTexture(probe, nullptr);
    if (cube == nullptr || !cube->IsCreated())
    {
        if (cube != nullptr)
            DestroyObjectChecked(cube, true);
        HandOver(settings);
        return false;
    }
    cube->SetName("Skybox Reflection");
    if (!RenderSky(*probes, *cube))
    {
        DestroyObjectChecked(cube, true);
        HandOver(settings);
        return false;
    }
    // Rougher surfaces read blurrier mips; the blur needs a second cube of the same size.
    if (cube->CountMipmaps() > 1)
        if (RenderTexture* scratch = CreateReflectionProbeTexture(probe, nullptr))
        {
            CubemapBlur(cube, scratch, 1, kAllFaces, 1, 1, false);
            CubemapBlur(cube, scratch, 1, kAllFaces, 2, -1, true);
            DestroyObjectChecked(scratch, true);
        }
    s_Sky.texture = PPtr<RenderTexture>(cube);
    ++s_Sky.count;
    HandOver(settings);
    return true;
}
