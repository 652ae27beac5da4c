// The computer's campaign player: the turn's state machine, territory scores and the choice of a
// target, the controller's moves and fleet purchases, and the "[campaign] " log of what it does.
#include "Game/ComputerOpponent/Campaign/CampaignAiController.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Game/BattleFlow/Campaign/CampaignMapController.h"
#include "Game/BattleFlow/Campaign/MainSceneController.h"
#include "Game/BattleUnits/GameLog.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/ComputerOpponent/Campaign/AiTurnPlanner.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace Game
{
namespace
{
using QuellinEngine::Debug;
using QuellinEngine::Random;
using System::String;
using ShipList = System::Collections::Generic::List<Ref<ShipData>>;

constexpr int32_t kTransport = 7;

Ref<AppBootstrap> State()
{
    return AppBootstrap::get_Instance();
}

Ref<PlayerRecord> CurrentPlayer()
{
    Ref<AppBootstrap> state = State();
    return state->players->get_Item(state->currentPlayerIndex);
}

Ref<Territory> ById(int32_t id)
{
    Ref<CampaignMapController> map = CampaignMapController::get_Instance();
    return map == nullptr ? nullptr : map->TerritoryById(id);
}

int32_t UnitCount(const Ref<Territory>& t)
{
    return t->ships == nullptr ? 0 : t->ships->get_Count();
}

int32_t NeighbourCount(const Ref<Territory>& t)
{
    return t->data->neighbours == nullptr ? 0 : t->data->neighbours->get_Length();
}

bool IsNeighbourId(const Ref<Territory>& of, int32_t id)
{
    for (int32_t i = 0; i < NeighbourCount(of); ++i)
        if ((*of->data->neighbours)[i] == id)
            return true;
    return false;
}

Ref<String> Fixed(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(value));
    return String::FromUTF8(text);
}

Ref<String> Number(int64_t value)
{
    return String::FromUTF8(std::to_string(value));
}

// The new ship's crew, stationed as a bought ship of the current player at `t`.
void StationBought(const Ref<ShipData>& ship, const Ref<Territory>& t)
{
    Ref<AppBootstrap> state = State();
    ship->location = t->data->id;
    ship->owner = state->currentPlayerIndex;
    if (ship->extra == nullptr)
        ship->extra = ShipFactory::NewCampaignCaptain(CurrentPlayer()->faction, 1);
    ship->hasExtraData = true;
    ship->extra->cost = Random::Range(1, std::min(100, state->difficulty * 10 + state->turnNumber / 2));
    ship->movedThisTurn = true;
    state->allShips->Add(ship);
    t->ships->Add(ship);
}
} // namespace

// ---- Life and the state machine ----

void CampaignAiController::Awake()
{
    S().Instance = this;
    candidates = TerritoryList::New();
    candidateScores = IntList::New();
    candidateIds = IntList::New();
    CampaignPlayerHolder::set_Current(Ref<ICampaignPlayer>(this));
    AiTurnPlannerHolder::S().factory = &AiTurnPlanner::CreatePlanner;
    if (AiTurnPlannerHolder::get_Current() == nullptr)
        AiTurnPlannerHolder::CreateNew();
    ResetState();
}

void CampaignAiController::OnDestroy()
{
    if (S().Instance.get() == this)
        S().Instance = nullptr;
    if (Ref<ICampaignPlayer> current = CampaignPlayerHolder::get_Current(); current.get() == this)
        CampaignPlayerHolder::set_Current(nullptr);
}

void CampaignAiController::ResetState()
{
    stateTimer = 0;
    battlePending = false;
    state = 0;
    chosenTerritoryId = 0;
    chosenScore = 0;
}

Ref<String> CampaignAiController::PlanningErrorText()
{
    return "The computer's campaign turn failed while planning; its turn ends"_s;
}
Ref<String> CampaignAiController::WatchdogText()
{
    return "The computer's campaign turn took too long; its turn ends"_s;
}

bool CampaignAiController::MapBusy()
{
    Ref<CampaignMapController> map = CampaignMapController::get_Instance();
    // A map leaving for a battle or the menu takes no more moves: the battle's players may already
    // be made computers for it.
    if (map == nullptr || map->mapTerritories == nullptr || map->isTurnTransition || map->isGameOver ||
        map->IsLoadingScene())
        return true;
    Ref<MainSceneController> screen = MainSceneController::get_Instance();
    return screen != nullptr && screen->computerActionWindow != nullptr &&
           screen->computerActionWindow->get_activeSelf();
}

