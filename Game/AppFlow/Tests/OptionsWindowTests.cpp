// OptionsWindow and the flow controller's option operations: every handler with its control, the
// refresh on showing (which fires the handlers of the controls it changes), the save on hiding,
// the online switch's preference, a drop-down text outside its enumeration, the VR layout and the
// navigator's screen 2.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/AppFlow/MenuLabel.h"
#include "Game/AppFlow/MnOptionsMenu.h"
#include "Game/AppFlow/OptionsWindow.h"
#include "Game/DataBinding/BindingContext.h"
#include "Game/DataBinding/LocalizationService.h"
#include "Game/DataBinding/ObservableModel.h"
#include "Game/DataBinding/ViewBindings.h"
#include "Game/AppFlow/Tests/MenuFixture.h"
#include "Game/Foundation/CanvasHeightSetter.h"
#include "Generated/GameNames.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "Kits/SystemShell/Foundation/UserDefaults.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Camera/QualitySettings.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/QualitySettings.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/Dropdown.h"
#include "ScriptUI/Controls/Slider.h"
#include "ScriptUI/Core/Text.h"
#include "ScriptUI/Layout/CanvasScaler.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"
#include "scriptrt/Exception.h"

namespace
{
using namespace MenuTest;
using Game::OptionsWindow;
using QuellinEngine::GameObject;
using QuellinEngine::PlayerPrefs;
using QuellinEngine::UI::Dropdown;
using QuellinEngine::UI::Slider;
using System::String;
namespace Keys = Game::GameNames::State::PreferenceKeys;

Ref<String> Key(std::u16string_view key)
{
    return String::FromUTF16(key);
}

class OptionsWindowTest : public MenuScene
{
protected:
    void SetUp() override
    {
        MenuScene::SetUp();
        PlayerPrefs::DeleteAll();
        m_PreviousQuality = GetGlobalManager(ManagerContext::kQualitySettings);
        m_Quality = NewObject<QualitySettings>();
        m_Quality->ResetToDefaults();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);
        m_Quality->SetCurrentIndex(3, false);
        saved = {state->musicVolume, state->qualityLevel, state->interfaceSize, state->secondOption,
                 state->optionSwitch};

        Ref<GameObject> object = GameObject::New("Options"_s);
        window = object->AddComponent<OptionsWindow>();
        s_Window = window;
        window->window = GameObject::New("Window"_s);
        window->flatFrame = GameObject::New("FlatFrame"_s);
        window->vrContent = GameObject::New("VrContent"_s);
        window->vrHiddenPart = GameObject::New("VrHidden"_s);
        window->vrOnlyPart = GameObject::New("VrOnly"_s);
        window->flatOnlyPart = GameObject::New("FlatOnly"_s);
        window->languageDropdown = NewDropdown("Language", {"English", "German"});
        window->languageDropdown->set_value(0);
        window->qualityDropdown =
            NewDropdown("Quality", {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"});
        window->qualityDropdown->set_value(3);
        window->uiScaleDropdown = NewDropdown("UiScale", {"Smallest", "Small", "Medium", "Large", "Larger", "Largest"});
        window->displayChoiceDropdown = NewDropdown("Display", {"Standard", "Detailed"});
        window->onlineDropdown = NewDropdown("Online", {"On", "Off"});
        Ref<GameObject> sliderObject = GameObject::New("Volume"_s);
        window->musicVolumeSlider = sliderObject->AddComponent<Slider>();
        window->musicVolumeSlider->set_value(1.0f);
        // The scene's wiring: each control calls its handler.
        window->qualityDropdown->get_onValueChanged()->AddListener(
            scriptrt::Lambda([](int32_t) { s_Window->OnQualityChanged(); }));
        window->uiScaleDropdown->get_onValueChanged()->AddListener(
            scriptrt::Lambda([](int32_t) { s_Window->OnUiScaleChanged(); }));
        window->displayChoiceDropdown->get_onValueChanged()->AddListener(
            scriptrt::Lambda([](int32_t) { s_Window->OnDisplayChoiceChanged(); }));
        window->onlineDropdown->get_onValueChanged()->AddListener(
            scriptrt::Lambda([](int32_t) { s_Window->OnOnlineChanged(); }));
        window->musicVolumeSlider->get_onValueChanged()->AddListener(
            scriptrt::Lambda([](float) { s_Window->OnMusicVolumeChanged(); }));

        Ref<GameObject> canvas = GameObject::New("Canvas"_s);
        scaler = canvas->AddComponent<QuellinEngine::UI::CanvasScaler>();
        scaler->set_referenceResolution(QuellinEngine::Vector2{960, 540});
        canvas->AddComponent<Game::CanvasHeightSetter>();
    }
    void TearDown() override
    {
        OptionsWindow::Settings().vrOverride = -1;
        state->musicVolume = saved.volume;
        state->qualityLevel = saved.quality;
        state->interfaceSize = saved.size;
        state->secondOption = saved.second;
        state->optionSwitch = saved.online;
        window = nullptr;
        s_Window = nullptr;
        scaler = nullptr;
        PlayerPrefs::DeleteAll();
        MenuScene::TearDown();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_PreviousQuality);
        Object::Destroy(m_Quality);
    }
    static Ref<Dropdown> NewDropdown(const char* name, std::initializer_list<const char*> texts)
    {
        Ref<GameObject> object = GameObject::New(String::FromUTF8(name));
        Ref<Dropdown> dropdown = object->AddComponent<Dropdown>();
        for (const char* text : texts)
            dropdown->get_options()->Add(QuellinEngine::UI::OptionEntry::New(String::FromUTF8(text)));
        return dropdown;
    }
    static int32_t Pref(std::u16string_view key) { return PlayerPrefs::GetInt(Key(key), -9); }

