#include "Game/AppFlow/MnOptionsMenu.h"

#include <cstdio>
#include <string>

#include "Game/AppFlow/MenuTerms.h"
#include "Game/DataBinding/BindingContext.h"
#include "Game/DataBinding/LocalizationService.h"
#include "Game/Foundation/AnalyticsManager.h"
#include "Game/Foundation/CanvasHeightSetter.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameNames.h"
#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/QualitySettings.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::PlayerPrefs;
using System::String;

namespace
{
namespace Keys = GameNames::State::PreferenceKeys;

Ref<String> Key(std::u16string_view key)
{
    return String::FromUTF16(key);
}

// One "[options] " line with the five values this view loads or saves, so that a run's log says
// which options were in force.
void OptionsLine(const char* what, int32_t quality, int32_t size, float volume, bool toggle, int32_t second)
{
    char text[160];
    std::snprintf(text, sizeof(text),
                  "[options] %s: quality %d, interface size %d, music volume %.2f, toggle %d, "
                  "second option %d",
                  what, int(quality), int(size), double(volume), toggle ? 1 : 0, int(second));
    QuellinEngine::Debug::Log(String::FromUTF8(text));
}
} // namespace

Ref<String> MnOptionsMenu::get_Language()
{
    return LocalizationService::LanguageName(LocalizationService::get_Instance()->get_Language());
}

void MnOptionsMenu::set_Language(Ref<String> value)
{
    QuellinEngine::Debug::Log(String::Concat(String::FromUTF16(GameNames::State::Options::LanguageLog), value));
    OnPropertyChanged("Language"_s, value);
    Ref<System::Object> language = System::Enum::Parse(
        Ref<System::Type>(scriptrt::ClassGetTypeObject(scriptrt::ClassOf<QuellinEngine::SystemLanguage>())), value);
    LocalizationService::get_Instance()->set_Language(scriptrt::Unbox<int32_t>(language));
}

int32_t MnOptionsMenu::get_LanguageIndex()
{
    Ref<LocalizationService> service = LocalizationService::get_Instance();
    Ref<LocalizationService::Languages> supported = service != nullptr ? service->get_SupportedLanguages() : nullptr;
    for (int32_t i = 0; supported != nullptr && i < supported->get_Length(); ++i)
        if ((*supported)[i] == service->get_Language())
            return i;
    return 0;
}

void MnOptionsMenu::set_LanguageIndex(int32_t value)
{
    Ref<LocalizationService> service = LocalizationService::get_Instance();
    Ref<LocalizationService::Languages> supported = service != nullptr ? service->get_SupportedLanguages() : nullptr;
    if (supported == nullptr || value < 0 || value >= supported->get_Length() || value == get_LanguageIndex())
        return;
    set_Language(LocalizationService::LanguageName((*supported)[value]));
    OnPropertyChanged("LanguageIndex"_s, scriptrt::Box(value));
}

void MnOptionsMenu::set_QualityLevel(int32_t value)
{
    if (value == qualityLevel)
        return;
    qualityLevel = value;
    const std::string digits = std::to_string(value);
    Ref<String> name = MenuTerms::Translate(String::Concat(
        String::FromUTF16(GameNames::State::Options::QualityTermPrefix), String::FromUTF8(digits.c_str())));
    OnPropertyChanged("QualityLevel"_s, name);
    AppBootstrap::get_Instance()->qualityLevel = value;
    QuellinEngine::QualitySettings::SetQualityLevel(value, true);
    PlayerPrefs::SetInt(Key(Keys::Quality), value);
    PlayerPrefs::Save();
    AnalyticsManager::LogEvent(AnalyticsEvents::QualityChanged(), value);
}

void MnOptionsMenu::set_InterfaceSize(int32_t value)
{
    if (value == interfaceSize)
        return;
    interfaceSize = value;
    OnPropertyChanged("InterfaceSize"_s, scriptrt::Box(Game::InterfaceSize(value))->ToString());
    AppBootstrap::get_Instance()->interfaceSize = value;
    if (Ref<CanvasHeightSetter> setter = get_transform()->get_root()->GetComponent<CanvasHeightSetter>())
        setter->ApplyUiSize(value);
    // The other interfaces of the scene (the home screen under this menu) take the size at once
    // too, not only at the next start.
    CanvasHeightSetter::ApplyToAll(value);
    PlayerPrefs::SetInt(Key(Keys::InterfaceSize), value);
    PlayerPrefs::Save();
    AnalyticsManager::LogEvent(AnalyticsEvents::InterfaceSizeChanged(), value);
}

