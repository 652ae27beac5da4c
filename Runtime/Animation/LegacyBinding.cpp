#include "Runtime/Animation/LegacyBinding.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

namespace
{
const int32_t kGameObjectClassID = 1;
const int32_t kTransformClassID = 4;
const int32_t kMaterialClassID = 21;
const float kWeightEpsilon = 0.0001f;

uint32_t ElfHash(const char* text)
{
    uint32_t h = 0;
    for (const signed char* c = reinterpret_cast<const signed char*>(text); *c != 0; ++c)
    {
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(*c));
        const uint32_t g = h & 0xF0000000u;
        h = h ^ g ^ (g >> 24);
    }
    return h;
}

// The identity of a clip curve: kind of record, class, path, attribute, script.
struct CurveIdentity
{
    uint32_t hash;
    int32_t classID;
    const char* path;
    const char* attribute;
    int32_t script;

    bool operator==(const CurveIdentity& o) const
    {
        return hash == o.hash && classID == o.classID && script == o.script && std::strcmp(path, o.path) == 0 &&
               std::strcmp(attribute, o.attribute) == 0;
    }
};

struct IdentityHasher
{
    size_t operator()(const CurveIdentity& identity) const { return identity.hash; }
};

// Calls fn(identity, record pointer, kind) for each curve of the clip in binding order.
template<class Fn>
void ForEachClipCurve(AnimationClip& clip, Fn fn)
{
    auto identity = [](auto& record, int32_t classID, const char* attribute, int32_t script) {
        if (record.hash == 0)
            record.hash = LegacyBinding::CurveIdentityHash(record.path.c_str(), attribute);
        return CurveIdentity{record.hash, classID, record.path.c_str(), attribute, script};
    };
    for (QuaternionCurve& record : clip.GetRotationCurves())
        fn(identity(record, kTransformClassID, "m_LocalRotation", 0), &record, record.curve);
    for (Vector3Curve& record : clip.GetEulerCurves())
        fn(identity(record, kTransformClassID, "m_LocalEuler", 0), &record, record.curve);
    for (Vector3Curve& record : clip.GetPositionCurves())
        fn(identity(record, kTransformClassID, "m_LocalPosition", 0), &record, record.curve);
    for (Vector3Curve& record : clip.GetScaleCurves())
        fn(identity(record, kTransformClassID, "m_LocalScale", 0), &record, record.curve);
    for (FloatCurve& record : clip.GetFloatCurves())
        fn(identity(record, record.classID, record.attribute.c_str(), record.script.GetInstanceID()), &record,
           record.curve);
}

template<class Curve>
bool IsUsable(const Curve& curve)
{
    if (curve.GetKeyCount() == 0)
        return false;
    const std::pair<float, float> range = curve.GetRange();
    return std::isfinite(range.first) && std::isfinite(range.second);
}

Transform* FindPath(Transform& root, const char* path)
{
    if (path[0] == 0)
        return &root;
    return root.Find(path, false);
}

bool AcceptsTransform(const AnimationState& state, Transform* transform)
{
    const std::map<int32_t, bool>& mixing = state.GetMixingTransforms();
    if (mixing.empty())
        return true;
    for (Transform* t = transform; t != nullptr; t = t->GetParent())
    {
        auto found = mixing.find(t->GetInstanceID());
        if (found != mixing.end() && (t == transform || found->second))
            return true;
    }
    return false;
}

void CollectBoundTransforms(Transform& node, const std::unordered_map<Transform*, bool>& marked,
                            dynamic_array<Transform*>& out)
{
    if (marked.count(&node) != 0)
    {
        out.push_back(&node);
        return;
    }
    for (int32_t i = 0; i < node.GetChildrenCount(); ++i)
        CollectBoundTransforms(node.GetChild(i), marked, out);
}

bool IsTransformType(uint32_t type)
{
    return type >= kLegacyPosition && type <= kLegacyEuler;
}

