#include "Game/Online/AchievementManager.h"

#include "Game/Foundation/PlatformFlags.h"
#include "Game/Online/AchievementServices.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/Texture.h"
#include "ScriptAPI/SocialPlatforms/GameCenter/GameCenterPlatform.h"
#include "ScriptAPI/SocialPlatforms/Social.h"
#include "scriptrt/Enum.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using System::String;

namespace
{
Ref<String> Number(int64_t value)
{
    return scriptrt::ToStringOf(value);
}

Ref<String> IdName(AchievementId id)
{
    return scriptrt::Box(id)->ToString();
}

// The sunk-unit kind that each progress type 1-6 counts (an index of the sunk counts); the
// recording reports to these types and the re-derivation reads them back from these kinds.
constexpr int32_t kSunkKindOfType[7] = {-1, 1, 2, 3, 6, 5, 4};
} // namespace

// ==== Achievement ====

int32_t Achievement::RewardPoints(AchievementId id)
{
    switch (id)
    {
        case AchievementId::Reward25: return 25;
        case AchievementId::Reward50: return 50;
        case AchievementId::Reward100: return 100;
        case AchievementId::Reward500: return 500;
        default: return 0;
    }
}

void Achievement::LogReached(Ref<String> lead)
{
    Debug::Log(String::Concat(String::Concat(lead, Title, " reached "_s, Number(Progress)), " of "_s, Number(Goal)));
}

void Achievement::AddProgress(int32_t amount)
{
    Progress += amount;
    if (Unlocked || Progress < Goal)
        return;
    LogReached("Achievement earned: "_s);
    Complete();
}

void Achievement::SetProgress(int32_t value)
{
    if (value > Progress)
        Progress = value;
    if (Unlocked || Progress < Goal)
        return;
    LogReached("Achievement restored: "_s);
    CompleteSilently();
}

void Achievement::CompleteSilently()
{
    Progress = Goal;
    Unlocked = true;
    ProfileStore::get_Instance()->SetAchievementFlag(Index);
    AchievementManager::RaiseAchievementUnlocked(this);
}

void Achievement::Complete()
{
    CompleteSilently();
    // Listeners have run; the reward follows them.
    if (const int32_t points = RewardPoints(Id))
    {
        Ref<ProfileStore> store = ProfileStore::get_Instance();
        store->set_Points(store->get_Points() + points);
    }
}

// ==== Definitions ====

void AchievementManager::LoadDefinitions()
{
    LoadDefinitionsFrom(AchievementTable::get_Instance()->rows);
}

void AchievementManager::LoadDefinitionsFrom(Ref<AchievementRows> rows)
{
    Achievements = AchievementList::New();
    for (int32_t i = 0; i < rows->get_Count(); ++i)
    {
        Ref<AchievementRow> row = rows->get_Item(i);
        Ref<Achievement> a = Achievement::New();
        a->Index = row->Position;
        a->ProgressType = row->ProgressType;
        a->Goal = row->Goal;
        a->Category = row->Category;
        a->Title = row->Title;
        a->Id = AchievementId(row->AchievementId);
        a->Description = row->Description;
        a->Detail = row->Detail;
        a->IconName = row->Icon;
        a->PlatformId = row->PlatformId;
        a->SecondaryPlatformId = row->SecondaryPlatformId;
        a->Enabled = row->Enabled;
        Achievements->Add(a);
    }
    auto states = scriptrt::Array<AchievementFlag>::New(Achievements->get_Count());
    for (int32_t i = 0; i < Achievements->get_Count(); ++i)
        (*states)[i] = AchievementFlag{Achievements->get_Item(i)->Title, false};
    Statistics()->AchievementFlags = states;
    Debug::Log(String::Concat("Achievements loaded: "_s, Number(Achievements->get_Count())));
}

// ==== Lookups ====

Ref<Achievement> AchievementManager::GetAchievement(AchievementId id)
{
    if (Achievements.object() != nullptr)
        for (int32_t i = 0; i < Achievements->get_Count(); ++i)
            if (Ref<Achievement> a = Achievements->get_Item(i); a->Id == id)
                return a;
    Debug::LogWarning(String::Concat("No achievement has the id "_s, IdName(id), "."_s));
    return nullptr;
}

