#pragma once
// QuellinEngine.AudioClip: a clip's facts as scripts read them, unloading its sample data, and
// the two sample callbacks the native audio code calls by name (both null for clips loaded from
// data). QuellinEngine.AudioType: the kit's sound-type code of a clip's data, 0 to detect it.
//
//     Ref<AudioClip> clip = ...;
//     float seconds = clip->get_length();
//     int32_t samples = clip->get_samples();                  // length x frequency
//     clip->UnloadAudioData();
#include <cstdint>

#include "ScriptAPI/Object.h"
#include "scriptrt/Array.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Enum.h"

namespace QuellinEngine
{
enum class AudioType : int32_t
{
    UNKNOWN = 0,
    IT = 10,
    MOD = 12,
    MPEG = 13,
    OGGVORBIS = 14,
    S3M = 17,
    WAV = 20,
    XM = 21,
    AIFF = 22,
};
SCRIPT_ENUM(AudioType, "QuellinEngine", UNKNOWN, IT, MOD, MPEG, OGGVORBIS, S3M, WAV, XM, AIFF);

// AudioClip.PCMReaderCallback: the samples to fill. AudioClip.PCMSetPositionCallback: the new
// read position in samples.
SCRIPT_DELEGATE(PCMReaderCallback, "QuellinEngine", void(scriptrt::Ref<scriptrt::Array<float>>));
SCRIPT_DELEGATE(PCMSetPositionCallback, "QuellinEngine", void(int32_t));

class AudioClip : public Object
{
    SCRIPT_CLASS(AudioClip, Object);

public:
    using PCMReaderCallback = QuellinEngine::PCMReaderCallback;
    using PCMSetPositionCallback = QuellinEngine::PCMSetPositionCallback;

    Ref<PCMReaderCallback> m_PCMReaderCallback;
    Ref<PCMSetPositionCallback> m_PCMSetPositionCallback;

    float get_length();
    int32_t get_samples();
    int32_t get_frequency();
    int32_t get_loadType();
    bool UnloadAudioData();
    bool get_preloadAudioData();

    // Called by the native audio code.
    void InvokePCMReaderCallback_Internal(Ref<scriptrt::Array<float>> data);
    void InvokePCMSetPositionCallback_Internal(int32_t position);
};
} // namespace QuellinEngine