Quaternionf EulerDegrees(const Vector3f& degrees)
{
    return EulerToQuaternion(degrees * 0.017453292f, kOrderZXY);
}

Quaternionf SampleRotation(uint32_t type, const void* record, float time)
{
    if (type == kLegacyRotation)
        return static_cast<const QuaternionCurve*>(record)->curve.EvaluateClamp(time);
    return EulerDegrees(static_cast<const Vector3Curve*>(record)->curve.EvaluateClamp(time));
}

Quaternionf FirstKeyRotation(uint32_t type, const void* record)
{
    if (type == kLegacyRotation)
        return static_cast<const QuaternionCurve*>(record)->curve.GetKey(0).value;
    return EulerDegrees(static_cast<const Vector3Curve*>(record)->curve.GetKey(0).value);
}

// Layer weights for one bound curve: candidates in state order, contributing ones with weight.
// Writes the final, normalised weights into `out` (0 for non-contributing candidates).
void ComputeLayerWeights(AnimationState* const* candidates, const bool* contributes, int32_t count, float* out)
{
    std::vector<int32_t> groups(size_t(count), 0);
    int32_t group = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (i > 0 && contributes[i] && candidates[i]->GetLayer() != candidates[i - 1]->GetLayer())
            ++group;
        groups[size_t(i)] = group;
    }
    std::vector<float> sums(size_t(group) + 1, 0.0f);
    for (int32_t i = 0; i < count; ++i)
        if (contributes[i])
            sums[size_t(groups[size_t(i)])] += candidates[i]->GetWeight();
    std::vector<float> factors(sums.size(), 0.0f);
    float remaining = 1.0f;
    for (size_t g = 0; g < sums.size(); ++g)
    {
        factors[g] = remaining / std::max(sums[g], 1.0f);
        remaining = remaining - sums[g] * remaining;
        if (!(remaining > 0.0f))
            remaining = 0.0f;
    }
    float total = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        out[i] = contributes[i] ? factors[size_t(groups[size_t(i)])] * candidates[i]->GetWeight() : 0.0f;
        total += out[i];
    }
    for (int32_t i = 0; i < count; ++i)
        out[i] = total > kWeightEpsilon ? out[i] / total : 0.0f;
}

void WriteBlended(const LegacyBoundCurve& bound, size_t index, AnimationState* const* states, const float* weights,
                  int32_t count)
{
    // Only position, rotation and scale curves bind a transform; the target of the others is
    // whatever component they drive.
    auto transform = [&bound] { return static_cast<Transform*>(bound.target); };
    switch (bound.type)
    {
        case kLegacyPosition:
        case kLegacyScale:
        {
            Vector3f v = Vector3f::zero();
            for (int32_t k = 0; k < count; ++k)
            {
                const void* record = (*states[k]->GetCurves())[index];
                v += static_cast<const Vector3Curve*>(record)->curve.EvaluateClamp(states[k]->GetWrappedTime()) *
                     weights[k];
            }
            if (bound.type == kLegacyPosition)
                transform()->SetLocalPosition(v);
            else
                transform()->SetLocalScale(v);
            break;
        }
        case kLegacyRotation:
        case kLegacyEuler:
        {
            Quaternionf a(0.0f, 0.0f, 0.0f, 0.0f);
            for (int32_t k = 0; k < count; ++k)
            {
                const void* record = (*states[k]->GetCurves())[index];
                const Quaternionf q = SampleRotation(bound.type, record, states[k]->GetWrappedTime());
                const float s = Dot(a, q) < 0.0f ? -1.0f : 1.0f;
                for (int c = 0; c < 4; ++c)
                    a[c] += s * weights[k] * q[c];
            }
            const float length = std::sqrt(Dot(a, a));
            transform()->SetLocalRotation(length < 0.00001f ? Quaternionf::identity() : a / length);
            break;
        }
        default:
        {
            float v = 0.0f;
            for (int32_t k = 0; k < count; ++k)
            {
                const void* record = (*states[k]->GetCurves())[index];
                v += weights[k] *
                     static_cast<const FloatCurve*>(record)->curve.EvaluateClamp(states[k]->GetWrappedTime());
            }
            LegacyBinding::ApplyFloat(bound, v);
            break;
        }
    }
}