bool AchievementManager::IsUnlocked(AchievementId id)
{
    if (Achievements.object() != nullptr)
        for (int32_t i = 0; i < Achievements->get_Count(); ++i)
            if (Ref<Achievement> a = Achievements->get_Item(i); a->Id == id)
                return a->Unlocked;
    Debug::LogWarning(String::Concat("No achievement has the number "_s, Number(int32_t(id)), "."_s));
    return false;
}

Ref<Achievement> AchievementManager::GetAchievementByIndex(int32_t index)
{
    if (Achievements.object() != nullptr)
        for (int32_t i = 0; i < Achievements->get_Count(); ++i)
            if (Ref<Achievement> a = Achievements->get_Item(i); a->Index == index)
                return a;
    Debug::LogWarning(String::Concat("No achievement has the number "_s, Number(index), "."_s));
    return nullptr;
}

Ref<Achievement> AchievementManager::FindByPlatformId(Ref<String> platformId)
{
    if (Achievements.object() != nullptr)
        for (int32_t i = 0; i < Achievements->get_Count(); ++i)
            if (Ref<Achievement> a = Achievements->get_Item(i); a->PlatformId == platformId)
                return a;
    Debug::Log(String::Concat("No achievement has the platform identifier "_s, platformId));
    return nullptr;
}

// ==== Progress ====

void AchievementManager::ReportProgress(int32_t type, int32_t amount, bool add)
{
    if (Achievements.object() == nullptr)
        return;
    const bool mobile = PlatformFlags::get_Instance()->IsMobileBuild();
    for (int32_t i = 0; i < Achievements->get_Count(); ++i)
    {
        Ref<Achievement> a = Achievements->get_Item(i);
        if (a->ProgressType != type)
            continue;
        // A disabled achievement ends the walk for its type: later ones of the type get nothing.
        if (!a->Enabled)
            break;
        const bool wasUnlocked = a->Unlocked;
        if (add)
            a->AddProgress(amount);
        else
            a->SetProgress(amount);
        if (!wasUnlocked && a->Unlocked)
        {
            UpdateUnlockedCount();
            if (Ref<IRewardNoticeQueue> notices = AchievementServices::S().notices)
                notices->QueueAchievementNotice(a->Index);
            else if (!AchievementServices::S().noticesMissingLogged)
            {
                AchievementServices::S().noticesMissingLogged = true;
                Debug::Log("No reward notice queue is registered: achievement notices are not shown."_s);
            }
        }
        if (mobile && !String::IsNullOrEmpty(a->PlatformId))
        {
            // A goal of 0 is complete from the start rather than a division by zero.
            const double percent =
                a->Goal > 0 ? double(a->Progress) / double(a->Goal) * 100.0 : (a->Unlocked ? 100.0 : 0.0);
            ReportToPlatform(a->PlatformId, percent);
        }
    }
}

void AchievementManager::ReportToPlatform(Ref<String> platformId, double percent)
{
    if (Ref<IAchievementPlatform> platform = AchievementServices::S().platform)
    {
        platform->ReportToPlatform(platformId, percent);
        return;
    }
    if (!AchievementServices::S().platformMissingLogged)
    {
        AchievementServices::S().platformMissingLogged = true;
        Debug::Log("No platform achievement service is registered: progress stays on this device."_s);
    }
}

void AchievementManager::UpdateUnlockedCount()
{
    int32_t count = 0;
    for (int32_t i = 0; i < Achievements->get_Count(); ++i)
        count += Achievements->get_Item(i)->Unlocked ? 1 : 0;
    Ref<ProfileStatistics> statistics = Statistics();
    if (count == statistics->Total8)
        return;
    statistics->Total8 = count;
    ReportProgress(kUnlockedCountType, 1, true);
    Save();
}

void AchievementManager::UnlockAllForLegacyProfile()
{
    if (Achievements.object() == nullptr)
        return;
    for (int32_t i = 0; i < Achievements->get_Count(); ++i)
    {
        Ref<Achievement> a = Achievements->get_Item(i);
        if (a->Enabled && a->Id != AchievementId::RapidFire && a->Id != AchievementId::TorpedoBombers &&
            a->Category != kLegacyExcludedCategory)
            a->CompleteSilently();
    }
}

