#pragma once
// Native audio effect plug-ins: the binary records plug-ins are compiled against (an effect
// definition with its parameter definitions and callbacks, the per-instance effect state, the
// spatializer data), the wrapper that turns a definition into a kit DSP description whose
// callbacks forward to the definition's with the instance's state, the registry of known
// definitions the audio manager keeps, and the creation of effect instances.
//
//     size_t count = 0;
//     AudioEffectDefinitionHandle* definitions = GetAudioEffectDefinitions(&count);
//     audiokit::DSP* unit = InstantiateAudioEffect(definitions[0], system, data, nullptr, nullptr);
//
// The read, reset and parameter bridges run on the kit's mixer thread; create and release where
// the kit creates and releases units.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace audiokit
{
class System;
class DSP;
struct DSPDescription;
struct DSPParameterDesc;
} // namespace audiokit

struct QuellinAudioEffectState;
typedef int32_t QuellinAudioEffectCallback(QuellinAudioEffectState* state);
typedef int32_t QuellinAudioEffectProcessCallback(QuellinAudioEffectState* state, float* inbuffer, float* outbuffer,
                                                  uint32_t length, int32_t inchannels, int32_t outchannels);
typedef int32_t QuellinAudioEffectSetPositionCallback(QuellinAudioEffectState* state, uint32_t position);
typedef int32_t QuellinAudioEffectSetFloatParameterCallback(QuellinAudioEffectState* state, int32_t index, float value);
typedef int32_t QuellinAudioEffectGetFloatParameterCallback(QuellinAudioEffectState* state, int32_t index, float* value,
                                                            char* valuestr);

enum : uint32_t
{
    kAudioEffectDefinitionFlagsIsSideChainTarget = 1u << 0,
    kAudioEffectDefinitionFlagsIsSpatializer = 1u << 1,
    kAudioEffectStateFlagsIsPlaying = 1u << 0,
    kAudioEffectStateFlagsIsPaused = 1u << 1,
    kAudioEffectStateFlagsIsMuted = 1u << 2,
    kAudioEffectStateFlagsIsSideChainTarget = 1u << 3,
    kAudioEffectHostApiVersion = 0x10300,
};

struct QuellinAudioParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultval;
    uint8_t hostIgnored[12];
};
static_assert(sizeof(QuellinAudioParameterDefinition) == 64, "the plug-ins' parameter definition");
static_assert(offsetof(QuellinAudioParameterDefinition, min) == 40, "the plug-ins' parameter definition");

struct QuellinAudioEffectDefinition
{
    uint32_t structsize;      // 136
    uint32_t paramstructsize; // 64
    uint8_t hostIgnored[12];
    uint32_t numparameters;
    uint32_t flags;
    uint32_t reserved;
    char name[32];
    QuellinAudioEffectCallback* create;
    QuellinAudioEffectCallback* release;
    QuellinAudioEffectCallback* reset;
    QuellinAudioEffectProcessCallback* process;
    QuellinAudioEffectSetPositionCallback* setposition;
    QuellinAudioParameterDefinition* paramdefs;
    QuellinAudioEffectSetFloatParameterCallback* setfloatparameter;
    QuellinAudioEffectGetFloatParameterCallback* getfloatparameter;
    void* hostIgnoredTail;
};
static_assert(sizeof(QuellinAudioEffectDefinition) == 136, "the plug-ins' effect definition");
static_assert(offsetof(QuellinAudioEffectDefinition, numparameters) == 20, "the plug-ins' effect definition");
static_assert(offsetof(QuellinAudioEffectDefinition, name) == 32, "the plug-ins' effect definition");
static_assert(offsetof(QuellinAudioEffectDefinition, create) == 64, "the plug-ins' effect definition");
static_assert(offsetof(QuellinAudioEffectDefinition, paramdefs) == 104, "the plug-ins' effect definition");
static_assert(offsetof(QuellinAudioEffectDefinition, getfloatparameter) == 120, "the plug-ins' effect definition");

struct QuellinAudioSpatializerData
{
    float listenermatrix[16];
    float sourcematrix[16];
    float spatialblend;
    float reverbzonemix;
    float spread;
    float stereopan;
    void* distanceattenuationcallback;
};
static_assert(sizeof(QuellinAudioSpatializerData) == 152, "the plug-ins' spatializer data");

class AudioEffectDefinitionWrapper;

