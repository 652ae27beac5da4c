#pragma once
// The audio mixer asset: a tree of groups (buses with volume, pitch, mute, solo and an effect
// chain), snapshots (whole sets of parameter values the mixer moves between over time) and
// parameters exposed to scripts by name. Everything the mixer needs at run time is one
// precompiled block, the mixer constant, stored with the asset; the runtime
// (Runtime/Audio/mixer/AudioMixerRuntime.h) builds the kit graph from it on first use.
//
//     AudioMixer* mixer = ...;                              // loaded with its groups and snapshots
//     mixer->SetExposedParameter("MusicVolume", -20.0f);    // an override that outlives transitions
//     int32_t ids[] = {quiet->GetInstanceID()};
//     float weights[] = {1.0f};
//     mixer->TransitionToSnapshots(ids, weights, 1, 0.5f);  // half a second to the "Quiet" snapshot
//     audiokit::ChannelGroup* into = mixer->GetGroupChannelGroup(group->GetGroupID());
//
// Sources name a group (AudioMixerGroup); groups and snapshots name their mixer and carry the GUID
// by which the constant refers to them. The constant is outside data: every offset, count and
// index is checked when it is read, and a bad constant leaves the mixer answering "Mixer is not
// initialized". Main thread only; the runtime's units run on the kit's mixer thread.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animation/Torvik/Memory.h"
#include "Runtime/Animation/Torvik/OffsetPtr.h"
#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace audiokit
{
class System;
class ChannelGroup;
} // namespace audiokit
class AudioMixer;
class AudioMixerGroup;
class AudioMixerSnapshot;
struct AudioMixerMemory;

// A GUID as the mixer's data stores it ("GUID": four words "data[0]" to "data[3]").
using MixerGUID = SerializedGUID;

// The GUID a name gives: four CRC-32 words of the name with a word of salt each (the builder's
// stable identifiers for groups, effects and snapshots).
MixerGUID MixerGUIDFromName(const std::string& name);

// Effect types of the constant.
enum AudioMixerEffectType : int32_t
{
    kMixerEffectDuckVolume = -5,
    kMixerEffectReceive = -4,
    kMixerEffectSend = -3,
    kMixerEffectAttenuation = -2,
    kMixerEffectPluginFirst = 1000, // 1000 + k: the k-th name of the plug-in name buffer
};
constexpr uint32_t kMixerNoIndex = 0xFFFFFFFFu;

// ---- The constant in memory: one block, arrays reached through offset pointers ------------------

struct AudioMixerGroupConstant
{
    int32_t parentConstantIndex = -1; // -1 for the master
    uint32_t volumeIndex = 0;         // parameter: volume in decibels
    uint32_t pitchIndex = 0;          // parameter: pitch as a factor
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;
};

struct AudioMixerEffectConstant
{
    int32_t type = -1;
    uint32_t groupConstantIndex = kMixerNoIndex;
    uint32_t sendTargetEffectIndex = kMixerNoIndex;
    uint32_t wetMixLevelIndex = kMixerNoIndex; // parameter: wet or send level in decibels
    uint32_t prevEffectIndex = kMixerNoIndex;
    bool bypass = false;
    uint32_t parameterCount = 0;
    torvik::OffsetPtr<uint32_t> parameterIndices; // the parameter driving each of the effect's own
};

struct AudioMixerSnapshotConstant
{
    uint32_t nameHash = 0; // CRC-32 of the snapshot's name
    uint32_t valueCount = 0;
    torvik::OffsetPtr<float> values;
    uint32_t transitionCount = 0; // shared by the two lists
    torvik::OffsetPtr<uint32_t> transitionTypes;
    torvik::OffsetPtr<uint32_t> transitionIndices;
    uint32_t transitionType = 0; // of all values; not stored, always linear
};