// ==== Events ====

void AchievementManager::RaiseAchievementUnlocked(Ref<Achievement> achievement)
{
    if (Ref<AchievementUnlockedHandler> handlers = S().AchievementUnlocked)
        handlers->Invoke(achievement);
}

void AchievementManager::RaiseAchievementsChanged()
{
    if (Ref<AchievementsChangedHandler> handlers = S().AchievementsChanged)
        handlers->Invoke();
}

void AchievementManager::add_AchievementUnlocked(Ref<AchievementUnlockedHandler> handler)
{
    scriptrt::EventAdd(S().AchievementUnlocked, handler);
}

void AchievementManager::remove_AchievementUnlocked(Ref<AchievementUnlockedHandler> handler)
{
    scriptrt::EventRemove(S().AchievementUnlocked, handler);
}

void AchievementManager::add_AchievementsChanged(Ref<AchievementsChangedHandler> handler)
{
    scriptrt::EventAdd(S().AchievementsChanged, handler);
}

void AchievementManager::remove_AchievementsChanged(Ref<AchievementsChangedHandler> handler)
{
    scriptrt::EventRemove(S().AchievementsChanged, handler);
}

// ==== Counters ====

void AchievementManager::set_OnlineWins(int32_t value)
{
    Statistics()->Total1 = value;
    ReportProgress(25, 1, true);
    Save();
}

void AchievementManager::set_OnlineLosses(int32_t value)
{
    Statistics()->Total2 = value;
    Save();
}

void AchievementManager::set_GameOvers(int32_t value)
{
    Statistics()->Total3 = value;
    ReportProgress(14, 1, true);
    Save();
}

void AchievementManager::set_PowerUpsUsed(int32_t value)
{
    Statistics()->Total4 = value;
    ReportProgress(20, 1, true);
    Save();
}

void AchievementManager::set_MatchWins(int32_t value)
{
    Statistics()->Total5 = value;
    ReportProgress(11, 1, true);
    Save();
}

void AchievementManager::set_GameOverWins(int32_t value)
{
    Statistics()->Total6 = value;
    ReportProgress(13, 1, true);
    Save();
}

void AchievementManager::set_AirLaunches(int32_t value)
{
    Statistics()->Total7 = value;
    ReportProgress(10, 1, true);
    Save();
}

int32_t* AchievementManager::CounterSlot(const IntArray& counts, int32_t kind, const char16_t* what)
{
    // A missing array is the null-reference error the record's owner would see.
    if (kind >= 0 && kind < counts->get_Length())
        return &(*counts)[kind];
    Debug::LogWarning(String::Concat(String::Concat("Not counted: "_s, String::FromUTF16(what), " has no kind "_s),
                                     Number(kind), "."_s));
    return nullptr;
}

void AchievementManager::RecordUnitSunk(int32_t kind)
{
    int32_t* slot = CounterSlot(get_SunkCounts(), kind, u"the sunk-unit counter");
    if (slot == nullptr)
        return;
    *slot += 1;
    for (int32_t type = 1; type <= 6; ++type)
        if (kSunkKindOfType[type] == kind)
            ReportProgress(type, 1, true);
    Save();
}

void AchievementManager::RecordPowerUpUsed(int32_t kind)
{
    int32_t* slot = CounterSlot(get_PowerUpCounts(), kind, u"the power-up counter");
    if (slot == nullptr)
        return;
    *slot += 1;
    set_PowerUpsUsed(get_PowerUpsUsed() + 1);
    if (kind == 6)
        ReportProgress(22, 1, true);
    else if (kind == 4)
        ReportProgress(21, 1, true);
    else if (kind == 2)
        ReportProgress(7, 1, true);
    Save();
}