void MnOptionsMenu::set_IsMobile(bool value)
{
    if (value == isMobile)
        return;
    isMobile = value;
    OnPropertyChanged("IsMobile"_s, scriptrt::Box(value));
}

void MnOptionsMenu::set_OptionToggle(bool value)
{
    if (value == optionToggle)
        return;
    optionToggle = value;
    OnPropertyChanged("OptionToggle"_s, scriptrt::Box(value));
    AppBootstrap::get_Instance()->optionToggle = value;
}

void MnOptionsMenu::set_SecondOption(int32_t value)
{
    if (value == secondOption)
        return;
    secondOption = value;
    OnPropertyChanged("SecondOption"_s, scriptrt::Box(value));
    AppBootstrap::get_Instance()->secondOption = value;
}

void MnOptionsMenu::set_MusicVolume(float value)
{
    musicVolume = value;
    OnPropertyChanged("MusicVolume"_s, scriptrt::Box(value));
    AppBootstrap::get_Instance()->musicVolume = value;
    SoundGroups::MusicPlayer::SetMasterVolume(value);
}

void MnOptionsMenu::Start()
{
    LoadFromGame();
    // The quality and the size are taken quietly, and the page's bindings may already have read
    // the values this view had before: the context holding this view lets it go and takes it
    // again, so every binding reads the game's options (the drop-downs showed the first entry, and
    // choosing the shown one changed nothing while the game ran at another level).
    if (Ref<BindingContext> context = GetComponent<BindingContext>();
        context != nullptr && context->InstanceSource.object() == this && context->Model.object() == this)
    {
        context->SetModel(Ref<System::Object>());
        context->Refresh();
    }
}

void MnOptionsMenu::LoadFromGame()
{
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    set_OptionToggle(state->optionToggle);
    set_SecondOption(state->secondOption);
    qualityLevel = state->qualityLevel;
    interfaceSize = state->interfaceSize;
    set_MusicVolume(state->musicVolume);
    set_IsMobile(QuellinEngine::Application::get_isMobilePlatform());
    OptionsLine("loaded", qualityLevel, interfaceSize, musicVolume, optionToggle, secondOption);
}

void MnOptionsMenu::SaveOptions()
{
    PlayerPrefs::SetFloat(Key(Keys::MusicVolume), musicVolume);
    PlayerPrefs::SetInt(Key(Keys::OptionToggle), optionToggle ? 1 : 0);
    PlayerPrefs::SetInt(Key(Keys::SecondOption), secondOption);
    PlayerPrefs::SetInt(Key(Keys::Quality), qualityLevel);
    PlayerPrefs::SetInt(Key(Keys::InterfaceSize), interfaceSize);
    PlayerPrefs::Save();
    OptionsLine("saved", qualityLevel, interfaceSize, musicVolume, optionToggle, secondOption);
}
} // namespace Game

SCRIPT_REFLECT(Game::MnOptionsMenu, "Game", SCRIPT_PRIVATE_FIELD(qualityLevel), SCRIPT_PRIVATE_FIELD(interfaceSize),
               SCRIPT_PRIVATE_FIELD(isMobile), SCRIPT_PRIVATE_FIELD(optionToggle), SCRIPT_PRIVATE_FIELD(secondOption),
               SCRIPT_PRIVATE_FIELD(musicVolume), SCRIPT_PROPERTY(Language), SCRIPT_PROPERTY(LanguageIndex),
               SCRIPT_PROPERTY(QualityLevel), SCRIPT_PROPERTY(InterfaceSize), SCRIPT_PROPERTY(IsMobile),
               SCRIPT_PROPERTY(OptionToggle), SCRIPT_PROPERTY(SecondOption), SCRIPT_PROPERTY(MusicVolume),
               SCRIPT_METHOD(Start), SCRIPT_METHOD(LoadFromGame), SCRIPT_METHOD(SaveOptions));
