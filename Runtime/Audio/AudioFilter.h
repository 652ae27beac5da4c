#pragma once
// AudioFilter (class 181, abstract): a behaviour that owns one kit DSP unit of a fixed effect type
// and pushes its stored settings into it. The filter does not place its unit: an audio source on
// the same game object puts it in the source's chain, a listener on "FX_IgnoreVol". Enabling a
// filter un-bypasses its unit, disabling bypasses it.
//
//     AudioLowPassFilter* lowPass = gameObject.QueryComponent<AudioLowPassFilter>();
//     audiokit::DSP* unit = lowPass->GetOrCreateDSP();        // null while audio is off
//     group->addDSP(unit, nullptr);                            // the owner's placement
//     lowPass->SetCutoffParameter(AudioLowPassFilter::CutoffFromCurveValue(v));   // owner-driven
//
// The family: AudioChorusFilter (166), AudioDistortionFilter (170), AudioEchoFilter (168),
// AudioHighPassFilter (165), AudioLowPassFilter (169) here, AudioReverbFilter (164) in
// Runtime/Audio/AudioReverbFilter.h. Stored values outside their ranges (NaN included, which
// takes the lower bound) are clamped by CheckConsistency, so nothing out of range reaches the kit.
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Core/Math/AnimationCurve.h"

namespace audiokit
{
class DSP;
}

class AudioFilter : public Behaviour
{
    QUELLIN_OBJECT_CLASS(AudioFilter, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    // The type code of a filter that has no kit effect.
    static constexpr int32_t kNoKitType = 0x10000;

    AudioFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioFilter() override;

    void AwakeAfterLoad(int32_t mode) override;
    void CleanupBeforeDestroy() override;
    // Enable: creates the unit when missing, pushes the settings, un-bypasses.
    void AddToManager() override;
    // Disable: bypasses the unit.
    void RemoveFromManager() override;

    // The unit, created when missing (null while audio is off).
    audiokit::DSP* GetOrCreateDSP();
    audiokit::DSP* GetDSP() const { return m_DSP; }
    // Creates the unit of the type code, bypassed when the filter is disabled.
    void CreateDSP();
    // Releases the unit (destroy, kit close); the next request makes a new one.
    void ReleaseDSP();
    // Writes the stored settings into the unit, when there is one.
    void Update() override;
    int32_t GetKitDSPType() const { return m_KitDSPType; }

    // Every live filter's unit is released (the kit closes).
    static void ReleaseAllDSPs();

protected:
    // A setParameter on the unit, logged when it fails.
    void SetKitParameter(int index, float value);
    int32_t m_KitDSPType = kNoKitType;

private:
    audiokit::DSP* m_DSP = nullptr;
};

class AudioChorusFilter : public AudioFilter
{
    QUELLIN_OBJECT_CLASS(AudioChorusFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioChorusFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    void ResetToDefaults() override;
    void CheckConsistency() override;
    void Update() override;

    float m_DryMix = 0.5f;
    float m_WetMix1 = 0.5f;
    float m_WetMix2 = 0.5f;
    float m_WetMix3 = 0.5f;
    float m_Delay = 40.0f; // ms
    float m_Rate = 0.8f;   // Hz
    float m_Depth = 0.03f;
};

class AudioDistortionFilter : public AudioFilter
{
    QUELLIN_OBJECT_CLASS(AudioDistortionFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioDistortionFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    void ResetToDefaults() override;
    void CheckConsistency() override;
    void Update() override;

    float m_DistortionLevel = 0.5f;
};

class AudioEchoFilter : public AudioFilter
{
    QUELLIN_OBJECT_CLASS(AudioEchoFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioEchoFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    void ResetToDefaults() override;
    void CheckConsistency() override;
    void Update() override;

    // In memory the dry mix comes before the wet mix; the file has the wet mix first.
    uint32_t m_Delay = 500; // ms
    float m_DecayRatio = 0.5f;
    float m_DryMix = 1.0f;
    float m_WetMix = 1.0f;
};

class AudioHighPassFilter : public AudioFilter
{
    QUELLIN_OBJECT_CLASS(AudioHighPassFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioHighPassFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    void ResetToDefaults() override;
    void CheckConsistency() override;
    void Update() override;

    float m_CutoffFrequency = 5000.0f; // Hz
    float m_HighpassResonanceQ = 1.0f;
};

class AudioLowPassFilter : public AudioFilter
{
    QUELLIN_OBJECT_CLASS(AudioLowPassFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE()
public:
    // The curve value of a project's new filter: a cutoff of 5,007.8 Hz.
    static constexpr float kDefaultCurveValue = 0.22727273f;

    AudioLowPassFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    void AwakeAfterLoad(int32_t mode) override;
    void ResetToDefaults() override;
    void CheckConsistency() override;
    // Writes the resonance; the owner writes the cutoff.
    void Update() override;

    // The curve becomes one key at time 0 whose value maps to hz (10 to 22,000 Hz onto 0 to 1).
    void SetCutoffFrequency(float hz);
    // Writes kit parameter 0 when the unit exists.
    void SetCutoffParameter(float hz);
    // The cutoff an owner sends for curve value v: 10 Hz below 0, else min(v, 1) x 21,990 + 10.
    static float CutoffFromCurveValue(float v);

    AnimationCurve& GetCustomLowpassLevelCurve() { return m_LowpassLevelCustomCurve; }
    const AnimationCurve& GetCustomLowpassLevelCurve() const { return m_LowpassLevelCustomCurve; }
    // Set when the stored curve's time axis is world distance (type version 2 or older).
    bool NeedsCurveConversion() const { return m_NeedToNormalizeCurve != 0; }
    // The source beside the filter reads the curve at distance / its max distance: an old curve
    // over world distance is rescaled to that once.
    void ConvertCurveToDistanceFraction(float maxDistance);

    float m_LowpassResonanceQ = 1.0f;

private:
    AnimationCurve m_LowpassLevelCustomCurve;
    uint8_t m_NeedToNormalizeCurve = 0;
};

template<class TransferFunction>
void AudioFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryMix, "m_DryMix");
    transfer.Transfer(m_WetMix1, "m_WetMix1");
    transfer.Transfer(m_WetMix2, "m_WetMix2");
    transfer.Transfer(m_WetMix3, "m_WetMix3");
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_Rate, "m_Rate");
    transfer.Transfer(m_Depth, "m_Depth");
}

template<class TransferFunction>
void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}

template<class TransferFunction>
void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}

template<class TransferFunction>
void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}

template<class TransferFunction>
void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    if (transfer.IsReading())
        m_NeedToNormalizeCurve = transfer.IsVersionSmallerOrEqual(2) ? 1 : 0;
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
}

// Clamps v into [lo, hi]; NaN becomes lo.
float ClampAudioSetting(float v, float lo, float hi);

void RegisterClass_AudioFilter();
void RegisterClass_AudioChorusFilter();
void RegisterClass_AudioDistortionFilter();
void RegisterClass_AudioEchoFilter();
void RegisterClass_AudioHighPassFilter();
void RegisterClass_AudioLowPassFilter();
