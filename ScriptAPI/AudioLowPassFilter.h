#pragma once
// QuellinEngine.AudioLowPassFilter: the low-pass filter component; its cutoff, in Hz (10 to
// 22,000), becomes the single key of the filter's distance curve.
//
//     Ref<AudioLowPassFilter> filter = ...;
//     filter->set_cutoffFrequency(500.0f);
#include "ScriptAPI/Behaviour.h"

namespace QuellinEngine
{
class AudioLowPassFilter : public Behaviour
{
    SCRIPT_CLASS(AudioLowPassFilter, Behaviour);

public:
    void set_cutoffFrequency(float value);
};
} // namespace QuellinEngine