bool HasCurve(const AnimationState& state, size_t index)
{
    const AnimationState::Curves* curves = state.GetCurves();
    return curves != nullptr && index < curves->size() && (*curves)[index] != nullptr;
}

bool IsNormalActive(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.IsEnabled() && state.GetWeight() > kWeightEpsilon &&
           state.GetBlendMode() == AnimationState::kBlendNormal;
}
// The enabled flag ("m_Enabled") of any component that has one (behaviours, renderers), for
// classes whose own binding does not take it.
class EnabledPropertyBinding : public IAnimationBinding
{
public:
    float ReadFloat(const BoundCurve& curve) const override
    {
        return static_cast<Component*>(curve.targetObject)->GetEnabled() ? 1.0f : 0.0f;
    }
    void WriteFloat(const BoundCurve& curve, float value) const override
    {
        Component& component = *static_cast<Component*>(curve.targetObject);
        const bool enabled = value < -0.001f || value > 0.001f;
        if (component.GetEnabled() != enabled)
            component.SetEnabled(enabled);
    }
    bool CreateBinding(const char* attribute, bool isObjectReference, GenericBinding& out) const override
    {
        if (isObjectReference || std::strcmp(attribute, "m_Enabled") != 0)
            return false;
        out.attribute = AnimationAttributeHash(attribute);
        out.isPPtrCurve = 0;
        return true;
    }
    int32_t BindToTarget(Object* target, const GenericBinding&, BoundCurve& out) const override
    {
        if (target == nullptr || !target->IsDerivedFrom<Component>() ||
            !static_cast<Component*>(target)->HasEnabledProperty())
            return kBoundNone;
        out.targetObject = target;
        return kBoundBool;
    }
};
const EnabledPropertyBinding s_EnabledBinding;

// Binds a property of a class other than game objects, transforms and materials: the enabled
// flag of the first component of the class that has one, else whatever the registry binds
// (float and bool fields and custom float bindings; object references are not animated here).
bool BindOther(const CurveIdentity& identity, GameObject& owner, BoundCurve& curve, int32_t& kind)
{
    const RTTI* type = identity.classID >= 0 && identity.classID < AnimationBindingRegistry::kClassTableSize
                           ? TypeManager::Get().ClassIDToRTTI(identity.classID)
                           : nullptr;
    if (type == nullptr)
        return false;
    if (std::strcmp(identity.attribute, "m_Enabled") == 0)
    {
        for (int32_t c = 0; c < owner.GetComponentCount(); ++c)
        {
            Component& candidate = owner.GetComponentAtIndex(c);
            if (!candidate.IsDerivedFrom(type) || !candidate.HasEnabledProperty())
                continue;
            curve = BoundCurve();
            curve.targetObject = &candidate;
            curve.customBinding = &s_EnabledBinding;
            kind = kBoundBool;
            return true;
        }
    }
    const GenericBinding binding = AnimationBindingRegistry::CreateGenericBinding(
        identity.path, identity.classID, identity.script, identity.attribute, false);
    kind = AnimationBindingRegistry::BindProperty(binding, owner, curve);
    return kind != kBoundNone && curve.targetObject != nullptr &&
           (curve.customBinding != nullptr || curve.bindType == kLegacyFloatField ||
            curve.bindType == kLegacyBoolField);
}
} // namespace

