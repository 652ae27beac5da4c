// Light, its shared record and the light manager's list.
#include "Runtime/Camera/Lights/Light.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Camera/Flares/Flare.h"
#include "Runtime/Camera/Flares/FlareManager.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture.h"

// ---- SharedLightData -----------------------------------------------------------------------------

SharedLightData::SharedLightData(MemLabelIdentifier label) : m_Label(label)
{
    Reset();
    cotanHalfSpotAngle = 3.7320507f;
    invCosHalfSpotAngle = 1.0352762f;
    finalColor = ColorRGBAf(1, 1, 1, 1);
    areaLightRange = 7.0533681f;
    shaderData = LightShaderData{};
    localToWorld.SetIdentity();
    worldToLocal.SetIdentity();
}

SharedLightData::SharedLightData(MemLabelIdentifier label, const SharedLightData& other)
    : ThreadSharedObject()
    , localToWorld(other.localToWorld)
    , m_Type(other.m_Type)
    , m_CullingMask(other.m_CullingMask)
    , m_Intensity(other.m_Intensity)
    , m_Range(other.m_Range)
    , m_SpotAngle(other.m_SpotAngle)
    , cotanHalfSpotAngle(other.cotanHalfSpotAngle)
    , invCosHalfSpotAngle(other.invCosHalfSpotAngle)
    , m_RenderMode(other.m_RenderMode)
    , m_Lightmapping(other.m_Lightmapping)
    , m_BakedIndex(other.m_BakedIndex)
    , hasCookie(other.hasCookie)
    , m_DrawHalo(other.m_DrawHalo)
    , ownerInstanceID(other.ownerInstanceID)
    , m_Color(other.m_Color)
    , m_AreaSize(other.m_AreaSize)
    , m_CookieSize(other.m_CookieSize)
    , m_Cookie(other.m_Cookie)
    , m_Shadows(other.m_Shadows)
    , shaderData(other.shaderData)
    , finalColor(other.finalColor)
    , areaLightRange(other.areaLightRange)
    , worldToLocal(other.worldToLocal)
    , m_Label(label)
{
}

void SharedLightData::Reset()
{
    m_Color = ColorRGBAf(1, 1, 1, 1);
    m_CullingMask = 0xFFFFFFFFu;
    m_Type = kLightPoint;
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_AreaSize = Vector2f(1.0f, 1.0f);
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_RenderMode = kLightRenderModeAuto;
    m_Lightmapping = kLightmappingDefault;
    m_DrawHalo = false;
    m_BakedIndex = -1;
    m_Cookie = PPtr<Texture>();
    m_Shadows = ShadowSettings();
}

void SharedLightData::UpdateTransform(const Transform& transform)
{
    localToWorld = transform.GetLocalToWorldMatrixNoScale();
    worldToLocal = transform.GetWorldToLocalMatrixNoScale();
}

void SharedLightData::CalculateLightType()
{
    LightShaderData& d = shaderData;
    d.type = m_Type;
    const Vector3f position = GetWorldPosition();
    const Vector3f forward = GetForward();
    const float quadratic = m_Range != 0.0f ? 25.0f / (m_Range * m_Range) : 0.0f;
    switch (m_Type)
    {
        case kLightSpot:
            d.position = Vector4f(position.x, position.y, position.z, 1.0f);
            d.spotDirection = Vector4f(forward.x, forward.y, forward.z, 0.0f);
            d.spotAngle = m_SpotAngle;
            d.quadAtten = quadratic;
            break;
        case kLightDirectional:
            d.position = Vector4f(forward.x, forward.y, forward.z, 0.0f);
            d.spotDirection = Vector4f(1, 0, 0, 0);
            d.quadAtten = 0.0f;
            d.spotAngle = -1.0f;
            break;
        case kLightPoint:
            d.position = Vector4f(position.x, position.y, position.z, 1.0f);
            d.spotDirection = Vector4f(1, 0, 0, 0);
            d.spotAngle = -1.0f;
            d.quadAtten = quadratic;
            break;
        case kLightArea: break;
        default: LogMessage("Unsupported light type", 0, "", __LINE__, kLogModeError, ownerInstanceID); break;
    }
    d.color =
        Vector4f(m_Intensity * m_Color.r, m_Intensity * m_Color.g, m_Intensity * m_Color.b, m_Intensity * m_Color.a);
    if (IsActiveColorSpaceLinear())
    {
        d.color.x = GammaToLinearSpace(d.color.x);
        d.color.y = GammaToLinearSpace(d.color.y);
        d.color.z = GammaToLinearSpace(d.color.z);
    }
    d.range = m_Type == kLightArea ? areaLightRange : m_Range;
}

