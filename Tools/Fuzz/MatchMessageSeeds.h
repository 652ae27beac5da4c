#pragma once
// The seeds of fuzz_match_messages (and of the match manager's test that reads them with their
// mutations): one received call of each of the match manager's receivers, as message bytes.
#include "Kits/Multiplayer/Protocol.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace MatchMessageReader
{
// One call of each receiver with the arguments its sender writes, as message bytes.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> Seeds()
{
    using mp::Value;
    const mp::Vector3 at{1, 0, 2};
    const std::string units =
        "{\"items\":[{\"state\":1,\"depth\":0,\"health\":80,\"position\":{\"x\":1,\"y\":0,\"z\":2},"
        "\"rotation\":{\"x\":0,\"y\":0,\"z\":0,\"w\":1},\"maxSpeed\":3,\"turningArc\":20}]}";
    const std::vector<std::pair<std::string, std::vector<Value>>> calls = {
        {"OnNextTurn", {}},
        {"OnShot",
         {int32_t(3), 90.0f, 0.5f, 2.0f, at, at, at, false, int32_t(1), "{\"items\":[{\"x\":0.1,\"y\":-0.2}]}",
          int32_t(0)}},
        {"OnDamage", {int32_t(30), at, int32_t(0), true, true, int32_t(1), int32_t(0)}},
        {"OnSelectTurret", {int32_t(1)}},
        {"OnSelectSecondary", {int32_t(0)}},
        {"OnSelectPowerUp", {int32_t(0)}},
        {"OnPickUp", {int32_t(1)}},
        {"OnSelectionAction2", {}},
        {"OnSelectObject", {int32_t(1)}},
        {"OnPickupLayout", {"{\"items\":[{\"position\":{\"x\":3,\"y\":0,\"z\":4},\"kind\":2,\"owner\":-1}]}"}},
        {"OnHudMessage", {"Ahoy"}},
        {"OnSurrender", {int32_t(2)}},
        {"OnBattleReady", {int32_t(1)}},
        {"OnBattleState",
         {"{\"initiativeCeiling\":3,\"roundNumber\":2,\"currentPlayer\":1,\"selectedIndex\":1,\"activeUnitIndex\":1}",
          units, "{\"items\":[{\"state\":1,\"counter\":2}]}", "{\"items\":[{\"owner\":0}]}",
          "{\"items\":[{\"unitIndexes\":[0]}]}", "{\"items\":[10,20]}"}},
        {"OnGamerId", {int32_t(2), "gamer-2"}},
        {"OnSides", {int32_t(1), "gamer-1", int32_t(3), "gamer-2"}},
        {"OnMatchId", {"0123456789abcdef0123456789abcdef"}},
        {"OnPlayerSide", {int32_t(1), int32_t(3)}},
        {"OnChatLine", {int32_t(2), "ahoy"}},
        {"OnTyping", {true}},
    };
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    for (const auto& [method, arguments] : calls)
        seeds.emplace_back(method, mp::Protocol::Encode(mp::Protocol::RemoteCallReceived{2, 1, method, arguments}));
    return seeds;
}
} // namespace MatchMessageReader