// The plug-in's view (80 bytes), then what the host keeps; 128 bytes in all.
struct QuellinAudioEffectState
{
    uint32_t structsize; // 80
    uint32_t samplerate;
    uint64_t currdsptick;
    uint64_t prevdsptick;
    float* sidechainbuffer;
    void* effectdata;
    uint32_t flags;
    uint32_t padding;
    void* hostcontext;
    QuellinAudioSpatializerData* spatializerdata;
    uint32_t dspbuffersize;
    uint32_t hostapiversion;
    uint8_t unused[8];
    // Host side.
    AudioEffectDefinitionWrapper* wrapper;
    audiokit::DSP* unit;
    uint8_t hostReserved[32];
};
static_assert(offsetof(QuellinAudioEffectState, currdsptick) == 8, "the plug-ins' effect state");
static_assert(offsetof(QuellinAudioEffectState, sidechainbuffer) == 24, "the plug-ins' effect state");
static_assert(offsetof(QuellinAudioEffectState, flags) == 40, "the plug-ins' effect state");
static_assert(offsetof(QuellinAudioEffectState, hostcontext) == 48, "the plug-ins' effect state");
static_assert(offsetof(QuellinAudioEffectState, dspbuffersize) == 64, "the plug-ins' effect state");
static_assert(offsetof(QuellinAudioEffectState, wrapper) == 80, "the host's part follows the plug-ins' view");
static_assert(sizeof(QuellinAudioEffectState) == 128, "the host allocates 128 bytes");

// One per definition: the kit description built from it and copies of what it points at.
class AudioEffectDefinitionWrapper
{
public:
    explicit AudioEffectDefinitionWrapper(const QuellinAudioEffectDefinition& definition);
    ~AudioEffectDefinitionWrapper();
    AudioEffectDefinitionWrapper(const AudioEffectDefinitionWrapper&) = delete;
    AudioEffectDefinitionWrapper& operator=(const AudioEffectDefinitionWrapper&) = delete;

    void Retain() { ++m_References; }
    // Frees the wrapper with the last reference.
    void Release();
    int32_t GetReferenceCount() const { return m_References; }

    audiokit::DSPDescription& GetDescription() { return *m_Description; }
    const QuellinAudioEffectDefinition& GetDefinition() const { return m_Definition; }
    const std::vector<QuellinAudioParameterDefinition>& GetParameters() const { return m_Parameters; }

private:
    audiokit::DSPDescription* m_Description;
    QuellinAudioEffectDefinition m_Definition;
    std::vector<QuellinAudioParameterDefinition> m_Parameters;
    std::vector<audiokit::DSPParameterDesc> m_KitParameters;
    std::vector<char*> m_DescriptionTexts;
    int32_t m_References = 1;
};

// A registry entry: a counted reference to the wrapper and the mark of the last refresh.
class AudioEffectDefinitionHandle
{
public:
    explicit AudioEffectDefinitionHandle(const QuellinAudioEffectDefinition& definition);
    AudioEffectDefinitionHandle(const AudioEffectDefinitionHandle& other);
    AudioEffectDefinitionHandle& operator=(const AudioEffectDefinitionHandle& other);
    ~AudioEffectDefinitionHandle();

    AudioEffectDefinitionWrapper* GetWrapper() const { return m_Wrapper; }
    const QuellinAudioEffectDefinition& GetDefinition() const { return m_Wrapper->GetDefinition(); }
    bool seen = false;

private:
    AudioEffectDefinitionWrapper* m_Wrapper;
};

// The audio manager's registry, refreshed from the native plug-ins; null and 0 with audio off.
AudioEffectDefinitionHandle* GetAudioEffectDefinitions(size_t* count);
// Appends every registered spatializer definition.
void GetSpatializerEffectDefinitions(std::vector<AudioEffectDefinitionHandle*>& out);
// A kit unit running the definition, or null.
audiokit::DSP* InstantiateAudioEffect(AudioEffectDefinitionHandle& definition, audiokit::System* system,
                                      void* effectData, float* sideChainBuffer,
                                      QuellinAudioSpatializerData** outSpatializerData);
// The same for a definition the engine holds itself (the master DSP).
audiokit::DSP* InstantiateAudioEffect(AudioEffectDefinitionWrapper& wrapper, audiokit::System* system, void* effectData,
                                      float* sideChainBuffer, QuellinAudioSpatializerData** outSpatializerData);

// The registry itself (owned by the audio manager).
struct AudioEffectRegistry
{
    std::vector<AudioEffectDefinitionHandle> entries;
    bool reserved = false;
    // Marks, appends and drops entries from the plug-ins' current definitions.
    void Refresh();
};
