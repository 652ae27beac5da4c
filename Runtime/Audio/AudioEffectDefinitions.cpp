#include "Runtime/Audio/AudioEffectDefinitions.h"

#include <cstring>
#include <new>

#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/NativePluginList.h"

namespace
{
// A plug-in's non-zero answer is the kit's "unsupported"; a missing callback is success.
audiokit::Result Answer(int32_t result)
{
    return result == 0 ? audiokit::kOK : audiokit::kErrUnsupported;
}

audiokit::Result FetchState(audiokit::DSPState* dspState, QuellinAudioEffectState** out)
{
    *out = nullptr;
    if (dspState == nullptr || dspState->instance == nullptr)
        return audiokit::kErrInvalidHandle;
    void* data = nullptr;
    const audiokit::Result result = dspState->instance->getUserData(&data);
    if (result != audiokit::kOK)
        return result;
    if (data == nullptr)
        return audiokit::kErrInvalidHandle;
    *out = static_cast<QuellinAudioEffectState*>(data);
    return audiokit::kOK;
}

void CopyHostContext(QuellinAudioEffectState& state)
{
    const DSPClockContext* context = static_cast<const DSPClockContext*>(state.hostcontext);
    if (context == nullptr)
        return;
    state.flags = (state.flags & ~3u) | (context->hostFlags & 3u);
    state.currdsptick = context->dspClock.load(std::memory_order_relaxed);
    state.samplerate = static_cast<uint32_t>(context->sampleRate);
    state.dspbuffersize = context->dspBufferLength;
}

void FreeState(QuellinAudioEffectState* state)
{
    if (state->spatializerdata != nullptr)
        LabeledFree(state->spatializerdata, kMemAudio);
    LabeledFree(state, kMemAudio);
}

audiokit::Result BridgeCreate(audiokit::DSPState* dspState)
{
    QuellinAudioEffectState* state = nullptr;
    if (audiokit::Result result = FetchState(dspState, &state); result != audiokit::kOK)
        return result;
    CopyHostContext(*state);
    const QuellinAudioEffectDefinition& definition = state->wrapper->GetDefinition();
    if ((definition.flags & kAudioEffectDefinitionFlagsIsSpatializer) != 0 && state->spatializerdata == nullptr)
    {
        void* memory = LabeledMalloc(sizeof(QuellinAudioSpatializerData), 16, kMemAudio, 0, __FILE__, __LINE__);
        auto* data =
            static_cast<QuellinAudioSpatializerData*>(std::memset(memory, 0, sizeof(QuellinAudioSpatializerData)));
        for (int i = 0; i < 4; ++i)
            data->listenermatrix[i * 5] = data->sourcematrix[i * 5] = 1.0f;
        state->spatializerdata = data;
    }
    return definition.create != nullptr ? Answer(definition.create(state)) : audiokit::kOK;
}

audiokit::Result BridgeRelease(audiokit::DSPState* dspState)
{
    QuellinAudioEffectState* state = nullptr;
    if (audiokit::Result result = FetchState(dspState, &state); result != audiokit::kOK)
        return result;
    dspState->instance->setUserData(nullptr);
    AudioEffectDefinitionWrapper* wrapper = state->wrapper;
    const audiokit::Result result =
        wrapper->GetDefinition().release != nullptr ? Answer(wrapper->GetDefinition().release(state)) : audiokit::kOK;
    FreeState(state);
    wrapper->Release();
    return result;
}

audiokit::Result BridgeReset(audiokit::DSPState* dspState)
{
    QuellinAudioEffectState* state = nullptr;
    if (audiokit::Result result = FetchState(dspState, &state); result != audiokit::kOK)
        return result;
    const QuellinAudioEffectDefinition& definition = state->wrapper->GetDefinition();
    return definition.reset != nullptr ? Answer(definition.reset(state)) : audiokit::kOK;
}

audiokit::Result BridgeRead(audiokit::DSPState* dspState, float* inbuffer, float* outbuffer, unsigned length,
                            int inchannels, int outchannels)
{
    QuellinAudioEffectState* state = nullptr;
    if (audiokit::Result result = FetchState(dspState, &state); result != audiokit::kOK)
        return result;
    CopyHostContext(*state);
    const QuellinAudioEffectDefinition& definition = state->wrapper->GetDefinition();
    const bool sideChain =
        state->sidechainbuffer != nullptr && (state->flags & kAudioEffectStateFlagsIsSideChainTarget) != 0;
    const size_t sideChainBytes = sizeof(float) * length * static_cast<size_t>(inchannels);
    // A target that skipped blocks must not hear what was left in its buffer then.
    const bool skipped = state->currdsptick - state->prevdsptick != length;
    if (sideChain && skipped)
        std::memset(state->sidechainbuffer, 0, sideChainBytes);
    audiokit::Result result = audiokit::kOK;
    if (definition.process != nullptr)
        result = Answer(definition.process(state, inbuffer, outbuffer, length, inchannels, outchannels));
    if (sideChain && !skipped)
        std::memset(state->sidechainbuffer, 0, sideChainBytes);
    state->prevdsptick = state->currdsptick;
    return result;
}

audiokit::Result BridgeSetPosition(audiokit::DSPState* dspState, unsigned position)
{
    QuellinAudioEffectState* state = nullptr;
    if (audiokit::Result result = FetchState(dspState, &state); result != audiokit::kOK)
        return result;
    const QuellinAudioEffectDefinition& definition = state->wrapper->GetDefinition();
    return definition.setposition != nullptr ? Answer(definition.setposition(state, position)) : audiokit::kOK;
}

audiokit::Result BridgeSetParameter(audiokit::DSPState* dspState, int index, float value)
{
    QuellinAudioEffectState* state = nullptr;
    if (audiokit::Result result = FetchState(dspState, &state); result != audiokit::kOK)
        return result;
    const QuellinAudioEffectDefinition& definition = state->wrapper->GetDefinition();
    return definition.setfloatparameter != nullptr ? Answer(definition.setfloatparameter(state, index, value))
                                                   : audiokit::kOK;
}

audiokit::Result BridgeGetParameter(audiokit::DSPState* dspState, int index, float* value, char* valuestr)
{
    QuellinAudioEffectState* state = nullptr;
    if (audiokit::Result result = FetchState(dspState, &state); result != audiokit::kOK)
        return result;
    const QuellinAudioEffectDefinition& definition = state->wrapper->GetDefinition();
    return definition.getfloatparameter != nullptr ? Answer(definition.getfloatparameter(state, index, value, valuestr))
                                                   : audiokit::kOK;
}
} // namespace

