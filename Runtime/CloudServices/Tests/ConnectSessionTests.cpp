#include <gtest/gtest.h>

#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/LoadedObjectLists.h"
#include "Runtime/CloudServices/HardwareStatsReport.h"
#include "Runtime/CloudServices/QuellinConnectService.h"
#include "Runtime/CloudServices/QuellinConnectSettings.h"
#include "Runtime/CloudServices/Tests/ConnectTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/DeviceInformation.h"

using namespace QuellinEngine::Connect;
using namespace connecttest;

namespace
{
struct Notice
{
    int32_t state;
    uint64_t sessionId;
    uint64_t elapsedMs;
};
std::vector<Notice> s_Notices;
void RecordNotice(int32_t state, uint64_t id, uint64_t elapsed)
{
    s_Notices.push_back({state, id, elapsed});
}

class QuellinConnectServiceTest : public ConnectTest
{
protected:
    void SetUp() override
    {
        ConnectTest::SetUp();
        s_Notices.clear();
        GetGlobalCallbacks().sessionStateChanged.Register(&RecordNotice);
    }
    void TearDown() override
    {
        GetGlobalCallbacks().sessionStateChanged.Unregister(&RecordNotice);
        ConnectTest::TearDown();
    }
    // A stored session that paused `backgroundAgoMs` ago after `elapsedMs` in the foreground.
    void StoreSession(uint64_t id, uint64_t elapsedMs, uint64_t backgroundAgoMs)
    {
        preferences.values["quellin.player_sessionid"] = std::to_string(id);
        preferences.values["quellin.player_session_elapsed_time"] = std::to_string(elapsedMs);
        preferences.values["quellin.player_session_background_time"] = std::to_string(kStartMs - backgroundAgoMs);
    }
};
} // namespace

TEST_F(QuellinConnectServiceTest, ARelaunchContinuesTheStoredSessionUpToThirtyMinutes)
{
    const struct
    {
        uint64_t storedId;
        uint64_t elapsed;
        uint64_t backgroundAgo;
        bool continued;
    } cases[] = {
        {77, 5000, 1800000, true},  // exactly 30 minutes: kept
        {77, 5000, 1800001, false}, // past it: renewed
        {77, 0, 10, false},         // no foreground time: new
        {0, 5000, 10, false},       // no session
        {77, 5000, 60000, true},
    };
    for (const auto& entry : cases)
    {
        s_Notices.clear();
        StoreSession(entry.storedId, entry.elapsed, entry.backgroundAgo);
        SetMonotonicNs(0x1234u);
        QuellinConnectService service;
        service.ChangeSessionState(kSessionStarted);
        ASSERT_EQ(s_Notices.size(), 1u);
        EXPECT_EQ(s_Notices[0].state, kSessionStarted);
        if (entry.continued)
        {
            EXPECT_EQ(s_Notices[0].sessionId, entry.storedId) << entry.backgroundAgo;
            EXPECT_EQ(s_Notices[0].elapsedMs, entry.elapsed);
        }
        else
        {
            EXPECT_EQ(s_Notices[0].sessionId, GenerateSessionId()) << entry.backgroundAgo;
            EXPECT_EQ(s_Notices[0].elapsedMs, 0u);
            EXPECT_EQ(preferences.values["quellin.player_sessionid"], std::to_string(GenerateSessionId()));
            EXPECT_EQ(preferences.values["quellin.player_session_elapsed_time"], "0");
        }
    }
}

TEST_F(QuellinConnectServiceTest, PausesAccumulateForegroundTimeAndRepeatedRequestsAreIgnored)
{
    QuellinConnectService service;
    service.ChangeSessionState(kSessionPaused); // stopped: only a start counts
    service.ChangeSessionState(kSessionResumed);
    EXPECT_TRUE(s_Notices.empty());
    service.ChangeSessionState(kSessionStarted);
    const uint64_t id = s_Notices.back().sessionId;
    AdvanceMs(1500);
    service.ChangeSessionState(kSessionPaused);
    service.ChangeSessionState(kSessionPaused);
    ASSERT_EQ(s_Notices.size(), 2u);
    EXPECT_EQ(s_Notices[1].elapsedMs, 1500u);
    EXPECT_EQ(preferences.values["quellin.player_session_background_time"], std::to_string(kStartMs + 1500));
    AdvanceMs(1800000); // exactly at the limit: the same session
    service.ChangeSessionState(kSessionResumed);
    EXPECT_EQ(s_Notices.back().sessionId, id);
    AdvanceMs(700);
    service.ChangeSessionState(kSessionStopped);
    EXPECT_EQ(s_Notices.back().state, kSessionStopped);
    EXPECT_EQ(s_Notices.back().elapsedMs, 2200u);
    AdvanceMs(1000);
    service.ChangeSessionState(kSessionStarted);
    EXPECT_EQ(s_Notices.back().sessionId, id); // a relaunch within the half hour
    EXPECT_EQ(s_Notices.back().elapsedMs, 2200u);
}

