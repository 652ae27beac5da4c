// The options, each against the plain work it stands for:
// - OptionsWindow.Show(true) with the state alternating between two sets of options, so that each
//   show brings six controls to a new state and their handlers run (the state, the engine's
//   quality level, the canvas heights, the preferences), against setting the same six control
//   values with their listeners removed, and against the same values set plainly followed by the
//   work their handlers do written out (quality, canvas heights, preferences saved, music volume,
//   analytics events);
// - AnalyticsManager.LogEvent with one value, against building the same two-entry dictionary and
//   calling the engine's custom event and the social package's app-event log directly.
// Plain log lines are filtered out on both sides (composed, not printed).
#include <cstdint>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/OnlineFlowController.h"
#include "Game/AppFlow/OptionsWindow.h"
#include "Game/Foundation/AnalyticsManager.h"
#include "Game/Foundation/CanvasHeightSetter.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameNames.h"
#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "Kits/Packages/Social/SocialSdk.h"
#include "ScriptAPI/Analytics/Analytics.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/QualitySettings.h"
#include "ScriptUI/Controls/Dropdown.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Layout/CanvasScaler.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Box.h"

namespace
{
using Game::OptionsWindow;
using QuellinEngine::GameObject;
using QuellinEngine::UI::Dropdown;
using QuellinEngine::UI::Slider;
using scriptrt::Ref;
using System::String;

struct Options
{
    static inline Ref<OptionsWindow> window;
    static inline Ref<Game::OnlineFlowController> flow;
    static inline Ref<Game::AppBootstrap> state;
    static inline VirtualFrameWorld* world = nullptr;
};

Ref<Dropdown> NewDropdown(const char* name, std::initializer_list<const char*> texts)
{
    Ref<Dropdown> dropdown = GameObject::New(String::FromUTF8(name))->AddComponent<Dropdown>();
    for (const char* text : texts)
        dropdown->get_options()->Add(QuellinEngine::UI::OptionEntry::New(String::FromUTF8(text)));
    return dropdown;
}

void SetUpOptions()
{
    if (Options::world != nullptr)
        return;
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.scriptAssemblies = {"QuellinEngine.dll", "Assembly-CSharp-firstpass.dll", "QuellinEngine.UI.dll",
                                "Assembly-CSharp.dll"};
    StartBenchEngine(options);
    UseBenchPreferencesFolder("quellin-bench-options");
    Options::world = new VirtualFrameWorld();
    Options::world->Start(false);
    QuellinEngine::Debug::get_logger()->set_filterLogType(QuellinEngine::LogType::Warning);
    Game::AchievementManager::get_Instance()->LoadDefinitions();
    Options::state = Game::AppBootstrap::get_Instance();
    GameObject::New("Navigator"_s)->AddComponent<Game::MenuNavigator>();
    Ref<GameObject> flowObject = GameObject::New("Flow"_s);
    flowObject->SetActive(false);
    Options::flow = flowObject->AddComponent<Game::OnlineFlowController>();
    Options::flow->optionsObject = GameObject::New("OptionsObject"_s);
    flowObject->SetActive(true);

    Ref<OptionsWindow> w = GameObject::New("Options"_s)->AddComponent<OptionsWindow>();
    w->window = GameObject::New("Window"_s);
    w->flatFrame = GameObject::New("FlatFrame"_s);
    w->vrContent = GameObject::New("VrContent"_s);
    w->vrHiddenPart = GameObject::New("VrHidden"_s);
    w->vrOnlyPart = GameObject::New("VrOnly"_s);
    w->flatOnlyPart = GameObject::New("FlatOnly"_s);
    w->languageDropdown = NewDropdown("Language", {"English"});
    w->qualityDropdown = NewDropdown("Quality", {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"});
    w->uiScaleDropdown = NewDropdown("UiScale", {"Smallest", "Small", "Medium", "Large", "Larger", "Largest"});
    w->displayChoiceDropdown = NewDropdown("Display", {"Standard", "Detailed"});
    w->onlineDropdown = NewDropdown("Online", {"On", "Off"});
    w->musicVolumeSlider = GameObject::New("Volume"_s)->AddComponent<Slider>();
    Options::window = w;
    w->qualityDropdown->get_onValueChanged()->AddListener(
        scriptrt::Lambda([](int32_t) { Options::window->OnQualityChanged(); }));
    w->uiScaleDropdown->get_onValueChanged()->AddListener(
        scriptrt::Lambda([](int32_t) { Options::window->OnUiScaleChanged(); }));
    w->displayChoiceDropdown->get_onValueChanged()->AddListener(
        scriptrt::Lambda([](int32_t) { Options::window->OnDisplayChoiceChanged(); }));
    w->onlineDropdown->get_onValueChanged()->AddListener(
        scriptrt::Lambda([](int32_t) { Options::window->OnOnlineChanged(); }));
    w->musicVolumeSlider->get_onValueChanged()->AddListener(
        scriptrt::Lambda([](float) { Options::window->OnMusicVolumeChanged(); }));
    Ref<GameObject> canvas = GameObject::New("Canvas"_s);
    canvas->AddComponent<QuellinEngine::UI::CanvasScaler>();
    canvas->AddComponent<Game::CanvasHeightSetter>();
    Options::world->Frame(); // the start messages
    Social::SocialSdk::Reset();
    Social::SocialSdk::Init(nullptr, nullptr);
}

// The two sets of options the state alternates between.
void SetState(bool second)
{
    Ref<Game::AppBootstrap> s = Options::state;
    QuellinEngine::QualitySettings::SetQualityLevel(second ? 2 : 3, false);
    s->interfaceSize = second ? 4 : 1;
    s->secondOption = second ? 0 : 1;
    s->optionSwitch = !second;
    s->musicVolume = second ? 0.4f : 0.8f;
}

void BM_OptionsWindowShow(benchmark::State& state)
{
    SetUpOptions();
    bool second = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        second = !second;
        SetState(second);
        state.ResumeTiming();
        Options::window->Show(true);
        benchmark::DoNotOptimize(Options::window->uiScaleDropdown->get_value());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OptionsWindowShow);

// The same six controls as the window's, without their listeners, brought to the state's options
// as the window's show does.
struct PlainControls
{
    Ref<Dropdown> language = NewDropdown("Language", {"English"});
    Ref<Dropdown> quality = NewDropdown("Quality", {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"});
    Ref<Dropdown> size = NewDropdown("UiScale", {"Smallest", "Small", "Medium", "Large", "Larger", "Largest"});
    Ref<Dropdown> display = NewDropdown("Display", {"Standard", "Detailed"});
    Ref<Dropdown> online = NewDropdown("Online", {"On", "Off"});
    Ref<Slider> volume = GameObject::New("Volume"_s)->AddComponent<Slider>();

    void ShowState()
    {
        Ref<Game::AppBootstrap> s = Options::state;
        Options::window->window->SetActive(true);
        Options::window->flatFrame->SetActive(true);
        language->set_value(0);
        quality->set_value(QuellinEngine::QualitySettings::GetQualityLevel());
        size->set_value(s->interfaceSize);
        display->set_value(s->secondOption);
        online->set_value(s->optionSwitch ? 0 : 1);
        volume->set_value(s->musicVolume);
    }
};

void BM_PlainSixControlValues(benchmark::State& state)
{
    SetUpOptions();
    PlainControls controls;
    bool second = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        second = !second;
        SetState(second);
        state.ResumeTiming();
        controls.ShowState();
        benchmark::DoNotOptimize(controls.size->get_value());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainSixControlValues);

// The same six control values set plainly, then the work their handlers do written out in order:
// the engine's quality level applied, the canvas heights, three preference writes each saved to
// disk, the music volume and the two analytics events. Saving the preferences is most of the
// window's cost and cannot be dropped (an option must survive a crash of the next frame), so the
// window is held to this reference as well as to the bare control values.
void BM_PlainSixControlValuesAndTheirWork(benchmark::State& state)
{
    SetUpOptions();
    namespace Keys = Game::GameNames::State::PreferenceKeys;
    using QuellinEngine::PlayerPrefs;
    Ref<Game::AppBootstrap> s = Options::state;
    PlainControls controls;
    const Ref<String> qualityKey = String::FromUTF16(Keys::Quality);
    const Ref<String> sizeKey = String::FromUTF16(Keys::InterfaceSize);
    const Ref<String> switchKey = String::FromUTF16(Keys::OptionSwitch);
    bool second = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        second = !second;
        SetState(second);
        state.ResumeTiming();
        controls.ShowState();
        const int32_t level = QuellinEngine::QualitySettings::GetQualityLevel();
        s->qualityLevel = level;
        QuellinEngine::QualitySettings::SetQualityLevel(level, true);
        PlayerPrefs::SetInt(qualityKey, level);
        PlayerPrefs::Save();
        Game::AnalyticsManager::LogEvent(Game::AnalyticsEvents::QualityChanged(), level);
        Game::CanvasHeightSetter::ApplyToAll(s->interfaceSize);
        PlayerPrefs::SetInt(sizeKey, s->interfaceSize);
        PlayerPrefs::Save();
        Game::AnalyticsManager::LogEvent(Game::AnalyticsEvents::InterfaceSizeChanged(), s->interfaceSize);
        PlayerPrefs::SetInt(switchKey, s->optionSwitch ? 1 : 0);
        PlayerPrefs::Save();
        SoundGroups::MusicPlayer::SetMasterVolume(s->musicVolume);
        benchmark::DoNotOptimize(controls.size->get_value());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainSixControlValuesAndTheirWork);

void BM_AnalyticsLogEvent(benchmark::State& state)
{
    SetUpOptions();
    Ref<String> name = "TurnEnded"_s;
    int32_t value = 0;
    for (auto _ : state)
        Game::AnalyticsManager::LogEvent(name, ++value & 7);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnalyticsLogEvent);

void BM_PlainTwoSinks(benchmark::State& state)
{
    SetUpOptions();
    using Parameters = Game::AnalyticsManager::Parameters;
    Ref<String> name = "TurnEnded"_s;
    Ref<String> first = Game::AnalyticsManager::FirstKey();
    Ref<String> second = Game::AnalyticsManager::SecondKey();
    int32_t value = 0;
    for (auto _ : state)
    {
        const float v = float(++value & 7);
        Ref<Parameters> values = Parameters::New(2);
        values->Add(first, scriptrt::Box(v));
        values->Add(second, nullptr);
        QuellinEngine::Analytics::Analytics::CustomEvent(name, values);
        Ref<Parameters> one = Parameters::New(1);
        one->Add(first, scriptrt::Box(v));
        Social::SocialSdk::LogAppEvent(name, 0.0f, one);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainTwoSinks);

// CustomEventData.Add of a ten-entry dictionary of mixed values (each entry dispatched by its
// boxed type to its typed call), against the same ten typed calls made directly; each round a
// fresh payload, disposed after.
Ref<QuellinEngine::Analytics::EventDictionary> TenMixedValues()
{
    Ref<QuellinEngine::Analytics::EventDictionary> values = QuellinEngine::Analytics::EventDictionary::New();
    values->Add("ship"_s, "Kestrel"_s);
    values->Add("sunk"_s, scriptrt::Box(true));
    values->Add("turn"_s, scriptrt::Box(int32_t(12)));
    values->Add("score"_s, scriptrt::Box(int64_t(1234567890123)));
    values->Add("damage"_s, scriptrt::Box(37.5));
    values->Add("speed"_s, scriptrt::Box(0.25f));
    values->Add("tier"_s, scriptrt::Box(uint8_t(3)));
    values->Add("heading"_s, scriptrt::Box(int16_t(-90)));
    values->Add("grade"_s, scriptrt::Box(char16_t(u'B')));
    values->Add("kills"_s, scriptrt::Box(uint32_t(7)));
    return values;
}

void BM_CustomEventDataAddDictionary(benchmark::State& state)
{
    SetUpOptions();
    Ref<QuellinEngine::Analytics::EventDictionary> values = TenMixedValues();
    Ref<String> name = "battle_turn"_s;
    for (auto _ : state)
    {
        Ref<QuellinEngine::Analytics::CustomEventData> data = QuellinEngine::Analytics::CustomEventData::New(name);
        data->Add(values);
        data->Dispose();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CustomEventDataAddDictionary);

void BM_PlainTenTypedAdds(benchmark::State& state)
{
    SetUpOptions();
    Ref<String> name = "battle_turn"_s;
    Ref<String> keys[10] = {"ship"_s,  "sunk"_s, "turn"_s,    "score"_s, "damage"_s,
                            "speed"_s, "tier"_s, "heading"_s, "grade"_s, "kills"_s};
    for (auto _ : state)
    {
        Ref<QuellinEngine::Analytics::CustomEventData> data = QuellinEngine::Analytics::CustomEventData::New(name);
        data->AddString(keys[0], "Kestrel"_s);
        data->AddBool(keys[1], true);
        data->AddInt32(keys[2], 12);
        data->AddInt64(keys[3], 1234567890123);
        data->AddDouble(keys[4], 37.5);
        data->Add(keys[5], 0.25f);
        data->AddByte(keys[6], 3);
        data->AddInt16(keys[7], -90);
        data->AddChar(keys[8], u'B');
        data->AddUInt32(keys[9], 7);
        data->Dispose();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainTenTypedAdds);
} // namespace
