#pragma once
// Light: the light-source component. Its settings live in a SharedLightData record that culling
// and render jobs hold by reference while the main thread goes on, so every change first makes
// the light's record private (copy-on-write) and then recomputes the derived values. While the
// light is enabled and its game object active it is listed by the global LightManager, which
// light culling (LightCulling.h) walks for every camera render.
//
//     Light* light = go->QueryComponent<Light>();
//     light->SetType(kLightPoint);
//     light->SetRange(25);                       // world units
//     light->SetIntensity(1.5f);                 // clamped to 0..8
//     const SharedLightData& data = light->GetLightData();
//     data.shaderData.color;                     // what vertex-light constants take
//
// Main thread only; jobs read SharedLightData through references they took (AddRef).

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"

class Texture;
class Transform;

enum LightType
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

enum LightRenderMode
{
    kLightRenderModeAuto = 0,
    kLightRenderModeImportant = 1,
    kLightRenderModeNotImportant = 2,
};

// Values of "m_Lightmapping": 1 keeps a baked light in the real-time lighting ("mixed").
enum LightmappingMode
{
    kLightmappingMixed = 1,
    kLightmappingBakedOnly = 2,
    kLightmappingDefault = 4,
};

// The bake state culling gives a light: realtime, mixed, baked.
enum LightBakeState
{
    kLightBakeRealtime = 0,
    kLightBakeMixed = 1,
    kLightBakeBaked = 2,
};

// References stored under their asset's type name; those classes are their own modules.
struct FlarePPtr : PPtr<Object>
{
    FlarePPtr() = default;
    explicit FlarePPtr(int32_t instanceID) : PPtr<Object>(instanceID) {}
    static const char* GetTypeString() { return "PPtr<Flare>"; }
};

struct ShadowSettings
{
    int32_t m_Type = 0; // 0: no shadows
    int32_t m_Resolution = -1;
    int32_t m_CustomResolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_NormalBias = 0.4f;
    float m_NearPlane = 0.2f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_CustomResolution, "m_CustomResolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_NormalBias, "m_NormalBias");
        transfer.Transfer(m_NearPlane, "m_NearPlane");
    }
};

// The light in the form the vertex-light constants take.
struct LightShaderData
{
    Vector4f position;      // spot/point: world position, w 1; directional: forward axis, w 0
    Vector4f spotDirection; // spot: forward axis, w 0; else (1, 0, 0, 0)
    Vector4f color;         // intensity x colour (linear space: rgb decoded)
    float range;            // area lights: the area-light range
    float quadAtten;        // 25 / range^2, 0 for directional lights
    float spotAngle;        // degrees; -1 for directional and point lights
    int32_t type;
};

// The alignment SharedLightData records are allocated with.
constexpr size_t kSharedLightDataAlignment = 64;

class SharedLightData : public ThreadSharedObject
{
public:
    explicit SharedLightData(MemLabelIdentifier label);
    // A private copy of `other` (settings, derived values, matrices) with reference count 1.
    SharedLightData(MemLabelIdentifier label, const SharedLightData& other);

    void Reset();
    // Derived values: has-cookie, linear colour, spot cotangent and reciprocal cosine, shader data,
    // area-light range.
    void Precalc();
    void CheckConsistency();
    void UpdateTransform(const Transform& transform);
    void CalculateLightType();
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }

    // Light culling reads the matrix's position and the settings after it for every listed light
    // each cull: with the record on a 64-byte boundary (kSharedLightDataAlignment) they share one
    // cache line.
    Matrix4x4f localToWorld; // without scale
    int32_t m_Type;
    uint32_t m_CullingMask;
    float m_Intensity;
    float m_Range;
    float m_SpotAngle;
    float cotanHalfSpotAngle;
    float invCosHalfSpotAngle;
    int32_t m_RenderMode;
    int32_t m_Lightmapping;
    int32_t m_BakedIndex;
    bool hasCookie = false;
    bool m_DrawHalo;
    int32_t ownerInstanceID = 0;
    ColorRGBAf m_Color;
    Vector2f m_AreaSize;
    float m_CookieSize;
    PPtr<Texture> m_Cookie;
    ShadowSettings m_Shadows;
    LightShaderData shaderData;
    ColorRGBAf finalColor; // linear: rgb decoded from intensity x colour, alpha intensity x alpha
    float areaLightRange;
    Matrix4x4f worldToLocal;

    Vector3f GetWorldPosition() const { return localToWorld.GetPosition(); }
    Vector3f GetForward() const { return localToWorld.GetAxisZ(); }
    // realtime 0, mixed 1, baked 2 (area lights always 2).
    int32_t GetBakeState() const
    {
        if (m_Type == kLightArea)
            return kLightBakeBaked;
        if (m_BakedIndex < 0)
            return kLightBakeRealtime;
        return m_Lightmapping == kLightmappingMixed ? kLightBakeMixed : kLightBakeBaked;
    }

private:
    MemLabelIdentifier m_Label;
};

