#include "Runtime/ParticleModules/LightsModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/ParticleModules/ColorBySpeedModule.h"
#include "Runtime/ParticleModules/ColorModule.h"
#include "Runtime/ParticleModules/ParticleLightNode.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleModules/SizeBySpeedModule.h"
#include "Runtime/ParticleModules/SizeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

void LightsModule::Reset()
{
    enabled = false;
    ratio = 0.0f;
    randomDistribution = true;
    color = true;
    range = true;
    intensity = true;
    rangeCurve.SetScalar(1.0f);
    intensityCurve.SetScalar(1.0f);
    maxLights = 20;
    ratioAccumulator = 0.0f;
    lastLightInstanceID = 0;
    MoveActiveToSpare();
}

void LightsModule::CheckConsistency()
{
    ratio = ratio < 0.0f ? 0.0f : ratio > 1.0f ? 1.0f : ratio;
    rangeCurve.SetScalar(std::max(rangeCurve.scalar, 0.0f));
    intensityCurve.SetScalar(std::max(intensityCurve.scalar, 0.0f));
    if (maxLights < 0)
        maxLights = 0;
}

LightsModule::~LightsModule()
{
    Cleanup();
}

void LightsModule::MoveActiveToSpare()
{
    for (ParticleLightNode* node : m_ActiveLights)
        m_SpareLights.push_back(node);
    m_ActiveLights.clear();
}

void LightsModule::Prepare(ParticleSystemRuntimeState& state)
{
    Object* object = light.Resolve();
    Light* templateLight = object != nullptr && object->IsDerivedFrom<Light>() ? static_cast<Light*>(object) : nullptr;
    if (templateLight == nullptr)
        return;
    SharedLightData* data = templateLight->GetSharedLightData();
    data->AddRef();
    if (state.templateLightData != nullptr)
        state.templateLightData->Release(state.templateLightData->GetMemoryLabel());
    state.templateLightData = data;
    if (templateLight->GetInstanceID() != lastLightInstanceID)
    {
        MoveActiveToSpare();
        lastLightInstanceID = templateLight->GetInstanceID();
    }
}

void LightsModule::Start(ParticleSystemParticles& particles, size_t first, size_t newCount)
{
    ParticleBitArray& bits = particles.lightBits;
    const size_t count = particles.GetParticleCount();
    if (bits.bitCount < count)
        bits.Resize(count);
    for (size_t i = first; i < count; ++i)
    {
        bool lit = false;
        if (randomDistribution)
        {
            if (ratio != 0.0f)
                lit = Random01(random.Get()) <= ratio;
        }
        else if (newCount > 0)
        {
            --newCount;
            ratioAccumulator += ratio;
            if (ratioAccumulator >= 1.0f)
            {
                lit = true;
                ratioAccumulator -= 1.0f;
            }
        }
        bits.Set(i, lit);
    }
}

namespace
{
float CubeRoot(float x)
{
    return std::pow(x, 0.33333334f);
}

float Channel(uint8_t c)
{
    return static_cast<float>(c) / 255.0f;
}
} // namespace