struct AudioMixerConstant
{
    uint32_t groupCount = 0; // shared by groups and their GUIDs
    torvik::OffsetPtr<AudioMixerGroupConstant> groups;
    torvik::OffsetPtr<MixerGUID> groupGUIDs;
    uint32_t effectCount = 0;
    torvik::OffsetPtr<AudioMixerEffectConstant> effects;
    torvik::OffsetPtr<MixerGUID> effectGUIDs;
    uint32_t numSideChainBuffers = 0;
    uint32_t snapshotCount = 0;
    torvik::OffsetPtr<AudioMixerSnapshotConstant> snapshots;
    torvik::OffsetPtr<MixerGUID> snapshotGUIDs;
    uint32_t groupNameBufferSize = 0;
    torvik::OffsetPtr<char> groupNameBuffer;
    uint32_t snapshotNameBufferSize = 0;
    torvik::OffsetPtr<char> snapshotNameBuffer;
    uint32_t pluginEffectNameBufferSize = 0;
    torvik::OffsetPtr<char> pluginEffectNameBuffer;
    uint32_t exposedParameterCount = 0; // shared by names and indices
    torvik::OffsetPtr<uint32_t> exposedParameterNames;
    torvik::OffsetPtr<uint32_t> exposedParameterIndices;
};

// ---- The stored form, as transfers, the builder and tests hold it ---------------------------------

struct AudioMixerGroupConstantData
{
    DECLARE_SERIALIZE_WITH_TYPE_STRING(AudioMixerGroupConstantData, "GroupConstant")
    int32_t parentConstantIndex = -1;
    uint32_t volumeIndex = 0;
    uint32_t pitchIndex = 0;
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;
};

struct AudioMixerEffectConstantData
{
    DECLARE_SERIALIZE_WITH_TYPE_STRING(AudioMixerEffectConstantData, "EffectConstant")
    int32_t type = -1;
    uint32_t groupConstantIndex = kMixerNoIndex;
    uint32_t sendTargetEffectIndex = kMixerNoIndex;
    uint32_t wetMixLevelIndex = kMixerNoIndex;
    uint32_t prevEffectIndex = kMixerNoIndex;
    bool bypass = false;
    std::vector<uint32_t> parameterIndices;
};

struct AudioMixerSnapshotConstantData
{
    DECLARE_SERIALIZE_WITH_TYPE_STRING(AudioMixerSnapshotConstantData, "SnapshotConstant")
    uint32_t nameHash = 0;
    std::vector<float> values;
    std::vector<uint32_t> transitionTypes;
    std::vector<uint32_t> transitionIndices;
};

struct AudioMixerConstantData
{
    DECLARE_SERIALIZE_WITH_TYPE_STRING(AudioMixerConstantData, "AudioMixerConstant")
    std::vector<AudioMixerGroupConstantData> groups;
    std::vector<MixerGUID> groupGUIDs;
    std::vector<AudioMixerEffectConstantData> effects;
    std::vector<MixerGUID> effectGUIDs;
    uint32_t numSideChainBuffers = 0;
    std::vector<AudioMixerSnapshotConstantData> snapshots;
    std::vector<MixerGUID> snapshotGUIDs;
    std::vector<char> groupNameBuffer;
    std::vector<char> snapshotNameBuffer;
    std::vector<char> pluginEffectNameBuffer;
    std::vector<uint32_t> exposedParameterNames;
    std::vector<uint32_t> exposedParameterIndices;
};

// Empty when the stored form can run: counts that agree, groups whose parents come before them
// (so the tree has no cycle), effects of existing groups with sends, previous effects and
// parameters in range, snapshots of one value count, name buffers that hold one name per group
// and snapshot and per plug-in effect, exposed indices in range. Else the first fault.
std::string CheckMixerConstant(const AudioMixerConstantData& data);
// The block of offset pointers from a checked stored form, from `allocator`; and back.
AudioMixerConstant* BuildMixerConstant(const AudioMixerConstantData& data, torvik::memory::Allocator& allocator);
AudioMixerConstantData MixerConstantData(const AudioMixerConstant& constant);
// The i-th zero-ended name of a name buffer, "" past its end.
const char* MixerConstantName(const char* buffer, uint32_t size, uint32_t index);

