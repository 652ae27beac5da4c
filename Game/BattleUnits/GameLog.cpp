#include "Game/BattleUnits/GameLog.h"

#include <cstdio>
#include <string>

#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Debug;
using QuellinEngine::LogType;
using System::String;

namespace
{
Ref<String> GamePrefix()
{
    return "[game] "_s;
}
Ref<String> BattlePrefix()
{
    return "[battle] "_s;
}
Ref<String> UnitsPrefix()
{
    return "[units] "_s;
}
Ref<String> AiPrefix()
{
    return "[ai] "_s;
}
Ref<String> NetworkPrefix()
{
    return "[net] "_s;
}
Ref<String> UiPrefix()
{
    return "[ui] "_s;
}
Ref<String> MenuPrefix()
{
    return "[menu] "_s;
}

Ref<String> CampaignPrefix()
{
    return "[campaign] "_s;
}
Ref<String> AssertPrefix()
{
    return "Assertion failed: "_s;
}

void WriteLine(Ref<String> text)
{
    std::string line = text == nullptr ? std::string() : text->ToUTF8();
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void Category(Ref<String> prefix, Ref<System::Object> message, GameLog::Args args)
{
    Debug::Log(String::Concat(prefix, GameLog::Compose(message, args)));
}
} // namespace

Ref<String> GameLog::Compose(Ref<System::Object> message, Args args)
{
    if (message == nullptr)
        return String::Empty();
    if (Ref<String> text = scriptrt::As<String>(message); text != nullptr)
    {
        if (args == nullptr || args->get_Length() == 0)
            return text;
        return String::Format(text, args);
    }
    return message->ToString();
}

void GameLog::RegisterLogHandler()
{
    if (S().logHandler == nullptr)
        S().logHandler = scriptrt::Lambda(
            [](Ref<String> message, Ref<String> stackTrace, LogType type) { OnLogMessage(message, stackTrace, type); });
    // Registering again must not write every line twice.
    QuellinEngine::Application::remove_logMessageReceived(S().logHandler);
    QuellinEngine::Application::add_logMessageReceived(S().logHandler);
}

void GameLog::OnLogMessage(Ref<String> message, Ref<String> stackTrace, LogType type)
{
    WriteLine(message);
    if (type == LogType::Error)
        WriteLine(stackTrace);
}

void GameLog::LogGame(Ref<System::Object> message, Args args)
{
    Category(GamePrefix(), message, args);
}
void GameLog::LogBattle(Ref<System::Object> message, Args args)
{
    Category(BattlePrefix(), message, args);
}
void GameLog::LogUnit(Ref<System::Object> message, Args args)
{
    Category(UnitsPrefix(), message, args);
}
void GameLog::LogWeapon(Ref<System::Object> message, Args args)
{
    Category(UnitsPrefix(), message, args);
}
void GameLog::LogAircraft(Ref<System::Object> message, Args args)
{
    Category(UnitsPrefix(), message, args);
}
void GameLog::LogAi(Ref<System::Object> message, Args args)
{
    Category(AiPrefix(), message, args);
}
void GameLog::LogNetwork(Ref<System::Object> message, Args args)
{
    Category(NetworkPrefix(), message, args);
}
void GameLog::LogUi(Ref<System::Object> message, Args args)
{
    Category(UiPrefix(), message, args);
}

void GameLog::LogMenu(Ref<System::Object> message, Args args)
{
    Category(MenuPrefix(), message, args);
}

void GameLog::LogCampaign(Ref<System::Object> message, Args args)
{
    Category(CampaignPrefix(), message, args);
}

void GameLog::Log(Ref<System::Object> message, Args args)
{
    Debug::Log(Compose(message, args));
}
void GameLog::LogWarning(Ref<System::Object> message, Args args)
{
    Debug::LogWarning(Compose(message, args));
}
void GameLog::LogError(Ref<System::Object> message, Args args)
{
    Debug::LogError(Compose(message, args));
}

void GameLog::ReportAssert(bool condition, Ref<String> message, bool pause)
{
    if (condition)
        return;
    Debug::LogError(String::Concat(AssertPrefix(), message));
    if (pause)
        Debug::Break();
}

void GameLog::Assert(bool condition)
{
    ReportAssert(condition, String::Empty(), true);
}
void GameLog::Assert(bool condition, Ref<String> message)
{
    ReportAssert(condition, message, false);
}
} // namespace Game

SCRIPT_REFLECT(Game::GameLog, "Game", SCRIPT_METHOD(RegisterLogHandler), SCRIPT_METHOD(OnLogMessage),
               SCRIPT_METHOD(LogGame), SCRIPT_METHOD(LogBattle), SCRIPT_METHOD(LogUnit), SCRIPT_METHOD(LogWeapon),
               SCRIPT_METHOD(LogAircraft), SCRIPT_METHOD(LogAi), SCRIPT_METHOD(LogNetwork), SCRIPT_METHOD(LogUi),
               SCRIPT_METHOD(LogMenu), SCRIPT_METHOD(LogCampaign), SCRIPT_METHOD(Log), SCRIPT_METHOD(LogWarning),
               SCRIPT_METHOD(LogError), SCRIPT_METHOD(ReportAssert), SCRIPT_METHOD_SIG(Assert, void(bool)),
               SCRIPT_METHOD_SIG(Assert, void(bool, scriptrt::Ref<System::String>)), SCRIPT_METHOD(Compose));
