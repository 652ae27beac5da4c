#pragma once
// GameLog: the game's small static logging facility. RegisterLogHandler routes every engine log
// line to the standard output (an error also writes its stack trace); ten category loggers log
// at plain level behind a fixed prefix; Log, LogWarning and LogError log without one; ReportAssert
// and Assert log an error when their condition is false.
//
//     GameLog::RegisterLogHandler();                                   // once is enough; again is harmless
//     GameLog::LogBattle("{0} fires at {1}"_s, Args(shipName, target)); // "[battle] Valour fires at Keel"
//     GameLog::Assert(health >= 0, "negative health"_s);
//
// A text message is formatted with the arguments (composite formatting) when there are any;
// another object is logged by its text form; no message logs the prefix alone.
#include "ScriptAPI/LogType.h"
#include "scriptrt/Array.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
class LogCallback;
}

namespace Game
{
using scriptrt::Ref;

class GameLog : public System::Object
{
    SCRIPT_CLASS(GameLog, System::Object);

public:
    using Args = Ref<scriptrt::Array<Ref<System::Object>>>;

    struct Statics
    {
        Ref<QuellinEngine::LogCallback> logHandler;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    static void RegisterLogHandler();
    static void OnLogMessage(Ref<System::String> message, Ref<System::String> stackTrace, QuellinEngine::LogType type);

    // The category loggers. Units, weapons and aircraft share the "[units] " prefix.
    static void LogGame(Ref<System::Object> message, Args args = nullptr);
    static void LogBattle(Ref<System::Object> message, Args args = nullptr);
    static void LogUnit(Ref<System::Object> message, Args args = nullptr);
    static void LogWeapon(Ref<System::Object> message, Args args = nullptr);
    static void LogAircraft(Ref<System::Object> message, Args args = nullptr);
    static void LogAi(Ref<System::Object> message, Args args = nullptr);
    static void LogNetwork(Ref<System::Object> message, Args args = nullptr);
    static void LogUi(Ref<System::Object> message, Args args = nullptr);
    // The menus' screens and set-up steps.
    static void LogMenu(Ref<System::Object> message, Args args = nullptr);
    // The campaign map's events ("[campaign] ").
    static void LogCampaign(Ref<System::Object> message, Args args = nullptr);

    static void Log(Ref<System::Object> message, Args args = nullptr);
    static void LogWarning(Ref<System::Object> message, Args args = nullptr);
    static void LogError(Ref<System::Object> message, Args args = nullptr);

    static void ReportAssert(bool condition, Ref<System::String> message, bool pause);
    static void Assert(bool condition);
    static void Assert(bool condition, Ref<System::String> message);

    // The text a logger writes: the message formatted with the arguments, or its text form.
    static Ref<System::String> Compose(Ref<System::Object> message, Args args);
};
} // namespace Game
