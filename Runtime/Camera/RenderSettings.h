#pragma once
// RenderSettings: the per-scene manager (manager table index 25) holding a scene's fog, ambient
// lighting, halo and flare strengths, skybox material, default reflection and sun, and turning
// them into engine-wide shader state: the device's fog and ambient built-in vectors, the fog
// keywords, the spherical-harmonics ambient probe and the indirect specular colour. The settings
// of the active scene are the applied ones; a scene that becomes active applies its own.
//
//     RenderSettings* settings = GetRenderSettings();
//     settings->SetUseFog(true);
//     settings->SetFogMode(RenderSettings::kFogExp);
//     settings->SetFogDensity(0.02f);              // pushed to the device at once
//     settings->SetupAmbient(device);              // the render loop, before drawing a camera
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"

class GfxDevice;
class Light;
class Material;
class Texture;

// References stored under their asset's type name; those classes are other modules'.
template<const char* const* Name>
struct NamedPPtr : PPtr<Object>
{
    NamedPPtr() = default;
    explicit NamedPPtr(int32_t instanceID) : PPtr<Object>(instanceID) {}
    static const char* GetTypeString() { return *Name; }
};
extern const char* const kTexture2DPPtrName;
extern const char* const kCubemapPPtrName;
extern const char* const kLightPPtrName;
typedef NamedPPtr<&kTexture2DPPtrName> Texture2DPPtr;
typedef NamedPPtr<&kCubemapPPtrName> CubemapPPtr;
typedef NamedPPtr<&kLightPPtrName> LightPPtr;

class RenderSettings : public LevelGameManager
{
    QUELLIN_OBJECT_CLASS(RenderSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum FogMode
    {
        kFogDisabled = 0,
        kFogLinear = 1,
        kFogExp = 2,
        kFogExp2 = 3,
    };
    enum AmbientMode
    {
        kAmbientSkybox = 0,
        kAmbientTrilight = 1,
        kAmbientFlat = 3,
        kAmbientCustom = 4,
    };

    RenderSettings(MemLabelIdentifier label, ObjectCreationMode mode);

    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t mode) override;

    // Pushes every derived value (global light textures, spot cookie, ambient probe, fog, halo
    // texture, indirect specular colour).
    void ApplyRenderSettings();
    void ApplyFog();
    void UpdateAmbientProbe();
    void UpdateIndirectSpecularColor();
    // The reflection probes' default reflection: the generated or custom cube at the intensity.
    void HandDefaultReflectionToProbes();
    void ApplyHaloTexture();
    // The ambient built-in vectors of the device.
    void SetupAmbient(GfxDevice& device) const;

    bool GetUseFog() const { return m_Fog; }
    void SetUseFog(bool fog);
    int32_t GetFogMode() const { return m_FogMode; }
    void SetFogMode(int32_t mode);
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    void SetFogColor(const ColorRGBAf& color);
    float GetFogDensity() const { return m_FogDensity; }
    void SetFogDensity(float density);
    float GetLinearFogStart() const { return m_LinearFogStart; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    void SetLinearFogRange(float start, float end);

    int32_t GetAmbientMode() const { return m_AmbientMode; }
    void SetAmbientMode(int32_t mode) { m_AmbientMode = mode; }
    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    void SetAmbientSkyColor(const ColorRGBAf& c) { m_AmbientSkyColor = c; }
    const ColorRGBAf& GetAmbientEquatorColor() const { return m_AmbientEquatorColor; }
    void SetAmbientEquatorColor(const ColorRGBAf& c) { m_AmbientEquatorColor = c; }
    const ColorRGBAf& GetAmbientGroundColor() const { return m_AmbientGroundColor; }
    void SetAmbientGroundColor(const ColorRGBAf& c) { m_AmbientGroundColor = c; }
    float GetAmbientIntensity() const { return m_AmbientIntensity; }
    void SetAmbientIntensity(float value) { m_AmbientIntensity = value; }
    SphericalHarmonicsL2& GetAmbientProbe() { return m_AmbientProbe; }
    // The probe rendering uses, rebuilt by UpdateAmbientProbe.
    const SphericalHarmonicsL2& GetRenderingAmbientProbe() const { return m_RenderingAmbientProbe; }
    // The sky colour, decoded to linear in linear colour space, times 0.5.
    ColorRGBAf GetLightModelAmbient() const;

    // The resolved skybox material, or null (none stored, or it does not resolve to a material).
    Material* GetSkyboxMaterial() const;
    void SetSkyboxMaterial(Material* material);
    bool HasSkybox() const { return GetSkyboxMaterial() != nullptr; }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    // The resolved spot cookie (may be null).
    Texture* GetSpotCookie() const;
    int32_t GetDefaultReflectionMode() const { return m_DefaultReflectionMode; }
    void SetDefaultReflectionMode(int32_t mode) { m_DefaultReflectionMode = mode; }
    int32_t GetDefaultReflectionResolution() const { return m_DefaultReflectionResolution; }
    int32_t GetReflectionBounces() const { return m_ReflectionBounces; }
    void SetReflectionBounces(int32_t value) { m_ReflectionBounces = value; }
    float GetReflectionIntensity() const { return m_ReflectionIntensity; }
    int32_t GetGeneratedSkyboxReflection() const { return m_GeneratedSkyboxReflection.GetInstanceID(); }
    void SetGeneratedSkyboxReflection(int32_t id) { m_GeneratedSkyboxReflection = CubemapPPtr(id); }
    // A reflection cubemap stored with the scene that resolves (none: one is rendered from the sky).
    bool HasStoredSkyboxReflection() const { return m_GeneratedSkyboxReflection.Resolve() != nullptr; }
    // The default reflection the probes hand out: (cubemap instance identifier, intensity). In
    // skybox mode without a stored cubemap, the cube rendered from the sky.
    int32_t GetDefaultReflection() const;
    const ColorRGBAf& GetIndirectSpecularColor() const { return m_IndirectSpecularColor; }
    // m_Sun when it resolves, else the main directional light of the listed lights.
    Light* GetSun() const;

private:
    static void InitializeClass();
    static void CleanupClass();
    static void OnActiveSceneChanged(int32_t previous, int32_t next);

    bool m_Fog;
    int32_t m_FogMode;
    ColorRGBAf m_FogColor;
    float m_FogDensity;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    float m_AmbientIntensity;
    int32_t m_AmbientMode;
    SphericalHarmonicsL2 m_AmbientProbe;
    SphericalHarmonicsL2 m_RenderingAmbientProbe;
    PPtr<Material> m_SkyboxMaterial;
    float m_HaloStrength;
    float m_FlareStrength;
    float m_FlareFadeSpeed;
    Texture2DPPtr m_HaloTexture;
    Texture2DPPtr m_SpotCookie;
    int32_t m_DefaultReflectionMode;
    int32_t m_DefaultReflectionResolution;
    int32_t m_ReflectionBounces;
    float m_ReflectionIntensity;
    CubemapPPtr m_CustomReflection;
    CubemapPPtr m_GeneratedSkyboxReflection;
    LightPPtr m_Sun;
    ColorRGBAf m_IndirectSpecularColor;
};

// The render settings of the active scene (manager table index 25), or null.
RenderSettings* GetRenderSettings();
// (1 - e^-(density x distance)^2, 1): the share of light exponential-squared fog takes.
void ExpSquaredFogAmount(float density, float distance, float out[2]);

void RegisterClass_RenderSettings();