void CampaignAiController::Update()
{
    Ref<AppBootstrap> app = State();
    switch (state)
    {
        case 0:
            stateTimer = 0;
            if (!MapBusy() && app->players != nullptr && app->currentPlayerIndex < app->players->get_Count() &&
                CurrentPlayer()->kind == PlayerRecord::kComputer)
            {
                state = 1;
                if (Ref<ITurnPlanner> planner = AiTurnPlannerHolder::get_Current())
                    planner->BeginTurn();
            }
            break;
        case 1:
        {
            Ref<ITurnPlanner> planner = AiTurnPlannerHolder::get_Current();
            if (planner == nullptr)
            {
                state = 2;
                break;
            }
            try
            {
                planner->Step();
            }
            catch (scriptrt::Catch<System::Exception> e)
            {
                Debug::LogError(PlanningErrorText());
                state = 2;
            }
            break;
        }
        case 2:
        {
            state = 0;
            CampaignLog::TurnEnd(app->currentPlayerIndex, app->turnNumber, CurrentPlayer()->money);
            if (Ref<CampaignMapController> map = CampaignMapController::get_Instance())
                map->EndTurn();
            break;
        }
        case 3: stateTimer = 0; break;
        default: break;
    }
    stateTimer += QuellinEngine::Time::get_deltaTime();
    if (stateTimer >= kWatchdogSeconds)
    {
        state = 2;
        stateTimer = 0;
        Debug::LogWarning(WatchdogText());
    }
}

void CampaignAiController::ContinueTurn(bool wait)
{
    if (wait)
    {
        state = 3;
        return;
    }
    if (!battlePending)
    {
        state = 1;
        return;
    }
    battlePending = false;
    if (Ref<ITurnPlanner> planner = AiTurnPlannerHolder::get_Current())
        planner->BeginTurn();
    Ref<LevelRecord> level = State()->get_SelectedLevel();
    Ref<String> scene = level != nullptr ? level->sceneName : nullptr;
    if (Ref<CampaignMapController> map = CampaignMapController::get_Instance())
        map->LoadScene(scene);
    else
        QuellinEngine::Application::LoadLevel(scene);
}

// ---- Territory choice ----

Ref<Territory> CampaignAiController::CursorTerritory()
{
    return ById(State()->stepCounter);
}

int32_t CampaignAiController::ScoreTerritory(Ref<Territory> t)
{
    Ref<AppBootstrap> app = State();
    const int32_t me = app->currentPlayerIndex;
    const int32_t r = Random::Range(-10, 10);
    const int32_t n = UnitCount(t);
    Ref<TerritoryData> data = t->data;
    int32_t score;
    if (CampaignMapController::AreFriends(data->owner, me))
    {
        score = data->income + r + (data->hasPort ? 15 : 0);
        Ref<Territory> source = CursorTerritory();
        if (source == nullptr || source->data->id != data->id)
            score += n == 0 ? 15 : n <= 2 ? 5 : n <= 4 ? -20 : n <= 9 ? -30 : -50;
        else
            score += n <= 2 ? 0 : n <= 5 ? -5 : n <= 9 ? -10 : -20;
        int32_t enemyUnits = 0;
        bool allMine = true;
        for (int32_t i = 0; i < NeighbourCount(t); ++i)
            if (Ref<Territory> nb = ById((*data->neighbours)[i]); nb != nullptr && nb->data->owner != me)
            {
                allMine = false;
                enemyUnits += UnitCount(nb);
            }
        if (allMine)
        {
            if (data->bonusValue > 0)
                score += data->bonusValue / 3;
            score -= 15;
            if (!data->hasPort)
                score -= 15;
        }
        else
            score += 5 * enemyUnits + std::max(data->bonusValue, 0) + 40 - (data->hasPort ? 0 : 20);
    }
    else
    {
        score = data->income + r + app->computerBonus + 20 + 3 * n;
        if (n == 0)
            score += Random::Range(0, 80);
        if (data->hasPort)
            score += 20;
    }
    if (data->defenceKinds == nullptr)
        score -= 10;
    else if (data->defenceKinds->get_Length() >= 5)
        score += 15;
    else if (data->defenceKinds->get_Length() >= 1)
        score += 10;
    return score;
}

