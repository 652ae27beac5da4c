#include "Runtime/Audio/AudioFilter.h"

#include <cmath>

#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(AudioFilter, 181, "")
IMPLEMENT_OBJECT_SERIALIZE(AudioFilter)
IMPLEMENT_OBJECT_CLASS(AudioChorusFilter, 166, "")
IMPLEMENT_OBJECT_SERIALIZE(AudioChorusFilter)
IMPLEMENT_OBJECT_CLASS(AudioDistortionFilter, 170, "")
IMPLEMENT_OBJECT_SERIALIZE(AudioDistortionFilter)
IMPLEMENT_OBJECT_CLASS(AudioEchoFilter, 168, "")
IMPLEMENT_OBJECT_SERIALIZE(AudioEchoFilter)
IMPLEMENT_OBJECT_CLASS(AudioHighPassFilter, 165, "")
IMPLEMENT_OBJECT_SERIALIZE(AudioHighPassFilter)
IMPLEMENT_OBJECT_CLASS(AudioLowPassFilter, 169, "")
IMPLEMENT_OBJECT_SERIALIZE(AudioLowPassFilter)

namespace
{
audiokit::System* KitSystem()
{
    AudioManager* audio = GetAudioManagerPtr();
    return audio != nullptr ? audio->GetFMODSystem() : nullptr;
}
} // namespace

float ClampAudioSetting(float v, float lo, float hi)
{
    if (std::isnan(v) || v < lo)
        return lo;
    return v > hi ? hi : v;
}

// ---- AudioFilter ---------------------------------------------------------------------------------

AudioFilter::AudioFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

AudioFilter::~AudioFilter()
{
}

void AudioFilter::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    Update();
}

void AudioFilter::CleanupBeforeDestroy()
{
    ReleaseDSP();
    Super::CleanupBeforeDestroy();
}

void AudioFilter::AddToManager()
{
    if (KitSystem() == nullptr)
        return;
    if (m_DSP == nullptr)
        CreateDSP();
    Update();
    if (m_DSP != nullptr)
        AUDIO_KIT_CALL(m_DSP->setBypass(false));
}

void AudioFilter::RemoveFromManager()
{
    if (m_DSP != nullptr)
        AUDIO_KIT_CALL(m_DSP->setBypass(true));
}

audiokit::DSP* AudioFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        CreateDSP();
    return m_DSP;
}

void AudioFilter::CreateDSP()
{
    audiokit::System* system = KitSystem();
    if (system == nullptr || m_DSP != nullptr || m_KitDSPType == kNoKitType)
        return;
    if (AUDIO_KIT_CALL(system->createDSPByType(static_cast<audiokit::DSPType>(m_KitDSPType), &m_DSP)) != 0)
    {
        m_DSP = nullptr;
        return;
    }
    AUDIO_KIT_CALL(m_DSP->setBypass(!GetEnabled()));
}

void AudioFilter::ReleaseDSP()
{
    if (m_DSP == nullptr)
        return;
    AUDIO_KIT_CALL(m_DSP->release());
    m_DSP = nullptr;
}

void AudioFilter::Update()
{
}

void AudioFilter::SetKitParameter(int index, float value)
{
    if (m_DSP != nullptr)
        AUDIO_KIT_CALL(m_DSP->setParameter(index, value));
}

void AudioFilter::ReleaseAllDSPs()
{
    dynamic_array<Object*> filters(kMemTempAlloc);
    FindObjectsOfType(TypeOf<AudioFilter>(), filters, false);
    for (Object* filter : filters)
        static_cast<AudioFilter*>(filter)->ReleaseDSP();
}

// ---- Chorus --------------------------------------------------------------------------------------

AudioChorusFilter::AudioChorusFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_KitDSPType = audiokit::kDSPTypeChorus;
}

void AudioChorusFilter::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_DryMix = m_WetMix1 = m_WetMix2 = m_WetMix3 = 0.5f;
    m_Delay = 40.0f;
    m_Rate = 0.8f;
    m_Depth = 0.03f;
}

void AudioChorusFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_DryMix = ClampAudioSetting(m_DryMix, 0.0f, 1.0f);
    m_WetMix1 = ClampAudioSetting(m_WetMix1, 0.0f, 1.0f);
    m_WetMix2 = ClampAudioSetting(m_WetMix2, 0.0f, 1.0f);
    m_WetMix3 = ClampAudioSetting(m_WetMix3, 0.0f, 1.0f);
    m_Delay = ClampAudioSetting(m_Delay, 0.1f, 100.0f);
    m_Rate = ClampAudioSetting(m_Rate, 0.0f, 20.0f);
    m_Depth = ClampAudioSetting(m_Depth, 0.0f, 1.0f);
}

void AudioChorusFilter::Update()
{
    // Parameter 7 (feedback) keeps the kit's value.
    SetKitParameter(0, m_DryMix);
    SetKitParameter(1, m_WetMix1);
    SetKitParameter(2, m_WetMix2);
    SetKitParameter(3, m_WetMix3);
    SetKitParameter(4, m_Delay);
    SetKitParameter(5, m_Rate);
    SetKitParameter(6, m_Depth);
}

// ---- Distortion ----------------------------------------------------------------------------------

