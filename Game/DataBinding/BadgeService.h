#pragma once
// BadgeService: turns a player's score into a rank badge and fills a score display with it (the
// badge reached, whether it is the top one, and what the next one needs).
//
//     Ref<BadgeService> badges = ServiceContainer::Resolve<BadgeService>();
//     badges->ShowBadge(entry);          // entry: any IScoreEntry, e.g. a leaderboard row
//
// The table holds consecutive badge numbers in ascending order of MinScore; the next badge of n
// is number n + 1. A table that breaks this shows next score 0 and an empty next title.
#include "Game/DataBinding/BoundBehaviour.h"
#include "scriptrt/Array.h"

namespace Game
{
class Badge : public System::Object
{
    SCRIPT_CLASS(Badge, System::Object);

public:
    int32_t Id;
    Ref<QuellinEngine::Object> Icon;
    Ref<System::String> Title;
    Ref<System::String> TitleTerm;
    bool LocalizeTitle;
    int32_t MinScore;

    static Ref<Badge> Make(int32_t id, int32_t minScore, Ref<System::String> title);
};

// A display of one player's score and badge.
class IScoreEntry : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IScoreEntry);

public:
    virtual int32_t get_Score() = 0;
    virtual void set_Rank(int32_t value) = 0;
    virtual void set_BadgeIcon(Ref<QuellinEngine::Object> value) = 0;
    virtual void set_BadgeTitle(Ref<System::String> value) = 0;
    virtual void set_IsTopBadge(bool value) = 0;
    virtual void set_NextBadgeTitle(Ref<System::String> value) = 0;
    virtual void set_NextBadgeScore(int32_t value) = 0;
};

class BadgeService : public BoundBehaviour
{
    SCRIPT_CLASS(BadgeService, BoundBehaviour);

public:
    using BadgeArray = scriptrt::Array<Ref<Badge>>;

    void ctor();

    int32_t TopBadgeId;
    Ref<BadgeArray> Badges;

    // Kept for the scene's own use; the service's operations do not read them.
    Ref<QuellinEngine::Object> get_BadgePrefab() { return badgePrefab; }
    void set_BadgePrefab(Ref<QuellinEngine::Object> value) { badgePrefab = value; }
    Ref<QuellinEngine::Object> get_BadgeAtlas() { return badgeAtlas; }
    void set_BadgeAtlas(Ref<QuellinEngine::Object> value) { badgeAtlas = value; }

    // The first row with this number, or null.
    Ref<Badge> GetBadge(int32_t id);
    // That row's icon; null for a number the table lacks.
    Ref<QuellinEngine::Object> GetBadgeIcon(int32_t id);
    // The row with the highest MinScore not above the score (the later of equal ones); row 0 when
    // none qualifies. Null only for an empty table.
    Ref<Badge> GetBadgeForScore(int32_t score);
    void ShowBadge(Ref<IScoreEntry> entry);
    // Every row with LocalizeTitle takes the current language's text of its TitleTerm as its
    // Title; a row without a term keeps its Title. Done when the service wakes and again on every
    // change of language.
    void LocalizeBadges();

    void Initialize(Ref<LocalizationService> localization) override;
    void OnLanguageChanged(Ref<LocalizationService> service);

private:
    Ref<QuellinEngine::Object> badgePrefab;
    Ref<QuellinEngine::Object> badgeAtlas;
};
} // namespace Game
