#include "Runtime/Audio/AudioReverbFilter.h"

#include <cmath>

#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(AudioReverbFilter, 164, "")
IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)

namespace
{
// The kit's published environments, in order; RoomLF 0, HF reference 5000 and LF reference 250
// throughout.
const AudioReverbFilter::Preset kPresets[AudioReverbFilter::kPresetCount] = {
    {"off", -10000, -10000, 1.0f, 1.0f, -2602, 200, 0.011f, 0, 0, 0, 5000, 250},
    {"generic", -1000, -100, 1.49f, 0.83f, -2602, 200, 0.011f, 100, 100, 0, 5000, 250},
    {"padded cell", -1000, -6000, 0.17f, 0.1f, -1204, 207, 0.002f, 100, 100, 0, 5000, 250},
    {"room", -1000, -454, 0.4f, 0.83f, -1646, 53, 0.003f, 100, 100, 0, 5000, 250},
    {"bathroom", -1000, -1200, 1.49f, 0.54f, -370, 1030, 0.011f, 100, 60, 0, 5000, 250},
    {"living room", -1000, -6000, 0.5f, 0.1f, -1376, -1104, 0.004f, 100, 100, 0, 5000, 250},
    {"stone room", -1000, -300, 2.31f, 0.64f, -711, 83, 0.017f, 100, 100, 0, 5000, 250},
    {"auditorium", -1000, -476, 4.32f, 0.59f, -789, -289, 0.03f, 100, 100, 0, 5000, 250},
    {"concert hall", -1000, -500, 3.92f, 0.7f, -1230, -2, 0.029f, 100, 100, 0, 5000, 250},
    {"cave", -1000, 0, 2.91f, 1.3f, -602, -302, 0.022f, 100, 100, 0, 5000, 250},
    {"arena", -1000, -698, 7.24f, 0.33f, -1166, 16, 0.03f, 100, 100, 0, 5000, 250},
    {"hangar", -1000, -1000, 10.05f, 0.23f, -602, 198, 0.03f, 100, 100, 0, 5000, 250},
    {"carpeted hallway", -1000, -4000, 0.3f, 0.1f, -1831, -1630, 0.03f, 100, 100, 0, 5000, 250},
    {"hallway", -1000, -300, 1.49f, 0.59f, -1219, 441, 0.011f, 100, 100, 0, 5000, 250},
    {"stone corridor", -1000, -237, 2.7f, 0.79f, -1214, 395, 0.02f, 100, 100, 0, 5000, 250},
    {"alley", -1000, -270, 1.49f, 0.86f, -1204, -4, 0.011f, 100, 100, 0, 5000, 250},
    {"forest", -1000, -3300, 1.49f, 0.54f, -2560, -229, 0.088f, 79, 100, 0, 5000, 250},
    {"city", -1000, -800, 1.49f, 0.67f, -2273, -1691, 0.011f, 50, 100, 0, 5000, 250},
    {"mountains", -1000, -2500, 1.49f, 0.21f, -2780, -1434, 0.1f, 27, 100, 0, 5000, 250},
    {"quarry", -1000, -1000, 1.49f, 0.83f, -10000, 500, 0.025f, 100, 100, 0, 5000, 250},
    {"plain", -1000, -2000, 1.49f, 0.5f, -2466, -1926, 0.1f, 21, 100, 0, 5000, 250},
    {"car park", -1000, 0, 1.65f, 1.5f, -1363, -1153, 0.012f, 100, 100, 0, 5000, 250},
    {"sewer pipe", -1000, -1000, 2.81f, 0.14f, 429, 1023, 0.021f, 80, 60, 0, 5000, 250},
    {"underwater", -1000, -4000, 1.49f, 0.1f, -449, 1700, 0.011f, 100, 100, 0, 5000, 250},
    {"drugged", -1000, 0, 8.39f, 1.39f, -115, 985, 0.03f, 100, 100, 0, 5000, 250},
    {"dizzy", -1000, -400, 17.23f, 0.56f, -1713, -613, 0.03f, 100, 100, 0, 5000, 250},
    {"psychotic", -1000, -151, 7.56f, 0.91f, -626, 774, 0.03f, 100, 100, 0, 5000, 250},
};
} // namespace

