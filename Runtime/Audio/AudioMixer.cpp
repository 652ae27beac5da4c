#include "Runtime/Audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(AudioMixer, 240, "")
IMPLEMENT_OBJECT_SERIALIZE(AudioMixer)
IMPLEMENT_OBJECT_CLASS(AudioMixerGroup, 273, "")
IMPLEMENT_OBJECT_SERIALIZE(AudioMixerGroup)
IMPLEMENT_OBJECT_CLASS(AudioMixerSnapshot, 272, "")
IMPLEMENT_OBJECT_SERIALIZE(AudioMixerSnapshot)

namespace
{
// How many zero-ended names a buffer holds; false when its last name is not ended.
bool CountNames(const std::vector<char>& buffer, size_t& count)
{
    count = static_cast<size_t>(std::count(buffer.begin(), buffer.end(), '\0'));
    return buffer.empty() || buffer.back() == '\0';
}

AudioManager* LiveAudioManager()
{
    AudioManager* audio = GetAudioManagerPtr();
    if (audio == nullptr || audio->IsAudioDisabled() || audio->GetFMODSystem() == nullptr)
        return nullptr;
    return audio;
}

void LogNotInitialized()
{
    LogErrorMessage("Mixer is not initialized");
}

size_t AlignTo8(size_t value)
{
    return (value + 7) & ~static_cast<size_t>(7);
}
} // namespace

MixerGUID MixerGUIDFromName(const std::string& name)
{
    MixerGUID guid;
    for (uint32_t word = 0; word < 4; ++word)
    {
        uint32_t crc = CRC32Update(CRC32Begin(), &word, sizeof word);
        guid.data[word] = CRC32End(CRC32Update(crc, name.data(), name.size()));
    }
    if (!guid.IsValid())
        guid.data[0] = 1;
    return guid;
}

const char* MixerConstantName(const char* buffer, uint32_t size, uint32_t index)
{
    uint32_t at = 0;
    for (uint32_t i = 0; i < index && at < size; ++i)
    {
        while (at < size && buffer[at] != '\0')
            ++at;
        ++at;
    }
    return buffer != nullptr && at < size ? buffer + at : "";
}

// ---- The constant ------------------------------------------------------------------------------

