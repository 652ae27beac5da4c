#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/LoadedObjectLists.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/QuellinScene.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/CloudServices/HardwareStatsReport.h"
#include "Runtime/CloudServices/QuellinAnalytics.h"
#include "Runtime/CloudServices/QuellinConnectSettings.h"
#include "Runtime/CloudServices/Tests/ConnectTestSupport.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"

using namespace QuellinEngine::Analytics;
using namespace QuellinEngine::Connect;
using namespace connecttest;

namespace
{
class QuellinAnalyticsTest : public ConnectTest
{
protected:
    void SetUp() override
    {
        ConnectTest::SetUp();
        MakeManagers();
    }
    QuellinAnalytics& Session() { return *analytics->GetAnalytics(); }
    void Configure(const std::string& text) { GetQuellinConnectClient().listeners->DispatchConfigSections(text); }
};

bool IsLowerHex(const std::string& text)
{
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}
} // namespace

TEST_F(QuellinAnalyticsTest, LimitsOfParametersAndSize)
{
    const struct
    {
        int parameters;
        size_t stringBytes; // one string parameter named "s" of that many bytes (0: none)
        int32_t result;
    } cases[] = {
        {10, 0, kAnalyticsResultOk},
        {11, 0, kAnalyticsResultTooManyItems},
        {0, 7999, kAnalyticsResultOk},               // 1 + 7999 = 8000
        {0, 8000, kAnalyticsResultSizeLimitReached}, // 8001
    };
    for (const auto& entry : cases)
    {
        UserCustomEvent event("limits");
        for (int i = 0; i < entry.parameters; ++i)
            ASSERT_TRUE(event.AddInt(("p" + std::to_string(i)).c_str(), i));
        if (entry.stringBytes != 0)
            event.AddString("s", std::string(entry.stringBytes, 'x'));
        EXPECT_EQ(Session().SendCustomEvent(event), entry.result) << entry.parameters << " " << entry.stringBytes;
    }
}

TEST_F(QuellinAnalyticsTest, TheHourlyWindowCountsOnlyAcceptedEvents)
{
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(Session().SendCustomEventName("tick"), kAnalyticsResultOk) << i;
    EXPECT_EQ(Session().SendCustomEventName("tick"), kAnalyticsResultTooManyRequests);
    EXPECT_EQ(GetQuellinConnectClient().GetPersistentValues().customEventCount, 100u);
    AdvanceMs(3600000); // the next window
    EXPECT_EQ(Session().SendCustomEventName("tick"), kAnalyticsResultOk);
    EXPECT_EQ(GetQuellinConnectClient().GetPersistentValues().customEventCount, 1u);
    EXPECT_EQ(GetQuellinConnectClient().GetPersistentValues().customEventTime, kStartMs + 3600000);

    // A maximum of 0 still lets the first event of each window through.
    Configure("{\"analytics\":{\"events\":{\"custom_event\":{\"max_event_per_hour\":\"0\"}}}}");
    AdvanceMs(3600000);
    EXPECT_EQ(Session().SendCustomEventName("tick"), kAnalyticsResultOk);
    EXPECT_EQ(Session().SendCustomEventName("tick"), kAnalyticsResultTooManyRequests);
}

TEST_F(QuellinAnalyticsTest, TheConfigurationTurnsAnalyticsOffAndAbsentMembersKeepValues)
{
    Configure("{\"connect\":{}}");
    EXPECT_EQ(Session().events.maxNumOfItems, 10u);
    EXPECT_EQ(Session().events.maxTotalItemsSize, 8000u);
    Configure("{\"analytics\":{\"events\":{\"custom_event\":{\"max_num_of_items\":2}}}}");
    EXPECT_EQ(Session().events.maxNumOfItems, 2u);
    EXPECT_EQ(Session().events.maxEventPerHour, 100u);
    Configure("{\"analytics\":{\"enabled\":false}}");
    EXPECT_FALSE(Session().IsEnabled());
    EXPECT_EQ(Session().events.maxNumOfItems, 2u);
    UserCustomEvent event("off");
    EXPECT_EQ(Session().SendCustomEvent(event), kAnalyticsResultAnalyticsDisabled);
    EXPECT_EQ(Session().SendCustomEventName("off"), kAnalyticsResultAnalyticsDisabled);
    EXPECT_TRUE(PendingTexts().empty());
}