void SharedLightData::Precalc()
{
    hasCookie = m_Cookie.Resolve() != nullptr;
    finalColor = ColorRGBAf(GammaToLinearSpace(m_Intensity * m_Color.r), GammaToLinearSpace(m_Intensity * m_Color.g),
                            GammaToLinearSpace(m_Intensity * m_Color.b), m_Intensity * m_Color.a);
    const float halfAngle = m_SpotAngle * 0.5f / 360.0f * 2.0f * 3.14159265358979f;
    const float c = std::cos(halfAngle);
    const float s = std::sin(halfAngle);
    cotanHalfSpotAngle = c / s;
    invCosHalfSpotAngle = 1.0f / c;
    // The area-light range comes first: the shader data's range reads it.
    areaLightRange = std::sqrt(m_Intensity / 0.005f - 1.0f) * std::max(m_AreaSize.x, m_AreaSize.y) * 0.5f;
    CalculateLightType();
}

void SharedLightData::CheckConsistency()
{
    if (Texture* cookie = m_Cookie.Resolve())
    {
        const bool isCube = cookie->GetType() == TypeOf<Cubemap>();
        if ((m_Type == kLightPoint) != isCube)
            m_Cookie = PPtr<Texture>();
        else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            LogMessage("Spotlight cookies must be square (width and height must be equal)", 0, "", __LINE__,
                       kLogModeError, ownerInstanceID);
            m_Cookie = PPtr<Texture>();
        }
    }
    m_Type = std::clamp(m_Type, 0, 3);
    const uint32_t bits = static_cast<uint32_t>(m_Lightmapping);
    if ((bits & 7u) == 0 || __builtin_popcount(bits) > 1)
        m_Lightmapping = kLightmappingDefault;
    m_Range = std::max(m_Range, 0.0f);
    m_AreaSize.x = std::max(m_AreaSize.x, 0.0f);
    m_AreaSize.y = std::max(m_AreaSize.y, 0.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    if (m_SpotAngle > 179.0f)
        m_SpotAngle = 179.0f;
    if (m_SpotAngle < 1.0f)
        m_SpotAngle = 1.0f;
    // A NaN passes std::clamp unchanged and would reach the shadow shaders: it takes the lower bound.
    const auto clampShadow = [](float value, float low, float high) {
        return std::isnan(value) ? low : std::clamp(value, low, high);
    };
    m_Shadows.m_Bias = clampShadow(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_NormalBias = clampShadow(m_Shadows.m_NormalBias, 0.0f, 3.0f);
    m_Shadows.m_NearPlane = clampShadow(m_Shadows.m_NearPlane, std::min(0.01f * m_Range, 0.1f), 10.0f);
    m_Shadows.m_Strength = clampShadow(m_Shadows.m_Strength, 0.0f, 1.0f);
}

// ---- LightManager ---------------------------------------------------------------------------------

namespace
{
LightManager* s_LightManager = nullptr;

void HandleTransformChanged(Component* receiver, int32_t, MessageData&)
{
    static_cast<Light*>(receiver)->OnTransformChanged();
}
} // namespace

LightManager::LightManager() = default;

LightManager::~LightManager()
{
    while (m_Head != nullptr)
        RemoveLight(*m_Head);
}

void LightManager::AddLight(Light& light)
{
    if (light.listNext != nullptr)
    {
        // The list head added to itself while alone stays as it is.
        if (&light == m_Head && m_Count == 1)
            return;
        RemoveLight(light);
    }
    if (m_Head == nullptr)
    {
        m_Head = &light;
        light.listNext = light.listPrevious = &light;
    }
    else
    {
        Light* tail = m_Head->listPrevious;
        tail->listNext = &light;
        light.listPrevious = tail;
        light.listNext = m_Head;
        m_Head->listPrevious = &light;
    }
    m_Lights.push_back(&light);
    ++m_Count;
}

void LightManager::RemoveLight(Light& light)
{
    if (light.listNext == nullptr)
        return;
    if (light.listNext == &light)
        m_Head = nullptr;
    else
    {
        light.listPrevious->listNext = light.listNext;
        light.listNext->listPrevious = light.listPrevious;
        if (m_Head == &light)
            m_Head = light.listNext;
    }
    light.listNext = light.listPrevious = nullptr;
    for (size_t i = 0; i < m_Lights.size(); ++i)
        if (m_Lights[i] == &light)
        {
            m_Lights.erase(m_Lights.begin() + i);
            break;
        }
    --m_Count;
}

dynamic_array<Light*> LightManager::GetLightsOfTypeInLayer(int32_t type, int32_t layer) const
{
    dynamic_array<Light*> out(kMemRenderer);
    const uint32_t bit = 1u << (static_cast<uint32_t>(layer) & 31u);
    for (Light* light = m_Head; light != nullptr; light = GetNext(*light))
        if (light->GetLightType() == type && (light->GetCullingMask() & bit) != 0)
            out.push_back(light);
    return out;
}

Light* LightManager::FindMainLight(bool usableOnly) const
{
    dynamic_array<Light*> directional(kMemTempAlloc);
    directional.reserve(8);
    for (Light* light = m_Head; light != nullptr; light = GetNext(*light))
        if (light->GetLightType() == kLightDirectional &&
            (!usableOnly || IsLightUsable(light->GetLightData(), 0xFFFFFFFFu)))
            directional.push_back(light);
    dynamic_array<const SharedLightData*> data(kMemTempAlloc);
    for (Light* light : directional)
        data.push_back(&light->GetLightData());
    const int32_t index = FindMainLightIndex(data.data(), static_cast<int32_t>(data.size()));
    return index >= 0 ? directional[index] : nullptr;
}

void CreateLightManager()
{
    if (s_LightManager == nullptr)
        s_LightManager = new LightManager();
}

void DestroyLightManager()
{
    delete s_LightManager;
    s_LightManager = nullptr;
}

LightManager* GetLightManager()
{
    return s_LightManager;
}

// ---- Light ----------------------------------------------------------------------------------------

IMPLEMENT_OBJECT_CLASS_FULL(Light, 108, "", false, &Light::InitializeClass, nullptr, &DestroyLightManager)
IMPLEMENT_OBJECT_SERIALIZE(Light)

void Light::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<Light>(), kOnTransformChanged, &HandleTransformChanged, nullptr);
    RegisterAllowNameConversion("Light", "m_IndirectIntensity", "m_BounceIntensity");
    // Lights are listed from the moment the class exists; the render settings' start-up would
    // otherwise be the only place that makes the list.
    CreateLightManager();
}

