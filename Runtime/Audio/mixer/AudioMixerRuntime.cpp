#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioEffectDefinitions.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CRC32.h"

namespace
{
constexpr float kMinusInfinity = -std::numeric_limits<float>::infinity();
constexpr float kLog2Of10 = 3.3229959f;

// Kit failures inside the runtime go to the console, not the log: the runtime carries on with what
// it has, and a group or effect without its unit is skipped later.
int Checked(int result, int line)
{
    if (result != audiokit::kOK)
        PrintConsole("FMOD error in %s line %d: code=%s (%d)\n", "Runtime/Audio/mixer/audiomixerruntime", line,
                     AudioKitErrorText(result).c_str(), result);
    return result;
}
#define MIXER_KIT_CALL(call) Checked(static_cast<int>(call), __LINE__)

// ---- The mixer's own units --------------------------------------------------------------------

void CopyBlock(const float* in, float* out, size_t samples)
{
    if (in != out)
        std::memmove(out, in, sizeof(float) * samples);
}

int32_t FaderProcess(QuellinAudioEffectState* state, float* in, float* out, uint32_t length, int32_t inchannels,
                     int32_t)
{
    const int32_t channels = std::max(inchannels, 1);
    const size_t samples = static_cast<size_t>(length) * static_cast<size_t>(channels);
    auto* fader = static_cast<AudioMixerFaderRecord*>(state->effectdata);
    if (fader == nullptr || length == 0)
    {
        CopyBlock(in, out, samples);
        return 0;
    }
    const float target = fader->targetGain;
    if ((fader->flags & AudioMixerFaderRecord::kApplyGain) != 0 && std::fabs(target - 1.0f) >= 0.001f)
    {
        const float current = fader->currentGain;
        const float step = (target - current) / static_cast<float>(length);
        for (uint32_t k = 0; k < length; ++k)
        {
            const float gain = current + static_cast<float>(k) * step;
            for (int32_t c = 0; c < channels; ++c)
                out[k * channels + c] = in[k * channels + c] * gain;
        }
    }
    else
        CopyBlock(in, out, samples);
    if ((fader->flags & AudioMixerFaderRecord::kApplyGain) != 0)
        fader->currentGain = target;
    if ((fader->flags & AudioMixerFaderRecord::kMetering) != 0)
    {
        const int32_t metered = std::min(channels, 8);
        for (uint32_t k = 0; k < length; ++k)
            for (int32_t c = 0; c < metered; ++c)
            {
                const float x = out[k * channels + c];
                fader->meters[c] += (x * x - fader->meters[c]) * fader->smoothing + 1e-16f;
                const float a = std::fabs(x);
                fader->peaks[c] = a >= fader->peaks[c] ? a : fader->peaks[c] * fader->peakDecay + 1e-16f;
            }
        fader->maxMeter = 0.0f;
        fader->maxPeak = 0.0f;
        for (int32_t c = 0; c < metered; ++c)
        {
            fader->maxMeter = std::max(fader->maxMeter, fader->meters[c]);
            fader->maxPeak = std::max(fader->maxPeak, fader->peaks[c]);
        }
    }
    if ((fader->flags & AudioMixerFaderRecord::kSuspension) != 0)
    {
        float power = fader->outputPower;
        for (uint32_t k = 0; k < length; ++k)
        {
            float a = 0.0f;
            for (int32_t c = 0; c < channels; ++c)
                a = std::max(a, std::fabs(out[k * channels + c]));
            power += (a * a - power) * fader->smoothing + 1e-16f;
        }
        fader->outputPower = power;
        const int32_t countdown = fader->countdown.load(std::memory_order_relaxed);
        if (countdown > 0)
            fader->countdown.store(std::max(0, countdown - static_cast<int32_t>(length)), std::memory_order_relaxed);
    }
    return 0;
}

int32_t SendProcess(QuellinAudioEffectState* state, float* in, float* out, uint32_t length, int32_t inchannels, int32_t)
{
    const size_t samples = static_cast<size_t>(length) * static_cast<size_t>(std::max(inchannels, 1));
    auto* record = static_cast<AudioMixerEffectRecord*>(state->effectdata);
    float* buffer = state->sidechainbuffer;
    if (record != nullptr && buffer != nullptr && length > 0)
    {
        const int32_t channels = std::max(inchannels, 1);
        const size_t limit = std::min<size_t>(samples, record->sideChainSize);
        const float from = record->sendLevel;
        const float to = record->wetGain;
        const float step = (to - from) / static_cast<float>(length);
        for (size_t i = 0; i < limit; ++i)
            buffer[i] += in[i] * (from + static_cast<float>(i / static_cast<size_t>(channels)) * step);
        record->sendLevel = to;
    }
    CopyBlock(in, out, samples);
    return 0;
}

int32_t ReceiveProcess(QuellinAudioEffectState* state, float* in, float* out, uint32_t length, int32_t inchannels,
                       int32_t)
{
    const size_t samples = static_cast<size_t>(length) * static_cast<size_t>(std::max(inchannels, 1));
    CopyBlock(in, out, samples);
    auto* record = static_cast<AudioMixerEffectRecord*>(state->effectdata);
    if (record != nullptr && state->sidechainbuffer != nullptr)
    {
        const size_t limit = std::min<size_t>(samples, record->sideChainSize);
        for (size_t i = 0; i < limit; ++i)
            out[i] += state->sidechainbuffer[i];
    }
    return 0;
}

enum DuckParameter
{
    kDuckThreshold,
    kDuckRatio,
    kDuckAttack,
    kDuckRelease,
    kDuckMakeUp,
    kDuckKnee,
    kDuckSideChainMix,
    kDuckParameterCount
};

QuellinAudioParameterDefinition DuckParameterDefinition(const char* name, const char* unit, float min, float max,
                                                        float value, const char* description)
{
    QuellinAudioParameterDefinition definition = {};
    std::strncpy(definition.name, name, sizeof definition.name - 1);
    std::strncpy(definition.unit, unit, sizeof definition.unit - 1);
    definition.description = description;
    definition.min = min;
    definition.max = max;
    definition.defaultval = value;
    return definition;
}

QuellinAudioParameterDefinition* DuckParameterDefinitions()
{
    static QuellinAudioParameterDefinition definitions[kDuckParameterCount] = {
        DuckParameterDefinition("Threshold", "dB", -80.0f, 0.0f, -10.0f,
                                "Sidechain threshold above which ducking is applied"),
        DuckParameterDefinition("Ratio", "%", 0.2f, 10.0f, 2.0f, "Ducking ratio"),
        DuckParameterDefinition("Attack Time", "s", 0.0f, 10.0f, 0.1f, "Attack time for sidechain level detector"),
        DuckParameterDefinition("Release Time", "s", 0.0f, 10.0f, 0.3f, "Release time for sidechain level detector"),
        DuckParameterDefinition("Make-up Gain", "dB", -80.0f, 40.0f, 0.0f, "Make-up gain"),
        DuckParameterDefinition("Knee", "dB", 0.0f, 50.0f, 10.0f, "Sharpness of compression curve knee"),
        DuckParameterDefinition("Sidechain Mix", "%", 0.0f, 1.0f, 1.0f,
                                "Sidechain/source mix. If set to 100% the compressor detects level entirely from "
                                "sidechain signal."),
    };
    return definitions;
}

int32_t DuckSetParameter(QuellinAudioEffectState* state, int32_t index, float value)
{
    auto* record = static_cast<AudioMixerEffectRecord*>(state->effectdata);
    if (record == nullptr || index < 0 || index >= kDuckParameterCount)
        return 1;
    const QuellinAudioParameterDefinition& definition = DuckParameterDefinitions()[index];
    record->duck.parameters[index] = std::clamp(value, definition.min, definition.max);
    return 0;
}

int32_t DuckGetParameter(QuellinAudioEffectState* state, int32_t index, float* value, char* valuestr)
{
    auto* record = static_cast<AudioMixerEffectRecord*>(state->effectdata);
    if (record == nullptr || index < 0 || index >= kDuckParameterCount)
        return 1;
    if (value != nullptr)
        *value = record->duck.parameters[index];
    if (valuestr != nullptr)
        valuestr[0] = 0;
    return 0;
}

// 1 - 0.01^(1 / samples), 1 when there are none.
float DetectorCoefficient(float samples)
{
    return samples > 0.0f ? 1.0f - std::pow(0.01f, 1.0f / samples) : 1.0f;
}

int32_t DuckProcess(QuellinAudioEffectState* state, float* in, float* out, uint32_t length, int32_t inchannels, int32_t)
{
    const int32_t channels = std::max(inchannels, 1);
    const size_t samples = static_cast<size_t>(length) * static_cast<size_t>(channels);
    auto* record = static_cast<AudioMixerEffectRecord*>(state->effectdata);
    if (record == nullptr)
    {
        CopyBlock(in, out, samples);
        return 0;
    }
    AudioMixerDuckState& duck = record->duck;
    const float* p = duck.parameters;
    const float rate = static_cast<float>(state->samplerate != 0 ? state->samplerate : 48000);
    const float attack = DetectorCoefficient(static_cast<float>(channels) * p[kDuckAttack] * rate);
    const float release = DetectorCoefficient(static_cast<float>(channels) * p[kDuckRelease] * rate);
    const float makeUp = std::pow(10.0f, 0.05f * p[kDuckMakeUp]);
    const float over = std::pow(10.0f, -0.1f * p[kDuckThreshold]);
    const float knee = p[kDuckKnee] > 0.0f ? p[kDuckKnee] : 1.0f;
    const float kneeRatio = std::pow(10.0f, -0.1f * p[kDuckKnee]);
    const float exponent = (1.0f / std::max(p[kDuckRatio], 0.2f) - 1.0f) * 0.5f;
    const float mix = p[kDuckSideChainMix];
    const float* side = state->sidechainbuffer;
    const size_t sideSize = side != nullptr ? record->sideChainSize : 0;
    float envelope = duck.envelope;
    float gain = duck.lastGain;
    for (size_t i = 0; i < samples; ++i)
    {
        const float x = in[i];
        const float y = i < sideSize ? side[i] : 0.0f;
        const float u = x + (y - x) * mix;
        const float power = u * u + 1e-11f;
        envelope += (power - envelope) * (envelope < power ? attack : release) + 1e-16f;
        const float level = over * envelope;
        if (level < kneeRatio)
            gain = makeUp;
        else if (level < 1.0f / kneeRatio)
        {
            const float w = 10.0f * std::log10(level) + p[kDuckKnee];
            gain = makeUp * std::pow(10.0f, w * w * exponent * 0.025f / knee);
        }
        else
            gain = makeUp * std::pow(level, exponent);
        out[i] = x * gain;
    }
    duck.envelope = envelope;
    duck.lastGain = gain;
    return 0;
}

enum InternalUnit
{
    kUnitVUFader,
    kUnitEmbeddedFader,
    kUnitSend,
    kUnitReceive,
    kUnitDuckVolume,
    kInternalUnitCount
};

// The internal definitions, made once for the process and kept for it (every unit holds a
// reference to its wrapper too).
AudioEffectDefinitionWrapper& InternalDefinition(InternalUnit which)
{
    static AudioEffectDefinitionWrapper* wrappers[kInternalUnitCount] = {};
    if (wrappers[which] == nullptr)
    {
        QuellinAudioEffectDefinition definition = {};
        definition.structsize = sizeof(QuellinAudioEffectDefinition);
        definition.paramstructsize = sizeof(QuellinAudioParameterDefinition);
        static const char* const kNames[kInternalUnitCount] = {"VUFader", "EmbeddedFader", "Send", "Receive",
                                                               "Duck Volume"};
        std::strncpy(definition.name, kNames[which], sizeof definition.name - 1);
        switch (which)
        {
            case kUnitVUFader:
            case kUnitEmbeddedFader: definition.process = &FaderProcess; break;
            case kUnitSend: definition.process = &SendProcess; break;
            case kUnitReceive:
                definition.process = &ReceiveProcess;
                definition.flags = kAudioEffectDefinitionFlagsIsSideChainTarget;
                break;
            case kUnitDuckVolume:
                definition.process = &DuckProcess;
                definition.flags = kAudioEffectDefinitionFlagsIsSideChainTarget;
                definition.numparameters = kDuckParameterCount;
                definition.paramdefs = DuckParameterDefinitions();
                definition.setfloatparameter = &DuckSetParameter;
                definition.getfloatparameter = &DuckGetParameter;
                break;
            default: break;
        }
        void* memory = LabeledNew(sizeof(AudioEffectDefinitionWrapper), kMemAudio,
                                  alignof(AudioEffectDefinitionWrapper), __FILE__, __LINE__);
        wrappers[which] = new (memory) AudioEffectDefinitionWrapper(definition);
    }
    return *wrappers[which];
}

// ---- Creation helpers -------------------------------------------------------------------------

template<class T>
T* AllocateArray(torvik::memory::Allocator& allocator, uint32_t count)
{
    if (count == 0)
        return nullptr;
    void* memory = allocator.Allocate(static_cast<uint64_t>(sizeof(T)) * count, alignof(T));
    if (memory == nullptr)
        return nullptr;
    T* elements = static_cast<T*>(memory);
    for (uint32_t i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}

template<class T>
void FreeArray(torvik::memory::Allocator& allocator, T* elements, uint32_t count)
{
    if (elements == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
        elements[i].~T();
    allocator.Deallocate(elements);
}

void SetupFader(AudioMixerFaderRecord& fader, float rate)
{
    fader.smoothing = CalculateSmoothingCoefficient(0.99f, 0.3f * rate);
    fader.peakDecay = 1.0f - CalculateSmoothingCoefficient(0.9f, 1.7f * rate);
    fader.furtherFactor = AudioFastExp2(-0.5f / rate * kLog2Of10);
    fader.hold = static_cast<int32_t>(2.0f * rate);
}

QuellinAudioEffectState* StateOf(audiokit::DSP* unit)
{
    void* data = nullptr;
    if (unit == nullptr || unit->getUserData(&data) != audiokit::kOK)
        return nullptr;
    return static_cast<QuellinAudioEffectState*>(data);
}

bool PlaysAnything(audiokit::ChannelGroup* group, int depth = 0)
{
    if (group == nullptr || depth > 64)
        return false;
    int channels = 0;
    group->getNumChannels(&channels);
    for (int i = 0; i < channels; ++i)
    {
        audiokit::Channel* channel = nullptr;
        bool playing = false;
        if (group->getChannel(i, &channel) == audiokit::kOK && channel != nullptr &&
            channel->isPlaying(&playing) == audiokit::kOK && playing)
            return true;
    }
    int children = 0;
    group->getNumGroups(&children);
    for (int i = 0; i < children; ++i)
    {
        audiokit::ChannelGroup* child = nullptr;
        if (group->getGroup(i, &child) == audiokit::kOK && PlaysAnything(child, depth + 1))
            return true;
    }
    return false;
}

// The bypass an effect should have for a wet gain f.
bool WantsBypass(const AudioMixerConstant& constant, const AudioMixerEffectConstant& effect, float f)
{
    const bool off = f == 0.0f || constant.groups[effect.groupConstantIndex].bypassEffects || effect.bypass;
    return off && (effect.type >= 0 || (effect.type == kMixerEffectSend && f == 0.0f));
}

void ApplyBypass(audiokit::DSP* unit, bool bypass)
{
    bool current = false;
    if (MIXER_KIT_CALL(unit->getBypass(&current)) == audiokit::kOK && current != bypass)
        MIXER_KIT_CALL(unit->setBypass(bypass));
}

bool IsSideChainTarget(const AudioMixerConstant& constant, const AudioMixerEffectConstant& effect)
{
    if (effect.type == kMixerEffectDuckVolume || effect.type == kMixerEffectReceive)
        return true;
    if (effect.type != 0 && effect.type < kMixerEffectPluginFirst)
        return false;
    const char* name =
        MixerConstantName(constant.pluginEffectNameBuffer.Get(), constant.pluginEffectNameBufferSize,
                          effect.type >= kMixerEffectPluginFirst ? static_cast<uint32_t>(effect.type - 1000) : 0);
    size_t count = 0;
    AudioEffectDefinitionHandle* definitions = GetAudioEffectDefinitions(&count);
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(definitions[i].GetDefinition().name, name) == 0)
            return (definitions[i].GetDefinition().flags & kAudioEffectDefinitionFlagsIsSideChainTarget) != 0;
    return false;
}
} // namespace

namespace AudioMixerRuntime
{
const QuellinAudioParameterDefinition* DuckVolumeParameters(uint32_t& count)
{
    count = kDuckParameterCount;
    return DuckParameterDefinitions();
}

float DecibelsToGain(float decibels)
{
    if (!(decibels > -80.0f))
        return 0.0f;
    return AudioFastExp2(std::max(decibels * 0.05f * kLog2Of10, -127.0f));
}

float DecibelsToPower(float decibels)
{
    return AudioFastExp2(std::max(decibels * 0.1f * kLog2Of10, -127.0f));
}

float TransitionValue(uint32_t type, float start, float target, float progress)
{
    const float s = std::clamp(progress, 0.0f, 1.0f);
    switch (type)
    {
        case 0: return start + progress * (target - start);
        case 1: return start + (3.0f * s * s - 2.0f * s * s * s) * (target - start);
        case 2: return start + progress * progress * (target - start);
        case 3: return start + std::sqrt(std::max(progress, 0.0f)) * (target - start);
        case 4: return progress > 1e-9f ? target : start;
        case 5: return progress < 1.0f ? start : target;
        default: return 0.0f;
    }
}

AudioMixerMemory* Create(const AudioMixerConstant& constant, audiokit::System* system,
                         torvik::memory::Allocator& allocator, int32_t startSnapshotIndex, bool enableSuspend)
{
    if (system == nullptr)
        return nullptr;
    const int32_t lastSnapshot = static_cast<int32_t>(constant.snapshotCount) - 1;
    startSnapshotIndex = std::clamp(startSnapshotIndex, 0, std::max(lastSnapshot, 0));

    void* memory = allocator.Allocate(sizeof(AudioMixerMemory), alignof(AudioMixerMemory));
    if (memory == nullptr)
        return nullptr;
    AudioMixerMemory& runtime = *new (memory) AudioMixerMemory();
    runtime.constant = &constant;
    runtime.groupCount = constant.groupCount;
    runtime.effectCount = constant.effectCount;
    runtime.groupChannelGroups = AllocateArray<audiokit::ChannelGroup*>(allocator, runtime.groupCount);
    runtime.groupMeters = AllocateArray<audiokit::DSP*>(allocator, runtime.groupCount);
    runtime.embeddedFaders = AllocateArray<AudioMixerFaderRecord>(allocator, runtime.groupCount);
    runtime.groupFaders = AllocateArray<AudioMixerFaderRecord>(allocator, runtime.groupCount);
    runtime.silenced = AllocateArray<uint8_t>(allocator, runtime.groupCount);
    runtime.effects = AllocateArray<AudioMixerEffectRecord>(allocator, runtime.effectCount);
    runtime.parameterCount = constant.snapshotCount > 0 ? constant.snapshots[0].valueCount : 0;
    runtime.startValues = AllocateArray<float>(allocator, runtime.parameterCount);
    runtime.currentValues = AllocateArray<float>(allocator, runtime.parameterCount);
    runtime.appliedValues = AllocateArray<float>(allocator, runtime.parameterCount);
    runtime.blendTarget = AllocateArray<float>(allocator, runtime.parameterCount);
    runtime.changed = AllocateArray<uint8_t>(allocator, runtime.parameterCount);
    runtime.exposedCount = constant.exposedParameterCount;
    runtime.exposedOverrides = AllocateArray<float>(allocator, runtime.exposedCount);

    MIXER_KIT_CALL(system->createChannelGroup("MuteGroup", &runtime.silentGroup));
    if (runtime.silentGroup != nullptr)
        MIXER_KIT_CALL(runtime.silentGroup->setMute(true));

    int rate = 0;
    int outputChannels = 0;
    MIXER_KIT_CALL(system->getSoftwareFormat(&rate, nullptr, &outputChannels, nullptr, nullptr, nullptr));
    if (rate <= 0)
        rate = 48000;
    if (outputChannels <= 0)
        outputChannels = 8;
    unsigned bufferLength = 0;
    int bufferCount = 0;
    MIXER_KIT_CALL(system->getDSPBufferSize(&bufferLength, &bufferCount));
    const float sampleRate = static_cast<float>(rate);

    for (uint32_t g = 0; g < runtime.groupCount; ++g)
    {
        if (g == 0)
        {
            SetupFader(runtime.groupFaders[0], sampleRate);
            runtime.groupFaders[0].flags |= AudioMixerFaderRecord::kMetering;
        }
        runtime.groupFaders[g].flags |= AudioMixerFaderRecord::kApplyGain;
        const char* name = MixerConstantName(constant.groupNameBuffer.Get(), constant.groupNameBufferSize, g);
        MIXER_KIT_CALL(system->createChannelGroup(name, &runtime.groupChannelGroups[g]));
    }
    for (uint32_t g = 0; g < runtime.groupCount; ++g)
    {
        audiokit::ChannelGroup* group = runtime.groupChannelGroups[g];
        const int32_t parent = constant.groups[g].parentConstantIndex;
        audiokit::ChannelGroup* into = parent < 0 ? runtime.silentGroup : runtime.groupChannelGroups[parent];
        if (group != nullptr && into != nullptr)
            MIXER_KIT_CALL(into->addGroup(group));
    }

    // Side-chain buffers, handed out in effect order; a target past the constant's count gets none
    // (and so no unit).
    const uint32_t sideChainSize = bufferLength * static_cast<uint32_t>(outputChannels);
    runtime.sideChainMemory = AllocateArray<float>(allocator, constant.numSideChainBuffers * sideChainSize);
    uint32_t nextBuffer = 0;
    for (uint32_t e = 0; e < runtime.effectCount; ++e)
        if (IsSideChainTarget(constant, constant.effects[e]) && nextBuffer < constant.numSideChainBuffers &&
            runtime.sideChainMemory != nullptr)
        {
            runtime.effects[e].sideChain = runtime.sideChainMemory + static_cast<size_t>(nextBuffer) * sideChainSize;
            runtime.effects[e].sideChainSize = sideChainSize;
            ++nextBuffer;
        }

    for (uint32_t e = 0; e < runtime.effectCount; ++e)
    {
        const AudioMixerEffectConstant& effect = constant.effects[e];
        AudioMixerEffectRecord& record = runtime.effects[e];
        const uint32_t g = effect.groupConstantIndex;
        audiokit::DSP* unit = nullptr;
        bool quietlySkipped = false;
        switch (effect.type)
        {
            case kMixerEffectDuckVolume:
            case kMixerEffectReceive:
                if (record.sideChain == nullptr)
                {
                    quietlySkipped = true;
                    break;
                }
                unit = InstantiateAudioEffect(
                    InternalDefinition(effect.type == kMixerEffectDuckVolume ? kUnitDuckVolume : kUnitReceive), system,
                    &record, record.sideChain, nullptr);
                break;
            case kMixerEffectSend:
            {
                const uint32_t target = effect.sendTargetEffectIndex;
                if (target == kMixerNoIndex || target >= runtime.effectCount ||
                    runtime.effects[target].sideChain == nullptr)
                {
                    quietlySkipped = true;
                    break;
                }
                record.sideChainSize = runtime.effects[target].sideChainSize;
                unit = InstantiateAudioEffect(InternalDefinition(kUnitSend), system, &record,
                                              runtime.effects[target].sideChain, nullptr);
                break;
            }
            case kMixerEffectAttenuation:
            {
                AudioMixerFaderRecord& embedded = runtime.embeddedFaders[g];
                SetupFader(embedded, sampleRate);
                embedded.flags |= AudioMixerFaderRecord::kApplyGain;
                runtime.groupFaders[g].flags &= ~AudioMixerFaderRecord::kApplyGain;
                unit =
                    InstantiateAudioEffect(InternalDefinition(kUnitEmbeddedFader), system, &embedded, nullptr, nullptr);
                break;
            }
            default:
                if (effect.type >= 1 && effect.type <= 999)
                {
                    if (MIXER_KIT_CALL(system->createDSPByType(static_cast<audiokit::DSPType>(effect.type), &unit)) !=
                        audiokit::kOK)
                        LogErrorMessage("Could not initialise internal audio effect");
                }
                else
                {
                    const uint32_t k =
                        effect.type >= kMixerEffectPluginFirst ? static_cast<uint32_t>(effect.type - 1000) : 0u;
                    const char* name = MixerConstantName(constant.pluginEffectNameBuffer.Get(),
                                                         constant.pluginEffectNameBufferSize, k);
                    size_t count = 0;
                    AudioEffectDefinitionHandle* definitions = GetAudioEffectDefinitions(&count);
                    AudioEffectDefinitionHandle* found = nullptr;
                    for (size_t i = 0; i < count && found == nullptr; ++i)
                        if (std::strcmp(definitions[i].GetDefinition().name, name) == 0)
                            found = &definitions[i];
                    if (found != nullptr)
                        unit = InstantiateAudioEffect(*found, system, nullptr, record.sideChain, nullptr);
                    if (unit == nullptr)
                    {
                        LogErrorMessage(std::string("Audio effect ") + name +
                                        " could not be found. Check that the project contains the correct native "
                                        "audio plugin libraries and that the importer settings are set up correctly.");
                        quietlySkipped = true;
                    }
                }
                break;
        }
        if (unit == nullptr)
        {
            if (!quietlySkipped)
                LogErrorMessage("AudioMixer: Instantiation of DSP effect of type " + std::to_string(effect.type) +
                                " failed. The target platform does not seem to support it.\n");
            continue;
        }
        record.unit = unit;
        MIXER_KIT_CALL(unit->setBypass(true));
        if (runtime.groupChannelGroups[g] != nullptr)
            MIXER_KIT_CALL(runtime.groupChannelGroups[g]->addDSP(unit, nullptr));
    }

    for (uint32_t g = 0; g < runtime.groupCount; ++g)
    {
        AudioMixerFaderRecord& fader = runtime.groupFaders[g];
        if ((fader.flags & (AudioMixerFaderRecord::kApplyGain | AudioMixerFaderRecord::kMetering)) == 0 ||
            runtime.groupChannelGroups[g] == nullptr)
            continue;
        audiokit::DSP* meter =
            InstantiateAudioEffect(InternalDefinition(kUnitVUFader), system, &fader, nullptr, nullptr);
        runtime.groupMeters[g] = meter;
        if (meter != nullptr)
            MIXER_KIT_CALL(runtime.groupChannelGroups[g]->addDSP(meter, nullptr));
    }

    // Wet and dry paths: what an effect reads also goes straight to what the effect feeds.
    for (uint32_t e = 0; e < runtime.effectCount; ++e)
    {
        const AudioMixerEffectConstant& effect = constant.effects[e];
        AudioMixerEffectRecord& record = runtime.effects[e];
        record.wetGain = record.unit != nullptr ? 1.0f : 0.0f;
        if (record.unit == nullptr || effect.wetMixLevelIndex == kMixerNoIndex || effect.type == kMixerEffectSend ||
            effect.type == kMixerEffectReceive || effect.type == kMixerEffectDuckVolume)
            continue;
        audiokit::DSP* input = nullptr;
        audiokit::DSP* output = nullptr;
        if (MIXER_KIT_CALL(record.unit->getOutput(0, &output, &record.wet)) != audiokit::kOK ||
            MIXER_KIT_CALL(record.unit->getInput(0, &input, nullptr)) != audiokit::kOK)
        {
            record.wet = nullptr;
            continue;
        }
        MIXER_KIT_CALL(output->addInput(input, &record.dry));
    }

    if (constant.snapshotCount > 0)
        for (uint32_t p = 0; p < runtime.parameterCount; ++p)
            runtime.startValues[p] = runtime.currentValues[p] = constant.snapshots[0].values[p];
    std::fill_n(runtime.appliedValues, runtime.parameterCount, kMinusInfinity);
    std::fill_n(runtime.exposedOverrides, runtime.exposedCount, kMinusInfinity);
    runtime.progress = 1.0f;
    runtime.duration = 0.0f;
    runtime.weighted = false;
    runtime.targetSnapshot = startSnapshotIndex;

    for (uint32_t e = 0; e < runtime.effectCount; ++e)
        if (runtime.effects[e].unit != nullptr)
            MIXER_KIT_CALL(runtime.effects[e].unit->setBypass(false));
    if (enableSuspend && runtime.groupCount > 0)
        runtime.groupFaders[0].flags |= AudioMixerFaderRecord::kSuspension;
    Update(constant, runtime, system, 0.0f, 10000.0f);
    return &runtime;
}

void Update(const AudioMixerConstant& constant, AudioMixerMemory& runtime, audiokit::System* system, float deltaTime,
            float suspendThreshold)
{
    if (runtime.duration > 0.0f)
        runtime.progress += deltaTime / runtime.duration;
    else
        runtime.progress = 1.0f;
    runtime.progress = std::min(runtime.progress, 1.0f);
    const float progress = runtime.progress;
    const uint32_t count = runtime.parameterCount;
    float* current = runtime.currentValues;
    const float* start = runtime.startValues;
    if (runtime.weighted)
    {
        const float* target = runtime.blendTarget;
        for (uint32_t p = 0; p < count; ++p)
            current[p] = start[p] == target[p] ? target[p] : start[p] + progress * (target[p] - start[p]);
    }
    else if (runtime.targetSnapshot >= 0 && static_cast<uint32_t>(runtime.targetSnapshot) < constant.snapshotCount)
    {
        const AudioMixerSnapshotConstant& snapshot = constant.snapshots[runtime.targetSnapshot];
        const float* target = snapshot.values.Get();
        for (uint32_t p = 0; p < count; ++p)
            current[p] = start[p] == target[p]
                             ? target[p]
                             : TransitionValue(snapshot.transitionType, start[p], target[p], progress);
        for (uint32_t k = 0; k < snapshot.transitionCount; ++k)
        {
            const uint32_t p = snapshot.transitionIndices[k];
            if (p < count && start[p] != target[p])
                current[p] = TransitionValue(snapshot.transitionTypes[k], start[p], target[p], progress);
        }
    }
    for (uint32_t x = 0; x < runtime.exposedCount; ++x)
    {
        const uint32_t p = constant.exposedParameterIndices[x];
        if (runtime.exposedOverrides[x] != kMinusInfinity && p < count)
            current[p] = runtime.exposedOverrides[x];
    }
    for (uint32_t p = 0; p < count; ++p)
        runtime.changed[p] = current[p] != runtime.appliedValues[p] ? 1 : 0;

    int rate = 0;
    MIXER_KIT_CALL(system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));