std::string CheckMixerConstant(const AudioMixerConstantData& data)
{
    const size_t groups = data.groups.size();
    const size_t effects = data.effects.size();
    const size_t snapshots = data.snapshots.size();
    if (data.groupGUIDs.size() != groups)
        return "groupGUIDs: " + std::to_string(data.groupGUIDs.size()) + " for " + std::to_string(groups) + " groups";
    if (data.effectGUIDs.size() != effects)
        return "effectGUIDs: " + std::to_string(data.effectGUIDs.size()) + " for " + std::to_string(effects) +
               " effects";
    if (data.snapshotGUIDs.size() != snapshots)
        return "snapshotGUIDs: " + std::to_string(data.snapshotGUIDs.size()) + " for " + std::to_string(snapshots) +
               " snapshots";
    if (data.exposedParameterIndices.size() != data.exposedParameterNames.size())
        return "exposedParameterIndices: " + std::to_string(data.exposedParameterIndices.size()) + " for " +
               std::to_string(data.exposedParameterNames.size()) + " names";
    const size_t parameters = snapshots > 0 ? data.snapshots[0].values.size() : 0;
    for (size_t s = 0; s < snapshots; ++s)
    {
        const AudioMixerSnapshotConstantData& snapshot = data.snapshots[s];
        const std::string at = "snapshots[" + std::to_string(s) + "]";
        if (snapshot.values.size() != parameters)
            return at + ".values: " + std::to_string(snapshot.values.size()) + " values, the first snapshot has " +
                   std::to_string(parameters);
        if (snapshot.transitionTypes.size() != snapshot.transitionIndices.size())
            return at + ".transitionIndices: " + std::to_string(snapshot.transitionIndices.size()) + " for " +
                   std::to_string(snapshot.transitionTypes.size()) + " types";
        for (size_t k = 0; k < snapshot.transitionIndices.size(); ++k)
            if (snapshot.transitionIndices[k] >= parameters)
                return at + ".transitionIndices[" + std::to_string(k) + "]: parameter " +
                       std::to_string(snapshot.transitionIndices[k]) + " of " + std::to_string(parameters);
    }
    auto parameter = [&](uint32_t index, bool optional) {
        return (optional && index == kMixerNoIndex) || index < parameters;
    };
    for (size_t g = 0; g < groups; ++g)
    {
        const AudioMixerGroupConstantData& group = data.groups[g];
        const std::string at = "groups[" + std::to_string(g) + "]";
        if (g == 0 ? group.parentConstantIndex != -1
                   : group.parentConstantIndex < 0 || static_cast<size_t>(group.parentConstantIndex) >= g)
            return at + ".parentConstantIndex: " + std::to_string(group.parentConstantIndex) +
                   (g == 0 ? " (the master has none: -1)" : " (a parent comes before its children)");
        if (!parameter(group.volumeIndex, false) || !parameter(group.pitchIndex, false))
            return at + ": volume or pitch parameter past the " + std::to_string(parameters) + " parameters";
    }
    for (size_t e = 0; e < effects; ++e)
    {
        const AudioMixerEffectConstantData& effect = data.effects[e];
        const std::string at = "effects[" + std::to_string(e) + "]";
        if (effect.groupConstantIndex >= groups)
            return at + ".groupConstantIndex: " + std::to_string(effect.groupConstantIndex) + " of " +
                   std::to_string(groups) + " groups";
        if (effect.type < kMixerEffectDuckVolume || effect.type == -1)
            return at + ".type: " + std::to_string(effect.type) + " is no effect type";
        if (effect.sendTargetEffectIndex != kMixerNoIndex && effect.sendTargetEffectIndex >= effects)
            return at + ".sendTargetEffectIndex: " + std::to_string(effect.sendTargetEffectIndex) + " of " +
                   std::to_string(effects) + " effects";
        if (effect.prevEffectIndex != kMixerNoIndex && effect.prevEffectIndex >= e)
            return at + ".prevEffectIndex: " + std::to_string(effect.prevEffectIndex) +
                   " (an effect's predecessor comes before it)";
        if (!parameter(effect.wetMixLevelIndex, true))
            return at + ".wetMixLevelIndex: past the " + std::to_string(parameters) + " parameters";
        for (size_t k = 0; k < effect.parameterIndices.size(); ++k)
            if (!parameter(effect.parameterIndices[k], false))
                return at + ".parameterIndices[" + std::to_string(k) + "]: past the " + std::to_string(parameters) +
                       " parameters";
    }
    if (data.numSideChainBuffers > effects)
        return "numSideChainBuffers: " + std::to_string(data.numSideChainBuffers) + " for " + std::to_string(effects) +
               " effects";
    size_t names = 0;
    if (!CountNames(data.groupNameBuffer, names) || names != groups)
        return "groupNameBuffer: " + std::to_string(names) + " ended names for " + std::to_string(groups) + " groups";
    if (!CountNames(data.snapshotNameBuffer, names) || names != snapshots)
        return "snapshotNameBuffer: " + std::to_string(names) + " ended names for " + std::to_string(snapshots) +
               " snapshots";
    if (!CountNames(data.pluginEffectNameBuffer, names))
        return "pluginEffectNameBuffer: its last name is not ended";
    for (size_t e = 0; e < effects; ++e)
        if (data.effects[e].type >= kMixerEffectPluginFirst &&
            static_cast<size_t>(data.effects[e].type - kMixerEffectPluginFirst) >= names)
            return "effects[" + std::to_string(e) + "].type: plug-in name " +
                   std::to_string(data.effects[e].type - kMixerEffectPluginFirst) + " of " + std::to_string(names);
    for (size_t x = 0; x < data.exposedParameterIndices.size(); ++x)
        if (data.exposedParameterIndices[x] >= parameters)
            return "exposedParameterIndices[" + std::to_string(x) + "]: parameter " +
                   std::to_string(data.exposedParameterIndices[x]) + " of " + std::to_string(parameters);
    return std::string();
}