Light::Light(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_BounceIntensity(0.0f)
{
    m_SharedData = new (LabeledNew(sizeof(SharedLightData), label, kSharedLightDataAlignment, __FILE__, __LINE__))
        SharedLightData(label);
}

Light::~Light()
{
    if (m_SharedData != nullptr)
    {
        m_SharedData->Release(m_SharedData->GetMemoryLabel());
        m_SharedData = nullptr;
    }
}

void Light::CleanupBeforeDestroy()
{
    if (LightManager* manager = GetLightManager())
        manager->RemoveLight(*this);
    ReleaseEffectRecords();
    ForgetLightEvents(GetInstanceID());
    if (m_SharedData != nullptr)
    {
        m_SharedData->Release(m_SharedData->GetMemoryLabel());
        m_SharedData = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

void Light::UnshareLightData()
{
    if (m_SharedData->GetRefCount() == 1)
        return;
    const MemLabelIdentifier label = GetMemoryLabel();
    SharedLightData* copy =
        new (LabeledNew(sizeof(SharedLightData), label, kSharedLightDataAlignment, __FILE__, __LINE__))
            SharedLightData(label, *m_SharedData);
    m_SharedData->Release(m_SharedData->GetMemoryLabel());
    m_SharedData = copy;
}

void Light::Precalc()
{
    UnshareLightData();
    m_SharedData->Precalc();
    SetupHalo();
    SetupFlare();
}

void Light::SetFlare(int32_t flareInstanceID)
{
    m_Flare = FlarePPtr(flareInstanceID);
    SetupFlare();
}

void Light::SetupHalo()
{
    GameObject* go = GetGameObjectPtr();
    const SharedLightData& d = *m_SharedData;
    if (d.m_DrawHalo && go != nullptr && go->IsActiveInHierarchy() && GetEnabled())
    {
        if (m_HaloHandle == 0)
            m_HaloHandle = GetHaloManager().AddHalo();
        HaloRecord* halo = m_HaloHandle != 0 ? GetHaloManager().GetHalo(m_HaloHandle) : nullptr;
        if (halo == nullptr)
            return;
        const RenderSettings* settings = GetRenderSettings();
        const float strength = settings != nullptr ? settings->GetHaloStrength() : 0.5f;
        const ColorRGBAf color = d.m_Color * d.m_Intensity * LinearToGammaSpace(strength);
        halo->position = d.GetWorldPosition();
        halo->color = ColorRGBA32(ColorRGBAf(std::clamp(color.r, 0.0f, 1.0f), std::clamp(color.g, 0.0f, 1.0f),
                                             std::clamp(color.b, 0.0f, 1.0f), std::clamp(color.a, 0.0f, 1.0f)));
        halo->size = strength * (d.m_Type == kLightArea ? std::max(d.m_AreaSize.x, d.m_AreaSize.y) : d.m_Range);
        halo->layerMask = 1u << (go->GetLayer() & 31);
    }
    else if (m_HaloHandle != 0)
    {
        GetHaloManager().RemoveHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

void Light::SetupFlare()
{
    GameObject* go = GetGameObjectPtr();
    Object* flare = m_Flare.Resolve();
    if (flare != nullptr && flare->IsDerivedFrom<Flare>() && go != nullptr && go->IsActiveInHierarchy() && GetEnabled())
    {
        FlareManager& manager = GetFlareManager();
        if (m_FlareHandle == -1)
            m_FlareHandle = manager.AddFlare();
        const SharedLightData& d = *m_SharedData;
        FlareRecord& record = manager.GetRecord(m_FlareHandle);
        record.color = d.m_Color * d.m_Intensity;
        record.directional = d.m_Type == kLightDirectional;
        record.position = record.directional ? d.GetForward() : d.GetWorldPosition();
        record.flare = flare->GetInstanceID();
        record.layerMask = 1u << (go->GetLayer() & 31);
        record.ignoreLayers = (1u << 1) | (1u << 2);
        const RenderSettings* settings = GetRenderSettings();
        record.strength = settings != nullptr ? settings->GetFlareStrength() : 1.0f;
        record.fadeSpeed = settings != nullptr ? settings->GetFlareFadeSpeed() : 3.0f;
    }
    else if (m_FlareHandle != -1)
    {
        GetFlareManager().RemoveFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

void Light::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    UnshareLightData();
    m_SharedData->ownerInstanceID = GetInstanceID();
    if ((mode & 1) == 0 && GetEnabled())
    {
        GameObject* go = GetGameObjectPtr();
        if (go != nullptr && go->IsActiveInHierarchy())
            if (Transform* transform = static_cast<Transform*>(go->GetTransformComponent()))
                m_SharedData->UpdateTransform(*transform);
    }
    Precalc();
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    UnshareLightData();
    m_SharedData->CheckConsistency();
}

void Light::ResetToDefaults()
{
    Super::ResetToDefaults();
    UnshareLightData();
    m_SharedData->Reset();
    m_BounceIntensity = 1.0f;
}

void Light::AddToManager()
{
    UnshareLightData();
    if (GameObject* go = GetGameObjectPtr())
        if (Transform* transform = static_cast<Transform*>(go->GetTransformComponent()))
            m_SharedData->UpdateTransform(*transform);
    m_SharedData->ownerInstanceID = GetInstanceID();
    if (LightManager* manager = GetLightManager())
        manager->AddLight(*this);
    SetupHalo();
    SetupFlare();
}

void Light::RemoveFromManager()
{
    if (LightManager* manager = GetLightManager())
        manager->RemoveLight(*this);
    ReleaseEffectRecords();
}

void Light::ReleaseEffectRecords()
{
    if (m_HaloHandle != 0)
        GetHaloManager().RemoveHalo(m_HaloHandle);
    m_HaloHandle = 0;
    if (m_FlareHandle != -1)
        GetFlareManager().RemoveFlare(m_FlareHandle);
    m_FlareHandle = -1;
}

void Light::OnTransformChanged()
{
    if (listNext == nullptr)
        return;
    UnshareLightData();
    if (GameObject* go = GetGameObjectPtr())
        if (Transform* transform = static_cast<Transform*>(go->GetTransformComponent()))
            m_SharedData->UpdateTransform(*transform);
    Precalc();
}

void Light::SetColor(const ColorRGBAf& color)
{
    UnshareLightData();
    m_SharedData->m_Color = color;
    Precalc();
}

void Light::SetIntensity(float intensity)
{
    intensity = intensity < 0.0f ? 0.0f : (intensity > 8.0f ? 8.0f : intensity);
    UnshareLightData();
    m_SharedData->m_Intensity = intensity;
    Precalc();
}

// The remaining setters follow the same path: private copy, store, derived values again.
#define QUELLIN_LIGHT_SETTER(Name, Type, Field) \
    void Light::Set##Name(Type value)           \
    {                                           \
        UnshareLightData();                     \
        m_SharedData->Field = value;            \
        Precalc();                              \
    }
QUELLIN_LIGHT_SETTER(LightType, int32_t, m_Type)
QUELLIN_LIGHT_SETTER(Range, float, m_Range)
QUELLIN_LIGHT_SETTER(SpotAngle, float, m_SpotAngle)
QUELLIN_LIGHT_SETTER(CullingMask, uint32_t, m_CullingMask)
QUELLIN_LIGHT_SETTER(RenderMode, int32_t, m_RenderMode)
QUELLIN_LIGHT_SETTER(Lightmapping, int32_t, m_Lightmapping)
QUELLIN_LIGHT_SETTER(BakedIndex, int32_t, m_BakedIndex)
QUELLIN_LIGHT_SETTER(ShadowType, int32_t, m_Shadows.m_Type)
QUELLIN_LIGHT_SETTER(ShadowNearPlane, float, m_Shadows.m_NearPlane)
QUELLIN_LIGHT_SETTER(CookieSize, float, m_CookieSize)
QUELLIN_LIGHT_SETTER(AreaSize, const Vector2f&, m_AreaSize)
#undef QUELLIN_LIGHT_SETTER

void Light::SetShadowStrength(float strength)
{
    UnshareLightData();
    m_SharedData->m_Shadows.m_Strength = strength;
}

void Light::SetCookie(Texture* cookie)
{
    UnshareLightData();
    m_SharedData->m_Cookie = PPtr<Texture>(cookie);
    Precalc();
}

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    if constexpr (TransferFunction::IsReading())
        UnshareLightData();
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
        UnshareLightData();
    SharedLightData& d = *m_SharedData;
    transfer.Transfer(d.m_Type, "m_Type");
    transfer.Transfer(d.m_Color, "m_Color");
    transfer.Transfer(d.m_Intensity, "m_Intensity");
    transfer.Transfer(d.m_Range, "m_Range");
    transfer.Transfer(d.m_SpotAngle, "m_SpotAngle");
    if (!transfer.IsVersionSmallerOrEqual(2))
        transfer.Transfer(d.m_CookieSize, "m_CookieSize");
    else
        d.m_CookieSize = 2.0f * d.m_SpotAngle;
    transfer.Transfer(d.m_Shadows, "m_Shadows");
    transfer.Transfer(d.m_Cookie, "m_Cookie");
    transfer.Transfer(d.m_DrawHalo, "m_DrawHalo");
    transfer.Align();
    if (transfer.IsVersionSmallerOrEqual(6))
    {
        bool actuallyLightmapped = d.m_BakedIndex >= 0;
        transfer.Transfer(actuallyLightmapped, "m_ActuallyLightmapped");
        d.m_BakedIndex = actuallyLightmapped ? -1 : -2;
    }
    else
        transfer.Transfer(d.m_BakedIndex, "m_BakedIndex", 0x800001);
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(d.m_RenderMode, "m_RenderMode");
    BitField mask(d.m_CullingMask);
    transfer.Transfer(mask, "m_CullingMask", 0x400001);
    d.m_CullingMask = mask.m_Bits;
    transfer.Transfer(d.m_Lightmapping, "m_Lightmapping");
    transfer.Transfer(d.m_AreaSize, "m_AreaSize", 0x200000);
    transfer.Transfer(m_BounceIntensity, "m_BounceIntensity");
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        d.m_Intensity *= 2.0f;
        if (IsActiveColorSpaceLinear())
            d.m_Intensity = LinearToGammaSpace(d.m_Intensity);
    }
}
