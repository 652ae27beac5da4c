#pragma once
// StatisticsSnapshot: the statistics record as JSON text, the form in which it travels.
//
//     Ref<StatisticsSnapshot> s = StatisticsSnapshot::New(ProfileStore::get_Instance()->get_Statistics());
//     Ref<StatisticsSnapshot> t = StatisticsSnapshot::New(downloadedText);   // kept unchanged
#include "Game/Foundation/ProfileStore.h"
#include "scriptrt/String.h"

namespace Game
{
class StatisticsSnapshot : public System::Object
{
    SCRIPT_CLASS(StatisticsSnapshot, System::Object);

public:
    Ref<System::String> Json;

    void ctor(Ref<System::String> json) { Json = json; }
    // The engine's JSON serialisation of the record.
    void ctor(Ref<ProfileStatistics> statistics);
};
} // namespace Game
