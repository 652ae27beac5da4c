#pragma once
// Operations on humanoid poses in muscle space. Each touches only the parts it names; the
// look-at fields, goal weights and hints, grab transforms and hand scalars keep what they held
// unless an operation says otherwise. None allocates or fails.
//
// A weighted mix: HumanPoseClear, HumanPoseBlend per input, HumanPoseBlendEnd with the sum of
// the weights. Layers: HumanPoseReset, then HumanPoseBlendLayer or HumanPoseAddLayer per layer.

#include "Runtime/Animation/Torvik/HumanPoseTypes.h"

namespace torvik
{
void HumanPoseInit(HumanPose& pose);
// The rest pose: identity root and goal transforms, zero muscles, fingers and offsets.
void HumanPoseReset(HumanPose& pose);
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool musclesOnly);
// Masked parts are copied; the others take their rest values.
void HumanPoseCopyMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);

void HumanPoseClear(HumanPose& pose);
void HumanPoseBlend(HumanPose& accumulator, const HumanPose& pose, float weight);
void HumanPoseBlendEnd(HumanPose& accumulator, const float& totalWeight);
void HumanPoseBlendLayer(HumanPose& accumulator, const HumanPose& layer, const HumanPoseMask& mask, float weight);
void HumanPoseAddLayer(HumanPose& accumulator, const HumanPose& layer, const HumanPoseMask& mask, float weight);
void HumanPoseClearUnmasked(HumanPose& pose, const HumanPoseMask& mask);
// Left and right exchanged, mirrored across x = 0.
void HumanPoseMirror(HumanPose& pose);
} // namespace torvik