AudioMixerConstant* BuildMixerConstant(const AudioMixerConstantData& data, torvik::memory::Allocator& allocator)
{
    // One pass to size the block, one to lay it out: the record, then every array behind it.
    size_t size = 0;
    auto reserve = [&size](size_t bytes) {
        const size_t at = AlignTo8(size);
        size = at + bytes;
        return at;
    };
    reserve(sizeof(AudioMixerConstant));
    struct Layout
    {
        size_t groups, groupGUIDs, effects, effectGUIDs, snapshots, snapshotGUIDs, groupNames, snapshotNames,
            pluginNames, exposedNames, exposedIndices;
        std::vector<size_t> effectParameters, values, types, indices;
    } layout;
    layout.groups = reserve(sizeof(AudioMixerGroupConstant) * data.groups.size());
    layout.groupGUIDs = reserve(sizeof(MixerGUID) * data.groupGUIDs.size());
    layout.effects = reserve(sizeof(AudioMixerEffectConstant) * data.effects.size());
    layout.effectGUIDs = reserve(sizeof(MixerGUID) * data.effectGUIDs.size());
    layout.snapshots = reserve(sizeof(AudioMixerSnapshotConstant) * data.snapshots.size());
    layout.snapshotGUIDs = reserve(sizeof(MixerGUID) * data.snapshotGUIDs.size());
    layout.groupNames = reserve(data.groupNameBuffer.size());
    layout.snapshotNames = reserve(data.snapshotNameBuffer.size());
    layout.pluginNames = reserve(data.pluginEffectNameBuffer.size());
    layout.exposedNames = reserve(sizeof(uint32_t) * data.exposedParameterNames.size());
    layout.exposedIndices = reserve(sizeof(uint32_t) * data.exposedParameterIndices.size());
    for (const AudioMixerEffectConstantData& effect : data.effects)
        layout.effectParameters.push_back(reserve(sizeof(uint32_t) * effect.parameterIndices.size()));
    for (const AudioMixerSnapshotConstantData& snapshot : data.snapshots)
    {
        layout.values.push_back(reserve(sizeof(float) * snapshot.values.size()));
        layout.types.push_back(reserve(sizeof(uint32_t) * snapshot.transitionTypes.size()));
        layout.indices.push_back(reserve(sizeof(uint32_t) * snapshot.transitionIndices.size()));
    }
    uint8_t* block = static_cast<uint8_t*>(allocator.Allocate(size, 16));
    if (block == nullptr)
        return nullptr;
    std::memset(block, 0, size);
    AudioMixerConstant* constant = new (block) AudioMixerConstant();
    // Empty arrays keep a null pointer.
    auto place = [block](auto& pointer, size_t at, const auto& source) {
        using Element = typename std::remove_reference_t<decltype(pointer)>::value_type;
        if (source.empty())
            return;
        Element* elements = reinterpret_cast<Element*>(block + at);
        for (size_t i = 0; i < source.size(); ++i)
            elements[i] = static_cast<Element>(source[i]);
        pointer.Set(elements);
    };
    constant->groupCount = static_cast<uint32_t>(data.groups.size());
    if (!data.groups.empty())
    {
        auto* groups = reinterpret_cast<AudioMixerGroupConstant*>(block + layout.groups);
        for (size_t g = 0; g < data.groups.size(); ++g)
        {
            new (groups + g) AudioMixerGroupConstant();
            groups[g].parentConstantIndex = data.groups[g].parentConstantIndex;
            groups[g].volumeIndex = data.groups[g].volumeIndex;
            groups[g].pitchIndex = data.groups[g].pitchIndex;
            groups[g].mute = data.groups[g].mute;
            groups[g].solo = data.groups[g].solo;
            groups[g].bypassEffects = data.groups[g].bypassEffects;
        }
        constant->groups.Set(groups);
    }
    place(constant->groupGUIDs, layout.groupGUIDs, data.groupGUIDs);
    constant->effectCount = static_cast<uint32_t>(data.effects.size());
    if (!data.effects.empty())
    {
        auto* effects = reinterpret_cast<AudioMixerEffectConstant*>(block + layout.effects);
        for (size_t e = 0; e < data.effects.size(); ++e)
        {
            const AudioMixerEffectConstantData& from = data.effects[e];
            AudioMixerEffectConstant& to = *new (effects + e) AudioMixerEffectConstant();
            to.type = from.type;
            to.groupConstantIndex = from.groupConstantIndex;
            to.sendTargetEffectIndex = from.sendTargetEffectIndex;
            to.wetMixLevelIndex = from.wetMixLevelIndex;
            to.prevEffectIndex = from.prevEffectIndex;
            to.bypass = from.bypass;
            to.parameterCount = static_cast<uint32_t>(from.parameterIndices.size());
            place(to.parameterIndices, layout.effectParameters[e], from.parameterIndices);
        }
        constant->effects.Set(effects);
    }
    place(constant->effectGUIDs, layout.effectGUIDs, data.effectGUIDs);
    constant->numSideChainBuffers = data.numSideChainBuffers;
    constant->snapshotCount = static_cast<uint32_t>(data.snapshots.size());
    if (!data.snapshots.empty())
    {
        auto* snapshots = reinterpret_cast<AudioMixerSnapshotConstant*>(block + layout.snapshots);
        for (size_t s = 0; s < data.snapshots.size(); ++s)
        {
            const AudioMixerSnapshotConstantData& from = data.snapshots[s];
            AudioMixerSnapshotConstant& to = *new (snapshots + s) AudioMixerSnapshotConstant();
            to.nameHash = from.nameHash;
            to.valueCount = static_cast<uint32_t>(from.values.size());
            place(to.values, layout.values[s], from.values);
            to.transitionCount = static_cast<uint32_t>(from.transitionTypes.size());
            place(to.transitionTypes, layout.types[s], from.transitionTypes);
            place(to.transitionIndices, layout.indices[s], from.transitionIndices);
        }
        constant->snapshots.Set(snapshots);
    }
    place(constant->snapshotGUIDs, layout.snapshotGUIDs, data.snapshotGUIDs);
    constant->groupNameBufferSize = static_cast<uint32_t>(data.groupNameBuffer.size());
    place(constant->groupNameBuffer, layout.groupNames, data.groupNameBuffer);
    constant->snapshotNameBufferSize = static_cast<uint32_t>(data.snapshotNameBuffer.size());
    place(constant->snapshotNameBuffer, layout.snapshotNames, data.snapshotNameBuffer);
    constant->pluginEffectNameBufferSize = static_cast<uint32_t>(data.pluginEffectNameBuffer.size());
    place(constant->pluginEffectNameBuffer, layout.pluginNames, data.pluginEffectNameBuffer);
    constant->exposedParameterCount = static_cast<uint32_t>(data.exposedParameterNames.size());
    place(constant->exposedParameterNames, layout.exposedNames, data.exposedParameterNames);
    place(constant->exposedParameterIndices, layout.exposedIndices, data.exposedParameterIndices);
    return constant;
}