// ---- Wrapper and handle ---------------------------------------------------------------------

AudioEffectDefinitionWrapper::AudioEffectDefinitionWrapper(const QuellinAudioEffectDefinition& definition)
    : m_Description(new audiokit::DSPDescription()), m_Definition(definition)
{
    audiokit::DSPDescription& description = *m_Description;
    std::memset(&description, 0, sizeof description);
    std::memcpy(description.name, definition.name, sizeof description.name);
    description.name[sizeof description.name - 1] = 0;
    const uint32_t count = definition.paramdefs != nullptr ? definition.numparameters : 0;
    description.numparameters = static_cast<int>(count);
    m_Parameters.assign(definition.paramdefs, definition.paramdefs + count);
    m_KitParameters.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const QuellinAudioParameterDefinition& parameter = m_Parameters[i];
        audiokit::DSPParameterDesc& kit = m_KitParameters[i];
        kit.min = parameter.min;
        kit.max = parameter.max;
        kit.defaultval = parameter.defaultval;
        std::memcpy(kit.name, parameter.name, sizeof kit.name);
        kit.name[sizeof kit.name - 1] = 0;
        std::memcpy(kit.label, parameter.unit, sizeof kit.label);
        kit.label[sizeof kit.label - 1] = 0;
        const char* text = parameter.description != nullptr ? parameter.description : "";
        char* copy = new char[std::strlen(text) + 1];
        std::strcpy(copy, text);
        m_DescriptionTexts.push_back(copy);
        kit.description = copy;
    }
    m_Definition.paramdefs = m_Parameters.empty() ? nullptr : m_Parameters.data();
    description.paramdesc = m_KitParameters.empty() ? nullptr : m_KitParameters.data();
    description.create = &BridgeCreate;
    description.release = &BridgeRelease;
    description.reset = &BridgeReset;
    description.read = &BridgeRead;
    description.setposition = &BridgeSetPosition;
    description.setparameter = &BridgeSetParameter;
    description.getparameter = &BridgeGetParameter;
}

