#pragma once
// MnOptionsMenu: the view model of the options page of the view-model main menu. Its properties
// mirror the options of the central state for the page's bound controls; a change applies at once
// (engine quality level, interface size, music volume, language), SaveOptions writes the options
// to the preferences the start-up reads.
//
//     menu->set_QualityLevel(1);       // notified with the level's localized name; engine level 1
//     menu->set_InterfaceSize(5);      // the interface's canvas at once; stored
//     menu->SaveOptions();             // volume, toggle (1/0), display choice, quality, size
//
// QualityLevel, InterfaceSize, OptionToggle, SecondOption and IsMobile change (and notify) only
// when the value differs; MusicVolume always applies and notifies. LoadFromGame (at Start) takes
// the quality level and the interface size from the state without notifying or applying them;
// Start then hands the view to its bindings again, so the page's controls show what was loaded.
// A new interface size reaches the adjuster on the view's root and every other one in the scene.
// LoadFromGame and SaveOptions each log one "[options] " line with the five values.
#include "Game/DataBinding/MenuViewBase.h"

namespace Game
{
class MnOptionsMenu : public MenuViewBase
{
    SCRIPT_CLASS(MnOptionsMenu, MenuViewBase);

public:
    Ref<System::String> get_Language();
    // Logs the text, notifies, then makes the named language the localization service's
    // (ArgumentException for a name that is no language).
    void set_Language(Ref<System::String> value);
    // The current language's place among the service's supported languages (0 when it is none of
    // them), for the page's drop-down, which lists them in that order. Set to another place, that
    // language is made current through Language and LanguageIndex is notified; a place outside the
    // list changes nothing.
    int32_t get_LanguageIndex();
    void set_LanguageIndex(int32_t value);
    int32_t get_QualityLevel() { return qualityLevel; }
    void set_QualityLevel(int32_t value);
    int32_t get_InterfaceSize() { return interfaceSize; }
    void set_InterfaceSize(int32_t value);
    bool get_IsMobile() { return isMobile; }
    void set_IsMobile(bool value);
    bool get_OptionToggle() { return optionToggle; }
    void set_OptionToggle(bool value);
    int32_t get_SecondOption() { return secondOption; }
    void set_SecondOption(int32_t value);
    float get_MusicVolume() { return musicVolume; }
    void set_MusicVolume(float value);

    void Start();
    void LoadFromGame();
    void SaveOptions();

private:
    int32_t qualityLevel;
    int32_t interfaceSize;
    bool isMobile;
    bool optionToggle;
    int32_t secondOption;
    float musicVolume;
};
} // namespace Game