void AchievementManager::RecordMatchEnd(bool won, int32_t settingA, int32_t settingB)
{
    ReportProgress(12, 1, true);
    if (!won)
        return;
    set_MatchWins(get_MatchWins() + 1);
    if (settingB == 2 || settingB == 3)
    {
        ReportProgress(16, 1, true);
        if (settingA == 1)
        {
            ReportProgress(24, 1, true);
            if (settingB == 3)
                ReportProgress(27, 1, true);
        }
        else if (settingA == 2)
            ReportProgress(23, 1, true);
        return;
    }
    if (settingB == 0 || settingB == 1)
        ReportProgress(15, 1, true);
    if (settingA == 1)
        ReportProgress(24, 1, true);
}

void AchievementManager::RecordGameOver(int32_t kind, bool won, bool online)
{
    set_GameOvers(get_GameOvers() + 1);
    if (won)
    {
        // A kind the array has no place for is not counted there; the win itself still counts.
        if (int32_t* slot = CounterSlot(get_WinsByKind(), kind, u"the wins counter"))
            *slot += 1;
        set_GameOverWins(get_GameOverWins() + 1);
        if (online)
            set_OnlineWins(get_OnlineWins() + 1);
    }
    else if (online)
        set_OnlineLosses(get_OnlineLosses() + 1);
    Save();
}

bool AchievementManager::DerivedProgress(int32_t type, int32_t& value)
{
    auto element = [&](const IntArray& counts, int32_t index) {
        if (counts.object() == nullptr || index >= counts->get_Length())
            return false;
        value = (*counts)[index];
        return true;
    };
    Ref<ProfileStatistics> s = Statistics();
    switch (type)
    {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6: return element(s->CountsA, kSunkKindOfType[type]);
        case 9: value = 1; return true;
        case 10: value = s->Total7; return true;
        case 11:
        case 12: value = s->Total5; return true;
        case 13: value = s->Total6; return true;
        case 14: value = s->Total3; return true;
        case 19: value = ProfileStore::get_Instance()->get_Level(); return true;
        case 20: value = s->Total4; return true;
        case 21: return element(s->CountsB, 4);
        case 22: return element(s->CountsB, 6);
        case 25: value = s->Total1; return true;
        case 26: value = s->Total8; return true;
        default: return false;
    }
}

void AchievementManager::RestoreAndSync()
{
    if (Achievements.object() == nullptr)
        LoadDefinitions();
    Ref<scriptrt::Array<AchievementFlag>> states = Statistics()->AchievementFlags;
    const int32_t stateCount = states.object() != nullptr ? states->get_Length() : 0;
    for (int32_t i = 0; i < stateCount; ++i)
        if ((*states)[i].Unlocked && i < Achievements->get_Count())
            Achievements->get_Item(i)->CompleteSilently();
    for (int32_t i = 0; i < Achievements->get_Count(); ++i)
    {
        Ref<Achievement> a = Achievements->get_Item(i);
        int32_t value = 0;
        if (!a->Unlocked && a->Enabled && DerivedProgress(a->ProgressType, value))
            a->SetProgress(value);
    }
}

void AchievementManager::Rebuild()
{
    LoadDefinitions();
    RestoreAndSync();
}

// ==== Levels and ranks ====

int32_t AchievementManager::GetLevelForPoints(int32_t points)
{
    Ref<PlayerLevelTable> table = PlayerLevelTable::get_Instance();
    Ref<PlayerLevelRow> result = table->GetTypedRow(0);
    const int32_t count = table->rows->get_Count();
    for (int32_t i = 1; i < count; ++i)
    {
        Ref<PlayerLevelRow> row = table->rows->get_Item(i);
        if (points < row->Points)
            break;
        result = row;
    }
    return result->Level;
}

int32_t AchievementManager::GetPointsForLevel(int32_t level)
{
    Ref<PlayerLevelTable> table = PlayerLevelTable::get_Instance();
    const int32_t count = table->rows->get_Count();
    if (count < level)
    {
        Debug::LogError(String::Concat("The level table ends before level "_s, Number(level), "."_s));
        return 0;
    }
    for (int32_t i = 0; i < count; ++i)
        if (Ref<PlayerLevelRow> row = table->rows->get_Item(i); row->Level == level)
            return row->Points;
    Debug::LogError(String::Concat("The level table has no row for level "_s, Number(level), "."_s));
    return 0;
}