void CampaignAiController::TryUseReveal(Ref<Territory> t)
{
    Ref<PlayerRecord> player = CurrentPlayer();
    if (player->scoutPoints < 1 || UnitCount(t) == 0 || t->data->owner == State()->currentPlayerIndex)
        return;
    if (Random::Range(0, 10) < 5)
        return;
    player->scoutPoints -= 1;
    if (Ref<CampaignMapController> map = CampaignMapController::get_Instance())
        map->scoutPointsMax = std::max(0, map->scoutPointsMax - 1);
    t->data->scouted = true;
    CampaignLog::Reveal(t->data->id);
}

void CampaignAiController::ChooseTargetTerritory()
{
    candidates->Clear();
    candidateScores->Clear();
    candidateIds->Clear();
    Ref<Territory> source = CursorTerritory();
    if (source == nullptr)
        return;
    candidates->Add(source);
    candidateScores->Add(0);
    candidateIds->Add(source->data->id);
    int32_t transports = 0;
    for (int32_t i = 0; i < UnitCount(source); ++i)
        if (source->ships->get_Item(i)->typeId == kTransport)
            ++transports;
    auto consider = [&](const Ref<Territory>& d, int32_t recordedId) {
        if (d == nullptr || candidates->Contains(d))
            return false;
        const int32_t need = d->data->transportsNeeded;
        if (need != 0 && (need < 1 || need > transports))
            return false;
        TryUseReveal(d);
        candidates->Add(d);
        candidateScores->Add(ScoreTerritory(d));
        candidateIds->Add(recordedId);
        return true;
    };
    for (int32_t i = 0; i < NeighbourCount(source); ++i)
    {
        Ref<Territory> d = ById((*source->data->neighbours)[i]);
        if (!consider(d, d == nullptr ? -1 : d->data->id))
            continue;
        for (int32_t k = 0; k < NeighbourCount(d); ++k)
            consider(ById((*d->data->neighbours)[k]), d->data->id);
    }
    int32_t best = 0;
    chosenScore = 0;
    for (int32_t i = 0; i < candidates->get_Count(); ++i)
        if (candidateScores->get_Item(i) > chosenScore)
        {
            chosenScore = candidateScores->get_Item(i);
            best = i;
        }
    Ref<Territory> chosen = candidates->get_Item(best);
    chosenTerritoryId = IsNeighbourId(source, chosen->data->id) ? chosen->data->id : candidateIds->get_Item(best);
}

// ---- Moves and purchases ----