    for (uint32_t g = 0; g < runtime.groupCount; ++g)
    {
        const AudioMixerGroupConstant& group = constant.groups[g];
        audiokit::ChannelGroup* channelGroup = runtime.groupChannelGroups[g];
        if (group.volumeIndex < count && runtime.changed[group.volumeIndex])
        {
            const float gain = DecibelsToGain(current[group.volumeIndex]);
            AudioMixerFaderRecord& fader = (runtime.embeddedFaders[g].flags & AudioMixerFaderRecord::kApplyGain) != 0
                                               ? runtime.embeddedFaders[g]
                                               : runtime.groupFaders[g];
            fader.targetGain = gain;
            if (channelGroup != nullptr)
                MIXER_KIT_CALL(channelGroup->setAudibilityFactor(gain));
        }
        if (group.pitchIndex < count && runtime.changed[group.pitchIndex] && channelGroup != nullptr)
            MIXER_KIT_CALL(channelGroup->setPitch(current[group.pitchIndex]));
    }

    for (uint32_t e = 0; e < runtime.effectCount; ++e)
    {
        const AudioMixerEffectConstant& effect = constant.effects[e];
        AudioMixerEffectRecord& record = runtime.effects[e];
        if (record.unit == nullptr)
            continue;
        const uint32_t w = effect.wetMixLevelIndex;
        if (w < count && runtime.changed[w])
        {
            const float f = DecibelsToGain(current[w]);
            record.wetGain = f;
            if (record.wet != nullptr)
                MIXER_KIT_CALL(record.wet->setMix(f));
            if (record.dry != nullptr)
            {
                // Where the previous effect has a dry path of its own, the dry share is scaled by
                // that effect's stored wet gain read as decibels (a factor from 1 to about 1.122),
                // as mixes made for this engine expect.
                float k = 1.0f;
                const uint32_t prev = effect.prevEffectIndex;
                if (prev < runtime.effectCount && runtime.effects[prev].dry != nullptr)
                    k = DecibelsToGain(runtime.effects[prev].wetGain);
                MIXER_KIT_CALL(record.dry->setMix((1.0f - f) * k));
            }
            ApplyBypass(record.unit, WantsBypass(constant, effect, f));
        }
        for (uint32_t k = 0; k < effect.parameterCount; ++k)
        {
            const uint32_t p = effect.parameterIndices[k];
            if (p >= count || !runtime.changed[p])
                continue;
            const int result = static_cast<int>(record.unit->setParameter(static_cast<int>(k), current[p]));
            if (result != audiokit::kErrInvalidFloat)
                MIXER_KIT_CALL(result);
        }
    }
    std::copy_n(current, count, runtime.appliedValues);

