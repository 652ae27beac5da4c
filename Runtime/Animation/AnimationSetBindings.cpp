#include "Runtime/Animation/AnimationSetBindings.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Animation/Torvik/ClipMotion.h"
#include "Runtime/Animation/Torvik/ValueArray.h"
#include "Runtime/Core/Utilities/CRC32.h"

using namespace torvik;

namespace
{
constexpr uint16_t kTransformClassID = 4;
constexpr uint16_t kAnimatorClassID = 95;
constexpr uint8_t kMuscleCustomType = 8;

bool IsTransform(const GenericBinding& b)
{
    return b.classID == kTransformClassID;
}
bool IsRotation(uint32_t attribute)
{
    return attribute == 2 || attribute == 4;
}
// 2 and 4 address the same rotation.
uint32_t AttributeKey(uint32_t attribute)
{
    return IsRotation(attribute) ? 2 : attribute;
}

int32_t ComponentCount(const GenericBinding& b)
{
    if (!IsTransform(b))
        return 1;
    return b.attribute == 2 ? 4 : (b.attribute == 1 || b.attribute == 3 || b.attribute == 4 ? 3 : 1);
}

int32_t KindOf(const GenericBinding& b)
{
    if (IsTransform(b))
    {
        switch (b.attribute)
        {
            case 1: return kBindPosition;
            case 2:
            case 4: return kBindRotation;
            case 3: return kBindScale;
            default: return kBindNone;
        }
    }
    if (b.isPPtrCurve != 0)
        return kBindObjectReference;
    if (b.classID == kAnimatorClassID && b.customType == kMuscleCustomType)
        return kBindNone; // the human pose carries it
    return kBindFloat;
}

bool SameKey(const GenericBinding& a, const GenericBinding& b)
{
    if (a.path != b.path || a.script.GetInstanceID() != b.script.GetInstanceID() || a.classID != b.classID ||
        a.isPPtrCurve != b.isPPtrCurve || AttributeKey(a.attribute) != AttributeKey(b.attribute))
        return false;
    return a.customType == b.customType || (IsRotation(a.attribute) && IsRotation(b.attribute));
}

uint32_t HashOf(const GenericBinding& b)
{
    const uint64_t attribute = IsRotation(b.attribute) ? 0x20002u : uint64_t(b.attribute) * 65537u;
    return static_cast<uint32_t>(uint64_t(b.path) ^ attribute);
}

enum EntryState : uint8_t
{
    kEntryNew = 0,
    kEntryConstant = 2,
    kEntryVarying = 3,
};

struct Entry
{
    GenericBinding key;
    int32_t kind = kBindNone;
    int32_t index = -1;
    uint8_t state = kEntryNew;
    float constants[4] = {0, 0, 0, 0};
    bool used = false;
};

// Open addressing, at most half full, probing h, h+1, h+3, h+6, ...
class BindingSet
{
public:
    BindingSet() : m_Slots(32) {}

    Entry& Insert(const GenericBinding& key, bool& inserted)
    {
        inserted = false;
        if (Entry* found = Find(key))
            return *found;
        if ((m_Count + 1) * 2 > m_Slots.size())
            Grow(m_Count + 1);
        Entry& slot = Probe(key);
        slot.used = true;
        slot.key = key;
        ++m_Count;
        inserted = true;
        return slot;
    }
    Entry* Find(const GenericBinding& key)
    {
        Entry& slot = Probe(key);
        return slot.used ? &slot : nullptr;
    }
    std::vector<Entry>& Slots() { return m_Slots; }

private:
    Entry& Probe(const GenericBinding& key)
    {
        const size_t mask = m_Slots.size() - 1;
        size_t at = HashOf(key) & mask;
        for (size_t step = 1;; ++step)
        {
            Entry& slot = m_Slots[at];
            if (!slot.used || SameKey(slot.key, key))
                return slot;
            at = (at + step) & mask;
        }
    }
    void Grow(size_t count)
    {
        size_t capacity = 32;
        while (count * 2 >= capacity)
            capacity *= 2;
        std::vector<Entry> old;
        old.swap(m_Slots);
        m_Slots.assign(capacity, Entry());
        for (Entry& entry : old)
            if (entry.used)
                Probe(entry.key) = entry;
    }