class Light : public Behaviour
{
    QUELLIN_OBJECT_CLASS(Light, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    Light(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Light() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Copy-on-write: a record another holder shares is replaced by a private copy.
    void UnshareLightData();
    void Precalc();
    void OnTransformChanged();

    const SharedLightData& GetLightData() const { return *m_SharedData; }
    // The record itself, for holders that take their own reference.
    SharedLightData* GetSharedLightData() const { return m_SharedData; }
    // Where the record's pointer is kept, for loops over many lights that fetch it ahead.
    const void* GetSharedLightDataAddress() const { return &m_SharedData; }

    int32_t GetLightType() const { return m_SharedData->m_Type; }
    void SetLightType(int32_t type);
    const ColorRGBAf& GetColor() const { return m_SharedData->m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const { return m_SharedData->m_Intensity; }
    // Clamped to 0..8.
    void SetIntensity(float intensity);
    float GetRange() const { return m_SharedData->m_Range; }
    void SetRange(float range);
    float GetSpotAngle() const { return m_SharedData->m_SpotAngle; }
    void SetSpotAngle(float angle);
    uint32_t GetCullingMask() const { return m_SharedData->m_CullingMask; }
    void SetCullingMask(uint32_t mask);
    int32_t GetRenderMode() const { return m_SharedData->m_RenderMode; }
    void SetRenderMode(int32_t mode);
    int32_t GetLightmapping() const { return m_SharedData->m_Lightmapping; }
    void SetLightmapping(int32_t mode);
    int32_t GetBakedIndex() const { return m_SharedData->m_BakedIndex; }
    void SetBakedIndex(int32_t index);
    int32_t GetShadowType() const { return m_SharedData->m_Shadows.m_Type; }
    void SetShadowType(int32_t type);
    float GetShadowStrength() const { return m_SharedData->m_Shadows.m_Strength; }
    // Stores without recalculation (callers clamp).
    void SetShadowStrength(float strength);
    float GetShadowNearPlane() const { return m_SharedData->m_Shadows.m_NearPlane; }
    void SetShadowNearPlane(float nearPlane);
    int32_t GetCookie() const { return m_SharedData->m_Cookie.GetInstanceID(); }
    void SetCookie(Texture* cookie);
    float GetCookieSize() const { return m_SharedData->m_CookieSize; }
    void SetCookieSize(float size);
    Vector2f GetAreaSize() const { return m_SharedData->m_AreaSize; }
    void SetAreaSize(const Vector2f& size);
    float GetBounceIntensity() const { return m_BounceIntensity; }
    void SetBounceIntensity(float value) { m_BounceIntensity = value; }
    int32_t GetFlare() const { return m_Flare.GetInstanceID(); }
    void SetFlare(int32_t flareInstanceID);
    // Keep the light's halo and lens-flare records (FlareManager.h) in step with its settings.
    void SetupHalo();
    void SetupFlare();
    int32_t GetHaloHandle() const { return m_HaloHandle; }
    int32_t GetFlareHandle() const { return m_FlareHandle; }

    // The light manager's list links.
    Light* listPrevious = nullptr;
    Light* listNext = nullptr;

private:
    static void InitializeClass();
    void ReleaseEffectRecords();
    template<class TransferFunction>
    void TransferFields(TransferFunction& transfer);

    SharedLightData* m_SharedData;
    FlarePPtr m_Flare;
    float m_BounceIntensity;
    int32_t m_HaloHandle = 0;   // 0: no halo record
    int32_t m_FlareHandle = -1; // -1: no flare record
};

// The listed lights: a circular doubly linked list through the lights' own links.
class LightManager
{
public:
    LightManager();
    ~LightManager();

    // Appends at the tail (a light already listed is first unlinked).
    void AddLight(Light& light);
    void RemoveLight(Light& light);
    Light* GetFirst() const { return m_Head; }
    // Null after the last light.
    Light* GetNext(const Light& light) const { return light.listNext == m_Head ? nullptr : light.listNext; }
    int32_t GetLightCount() const { return m_Count; }
    // The listed lights in list order, side by side: light culling reads them every render
    // without following the links from light to light.
    Light* const* GetLights() const { return m_Lights.data(); }
    // The listed lights of `type` whose culling mask has bit (layer mod 32), in list order.
    dynamic_array<Light*> GetLightsOfTypeInLayer(int32_t type, int32_t layer) const;
    // The main directional light (with `usableOnly`, among those usable for every layer), or null.
    Light* FindMainLight(bool usableOnly) const;
    // Light culling's memory of the last cull, kept as long as the list.
    LightCullingMemory& GetCullingMemory() { return m_CullingMemory; }

private:
    Light* m_Head = nullptr;
    int32_t m_Count = 0;
    dynamic_array<Light*> m_Lights{kMemRenderer};
    LightCullingMemory m_CullingMemory;
};

void CreateLightManager();
void DestroyLightManager();
// Null before CreateLightManager.
LightManager* GetLightManager();

void RegisterClass_Light();
