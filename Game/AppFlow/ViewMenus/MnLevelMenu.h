#pragma once
// MnLevelMenu: the menu view that offers the playable levels of the level service and keeps the
// one chosen. Shown, it refreshes its list: the levels with their flag set that are no menu level,
// by level number (equal numbers keep the service's order), the first one selected.
//
//     co_yield levels->ShowAndWait();
//     if (levels->get_SelectedLevel() != nullptr) ... SelectedLevel->get_SceneName() ...
//
// ClearAndClose leaves with no level chosen. A LevelFocusMessage on the event aggregator opens the
// details of its level. MainLevelCommand and RestartLevelCommand hand over to the level service
// and stay busy: the scene change replaces the menu.
#include "Game/DataBinding/LevelService.h"
#include "Game/DataBinding/MenuViewBase.h"
#include "scriptrt/Array.h"

namespace Game
{
// Asks the level menu to show one level's details.
class LevelFocusMessage : public System::Object
{
    SCRIPT_CLASS(LevelFocusMessage, System::Object);

public:
    Ref<ILevelInfo> Level;
};

class MnLevelMenu : public MenuViewBase
{
    SCRIPT_CLASS(MnLevelMenu, MenuViewBase);

public:
    using LevelArray = scriptrt::Array<Ref<ILevelInfo>>;

    Ref<Game::LevelService> LevelService; // [Inject]

    Ref<LevelArray> get_Levels() { return levels; }
    void set_Levels(Ref<LevelArray> value);
    bool get_IsOpen() { return isOpen; }
    void set_IsOpen(bool value);
    Ref<ILevelInfo> get_SelectedLevel() { return selectedLevel; }
    void set_SelectedLevel(Ref<ILevelInfo> value);
    bool get_HasLevel() { return hasLevel; }

    void OnShow() override;
    void RefreshLevels();
    void OpenCommand();
    void CloseCommand();
    void SelectLevel(Ref<ILevelInfo> level);
    // By its place in Levels, for the list's buttons; outside the list selects nothing.
    void SelectLevelAt(int32_t index);
    void SelectRandomLevel();
    void ClearAndClose();
    void CloseView() { Close(); }
    // [Handler]
    void OnLevelFocus(Ref<LevelFocusMessage> message);
    void MainLevelCommand();
    void RestartLevelCommand();

    // The offered levels of `all` in offer order.
    static Ref<LevelArray> OfferedLevels(Ref<Game::LevelService::Levels> all);

private:
    void set_HasLevel(bool value);

    Ref<LevelArray> levels;
    bool isOpen;
    Ref<ILevelInfo> selectedLevel;
    bool hasLevel;
};
} // namespace Game
