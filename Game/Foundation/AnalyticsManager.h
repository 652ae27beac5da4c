#pragma once
// AnalyticsManager: the game's usage events (orders, turns, battle ends, option changes), each sent
// to the engine's analytics session as a custom event and, once the social SDK is initialised, to
// the social SDK's app-event log. An event is a name and at most two numbers.
//
//     AnalyticsManager::LogEvent(Events::TurnEnded(), nullptr);       // no value
//     AnalyticsManager::LogEvent(Events::GameOver(), winnerSide);       // Value1 = the side
//     AnalyticsManager::LogEventValues(name, 1.5f, 2.0f);              // Value1 and Value2
//     AnalyticsManager::LogEventDetail("Menu"_s, "Options"_s);         // "Menu_Options", no value
//
// Both sinks get the values under the keys "Value1" and "Value2"; the social log gets a value to
// sum of 0 with the parameters when the first value is present, and neither otherwise. A fault of
// a sink never reaches the caller: it becomes one warning, and a fault of the engine's sink skips
// the social one. An event before the social SDK's initialisation is not kept for it. A scene
// singleton without state of its own; main thread.
#include <cstdint>

#include "Game/Foundation/Singletons.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Nullable.h"
#include "scriptrt/String.h"

namespace Game
{
class AnalyticsManager : public SceneSingleton<AnalyticsManager>
{
    SCRIPT_CLASS(AnalyticsManager, SceneSingleton<AnalyticsManager>);

public:
    using Parameters = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::Object>>;

    // The value, when given, as the first value (a float: integers past 2^24 round).
    static void LogEvent(Ref<System::String> name, System::Nullable<int32_t> value);
    static void LogEventValues(Ref<System::String> name, System::Nullable<float> first, System::Nullable<float> second);
    // Nothing when `second` is null; else the event `first` + "_" + `second` without values.
    static void LogEventDetail(Ref<System::String> first, Ref<System::String> second);
    // The event to both sinks.
    void SendEvent(Ref<System::String> name, System::Nullable<float> first, System::Nullable<float> second);

    // The configured texts: the two parameter keys, the detail separator, the warning's prefix.
    static Ref<System::String> FirstKey();
    static Ref<System::String> SecondKey();
    static Ref<System::String> DetailSeparator();
    static Ref<System::String> WarningPrefix();
};

// The event names the game logs.
namespace AnalyticsEvents
{
Ref<System::String> QualityChanged();
Ref<System::String> InterfaceSizeChanged();
Ref<System::String> OrderGiven();
Ref<System::String> TurnEnded();
Ref<System::String> GameOver();
} // namespace AnalyticsEvents
} // namespace Game