    std::vector<Entry> m_Slots;
    size_t m_Count = 0;
};

bool SortsBefore(const Entry* a, const Entry* b)
{
    const bool av = a->state != kEntryConstant, bv = b->state != kEntryConstant;
    if (av != bv)
        return av;
    const bool at = IsTransform(a->key), bt = IsTransform(b->key);
    if (at != bt)
        return at;
    const uint32_t aa = AttributeKey(a->key.attribute), ba = AttributeKey(b->key.attribute);
    if (at)
    {
        if (aa != ba)
            return aa < ba;
        return a->key.path < b->key.path;
    }
    if (a->key.classID != b->key.classID)
        return int32_t(a->key.classID) < int32_t(b->key.classID);
    if (a->key.isPPtrCurve != b->key.isPPtrCurve)
        return a->key.isPPtrCurve < b->key.isPPtrCurve;
    if (a->key.customType != b->key.customType)
        return a->key.customType < b->key.customType;
    if (a->key.path != b->key.path)
        return a->key.path < b->key.path;
    if (a->key.script.GetInstanceID() != b->key.script.GetInstanceID())
        return a->key.script.GetInstanceID() < b->key.script.GetInstanceID();
    return aa < ba;
}

template<class T>
T* NewArray(memory::Allocator& alloc, size_t count)
{
    if (count == 0)
        return nullptr;
    T* block = static_cast<T*>(alloc.Allocate(sizeof(T) * count, alignof(T) < 4 ? 4 : alignof(T)));
    for (size_t i = 0; i < count; ++i)
        new (block + i) T();
    return block;
}

uint16_t* NewMap(memory::Allocator& alloc, size_t count)
{
    uint16_t* map = static_cast<uint16_t*>(alloc.Allocate(sizeof(uint16_t) * (count > 0 ? count : 1), 4));
    std::fill(map, map + (count > 0 ? count : 1), kUnboundCurve);
    return map;
}

void DestroyAnimationSet(AnimationSet* set, memory::Allocator& alloc)
{
    if (set == nullptr)
        return;
    if (set->layerMasks != nullptr)
        for (int32_t l = 0; l < set->layerCount; ++l)
            DestroyValueArrayMask(set->layerMasks[l], alloc);
    for (int32_t c = 0; c < set->clipCount; ++c)
    {
        AnimationSet::Clip& clip = set->clips[c];
        alloc.DeallocateIfSet(clip.positions);
        alloc.DeallocateIfSet(clip.quaternions);
        alloc.DeallocateIfSet(clip.eulers);
        alloc.DeallocateIfSet(clip.rotationOrders);
        alloc.DeallocateIfSet(clip.scales);
        alloc.DeallocateIfSet(clip.floats);
        alloc.DeallocateIfSet(clip.objectReferences);
    }
    alloc.DeallocateIfSet(set->clips);
    alloc.DeallocateIfSet(set->parameterMap);
    alloc.DeallocateIfSet(set->layerMasks);
    DestroyValueArrayConstant(set->valueArrayConstant, alloc);
    set->~AnimationSet();
    alloc.Deallocate(set);
}
} // namespace

