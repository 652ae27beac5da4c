// Native audio effect plug-ins: definitions wrapped into kit descriptions, the registry refreshed
// from the plug-in list, instances whose bridges forward to the plug-in with its state, and the
// side-chain buffer of a target that skipped blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Kits/AudioKit/AudioKit.h"
#include "Kits/AudioKit/Output.h"
#include "Runtime/Audio/AudioEffectDefinitions.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/GfxDevice/NativePluginList.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
int s_Processed = 0;
int32_t s_ProcessAnswer = 0;
std::vector<float> s_SideChainSeen;

int32_t CountingProcess(QuellinAudioEffectState* state, float* in, float* out, uint32_t length, int32_t channels,
                        int32_t)
{
    ++s_Processed;
    if (state->sidechainbuffer != nullptr)
        s_SideChainSeen.assign(state->sidechainbuffer, state->sidechainbuffer + length * channels);
    std::memcpy(out, in, sizeof(float) * length * channels);
    return s_ProcessAnswer;
}

QuellinAudioEffectDefinition Definition(const char* name, uint32_t flags = 0)
{
    QuellinAudioEffectDefinition d = {};
    d.structsize = sizeof d;
    d.paramstructsize = sizeof(QuellinAudioParameterDefinition);
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.flags = flags;
    d.process = &CountingProcess;
    return d;
}

QuellinAudioParameterDefinition s_Gain = {"Gain", "dB", "the output level", -80, 20, 0, {}};
QuellinAudioEffectDefinition s_First[2] = {Definition("Echoes"), Definition("Space", 2)};
QuellinAudioEffectDefinition s_Second[1] = {Definition("Echoes")};
void* s_FirstList[2] = {&s_First[0], &s_First[1]};
void* s_SecondList[1] = {&s_Second[0]};

int32_t FirstPlugin(void*** out)
{
    *out = s_FirstList;
    return 2;
}
int32_t SecondPlugin(void*** out)
{
    *out = s_SecondList;
    return 1;
}

// An audio manager on the no-sound output in the table's slot, and the plug-in list emptied after.
class PluginWorld
{
public:
    PluginWorld()
    {
        // In lockstep with a clock that stands still: no block is mixed behind the test's back,
        // so the DSP clock the plug-ins read moves only when a test moves it.
        audiokit::OutputConfig config;
        config.pacing = audiokit::Pacing::Lockstep;
        config.clockTicks = [] { return int64_t(0); };
        config.ticksPerSecond = 1;
        audiokit::SetOutputConfig(config);
        manager = NewObject<AudioManager>();
        manager->ResetToDefaults();
        AudioManager::Settings settings;
        settings.spatializerPlugin = "Space";
        manager->SetSettings(settings);
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        manager->AwakeAfterLoad(kAwakeFromLoadDefault);
    }
    ~PluginWorld()
    {
        ClearNativePlugins();
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        DestroyObjectChecked(manager, true);
        audiokit::SetOutputConfig(audiokit::OutputConfig());
    }
    AudioManager* manager;
};

void AddPlugin(NativePluginAudioEffectDefinitionsFunc* function)
{
    NativePluginRecord record = {};
    record.audioEffectDefinitions = function;
    AddNativePlugin(record);
}
} // namespace

TEST(AudioEffectDefinitionWrapper, ParametersBecomeKitDescriptions)
{
    QuellinAudioEffectDefinition none = Definition("Plain");
    AudioEffectDefinitionHandle plain(none);
    EXPECT_EQ(plain.GetWrapper()->GetDescription().numparameters, 0);
    EXPECT_EQ(plain.GetWrapper()->GetDescription().paramdesc, nullptr);
    EXPECT_STREQ(plain.GetWrapper()->GetDescription().name, "Plain");

    QuellinAudioEffectDefinition one = Definition("Gainer");
    one.numparameters = 1;
    one.paramdefs = &s_Gain;
    AudioEffectDefinitionHandle gainer(one);
    const audiokit::DSPDescription& description = gainer.GetWrapper()->GetDescription();
    ASSERT_EQ(description.numparameters, 1);
    EXPECT_FLOAT_EQ(description.paramdesc[0].min, -80);
    EXPECT_FLOAT_EQ(description.paramdesc[0].max, 20);
    EXPECT_STREQ(description.paramdesc[0].name, "Gain");
    EXPECT_STREQ(description.paramdesc[0].label, "dB");
    EXPECT_STREQ(description.paramdesc[0].description, "the output level");
    // The copies do not point back into the plug-in's records.
    EXPECT_NE(description.paramdesc[0].description, s_Gain.description);
    EXPECT_NE(gainer.GetDefinition().paramdefs, &s_Gain);
}