    if (runtime.groupCount == 0)
        return;
    AudioMixerFaderRecord& master = runtime.groupFaders[0];
    if (PlaysAnything(runtime.groupChannelGroups[0]))
        SetSuspended(runtime, system, false);
    else if ((master.flags & AudioMixerFaderRecord::kSuspension) != 0 && suspendThreshold > master.outputPower &&
             master.countdown.load(std::memory_order_relaxed) == 0)
    {
        master.countdown.store(-1, std::memory_order_relaxed);
        SetSuspended(runtime, system, true);
    }
}

void SetTargetSnapshot(AudioMixerMemory& runtime, int32_t snapshotIndex, float seconds)
{
    if (snapshotIndex != runtime.targetSnapshot || runtime.weighted)
    {
        std::copy_n(runtime.currentValues, runtime.parameterCount, runtime.startValues);
        runtime.progress = 0.0f;
        runtime.weighted = false;
        runtime.targetSnapshot = snapshotIndex;
    }
    runtime.duration = seconds;
}

void SetWeightedTarget(const AudioMixerConstant& constant, AudioMixerMemory& runtime, const int32_t* snapshotIndices,
                       const float* weights, uint32_t count, float seconds)
{
    std::fill_n(runtime.blendTarget, runtime.parameterCount, 0.0f);
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        sum += std::max(weights[i], 0.0f);
    for (uint32_t i = 0; i < count; ++i)
    {
        const float scale = sum > 0.0f ? std::max(weights[i], 0.0f) / sum : 0.0f;
        const int32_t s = snapshotIndices[i];
        if (s < 0 || static_cast<uint32_t>(s) >= constant.snapshotCount)
            continue;
        const AudioMixerSnapshotConstant& snapshot = constant.snapshots[s];
        const uint32_t n = std::min(snapshot.valueCount, runtime.parameterCount);
        for (uint32_t p = 0; p < n; ++p)
            runtime.blendTarget[p] += snapshot.values[p] * scale;
    }
    std::copy_n(runtime.currentValues, runtime.parameterCount, runtime.startValues);
    runtime.progress = 0.0f;
    runtime.weighted = true;
    runtime.duration = seconds;
}

int32_t FindSnapshot(const AudioMixerConstant& constant, const char* name)
{
    const uint32_t hash = CRC32End(CRC32Update(CRC32Begin(), name, std::strlen(name)));
    for (uint32_t i = 0; i < constant.snapshotCount; ++i)
        if (constant.snapshots[i].nameHash == hash)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t FindExposedParameter(const AudioMixerConstant& constant, const char* name)
{
    const uint32_t hash = CRC32End(CRC32Update(CRC32Begin(), name, std::strlen(name)));
    for (uint32_t i = 0; i < constant.exposedParameterCount; ++i)
        if (constant.exposedParameterNames[i] == hash)
            return static_cast<int32_t>(i);
    return -1;
}

void SetExposedOverride(AudioMixerMemory& runtime, int32_t index, float value)
{
    if (index >= 0 && static_cast<uint32_t>(index) < runtime.exposedCount)
        runtime.exposedOverrides[index] = value;
}

void ClearExposedOverride(AudioMixerMemory& runtime, int32_t index)
{
    SetExposedOverride(runtime, index, kMinusInfinity);
}

void ClearExposedOverrides(AudioMixerMemory& runtime)
{
    std::fill_n(runtime.exposedOverrides, runtime.exposedCount, kMinusInfinity);
}

int32_t FindGroup(const AudioMixerConstant& constant, const GUID& guid)
{
    for (uint32_t i = 0; i < constant.groupCount; ++i)
        if (static_cast<const GUID&>(constant.groupGUIDs[i]) == guid)
            return static_cast<int32_t>(i);
    return -1;
}

audiokit::ChannelGroup* GetGroupChannelGroup(const AudioMixerConstant& constant, AudioMixerMemory& runtime,
                                             const GUID& guid)
{
    const int32_t group = FindGroup(constant, guid);
    if (group < 0)
        return nullptr;
    return runtime.silenced[group] ? runtime.silentGroup : runtime.groupChannelGroups[group];
}

void SetGroupSilenced(const AudioMixerConstant& constant, AudioMixerMemory& runtime, uint32_t group, bool silenced)
{
    if (group >= runtime.groupCount)
        return;
    runtime.silenced[group] = silenced ? 1 : 0;
    for (uint32_t e = 0; e < runtime.effectCount; ++e)
    {
        const AudioMixerEffectConstant& effect = constant.effects[e];
        if (effect.groupConstantIndex != group || effect.type < 0)
            continue;
        if (QuellinAudioEffectState* state = StateOf(runtime.effects[e].unit))
        {
            if (silenced)
                state->flags |= kAudioEffectStateFlagsIsMuted;
            else
                state->flags &= ~kAudioEffectStateFlagsIsMuted;
        }
    }
}

void ApplyBypassStates(const AudioMixerConstant& constant, AudioMixerMemory& runtime)
{
    for (uint32_t e = 0; e < runtime.effectCount; ++e)
        if (runtime.effects[e].unit != nullptr)
            ApplyBypass(runtime.effects[e].unit,
                        WantsBypass(constant, constant.effects[e], runtime.effects[e].wetGain));
}

void ConnectOutput(AudioMixerMemory& runtime, audiokit::ChannelGroup* target)
{
    if (target != nullptr && runtime.groupCount > 0 && runtime.groupChannelGroups[0] != nullptr)
        MIXER_KIT_CALL(target->addGroup(runtime.groupChannelGroups[0]));
}

void SetSuspended(AudioMixerMemory& runtime, audiokit::System* system, bool suspended)
{
    if (runtime.groupCount == 0 || runtime.groupChannelGroups[0] == nullptr)
        return;
    audiokit::DSP* head = nullptr;
    if (MIXER_KIT_CALL(runtime.groupChannelGroups[0]->getDSPHead(&head)) != audiokit::kOK || head == nullptr)
        return;
    bool active = false;
    MIXER_KIT_CALL(head->getActive(&active));
    if (active && !suspended)
    {
        int rate = 0;
        MIXER_KIT_CALL(system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
        runtime.groupFaders[0].countdown.store(rate, std::memory_order_relaxed);
    }
    MIXER_KIT_CALL(head->setActive(!suspended));
    runtime.suspended = suspended;
}

bool IsSuspended(const AudioMixerMemory& runtime)
{
    return runtime.suspended;
}

void Release(AudioMixerMemory* runtime, const AudioMixerConstant&, audiokit::System* system,
             torvik::memory::Allocator& allocator)
{
    if (runtime == nullptr)
        return;
    for (uint32_t e = 0; e < runtime->effectCount; ++e)
        if (runtime->effects[e].unit != nullptr)
            MIXER_KIT_CALL(runtime->effects[e].unit->release());
    for (uint32_t g = 0; g < runtime->groupCount; ++g)
    {
        if (runtime->groupMeters[g] != nullptr)
            MIXER_KIT_CALL(runtime->groupMeters[g]->release());
        if (runtime->groupChannelGroups[g] != nullptr)
            MIXER_KIT_CALL(runtime->groupChannelGroups[g]->release());
    }
    if (runtime->silentGroup != nullptr)
        MIXER_KIT_CALL(runtime->silentGroup->release());
    if (system != nullptr)
        MIXER_KIT_CALL(system->update());
    FreeArray(allocator, runtime->groupChannelGroups, runtime->groupCount);
    FreeArray(allocator, runtime->groupMeters, runtime->groupCount);
    FreeArray(allocator, runtime->embeddedFaders, runtime->groupCount);
    FreeArray(allocator, runtime->groupFaders, runtime->groupCount);
    FreeArray(allocator, runtime->silenced, runtime->groupCount);
    FreeArray(allocator, runtime->effects, runtime->effectCount);
    FreeArray(allocator, runtime->startValues, runtime->parameterCount);
    FreeArray(allocator, runtime->currentValues, runtime->parameterCount);
    FreeArray(allocator, runtime->appliedValues, runtime->parameterCount);
    FreeArray(allocator, runtime->blendTarget, runtime->parameterCount);
    FreeArray(allocator, runtime->changed, runtime->parameterCount);
    FreeArray(allocator, runtime->exposedOverrides, runtime->exposedCount);
    if (runtime->sideChainMemory != nullptr)
        allocator.Deallocate(runtime->sideChainMemory);
    runtime->~AudioMixerMemory();
    allocator.Deallocate(runtime);
}

void FreeConstant(AudioMixerConstant* constant, torvik::memory::Allocator& allocator)
{
    // The constant and all its arrays are one block.
    if (constant != nullptr)
        allocator.Deallocate(constant);
}
} // namespace AudioMixerRuntime
