#include <cstdlib>
#include <cstring>

#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

namespace
{
const char kMaterialsPrefix[] = "m_Materials.Array.data[";
const int32_t kMaterialClassID = 21;

Renderer* TargetRenderer(const BoundCurve& curve)
{
    return curve.targetObject != nullptr ? dynamic_cast<Renderer*>(curve.targetObject) : nullptr;
}
} // namespace

// ---- material references ---------------------------------------------------------------------

bool RendererAnimationBinding::CreateBinding(const char* attribute, bool isObjectReference,
                                             GenericBinding& outBinding) const
{
    if (!isObjectReference || std::strncmp(attribute, kMaterialsPrefix, sizeof(kMaterialsPrefix) - 1) != 0 ||
        std::strchr(attribute, ']') == nullptr)
        return false;
    const long index = std::strtol(attribute + sizeof(kMaterialsPrefix) - 1, nullptr, 10);
    if (index < 0 || index > 0x7FFFFFFF)
        return false;
    outBinding.attribute = static_cast<uint32_t>(index);
    return true;
}

int32_t RendererAnimationBinding::BindToTarget(Object*, const GenericBinding& binding, BoundCurve& outCurve) const
{
    outCurve.customValue = binding.attribute;
    return kMaterialClassID;
}

void RendererAnimationBinding::WriteObjectReference(const BoundCurve& curve, int32_t instanceID) const
{
    Renderer* renderer = TargetRenderer(curve);
    const uint64_t index = curve.customValue;
    if (renderer == nullptr || index >= uint64_t(renderer->GetMaterialCount()))
        return;
    renderer->SetMaterial(instanceID, static_cast<int32_t>(index));
}

int32_t RendererAnimationBinding::ReadObjectReference(const BoundCurve& curve) const
{
    Renderer* renderer = TargetRenderer(curve);
    const uint64_t index = curve.customValue;
    if (renderer == nullptr || index >= uint64_t(renderer->GetMaterialCount()))
        return 0;
    return renderer->GetMaterialInstanceID(static_cast<int32_t>(index));
}

// ---- receive shadows -------------------------------------------------------------------------

bool RendererReceiveShadowsBinding::CreateBinding(const char* attribute, bool isObjectReference,
                                                  GenericBinding& outBinding) const
{
    if (isObjectReference || std::strcmp(attribute, "m_ReceiveShadows") != 0)
        return false;
    outBinding.attribute = AnimationAttributeHash(attribute);
    return true;
}

int32_t RendererReceiveShadowsBinding::BindToTarget(Object* target, const GenericBinding&, BoundCurve&) const
{
    return target != nullptr && dynamic_cast<Renderer*>(target) != nullptr ? kBoundBool : kBoundNone;
}

float RendererReceiveShadowsBinding::ReadFloat(const BoundCurve& curve) const
{
    Renderer* renderer = TargetRenderer(curve);
    return renderer != nullptr && renderer->GetReceiveShadows() ? 1.0f : 0.0f;
}

void RendererReceiveShadowsBinding::WriteFloat(const BoundCurve& curve, float value) const
{
    if (Renderer* renderer = TargetRenderer(curve))
        renderer->SetReceiveShadows(value < -0.001f || value > 0.001f);
}

// ---- registrations ---------------------------------------------------------------------------

void RegisterRendererAnimationBindings()
{
    IAnimation* animation = GetTorvikAnimationInterface();
    if (animation == nullptr)
        return;
    static const RendererAnimationBinding s_Materials;
    static const RendererReceiveShadowsBinding s_ReceiveShadows;
    static const LightPropertyBinding s_Lights;
    static const RectTransformPropertyBinding s_RectTransforms;
    static const LineParametersPropertyBinding s_Lines(120);
    static const LineParametersPropertyBinding s_Trails(96);
    animation->RegisterCustomBinding(25, 21, &s_Materials);
    animation->RegisterCustomBinding(25, 26, &s_ReceiveShadows);
    animation->RegisterCustomBinding(108, 25, &s_Lights);
    animation->RegisterCustomBinding(224, 28, &s_RectTransforms);
    animation->RegisterCustomBinding(120, 29, &s_Lines);
    animation->RegisterCustomBinding(96, 30, &s_Trails);
}