TEST(AudioEffectDefinitionWrapper, RegistryKeepsOneEntryPerNameAndDropsVanishedPlugins)
{
    PluginWorld world;
    ASSERT_NE(world.manager->GetFMODSystem(), nullptr);
    AddPlugin(&FirstPlugin);
    AddPlugin(&SecondPlugin);
    size_t count = 0;
    AudioEffectDefinitionHandle* entries = GetAudioEffectDefinitions(&count);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(entries[0].GetDefinition().name, "Echoes");
    EXPECT_STREQ(entries[1].GetDefinition().name, "Space");
    AudioEffectDefinitionHandle* spatializer = world.manager->GetSpatializerDefinition();
    ASSERT_NE(spatializer, nullptr);
    EXPECT_STREQ(spatializer->GetDefinition().name, "Space");

    // An instance of a definition whose plug-in then goes away keeps working.
    audiokit::System* system = world.manager->GetFMODSystem();
    QuellinAudioSpatializerData* data = nullptr;
    audiokit::DSP* unit = InstantiateAudioEffect(*spatializer, system, nullptr, nullptr, &data);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_FLOAT_EQ(data->listenermatrix[0], 1);
    EXPECT_FLOAT_EQ(data->sourcematrix[15], 1);
    EXPECT_FLOAT_EQ(data->listenermatrix[1], 0);
    AudioEffectDefinitionWrapper* wrapper = spatializer->GetWrapper();
    EXPECT_EQ(wrapper->GetReferenceCount(), 2);
    ClearNativePlugins();
    AddPlugin(&SecondPlugin);
    entries = GetAudioEffectDefinitions(&count);
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(entries[0].GetDefinition().name, "Echoes");
    EXPECT_EQ(world.manager->GetSpatializerDefinition(), nullptr);
    EXPECT_EQ(wrapper->GetReferenceCount(), 1);
    s_Processed = 0;
    float in[8] = {1, 2, 3, 4, 5, 6, 7, 8}, out[8] = {};
    audiokit::DSPState state{unit, nullptr};
    EXPECT_EQ(wrapper->GetDescription().read(&state, in, out, 4, 2, 2), audiokit::kOK);
    EXPECT_EQ(s_Processed, 1);
    EXPECT_EQ(out[7], 8);
    EXPECT_EQ(unit->release(), audiokit::kOK);
}

TEST(AudioEffectDefinitionWrapper, ProcessAnswersAndSideChainClearing)
{
    PluginWorld world;
    audiokit::System* system = world.manager->GetFMODSystem();
    ASSERT_NE(system, nullptr);
    AudioEffectDefinitionHandle target(Definition("Ducker", kAudioEffectDefinitionFlagsIsSideChainTarget));
    std::vector<float> sideChain(8, 0.5f);
    audiokit::DSP* unit = InstantiateAudioEffect(target, system, nullptr, sideChain.data(), nullptr);
    ASSERT_NE(unit, nullptr);
    audiokit::DSPDescription& description = target.GetWrapper()->GetDescription();
    audiokit::DSPState state{unit, nullptr};
    float in[8] = {}, out[8] = {};

    // A process answer of 1 is the kit's "unsupported".
    s_ProcessAnswer = 1;
    EXPECT_EQ(description.read(&state, in, out, 4, 2, 2), audiokit::kErrUnsupported);
    s_ProcessAnswer = 0;

    // The clock moved on by exactly one block since the last one: the plug-in hears the buffer,
    // which is cleared after it.
    DSPClockContext& context = GetDSPClockContext();
    void* data = nullptr;
    unit->getUserData(&data);
    auto* effect = static_cast<QuellinAudioEffectState*>(data);
    effect->prevdsptick = 1000;
    const uint64_t saved = context.dspClock.load();
    context.dspClock = 1004;
    std::fill(sideChain.begin(), sideChain.end(), 0.5f);
    EXPECT_EQ(description.read(&state, in, out, 4, 2, 2), audiokit::kOK);
    EXPECT_EQ(s_SideChainSeen, std::vector<float>(8, 0.5f));
    EXPECT_EQ(sideChain, std::vector<float>(8, 0.0f));
    // Skipped blocks: the buffer is cleared before the plug-in sees it.
    context.dspClock = 5000;
    std::fill(sideChain.begin(), sideChain.end(), 0.5f);
    EXPECT_EQ(description.read(&state, in, out, 4, 2, 2), audiokit::kOK);
    EXPECT_EQ(s_SideChainSeen, std::vector<float>(8, 0.0f));
    EXPECT_EQ(effect->prevdsptick, 5000u);
    EXPECT_NE(effect->flags & kAudioEffectStateFlagsIsSideChainTarget, 0u);
    EXPECT_EQ(effect->hostapiversion, 0x10300u);
    context.dspClock = saved;
    EXPECT_EQ(unit->release(), audiokit::kOK);
}