const AudioReverbFilter::Preset& AudioReverbFilter::GetPreset(int index)
{
    return kPresets[index < 0 ? 0 : index >= kPresetCount ? kPresetCount - 1 : index];
}

AudioReverbFilter::AudioReverbFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_KitDSPType = audiokit::kDSPTypeSFXReverb;
}

void AudioReverbFilter::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_DryLevel = m_Room = m_RoomHF = 0.0f;
    m_RoomRolloff = 10.0f;
    m_DecayTime = 1.0f;
    m_DecayHFRatio = 0.5f;
    m_ReflectionsLevel = -10000.0f;
    m_ReflectionsDelay = 0.0f;
    m_ReverbLevel = 0.0f;
    m_ReverbDelay = 0.04f;
    m_Diffusion = m_Density = 100.0f;
    m_HFReference = 5000.0f;
    m_RoomLF = 0.0f;
    m_LFReference = 250.0f;
    m_ReverbPreset = kPresetUser;
}

void AudioReverbFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_DryLevel = ClampAudioSetting(m_DryLevel, -10000.0f, 0.0f);
    m_Room = ClampAudioSetting(m_Room, -10000.0f, 0.0f);
    m_RoomHF = ClampAudioSetting(m_RoomHF, -10000.0f, 0.0f);
    // Its default of 10 lies outside its range: a checked filter stores 0. It is never sent.
    m_RoomRolloff = ClampAudioSetting(m_RoomRolloff, -10000.0f, 0.0f);
    m_DecayTime = ClampAudioSetting(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = ClampAudioSetting(m_DecayHFRatio, 0.1f, 2.0f);
    m_ReflectionsLevel = ClampAudioSetting(m_ReflectionsLevel, -10000.0f, 1000.0f);
    m_ReverbLevel = ClampAudioSetting(m_ReverbLevel, -10000.0f, 2000.0f);
    m_ReverbDelay = ClampAudioSetting(m_ReverbDelay, 0.0f, 0.1f);
    m_Diffusion = ClampAudioSetting(m_Diffusion, 0.0f, 100.0f);
    m_Density = ClampAudioSetting(m_Density, 0.0f, 100.0f);
    m_HFReference = ClampAudioSetting(m_HFReference, 20.0f, 20000.0f);
    m_RoomLF = ClampAudioSetting(m_RoomLF, -10000.0f, 0.0f);
    m_LFReference = ClampAudioSetting(m_LFReference, 20.0f, 10000.0f);
    // Not clamped by range, but a NaN or infinite delay would reach the kit.
    if (!std::isfinite(m_ReflectionsDelay))
        m_ReflectionsDelay = 0.0f;
}

void AudioReverbFilter::Update()
{
    if (m_ReverbPreset >= 0 && m_ReverbPreset < kPresetCount)
    {
        const Preset& p = kPresets[m_ReverbPreset];
        m_Room = static_cast<float>(p.room);
        m_RoomHF = static_cast<float>(p.roomHF);
        m_RoomLF = static_cast<float>(p.roomLF);
        m_DecayTime = p.decayTime;
        m_DecayHFRatio = p.decayHFRatio;
        m_ReflectionsLevel = static_cast<float>(p.reflections);
        m_ReverbLevel = static_cast<float>(p.reverb);
        m_ReverbDelay = p.reverbDelay;
        m_Diffusion = p.diffusion;
        m_Density = p.density;
        m_HFReference = p.hfReference;
        m_LFReference = p.lfReference;
    }
    SetKitParameter(0, m_DryLevel);
    SetKitParameter(1, m_Room);
    SetKitParameter(2, m_RoomHF);
    SetKitParameter(3, m_DecayTime);
    SetKitParameter(4, m_DecayHFRatio);
    SetKitParameter(5, m_ReflectionsLevel);
    SetKitParameter(6, m_ReflectionsDelay);
    SetKitParameter(7, m_ReverbLevel);
    SetKitParameter(8, m_ReverbDelay);
    SetKitParameter(9, m_Diffusion);
    SetKitParameter(10, m_Density);
    SetKitParameter(11, m_HFReference);
    SetKitParameter(12, m_RoomLF);
    SetKitParameter(13, m_LFReference);
}
