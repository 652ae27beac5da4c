#pragma once
// OptionsWindow: the main menu's options screen (screen code 2 of the navigator). Its controls show
// the current choices when it opens and hand every change to the set-up flow controller's option
// operations, which keep the choice in the central state, apply it and store it.
//
//     window->Show(true);     // the controls brought to the current state (their handlers fire
//                             // for each control whose value changes, as for a user's choice)
//     window->Show(false);    // closes it; every option is written to the preferences
//
// The quality, interface-size and display drop-downs bear exactly the names of their enumeration's
// values (QualityName, InterfaceSize, DisplayChoice); a text that names none raises the parse's
// ArgumentException and the choice is not applied. The language drop-down lists languages by the
// localization package's names. The online drop-down: index 0 on, any other off. A reset of the
// player's progress is asked through the confirmation window. In a VR build the window turns to
// face the viewer (yaw 180) and is placed in front of the viewer on every show.
#include "Game/Foundation/Singletons.h"
#include "ScriptAPI/GameObject.h"

namespace QuellinEngine::UI
{
class Dropdown;
class Slider;
} // namespace QuellinEngine::UI

namespace Game
{
class OptionsWindow : public SceneSingleton<OptionsWindow>
{
    SCRIPT_CLASS(OptionsWindow, SceneSingleton<OptionsWindow>);

public:
    static constexpr int32_t kScreenCode = 2;

    Ref<QuellinEngine::GameObject> window;
    Ref<QuellinEngine::GameObject> flatFrame;
    Ref<QuellinEngine::UI::Dropdown> languageDropdown;
    Ref<QuellinEngine::UI::Dropdown> qualityDropdown;
    Ref<QuellinEngine::UI::Dropdown> uiScaleDropdown;
    Ref<QuellinEngine::UI::Dropdown> displayChoiceDropdown;
    Ref<QuellinEngine::UI::Dropdown> onlineDropdown;
    Ref<QuellinEngine::UI::Slider> musicVolumeSlider;
    Ref<QuellinEngine::GameObject> vrContent;
    Ref<QuellinEngine::GameObject> vrHiddenPart;
    Ref<QuellinEngine::GameObject> vrOnlyPart;
    Ref<QuellinEngine::GameObject> flatOnlyPart;

    void Show(bool visible);
    bool IsShown();

    // The handlers the controls call.
    void OnBack();
    void OnLanguageChanged();
    void OnQualityChanged();
    void OnUiScaleChanged();
    void OnVrScaleChanged();
    void OnDisplayChoiceChanged();
    void OnOnlineChanged();
    void OnMusicVolumeChanged();
    void AskResetProgress();
    void ResetProgressConfirmed();

    // The name of a value of each enumeration, as the drop-downs bear it.
    static Ref<System::String> QualityName(int32_t level);
    static Ref<System::String> InterfaceSizeName(int32_t size);
    static Ref<System::String> DisplayChoiceName(int32_t value);

    // Whether the window lays itself out for VR (the build's answer; tests may override it).
    struct Statics
    {
        int32_t vrOverride = -1; // -1 the build's answer, 0 no, 1 yes
    };
    static Statics& Settings()
    {
        static Statics s;
        return s;
    }
    static bool IsVrLayout();

private:
    static void SelectText(const Ref<QuellinEngine::UI::Dropdown>& dropdown, const Ref<System::String>& text);
    static Ref<System::String> SelectedText(const Ref<QuellinEngine::UI::Dropdown>& dropdown);
};
} // namespace Game
