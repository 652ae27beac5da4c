// The audio source's parts the kit calls: the distance-gain callback the manager registers (run
// during the kit's update on the main thread), and the roll-off arithmetic it answers with.
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundUserData.h"

float AudioSource::RolloffCallback(audiokit::Channel* channel, float)
{
    void* userData = nullptr;
    if (channel == nullptr || channel->getUserData(&userData) != audiokit::kOK || userData == nullptr)
        return 1.0f;
    SoundChannelInstance* instance = SoundUserDataGeneric::Get<SoundChannelInstance>(userData);
    if (instance == nullptr)
        return 1.0f;
    AudioSource* source = dynamic_cast<AudioSource*>(instance->GetOwner());
    if (source == nullptr || source->m_SpatializerDSP != nullptr)
        return 1.0f;
    return source->CalculateGain();
}

float CalculateRolloffGain(const AudioSource& source, float distance)
{
    const float min = source.GetMinDistance(), max = source.GetMaxDistance();
    float gain = 1.0f;
    switch (source.GetRolloffMode())
    {
        case AudioSource::kRolloffLogarithmic:
        {
            float d = distance;
            const float scale = GetAudioManagerPtr() != nullptr ? GetAudioManager().GetRolloffScale() : 1.0f;
            if (scale != 1.0f && d > min)
                d = min + scale * (d - min);
            gain = min / std::max(d, 0.000001f);
            break;
        }
        case AudioSource::kRolloffLinear: gain = max - min > 0.0f ? (max - distance) / (max - min) : 1.0f; break;
        case AudioSource::kRolloffCustom:
            gain = max > 0.0f ? const_cast<AudioSource&>(source)
                                    .GetCustomCurve(AudioSource::kRolloffCurve)
                                    .Evaluate(distance / max)
                              : 1.0f;
            break;
        default: break;
    }
    return std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f);
}