    struct Saved
    {
        float volume;
        int32_t quality, size, second;
        bool online;
    } saved{};
    QualitySettings* m_Quality = nullptr;
    Object* m_PreviousQuality = nullptr;
    static inline Ref<OptionsWindow> window;
    static inline Ref<OptionsWindow> s_Window;
    static inline Ref<QuellinEngine::UI::CanvasScaler> scaler;
};

TEST_F(OptionsWindowTest, EveryHandlerWithItsControl)
{
    struct Row
    {
        const char* what;
        std::function<void()> choose;
        std::function<void()> check;
    };
    const std::vector<Row> rows = {
        {"quality: state, engine, preference at once", [] { window->qualityDropdown->set_value(0); },
         [] {
             EXPECT_EQ(state->qualityLevel, 0);
             EXPECT_EQ(QuellinEngine::QualitySettings::GetQualityLevel(), 0);
             EXPECT_EQ(Pref(Keys::Quality), 0);
         }},
        {"interface size: every canvas at once, state, preference", [] { window->uiScaleDropdown->set_value(5); },
         [] {
             EXPECT_EQ(state->interfaceSize, 5);
             EXPECT_EQ(Pref(Keys::InterfaceSize), 5);
             EXPECT_EQ(scaler->get_referenceResolution().y, 340.0f);
             EXPECT_EQ(scaler->get_referenceResolution().x, 960.0f);
         }},
        {"display choice: the state only, stored when the window closes",
         [] { window->displayChoiceDropdown->set_value(1); },
         [] {
             EXPECT_EQ(state->secondOption, 1);
             EXPECT_EQ(Pref(Keys::SecondOption), -9);
         }},
        {"online off: the preference 0 and the switch cleared", [] { window->onlineDropdown->set_value(1); },
         [] {
             EXPECT_EQ(Pref(Keys::OptionSwitch), 0);
             EXPECT_FALSE(state->optionSwitch);
         }},
        {"online on: the preference 1 and the switch set", [] { window->onlineDropdown->set_value(0); },
         [] {
             EXPECT_EQ(Pref(Keys::OptionSwitch), 1);
             EXPECT_TRUE(state->optionSwitch);
         }},
        {"music volume: the state and the music's master volume, not stored",
         [] { window->musicVolumeSlider->set_value(0.3f); },
         [] {
             EXPECT_FLOAT_EQ(state->musicVolume, 0.3f);
             EXPECT_FLOAT_EQ(SoundGroups::MusicPlayer::GetMasterVolume(), 0.3f);
             EXPECT_EQ(PlayerPrefs::GetFloat(Key(Keys::MusicVolume), -9.0f), -9.0f);
         }},
    };
    state->secondOption = 0;
    Ref<GameObject> music = GameObject::New("Music"_s);
    music->AddComponent<SoundGroups::MusicPlayer>();
    ASSERT_NE(SoundGroups::MusicPlayer::Instance(), nullptr);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        row.choose();
        row.check();
    }
}

