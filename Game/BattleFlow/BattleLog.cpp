#include "Game/BattleFlow/BattleLog.h"

#include <cmath>
#include <cstdio>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleUnits/GameLog.h"
#include "ScriptAPI/Debug.h"
#include "Game/Foundation/ProfileStore.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using System::String;

void BattleLog::Attach(Ref<BattleManager> battle)
{
    if (battle == nullptr || manager == battle)
        return;
    Detach();
    manager = battle;
    manager->AddView(Ref<IBattleView>(this));
    BattleManager::add_RoundEnded(scriptrt::Bind<&BattleLog::OnRoundEnded>(this));
}

void BattleLog::Detach()
{
    if (manager == nullptr)
        return;
    BattleManager::remove_RoundEnded(scriptrt::Bind<&BattleLog::OnRoundEnded>(this));
    manager->RemoveView(Ref<IBattleView>(this));
    manager = nullptr;
}

std::string BattleLog::Fixed(float value, int32_t decimals)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", int(decimals), double(value));
    std::string out = text;
    // A value that rounds to zero is written as zero, whatever its sign.
    if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos)
        out.erase(0, 1);
    return out;
}

std::string BattleLog::Point(Vector3 at)
{
    return "(" + Fixed(at.x, 1) + ", " + Fixed(at.y, 1) + ", " + Fixed(at.z, 1) + ")";
}

std::string BattleLog::OrderKindName(int32_t kind)
{
    switch (kind)
    {
        case OrderPackage::kShipMove: return "move";
        case OrderPackage::kTurretAim: return "fire";
        case OrderPackage::kPowerUp: return "power-up";
        case OrderPackage::kLauncher: return "launch";
        default: return "kind " + std::to_string(kind);
    }
}

std::string BattleLog::Quoted(Ref<String> text)
{
    return "\"" + (text == nullptr ? std::string() : text->ToUTF8()) + "\"";
}

void BattleLog::Write(const std::string& line)
{
    GameLog::LogBattle(String::FromUTF8(line));
}

int32_t BattleLog::UnitIndex(Ref<BattleUnit> unit)
{
    if (unit == nullptr || manager == nullptr)
        return -1;
    return manager->units->IndexOf(unit->get_gameObject());
}

void BattleLog::WriteFleets()
{
    if (fleetsWritten || manager == nullptr)
        return;
    fleetsWritten = true;
    const int32_t count = manager->unitComponents->get_Count();
    sunk = scriptrt::Array<bool>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<BattleUnit> unit = manager->unitComponents->get_Item(i);
        if (unit == nullptr || unit->data == nullptr)
        {
            Write("unit " + std::to_string(i) + " missing");
            continue;
        }
        Write("unit " + std::to_string(i) + " player " + std::to_string(unit->data->owner) + " type " +
              std::to_string(unit->data->typeId) + " " + Quoted(unit->data->name) + " hp " +
              std::to_string(unit->data->health) + " initiative " + std::to_string(unit->Initiative()) + " at " +
              Point(unit->get_transform()->get_position()));
    }
}

void BattleLog::CheckSinkings()
{
    if (manager == nullptr || sunk == nullptr)
        return;
    const int32_t count = std::min(manager->unitComponents->get_Count(), sunk->get_Length());
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<BattleUnit> unit = manager->unitComponents->get_Item(i);
        if ((*sunk)[i] || unit == nullptr || !unit->IsOutOfPlay())
            continue;
        (*sunk)[i] = true;
        const int32_t owner = unit->data == nullptr ? -1 : unit->data->owner;
        Write(std::string(unit->state == BattleUnit::kDestroyed ? "sunk" : "left the battle") + " unit " +
              std::to_string(i) + " " + Quoted(unit->data == nullptr ? nullptr : unit->data->name) + " player " +
              std::to_string(owner));
    }
}

void BattleLog::OnRoundEnded(bool ended)
{
    if (manager == nullptr || manager->gameOver)
        return;
    CheckSinkings();
    Write("round " + std::to_string(manager->roundNumber + 1) + " ended");
}

void BattleLog::ShowTurnBanner(int32_t playerNumber, Ref<String> unitName, int32_t round, int32_t roundLimit,
                               int32_t faction)
{
    WriteFleets();
    CheckSinkings();
    ++turnCount;
    int32_t index = -1;
    if (manager != nullptr && manager->activeUnit != nullptr)
        index = manager->units->IndexOf(manager->activeUnit);
    Write("turn " + std::to_string(turnCount) + " round " + std::to_string(round) + "/" + std::to_string(roundLimit) +
          " player " + std::to_string(playerNumber - 1) + " unit " + std::to_string(index) + " " + Quoted(unitName));
}