AudioMixerConstantData MixerConstantData(const AudioMixerConstant& constant)
{
    AudioMixerConstantData data;
    auto copy = [](auto& to, const auto& pointer, uint32_t count) {
        to.clear();
        if (const auto* elements = pointer.Get())
            to.assign(elements, elements + count);
    };
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        const AudioMixerGroupConstant& from = constant.groups[g];
        AudioMixerGroupConstantData to;
        to.parentConstantIndex = from.parentConstantIndex;
        to.volumeIndex = from.volumeIndex;
        to.pitchIndex = from.pitchIndex;
        to.mute = from.mute;
        to.solo = from.solo;
        to.bypassEffects = from.bypassEffects;
        data.groups.push_back(to);
    }
    copy(data.groupGUIDs, constant.groupGUIDs, constant.groupCount);
    for (uint32_t e = 0; e < constant.effectCount; ++e)
    {
        const AudioMixerEffectConstant& from = constant.effects[e];
        AudioMixerEffectConstantData to;
        to.type = from.type;
        to.groupConstantIndex = from.groupConstantIndex;
        to.sendTargetEffectIndex = from.sendTargetEffectIndex;
        to.wetMixLevelIndex = from.wetMixLevelIndex;
        to.prevEffectIndex = from.prevEffectIndex;
        to.bypass = from.bypass;
        copy(to.parameterIndices, from.parameterIndices, from.parameterCount);
        data.effects.push_back(std::move(to));
    }
    copy(data.effectGUIDs, constant.effectGUIDs, constant.effectCount);
    data.numSideChainBuffers = constant.numSideChainBuffers;
    for (uint32_t s = 0; s < constant.snapshotCount; ++s)
    {
        const AudioMixerSnapshotConstant& from = constant.snapshots[s];
        AudioMixerSnapshotConstantData to;
        to.nameHash = from.nameHash;
        copy(to.values, from.values, from.valueCount);
        copy(to.transitionTypes, from.transitionTypes, from.transitionCount);
        copy(to.transitionIndices, from.transitionIndices, from.transitionCount);
        data.snapshots.push_back(std::move(to));
    }
    copy(data.snapshotGUIDs, constant.snapshotGUIDs, constant.snapshotCount);
    copy(data.groupNameBuffer, constant.groupNameBuffer, constant.groupNameBufferSize);
    copy(data.snapshotNameBuffer, constant.snapshotNameBuffer, constant.snapshotNameBufferSize);
    copy(data.pluginEffectNameBuffer, constant.pluginEffectNameBuffer, constant.pluginEffectNameBufferSize);
    copy(data.exposedParameterNames, constant.exposedParameterNames, constant.exposedParameterCount);
    copy(data.exposedParameterIndices, constant.exposedParameterIndices, constant.exposedParameterCount);
    return data;
}