TEST_F(OptionsWindowTest, ShowingBringsTheControlsToTheStateAndFiresTheirHandlers)
{
    state->interfaceSize = 3;
    state->secondOption = 0;
    state->optionSwitch = false;
    state->musicVolume = 0.5f;
    m_Quality->SetCurrentIndex(4, false);
    window->Show(true);
    EXPECT_TRUE(window->window->get_activeSelf());
    EXPECT_TRUE(window->flatFrame->get_activeSelf());
    EXPECT_FALSE(window->vrOnlyPart->get_activeSelf());
    EXPECT_EQ(window->qualityDropdown->get_value(), 4);
    EXPECT_EQ(window->uiScaleDropdown->get_value(), 3);
    EXPECT_EQ(window->displayChoiceDropdown->get_value(), 0);
    EXPECT_EQ(window->onlineDropdown->get_value(), 1);
    EXPECT_FLOAT_EQ(window->musicVolumeSlider->get_value(), 0.5f);
    // The changed controls' handlers ran as for a user's choice.
    EXPECT_EQ(Pref(Keys::Quality), 4);
    EXPECT_EQ(Pref(Keys::InterfaceSize), 3);
    EXPECT_EQ(scaler->get_referenceResolution().y, 420.0f);
    EXPECT_EQ(Pref(Keys::OptionSwitch), 0);
    // The current language (English) is the first option: the drop-down stays on it.
    EXPECT_EQ(window->languageDropdown->get_value(), 0);
}

TEST_F(OptionsWindowTest, ALanguageNotAmongTheOptionsLeavesTheLanguageDropDownAsItWas)
{
    window->languageDropdown->get_options()->Clear();
    window->languageDropdown->get_options()->Add(QuellinEngine::UI::OptionEntry::New("German"_s));
    window->languageDropdown->get_options()->Add(QuellinEngine::UI::OptionEntry::New("French"_s));
    window->languageDropdown->set_value(1);
    window->Show(true);
    EXPECT_EQ(window->languageDropdown->get_value(), 1);
}

TEST_F(OptionsWindowTest, HidingStoresTheFourOptionsEvenUnchanged)
{
    state->musicVolume = 0.7f;
    state->secondOption = 1;
    state->interfaceSize = 2;
    state->qualityLevel = 2;
    m_Quality->SetCurrentIndex(4, false); // changed outside: the engine's level is what is stored
    window->Show(false);
    EXPECT_FALSE(window->window->get_activeSelf());
    EXPECT_FALSE(window->flatFrame->get_activeSelf());
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(Key(Keys::MusicVolume), -9.0f), 0.7f);
    EXPECT_EQ(Pref(Keys::SecondOption), 1);
    EXPECT_EQ(Pref(Keys::Quality), 4);
    EXPECT_EQ(state->qualityLevel, 2);
    EXPECT_EQ(Pref(Keys::InterfaceSize), 2);
    EXPECT_EQ(PlayerPrefs::GetFloat(Key(Keys::VrOption), -9.0f), -9.0f) << "no VR option outside VR";
}

TEST_F(OptionsWindowTest, ATextOutsideItsEnumerationEndsTheHandlerUnapplied)
{
    window->qualityDropdown->get_options()->Add(QuellinEngine::UI::OptionEntry::New("Ultra"_s));
    state->qualityLevel = 3;
    EXPECT_THROW(window->qualityDropdown->set_value(6), scriptrt::Catch<System::ArgumentException>);
    EXPECT_EQ(state->qualityLevel, 3);
    EXPECT_EQ(QuellinEngine::QualitySettings::GetQualityLevel(), 3);
    EXPECT_EQ(Pref(Keys::Quality), -9);
}

