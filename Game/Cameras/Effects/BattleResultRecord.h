#pragma once
// BattleResultRecord: what an online battle's end sends to the backend, filled at game over.
// SameResult compares two records on the fields that identify a result (up to the duration);
// the fields after it (won, profile level, score, faction) do not take part.
//
//     if (!BattleResultRecord::SameResult(lastSent, record)) Submit(record);
#include <cstdint>

#include "scriptrt/DateTime.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class BattleResultRecord : public System::Object
{
    SCRIPT_CLASS(BattleResultRecord, System::Object);

public:
    Ref<System::String> levelKey;
    Ref<System::String> winnerName;
    bool isDraw;
    Ref<System::String> levelSceneName;
    int32_t rounds;
    int32_t roundLimit;
    int32_t playerValue;
    System::DateTime startTime;
    System::DateTime endTime; // UTC
    int32_t durationSeconds;  // whole seconds
    bool won;
    int32_t profileLevel;
    int32_t score;
    int32_t faction;

    void ctor() {}
    // Field by field up to the duration; texts by ordinal equality (null equals only null),
    // instants by their ticks (not their kind). A missing record equals only another missing one.
    static bool SameResult(Ref<BattleResultRecord> a, Ref<BattleResultRecord> b);
};
} // namespace Game