TEST_F(QuellinConnectServiceTest, OnlyTheFirstSceneOfTheStartUpStartsTheSession)
{
    QuellinConnectService service;
    LoadedObjectLists objects;
    for (int32_t mode : {0, 1})
        GetGlobalCallbacks().sceneLoadedAfterAwake.Invoke(1, objects, mode);
    EXPECT_TRUE(s_Notices.empty());
    GetGlobalCallbacks().sceneLoadedAfterAwake.Invoke(1, objects, 2);
    ASSERT_EQ(s_Notices.size(), 1u);
    GetGlobalCallbacks().applicationPause.Invoke(true);
    GetGlobalCallbacks().applicationPause.Invoke(false);
    GetGlobalCallbacks().playerQuit.Invoke();
    ASSERT_EQ(s_Notices.size(), 4u);
    EXPECT_EQ(s_Notices[1].state, kSessionPaused);
    EXPECT_EQ(s_Notices[2].state, kSessionResumed);
    EXPECT_EQ(s_Notices[3].state, kSessionStopped);
}

TEST_F(QuellinConnectServiceTest, SessionIdentifiersMixTheMonotonicClock)
{
    for (uint64_t ns : {0ull, 1ull, 0x9E3779B97F4A7C15ull})
    {
        SetMonotonicNs(ns);
        const uint32_t x = static_cast<uint32_t>(ns);
        const uint32_t t = x ^ (x << 11);
        const uint32_t w = x * 1790253981u + 1900727103u;
        const uint32_t r = w ^ t ^ (t >> 8) ^ (w >> 19);
        const uint64_t id = GenerateSessionId();
        EXPECT_EQ(id, (uint64_t(r & 0x7FFFFFFFu) << 32) | r) << ns;
        EXPECT_LT(id, 1ull << 63);
    }
}

TEST_F(QuellinConnectServiceTest, TheStatisticsUpdateGoesOutOnTheFirstResumeAfterHalfAnHour)
{
    MakeManagers();
    player->m_CloudProjectId = "proj-1";
    static std::vector<std::string> posts;
    posts.clear();
    SetHardwareStatsPostFunction([](const std::string& url, const std::string& body) -> WWW* {
        posts.push_back(url + "?" + body);
        return nullptr;
    });
    SetHardwareStatsEndpoint({"https://stats.test", ""});
    preferences.values["quellin.cloud_userid"] = "user-9";
    QuellinConnectService service;
    service.ChangeSessionState(kSessionStarted);
    service.ChangeSessionState(kSessionPaused);
    AdvanceMs(1800000);
    service.ChangeSessionState(kSessionResumed);
    EXPECT_TRUE(posts.empty());
    service.ChangeSessionState(kSessionPaused);
    AdvanceMs(1801000);
    service.ChangeSessionState(kSessionResumed);
    ASSERT_EQ(posts.size(), 1u);
    const std::string vendor = GetDeviceUniqueIdentifier();
    EXPECT_EQ(posts[0], "https://stats.test/HWStatsUpdate.cgi?&quellinId=user-9&quellin=5.5.0p2&os=" +
                            GetOperatingSystemDescription() + (vendor.empty() ? "" : "&uuid=" + vendor) +
                            "&projectId=proj-1");
    AdvanceMs(1801000); // no pause in between: nothing more
    service.ChangeSessionState(kSessionResumed);
    EXPECT_EQ(posts.size(), 1u);
    SetHardwareStatsPostFunction(nullptr);
    SetHardwareStatsEndpoint({});
}