TEST_F(OptionsWindowTest, TheVrLayoutFacesBackwardsAndHidesTheFlatParts)
{
    OptionsWindow::Settings().vrOverride = 1;
    window->Show(true);
    EXPECT_TRUE(window->window->get_activeSelf());
    EXPECT_FALSE(window->flatFrame->get_activeSelf());
    EXPECT_FALSE(window->flatOnlyPart->get_activeSelf());
    EXPECT_TRUE(window->vrContent->get_activeSelf());
    EXPECT_FALSE(window->vrHiddenPart->get_activeSelf());
    EXPECT_TRUE(window->vrOnlyPart->get_activeSelf());
    EXPECT_NEAR(window->window->get_transform()->get_localEulerAngles().y, 180.0f, 1e-3f);
    window->Show(false);
    EXPECT_FALSE(window->vrContent->get_activeSelf());
}

TEST_F(OptionsWindowTest, TheNavigatorShowsItForScreenTwoAndBackSavesIt)
{
    Ref<GameObject> object = window->get_gameObject();
    Ref<Game::MenuScreenPanel> panel = object->AddComponent<Game::MenuScreenPanel>();
    panel->screenCode = OptionsWindow::kScreenCode;
    auto panels = scriptrt::Array<Ref<Game::MenuScreenPanel>>::New(navigator->panels->get_Length() + 1);
    for (int32_t i = 0; i < navigator->panels->get_Length(); ++i)
        (*panels)[i] = (*navigator->panels)[i];
    (*panels)[navigator->panels->get_Length()] = panel;
    navigator->panels = panels;
    window->window->SetActive(false);

    navigator->ShowScreen(OptionsWindow::kScreenCode, true);
    EXPECT_TRUE(window->window->get_activeSelf());
    state->musicVolume = 0.25f;
    window->OnBack();
    EXPECT_FALSE(window->window->get_activeSelf());
    EXPECT_EQ(navigator->currentScreen, 0);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(Key(Keys::MusicVolume), -9.0f), 0.25f);
}

TEST_F(OptionsWindowTest, ChosenOptionsAreFoundAgainByTheNextRun)
{
    state->secondOption = 1;
    window->Show(true);
    window->musicVolumeSlider->set_value(0.3f);
    window->uiScaleDropdown->set_value(5); // the largest interface
    window->qualityDropdown->set_value(0); // the lowest quality
    window->displayChoiceDropdown->set_value(0);
    window->onlineDropdown->set_value(1);
    window->Show(false); // Back: every option saved
    // The next run: the preferences read back from their file, a new state woken on them.
    plat::UserDefaults::resetStandardUserDefaults();
    m_Quality->SetCurrentIndex(3, false);
    Ref<GameObject> holder = GameObject::New("NextRun"_s);
    Ref<Game::AppBootstrap> next = holder->AddComponent<Game::AppBootstrap>();
    EXPECT_FLOAT_EQ(next->musicVolume, 0.3f);
    EXPECT_EQ(next->interfaceSize, 5);
    EXPECT_EQ(next->qualityLevel, 0);
    EXPECT_EQ(QuellinEngine::QualitySettings::GetQualityLevel(), 0) << "the stored level is the engine's again";
    EXPECT_EQ(next->secondOption, 0);
    EXPECT_FALSE(next->optionSwitch);
    QuellinEngine::Object::DestroyImmediate(holder);
}

