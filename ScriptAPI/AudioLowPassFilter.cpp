#include "ScriptAPI/AudioLowPassFilter.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void AudioLowPassFilter::set_cutoffFrequency(float value)
{
    SCRIPT_ICALL("QuellinEngine.AudioLowPassFilter::set_cutoffFrequency(System.Single)",
                 void(AudioLowPassFilter*, float))
    (this, value);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::AudioLowPassFilter, "QuellinEngine", SCRIPT_PROPERTY(cutoffFrequency));
