// Render settings: fog, ambient light and the scene-wide shader state they make.
#include "Runtime/Camera/RenderSettings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Lights/ForwardObjectLights.h"
#include "Runtime/Camera/LightProbes/LightProbeProxyVolume.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/Probes/ReflectionProbeManager.h"
#include "Runtime/Camera/Probes/SkyboxReflection.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

const char* const kTexture2DPPtrName = "PPtr<Texture2D>";
const char* const kCubemapPPtrName = "PPtr<Cubemap>";
const char* const kLightPPtrName = "PPtr<Light>";

namespace
{
enum
{
    kFogLinearBit = 15,
    kFogExpBit = 16,
    kFogExp2Bit = 17,
};

ColorRGBAf DecodeRGB(const ColorRGBAf& c)
{
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

ColorRGBAf DecodeRGBIfLinear(const ColorRGBAf& c)
{
    return IsActiveColorSpaceLinear() ? DecodeRGB(c) : c;
}

Vector4f ToVector(const ColorRGBAf& c)
{
    return Vector4f(c.r, c.g, c.b, c.a);
}

GfxDevice* Device()
{
    return IsGfxDevice() ? &GetGfxDevice() : nullptr;
}

void SetGlobalTexture(const char* name, Texture* texture)
{
    GlobalShaderState* state = GetGlobalShaderState();
    if (state == nullptr)
        return;
    state->properties.SetTextureID(FastPropertyName(name), texture != nullptr ? texture->GetTextureID() : 0,
                                   texture != nullptr ? texture->GetDimension() : 2, 0);
}

void SetGlobalVector(const char* name, const Vector4f& value)
{
    if (GlobalShaderState* state = GetGlobalShaderState())
        state->properties.SetVector(FastPropertyName(name), value, 0);
}
} // namespace

void ExpSquaredFogAmount(float density, float distance, float out[2])
{
    const float x = density * distance;
    out[0] = 1.0f - std::exp(-(x * x));
    out[1] = 1.0f;
}

IMPLEMENT_OBJECT_CLASS_FULL(RenderSettings, 104, "", false, &RenderSettings::InitializeClass, nullptr,
                            &RenderSettings::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)

void RenderSettings::InitializeClass()
{
    RegisterAllowNameConversion("RenderSettings", "m_Ambient", "m_AmbientLight");
    RegisterAllowNameConversion("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    CreateLightManager();
    CreateReflectionProbeManager();
    CreateLightProbeProxyVolumeManager();
    GetGlobalCallbacks().activeSceneChanged.Register(&RenderSettings::OnActiveSceneChanged);
}

void RenderSettings::CleanupClass()
{
    GetGlobalCallbacks().activeSceneChanged.Unregister(&RenderSettings::OnActiveSceneChanged);
    ReleaseSkyReflection();
    DestroyReflectionProbeManager();
    DestroyLightProbeProxyVolumeManager();
}

void RenderSettings::OnActiveSceneChanged(int32_t, int32_t)
{
    if (ReflectionProbeManager* probes = GetReflectionProbeManager())
        probes->ReleaseFreeRenderData(true);
    if (RenderSettings* settings = GetRenderSettings())
        settings->ApplyRenderSettings();
}

RenderSettings::RenderSettings(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_AmbientProbe.SetZero();
    m_RenderingAmbientProbe.SetZero();
    ResetToDefaults();
}

void RenderSettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Fog = false;
    m_FogMode = kFogExp2;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_FogDensity = 0.01f;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientSkybox;
    m_SkyboxMaterial = PPtr<Material>();
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_HaloTexture = Texture2DPPtr();
    m_SpotCookie = Texture2DPPtr();
    if (BuiltinResourceManager* resources = GetBuiltinResourceManager())
        m_SpotCookie = Texture2DPPtr(resources->FindResource(TypeOf<Texture2D>(), "Soft.psd"));
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_ReflectionIntensity = 1.0f;
    m_CustomReflection = CubemapPPtr();
    m_IndirectSpecularColor = ColorRGBAf(0, 0, 0, 1);
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = std::max(m_DefaultReflectionResolution, 2);
    m_LinearFogEnd = std::max(m_LinearFogEnd, m_LinearFogStart + 0.01f);
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

void RenderSettings::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    if (mode == 0 && GetRenderSettings() == this)
        ApplyRenderSettings();
}

// ---- setters ---------------------------------------------------------------------------------------

void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    ApplyFog();
}

void RenderSettings::SetFogMode(int32_t mode)
{
    m_FogMode = mode;
    ApplyFog();
}

void RenderSettings::SetFogColor(const ColorRGBAf& color)
{
    m_FogColor = color;
    ApplyFog();
}

void RenderSettings::SetFogDensity(float density)
{
    m_FogDensity = density;
    ApplyFog();
}

void RenderSettings::SetLinearFogRange(float start, float end)
{
    m_LinearFogStart = start;
    m_LinearFogEnd = end;
    ApplyFog();
}

Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial.Resolve();
}

