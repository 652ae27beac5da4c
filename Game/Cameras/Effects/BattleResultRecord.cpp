#include "Game/Cameras/Effects/BattleResultRecord.h"

#include "scriptrt/Reflect.h"

namespace Game
{
bool BattleResultRecord::SameResult(Ref<BattleResultRecord> a, Ref<BattleResultRecord> b)
{
    if (a == nullptr || b == nullptr)
        return a == nullptr && b == nullptr;
    return System::String::Equals(a->levelKey, b->levelKey) && System::String::Equals(a->winnerName, b->winnerName) &&
           a->isDraw == b->isDraw && System::String::Equals(a->levelSceneName, b->levelSceneName) &&
           a->rounds == b->rounds && a->roundLimit == b->roundLimit && a->playerValue == b->playerValue &&
           a->startTime.get_Ticks() == b->startTime.get_Ticks() && a->endTime.get_Ticks() == b->endTime.get_Ticks() &&
           a->durationSeconds == b->durationSeconds;
}
} // namespace Game

SCRIPT_REFLECT(Game::BattleResultRecord, "Game", SCRIPT_FIELD(levelKey), SCRIPT_FIELD(winnerName), SCRIPT_FIELD(isDraw),
               SCRIPT_FIELD(levelSceneName), SCRIPT_FIELD(rounds), SCRIPT_FIELD(roundLimit), SCRIPT_FIELD(playerValue),
               SCRIPT_FIELD(startTime), SCRIPT_FIELD(endTime), SCRIPT_FIELD(durationSeconds), SCRIPT_FIELD(won),
               SCRIPT_FIELD(profileLevel), SCRIPT_FIELD(score), SCRIPT_FIELD(faction), SCRIPT_METHOD(ctor),
               SCRIPT_METHOD(SameResult), SCRIPT_SERIALIZABLE);
