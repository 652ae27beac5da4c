// The game log: the category prefixes, composite formatting, non-text messages, assertions and
// the handler that copies each engine log line to the standard output once.
#include <string>

#include <gtest/gtest.h>

#include "Game/BattleUnits/GameLog.h"
#include "Game/BattleUnits/ScenePointRecord.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Box.h"
#include "scriptrt/String.h"

namespace
{
using Game::GameLog;
using scriptrt::Ref;
using System::String;

GameLog::Args Args(std::initializer_list<Ref<System::Object>> values)
{
    auto args = scriptrt::Array<Ref<System::Object>>::New(int64_t(values.size()));
    int32_t i = 0;
    for (const Ref<System::Object>& v : values)
        (*args)[i++] = v;
    return args;
}

TEST(GameLog, CategoryLoggersUseTheirPrefixes)
{
    using Logger = void (*)(Ref<System::Object>, GameLog::Args);
    struct Case
    {
        Logger logger;
        const char* prefix;
    } cases[] = {
        {&GameLog::LogGame, "[game] "},         {&GameLog::LogBattle, "[battle] "},  {&GameLog::LogUnit, "[units] "},
        {&GameLog::LogWeapon, "[units] "},      {&GameLog::LogAircraft, "[units] "}, {&GameLog::LogAi, "[ai] "},
        {&GameLog::LogNetwork, "[net] "},       {&GameLog::LogUi, "[ui] "},          {&GameLog::LogMenu, "[menu] "},
        {&GameLog::LogCampaign, "[campaign] "},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        c.logger("{0} fires at {1:F1}"_s, Args({"Valour"_s, scriptrt::Box(2.25f)}));
        c.logger(nullptr, nullptr);
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[0].message, std::string(c.prefix) + "Valour fires at 2.3");
        EXPECT_EQ(log.lines[0].type, kLogTypeLog);
        EXPECT_EQ(log.lines[1].message, c.prefix);
    }
}

TEST(GameLog, MessagesOtherThanTextAndLevels)
{
    LogRecorder log;
    GameLog::LogBattle(scriptrt::Box(42), nullptr);
    GameLog::Log("{0} and {0}"_s, Args({scriptrt::Box(7)}));
    GameLog::LogWarning("braces {0} without arguments stay"_s);
    GameLog::LogError("lost"_s);
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(log.lines[0].message, "[battle] 42");
    EXPECT_EQ(log.lines[1].message, "7 and 7");
    EXPECT_EQ(log.lines[2].message, "braces {0} without arguments stay");
    EXPECT_EQ(log.lines[2].type, kLogTypeWarning);
    EXPECT_EQ(log.lines[3].type, kLogTypeError);
}

TEST(GameLog, AssertionsLogOnlyWhenFalse)
{
    LogRecorder log;
    GameLog::Assert(true);
    GameLog::Assert(true, "fine"_s);
    EXPECT_EQ(log.lines.size(), 0u);
    GameLog::Assert(false, "health below zero"_s);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].type, kLogTypeError);
    EXPECT_NE(log.lines[0].message.find("health below zero"), std::string::npos);
}

size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The engine's own player log may write to the standard output too, so the handler's share is the
// difference against the same lines logged without it.
std::string LogTwoLines()
{
    testing::internal::CaptureStdout();
    QuellinEngine::Debug::Log("turn 3 begins"_s);
    QuellinEngine::Debug::LogError("a sunk ship moved"_s);
    return testing::internal::GetCapturedStdout();
}

TEST(GameLog, TheHandlerWritesEachEngineLineOnceToStandardOutput)
{
    const std::string without = LogTwoLines();
    GameLog::RegisterLogHandler();
    GameLog::RegisterLogHandler(); // registering again must not double the lines
    const std::string with = LogTwoLines();
    QuellinEngine::Application::remove_logMessageReceived(GameLog::S().logHandler);
    EXPECT_EQ(Occurrences(with, "turn 3 begins\n"), Occurrences(without, "turn 3 begins\n") + 1) << with;
    EXPECT_EQ(Occurrences(with, "a sunk ship moved\n"), Occurrences(without, "a sunk ship moved\n") + 1) << with;
    const std::string after = LogTwoLines();
    EXPECT_EQ(Occurrences(after, "turn 3 begins\n"), Occurrences(without, "turn 3 begins\n"));
}

TEST(ScenePointRecord, KeepsItsValues)
{
    Ref<Game::ScenePointRecord> point = Game::ScenePointRecord::New(1.5f, 0.0f, -4.0f, 3, nullptr);
    EXPECT_EQ(point->number, 3);
    EXPECT_EQ(point->get_position().z, -4.0f);
    EXPECT_EQ(point->pointObject, nullptr);
}
} // namespace