// The language choice as the menu lists it (each language by its own name): chosen, the language
// is the service's and the translations' at once, an open caption reads it, the choice is stored,
// showing the window again finds it, and the next run starts in it. A stored language the game
// does not offer leaves the next run as it is.
TEST_F(OptionsWindowTest, AChosenLanguageIsShownAtOnceAndFoundAgainByTheNextRun)
{
    using Game::LocalizationService;
    using Localization::LocalizationManager;
    const int32_t english = int32_t(QuellinEngine::SystemLanguage::English);
    const int32_t german = int32_t(QuellinEngine::SystemLanguage::German);
    auto newService = [&] {
        Ref<LocalizationService> service = QuellinEngine::ScriptableObject::CreateInstance<LocalizationService>();
        auto supported = LocalizationService::Languages::New(2);
        (*supported)[0] = english;
        (*supported)[1] = german;
        service->set_SupportedLanguages(supported);
        LocalizationService::S().instance = service;
        LocalizationManager::S().currentLanguage = nullptr;
        return service;
    };
    Ref<LocalizationService> service = newService();
    LocalizationManager::S().loaded = LocalizationManager::Languages::New();
    Ref<LocalizationManager::Terms> englishTerms = LocalizationManager::Terms::New();
    englishTerms->Add("options_title"_s, "Options"_s);
    Ref<LocalizationManager::Terms> germanTerms = LocalizationManager::Terms::New();
    germanTerms->Add("options_title"_s, "Optionen"_s);
    LocalizationManager::S().loaded->Add("English"_s, englishTerms);
    LocalizationManager::S().loaded->Add("German"_s, germanTerms);
    Ref<GameObject> caption = GameObject::New("Title"_s);
    Ref<QuellinEngine::UI::Text> title = caption->AddComponent<QuellinEngine::UI::Text>();
    caption->AddComponent<Game::MenuLabel>()->term = "options_title"_s;
    caption->SetActive(false);
    caption->SetActive(true);
    ASSERT_EQ(TextOf(title), "Options");

    window->languageDropdown = NewDropdown("Language", {"English", "Deutsch"});
    window->languageDropdown->get_onValueChanged()->AddListener(
        scriptrt::Lambda([](int32_t) { s_Window->OnLanguageChanged(); }));
    window->languageDropdown->set_value(1);
    EXPECT_EQ(service->get_Language(), german);
    EXPECT_EQ(Utf8(LocalizationManager::get_CurrentLanguage()), "German");
    EXPECT_EQ(TextOf(title), "Optionen") << "a caption open at the change reads the new language";
    EXPECT_EQ(PlayerPrefs::GetInt(LocalizationService::LanguagePreferenceKey(), -9), german);
    window->languageDropdown->set_value(0);
    window->Show(true);
    EXPECT_EQ(window->languageDropdown->get_value(), 0) << "English is current again";
    window->languageDropdown->set_value(1);
    window->Show(true);
    EXPECT_EQ(window->languageDropdown->get_value(), 1) << "German is listed as Deutsch";

    struct Run
    {
        const char* what;
        int32_t stored; // -1: nothing stored
        int32_t language;
        const char* shown;
    };
    const Run runs[] = {
        {"German stored", german, german, "Optionen"},
        {"a language the game does not offer", int32_t(QuellinEngine::SystemLanguage::French), english, "Options"},
        {"nothing stored", -1, english, "Options"},
    };
    for (const Run& run : runs)
    {
        SCOPED_TRACE(run.what);
        if (run.stored == -1)
            PlayerPrefs::DeleteKey(LocalizationService::LanguagePreferenceKey());
        else
            PlayerPrefs::SetInt(LocalizationService::LanguagePreferenceKey(), run.stored);
        PlayerPrefs::Save();
        // The next run: the preferences read back from their file, a fresh service in English.
        plat::UserDefaults::resetStandardUserDefaults();
        Ref<LocalizationService> next = newService();
        caption->SetActive(false);
        caption->SetActive(true);
        ASSERT_EQ(TextOf(title), "Options");
        LogRecorder log;
        Game::OnlineFlowController::RestoreLanguage();
        EXPECT_EQ(next->get_Language(), run.language);
        EXPECT_EQ(Utf8(LocalizationManager::get_CurrentLanguage()), run.language == german ? "German" : "English");
        EXPECT_EQ(TextOf(title), run.shown);
        EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    }
    QuellinEngine::Object::DestroyImmediate(caption);
    LocalizationService::S().instance = nullptr;
    LocalizationManager::S().currentLanguage = nullptr;
    LocalizationManager::ReloadLanguages();
}