namespace LegacyBinding
{
uint32_t CurveIdentityHash(const char* path, const char* attribute)
{
    const uint32_t h = ElfHash(path) ^ 4u ^ ElfHash(attribute);
    return h < 2 ? 2 : h;
}

bool BindProperty(int32_t classID, Object& target, const char* attribute, void*& outAddress, uint32_t& outType,
                  int32_t* outProperty)
{
    outAddress = nullptr;
    outType = kLegacyUnbound;
    if (classID == kGameObjectClassID)
    {
        if (std::strcmp(attribute, "m_IsActive") != 0)
            return false;
        outAddress = &target;
        outType = kLegacyGameObjectActive;
        return true;
    }
    if (classID == kTransformClassID)
    {
        static const char* const kNames[] = {"m_LocalPosition", "m_LocalRotation", "m_LocalScale", "m_LocalEuler"};
        for (uint32_t i = 0; i < 4; ++i)
            if (std::strcmp(attribute, kNames[i]) == 0)
            {
                outAddress = &target;
                outType = i + 1;
                return true;
            }
        return false;
    }
    if (classID != kMaterialClassID)
        return false;
    // "[n].name", "name", "name.r", "name.x", "name.offset.x", "name.scale.y" ...
    uintptr_t materialIndex = 0;
    const char* rest = attribute;
    if (rest[0] == '[')
    {
        const char* dot = std::strchr(rest, '.');
        if (dot == nullptr)
            return false;
        materialIndex = std::strtoul(rest + 1, nullptr, 10);
        rest = dot + 1;
    }
    const char* dot = std::strchr(rest, '.');
    uint32_t kind = kLegacyMaterialFloat;
    uint32_t component = 0;
    std::string name(rest);
    if (dot != nullptr)
    {
        name.assign(rest, size_t(dot - rest));
        const char chooser = dot[1];
        const char last = attribute[std::strlen(attribute) - 1];
        const bool single = dot[1] != 0 && dot[2] == 0;
        if ((chooser == 'r' && single) || chooser == 'x')
            kind = kLegacyMaterialColor, component = 0;
        else if (chooser == 'g' || chooser == 'y')
            kind = kLegacyMaterialColor, component = 1;
        else if (chooser == 'b' || chooser == 'z')
            kind = kLegacyMaterialColor, component = 2;
        else if (chooser == 'a' || chooser == 'w')
            kind = kLegacyMaterialColor, component = 3;
        else if (chooser == 'o')
            kind = kLegacyMaterialScaleOffset, component = last == 'x' ? 2 : 3;
        else if (chooser == 's')
            kind = kLegacyMaterialScaleOffset, component = last == 'x' ? 0 : 1;
        else
            return false;
    }
    const FastPropertyName property(name.c_str());
    outAddress = reinterpret_cast<void*>(materialIndex);
    outType = kind | ((uint32_t(property.index) & 0xFFFFFFu) << 4) | (component << 28);
    if (outProperty != nullptr)
        *outProperty = property.index;
    return true;
}

void ApplyFloat(const LegacyBoundCurve& bound, float value)
{
    const bool on = value < -0.001f || value > 0.001f;
    if (bound.customBinding != nullptr)
    {
        BoundCurve curve;
        curve.customValue = bound.customValue;
        curve.customBinding = bound.customBinding;
        curve.targetObject = bound.target;
        bound.customBinding->WriteFloat(curve, value);
        return;
    }
    const uint32_t kind = bound.type & 0xF;
    switch (kind)
    {
        case kLegacyGameObjectActive: static_cast<GameObject*>(bound.target)->SetActive(on); return;
        case kLegacyBoolField: *static_cast<uint8_t*>(bound.targetAddress) = on ? 1 : 0; return;
        case kLegacyFloatField: *static_cast<float*>(bound.targetAddress) = value; return;
        case kLegacyMaterialFloat:
        case kLegacyMaterialColor:
        case kLegacyMaterialScaleOffset:
        {
            Renderer* renderer = static_cast<Renderer*>(bound.target);
            const int32_t index = static_cast<int32_t>(reinterpret_cast<uintptr_t>(bound.targetAddress));
            if (index >= renderer->GetMaterialCount())
                return;
            Material* material = renderer->GetMaterialArray(index, 0);
            if (material == nullptr)
                return;
            FastPropertyName property;
            property.index = static_cast<int32_t>(bound.customValue); // the whole identifier
            const int component = static_cast<int>(bound.type >> 28);
            if (kind == kLegacyMaterialFloat)
                material->SetFloat(property, value);
            else if (kind == kLegacyMaterialColor)
                material->SetColorComponent(property, component, value);
            else
            {
                Vector4f st = material->GetTextureScaleAndOffset(property);
                st[component] = value;
                material->SetTextureScaleAndOffset(property, Vector2f(st.x, st.y), Vector2f(st.z, st.w));
            }
            return;
        }
        default: return;
    }
}

void Rebuild(Animation& component)
{
    Animation::States& states = component.GetStates();
    dynamic_array<LegacyBoundCurve>& bound = component.GetBoundCurves();
    GameObject* owner = component.GetGameObjectPtr();
    Transform* root = owner != nullptr ? owner->QueryComponent<Transform>() : nullptr;
    if (root == nullptr)
    {
        component.GetActiveStateCount() = 0;
        component.SetDirtyBits(component.GetDirtyBits() & ~Animation::kRebuildBindings);
        return;
    }

    std::unordered_map<CurveIdentity, size_t, IdentityHasher> indices;
    std::vector<CurveIdentity> identities;
    for (AnimationState* state : states)
        if (AnimationClip* clip = state->GetClip())
            ForEachClipCurve(*clip, [&](const CurveIdentity& identity, const void*, const auto&) {
                if (indices.emplace(identity, identities.size()).second)
                    identities.push_back(identity);
            });

    bound.clear_dealloc();
    bound.resize_initialized(identities.size(), LegacyBoundCurve());
    uint32_t& channels = component.GetChannelMask();
    channels = 0;
    std::unordered_map<Transform*, bool> marked;
    for (size_t i = 0; i < identities.size(); ++i)
    {
        const CurveIdentity& identity = identities[i];
        Transform* found = FindPath(*root, identity.path);
        if (found == nullptr)
            continue;
        LegacyBoundCurve& record = bound[i];
        Object* target = nullptr;
        if (identity.classID == kMaterialClassID)
            target = found->GetGameObject().QueryComponent<Renderer>();
        else if (identity.classID == kTransformClassID)
            target = found;
        else if (identity.classID == kGameObjectClassID)
            target = found->GetGameObjectPtr();
        else
        {
            // Other classes: through the binding registry; the enabled flag of a component that
            // has one is set through the component, so that its enable and disable work runs.
            BoundCurve curve;
            int32_t kind = kBoundNone;
            if (!BindOther(identity, found->GetGameObject(), curve, kind))
                continue;
            record.type =
                curve.customBinding != nullptr ? static_cast<uint32_t>(kind) : static_cast<uint32_t>(curve.bindType);
            record.customBinding = curve.customBinding;
            record.customValue = curve.customValue;
            record.targetAddress = curve.customBinding != nullptr ? nullptr : curve.targetAddress;
            record.target = curve.targetObject;
            record.targetInstanceID = curve.targetObject->GetInstanceID();
            continue;
        }
        if (target == nullptr)
            continue;
        void* address = nullptr;
        uint32_t type = kLegacyUnbound;
        int32_t property = -1;
        if (!BindProperty(identity.classID, *target, identity.attribute, address, type, &property))
            continue;
        record.customValue = static_cast<uint32_t>(property);
        if (IsTransformType(type))
        {
            marked[found] = true;
            channels |= type == kLegacyPosition ? 1u : (type == kLegacyScale ? 8u : 2u);
        }
        record.targetAddress = address;
        record.type = type;
        record.target = target;
        record.targetInstanceID = target->GetInstanceID();
    }
    dynamic_array<Transform*>& transforms = component.GetBoundTransforms();
    transforms.clear();
    CollectBoundTransforms(*root, marked, transforms);

    for (AnimationState* state : states)
    {
        AnimationState::Curves* curves = new AnimationState::Curves(identities.size(), nullptr);
        if (AnimationClip* clip = state->GetClip())
            ForEachClipCurve(*clip, [&](const CurveIdentity& identity, const void* record, const auto& curve) {
                if (!IsUsable(curve))
                    return;
                const size_t i = indices[identity];
                if (IsTransformType(bound[i].type) &&
                    !AcceptsTransform(*state, static_cast<Transform*>(bound[i].target)))
                    return;
                (*curves)[i] = record;
            });
        state->SetCurves(curves, true);
    }
    component.GetActiveStateCount() = 0;
    component.SetDirtyBits(component.GetDirtyBits() & ~Animation::kRebuildBindings);
}

void Validate(Animation& component)
{
    dynamic_array<LegacyBoundCurve>& bound = component.GetBoundCurves();
    for (const LegacyBoundCurve& record : bound)
        if (record.type != kLegacyUnbound && Object::IDToPointer(record.targetInstanceID) != record.target)
        {
            bound.clear_dealloc();
            component.SetDirtyBits(component.GetDirtyBits() | Animation::kRebuildBindings);
            return;
        }
}

void SampleAndApply(Animation& component)
{
    Validate(component);
    if ((component.GetDirtyBits() & Animation::kRebuildBindings) != 0)
        Rebuild(component);
    if ((component.GetDirtyBits() & Animation::kResortStates) != 0)
        component.SortStates();
    Animation::States& states = component.GetStates();
    dynamic_array<LegacyBoundCurve>& bound = component.GetBoundCurves();

    // The active-state table and the per-curve masks.
    AnimationState* taken[Animation::kMaxActiveStates];
    int32_t count = 0;
    bool fallback = false;
    for (size_t i = 0; i < states.size(); ++i)
    {
        if (!IsNormalActive(*states[i]))
            continue;
        if (count == Animation::kMaxActiveStates)
        {
            fallback = true;
            break;
        }
        taken[count++] = states[i];
    }
    // Thirty-two states taken before the array ended: a further state may follow.
    if (count == Animation::kMaxActiveStates && states.size() > 0 && taken[count - 1] != states.back())
        fallback = true;

    std::vector<AnimationState*> candidates;
    std::vector<bool> contributeFlags;
    std::vector<float> weights;
    if (!fallback)
    {
        AnimationState** active = component.GetActiveStates();
        int32_t& activeCount = component.GetActiveStateCount();
        const bool same = activeCount == count && std::equal(taken, taken + count, active);
        if (!same)
        {
            std::copy(taken, taken + count, active);
            activeCount = count;
            for (size_t i = 0; i < bound.size(); ++i)
            {
                uint32_t mask = 0;
                for (int32_t k = 0; k < count; ++k)
                    if (HasCurve(*active[k], i))
                        mask |= 1u << k;
                bound[i].stateMask = mask;
            }
        }
        uint32_t lastMask = 0;
        std::vector<AnimationState*> contributing;
        std::vector<float> finalWeights;
        for (size_t i = 0; i < bound.size(); ++i)
        {
            const uint32_t mask = bound[i].stateMask;
            if (mask == 0 || bound[i].type == kLegacyUnbound)
                continue;
            if (mask != lastMask || contributing.empty())
            {
                lastMask = mask;
                bool flags[Animation::kMaxActiveStates];
                float all[Animation::kMaxActiveStates];
                for (int32_t k = 0; k < count; ++k)
                    flags[k] = (mask & (1u << k)) != 0;
                ComputeLayerWeights(active, flags, count, all);
                contributing.clear();
                finalWeights.clear();
                for (int32_t k = 0; k < count; ++k)
                    if (flags[k])
                    {
                        contributing.push_back(active[k]);
                        finalWeights.push_back(all[k]);
                    }
            }
            WriteBlended(bound[i], i, contributing.data(), finalWeights.data(), int32_t(contributing.size()));
        }
    }
    else
    {
        for (size_t i = 0; i < bound.size(); ++i)
        {
            if (bound[i].type == kLegacyUnbound)
                continue;
            const int32_t n = static_cast<int32_t>(states.size());
            std::unique_ptr<bool[]> flags(new bool[size_t(n)]);
            std::vector<float> all(static_cast<size_t>(n), 0.0f);
            for (int32_t k = 0; k < n; ++k)
                flags[k] = IsNormalActive(*states[k]) && HasCurve(*states[k], i);
            ComputeLayerWeights(states.data(), flags.get(), n, all.data());
            std::vector<AnimationState*> contributing;
            std::vector<float> finalWeights;
            for (int32_t k = 0; k < n; ++k)
                if (flags[k] && all[size_t(k)] > kWeightEpsilon)
                {
                    contributing.push_back(states[k]);
                    finalWeights.push_back(all[size_t(k)]);
                }
            if (!contributing.empty())
                WriteBlended(bound[i], i, contributing.data(), finalWeights.data(), int32_t(contributing.size()));
        }
    }

    // Additive states on top, transforms only.
    std::vector<AnimationState*> additive;
    for (AnimationState* state : states)
        if (state->GetClip() != nullptr && state->IsEnabled() && state->GetWeight() > kWeightEpsilon &&
            state->GetBlendMode() == AnimationState::kBlendAdditive)
            additive.push_back(state);
    if (!additive.empty())
        for (size_t i = 0; i < bound.size(); ++i)
        {
            const LegacyBoundCurve& record = bound[i];
            if (!IsTransformType(record.type))
                continue;
            Transform* transform = static_cast<Transform*>(record.target);
            bool any = false;
            if (record.type == kLegacyPosition || record.type == kLegacyScale)
            {
                Vector3f v =
                    record.type == kLegacyPosition ? transform->GetLocalPosition() : transform->GetLocalScale();
                for (AnimationState* state : additive)
                    if (HasCurve(*state, i))
                    {
                        const KeyedVector3Curve& curve =
                            static_cast<const Vector3Curve*>((*state->GetCurves())[i])->curve;
                        const float w = std::min(std::max(state->GetWeight(), 0.0f), 1.0f);
                        v += (curve.EvaluateClamp(state->GetWrappedTime()) - curve.GetKey(0).value) * w;
                        any = true;
                    }
                if (any)
                {
                    if (record.type == kLegacyPosition)
                        transform->SetLocalPosition(v);
                    else
                        transform->SetLocalScale(v);
                }
                continue;
            }
            Quaternionf c = transform->GetLocalRotation();
            for (AnimationState* state : additive)
                if (HasCurve(*state, i))
                {
                    const void* curve = (*state->GetCurves())[i];
                    const Quaternionf q = SampleRotation(record.type, curve, state->GetWrappedTime());
                    const Quaternionf r = FirstKeyRotation(record.type, curve);
                    Quaternionf d = Conjugate(r) * q;
                    if (d.w < 0.0f)
                        d = Quaternionf(-d.x, -d.y, -d.z, -d.w);
                    const float w = std::min(std::max(state->GetWeight(), 0.0f), 1.0f);
                    c = c * NormalizeSafe(Quaternionf(w * d.x, w * d.y, w * d.z, w * (d.w - 1.0f) + 1.0f));
                    any = true;
                }
            if (any)
            {
                const float length = std::sqrt(Dot(c, c));
                transform->SetLocalRotation(length < 0.00001f ? Quaternionf::identity() : c / length);
            }
        }
}
} // namespace LegacyBinding

