#include "ScriptAPI/AudioClip.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
float AudioClip::get_length()
{
    return SCRIPT_ICALL("QuellinEngine.AudioClip::get_length()", float(AudioClip*))(this);
}

int32_t AudioClip::get_samples()
{
    return SCRIPT_ICALL("QuellinEngine.AudioClip::get_samples()", int32_t(AudioClip*))(this);
}

int32_t AudioClip::get_frequency()
{
    return SCRIPT_ICALL("QuellinEngine.AudioClip::get_frequency()", int32_t(AudioClip*))(this);
}

int32_t AudioClip::get_loadType()
{
    return SCRIPT_ICALL("QuellinEngine.AudioClip::get_loadType()", int32_t(AudioClip*))(this);
}

bool AudioClip::UnloadAudioData()
{
    return SCRIPT_ICALL("QuellinEngine.AudioClip::UnloadAudioData()", bool(AudioClip*))(this);
}

bool AudioClip::get_preloadAudioData()
{
    return SCRIPT_ICALL("QuellinEngine.AudioClip::get_preloadAudioData()", bool(AudioClip*))(this);
}

void AudioClip::InvokePCMReaderCallback_Internal(Ref<scriptrt::Array<float>> data)
{
    Ref<PCMReaderCallback> callback = m_PCMReaderCallback;
    if (callback.object() != nullptr)
        callback->Invoke(data);
}

void AudioClip::InvokePCMSetPositionCallback_Internal(int32_t position)
{
    Ref<PCMSetPositionCallback> callback = m_PCMSetPositionCallback;
    if (callback.object() != nullptr)
        callback->Invoke(position);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::AudioClip, "QuellinEngine", SCRIPT_FIELD(m_PCMReaderCallback),
               SCRIPT_FIELD(m_PCMSetPositionCallback), SCRIPT_PROPERTY(length), SCRIPT_PROPERTY(samples),
               SCRIPT_PROPERTY(frequency), SCRIPT_PROPERTY(loadType), SCRIPT_METHOD(UnloadAudioData),
               SCRIPT_PROPERTY(preloadAudioData), SCRIPT_METHOD(InvokePCMReaderCallback_Internal),
               SCRIPT_METHOD(InvokePCMSetPositionCallback_Internal));
