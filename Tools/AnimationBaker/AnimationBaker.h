#pragma once
// The clip baker: turns keyed float curves into the animation core's baked clip. Curves come in
// groups (the components of one binding, which stay consecutive in one part of the clip): a
// group whose curves all hold one value goes to the constant part, the others to the streamed
// part or, when asked, to the dense part sampled at a fixed rate.
//
//     AnimationClipBakeGroup position{positionHash, torvik::kPositionType, {&x, &y, &z}};
//     AnimationClipBakeSettings settings;          // streamed, the keys' time range
//     std::vector<int32_t> curveIndex;             // clip curve of each source curve
//     torvik::ClipMuscleConstant* clip = BakeAnimationClip({position}, settings, alloc, &curveIndex);
//     ...
//     torvik::DestroyClipMuscleConstant(clip, alloc);
//
// Used by tests, benchmarks and the content builder; the player reads baked clips only.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animation/Torvik/Clip.h"

class AnimationCurve;

struct AnimationClipBakeGroup
{
    uint32_t id = 0;   // name hash of the binding
    uint32_t type = 0; // a value type code; 0 for curves bound by slot only (kept out of the binding)
    std::vector<const AnimationCurve*> curves;
    // Per curve, the human binding slot it animates or -1; empty for none.
    std::vector<int32_t> humanSlots;
    // Per curve, its attribute name ("RootT.x", "Spine Front-Back", ...): a name of one of the 155
    // root-motion and humanoid bindings gives the slot; other names and empty ones give none.
    std::vector<std::string> attributeNames;
};

struct AnimationClipBakeSettings
{
    bool dense = false;       // non-constant groups as sample rows instead of the key stream
    float sampleRate = 60.0f; // rows per second of the dense part
    // The clip's time range; a stop before the start takes the range of the keys.
    float startTime = 0.0f;
    float stopTime = -1.0f;
    bool loopTime = false;
    bool loopBlend = false;
    bool loopBlendOrientation = false;
    bool loopBlendPositionY = false;
    bool loopBlendPositionXZ = false;
    bool mirror = false;
};

// Allocates every part through alloc; curveIndex (optional) receives, for each source curve in
// group order, its index among the clip's curves.
torvik::ClipMuscleConstant* BakeAnimationClip(const std::vector<AnimationClipBakeGroup>& groups,
                                              const AnimationClipBakeSettings& settings,
                                              torvik::memory::Allocator& alloc, std::vector<int32_t>* curveIndex);

// The key stream of the streamed part for these curves (curve i of the list is streamed curve i).
std::vector<uint32_t> BakeStreamedKeys(const std::vector<const AnimationCurve*>& curves);