// ---- Blend shapes --------------------------------------------------------------------------------

bool BlendshapePropertyBinding::CreateBinding(const char* attribute, bool isObjectReference, GenericBinding& out) const
{
    static const char kPrefix[] = "blendShape.";
    if (isObjectReference || std::strncmp(attribute, kPrefix, sizeof(kPrefix) - 1) != 0)
        return false;
    out.attribute = AnimationAttributeHash(attribute + sizeof(kPrefix) - 1);
    out.isPPtrCurve = 0;
    return true;
}

int32_t BlendshapePropertyBinding::BindToTarget(Object* target, const GenericBinding& binding, BoundCurve& out) const
{
    if (target == nullptr || !target->IsDerivedFrom<SkinnedMeshRenderer>())
        return kBoundNone;
    const Mesh* mesh = static_cast<SkinnedMeshRenderer*>(target)->GetMesh();
    if (mesh == nullptr)
        return kBoundNone;
    const dynamic_array<MeshBlendShapeChannel>& channels = mesh->GetBlendShapeData().channels;
    for (size_t i = 0; i < channels.size(); ++i)
        if (AnimationAttributeHash(channels[i].name.c_str()) == binding.attribute)
        {
            out.customValue = i; // the channel index
            out.targetObject = target;
            return kBoundFloat;
        }
    return kBoundNone;
}

