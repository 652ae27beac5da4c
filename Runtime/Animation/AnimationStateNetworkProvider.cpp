#include "Runtime/Animation/AnimationStateNetworkProvider.h"

#include <algorithm>

#include "Runtime/Animation/Animation.h"

namespace
{
Animation* AsAnimation(Object& component)
{
    return component.IsDerivedFrom<Animation>() ? static_cast<Animation*>(&component) : nullptr;
}
} // namespace

int32_t AnimationStateNetworkProvider::GetStateCount(Object& component)
{
    Animation* animation = AsAnimation(component);
    if (animation == nullptr)
        return 0;
    animation->BuildStates();
    return static_cast<int32_t>(animation->GetStates().size());
}

void AnimationStateNetworkProvider::GetStates(Object& component, AnimationStateForNetwork* records, int32_t count)
{
    const int32_t n = std::min(count, GetStateCount(component));
    for (int32_t i = 0; i < n; ++i)
    {
        const AnimationState& state = *AsAnimation(component)->GetStates()[i];
        records[i] = {state.IsEnabled(), state.GetWeight(), static_cast<float>(state.GetTime())};
    }
}

void AnimationStateNetworkProvider::SetStates(Object& component, const AnimationStateForNetwork* records, int32_t count)
{
    // The count comes from a peer: never beyond the states there are.
    const int32_t n = std::min(count, GetStateCount(component));
    for (int32_t i = 0; i < n; ++i)
    {
        AnimationState& state = *AsAnimation(component)->GetStates()[i];
        state.SetEnabled(records[i].enabled);
        state.SetWeight(records[i].weight);
        state.SetTime(records[i].time);
    }
}
