#include "Game/AppFlow/MenuTerms.h"

#include "Kits/Packages/Localization/LocalizationManager.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

Ref<String> MenuTerms::Translate(Ref<String> term)
{
    if (term == nullptr)
        return nullptr;
    return Localization::LocalizationManager::GetTranslation(term);
}

Ref<String> MenuTerms::ConfirmLabel()
{
    return "menu_ok"_s;
}
Ref<String> MenuTerms::CancelLabel()
{
    return "menu_cancel"_s;
}
Ref<String> MenuTerms::QuitTitle()
{
    return "menu_quit_title"_s;
}
Ref<String> MenuTerms::QuitQuestion()
{
    return "menu_quit_question"_s;
}
Ref<String> MenuTerms::QuitConfirm()
{
    return "menu_quit_yes"_s;
}
Ref<String> MenuTerms::QuitCancel()
{
    return "menu_quit_no"_s;
}
Ref<String> MenuTerms::OnlineHint()
{
    return "menu_online_hint"_s;
}
Ref<String> MenuTerms::LockedPrefix()
{
    return "menu_locked_prefix"_s;
}
Ref<String> MenuTerms::EmptySlot()
{
    return "menu_empty_slot"_s;
}
Ref<String> MenuTerms::SlotsStartTitle()
{
    return "menu_slots_start"_s;
}
Ref<String> MenuTerms::SlotsLoadTitle()
{
    return "menu_slots_load"_s;
}
Ref<String> MenuTerms::VersusSlotsTitle()
{
    return "menu_versus_slots"_s;
}
} // namespace Game

SCRIPT_REFLECT(Game::MenuTerms, "Game", SCRIPT_METHOD(Translate));