float BlendshapePropertyBinding::ReadFloat(const BoundCurve& curve) const
{
    return static_cast<SkinnedMeshRenderer*>(curve.targetObject)
        ->GetBlendShapeWeight(static_cast<int32_t>(curve.customValue));
}

void BlendshapePropertyBinding::WriteFloat(const BoundCurve& curve, float value) const
{
    static_cast<SkinnedMeshRenderer*>(curve.targetObject)
        ->SetBlendShapeWeight(static_cast<int32_t>(curve.customValue), value);
}

// ---- Sprite tints --------------------------------------------------------------------------------

namespace
{
const char* const kSpriteColorNames[4] = {"m_Color.r", "m_Color.g", "m_Color.b", "m_Color.a"};
const uint32_t kSpriteReference = 0;
const int32_t kSpriteClassID = 213;
} // namespace

bool SpriteRendererAnimationBinding::CreateBinding(const char* attribute, bool isObjectReference,
                                                   GenericBinding& out) const
{
    if (isObjectReference)
    {
        if (std::strcmp(attribute, "m_Sprite") != 0)
            return false;
        out.attribute = kSpriteReference;
        return true;
    }
    for (uint32_t channel = 0; channel < 4; ++channel)
        if (std::strcmp(attribute, kSpriteColorNames[channel]) == 0)
        {
            out.attribute = channel;
            out.isPPtrCurve = 0;
            return true;
        }
    return false;
}