// ---- AudioMixer --------------------------------------------------------------------------------

AudioMixer::AudioMixer(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_Allocator(kMemAudio)
{
}

AudioMixer::~AudioMixer()
{
    ReleaseRuntime();
    FreeConstant();
}

void AudioMixer::CleanupBeforeDestroy()
{
    Unload();
    m_MixerListNode.Unlink();
    Super::CleanupBeforeDestroy();
}

void AudioMixer::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    if (AudioManager* audio = GetAudioManagerPtr())
        audio->AddMixer(*this);
}

void AudioMixer::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_StartSnapshot.Resolve() == nullptr && !m_Snapshots.empty())
        m_StartSnapshot = m_Snapshots.front();
}

void AudioMixer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_SuspendThreshold = -80.0f;
    m_EnableSuspend = true;
}

bool AudioMixer::SetConstant(const AudioMixerConstantData& data)
{
    ReleaseRuntime();
    FreeConstant();
    const std::string fault = CheckMixerConstant(data);
    if (!fault.empty())
    {
        LogErrorMessage("AudioMixer " + std::string(GetName()) + ": damaged mixer constant: " + fault);
        return false;
    }
    m_Constant = BuildMixerConstant(data, m_Allocator);
    m_ReportedUninitialized = false;
    return m_Constant != nullptr;
}

void AudioMixer::FreeConstant()
{
    AudioMixerRuntime::FreeConstant(m_Constant, m_Allocator);
    m_Constant = nullptr;
}

AudioMixer* AudioMixer::GetOutputMixer() const
{
    AudioMixerGroup* group = m_OutputGroup.Resolve();
    return group != nullptr ? group->GetAudioMixer() : nullptr;
}

bool AudioMixer::EnsureRuntime()
{
    AudioManager* audio = LiveAudioManager();
    if (audio == nullptr)
        return false;
    if (m_Runtime != nullptr)
        return true;
    if (m_Constant == nullptr && !GenerateConstant())
        return false;
    if (m_Constant == nullptr)
        return false;
    m_Runtime = AudioMixerRuntime::Create(*m_Constant, audio->GetFMODSystem(), m_Allocator, GetStartSnapshotIndex(),
                                          m_EnableSuspend);
    if (m_Runtime == nullptr)
        return false;
    OnRuntimeCreated();
    ApplyMuteAndSolo();
    AudioMixerRuntime::ApplyBypassStates(*m_Constant, *m_Runtime);
    return true;
}

bool AudioMixer::RequireRuntime()
{
    if (EnsureRuntime())
        return true;
    LogNotInitialized();
    return false;
}

int32_t AudioMixer::GetStartSnapshotIndex() const
{
    if (m_Constant == nullptr)
        return 0;
    AudioMixerSnapshot* snapshot = m_StartSnapshot.Resolve();
    if (snapshot == nullptr)
        return 0;
    const int32_t index = AudioMixerRuntime::FindSnapshot(*m_Constant, snapshot->GetName());
    if (index < 0)
    {
        LogErrorMessage(FormatString("Snapshot name does not exist: %s", snapshot->GetName()));
        return 0;
    }
    return index;
}

