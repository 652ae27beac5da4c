#pragma once
// AudioMixerRuntime: a mixer constant (Runtime/Audio/AudioMixer.h) turned into a live graph of kit
// channel groups and units, and the per-frame walk that moves the parameter values towards the
// current snapshot target and pushes the changed ones into the graph (group volumes and pitches,
// wet and send levels, effect parameters, bypass states). The mixer's own effects are units made
// through the effect plug-in layer: "VUFader" and "EmbeddedFader" (gain ramps, meters and the
// output power suspension listens to), "Send" and "Receive" (side-chain buffers), "Duck Volume"
// (a side-chain compressor). The whole mixer is suspended (its master head made inactive) when
// nothing plays under it and its output has been quiet for a second.
//
//     AudioMixerMemory* runtime = AudioMixerRuntime::Create(*constant, system, allocator, 0, true);
//     AudioMixerRuntime::SetTargetSnapshot(*runtime, 1, 0.5f);   // half a second to snapshot 1
//     AudioMixerRuntime::Update(*constant, *runtime, system, dt, threshold);
//     AudioMixerRuntime::Release(runtime, *constant, system, allocator);
//
// Only AudioMixer calls it, on the main thread. The units read their records (gains, levels)
// without locks, one whole 32-bit value at a time, once per block.

#include <atomic>
#include <cstdint>

#include "Runtime/Animation/Torvik/Memory.h"

namespace audiokit
{
class System;
class ChannelGroup;
class DSP;
class DSPConnection;
} // namespace audiokit
struct AudioMixerConstant;
struct GUID;
struct QuellinAudioParameterDefinition;

// Gain, meters and suspension state of one fader unit.
struct AudioMixerFaderRecord
{
    enum : int32_t
    {
        kApplyGain = 1,
        kMetering = 2,
        kSuspension = 4,
    };
    float targetGain = 1.0f;
    float currentGain = 1.0f;
    float smoothing = 0.0f;     // 1 - 0.01^(1 / (0.3 R))
    float peakDecay = 0.0f;     // 0.1^(1 / (1.7 R))
    float furtherFactor = 0.0f; // 10^(-0.5 / R)
    float outputPower = 0.0f;   // smoothed square of the largest sample
    int32_t hold = 0;           // 2 R
    int32_t flags = 0;
    std::atomic<int32_t> countdown{0}; // samples until suspension may happen; -1 once suspended
    float meters[8] = {};
    float peaks[8] = {};
    float maxMeter = 0.0f;
    float maxPeak = 0.0f;
};

// The "Duck Volume" unit's parameters and level detector.
struct AudioMixerDuckState
{
    float parameters[7] = {-10.0f, 2.0f, 0.1f, 0.3f, 0.0f, 10.0f, 1.0f};
    float envelope = 0.0f;
    float lastGain = 1.0f;
};

struct AudioMixerEffectRecord
{
    audiokit::DSP* unit = nullptr;
    audiokit::DSPConnection* wet = nullptr;
    audiokit::DSPConnection* dry = nullptr;
    float wetGain = 0.0f;
    float sendLevel = 0.0f;
    float* sideChain = nullptr;
    uint32_t sideChainSize = 0; // floats
    AudioMixerDuckState duck;
};

// The runtime memory of one mixer (every array from the mixer's allocator, in one creation pass).
struct AudioMixerMemory
{
    uint32_t groupCount = 0;
    uint32_t effectCount = 0;
    audiokit::ChannelGroup** groupChannelGroups = nullptr;
    audiokit::DSP** groupMeters = nullptr;
    AudioMixerFaderRecord* embeddedFaders = nullptr;
    AudioMixerFaderRecord* groupFaders = nullptr;
    AudioMixerEffectRecord* effects = nullptr;
    uint32_t parameterCount = 0;
    float* startValues = nullptr;
    float* currentValues = nullptr;
    float* appliedValues = nullptr;
    uint8_t* changed = nullptr;
    uint32_t exposedCount = 0;
    float* exposedOverrides = nullptr;
    float progress = 1.0f;
    float duration = 0.0f;
    float* blendTarget = nullptr;
    bool weighted = false;
    int32_t targetSnapshot = 0;
    uint8_t* silenced = nullptr;
    audiokit::ChannelGroup* silentGroup = nullptr;
    float* sideChainMemory = nullptr;
    const AudioMixerConstant* constant = nullptr;
    bool suspended = false;
};

namespace AudioMixerRuntime
{
AudioMixerMemory* Create(const AudioMixerConstant& constant, audiokit::System* system,
                         torvik::memory::Allocator& allocator, int32_t startSnapshotIndex, bool enableSuspend);
void Update(const AudioMixerConstant& constant, AudioMixerMemory& runtime, audiokit::System* system, float deltaTime,
            float suspendThreshold);
void SetTargetSnapshot(AudioMixerMemory& runtime, int32_t snapshotIndex, float seconds);
void SetWeightedTarget(const AudioMixerConstant& constant, AudioMixerMemory& runtime, const int32_t* snapshotIndices,
                       const float* weights, uint32_t count, float seconds);
int32_t FindSnapshot(const AudioMixerConstant& constant, const char* name);
int32_t FindExposedParameter(const AudioMixerConstant& constant, const char* name);
void SetExposedOverride(AudioMixerMemory& runtime, int32_t index, float value);
void ClearExposedOverride(AudioMixerMemory& runtime, int32_t index);
void ClearExposedOverrides(AudioMixerMemory& runtime);
int32_t FindGroup(const AudioMixerConstant& constant, const GUID& guid);
audiokit::ChannelGroup* GetGroupChannelGroup(const AudioMixerConstant& constant, AudioMixerMemory& runtime,
                                             const GUID& guid);
void SetGroupSilenced(const AudioMixerConstant& constant, AudioMixerMemory& runtime, uint32_t group, bool silenced);
void ApplyBypassStates(const AudioMixerConstant& constant, AudioMixerMemory& runtime);
void ConnectOutput(AudioMixerMemory& runtime, audiokit::ChannelGroup* target);
void SetSuspended(AudioMixerMemory& runtime, audiokit::System* system, bool suspended);
bool IsSuspended(const AudioMixerMemory& runtime);
void Release(AudioMixerMemory* runtime, const AudioMixerConstant& constant, audiokit::System* system,
             torvik::memory::Allocator& allocator);
void FreeConstant(AudioMixerConstant* constant, torvik::memory::Allocator& allocator);

// The "Duck Volume" unit's parameters, in their order (names, units, ranges, defaults).
const QuellinAudioParameterDefinition* DuckVolumeParameters(uint32_t& count);

// Decibels to a gain: 0 at -80 dB and below, else 2^(dB x 0.05 x log2 10) by the fast exponent.
float DecibelsToGain(float decibels);
// 10^(dB / 10) by the same exponent (the suspend threshold as a power ratio).
float DecibelsToPower(float decibels);
// The value of a transition type at `progress` between start and target.
float TransitionValue(uint32_t type, float start, float target, float progress);
} // namespace AudioMixerRuntime