TEST_F(OptionsWindowTest, TheResetIsAskedThroughTheConfirmationWindow)
{
    window->AskResetProgress();
    EXPECT_TRUE(confirm->IsShown());
    EXPECT_NE(confirm->onConfirm, nullptr);
    EXPECT_EQ(confirm->onCancel, nullptr);
    EXPECT_TRUE(confirm->cancelButtonObject->get_activeSelf());
}

// ---- The view model of the options page ----

std::vector<std::string> g_Notified;

class MnOptionsMenuTest : public OptionsWindowTest
{
protected:
    void SetUp() override
    {
        OptionsWindowTest::SetUp();
        g_Notified.clear();
        Ref<GameObject> root = scaler->get_gameObject();
        Ref<GameObject> page = GameObject::New("OptionsPage"_s);
        page->get_transform()->SetParent(root->get_transform(), false);
        page->SetActive(false);
        menu = page->AddComponent<Game::MnOptionsMenu>();
        menu->PropertyChanged =
            Ref<Game::PropertyChangedHandler>(scriptrt::Lambda([](Ref<Game::PropertyChangedArgs> a) {
                g_Notified.push_back(Utf8(a->PropertyName) + "=" +
                                     (a->Value == nullptr ? "null" : Utf8(a->Value->ToString())));
            }));
        music = GameObject::New("Music"_s);
        music->AddComponent<SoundGroups::MusicPlayer>();
    }
    void TearDown() override
    {
        menu = nullptr;
        music = nullptr;
        OptionsWindowTest::TearDown();
    }
    static inline Ref<Game::MnOptionsMenu> menu;
    static inline Ref<GameObject> music;
};

TEST_F(MnOptionsMenuTest, LoadFromGameTakesQualityAndSizeQuietlyAndAppliesTheVolume)
{
    state->qualityLevel = 1; // differs from the engine's level 3
    state->interfaceSize = 4;
    state->musicVolume = 0.4f;
    state->optionToggle = true;
    state->secondOption = 1;
    menu->LoadFromGame();
    EXPECT_EQ(menu->get_QualityLevel(), 1);
    EXPECT_EQ(menu->get_InterfaceSize(), 4);
    EXPECT_EQ(QuellinEngine::QualitySettings::GetQualityLevel(), 3) << "the engine's quality setter is not called";
    EXPECT_EQ(scaler->get_referenceResolution().y, 540.0f) << "nor the canvas' size";
    EXPECT_FLOAT_EQ(SoundGroups::MusicPlayer::GetMasterVolume(), 0.4f);
    std::vector<std::string> expected = {"OptionToggle=True", "SecondOption=1", "MusicVolume=0.4"};
    if (QuellinEngine::Application::get_isMobilePlatform())
        expected.push_back("IsMobile=True"); // the player reports the phone it stands in for
    EXPECT_EQ(g_Notified, expected);
    EXPECT_EQ(menu->get_IsMobile(), QuellinEngine::Application::get_isMobilePlatform());
}

TEST_F(MnOptionsMenuTest, ChangesApplyAtOnceAndOnlyWhenTheyDiffer)
{
    state->qualityLevel = 3;
    state->interfaceSize = 0;
    menu->LoadFromGame();
    g_Notified.clear();
    LogRecorder log;
    menu->set_QualityLevel(3); // unchanged: nothing, no analytics event
    menu->set_InterfaceSize(0);
    EXPECT_TRUE(g_Notified.empty());
    EXPECT_EQ(log.Count("[social] event"), 0u);

    menu->set_QualityLevel(1);
    EXPECT_EQ(QuellinEngine::QualitySettings::GetQualityLevel(), 1);
    EXPECT_EQ(state->qualityLevel, 1);
    EXPECT_EQ(Pref(Keys::Quality), 1);
    menu->set_InterfaceSize(5);
    EXPECT_EQ(state->interfaceSize, 5);
    EXPECT_EQ(Pref(Keys::InterfaceSize), 5);
    EXPECT_EQ(scaler->get_referenceResolution().y, 340.0f) << "the adjuster on the view's root";
    EXPECT_EQ(log.Count("[social] event QualityChanged sum 0 Value1=1"), 1u);
    EXPECT_EQ(log.Count("[social] event InterfaceSizeChanged sum 0 Value1=5"), 1u);
    ASSERT_EQ(g_Notified.size(), 2u);
    EXPECT_EQ(g_Notified[1], "InterfaceSize=Largest");

    g_Notified.clear();
    menu->set_MusicVolume(menu->get_MusicVolume()); // unchanged: still applied and notified
    EXPECT_EQ(g_Notified.size(), 1u);
}

