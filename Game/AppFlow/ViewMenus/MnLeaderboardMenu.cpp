#include "Game/AppFlow/ViewMenus/MnLeaderboardMenu.h"

#include <limits>

#include "Game/AppFlow/MenuLog.h"
#include "Game/AppFlow/ViewMenus/ViewMenuTexts.h"
#include "Game/DataBinding/NoticeMessage.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/ReflectionUtility.h"
#include "Kits/Packages/Backend/Backend.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

void LeaderboardRow::set_Rank(int32_t value)
{
    if (value == RankValue)
        return;
    RankValue = value;
    OnPropertyChanged("Rank"_s, scriptrt::Box(value));
}

Ref<LeaderboardRow> LeaderboardRow::From(Ref<System::Object> entry)
{
    Ref<LeaderboardRow> row = LeaderboardRow::New();
    if (Ref<Backend::LeaderboardEntry> e = scriptrt::Cast<Backend::LeaderboardEntry>(entry))
    {
        row->Name = e->Nickname;
        row->GamerId = e->GamerId;
        const int64_t score = e->Score;
        row->ScoreValue = score > std::numeric_limits<int32_t>::max()   ? std::numeric_limits<int32_t>::max()
                          : score < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                                        : int32_t(score);
    }
    return row;
}

void MnLeaderboardMenu::ctor()
{
    PageSize = 10;
    NextRank = 1;
    entries = ObservableList<Ref<IScoreEntry>>::Make();
}

void MnLeaderboardMenu::set_IsEndReached(bool value)
{
    if (value == isEndReached)
        return;
    isEndReached = value;
    OnPropertyChanged("IsEndReached"_s, scriptrt::Box(value));
}

void MnLeaderboardMenu::set_IsAlternateMode(bool value)
{
    if (value == isAlternateMode)
        return;
    isAlternateMode = value;
    OnPropertyChanged("IsAlternateMode"_s, scriptrt::Box(value));
}

void MnLeaderboardMenu::ReloadCommand()
{
    set_IsEndReached(false);
    entries->Clear();
    NextOffset = 0;
    NextRank = 1;
    LoadMoreCommand();
}

void MnLeaderboardMenu::LoadMoreCommand()
{
    if (get_IsBusy() || isEndReached || loading)
        return;
    StartCoroutine(LoadPageRoutine());
}

Ref<System::Collections::IEnumerator> MnLeaderboardMenu::LoadPageRoutine()
{
    Ref<MnLeaderboardMenu> self(this);
    self->set_IsBusy(true);
    self->loading = true;
    bool end = true;
    Ref<ServiceResult> result;
    if (self->LeaderboardService != nullptr)
        result = String::IsNullOrEmpty(self->BoardId)
                     ? self->LeaderboardService->LoadDefaultPage(self->PageSize, self->NextOffset)
                     : self->LeaderboardService->LoadPage(self->BoardId, self->PageSize, self->NextOffset);
    if (result != nullptr)
        co_yield result->Wait();
    if (result == nullptr)
        self->set_ErrorMessage("There is no leaderboard service."_s);
    else if (result->get_Failed())
        self->set_ErrorMessage(result->get_Message());
    else
    {
        auto page =
            scriptrt::Cast<System::Collections::Generic::List<Ref<Backend::LeaderboardEntry>>>(result->get_Data());
        const int32_t count = page == nullptr ? 0 : page->get_Count();
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<LeaderboardRow> row = LeaderboardRow::From(Ref<System::Object>(page->get_Item(i)));
            row->set_Rank(self->NextRank);
            self->NextRank += 1;
            self->entries->Add(Ref<IScoreEntry>(row));
        }
        end = count < self->PageSize;
        MenuLine("view leaderboard: " + std::to_string(count) + " rows from " + std::to_string(self->NextOffset));
    }
    self->set_IsEndReached(end);
    if (end)
        NoticeMessage::Warning(ViewMenuTexts::Term(ViewMenuTexts::LeaderboardEnd));
    self->NextOffset = self->entries->get_Count();
    self->loading = false;
    self->set_IsBusy(false);
}

void MnLagView::set_IsShown(bool value)
{
    if (value == isShown)
        return;
    isShown = value;
    OnPropertyChanged("IsShown"_s, scriptrt::Box(value));
}

void MnLagView::set_Picture(Ref<QuellinEngine::Object> value)
{
    if (QuellinEngine::Object::op_Equality(value, picture))
        return;
    picture = value;
    OnPropertyChanged("Picture"_s, Ref<System::Object>(value));
}

void MnLagView::OnDisplayMessage(Ref<ColouredEntryNotice> message)
{
    if (message == nullptr || !message->flag)
        return;
    set_Picture(scriptrt::Cast<QuellinEngine::Object>(message->target));
}
} // namespace Game

SCRIPT_REFLECT(Game::LeaderboardRow, "Game", SCRIPT_IMPLEMENTS(Game::IScoreEntry), SCRIPT_FIELD(Name),
               SCRIPT_FIELD(GamerId), SCRIPT_FIELD(ScoreValue), SCRIPT_FIELD(RankValue), SCRIPT_FIELD(BadgeIcon),
               SCRIPT_FIELD(BadgeTitle), SCRIPT_PROPERTY(Score), SCRIPT_PROPERTY(Rank), SCRIPT_METHOD(From));
SCRIPT_REFLECT(Game::MnLeaderboardMenu, "Game",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Foundation/Views/MnLeaderboardMenu"_s),
               SCRIPT_METHOD(ctor), SCRIPT_FIELD(PageSize), SCRIPT_FIELD(NextOffset),
               SCRIPT_FIELD(LeaderboardService, SCRIPT_ATTR(Game::InjectAttribute)), SCRIPT_FIELD(BoardId),
               SCRIPT_FIELD(NextRank), SCRIPT_PRIVATE_FIELD(isEndReached), SCRIPT_PRIVATE_FIELD(isAlternateMode),
               SCRIPT_PRIVATE_FIELD(loading), SCRIPT_PRIVATE_FIELD(entries), SCRIPT_PROPERTY(IsEndReached),
               SCRIPT_PROPERTY(IsAlternateMode), SCRIPT_PROPERTY(Entries), SCRIPT_METHOD(ReloadCommand),
               SCRIPT_METHOD(Reload), SCRIPT_METHOD(LoadMoreCommand), SCRIPT_METHOD(LoadPageRoutine));
SCRIPT_REFLECT(Game::MnLagView, "Game",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Foundation/Views/MnLagView"_s),
               SCRIPT_PRIVATE_FIELD(isShown), SCRIPT_PRIVATE_FIELD(picture), SCRIPT_PROPERTY(IsShown),
               SCRIPT_PROPERTY(Picture), SCRIPT_METHOD(Show), SCRIPT_METHOD(Hide),
               SCRIPT_METHOD(OnDisplayMessage, SCRIPT_ATTR(Game::HandlerAttribute)));
