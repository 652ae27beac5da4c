#include "Game/AppFlow/OptionsWindow.h"

#include "Game/AppFlow/ConfirmationWindow.h"
#include "Game/AppFlow/MenuLog.h"
#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/MenuTerms.h"
#include "Game/AppFlow/OnlineFlowController.h"
#include "Game/Cameras/Vr/VrRigController.h"
#include "Game/DataBinding/LocalizationService.h"
#include "Game/Foundation/CanvasHeightSetter.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/ProfileServices.h"
#include "Game/Foundation/ProfileStore.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameNames.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/QualitySettings.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/Dropdown.h"
#include "ScriptUI/Controls/Slider.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::UI::Dropdown;
using System::String;

namespace
{
namespace Keys = GameNames::State::PreferenceKeys;

template<class E>
int32_t ParseName(const Ref<String>& text)
{
    return scriptrt::Unbox<int32_t>(
        System::Enum::Parse(Ref<System::Type>(scriptrt::ClassGetTypeObject(scriptrt::ClassOf<E>())), text));
}

Ref<String> Term(const char* term)
{
    return MenuTerms::Translate(String::FromUTF8(term));
}
} // namespace

Ref<String> OptionsWindow::QualityName(int32_t level)
{
    return scriptrt::Box(Game::QualityName(level))->ToString();
}

Ref<String> OptionsWindow::InterfaceSizeName(int32_t size)
{
    return scriptrt::Box(Game::InterfaceSize(size))->ToString();
}

Ref<String> OptionsWindow::DisplayChoiceName(int32_t value)
{
    return scriptrt::Box(Game::DisplayChoice(value))->ToString();
}

bool OptionsWindow::IsVrLayout()
{
    const int32_t forced = Settings().vrOverride;
    return forced >= 0 ? forced == 1 : PlatformFlags::get_Instance()->IsVrBuild();
}

bool OptionsWindow::IsShown()
{
    return window != nullptr && window->get_activeSelf();
}

void OptionsWindow::SelectText(const Ref<Dropdown>& dropdown, const Ref<String>& text)
{
    Ref<Dropdown::EntryList> options = dropdown->get_options();
    for (int32_t i = 0; i < options->get_Count(); ++i)
        if (String::Equals(options->get_Item(i)->get_text(), text))
            dropdown->set_value(i);
}

Ref<String> OptionsWindow::SelectedText(const Ref<Dropdown>& dropdown)
{
    return dropdown->get_options()->get_Item(dropdown->get_value())->get_text();
}

void OptionsWindow::Show(bool visible)
{
    window->SetActive(visible);
    if (IsVrLayout())
    {
        flatFrame->SetActive(false);
        flatOnlyPart->SetActive(false);
        window->get_transform()->set_localEulerAngles(QuellinEngine::Vector3(0.0f, 180.0f, 0.0f));
        vrContent->SetActive(visible);
        vrHiddenPart->SetActive(false);
        vrOnlyPart->SetActive(true);
        if (visible)
            MenuNavigator::get_Instance()->PlaceInFrontOfViewer(window);
    }
    else
    {
        flatFrame->SetActive(visible);
        vrOnlyPart->SetActive(false);
    }
    if (!visible)
    {
        OnlineFlowController::get_Instance()->SaveOptions();
        return;
    }
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    // The choice lists each language by its own name ("Deutsch"); a name of the language's own
    // ("German") is taken as well.
    Ref<String> language = Localization::LocalizationManager::get_CurrentLanguage();
    Ref<String> ownName = Localization::LocalizationManager::OwnName(language);
    Ref<Dropdown::EntryList> languages = languageDropdown->get_options();
    for (int32_t i = 0; i < languages->get_Count(); ++i)
        if (String::Equals(languages->get_Item(i)->get_text(), language) ||
            String::Equals(languages->get_Item(i)->get_text(), ownName))
            languageDropdown->set_value(i);
    SelectText(qualityDropdown, QualityName(QuellinEngine::QualitySettings::GetQualityLevel()));
    SelectText(uiScaleDropdown, InterfaceSizeName(state->interfaceSize));
    SelectText(displayChoiceDropdown, DisplayChoiceName(state->secondOption));
    onlineDropdown->set_value(state->optionSwitch ? 0 : 1);
    musicVolumeSlider->set_value(state->musicVolume);
}

void OptionsWindow::OnBack()
{
    MenuNavigator::get_Instance()->Back();
}

