#include <cstdlib>
#include <cstring>

#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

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

// ---- material property values ---------------------------------------------------------------

namespace
{
const char kMaterialPropertyPrefix[] = "material.";
constexpr uint32_t kPropertyHashMask = 0x0FFFFFFFu;
constexpr uint32_t kComponentShift = 28;
constexpr uint32_t kColorChannelBit = 1u << 30;
constexpr uint32_t kWholeFloatBit = 1u << 31;
// A realtime lightmap index at or below this one is a lightmap (0xFFFE and 0xFFFF sample none).
constexpr uint16_t kLastRealtimeLightmap = 0xFFFD;

struct MaterialTarget
{
    FastPropertyName name;
    uint32_t flags; // the attribute's top four bits, moved to bits 28-31
};

MaterialTarget DecodeMaterialTarget(const BoundCurve& curve)
{
    MaterialTarget target;
    target.name.index = static_cast<int32_t>(static_cast<uint32_t>(curve.customValue));
    target.flags = static_cast<uint32_t>(curve.customValue >> 32) & 0xF0000000u;
    return target;
}

int ComponentOf(uint32_t flags)
{
    return static_cast<int>((flags >> kComponentShift) & 3u);
}

int32_t ComponentLetter(char letter)
{
    switch (letter)
    {
        case 'r':
        case 'x': return 0;
        case 'g':
        case 'y': return 1;
        case 'b':
        case 'z': return 2;
        case 'a':
        case 'w': return 3;
        default: return -1;
    }
}
} // namespace

bool RendererMaterialAnimationBinding::CreateBinding(const char* attribute, bool isObjectReference,
                                                     GenericBinding& outBinding) const
{
    if (isObjectReference || std::strncmp(attribute, kMaterialPropertyPrefix, sizeof(kMaterialPropertyPrefix) - 1) != 0)
        return false;
    const char* name = attribute + sizeof(kMaterialPropertyPrefix) - 1;
    const char* dot = std::strchr(name, '.');
    std::string property = dot != nullptr ? std::string(name, size_t(dot - name)) : std::string(name);
    if (property.empty())
        return false;
    uint32_t value = 0;
    if (dot == nullptr)
        value = kWholeFloatBit;
    else
    {
        // Exactly one component letter after the dot.
        const int32_t component = dot[1] != '\0' && dot[2] == '\0' ? ComponentLetter(dot[1]) : -1;
        if (component < 0)
            return false;
        value = static_cast<uint32_t>(component) << kComponentShift;
        if (std::strchr("rgba", dot[1]) != nullptr)
            value |= kColorChannelBit;
    }
    FastPropertyName interned;
    interned.Init(property.c_str());
    outBinding.attribute = value | (ComputePropertyNameHash(property.c_str()) & kPropertyHashMask);
    return true;
}

int32_t RendererMaterialAnimationBinding::BindToTarget(Object* target, const GenericBinding& binding,
                                                       BoundCurve& outCurve) const
{
    if (binding.isPPtrCurve != 0 || target == nullptr || dynamic_cast<Renderer*>(target) == nullptr)
        return kBoundNone;
    // The name was interned when the binding was made; a table started again since knows it no more.
    const int32_t name = FastPropertyName::FindByNameHash(binding.attribute & kPropertyHashMask);
    if (name == -1)
        return kBoundNone;
    outCurve.customValue = uint64_t(static_cast<uint32_t>(name)) | (uint64_t(binding.attribute & 0xF0000000u) << 32);
    return kBoundFloat;
}

float RendererMaterialAnimationBinding::ReadFloat(const BoundCurve& curve) const
{
    Renderer* renderer = TargetRenderer(curve);
    if (renderer == nullptr)
        return 0.0f;
    const MaterialTarget target = DecodeMaterialTarget(curve);
    const bool wholeFloat = (target.flags & kWholeFloatBit) != 0;
    const int component = ComponentOf(target.flags);
    if (const ShaderPropertySheet* sheet = renderer->GetRendererData().m_CustomProperties)
    {
        if (!wholeFloat)
        {
            const int32_t index = sheet->FindProperty(target.name, ShaderPropertySheet::kVectorType);
            if (index >= 0)
                return sheet->GetVector(index)[component];
        }
        else
        {
            const int32_t index = sheet->FindProperty(target.name, ShaderPropertySheet::kFloatType);
            if (index >= 0)
                return sheet->GetFloat(index);
        }
    }
    for (int32_t i = 0; i < renderer->GetMaterialCount(); ++i)
    {
        Material* material = renderer->GetSharedMaterial(i);
        if (material == nullptr || !material->HasProperty(target.name))
            continue;
        if (wholeFloat)
            return material->GetFloat(target.name);
        const ColorRGBAf colour = material->GetColor(target.name);
        const float channels[4] = {colour.r, colour.g, colour.b, colour.a};
        return channels[component];
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::WriteFloat(const BoundCurve& curve, float value) const
{
    Renderer* renderer = TargetRenderer(curve);
    if (renderer == nullptr)
        return;
    const MaterialTarget target = DecodeMaterialTarget(curve);
    ShaderPropertySheet& sheet = renderer->UnsharePropertySheet();
    const int component = ComponentOf(target.flags);
    if ((target.flags & kWholeFloatBit) != 0)
        sheet.SetFloat(target.name, 0, value);
    else
        sheet.SetVectorComponent(target.name, component, Vector4f(0, 0, 0, 0),
                                 (target.flags & kColorChannelBit) != 0 ? ShaderPropertySheet::kColorValue : 0u, value);
    sheet.ComputeHash();

    // Realtime global illumination takes the renderer's emission from these values: it is handed
    // the whole colour when the blue channel is written.
    static const FastPropertyName kEmissionColor("_EmissionColor");
    if (component != 2 || (target.flags & kWholeFloatBit) != 0 || target.name != kEmissionColor ||
        renderer->GetRendererData().m_LightmapIndexDynamic > kLastRealtimeLightmap)
        return;
    IEnlighten* gi = GetGIManagerInterface();
    const int32_t index = sheet.FindProperty(kEmissionColor, ShaderPropertySheet::kVectorType);
    if (gi == nullptr || index < 0)
        return;
    const Vector4f emission = sheet.GetVector(index);
    gi->UpdateRendererEmissiveColor(renderer->GetInstanceID(),
                                    ColorRGBAf(emission.x, emission.y, emission.z, emission.w));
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
    static const RendererMaterialAnimationBinding s_MaterialProperties;
    static const RendererReceiveShadowsBinding s_ReceiveShadows;
    static const LightPropertyBinding s_Lights;
    static const RectTransformPropertyBinding s_RectTransforms;
    static const LineParametersPropertyBinding s_Lines(120);
    static const LineParametersPropertyBinding s_Trails(96);
    animation->RegisterCustomBinding(25, 21, &s_Materials);
    animation->RegisterCustomBinding(25, 22, &s_MaterialProperties);
    animation->RegisterCustomBinding(25, 26, &s_ReceiveShadows);
    animation->RegisterCustomBinding(108, 25, &s_Lights);
    animation->RegisterCustomBinding(224, 28, &s_RectTransforms);
    animation->RegisterCustomBinding(120, 29, &s_Lines);
    animation->RegisterCustomBinding(96, 30, &s_Trails);
}
