#pragma once
// AnimationStateNetworkProvider: the legacy Animation component's states for the network layer,
// in the module slot SetAnimationStateNetworkProvider. States are addressed by their index in the
// component's sorted state array; a record count from a peer is clamped to the state count.
//
//     IAnimationStateNetworkProvider* states = GetAnimationStateNetworkProvider();
//     AnimationStateForNetwork records[8];
//     int32_t n = std::min(states->GetStateCount(*animation), 8);
//     states->GetStates(*animation, records, n);
//
// Main thread only.

#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

class AnimationStateNetworkProvider : public IAnimationStateNetworkProvider
{
public:
    int32_t GetStateCount(Object& component) override;
    void GetStates(Object& component, AnimationStateForNetwork* records, int32_t count) override;
    // Sets enabled, weight and time of each state; the time counts as set from outside.
    void SetStates(Object& component, const AnimationStateForNetwork* records, int32_t count) override;
};
