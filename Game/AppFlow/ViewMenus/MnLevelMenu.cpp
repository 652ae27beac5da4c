#include "Game/AppFlow/ViewMenus/MnLevelMenu.h"

#include "Game/AppFlow/MenuLog.h"
#include "Game/AppFlow/ViewMenus/ViewMenuTexts.h"
#include "Game/DataBinding/EventAggregator.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/GenericHelpers.h"
#include "Game/Foundation/ReflectionUtility.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

void MnLevelMenu::set_Levels(Ref<LevelArray> value)
{
    if (value == levels)
        return;
    levels = value;
    OnPropertyChanged("Levels"_s, Ref<System::Object>(value));
}

void MnLevelMenu::set_IsOpen(bool value)
{
    if (value == isOpen)
        return;
    isOpen = value;
    OnPropertyChanged("IsOpen"_s, scriptrt::Box(value));
}

void MnLevelMenu::set_HasLevel(bool value)
{
    if (value == hasLevel)
        return;
    hasLevel = value;
    OnPropertyChanged("HasLevel"_s, scriptrt::Box(value));
}

void MnLevelMenu::set_SelectedLevel(Ref<ILevelInfo> value)
{
    if (value == selectedLevel)
        return;
    selectedLevel = value;
    OnPropertyChanged("SelectedLevel"_s, Ref<System::Object>(value));
    set_HasLevel(value != nullptr);
}

Ref<MnLevelMenu::LevelArray> MnLevelMenu::OfferedLevels(Ref<Game::LevelService::Levels> all)
{
    // Insertion into place keeps equal level numbers in the service's order.
    auto offered = System::Collections::Generic::List<Ref<ILevelInfo>>::New();
    for (int32_t i = 0; all != nullptr && i < all->get_Count(); ++i)
    {
        Ref<ILevelInfo> level = all->get_Item(i);
        if (level == nullptr || !level->get_Flag() || level->get_IsMenuLevel())
            continue;
        int32_t at = offered->get_Count();
        while (at > 0 && offered->get_Item(at - 1)->get_LevelNumber() > level->get_LevelNumber())
            --at;
        offered->Insert(at, level);
    }
    return offered->ToArray();
}

void MnLevelMenu::OnShow()
{
    RefreshLevels();
}

void MnLevelMenu::RefreshLevels()
{
    Ref<Game::LevelService> service = LevelService;
    set_Levels(OfferedLevels(service != nullptr ? service->get_Levels() : nullptr));
    if (levels->get_Length() > 0)
    {
        set_SelectedLevel((*levels)[0]);
        MenuLine("view level menu: " + std::to_string(levels->get_Length()) + " levels");
    }
    else
    {
        QuellinEngine::Debug::LogError(ViewMenuTexts::Text(ViewMenuTexts::NoLevels));
    }
}

void MnLevelMenu::OpenCommand()
{
    set_IsOpen(true);
}

void MnLevelMenu::CloseCommand()
{
    set_IsOpen(false);
    set_SelectedLevel(nullptr);
}

void MnLevelMenu::SelectLevel(Ref<ILevelInfo> level)
{
    set_SelectedLevel(level);
    if (level != nullptr)
        MenuLine("view level chosen: " + Utf8(level->get_SceneName()));
}

void MnLevelMenu::SelectLevelAt(int32_t index)
{
    if (levels != nullptr && index >= 0 && index < levels->get_Length())
        SelectLevel((*levels)[index]);
}

void MnLevelMenu::SelectRandomLevel()
{
    if (levels == nullptr || levels->get_Length() == 0)
        return;
    SelectLevel(ListUtility::RandomElement(levels));
}

void MnLevelMenu::ClearAndClose()
{
    set_SelectedLevel(nullptr);
    Close();
}

void MnLevelMenu::OnLevelFocus(Ref<LevelFocusMessage> message)
{
    if (message == nullptr)
        return;
    set_IsOpen(true);
    set_SelectedLevel(message->Level);
}

void MnLevelMenu::MainLevelCommand()
{
    set_IsBusy(true);
    if (LevelService != nullptr)
        LevelService->LoadMain();
}

void MnLevelMenu::RestartLevelCommand()
{
    set_IsBusy(true);
    if (LevelService != nullptr)
        LevelService->ResetLevel();
}
} // namespace Game

SCRIPT_REFLECT(Game::LevelFocusMessage, "Game", SCRIPT_FIELD(Level));
SCRIPT_REFLECT(Game::MnLevelMenu, "Game", SCRIPT_FIELD(LevelService, SCRIPT_ATTR(Game::InjectAttribute)),
               SCRIPT_PRIVATE_FIELD(levels), SCRIPT_PRIVATE_FIELD(isOpen), SCRIPT_PRIVATE_FIELD(selectedLevel),
               SCRIPT_PRIVATE_FIELD(hasLevel), SCRIPT_PROPERTY(Levels), SCRIPT_PROPERTY(IsOpen),
               SCRIPT_PROPERTY(SelectedLevel), SCRIPT_PROPERTY(HasLevel), SCRIPT_METHOD(OnShow),
               SCRIPT_METHOD(RefreshLevels), SCRIPT_METHOD(OpenCommand), SCRIPT_METHOD(CloseCommand),
               SCRIPT_METHOD(SelectLevel), SCRIPT_METHOD(SelectLevelAt), SCRIPT_METHOD(SelectRandomLevel),
               SCRIPT_METHOD(ClearAndClose), SCRIPT_METHOD(CloseView),
               SCRIPT_METHOD(OnLevelFocus, SCRIPT_ATTR(Game::HandlerAttribute)), SCRIPT_METHOD(MainLevelCommand),
               SCRIPT_METHOD(RestartLevelCommand), SCRIPT_METHOD(OfferedLevels));