AnimationSetBindings* BuildAnimationSetBindings(const std::vector<AnimationClip*>& clips, int32_t layerCount,
                                                const ValueArrayConstant* controllerValues, memory::Allocator& alloc)
{
    AnimationSet* set = new (alloc.Allocate(sizeof(AnimationSet), 8)) AnimationSet();
    set->layerCount = layerCount;
    set->clipCount = int32_t(clips.size());
    set->clips = NewArray<AnimationSet::Clip>(alloc, clips.size());
    set->parameterCount = controllerValues != nullptr ? int32_t(controllerValues->m_Count) : 0;
    set->parameterMap = NewArray<int32_t>(alloc, size_t(set->parameterCount));
    for (int32_t p = 0; p < set->parameterCount; ++p)
        set->parameterMap[p] = -1;
    set->layerMasks = NewArray<ValueArrayMask*>(alloc, size_t(layerCount > 0 ? layerCount : 0));

    // Deduplicate every binding of every clip, noting the constant values of transform bindings.
    std::vector<const ClipMuscleConstant*> muscles(clips.size(), nullptr);
    BindingSet unique;
    for (size_t c = 0; c < clips.size(); ++c)
    {
        AnimationClip* clip = clips[c];
        set->clips[c].clip = clip;
        const ClipMuscleConstant* muscle = clip != nullptr ? clip->GetMuscleClip() : nullptr;
        if (muscle == nullptr || muscle->m_Clip.IsNull())
            continue;
        muscles[c] = muscle;
        for (int32_t slot = kMotionSlot; slot < kRootSlot; ++slot)
            set->hasRootMotion = set->hasRootMotion || muscle->m_IndexArray[slot] != -1;
        const Clip& baked = *muscle->m_Clip;
        const uint32_t sampled = baked.m_StreamedClip.curveCount + baked.m_DenseClip.m_CurveCount;
        uint32_t curve = 0;
        for (const GenericBinding& binding : clip->GetBindingConstant().genericBindings)
        {
            bool inserted = false;
            Entry& entry = unique.Insert(binding, inserted);
            const int32_t components = ComponentCount(binding);
            const bool constant = IsTransform(binding) && curve >= sampled &&
                                  curve - sampled + uint32_t(components) <= baked.m_ConstantClip.dataSize;
            if (constant)
            {
                const float* values = baked.m_ConstantClip.data.Get() + (curve - sampled);
                if (inserted)
                {
                    entry.state = kEntryConstant;
                    std::memcpy(entry.constants, values, sizeof(float) * size_t(components));
                }
                else if (entry.state == kEntryConstant &&
                         std::memcmp(entry.constants, values, sizeof(float) * size_t(components)) != 0)
                    entry.state = kEntryVarying;
            }
            else
                entry.state = kEntryVarying;
            curve += uint32_t(components);
        }
    }

    std::vector<Entry*> order;
    for (Entry& entry : unique.Slots())
        if (entry.used)
            order.push_back(&entry);
    std::sort(order.begin(), order.end(), SortsBefore);

    int32_t positions = 0, rotations = 0, scales = 0, floats = 0, references = 0, transforms = 0;
    int32_t varyingTransforms = -1, constantFloats = 0;
    for (Entry* entry : order)
    {
        entry->kind = KindOf(entry->key);
        switch (entry->kind)
        {
            case kBindPosition: entry->index = positions++; break;
            case kBindRotation: entry->index = rotations++; break;
            case kBindScale: entry->index = scales++; break;
            case kBindFloat: entry->index = floats++; break;
            case kBindObjectReference: entry->index = references++; break;
            default: entry->index = -1; break;
        }
        if (IsTransform(entry->key) && entry->kind != kBindNone)
        {
            if (entry->state == kEntryConstant && varyingTransforms < 0)
                varyingTransforms = transforms;
            if (entry->state == kEntryConstant)
                constantFloats += ComponentCount(entry->key);
            ++transforms;
        }
    }

    AnimationSetBindings* result = new (alloc.Allocate(sizeof(AnimationSetBindings), 8)) AnimationSetBindings();
    result->animationSet = set;
    result->varyingTransformCount = varyingTransforms < 0 ? transforms : varyingTransforms;
    result->floatBindingCount = floats;
    result->floatBindings = NewArray<GenericBinding>(alloc, size_t(floats));
    result->objectReferenceBindingCount = references;
    result->objectReferenceBindings = NewArray<GenericBinding>(alloc, size_t(references));
    result->transformBindingCount = transforms;
    result->transformBindings = NewArray<AnimationSetTransformBinding>(alloc, size_t(transforms));
    result->constantValueCount = constantFloats;
    result->constantValues = NewArray<float>(alloc, size_t(constantFloats));
    {
        int32_t f = 0, r = 0, t = 0, k = 0;
        for (Entry* entry : order)
        {
            if (entry->kind == kBindFloat)
                result->floatBindings[f++] = entry->key;
            else if (entry->kind == kBindObjectReference)
                result->objectReferenceBindings[r++] = entry->key;
            else if (entry->kind != kBindNone)
            {
                result->transformBindings[t].path = entry->key.path;
                result->transformBindings[t].attribute = entry->key.attribute;
                ++t;
                if (entry->state == kEntryConstant)
                    for (int32_t i = 0; i < ComponentCount(entry->key); ++i)
                        result->constantValues[k++] = entry->constants[i];
            }
        }
    }

    // Per clip, where each value finds its curve.
    for (size_t c = 0; c < clips.size(); ++c)
    {
        const ClipMuscleConstant* muscle = muscles[c];
        if (muscle == nullptr)
            continue;
        AnimationSet::Clip& out = set->clips[c];
        out.positions = NewMap(alloc, size_t(positions));
        out.quaternions = NewMap(alloc, size_t(rotations));
        out.eulers = NewMap(alloc, size_t(rotations));
        out.rotationOrders = static_cast<uint8_t*>(alloc.Allocate(size_t(rotations > 0 ? rotations : 1), 4));
        std::memset(out.rotationOrders, 0, size_t(rotations > 0 ? rotations : 1));
        out.scales = NewMap(alloc, size_t(scales));
        out.floats = NewMap(alloc, size_t(floats));
        out.objectReferences = NewMap(alloc, size_t(references));
        out.pptrCurveMapping = &clips[c]->GetBindingConstant().pptrCurveMapping;
        uint32_t curve = 0, lastVarying = 0;
        const Clip& baked = *muscle->m_Clip;
        const uint32_t sampled = baked.m_StreamedClip.curveCount + baked.m_DenseClip.m_CurveCount;
        for (const GenericBinding& binding : clips[c]->GetBindingConstant().genericBindings)
        {
            const Entry* entry = unique.Find(binding);
            const uint16_t at = static_cast<uint16_t>(curve);
            if (entry != nullptr && entry->index >= 0)
            {
                switch (entry->kind)
                {
                    case kBindPosition: out.positions[entry->index] = at; break;
                    case kBindRotation:
                        if (binding.attribute == 4)
                        {
                            out.eulers[entry->index] = at;
                            out.rotationOrders[entry->index] = uint8_t(binding.customType - 10);
                        }
                        else
                            out.quaternions[entry->index] = at;
                        break;
                    case kBindScale: out.scales[entry->index] = at; break;
                    case kBindFloat: out.floats[entry->index] = at; break;
                    case kBindObjectReference: out.objectReferences[entry->index] = at; break;
                    default: break;
                }
            }
            curve += uint32_t(ComponentCount(binding));
            if (curve <= sampled)
                lastVarying = curve;
        }
        uint32_t used = lastVarying;
        for (int32_t index : muscle->m_IndexArray)
            if (index >= 0)
                used = std::max(used, uint32_t(index) + 1);
        out.usedCurveCount = int32_t(used);
    }

    // The value-array constant: floats, object references, then transforms.
    const uint32_t total = uint32_t(floats + references + transforms);
    set->valueArrayConstant = CreateValueArrayConstant(kLastType, total, alloc);
    uint32_t v = 0;
    for (int32_t i = 0; i < floats; ++i, ++v)
    {
        ValueConstant& value = set->valueArrayConstant->m_ValueArray[v];
        value.m_ID = result->floatBindings[i].attribute;
        value.m_Type = kFloatType;
        value.m_Index = uint32_t(i);
        if (controllerValues != nullptr && result->floatBindings[i].classID == kAnimatorClassID)
        {
            const int32_t parameter = FindValueIndex(controllerValues, result->floatBindings[i].attribute);
            if (parameter >= 0)
                set->parameterMap[parameter] = i;
        }
    }
    for (int32_t i = 0; i < references; ++i, ++v)
    {
        ValueConstant& value = set->valueArrayConstant->m_ValueArray[v];
        value.m_ID = result->objectReferenceBindings[i].attribute;
        value.m_Type = kIntType;
        value.m_Index = uint32_t(i);
    }
    for (Entry* entry : order)
    {
        if (!IsTransform(entry->key) || entry->kind == kBindNone)
            continue;
        ValueConstant& value = set->valueArrayConstant->m_ValueArray[v++];
        value.m_ID = entry->key.path;
        value.m_Type = uint32_t(entry->kind);
        value.m_Index = uint32_t(entry->index);
    }
    set->gravityWeightIndex = FindValueIndex(set->valueArrayConstant, CRC32("GravityWeight"));
    set->objectReferenceStride = 4;
    return result;
}

void DestroyAnimationSetBindings(AnimationSetBindings* bindings, memory::Allocator& alloc)
{
    if (bindings == nullptr)
        return;
    DestroyAnimationSet(bindings->animationSet, alloc);
    alloc.DeallocateIfSet(bindings->floatBindings);
    alloc.DeallocateIfSet(bindings->objectReferenceBindings);
    alloc.DeallocateIfSet(bindings->transformBindings);
    alloc.DeallocateIfSet(bindings->constantValues);
    bindings->~AnimationSetBindings();
    alloc.Deallocate(bindings);
}