int32_t SpriteRendererAnimationBinding::BindToTarget(Object* target, const GenericBinding& binding,
                                                     BoundCurve& out) const
{
    if (target == nullptr || !target->IsDerivedFrom<SpriteRenderer>())
        return kBoundNone;
    out.targetObject = target;
    if (binding.isPPtrCurve != 0)
        return binding.attribute == kSpriteReference ? kSpriteClassID : kBoundNone;
    if (binding.attribute > 3)
        return kBoundNone;
    out.customValue = binding.attribute;
    return kBoundFloat;
}

float SpriteRendererAnimationBinding::ReadFloat(const BoundCurve& curve) const
{
    const ColorRGBAf& color = static_cast<SpriteRenderer*>(curve.targetObject)->GetColor();
    const float channels[4] = {color.r, color.g, color.b, color.a};
    return channels[curve.customValue & 3];
}

void SpriteRendererAnimationBinding::WriteFloat(const BoundCurve& curve, float value) const
{
    SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(curve.targetObject);
    ColorRGBAf color = renderer.GetColor();
    float* channels[4] = {&color.r, &color.g, &color.b, &color.a};
    *channels[curve.customValue & 3] = value;
    renderer.SetColor(color);
}

void SpriteRendererAnimationBinding::WriteObjectReference(const BoundCurve& curve, int32_t instanceID) const
{
    SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(curve.targetObject);
    if (renderer.GetSpriteID() != instanceID)
        renderer.SetSprite(instanceID);
}

int32_t SpriteRendererAnimationBinding::ReadObjectReference(const BoundCurve& curve) const
{
    return static_cast<SpriteRenderer*>(curve.targetObject)->GetSpriteID();
}