Ref<Achievement> AchievementManager::GetRankAchievement(int32_t level)
{
    Ref<Achievement> result;
    int32_t best = 0;
    bool first = true;
    // Before the definitions load (or with no rank among them) there is no rank to give.
    for (int32_t i = 0; Achievements != nullptr && i < Achievements->get_Count(); ++i)
    {
        Ref<Achievement> a = Achievements->get_Item(i);
        if (a->Category != kRankCategory)
            continue;
        if (first)
            result = a;
        first = false;
        if (a->Goal <= level && a->Goal >= best)
        {
            best = a->Goal;
            result = a;
        }
    }
    return result;
}

Ref<String> AchievementManager::GetRankTitle(int32_t level)
{
    Ref<Achievement> rank = GetRankAchievement(level);
    return rank != nullptr ? TranslateTerm(rank->Title) : nullptr;
}

Ref<QuellinEngine::Texture> AchievementManager::GetRankIcon(int32_t level)
{
    Ref<Achievement> rank = GetRankAchievement(level);
    if (rank == nullptr)
        return nullptr;
    return QuellinEngine::Resources::Load<QuellinEngine::Texture>(
        String::Concat(IconPathPrefix(), scriptrt::ToStringOf(int64_t(rank->Index))));
}

Ref<String> AchievementManager::TranslateTerm(Ref<String> term)
{
    if (term == nullptr)
        return nullptr;
    return Localization::LocalizationManager::GetTranslation(term);
}

void AchievementManager::RegisterWithProfileStore()
{
    ProfileServices::S().achievements = Ref<IProfileAchievements>(get_Instance());
    // The store loads the definitions when it starts; with none placed in the first scene it is
    // made here, so the profile is loaded at start-up either way.
    ProfileStore::get_Instance()->EnsureCreated();
}

// ==== The platform's screen and resets ====

void AchievementManager::Authenticate()
{
    if (!PlatformFlags::get_Instance()->IsMobileBuild())
        return;
    Ref<QuellinEngine::SocialPlatforms::ISocialLocalUser> user = QuellinEngine::Social::get_localUser();
    if (user == nullptr || user->get_authenticated())
        return;
    user->Authenticate(scriptrt::Bind<&AchievementManager::OnAuthenticated>(this));
}

void AchievementManager::OnAuthenticated(bool success)
{
    IsAuthenticated = success;
    if (!success)
    {
        Debug::LogWarning("The platform did not authenticate the player: achievements stay on this device."_s);
        return;
    }
    Debug::Log("The platform authenticated the player."_s);
    QuellinEngine::SocialPlatforms::GameCenter::GameCenterPlatform::ShowDefaultAchievementCompletionBanner(true);
}

void AchievementManager::ShowPlatformAchievements()
{
    if (!PlatformFlags::get_Instance()->IsMobileBuild() || !IsAuthenticated)
        return;
    Debug::Log("Showing the platform's achievements."_s);
    QuellinEngine::Social::ShowAchievementsUI();
}

void AchievementManager::ResetAll()
{
    if (!PlatformFlags::get_Instance()->IsMobileBuild() || !IsAuthenticated)
        return;
    QuellinEngine::SocialPlatforms::GameCenter::GameCenterPlatform::ResetAllAchievements(
        scriptrt::Bind<&AchievementManager::OnPlatformReset>(this));
    ResetLocal();
}

void AchievementManager::ResetLocal()
{
    if (Achievements.object() == nullptr)
        return;
    for (int32_t i = 0; i < Achievements->get_Count(); ++i)
    {
        Achievements->get_Item(i)->Unlocked = false;
        Achievements->get_Item(i)->Progress = 0;
    }
    RaiseAchievementsChanged();
}

void AchievementManager::OnPlatformReset(bool success)
{
    Debug::Log(success ? "The platform's achievements were reset."_s
                       : "The platform did not reset the achievements."_s);
}
} // namespace Game