int32_t AudioMixer::FindExposedOrWarn(const char* name)
{
    if (LiveAudioManager() == nullptr || !RequireRuntime() || !HasRuntimeData())
        return -1;
    const int32_t index = AudioMixerRuntime::FindExposedParameter(*m_Constant, name);
    if (index < 0)
        LogMessage(FormatString("Exposed name does not exist: %s", name).c_str(), 0, __FILE__, __LINE__,
                   kLogModeWarning, GetInstanceID());
    return index;
}

bool AudioMixer::SetExposedParameter(const char* name, float value)
{
    const int32_t index = FindExposedOrWarn(name);
    // A value that is no number would stand for the parameter on every frame: it changes nothing.
    if (index < 0 || !std::isfinite(value))
        return false;
    AudioMixerRuntime::SetExposedOverride(*m_Runtime, index, value);
    return true;
}

bool AudioMixer::ClearExposedParameter(const char* name)
{
    const int32_t index = FindExposedOrWarn(name);
    if (index < 0)
        return false;
    AudioMixerRuntime::ClearExposedOverride(*m_Runtime, index);
    return true;
}

bool AudioMixer::GetExposedParameter(const char* name, float& value)
{
    const int32_t index = FindExposedOrWarn(name);
    if (index < 0)
        return false;
    const float override = m_Runtime->exposedOverrides[index];
    value = override != -std::numeric_limits<float>::infinity()
                ? override
                : m_Runtime->currentValues[m_Constant->exposedParameterIndices[index]];
    return true;
}

void AudioMixer::ResetToStartSnapshot()
{
    if (LiveAudioManager() == nullptr || !RequireRuntime())
        return;
    AudioMixerRuntime::ClearExposedOverrides(*m_Runtime);
    AudioMixerRuntime::SetTargetSnapshot(*m_Runtime, GetStartSnapshotIndex(), 0.0f);
    OnStartSnapshotApplied();
}

void AudioMixer::ClearExposedParameters()
{
    if (m_Runtime != nullptr)
        AudioMixerRuntime::ClearExposedOverrides(*m_Runtime);
}

void AudioMixer::TransitionToSnapshots(const int32_t* snapshotIDs, const float* weights, size_t count, float seconds)
{
    if (LiveAudioManager() == nullptr)
        return;
    if (!RequireRuntime() || !HasRuntimeData())
        return;
    // A time or weight that is no number would leave every value undefined: nothing changes.
    if (!std::isfinite(seconds))
        return;
    std::vector<int32_t> indices;
    indices.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        if (!std::isfinite(weights[i]))
            return;
        AudioMixerSnapshot* snapshot = dynamic_cast<AudioMixerSnapshot*>(ResolvePPtrInstanceID(snapshotIDs[i]));
        // A snapshot that cannot be had is named by nothing: it is refused like an unknown name.
        const char* name = snapshot != nullptr ? snapshot->GetName() : "";
        const int32_t index = AudioMixerRuntime::FindSnapshot(*m_Constant, name);
        if (snapshot == nullptr || index < 0)
        {
            LogErrorMessage(FormatString("Snapshot name does not exist: %s", name));
            return;
        }
        indices.push_back(index);
    }
    AudioMixerRuntime::SetWeightedTarget(*m_Constant, *m_Runtime, indices.data(), weights, static_cast<uint32_t>(count),
                                         seconds);
}

void AudioMixer::Update(float deltaTime)
{
    if (LiveAudioManager() == nullptr)
        return;
    // The frame's update says so once, not every frame; asked operations say so each time.
    if (!EnsureRuntime())
    {
        if (!m_ReportedUninitialized)
            LogNotInitialized();
        m_ReportedUninitialized = true;
        return;
    }
    const float threshold = m_EnableSuspend ? AudioMixerRuntime::DecibelsToPower(m_SuspendThreshold) : 0.0f;
    AudioMixerRuntime::Update(*m_Constant, *m_Runtime, GetAudioManager().GetFMODSystem(),
                              std::isfinite(deltaTime) ? deltaTime : 0.0f, threshold);
}