// ---- The assets --------------------------------------------------------------------------------

class AudioMixer : public NamedObject
{
    QUELLIN_OBJECT_CLASS(AudioMixer, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioMixer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioMixer() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;

    // Hooks of the mixer's life that do nothing in the player.
    virtual void OnStartSnapshotApplied() {}
    virtual void OnRuntimeHook() {}
    virtual void OnRuntimeCreated() {}
    virtual bool HasRuntimeData() const { return true; }
    // A constant from authoring data: the player has none, the builder makes constants.
    virtual bool GenerateConstant() { return false; }

    bool SetExposedParameter(const char* name, float value);
    bool ClearExposedParameter(const char* name);
    // The value a parameter has this frame (override included); false for an unknown name.
    bool GetExposedParameter(const char* name, float& value);
    int32_t GetStartSnapshotIndex() const;
    void ResetToStartSnapshot();
    void ClearExposedParameters();
    // Starts a weighted transition to the snapshots (instance identifiers) over `seconds`.
    void TransitionToSnapshots(const int32_t* snapshotIDs, const float* weights, size_t count, float seconds);

    bool EnsureRuntime();
    void Update(float deltaTime);
    void ApplyMuteAndSolo();
    void ConnectOutputs();
    void ConnectOutput();
    audiokit::ChannelGroup* GetGroupChannelGroup(const GUID& guid);
    void WakeUp();
    void ReleaseRuntime();
    void Unload();

    // The stored members, as tools and tests fill them.
    PPtr<AudioMixerGroup> m_OutputGroup;
    PPtr<AudioMixerGroup> m_MasterGroup;
    std::vector<PPtr<AudioMixerSnapshot>> m_Snapshots;
    PPtr<AudioMixerSnapshot> m_StartSnapshot;
    float m_SuspendThreshold = -80.0f;
    bool m_EnableSuspend = true;
    int32_t m_UpdateMode = 0; // 0: scaled frame time; otherwise unscaled

    // Replaces the constant by a copy of a stored form; false (and no constant) when it fails
    // the checks, which are logged as the load would.
    bool SetConstant(const AudioMixerConstantData& data);
    const AudioMixerConstant* GetConstant() const { return m_Constant; }
    AudioMixerMemory* GetRuntime() const { return m_Runtime; }
    SoundListNode<AudioMixer>& GetMixerListNode() { return m_MixerListNode; }
    // The mixer that owns m_OutputGroup, or null.
    AudioMixer* GetOutputMixer() const;

private:
    void FreeConstant();
    bool RequireRuntime();
    // The exposed parameter's index, or -1 after the warning (or without a runtime).
    int32_t FindExposedOrWarn(const char* name);

    torvik::memory::TorvikAllocator m_Allocator;
    AudioMixerConstant* m_Constant = nullptr;
    AudioMixerMemory* m_Runtime = nullptr;
    bool m_ReportedUninitialized = false;
    SoundListNode<AudioMixer> m_MixerListNode{this};
    // The stored form while a transfer runs (the block is built from it when reading).
    template<class TransferFunction>
    void TransferConstant(TransferFunction& transfer);
};

class AudioMixerGroup : public NamedObject
{
    QUELLIN_OBJECT_CLASS(AudioMixerGroup, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioMixerGroup(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioMixerGroup() override;
    void AwakeAfterLoad(int32_t mode) override;

    AudioMixer* GetAudioMixer() const { return m_AudioMixer; }
    const GUID& GetGroupID() const { return m_GroupID; }

    PPtr<AudioMixer> m_AudioMixer;
    MixerGUID m_GroupID;
    std::vector<PPtr<AudioMixerGroup>> m_Children;
};

class AudioMixerSnapshot : public NamedObject
{
    QUELLIN_OBJECT_CLASS(AudioMixerSnapshot, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioMixerSnapshot(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioMixerSnapshot() override;
    void AwakeAfterLoad(int32_t mode) override;

    AudioMixer* GetAudioMixer() const { return m_AudioMixer; }

    PPtr<AudioMixer> m_AudioMixer;
    MixerGUID m_SnapshotID;
};

// ---- Transfers ------------------------------------------------------------------------------------

template<class TransferFunction>
void AudioMixerGroupConstantData::Transfer(TransferFunction& transfer)
{
    TRANSFER(parentConstantIndex);
    TRANSFER(volumeIndex);
    TRANSFER(pitchIndex);
    TRANSFER(mute);
    TRANSFER(solo);
    TRANSFER(bypassEffects);
    transfer.Align();
}

template<class TransferFunction>
void AudioMixerEffectConstantData::Transfer(TransferFunction& transfer)
{
    TRANSFER(type);
    TRANSFER(groupConstantIndex);
    TRANSFER(sendTargetEffectIndex);
    TRANSFER(wetMixLevelIndex);
    TRANSFER(prevEffectIndex);
    TRANSFER(bypass);
    transfer.Align();
    TRANSFER(parameterIndices);
}

template<class TransferFunction>
void AudioMixerSnapshotConstantData::Transfer(TransferFunction& transfer)
{
    TRANSFER(nameHash);
    TRANSFER(values);
    TRANSFER(transitionTypes);
    TRANSFER(transitionIndices);
}

template<class TransferFunction>
void AudioMixerConstantData::Transfer(TransferFunction& transfer)
{
    TRANSFER(groups);
    TRANSFER(groupGUIDs);
    TRANSFER(effects);
    TRANSFER(effectGUIDs);
    TRANSFER(numSideChainBuffers);
    TRANSFER(snapshots);
    TRANSFER(snapshotGUIDs);
    TRANSFER(groupNameBuffer);
    transfer.Align();
    TRANSFER(snapshotNameBuffer);
    transfer.Align();
    TRANSFER(pluginEffectNameBuffer);
    transfer.Align();
    TRANSFER(exposedParameterNames);
    TRANSFER(exposedParameterIndices);
}

template<class TransferFunction>
void AudioMixer::TransferConstant(TransferFunction& transfer)
{
    // Only a write stores the constant; layout and reference passes see the empty form.
    AudioMixerConstantData data;
    if (transfer.IsWriting())
    {
        if (m_Constant == nullptr && !GenerateConstant())
            LogErrorMessage("Unable to generate valid runtime data for serialization of AudioMixer: " +
                            std::string(GetName()) + ".");
        if (m_Constant != nullptr)
            data = MixerConstantData(*m_Constant);
    }
    transfer.Transfer(data, "m_MixerConstant");
    transfer.Align();
    if (transfer.IsReading())
        SetConstant(data);
}

template<class TransferFunction>
void AudioMixer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_OutputGroup);
    TRANSFER(m_MasterGroup);
    TRANSFER(m_Snapshots);
    TRANSFER(m_StartSnapshot);
    TRANSFER(m_SuspendThreshold);
    TRANSFER(m_EnableSuspend);
    transfer.Align();
    TRANSFER(m_UpdateMode);
    transfer.Align();
    if (!transfer.IsRemapPPtrTransfer())
        TransferConstant(transfer);
}

template<class TransferFunction>
void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_AudioMixer);
    TRANSFER(m_GroupID);
    TRANSFER(m_Children);
}

template<class TransferFunction>
void AudioMixerSnapshot::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_AudioMixer);
    TRANSFER(m_SnapshotID);
}

void RegisterClass_AudioMixer();
void RegisterClass_AudioMixerGroup();
void RegisterClass_AudioMixerSnapshot();
