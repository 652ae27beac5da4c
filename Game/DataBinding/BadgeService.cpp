#include "Game/DataBinding/BadgeService.h"

#include "Game/DataBinding/LocalizationService.h"
#include "Generated/DataBindingTexts.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "scriptrt/Reflect.h"

namespace Game
{
Ref<Badge> Badge::Make(int32_t id, int32_t minScore, Ref<System::String> title)
{
    Ref<Badge> badge = Badge::New();
    badge->Id = id;
    badge->MinScore = minScore;
    badge->Title = title;
    return badge;
}

void BadgeService::ctor()
{
    TopBadgeId = 14;
    Badges = BadgeArray::New(4);
    (*Badges)[0] = Badge::Make(0, 0, DataBindingTexts::BadgeDefaultTitle0());
    (*Badges)[1] = Badge::Make(1, 200, DataBindingTexts::BadgeDefaultTitle1());
    (*Badges)[2] = Badge::Make(2, 500, DataBindingTexts::BadgeDefaultTitle2());
    (*Badges)[3] = Badge::Make(3, 1000, DataBindingTexts::BadgeDefaultTitle3());
}

Ref<Badge> BadgeService::GetBadge(int32_t id)
{
    if (Badges == nullptr)
        return nullptr;
    for (int32_t i = 0; i < Badges->get_Length(); ++i)
        if (Ref<Badge> row = (*Badges)[i]; row != nullptr && row->Id == id)
            return row;
    return nullptr;
}

Ref<QuellinEngine::Object> BadgeService::GetBadgeIcon(int32_t id)
{
    Ref<Badge> badge = GetBadge(id);
    return badge == nullptr ? nullptr : badge->Icon;
}

Ref<Badge> BadgeService::GetBadgeForScore(int32_t score)
{
    if (Badges == nullptr || Badges->get_Length() == 0)
        return nullptr;
    int32_t best = 0;
    int32_t bestThreshold = 0;
    for (int32_t i = 0; i < Badges->get_Length(); ++i)
    {
        Ref<Badge> row = (*Badges)[i];
        if (row == nullptr || row->MinScore > score || row->MinScore < bestThreshold)
            continue;
        best = i;
        bestThreshold = row->MinScore;
    }
    return (*Badges)[best];
}

void BadgeService::ShowBadge(Ref<IScoreEntry> entry)
{
    Ref<Badge> badge = GetBadgeForScore(entry->get_Score());
    if (badge == nullptr)
        return;
    entry->set_BadgeIcon(badge->Icon);
    entry->set_BadgeTitle(badge->Title);
    Ref<Badge> next = badge->Id == TopBadgeId ? nullptr : GetBadge(badge->Id + 1);
    entry->set_IsTopBadge(badge->Id == TopBadgeId);
    entry->set_NextBadgeScore(next == nullptr ? 0 : next->MinScore);
    entry->set_NextBadgeTitle(next == nullptr || next->Title == nullptr ? System::String::Empty() : next->Title);
}

void BadgeService::LocalizeBadges()
{
    if (Badges == nullptr)
        return;
    for (int32_t i = 0; i < Badges->get_Length(); ++i)
        if (Ref<Badge> row = (*Badges)[i];
            row != nullptr && row->LocalizeTitle && !System::String::IsNullOrEmpty(row->TitleTerm))
            row->Title = Localization::LocalizationManager::GetTranslation(row->TitleTerm);
}

void BadgeService::Initialize(Ref<LocalizationService> localization)
{
    BoundBehaviour::Initialize(localization);
    LocalizeBadges();
}

void BadgeService::OnLanguageChanged(Ref<LocalizationService>)
{
    LocalizeBadges();
}
} // namespace Game

SCRIPT_REFLECT(Game::Badge, "Game", SCRIPT_FIELD(Id), SCRIPT_FIELD(Icon), SCRIPT_FIELD(Title), SCRIPT_FIELD(TitleTerm),
               SCRIPT_FIELD(LocalizeTitle), SCRIPT_FIELD(MinScore));
SCRIPT_REFLECT(Game::IScoreEntry, "Game");
SCRIPT_REFLECT(Game::BadgeService, "Game",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Foundation/Services/BadgeService"_s),
               SCRIPT_METHOD(ctor), SCRIPT_FIELD(TopBadgeId), SCRIPT_FIELD(Badges), SCRIPT_PRIVATE_FIELD(badgePrefab),
               SCRIPT_PRIVATE_FIELD(badgeAtlas), SCRIPT_PROPERTY(BadgePrefab), SCRIPT_PROPERTY(BadgeAtlas),
               SCRIPT_METHOD(GetBadge), SCRIPT_METHOD(GetBadgeIcon), SCRIPT_METHOD(GetBadgeForScore),
               SCRIPT_METHOD(ShowBadge), SCRIPT_METHOD(LocalizeBadges),
               SCRIPT_METHOD(OnLanguageChanged, SCRIPT_ATTR(Game::HandlerAttribute)));