void BattleLog::OrderIssued(OrderPackage order)
{
    std::string line = "order " + OrderKindName(order.kind);
    if (order.kind == OrderPackage::kPowerUp)
    {
        Ref<PowerUp> used = manager == nullptr ? nullptr : manager->selectedPowerUp;
        line += " kind " + std::to_string(used == nullptr ? 0 : used->kind);
    }
    line += " heading " + Fixed(order.heading, 1) + " power " + Fixed(order.power, 2);
    if (order.kind == OrderPackage::kTurretAim)
        line += " target " + Point(order.aimPoint);
    else if (order.kind == OrderPackage::kLauncher)
        line += " target " + Point(order.targetPosition); // where the flight goes; launches aim no gun
    else if (order.kind == OrderPackage::kPowerUp)
        line += " target " +
                (order.targetIndex >= 0 ? "unit " + std::to_string(order.targetIndex) : Point(order.targetPosition));
    Write(line);
}

void BattleLog::DamageRelayed(DamagePackage package)
{
    Ref<GameObject> hit = package.damageObject;
    Ref<BattleUnit> unit = hit == nullptr ? nullptr : hit->GetComponentInParent<BattleUnit>();
    std::string line;
    if (unit == nullptr || unit->data == nullptr)
        line = "damage object " + Quoted(hit == nullptr ? nullptr : hit->get_name()) + " amount " +
               std::to_string(package.damage);
    else
        line = "damage unit " + std::to_string(UnitIndex(unit)) + " " + Quoted(unit->data->name) +
               (hit != unit->get_gameObject() ? " part " + Quoted(hit->get_name()) : "") + " amount " +
               std::to_string(package.damage) + " hp " + std::to_string(unit->data->health);
    Write(line);
    CheckSinkings();
}

void BattleLog::ShowPickUpNotice(int32_t powerUpKind)
{
    Write("pickup player " + std::to_string(manager == nullptr ? -1 : manager->currentPlayer) + " kind " +
          std::to_string(powerUpKind));
}

void BattleLog::ShowPowerUpPanel()
{
    Ref<PowerUp> chosen = manager == nullptr ? nullptr : manager->selectedPowerUp;
    Write("power-up chosen player " + std::to_string(manager == nullptr ? -1 : manager->currentPlayer) + " kind " +
          std::to_string(chosen == nullptr ? 0 : chosen->kind));
}

void BattleLog::ShowPowerUpRefused(int32_t powerUpKind, Ref<String> term)
{
    Write("power-up refused player " + std::to_string(manager == nullptr ? -1 : manager->currentPlayer) + " kind " +
          std::to_string(powerUpKind) + " " + Quoted(term));
}

void BattleLog::ShowPowerUpCancelled(int32_t powerUpKind)
{
    Write("power-up cancelled player " + std::to_string(manager == nullptr ? -1 : manager->currentPlayer) + " kind " +
          std::to_string(powerUpKind));
}

void BattleLog::ShowMessage(Ref<String> message, bool show)
{
    Write(show ? "message " + Quoted(message) : std::string("message hidden"));
}

void BattleLog::ShowConnectionPanel(bool shown, Ref<String> title, Ref<String> text)
{
    QuellinEngine::Debug::Log(
        String::FromUTF8(shown ? "[online] panel shown " + Quoted(title) : std::string("[online] panel hidden")));
}

void BattleLog::ShowNotice(Ref<String> text)
{
    QuellinEngine::Debug::Log(String::FromUTF8("[online] notice " + Quoted(text)));
}

void BattleLog::ShowGameOver(int32_t winnerSide, Ref<scriptrt::Array<int32_t>> scoresAtEnd)
{
    CheckSinkings();
    auto list = [](Ref<scriptrt::Array<int32_t>> values) {
        std::string text = "[";
        for (int32_t i = 0; values != nullptr && i < values->get_Length(); ++i)
            text += (i == 0 ? "" : ", ") + std::to_string((*values)[i]);
        return text + "]";
    };
    Write("game over winner side " + std::to_string(winnerSide) + " after " +
          std::to_string(manager == nullptr ? 0 : manager->roundNumber) + " rounds scores " + list(scoresAtEnd) +
          " after accounting " + list(manager == nullptr ? nullptr : manager->scores) + " profile points " +
          std::to_string(ProfileStore::get_Instance()->get_Points()));
}

void BattleLog::ShowLevelUp(int32_t oldLevel, int32_t newLevel)
{
    // Only a rise is a rank-up; two calls before the notice comes up make one step from the first
    // rank to the last.
    if (newLevel <= oldLevel)
        return;
    if (rankBefore < 0)
        rankBefore = oldLevel;
    rankAfter = newLevel;
}

void BattleLog::AdvanceLevelUp()
{
    if (rankBefore < 0)
        return;
    Write("rank up level " + std::to_string(rankBefore) + " to " + std::to_string(rankAfter));
    rankBefore = rankAfter = -1;
}
} // namespace Game

SCRIPT_REFLECT(Game::BattleLog, "Game", SCRIPT_FIELD(manager), SCRIPT_FIELD(fleetsWritten), SCRIPT_FIELD(turnCount),
               SCRIPT_FIELD(sunk), SCRIPT_FIELD(rankBefore), SCRIPT_FIELD(rankAfter), SCRIPT_METHOD(Attach),
               SCRIPT_METHOD(Detach), SCRIPT_METHOD(OnRoundEnded), SCRIPT_IMPLEMENTS(Game::IBattleView));
