// End to end: the connect client in test mode against the loopback server: the configuration is
// downloaded with its entity tag (the next run asks with "If-None-Match" and gets 304), its
// preferences reach the store with one notification, its grouping reaches the archive, and the
// session's events arrive in format 1 with the common header. Bounded: each wait is bounded by
// PumpUntil's 5 seconds; a normal run takes well under one.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/CloudServices/QuellinAnalytics.h"
#include "Runtime/CloudServices/QuellinConnectService.h"
#include "Runtime/CloudServices/QuellinConnectSettings.h"
#include "Runtime/CloudServices/Tests/ConnectTestSupport.h"

using namespace QuellinEngine::Connect;
using namespace connecttest;

namespace
{
std::atomic<int> s_PrefsUpdates{0};
void CountPrefsUpdate()
{
    ++s_PrefsUpdates;
}

const char* const kConfig = "{\"connect\":{\"session\":{\"grouping\":{\"max_num_in_group\":50}}},"
                            "\"prefs\":{\"speed\":3,\"title\":\"Quellin\"},"
                            "\"analytics\":{\"events\":{\"custom_event\":{\"max_num_of_items\":4}}}}";

class ConnectLoopbackTest : public ConnectTest
{
protected:
    void SetUp() override
    {
        ConnectTest::SetUp();
        events.server.setHandler("/config/proj.json", [](const LoopbackHttpServer::Request& request) {
            if (request.header("If-None-Match") == "\"tag-1\"")
                return std::string("HTTP/1.1 304 Not Modified\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            const std::string body = kConfig;
            return "HTTP/1.1 200 OK\r\nETag: \"tag-1\"\r\nContent-Length: " + std::to_string(body.size()) +
                   "\r\nConnection: close\r\n\r\n" + body;
        });
        SetRemoteSettingsUpdateFunction(&CountPrefsUpdate);
        s_PrefsUpdates = 0;
    }
    void TearDown() override
    {
        SetRemoteSettingsUpdateFunction(nullptr);
        ConnectTest::TearDown();
    }
    void StartRun()
    {
        MakeManagers();
        player->m_CloudProjectId = "proj";
        settings->m_TestMode = true;
        settings->m_TestConfigUrl = events.server.url("/config");
        settings->m_TestEventUrl = events.server.url("/v1/events");
        CreateQuellinConnectService();
        GetQuellinConnectService()->ChangeSessionState(kSessionStarted);
        ASSERT_TRUE(PumpUntil([] { return GetQuellinConnectClient().GetState() == kConnectRunning; }));
    }
    void EndRun()
    {
        GetQuellinConnectService()->ChangeSessionState(kSessionStopped);
        DestroyQuellinConnectService();
        DestroyManagers();
        DestroyQuellinConnectClient();
    }
    // The uploaded events, each once (a post cut short by a stop is made again by the next run),
    // in the order they first arrived.
    std::vector<std::string> UploadedEvents()
    {
        std::vector<std::string> texts;
        for (const auto& request : events.Requests("/v1/events"))
        {
            size_t position = request.body.find("\"events\":[");
            while (position != std::string::npos &&
                   (position = request.body.find("{\"type\"", position)) != std::string::npos)
            {
                const size_t end = request.body.find('}', position);
                const std::string text = request.body.substr(position, end + 1 - position);
                if (std::find(texts.begin(), texts.end(), text) == texts.end())
                    texts.push_back(text);
                position = end;
            }
        }
        return texts;
    }
    std::vector<std::string> UploadedTypes(uint64_t fromMs = 0)
    {
        std::vector<std::string> types;
        for (const std::string& text : UploadedEvents())
            if (std::stoull(MemberOf(text, "ts")) >= fromMs)
                types.push_back(TypeOf(text));
        return types;
    }

    cloudtest::EventServer events;
};
} // namespace

TEST_F(ConnectLoopbackTest, TheConfigurationIsFetchedOnceAndTheEventsArriveWithTheirHeader)
{
    const auto started = std::chrono::steady_clock::now();
    StartRun();
    QuellinConnectClient& client = GetQuellinConnectClient();
    EXPECT_EQ(client.appId, "proj");
    EXPECT_EQ(client.config.value.session.grouping.maxNumInGroup, 50u);
    EXPECT_EQ(client.dispatchConfig.maxEventsPerRequest, 50u);
    EXPECT_EQ(client.dispatchConfig.format, 1u);
    EXPECT_EQ(client.GetPersistentValues().configEtag, "\"tag-1\"");
    ASSERT_EQ(events.Requests("/config/proj.json").size(), 1u);
    const auto config = events.Requests("/config/proj.json")[0];
    EXPECT_EQ(config.header("platform"), "iPhonePlayer");
    EXPECT_EQ(config.header("userid"), GetCloudUserId(*settings));
    EXPECT_FALSE(config.hasHeader("If-None-Match"));
    // The remote preferences: read twice (the cached file had none), told once per read.
    RemoteSettingValue speed;
    ASSERT_TRUE(client.GetRemoteSettings().Get("speed", speed));
    EXPECT_EQ(speed.intValue, 3);
    EXPECT_EQ(s_PrefsUpdates.load(), 1);
    EXPECT_EQ(analytics->GetAnalytics()->events.maxNumOfItems, 4u);

    AdvanceMs(2500);
    GetQuellinConnectService()->ChangeSessionState(kSessionPaused);
    ASSERT_TRUE(PumpUntil([&] { return UploadedTypes().size() >= 4; }));
    EXPECT_EQ(UploadedTypes(), (std::vector<std::string>{"appStart", "appInstall", "deviceInfo", "appRunning"}));
    const auto upload = events.Requests("/v1/events")[0];
    EXPECT_EQ(upload.body.rfind("{\"header\":{\"appid\":\"proj\",\"userid\":\"" + GetCloudUserId(*settings) +
                                    "\",\"sessionid\":" + std::to_string(client.sessionId) + ",",
                                0),
              0u)
        << upload.body;
    GetQuellinConnectService()->ChangeSessionState(kSessionResumed);
    const uint64_t firstSession = client.sessionId;
    AdvanceMs(1000);
    EndRun();

    // The next run within half an hour: the same session, the configuration unchanged (304).
    AdvanceMs(60000);
    const uint64_t secondStart = kStartMs + 2500 + 1000 + 60000;
    StartRun();
    ASSERT_EQ(events.Requests("/config/proj.json").size(), 2u);
    EXPECT_EQ(events.Requests("/config/proj.json")[1].header("If-None-Match"), "\"tag-1\"");
    EXPECT_EQ(GetQuellinConnectClient().GetRemoteSettings().GetCount(), 2u); // from the cached file
    EXPECT_EQ(GetQuellinConnectClient().sessionId, firstSession);
    // The first run's end, left archived, goes out by this run at the latest, with this run's
    // start: no install, no device information.
    ASSERT_TRUE(PumpUntil([&] { return UploadedTypes(secondStart).size() == 1 && UploadedTypes().size() == 7; }));
    EXPECT_EQ(UploadedTypes(), (std::vector<std::string>{"appStart", "appInstall", "deviceInfo", "appRunning",
                                                         "appRunning", "appStop", "appStart"}));
    EndRun();
    ASSERT_FALSE(ArchivedLines().empty());
    EXPECT_EQ(TypeOf(ArchivedLines().back()), "appStop");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}
