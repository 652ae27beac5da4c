#pragma once
// AudioReverbFilter (class 164): the built-in filter over the kit's SFX-reverb unit (effect type
// 17). Its fourteen sent settings follow the environmental reverb model (millibels, seconds,
// ratios); "m_ReverbPreset" 0 to 26 picks one of the 27 fixed environments, whose values
// overwrite the settings on every Update, and any other value (27 and above, or negative) keeps
// the user's settings.
//
//     reverb->m_ReverbPreset = AudioReverbFilter::kPresetHangar;
//     reverb->Update();           // the hangar's room, decay, reflections ... reach the unit
//
// "m_DryLevel", "m_RoomRolloff" and "m_ReflectionsDelay" are never taken from a preset;
// "m_RoomRolloff" is stored and clamped but not sent. Main thread only.

#include "Runtime/Audio/AudioFilter.h"

class AudioReverbFilter : public AudioFilter
{
    QUELLIN_OBJECT_CLASS(AudioReverbFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kPresetOff = 0,
        kPresetGeneric = 1,
        kPresetRoom = 3,
        kPresetHangar = 11,
        kPresetCount = 27,
        kPresetUser = 27,
    };
    // One environment: the columns the filter takes.
    struct Preset
    {
        const char* name;
        int room, roomHF;
        float decayTime, decayHFRatio;
        int reflections, reverb;
        float reverbDelay, diffusion, density;
        int roomLF;
        float hfReference, lfReference;
    };
    static const Preset& GetPreset(int index); // 0 to 26

    AudioReverbFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    void ResetToDefaults() override;
    void CheckConsistency() override;
    // Takes the preset's values (0 to 26), then writes parameters 0 to 13.
    void Update() override;

    float m_DryLevel = 0.0f;
    float m_Room = 0.0f;
    float m_RoomHF = 0.0f;
    float m_RoomRolloff = 10.0f;
    float m_DecayTime = 1.0f;
    float m_DecayHFRatio = 0.5f;
    float m_ReflectionsLevel = -10000.0f;
    float m_ReflectionsDelay = 0.0f;
    float m_ReverbLevel = 0.0f;
    float m_ReverbDelay = 0.04f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;
    float m_HFReference = 5000.0f;
    float m_RoomLF = 0.0f;
    float m_LFReference = 250.0f;
    int32_t m_ReverbPreset = kPresetUser;
};

template<class TransferFunction>
void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}

void RegisterClass_AudioReverbFilter();