AudioEffectDefinitionWrapper::~AudioEffectDefinitionWrapper()
{
    for (char* text : m_DescriptionTexts)
        delete[] text;
    delete m_Description;
}

void AudioEffectDefinitionWrapper::Release()
{
    if (--m_References == 0)
    {
        this->~AudioEffectDefinitionWrapper();
        LabeledDelete(this, kMemAudio);
    }
}

namespace
{
AudioEffectDefinitionWrapper* NewWrapper(const QuellinAudioEffectDefinition& definition)
{
    void* memory = LabeledNew(sizeof(AudioEffectDefinitionWrapper), kMemAudio, alignof(AudioEffectDefinitionWrapper),
                              __FILE__, __LINE__);
    return new (memory) AudioEffectDefinitionWrapper(definition);
}
} // namespace

AudioEffectDefinitionHandle::AudioEffectDefinitionHandle(const QuellinAudioEffectDefinition& definition)
    : m_Wrapper(NewWrapper(definition))
{
}

AudioEffectDefinitionHandle::AudioEffectDefinitionHandle(const AudioEffectDefinitionHandle& other)
    : seen(other.seen), m_Wrapper(other.m_Wrapper)
{
    m_Wrapper->Retain();
}

AudioEffectDefinitionHandle& AudioEffectDefinitionHandle::operator=(const AudioEffectDefinitionHandle& other)
{
    other.m_Wrapper->Retain();
    m_Wrapper->Release();
    m_Wrapper = other.m_Wrapper;
    seen = other.seen;
    return *this;
}

AudioEffectDefinitionHandle::~AudioEffectDefinitionHandle()
{
    m_Wrapper->Release();
}

// ---- Registry ---------------------------------------------------------------------------------

void AudioEffectRegistry::Refresh()
{
    if (!reserved)
    {
        entries.reserve(1024);
        reserved = true;
    }
    for (AudioEffectDefinitionHandle& entry : entries)
        entry.seen = false;
    const int32_t plugins = GetNativePluginCount();
    for (int32_t p = 0; p < plugins; ++p)
    {
        void** definitions = nullptr;
        const int32_t count = GetNativePluginAudioEffectDefinitions(p, &definitions);
        for (int32_t d = 0; d < count && definitions != nullptr; ++d)
        {
            const auto* definition = static_cast<const QuellinAudioEffectDefinition*>(definitions[d]);
            if (definition == nullptr)
                continue;
            bool found = false;
            for (AudioEffectDefinitionHandle& entry : entries)
                if (std::strncmp(entry.GetDefinition().name, definition->name, sizeof definition->name) == 0)
                {
                    entry.seen = true;
                    found = true;
                    break;
                }
            if (!found)
            {
                entries.emplace_back(*definition);
                entries.back().seen = true;
            }
        }
    }
    for (size_t i = 0; i < entries.size();)
        if (!entries[i].seen)
        {
            entries[i] = entries.back();
            entries.pop_back();
        }
        else
            ++i;
}