void AudioMixer::ApplyMuteAndSolo()
{
    if (m_Runtime == nullptr || m_Constant == nullptr)
        return;
    const AudioMixerConstant& constant = *m_Constant;
    bool anySolo = false;
    for (uint32_t g = 0; g < constant.groupCount; ++g)
        anySolo = anySolo || constant.groups[g].solo;
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        // Parents come before their children, so the walk up ends.
        bool marked = false;
        for (int32_t at = static_cast<int32_t>(g); at >= 0 && !marked; at = constant.groups[at].parentConstantIndex)
            marked = anySolo ? constant.groups[at].solo : constant.groups[at].mute;
        AudioMixerRuntime::SetGroupSilenced(constant, *m_Runtime, g, anySolo ? !marked : marked);
    }
    ConnectOutputs();
}

void AudioMixer::ConnectOutputs()
{
    if (AudioMixer* output = GetOutputMixer(); output != nullptr && output != this)
        output->ConnectOutput();
    ConnectOutput();
}

void AudioMixer::ConnectOutput()
{
    AudioManager* audio = LiveAudioManager();
    if (audio == nullptr)
        return;
    if (!RequireRuntime())
        return;
    audiokit::ChannelGroup* target = audio->GetChannelGroup_FX_UseVolume();
    if (AudioMixerGroup* group = m_OutputGroup.Resolve())
    {
        AudioMixer* owner = group->GetAudioMixer();
        audiokit::ChannelGroup* into =
            owner != nullptr && owner != this ? owner->GetGroupChannelGroup(group->GetGroupID()) : nullptr;
        if (into != nullptr)
            target = into;
        else
            LogErrorMessage(FormatString(
                "Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.", GetName()));
    }
    AudioMixerRuntime::ConnectOutput(*m_Runtime, target);
    // Playing sources of this mixer follow their groups' new places.
    audio->ForEachPlayingSource([this](AudioSource& source) {
        AudioMixerGroup* group = dynamic_cast<AudioMixerGroup*>(ResolvePPtrInstanceID(source.GetOutputGroupID()));
        if (group != nullptr && group->m_AudioMixer.GetInstanceID() == GetInstanceID())
            source.ReparentGroups();
    });
}

audiokit::ChannelGroup* AudioMixer::GetGroupChannelGroup(const GUID& guid)
{
    if (LiveAudioManager() == nullptr)
        return nullptr;
    if (!RequireRuntime())
        return nullptr;
    return AudioMixerRuntime::GetGroupChannelGroup(*m_Constant, *m_Runtime, guid);
}

void AudioMixer::WakeUp()
{
    AudioMixer* mixer = this;
    // An output chain that comes back to a mixer already woken ends there.
    for (int depth = 0; mixer != nullptr && depth < 64; ++depth)
    {
        if (!mixer->RequireRuntime())
            return;
        AudioMixerRuntime::SetSuspended(*mixer->m_Runtime, GetAudioManager().GetFMODSystem(), false);
        AudioMixer* next = mixer->GetOutputMixer();
        mixer = next != mixer ? next : nullptr;
    }
}

void AudioMixer::ReleaseRuntime()
{
    if (m_Runtime == nullptr || m_Constant == nullptr)
        return;
    AudioManager* audio = GetAudioManagerPtr();
    AudioMixerRuntime::Release(m_Runtime, *m_Constant, audio != nullptr ? audio->GetFMODSystem() : nullptr,
                               m_Allocator);
    m_Runtime = nullptr;
}

void AudioMixer::Unload()
{
    // Mixers routed into each other in a ring stop where the ring comes back.
    if (m_Constant == nullptr && m_Runtime == nullptr)
        return;
    ReleaseRuntime();
    FreeConstant();
    if (AudioManager* audio = GetAudioManagerPtr())
        audio->ForEachMixer([this](AudioMixer& other) {
            if (&other != this && other.GetOutputMixer() == this)
                other.Unload();
        });
}

// ---- Groups and snapshots ------------------------------------------------------------------------

AudioMixerGroup::AudioMixerGroup(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}
AudioMixerGroup::~AudioMixerGroup() = default;

void AudioMixerGroup::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    if ((mode & kAwakeFromLoadCreatedOrCloned) != 0)
        GenerateGUID(m_GroupID);
}

AudioMixerSnapshot::AudioMixerSnapshot(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}
AudioMixerSnapshot::~AudioMixerSnapshot() = default;

void AudioMixerSnapshot::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    if ((mode & kAwakeFromLoadCreatedOrCloned) != 0)
        GenerateGUID(m_SnapshotID);
}
