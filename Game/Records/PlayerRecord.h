#pragma once
// PlayerRecord: one player of the current game, in turn order in the central state's `players`.
// A new record holds zeros, false, nulls and a grey colour; its creators (the start-up's default players, the
// set-up flows, the online room, a loaded save) fill it, `shipTypeStats` with one counter per
// ship type (NewShipTypeStats).
//
//     Ref<PlayerRecord> p = PlayerRecord::New();
//     p->faction = 3; p->side = 1; p->kind = PlayerRecord::kComputer;
//     p->shipTypeStats = PlayerRecord::NewShipTypeStats();
#include <cstdint>

#include "Game/Records/ShipData.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Color.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace Game
{
class PlayerRecord : public System::Object
{
    SCRIPT_CLASS(PlayerRecord, System::Object);

public:
    static constexpr int32_t kComputer = 1;
    static constexpr int32_t kHuman = 2; // a human on this device

    int32_t index; // 0 or 1; compared with the winner's index
    scriptrt::Ref<System::String> label;
    int32_t slot; // -1 for a new player
    scriptrt::Ref<System::String> name;
    int32_t money;
    int32_t faction; // 0-4: the faction colour and flag
    int32_t side;    // players of different sides are enemies
    int32_t kind;    // kComputer or kHuman
    QuellinEngine::Color colour;
    int32_t scoutPoints;
    int32_t campaignScore;
    scriptrt::Ref<scriptrt::Array<int32_t>> shipTypeStats; // one counter per ship type
    // The power-ups held: the pickups' behaviours, in the order they were collected.
    scriptrt::Ref<System::Collections::Generic::List<scriptrt::Ref<QuellinEngine::CodeBehaviour>>> powerUps;
    scriptrt::Ref<System::Collections::Generic::List<scriptrt::Ref<ShipData>>> battleShips;
    bool inBattle; // players not in battle are skipped by the turn order
    bool attacker;

    // Counters at 0 and the engine's grey (0.5, 0.5, 0.5, 1), so a record read from an old save
    // that lacks a colour still shows one.
    void ctor()
    {
        index = 0;
        money = 0;
        scoutPoints = 0;
        campaignScore = 0;
        colour = QuellinEngine::Color(0.5f, 0.5f, 0.5f, 1.0f);
    }

    // A zeroed counter array with one entry per value of the ship-type enumeration.
    static scriptrt::Ref<scriptrt::Array<int32_t>> NewShipTypeStats();
};
} // namespace Game