SCRIPT_REFLECT(Game::Achievement, "Game", SCRIPT_FIELD(Index), SCRIPT_FIELD(Id), SCRIPT_FIELD(PlatformId),
               SCRIPT_FIELD(SecondaryPlatformId), SCRIPT_FIELD(Enabled), SCRIPT_FIELD(Title), SCRIPT_FIELD(Description),
               SCRIPT_FIELD(Detail), SCRIPT_FIELD(IconName), SCRIPT_FIELD(ProgressType), SCRIPT_FIELD(Category),
               SCRIPT_FIELD(Goal), SCRIPT_FIELD(Progress), SCRIPT_FIELD(Unlocked), SCRIPT_PROPERTY(IsUnlocked),
               SCRIPT_METHOD(AddProgress), SCRIPT_METHOD(SetProgress), SCRIPT_METHOD(Complete),
               SCRIPT_METHOD(CompleteSilently));
SCRIPT_REFLECT(Game::IRewardNoticeQueue, "Game");
SCRIPT_REFLECT(Game::IAchievementPlatform, "Game");
SCRIPT_REFLECT(Game::AchievementServices, "Game", SCRIPT_STATIC_FIELD(notices), SCRIPT_STATIC_FIELD(platform),
               SCRIPT_PRIVATE_STATIC_FIELD(noticesMissingLogged), SCRIPT_PRIVATE_STATIC_FIELD(platformMissingLogged));
SCRIPT_REFLECT(Game::AchievementManager, "Game", SCRIPT_FIELD(Achievements), SCRIPT_FIELD(IsAuthenticated),
               SCRIPT_PRIVATE_STATIC_FIELD(AchievementUnlocked), SCRIPT_PRIVATE_STATIC_FIELD(AchievementsChanged),
               SCRIPT_METHOD(LoadDefinitions), SCRIPT_METHOD(LoadDefinitionsFrom),
               SCRIPT_METHOD_SIG(IsUnlocked, bool(Game::AchievementId)), SCRIPT_METHOD(GetAchievement),
               SCRIPT_METHOD(GetAchievementByIndex), SCRIPT_METHOD(FindByPlatformId), SCRIPT_METHOD(ReportProgress),
               SCRIPT_METHOD(UpdateUnlockedCount), SCRIPT_METHOD(UnlockAllForLegacyProfile),
               SCRIPT_METHOD(RaiseAchievementUnlocked), SCRIPT_METHOD(RaiseAchievementsChanged),
               SCRIPT_METHOD(add_AchievementUnlocked), SCRIPT_METHOD(remove_AchievementUnlocked),
               SCRIPT_METHOD(add_AchievementsChanged), SCRIPT_METHOD(remove_AchievementsChanged),
               SCRIPT_METHOD(ReportToPlatform), SCRIPT_METHOD(ShowPlatformAchievements), SCRIPT_METHOD(Authenticate),
               SCRIPT_METHOD(OnAuthenticated), SCRIPT_METHOD(ResetAll), SCRIPT_METHOD(ResetLocal),
               SCRIPT_METHOD(OnPlatformReset), SCRIPT_PROPERTY(SunkCounts), SCRIPT_PROPERTY(PowerUpCounts),
               SCRIPT_PROPERTY(WinsByKind), SCRIPT_PROPERTY(OnlineWins), SCRIPT_PROPERTY(OnlineLosses),
               SCRIPT_PROPERTY(GameOvers), SCRIPT_PROPERTY(PowerUpsUsed), SCRIPT_PROPERTY(MatchWins),
               SCRIPT_PROPERTY(GameOverWins), SCRIPT_PROPERTY(AirLaunches), SCRIPT_PROPERTY(UnlockedCount),
               SCRIPT_METHOD(RecordUnitSunk), SCRIPT_METHOD(RecordPowerUpUsed), SCRIPT_METHOD(RecordMatchEnd),
               SCRIPT_METHOD(RecordGameOver), SCRIPT_METHOD(RestoreAndSync), SCRIPT_METHOD(Rebuild),
               SCRIPT_METHOD(GetLevelForPoints), SCRIPT_METHOD(GetPointsForLevel), SCRIPT_METHOD(GetRankAchievement),
               SCRIPT_METHOD(GetRankTitle), SCRIPT_METHOD(GetRankIcon), SCRIPT_METHOD(RegisterWithProfileStore),
               SCRIPT_IMPLEMENTS(Game::IProfileAchievements));