TEST_F(QuellinAnalyticsTest, CustomParametersInInsertionOrderWithTheirKinds)
{
    UserCustomEvent event("shop");
    EXPECT_TRUE(event.AddInt("zeta", 5));
    EXPECT_FALSE(event.AddString("zeta", "again")); // the first value stays
    EXPECT_TRUE(event.AddDouble("alpha", 0.1));
    EXPECT_TRUE(event.AddBool("mid", true));
    EXPECT_TRUE(event.AddUInt32("big", 4294967295u));
    EXPECT_TRUE(event.AddInt64("neg", static_cast<int64_t>(uint64_t(1) << 63)));
    EXPECT_TRUE(event.AddString("s", "x y"));
    EXPECT_EQ(event.GetParameterCount(), 6u);
    EXPECT_EQ(event.GetTotalSize(), 4u + 4 + 5 + 8 + 3 + 1 + 3 + 4 + 3 + 8 + 1 + 3);
    ASSERT_EQ(Session().SendCustomEvent(event), kAnalyticsResultOk);
    const std::vector<std::string> texts = PendingTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].substr(texts[0].find("\"name\"")),
              "\"name\":\"shop\",\"custom_params\":{\"zeta\":5,\"alpha\":0.1,\"mid\":true,\"big\":4294967295,"
              "\"neg\":-9223372036854775808,\"s\":\"x y\"}}");
    EXPECT_EQ(TypeOf(texts[0]), "custom");

    // Without parameters there is no "custom_params".
    ASSERT_EQ(Session().SendCustomEventName("bare"), kAnalyticsResultOk);
    EXPECT_EQ(PendingTexts()[1].find("custom_params"), std::string::npos);
}

TEST_F(QuellinAnalyticsTest, LoadingTimesAreSentWhileEnabled)
{
    QuellinAnalytics& session = Session();
    GetSceneLoadTimingCallbacks().Invoke(1.5f, 2.0f, 0.25f, 4.0f, "Harbour");
    ASSERT_EQ(PendingTexts().size(), 1u);
    EXPECT_EQ(MemberNames(PendingTexts()[0]),
              (std::vector<std::string>{"ts", "scene_name", "background_time", "integrate_time", "ts_integrate_time",
                                        "total_time"}));
    EXPECT_EQ(MemberOf(PendingTexts()[0], "ts_integrate_time"), "0.25");
    session.events.enabled = false;
    GetSceneLoadTimingCallbacks().Invoke(1.5f, 2.0f, 0.25f, 4.0f, "Harbour");
    EXPECT_EQ(PendingTexts().size(), 1u);
}

TEST_F(QuellinAnalyticsTest, TheSessionStartsWithTheConnectSessionAndLivesWhileHeld)
{
    EXPECT_EQ(analytics->GetAnalyticsIfCreated(), nullptr);
    GetGlobalCallbacks().sessionStateChanged.Invoke(1, 5, 0);
    QuellinAnalytics* session = analytics->GetAnalyticsIfCreated();
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->started);
    EXPECT_EQ(GetQuellinConnectClient().listeners->GetRefCount(), 2);
    session->Retain(); // a script handler
    Object* manager = analytics;
    SetManagerPtrInContext(ManagerContext::kQuellinAnalyticsManager, nullptr);
    Object::Destroy(manager);
    analytics = nullptr;
    EXPECT_EQ(session->GetRefCount(), 1);
    EXPECT_EQ(session->SendCustomEventName("still"), kAnalyticsResultOk);
    session->Release();
    EXPECT_EQ(GetQuellinConnectClient().listeners->GetRefCount(), 1);
}

// ---- Settings ---------------------------------------------------------------------------------------