void CampaignAiController::MakeMove()
{
    Ref<AppBootstrap> app = State();
    Ref<CampaignMapController> map = CampaignMapController::get_Instance();
    Ref<Territory> source = CursorTerritory();
    if (source == nullptr || map == nullptr)
    {
        app->stepCounter += 1;
        return;
    }
    const int32_t me = app->currentPlayerIndex;
    Ref<ShipList> transports = ShipList::New();
    Ref<ShipList> warships = ShipList::New();
    for (int32_t i = 0; i < UnitCount(source); ++i)
        if (Ref<ShipData> s = source->ships->get_Item(i); s->owner == me && !s->movedThisTurn)
            (s->typeId == kTransport ? transports : warships)->Add(s);
    const int32_t sourceScore = ScoreTerritory(source);
    ChooseTargetTerritory();
    int32_t count = std::min(12, warships->get_Count());
    if (count > 3 && sourceScore >= chosenScore)
        count -= Random::Range(1, std::min(6, count));
    app->stepCounter += 1;
    if (count < 1)
        return;
    Ref<Territory> target = ById(chosenTerritoryId);
    if (target == nullptr || target == source)
        return;
    map->sourceTerritory = source;
    map->sourceObject = source->get_gameObject();
    map->targetTerritory = target;
    map->targetObject = target->get_gameObject();
    Ref<ShipList> selected = map->selectedShips;
    selected->Clear();
    auto selectFirst = [&](int32_t n) {
        selected->Clear();
        for (int32_t i = 0; i < n && i < warships->get_Count(); ++i)
            selected->Add(warships->get_Item(i));
    };
    auto removeFromEnd = [&](int32_t n) {
        for (; n > 0 && selected->get_Count() > 0; --n)
            selected->RemoveAt(selected->get_Count() - 1);
    };
    selectFirst(count);
    const int32_t units = UnitCount(source);
    const int32_t garrison = units > 12 ? 6 : units >= 8 ? 4 : units >= 6 ? 2 : 0;
    const int32_t maxShips = app->maxShipsPerTerritory;
    if (CampaignMapController::AreFriends(target->data->owner, me))
    {
        bool safe = true;
        for (int32_t i = 0; i < NeighbourCount(source); ++i)
            if (Ref<Territory> nb = ById((*source->data->neighbours)[i]); nb != nullptr && nb->data->owner != me)
                safe = false;
        const int32_t alreadyThere = target->ShipsOwnedBy(me);
        const int32_t n = selected->get_Count();
        int32_t hold = 0;
        if (safe)
            hold = n > 9 ? Random::Range(2, 5) : n >= 6 ? Random::Range(0, 3) : 0;
        else
            hold = n > 9 ? Random::Range(3, 7) : n >= 6 ? Random::Range(1, 4) : n >= 4 ? Random::Range(0, 3) : 0;
        if (alreadyThere + count - hold >= maxShips)
            hold = alreadyThere + count - maxShips;
        removeFromEnd(hold);
        selected->AddRange(transports);
        CampaignLog::Move(source->data->id, target->data->id, selected->get_Count(), 0);
        map->MoveSelectedShips();
        map->ClearSelection();
        return;
    }
    Ref<PlayerRecord> player = CurrentPlayer();
    const int32_t targetUnits = UnitCount(target);
    if (!target->data->scouted && targetUnits > 0 && player->scoutPoints > 0)
    {
        player->scoutPoints -= 1;
        target->data->scouted = true;
        CampaignLog::Reveal(target->data->id);
    }
    auto attack = [&]() {
        selected->AddRange(transports);
        CampaignLog::Attack(source->data->id, target->data->id, selected->get_Count(), 0, 0);
        map->orderMode = 2;
        map->Attack();
        map->orderMode = 0;
    };
    if (target->data->scouted && targetUnits > 0)
    {
        const int32_t w = warships->get_Count();
        int32_t n = std::min(std::clamp(std::max(targetUnits + 1, count), count, w), maxShips - 2);
        if (source->data->hasPort && w - n <= 1 && targetUnits < n)
            n -= 1;
        selectFirst(n);
        int32_t enemy = 0;
        for (int32_t i = 0; i < targetUnits; ++i)
            if (Ref<ShipData> s = target->ships->get_Item(i); s->typeId == kTransport)
                enemy += s->scoreValue / 2;
            else
                enemy += s->scoreValue;
        int32_t own = 0;
        for (int32_t i = 0; i < selected->get_Count(); ++i)
            own += selected->get_Item(i)->scoreValue;
        bool go = false;
        if (own >= enemy)
            go = (*app->aiCounts)[app->difficulty] < Random::Range(0, 10) + garrison;
        else if (own >= enemy / 2)
            go = app->difficulty == 2 && garrison + Random::Range(0, 10) > 6;
        if (!go)
        {
            selected->Clear();
            return;
        }
        attack();
        return;
    }
    if (targetUnits > 0)
    {
        int32_t odds = garrison + Random::Range(0, 10);
        const int32_t w = warships->get_Count();
        const int32_t e = targetUnits;
        if (w * 2 < e)
        {
            odds -= 4;
            count = w;
        }
        else if (w < e)
        {
            odds -= 2;
            count = w;
        }
        else if (e < w)
        {
            count = std::clamp(std::max(e + 1, count), count, w);
            odds += 3;
        }
        if (odds < 8)
        {
            selected->Clear();
            return;
        }
        selectFirst(std::min(count, maxShips - 2));
        attack();
        return;
    }
    const int32_t n = selected->get_Count();
    removeFromEnd(n > 9 ? Random::Range(2, 8) : n >= 6 ? Random::Range(1, 4) : 0);
    attack();
}

