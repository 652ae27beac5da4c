// Game.ToneFilter as the engine runs it: a script behaviour with "OnAudioFilterRead" gets its
// filter unit from the audio module when it is enabled; on "FX_IgnoreVol" the mixer thread calls
// the script for every block and the tone lands in a lockstep WAV; steady blocks make no new
// array, and disabling the behaviour bypasses the unit.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>

#include "Game/Toolkit/InvertImage.h"
#include "Game/Toolkit/ToneFilter.h"
#include "Kits/AudioKit/AudioKit.h"
#include "Kits/AudioKit/Output.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Audio/ScriptAudioBuffers.h"
#include "Runtime/Audio/Tests/LockstepAudioWorld.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptAPI/GameObject.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/WavCheck/WavCheck.h"

using scriptrt::Ref;

TEST(ToneFilter, ItsToneReachesTheMixFromTheMixerThread)
{
    const std::string wav = AudioTestPath("tonefilter_mix.wav");
    LockstepAudioWorld world(wav);
    AudioManager* manager = world.manager;
    ASSERT_NE(manager->GetFMODSystem(), nullptr);
    auto frames = [&](double seconds) { world.Run(seconds); };

    // These tests start the engine without its module list: the audio module is published here.
    AudioModule module;
    SetAudioModuleInterface(&module);
    struct Unpublish
    {
        ~Unpublish() { SetAudioModuleInterface(nullptr); }
    } unpublish;
    LogRecorder log;
    Ref<QuellinEngine::GameObject> go = QuellinEngine::GameObject::New(scriptrt::String::FromUTF8("Tone"));
    Ref<Game::ToneFilter> tone = go->AddComponent<Game::ToneFilter>();
    tone->frequency = 660;
    tone->sampleRate = 22050;
    CodeBehaviour* behaviour = dynamic_cast<CodeBehaviour*>(
        Object::IDToPointer(ScriptingObjectToInstanceID(reinterpret_cast<ScriptingObjectPtr>(tone.object()))));
    ASSERT_NE(behaviour, nullptr);
    ASSERT_NE(GetAudioScriptingHooks(), nullptr) << "the start-up installs the script side";
    ASSERT_FALSE(behaviour->GetMethod(kSlotOnAudioFilterRead).IsEmpty());
    audiokit::DSP* unit = static_cast<audiokit::DSP*>(behaviour->GetAudioFilterDSP());
    ASSERT_NE(unit, nullptr) << "the enabled behaviour has its unit";
    bool bypass = true;
    unit->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    ASSERT_EQ(manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(unit, nullptr), audiokit::kOK);

    frames(0.2); // the first blocks make the array of their size
    const uint32_t arrays = manager->GetScriptAudioBuffers().GetArraysMade();
    frames(0.8);
    EXPECT_GT(tone->blocks, 10);
    EXPECT_EQ(manager->GetScriptAudioBuffers().GetArraysMade(), arrays) << "steady blocks reuse the array";

    behaviour->SetEnabled(false);
    unit->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    const int32_t blocks = tone->blocks;
    frames(0.5);
    EXPECT_EQ(tone->blocks, blocks);

    // A script without "OnAudioFilterRead" gets no filter and no unit.
    Ref<Game::InvertImage> plain = go->AddComponent<Game::InvertImage>();
    CodeBehaviour* plainBehaviour = dynamic_cast<CodeBehaviour*>(
        Object::IDToPointer(ScriptingObjectToInstanceID(reinterpret_cast<ScriptingObjectPtr>(plain.object()))));
    ASSERT_NE(plainBehaviour, nullptr);
    EXPECT_EQ(plainBehaviour->GetOrCreateAudioFilterDSP(), nullptr);
    EXPECT_EQ(plainBehaviour->GetAudioCustomFilter(), nullptr);

    DestroyGameObjectHierarchy(behaviour->GetGameObject());
    frames(0.1);
    world.Close();
    EXPECT_EQ(log.lines.size(), 0u) << log.Messages()[0];

    wavcheck::Audio mix;
    std::string why;
    ASSERT_EQ(wavcheck::ReadWav(wav, mix, why), wavcheck::ReadStatus::Ok) << why;
    EXPECT_NEAR(wavcheck::DominantFrequency(mix, -1, 0.2, 0.6), 660, 10);
    EXPECT_GT(wavcheck::RmsDb(mix, -1, 0.2, 0.6), -20);
    EXPECT_LT(wavcheck::RmsDb(mix, -1, 1.1, 0.3), -80) << "the disabled behaviour adds nothing";
}