AudioDistortionFilter::AudioDistortionFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_KitDSPType = audiokit::kDSPTypeDistortion;
}

void AudioDistortionFilter::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_DistortionLevel = 0.5f;
}

void AudioDistortionFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_DistortionLevel = ClampAudioSetting(m_DistortionLevel, 0.0f, 1.0f);
}

void AudioDistortionFilter::Update()
{
    SetKitParameter(0, m_DistortionLevel);
}

// ---- Echo ----------------------------------------------------------------------------------------

AudioEchoFilter::AudioEchoFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_KitDSPType = audiokit::kDSPTypeEcho;
}

void AudioEchoFilter::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_DryMix = 1.0f;
    m_WetMix = 1.0f;
}

void AudioEchoFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // Compared as a signed value: a stored -1 is below the range, not above it.
    const int32_t delay = static_cast<int32_t>(m_Delay);
    m_Delay = static_cast<uint32_t>(delay < 10 ? 10 : delay > 5000 ? 5000 : delay);
    m_DecayRatio = ClampAudioSetting(m_DecayRatio, 0.0f, 1.0f);
    m_DryMix = ClampAudioSetting(m_DryMix, 0.0f, 1.0f);
    m_WetMix = ClampAudioSetting(m_WetMix, 0.0f, 1.0f);
}

void AudioEchoFilter::Update()
{
    // Parameter 2 (the channel count the kit sizes its delay line for) keeps the kit's value.
    SetKitParameter(0, static_cast<float>(m_Delay));
    SetKitParameter(1, m_DecayRatio);
    SetKitParameter(4, m_WetMix);
    SetKitParameter(3, m_DryMix);
}

// ---- High-pass -----------------------------------------------------------------------------------

AudioHighPassFilter::AudioHighPassFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_KitDSPType = audiokit::kDSPTypeHighPass;
}

void AudioHighPassFilter::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_CutoffFrequency = 5000.0f;
    m_HighpassResonanceQ = 1.0f;
}

void AudioHighPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_CutoffFrequency = ClampAudioSetting(m_CutoffFrequency, 10.0f, 22000.0f);
    m_HighpassResonanceQ = ClampAudioSetting(m_HighpassResonanceQ, 1.0f, 10.0f);
}

void AudioHighPassFilter::Update()
{
    SetKitParameter(0, m_CutoffFrequency);
    SetKitParameter(1, m_HighpassResonanceQ);
}

// ---- Low-pass ------------------------------------------------------------------------------------

AudioLowPassFilter::AudioLowPassFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_KitDSPType = audiokit::kDSPTypeLowPass;
}

void AudioLowPassFilter::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    // A curve stored over world distance is rescaled by the audio source's maximum distance; on
    // a game object without a source there is no distance to map, and the curve stays as stored.
}

void AudioLowPassFilter::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_LowpassResonanceQ = 1.0f;
    m_NeedToNormalizeCurve = 0;
    m_LowpassLevelCustomCurve.EraseKeys(0, m_LowpassLevelCustomCurve.GetKeyCount());
    CheckConsistency();
}

void AudioLowPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_LowpassResonanceQ = ClampAudioSetting(m_LowpassResonanceQ, 1.0f, 10.0f);
    if (m_LowpassLevelCustomCurve.GetKeyCount() == 0)
        m_LowpassLevelCustomCurve.AddKey(Keyframe(0.0f, kDefaultCurveValue));
    m_LowpassLevelCustomCurve.RemoveInvalidKeys();
    // Every key may have been invalid (NaN times): the default key again.
    if (m_LowpassLevelCustomCurve.GetKeyCount() == 0)
        m_LowpassLevelCustomCurve.AddKey(Keyframe(0.0f, kDefaultCurveValue));
    m_LowpassLevelCustomCurve.InvalidateCache();
}

void AudioLowPassFilter::Update()
{
    SetKitParameter(1, m_LowpassResonanceQ);
}

void AudioLowPassFilter::ConvertCurveToDistanceFraction(float maxDistance)
{
    if (m_NeedToNormalizeCurve == 0)
        return;
    m_NeedToNormalizeCurve = 0;
    if (maxDistance > 0.0f && std::isfinite(maxDistance))
        m_LowpassLevelCustomCurve.ScaleTime(1.0f / maxDistance);
}

void AudioLowPassFilter::SetCutoffFrequency(float hz)
{
    const float v = ClampAudioSetting((hz - 10.0f) / 21990.0f, 0.0f, 1.0f);
    m_LowpassLevelCustomCurve.EraseKeys(0, m_LowpassLevelCustomCurve.GetKeyCount());
    m_LowpassLevelCustomCurve.AddKey(Keyframe(0.0f, v));
    m_LowpassLevelCustomCurve.RemoveInvalidKeys();
    m_LowpassLevelCustomCurve.InvalidateCache();
}

void AudioLowPassFilter::SetCutoffParameter(float hz)
{
    SetKitParameter(0, hz);
}

float AudioLowPassFilter::CutoffFromCurveValue(float v)
{
    if (std::isnan(v) || v < 0.0f)
        return 10.0f;
    return (v < 1.0f ? v : 1.0f) * 21990.0f + 10.0f;
}