AudioEffectDefinitionHandle* GetAudioEffectDefinitions(size_t* count)
{
    *count = 0;
    AudioManager* audio = GetAudioManagerPtr();
    if (audio == nullptr || audio->IsAudioDisabled())
        return nullptr;
    AudioEffectRegistry& registry = audio->GetEffectRegistry();
    registry.Refresh();
    *count = registry.entries.size();
    return registry.entries.empty() ? nullptr : registry.entries.data();
}

void GetSpatializerEffectDefinitions(std::vector<AudioEffectDefinitionHandle*>& out)
{
    size_t count = 0;
    AudioEffectDefinitionHandle* entries = GetAudioEffectDefinitions(&count);
    for (size_t i = 0; i < count; ++i)
        if ((entries[i].GetDefinition().flags & kAudioEffectDefinitionFlagsIsSpatializer) != 0)
            out.push_back(&entries[i]);
}

AudioEffectDefinitionHandle* AudioManager::GetSpatializerDefinition()
{
    if (m_SpatializerPlugin.size() == 0)
        return nullptr;
    std::vector<AudioEffectDefinitionHandle*> spatializers;
    GetSpatializerEffectDefinitions(spatializers);
    for (AudioEffectDefinitionHandle* entry : spatializers)
        if (std::strncmp(entry->GetDefinition().name, m_SpatializerPlugin.c_str(), 32) == 0)
            return entry;
    return nullptr;
}

AudioEffectRegistry& AudioManager::GetEffectRegistry()
{
    if (m_EffectRegistry == nullptr)
    {
        void* memory =
            LabeledNew(sizeof(AudioEffectRegistry), kMemAudio, alignof(AudioEffectRegistry), __FILE__, __LINE__);
        m_EffectRegistry = new (memory) AudioEffectRegistry();
    }
    return *m_EffectRegistry;
}

void AudioManager::ReleaseEffectRegistry()
{
    if (m_EffectRegistry == nullptr)
        return;
    m_EffectRegistry->~AudioEffectRegistry();
    LabeledDelete(m_EffectRegistry, kMemAudio);
    m_EffectRegistry = nullptr;
}

// ---- Instances --------------------------------------------------------------------------------

audiokit::DSP* InstantiateAudioEffect(AudioEffectDefinitionWrapper& wrapper, audiokit::System* system, void* effectData,
                                      float* sideChainBuffer, QuellinAudioSpatializerData** outSpatializerData)
{
    if (system == nullptr)
        return nullptr;
    void* memory = LabeledMalloc(sizeof(QuellinAudioEffectState), 16, kMemAudio, 0, __FILE__, __LINE__);
    auto* state = static_cast<QuellinAudioEffectState*>(std::memset(memory, 0, sizeof(QuellinAudioEffectState)));
    state->structsize = 80;
    state->effectdata = effectData;
    state->sidechainbuffer = sideChainBuffer;
    state->hostcontext = &GetDSPClockContext();
    state->hostapiversion = kAudioEffectHostApiVersion;
    if ((wrapper.GetDefinition().flags & kAudioEffectDefinitionFlagsIsSideChainTarget) != 0)
        state->flags |= kAudioEffectStateFlagsIsSideChainTarget;
    state->wrapper = &wrapper;
    wrapper.Retain();
    audiokit::DSPDescription description = wrapper.GetDescription();
    description.userdata = state;
    audiokit::DSP* unit = nullptr;
    if (system->createDSP(&description, &unit) != audiokit::kOK || unit == nullptr)
    {
        FreeState(state);
        wrapper.Release();
        return nullptr;
    }
    state->unit = unit;
    if (outSpatializerData != nullptr)
        *outSpatializerData = state->spatializerdata;
    return unit;
}

audiokit::DSP* InstantiateAudioEffect(AudioEffectDefinitionHandle& definition, audiokit::System* system,
                                      void* effectData, float* sideChainBuffer,
                                      QuellinAudioSpatializerData** outSpatializerData)
{
    return InstantiateAudioEffect(*definition.GetWrapper(), system, effectData, sideChainBuffer, outSpatializerData);
}