void CampaignAiController::BuyFleets(Ref<TerritoryList> territories)
{
    if (territories == nullptr || territories->get_Count() == 0)
        return; // nothing to spread the budget over
    Ref<AppBootstrap> app = State();
    Ref<ShipFactory> factory = ShipFactory::get_Instance();
    Ref<PlayerRecord> player = CurrentPlayer();
    const int32_t me = app->currentPlayerIndex;
    const int32_t cap = factory->fleetBudgetCap;
    const int32_t money = player->money;
    int32_t k = 0, j = 0;
    for (int32_t i = 0; i < app->allShips->get_Count(); ++i)
        if (Ref<ShipData> s = app->allShips->get_Item(i); s->owner == me)
        {
            ++k;
            if (s->typeId == kTransport)
                ++j;
        }
    int32_t mine = 0, need = 0;
    Ref<CampaignMapController> map = CampaignMapController::get_Instance();
    for (int32_t i = 0; map != nullptr && i < map->mapTerritories->get_Count(); ++i)
    {
        Ref<Territory> t = map->mapTerritories->get_Item(i);
        if (t->data->owner == me)
            ++mine;
        if (app->players->get_Item(t->data->owner)->kind == PlayerRecord::kHuman)
            need += t->data->transportsNeeded;
    }
    // Front classes and budgets.
    const int32_t count = territories->get_Count();
    auto budgets = System::Collections::Generic::List<int32_t>::New();
    int32_t bestIndex = -1, bestClass = 0;
    bool front = false;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Territory> t = territories->get_Item(i);
        int32_t cls = 0;
        for (int32_t n = 0; n < NeighbourCount(t); ++n)
            if (Ref<Territory> nb = ById((*t->data->neighbours)[n]); nb != nullptr && nb->data->owner != me)
            {
                cls = UnitCount(nb) > 0 ? 2 : 1;
                break;
            }
        front = front || cls > 0;
        if (cls > bestClass)
        {
            bestClass = cls;
            bestIndex = i;
        }
        budgets->Add(0);
    }
    if (bestIndex < 0)
        bestIndex = Random::Range(0, count);
    int32_t first = bestClass == 2   ? (2 * cap < money ? money / count : money)
                    : bestClass == 1 ? (cap < money ? cap : money)
                                     : money / count;
    budgets->set_Item(bestIndex, first);
    int32_t left = money - first;
    int32_t lastOther = -1;
    for (int32_t i = 0; i < count; ++i)
        if (i != bestIndex)
            lastOther = i;
    for (int32_t i = 0; i < count; ++i)
    {
        if (i == bestIndex)
            continue;
        const int32_t b = i == lastOther ? left : std::min(cap, left);
        budgets->set_Item(i, b);
        left -= b;
    }
    bool buy;
    if (front || k < 10 || mine < 5)
        buy = true;
    else if (money < cap)
        buy = money > 499                          ? Random::Range(0, 10) > 2
              : money > 299                        ? Random::Range(0, 10) > 5
              : money < factory->minPurchaseBudget ? false
                                                   : Random::Range(0, 10) > 7;
    else
        buy = true;
    bool transportsWanted = false;
    if (need < 1)
    {
        if (!buy)
            return;
    }
    else
    {
        transportsWanted = k > 4;
        if (j > 4)
        {
            const bool both = need > 12 && j < 10;
            if (both || buy || !transportsWanted)
                transportsWanted = both && transportsWanted;
            else
                return;
        }
    }
    Ref<AchievementManager> achievements = AchievementManager::get_Instance();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Territory> t = territories->get_Item(i);
        const int32_t b = budgets->get_Item(i);
        if (k > 4 && need > 0 && !transportsWanted)
            transportsWanted = (j < 10 && need > 12) || j < 5;
        auto allowed = IntList::New();
        if (transportsWanted)
            allowed->Add(kTransport);
        for (int32_t n = 0; n < factory->offeredTypes->get_Count(); ++n)
            if (int32_t type = factory->offeredTypes->get_Item(n); type != 1 && type != 2 && type != 6 && type != 7)
                allowed->Add(type);
        if (mine >= 3 && b <= 199)
        {
            if (Random::Range(0, 10) > 2)
                continue;
        }
        else if (mine >= 3 && b >= 200 && b <= 299)
        {
            if (Random::Range(0, 10) > 4)
                continue;
            allowed->Add(2);
            allowed->Add(6);
            if (Random::Range(0, 10) > 7)
                allowed->Add(1);
        }
        else if (mine >= 3 && b >= 300)
        {
            if (Random::Range(0, 10) > 8)
                allowed->Add(1);
            if (Random::Range(0, 10) > 6)
            {
                allowed->Add(2);
                allowed->Add(6);
            }
        }
        if (b <= factory->minPurchaseBudget)
            continue;
        if (achievements == nullptr || !achievements->IsUnlocked(AchievementId::TorpedoBoats))
            allowed->RemoveAll([](int32_t type) { return type == 4; });
        if (achievements == nullptr || !achievements->IsUnlocked(AchievementId::Submarines))
            allowed->RemoveAll([](int32_t type) { return type == 6; });
        if (allowed->get_Count() == 0)
            continue;
        const int32_t before = player->money;
        Ref<ShipList> fleet = factory->CreateFleet(player, allowed, 0, b);
        for (int32_t n = 0; fleet != nullptr && n < fleet->get_Count(); ++n)
        {
            Ref<ShipData> ship = fleet->get_Item(n);
            StationBought(ship, t);
            CampaignLog::Purchase(ship->typeId, t->data->id, ship->scoreValue, player->money);
            if (ship->typeId == kTransport)
                ++j;
        }
        (void)before;
        k += fleet == nullptr ? 0 : fleet->get_Count();
        CampaignMapController::RefreshLabel(t);
    }
}

