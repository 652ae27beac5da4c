#pragma once
// Animation set bindings: the union of the bindings of a set of clips that play into one
// Animator, deduplicated, split into the values some clip animates and the constant ones, sorted
// into a fixed order and described by a value-array constant, with per clip the maps from its
// curves to those values (so sampling a clip is an index copy). Nothing here depends on a scene.
//
//     AnimationSetBindings* set = BuildAnimationSetBindings(clips, 1, nullptr, alloc);
//     const AnimationSet::Clip& entry = set->animationSet->clips[0];
//     ...
//     DestroyAnimationSetBindings(set, alloc);
//
// Everything is allocated through the allocator given and owned by the caller.

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Torvik/Memory.h"
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/Core/Containers/dynamic_array.h"

namespace torvik
{
struct ValueArrayConstant;
struct ValueArrayMask;
} // namespace torvik
class AnimationClip;

// Value kinds of a binding (the value-type codes of the core).
enum AnimationBindingKind : int32_t
{
    kBindFloat = 1,
    kBindObjectReference = 3,
    kBindPosition = 6,
    kBindRotation = 7,
    kBindScale = 8,
    kBindNone = 10,
};

constexpr uint16_t kUnboundCurve = 0xFFFF;

struct AnimationSet
{
    struct Clip
    {
        AnimationClip* clip = nullptr;
        int32_t usedCurveCount = 0;
        // One clip-curve index per value of the group, kUnboundCurve where the clip has none; null
        // for a clip without a valid muscle constant.
        uint16_t* positions = nullptr;
        uint16_t* quaternions = nullptr;
        uint16_t* eulers = nullptr;
        uint8_t* rotationOrders = nullptr; // per rotation value
        uint16_t* scales = nullptr;
        uint16_t* floats = nullptr;
        uint16_t* objectReferences = nullptr;
        const dynamic_array<PPtr<Object>>* pptrCurveMapping = nullptr;
    };

    int32_t layerCount = 1;
    int32_t clipCount = 0;
    Clip* clips = nullptr;
    int32_t parameterCount = 0;
    int32_t* parameterMap = nullptr; // per controller parameter: its float binding's index, or -1
    torvik::ValueArrayConstant* valueArrayConstant = nullptr;
    torvik::ValueArrayMask** layerMasks = nullptr; // per layer; null entries: every value
    int32_t gravityWeightIndex = -1;
    int32_t objectReferenceStride = 4;
    bool hasRootMotion = false;
};

struct AnimationSetTransformBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
};

struct AnimationSetBindings
{
    int32_t floatBindingCount = 0;
    GenericBinding* floatBindings = nullptr;
    int32_t objectReferenceBindingCount = 0;
    GenericBinding* objectReferenceBindings = nullptr;
    int32_t varyingTransformCount = 0; // transform bindings before this index are animated
    int32_t transformBindingCount = 0;
    AnimationSetTransformBinding* transformBindings = nullptr;
    int32_t constantValueCount = 0;
    float* constantValues = nullptr; // the components of each constant transform binding, in order
    AnimationSet* animationSet = nullptr;
};

// controllerValues: the controller's parameters (null without a controller), for the parameter
// map; layerCount sizes the layer masks (left null).
AnimationSetBindings* BuildAnimationSetBindings(const std::vector<AnimationClip*>& clips, int32_t layerCount,
                                                const torvik::ValueArrayConstant* controllerValues,
                                                torvik::memory::Allocator& alloc);
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, torvik::memory::Allocator& alloc);