TEST_F(MnOptionsMenuTest, SaveOptionsWritesItsOwnValuesAndTheToggleAsOneOrZero)
{
    state->optionToggle = false;
    state->secondOption = 0;
    state->qualityLevel = 2;
    state->interfaceSize = 3;
    state->musicVolume = 0.6f;
    menu->LoadFromGame();
    m_Quality->SetCurrentIndex(5, false); // the engine's level is not what this view stores
    menu->SaveOptions();
    EXPECT_EQ(Pref(Keys::OptionToggle), 0);
    EXPECT_EQ(Pref(Keys::SecondOption), 0);
    EXPECT_EQ(Pref(Keys::Quality), 2);
    EXPECT_EQ(Pref(Keys::InterfaceSize), 3);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(Key(Keys::MusicVolume), -9.0f), 0.6f);
    menu->set_OptionToggle(true);
    menu->SaveOptions();
    EXPECT_EQ(Pref(Keys::OptionToggle), 1);
}
// The page's controls show the game's options: its context may hand the view to the bindings
// before the view's Start has taken the quality and the size quietly, so Start hands it again.
// The drop-down showed the first level while the game ran at another, and choosing the shown one
// changed nothing.
TEST_F(MnOptionsMenuTest, ThePagesDropDownsShowTheGamesOptionsHoweverItsPartsStart)
{
    state->qualityLevel = 3;
    state->interfaceSize = 4;
    Ref<GameObject> page = menu->get_gameObject();
    Ref<GameObject> control = GameObject::New("QualityDropdown"_s);
    control->get_transform()->SetParent(page->get_transform(), false);
    Ref<Dropdown> dropdown = control->AddComponent<Dropdown>();
    auto options = Dropdown::EntryList::New();
    for (const char* name : {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"})
        options->Add(QuellinEngine::UI::OptionEntry::New(String::FromUTF8(name)));
    dropdown->set_options(options);
    control->AddComponent<Game::DropdownBinding>()->set_PropertyName("QualityLevel"_s);
    Ref<Game::BindingContext> context = page->AddComponent<Game::BindingContext>();
    context->Mode = Game::BindingContextMode::Instance;
    context->InstanceSource = menu;
    page->SetActive(true);
    Frame(); // every Start
    EXPECT_EQ(dropdown->get_value(), 3);
    // In the menu scene the bindings held the view before its Start loaded: that Start again.
    state->qualityLevel = 1;
    menu->Start();
    EXPECT_EQ(dropdown->get_value(), 1) << "the game's quality, Fast";
    EXPECT_EQ(QuellinEngine::QualitySettings::GetQualityLevel(), 3) << "taken quietly, not applied";
    // Choosing the lowest now reaches the game.
    dropdown->set_value(0);
    EXPECT_EQ(state->qualityLevel, 0);
    EXPECT_EQ(QuellinEngine::QualitySettings::GetQualityLevel(), 0);
}

// The page's language drop-down lists the service's languages in their order and is bound to the
// view model's place among them: choosing an entry makes its language current (and stored), the
// current one or a place outside the list changes nothing, and the drop-down shows the language
// that is current when the page starts.
TEST_F(MnOptionsMenuTest, TheLanguageIsChosenByItsPlaceAmongTheServicesLanguages)
{
    using Game::LocalizationService;
    Ref<LocalizationService> service = QuellinEngine::ScriptableObject::CreateInstance<LocalizationService>();
    auto supported = LocalizationService::Languages::New(2);
    (*supported)[0] = int32_t(QuellinEngine::SystemLanguage::English);
    (*supported)[1] = int32_t(QuellinEngine::SystemLanguage::German);
    service->set_SupportedLanguages(supported);
    LocalizationService::S().instance = service;
    Localization::LocalizationManager::S().currentLanguage = nullptr;
    service->set_Language(int32_t(QuellinEngine::SystemLanguage::German));

    Ref<GameObject> page = menu->get_gameObject();
    Ref<GameObject> control = GameObject::New("LanguageDropdown"_s);
    control->get_transform()->SetParent(page->get_transform(), false);
    Ref<Dropdown> dropdown = control->AddComponent<Dropdown>();
    auto options = Dropdown::EntryList::New();
    for (const char* name : {"English", "Deutsch"})
        options->Add(QuellinEngine::UI::OptionEntry::New(String::FromUTF8(name)));
    dropdown->set_options(options);
    control->AddComponent<Game::DropdownBinding>()->set_PropertyName("LanguageIndex"_s);
    Ref<Game::BindingContext> context = page->AddComponent<Game::BindingContext>();
    context->Mode = Game::BindingContextMode::Instance;
    context->InstanceSource = menu;
    page->SetActive(true);
    Frame(); // every Start
    EXPECT_EQ(dropdown->get_value(), 1) << "German is current: Deutsch";

    struct Step
    {
        int32_t chosen;
        int32_t language;
        bool notified;
    };
    const Step steps[] = {{0, int32_t(QuellinEngine::SystemLanguage::English), true},
                          {0, int32_t(QuellinEngine::SystemLanguage::English), false},
                          {2, int32_t(QuellinEngine::SystemLanguage::English), false},
                          {-1, int32_t(QuellinEngine::SystemLanguage::English), false},
                          {1, int32_t(QuellinEngine::SystemLanguage::German), true}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.chosen);
        g_Notified.clear();
        menu->set_LanguageIndex(step.chosen);
        EXPECT_EQ(service->get_Language(), step.language);
        EXPECT_EQ(Utf8(Localization::LocalizationManager::get_CurrentLanguage()),
                  Utf8(LocalizationService::LanguageName(step.language)));
        EXPECT_EQ(PlayerPrefs::GetInt(LocalizationService::LanguagePreferenceKey(), -9), step.language);
        EXPECT_EQ(std::count(g_Notified.begin(), g_Notified.end(), "LanguageIndex=" + std::to_string(step.chosen)),
                  step.notified ? 1 : 0);
    }
    dropdown->set_value(0); // the player's choice through the binding
    EXPECT_EQ(service->get_Language(), int32_t(QuellinEngine::SystemLanguage::English));
    LocalizationService::S().instance = nullptr;
    Localization::LocalizationManager::S().currentLanguage = nullptr;
}

// A new interface size reaches the view's own canvas and every other sized interface of the scene
// at once (the home screen under the menu), not only at the next start.
TEST_F(MnOptionsMenuTest, ANewInterfaceSizeReachesEverySizedInterface)
{
    state->interfaceSize = 0;
    menu->LoadFromGame();
    Ref<GameObject> other = GameObject::New("HomeCanvas"_s);
    Ref<QuellinEngine::UI::CanvasScaler> otherScaler = other->AddComponent<QuellinEngine::UI::CanvasScaler>();
    otherScaler->set_referenceResolution(QuellinEngine::Vector2{960, 540});
    other->AddComponent<Game::CanvasHeightSetter>();
    menu->set_InterfaceSize(3);
    EXPECT_EQ(scaler->get_referenceResolution().y, 420.0f) << "the view's root";
    EXPECT_EQ(otherScaler->get_referenceResolution().y, 420.0f) << "the other interface";
    QuellinEngine::Object::DestroyImmediate(other);
}
} // namespace