// ---- The log ----

void CampaignLog::Move(int32_t from, int32_t to, int32_t ships, float strength)
{
    GameLog::LogCampaign(String::Concat(String::Concat("computer moves "_s, Number(ships), " ships from "_s),
                                        String::Concat(Number(from), " to "_s, Number(to)),
                                        String::Concat(", strength "_s, Fixed(strength))));
}

void CampaignLog::Attack(int32_t from, int32_t to, int32_t ships, float strength, float defence)
{
    GameLog::LogCampaign(
        String::Concat(String::Concat("computer attacks "_s, Number(to), " from "_s),
                       String::Concat(Number(from), " with "_s, Number(ships)),
                       String::Concat(" ships, strength "_s, Fixed(strength), " against "_s, Fixed(defence))));
}

void CampaignLog::Purchase(int32_t type, int32_t at, int32_t cost, int32_t moneyLeft)
{
    GameLog::LogCampaign(String::Concat(String::Concat("computer buys type "_s, Number(type), " at "_s),
                                        String::Concat(Number(at), " for "_s, Number(cost)),
                                        String::Concat(", money left "_s, Number(moneyLeft))));
}

void CampaignLog::Reveal(int32_t territory)
{
    GameLog::LogCampaign(String::Concat("computer reveals territory "_s, Number(territory)));
}

void CampaignLog::TurnEnd(int32_t player, int32_t turn, int32_t money)
{
    GameLog::LogCampaign(String::Concat(String::Concat("computer player "_s, Number(player), " ends turn "_s),
                                        String::Concat(Number(turn), ", money "_s, Number(money))));
}
} // namespace Game

SCRIPT_REFLECT(Game::CampaignAiController, "Game", SCRIPT_FIELD(stateTimer), SCRIPT_FIELD(battlePending),
               SCRIPT_FIELD(state), SCRIPT_FIELD(candidates), SCRIPT_FIELD(candidateScores), SCRIPT_FIELD(candidateIds),
               SCRIPT_FIELD(chosenTerritoryId), SCRIPT_FIELD(chosenScore), SCRIPT_STATIC_FIELD(Instance),
               SCRIPT_IMPLEMENTS(Game::ICampaignPlayer), SCRIPT_METHOD(Awake), SCRIPT_METHOD(OnDestroy),
               SCRIPT_METHOD(ResetState), SCRIPT_METHOD(Update), SCRIPT_PROPERTY(battlePending),
               SCRIPT_METHOD(ContinueTurn), SCRIPT_METHOD(ScoreTerritory), SCRIPT_METHOD(ChooseTargetTerritory),
               SCRIPT_METHOD(TryUseReveal), SCRIPT_METHOD(MakeMove), SCRIPT_METHOD(BuyFleets),
               SCRIPT_METHOD(CursorTerritory), SCRIPT_METHOD(MapBusy), SCRIPT_METHOD(PlanningErrorText),
               SCRIPT_METHOD(WatchdogText));
SCRIPT_REFLECT(Game::CampaignLog, "Game", SCRIPT_METHOD(Move), SCRIPT_METHOD(Attack), SCRIPT_METHOD(Purchase),
               SCRIPT_METHOD(Reveal), SCRIPT_METHOD(TurnEnd));