void RenderSettings::SetSkyboxMaterial(Material* material)
{
    m_SkyboxMaterial = PPtr<Material>(material != nullptr ? material->GetInstanceID() : 0);
    InvalidateSkyReflection();
    if (!HasSkybox() && m_DefaultReflectionMode != 1 && m_GeneratedSkyboxReflection.Resolve() != nullptr)
        m_GeneratedSkyboxReflection = CubemapPPtr();
    if (!HasSkybox() && m_DefaultReflectionMode != 1)
        HandDefaultReflectionToProbes();
    UpdateIndirectSpecularColor();
}

void RenderSettings::HandDefaultReflectionToProbes()
{
    if (ReflectionProbeManager* probes = GetReflectionProbeManager())
        probes->SetDefaultReflection(GetDefaultReflection(), m_ReflectionIntensity);
}

int32_t RenderSettings::GetDefaultReflection() const
{
    if (m_DefaultReflectionMode != 0)
        return m_CustomReflection.GetInstanceID();
    // A stored reflection wins; else the one rendered from the sky, while there is a sky.
    if (m_GeneratedSkyboxReflection.GetInstanceID() != 0 || !HasSkybox())
        return m_GeneratedSkyboxReflection.GetInstanceID();
    return GetSkyReflection();
}

Texture* RenderSettings::GetSpotCookie() const
{
    Object* object = m_SpotCookie.Resolve();
    return object != nullptr && object->IsDerivedFrom<Texture>() ? static_cast<Texture*>(object) : nullptr;
}

Light* RenderSettings::GetSun() const
{
    Object* sun = m_Sun.Resolve();
    if (sun != nullptr && sun->IsDerivedFrom<Light>())
        return static_cast<Light*>(sun);
    LightManager* manager = GetLightManager();
    return manager != nullptr ? manager->FindMainLight(false) : nullptr;
}

ColorRGBAf RenderSettings::GetLightModelAmbient() const
{
    return DecodeRGBIfLinear(m_AmbientSkyColor) * 0.5f;
}

// ---- derived values ----------------------------------------------------------------------------------

void RenderSettings::ApplyRenderSettings()
{
    SetGlobalTexture("_LightTextureB0", builtintex::GetAttenuationTexture());
    SetGlobalTexture("_LightTexture0", builtintex::GetWhiteTexture());
    SetGlobalTexture("_ShadowMapTexture", builtintex::GetWhiteTexture());
    if (GlobalShaderState* state = GetGlobalShaderState())
        state->properties.SetFloat(FastPropertyName("_LightAsQuad"), 0, 0.0f);
    SetGlobalVector("_LightPos", Vector4f(0, 0, 0, 1));
    SetGlobalVector("_LightDir", Vector4f(0, 0, 1, 0));
    SetGlobalVector("_LightColor", Vector4f(0, 0, 0, 0));
    SetGlobalVector("quellin_Lightmap_HDR", Vector4f(0, 0, 0, 0));
    SetGlobalVector("quellin_DynamicLightmap_HDR", Vector4f(0, 0, 0, 0));

    if (m_SpotCookie.Resolve() == nullptr)
    {
        Object* soft = nullptr;
        if (BuiltinResourceManager* resources = GetBuiltinResourceManager())
            soft = resources->GetResource(TypeOf<Texture2D>(), "Soft.psd");
        m_SpotCookie = Texture2DPPtr(soft != nullptr ? soft->GetInstanceID() : 0);
    }
    UpdateAmbientProbe();
    ApplyFog();
    ApplyHaloTexture();
    // A reflection made from another scene's sky (or an older one of this) is made again.
    InvalidateSkyReflection();
    HandDefaultReflectionToProbes();
    UpdateIndirectSpecularColor();
}

void RenderSettings::ApplyFog()
{
    const int32_t mode = m_Fog ? m_FogMode : kFogDisabled;
    float start = 10000.0f, end = 20000.0f, density = 0.0f;
    Vector4f params(0, 0, 0, 0);
    if (mode != kFogDisabled)
    {
        start = m_LinearFogStart;
        end = m_LinearFogEnd;
        density = m_FogDensity;
        const bool linear = mode == kFogLinear;
        const float range = end - start;
        const float inverse = linear && std::fabs(range) > 0.0001f ? 1.0f / range : 0.0f;
        params = Vector4f(density * 1.2011224f, density * 1.4426950f, linear ? -inverse : 0.0f,
                          linear ? end * inverse : 0.0f);
    }
    if (GfxDevice* device = Device())
    {
        SetBuiltinVector(*device, "quellin_FogStart", Vector4f(start, start, start, start));
        SetBuiltinVector(*device, "quellin_FogEnd", Vector4f(end, end, end, end));
        SetBuiltinVector(*device, "quellin_FogDensity", Vector4f(density, density, density, density));
        SetBuiltinVector(*device, "quellin_FogParams", params);
        SetBuiltinVector(*device, "quellin_FogColor", ToVector(DecodeRGBIfLinear(m_FogColor)));
    }
    if (GlobalShaderState* state = GetGlobalShaderState())
    {
        state->keywords.Disable(kFogLinearBit);
        state->keywords.Disable(kFogExpBit);
        state->keywords.Disable(kFogExp2Bit);
        if (mode == kFogLinear)
            state->keywords.Enable(kFogLinearBit);
        else if (mode == kFogExp)
            state->keywords.Enable(kFogExpBit);
        else if (mode == kFogExp2)
            state->keywords.Enable(kFogExp2Bit);
    }
}

