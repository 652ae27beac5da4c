#include "Game/AppFlow/MenuLabel.h"

#include "Game/AppFlow/MenuTerms.h"
#include "Game/BattleFlow/QuickBattleStarter.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

void MenuLabel::OnEnable()
{
    Localization::LocalizationManager::add_OnLocalizeEvent(scriptrt::Bind<&MenuLabel::Refresh>(this));
    Refresh();
}

void MenuLabel::OnDisable()
{
    Localization::LocalizationManager::remove_OnLocalizeEvent(scriptrt::Bind<&MenuLabel::Refresh>(this));
}

void MenuLabel::Refresh()
{
    if (target == nullptr)
        target = GetComponent<QuellinEngine::UI::Text>();
    if (target == nullptr || String::IsNullOrEmpty(term))
        return;
    Ref<String> text = MenuTerms::Translate(term);
    if (!String::Equals(target->get_text(), text))
        target->set_text(text);
}

bool MenuContentGate::IsQuickBattleRun()
{
    return !String::IsNullOrEmpty(QuellinEngine::PlayerPrefs::GetString(QuickBattleStarter::SceneKey(), nullptr)) ||
           !String::IsNullOrEmpty(QuellinEngine::PlayerPrefs::GetString("OnlineQuickMatch"_s, nullptr));
}

void MenuContentGate::Awake()
{
    if (content == nullptr)
        return;
    const bool interactive = !IsQuickBattleRun();
    for (int32_t i = 0; i < content->get_Length(); ++i)
        if (Ref<QuellinEngine::GameObject> object = (*content)[i])
            object->SetActive(interactive);
}
} // namespace Game

SCRIPT_REFLECT(Game::MenuLabel, "Game", SCRIPT_FIELD(term, SCRIPT_ATTR(Localization::TermAttribute)),
               SCRIPT_FIELD(target), SCRIPT_METHOD(Refresh));
SCRIPT_REFLECT(Game::MenuContentGate, "Game", SCRIPT_FIELD(content), SCRIPT_METHOD(IsQuickBattleRun));