void OptionsWindow::OnLanguageChanged()
{
    OnlineFlowController::get_Instance()->SetLanguage(
        Localization::LocalizationManager::LanguageOfOwnName(SelectedText(languageDropdown)));
}

void OptionsWindow::OnQualityChanged()
{
    const int32_t level = ParseName<Game::QualityName>(SelectedText(qualityDropdown));
    OnlineFlowController::get_Instance()->SetQualityLevel(level);
}

void OptionsWindow::OnUiScaleChanged()
{
    const int32_t size = ParseName<Game::InterfaceSize>(SelectedText(uiScaleDropdown));
    CanvasHeightSetter::ApplyToAll(size);
    OnlineFlowController::get_Instance()->SetUiScale(size);
}

void OptionsWindow::OnVrScaleChanged()
{
    if (PlatformFlags::get_Instance()->IsVrBuild())
        if (Ref<VrRigController> rig = VrRigController::get_Instance())
            rig->UpdateRigScale();
}

void OptionsWindow::OnDisplayChoiceChanged()
{
    const int32_t value = ParseName<Game::DisplayChoice>(SelectedText(displayChoiceDropdown));
    OnlineFlowController::get_Instance()->SetDisplayChoice(value);
}

void OptionsWindow::OnOnlineChanged()
{
    const bool on = onlineDropdown->get_value() == 0;
    MenuLine(on ? "online on" : "online off");
    QuellinEngine::PlayerPrefs::SetInt(String::FromUTF16(Keys::OptionSwitch), on ? 1 : 0);
    Ref<AppBootstrap> state = AppBootstrap::get_Instance();
    state->optionSwitch = on;
    // The backend client's periodic online routine follows the switch.
    if (Ref<IProfileBackend> backend = ProfileServices::S().backend)
    {
        if (on)
            backend->StartPeriodicRequests();
        else
            backend->ClearPeriodicRequests();
    }
    QuellinEngine::PlayerPrefs::Save();
}

void OptionsWindow::OnMusicVolumeChanged()
{
    OnlineFlowController::get_Instance()->SetMusicVolume(musicVolumeSlider->get_value());
}

void OptionsWindow::AskResetProgress()
{
    ConfirmationWindow::get_Instance()->Show(
        true, Term("options_reset_title"), Term("options_reset_message"), Term("options_reset_confirm"),
        Term("options_reset_cancel"), Ref<System::Action>(scriptrt::Bind<&OptionsWindow::ResetProgressConfirmed>(this)),
        nullptr, true);
}

void OptionsWindow::ResetProgressConfirmed()
{
    QuellinEngine::Debug::Log(String::FromUTF16(GameNames::State::Options::ResetLog));
    AchievementManager::get_Instance()->ResetAll();
    ProfileStore::get_Instance()->SaveAndSync();
    AchievementManager::RaiseAchievementsChanged();
}
} // namespace Game

SCRIPT_REFLECT(Game::OptionsWindow, "Game", SCRIPT_FIELD(window), SCRIPT_FIELD(flatFrame),
               SCRIPT_FIELD(languageDropdown), SCRIPT_FIELD(qualityDropdown), SCRIPT_FIELD(uiScaleDropdown),
               SCRIPT_FIELD(displayChoiceDropdown), SCRIPT_FIELD(onlineDropdown), SCRIPT_FIELD(musicVolumeSlider),
               SCRIPT_FIELD(vrContent), SCRIPT_FIELD(vrHiddenPart), SCRIPT_FIELD(vrOnlyPart),
               SCRIPT_FIELD(flatOnlyPart), SCRIPT_METHOD(Show), SCRIPT_METHOD(IsShown), SCRIPT_METHOD(OnBack),
               SCRIPT_METHOD(OnLanguageChanged), SCRIPT_METHOD(OnQualityChanged), SCRIPT_METHOD(OnUiScaleChanged),
               SCRIPT_METHOD(OnVrScaleChanged), SCRIPT_METHOD(OnDisplayChoiceChanged), SCRIPT_METHOD(OnOnlineChanged),
               SCRIPT_METHOD(OnMusicVolumeChanged), SCRIPT_METHOD(AskResetProgress),
               SCRIPT_METHOD(ResetProgressConfirmed), SCRIPT_METHOD(QualityName), SCRIPT_METHOD(InterfaceSizeName),
               SCRIPT_METHOD(DisplayChoiceName), SCRIPT_METHOD(IsVrLayout));
