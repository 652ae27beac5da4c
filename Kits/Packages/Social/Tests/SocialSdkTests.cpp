// The social package: initialisation calls its callback once, events before it are dropped with a
// warning, and every app event is one "[social] " log line with its value to sum and parameters.
#include <gtest/gtest.h>

#include <string>

#include "Kits/Packages/Social/SocialSdk.h"
#include "Runtime/Player/EngineStartup.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Box.h"

namespace
{
using scriptrt::Ref;
using Social::SocialSdk;
using System::String;

const testing::Environment* const s_Engine = AddEngineTestEnvironment(EngineStartupOptions::ScriptingWithGameImages());

class SocialSdkTest : public testing::Test
{
protected:
    void SetUp() override { SocialSdk::Reset(); }
    void TearDown() override { SocialSdk::Reset(); }
};

Ref<SocialSdk::Parameters> Params(std::initializer_list<std::pair<const char*, Ref<System::Object>>> entries)
{
    Ref<SocialSdk::Parameters> p = SocialSdk::Parameters::New();
    for (const auto& [key, value] : entries)
        p->Add(String::FromUTF8(key), value);
    return p;
}

TEST_F(SocialSdkTest, InitialisationCallsItsCallbackOnceAndActivationNeedsIt)
{
    LogRecorder log;
    int calls = 0;
    SocialSdk::ActivateApp();
    EXPECT_EQ(log.Count(kLogTypeWarning, "activation before initialisation"), 1u);
    EXPECT_FALSE(SocialSdk::get_IsInitialized());

    SocialSdk::Init(Ref<Social::InitDelegate>(scriptrt::Lambda([&] { ++calls; })), nullptr);
    EXPECT_TRUE(SocialSdk::get_IsInitialized());
    EXPECT_EQ(calls, 1);
    SocialSdk::Init(Ref<Social::InitDelegate>(scriptrt::Lambda([&] { ++calls; })), nullptr);
    EXPECT_EQ(calls, 1) << "a second initialisation changes nothing";
    EXPECT_EQ(log.Count(kLogTypeWarning, "already initialised"), 1u);

    SocialSdk::ActivateApp();
    EXPECT_TRUE(SocialSdk::S().activated);
    EXPECT_EQ(log.Count("[social] app activated"), 1u);
    EXPECT_FALSE(SocialSdk::get_IsLoggedIn());
}

TEST_F(SocialSdkTest, AnEventBeforeInitialisationIsDroppedNotKept)
{
    LogRecorder log;
    SocialSdk::LogAppEvent("Early"_s, nullptr, nullptr);
    EXPECT_EQ(log.Count(kLogTypeWarning, "dropped: Early"), 1u);
    SocialSdk::Init(nullptr, nullptr);
    EXPECT_EQ(SocialSdk::S().eventCount, 0);
    EXPECT_EQ(log.Count("[social] event"), 0u);
}

TEST_F(SocialSdkTest, EventLines)
{
    struct Case
    {
        const char* name;
        System::Nullable<float> sum;
        Ref<SocialSdk::Parameters> parameters;
        const char* line;
    };
    const Case cases[] = {
        {"Plain", nullptr, nullptr, "[social] event Plain"},
        {"Summed", 0.0f, nullptr, "[social] event Summed sum 0"},
        {"OneValue", 0.0f, Params({{"Value1", scriptrt::Box(7.0f)}}), "[social] event OneValue sum 0 Value1=7"},
        {"TwoValues", 0.0f, Params({{"Value1", scriptrt::Box(0.3f)}, {"Value2", scriptrt::Box(-2.5f)}}),
         "[social] event TwoValues sum 0 Value1=0.3 Value2=-2.5"},
        {"NullValue", nullptr, Params({{"Value1", nullptr}}), "[social] event NullValue Value1=null"},
        {"Text", nullptr, Params({{"Where", "harbour"_s}}), "[social] event Text Where=harbour"},
    };
    SocialSdk::Init(nullptr, nullptr);
    LogRecorder log;
    for (const Case& c : cases)
        SocialSdk::LogAppEvent(String::FromUTF8(c.name), c.sum, c.parameters);
    ASSERT_EQ(log.lines.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(log.lines[i].message, cases[i].line) << cases[i].name;
    EXPECT_EQ(SocialSdk::S().eventCount, int32_t(std::size(cases)));
}

TEST_F(SocialSdkTest, AnEventWithoutANameIsAnArgumentError)
{
    SocialSdk::Init(nullptr, nullptr);
    EXPECT_THROW(SocialSdk::LogAppEvent(String::Empty(), nullptr, nullptr), scriptrt::Catch<System::ArgumentException>);
    EXPECT_THROW(SocialSdk::LogAppEvent(nullptr, nullptr, nullptr), scriptrt::Catch<System::ArgumentException>);
    EXPECT_EQ(SocialSdk::S().eventCount, 0);
}
} // namespace
