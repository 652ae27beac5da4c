// The player summary screen and its rows.
#include "Game/BattleUnits/Online/Menus/PlayerSummaryPanel.h"

#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/MenuTerms.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Online/OnlineServices.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/RawImage.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::GameObject;
using System::String;

// ---- PlayerSummaryRow ----

Ref<String> PlayerSummaryRow::LevelFormatTerm()
{
    return "PlayerSummary_Level"_s;
}

Ref<String> PlayerSummaryRow::LevelText(int32_t level)
{
    Ref<String> format = MenuTerms::Translate(LevelFormatTerm());
    Ref<String> number = scriptrt::ToStringOf(int64_t(level));
    if (format == nullptr || format->IndexOf("{0}"_s) < 0)
        return String::Concat(format == nullptr ? String::Empty() : format, " "_s, number);
    return format->Replace("{0}"_s, number);
}

void PlayerSummaryRow::Bind(Ref<PlayerSummary> entry)
{
    summary = entry;
    if (entry == nullptr)
        return;
    if (nameText != nullptr)
        nameText->set_text(entry->get_displayName());
    if (numberText != nullptr)
        numberText->set_text(scriptrt::ToStringOf(int64_t(entry->get_number())));
    if (levelText != nullptr)
        levelText->set_text(LevelText(entry->get_level()));
    // The rank lookups give the first rank's icon below its first level.
    if (rankIcon != nullptr)
        rankIcon->set_texture(AchievementManager::get_Instance()->GetRankIcon(entry->get_level()));
    if (captionText != nullptr)
        captionText->set_text(entry->get_caption());
    if (flagOnObject != nullptr)
        flagOnObject->SetActive(entry->get_flag());
    if (flagOffObject != nullptr)
        flagOffObject->SetActive(!entry->get_flag());
}

// ---- PlayerSummaryPanel ----

void PlayerSummaryPanel::Awake()
{
    previousList = OnlineServices::S().playerList;
    OnlineServices::S().playerList = Ref<IPlayerSummaryList>(this);
}

void PlayerSummaryPanel::OnDestroy()
{
    if (OnlineServices::S().playerList.object() == static_cast<System::Object*>(this))
        OnlineServices::S().playerList = previousList;
    previousList = nullptr;
}

void PlayerSummaryPanel::SetVisible(bool visible, int32_t code)
{
    MenuScreenPanel::SetVisible(visible, code);
}

void PlayerSummaryPanel::OnBack()
{
    MenuNavigator::get_Instance()->Back();
}

void PlayerSummaryPanel::Reload()
{
    ClearRows();
    if (Ref<IMatchNetwork> match = AppBootstrap::get_Instance()->matchNetwork)
        match->RestartListLoading();
    else
        QuellinEngine::Debug::LogWarning("The player list cannot load without the online match"_s);
}

void PlayerSummaryPanel::LoadMore()
{
    if (Ref<IMatchNetwork> match = AppBootstrap::get_Instance()->matchNetwork)
        match->ContinueListLoading();
}

void PlayerSummaryPanel::ClearRows()
{
    if (rows == nullptr)
        return;
    for (int32_t i = 0; i < rows->get_Count(); ++i)
        if (Ref<GameObject> row = rows->get_Item(i))
        {
            // Out of the list at once, so a new page laid out in the same frame stands alone.
            row->SetActive(false);
            QuellinEngine::Object::Destroy(row);
        }
    rows->Clear();
}

void PlayerSummaryPanel::Populate(Ref<List<Ref<PlayerSummary>>> entries)
{
    if (rows == nullptr)
        rows = List<Ref<GameObject>>::New();
    else if (rows->get_Count() > 0)
        ClearRows();
    if (entries == nullptr)
        return;
    if (rowPrefab == nullptr)
    {
        QuellinEngine::Debug::LogError("The player summary panel has no row prefab; no rows are shown"_s);
        return;
    }
    Ref<QuellinEngine::Transform> parent = rowsParent == nullptr ? get_transform() : rowsParent->get_transform();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        Ref<GameObject> row = QuellinEngine::Object::Instantiate<GameObject>(rowPrefab);
        row->get_transform()->SetParent(parent, false);
        row->SetActive(true);
        if (Ref<PlayerSummaryRow> binding = row->GetComponent<PlayerSummaryRow>())
            binding->Bind(entries->get_Item(i));
        rows->Add(row);
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::PlayerSummaryRow, "Game", SCRIPT_FIELD(nameText), SCRIPT_FIELD(numberText),
               SCRIPT_FIELD(levelText), SCRIPT_FIELD(rankIcon), SCRIPT_FIELD(captionText), SCRIPT_FIELD(flagOnObject),
               SCRIPT_FIELD(flagOffObject), SCRIPT_FIELD(summary), SCRIPT_METHOD(Bind));
SCRIPT_REFLECT(Game::PlayerSummaryPanel, "Game", SCRIPT_IMPLEMENTS(Game::IPlayerSummaryList), SCRIPT_FIELD(rowPrefab),
               SCRIPT_FIELD(rowsParent), SCRIPT_FIELD(rows), SCRIPT_FIELD(previousList), SCRIPT_METHOD(Awake),
               SCRIPT_METHOD(OnDestroy), SCRIPT_METHOD(OnBack), SCRIPT_METHOD(Reload), SCRIPT_METHOD(LoadMore),
               SCRIPT_METHOD(ClearRows), SCRIPT_METHOD(Populate));