void LightsModule::UpdatePostSimulation(const ParticleSystemMainSettings& settings,
                                        const ParticleSystemRuntimeState& state,
                                        const ParticleSystemParticles& particles, const ParticleRenderGroup& modules,
                                        bool meshSizing)
{
    MoveActiveToSpare();
    const SharedLightData* T = state.templateLightData;
    if (T == nullptr)
        return;
    const bool worldSpace = settings.moveWithTransform == kSimulationSpaceWorld;
    Matrix4x4f M;
    if (worldSpace)
        M.SetIdentity();
    else
        M = state.localToWorld;
    const bool sizing3D = particles.uses3DSize && meshSizing;
    const Vector3f& scale = state.simulationScale;
    float systemScale = CubeRoot(std::fabs(scale.x * scale.y * scale.z));
    if (!(systemScale > 1e-5f))
        systemScale = 1e-5f;
    const size_t count = std::min(particles.GetParticleCount(), particles.lightBits.bitCount);
    for (size_t i = 0; i < count; ++i)
    {
        if (!particles.lightBits.Get(i))
            continue;
        ParticleLightNode* node;
        if (m_SpareLights.empty())
            node = ParticleLightNode::Create(*T);
        else
        {
            node = m_SpareLights.back();
            m_SpareLights.pop_back();
        }
        m_ActiveLights.push_back(node);

        ParticleRecord R;
        particles.CopyToParticleRecords(i, 1, &R);
        const Vector3f p = M.MultiplyPoint3(R.position);
        if (T->m_Type == kLightPoint)
            node->localToWorld.SetTranslate(p);
        else
        {
            Vector3f d = R.velocity + R.animatedVelocity;
            const float length = Magnitude(d);
            d = length > 1e-5f ? d / length : Vector3f(1, 0, 0);
            const Vector3f turned = M.MultiplyVector3(d);
            Quaternionf q;
            // A direction that has no look rotation (a zero scale axis) keeps the identity.
            if (!LookRotationToQuaternion(turned, Vector3f(0, 1, 0), &q) &&
                !LookRotationToQuaternion(turned, Vector3f(1, 0, 0), &q))
                q = Quaternionf::identity();
            node->localToWorld.SetTR(p, q);
        }
        Matrix4x4f::InvertAffine(node->localToWorld, node->worldToLocal);

        const float age = R.startLifetime != 0.0f ? (R.startLifetime - R.remainingLifetime) / R.startLifetime : 0.0f;
        const float rangeValue = rangeCurve.Evaluate(age, RandomFromParticleSeed(R.randomSeed, 0xAAA0982Au));
        const float intensityValue = intensityCurve.Evaluate(age, RandomFromParticleSeed(R.randomSeed, 0x5B5B290Au));
        node->m_Color = T->m_Color;
        node->m_Intensity = intensityValue * T->m_Intensity;
        if (color || intensity)
        {
            ColorRGBA32 c;
            __builtin_memcpy(&c, &R.color, 4);
            if (modules.color != nullptr && modules.color->enabled)
                modules.color->EvaluateSingle(R, c);
            if (modules.colorBySpeed != nullptr && modules.colorBySpeed->enabled)
                modules.colorBySpeed->EvaluateSingle(R, c);
            if (color)
                node->m_Color = ColorRGBAf(Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a));
            if (intensity)
                node->m_Intensity = node->m_Intensity * static_cast<float>(c.a) / 255.0f;
        }
        float base = T->m_Type == kLightArea ? T->areaLightRange : T->m_Range;
        if (range)
        {
            Vector3f s = R.size;
            if (modules.size != nullptr && modules.size->enabled)
                modules.size->EvaluateSingle(R, particles.uses3DSize, s);
            if (modules.sizeBySpeed != nullptr && modules.sizeBySpeed->enabled)
                modules.sizeBySpeed->EvaluateSingle(R, particles.uses3DSize, s);
            const float f = sizing3D ? CubeRoot(s.x * s.y * s.z) : particles.uses3DSize ? std::sqrt(s.x * s.y) : s.x;
            base *= f;
        }
        node->m_Range = (systemScale * rangeValue) * base;
        node->m_Type = T->m_Type;
        node->m_CullingMask = T->m_CullingMask;
        node->m_SpotAngle = T->m_SpotAngle;
        node->m_Shadows = T->m_Shadows;
        node->m_Cookie = T->m_Cookie;
        node->m_DrawHalo = T->m_DrawHalo;
    }
}

void LightsModule::SubmitLights(const CameraDepthRecord& depth, const LightCullingParameters& parameters,
                                ActiveLights& active, int64_t& counter, int32_t lightType)
{
    Object* object = light.Resolve();
    Light* templateLight = object != nullptr && object->IsDerivedFrom<Light>() ? static_cast<Light*>(object) : nullptr;
    if (templateLight == nullptr || templateLight->GetLightType() != lightType)
        return;
    // The template's own checks (area lights among the refused) hold for all of its nodes.
    if (!IsLightUsable(templateLight->GetLightData(), parameters.cullingMask))
        return;
    int32_t added = 0;
    for (ParticleLightNode* node : m_ActiveLights)
    {
        node->Precalc();
        const Vector3f centre = node->GetWorldPosition();
        const float radius = node->m_Type == kLightArea ? node->areaLightRange : node->m_Range;
        // Culled as light culling culls a listed light: a spot by the sphere round its cone.
        const float cullRadius = node->m_Type == kLightSpot ? node->m_Range * node->invCosHalfSpotAngle : radius;
        const float behind = DistanceBehindPlanes(centre, parameters.cullingPlanes, parameters.cullingPlaneCount);
        if (!(behind < cullRadius))
            continue;
        Rectf rects[2];
        int32_t eyeMask = 0;
        CalculateLightScreenRects(parameters, *node, rects, eyeMask);
        if (eyeMask == 0)
            continue;
        ActiveLight& record = active.Add();
        SetupLocalActiveLight(depth, parameters, centre, radius, rects, parameters.stereo, true, record, *node, 1.0f);
        ++counter;
        if (++added == maxLights)
            break;
    }
}

void LightsModule::FinishNodes()
{
    const int32_t templateID = lastLightInstanceID;
    for (ParticleLightNode* node : m_ActiveLights)
        node->AssignIdentity(templateID);
    for (ParticleLightNode* node : m_SpareLights)
        node->AssignIdentity(templateID);
}

void LightsModule::Clear(ParticleSystemRuntimeState& state)
{
    if (state.templateLightData == nullptr)
        return;
    state.templateLightData->Release(state.templateLightData->GetMemoryLabel());
    state.templateLightData = nullptr;
}

void LightsModule::Cleanup()
{
    for (ParticleLightNode* node : m_ActiveLights)
        node->Release(kMemParticles);
    for (ParticleLightNode* node : m_SpareLights)
        node->Release(kMemParticles);
    m_ActiveLights.clear();
    m_SpareLights.clear();
}