TEST_F(QuellinAnalyticsTest, TheCloudUserIdIsKeptTakenOverOrMadeFresh)
{
    player->m_CloudProjectId = "proj";
    const std::string folder = scratch.Path() + "/Quellin/proj/Analytics";
    const struct
    {
        const char* label;
        const char* preference; // null: none stored
        const char* file;       // null: no old file
        const char* expected;   // null: a fresh identifier
    } cases[] = {
        {"fresh install", nullptr, nullptr, nullptr},
        {"kept", "0123456789abcdef0123456789abcdef", nullptr, "0123456789abcdef0123456789abcdef"},
        {"zeros replaced", "00000000000000000000000000000000", nullptr, nullptr},
        {"zeros replaced from the old file", "00000000000000000000000000000000", "{\"userid\":\"abc\",\"x\":1}", "abc"},
        {"old file", nullptr, "{\"a\":2,\"userid\":\"abc\"}", "abc"},
        {"old file without the closing quote", nullptr, "{\"userid\":\"abc", nullptr},
        {"an identifier that is no plain text", nullptr, "{\"userid\":\"a\\r\\nb\"}", nullptr},
    };
    for (const auto& entry : cases)
    {
        preferences.values.clear();
        if (entry.preference != nullptr)
            preferences.values["quellin.cloud_userid"] = entry.preference;
        std::remove((folder + "/values").c_str());
        if (entry.file != nullptr)
        {
            mkdir((scratch.Path() + "/Quellin").c_str(), 0755);
            mkdir((scratch.Path() + "/Quellin/proj").c_str(), 0755);
            mkdir(folder.c_str(), 0755);
            std::string file = entry.file;
            if (std::string(entry.label) == "an identifier that is no plain text")
                file = "{\"userid\":\"a\r\nb\"}";
            cloudtest::WriteText(folder + "/values", file);
        }
        settings->m_CloudUserId.clear();
        const std::string id = GetCloudUserId(*settings);
        if (entry.expected != nullptr)
            EXPECT_EQ(id, entry.expected) << entry.label;
        else
        {
            EXPECT_EQ(id.size(), 32u) << entry.label;
            EXPECT_TRUE(IsLowerHex(id)) << entry.label << " " << id;
            EXPECT_NE(id, "00000000000000000000000000000000") << entry.label;
        }
        EXPECT_EQ(preferences.values["quellin.cloud_userid"], id) << entry.label;
        settings->m_CloudUserId.clear();
        EXPECT_EQ(GetCloudUserId(*settings), id) << entry.label << ": the next run";
    }
}

TEST_F(QuellinAnalyticsTest, ConnectSettingsSerializeAndReset)
{
    JsonWriteTransfer writer;
    writer.Transfer(settings->m_QuellinAdsSettings, "ads");
    std::string text;
    writer.OutputToString(text, false);
    EXPECT_NE(text.find("\"m_EnabledPlatforms\":4294967295"), std::string::npos) << text;

    settings->m_Enabled = settings->m_TestMode = true;
    settings->m_QuellinAnalyticsSettings.m_Enabled = true;
    settings->m_QuellinAnalyticsSettings.m_TestMode = true;
    settings->m_QuellinAnalyticsSettings.m_TestConfigUrl = "http://127.0.0.1:1";
    settings->m_QuellinAdsSettings.m_IosGameId = "ios";
    settings->m_QuellinAdsSettings.m_EnabledPlatforms = 3;
    settings->Reset();
    EXPECT_FALSE(settings->m_Enabled);
    EXPECT_FALSE(settings->m_TestMode);
    EXPECT_FALSE(settings->m_QuellinAnalyticsSettings.m_Enabled);
    EXPECT_FALSE(settings->m_QuellinAnalyticsSettings.m_TestMode);
    EXPECT_EQ(settings->m_QuellinAnalyticsSettings.m_TestConfigUrl, "http://127.0.0.1:1");
    EXPECT_EQ(settings->m_QuellinAdsSettings.m_IosGameId, "");
    EXPECT_EQ(settings->m_QuellinAdsSettings.m_EnabledPlatforms, 0xFFFFFFFFu);
    EXPECT_FALSE(IsAdsEnabled());
}

// ---- Hardware statistics -------------------------------------------------------------------------------