void RenderSettings::UpdateAmbientProbe()
{
    SphericalHarmonicsL2& probe = m_RenderingAmbientProbe;
    if (m_AmbientMode == kAmbientSkybox && HasSkybox())
    {
        probe.SetZero();
        probe.AddWeighted(m_AmbientProbe, GammaToLinearSpace(m_AmbientIntensity));
        return;
    }
    if (m_AmbientMode == kAmbientCustom)
    {
        probe = m_AmbientProbe;
        return;
    }
    const ColorRGBAf sky = DecodeRGB(m_AmbientSkyColor);
    const ColorRGBAf equator = DecodeRGB(m_AmbientEquatorColor);
    const ColorRGBAf ground = DecodeRGB(m_AmbientGroundColor);
    const bool flat = m_AmbientMode == kAmbientFlat || m_AmbientMode == kAmbientSkybox;
    const ColorRGBAf ambient = flat ? sky : equator;
    const ColorRGBAf top = sky;
    const ColorRGBAf bottom = flat ? sky : ground;
    probe.SetZero();
    probe.AddAmbient(ambient);
    probe.AddDirectionalLight(Vector3f(0, 1, 0), top - ambient);
    probe.AddDirectionalLight(Vector3f(0, -1, 0), bottom - ambient);
}

void RenderSettings::UpdateIndirectSpecularColor()
{
    if (!HasSkybox())
    {
        m_IndirectSpecularColor = ColorRGBAf(0, 0, 0, 1);
        return;
    }
    const bool linear = IsActiveColorSpaceLinear();
    float rgb[3];
    for (int channel = 0; channel < 3; ++channel)
    {
        const float v = m_AmbientProbe.GetCoefficient(channel, 0) * m_ReflectionIntensity;
        rgb[channel] = linear ? v : LinearToGammaSpace(v);
    }
    m_IndirectSpecularColor = ColorRGBAf(rgb[0], rgb[1], rgb[2], m_ReflectionIntensity);
}

void RenderSettings::ApplyHaloTexture()
{
    Object* halo = m_HaloTexture.Resolve();
    Texture* texture =
        halo != nullptr && halo->IsDerivedFrom<Texture>() ? static_cast<Texture*>(halo) : builtintex::GetHaloTexture();
    SetGlobalTexture("_HaloFalloff", texture);
}

void RenderSettings::SetupAmbient(GfxDevice& device) const
{
    SetBuiltinVector(device, "glstate_lightmodel_ambient", ToVector(GetLightModelAmbient()));
    SetBuiltinVector(device, "quellin_AmbientSky", ToVector(DecodeRGBIfLinear(m_AmbientSkyColor)));
    SetBuiltinVector(device, "quellin_AmbientEquator", ToVector(DecodeRGBIfLinear(m_AmbientEquatorColor)));
    SetBuiltinVector(device, "quellin_AmbientGround", ToVector(DecodeRGBIfLinear(m_AmbientGroundColor)));
    SetBuiltinVector(device, "quellin_IndirectSpecColor", ToVector(m_IndirectSpecularColor));
}

// ---- serialization -----------------------------------------------------------------------------------

template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    transfer.Transfer(m_Fog, "m_Fog");
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor");
    transfer.Transfer(m_FogMode, "m_FogMode");
    transfer.Transfer(m_FogDensity, "m_FogDensity");
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart");
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd");
    transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
    transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial");
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection");
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection");
    transfer.Transfer(m_Sun, "m_Sun");
    transfer.Transfer(m_IndirectSpecularColor, "m_IndirectSpecularColor");

    // Older layouts, met only through type-tree reads.
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        ColorRGBAf ambient = m_AmbientSkyColor;
        transfer.Transfer(ambient, "m_AmbientLight");
        m_AmbientSkyColor = m_AmbientEquatorColor = m_AmbientGroundColor = ambient;
        m_AmbientMode = kAmbientFlat;
    }
    if (transfer.IsVersionSmallerOrEqual(4) && m_AmbientMode == kAmbientFlat)
        m_AmbientSkyColor = m_AmbientEquatorColor;
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        if (m_AmbientMode != kAmbientTrilight && IsActiveColorSpaceLinear())
            m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
        m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
    }
    if (transfer.IsVersionSmallerOrEqual(6))
    {
        m_AmbientSkyColor = m_AmbientSkyColor * m_AmbientIntensity;
        m_AmbientEquatorColor = m_AmbientEquatorColor * m_AmbientIntensity;
        m_AmbientGroundColor = m_AmbientGroundColor * m_AmbientIntensity;
    }
}

RenderSettings* GetRenderSettings()
{
    Object* object = GetGlobalManager(ManagerContext::kRenderSettings);
    return object != nullptr && object->IsDerivedFrom<RenderSettings>() ? static_cast<RenderSettings*>(object)
                                                                        : nullptr;
}
