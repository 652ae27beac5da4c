#include <gtest/gtest.h>

#include <atomic>

#include "Runtime/Assets/Misc/BackgroundJobQueue.h"
#include "Runtime/CloudServices/ConnectConfig.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Tests/Support/LogRecorder.h"

using namespace QuellinEngine::Connect;

namespace
{
ConfigValue ReadConnect(const std::string& text, ConfigValue value = ConfigValue())
{
    JsonReadTransfer reader(text.c_str(), text.size(), 0, MemLabelIdentifier(kMemTempAlloc));
    ReadConnectSection(reader, value);
    return value;
}

std::vector<int32_t> Retries(const std::string& list)
{
    return ReadConnect("{\"connect\":{\"session\":{\"dispatch_retry_in_sec\":" + list + "}}}")
        .session.dispatchRetryInSec;
}

std::atomic<int> s_Updates{0};
void CountUpdate()
{
    ++s_Updates;
}

int s_Calls = 0;
void CountSection(const char*, JsonReadTransfer&)
{
    ++s_Calls;
}
} // namespace

TEST(ConnectConfig, ADocumentWithoutTheSectionKeepsEveryDefault)
{
    for (const char* text : {"{}", "{\"connect\":5}", "not json", "{\"analytics\":{\"enabled\":false}}"})
    {
        const ConfigValue value = ReadConnect(text);
        EXPECT_TRUE(value.enabled) << text;
        EXPECT_EQ(value.protocolVersion, -1) << text;
        EXPECT_EQ(value.session.resumeTimeoutInSec, 1800) << text;
        EXPECT_EQ(value.session.grouping.maxNumInQueue, 300u) << text;
        EXPECT_EQ(value.session.grouping.archivedSessionExpiryTimeInSec, 2592000u) << text;
        EXPECT_EQ(value.session.dispatchRetryInSec, (std::vector<int32_t>{1, 2, 30, 60, 120, 300})) << text;
    }
}

TEST(ConnectConfig, TheSectionsValuesReplaceOnlyWhatTheyName)
{
    const ConfigValue value = ReadConnect(
        "{\"connect\":{\"enabled\":false,\"events_end_point\":\"http://e/v1/events\",\"protocol_version\":2,"
        "\"app_running_event_timeout_in_sec\":\"90\",\"session\":{\"resume_timeout_in_sec\":0,"
        "\"grouping\":{\"max_num_in_queue\":7,\"max_timeout_in_sec\":3}}}}");
    EXPECT_FALSE(value.enabled);
    EXPECT_EQ(value.eventsEndPoint, "http://e/v1/events");
    EXPECT_EQ(value.eventsNewEndPoint, "");
    EXPECT_EQ(value.protocolVersion, 2);
    EXPECT_EQ(value.appRunningEventTimeoutInSec, 90u);
    // 0 is no timeout: the current one stays.
    EXPECT_EQ(value.session.resumeTimeoutInSec, 1800);
    EXPECT_EQ(value.session.grouping.maxNumInQueue, 7u);
    EXPECT_EQ(value.session.grouping.maxTimeoutInSec, 3u);
    EXPECT_EQ(value.session.grouping.maxNumInGroup, 30u);
    EXPECT_EQ(ReadConnect("{\"connect\":{\"session\":{\"resume_timeout_in_sec\":60}}}").session.resumeTimeoutInSec, 60);
}

TEST(ConnectConfig, RetryListsDropZerosAndKeepAtMostTwenty)
{
    std::string twentyFive = "[";
    std::vector<int32_t> firstTwenty;
    for (int i = 1; i <= 25; ++i)
    {
        twentyFive += (i > 1 ? "," : "") + std::to_string(i);
        if (i <= 20)
            firstTwenty.push_back(i);
    }
    twentyFive += "]";
    const std::vector<int32_t> defaults{1, 2, 30, 60, 120, 300};
    const struct
    {
        std::string list;
        std::vector<int32_t> expected;
    } cases[] = {
        {"[0, 5, 0, 10]", {5, 10}}, {"[0, 0]", defaults}, {"[]", defaults}, {"7", defaults}, {twentyFive, firstTwenty},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(Retries(entry.list), entry.expected) << entry.list;
}

TEST(ConfigListenerMap, SectionsGoToTheirSubscribersAndTheSixtyFifthIsRefused)
{
    ConfigListenerMap* map = ConfigListenerMap::Create();
    LogRecorder log;
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(map->RegisterSectionCallback("connect", &CountSection));
    EXPECT_FALSE(map->RegisterSectionCallback("connect", &CountSection));
    EXPECT_EQ(log.Count("Callback registration failed. Increase kMaxCallback."), 1u);
    s_Calls = 0;
    map->DispatchConfigSections("{\"prefs\":{}}");
    EXPECT_EQ(s_Calls, 0);
    map->DispatchConfigSections("{\"connect\":{}}");
    EXPECT_EQ(s_Calls, 64);
    map->UnregisterSectionCallback("connect", &CountSection);
    map->DispatchConfigSections("{\"connect\":{}}");
    EXPECT_EQ(s_Calls, 64 + 63);
    map->Retain();
    map->Release();
    EXPECT_EQ(map->GetRefCount(), 1);
    map->Release();
}

TEST(RemoteSettingsStore, FiveKindsOfPreferenceAndOneNotification)
{
    GetBackgroundJobQueue().Start(false);
    GetBackgroundJobQueue().RunMainThreadCallbacks();
    SetRemoteSettingsUpdateFunction(&CountUpdate);
    s_Updates = 0;
    RemoteSettingsStore store;
    const std::string text =
        "{\"prefs\":{\"a\":1,\"b\":2.5,\"c\":true,\"d\":\"x\",\"e\":null,\"f\":5000000000,\"a\":9}}";
    JsonReadTransfer reader(text.c_str(), text.size(), 0, MemLabelIdentifier(kMemTempAlloc));
    store.ReadPrefsSection(reader);
    GetBackgroundJobQueue().RunMainThreadCallbacks();
    EXPECT_EQ(s_Updates.load(), 1);
    EXPECT_EQ(store.GetKeys(), (std::vector<std::string>{"a", "b", "c", "d"}));
    RemoteSettingValue value;
    ASSERT_TRUE(store.Get("a", value));
    EXPECT_EQ(value.type, RemoteSettingValue::kInt);
    EXPECT_EQ(value.intValue, 1);
    ASSERT_TRUE(store.Get("b", value));
    EXPECT_EQ(value.type, RemoteSettingValue::kFloat);
    EXPECT_EQ(value.floatValue, 2.5);
    ASSERT_TRUE(store.Get("c", value));
    EXPECT_EQ(value.type, RemoteSettingValue::kBool);
    EXPECT_TRUE(value.boolValue);
    ASSERT_TRUE(store.Get("d", value));
    EXPECT_EQ(value.type, RemoteSettingValue::kString);
    EXPECT_EQ(value.text, "x");
    EXPECT_FALSE(store.HasKey("e"));
    EXPECT_FALSE(store.HasKey("f"));

    // A read without the section keeps the store and tells nobody.
    const std::string without = "{\"connect\":{}}";
    JsonReadTransfer other(without.c_str(), without.size(), 0, MemLabelIdentifier(kMemTempAlloc));
    store.ReadPrefsSection(other);
    GetBackgroundJobQueue().RunMainThreadCallbacks();
    EXPECT_EQ(s_Updates.load(), 1);
    EXPECT_EQ(store.GetCount(), 4u);
    SetRemoteSettingsUpdateFunction(nullptr);
}