TEST(HardwareStatsReport, FormValuesAreEncoded)
{
    const struct
    {
        std::string text;
        std::string encoded;
    } cases[] = {
        {"a b&c", "a+b%26c"}, {"~", "~"},
        {"\xC3", "%c3"},      {"@;:<>=?\"'/\\!#%+", "%40%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b"},
        {"\t", "%09"},        {"Apple-A9_x.y", "Apple-A9_x.y"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(UrlEncodeFormValue(entry.text), entry.encoded) << entry.text;
}

TEST_F(QuellinAnalyticsTest, TheReportIsMadeOnceAndOnlyWhenAllowedAndConfigured)
{
    static std::vector<std::string> posts;
    posts.clear();
    SetHardwareStatsPostFunction([](const std::string& url, const std::string& body) -> WWW* {
        posts.push_back(url + "?" + body);
        return nullptr;
    });
    WWW* holder = nullptr;
    // No endpoint: nothing, and nothing marked.
    SendHardwareStatsReport(holder);
    EXPECT_TRUE(posts.empty());
    EXPECT_EQ(preferences.values.count("StatsDone"), 0u);
    SetHardwareStatsEndpoint({"https://stats.test", "0123456789012345678901234567"});
    // Submission off: nothing.
    player->m_SubmitAnalytics = false;
    SendHardwareStatsReport(holder);
    EXPECT_TRUE(posts.empty());
    EXPECT_EQ(preferences.values.count("StatsDone"), 0u);
    player->m_SubmitAnalytics = true;
    player->m_CloudProjectId = "";
    g_Device.hasGraphicsDevice = false;
    SendHardwareStatsReport(holder);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(preferences.values["StatsDone"], "yes");
    const std::string& post = posts[0];
    EXPECT_EQ(post.rfind("https://stats.test/HWStats.cgi?os=", 0), 0u) << post;
    EXPECT_NE(post.find("&gfxversion=OpenGL+ES+3.0+Apple&gfxdriver=A9&gfxshader=35&gfxtex="), std::string::npos)
        << post;
    EXPECT_EQ(post.find("&gfxapi="), std::string::npos);
    EXPECT_EQ(post.find("&projectId="), std::string::npos);
    EXPECT_NE(post.find("&localProjectId="), std::string::npos);
    EXPECT_NE(post.find("&screen=750+x+1334&dpi=326&platform="), std::string::npos) << post;
    const size_t hash = post.find("&hash=");
    ASSERT_NE(hash, std::string::npos);
    EXPECT_TRUE(IsLowerHex(post.substr(hash + 6, 32)));
    EXPECT_EQ(post.substr(hash + 38, 7), "&appId=");
    // A second start-up sends nothing.
    SendHardwareStatsReport(holder);
    EXPECT_EQ(posts.size(), 1u);
    SetHardwareStatsPostFunction(nullptr);
    SetHardwareStatsEndpoint({});
}

TEST_F(QuellinAnalyticsTest, EachLoadedSceneWithANameIsReported)
{
    RuntimeSceneManager::Initialize();
    build->m_Scenes = {"Assets/Menu.quellin", "Assets/Harbour.quellin"};
    QuellinAnalytics& session = Session();
    (void)session;
    QuellinScene* named = GetRuntimeSceneManager()->CreateScene("Assets/Harbour.quellin", "", 1);
    QuellinScene* unnamed = GetRuntimeSceneManager()->CreateScene("", "", -1);
    LoadedObjectLists objects;
    GetGlobalCallbacks().sceneLoadedAfterAwake.Invoke(unnamed->GetHandle(), objects, 0);
    GetGlobalCallbacks().sceneLoadedAfterAwake.Invoke(987654, objects, 0); // no such scene
    EXPECT_TRUE(PendingTexts().empty());
    GetGlobalCallbacks().sceneLoadedAfterAwake.Invoke(named->GetHandle(), objects, 1);
    ASSERT_EQ(PendingTexts().size(), 1u);
    const std::string text = PendingTexts()[0];
    EXPECT_EQ(text.substr(text.find("\"name\"")),
              "\"name\":\"quellin.sceneLoad\",\"custom_params\":{\"level_name\":\"" + std::string(named->GetName()) +
                  "\",\"level_num\":1,\"total_levels\":2}}");
    EXPECT_STRNE(named->GetName(), "");
    RuntimeSceneManager::Cleanup();
}
